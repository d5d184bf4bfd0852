/*
 * Saves the four-dimensional corners of the spun segments to a binary file and loads them from
 * there or from a text file with one segment per line. Both loaders gather all segments in a list
 * of their own, let take_segments swap them in, and call finish_load to switch the display to the
 * loaded surface. An error on the way leaves the surface and the display settings as they were.
 */
#include "workspace/spun_surface_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/utility_helpers.h"
#include "core/string_utilities.h"
#include "knotio/knot_bytes.h"
#include "render/knot_drawing_mode.h"
#include "render/special_modes.h"
#include "workspace/four_d.h"

namespace {
constexpr std::uint32_t kMagic = 0x534B3444u;  // "SK4D"
// Four corners of four coordinates, each a 32-bit float: 4 * 4 * 4 = 64 bytes.
constexpr long long kRecordBytes = 64;
constexpr int kMarker = 12345;

// The 16 numbers are corner after corner, so corner 2 is c[8] to c[11]. The projected corners are
// still zero here and are filled in at the end of finish_load.
SpinSegment4d loaded_segment(const float (&c)[16]) {
  SpinSegment4d g{};
  for (int m = 0; m < 4; ++m) g.corners[m] = Vec4{c[4 * m], c[4 * m + 1], c[4 * m + 2], c[4 * m + 3]};
  g.colour = kLoadedSurfaceColour;
  g.active = 1;
  return g;
}

// The new segments replace the surface only once they all were read and room was found for
// them; until then the surface in memory stays as it was.
bool take_segments(std::vector<SpinSegment4d>& read) {
  const int n = static_cast<int>(read.size());
  OwnedArray<SpinSegment4d> fresh;
  // An empty list is accepted and leaves a surface without segments.
  if (n > 0) {
    if (n > spin_segment_capacity) print_message(format_text("getting memory for %d SpinSegment4ds\n", n));
    fresh = OwnedArray<SpinSegment4d>::zeroed(static_cast<std::size_t>(n));
    if (fresh.empty()) {
      complain("!can't get memory for spin segments");
      return false;
    }
    for (int i = 0; i < n; ++i) fresh[i] = read[static_cast<std::size_t>(i)];
  }
  // Array, count and capacity have to change together, since loops elsewhere run up to the count.
  spin_segments = std::move(fresh);
  spin_segment_count = n;
  spin_segment_capacity = n;
  return true;
}

void finish_load(const std::string& name) {
  print_message(format_text("data loaded from file `%s'!!!!!!!!**!!\n", name.c_str()));
  // The loaded surface was not spun from the present knot, so the remembered inputs no longer
  // describe it. The pending respin is dropped as well, as it would ask for a surface in place of
  // the loaded one.
  forget_spun_surface_inputs();
  respin_needed = 0;
  shown_object_4d = 2;
  suspension_shown = 0;
  knot_drawing_mode = drawing_bits::kFourD;
  surface_shown = 1;
  surface_loaded_from_file = 1;
  par::dirty = 1;
  set_special_mode("-intro", 0);
  // The files hold no projected corners; they are computed here from the loaded ones.
  reproject_spun_surface();
}

bool read_corner(std::FILE* f, float* c) { return read_3f32_be(f, c) && read_f32_be(f, c + 3); }

// Coordinates are narrowed to 32-bit floats, so a saved surface comes back only to that precision.
bool write_corner(std::FILE* f, const Vec4& v) {
  return write_f32_be(f, static_cast<float>(v.x)) && write_f32_be(f, static_cast<float>(v.y)) &&
         write_f32_be(f, static_cast<float>(v.z)) && write_f32_be(f, static_cast<float>(v.w));
}

// A piece of a text line as a number: all of it must be one (the line end may follow it).
bool parse_coordinate(std::string piece, float& out) {
  while (!piece.empty() && (piece.back() == '\n' || piece.back() == '\r')) piece.pop_back();
  if (piece.empty()) return false;
  // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
  // make a good number look bad.
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(piece.c_str(), &end);
  // Refuses text without a number, a number with something after it, such as "1.5x", and a value
  // out of range.
  if (end == piece.c_str() || *end != '\0' || errno == ERANGE) return false;
  out = static_cast<float>(v);
  return true;
}

// One text line into a segment; false after the complaint that stops the load.
bool parse_surface_line(const std::string& line, std::vector<SpinSegment4d>& read) {
  std::string text = line;
  // Tabs become blanks because the line is split at blanks only.
  for (char& ch : text)
    if (ch == '\t') ch = ' ';
  std::vector<std::string> pieces = split_string(" ", text, true);
  // The line end alone is no piece.
  if (!pieces.empty() && (pieces.back() == "\n" || pieces.back() == "\r\n" || pieces.back() == "\r")) pieces.pop_back();
  const int count = static_cast<int>(pieces.size());
  if (count < 12) {
    complain_with_int("!expecting at least 12 coordinates, found %d", count);
    return false;
  }
  // Only 16 numbers make a segment; 12 to 15, or more than 16, end here with their own complaint.
  if (count != 16) {
    complain_with_int("!inappropriate number of coordinates (%d)", count);
    return false;
  }
  float c[16];
  for (int k = 0; k < 16; ++k)
    if (!parse_coordinate(pieces[static_cast<std::size_t>(k)], c[k])) {
      complain_with_string("!`%s' is not a coordinate", pieces[static_cast<std::size_t>(k)].c_str());
      return false;
    }
  read.push_back(loaded_segment(c));
  return true;
}

void ssave_command(CommandArgs& a) { save_spun_surface(a.words[1], a.argc); }
void sload_command(CommandArgs& a) { load_spun_surface(a.words[1], a.argc); }
}  // namespace

// All segments are written, hidden ones included. Neither the active flag nor the colour is
// stored, so a hidden segment normally comes back shown.
void save_spun_surface(const std::string& given, int argc) {
  std::string name = argc >= 1 && !given.empty() ? given : "surface";
  ensure_extension(".4ds", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  std::FILE* f = out.file();
  // The first failed write turns ok false and ends both loops; the function then leaves without a
  // commit.
  bool ok = write_u32_be(f, kMagic) && write_u32_be(f, static_cast<std::uint32_t>(spin_segment_count));
  for (int i = 0; ok && i < spin_segment_count; ++i)
    for (int m = 0; ok && m < 4; ++m) ok = write_corner(f, spin_segments[i].corners[m]);
  if (!ok) {
    complain_with_string("!error writing file `%s'", name.c_str());
    return;
  }
  if (!out.commit()) return;
  print_message(format_text("Data saved to file `%s'.\n", name.c_str()));
}

void load_spun_surface(const std::string& name, int argc) {
  if (argc < 1 || name.empty()) {
    complain("!needs a file name");
    return;
  }
  // The ending of the name alone chooses the text reader; any other file must begin with the magic
  // number.
  if (ends_with_ignore_case(".txt", name)) {
    load_spun_surface_text(name);
    return;
  }
  std::FILE* f = nullptr;
  if (!open_on_path(name, "rb", &f)) return;
  std::uint32_t magic = 0, count = 0;
  if (!read_u32_be(f, &magic) || magic != kMagic) {
    complain("!bad magic number");
    close_file(f);
    return;
  }
  // The count must fit the file before anything is allocated for it.
  long long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // Back to just behind the 4-byte magic number, where the count stands.
  std::fseek(f, 4, SEEK_SET);
  // A count of 100 needs at least 8 + 6400 bytes. The product is formed in long long, where even
  // the largest 32-bit count cannot overflow. If the size could not be found it is still -1, and
  // the file is refused.
  if (!read_u32_be(f, &count) || size < 8 + kRecordBytes * static_cast<long long>(count)) {
    complain_with_int("!file too short for its %d spin segments", static_cast<long long>(count));
    close_file(f);
    return;
  }
  std::vector<SpinSegment4d> read;
  read.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    float c[16];
    bool ok = true;
    for (int m = 0; ok && m < 4; ++m) ok = read_corner(f, c + 4 * m);
    if (!ok) {
      complain_with_int("!file too short for its %d spin segments", static_cast<long long>(count));
      close_file(f);
      return;
    }
    SpinSegment4d g = loaded_segment(c);
    // A record whose first two numbers both round to kMarker carries its active flag in the third:
    // 12345, 12345, 0 gives a hidden segment. Only the low byte is kept.
    if (round_to_int(c[0]) == kMarker && round_to_int(c[1]) == kMarker) {
      g.active = static_cast<std::uint8_t>(round_to_int(c[2]) & 0xFF);
      if (par::verbose >= 3) print_message(format_text("%d:%d  ", static_cast<int>(i), static_cast<int>(g.active)));
    }
    read.push_back(g);
  }
  close_file(f);
  if (!take_segments(read)) return;
  finish_load(name);
}

void load_spun_surface_text(const std::string& name) {
  std::FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return;
  std::vector<SpinSegment4d> read;
  std::string line;
  bool ok = true;
  // An int and not a char, so that EOF stays distinct from every byte value.
  int c;
  while (ok) {
    line.clear();
    while ((c = std::fgetc(f)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    // The file ended right after a line end, so no line is left. An empty line further up is not
    // skipped: it has too few numbers and stops the load.
    if (c == EOF && line.empty()) break;
    if (static_cast<int>(line.size()) > kLongestSurfaceLine) {
      complain_with_int("!line longer than %d characters", kLongestSurfaceLine);
      ok = false;
      break;
    }
    ok = parse_surface_line(line, read);
    // A last line without a line end has been parsed by now, so the loop can stop.
    if (c == EOF) break;
  }
  close_file(f);
  if (!ok || !take_segments(read)) return;
  finish_load(name);
}

void register_spun_surface_file_commands() {
  register_command("sload", sload_command);
  register_command("ssave", ssave_command);
}
