/*
 * Two commands check their words and pass them to one writer, which draws the scene once with a
 * vertex sink installed as the draw method. The sink sees a surface quad at a time and prints the
 * first corner of those that lie on the path. Both sinks share the counters in knot_path_state and
 * read surface_quad and geometry_output_file, so the writer resets the counters and sets the
 * stream before it draws. The file is committed only after the drawing and the trailer.
 */
#include "export/knot_paths.h"

#include <climits>
#include <cstdio>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "export/nurbs_grid.h"
#include "export/twist_fixing.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"

KnotPathState knot_path_state;

namespace {
// True for the quad whose old-ring corner is the path's next point.
bool path_point_due() {
  KnotPathState& s = knot_path_state;
  bool due = false;
  // With nsegments 8, start 3 and skip 2, quads 3, 11, 19 and 27 match the position; ring_counter
  // moves only on a match, so quads 3 and 19 are due. The test for nsegments avoids a remainder by
  // zero.
  if (par::nsegments > 0 && s.quad_counter % par::nsegments == s.start) due = s.ring_counter++ % s.skip == 0;
  ++s.quad_counter;
  return due;
}

// START is a position around the tube (0 or more), SKIP a whole number or ncur; no more words.
bool knot_path_words_valid(const CommandArgs& a) {
  const std::string forms = a.words[0] + " [FILE [START [SKIP|ncur]]]";
  int whole = 0;
  if (a.argc >= 2 && !integer_argument(a, 1, 0, INT_MAX, "a start position around the tube", &whole)) return false;
  // Words count from the command name and values from the first argument, so SKIP is words[3] but
  // ints[2]. Its sign is left to write_knot_path, which also checks ncur.
  if (a.argc >= 3 && !match_option(a.words[3], "ncur") &&
      !integer_argument(a, 2, INT_MIN, INT_MAX, "a number of bands to skip (or ncur)", &whole))
    return false;
  return no_more_arguments(a, 3, forms.c_str());
}

void pdxf_command(CommandArgs& a) {
  if (!knot_path_words_valid(a)) return;
  write_knot_path("dxf", a.words[1], a.argc >= 2 ? a.ints[1] : 0, a.words[3], a.argc >= 3 ? a.ints[2] : 0, a.argc);
}
void kpath_command(CommandArgs& a) {
  if (!knot_path_words_valid(a)) return;
  write_knot_path("raw", a.words[1], a.argc >= 2 ? a.ints[1] : 0, a.words[3], a.argc >= 3 ? a.ints[2] : 0, a.argc);
}
}  // namespace

void write_path_vertex_dxf() {
  if (!path_point_due()) return;
  const Vec3& p = surface_quad.corners[0];
  std::fprintf(geometry_output_file, "VERTEX\n  8\n0\n 10\n%f\n 20\n%f\n 30\n%f\n 70\n48\n  0\n", p.x, p.y, p.z);
}

void write_path_vertex_raw() {
  if (!path_point_due()) return;
  const Vec3& p = surface_quad.corners[0];
  std::fprintf(geometry_output_file, "%f %f %f\n", p.x, p.y, p.z);
}

void write_knot_path(const std::string& kind, const std::string& file, int start, const std::string& skip_word,
                     int skip_value, int argc) {
  const bool dxf = kind == "dxf";
  int skip = 1;
  if (argc >= 3) {
    skip = match_option(skip_word, "ncur") ? par::ncurve : skip_value;
    if (skip < 1) return complain("!Skip value must be positive.");
  }
  if (!one_component_for_export("!This commands only works for one component knots.")) return;
  std::string header;
  if (dxf) {
    header = read_text_file(resource_directory, "Bspline-curve-header.dxf");
    if (header.empty()) return complain("!can't find file Bspline-curve-header.dxf");
  }
  fix_twist_for_export(1);
  const std::string name = dxf ? (argc == 0 ? "knot-path.dxf" : file + ".dxf") : (argc == 0 ? "knot-path" : file);
  AtomicOutput out;
  if (!out.open(name)) return;
  std::fputs(header.c_str(), out.file());
  KnotPathState& s = knot_path_state;
  s = KnotPathState{};
  s.skip = skip;
  // With nsegments 8, a START of 11 becomes 3. Unreduced it could never equal the remainder in
  // path_point_due, and no vertex would be written.
  s.start = par::nsegments > 0 ? start % par::nsegments : 0;
  if (s.start != 0) print_message_string(format_text("Starting at vertex %d.\n", s.start));
  {
    DrawMethodKeeper keeper;
    install_file_sink(dxf ? FileSink::Path : FileSink::RawPath, dxf ? write_path_vertex_dxf : write_path_vertex_raw);
    set_draw_method(dxf ? "path" : "rawpath");
    geometry_output_file = out.file();
    const int drawing = par::Drawing;
    const std::uint32_t mode = knot_drawing_mode;
    par::Drawing = 1;
    // Bezier tubes are drawn as they are; any other mode is replaced by smooth tubes for this one
    // drawing.
    if (knot_drawing_mode != drawing_bits::kBezierTubes) knot_drawing_mode = drawing_bits::kSmoothTubes;
    const int dirty = par::dirty, locdirty = par::locdirty;
    draw_knot_scene();
    // The flags go back to their values from before the drawing, so the export does not change
    // what the program believes is out of date.
    par::dirty = dirty;
    par::locdirty = locdirty;
    par::Drawing = drawing;
    knot_drawing_mode = mode;
    geometry_output_file = nullptr;
  }
  // Nothing here opens a polyline or a section, so these closing records rely on the header text
  // to have done it.
  if (dxf) std::fputs("SEQEND\n  8\n0\n  0\nENDSEC\n  0\nEOF\n", out.file());
  if (!out.commit()) return;
  print_message_string(format_text("Data written to file `%s'.\n", name.c_str()));
}

void register_knot_path_commands() {
  register_command("pdxf", pdxf_command);
  register_command("kpath", kpath_command);
}
