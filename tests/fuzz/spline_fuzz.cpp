// B-spline curve files: read, then sampled into the link as `spline eval` does.
#include <cstddef>
#include <cstdint>

#include "extras/splines.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_input();
  free_all_splines();
  fuzz::InputFile file(data, size, ".obj");
  load_spline_file(file.path(), nullptr, 0);
  fuzz::check_input_was_read(file.path());
  sample_splines(30, false);
  fuzz::check_link_is_whole();
  sample_splines(20, true);
  fuzz::check_link_is_whole();
  free_all_splines();
  return 0;
}
