// PPM pictures read back with the netpbm library, the reader outside our own code.
#pragma once
extern "C" {
#include <netpbm/ppm.h>
}

#include <cstdint>
#include <cstdio>
#include <string>

#include "../export/image_decoders.h"

namespace e2e {
// A PPM through libnetpbm, rows from the top.
inline bool read_ppm(const std::string& path, RgbPicture& pic) {
  static const bool initialised = [] {
    pm_init("e2e_tests", 0);
    return true;
  }();
  (void)initialised;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int cols = 0, rows = 0;
  pixval maxval = 0;
  pixel** pixels = ppm_readppm(f, &cols, &rows, &maxval);
  std::fclose(f);
  if (!pixels || maxval != 255) return false;
  pic.width = cols;
  pic.height = rows;
  pic.rgb.clear();
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      for (pixval v : {PPM_GETR(pixels[y][x]), PPM_GETG(pixels[y][x]), PPM_GETB(pixels[y][x])})
        pic.rgb.push_back(static_cast<std::uint8_t>(v));
  ppm_freearray(pixels, rows);
  return true;
}

}  // namespace e2e
