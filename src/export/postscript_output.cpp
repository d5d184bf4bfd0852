/*
 * Turns the current link into a PostScript picture, normally by walking its geometry twice: pass 0
 * measures the extent on the picture plane, scale and centre are set from it, and pass 1 makes
 * fragments placed on the page. Fragments are ordered by a depth key, far ones first, and written
 * as operand lines for PostScript procedures defined earlier in the output. The string road walks
 * the beads directly, while the tube road receives surface quads through a draw method installed
 * for the write. The helpers share the state in w. An older writer covers some special pictures
 * and sorts through scratch files.
 */
#include "export/postscript_output.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/vectors.h"
#include "core/version.h"
#include "core/atomic_output.h"
#include "export/postscript_beads.h"
#include "export/postscript_clips.h"
#include "export/postscript_options.h"
#include "export/postscript_projection.h"
#include "export/twist_fixing.h"
#include "knotio/knot_objects.h"
#include "physics/crossing_engine.h"
#include "render/colour_modes.h"
#include "render/knot_drawing_mode.h"
#include "render/output_functions.h"
#include "render/redraw_check.h"
#include "render/view_display.h"
#include "render/view_rotation.h"

namespace {
// The number of fragments add_depth_markers makes for k from -10 to 10: 10 + 1 + 10 = 21. It is
// part of the expected total in write_postscript_file, so the loop and this number must change
// together.
constexpr int kDepthMarkers = 21;
// Fragments that are not pieces of the link carry a negative component, since real components
// count from 0. write_special_fragment tells them apart by these values, and the older writer
// stores them as the last fixed field of a raw line.
constexpr int kMarkerComponent = -1;
constexpr int kCrossingComponent = -2;
constexpr int kSpinPlaneComponent = -3;  // only from the older writer
constexpr int kClusterComponent = -4;

// The state of one write, set up afresh by every write.
struct Writer {
  PsProjection view;  // the view's axes, and its perspective when the page follows it
  // 0 while the extent is measured, 1 while fragments are made. The generators read it to choose
  // between widen_extent and store_fragment.
  int pass = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  // A plane coordinate x lands on the page at s * (x - cx) + pcx. With these starting values that
  // is x itself, so pass 0 measures in plane units; centre and scale are filled in only
  // afterwards. With cx 1, s 27 and pcx 306, x = 3 lands at 360.
  double cx = 0, cy = 0, s = 1, pcx = 0, pcy = 0;
  std::vector<PsFragment> fragments;
  // The number of fragments pass 1 has to produce. The size of the array is compared with it
  // before the sort.
  std::size_t capacity = 0;
  long quads = 0;          // quads counted in the current pass
  long comparisons = 0;
  std::FILE* raw = nullptr;  // the older writer's raw file: fragments become lines there
};
// Shared by all the helpers below, so only one write can run at a time: a second one started from
// inside the first would reset the extent, the scale and the fragments.
Writer w;
// The sub-mode of the string road, kept from one write to the next (psmode 46 to 60).
int string_submode = 0;
// The alternate rendering idea in use (psmode - 100), or -1: psmode reads 100 meanwhile.
int idea_number = -1;

// psmode goes back to 100 + k however the write ends.
struct IdeaModeBack {
  ~IdeaModeBack() {
    // The test for 100 leaves psmode alone if something else has changed it since the preamble,
    // for the old number would then overwrite a newer choice.
    if (idea_number >= 0 && par::psmode == 100) par::psmode = 100 + idea_number;
    idea_number = -1;
  }
};

double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }


// The view axes from the rotation of the view: X and Y its first two rows, V = X x Y; and
// the view's perspective when the picture follows it.
void build_view_axes() { w.view = current_ps_projection(true); }

// A point on the picture plane (the link's units) and its depth.
Vec3 seen(const Vec3& p) { return ps_project(w.view, p); }
// The same mapping is spelled out in measure_or_record_quad and handed to write_ps_conversion for
// toPS. All three have to agree, or crossings and patches would no longer lie on top of each
// other.
double page_x(const Vec3& p) { return w.s * (seen(p).x - w.cx) + w.pcx; }
double page_y(const Vec3& p) { return w.s * (seen(p).y - w.cy) + w.pcy; }

// Both writers start the low bounds at 100000 and the high ones at -100000, so the first point
// replaces both. If no point arrives, the range comes out negative and the range check stops the
// write.
void widen_extent(double x, double y) {
  w.xmin = std::min(w.xmin, x);
  w.xmax = std::max(w.xmax, x);
  w.ymin = std::min(w.ymin, y);
  w.ymax = std::max(w.ymax, y);
}

// Declared ahead because store_fragment needs it, while its definition relies on bezier_points and
// tube_form_now further down.
void write_raw_line(std::FILE* raw, const PsFragment& f);

// A made fragment: into the array, or as one raw line for the older writer.
void store_fragment(const PsFragment& f) {
  // Both roads and the special fragments end here, so setting w.raw is enough to send a whole pass
  // to the scratch file instead of the array.
  if (w.raw) {
    write_raw_line(w.raw, f);
    return;
  }
  w.fragments.push_back(f);  // beyond the capacity too, so that a mismatch is seen
}

void add_depth_markers() {
  for (int k = -10; k <= 10; ++k) {
    PsFragment marker;
    // Depth z has the key 400 * z + 400 throughout, so the marker for k = 2 gets 1200 and sorts
    // next to the patches whose mean depth is 2. A change of this scale must be made in every
    // place that sets a key.
    marker.key = 400.0 * (k + 1);
    marker.x[0] = k;
    marker.component = kMarkerComponent;
    store_fragment(marker);
  }
}

// ---- The string road ----

void add_string_fragment(int submode, int component, int bead, int next, int prev) {
  const Vec3& p = bead_positions[bead];
  // Measuring takes the bead alone; w.s is still 1 and the centres 0 here, so the extent is in
  // plane units.
  if (w.pass == 0) {
    widen_extent(page_x(p), page_y(p));
    return;
  }
  PsFragment record;
  PsFragment* f = &record;
  const Vec3& n = bead_positions[next];
  // Submode 1 uses the mean depth of the bead and the next one: depths 1 and 2 give 200 * 3 + 400
  // = 1000, the same as 400 * 1.5 + 400. Otherwise the bead's own depth decides.
  f->key = submode == 1 ? 200 * (seen(p).z + seen(n).z) + 400 : 400 * seen(p).z + 400;
  // Slots 0, 1 and 2 hold the previous bead, the bead and the next one, already on the page.
  // bezier_points depends on this order.
  const Vec3* pts[3] = {&bead_positions[prev], &p, &n};
  for (int k = 0; k < 3; ++k) {
    f->x[k] = page_x(*pts[k]);
    f->y[k] = page_y(*pts[k]);
  }
  f->component = component;
  store_fragment(record);
}

// The number of beads visited; each gives one fragment in the writing pass.
int generate_string_fragments() {
  // For psmode 46 to 60 the submode is whatever an earlier write left. If none has set it, it is
  // still 0, no bead is visited, and the write ends at the range check.
  if (string_submode != 1 && string_submode != 2) return 0;
  int visited = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    int from = r.first, to = r.last;
    if (!r.closed) {
      // Every bead used needs a neighbour on both sides within the component.
      from = r.first + 1;
      to = r.last - 2;
    }
    for (int b = from; b <= to; ++b) {
      add_string_fragment(string_submode, c, b, bead_next[b], bead_prev[b]);
      ++visited;
    }
  }
  // The count follows from the component table alone and not from the pass, which lets the writer
  // take the value of pass 0 as the number of fragments to expect from pass 1.
  return visited;
}

// ---- Crossings ----

// A crossing of the link as the view shows it: the place in unscaled view coordinates, the
// directions of the over and the under edge in degrees, and the sign.
struct ViewCrossing {
  double x = 0, y = 0, over = 0, under = 0;
  int sign = 0;
};

// The crossing engine run on the link seen along V: every bead projected to (X . P, Y . P)
// with depth V . P (larger is nearer), in the engine's own order of discovery. The engine
// knows that an open component has no edge from its last bead back to its first.
std::vector<ViewCrossing> find_view_crossings() {
  CrossingDiagram d;
  const std::size_t n = static_cast<std::size_t>(std::max(bead_count, 0));
  // One slot per bead, in bead order, because the edges the engine reports are used below as bead
  // numbers.
  d.projected_beads.assign(n, Vec3{});
  d.bead_depths.assign(n, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& p = bead_positions[i];
    const Vec3 q = seen(p);
    // The z of the projected point is set to 0 and the depth goes into its own array, which
    // decides over and under.
    d.projected_beads[i] = Vec3{q.x, q.y, 0.0};
    d.bead_depths[i] = q.z;
  }
  build_crossing_diagram(d, current_link_source());
  // An edge is named by its first bead and runs to bead_next of it. From (0, 0) to (1, 1) this
  // gives 45 degrees, and in the opposite sense -135.
  auto direction = [&](int edge) {
    const Vec3& a = d.projected_beads[static_cast<std::size_t>(edge)];
    const Vec3& b = d.projected_beads[static_cast<std::size_t>(bead_next[edge])];
    return std::atan2(b.y - a.y, b.x - a.x) * 57.29577951308232;
  };
  std::vector<ViewCrossing> out;
  out.reserve(d.crossing_list.size());
  for (const CrossingRecord& c : d.crossing_list)
    out.push_back(ViewCrossing{c.x, c.y, direction(c.over_segment), direction(c.under_segment), c.sign});
  return out;
}

// One fragment per crossing, all at the depth psxpos among the rest.
void add_crossing_fragments(const std::vector<ViewCrossing>& crossings) {
  int number = 0;
  for (const ViewCrossing& c : crossings) {
    PsFragment record;
    PsFragment* f = &record;
    // psxpos is a depth on the common key scale, so a value of 10 gives 4400, level with the
    // nearest depth marker.
    f->key = 400 * par::psxpos + 400;
    // The slots are reused: x[0], y[0] hold the place, x[1], y[1] the over and under directions,
    // x[2] the sign and y[2] a number counted from 0. write_special_fragment, write_raw_line and
    // parse_raw_line rely on the same layout.
    f->x[0] = c.x;
    f->y[0] = c.y;
    f->x[1] = c.over;
    f->y[1] = c.under;
    f->x[2] = c.sign;
    f->y[2] = number++;
    f->component = kCrossingComponent;
    store_fragment(record);
  }
}

// ---- The tube road ----

// The per-quad sink of the draw method "postscript".
void measure_or_record_quad() {
  // Takes no arguments: the quad, its running number and its component come from globals that the
  // surface drawing sets before each call. The same code serves both passes, so both see the same
  // quads.
  const SurfaceQuad& q = surface_quad;
  Vec3 n{0, 0, 0};
  for (const Vec3& k : q.normals) n = Vec3{n.x + k.x, n.y + k.y, n.z + k.z};
  const Vec3 centre{(q.corners[0].x + q.corners[1].x + q.corners[2].x + q.corners[3].x) / 4,
                    (q.corners[0].y + q.corners[1].y + q.corners[2].y + q.corners[3].y) / 4,
                    (q.corners[0].z + q.corners[1].z + q.corners[2].z + q.corners[3].z) / 4};
  // A quad dropped here is not counted either. The test must come out alike in both passes, so
  // neither the view nor psbackface may change between them, or the totals would differ.
  if (par::psbackface && !ps_faces_viewer(w.view, n, centre)) return;
  double s[4], x[4], y[4], z[4];
  for (int k = 0; k < 4; ++k) {
    // The lower bound keeps the base of pow positive when a normal is turned away from the viewer;
    // the upper one keeps the shade just under 1. A product of 0.5 with psshade 2 becomes 0.25,
    // while psshade of 0 or less leaves it as it is.
    s[k] = std::clamp(dot(q.normals[k], w.view.V) * par::value, 1e-6, 0.99999);
    if (par::psshade > 0) s[k] = std::pow(s[k], par::psshade);
    const Vec3 c = seen(q.corners[k]);
    x[k] = w.s * (c.x - w.cx) + w.pcx;
    y[k] = w.s * (c.y - w.cy) + w.pcy;
    z[k] = c.z;
  }
  ++w.quads;
  if (w.pass == 1) {
    PsFragment record;
    PsFragment* f = &record;
    // One hundred times the sum of four depths is 400 times their mean, which puts patches on the
    // same scale as markers and string pieces. Four corners at depth 1.5 give 1000.
    f->key = 100 * (z[0] + z[1] + z[2] + z[3]) + 400;
    for (int k = 0; k < 4; ++k) {
      f->x[k] = x[k];
      f->y[k] = y[k];
      f->s[k] = s[k];
    }
    // The ring angle of psmode 11: the ring's share of the component's full turn.
    const ComponentRecord& r = component_table[static_cast<std::size_t>(std::clamp(current_component, 0, std::max(component_count - 1, 0)))];
    // With ncurve 4 and 10 beads there are 40 rings of 9 degrees each. With nsegments 8, quad 17
    // lies in ring 17 / 8 = 2 and gets 18 degrees.
    const int rings = par::ncurve * (r.last - r.first + 1);
    if (par::nsegments > 0 && rings > 0)
      f->angle = static_cast<float>((quad_index / par::nsegments) * 360.0 / rings);
    // Kept because sorting destroys the order of making, and psmode 30 finds the texture tile of a
    // patch from this number.
    f->quad_number = quad_index;
    f->component = current_component;
    store_fragment(record);
  } else {
    for (int k = 0; k < 4; ++k) widen_extent(x[k], y[k]);
  }
}

// The globals that choosing a file sink can disturb. They are saved before set_draw_method and put
// back together, so that table, name and broken flag keep matching.
struct SavedMethod {
  PrimitiveTable table;
  std::string name;
  int broken = 0;
};
SavedMethod saved_method;

// Expects saved_method to have been filled earlier in the same write. The callers therefore run it
// for the tube road only.
void restore_draw_method() {
  surface_primitives = saved_method.table;
  draw_method_name = saved_method.name;
  broken_surface = saved_method.broken;
}


// ---- Writing ----

std::string number_pair(double x, double y) {
  // The text ends in a blank, so pairs and the procedure name after them can be strung together
  // without further separators.
  const char* f = ps_options.number_format.c_str();
  return format_text(f, x) + " " + format_text(f, y) + " ";
}

void line_end(std::FILE* f, const PsFragment& frag) {
  // The key goes behind a percent sign, which makes it a PostScript comment. It runs to the end of
  // the line, so nothing that has to be executed may follow it there.
  if (par::pszinfo)
    std::fprintf(f, " %% Zpos %f\n", frag.key);
  else
    std::fputc('\n', f);
}

// Depth markers and crossings; true when the fragment was one of them.
bool write_special_fragment(std::FILE* f, const PsFragment& frag) {
  if (frag.component == kMarkerComponent) {
    // x[0] holds the depth k itself here, not a page coordinate.
    std::fprintf(f, "%% z=%.0f\n", frag.x[0]);
    return true;
  }
  if (frag.component == kCrossingComponent) {
    // The point is in view coordinates; toPS puts it on the page.
    std::fprintf(f, "%f %f toPS %f %f %.0f crossing  %% crossing %.0f\n", frag.x[0], frag.y[0], frag.x[1],
                 frag.y[1], frag.x[2], frag.y[2]);
    return true;
  }
  if (frag.component == kSpinPlaneComponent) {
    // x[0] is the number of the point and becomes part of the name, as in SpinPlane0x and
    // SpinPlane0y; x[1] and y[1] are its plane coordinates.
    std::fprintf(f, "/SpinPlane%.0fx %f def\n/SpinPlane%.0fy %f def\n", frag.x[0], frag.x[1], frag.x[0], frag.y[1]);
    return true;
  }
  if (frag.component == kClusterComponent) {
    std::fprintf(f, "%f %f ClusterMark\n", frag.x[0], frag.y[0]);
    return true;
  }
  // Other negative components are swallowed without output, so that no data line ever calls a
  // procedure with a negative number in its name.
  return frag.component < 0;
}

void write_string_definitions(std::FILE* f) {
  const int mode = par::psmode;
  // Here thick is computed once, when the definition is read. The stringto form below keeps it in
  // braces, so it is worked out at each use and follows a thin that changes between components.
  if (mode >= 42 && mode <= 43) {
    copy_file_to_stream(resource_directory, "ps/stringto2.ps", f);
    std::fprintf(f, "/thin %f def\n/thick thin %f mul def\n", w.s * par::sradius / 2, par::pserase);
    for (int c = 0; c < component_count; ++c) std::fprintf(f, "/P%d {P} def\n", c);
    std::fputs("\n\n", f);
    if (mode == 43) std::fputs("\n\n/cthick 0 def\n/cthin  1 def\n\n", f);
    return;
  }
  copy_file_to_stream(resource_directory, "ps/stringto.ps", f);
  // With a scale of 27 and sradius 0.2, thin is 2.7 points; pserase 3 then makes thick 8.1.
  std::fprintf(f, "/thin %f def\n/thick {thin %f mul} def\n", w.s * par::sradius / 2, par::pserase);
  if (!multi_valued_cylinders) {
    for (int c = 0; c < component_count; ++c) std::fprintf(f, "/P%d {thinC%d stringto} def\n", c, c);
  } else {
    // Suppose the radii are 0.1 and 0.3, the scale 100, psterase 2 and pserase 3. Then thin is 5
    // or 15 and the slope (3 - 2) / 10 = 0.1. The thinnest gets the factor 2 and a border of 10,
    // the thickest the factor 3 and 45. Equal radii skip this definition, which also avoids a
    // division by zero.
    double rmin = 0, rmax = 0;
    for (int c = 0; c < component_count; ++c) {
      const double r = component_table[static_cast<std::size_t>(c)].radius;
      if (c == 0 || r < rmin) rmin = r;
      if (c == 0 || r > rmax) rmax = r;
    }
    // The border factor grows from psterase for the thinnest to pserase for the thickest.
    if (par::psterase >= 0 && rmax > rmin)
      std::fprintf(f, "/thick {thin %f sub %f mul %f add thin mul} def\n", w.s * rmin / 2,
                   (par::pserase - par::psterase) / ((rmax - rmin) * w.s / 2), par::psterase);
    // Each procedure sets its own thin before it draws, and the deferred thick then follows that
    // width.
    for (int c = 0; c < component_count; ++c)
      std::fprintf(f, "/P%d {\n  /thin %f def\n  thinC%d stringto} def\n", c,
                   w.s * component_table[static_cast<std::size_t>(c)].radius / 2, c);
  }
  std::fputs("\n\n", f);
  std::fputs(mode == 41 || mode == 45 ? "/thickC {0 0 0 setrgbcolor} def\n\n\n" : "/thickC {1 1 1 setrgbcolor} def\n\n\n", f);
  for (int c = 0; c < component_count; ++c) {
    // Black strings are the default. psmode 41 reverses this to white strings in a black border,
    // and 44 and 45 take the colours of the components, in a white and a black border
    // respectively.
    double rgb[3] = {0, 0, 0};
    if (mode == 41) rgb[0] = rgb[1] = rgb[2] = 1;
    if (mode == 44 || mode == 45)
      for (int k = 0; k < 3; ++k) rgb[k] = component_table[static_cast<std::size_t>(c)].colour[static_cast<std::size_t>(k)];
    std::fprintf(f, "/thinC%d {/thinC {%f %f %f setrgbcolor} def} def\n", c, rgb[0], rgb[1], rgb[2]);
  }
  std::fputs("\n\n", f);
}

// The four points of a string piece (previous bead, bead, next bead in x[0..2], y[0..2]):
// m1, q1, q2 and m2 of the Bezier piece from one segment midpoint to the next.
std::array<double, 8> bezier_points(const PsFragment& frag) {
  // For beads at (0, 0), (10, 0) and (10, 10) the midpoints are (5, 0) and (10, 5). Neighbouring
  // pieces meet at these midpoints, and both tangents there follow the segment, so the curve has
  // no kink.
  const double px = frag.x[0], py = frag.y[0], bx = frag.x[1], by = frag.y[1], nx = frag.x[2], ny = frag.y[2];
  double m1x = (px + bx) / 2, m1y = (py + by) / 2, m2x = (bx + nx) / 2, m2y = (by + ny) / 2;
  // bezcpp sets how far the control points move from the midpoint to the bead: 0 leaves them at
  // the midpoints, 1 puts both on the bead. In the example above, 0.5 gives (7.5, 0) and (10,
  // 2.5).
  const double c = par::bezcpp;
  const double q1x = m1x * (1 - c) + bx * c, q1y = m1y * (1 - c) + by * c;
  const double q2x = m2x * (1 - c) + bx * c, q2y = m2y * (1 - c) + by * c;
  // The ends pushed outward a little, so neighbouring pieces overlap without a hairline.
  m1x += (m1x - q1x) * par::psfudge;
  // Continuing the example with psfudge 0.1, the first end moves from x = 5 to 4.75 and the second
  // from y = 5 to 5.25, each along its own segment.
  m1y += (m1y - q1y) * par::psfudge;
  m2x += (m2x - q2x) * par::psfudge;
  m2y += (m2y - q2y) * par::psfudge;
  return {m1x, m1y, q1x, q1y, q2x, q2y, m2x, m2y};
}

void write_string_fragment_lines(std::FILE* f) {
  int lines = 0;
  for (const PsFragment& frag : w.fragments) {
    if (write_special_fragment(f, frag)) continue;
    const auto b = bezier_points(frag);
    // Special fragments have been skipped by now, so the progress is measured against string
    // pieces alone.
    if (lines % 10 == 0) print_progress_percent(lines + 1, bead_count);
    ++lines;
    std::string text = number_pair(b[0], b[1]) + number_pair(b[2], b[3]) + number_pair(b[4], b[5]);
    // Submode 1 passes the end point m2 as well; the other form hands its procedure three points.
    if (string_submode == 1) text += number_pair(b[6], b[7]);
    std::fprintf(f, "%sP%d", text.c_str(), frag.component);
    line_end(f, frag);
  }
  print_message("- ");
}

// ---- Patch modes of the tube road ----

bool is_patch_procedure_mode(int m) { return m == 1 || m == 2 || m == 3 || m == 4 || m == 13; }
bool is_triangle_mode(int m) { return m == 0 || m == 5 || m == 10 || m == 11; }
bool is_texture_mode(int m) { return m == 30; }
// The preamble sets psmode to 100 for every idea, so this one value covers them all by the time
// the data is written.
bool is_idea_mode(int m) { return m == 100; }

// The triangle and texture modes give every patch images of psM by psN pixels (two triangles
// of them, or one texture tile): a negative side is no image at all (a side of 0 is an empty
// image, which PostScript draws as nothing), and the file grows with the pixels times the
// patches, so images past this many bytes of hex are refused.
constexpr double kMostImageBytes = 256.0 * 1024 * 1024;

bool uses_image_patches(int mode) { return is_triangle_mode(mode) || is_texture_mode(mode); }

// False after a complaint when the images would be of negative size, or too large a file.
bool image_patches_sensible(long patches) {
  const int mode = par::psmode;
  if (!uses_image_patches(mode)) return true;
  // Modes that draw no images return above, so for them psM and psN may have any value.
  if (par::psM < 0 || par::psN < 0) {
    complain(format_text("!psM and psN (%d, %d) must be 0 or more: psmode %d draws every patch as images of psM by "
                         "psN pixels; nothing written",
                         par::psM, par::psN, mode));
    return false;
  }
  // For 10000 patches of 4 by 4 pixels in a grey triangle mode: 20000 images * 16 pixels * 2
  // digits = 640000 bytes; in colour, three times that. The sum is done in double, so large
  // settings cannot overflow an integer on the way to the limit.
  const double digits_per_pixel = mode == 10 || mode == 11 ? 6 : 2;  // colour or grey, in hex
  const double images = is_triangle_mode(mode) ? 2.0 * static_cast<double>(patches) : static_cast<double>(patches);
  const double bytes = images * par::psM * par::psN * digits_per_pixel;
  if (bytes <= kMostImageBytes) return true;
  complain(format_text("!the images of %ld patches at psM x psN = %d x %d pixels would take %.0f MB: make psM or psN "
                       "smaller; nothing written",
                       patches, par::psM, par::psN, bytes / (1024.0 * 1024.0)));
  return false;
}

// ---- The texture of psmode 30 and the patch pattern of psmode 5 ----

struct Texture {
  int width = 0, height = 0;
  std::vector<unsigned char> pixels;
};
Texture texture;

struct PatchPattern {
  // No usual pattern size equals -1, so the first use always counts as a change of size and fills
  // the cells.
  int m = -1, n = -1;  // the size it was made for; none at start
  std::vector<int> cells;
};
PatchPattern patch_pattern;

// One header line of a PGM file (comments and empty lines skipped); false at the end.
bool read_pgm_line(std::FILE* f, char* line, int size) {
  while (std::fgets(line, size, f))
    if (line[0] != '\n' && line[0] != '#') return true;
  return false;
}

// The texture file named by the texture option; true on success. A size that is not
// positive, or pixels fewer than the size says, is refused before any memory is taken.
bool read_pgm_texture() {
  const std::string& name = ps_options.texture;
  std::FILE* f = nullptr;
  if (!open_on_path(name, "rb", &f)) {
    complain("!Can't open texture file.");
    return false;
  }
  char line[300];
  // Short-circuit order matters: the buffer is compared only if a line was read.
  if (!std::fgets(line, 30, f) || std::strncmp(line, "P5", 2) != 0) {
    std::fclose(f);
    complain_with_string("!File `%s' not a raw PGM file.", name.c_str());
    return false;
  }
  long width = 0, height = 0;
  // The conditions are read from left to right. The size line is parsed first, its numbers are
  // checked before they are multiplied anywhere, and the last call consumes the next header line
  // so that the file stands at the first pixel.
  if (!read_pgm_line(f, line, sizeof line) || std::sscanf(line, "%ld%ld", &width, &height) != 2 || width <= 0 ||
      height <= 0 || width > 65536 || height > 65536 || !read_pgm_line(f, line, sizeof line)) {
    std::fclose(f);
    complain_with_string("!File `%s' has no positive width and height.", name.c_str());
    return false;
  }
  // The rest of the file is measured before the buffer is allocated: a size of 4 by 3 needs at
  // least 12 bytes after the header. The position is then put back for the read, and a negative
  // one means that ftell failed.
  const long here = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  if (here < 0 || size - here < width * height) {
    std::fclose(f);
    complain_with_string("!File `%s' holds fewer pixels than its size says.", name.c_str());
    return false;
  }
  print_message_string(format_text("Reading PGM file %d rows by %d cols (%d pixels).\n", static_cast<int>(height),
                                   static_cast<int>(width), static_cast<int>(width * height)));
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height));
  const std::size_t got = std::fread(pixels.data(), 1, pixels.size(), f);
  std::fclose(f);
  if (got != pixels.size()) {
    complain_with_string("!File `%s' holds fewer pixels than its size says.", name.c_str());
    return false;
  }
  // The stored texture is replaced only after the whole read has succeeded, so a failure leaves
  // the earlier one as it was.
  texture = Texture{static_cast<int>(width), static_cast<int>(height), std::move(pixels)};
  return true;
}

// values: the pattern's cells row by row, repeated until every cell has one; none, zeros.
void set_patch_pattern(const std::string& word, int argc, const std::vector<int>& values = {}) {
  if (argc == 0) {
    complain("!Needs an argument.");
    return;
  }
  const int m = par::psM, n = par::psN;
  // A change of psM or psN rebuilds the pattern even without `set', since the cells are indexed
  // with the present width. Values given for another size are then lost and the cells start at
  // zero.
  if (match_option(word, "set") || patch_pattern.m != m || patch_pattern.n != n) {
    patch_pattern.m = m;
    patch_pattern.n = n;
    // Negative sides are raised to 0 before the cast, which would otherwise turn them into an
    // enormous size.
    patch_pattern.cells.assign(static_cast<std::size_t>(std::max(m, 0)) * static_cast<std::size_t>(std::max(n, 0)), 0);
    print_message_string(format_text("Input pattern %d by %d:\n", n, m));
    if (values.empty())
      print_message("zeros (`pspattern set V ...' gives its cells, 0 to 100 each, row by row)\n");
    // The values 0 and 100 over a pattern 3 wide give 0 100 0 in the first row and 100 0 100 in
    // the second. The test for empty values also keeps the remainder from dividing by zero.
    for (std::size_t k = 0; !values.empty() && k < patch_pattern.cells.size(); ++k)
      patch_pattern.cells[k] = values[k % values.size()];
  }
  // The writers call with `pass' to bring the pattern to the right size without printing it.
  if (match_option(word, "pass")) return;
  print_message("\nPatch Pattern:  \n");
  for (int r = 1; r <= n; ++r) {
    std::string row = format_text("     row %d: ", r);
    for (int c = 0; c < m; ++c)
      row += format_text("%4d", patch_pattern.cells[static_cast<std::size_t>((r - 1) * m + c)]);
    print_message_string(row + "\n\n");
  }
}

// pspattern set [V ...]: the pattern's cells, each a share of white from 0 to 100 laid over
// the patch's shade (psmode 5), row by row; fewer values than cells repeat. A bad value or
// more values than cells set nothing.
void pspattern_command(CommandArgs& a) {
  std::vector<int> values;
  if (a.argc >= 2 && match_option(a.words[1], "set")) {
    // argc counts what follows the command name, `set' included, so argc - 1 values were given.
    // With psM 2 and psN 2 a fifth value is refused. The product is formed in long long so that
    // two large sides do not overflow.
    const long long cells = static_cast<long long>(std::max(par::psM, 0)) * std::max(par::psN, 0);
    if (a.argc - 1 > cells) {
      complain(format_text("!%d values for a pattern of %lld cells (psM %d by psN %d)", a.argc - 1, cells, par::psM,
                           par::psN));
      return;
    }
    for (int k = 1; k < a.argc; ++k) {
      int v = 0;
      if (!whole_argument(a, k, 0, 100, "a pattern value", &v)) return;
      values.push_back(v);
    }
  }
  set_patch_pattern(a.words[1], a.argc, values);
}

void write_convenience_lines(std::FILE* f, const char* format_kind) {
  const std::string& name = ps_options.patch_name;
  std::fputs("% The following are provided for convenience if you want to      \n"
             "% customize the appearance of different components.\n\n", f);
  // At least one numbered procedure is written, even without components. The data lines call the
  // patch name followed by the component number, so each number they use needs a definition here.
  const int n = std::max(component_count, 1);
  for (int c = 0; c < n; ++c) {
    // The colour is pushed on top of the corner operands and taken off again by setrgbcolor, so
    // the patch procedure still finds its coordinates undisturbed.
    if (std::strcmp(format_kind, "rgb") == 0 && c < component_count) {
      const auto& col = component_table[static_cast<std::size_t>(c)].colour;
      std::fprintf(f, "/%s%d {%.3f %.3f %.3f setrgbcolor %s} def\n", name.c_str(), c, col[0], col[1], col[2], name.c_str());
    } else {
      std::fprintf(f, "/%s%d {%s} def\n", name.c_str(), c, name.c_str());
    }
  }
  std::fputs("\n\n", f);
}

void write_patch_procedure(std::FILE* f, int mode) {
  std::fprintf(f, "\n\n/%s {\n", ps_options.patch_name.c_str());
  // The operands come off in reverse, so the data line has to give a, b, c, d in that order.
  // write_patch_line sends corners 0, 1, 3, 2, and the path a, b, d, c therefore goes round the
  // quad as 0, 1, 2, 3 without crossing itself.
  std::fputs("    0 setlinewidth\n    /yd exch def   /xd exch def\n    /yc exch def   /xc exch def\n"
             "    /yb exch def   /xb exch def\n    /ya exch def   /xa exch def\n", f);
  // In psmode 4 the data line puts the shade before the eight coordinates. Once those are popped
  // it is on top of the stack, ready for setgray.
  if (mode == 4) std::fputs("    setgray\n", f);
  if (mode == 2) std::fputs("    0 setgray\n", f);
  if (mode == 1 || mode == 3) std::fputs("    1 setgray\n", f);
  std::fputs("    newpath\n", f);
  if (par::pshollow != 0) {
    // Each inner corner is hollow times the outer one plus the remaining share of the centre. With
    // hollow 0.5 it lies halfway to the centre.
    std::fputs("    /xcen xa xb xc xd add add add .25 mul def\n    /ycen ya yb yc yd add add add .25 mul def\n", f);
    for (const char* axis : {"x", "y"})
      for (const char* corner : {"a", "b", "c", "d"})
        std::fprintf(f, "    /%s%s%s %s%s hollow mul %scen ohollow mul add def\n", axis, axis, corner, axis, corner, axis);
    // The inner path runs a, c, d, b, opposite to the outer a, b, d, c. Under the winding rule of
    // fill the two cancel inside, which leaves the hole; with both in the same sense the patch
    // would be filled solid.
    std::fputs("    xxa yya moveto\n    xxc yyc lineto\n    xxd yyd lineto\n    xxb yyb lineto\n    closepath\n", f);
  }
  const char* quad_path = "    xa ya moveto\n    xb yb lineto\n    xd yd lineto\n    xc yc lineto\n    closepath\n";
  std::fputs(quad_path, f);
  std::fputs("    fill\n", f);
  // A negative pslinewidth means no outline at all. The lines contrast with the face: white on the
  // black patches of psmode 2, black on the others.
  if (par::pslinewidth >= 0) {
    std::fputs(mode == 2 ? "    1 setgray\n" : "    0 setgray\n", f);
    std::fputs("    newpath\n", f);
    std::fprintf(f, "    %f setlinewidth\n", par::pslinewidth);
    // These two modes replace the straight outline by four curves between edge midpoints. Each
    // corner serves twice as control point, so the corners are rounded while the filled face stays
    // a plain quad.
    if (mode == 3 || mode == 13) {
      std::fputs("    /xf {xa xb  add 2 div} def\n    /yf {ya yb  add 2 div} def\n"
                 "    /xg {xb xd  add 2 div} def\n    /yg {yb yd  add 2 div} def\n"
                 "    /xh {xc xd  add 2 div} def\n    /yh {yc yd  add 2 div} def\n"
                 "    /xe {xa xc  add 2 div} def\n    /ye {ya yc  add 2 div} def\n"
                 "    xf yf moveto\n    xb yb xb yb xg yg curveto\n    xd yd xd yd xh yh curveto\n"
                 "    xc yc xc yc xe ye curveto\n    xa ya xa ya xf yf curveto \n", f);
    } else {
      std::fputs(quad_path, f);
    }
    std::fputs("    stroke\n", f);
  }
  std::fputs("     } def\n\n", f);
  write_convenience_lines(f, mode == 13 ? "rgb" : "plain");
}

void write_triangle_definitions(std::FILE* f, int mode, const std::string& text) {
  // The stack holds corner 2 and its image, corner 0 and its image, then corners 1 and 3. S names
  // the last two b and c, the ends of the shared diagonal, and each call of triangle takes one
  // remaining corner with its image.
  std::fputs("/S\n{   /yc exch def /xc exch def\n    /yb exch def /xb exch def\n    triangle\n", f);
  // With text, triangle leaves its gsave open and PrintText closes it after the show. The extra
  // matrix maps (x, y) to (1 - y, 1 - x), which on a parallelogram brings the second triangle's
  // frame onto the first's, so the two clipped halves of the text join along the diagonal.
  if (!text.empty())
    std::fputs("    PrintText\n    triangle\n     [0 -1 -1 0 1 1 ] concat PrintText\n", f);
  else
    std::fputs("    triangle\n", f);
  // The matrix sends (0, 0) to the triangle's own corner, (1, 0) to b and (0, 1) to c. The image
  // fills the unit square, and the clip keeps the half on the near side of the diagonal.
  std::fputs("} def\n\n/triangle\n{   /H exch def /y exch def /x exch def\n"
             "    gsave [ xb x sub yb y sub xc x sub yc y sub x y ] concat\n"
             "    newpath 0 0 moveto 1 0 lineto 0 1 lineto closepath clip\n", f);
  // The operators expect one byte per pixel for grey and three for colour, so this choice has to
  // agree with the hue that write_patch_line passes for the mode.
  std::fputs(mode == 0 || mode == 5 ? "    m n 8 [ m 0 0 n 0 0 ] H image " : "    m n 8 [ m 0 0 n 0 0 ] H false 3 colorimage ", f);
  if (!text.empty()) {
    std::fputs("\n} def\n\n/Helvetica findfont [.4 0 0 .7 .1 .15] makefont setfont\n\n", f);
    std::fprintf(f, "/PrintText\n{0 0 moveto %s show grestore} def\n\n", postscript_string(text).c_str());
  } else {
    std::fputs("grestore\n} def\n\n", f);
  }
  std::fprintf(f, "\n\n/m %d def\n/n %d def\n\n\n\n", par::psM, par::psN);
  const int n = std::max(component_count, 1);
  for (int c = 0; c < n; ++c) std::fprintf(f, "/S%d {S} def\n", c);
  std::fputs("\n\n", f);
}

// The texture tiles of psmode 30: the unit square mapped onto the quad's parallelogram.
void write_texture_definitions(std::FILE* f) {
  // A data line brings the tile and then corners 0, 1 and 3, which S takes off in reverse. Corner
  // 2 is not passed: the matrix implies it as the fourth point of the parallelogram.
  std::fputs("/S\n{   /yc exch def /xc exch def\n    /yb exch def /xb exch def\n    /ya exch def /xa exch def\n"
             "    quad\n} def\n/quad\n{   /H exch def\n"
             "    gsave [ xb xa sub yb ya sub         xc xa sub yc ya sub xa ya ] concat\n"
             "    newpath 0 0 moveto 1 0 lineto           1 1 lineto 0 1 lineto closepath clip\n"
             "    m n 8 [ m 0 0 n 0 0 ] H image grestore\n} def\n", f);
  std::fprintf(f, "\n\n/m %d def\n/n %d def\n\n\n\n", par::psM, par::psN);
  for (int c = 0; c < component_count; ++c) std::fprintf(f, "/S%d {S} def\n", c);
  std::fputs("\n\n", f);
}

// Tile (c, r) of the texture for quad number q: c around the tube, r along it.
void write_texture_tile(std::FILE* f, int q) {
  std::fputs("{<", f);
  const int m = par::psM, n = par::psN, segments = std::max(par::nsegments, 1);
  // With nsegments 8, quad 17 gives r = 2 and c = 1.
  const int r = q / segments, c = q - r * segments;
  // With tiles of 4 by 4 that quad covers columns 4 to 7 and rows 8 to 11 of the texture. The
  // remainders wrap round at its edges, so a small texture repeats; an empty one leaves an empty
  // tile and avoids dividing by zero.
  if (m > 0 && n > 0 && texture.width > 0 && texture.height > 0)
    for (long y = static_cast<long>(r) * n; y < static_cast<long>(r) * n + n; ++y)
      for (long x = static_cast<long>(c) * m; x < static_cast<long>(c) * m + m; ++x)
        std::fprintf(f, "%02x",
                     texture.pixels[static_cast<std::size_t>(std::labs(x) % texture.width +
                                                             texture.width * (std::labs(y) % texture.height))]);
  std::fputs(">}\n", f);
}

// One triangle image: shade a at the triangle's own corner, b at corner 1, c at corner 3;
// with hue >= 0 a colour image of that hue; with pattern, the patch pattern mixed in.
void write_triangle_image(std::FILE* f, double a, double b, double c, double hue, bool pattern = false) {
  std::fputs("{<", f);
  const int m = par::psM, n = par::psN;
  // A side of 0 leaves the empty string <> between the braces.
  if (m >= 1 && n >= 1)
    for (int j = 1; j <= n; ++j) {
      // Pixels are sampled at their centres: with n = 2 the rows lie at 0.25 and 0.75.
      const double t = (2.0 * j - 1) / (2.0 * n);
      for (int i = 1; i <= m; ++i) {
        const double u = (2.0 * i - 1) / (2.0 * m);
        // With a = 0.2, b = 0.6, c = 0.4 and u = t = 0.25 the shade is 0.2 + 0.1 + 0.05 = 0.35,
        // written as 253 * 0.35 cut to 88, or hex 58.
        double v = a + (b - a) * u + (c - a) * t;
        if (pattern) {
          const std::size_t cell = static_cast<std::size_t>((j - 1) * m + (i - 1));
          const int p = cell < patch_pattern.cells.size() ? patch_pattern.cells[cell] : 0;
          // The plain mean of cell and shade: a cell of 100 over a shade of 0.4 gives 0.7.
          v = (p * 0.01 + v) * 0.5;
        }
        if (hue < 0) {
          // Past the diagonal the shade can leave the range 0 to 1. The mask keeps exactly two
          // digits per pixel even then, so the string has the length the image operator expects.
          std::fprintf(f, "%02x", static_cast<int>(253 * v) & 0xFF);
        } else {
          double r = 0, g = 0, bl = 0;
          colour_function(hue, par::saturation, v, &r, &g, &bl);
          std::fprintf(f, "%02x%02x%02x", static_cast<int>(253 * r) & 0xFF, static_cast<int>(253 * g) & 0xFF,
                       static_cast<int>(253 * bl) & 0xFF);
        }
      }
    }
  // With pszinfo the whole patch stays on one line, so that the depth comment at its end belongs
  // to all of it.
  std::fputs(par::pszinfo ? ">} " : ">}\n", f);
}

void write_patch_line(std::FILE* f, const PsFragment& q, int mode);

void write_patch_fragment_lines(std::FILE* f, long quads_made) {
  const int mode = par::psmode;
  // Fits the pattern to the present psM and psN before any cell is looked up.
  if (mode == 5) set_patch_pattern("pass", 1);
  // The count comes from the caller, because w.fragments holds the depth markers even when there
  // are no patches.
  if (quads_made == 0) {
    complain("No patches to output.");
    return;
  }
  long written = 0;
  for (const PsFragment& q : w.fragments) {
    if (write_special_fragment(f, q)) continue;
    if (written % 102 == 0) print_progress_percent(static_cast<int>(written + 1), static_cast<int>(quads_made));
    ++written;
    write_patch_line(f, q, mode);
  }
  print_message("- ");
}

void write_patch_line(std::FILE* f, const PsFragment& q, int mode) {
  {
    auto P = [&](int k) { return number_pair(q.x[k], q.y[k]); };
    if (is_triangle_mode(mode)) {
      // A negative hue asks for grey. psmode 10 steps the hue from one component to the next,
      // psmode 11 takes the ring angle of the quad.
      const double hue = mode == 10 ? par::hstart + q.component * par::hincr : mode == 11 ? q.angle : -1;
      // Corner 2 comes first and corner 0 second, each followed by its image. Both images run
      // towards corners 1 and 3, so their shades agree along the shared diagonal.
      std::fputs(P(2).c_str(), f);
      write_triangle_image(f, q.s[2], q.s[1], q.s[3], hue, mode == 5);
      std::fputs(P(0).c_str(), f);
      write_triangle_image(f, q.s[0], q.s[1], q.s[3], hue, mode == 5);
      std::fprintf(f, "%s%sS%d", P(1).c_str(), P(3).c_str(), q.component);
    } else if (is_texture_mode(mode)) {
      write_texture_tile(f, q.quad_number);
      std::fprintf(f, "%s%s%sS%d", P(0).c_str(), P(1).c_str(), P(3).c_str(), q.component);
    } else if (is_idea_mode(mode)) {
      // The area of the parallelogram spanned at corner 2 by the edges to corners 1 and 3, in
      // square points. It goes before the mean shade and the corners, for the procedure of the
      // idea in use.
      const double area = std::fabs((q.x[1] - q.x[2]) * (q.y[3] - q.y[2]) - (q.y[1] - q.y[2]) * (q.x[3] - q.x[2]));
      std::fprintf(f, "%f %.2f %s%s%s%s%s%d", area, (q.s[0] + q.s[1] + q.s[2] + q.s[3]) / 4, P(0).c_str(), P(1).c_str(),
                   P(3).c_str(), P(2).c_str(), ps_options.patch_name.c_str(), q.component);
    } else if (is_patch_procedure_mode(mode)) {
      if (mode == 4) std::fprintf(f, "%.2f ", (q.s[0] + q.s[1] + q.s[2] + q.s[3]) / 4);
      std::fprintf(f, "%s%s%s%s%s%d", P(0).c_str(), P(1).c_str(), P(3).c_str(), P(2).c_str(),
                   ps_options.patch_name.c_str(), q.component);
    }
    line_end(f, q);
  }
}

// ---- The file ----

struct LinkSummary {
  Vec3 centre{};
  double radius = 0;
};

// The link in a few comment lines: its size, centre of mass and radius about it.
LinkSummary write_link_summary(std::FILE* f) {
  LinkSummary s;
  if (bead_count > 0) {
    // Two sweeps are needed, since the radius is taken from the finished centre. Both are in the
    // link's own coordinates, independent of view and scale, and without beads they stay 0.
    for (int b = 0; b < bead_count; ++b) {
      s.centre.x += bead_positions[b].x;
      s.centre.y += bead_positions[b].y;
      s.centre.z += bead_positions[b].z;
    }
    s.centre = Vec3{s.centre.x / bead_count, s.centre.y / bead_count, s.centre.z / bead_count};
    for (int b = 0; b < bead_count; ++b) {
      const Vec3& p = bead_positions[b];
      const Vec3 d{p.x - s.centre.x, p.y - s.centre.y, p.z - s.centre.z};
      s.radius = std::max(s.radius, std::sqrt(dot(d, d)));
    }
  }
  int closed = 0;
  for (int c = 0; c < component_count; ++c) closed += component_table[static_cast<std::size_t>(c)].closed ? 1 : 0;
  std::fprintf(f, "%% Link of %d component%s (%d closed) and %d beads\n", component_count,
               component_count == 1 ? "" : "s", closed, bead_count);
  std::fprintf(f, "%% centre of mass (%f, %f, %f), link radius %f\n", s.centre.x, s.centre.y, s.centre.z, s.radius);
  return s;
}

std::string current_knot_name() { return knot_name; }

bool write_definitions(std::FILE* f, const std::string& text, bool string_road) {
  const int mode = par::psmode;
  if (string_road) {
    write_string_definitions(f);
  } else if (is_patch_procedure_mode(mode)) {
    write_patch_procedure(f, mode);
  } else if (is_triangle_mode(mode)) {
    write_triangle_definitions(f, mode, text);
  } else if (is_texture_mode(mode)) {
    // The data lines read psmode only after this, so the fallback also changes them to the
    // operands of a plain patch. Changing the definitions alone would leave calls to procedures
    // that do not exist.
    if (read_pgm_texture()) {
      write_texture_definitions(f);
    } else {
      // Without its texture the picture is still drawn, as plain patches.
      par::psmode = 1;
      write_patch_procedure(f, 1);
    }
  } else if (is_idea_mode(mode)) {
    write_convenience_lines(f, "plain");
  } else {
    complain("!Unknown psmode.");
    // The caller then leaves out the data lines, which would have no procedures to call.
    return false;
  }
  return true;
}

bool write_ps_preamble(const std::string& name, const std::string& method, const std::string& text, std::FILE* f,
                       int llx, int lly, int urx, int ury, bool string_road) {
  const std::size_t slash = name.rfind('/');
  // Only the part after the last slash goes into the header; the full name follows in a comment.
  write_eps_header(f, slash == std::string::npos ? name : name.substr(slash + 1), llx, lly, urx, ury);
  std::fprintf(f, "%% Filename: %s\n", postscript_string(name).c_str());
  std::fprintf(f, "%% Generated on %s\n%% Skeinora %.3f (build %d%s %s).\n\n", postscript_string(host_name).c_str(),
               static_cast<double>(version_number), build_number, build_suffix.c_str(), get_arch_string().c_str());
  const std::string knot = current_knot_name();
  if (!knot.empty()) std::fprintf(f, "%% %s\n", postscript_string(knot).c_str());
  std::fprintf(f, "%% psmode = %d\n", par::psmode);
  std::fprintf(f, "%% ncurve = %d; nsegments = %d\n", par::ncurve, par::nsegments);
  if (!method.empty() && match_option(method, "broken")) std::fprintf(f, "%% broff = %f\n", par::broff);
  if (par::vcn) std::fprintf(f, "%% vcyl-n = %d, vcyl-phi = %f, vcyl-A = %f\n", par::vcn, par::vcphi, par::vcA);
  if (knot_drawing_mode & drawing_bits::kSmoothTubes) std::fprintf(f, "%% sradius = %f\n\n", par::sradius);
  if (knot_drawing_mode & drawing_bits::kCylinders) std::fprintf(f, "%% cradius = %f\n\n", par::cradius);
  if (knot_drawing_mode & drawing_bits::kBeads) std::fprintf(f, "%% bradius = %f\n\n", par::bradius);
  const LinkSummary summary = write_link_summary(f);
  if (par::itw && component_count <= 19) {
    for (int c = 0; c < component_count; ++c)
      std::fprintf(f, "%% Component: %d  twist is  %f\n", c, component_table[static_cast<std::size_t>(c)].twist);
  } else {
    std::fprintf(f, "%% twisting angle is %f\n", par::twist);
  }
  if (par::psmode == 10)
    std::fprintf(f, "\n%% hstart = %f, hincr = %f, saturation = %f\n", par::hstart, par::hincr, par::saturation);
  if (par::iteration) std::fprintf(f, "\n%% Iteration count = %d.\n", par::iteration);
  // The matching end mark is written by the caller, after the conversion and crossing definitions
  // that also belong to the block.
  if (par::pszinfo) std::fputs("\n% Begin mergeinclude\n\n", f);
  std::fputs("% Begin definitions\n\n", f);
  std::fprintf(f, "%% Page size: %s  %.0f x %.0f (in PostScript points)\n\n", postscript_string(ps_options.page_name).c_str(),
               ps_options.page_width, ps_options.page_height);
  // Must come before write_definitions, which knows the ideas only as psmode 100. The number
  // itself moves to idea_number; for psmode 103 that is 3.
  if (par::psmode >= 100) {
    idea_number = par::psmode - 100;
    copy_file_to_stream(resource_directory, format_text("ps%cidea%d", '/', idea_number), f);
    print_message_string(format_text("\nUsing alternate rendering idea #%d.\n", idea_number));
    par::psmode = 100;
  }
  // The patch procedure refers to these two names. They are looked up when a patch is drawn, so
  // they have to be defined before the data begins.
  if (par::pshollow != 0) std::fprintf(f, "\n\n/hollow %f def /ohollow 1 hollow sub def\n", par::pshollow);
  std::fprintf(f, "\n/SK_xcofm %f def /SK_ycofm %f def /SK_linkrad %f def\n\n", summary.centre.x, summary.centre.y,
               summary.radius);
  return write_definitions(f, text, string_road);
}

// ---- The older writer ----
//
// Fragments never stay in memory here: each becomes one line of a scratch file, the outside
// sort orders the lines by their key, and the sorted lines are read back into data lines.

bool tube_form_now = true;

// Each kind of line is padded with ones to the same number of fields, 14 for the tube and 10 for
// the string, so that the component always stands at a fixed place. The key comes first and is
// printed without an exponent, since sort -n does not understand one.
void write_raw_line(std::FILE* raw, const PsFragment& f) {
  const char* ones_tube = "1 1 1 1 1 1 1 1 1 1 1 1 1 1";  // cut to the length each kind needs
  auto ones = [&](int tube, int string) {
    // A string of n ones with blanks between them has 2n - 1 characters. A tube marker has the
    // key, the depth, 11 ones and the component: 14 fields; a string marker has 7 ones and 10
    // fields.
    const int n = tube_form_now ? tube : string;
    return std::string(ones_tube, static_cast<std::size_t>(2 * n - 1));
  };
  switch (f.component) {
    case kMarkerComponent:
      std::fprintf(raw, "%f %f %s -1\n", f.key, f.x[0], ones(11, 7).c_str());
      return;
    case kSpinPlaneComponent:
      std::fprintf(raw, "%f %d 1 %f %f %s -3\n", f.key, static_cast<int>(f.x[0]), f.x[1], f.y[1], ones(8, 4).c_str());
      return;
    case kCrossingComponent:
      std::fprintf(raw, "%f %f %f %f %f %d %d %s -2\n", f.key, f.x[0], f.y[0], f.x[1], f.y[1], static_cast<int>(f.x[2]),
                   static_cast<int>(f.y[2]), ones(6, 2).c_str());
      return;
    case kClusterComponent:
      std::fprintf(raw, "%f %f %f  %s -4\n", f.key, f.x[0], f.y[0], ones(10, 6).c_str());
      return;
    default: break;
  }
  if (!tube_form_now) {
    if (string_submode == 1) {
      // The four points that stringto takes, so that the reader hands them on as they stand.
      const auto b = bezier_points(f);
      std::fprintf(raw, "%f %f %f %f %f %f %f %f %f %d\n", f.key, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7],
                   f.component);
    } else {
      std::fprintf(raw, "%f %f %f %f %f %f %f 0 0 %d\n", f.key, f.x[0], f.y[0], f.x[1], f.y[1], f.x[2], f.y[2],
                   f.component);
    }
    return;
  }
  std::fprintf(raw, "%f %f %f %f %f %f %f %f %f %f %f %f %f %d", f.key, f.x[0], f.y[0], f.x[1], f.y[1], f.x[2], f.y[2],
               f.x[3], f.y[3], f.s[0], f.s[1], f.s[2], f.s[3], f.component);
  // The two modes that need more than corners and shades add a fifteenth field behind the
  // component, where it does not shift the others.
  if (par::psmode == 11)
    std::fprintf(raw, "  %f\n", static_cast<double>(f.angle));
  else if (par::psmode == 30)
    std::fprintf(raw, " %d\n", f.quad_number);
  else
    std::fputc('\n', raw);
}

void add_spin_plane_fragments() {
  // The fallback plane is the one through the origin spanned by x and y; a hook that is set may
  // overwrite all three vectors.
  Vec3 c{0, 0, 0}, a{1, 0, 0}, b{0, 1, 0};
  if (ps_spin_plane_hook) ps_spin_plane_hook(c, a, b);
  const double d = par::p4dw;
  const Vec3 points[4] = {Vec3{c.x + d * a.x, c.y + d * a.y, c.z + d * a.z}, Vec3{c.x + d * b.x, c.y + d * b.y, c.z + d * b.z},
                          Vec3{c.x - d * a.x, c.y - d * a.y, c.z - d * a.z}, Vec3{c.x - d * b.x, c.y - d * b.y, c.z - d * b.z}};
  for (int n = 0; n < 4; ++n) {
    PsFragment f;
    // The keys -40480, -40440, -40400 and -40360 lie far below the first depth marker at -3600.
    // After sorting, these definitions therefore come before ordinary fragments that may use them.
    f.key = -40480 + 40 * n;
    f.x[0] = n;
    // Plane coordinates, not page ones: write_special_fragment turns them into plain definitions.
    const Vec3 q = seen(points[n]);
    f.x[1] = q.x;
    f.y[1] = q.y;
    f.component = kSpinPlaneComponent;
    store_fragment(f);
  }
}

void add_cluster_fragments() {
  if (cluster_count < 1 || bead_count < 1 || !bead_clusters.data()) return;
  for (int b = 0; b < bead_count; ++b) {
    // Beads with a cluster number below 1 get no mark.
    if (bead_clusters[b] < 1) continue;
    PsFragment f;
    f.key = 400 * par::psc_pos + 400;
    const Vec3 q = seen(bead_positions[b]);
    f.x[0] = q.x;
    f.y[0] = q.y;
    f.component = kClusterComponent;
    store_fragment(f);
  }
}

// The broken surface's begin-of-quad slot: the quad is moved before it is measured.
void emit_broken_ps_surface_patch() {
  if (quad_transform) quad_transform();
  measure_or_record_quad();
}

// One sorted line back into a fragment; false for a line that is not one.
bool parse_raw_line(const char* line, PsFragment& f) {
  double t[16];
  int n = 0;
  const char* p = line;
  char* end = nullptr;
  while (n < 16) {
    const double v = std::strtod(p, &end);
    // strtod leaves end at the start when it finds no number, which ends the loop at the line's
    // end or at stray text.
    if (end == p) break;
    t[n++] = v;
    p = end;
  }
  // Has to match the padding in write_raw_line. tube_form_now is set once per write, before the
  // first raw line, and must not change until the last one is read.
  const int fields = tube_form_now ? 14 : 10;
  if (n < fields) return false;
  f = PsFragment{};
  f.key = t[0];
  f.component = static_cast<int>(t[fields - 1]);
  switch (f.component) {
    case kMarkerComponent: f.x[0] = t[1]; return true;
    case kSpinPlaneComponent: f.x[0] = t[1], f.x[1] = t[3], f.y[1] = t[4]; return true;
    case kCrossingComponent:
      f.x[0] = t[1], f.y[0] = t[2], f.x[1] = t[3], f.y[1] = t[4], f.x[2] = t[5], f.y[2] = t[6];
      return true;
    case kClusterComponent: f.x[0] = t[1], f.y[0] = t[2]; return true;
    default: break;
  }
  // An unknown negative component is still accepted as a fragment, and write_special_fragment
  // drops it.
  if (f.component < 0) return true;
  if (!tube_form_now) {
    for (int k = 0; k < 4; ++k) f.x[k] = t[1 + 2 * k], f.y[k] = t[2 + 2 * k];
    return true;
  }
  for (int k = 0; k < 4; ++k) f.x[k] = t[1 + 2 * k], f.y[k] = t[2 + 2 * k], f.s[k] = t[9 + k];
  if (n > 14) {
    // The line does not say what its fifteenth field means, so both members receive it. psmode 11
    // then reads the angle and psmode 30 the quad number.
    f.angle = static_cast<float>(t[14]);
    f.quad_number = static_cast<int>(t[14]);
  }
  return true;
}

// The data lines from the sorted file; false after a read error.
bool write_lines_from_sorted_file(std::FILE* eps, std::FILE* sorted, long quads_made) {
  const int mode = par::psmode;
  if (tube_form_now) {
    if (mode == 5) set_patch_pattern("pass", 1);
    // Counts as a successful read: the caller still finishes the file, with no data in it.
    if (quads_made == 0) {
      complain("no patches to output");
      return true;
    }
  }
  char line[512];
  long written = 0;
  while (std::fgets(line, sizeof line, sorted)) {
    PsFragment f;
    if (!parse_raw_line(line, f)) continue;
    if (write_special_fragment(eps, f)) continue;
    if (tube_form_now) {
      if (written % 102 == 0) print_progress_percent(static_cast<int>(written + 1), static_cast<int>(quads_made));
      ++written;
      write_patch_line(eps, f, mode);
    } else {
      if (written % 10 == 0) print_progress_percent(static_cast<int>(written + 1), bead_count);
      ++written;
      std::string text;
      const int pairs = string_submode == 1 ? 4 : 3;
      for (int k = 0; k < pairs; ++k) text += number_pair(f.x[k], f.y[k]);
      std::fprintf(eps, "%sP%d", text.c_str(), f.component);
      line_end(eps, f);
    }
  }
  print_message("- ");
  return !std::ferror(sorted);
}

void write_postscript_file_old(std::string& name, const std::string& method, const std::string& text, int argc) {
  // The raw records, and beside them (its name ends in B) the sorted ones.
  const TemporaryFilesGuard scratch{make_temporary_file_name()};
  if (scratch.prefix.empty()) {
    print_message("Directory may not be writable.\n");
    return;
  }
  const std::string sorted_name = scratch.prefix + "B";
  // The raw records go through the same open and commit as the picture, so they appear under the
  // scratch name only once they are complete.
  AtomicOutput raw_out;
  if (!raw_out.open(scratch.prefix)) {
    print_message("Directory may not be writable.\n");
    return;
  }
  std::FILE* raw = raw_out.file();
  const bool four_d = knot_drawing_mode == drawing_bits::kFourD;
  // The spun surface is made of quads: the 4-D mode always takes the tube road.
  const bool string_road = !four_d && par::psmode - 40 >= 0 && par::psmode - 40 <= 20;
  // write_raw_line and parse_raw_line take their line format from this, so it has to be settled
  // before the geometry runs.
  tube_form_now = !string_road;
  if (par::psmode >= 40 && par::psmode <= 45) string_submode = (par::psmode == 42 || par::psmode == 43) ? 2 : 1;
  if (argc == 0) name = "psout";
  ensure_extension(ps_options.extension.c_str(), name);
  w = Writer{};
  w.xmax = w.ymax = -100000;
  w.xmin = w.ymin = 100000;
  w.s = 1;
  build_view_axes();
  const bool broken = (!method.empty() && match_option(method, "broken")) || broken_surface;
  if (broken && string_road)
    print_message(format_text("(psmode %d draws the string, which has no surface to break: psmode 1 to 39 draw the "
                              "tube)\n",
                              par::psmode));
  if (!string_road) {
    fix_twist_for_export(0);
    // Must be taken before the sink is chosen below, or the file's own method would be what is
    // restored.
    saved_method = SavedMethod{surface_primitives, draw_method_name, broken_surface};
    if (broken) {
      print_message("Drawing as a broken surface.\n");
      install_file_sink(FileSink::BrokenPostscript, emit_broken_ps_surface_patch);
      set_draw_method("broken-postscript");
    } else {
      install_file_sink(FileSink::Postscript, emit_ps_surface_patch);
      set_draw_method("postscript");
    }
  }
  struct MethodBack {
    bool active;
    ~MethodBack() {
      if (active) restore_draw_method();
    }
  } method_back{!string_road};
  auto run_geometry = [&] {
    if (four_d) {
      if (ps_spun_surface_hook) ps_spun_surface_hook();
    } else if (string_road) {
      generate_string_fragments();
    } else {
      run_sink_frame();
    }
  };
  // The given extent replaces the measuring pass, so pass 1 is then the first time the geometry
  // runs.
  if (ps_options.phantom) {
    double e[4];
    if (!read_phantom_extent(e)) return;
    w.xmin = e[0], w.ymin = e[1], w.xmax = e[2], w.ymax = e[3];
    print_message_string(format_text("Using phantom knot with extent (%.3f, %.3f) to (%.3f, %.3f).\n", w.xmin, w.ymin,
                                     w.xmax, w.ymax));
  } else {
    print_message("Finding scale factors -- ");
    run_geometry();
    print_message("Done.  ");
    const double m = (par::psmode >= 40 && par::psmode <= 49 ? par::cyl_rad : par::psmargin) / 2;
    w.xmin -= m, w.ymin -= m, w.xmax += m, w.ymax += m;
  }
  // (A phantom extent measures nothing: its patches are counted only as they are written.)
  if (!string_road && !image_patches_sensible(w.quads)) return;
  const double rx = w.xmax - w.xmin, ry = w.ymax - w.ymin;
  // Written as `not greater than zero' so that a NaN range is refused as well. Geometry that gave
  // no points arrives here with a negative range.
  if (!(rx > 0) || !(ry > 0)) {
    complain("!x or y range is zero.");
    return;
  }
  w.cx = (w.xmax + w.xmin) / 2;
  w.cy = (w.ymax + w.ymin) / 2;
  // A positive psscale wins. Otherwise the tighter side decides: a range of 10 by 20 gives min(54,
  // 27) = 27, and the picture is centred on (306, 396).
  w.s = par::psscale > 0 ? par::psscale : std::min(540 / rx, 540 / ry);
  w.pcx = 306;
  w.pcy = 396;

  print_message("Writing raw data -- ");
  w.pass = 1;
  // From here on store_fragment writes lines instead of filling the array, so it must be set
  // before the first marker and cleared after the last quad.
  w.raw = raw;
  // Counted afresh, for this is the total that the reading step compares its progress with.
  w.quads = 0;
  add_depth_markers();
  if (special_mode & kSpecialSpinPlane) add_spin_plane_fragments();
  if (par::psxing) add_crossing_fragments(find_view_crossings());
  if (par::psclusters) add_cluster_fragments();
  run_geometry();
  w.raw = nullptr;
  w.pass = 0;
  print_message("Done.  ");
  // The view gets its method back before the sort runs. Clearing the flag keeps the guard from
  // restoring a second time.
  if (method_back.active) {
    restore_draw_method();
    method_back.active = false;
  }
  // The outside program reads the file by name, so the records have to be committed before it
  // starts.
  if (!raw_out.commit()) return;

  std::vector<std::string> command, environment;
  if (par::pssort) {
    print_message("Sorting -- ");
    // The C locale sorts the numbers of the fragments alike everywhere; it is set for sort
    // itself, so that no second program (env) looks sort up along PATH on its own.
    command = {"sort", "-n", "-o", sorted_name, scratch.prefix};
    environment = {"LC_ALL=C"};
  } else {
    print_message("\n*** NOT sorting *** -- ");
    command = {"cp", scratch.prefix, sorted_name};
  }
  if (par::Debug) {
    std::string shown;
    for (const std::string& word : command) shown += (shown.empty() ? "" : " ") + word;
    print_message_string("--->" + shown + "<---\n");
  }
  const int status = run_program(command, environment);
  if (status != 0) {
    complain_with_string("!sorting the PostScript fragments failed (`%s')", command[0].c_str());
    return;
  }
  std::FILE* sorted = open_regular_file(sorted_name);
  if (!sorted) {
    complain("!Can't open scratch file #2!");
    return;
  }
  AtomicOutput out;
  if (!out.open(name)) {
    std::fclose(sorted);
    return;
  }
  std::FILE* f = out.file();
  print_message("Done.\nWriting PostScript ");
  // Read after the measured range has been widened by its margins, so the box includes them.
  const PsBox box = bounding_box_for_mode(w.s, w.pcx, w.pcy, rx, ry);
  const bool have_definitions = write_ps_preamble(name, method, text, f, round_to_int(box.llx), round_to_int(box.lly),
                                                  round_to_int(box.urx), round_to_int(box.ury), string_road);
  // toPS computes x * s + (pcx - s * cx), the expanded form of page_x. Crossing and cluster
  // points, which are stored in plane coordinates, therefore land where the patches do.
  write_ps_conversion(f, w.s, w.pcx - w.s * w.cx, w.pcy - w.s * w.cy);
  if (par::psxing)
    std::fputs("% Change the following definition if you want to draw the       crossings.\n\n"
               "/crossing {pop pop pop pop pop} def\n\n", f);
  if (par::psclusters)
    std::fprintf(f, "%% Change the following definition if you want to draw the       clusters.\n\n"
                    "      /ClusterMark {pop pop} def\n/ClusterRadius %f def\n\n", par::cluster_radius);
  std::fputs("% End definitions\n\n", f);
  if (par::pszinfo) std::fputs("\n% End mergeinclude\n\n", f);
  std::fputs("\n\ngsave\n\n% Begin data\n\n", f);
  bool read_ok = true;
  // Uses w.quads of pass 1, which is known even when a phantom extent skipped the measuring.
  if (have_definitions) read_ok = write_lines_from_sorted_file(f, sorted, w.quads);
  std::fclose(sorted);
  if (!read_ok) {
    complain("!Can't read scratch file #2!");
    return;
  }
  std::fputs("% End data\n\n", f);
  // With badEPSF the showpage stays in the file only as a comment.
  std::fputs(par::badEPSF ? "\n\n% showpage\n\n" : "\n\nshowpage\n\n", f);
  std::fputs("\n\ngrestore\n\n", f);
  print_message("Done.\n");
  if (!out.commit()) return;
  if (!pdf_in_progress) print_message_string(format_text("PostScript written to file `%s'.\n", name.c_str()));
}

void psout_command(CommandArgs& a) {
  if (!no_more_arguments(a, 3, "psout [NAME [METHOD [TEXT]]]")) return;
  // A copy, because the writer changes its name argument: it fills in a default and adds the
  // extension.
  std::string name = a.words[1];
  write_postscript_file(name, a.words[2], a.words[3], a.argc, a.doubles[1]);
}
}  // namespace

int compare_fragment_keys(const PsFragment& a, const PsFragment& b) {
  // Equal keys give 1, which the sort reads as `not before'. It asks only whether the result is
  // negative, so two equal fragments count as ties in both directions. The count is printed in
  // Debug mode.
  ++w.comparisons;
  return a.key < b.key ? -1 : 1;
}

void emit_ps_surface_patch() { measure_or_record_quad(); }

// Empty until other code sets them, and tested before each call. They supply the spin plane and
// the spun surface to the older writer.
std::function<void(Vec3& centre, Vec3& a, Vec3& b)> ps_spin_plane_hook;
std::function<void()> ps_spun_surface_hook;

void write_postscript_file(std::string& name, const std::string& method, const std::string& text, int argc,
                           double value) {
  // Tested before any file is opened, so an existing picture of that name is left alone.
  if (bead_count == 0) {
    print_message("nothing to output\n");
    return;
  }
  const bool broken_word = !method.empty() && match_option(method, "broken");
  if (knot_drawing_mode & (drawing_bits::kCylinders | drawing_bits::kBeads)) {
    // The third word of beads and cylinders is their subdivision limit: `broken' is the
    // tube's, and read as a limit it would only be a bad number.
    if (broken_word) {
      complain("!beads and cylinders (`mode bc') have no broken form: `psout NAME [LIMIT]' draws them; `broken' "
               "breaks the tube's surface (`mode s', psmode 1 to 39)");
      return;
    }
    write_beads_and_cylinders_eps(name, argc, value);
    return;
  }
  if (broken_word || broken_surface || knot_drawing_mode == drawing_bits::kFourD ||
      (special_mode & kSpecialSpinPlane) || par::psclusters || par::psold) {
    print_message("reverting to old method for PostScript output\n");
    write_postscript_file_old(name, method, text, argc);
    return;
  }
  w = Writer{};
  // Has to exist before the preamble changes psmode; its destructor then covers each return below.
  IdeaModeBack idea_back;
  if (argc == 0) name = "psout";
  ensure_extension(ps_options.extension.c_str(), name);
  AtomicOutput out;
  if (!out.open(name)) return;
  std::FILE* f = out.file();

  const bool string_road = par::psmode - 40 >= 0 && par::psmode - 40 <= 20;
  // psmode 42 and 43 use submode 2, the rest of 40 to 45 submode 1. Above 45 the last choice is
  // kept.
  if (par::psmode >= 40 && par::psmode <= 45) string_submode = (par::psmode == 42 || par::psmode == 43) ? 2 : 1;
  w.xmax = w.ymax = -100000;
  w.xmin = w.ymin = 100000;
  w.s = 1;
  build_view_axes();

  // Pass 0: measuring.
  long fragment_count = 0;
  if (string_road) {
    print_message("finding scale factors -- ");
    fragment_count = generate_string_fragments();
  } else {
    fix_twist_for_export(0);
    saved_method = SavedMethod{surface_primitives, draw_method_name, broken_surface};
    install_file_sink(FileSink::Postscript, emit_ps_surface_patch);
    set_draw_method("postscript");
    print_message("finding scale factors -- ");
    run_sink_frame();
    fragment_count = w.quads;
  }
  print_message("done  ");
  // Every way out of the tube road gives the view its draw method back.
  // (The table itself is put back: a headless run may never have chosen a method by name.)
  struct MethodBack {
    bool active;
    ~MethodBack() {
      if (active) restore_draw_method();
    }
  } method_back{!string_road};
  // Needs the patch count of pass 0 and comes before fragments are made, so an oversized request
  // costs only the measuring.
  if (!string_road && !image_patches_sensible(fragment_count)) return;

  if (ps_options.phantom) {
    double e[4];
    if (!read_phantom_extent(e)) return;
    w.xmin = e[0], w.ymin = e[1], w.xmax = e[2], w.ymax = e[3];
    print_message_string(format_text("using phantom knot with extent (%.3f, %.3f) to (%.3f, %.3f)\n", w.xmin, w.ymin,
                                     w.xmax, w.ymax));
  } else {
    // For psmode 40 to 49 the extent came from bead centres, so half of sradius is added on each
    // side to leave room for the string's width. Other modes take half of psmargin.
    const double m = (par::psmode >= 40 && par::psmode <= 49 ? par::sradius : par::psmargin) / 2;
    w.xmin -= m, w.ymin -= m, w.xmax += m, w.ymax += m;
  }
  const double rx = w.xmax - w.xmin, ry = w.ymax - w.ymin;
  // Also ends writes whose geometry gave no points, since the starting bounds then leave a
  // negative range. It has to come before the divisions below.
  if (rx <= 0 || ry <= 0) {
    complain("!x or y range is zero.");
    return;
  }
  const auto& box = ps_options.square_box;
  w.cx = (w.xmax + w.xmin) / 2;
  w.cy = (w.ymax + w.ymin) / 2;
  // The picture is fitted into square_box, whose entries are the left, bottom, right and top. A
  // box 540 wide and high with a range of 10 by 20 gives a scale of 27; a positive psscale
  // overrides this.
  w.s = par::psscale > 0 ? par::psscale : std::min((box[2] - box[0]) / rx, (box[3] - box[1]) / ry);
  w.pcx = (box[0] + box[2]) / 2.0;
  w.pcy = (box[1] + box[3]) / 2.0;

  // Pass 1: writing the fragments.
  std::vector<ViewCrossing> crossings;
  if (par::psxing) crossings = find_view_crossings();
  // For 500 quads and 3 crossings this is 500 + 21 + 3 = 524.
  w.capacity = static_cast<std::size_t>(fragment_count) + kDepthMarkers + crossings.size();
  w.fragments.reserve(w.capacity);
  print_message("writing raw data -- ");
  w.pass = 1;
  // Markers and crossings are made before the link's pieces. The sort is stable, so on equal keys
  // they stay in front of those pieces in the file.
  add_depth_markers();
  add_crossing_fragments(crossings);
  w.quads = 0;
  if (string_road)
    generate_string_fragments();
  else
    run_sink_frame();
  w.pass = 0;
  // Equality shows that both passes made the same number of pieces. Anything that alters culling,
  // the view or the component table in between ends here, before a line is written to the file.
  if (w.fragments.size() != w.capacity) {
    const long count = static_cast<long>(w.fragments.size()), cap = static_cast<long>(w.capacity);
    std::fprintf(stderr, "\n *** number of fragments different from maximum index: %ld %ld %ld\n\n", count, cap,
                 count - cap);
    complain("!internal error: the two passes of the PostScript writer differ; nothing written");
    return;
  }
  print_message("done  ");
  if (method_back.active) {
    restore_draw_method();
    method_back.active = false;
  }

  // Ascending keys put the far pieces first, and nearer ones are then painted over them. Without
  // the sort the pieces overlap in the order they were made.
  if (par::pssort) {
    print_message("sorting -- ");
    // Stable, so that equal keys keep the order in which they were made.
    std::stable_sort(w.fragments.begin(), w.fragments.end(),
                     [](const PsFragment& a, const PsFragment& b) { return compare_fragment_keys(a, b) < 0; });
    if (par::Debug) print_message_string(format_text("number of qsort comparisons is %ld.\n", w.comparisons));
  } else {
    print_message("\n*** NOT sorting *** -- ");
  }
  print_message("done.\nwriting PostScript ");

  const PsBox box_now = bounding_box_for_mode(w.s, w.pcx, w.pcy, rx, ry);
  const double llx = box_now.llx, lly = box_now.lly, urx = box_now.urx, ury = box_now.ury;
  const bool have_definitions = write_ps_preamble(name, method, text, f, round_to_int(llx), round_to_int(lly),
                                                  round_to_int(urx), round_to_int(ury), string_road);
  write_high_resolution_box(f, box_now);
  write_ps_conversion(f, w.s, w.pcx - w.s * w.cx, w.pcy - w.s * w.cy);
  std::fputs("% new method\n", f);
  // The file supplies its own drawing of a crossing. For psxing 1 a procedure is written that just
  // drops its five operands: x, y, the two directions and the sign.
  if (par::psxing == 2) copy_file_to_stream(resource_directory, "ps/mark-conway-L.pro", f);
  if (par::psxing == 1)
    std::fputs("% Change the following definition if you want to draw the crossings.\n\n"
               "/crossing {pop pop pop pop pop} def\n\n", f);
  std::fputs("% End definitions\n\n", f);
  if (par::pszinfo) std::fputs("\n% End mergeinclude\n\n", f);

  std::fputs("\n\ngsave\n\n% Begin data\n\n", f);
  // Clipping comes first inside the gsave, so that it applies to everything painted after it until
  // the grestore.
  write_clip_path(f, kClipRecord);
  write_clip_path(f, kEoclipRecord);
  // What is written later covers what came before: background, disc fills, the link, its label,
  // disc outlines and the frame. With the knot as the only bit set, the background is left out.
  if (ps_options.fancy_bits != kFancyKnot) write_background(f);
  write_holder_disc_fills(f);
  if ((ps_options.fancy_bits & kFancyKnot) && have_definitions) {
    if (string_road)
      write_string_fragment_lines(f);
    else
      write_patch_fragment_lines(f, fragment_count);
  }
  write_knot_name_label(f, current_knot_name(), llx, lly, urx);
  write_holder_disc_outlines(f);
  write_clip_path(f, kFrameRecord);
  std::fputs("% End data\n", f);
  std::fputs(par::badEPSF ? "\n% showpage\n\n" : "\nshowpage\n\n", f);
  std::fputs("\ngrestore\n\n", f);
  print_message("Done.\n");
  // Reached only when every step above has succeeded; the earlier returns leave without a commit.
  if (!out.commit()) return;
  if (!pdf_in_progress) print_message_string(format_text("PostScript written to file `%s'.\n", name.c_str()));
}

void register_postscript_commands() {
  register_command("psout", psout_command);
  register_command("pspattern,pspat", pspattern_command);
}
