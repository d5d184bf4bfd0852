// Our compressed data files: "LZWE", the decoded size and the exact bit count of the code
// stream (little-endian u32 each), then the LZW code stream itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The decoded data, or nothing (empty and false) after a message on the console. A header
// that promises more than its stream can yield is refused before anything is allocated.
bool read_lzwe_file(const std::string& name, std::vector<std::uint8_t>& data, bool verbose);
// The container bytes for data (for our generators); false when the encoder refuses it.
bool make_lzwe_container(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& file);
