#include "export/stl_output.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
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
// Facets are gathered here and written a large piece at a time: made once, so no facet
// allocates, and the formatting of a number is a to_chars into it rather than a printf.
std::vector<char> facet_buffer;
std::size_t facet_used = 0;
constexpr std::size_t kFacetBufferSize = 1 << 20;

void flush_facets() {
  if (facet_used && geometry_output_file) std::fwrite(facet_buffer.data(), 1, facet_used, geometry_output_file);
  facet_used = 0;
}
void put_text(const char* text, std::size_t length) {
  std::memcpy(facet_buffer.data() + facet_used, text, length);
  facet_used += length;
}
template <std::size_t N>
void put_text(const char (&text)[N]) {
  put_text(text, N - 1);
}
// As "%f" prints it: six decimals.
void put_number(double v) {
  char* at = facet_buffer.data() + facet_used;
  const auto r = std::to_chars(at, at + 64, v, std::chars_format::fixed, 6);
  facet_used += static_cast<std::size_t>(r.ptr - at);
}
void put_three(const Vec3& v) {
  put_number(v.x);
  put_text(" ");
  put_number(v.y);
  put_text(" ");
  put_number(v.z);
  put_text("\n");
}

inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

void put_le32(unsigned char* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<unsigned char>(v >> (8 * k));
}
void put_float(unsigned char* p, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put_le32(p, bits);
}

void extend(const Vec3& v) {
  stl_extent[0] = {std::min(stl_extent[0].x, v.x), std::min(stl_extent[0].y, v.y), std::min(stl_extent[0].z, v.z)};
  stl_extent[1] = {std::max(stl_extent[1].x, v.x), std::max(stl_extent[1].y, v.y), std::max(stl_extent[1].z, v.z)};
}

std::uint16_t facet_colour() {
  if (stl_options.flavour != 4) return 0;
  if (current_component < 0 || current_component >= component_count) return 0x8000;
  const auto& c = component_table[static_cast<std::size_t>(current_component)].colour;
  auto five = [](double f) { return static_cast<unsigned>(std::lround(std::clamp(f, 0.0, 1.0) * 31)); };
  return static_cast<std::uint16_t>(0x8000u | five(c[0]) << 10 | five(c[1]) << 5 | five(c[2]));
}

void write_stl_triangle(const Vec3& a, const Vec3& b, const Vec3& c) {
  // The tube's quads turn (a, b, c) anticlockwise seen from outside, so (b - a) x (c - a)
  // points out of the solid; CW keeps that normal and takes the corners the other way round.
  Vec3 n;
  compute_cross_product(n, sub(b, a), sub(c, a));
  const double l = std::sqrt(compute_dot_product(n, n));
  n = l > 0 ? Vec3{n.x / l, n.y / l, n.z / l} : Vec3{};
  const bool ccw = stl_options.ordering == 2;
  const Vec3& v1 = ccw ? b : c;
  const Vec3& v2 = ccw ? c : b;
  // The longest ASCII facet is far below 1 KiB.
  if (facet_used + 1024 > facet_buffer.size()) flush_facets();
  if (stl_options.flavour == 1) {
    put_text("facet normal ");
    put_three(n);
    put_text("outer loop\n");
    for (const Vec3* v : {&a, &v1, &v2}) {
      put_text("vertex ");
      put_three(*v);
    }
    put_text("endloop\nendfacet\n");
  } else {
    unsigned char* record = reinterpret_cast<unsigned char*>(facet_buffer.data() + facet_used);
    const Vec3* parts[] = {&n, &a, &v1, &v2};
    for (int k = 0; k < 4; ++k) {
      put_float(record + 12 * k, parts[k]->x);
      put_float(record + 12 * k + 4, parts[k]->y);
      put_float(record + 12 * k + 8, parts[k]->z);
    }
    const std::uint16_t attribute = facet_colour();
    record[48] = static_cast<unsigned char>(attribute & 0xff);
    record[49] = static_cast<unsigned char>(attribute >> 8);
    facet_used += 50;
  }
  extend(a);
  extend(b);
  extend(c);
  ++stl_facet_count;
}

void write_stl_quad() {
  Vec3 q[4];
  const double s = stl_options.scale;
  for (int k = 0; k < 4; ++k) {
    const Vec3 d = sub(surface_quad.corners[k], stl_origin);
    q[k] = {s * d.x, s * d.y, s * d.z};
  }
  write_stl_triangle(q[0], q[1], q[2]);
  write_stl_triangle(q[2], q[3], q[0]);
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
    facet_buffer.resize(kFacetBufferSize);
    facet_used = 0;
    run_sink_frame();
    flush_facets();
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
  const bool scale_ok = n < 2 || is_number_kind(a.kinds[1]);
  write_stl_file(a.words[1], n, scale_ok ? a.words[2] : std::string(), n >= 2 ? a.doubles[1] : 0.0,
                 n >= 3 && is_number_kind(a.kinds[2]) ? a.doubles[2] : (n >= 3 ? NAN : 0.0));
}
}  // namespace

void register_stl_commands() {
  add_reset_hook(reset_stl_options, "stl options");
  register_command("stlout", stlout_command);
}
