// Frames read back from the view window and compared with reference images: the helpers of
// the GUI tests that check pictures.
#pragma once
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "core/parameters.h"
#include "render/view_display.h"
#include "render/view_rotation.h"
#include "render/window_table.h"

namespace gui_images {
struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;  // row 0 at the bottom
  const unsigned char* at(int x, int y) const { return &rgb[static_cast<std::size_t>(3 * (y * width + x))]; }
};

inline void quiet(const std::string& line) {
  testing::internal::CaptureStdout();
  execute_command_line(line);
  testing::internal::GetCapturedStdout();
}

inline Image frame() {
  double_buffered = 0;
  display_view_window();
  glFinish();
  Image im;
  view_window_size(&im.width, &im.height);
  im.rgb.resize(static_cast<std::size_t>(3 * im.width * im.height));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, im.width, im.height, GL_RGB, GL_UNSIGNED_BYTE, im.rgb.data());
  return im;
}

inline bool is_background(const unsigned char* p) { return std::abs(p[0] - 0x44) + std::abs(p[1] - 0x44) + std::abs(p[2] - 0x44) < 6; }

inline int covered_pixels(const Image& im) {
  int n = 0;
  for (int y = 0; y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) n += !is_background(im.at(x, y));
  return n;
}

// Binary PPM, written top row first.
inline bool read_ppm(const std::string& path, Image& im) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  if (!(in >> magic >> im.width >> im.height >> maxval) || magic != "P6") return false;
  in.get();
  im.rgb.resize(static_cast<std::size_t>(3 * im.width * im.height));
  for (int y = im.height - 1; y >= 0; --y)
    in.read(reinterpret_cast<char*>(&im.rgb[static_cast<std::size_t>(3 * y * im.width)]), 3 * im.width);
  return static_cast<bool>(in);
}
inline void write_ppm(const std::string& path, const Image& im) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << im.width << " " << im.height << "\n255\n";
  for (int y = im.height - 1; y >= 0; --y)
    out.write(reinterpret_cast<const char*>(im.at(0, y)), 3 * im.width);
}

// The mean of each 4 x 4 block: references stay small and a pixel's edge effects average out.
inline Image shrink(const Image& im) {
  Image out;
  out.width = im.width / 4;
  out.height = im.height / 4;
  out.rgb.resize(static_cast<std::size_t>(3 * out.width * out.height));
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx) sum += im.at(4 * x + dx, 4 * y + dy)[c];
        out.rgb[static_cast<std::size_t>(3 * (y * out.width + x) + c)] = static_cast<unsigned char>(sum / 16);
      }
  return out;
}

// Fraction of pixels whose channels differ by more than 24 anywhere.
inline double differing_fraction(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height) return 1.0;
  long long n = 0;
  for (std::size_t k = 0; k < a.rgb.size(); k += 3) {
    bool differ = false;
    for (std::size_t c = 0; c < 3; ++c) differ |= std::abs(a.rgb[k + c] - b.rgb[k + c]) > 24;
    n += differ;
  }
  return static_cast<double>(n) / (a.width * a.height);
}

// The view the picture tests share: grey background, scale 0.35, home rotation, default eye
// and lights, 60-degree perspective.
inline void set_up_test_view() {
  make_view_current();
  par::background = 0x444444u;
  par::Drawing = 1;
  par::vscale = par::scale = 0.35;
  par::trx = par::try_ = par::trz = 0;
  par::nsegments = 12;
  par::ncurve = 3;
  view_matrix = home_view_matrix;
  quiet("eye");
  quiet("persp 60 1 28");
  quiet("light reset");
}
}  // namespace gui_images
