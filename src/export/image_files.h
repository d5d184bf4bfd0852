// Image files of a window (`imgout`): the view, the control panel or the Command Window as
// PPM, PGM, raw RGB, BMP, JPEG, PNG, TIFF, GIF or JPEG 2000, optionally squished, and depth
// maps of the view (floating-point ".fdm" or 8-bit PGM). Everything here reads pixels back
// from a window and so needs graphics; the settings work without.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/command_args.h"
#include "export/image_encoders.h"

// The output settings, kept for the whole run (reset leaves them alone).
extern int image_format;
extern int squish_factor;
extern double jpeg_quality;  // 0..1
extern int image_window;     // 0 view, 1 control panel, 2 Command Window
extern double depth_near;    // distances along the view direction
extern double depth_far;
// Set while an output draws the view in pieces (tiles, depth passes): the text overlay stays
// out of those frames. A plain `imgout` reads the frame as shown, overlay included.
extern int image_output_busy;

// The row of a format in the format table (PPM, PGM, RAW, BMP, JPG, PNG, TIF, GIF, JP2);
// -1 for a code that is none of them.
int image_format_row(int format);
const char* image_format_short_name(int format);
const char* image_format_message_name(int format);
const char* image_format_extension(int format);

// One image of window image_window; the extension of the format is appended to name unless
// present. Without graphics: "!image output needs graphics".
void write_image_file(std::string& name, int format, int squish);
// A depth map of the view: ".fdm" names get the floating-point map, others an 8-bit PGM.
void write_depth_file(const std::string& name);
void set_image_format(const std::string& word, int count);
void set_depth_range(std::string word1, std::string word2, int count, double value1, double value2);
void run_imgout(CommandArgs& a);

// A plain RGB image record of the image helpers (3 bytes a pixel, rows from the bottom).
struct RgbImage {
  std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
std::uint8_t* image_pixel_at(const RgbImage& image, std::uint32_t x, std::uint32_t y);
// The writer of image options that no format offers: "!option not supported"; writes nothing.
int unsupported_image_option(const RgbImage& image, std::FILE* stream);

void register_image_file_commands();
void register_gentrace_commands();
