/*
 * Keeps the plane through two beads that picks the arc of the knot to spin in four dimensions.
 * Commands and drags change only the bead numbers and the angle; draw_spin_plane turns these into
 * the origin and the frame, and orient_arc then reads that frame to choose the start and end bead
 * of the arc. With graphics on, a newly set plane therefore has an old frame until it is next
 * drawn.
 */
#include "workspace/spin_plane.h"

#include <climits>
#include <cmath>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/arrow_glyph.h"
#include "render/colour_modes.h"
#include "render/knot_drawing_mode.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/redraw_check.h"
#include "render/view_display.h"
#include "workspace/four_d.h"

int spin_plane_beads[2] = {0, 1};
Vec3 spin_origin{0, 0, 0};
Vec3 spin_e1{1, 0, 0};
Vec3 spin_e2{0, 1, 0};
Vec3 spin_normal{0, 0, 1};
int spin_arc_start = 0;
int spin_arc_end = 1;
int spin_plane_positioned = 0;

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The pair from the last set_spin_plane call, so that setting the same beads again asks for no
// respin here.
int memo_beads[2] = {-1, -1};
bool memo_set = false;

// The plane as it was when the drag began. Each move is worked out from these values and not from
// the previous move, so remainders of the division do not add up.
struct Drag {
  int mode = 0;
  int x = 0;
  double angle = 0;
  int first = 0, second = 1;
} drag;

// The % operator keeps the sign of its left side, hence the second step: with 100 beads, -1 gives
// -1, then 99. The bead count must not be zero.
int wrap_bead(int b) { return ((b % bead_count) + bead_count) % bead_count; }

// The arc runs from the first plane bead when the bead after it lies on the positive side.
void orient_arc() {
  if (bead_count <= 0) return;
  const int first = wrap_bead(spin_plane_beads[0]), second = wrap_bead(spin_plane_beads[1]);
  Vec3 d;
  subtract_vector(d, bead_positions[bead_next[first]], spin_origin);
  // A next bead lying exactly in the plane counts as the negative side.
  if (compute_dot_product(d, spin_normal) > 0) {
    spin_arc_start = first;
    spin_arc_end = second;
  } else {
    spin_arc_start = second;
    spin_arc_end = first;
  }
  surface_loaded_from_file = 0;
  // The steps add up to 260 over the whole knot; with 100 beads each is 2.6.
  spin_hue_step = 260.0 / bead_count;
}

// The corners lie on the e1 and e2 axes at distance s, so these axes are the diagonals of the
// square. Their order runs counter-clockwise about spin_normal.
void draw_plane_square() {
  const double s = par::p4dw;
  Vec3 corners[4], t;
  add_vector(corners[0], spin_origin, mult_vector(t, spin_e1, s));
  add_vector(corners[1], spin_origin, mult_vector(t, spin_e2, s));
  add_vector(corners[2], spin_origin, mult_vector(t, spin_e1, -s));
  add_vector(corners[3], spin_origin, mult_vector(t, spin_e2, -s));
  const PrimitiveTable& out = surface_primitives;
  out.begin_polygon();
  out.normal(spin_normal.data());
  for (const Vec3& c : corners) out.vertex(c.data());
  out.end_polygon();
  const Vec3* axes[3] = {&spin_normal, &spin_e1, &spin_e2};
  for (const Vec3* a : axes) draw_arrow(spin_origin, *a, par::nsegments, 0.3 * par::p4dw, 26, 77, 122, 45);
}
}  // namespace

void draw_spin_plane() {
  if (bead_count <= 0) return;
  if (graphics_on && (knot_drawing_mode & drawing_bits::kFourD)) return;
  int& first = spin_plane_beads[0];
  int& second = spin_plane_beads[1];
  // Written back through the references, so later readers of spin_plane_beads also find numbers in
  // range.
  first = wrap_bead(first);
  second = wrap_bead(second);
  if (first == second) second = (first + 1) % bead_count;
  if (graphics_on) call_material(1);
  const Vec3& a = bead_positions[first];
  const Vec3& b = bead_positions[second];
  Vec3 u, v, w;
  subtract_vector(u, a, b);
  normalize_vector_at_line(spin_e2, u, __LINE__, __FILE__);
  make_perpendicular(v, u);
  normalize_vector_at_line(v, v, __LINE__, __FILE__);
  compute_cross_product(w, v, u);
  normalize_vector_at_line(w, w, __LINE__, __FILE__);
  // v and w are unit vectors perpendicular to the bead line and to each other, so every angle
  // gives a unit normal that keeps the line in the plane: 0 degrees gives v, 90 gives w.
  const double alpha = par::p4dspangle * kDegree;
  Vec3 cv, sw;
  add_vector(spin_normal, mult_vector(cv, v, std::cos(alpha)), mult_vector(sw, w, std::sin(alpha)));
  compute_cross_product(spin_e1, spin_e2, spin_normal);
  add_vector(spin_origin, a, b);
  mult_vector(spin_origin, spin_origin, 0.5);
  if (graphics_on && !exhibit_mode) draw_plane_square();
  spin_plane_positioned = 1;
  respin_needed = 1;
  // Comes last because it tests a bead against the new origin and normal.
  orient_arc();
}

void set_spin_plane(int first, int second, int argc, double angle) {
  if (argc < 2) {
    print_message(format_text("Current spin plane beads: %d %d   angle: %.2f\n", spin_plane_beads[0],
                              spin_plane_beads[1], par::p4dspangle));
    return;
  }
  if (!(special_mode & kSpecialSpinPlane)) par::dirty = 1;
  special_mode |= kSpecialSpinPlane;
  if (argc >= 3) par::p4dspangle = angle;
  // Without a knot there is nothing to wrap by; the numbers are stored as given and
  // draw_spin_plane wraps them later.
  if (bead_count > 0) {
    first = wrap_bead(first);
    second = wrap_bead(second);
    if (first == second) second = (first + 2) % bead_count;
  }
  spin_plane_beads[0] = first;
  spin_plane_beads[1] = second;
  par::dirty = 1;
  if (!memo_set || memo_beads[0] != first || memo_beads[1] != second) respin_needed = 1;
  memo_set = true;
  memo_beads[0] = first;
  memo_beads[1] = second;
  surface_loaded_from_file = 0;
  // Without graphics the frame is computed at once by this call.
  if (!graphics_on) draw_spin_plane();
}

void begin_spin_plane_drag(int mode, int x) {
  if (bead_count <= 0) return;
  set_backface_culling(0);
  drag.mode = mode;
  drag.x = x;
  drag.angle = par::p4dspangle;
  drag.first = spin_plane_beads[0];
  drag.second = spin_plane_beads[1];
  surface_loaded_from_file = 0;
  respin_needed = 1;
}

// Mode 0 moves both beads, mode 1 the second bead and mode 2 the angle. Four units of x make one
// bead, one unit makes one degree.
void drag_spin_plane(int x) {
  if (bead_count <= 0) return;
  const int dx = x - drag.x;
  const int s = dx / 4;  // integer division rounds toward zero
  const int n = bead_count;
  int& first = spin_plane_beads[0];
  int& second = spin_plane_beads[1];
  if (drag.mode == 0) {
    // With 100 beads, a start at 10 and 30 and dx = -48, s is -12: first becomes 98 and second 218
    // wrapped, which is 18, still 20 beads further on.
    first = wrap_bead(drag.first + s + 1000 * n);
    // Keeps the distance between the two beads.
    second = wrap_bead(n - drag.first + drag.second + first);
  } else if (drag.mode == 1) {
    second = wrap_bead(drag.second + s + 1000 * n);
  } else if (drag.mode == 2) {
    par::p4dspangle = drag.angle + dx;
  }
  if (first == second) second = (first + 1) % n;
  display_view_window();
}

void finish_spin_plane_drag() { orient_arc(); }

namespace {
// Two bead numbers (taken modulo the bead count, so -1 is the last) and an angle.
void splane_command(CommandArgs& a) {
  int first = 0, second = 0;
  double angle = 0;
  if ((a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a bead number", &first)) ||
      (a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a bead number", &second)) ||
      (a.argc >= 3 && !real_argument(a, 2, "an angle in degrees", &angle)) ||
      !no_more_arguments(a, 3, "splane [FIRST SECOND [ANGLE]]"))
    return;
  set_spin_plane(first, second, a.argc, angle);
}
}  // namespace

// Only the flag is cleared; the bead numbers and the angle stay for the next placing.
void forget_spin_plane() { spin_plane_positioned = 0; }

void register_spin_plane_commands() {
  add_knot_changed_hook(forget_spin_plane);
  register_command("splane", splane_command);
}
