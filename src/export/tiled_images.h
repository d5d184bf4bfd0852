// Tiled images (`imtile`): the view rendered as a picture larger than the window, tile by
// tile (each tile with its own part of the view's projection), into one PPM or headerless
// raw RGB file. Every tile can be drawn after a command script of the user's instead.
#pragma once
#include <string>

// Largest width or height of a tiled image, and the cap on that setting: buffers of a row of
// tiles stay within reach of the memory.
extern int max_tiled_dimension;
constexpr int kMaxTiledDimensionCap = 100000;
// kImagePpm or kImageRaw; a name ending in ".ppm" or ".raw" changes it.
extern int tile_file_format;

// `imtile` with argc arguments: word is word 1, nx .. th the integer values of words 2 to 5.
void write_tiled_image(const std::string& word, int nx, int ny, int tw, int th, int argc);

void register_tiled_image_commands();
