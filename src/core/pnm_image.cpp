#include "core/pnm_image.h"

#include <cctype>
#include <cstdio>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
constexpr int kMaxSide = 8192;

// The next header number, skipping white space and comment lines; -1 when there is none.
long read_header_number(std::FILE* f) {
  int ch = std::fgetc(f);
  for (;;) {
    while (ch != EOF && std::isspace(ch)) ch = std::fgetc(f);
    if (ch != '#') break;
    while (ch != EOF && ch != '\n') ch = std::fgetc(f);
  }
  if (ch == EOF || !std::isdigit(ch)) return -1;
  long v = 0;
  while (ch != EOF && std::isdigit(ch)) {
    if (v < 1000000) v = v * 10 + (ch - '0');
    ch = std::fgetc(f);
  }
  // One white-space byte ends the number (after the largest value it ends the header).
  return v;
}

struct FileCloser {
  std::FILE* f;
  ~FileCloser() {
    if (f) std::fclose(f);
  }
};
}  // namespace

std::vector<uint8_t> load_raw_pnm_image(const std::string& path, int* width, int* height) {
  std::FILE* f = nullptr;
  if (!open_regular_file_on_path(path, "rb", &f)) return {};
  FileCloser closer{f};
  char magic[2] = {0, 0};
  if (std::fread(magic, 1, 2, f) != 2 || magic[0] != 'P' || magic[1] < '1' || magic[1] > '7') {
    complain_with_string("!`%s' is not a PNM picture", path.c_str());
    return {};
  }
  if (magic[1] != '5' && magic[1] != '6') {
    complain("!Can handle only raw (binary) PPM or PGM files.");
    return {};
  }
  const long w = read_header_number(f), h = read_header_number(f), maxval = read_header_number(f);
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || maxval < 1 || maxval > 255) {
    complain_with_string("!bad picture header in `%s'", path.c_str());
    return {};
  }
  const bool grey = magic[1] == '5';
  const std::size_t row_bytes = static_cast<std::size_t>(w) * (grey ? 1 : 3);
  std::vector<uint8_t> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
  std::vector<uint8_t> row(row_bytes);
  for (long r = 0; r < h; ++r) {
    if (std::fread(row.data(), 1, row_bytes, f) != row_bytes) {
      complain_with_string("!picture `%s' ends early", path.c_str());
      return {};
    }
    const long target = grey ? r : h - 1 - r;
    uint8_t* out = &rgb[static_cast<std::size_t>(target) * static_cast<std::size_t>(w) * 3];
    for (long c = 0; c < w; ++c)
      for (int k = 0; k < 3; ++k) out[c * 3 + k] = grey ? row[static_cast<std::size_t>(c)] : row[static_cast<std::size_t>(c * 3 + k)];
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  if (par::verbose) print_message(format_text("file of size %dx%d read.\n", *width, *height));
  return rgb;
}
