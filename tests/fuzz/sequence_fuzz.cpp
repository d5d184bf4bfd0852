// Sequence files: the first knot and the ones after it, each installed only when whole.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "knotio/sequence_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_input();
  fuzz::InputFile file(data, size);
  // A file of any bytes opens: its reading stops at the first damage.
  if (!open_sequence(file.path())) fuzz::broken("the sequence reader never opened its input");
  fuzz::check_input_was_read(file.path());
  fuzz::check_link_is_whole();
  for (int k = 0; k < 16 && !sequence_at_end; ++k) {
    next_sequence_knot();
    fuzz::check_link_is_whole();
  }
  close_sequence();
  fuzz::check_link_is_whole();
  return 0;
}
