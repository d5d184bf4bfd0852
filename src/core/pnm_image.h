// Readers of raw (binary) PGM and PPM pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// RGB bytes (3 a pixel) of a raw PGM (P5, rows in file order, grey copied to R, G and B) or
// PPM (P6, rows bottom-up so that row 0 is the picture's bottom line); empty after a
// complaint. Widths and heights run from 1 to 8192, the largest sample value up to 255.
std::vector<uint8_t> load_raw_pnm_image(const std::string& path, int* width, int* height);
