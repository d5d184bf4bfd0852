// The image encoders behind `imgout`: one call per format that takes 8-bit RGB pixels, rows
// from the top of the picture down, and writes the whole file to an open stream. PPM, PGM,
// raw RGB and BMP are written here byte by byte; PNG, JPEG, TIFF, GIF and JPEG 2000 go
// through libpng, libjpeg, libtiff, giflib and OpenJPEG.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One bit per format; bit n is row n of the format table of image_files.h.
enum ImageFormat : int {
  kImagePpm = 1, kImagePgm = 2, kImageRaw = 4, kImageBmp = 8, kImageJpeg = 16, kImagePng = 32, kImageTiff = 64,
  kImageGif = 128, kImageJp2 = 256
};

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, R G B, rows from the top
};

// Writes pic to out in the format; jpeg_quality (0..1) is used by JPEG only. On failure
// gives false with the encoder's reason in error (out may then hold a partial file, which the
// caller discards).
bool encode_picture(std::FILE* out, int format, const RgbPicture& pic, double jpeg_quality, std::string& error);

// A palette of at most max_colours colours for pic by median cut (boxes of the colour
// cube split at the pixel median of their longest side, the box with the most pixels first),
// each colour the pixel mean of its box, and every pixel's palette index (its box). A picture
// of at most max_colours distinct colours keeps them all exactly.
struct PalettedPicture {
  std::vector<std::array<std::uint8_t, 3>> palette;
  std::vector<std::uint8_t> indices;  // one per pixel, rows from the top
};
PalettedPicture quantise_median_cut(const RgbPicture& pic, int max_colours);
