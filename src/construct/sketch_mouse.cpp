/*
 * Turns mouse presses and drags in sketch mode into view changes, whole-drawing changes or strokes
 * of beads. sketch_mouse reads the modifiers at the press and starts one kind of drag;
 * sketch_motion then follows whichever flag is set, and the release clears it. Gestures compute
 * from values saved at the press, so rounding does not build up during a drag. Strokes pass points
 * to add_sketch_bead and keep the level it returns in sketch_over for the next point.
 */
#include "construct/sketch_mouse.h"

#include <cmath>
#include <string>

#include "command/reset.h"
#include "construct/edit_services.h"
#include "construct/select.h"
#include "construct/sketching.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "knotio/knot_memory.h"

int sketch_over = 0;
int sketch_threshold = 42;
SketchWindowHooks sketch_window_hooks;

namespace {
struct Gestures {
  bool pan = false, zoom = false, move_all = false, scale = false;
} gesture;
Vec3 p0;
int press_x0 = 0, press_y0 = 0;
double trx0 = 0, try0 = 0, scale0 = 1;
bool stroke_active = false, panel_drag = false;
int stroke_x = 0, stroke_y = 0;

// A gesture that moves the beads, and every stroke, is one user action: one undo snapshot.
void arm_undo() {
  undo_armed = 1;
  make_undo_snapshot();
}

void save_beads() {
  // The scratch copy is the fixed base that the move and stretch motions start from on each event.
  arm_undo();
  copy_positions_to_scratch();
}

// The play command exists only where sound is built: the cue is skipped elsewhere.
void play_cue(int level) {
  if (command_is_registered("play")) run_command_line(level ? "play 88" : "play 66");
}
}  // namespace

Vec3 unproject_to_sketch_depth(int x, int y, double z) {
  Vec3 p, d;
  unproject_mouse_ray(x, y, p, d);
  if (std::fabs(d.z) < 1e-12) return Vec3{p.x, p.y, z};
  // Solves p.z + t * d.z = z. With p = (1,2,5), d = (0,0.6,-0.8) and z = 1, t is 5 and the point
  // is (1,5,1). A ray almost parallel to the plane never meets it usefully, so the line above
  // keeps p's x and y.
  const double t = (z - p.z) / d.z;
  return Vec3{p.x + t * d.x, p.y + t * d.y, z};
}

void sketch_pan_press(int x, int y) {
  gesture.pan = true;
  p0 = unproject_to_sketch_depth(x, y, 0.0);
  trx0 = par::trx;
  try0 = par::try_;
}
void sketch_pan_motion(int x, int y) {
  const Vec3 p = unproject_to_sketch_depth(x, y, 0.0);
  // The view places a point at trx + vscale * x, so a distance in drawing units is multiplied by
  // vscale.
  par::trx = trx0 + (p.x - p0.x) * par::vscale;
  par::try_ = try0 + (p.y - p0.y) * par::vscale;
  request_view_redisplay();
}
void sketch_zoom_press(int x, int y) {
  gesture.zoom = true;
  p0 = unproject_to_sketch_depth(x, y, 0.0);
  press_x0 = x;
  press_y0 = y;
  trx0 = par::trx;
  try0 = par::try_;
  scale0 = par::vscale;
}
void sketch_zoom_motion(int x, int) {
  // Dragging 300 pixels right doubles the scale, 300 left halves it; it can never reach zero. The
  // shifts below hold the pressed point still: from scale 1 with p0.x = 2 and trx0 = 0, scale 2
  // gives trx = -2, and -2 + 2 * 2 is still 2.
  const double s = scale0 * std::pow(2.0, (x - press_x0) / 300.0);
  par::vscale = s;
  par::trx = trx0 + p0.x * (scale0 - s);
  par::try_ = try0 + p0.y * (scale0 - s);
  request_view_redisplay();
}
void sketch_move_all_press(int x, int y) {
  gesture.move_all = true;
  p0 = unproject_to_sketch_depth(x, y, 0.0);
  save_beads();
}
void sketch_move_all_motion(int x, int y) {
  const Vec3 p = unproject_to_sketch_depth(x, y, 0.0);
  for (int i = 0; i < bead_count; ++i) {
    bead_positions[i].x = bead_scratch[i].x + (p.x - p0.x);
    bead_positions[i].y = bead_scratch[i].y + (p.y - p0.y);
  }
  par::dirty = par::locdirty = 1;
  request_view_redisplay();
}
void sketch_scale_press(int x, int y) {
  gesture.scale = true;
  press_x0 = x;
  press_y0 = y;
  save_beads();
}
void sketch_scale_motion(int x, int y) {
  // 300 pixels right widens x by 1.05, and 300 up stretches y by 1.05. The stretch is about x = y
  // = 0 and leaves z alone.
  const double fx = std::pow(1.05, (x - press_x0) / 300.0), fy = std::pow(1.05, (press_y0 - y) / 300.0);
  for (int i = 0; i < bead_count; ++i) {
    bead_positions[i].x = bead_scratch[i].x * fx;
    bead_positions[i].y = bead_scratch[i].y * fy;
  }
  par::dirty = par::locdirty = 1;
  request_view_redisplay();
}

void sketch_mouse(int button, int state, int x, int y) {
  const int mods = edit_modifiers();
  if (state == 0) {
    // The modifiers must match exactly: shift alone, or ctrl with alt, falls through to an
    // ordinary stroke. These tests come before text_press, so a gesture can start over the panel
    // too.
    if (mods == kModCtrl) return sketch_pan_press(x, y);
    if (mods == kModAlt) return sketch_zoom_press(x, y);
    if (mods == (kModShift | kModCtrl)) return sketch_move_all_press(x, y);
    if (mods == (kModShift | kModAlt)) return sketch_scale_press(x, y);
  }
  if (sketch_window_hooks.text_press && sketch_window_hooks.text_press(button, state == 0 ? 0 : 1, x, y)) {
    panel_drag = state == 0;
    return;
  }
  panel_drag = false;
  refresh_view_projection();
  if (state != 0) {
    stroke_active = false;
    // Must come before the flags are cleared, since they tell whether the view parameters were
    // changed.
    if ((gesture.pan || gesture.zoom) && sketch_window_hooks.refresh_panel) sketch_window_hooks.refresh_panel();
    gesture = Gestures{};
    return;
  }
  arm_undo();
  stroke_active = true;
  stroke_x = x;
  stroke_y = y;
  // The left button starts at level 0, the others at 1, and shift swaps the two.
  sketch_over = button == 0 ? 0 : 1;
  if (mods & kModShift) sketch_over = !sketch_over;
  play_cue(sketch_over);
  sketch_over = add_sketch_bead(sketch_over, x, y);
}

void sketch_motion(int x, int y) {
  if (gesture.pan) return sketch_pan_motion(x, y);
  if (gesture.zoom) return sketch_zoom_motion(x, y);
  if (gesture.move_all) return sketch_move_all_motion(x, y);
  if (gesture.scale) return sketch_scale_motion(x, y);
  if (panel_drag) {
    if (sketch_window_hooks.drag_panel) sketch_window_hooks.drag_panel(x, y);
    return;
  }
  // Measured from the last point handed on: a move of (30,30) is 42.4 pixels and adds a bead at
  // the default 42, while (25,25) is 35.4 and waits.
  if (stroke_active && std::hypot(x - stroke_x, y - stroke_y) >= sketch_threshold) {
    stroke_x = x;
    stroke_y = y;
    sketch_over = add_sketch_bead(sketch_over, x, y);
  }
}

void reset_sketch_mouse() {
  gesture = Gestures{};
  stroke_active = panel_drag = false;
  sketch_over = 0;
  sketch_threshold = 42;
}

void register_sketch_mouse_commands() { add_reset_step(ResetPlace::kViewScale, reset_sketch_mouse); }
