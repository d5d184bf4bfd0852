// Knot files as a user loads them: native files and the text formats (coordinates, VECT,
// walks), their command lines run untrusted, and the link checked afterwards.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "knotio/knot_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::fresh_input();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  load_knot_bytes(bytes, "fuzz.k", false, false);
  fuzz::check_link_is_whole();
  return 0;
}
