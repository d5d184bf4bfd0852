// Readers of the raster images that become textures, background pictures and skybox faces:
// keyed raw PPM (plain raw PGM and PPM are core's load_raw_pnm_image), PAM (P7) and the
// run-length PIX (24-bit) and MATTE (8-bit) files, and `showpnm`, which draws a PBM, PGM or PPM file straight into the view.
// These files come from outside: every size is bounded, a malformed or short file gets a
// complaint and gives no pixels, and every reader closes its file on every path.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/pnm_image.h"

// Raw PPM as RGBA, rows bottom-up; with key_on pixels of the key colour get alpha 0.
ImagePixels load_ppm_rgba_keyed(const std::string& path, std::uint8_t key_r, std::uint8_t key_g,
                                std::uint8_t key_b, bool key_on);

// The PAM tuple types.
enum PamTupleType { kPamGrayscale = 1, kPamRgb = 2, kPamRgba = 3, kPamGrayscaleAlpha = 4, kPamSlide = 5 };
struct PamHeader {
  int width = 0, height = 0, depth = 0, maxval = 0, tuple_type = 0;
};
bool read_pam_header(const std::string& path, ImageFile& file, PamHeader& header);
// PAM as RGBA, rows bottom-up; alpha_scale multiplies the alpha of RGB(A) pixels, clamped to 0..255.
ImagePixels load_pam(const std::string& path, bool grey_as_alpha, double alpha_scale);
ImagePixels load_pam_image(const std::string& path);
ImagePixels load_pam_with_alpha(const std::string& path, double alpha_scale);

// PIX (kind 1) or MATTE (kind 0): the 10-byte big-endian header.
bool open_pix_header(ImageFile& file, const std::string& path, int* width, int* height, int* kind);
// One row of runs into width packed pixels (red in the low byte, then green, then blue). A
// run past the row's end is clipped; false at the end of the file.
bool decode_pix_row(std::FILE* f, int width, std::uint32_t* row);
bool decode_matte_row(std::FILE* f, int width, std::uint32_t* row);
// PIX or MATTE as RGB, rows in file order.
ImagePixels load_pix_image(const std::string& path);
// PIX or MATTE as RGBA, rows bottom-up, keyed like load_ppm_rgba_keyed.
ImagePixels load_pix_rgba_keyed(const std::string& path, std::uint8_t key_r, std::uint8_t key_g,
                                std::uint8_t key_b, bool key_on);

// RGB(A) PAM pixels load grey while the anaglyph display is on unless this answers true
// (the `3dop anagtex` setting, which lives with the 3-D options above this floor).
extern bool (*anaglyph_textures_wanted)();

// Draws a PBM, PGM or PPM file centred into the view's front buffer (count: the words of the
// command, 1 to 3).
void draw_pnm_image(const std::string& path, int count);

void register_showpnm_commands();
