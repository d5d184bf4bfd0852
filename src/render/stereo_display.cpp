/*
 * Computes a camera for each eye and draws the scene twice per frame, once for the left eye and
 * once for the right. compute_stereo_camera fills stereo_camera from the window size and viewer
 * position, stereo_eye_matrices derives one eye's matrices from it, and set_stereo_frustum loads
 * them and records them for picking. The two frame functions differ in how they keep the eyes
 * apart: by back buffer or colour mask in one, by viewport in the other. Since stereo overwrites
 * the shared projection and camera, the mono pair is saved and restored around it.
 */
#include "render/stereo_display.h"

#include <GL/freeglut.h>

#include <cmath>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/camera.h"
#include "render/materials.h"
#include "render/motion_trails.h"
#include "render/view_display.h"
#include "render/window_table.h"

StereoCamera stereo_camera;
double eye_spacing_cm = 3.0;
Vec3 viewer_position_cm{0, 0, 68};
int stereo_frustums_on = 1;
unsigned char anaglyph_masks[2][3] = {{1, 0, 0}, {0, 1, 1}};
int stereo_capture_done = 0;
StereoFrustum stereo_frustum;

namespace {
constexpr double kPixelsPerInch = 92.0;
constexpr double kCmPerInch = 2.54;

// One saved copy of the projection, its kind and the camera; identity matrices until
// save_mono_camera runs.
struct MonoCamera {
  Mat4 camera = mat_identity();
  Mat4 projection = mat_identity();
  int kind = 0;
};
MonoCamera saved_mono;

double length(const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The frame's clear, as the mono view clears.
void clear_stereo_buffers() {
  // The forced full clear is used up by one call. Otherwise clear_mask decides, and a zero mask
  // leaves the earlier picture standing.
  if (force_full_clear) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    force_full_clear = 0;
  } else if (clear_mask) {
    glClear(clear_mask);
  }
}

void set_eye_mask(int eye) {
  const unsigned char* m = anaglyph_masks[eye];
  // Alpha is written for both eyes; only red, green and blue separate them.
  glColorMask(m[0] ? GL_TRUE : GL_FALSE, m[1] ? GL_TRUE : GL_FALSE, m[2] ? GL_TRUE : GL_FALSE, GL_TRUE);
}

void print_stereo_camera() {
  const StereoCamera& s = stereo_camera;
  print_message(format_text("Eye: %.3f %.3f %.3f\n", s.eye.x, s.eye.y, s.eye.z));
  print_message(format_text("Dir: %.3f %.3f %.3f\n", s.dir.x, s.dir.y, s.dir.z));
  print_message(format_text("Up:  %.3f %.3f %.3f\n", s.up.x, s.up.y, s.up.z));
}

// Nine numbers set the camera; any other count only prints it and redraws.
void aa_command(CommandArgs& a) {
  if (a.argc == 9 && !number_arguments(a, 0, "aa EX EY EZ DX DY DZ UX UY UZ")) return;
  if (a.argc == 9) {
    const Vec3 eye{a.doubles[0], a.doubles[1], a.doubles[2]};
    const Vec3 dir{a.doubles[3], a.doubles[4], a.doubles[5]};
    const Vec3 up{a.doubles[6], a.doubles[7], a.doubles[8]};
    Vec3 side;
    compute_cross_product(side, dir, up);
    // A zero direction or an up along it gives no camera frame: nothing to normalise.
    if (length(dir) == 0 || length(up) == 0 || length(side) < 1e-9 * length(dir) * length(up)) {
      complain("!the direction and the up vector must be non-zero and not parallel");
    } else {
      set_stereo_camera(eye, dir, up);
    }
  }
  print_stereo_camera();
  redisplay_view();
}

void reset_stereo_camera() {
  if (!keep_view_on_reset) recompute_stereo_camera();
}
}  // namespace

bool stereo_view_active() { return quad_stereo || sidebyside_stereo || anaglyph_on; }

void compute_stereo_camera(int w, int h) {
  // Each eye sees half the window, so the physical screen is half as wide.
  if (sidebyside_stereo) w /= 2;
  const double s = kStereoUnitsPerCm;
  // 920 pixels are 10 inches or 25.4 cm, which is 10.31 view units, so half.x below is 5.157.
  const double width_cm = w / kPixelsPerInch * kCmPerInch, height_cm = h / kPixelsPerInch * kCmPerInch;
  StereoCamera& c = stereo_camera;
  c.up = {0, 1, 0};
  c.dir = {0, 0, -1};
  c.eye = {viewer_position_cm.x * s, viewer_position_cm.y * s, viewer_position_cm.z * s};
  // The screen is centred on the origin, so seen from the eye its centre is -eye. The default
  // viewer gives z = -27.61 and a near plane at 5.523.
  const Vec3 centre{-c.eye.x, -c.eye.y, -c.eye.z};
  const Vec3 half{width_cm * s / 2, height_cm * s / 2, 0};
  c.lower_left = {centre.x - half.x, centre.y - half.y, centre.z};
  c.upper_right = {centre.x + half.x, centre.y + half.y, centre.z};
  c.zfar = 1022;
  c.znear = length(centre) * 0.2;
  c.half_offset = {eye_spacing_cm * s * 0.5, 0, 0};
  c.separation = eye_spacing_cm * s;
  // New geometry makes the recorded picking matrices outdated; the next stereo frame takes them
  // again.
  stereo_capture_done = 0;
}

void recompute_stereo_camera() {
  int w = 0, h = 0;
  view_window_size(&w, &h);
  compute_stereo_camera(w, h);
}

// The recomputation also replaces an eye, direction and up vector set through aa.
void set_eye_spacing(double cm) {
  eye_spacing_cm = cm;
  recompute_stereo_camera();
}

// Screen corners, separation and near and far distances stay as they were. Both vectors must be
// non-zero and not parallel, which aa_command checks first.
void set_stereo_camera(const Vec3& eye, const Vec3& dir, const Vec3& up) {
  StereoCamera& c = stereo_camera;
  c.eye = eye;
  normalize_vector(c.dir, dir);
  normalize_vector(c.up, up);
  stereo_capture_done = 0;
}

void stereo_eye_matrices(int k, Mat4& projection, Mat4& modelview) {
  const StereoCamera& c = stereo_camera;
  Vec3 r;
  compute_cross_product(r, c.dir, c.up);
  // dir and up need not be perpendicular, so their cross product can be shorter than 1 and is
  // normalised before it is scaled to half the separation.
  normalize_vector(r, r);
  mult_vector(r, r, c.separation / 2);
  Vec3 eye, a, b;
  // The eye moves one way and the screen corners, which are relative to it, move the other, so
  // both eyes look through the same rectangle.
  if (k == 1) {
    add_vector(eye, c.eye, r);
    subtract_vector(a, c.upper_right, c.half_offset);
    subtract_vector(b, c.lower_left, c.half_offset);
  } else {
    subtract_vector(eye, c.eye, r);
    add_vector(a, c.upper_right, c.half_offset);
    add_vector(b, c.lower_left, c.half_offset);
  }
  StereoFrustum& f = stereo_frustum;
  // Similar triangles bring the corners to the near plane. With a 920 pixel width and default
  // spacing the right eye gets left = -1.153 and right = 0.910; the left eye gets the mirror
  // image.
  f.left = -b.x * c.znear / b.z;
  f.right = -a.x * c.znear / a.z;
  f.bottom = -b.y * c.znear / b.z;
  f.top = -a.y * c.znear / a.z;
  f.znear = c.znear;
  f.zfar = c.zfar;
  // glFrustum's matrix, column-major.
  projection = Mat4{};
  projection[0] = 2 * f.znear / (f.right - f.left);
  projection[5] = 2 * f.znear / (f.top - f.bottom);
  projection[8] = (f.right + f.left) / (f.right - f.left);
  projection[9] = (f.top + f.bottom) / (f.top - f.bottom);
  projection[10] = -(f.zfar + f.znear) / (f.zfar - f.znear);
  projection[11] = -1;
  projection[14] = -2 * f.zfar * f.znear / (f.zfar - f.znear);
  // Both eyes look along the same direction, not towards a common point; the skewed frustum alone
  // makes their views meet at the screen.
  const double centre[3] = {eye.x + c.dir.x, eye.y + c.dir.y, eye.z + c.dir.z};
  modelview = mat_identity();
  mat_lookat(modelview, eye.data(), centre, c.up.data());
}

// Call this before the first stereo frame, since set_stereo_frustum overwrites all three values.
void save_mono_camera() {
  saved_mono = {camera_matrix, projection_matrix, projection_kind};
}

void restore_mono_camera() {
  camera_matrix = saved_mono.camera;
  projection_kind = saved_mono.kind;
  load_projection(saved_mono.projection);
  if (graphics_on && make_view_current()) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(camera_matrix.data());
  }
  pick_matrices_stale = 1;
}

void set_stereo_frustum(int k) {
  Mat4 projection, modelview;
  stereo_eye_matrices(k, projection, modelview);
  projection_kind = 2;
  // The left eye is recorded first but leaves the flag at 0, so the right eye replaces it and
  // closes the recording until the camera changes.
  if (!stereo_capture_done) {
    // Picking in stereo uses the right eye.
    projection_matrix = projection;
    camera_matrix = modelview;
    pick_matrices_stale = 1;
    if (k == 1) stereo_capture_done = 1;
  }
  if (!graphics_on) return;
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixd(projection.data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixd(modelview.data());
}

bool draw_stereo_view_frame() {
  if (!begin_view_frame()) return false;
  set_clear_colour_packed(par::background | 0xFF000000u);
  frame_locdirty |= par::locdirty;
  const bool quad = quad_stereo != 0;
  if (quad) {
    glDrawBuffer(GL_BACK_LEFT);
    clear_stereo_buffers();
  } else {
    // The clear comes before the eye mask because glColorMask also limits glClear; all channels
    // must start from the background.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    call_material(0);
    set_eye_mask(0);
  }
  if (stereo_frustums_on) set_stereo_frustum(0);
  draw_view_scene_pass();
  if (quad) {
    glDrawBuffer(GL_BACK_RIGHT);
    clear_stereo_buffers();
  } else {
    call_material(9);
    // Only depth is cleared, so the left eye's colours remain while its depths cannot hide parts
    // of the right eye's view.
    glClear(GL_DEPTH_BUFFER_BIT);
    set_eye_mask(1);
  }
  if (stereo_frustums_on) set_stereo_frustum(1);
  draw_view_scene_pass();
  if (quad)
    glDrawBuffer(GL_BACK);
  else
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  return true;
}

bool draw_side_by_side_frame() {
  if (!begin_view_frame()) return false;
  WindowRecord& v = window_table[0];
  set_clear_colour_packed(par::background | 0xFF000000u);
  frame_locdirty |= par::locdirty;
  int half = v.viewport_width;
  if (sidebyside_stereo) {
    // An odd width loses a column: 801 gives two halves of 400, and the last column shows only the
    // background.
    half = v.width / 2;
    v.viewport_width = half;
  }
  const int h = v.height;
  // The clear covers the whole window: both halves are drawn afresh.
  glViewport(0, 0, v.width, h);
  clear_stereo_buffers();
  glViewport(0, 0, half, h);
  if (stereo_frustums_on) set_stereo_frustum(0);
  draw_view_scene_pass();
  glViewport(half, 0, half, h);
  if (stereo_frustums_on) set_stereo_frustum(1);
  draw_view_scene_pass();
  // The left half's viewport is put back before the trails are accumulated.
  glViewport(0, 0, half, h);
  if (trails_on) accumulate_view_frame();
  return true;
}

void register_stereo_commands() {
  register_command("aa", aa_command);
  add_reset_step(ResetPlace::kView, reset_stereo_camera);
}
