/*
 * Answers the commands that describe the loaded link and the one that scans a file for bytes
 * outside ASCII. Each handler reads its words from `CommandArgs`, picks a report by the first
 * word, and formats values measured from the shared tables `component_table`, `bead_positions`,
 * `bead_next` and `bead_prev`, which it only reads. `write_link_summary` also serves callers
 * outside, so it takes a stream and optional outputs; the other functions here stay private and
 * are reached through registration. Text is built with `format_text` and sent to the console,
 * except where a file or another stream was asked for.
 */
#include "knotio/link_reports.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/data_recording.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "core/view_state.h"
#include "physics/geometric_measures.h"

// Stays null until the graph feature installs itself, so `coords` tests it before calling and
// otherwise falls back to the link listing.
int (*write_graph_dump_hook)(const std::string& name, int to_file) = nullptr;

namespace {
constexpr const char* kFullUsage =
    "\n\n\n\nUsage: info -full i|b|m|s|v|c|r|f|l|o|L|R [[componentA] componentB]\n"
    "  outputs information on a per-component basis where\n"
    "    i  component number\n"
    "    b  number of beads\n"
    "    m  centre of mass\n"
    "    s  span: bounding box minimum and maximum\n"
    "    v  centre of mass in window coordinates\n"
    "    c  colour (red, green, blue)\n"
    "    h  colour as hue, saturation, value\n"
    "    r  cylinder radius\n"
    "    f  first bead\n"
    "    l  last bead\n"
    "    o  open (o) or closed (c)\n"
    "    L  length\n"
    "    R  number of right angles\n";

// One line of eleven fields per component: index, minimum corner, maximum corner, box size and
// radius. The helper fills max before min, the reverse of the printed order.
void component_span_lines() {
  for (int c = 0; c < component_count; ++c) {
    Vec3 max, min;
    double radius = 0.0;
    component_bbox_and_radius(max, min, radius, c);
    print_message(format_text("%d %f %f %f %f %f %f %f %f %f %f\n", c, min.x, min.y, min.z, max.x, max.y, max.z,
                              max.x - min.x, max.y - min.y, max.z - min.z, radius));
  }
}

// Builds one component's line. Letters are tested only for presence, so their order and repeats
// don't matter: "bi" and "iib" both give the index and then the bead count. The order of the tests
// below fixes the column order.
std::string full_line(const std::string& letters, int c) {
  auto has = [&](char ch) { return letters.find(ch) != std::string::npos; };
  const ComponentRecord& r = component_table[c];
  std::string line;
  Vec3 centre;
  // Computed once up front because both `m` and `v` need it.
  component_centroid(centre, c);
  if (has('i')) line += format_text("%d ", c);
  // The bead range is inclusive at both ends, hence the +1: first 10 and last 14 make 5 beads.
  if (has('b')) line += format_text("%d ", r.last - r.first + 1);
  if (has('m')) line += format_text("%f %f %f ", centre.x, centre.y, centre.z);
  if (has('s')) {
    Vec3 max, min;
    component_bounding_box(max, min, c);
    line += format_text("%f %f %f %f %f %f ", min.x, min.y, min.z, max.x, max.y, max.z);
  }
  if (has('v')) {
    double w[3];
    project_to_view_window(w, centre.data());
    line += format_text("%f %f %f ", w[0], w[1], w[2]);
  }
  if (has('f')) line += format_text("%d ", r.first);
  if (has('l')) line += format_text("%d ", r.last);
  if (has('o')) line += r.closed ? "c " : "o ";
  if (has('L')) line += format_text("%f ", edge_length_stats(false, c, nullptr, nullptr, nullptr));
  if (has('c')) line += format_text("%f %f %f ", r.colour[0], r.colour[1], r.colour[2]);
  if (has('h')) {
    double h = 0, s = 0, v = 0;
    convert_rgb_to_hsv(&h, &s, &v, r.colour[0], r.colour[1], r.colour[2]);
    line += format_text("%f %f %f ", h, s, v);
  }
  if (has('R')) {
    // A bend needs a neighbour on each side, so an open component leaves out its two end beads,
    // while a closed one counts them all. An open run of beads 0 to 4 checks 1 to 3.
    const int from = r.closed ? r.first : r.first + 1, to = r.closed ? r.last : r.last - 1;
    int right = 0;
    for (int b = from; b <= to; ++b) {
      const double a = bead_angle(b);
      // The comparison adds 0 or 1; the tenth of a degree either way absorbs rounding in the
      // coordinates.
      right += a >= 89.9 && a <= 90.1;
    }
    line += format_text("%d ", right);
  }
  return line + "\n";
}

void full_component_info(const CommandArgs& a) {
  // Counts what follows `-full`: the letters, then up to two component numbers.
  const int words = a.argc - 1;
  if (words < 1 || words > 3) {
    print_message_string(kFullUsage);
    return;
  }
  const std::string& letters = a.words[2];
  // All letters are checked before anything is printed, so a bad one yields a complaint and no
  // partial report.
  for (char ch : letters)
    if (std::string("ibmsvchrfloLR").find(ch) == std::string::npos) {
      complain(format_text("!unknown option `%c'", ch));
      return;
    }
  int from = 0, to = component_count - 1;
  // `ints` counts from 0 where `words` counts from 1, so `ints[2]` is the third argument. `info
  // -full ib 2` reports component 2 alone, and `info -full ib 2 5` reports 2 to 5.
  if (words >= 2) from = to = a.ints[2];
  if (words == 3) to = a.ints[3];
  // Numbers beyond the table are clipped rather than refused, and a reversed range prints nothing.
  for (int c = std::max(from, 0); c <= to && c < component_count; ++c) print_message_string(full_line(letters, c));
}

void info_command(CommandArgs& a) {
  if (component_count < 1) {
    print_message("nothing loaded\n");
    return;
  }
  const std::string& w = a.words[1];
  // A first word without a hyphen is the summary style, and the second word becomes the prefix of
  // its lines.
  if (a.argc < 1 || w[0] != '-') {
    write_link_summary(w, stdout, a.words[2], nullptr, nullptr, nullptr);
  } else if (match_option(w, "-span")) {
    component_span_lines();
  } else if (match_option(w, "-full")) {
    full_component_info(a);
  } else if (match_option(w, "-last")) {
    // Nothing is printed until the loaders keep the name of the last knot file.
  } else {
    complain_with_string("!invalid filename `%s'", w.c_str());
  }
}

// Turning angle at a bead in degrees: 0 on a straight run, 90 at a square corner. Both differences
// are taken in the same direction along the strand; reversing just one would give the supplement.
double bend_at(int b) {
  Vec3 d1, d2;
  subtract_vector(d1, bead_positions[b], bead_positions[bead_next[b]]);
  subtract_vector(d2, bead_positions[bead_prev[b]], bead_positions[b]);
  normalize_vector(d1, d1);
  normalize_vector(d2, d2);
  // Rounding can push the cosine of a straight run just past 1.
  const double c = std::clamp(compute_dot_product(d1, d2), -1.0, 1.0);
  // `acos` returns radians, and the factor is 180/pi.
  return std::acos(c) * 57.29577951308232;
}

void list_coordinates(const std::string& name, int argc) {
  if (argc < 1) {
    print_message("\n");
    for (int c = 0; c < component_count; ++c) {
      print_formatted_int("Component %d:\n", c);
      for (int b = component_table[c].first; b <= component_table[c].last; ++b) {
        const Vec3& p = bead_positions[b];
        print_message(format_text("%3d <-- %3d --> %3d   loc = (%.3f, %.3f, %.3f)  %.3f bend %f\n", bead_prev[b], b,
                                  bead_next[b], p.x, p.y, p.z,
                                  compute_point_distance(p, bead_positions[bead_next[b]]), bend_at(b)));
      }
    }
    print_message("\n");
    return;
  }
  // Refusing a leading hyphen keeps a mistyped option such as `-frist` from becoming a file name.
  // An empty name fails too, since its `name[0]` is the null character.
  if (!std::isalnum(static_cast<unsigned char>(name[0]))) {
    complain(format_text("illegal character `%c' in file name", name[0]));
    return;
  }
  AtomicOutput out;
  if (!out.open(name)) return;
  FILE* f = out.file();
  for (int c = 0; c < component_count; ++c) {
    // Components are numbered from 1 in the file but from 0 in the console listing.
    std::fprintf(f, "Component %d of %d:\n", c + 1, component_count);
    for (int b = component_table[c].first; b <= component_table[c].last; ++b)
      std::fprintf(f, "%f %f %f\n", bead_positions[b].x, bead_positions[b].y, bead_positions[b].z);
  }
  // The success message must follow the commit, so that it appears only once the output is in
  // place.
  if (!out.commit()) return;
  print_formatted_string("data output to file `%s'\n", name.c_str());
}

void coords_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  if (!no_more_arguments(a, 1, "coords [FILE | -first | -last | -ends | -cofm]")) return;
  // Graph mode takes over before the options are examined, so the hook receives words like
  // `-first` as they were typed.
  if (graph_mode && write_graph_dump_hook) {
    write_graph_dump_hook(w, a.argc >= 1 ? 1 : 0);
    return;
  }
  const bool first = a.argc >= 1 && w == "-first", last = a.argc >= 1 && w == "-last";
  const bool ends = a.argc >= 1 && w == "-ends", cofm = a.argc >= 1 && w == "-cofm";
  if (!(first || last || ends || cofm)) {
    list_coordinates(w, a.argc);
    return;
  }
  for (int c = 0; c < component_count; ++c) {
    if (cofm) {
      Vec3 centre;
      component_centroid(centre, c);
      print_vector_line(centre);
    }
    if (first || ends) print_vector_line(bead_positions[component_table[c].first]);
    if (last || ends) print_vector_line(bead_positions[component_table[c].last]);
  }
}

void check_ascii_command(CommandArgs& a) {
  if (!argument_given(a, 0, "a file name: ca FILE") || !no_more_arguments(a, 1, "ca FILE")) return;
  FILE* f = nullptr;
  if (!open_on_path(a.words[1], "r", &f)) return;
  long position = 0, found = 0;
  // `ch` must remain an int, so that EOF stays distinct from byte 255. Positions start at 0: for
  // the bytes 97, 233, 98 it reports 233 at position 1, then "1 of 3 found".
  for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f), ++position)
    if (ch >= 128) {
      print_message(format_text("non-ascii character %d found at position %ld\n", ch, position));
      ++found;
    }
  std::fclose(f);
  print_message(format_text("%ld of %ld found\n", found, position));
}
}  // namespace

void write_link_summary(const std::string& style, FILE* stream, const std::string& prefix, double* centroid_x,
                        double* centroid_y, double* radius) {
  Vec3 max, min, centroid;
  double r = 0.0;
  knot_bbox_centroid_radius(max, min, centroid, &r);
  // Volume of the axis-aligned bounding box, so a link lying flat in a coordinate plane gives 0.
  const double volume = (max.x - min.x) * (max.y - min.y) * (max.z - min.z);
  // In 64 bits: the settings may be any ints, and their product is only reported.
  const long long nseg = par::nsegments, nlong = static_cast<long long>(par::ncurve) * bead_count,
                  polygons = nseg * nlong;
  const char* p = prefix.c_str();
  std::string text;
  if (match_option(style, "short")) {
    text = format_text("%d %d ", component_count, bead_count) + format_text("%lld %lld %lld ", nseg, nlong, polygons) +
           format_text("%.4g %.4g %.4g %.4g %.4g %.4g %.4g %.4g %.4g %.4g %.4g\n", min.x, max.x, min.y, max.y, min.z,
                       max.z, centroid.x, centroid.y, centroid.z, r, volume);
  } else {
    text = format_text("%s %s, %d beads\n", p, format_count_noun(component_count, "component").c_str(), bead_count) +
           format_text("%s Number of sections: short direction (nseg) = %lld,  long direction (ncur * nbeads) = %lld\n", p,
                       nseg, nlong) +
           format_text("%s Total number of polygons (nseg * ncur * nbeads) = %lld.\n", p, polygons) +
           format_text("%s Link extent: x (%.4g, %.4g), y (%.4g, %.4g), z (%.4g, %.4g).\n", p, min.x, max.x, min.y,
                       max.y, min.z, max.z) +
           format_text("%s Centre of mass = (%.4g, %.4g, %.4g), R = %.4g, V = %.4g\n", p, centroid.x, centroid.y,
                       centroid.z, r, volume);
  }
  // Recorded for either style and whatever the stream.
  post_data_double('R', r);
  post_data_double('V', volume);
  if (!stream || stream == stdout)
    print_message_string(text);
  else
    std::fputs(text.c_str(), stream);
  // Each output is optional; `info` passes null for all three.
  if (centroid_x) *centroid_x = centroid.x;
  if (centroid_y) *centroid_y = centroid.y;
  if (radius) *radius = r;
}

void register_link_report_commands() {
  register_command("coords", coords_command);
  register_command("info,information", info_command);
  register_command("ca", check_ascii_command);
}
