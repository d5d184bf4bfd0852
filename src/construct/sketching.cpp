/*
 * Builds a link bead by bead from window points, keeping the store linked after every step.
 * add_sketch_bead appends and links a bead, then place_bead gives it a position and lifts or
 * lowers the strand where it crosses earlier ones. sketch_state.component_beads counts the beads
 * of the component being drawn; 0 means the next bead starts a new one. start_sketch_mode must
 * come first and finish_sketch last, since the latter restores the panic value saved by the
 * former. New beads go at the end of the store, and the deletions by count rely on that.
 */
#include "construct/sketching.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "command/line_executor.h"
#include "command/reset.h"
#include "construct/bead_edits.h"
#include "construct/edit_services.h"
#include "construct/sketch_mouse.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_names.h"
#include "physics/knot_placement.h"
#include "physics/safe_move.h"

SketchState sketch_state;
double sketch_z_factor = 0.5;
int sketch_placement_flags = 1;
int sketch_auto_split = 1;
SketchModeHooks sketch_mode_hooks;

namespace {
constexpr int kSketchMode = 2;
// GLUT's special keys.
constexpr int kKeyLeft = 100, kKeyUp = 101, kKeyRight = 102, kKeyDown = 103, kKeyPageUp = 104, kKeyPageDown = 105;

// No hook reads as mode 0, the one from which sketching may start.
int current_mode() { return sketch_mode_hooks.current_mode ? sketch_mode_hooks.current_mode() : 0; }

void alert(const char* message) {
  if (sketch_mode_hooks.alert) sketch_mode_hooks.alert(message);
  else complain(message);
}

// The page's buttons act only while sketching.
bool sketching_or_alert() {
  if (sketch_state.active) return true;
  alert("Not sketching, press `Draw' to sketch.");
  if (command_is_registered("panel")) run_command_line("panel set 0");
  return false;
}

void run_if_registered(const char* command, const std::string& line) {
  if (command_is_registered(command)) run_command_line(line);
}

void arm_and_snapshot() {
  undo_armed = 1;
  make_undo_snapshot();
}

// Appends bead bead_count to the last component and closes its ring through it.
void extend_last_component() {
  ComponentRecord& r = component_table[component_count - 1];
  // The new bead takes index bead_count, so this is set before the count goes up. Its position is
  // not written here; the caller must do that.
  r.last = bead_count;
  ++bead_count;
  link_component(component_count - 1);
  ++sketch_state.component_beads;
}

// Every edge (i, next(i)) with i below limit, the missing edge after an open component's
// last bead left out, whose x-y projection crosses that of a0 a1: the lowest and highest z
// of their ends, starting from 0.
bool crossings(const Vec3& a0, const Vec3& a1, int limit, double& lo, double& hi) {
  bool found = false;
  // Because both start from 0, lo is at most 0 and hi at least 0: crossing an edge with ends at
  // 0.3 and 0.5 gives lo = 0 and hi = 0.5.
  lo = hi = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    // An open component is still linked as a ring, so its last link is not an edge of the drawing.
    const int last = r.closed ? r.last : r.last - 1;
    for (int i = r.first; i <= last && i < limit; ++i) {
      const Vec3& p = bead_positions[i];
      const Vec3& q = bead_positions[bead_next[i]];
      if (!intersect_segments_2d(a0, a1, p, q, nullptr, nullptr, nullptr)) continue;
      found = true;
      lo = std::min({lo, p.z, q.z});
      hi = std::max({hi, p.z, q.z});
    }
  }
  return found;
}

void jitter_bead(int b) {
  Vec3 j;
  random_vector_in_box(j, 0.001 * par::close);
  add_vector(bead_positions[b], bead_positions[b], j);
}

// The bead goes to the point, jittered; false (the bead removed again) when its edge from
// its predecessor is unsafe.
bool put_bead(int b, const Vec3& p) {
  bead_positions[b] = p;
  jitter_bead(b);
  if (is_safe_move(bead_positions[b], b, bead_prev[b], component_count - 1)) return true;
  sketch_delete_last();
  return false;
}

Vec3 ray_point_at_height(int x, int y, double z) { return unproject_to_sketch_depth(x, y, z); }

void sketch_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "sketch (no arguments)")) start_sketch_mode();
}
// qq does nothing at all, but a word after it is said to be too much.
void qq_command(CommandArgs& a) { no_more_arguments(a, 0, "qq (no arguments: it does nothing)"); }
}  // namespace

void start_sketch_mode() {
  const int mode = current_mode();
  if (mode == kSketchMode) return;
  if (mode != 0 || !graphics_on || (knot_drawing_mode & drawing_bits::kFourD)) {
    complain("!Can't sketch while in this mode.");
    return;
  }
  sketch_state.active = 1;
  make_undo_snapshot();
  clear_knot_name();
  if (display_hooks.set_interaction_mode) display_hooks.set_interaction_mode(kSketchMode);
  // Has to read the old drawing mode, which is replaced a few lines below.
  if (!(knot_drawing_mode & drawing_bits::kCylinders)) par::cyl_rad = par::cthin;
  if (sketch_mode_hooks.enter_view) sketch_mode_hooks.enter_view();
  view_matrix = home_view_matrix;
  sketch_state.view_reset_pending = 0;
  par::trx = par::try_ = 0;
  sketch_state.saved_panic = par::panic;
  par::panic = 0;
  knot_drawing_mode = drawing_bits::kCylinders | drawing_bits::kBeads;
  request_view_redisplay();
  // Far outside the window, so the first click is not dropped as too close to the previous one.
  sketch_state.last_x = sketch_state.last_y = -1022;
  sketch_state.component_beads = 0;
}

int add_sketch_bead(int over, int x, int y) {
  // Room for this bead and the extra bead of an over/under step, grown through the store.
  if (!make_room_for_construction(2, 1, 0)) {
    complain("!too many beads");
    return over;
  }
  // Drops points almost on top of the last one, such as a double click: an offset of (6,8) is 10
  // pixels and is ignored. The level is returned unchanged.
  if (std::hypot(x - sketch_state.last_x, y - sketch_state.last_y) < 10.2) return over;
  sketch_state.last_x = x;
  sketch_state.last_y = y;
  // A count of 0 means no component is in progress, so the bead starts one of its own.
  if (sketch_state.component_beads > 0 && component_count > 0) {
    extend_last_component();
  } else {
    component_table[component_count] = ComponentRecord{};
    component_table[component_count].first = component_table[component_count].last = bead_count;
    ++component_count;
    ++bead_count;
    link_component(component_count - 1);
    sketch_state.component_beads = 1;
  }
  const int result = place_bead(over, x, y);
  knot_changed();
  // place_bead may have removed the new bead or added an extra one, so the last bead is looked up
  // afresh.
  if (bead_count > 0) {
    const Vec3& p = bead_positions[bead_count - 1];
    print_message(format_text("Bead #%d at (%.3f, %.3f, %.3f)\n", bead_count - 1, p.x, p.y, p.z));
  }
  request_view_redisplay();
  sketch_check("new bead");
  return result;
}

// Expects the new bead already linked as the last one, at index N - 1, with its position still to
// be set. Returns the level for the next bead: flipped after a crossing that was placed, so
// successive crossings alternate over and under, and otherwise unchanged.
int place_bead(int over, int x, int y) {
  const int n = sketch_state.component_beads, N = bead_count, nb = N - 1;
  const double z0 = over ? par::alpha : -par::alpha;
  // The height kept between strands, a tenth more than par::close.
  const double gap = 1.1 * par::close;
  Vec3 point, direction;
  unproject_mouse_ray(x, y, point, direction);
  const Vec3 q = ray_point_at_height(x, y, z0);
  if (n == 1 || (sketch_placement_flags & 2)) {
    // Above or below every bead near the ray.
    double lo = z0, hi = z0;
    for (int i = 0; i <= N - 2; ++i) {
      Vec3 v, along;
      subtract_vector(v, bead_positions[i], q);
      // Taking away the part along the ray leaves the bead's sideways distance from it; this needs
      // direction to have unit length.
      mult_vector(along, direction, compute_dot_product(v, direction));
      subtract_vector(v, v, along);
      if (compute_length(v) > par::close) continue;
      lo = std::min(lo, bead_positions[i].z - gap);
      hi = std::max(hi, bead_positions[i].z + gap);
    }
    // With alpha 0.5 and par::close 0.2, a bead near the ray at z = 0.5 gives hi = 0.72 for an
    // over bead. A near bead at z = -1 leaves it at 0.5.
    bead_positions[nb] = ray_point_at_height(x, y, z0 < 0 ? lo : hi);
    return over;
  }
  const int p1 = bead_prev[nb];
  if (p1 != N - 2) {
    complain("!Bad data in place_bead.");
    alert("Very bad data in place_bead.");
  }
  const Vec3 flat_q{q.x, q.y, 0};
  const Vec3 flat_p1{bead_positions[p1].x, bead_positions[p1].y, 0};
  double min1 = 0, max1 = 0, min2 = 0, max2 = 0;
  // The limit leaves out the edge ending at p1, which touches the new segment there. For the
  // second bead of a component p1 is the first, so the edges below it belong to earlier components
  // and all count.
  const bool cross1 = crossings(flat_q, flat_p1, n == 2 ? p1 : p1 - 1, min1, max1);
  bool cross2 = false;
  if (n >= 3) {
    const Vec3 flat_p0{bead_positions[p1 - 1].x, bead_positions[p1 - 1].y, 0};
    // The same test for the previous segment, p0 to p1, again leaving out the edge that ends at
    // p0. With three beads p0 is the component's first, so no such edge exists and the limit is
    // one higher.
    cross2 = crossings(flat_p0, flat_p1, n == 3 ? p1 - 1 : p1 - 2, min2, max2);
  }
  if (!cross1) {
    put_bead(nb, q);
    return over;
  }
  if (n == 2 || !cross2) {
    // The previous segment crosses nothing, or there is none, so p1 itself can change height and
    // the new segment runs level past the crossing. With alpha 0.5 and gap 0.22, crossing an edge
    // at z = 0.5 gives z = 0.72; one at z = -0.5 gives z = 0.5.
    const double z = z0 >= 0 ? std::max(max1 + gap, z0) : std::min(min1 - gap, z0);
    bead_positions[p1].z = z;
    jitter_bead(p1);
    if (!put_bead(nb, Vec3{q.x, q.y, z})) return over;
    return 1 - over;
  }
  // Both segments cross: a copy of the previous bead at the new height goes between them.
  extend_last_component();
  // Clears what both segments cross and also stays at least gap from p1, so the copy does not land
  // on the bead it copies.
  const double z = z0 >= 0 ? std::max({std::max(max1, max2) + gap, z0, bead_positions[p1].z + gap})
                           : std::min({std::min(min1, min2) - gap, z0, bead_positions[p1].z - gap});
  // The slot of the new bead now holds the copy; the new bead itself moves to nb + 1.
  bead_positions[nb] = Vec3{bead_positions[p1].x, bead_positions[p1].y, z};
  jitter_bead(nb);
  if (!is_safe_move(bead_positions[nb], nb, p1, component_count - 1)) {
    // Two removals, for the bead just added and the copy, bring the count back to what it was
    // before the click.
    sketch_delete_last();
    sketch_delete_last();
    return over;
  }
  if (!put_bead(nb + 1, Vec3{q.x, q.y, z})) return over;
  return 1 - over;
}

void complete_sketch_component(int closed) {
  if (!sketching_or_alert()) return;
  if (sketch_state.component_beads < 2 || component_count == 0) {
    alert("Need at least 2 beads in component.");
    request_view_redisplay();
    return;
  }
  ComponentRecord& r = component_table[component_count - 1];
  r.closed = closed;
  // Tests the closing edge from the last bead back to the first. On failure the component stays
  // open and component_beads is kept, so drawing can go on from the same end.
  if (closed && !is_safe_move(bead_positions[r.last], r.last, r.first, component_count - 1)) {
    print_message("\n *** Can't close component without becoming unsafe!\n");
    print_message("     Try adding a few beads so there is no obstruction between end points.\n");
    r.closed = 0;
    return;
  }
  // The next bead will start a new component.
  sketch_state.component_beads = 0;
  knot_changed();
  request_view_redisplay();
  sketch_check("open closed");
  run_if_registered(".sketch-complete", ".sketch-complete");
}

void finish_sketch() {
  if (!sketch_state.active) return;
  run_if_registered("unhide", "unhide all");
  if (sketch_auto_split && par::stusplit < 1) par::stusplit = 11;
  const int n = sketch_state.component_beads;
  // One to three beads in progress are too few to keep. They are the last in the store, so
  // lowering the two counts removes them. Components already completed are not affected, as n is 0
  // then.
  if (n >= 1 && n <= 3 && component_count > 0) {
    --component_count;
    bead_count -= n;
    sketch_state.component_beads = 0;
    complain("!last component deleted due to lack of beads");
  } else if (n >= 4) {
    // Must run while sketching is still active, because complete_sketch_component refuses
    // otherwise. If closing fails, the component is left open and the sketch still ends.
    complete_sketch_component(1);
  }
  sketch_state.active = 0;
  sketch_state.component_beads = 0;
  if (display_hooks.set_interaction_mode) display_hooks.set_interaction_mode(0);
  sketch_check("finish");
  if (sketch_mode_hooks.leave_view) sketch_mode_hooks.leave_view(sketch_state.view_reset_pending);
  // Only deleting everything during the sketch asks for this; otherwise the view matrix is left
  // alone.
  if (sketch_state.view_reset_pending) view_matrix = home_view_matrix;
  par::trx = par::try_ = 0;
  knot_drawing_mode = drawing_bits::kCylinders | drawing_bits::kBeads;
  request_view_redisplay();
  print_message("\n\n");
  if (par::clas) {
    centre_knot();
    print_message("centering link...  Click on `undo' button if you don't want it centered\n");
  }
  print_message(par::stusplit < 1
                    ? "auto-splitting disabled, change `stusplit' to a non-zero value if things get stuck during relaxation\n"
                    : "auto-splitting enabled, change `stusplit' to 0 if you don't want auto-splitting\n");
  knot_changed();
  if (par::auto_colour) set_hue_increment_from_components();
  else if (sketch_mode_hooks.recolour) sketch_mode_hooks.recolour();
  sketch_check("End Game");
  par::panic = sketch_state.saved_panic;
  run_if_registered("panel", "panel set Main");
}

void sketch_delete_all() {
  if (!sketching_or_alert()) return;
  sketch_state.view_reset_pending = 1;
  sketch_state.component_beads = 0;
  delete_component(0, "all", 1);
  request_view_redisplay();
}

void sketch_delete_last() {
  if (!sketching_or_alert()) return;
  int n = sketch_state.component_beads;
  // With no component in progress, the last finished one is opened again and loses its last bead.
  // If it ran from 10 to 14, n is 5; afterwards it runs from 10 to 13 with component_beads at 4,
  // and new beads extend it.
  if (n == 0 && component_count > 0) {
    const ComponentRecord& r = component_table[component_count - 1];
    n = r.last - r.first + 1;
  }
  if (n == 0) {
    complain("!No beads to delete.\n");
    return;
  }
  if (n == 1) {
    --component_count;
  } else {
    ComponentRecord& r = component_table[component_count - 1];
    r.closed = 0;
    // bead_count still includes the bead being removed, so the new last index is two below it.
    r.last = bead_count - 2;
    link_component(component_count - 1);
  }
  --bead_count;
  sketch_state.component_beads = n - 1;
  knot_changed();
  request_view_redisplay();
  // After the decrement, bead_count equals the number of the bead that was removed.
  print_message(format_text("Bead number #%d deleted.\n", bead_count));
  sketch_check("delete bead");
}

void sketch_hide_toggle() {
  run_if_registered("hide", "hide toggle");
  request_view_redisplay();
  print_message("\n\n *** click button again to toggle hidden components\n");
}

void sketch_key(unsigned char key, int, int) {
  switch (key) {
    case 'a': sketch_nudge(kKeyPageUp, 0, 0); break;
    case 'z': sketch_nudge(kKeyPageDown, 0, 0); break;
    case 'd':
      if (bead_count >= 3) {
        arm_and_snapshot();
        run_command_line(format_text("cut %d", bead_count - 2));
      }
      break;
    case 'n':
      arm_and_snapshot();
      run_command_line("delete all");
      break;
    case 'u': run_command_line("undo"); break;
    case 'q':
    // These keys do nothing beyond the redraw below, but do not count as unknown.
    case 'w': break;
    default: complain_with_int("!unknown option `%c'", key); return;
  }
  request_view_redisplay();
}

void sketch_nudge(int key, int, int) {
  Vec3 step;
  switch (key) {
    case kKeyLeft: step = Vec3{-1, 0, 0}; break;
    case kKeyUp: step = Vec3{0, 1, 0}; break;
    case kKeyRight: step = Vec3{1, 0, 0}; break;
    case kKeyDown: step = Vec3{0, -1, 0}; break;
    case kKeyPageUp: step = Vec3{0, 0, 1}; break;
    case kKeyPageDown: step = Vec3{0, 0, -1}; break;
    default: return;
  }
  print_message(format_text("incr by %.0f %.0f %.0f to ", step.x, step.y, step.z));
  // An empty store first gets a bead at the origin to step from.
  if (bead_count == 0 && !add_bead_at(Vec3{0, 0, 0})) return;
  Vec3 to;
  // The last bead does not move: a new one is added one unit away from it.
  add_vector(to, bead_positions[bead_count - 1], step);
  if (!add_bead_at(to)) return;
  request_view_redisplay();
  print_message(format_text("%.0f %.0f %.0f\n", to.x, to.y, to.z));
  arm_and_snapshot();
}

void sketch_check(const char* label) {
  if (!par::Debug) return;
  print_message(format_text("Sketching, checking stuff (%s) ", label));
  bool ok = (bead_count == 0) == (component_count == 0);
  // Components must cover the bead indexes in order without gaps: if the first is 0 to 4, the
  // second has to start at 5, and the last must end at bead_count - 1.
  int expect = 0;
  for (int c = 0; ok && c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    if (r.first > r.last || r.first != expect) ok = false;
    // Open components are checked as rings too. A single bead is let off.
    if (ok && r.last > r.first && (bead_next[r.last] != r.first || bead_prev[r.first] != r.last)) ok = false;
    for (int b = r.first + 1; ok && b < r.last; ++b)
      if (bead_prev[b] != b - 1 || bead_next[b] != b + 1) ok = false;
    expect = r.last + 1;
  }
  if (ok && component_count > 0 && expect != bead_count) ok = false;
  if (ok) {
    print_message("ok.\n");
    return;
  }
  const std::string failing = format_text("Failing sketching check at %s.\n", label);
  print_message(failing);
  alert(failing.c_str());
  print_message(format_text("number of beads = %d.\n", bead_count));
  for (int b = 0; b < bead_count; ++b) print_message(format_text("%d <-- %d --> %d\n", bead_prev[b], b, bead_next[b]));
  print_message(format_text("number of components = %d.\n", component_count));
  for (int c = 0; c < component_count; ++c)
    print_message(format_text("component %d:  first %d, last %d\n", c, component_table[c].first, component_table[c].last));
}

void reset_sketch() {
  // sketch_auto_split is not reset here but in its own step, registered below for a different
  // place in the reset.
  sketch_z_factor = 0.5;
  sketch_placement_flags = 1;
  sketch_threshold = 42;
}

void register_sketch_commands() {
  register_command("sketch", sketch_command);
  register_command("qq", qq_command);
  add_reset_step(ResetPlace::kShapes, reset_sketch);
  add_reset_step(ResetPlace::kWindowCallbacks, [] { sketch_auto_split = 1; });
}
