/*
 * Turns GLUT mouse events into rotation, translation and scaling of the view. default_mouse_button
 * offers an event to the text hook, then to the Lua callback, and otherwise lets choose_drag
 * record the start values and set mouse_drag_kind; default_mouse_motion passes the following moves
 * to whichever took the press. Scaling, translation and one-axis turns are computed from the
 * values at the press, while the trackball turns its matrix step by step from the last point.
 * Results are written through mouse_drag_targets and trackball.target, so callers can redirect
 * them. A drag must be begun before it is moved, because the drag functions rely on the recorded
 * start.
 */
#include "render/mouse_view.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "command/lua_command.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "knotio/history.h"
#include "physics/force_terms.h"
#include "render/camera.h"
#include "render/clip_plane.h"
#include "render/view_display.h"
#include "render/window_table.h"

bool mouse_tracking_flags[4] = {true, true, true, true};
double* mouse_drag_targets[3] = {&par::vscale, &par::trx, &par::try_};
int mouse_drag_kind = kDragNone;
int rotation_constraint_mode = 0;
Vec3 rotation_constraint_axis{1, 0, 0};
int rotation_constraint_locked = 0;
int drag_cursor = GLUT_CURSOR_LEFT_RIGHT;
int mouse_button_state = GLUT_UP;
int clear_on_view_drag = 0;
MouseViewHooks mouse_view_hooks;

namespace {
// Indices into mouse_tracking_flags. The name arrays in trackmouse_command follow the same order
// and must change with it.
enum { kScaleFlag = 0, kTranslateFlag = 1, kRotateFlag = 2, kMasterFlag = 3 };

// Pointer and target values at the press, from which each move is computed afresh. The last_
// fields hold the values most recently applied, so that a move that changes nothing asks for no
// redraw.
struct DragStart {
  int x = 0, y = 0;
  double scale = 1, last_scale = 1;
  double translate[2] = {0, 0}, last_translate[2] = {0, 0};
} drag_start;

// These two flags record who took the press, a text or a script; default_mouse_motion reads them
// before it looks at mouse_drag_kind.
bool mouse_text_drag = false;
bool mouse_script_drag = false;
// The view at the start of a one-axis turn; drag_axis_rotation applies the whole angle to it each
// time.
Mat4 drag_saved_view = mat_identity();

// The trackball: the state of the press, the scale and centre, the last point, and the matrix
// it turns (the view's, or one handed over by begin_trackball_on).
struct Trackball {
  int state = GLUT_UP;
  double s = 1, cx = 0, cy = 0;
  Vec3 last;
  // Not owned: the matrix has to outlive the drag that turns it.
  Mat4* target = &view_matrix;
} trackball;

// Prefers the viewport's size, then the recorded window size, and asks the window itself only when
// these give nothing positive.
void mouse_view_size(int* w, int* h) {
  const WindowRecord& r = window_table[0];
  *w = r.viewport_width > 0 ? r.viewport_width : r.width;
  *h = r.viewport_height > 0 ? r.viewport_height : r.height;
  if (*w <= 0 || *h <= 0) view_window_size(w, h);
}

void post_redisplay_here() {
  if (graphics_on) post_view_redisplay();
}

// glutSetCursor acts on the current window, so the cursor is set only once the view has been made
// current.
void set_cursor(int cursor) {
  if (graphics_on && make_view_current()) glutSetCursor(cursor);
}

void after_view_drag() {
  // GL keeps the clip plane in eye coordinates: it follows the object only when handed over again.
  if (clip_plane_on) apply_clip_plane();
  pick_matrices_stale = 1;
  fps_frame_count = 0;
  force_full_clear = clear_on_view_drag;
}

// In side-by-side stereo, a pointer in the right-hand picture is mapped to the same place in the
// left one: with a view width of 800, x = 1000 becomes 200.
int fold_side_by_side(int x) {
  int w, h;
  mouse_view_size(&w, &h);
  return sidebyside_stereo && x > w ? x - w : x;
}

// Gives the height of the whole window where it is known, not that of the viewport. It is used to
// turn GLUT's downward y into an upward one.
int window_height() {
  int w, h;
  mouse_view_size(&w, &h);
  return graphics_on && window_table[0].height > 0 ? window_table[0].height : h;
}

void begin_trackball(int state, int x, int y) {
  trackball.state = state;
  // Set back to the view on each call, because begin_trackball_on may have left another matrix
  // here.
  trackball.target = &view_matrix;
  if (state != GLUT_DOWN) return;
  int w, h;
  mouse_view_size(&w, &h);
  // Dividing by the shorter side makes a turn independent of window size and shape. The lower
  // bound of 1 avoids a division by zero.
  trackball.s = 1.0 / std::max(1, std::min(w, h));
  trackball.cx = w / 2.0;
  trackball.cy = h / 2.0;
  trackball.last = trackball_sphere_point(x, y, trackball.cx, trackball.cy, trackball.s);
}

// Turns the trackball's matrix by the move to (x, y); false when nothing turned.
bool turn_trackball(int x, int y) {
  Vec3 q = trackball_sphere_point(x, y, trackball.cx, trackball.cy, trackball.s);
  Vec3 axis;
  double angle = trackball_turn(trackball.last, q, axis);
  // The point is moved on even when nothing turned, so each call covers only the step since the
  // previous one.
  trackball.last = q;
  if (angle == 0) return false;
  // Built in single precision, as the turn has always been.
  float degrees = static_cast<float>(angle * 180.0 / M_PI * par::tbgain * 3.0);
  // The new turn is multiplied on the left of the matrix, so it acts about the screen's axes
  // however the object already stands.
  Mat4 r = mat_rotation(degrees, static_cast<float>(axis.x), static_cast<float>(axis.y), static_cast<float>(axis.z));
  *trackball.target = mat_multiply(r, *trackball.target);
  return true;
}

void drag_trackball(int x, int y) {
  if (trackball.state != GLUT_DOWN) return;
  turn_trackball(x, y);
  after_view_drag();
  par::dirty = 1;
  post_redisplay_here();
}

void begin_axis_rotation(int x) {
  set_cursor(drag_cursor);
  post_redisplay_here();
  // Saved before the first move, since drag_axis_rotation builds every later view from this copy.
  drag_saved_view = view_matrix;
  drag_start.x = x;
}

void drag_axis_rotation(int x) {
  // Half a degree per pixel from the press, so 180 pixels make a quarter turn. Using the total
  // distance keeps rounding from building up, and moving the pointer back restores the starting
  // view.
  const double degrees = 0.5 * (x - drag_start.x);
  const Vec3& a = rotation_constraint_axis;
  Mat4 r = mat_rotation(degrees, a.x, a.y, a.z);
  // Mode 1 multiplies on the right, which turns about the object's own axis; mode 2 multiplies on
  // the left, which turns about the screen's axis.
  view_matrix = rotation_constraint_mode == 1 ? mat_multiply(drag_saved_view, r) : mat_multiply(r, drag_saved_view);
  pick_matrices_stale = 1;
  par::dirty = 1;
  post_redisplay_here();
}

void record_translations() {
  // Targets 1 and 2 are the translations; target 0 is the scale, hence the k + 1.
  for (int k = 0; k < 2; ++k) drag_start.translate[k] = drag_start.last_translate[k] = *mouse_drag_targets[k + 1];
}

void drag_scale(int x) {
  if (mouse_drag_kind != kDragScale) return;
  // Computed from the scale at the press. From a start of 1, a move of 300 pixels to the right
  // gives 2; a start translation of 0.5 then becomes 0.5 * 2 / 1 = 1. A start scale of 0 leaves
  // the translations alone, since the ratio would divide by zero.
  const double s = drag_scale_value(drag_start.scale, x - drag_start.x);
  *mouse_drag_targets[0] = s;
  if (s != drag_start.last_scale) {
    if (shm_mode && mouse_view_hooks.write_shared_parameters) mouse_view_hooks.write_shared_parameters();
    // The picture scales about the window centre: the translations scale with it.
    if (drag_start.scale != 0)
      for (int k = 0; k < 2; ++k) *mouse_drag_targets[k + 1] = drag_start.translate[k] * s / drag_start.scale;
    par::dirty = 1;
    post_redisplay_here();
    drag_start.last_scale = s;
    pick_matrices_stale = 1;
    if (mouse_view_hooks.refresh_panel) mouse_view_hooks.refresh_panel();
  }
  after_view_drag();
}

void drag_translate(int x, int y) {
  // One pixel moves the target by 0.01, so 100 pixels move it by 1. The y difference is reversed
  // because GLUT counts y downwards while the translation grows upwards.
  double t1 = drag_start.translate[0] + 0.01 * (x - drag_start.x);
  double t2 = drag_start.translate[1] + 0.01 * (drag_start.y - y);
  *mouse_drag_targets[1] = t1;
  *mouse_drag_targets[2] = t2;
  if (t1 != drag_start.last_translate[0] || t2 != drag_start.last_translate[1]) {
    par::dirty = 1;
    post_redisplay_here();
    drag_start.last_translate[0] = t1;
    drag_start.last_translate[1] = t2;
    pick_matrices_stale = 1;
  }
  after_view_drag();
}

void end_drag() {
  if (mouse_view_hooks.restore_cursor) mouse_view_hooks.restore_cursor();
  // The history's current entry remembers the view the user left it at.
  history_store_view();
  mouse_drag_kind = kDragNone;
}

// Steps 9 to 11 of a press: the drag the button chooses; `check` applies the tracking flags.
void choose_drag(int button, int x, int y, bool check) {
  // With `check` set, a right or middle press whose flag is off falls through all branches and
  // leaves mouse_drag_kind as it was.
  if (button == GLUT_RIGHT_BUTTON && (!check || mouse_tracking_flags[kScaleFlag])) {
    mouse_drag_kind = kDragScale;
    set_cursor(drag_cursor);
    drag_start.x = x;
    drag_start.y = y;
    drag_start.scale = drag_start.last_scale = *mouse_drag_targets[0];
    record_translations();
  } else if (button == GLUT_MIDDLE_BUTTON && (!check || mouse_tracking_flags[kTranslateFlag])) {
    mouse_drag_kind = kDragTranslate;
    drag_start.x = x;
    drag_start.y = y;
    record_translations();
  } else if (button == GLUT_LEFT_BUTTON) {
    // The kind is set even when rotation is switched off; no start is recorded then, and
    // default_mouse_motion tests the same flag before it turns anything.
    mouse_drag_kind = kDragRotate;
    if (!check || mouse_tracking_flags[kRotateFlag]) {
      if (rotation_constraint_mode == 1 || rotation_constraint_mode == 2)
        begin_axis_rotation(x);
      else
        begin_trackball(GLUT_DOWN, x, y);
    }
  }
}
}  // namespace

// With s = 1/600 and the centre at (400, 300), the point (700, 300) gives x = 0.5, y = 0 and z =
// sqrt(0.75), about 0.866.
Vec3 trackball_sphere_point(double x, double y, double cx, double cy, double s) {
  Vec3 p{(x - cx) * s, (cy - y) * s, 0};
  const double r2 = p.x * p.x + p.y * p.y;
  if (r2 > 1) {
    // Outside the inscribed circle the point lies on the equator; a unit point keeps the
    // sine of the turn within asin's range.
    const double r = std::sqrt(r2);
    p.x /= r;
    p.y /= r;
  } else {
    p.z = std::sqrt(1 - r2);
  }
  return p;
}

// For unit vectors the cross product's length is the sine of the angle between them, and the axis
// is returned with that length, not normalised. From (0, 0, 1) to (0.5, 0, 0.866) the axis is (0,
// 0.5, 0) and the angle 30 degrees, which turn_trackball makes 90 at a tbgain of 1.
double trackball_turn(const Vec3& p, const Vec3& q, Vec3& axis) {
  axis = Vec3{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
  const double len = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // Equal or nearly equal points give no usable axis; the zero tells turn_trackball to leave the
  // matrix alone.
  if (len < 1e-12) return 0;
  double angle = std::asin(std::min(1.0, len));
  if (p.x * q.x + p.y * q.y + p.z * q.z < 0) angle += M_PI / 2;
  return angle;
}

// Exponential, so equal distances multiply the scale by equal factors and a positive scale never
// reaches zero: 300 pixels to the left halve it.
double drag_scale_value(double s0, int dx) { return s0 * std::pow(2.0, dx / 300.0); }

void default_mouse_button(int button, int state, int x, int y) {
  if (!mouse_tracking_flags[kMasterFlag]) return;
  x = fold_side_by_side(x);
  // Modifiers let the left button stand in for the others: shift acts as the right button, ctrl or
  // alt as the middle one, and shift with ctrl stays left.
  if (button == GLUT_LEFT_BUTTON && graphics_on) {
    const int mods = glutGetModifiers();
    const bool shift = mods & GLUT_ACTIVE_SHIFT, ctrl = mods & GLUT_ACTIVE_CTRL, alt = mods & GLUT_ACTIVE_ALT;
    if (shift && ctrl)
      button = GLUT_LEFT_BUTTON;
    else if (shift)
      button = GLUT_RIGHT_BUTTON;
    else if (ctrl || alt)
      button = GLUT_MIDDLE_BUTTON;
  }
  if (mouse_view_hooks.text_press && mouse_view_hooks.text_press(button, state, x, y)) {
    mouse_text_drag = state == GLUT_DOWN;
    return;
  }
  // Scripts receive y counted upwards from the bottom of the window, unlike the text hook, which
  // gets GLUT's y.
  if (lua_mouse_callback(x, window_height() - y, button, state)) {
    mouse_script_drag = true;
    return;
  }
  mouse_text_drag = mouse_script_drag = false;
  mouse_button_state = state;
  pulled_bead = -1;
  // Must come before choose_drag, which reads the mode to decide between the trackball and a
  // one-axis turn. Unless locked, every event that gets this far returns to the free trackball.
  if (!rotation_constraint_locked) {
    rotation_constraint_mode = 0;
    rotation_constraint_axis = Vec3{1, 0, 0};
  }
  // A release ends whichever drag was under way, so the button's number does not matter here.
  if (state == GLUT_UP) {
    end_drag();
    trackball.state = GLUT_UP;
    return;
  }
  choose_drag(button, x, y, true);
}

void default_mouse_motion(int x, int y) {
  if (!mouse_tracking_flags[kMasterFlag]) return;
  x = fold_side_by_side(x);
  if (mouse_text_drag) {
    if (mouse_view_hooks.text_drag) mouse_view_hooks.text_drag(x, y);
    return;
  }
  if (mouse_script_drag) {
    lua_motion_callback(x, window_height() - y);
    return;
  }
  // The flags are tested again on each move, so switching one off stops a drag that has already
  // begun.
  switch (mouse_drag_kind) {
    case kDragRotate:
      if (!mouse_tracking_flags[kRotateFlag]) break;
      if (rotation_constraint_mode == 0)
        drag_trackball(x, y);
      else
        drag_axis_rotation(x);
      break;
    case kDragScale:
      if (mouse_tracking_flags[kScaleFlag]) drag_scale(x);
      break;
    case kDragTranslate:
      if (mouse_tracking_flags[kTranslateFlag]) drag_translate(x, y);
      break;
    default:
      break;
  }
}

// Here x is not folded for side-by-side stereo, and a rotation constraint set beforehand stays in
// force, unlike in default_mouse_button.
void start_view_drag(int button, int state, int x, int y) {
  mouse_button_state = state;
  if (state == GLUT_UP) {
    if (mouse_view_hooks.restore_cursor) mouse_view_hooks.restore_cursor();
    return;
  }
  choose_drag(button, x, y, false);
}

// mouse_drag_kind is left alone; drag_scale does nothing unless the caller has set it to
// kDragScale.
void begin_mouse_drag(int x, int y) {
  drag_start.x = x;
  drag_start.y = y;
  drag_start.scale = drag_start.last_scale = *mouse_drag_targets[0];
  record_translations();
}

// The pointers are kept and later dereferenced without a test, so they must be non-null and
// outlive their use as targets. Set them before the press, when the start values are read through
// them.
void set_mouse_drag_targets(double* scale, double* translate1, double* translate2) {
  mouse_drag_targets[0] = scale;
  mouse_drag_targets[1] = translate1;
  mouse_drag_targets[2] = translate2;
}

void enable_mouse_tracking() { std::fill(std::begin(mouse_tracking_flags), std::end(mouse_tracking_flags), true); }

void set_rotation_axis_constraint(int mode, int axis_index) {
  rotation_constraint_mode = mode;
  rotation_constraint_axis = Vec3{0, 0, 0};
  // The index is clamped, so an axis of 5 selects z and a negative one selects x.
  rotation_constraint_axis[std::clamp(axis_index, 0, 2)] = 1;
}

// The matrix pointer is kept until another trackball begins, so the matrix must stay valid while
// it is dragged. The fourth argument is unused.
void begin_trackball_on(int centre_x, int centre_y, Mat4* matrix, int, int state, int x, int y) {
  trackball.state = state;
  trackball.target = matrix;
  if (state != GLUT_DOWN) return;
  int w, h;
  mouse_view_size(&w, &h);
  const int height = window_height();
  trackball.s = 1.0 / std::max(1, std::min(w, height));
  // The centre is given with y up; the sphere is reached with GLUT's y down.
  trackball.cx = centre_x;
  // With a height of 600, a centre given as 100 from the bottom becomes 500 from the top.
  trackball.cy = height - centre_y;
  trackball.last = trackball_sphere_point(x, y, trackball.cx, trackball.cy, trackball.s);
}

// Only asks for a redraw; par::dirty and the pick matrices are left alone, since the matrix turned
// need not be the view's.
void drag_trackball_on(int x, int y) {
  if (trackball.state != GLUT_DOWN) return;
  turn_trackball(x, y);
  post_redisplay_here();
}

namespace {
void trackmouse_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  // Words are counted from 1, so this is the last word typed; the lower bound keeps the index at 1
  // when there are none.
  const std::string& last = a.words[static_cast<std::size_t>(std::max(a.argc, 1))];
  if (a.argc == 0) {
    for (int k : {kMasterFlag, kRotateFlag, kTranslateFlag, kScaleFlag}) {
      static const char* const names[] = {"scale", "translate", "rotate", "trackmouse"};
      set_switch_from_word(&mouse_tracking_flags[k], "", 0, 0, names[k]);
    }
    return;
  }
  if (a.argc == 2) {
    static const char* const names[] = {"scale", "translate", "rotate"};
    for (int k = 0; k < 3; ++k)
      if (match_option(w1, names[k])) {
        // The numbers are counted from 0 and the words from 1, so ints[1] belongs to words[2].
        if (!set_switch_from_word(&mouse_tracking_flags[k], a.words[2], a.ints[1], 2, names[k]))
          complain_with_string("!unknown option `%s'", last.c_str());
        return;
      }
    // The first of two words names the switch: that is the word to name when it is none.
    complain(format_text("!unknown option `%s', choose from: rotate, translate, scale", w1.c_str()));
    return;
  }
  // Tested before the single word is read as a value for the master switch, which would otherwise
  // receive `reset` and `init`.
  if (a.argc == 1 && (match_option(w1, "reset") || match_option(w1, "init"))) {
    enable_mouse_tracking();
    return;
  }
  if (a.argc == 1) {
    if (!set_switch_from_word(&mouse_tracking_flags[kMasterFlag], w1, a.ints[0], 2, "trackmouse"))
      complain_with_string("!unknown option `%s'", last.c_str());
    return;
  }
  complain_with_string("!unknown option `%s'", last.c_str());
}
}  // namespace

void register_trackmouse_commands() {
  register_command("trackmouse", trackmouse_command);
  // The general reset also turns all four flags back on, just as `trackmouse reset` does.
  add_reset_step(ResetPlace::kWindowCallbacks, enable_mouse_tracking);
}
