// The page-size list of the PostScript writer: every size it takes gives a page and a square
// box that PostScript's integer bounding boxes can hold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "export/postscript_options.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_input();
  page_sizes.clear();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::string line;
  while (std::getline(in, line)) add_page_size_line(line.substr(0, 101));
  for (const PageSize& p : page_sizes) {
    if (!(p.width > 0 && p.height > 0 && p.width <= kLargestPageDimension && p.height <= kLargestPageDimension))
      std::abort();
    set_page_size(p.width, p.height);
    for (int v : ps_options.square_box)
      if (std::abs(v) > 2 * kLargestPageDimension) std::abort();
  }
  page_sizes.clear();
  return 0;
}
