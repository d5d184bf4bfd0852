// What the fuzz targets share: one start (a store of modest size, every command and hook
// registered, a read list as the program builds it, no windows, no messages), a private file
// for the bytes a reader must open by name, the check that the reader did open it (an input
// the reader never sees covers nothing), and the check, after every input, that the link in
// the store is whole: a crash, a broken component record or a point that is not a finite
// number stops the run.
#pragma once
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "shell/register_all.h"

namespace fuzz {

inline void start_once() {
  static bool started = false;
  if (started) return;
  started = true;
  graphics_on = 0;
  initialize_parameters();
  allocate_beads(20000, 1);
  allocate_components(1022, 1);
  register_all_commands();
  // The working folder reads, as at start-up: the readers look names up along this list, and
  // an absolute name (the input file's) is found through any entry.
  add_search_paths(".", 'r', SearchPlace::kWorkingFolder);
}

// Every input starts from the same settings and an empty store.
inline void fresh_input() {
  start_once();
  initialize_parameters();
  par::verbose = 0;
  par::silent = 1;
  delete_component(0, "all", 1);
}

[[noreturn]] inline void broken(const char* what, long long a = 0, long long b = 0) {
  std::fprintf(stderr, "the link is not whole: %s (%lld, %lld)\n", what, a, b);
  std::abort();
}

// Stops the run when the last file a reader opened is not the input's.
inline void check_input_was_read(const std::string& path) {
  if (last_opened_path() != path) broken("the reader never opened its input");
}

inline void check_link_is_whole() {
  if (bead_count < 0 || bead_count > bead_capacity) broken("bead count", bead_count, bead_capacity);
  if (component_count < 0 || component_count > component_capacity) broken("component count", component_count);
  long long beads = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.first < 0 || r.last < r.first || r.last >= bead_count) broken("component record", r.first, r.last);
    beads += r.last - r.first + 1;
  }
  if (beads != bead_count) broken("beads outside the components", beads, bead_count);
  for (int b = 0; b < bead_count; ++b) {
    const Vec3& p = bead_positions[b];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) broken("a point that is not finite", b);
  }
}

// The bytes as a private file, removed again with the object.
class InputFile {
 public:
  InputFile(const std::uint8_t* data, std::size_t size, const char* suffix = "") {
    std::string pattern = std::string("/tmp/skeinora-fuzz-XXXXXX") + suffix;
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(std::string(suffix).size()));
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd, data + done, size - done);
      if (n <= 0) std::abort();
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    path_ = pattern;
  }
  ~InputFile() { ::unlink(path_.c_str()); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace fuzz
