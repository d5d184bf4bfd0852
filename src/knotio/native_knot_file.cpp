/*
 * Reads and writes knots as a binary stream: a 12-byte magic, a short header, then sections named
 * by four-letter tags up to "endf". Reading goes from read_native_knot_stream through
 * dispatch_section to a handler for the tag, which fills a LoadedKnot and leaves the bead store
 * alone; "comp" opens a component, and component sections apply to the one opened last.
 * install_loaded_knot then copies the result into the store, replacing or joining what is there.
 * Writing takes its data straight from the store. Other modules add sections through registered
 * readers and writers.
 */
#include "knotio/native_knot_file.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>

#include "command/knot_metadata.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/hook_lists.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "knotio/knot_bytes.h"
#include "knotio/knot_objects.h"
#include "lattice/cube_record.h"
#include "physics/knot_placement.h"

KnotFraction knot_fraction;

namespace {
// Limits that keep a hostile file from asking for absurd amounts of memory; each is far beyond
// any link the program can relax or draw.
constexpr long long kMaxUnknownSection = 1000000;
constexpr long long kMaxClusters = 1000000;
constexpr std::uint32_t kMaxCommandLine = 180;
constexpr std::size_t kMagicBytes = 12;
// The header after the magic runs to a form feed: two blanks in ours, a few more allowed.
constexpr int kMaxHeaderTail = 64;

struct WriterEntry {
  KnotSectionPlace place;
  int order;
  KnotSectionWriter writer;
};

// A function-local static exists from the first call on, so other modules may register during
// static initialisation in whatever order they start.
std::map<std::string, KnotSectionReader>& section_readers() {
  static std::map<std::string, KnotSectionReader> readers;
  return readers;
}
std::vector<WriterEntry>& section_writers() {
  static std::vector<WriterEntry> writers;
  return writers;
}

// ---- Sections whose owners live elsewhere but are always present ----
int read_META(KnotFileInput& in) {
  // The metadata reader fills the global list: lend it the knot's list for the call.
  MetaList saved = std::move(knot_metadata);
  knot_metadata = std::move(in.knot->metadata);
  const bool ok = read_meta_section(in.in);
  // Both lists are put back whether or not the reading worked, so a bad section leaves the
  // program's own metadata as it was.
  in.knot->metadata = std::move(knot_metadata);
  knot_metadata = std::move(saved);
  return ok ? 1 : 0;
}
// Writers answer nonzero for success, so having nothing to write is 1: the section is left out and
// the save goes on.
int write_META(std::FILE* out, int) { return has_knot_metadata() ? write_meta_sections(out) : 1; }

// Called at the start of both reading and writing, since either may come first; the flag keeps the
// registration to one time.
void register_builtin_sections() {
  static bool done = false;
  if (done) return;
  done = true;
  add_knot_section_reader("META", read_META);
  add_knot_section_writer(KnotSectionPlace::AfterName, 10, write_META);
}

// ---- Reading ----
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Component sections carry no index: they belong to the last component opened. The pointer can go
// stale when begin_component adds another, so handlers fetch it anew.
LoadedComponent* current_component(KnotFileInput& in, const char* tag) {
  if (in.knot->components.empty()) {
    complain_with_string("!`%s' section before the first component", tag);
    return nullptr;
  }
  return &in.knot->components.back();
}

// Reads the length word of a framed section and checks it against the bytes that follow.
bool read_length(KnotFileInput& in, const char* tag, std::uint32_t* length) {
  if (!read_u32_be(in.in, length)) {
    complain("!end of data before end of file");
    return false;
  }
  // Checked before a caller sizes a buffer by the length, so a length word can't ask for more
  // memory than the file has bytes left.
  if (static_cast<long long>(*length) > in.remaining()) {
    complain(format_text("!%s section of %u bytes runs past the end of the file", tag, *length));
    return false;
  }
  return true;
}

// Moves to the end of a framed payload that began at start, whatever the reader consumed.
void end_payload(KnotFileInput& in, long start, std::uint32_t length) {
  std::fseek(in.in, start + static_cast<long>(length), SEEK_SET);
}

bool read_word(KnotFileInput& in, std::uint32_t* word) {
  if (read_u32_be(in.in, word)) return true;
  complain("!end of data before end of file");
  return false;
}

int handle_NAME_section(KnotFileInput& in) {
  std::uint32_t n = 0;
  if (!read_length(in, "NAME", &n)) return 0;
  std::string text(n, '\0');
  if (n && std::fread(text.data(), 1, n, in.in) != n) return 0;
  in.knot->has_name = true;
  // The name ends at the first zero byte; with none, find gives npos and the whole payload is
  // kept.
  in.knot->name = text.substr(0, text.find('\0'));
  return 1;
}

int handle_NAMC_section(KnotFileInput& in) {
  LoadedComponent* c = current_component(in, "NAMC");
  std::uint32_t n = 0;
  if (!c || !read_length(in, "NAMC", &n)) return 0;
  std::string text(n, '\0');
  if (n && std::fread(text.data(), 1, n, in.in) != n) return 0;
  text = text.substr(0, text.find('\0'));
  // A name that is too long is left out and reading goes on; it does not fail the file.
  if (text.size() <= kComponentNameMax) c->name = text;
  return 1;
}

int handle_IDEN_section(KnotFileInput& in) {
  std::uint32_t n = 0, count = 0;
  if (!read_length(in, "IDEN", &n)) return 0;
  const long start = std::ftell(in.in);
  if (n < 4 || !read_u32_be(in.in, &count)) {
    complain("!IDEN section too short");
    return 0;
  }
  // The count is unsigned here, so one bound also turns away values that would be negative as an
  // int; the message shows them as negative.
  if (count > kMaxClusters) {
    complain_with_int("!absurd value of %d found for number of clusters", static_cast<std::int32_t>(count));
    return 0;
  }
  LoadedKnot& k = *in.knot;
  k.has_clusters = true;
  k.cluster_count = static_cast<int>(count);
  k.cluster_entries.clear();
  // After the 4-byte count come entries of 3 bytes, a 16-bit bead and a signed 8-bit cluster: a
  // length of 10 gives (10 - 4) / 3 = 2. Leftover bytes are passed over by end_payload.
  const std::uint32_t entries = n >= 7 ? (n - 4) / 3 : 0;
  k.cluster_entries.reserve(entries);
  for (std::uint32_t e = 0; e < entries; ++e) {
    std::uint16_t bead = 0;
    unsigned char id = 0;
    if (!read_u16_be(in.in, &bead) || std::fread(&id, 1, 1, in.in) != 1) return 0;
    // Bead numbers are kept as the file has them. The writer puts this section before the beads,
    // so they can't be checked yet; check_cluster_entries does that after "endf".
    k.cluster_entries.emplace_back(bead, static_cast<std::int8_t>(id));
  }
  end_payload(in, start, n);
  return 1;
}

// Reads 16 doubles, 128 bytes, whatever the length word says. They are little-endian, unlike the
// other numbers decoded here, and reach the knot after the last one has been read.
int handle_VIEW_section(KnotFileInput& in) {
  std::uint32_t ignored = 0;
  std::array<double, 16> m{};
  bool ok = read_u32_be(in.in, &ignored);
  for (int k = 0; ok && k < 16; ++k) ok = read_f64_le(in.in, &m[static_cast<std::size_t>(k)]);
  if (!ok) {
    complain("!Read error.");
    return 0;
  }
  in.knot->has_view = true;
  in.knot->view = m;
  return 1;
}

int handle_FRAC_section(KnotFileInput& in) {
  std::uint32_t n = 0;
  if (!read_length(in, "FRAC", &n)) return 0;
  std::int32_t p = 0, q = 0;
  // The length tells the width: 4 bytes hold two 16-bit numbers, 8 bytes two 32-bit ones, matching
  // the choice in write_FRAC_section.
  if (n == 4) {
    if (!read_i16_be_as_i32(in.in, &p) || !read_i16_be_as_i32(in.in, &q)) return 0;
  } else if (n == 8) {
    if (!read_i32_be(in.in, &p) || !read_i32_be(in.in, &q)) return 0;
  } else {
    complain_with_int("!unknown size of %d for FRAC chunk", static_cast<std::int32_t>(n));
    return 0;
  }
  in.knot->fraction_p = p;
  in.knot->fraction_q = q;
  return 1;
}

int handle_Attr_section(KnotFileInput& in) {
  LoadedComponent* c = current_component(in, "Attr");
  std::uint32_t w = 0;
  if (!c || !read_word(in, &w)) return 0;
  // The lowest bit alone says whether the component is closed; the other bits are ignored.
  c->closed = static_cast<int>(w & 1u);
  return 1;
}

int handle_Mcyl_section(KnotFileInput& in) {
  LoadedComponent* c = current_component(in, "Mcyl");
  double r = 0.0;
  if (!c) return 0;
  if (!read_f32_be_as_f64(in.in, &r)) {
    complain("!end of data before end of file");
    return 0;
  }
  c->has_radius = true;
  c->radius = r;
  return 1;
}

int handle_Twst_section(KnotFileInput& in) {
  if (in.knot->components.empty()) {
    complain("!bad value for number of components in  handle_Twst_section ()");
    return 0;
  }
  double t = 0.0;
  if (!read_f32_be_as_f64(in.in, &t)) {
    complain("!end of data before end of file");
    return 0;
  }
  LoadedComponent& c = in.knot->components.back();
  c.has_twist = true;
  c.twist = t;
  in.knot->twist_seen = true;
  return 1;
}

int handle_COLR_section(KnotFileInput& in) {
  LoadedComponent* c = current_component(in, "COLR");
  std::uint32_t n = 0;
  if (!c || !read_length(in, "COLR", &n)) return 0;
  if (n != 12) {
    complain("!COLR section wrong size");
    return 0;
  }
  std::array<double, 3> rgb{};
  for (double& v : rgb)
    if (!read_f32_be_as_f64(in.in, &v)) return 0;
  c->has_colour = true;
  c->colour = rgb;
  // Noted for the whole knot as well: install_loaded_knot looks at this flag to switch the drawing
  // to the file's colours.
  in.knot->colour_seen = true;
  return 1;
}

// Room for n more beads of the component; false after a complaint.
bool add_beads(KnotFileInput& in, long long n) {
  // The limit covers the beads already in the store, through bead_offset, while bead_total counts
  // this file's beads alone. With 100 present and 50 read, 10 more make 160. Callers ask before
  // they store points, so a refused section adds none.
  const long long total = static_cast<long long>(in.knot->bead_total) + in.bead_offset + n;
  if (total > loaded_bead_limit()) {
    complain_with_int("!too many beads (%d)", total);
    return false;
  }
  in.knot->bead_total += static_cast<std::size_t>(n);
  return true;
}

// The five coordinate encodings. Every count comes from the length, which is known to fit in
// what remains of the file, so no short read can happen inside a payload.
int handle_coordinates(KnotFileInput& in, const char* tag) {
  LoadedComponent* c = current_component(in, tag);
  std::uint32_t length = 0;
  if (!c || !read_length(in, tag, &length)) return 0;
  const long start = std::ftell(in.in);
  const long long L = length;
  long long n = 0;
  const std::string t = tag;
  // Bytes per bead fix the count: three floats or ints make 12, three doubles 24. LOCS has 16
  // bytes of scale and origin, then 6 a bead. LOCC has 12 bytes of scales, 12 for the first bead
  // and 3 for each later one, 21 + 3n together, so 30 bytes are 3 beads; 12 to 23 bytes hold none.
  // -1 marks a payload too short for its own header.
  if (t == "LOCF" || t == "LOCI") n = L / 12;
  else if (t == "LOCD") n = L / 24;
  else if (t == "LOCS") n = L >= 16 ? (L - 16) / 6 : -1;
  else n = L >= 21 ? (L - 21) / 3 : (L >= 12 ? 0 : -1);  // LOCC
  if (n < 0) {
    complain(format_text("!%s section of %lld bytes is too short", tag, L));
    return 0;
  }
  if (!add_beads(in, n)) return 0;
  c->has_coordinates = true;
  std::vector<Vec3>& pts = c->points;
  // A component may have more than one coordinate section. Points are appended, and the check at
  // the end covers those from this index on.
  const std::size_t before = pts.size();
  pts.reserve(pts.size() + static_cast<std::size_t>(n));
  bool ok = true;
  if (t == "LOCF" || t == "LOCI" || t == "LOCD") {
    // Whole records, read and decoded a block at a time (the length covers them).
    const std::size_t record = t == "LOCD" ? 24 : 12;
    constexpr std::size_t kRecordsPerBlock = 4096;
    std::vector<std::uint8_t> block(kRecordsPerBlock * record);
    for (long long done = 0; ok && done < n;) {
      const std::size_t count = static_cast<std::size_t>(std::min<long long>(n - done, kRecordsPerBlock));
      ok = std::fread(block.data(), record, count, in.in) == count;
      if (!ok) break;
      if (t == "LOCF")
        decode_vec3s_f32_be(block.data(), count, pts);
      else if (t == "LOCI")
        decode_vec3s_i32_be(block.data(), count, pts);
      else
        decode_vec3s_f64_be(block.data(), count, pts);
      done += static_cast<long long>(count);
    }
  } else if (t == "LOCS") {
    // Each coordinate is the origin plus the scale times a 16-bit step, with one scale for the
    // three axes.
    double s = 0, o[3] = {0, 0, 0};
    ok = read_f32_be_as_f64(in.in, &s) && read_f32_be_as_f64(in.in, &o[0]) && read_f32_be_as_f64(in.in, &o[1]) &&
         read_f32_be_as_f64(in.in, &o[2]);
    for (long long k = 0; ok && k < n; ++k) {
      std::uint16_t q[3] = {0, 0, 0};
      ok = read_3u16_be(in.in, q);
      pts.push_back(Vec3{o[0] + s * q[0], o[1] + s * q[1], o[2] + s * q[2]});
    }
  } else {  // LOCC
    double sc[3] = {0, 0, 0};
    Vec3 p;
    ok = read_f32_be_as_f64(in.in, &sc[0]) && read_f32_be_as_f64(in.in, &sc[1]) && read_f32_be_as_f64(in.in, &sc[2]);
    // The first point is present from 24 bytes on, which agrees with the count: (24 - 21) / 3 = 1.
    if (ok && L >= 24) ok = read_vec3_f32_be(in.in, &p);
    if (ok && n >= 1) pts.push_back(p);
    for (long long k = 1; ok && k < n; ++k) {
      signed char d[3];
      ok = std::fread(d, 1, 3, in.in) == 3;
      // Each bead is the one before it plus a signed byte times the scale of its axis, so p runs
      // along the chain. A scale of 0.016 and a byte of 31 move x by 0.496.
      p = Vec3{p.x + sc[0] * d[0], p.y + sc[1] * d[1], p.z + sc[2] * d[2]};
      pts.push_back(p);
    }
  }
  if (!ok) {
    complain("!end of data before end of file");
    return 0;
  }
  if (!check_storable_points(pts.data() + before, pts.size() - before, format_text("%s section", tag))) return 0;
  // Bytes beyond what the count covers are left unread: the payload ends where its length says.
  end_payload(in, start, length);
  return 1;
}

// A lattice polygon: fills the component that "comp" opened.
int handle_CUBE_section(KnotFileInput& in) {
  LoadedComponent* c = current_component(in, "CUBE");
  std::uint32_t length = 0;
  if (!c) return 0;
  const long start = std::ftell(in.in);
  if (!read_length(in, "CUBE", &length)) return 0;
  // The body is read again from the length word on, hence the 4 extra bytes: the decoder is given
  // the record with its length in front. read_length has already shown that the payload fits in
  // the file.
  std::vector<std::uint8_t> body(4 + static_cast<std::size_t>(length));
  std::fseek(in.in, start, SEEK_SET);
  if (std::fread(body.data(), 1, body.size(), in.in) != body.size()) return 0;
  CubeReader reader(body);
  std::vector<LatticeIVec3> points;
  // What the limit leaves after this file's beads and those already present goes to the decoder as
  // its maximum, so that it can stop there; a negative rest counts as no room.
  const long long room = loaded_bead_limit() - static_cast<long long>(in.knot->bead_total) - in.bead_offset;
  const CubeReadResult r = read_cube_body(reader, points, static_cast<int>(std::max(0LL, room)));
  if (r == kCubeTooManyPoints) {
    complain("!too many beads in CUBE section");
    return 0;
  }
  if (r != kCubeReadOk) {
    complain("!bad CUBE section");
    return 0;
  }
  if (!add_beads(in, static_cast<long long>(points.size()))) return 0;
  c->has_coordinates = true;
  for (const LatticeIVec3& p : points) c->points.push_back(Vec3{double(p.x), double(p.y), double(p.z)});
  return 1;
}

int handle_COMM_section(KnotFileInput& in) {
  std::uint32_t n = 0;
  if (!read_u32_be(in.in, &n)) {
    complain("!end of data before end of file");
    return 0;
  }
  if (n > kMaxCommandLine) {
    complain("!Command line too long in COMM section.");
    return 0;
  }
  std::string line(n, '\0');
  if (n && std::fread(line.data(), 1, n, in.in) != n) {
    complain("!Read error.");
    return 0;
  }
  // Lines are collected in file order and cut at the first zero byte; nothing in the reading runs
  // them.
  in.knot->commands.push_back(line.substr(0, line.find('\0')));
  return 1;
}

int begin_component(KnotFileInput& in) {
  if (static_cast<long long>(in.knot->components.size()) >= loaded_component_limit()) {
    complain("!too many components");
    return 0;
  }
  in.knot->components.emplace_back();
  return 1;
}

// The first two letters of a tag tell what follows it. If the first is not upper case there is no
// data; upper case and then something else means one 4-byte word; two upper-case letters mean a
// length word and that many bytes. "comp", "Attr" and "NAME" fit the pattern, and a new tag must
// too, or a reader that doesn't know it loses its place.
int skip_unknown_section(KnotFileInput& in, const char* tag) {
  // Other characters suggest that the reading is not at the start of a section, so it ends here
  // instead of skipping by a meaningless length.
  for (int k = 0; k < 4; ++k)
    if (!std::isalnum(static_cast<unsigned char>(tag[k]))) {
      complain("!found non-alphanumeric character in section name!");
      return 0;
    }
  if (par::Debug) print_message(format_text("found `%s' section, skipping\n", tag));
  if (!is_upper(tag[0])) return 1;
  std::uint32_t w = 0;
  if (!read_word(in, &w)) return 0;
  if (!is_upper(tag[1])) {
    if (par::Debug) print_message(format_text("Reading data (int) %d\n", static_cast<std::int32_t>(w)));
    return 1;
  }
  // Taken as signed, so a length word of 2^31 or more turns negative and is refused along with
  // those above the limit.
  const long long n = static_cast<std::int32_t>(w);
  if (par::Debug) print_message(format_text("Skipping %lld bytes.\n", n));
  if (n < 0 || n > kMaxUnknownSection) {
    print_message(format_text("Unknown section has anomolous length of %lld bytes.\n", n));
    return 0;
  }
  // A length past the end stops at the end; the next tag then finds the file truncated.
  skip_bytes(in.in, std::min(n, in.remaining()));
  return 1;
}

// The tags tested here come before the registered table, so a reader registered under one of them
// is not reached. META does come through the table. A result of 0 ends the whole reading.
int dispatch_section(KnotFileInput& in, const char* tag) {
  const std::string t(tag, 4);
  if (t == "comp") return begin_component(in);
  if (t == "Attr") return handle_Attr_section(in);
  if (t == "Mcyl") return handle_Mcyl_section(in);
  if (t == "COLR") return handle_COLR_section(in);
  if (t == "Twst") return handle_Twst_section(in);
  if (t == "NAMC") return handle_NAMC_section(in);
  if (t == "LOCF" || t == "LOCS" || t == "LOCC" || t == "LOCI" || t == "LOCD") return handle_coordinates(in, tag);
  if (t == "CUBE") return handle_CUBE_section(in);
  if (t == "NAME") return handle_NAME_section(in);
  if (t == "IDEN") return handle_IDEN_section(in);
  if (t == "FRAC") return handle_FRAC_section(in);
  if (t == "COMM") return handle_COMM_section(in);
  if (t == "VIEW") return handle_VIEW_section(in);
  std::uint32_t w = 0;
  if (t == "Iter") {
    if (!read_word(in, &w)) return 0;
    in.knot->iteration = static_cast<std::int32_t>(w);
    return 1;
  }
  // The date itself is dropped, but its word must be consumed to reach the next tag.
  if (t == "Date") return read_word(in, &w) ? 1 : 0;
  auto found = section_readers().find(t);
  if (found != section_readers().end()) return found->second(in);
  if (par::Debug) {
    std::fprintf(stderr, "\nunknown Section -->%s<--\n", t.c_str());
    std::fflush(stderr);
  }
  return skip_unknown_section(in, tag);
}

// Cluster entries name beads of this file: shifted past the beads already present, each must
// name a bead of the link as it will be.
bool check_cluster_entries(LoadedKnot& k, int bead_offset) {
  // With 10 beads in the file and an offset of 100, the last bead is 109: entry 9 becomes 109,
  // while entry 10 gives 110 and fails the file.
  const long long last = static_cast<long long>(k.bead_total) + bead_offset - 1;
  for (auto& [bead, id] : k.cluster_entries) {
    const long long shifted = static_cast<long long>(bead) + bead_offset;
    if (shifted > last) {
      print_message(format_text("offset (%lld) greater than maximum allowed (%lld)\n", shifted, last));
      return false;
    }
    // Rewritten in place as a store number, so when joining, the offset given to the reader must
    // equal the bead count at the time of the install.
    bead = static_cast<int>(shifted);
  }
  return true;
}

// ---- Writing ----
bool put_tag(std::FILE* f, const char* tag) { return write_bytes(f, tag, 4); }

// Sorts a copy, so the registration list stays as it is; the stable sort keeps writers of equal
// order in the order they were registered. component is -1 outside a component. The first writer
// that fails ends the run.
bool run_writers(std::FILE* f, KnotSectionPlace place, int component) {
  std::vector<WriterEntry> list;
  for (const WriterEntry& e : section_writers())
    if (e.place == place) list.push_back(e);
  std::stable_sort(list.begin(), list.end(), [](const WriterEntry& a, const WriterEntry& b) { return a.order < b.order; });
  for (const WriterEntry& e : list)
    if (!e.writer(f, component)) return false;
  return true;
}

bool write_NAME_section(std::FILE* f) {
  // A nameless knot gets no section; on loading, has_name then stays false and the name is set
  // empty.
  if (knot_name.empty()) return true;
  return put_tag(f, "NAME") && write_u32_be(f, static_cast<std::uint32_t>(knot_name.size())) &&
         write_bytes(f, knot_name.data(), knot_name.size());
}

bool write_IDEN_section(std::FILE* f) {
  // Entries hold the bead in 16 bits. A larger link is saved without its clusters: the answer is
  // true, so that the rest of the file is still written.
  if (bead_count > 64000) {
    complain_with_int("!too many beads (%d) to save clusters", bead_count);
    return true;
  }
  std::vector<std::pair<int, int>> entries;
  if (!bead_clusters.empty())
    for (int b = 0; b < bead_count && b < bead_capacity; ++b)
      if (bead_clusters[b] != 0) entries.emplace_back(b, bead_clusters[b]);
  // 4 bytes for the count plus 3 an entry, so two clustered beads give 10. The count written is
  // cluster_count, not the number of entries, and beads in cluster 0 have no entry.
  bool ok = put_tag(f, "IDEN") && write_u32_be(f, static_cast<std::uint32_t>(4 + 3 * entries.size())) &&
            write_u32_be(f, static_cast<std::uint32_t>(cluster_count));
  for (const auto& [b, id] : entries) {
    const unsigned char byte = static_cast<unsigned char>(static_cast<std::int8_t>(id));
    ok = ok && write_u16_be(f, static_cast<std::uint16_t>(b)) && write_bytes(f, &byte, 1);
  }
  return ok;
}

bool write_VIEW_section(std::FILE* f) {
  // 128 is 16 doubles of 8 bytes, in the little-endian order that handle_VIEW_section expects.
  bool ok = put_tag(f, "VIEW") && write_u32_be(f, 128);
  for (double v : view_matrix) ok = ok && write_f64_le(f, v);
  return ok;
}

bool write_FRAC_section(std::FILE* f) {
  const int p = knot_fraction.p, q = knot_fraction.q;
  // 3 and 7 go out as 4 bytes together, while a 40000 in either place makes both numbers 32 bits
  // wide. The length word tells the reader which it is.
  const bool small = p >= -32000 && p <= 32000 && q >= -32000 && q <= 32000;
  if (small)
    return put_tag(f, "FRAC") && write_u32_be(f, 4) && write_i16_be(f, static_cast<std::int16_t>(p)) &&
           write_i16_be(f, static_cast<std::int16_t>(q));
  return put_tag(f, "FRAC") && write_u32_be(f, 8) && write_i32_be(f, p) && write_i32_be(f, q);
}

bool write_Attr_section(std::FILE* f, int c) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  bool ok = put_tag(f, "Attr") && write_u32_be(f, r.closed ? 1u : 0u);
  // Radii are written only while multi_valued_cylinders is set. Without an Mcyl section has_radius
  // stays false, and the install then leaves the record's radius as it finds it.
  if (multi_valued_cylinders) ok = ok && put_tag(f, "Mcyl") && write_f64_as_f32_be(f, r.radius);
  return ok;
}

bool write_COLR_section(std::FILE* f, int c) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  return put_tag(f, "COLR") && write_u32_be(f, 12) && write_f64_as_f32_be(f, r.colour[0]) &&
         write_f64_as_f32_be(f, r.colour[1]) && write_f64_as_f32_be(f, r.colour[2]);
}

bool write_NAMC_section(std::FILE* f, int c) {
  const std::string_view name = record_text(component_table[static_cast<std::size_t>(c)].name);
  // An unnamed component gets no section, which reads back as the default name of LoadedComponent.
  if (name.empty()) return true;
  return put_tag(f, "NAMC") && write_u32_be(f, static_cast<std::uint32_t>(name.size())) &&
         write_bytes(f, name.data(), name.size());
}

// The places as one run of records (floats, or doubles), formatted and written a block at a time.
bool write_LOCF_section(std::FILE* f, int first, int n) {
  // A component's beads lie side by side in the store, so a pointer to the first and a count are
  // enough.
  return put_tag(f, "LOCF") && write_u32_be(f, static_cast<std::uint32_t>(12 * n)) &&
         write_vec3s_f32_be(f, &bead_positions[first], static_cast<std::size_t>(n));
}

bool write_LOCD_section(std::FILE* f, int first, int n) {
  return put_tag(f, "LOCD") && write_u32_be(f, static_cast<std::uint32_t>(24 * n)) &&
         write_vec3s_f64_be(f, &bead_positions[first], static_cast<std::size_t>(n));
}

bool write_LOCS_section(std::FILE* f, int first, int n) {
  Vec3 lo = bead_positions[first], hi = lo;
  for (int i = first + 1; i < first + n; ++i) {
    min_vector(lo, lo, bead_positions[i]);
    max_vector(hi, hi, bead_positions[i]);
  }
  // The low corner of the component's box is the origin, and its longest side cut in 64000 is the
  // scale, so the largest step fits in 16 bits. A side of 6.4 gives s = 0.0001, and a place
  // 1.23456 above the corner becomes trunc(12345.6 + 0.5) = 12346, read back as about 1.2346.
  const double s = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z}) / 64000.0;
  bool ok = put_tag(f, "LOCS") && write_u32_be(f, static_cast<std::uint32_t>(16 + 6 * n)) &&
            write_f64_as_f32_be(f, s) && write_vec3_f32_be(f, lo);
  auto q = [s](double p, double o) -> std::uint16_t {
    // Beads that all coincide give a box without extent; 0 avoids the division and reads back as
    // the corner itself.
    if (s == 0.0) return 0;
    return static_cast<std::uint16_t>(static_cast<long long>(std::trunc((p - o) / s + 0.5)) & 0xffff);
  };
  for (int i = first; ok && i < first + n; ++i) {
    const Vec3& p = bead_positions[i];
    const std::uint16_t v[3] = {q(p.x, lo.x), q(p.y, lo.y), q(p.z, lo.z)};
    ok = write_3u16_be(f, v);
  }
  return ok;
}

bool write_LOCC_section(std::FILE* f, int c, int first, int n) {
  const int last = first + n - 1;
  const bool closed = component_table[static_cast<std::size_t>(c)].closed != 0;
  double big[3] = {0, 0, 0};
  // A closed component also has the edge from last back to first. It counts for the scale,
  // although the steps written below stop at the last bead.
  const int edge_end = closed ? last : last - 1;
  for (int i = first; i <= edge_end; ++i) {
    const Vec3& a = bead_positions[i];
    const Vec3& b = bead_positions[i == last ? first : i + 1];
    big[0] = std::max(big[0], std::fabs(b.x - a.x));
    big[1] = std::max(big[1], std::fabs(b.y - a.y));
    big[2] = std::max(big[2], std::fabs(b.z - a.z));
  }
  // 0.008 is 1/125, so the largest step on an axis becomes 125 and fits in a signed byte. With a
  // largest x step of 2.0 the scale is 0.016, and a step of 0.5 is 31.25, written as 31.
  const double sc[3] = {0.008 * big[0], 0.008 * big[1], 0.008 * big[2]};
  // 24 bytes for the scales and the first bead, then 3 for each of the n - 1 steps: 24 + 3(n - 1)
  // = 21 + 3n.
  bool ok = put_tag(f, "LOCC") && write_u32_be(f, static_cast<std::uint32_t>(21 + 3 * n)) && write_f64_as_f32_be(f, sc[0]) &&
            write_f64_as_f32_be(f, sc[1]) && write_f64_as_f32_be(f, sc[2]) && write_vec3_f32_be(f, bead_positions[first]);
  for (int i = first; ok && i < last; ++i) {
    const Vec3& a = bead_positions[i];
    const Vec3& b = bead_positions[i + 1];
    const double d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    signed char bytes[3];
    for (int k = 0; k < 3; ++k) {
      // A zero scale means that no edge moves along this axis, so d[k] is 0 itself and the
      // division is left out.
      const int v = round_to_int(sc[k] != 0.0 ? d[k] / sc[k] : d[k]);
      bytes[k] = static_cast<signed char>(std::clamp(v, -128, 127));
    }
    ok = write_bytes(f, bytes, 3);
  }
  return ok;
}

bool write_LOCI_section(std::FILE* f, int first, int n) {
  bool ok = put_tag(f, "LOCI") && write_u32_be(f, static_cast<std::uint32_t>(12 * n));
  int moved = 0;
  for (int i = first; ok && i < first + n; ++i) {
    const Vec3& p = bead_positions[i];
    const std::int32_t v[3] = {round_to_int(p.x), round_to_int(p.y), round_to_int(p.z)};
    // Beads more than 0.01 away from their whole-number point are counted and reported once at the
    // end; the section is written all the same.
    if (std::hypot(p.x - v[0], p.y - v[1], p.z - v[2]) > 0.01) ++moved;
    ok = write_3i32_be(f, v);
  }
  if (moved) complain_with_int("!some vertices (%d) had locations moved significantly", moved);
  return ok;
}

// False when a step is not a unit lattice step.
bool write_CUBE_section(std::FILE* f, int first, int n) {
  std::vector<LatticeIVec3> points;
  points.reserve(static_cast<std::size_t>(n));
  for (int i = first; i < first + n; ++i) {
    const Vec3& p = bead_positions[i];
    points.push_back(LatticeIVec3{round_to_int(p.x), round_to_int(p.y), round_to_int(p.z)});
  }
  std::vector<std::uint8_t> record;
  // The record goes out as built, with its tag and length, so no put_tag comes first. A failure
  // here fails the whole save, because write_native_knot_file stops at the first false.
  if (!write_cube_points(record, points)) {
    complain("!bad increment seen!  this file format is for cubic lattice knots only");
    return false;
  }
  return write_bytes(f, record.data(), record.size());
}

bool write_coordinates(std::FILE* f, int c, int sformat) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  // first and last both belong to the component: beads 100 to 102 are 3.
  const int n = r.last - r.first + 1;
  switch (sformat) {
    case 0: return write_LOCF_section(f, r.first, n);
    case 1: return write_LOCS_section(f, r.first, n);
    case 2: return write_LOCC_section(f, c, r.first, n);
    case 4: return write_LOCI_section(f, r.first, n);
    case 14: return write_LOCD_section(f, r.first, n);
    case 21: return write_CUBE_section(f, r.first, n);
    default: complain_with_int("!bad value (%d) for save format", sformat); return true;
  }
}
}  // namespace

long long KnotFileInput::remaining() const {
  const long pos = std::ftell(in);
  // A position that can't be told counts as nothing left, so read_length then refuses a nonzero
  // length.
  return pos < 0 ? 0 : std::max(0LL, size - pos);
}

void add_knot_section_reader(const char* tag, KnotSectionReader reader) {
  // Tags are read four characters at a time, so a name of another length could not match.
  // Registering a tag again replaces its reader.
  if (tag && std::strlen(tag) == 4 && reader) section_readers()[tag] = reader;
}

void add_knot_section_writer(KnotSectionPlace place, int order, KnotSectionWriter writer) {
  if (!writer) return;
  // A feature registered again keeps one entry: every saved file has each section once.
  auto& writers = section_writers();
  const bool known = std::any_of(writers.begin(), writers.end(), [&](const WriterEntry& e) {
    // The order is not compared: a repeat with another order keeps the first one.
    return e.place == place && e.writer == writer;
  });
  if (!known) writers.push_back(WriterEntry{place, order, writer});
}

namespace {
std::vector<bool (*)()>& section_contents() {
  static std::vector<bool (*)()> checks;
  return checks;
}
}  // namespace

void add_knot_section_content(bool (*has_content)()) { add_unique(section_contents(), has_content); }

bool knot_sections_have_content() {
  for (auto check : section_contents())
    if (check()) return true;
  return false;
}

// The answer depends on the mode at the moment of the call, so the limit is asked for at each
// check and not stored.
long long loaded_bead_limit() { return running_untrusted() ? kMaxUntrustedBeads : kMaxLoadedBeads; }
long long loaded_component_limit() { return running_untrusted() ? kMaxUntrustedComponents : kMaxLoadedComponents; }

bool has_native_knot_magic(const std::uint8_t* data, std::size_t size) {
  // The size is tested first, so that memcmp does not read past a short buffer.
  return size >= kMagicBytes && std::memcmp(data, "Skeinora 1.0", kMagicBytes) == 0;
}

bool read_native_knot_file(const std::uint8_t* data, std::size_t size, int bead_offset, LoadedKnot& knot,
                           std::size_t* consumed) {
  knot = LoadedKnot{};
  if (size <= kMagicBytes) return false;
  // fmemopen wants a non-const pointer; the read mode keeps the data from being written. The
  // unique_ptr closes the stream on each way out.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(
      fmemopen(const_cast<std::uint8_t*>(data), size, "rb"), std::fclose);
  if (!f) {
    complain("!can't read the knot file");
    return false;
  }
  long long used = 0;
  const bool ok = read_native_knot_stream(f.get(), static_cast<long long>(size), bead_offset, knot, &used);
  if (ok && consumed) *consumed = static_cast<std::size_t>(used);
  return ok;
}

// Reads one knot from the present position of f; size is where the data ends, counted from the
// start of the stream as ftell does. The magic is skipped and not compared, so the caller asks
// has_native_knot_magic first. After false the knot may be partly filled and must not be
// installed.
bool read_native_knot_stream(std::FILE* f, long long size, int bead_offset, LoadedKnot& knot, long long* consumed) {
  register_builtin_sections();
  knot = LoadedKnot{};
  const long start = std::ftell(f);
  if (start < 0 || size - start <= static_cast<long long>(kMagicBytes)) return false;
  KnotFileInput in{f, size, bead_offset, &knot};
  std::fseek(in.in, start + static_cast<long>(kMagicBytes), SEEK_SET);
  // The rest of the header: up to a form feed, then one byte. Ours is four bytes long; a
  // header that does not end within a few more is no header.
  for (int k = 0;; ++k) {
    const int ch = std::fgetc(in.in);
    if (ch == EOF) return false;
    if (ch == 0x0C) break;
    if (k >= kMaxHeaderTail) {
      complain("!the knot file's header has no end");
      return false;
    }
  }
  std::fgetc(in.in);
  for (;;) {
    char tag[5] = {0, 0, 0, 0, 0};
    // Running out of bytes before "endf" is a failure, even exactly between two sections.
    if (std::fread(tag, 1, 4, in.in) != 4) {
      complain("!end of data before end of file");
      return false;
    }
    if (std::memcmp(tag, "endf", 4) == 0) break;
    if (!dispatch_section(in, tag)) return false;
  }
  // Counted from the start of this knot up to and including "endf"; the four newlines that the
  // writer puts after it are not included.
  if (consumed) *consumed = std::ftell(in.in) - start;
  return check_cluster_entries(knot, bead_offset);
}

// True is the bad answer here: an empty component was found and has been reported.
bool find_null_component(const LoadedKnot& knot) {
  for (const LoadedComponent& c : knot.components)
    if (c.points.empty()) {
      complain("!null component found (no beads)");
      return true;
    }
  return false;
}

namespace {
std::vector<void (*)(bool)>& install_hooks() {
  static std::vector<void (*)(bool)> hooks;
  return hooks;
}
}  // namespace

void add_knot_install_hook(void (*hook)(bool combine)) { add_unique(install_hooks(), hook); }
// Where the newly installed components and beads begin, set before the install steps run so that
// these can tell them from the ones already there. Without combine both are 0.
int installing_first_component = 0;
int installing_first_bead = 0;

bool install_loaded_knot(LoadedKnot& knot, bool combine) {
  const long long keep_beads = combine ? bead_count : 0;
  const long long keep_comps = combine ? component_count : 0;
  const long long beads = keep_beads + static_cast<long long>(knot.bead_total);
  const long long comps = keep_comps + static_cast<long long>(knot.components.size());
  // The margins keep later sums within int: beads + 1022 and comps + 102 are cast to int for the
  // allocations.
  if (beads > INT_MAX - 2048 || comps > INT_MAX - 256) {
    complain_with_int("!too many beads (%d)", beads);
    return false;
  }
  // The store may hold room enough already: the bounds of untrusted lines hold all the same.
  if (untrusted_growth_refused(beads, comps)) return false;
  // Growing parks the present link and brings it back: nothing is lost when it fails.
  alloc_reload_pending = 0;
  bool room = true;
  if (beads > bead_capacity) room = allocate_beads(static_cast<int>(beads + 1022), 1);
  if (alloc_reload_pending) recall_parked_knot();
  if (room && comps + 2 > component_capacity) room = allocate_components(static_cast<int>(comps + 102), 1);
  if (!room) return false;
  if (knot.has_clusters && !knot.cluster_entries.empty() && bead_clusters.empty() && !allocate_cluster_array())
    return false;

  // The tests and allocations that can refuse the install are above, so the old knot is not given
  // up before its successor has room. The hooks run before the counts are reset and can still see
  // them.
  for (auto hook : install_hooks()) hook(combine);
  if (!combine) {
    component_count = 0;
    bead_count = 0;
    cluster_count = 0;
  }
  const int old_beads = bead_count;
  const int old_components = component_count;
  for (const LoadedComponent& lc : knot.components) {
    ComponentRecord& r = component_table[static_cast<std::size_t>(component_count)];
    r.first = bead_count;
    // last is inclusive: 3 points added at bead 100 give first 100 and last 102. An empty
    // component would get last below first, which a caller can rule out beforehand with
    // find_null_component.
    r.last = bead_count + static_cast<int>(lc.points.size()) - 1;
    r.closed = lc.closed;
    r.flags = 0;
    set_component_name(r, lc.name);
    if (lc.has_radius) r.radius = lc.radius;
    if (lc.has_colour)
      r.colour = lc.colour;
    else
      give_automatic_colour(r, component_count);
    if (lc.has_twist) r.twist = lc.twist;
    for (const Vec3& p : lc.points) set_fresh_bead(bead_count++, p);
    ++component_count;
    link_component(component_count - 1);
  }
  if (knot.has_clusters) {
    // The reader has already shifted these bead numbers. Those outside the beads just added are
    // passed over, so a join can't change the clusters of the old ones.
    for (const auto& [bead, id] : knot.cluster_entries)
      if (bead >= old_beads && bead < bead_count) bead_clusters[bead] = static_cast<std::int8_t>(id);
    // Cluster ids are stored unshifted, so a join keeps the larger count and not the sum: 2 and 3
    // give 3.
    cluster_count = combine ? std::max(cluster_count, knot.cluster_count) : knot.cluster_count;
  }
  // Every load starts the knot's name and metadata afresh.
  knot_name = knot.has_name ? knot.name : std::string();
  knot_metadata = knot.metadata;
  if (knot.has_view) view_matrix = knot.view;
  if (knot.colour_seen) {
    note_file_colours(par::scmode, par::ccmode);
    // 4 is also the value on which write_native_knot_file saves COLR sections, so colours taken
    // from a file go into the next one saved in this mode.
    if (knot_drawing_mode & drawing_bits::kSmoothTubes) par::scmode = 4;
    if (knot_drawing_mode & drawing_bits::kCylinders) par::ccmode = 4;
  } else if (!combine) {
    // Left alone in a join, where the components already present may have colours from an earlier
    // file.
    drop_file_colours();
  }
  loaded_iteration = knot.iteration;
  par::locdirty = 1;
  par::dirty = 1;
  link_all_components();
  installing_first_component = old_components;
  installing_first_bead = old_beads;
  // The steps come last, when the beads, the links and the two first-new indexes are in place.
  for (auto& step : knot.install_steps) step();
  return true;
}

bool write_native_knot_file(std::FILE* f, int sformat) {
  register_builtin_sections();
  // 16 bytes: 12 of magic, two blanks, the form feed that ends the header, and a newline, which is
  // the one byte the reader takes after it.
  bool ok = write_bytes(f, "Skeinora 1.0  \x0c\n", 16) && write_NAME_section(f) &&
            run_writers(f, KnotSectionPlace::AfterName, -1);
  if (ok && cluster_count >= 1) ok = write_IDEN_section(f);
  if (ok && par::str_vm) ok = write_VIEW_section(f);
  if (ok && par::itsave) ok = put_tag(f, "Iter") && write_i32_be(f, par::iteration);
  if (ok && par::svdate) ok = put_tag(f, "Date") && write_u32_be(f, static_cast<std::uint32_t>(std::time(nullptr)));
  if (ok && knot_fraction.q != 0) ok = write_FRAC_section(f);
  ok = ok && run_writers(f, KnotSectionPlace::BeforeComponents, -1);
  // Done once before the loop, so that the LOCI sections of all components are rounded from the
  // same placement.
  if (ok && sformat == 4) translate_to_cubic_lattice();
  const bool colours = par::scmode == 4 || par::ccmode == 4;
  for (int c = 0; ok && c < component_count; ++c) {
    // "comp" goes first, because the reader gives the sections after it to the component it opens.
    // A false from one part skips the rest, ends the loop and fails the save without writing
    // "endf".
    ok = put_tag(f, "comp") && write_Attr_section(f, c) && (!colours || write_COLR_section(f, c)) &&
         write_NAMC_section(f, c) && write_coordinates(f, c, sformat) && run_writers(f, KnotSectionPlace::InComponent, c);
  }
  ok = ok && run_writers(f, KnotSectionPlace::AfterComponents, -1);
  return ok && write_bytes(f, "endf\n\n\n\n", 8);
}
