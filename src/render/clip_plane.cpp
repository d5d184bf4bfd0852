/*
 * Keeps one clipping plane as a point and a normal in object space and lets the mouse turn or
 * shift it. apply_clip_plane derives the equation from the two, and build_clip_plane_frame the
 * matrix that lays the marker grid in the plane. Passive motion sets the hover flag, a press under
 * hover chooses the kind of drag and records the starting state, and motion works from that
 * record; events outside this chain go to the fallback handlers. The clipped scene of a frame
 * belongs between begin_scene_clipping and end_scene_clipping.
 */
#include "render/clip_plane.h"

#include <GL/freeglut.h>

#include <cmath>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "command/reset.h"
#include "render/camera.h"
#include "render/grids_frames.h"
#include "render/marker_drawings.h"
#include "render/mouse_view.h"
#include "render/window_table.h"

int clip_plane_on = 0;
Vec3 clip_plane_point{0, 0, 0};
Vec3 clip_plane_normal{0, 0, 1};
double clip_plane_equation[4] = {0, 0, 1, 0};
Mat4 clip_plane_frame = mat_identity();
int clip_plane_hover = 0;
int clip_plane_drag = 0;
ClipPlaneHooks clip_plane_hooks;

namespace {
// The press of a drag: the point's window position, the turned matrix and the view's
// inverse rotation at the press.
struct ClipDrag {
  int press_x = 0, press_y = 0;
  double window_point[3] = {0, 0, 0};
  Mat4 turned = mat_identity();
  Mat4 view_rotation_transposed = mat_identity();
} press;

double dotv(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void fallback_mouse(int button, int state, int x, int y) {
  if (clip_plane_hooks.mouse)
    clip_plane_hooks.mouse(button, state, x, y);
  else
    default_mouse_button(button, state, x, y);
}
void fallback_motion(int x, int y) {
  if (clip_plane_hooks.motion)
    clip_plane_hooks.motion(x, y);
  else
    default_mouse_motion(x, y);
}

int view_height() {
  int w = 0, h = 0;
  view_window_size(&w, &h);
  return h;
}

void point_to_window(double out[3]) {
  const double p[3] = {clip_plane_point.x, clip_plane_point.y, clip_plane_point.z};
  project_to_window(out, p);
}
}  // namespace

void apply_clip_plane() {
  const Vec3& n = clip_plane_normal;
  clip_plane_equation[0] = n.x;
  clip_plane_equation[1] = n.y;
  clip_plane_equation[2] = n.z;
  // GL keeps the points where the equation is zero or more. Point (0,0,2) and normal (0,0,1) give
  // a last term of -2: z = 3 yields 1 and stays, z = 1 yields -1 and is cut.
  clip_plane_equation[3] = -dotv(clip_plane_point, n);
  if (!graphics_on) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // GL transforms the equation by the modelview in force at the glClipPlane call and stores the
  // result, so the model transform must be multiplied on first. The push and pop leave the
  // caller's matrix as it was.
  const Mat4 m = model_transform();
  glMultMatrixd(m.data());
  glClipPlane(GL_CLIP_PLANE0, clip_plane_equation);
  glPopMatrix();
}

// The columns are two perpendicular directions in the plane and then the normal, which
// clip_plane_motion reads back from elements 8 to 10. Code that sets the normal directly must
// rebuild the frame, or the marker and the next turn start from the old orientation.
void build_clip_plane_frame() {
  Vec3 u;
  make_perpendicular(u, clip_plane_normal);
  normalize_vector(u, u);
  Vec3 v;
  compute_cross_product(v, u, clip_plane_normal);
  const Vec3& n = clip_plane_normal;
  clip_plane_frame = {v.x, v.y, v.z, 0, u.x, u.y, u.z, 0, n.x, n.y, n.z, 0, 0, 0, 0, 1};
}

int set_clip_plane(const std::string& option, int count, double x, double y, double z) {
  if (count == 0) {
    const Vec3& p = clip_plane_point;
    const Vec3& n = clip_plane_normal;
    print_message(format_text("clipplane point %f %f %f\n", p.x, p.y, p.z));
    print_message(format_text("clipplane normal  %f %f %f\n", n.x, n.y, n.z));
    return 0;
  }
  // glutMouseFunc and glutMotionFunc act on the current window, so the view must be current before
  // turn_on runs.
  if (graphics_on) make_view_current();
  auto turn_on = [] {
    clip_plane_on = 1;
    if (!graphics_on) return;
    if (clip_plane_hooks.set_passive_motion) clip_plane_hooks.set_passive_motion(clip_plane_passive_motion);
    glutMouseFunc(clip_plane_mouse);
    glutMotionFunc(clip_plane_motion);
  };
  auto turn_off = [] {
    clip_plane_on = 0;
    clip_plane_hover = 0;
    // The mouse and motion callbacks stay: they hand everything on while the plane is off.
    if (graphics_on && clip_plane_hooks.set_passive_motion) clip_plane_hooks.set_passive_motion(nullptr);
  };
  if (match_option(option, "reset")) {
    clip_plane_point = {0, 0, 0};
    clip_plane_normal = {0, 0, 1};
  } else if (match_option(option, "flip")) {
    // 0 - x, so that a zero component stays 0 instead of printing as -0.
    clip_plane_normal = {0.0 - clip_plane_normal.x, 0.0 - clip_plane_normal.y, 0.0 - clip_plane_normal.z};
  } else if (match_option(option, "normal")) {
    const Vec3 n{x, y, z};
    const double l = std::sqrt(dotv(n, n));
    // The numbers 0 3 4 have length 5 and are stored as (0, 0.6, 0.8); a zero vector is stored as
    // given, to avoid dividing by zero.
    clip_plane_normal = l > 0 ? Vec3{x / l, y / l, z / l} : n;
  } else if (match_option(option, "random")) {
    random_unit_vector(clip_plane_normal);
  } else if (match_option(option, "point")) {
    clip_plane_point = {x, y, z};
  } else if (match_option(option, "toggle")) {
    if (clip_plane_on)
      turn_off();
    else
      turn_on();
  } else if (match_option(option, "on")) {
    turn_on();
  } else if (match_option(option, "off")) {
    turn_off();
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
    return 1;
  }
  apply_clip_plane();
  redisplay_view();
  par::dirty = 1;
  build_clip_plane_frame();
  return 1;
}

void clip_plane_passive_motion(int x, int y) {
  if (!clip_plane_on) return;
  double p[3];
  point_to_window(p);
  // Mouse y counts down from the top, window y up from the bottom: in a view 600 high, 150 becomes
  // 450. Borrowing the depth of the plane's point lets the mouse position be unprojected beside
  // it, so the distance below is in object units.
  const double w[3] = {static_cast<double>(x), static_cast<double>(view_height() - y), p[2]};
  double q[3];
  unproject_from_window(q, w);
  const Vec3 d{q[0] - clip_plane_point.x, q[1] - clip_plane_point.y, q[2] - clip_plane_point.z};
  const int hover = std::sqrt(dotv(d, d)) < 1.0 ? 1 : 0;
  if (hover != clip_plane_hover) {
    clip_plane_hover = hover;
    redisplay_view();
  }
}

void clip_plane_mouse(int button, int state, int x, int y) {
  if (!clip_plane_hover || !clip_plane_on) {
    fallback_mouse(button, state, x, y);
    return;
  }
  if (state == GLUT_DOWN) {
    const bool shift = graphics_on && (glutGetModifiers() & GLUT_ACTIVE_SHIFT);
    clip_plane_drag = button == GLUT_LEFT_BUTTON && !shift ? 1 : 2;
    point_to_window(press.window_point);
    // The drag turns the frame as the view shows it, so the view matrix goes on first. With view
    // rotation V and frame F, the motion handler multiplies the turned V F by V transposed, which
    // gives F again while nothing has turned.
    press.turned = mat_multiply(view_matrix, clip_plane_frame);
    Mat4 t = mat_identity();
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) t[static_cast<std::size_t>(4 * c + r)] = view_matrix[static_cast<std::size_t>(4 * r + c)];
    press.view_rotation_transposed = t;
    if (clip_plane_drag == 2) {
      press.press_x = x;
      press.press_y = y;
    } else {
      begin_trackball_on(static_cast<int>(std::lround(press.window_point[0])),
                         static_cast<int>(std::lround(press.window_point[1])), &press.turned, 0, state, x, y);
    }
  } else {
    clip_plane_drag = 0;
  }
}

void clip_plane_motion(int x, int y) {
  if (!clip_plane_hover || !clip_plane_drag) {
    fallback_motion(x, y);
    return;
  }
  if (clip_plane_drag == 1) {
    drag_trackball_on(x, y);
    clip_plane_frame = mat_multiply(press.view_rotation_transposed, press.turned);
    clip_plane_normal = {clip_plane_frame[8], clip_plane_frame[9], clip_plane_frame[10]};
    apply_clip_plane();
  } else {
    // Measuring from the press, not from the last event, keeps rounding from adding up. A drag
    // from (100,200) to (110,190) moves the point 10 pixels right and 10 up, at unchanged window
    // depth.
    const double w[3] = {press.window_point[0] + (x - press.press_x), press.window_point[1] + (press.press_y - y),
                         press.window_point[2]};
    double o[3];
    unproject_from_window(o, w);
    clip_plane_point = {o[0], o[1], o[2]};
    apply_clip_plane();
    redisplay_view();
  }
}

void draw_clip_plane_marker() {
  if (!graphics_on) return;
  const PackedColour colour = clip_plane_hover ? 0x00ffaa66u : 0x00aa7733u;
  // The grid lies in the plane itself, where rounding would decide which parts are cut; clipping
  // is off for the marker and back on for what follows.
  if (clip_plane_on) glDisable(GL_CLIP_PLANE0);
  glPushMatrix();
  glTranslated(clip_plane_point.x, clip_plane_point.y, clip_plane_point.z);
  glMultMatrixd(clip_plane_frame.data());
  draw_square_grid(colour, colour, 19, 0, par::grsize);
  glPopMatrix();
  if (clip_plane_on) glEnable(GL_CLIP_PLANE0);
}

void begin_scene_clipping() {
  if (!clip_plane_on || !graphics_on) return;
  // The frame's model transform is in force here: handing the plane over again keeps it on
  // the object whatever changed the view since (a command, a preset, a camera flight).
  glClipPlane(GL_CLIP_PLANE0, clip_plane_equation);
  glEnable(GL_CLIP_PLANE0);
}

void end_scene_clipping() {
  // Disabled whatever clip_plane_on says, so a plane switched off during a frame does not stay
  // enabled in GL.
  if (graphics_on) glDisable(GL_CLIP_PLANE0);
}

namespace {
void clipplane_command(CommandArgs& a) {
  static const char* const forms = "clipplane [on | off | toggle | reset | flip | random | normal X Y Z | point X Y Z]";
  const std::string& option = a.words[1];
  const bool numbers = a.argc >= 1 && (match_option(option, "normal") || match_option(option, "point"));
  if (numbers) {
    // Argument 0 is the option word, so the coordinates are arguments 1 to 3. The value read here
    // serves as a check; the numbers passed on come from a.doubles.
    for (int k = 1; k < a.argc && k <= 3; ++k) {
      double v = 0;
      if (!real_argument(a, k, "a coordinate", &v)) return;
    }
  }
  if (!no_more_arguments(a, numbers ? 4 : 1, forms)) return;
  set_clip_plane(a.words[1], a.argc, a.doubles[1], a.doubles[2], a.doubles[3]);
}
}  // namespace

void register_clip_plane_commands() {
  register_command("clipplane,clip", clipplane_command);
  add_reset_step(ResetPlace::kGlState, [] {
    clip_plane_on = 0;
    clip_plane_hover = 0;
  });
}
