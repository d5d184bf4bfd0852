// PAM images (the Netpbm "P7" format) read as RGBA pixels, and the mipmapped textures made
// from RGBA pixels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The largest width and height of an image read.
constexpr int kMaxPamSide = 8192;

// Reads the PAM file at path into RGBA bytes (rows as stored). One channel: with alt 0 a grey
// colour with full alpha, with alt 1 white with the grey value as alpha; two channels grey and
// alpha; three RGB with full alpha; four RGBA. Every alpha is multiplied by factor (clamped).
// Empty (after a complaint) when the file is missing or malformed.
std::vector<std::uint8_t> load_pam(const std::string& path, int* width, int* height, int alt, double factor);
// A GL texture of the RGBA pixels: REPEAT wrap, linear mipmapped filtering. 0 without graphics.
unsigned create_mipmapped_texture(const std::vector<std::uint8_t>& rgba, int width, int height);
void delete_texture(unsigned texture);
