#include "export/stl_output.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/ordered_batch_writer.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/fixed_decimals.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "export/twist_fixing.h"
#include "physics/geometric_measures.h"
#include "render/output_functions.h"

StlOptions stl_options;
Vec3 stl_origin{};
Vec3 stl_extent[2];
int stl_facet_count = 0;

namespace {
// ---- Forming the facets ----
// The tube generator hands the sink one quad at a time. The sink only scales the corners and
// keeps them (with the colour) in batches; encoder threads form each batch's facets (the
// normals, the numbers in text or binary) and one more thread writes them in order, so the
// file is the same as one thread would write while the work runs side by side.

// Aligned and padded for the streaming stores that fill it.
struct alignas(16) PendingQuad {
  Vec3 q[4];
  std::uint32_t attribute;  // the facets' 16 bits
};
static_assert(sizeof(Vec3) == 3 * sizeof(double));
constexpr std::size_t kQuadBatch = 4096;

// The bytes of one batch, formed by one thread: `at` runs on through `bytes`.
struct FacetText {
  std::vector<char>& bytes;
  std::size_t used;
  char* at() { return bytes.data() + used; }
  void put(const char* text, std::size_t length) {
    std::memcpy(at(), text, length);
    used += length;
  }
  template <std::size_t N>
  void put(const char (&text)[N]) {
    put(text, N - 1);
  }
  // As "%f" prints it: six decimals.
  void put_number(double v) { used += static_cast<std::size_t>(write_fixed_decimals(at(), v, 6) - at()); }
  void put_three(const Vec3& v) {
    put_number(v.x);
    put(" ");
    put_number(v.y);
    put(" ");
    put_number(v.z);
    put("\n");
  }
};

inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void put_le32(unsigned char* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
}
[[maybe_unused]] void put_float(unsigned char* p, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put_le32(p, bits);
}

// ASCII vertex lines by value: a ring point of the tube is a corner of four quads and six
// facets and its line is the same every time, so it is formatted once and then copied. A
// slot holds the vertex's bits and its line; a colliding vertex takes the slot over. Each
// encoder thread has a table of its own.
struct VertexLine {
  std::uint64_t key[3];
  std::uint32_t length;  // 0: an empty slot
  char text[52];
};
constexpr int kVertexLineBits = 10;
constexpr int kMaxEncoders = 3;
std::vector<VertexLine> vertex_lines[kMaxEncoders];

void put_vertex_line(FacetText& out, std::vector<VertexLine>& lines, const Vec3& v) {
  std::uint64_t key[3];
  std::memcpy(key, &v, sizeof key);
  const std::uint64_t mixed = (key[0] * 0x9E3779B97F4A7C15ull) ^ (key[1] * 0xC2B2AE3D27D4EB4Full) ^
                              (key[2] * 0x165667B19E3779F9ull);
  VertexLine& slot = lines[static_cast<std::size_t>(mixed >> (64 - kVertexLineBits))];
  if (slot.length && std::memcmp(slot.key, key, sizeof key) == 0) {
    out.put(slot.text, slot.length);
    return;
  }
  const std::size_t start = out.used;
  out.put("vertex ");
  out.put_three(v);
  const std::size_t length = out.used - start;
  if (length <= sizeof slot.text) {
    std::memcpy(slot.key, key, sizeof key);
    std::memcpy(slot.text, out.bytes.data() + start, length);
    slot.length = static_cast<std::uint32_t>(length);
  }
}

std::uint16_t facet_colour() {
  if (stl_options.flavour != 4) return 0;
  if (current_component < 0 || current_component >= component_count) return 0x8000;
  const auto& c = component_table[static_cast<std::size_t>(current_component)].colour;
  auto five = [](double f) { return static_cast<unsigned>(std::lround(std::clamp(f, 0.0, 1.0) * 31)); };
  return static_cast<std::uint16_t>(0x8000u | five(c[0]) << 10 | five(c[1]) << 5 | five(c[2]));
}

// The unit normals (b - a) x (c - a) / |(b - a) x (c - a)| of the quad's two facets (a, b, c)
// = (q0, q1, q2) and (q2, q3, q0), zero for a facet without area; the two are worked out side
// by side in the lanes of one register, each lane exactly as the scalar arithmetic would.
typedef double Lanes2 __attribute__((vector_size(2 * sizeof(double))));
typedef float Floats2 __attribute__((vector_size(2 * sizeof(float))));

inline void quad_facet_normals(const Vec3 q[4], Vec3 n[2]) {
  const Lanes2 ax{q[0].x, q[2].x}, ay{q[0].y, q[2].y}, az{q[0].z, q[2].z};
  const Lanes2 ux = Lanes2{q[1].x, q[3].x} - ax, uy = Lanes2{q[1].y, q[3].y} - ay, uz = Lanes2{q[1].z, q[3].z} - az;
  const Lanes2 wx = Lanes2{q[2].x, q[0].x} - ax, wy = Lanes2{q[2].y, q[0].y} - ay, wz = Lanes2{q[2].z, q[0].z} - az;
  const Lanes2 nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
  const Lanes2 squared = nx * nx + ny * ny + nz * nz;
  const double l0 = std::sqrt(squared[0]), l1 = std::sqrt(squared[1]);
  const Lanes2 l{l0 > 0 ? l0 : 1.0, l1 > 0 ? l1 : 1.0};
  const Lanes2 rx = nx / l, ry = ny / l, rz = nz / l;
  n[0] = l0 > 0 ? Vec3{rx[0], ry[0], rz[0]} : Vec3{};
  n[1] = l1 > 0 ? Vec3{rx[1], ry[1], rz[1]} : Vec3{};
}

// The tube's quads turn (a, b, c) anticlockwise seen from outside, so (b - a) x (c - a)
// points out of the solid; CW keeps that normal and takes the corners the other way round.
void put_ascii_facet(FacetText& out, std::vector<VertexLine>& lines, const Vec3& n, const Vec3& a, const Vec3& b,
                     const Vec3& c, bool ccw) {
  out.put("facet normal ");
  out.put_three(n);
  out.put("outer loop\n");
  put_vertex_line(out, lines, a);
  put_vertex_line(out, lines, ccw ? b : c);
  put_vertex_line(out, lines, ccw ? c : b);
  out.put("endloop\nendfacet\n");
}

void put_binary_facet(FacetText& out, const Vec3& n, const Vec3& a, const Vec3& b, const Vec3& c, bool ccw,
                      std::uint16_t attribute) {
  unsigned char* record = reinterpret_cast<unsigned char*>(out.at());
  const Vec3* parts[] = {&n, &a, ccw ? &b : &c, ccw ? &c : &b};
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  // The twelve numbers in a row, converted two at a time (each as static_cast<float> would).
  double wide[12];
  for (int k = 0; k < 4; ++k) std::memcpy(wide + 3 * k, parts[k], sizeof(Vec3));
  for (int k = 0; k < 6; ++k) {
    Lanes2 pair;
    std::memcpy(&pair, wide + 2 * k, sizeof pair);
    const Floats2 narrow = __builtin_convertvector(pair, Floats2);
    std::memcpy(record + 8 * k, &narrow, sizeof narrow);
  }
#else
  for (int k = 0; k < 4; ++k) {
    put_float(record + 12 * k, parts[k]->x);
    put_float(record + 12 * k + 4, parts[k]->y);
    put_float(record + 12 * k + 8, parts[k]->z);
  }
#endif
  record[48] = static_cast<unsigned char>(attribute & 0xff);
  record[49] = static_cast<unsigned char>(attribute >> 8);
  out.used += 50;
}

// The facets of a batch of quads, in order, for the file's flavour and ordering.
void encode_quads(const PendingQuad* quads, std::size_t count, std::vector<char>& bytes, int worker) {
  const bool ascii = stl_options.flavour == 1, ccw = stl_options.ordering == 2;
  // Binary facets are 50 bytes; an ASCII pair of facets is rarely beyond 700.
  bytes.resize(count * (ascii ? 800 : 100));
  FacetText out{bytes, 0};
  std::vector<VertexLine>& lines = vertex_lines[worker];
  constexpr std::size_t kChunk = 256;
  Vec3 normals[kChunk][2];
  for (std::size_t first = 0; first < count; first += kChunk) {
    const std::size_t n = std::min(kChunk, count - first);
    // The square roots and divisions of many quads in one loop, whose iterations overlap.
    for (std::size_t i = 0; i < n; ++i) quad_facet_normals(quads[first + i].q, normals[i]);
    for (std::size_t i = 0; i < n; ++i) {
      const PendingQuad& p = quads[first + i];
      if (ascii) {
        // Room for two facets of twelve numbers of the longest form each.
        constexpr std::size_t kRoom = 32 * kFixedDecimalsMaxLength;
        if (out.used + kRoom > bytes.size()) bytes.resize(2 * bytes.size() + kRoom);
        put_ascii_facet(out, lines, normals[i][0], p.q[0], p.q[1], p.q[2], ccw);
        put_ascii_facet(out, lines, normals[i][1], p.q[2], p.q[3], p.q[0], ccw);
      } else {
        const auto attribute = static_cast<std::uint16_t>(p.attribute);
        put_binary_facet(out, normals[i][0], p.q[0], p.q[1], p.q[2], ccw, attribute);
        put_binary_facet(out, normals[i][1], p.q[2], p.q[3], p.q[0], ccw, attribute);
      }
    }
  }
  bytes.resize(out.used);
}

OrderedBatchWriter<PendingQuad>* facet_writer = nullptr;

// The records go to an encoder on another core: stored past this core's caches, they cost no
// fetch of lines that core still holds (for a big file that fetch was most of the sink's time).
// The batch's hand-over orders them before the encoder reads them.
void store_record(PendingQuad& p, const Vec3 q[4], std::uint16_t attribute) {
#if defined(__SSE2__)
  double* to = reinterpret_cast<double*>(p.q);
  const double* from = reinterpret_cast<const double*>(q);
  for (int k = 0; k < 12; k += 2) _mm_stream_pd(to + k, _mm_loadu_pd(from + k));
  _mm_stream_si32(reinterpret_cast<int*>(&p.attribute), attribute);
#else
  std::memcpy(p.q, q, sizeof p.q);
  p.attribute = attribute;
#endif
}

void write_stl_quad() {
  PendingQuad& p = facet_writer->next_record();
  const double s = stl_options.scale;
  const Vec3 origin = stl_origin;
  Vec3 lo = stl_extent[0], hi = stl_extent[1];
  Vec3 q[4];
  for (int k = 0; k < 4; ++k) {
    const Vec3 d = sub(surface_quad.corners[k], origin);
    q[k] = {s * d.x, s * d.y, s * d.z};
    // The two facets together have exactly the quad's corners.
    lo = {std::min(lo.x, q[k].x), std::min(lo.y, q[k].y), std::min(lo.z, q[k].z)};
    hi = {std::max(hi.x, q[k].x), std::max(hi.y, q[k].y), std::max(hi.z, q[k].z)};
  }
  stl_extent[0] = lo;
  stl_extent[1] = hi;
  store_record(p, q, facet_colour());
  stl_facet_count += 2;
}

void set_stl_origin() {
  Vec3 max, min;
  knot_bounding_box(max, min);
  const double grow = par::cyl_rad + stl_options.margin;
  stl_origin = {min.x - grow, min.y - grow, min.z - grow};
}

void write_binary_header(std::FILE* f, int expected) {
  unsigned char header[84];
  std::memset(header, '\n', 80);
  header[79] = 12;
  const std::string text =
      "Created by Skeinora (" + stl_options.address + ") " + format_utc_timestamp() + "\n";
  std::memcpy(header, text.data(), std::min<std::size_t>(text.size(), 80));
  for (int k = 0; k < 80; ++k)
    if (header[k] == '\r' || header[k] == 0) header[k] = '\n';
  put_le32(header + 80, static_cast<std::uint32_t>(expected));
  std::fwrite(header, 1, sizeof header, f);
}

const char* flavour_name() {
  return stl_options.flavour == 1 ? "ASCII" : stl_options.flavour == 2 ? "Binary" : "Colour";
}
}  // namespace

void reset_stl_options() {
  const std::string address = stl_options.address;
  stl_options = StlOptions{};
  stl_options.address = address;
}

void write_stl_file(const std::string& word, int argc, const std::string& scale_word, double scale, double margin) {
  if (component_count == 0 || bead_count == 0) return complain("!nothing to output");
  if (knot_drawing_mode != drawing_bits::kSmoothTubes) return complain("!only works for smooth tubes drawing mode");
  for (int c = 0; c < component_count; ++c)
    if (!component_table[static_cast<std::size_t>(c)].closed) return complain("!open ended components not supported yet");
  std::string name = argc >= 1 ? word : "knot";
  ensure_extension(".stl", name);
  // A refused scale makes no file at all.
  if (argc >= 2 && (!(scale > 0) || !std::isfinite(scale) || scale_word.empty()))
    return complain("!Scale must be positive.");
  if (argc >= 3 && !std::isfinite(margin)) return complain("!Margin must be a number.");
  AtomicOutput out;
  if (!out.open(name)) return;
  if (argc >= 2) stl_options.scale = scale;
  if (argc >= 3) stl_options.margin = margin;
  stl_extent[0] = {1e8, 1e8, 1e8};
  stl_extent[1] = {-1e8, -1e8, -1e8};
  set_stl_origin();
  print_message_string(format_text("Vertex_StL = %f * [Vertex_SK - (%f, %f, %f)], using margin of %f SK units.\n",
                                   stl_options.scale, stl_origin.x, stl_origin.y, stl_origin.z, stl_options.margin));
  fix_twist_for_export(1);
  const int expected = par::nsegments * par::ncurve * bead_count * 2;
  stl_facet_count = 0;
  std::FILE* f = out.file();
  if (stl_options.flavour == 1)
    std::fprintf(f, "solid %s\n", name.c_str());
  else
    write_binary_header(f, expected);
  {
    DrawMethodKeeper keeper;
    install_file_sink(FileSink::StL, write_stl_quad);
    geometry_output_file = f;
    set_draw_method("StL");
    const unsigned cores = std::thread::hardware_concurrency();
    const int encoders = static_cast<int>(std::clamp(cores > 2 ? cores - 2 : 1u, 1u, unsigned{kMaxEncoders}));
    for (auto& lines : vertex_lines) lines.assign(std::size_t{1} << kVertexLineBits, VertexLine{});
    OrderedBatchWriter<PendingQuad> writer(kQuadBatch, encoders, encode_quads);
    writer.start(f, stl_options.flavour == 1 ? 0 : 50LL * expected);
    facet_writer = &writer;
    run_sink_frame();
    if (!writer.finish()) out.fail();
    facet_writer = nullptr;
    geometry_output_file = nullptr;
  }
  if (stl_options.flavour == 1) std::fputs("endsolid\n", f);
  if (stl_facet_count != expected) {
    complain_with_two("!Warning: error in number of facets (expected %d, output %d).", expected,
                      stl_facet_count);
    // Readers trust the count field: it holds the facets actually written.
    if (stl_options.flavour != 1 && std::fseek(f, 80, SEEK_SET) == 0) {
      unsigned char count[4];
      put_le32(count, static_cast<std::uint32_t>(stl_facet_count));
      std::fwrite(count, 1, 4, f);
    }
  }
  if (!out.commit()) return;
  print_message_string(format_text("Model extent: %f < x < %f, %f < y < %f, %f < z < %f.\nVertices ordered ",
                                   stl_extent[0].x, stl_extent[1].x, stl_extent[0].y, stl_extent[1].y,
                                   stl_extent[0].z, stl_extent[1].z));
  print_message_string(format_text("%sCW as seen from outside. %s StL data (%d facets) written to file `%s'.\n",
                                   stl_options.ordering == 2 ? "C" : "", flavour_name(), stl_facet_count,
                                   name.c_str()));
  if (stl_extent[0].x <= 0 || stl_extent[0].y <= 0 || stl_extent[0].z <= 0)
    print_message("Non-positive vertex coordinates, you should increase the value of the margin.\n");
}

namespace {
void stlout_command(CommandArgs& a) {
  const int n = a.argc;
  if (n == 2 && match_option_nocase(a.words[1], "ordering")) {
    if (match_option_nocase(a.words[2], "cw"))
      stl_options.ordering = 1;
    else if (match_option_nocase(a.words[2], "ccw"))
      stl_options.ordering = 2;
    else
      return complain("!Unknown option, choose from CW or CCW.");
    print_message_string(format_text("Vertex ordering set to %sCW as seen from outside.\n",
                                     stl_options.ordering == 2 ? "C" : ""));
    return;
  }
  if (n == 2 && (match_option_nocase(a.words[1], "flavour") || match_option_nocase(a.words[1], "flavor"))) {
    const std::string& w = a.words[2];
    if (match_option_nocase(w, "ascii"))
      stl_options.flavour = 1;
    else if (match_option_nocase(w, "binary"))
      stl_options.flavour = 2;
    else if (match_option_nocase(w, "colour") || match_option_nocase(w, "color"))
      stl_options.flavour = 4;
    else
      return complain("!unknown option, choose from ascii, binary, or colour");
    print_message_string(format_text("StL flavour set to %s.\n", stl_options.flavour == 1   ? "ASCII"
                                                                 : stl_options.flavour == 2 ? "binary"
                                                                                            : "colour"));
    return;
  }
  if (!no_more_arguments(a, 3, "stlout [FILE [SCALE [MARGIN]]] | ordering cw|ccw | flavour ascii|binary|colour")) return;
  const bool scale_ok = n < 2 || is_number_kind(a.kinds[1]);
  write_stl_file(a.words[1], n, scale_ok ? a.words[2] : std::string(), n >= 2 ? a.doubles[1] : 0.0,
                 n >= 3 && is_number_kind(a.kinds[2]) ? a.doubles[2] : (n >= 3 ? NAN : 0.0));
}
}  // namespace

void register_stl_commands() {
  add_reset_hook(reset_stl_options, "stl options");
  register_command("stlout", stlout_command);
}
