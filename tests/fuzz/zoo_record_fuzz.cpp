// Knot-object records as the zoo and `test bknot` read them: a record that reads whole and
// holds a point goes into the store.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "knotio/knot_objects.h"
#include "knotio/knot_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_input();
  fuzz::InputFile file(data, size);
  std::FILE* in = std::fopen(file.path().c_str(), "rb");
  if (!in) return 0;
  for (int k = 0; k < 8; ++k) {
    Knot knot;
    if (read_knot_record(in, knot) != 1) break;
    if (knot.numVertices() > 0) Knot::installAsCurrentKnot(knot);
    fuzz::check_link_is_whole();
  }
  std::fclose(in);
  return 0;
}
