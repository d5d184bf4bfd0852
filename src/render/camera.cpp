/*
 * Keeps the camera and projection matrices, sets them from commands and from the camera
 * parameters, and converts points between the scene and the window. Look-at changes end in
 * load_camera and projection changes in load_projection; both store the matrix first and pass it
 * to GL only when a window can be made current. The link's own movement is kept apart in
 * model_transform, and refresh_pick_matrices joins it to the camera before a point is projected or
 * unprojected. Changes to the matrices mark pick_matrices_stale, and par::dirty asks for a new
 * frame.
 */
#include "render/camera.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/blinking.h"
#include "render/camera_flight.h"
#include "render/projection_directions.h"
#include "render/view_display.h"
#include "render/view_rotation.h"
#include "render/view_stack.h"
#include "render/window_table.h"

Mat4 camera_matrix = mat_identity();
Mat4 projection_matrix = mat_identity();
Mat4 pick_modelview_matrix = mat_identity();
int pick_viewport[4] = {0, 0, 800, 800};
// 0 is up to date, 1 is out of date, and 2 says that the last frame used a modelview of its own,
// which refresh_pick_matrices then reads from GL.
int pick_matrices_stale = 1;
int projection_mode = 2;
double viewport_rotation = 0;
// Field of view, near and far plane of the last perspective that was accepted; they stand in for
// values left out or given as `-'. The -1 means that there is none yet.
double perspective_kept[3] = {-1, -1, -1};
double perspective_near_far[2] = {1, 28};
int projection_kind = 0;
// Half width, half height and half depth of the last orthographic box, before pixel_aspect is
// applied.
double ortho_half_extents[3] = {4, 4, 22};
int camera_panel_projection = 2;
int camera_coupling = 2;
void (*camera_panel_enable_hook)(int enabled) = nullptr;
// The pair that the coupling of field of view and distance starts from; apply_camera_settings
// renews both together.
double camera_last_fov = 60, camera_last_distance = 8;
double nonprop_scale[3] = {1, 1, 1};
double pixel_aspect[2] = {1, 1};

namespace {
// The stereo displays load each eye's frustum themselves.
bool stereo_projection_active() { return quad_stereo || anaglyph_on || sidebyside_stereo; }

// Loads the camera as GL's modelview: the display callback pushes its transform on it.
void load_camera(const Mat4& m) {
  // Stored even without a window, so that projecting points works from the same matrix.
  camera_matrix = m;
  if (graphics_on && make_view_current()) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(camera_matrix.data());
  }
  par::dirty = 1;
}

// Compares the length of the cross product with a fixed bound and does not normalise, so a zero
// vector counts as parallel to everything. This is how a zero up vector gets refused.
bool parallel(const double a[3], const double b[3]) {
  double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) < 1e-5;
}

// The look-at from eye to centre with the given up vector, after the checks every caller makes.
bool apply_lookat(const double eye[3], const double centre[3], const double up[3]) {
  double d[3] = {eye[0] - centre[0], eye[1] - centre[1], eye[2] - centre[2]};
  if (d[0] == 0 && d[1] == 0 && d[2] == 0) {
    complain("!View point and eye point can't coincide.");
    return false;
  }
  if (parallel(up, d)) {
    complain("!up vector can't be parallel to viewing direction");
    return false;
  }
  Mat4 m;
  // mat_lookat has a test of its own; the camera stays as it was if that fails.
  if (!mat_lookat(m, eye, centre, up)) {
    complain("!up vector can't be parallel to viewing direction");
    return false;
  }
  load_camera(m);
  pick_matrices_stale = 1;
  return true;
}

void print_lookat_usage() {
  for (const char* line :
       {"Usage:\n", "  lookat EYE_x EYE_y EYE_z CEN_X CEN_Y CEN_Z UP_X UP_Y UP_Z\n", "  EYE is the position of the camera,\n",
        "  CEN is the point the camera is centred on,\n", "  UP is the direction of the up vector (can't be parallel\n",
        "  to the vector EYE - CEN)\n"})
    print_message(line);
}

void lookat_command(CommandArgs& a) {
  double v[9];
  for (int k = 0; k < 9; ++k) v[k] = a.doubles[static_cast<std::size_t>(k)];
  // Only a full set of nine is checked for numbers. Any other count goes on to
  // set_camera_lookat_up, which prints the usage and ignores the values.
  if (a.argc == 9 && !number_arguments(a, 0, "lookat EYE_x EYE_y EYE_z CEN_X CEN_Y CEN_Z UP_X UP_Y UP_Z")) return;
  set_camera_lookat_up(a.argc, v);
}

void eye_command(CommandArgs& a) {
  // Each call starts from these defaults and not from the present camera: `eye at 0 0 12' also
  // puts the centre back at the origin and up back to y.
  double eye[3] = {0, 0, 8}, centre[3] = {0, 0, 0}, up[3] = {0, 1, 0}, dir[3] = {0, 0, 1};
  double distance = 8;
  bool from = false;
  // Without arguments the usage is printed and the code runs on, so the default view is applied as
  // well.
  if (a.argc == 0) {
    for (const char* line : {"Usage:\n", "  eye at XE YE ZE lookat XL YL ZL up XU YU ZU\n",
                             "  eye at XE YE ZE lookat XL YL ZL up x|y|z|X|Y|Z  (uppercase for negative axis)\n",
                             "  replace XE YE ZY XL YL ZL XU YU ZU with numbers,\n",
                             "  whereas x y z X Y Z are literals\n", "  more options are available\n"})
      print_message(line);
  }
  // Takes the position of a word; the number of word k is in doubles[k - 1].
  auto number = [&](int k) { return a.doubles[static_cast<std::size_t>(k - 1)]; };
  // The numbers after keyword k: each word given is named when it is no number before a
  // keyword short of words is refused (so `eye a b c', read as at, names the b).
  auto need = [&](int k, int n) {
    for (int q = k + 1; q <= k + n && q <= a.argc; ++q)
      if (!is_number_kind(a.kinds[static_cast<std::size_t>(q - 1)])) {
        complain_with_string("!bad number `%s'", a.words[static_cast<std::size_t>(q)].c_str());
        return false;
      }
    if (k + n > a.argc) {
      complain("!too few arguments");
      return false;
    }
    return true;
  };
  // Each branch moves k over the words it used, and ++k then reaches the next keyword. In `eye at
  // 1 2 3 up z', k goes from 1 to 4, then to 5 for `up', whose axis is word 6.
  for (int k = 1; k <= a.argc; ++k) {
    const std::string& w = a.words[static_cast<std::size_t>(k)];
    if (match_option(w, "at") || match_option(w, "position")) {
      if (!need(k, 3)) return;
      for (int q = 0; q < 3; ++q) eye[q] = number(k + 1 + q);
      // The later of `at' and `from' or `distance' decides where the eye goes.
      from = false;
      k += 3;
    } else if (match_option(w, "centre") || match_option(w, "center") || match_option(w, "lookat")) {
      if (!need(k, 3)) return;
      for (int q = 0; q < 3; ++q) centre[q] = number(k + 1 + q);
      k += 3;
    } else if (match_option(w, "from")) {
      if (!need(k, 3)) return;
      double v[3] = {number(k + 1), number(k + 2), number(k + 3)};
      double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      if (n == 0) {
        complain("!null vector specified for view direction!");
        return;
      }
      // Scaled to unit length so that the distance alone says how far away the eye is.
      for (int q = 0; q < 3; ++q) dir[q] = v[q] / n;
      from = true;
      k += 3;
    } else if (match_option(w, "distance")) {
      if (!need(k, 1) || !positive_real(a, k, "a distance", &distance)) return;
      // A distance by itself is enough: with the default direction `eye distance 5' puts the eye
      // at 0 0 5.
      from = true;
      k += 1;
    } else if (match_option(w, "up")) {
      if (k + 1 > a.argc) {
        complain("!too few arguments");
        return;
      }
      const std::string& u = a.words[static_cast<std::size_t>(k + 1)];
      // The character functions need a value in the range of unsigned char; a plain char may be
      // negative.
      unsigned char c = static_cast<unsigned char>(u[0]);
      if (std::isalpha(c)) {
        // The letter's offset from x is the axis index, and its case gives the sign: `Z' becomes
        // axis 2 with -1, so up is 0 0 -1.
        int axis = std::tolower(c) - 'x';
        if (axis < 0 || axis > 2) {
          complain(format_text(
              "!unknown option `%c', should be one of: x y z X Y Z (use upper case for negative axis)", c));
          return;
        }
        up[0] = up[1] = up[2] = 0;
        up[axis] = std::isupper(c) ? -1 : 1;
        k += 1;
      } else {
        if (!need(k, 3)) return;
        for (int q = 0; q < 3; ++q) up[q] = number(k + 1 + q);
        k += 3;
      }
    } else {
      complain_with_string("!unknown keyword `%s'", w.c_str());
      return;
    }
  }
  // Applied after the loop so that `from' and `distance' may come in either order: `from 0 3 4
  // distance 10' has the direction 0 0.6 0.8 and gives the eye 0 6 8.
  if (from)
    for (int q = 0; q < 3; ++q) eye[q] = dir[q] * distance;
  if (par::Debug || a.argc == 0)
    print_message(format_text("current setting:\n  eye at %.1f %.1f %.1f lookat %.1f %.1f %.1f up %.1f %.1f %.1f\n",
                              eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]));
  apply_lookat(eye, centre, up);
}

constexpr const char* kPerspectiveForms = "perspective [FOV|- [ZNEAR|- [ZFAR|-]]], perspective rotate ANGLE";

void perspective_command(CommandArgs& a) {
  if (a.argc >= 1 && match_option(a.words[1], "rotate")) {
    double angle = 0;
    if (!real_argument(a, 1, "an angle in degrees", &angle) || !no_more_arguments(a, 2, kPerspectiveForms)) return;
  } else {
    if (!no_more_arguments(a, 3, kPerspectiveForms)) return;
    for (int k = 1; k <= a.argc; ++k) {
      const std::string& w = a.words[static_cast<std::size_t>(k)];
      if (w != "-" && !is_number_kind(a.kinds[static_cast<std::size_t>(k - 1)])) {
        complain_with_string("!bad number `%s'", w.c_str());
        return;
      }
    }
    // Ten times a field of view is read as tenths of a degree; more than that is none.
    if (a.argc >= 1 && a.words[1] != "-" && a.doubles[0] > 1800) {
      complain(format_text("!`%s' is not a field of view from 0 to 180 degrees", a.words[1].c_str()));
      return;
    }
    // The near plane lies in front of the eye: at it or behind it there is no perspective.
    if (a.argc >= 2 && a.words[2] != "-" && !(a.doubles[1] > 0)) {
      complain(format_text("!`%s' is not a near plane distance above 0", a.words[2].c_str()));
      return;
    }
  }
  // For `rotate' the angle is the second argument, so it reaches set_perspective in the place of
  // znear.
  set_perspective(1, a.argc, a.words[1], a.words[2], a.words[3], a.doubles[0], a.doubles[1], a.doubles[2]);
}

void orthographic_command(CommandArgs& a) {
  // Zero gets through this loop; set_orthographic refuses it, since it also has to check the
  // extents it works out itself.
  for (int k = 0; k < a.argc && k < 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (!is_number_kind(a.kinds[i])) {
      complain_with_string("!bad number `%s'", a.words[i + 1].c_str());
      return;
    }
    // A negative half extent would mirror the view.
    if (a.doubles[i] < 0) {
      complain(format_text("!`%s' is not a half extent of the box above 0", a.words[i + 1].c_str()));
      return;
    }
  }
  if (!no_more_arguments(a, 3, "orthographic [X [Y [Z]]]")) return;
  set_orthographic(a.argc, a.doubles[0], a.doubles[1], a.doubles[2]);
}

bool window_point(const CommandArgs& a, const char* usage, double point[3]) {
  Vec3 p;
  // The point is written only when all the checks have passed; both callers return without output
  // otherwise.
  if (!point_argument(a, 0, "a coordinate", &p) || !no_more_arguments(a, 3, usage)) return false;
  point[0] = p.x, point[1] = p.y, point[2] = p.z;
  return true;
}

void vpproject_command(CommandArgs& a) {
  double in[3], out[3];
  if (!window_point(a, "vpproject X Y Z", in)) return;
  project_to_window(out, in);
  print_message(format_text("%f %f %f\n", out[0], out[1], out[2]));
}

void vpunproject_command(CommandArgs& a) {
  double in[3], out[3];
  if (!window_point(a, "vpunproject X Y Z", in)) return;
  unproject_from_window(out, in);
  print_message(format_text("%f %f %f\n", out[0], out[1], out[2]));
}
}  // namespace

Mat4 model_transform() {
  double s = par::vscale;
  // A point is scaled first, then turned by view_matrix and moved last, so the translation is not
  // affected by vscale or by the rotation. Another order would change what the translation
  // parameters mean.
  Mat4 m = mat_multiply(mat_translation(par::trx, par::try_, par::trz), view_matrix);
  return mat_multiply(m, mat_scaling(nonprop_scale[0] * s, nonprop_scale[1] * s, nonprop_scale[2] * s));
}

// The first argument is not used. With use_given 0 the eye sits on the z axis at par::v_dist and
// looks at the origin.
void set_camera_lookat(int, int use_given, double ex, double ey, double ez, double cx, double cy, double cz) {
  double eye[3] = {0, 0, par::v_dist}, centre[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  if (use_given) {
    eye[0] = ex;
    eye[1] = ey;
    eye[2] = ez;
    centre[0] = cx;
    centre[1] = cy;
    centre[2] = cz;
  }
  pick_matrices_stale = 1;
  if (eye[0] == centre[0] && eye[1] == centre[1] && eye[2] == centre[2]) {
    complain("!View point and eye point can't coincide.");
    return;
  }
  // Only the z coordinate is taken over as the distance: an eye at 3 0 4 leaves 4 here, not 5.
  par::v_dist = eye[2];
  Mat4 m;
  // An eye straight above or below the centre has no y-up look-at; keep z as up there.
  if (!mat_lookat(m, eye, centre, up)) {
    double zup[3] = {0, 0, 1};
    if (!mat_lookat(m, eye, centre, zup)) return;
  }
  load_camera(m);
}

void set_camera_lookat_up(int count, const double v[9]) {
  if (count != 9) {
    print_lookat_usage();
    return;
  }
  // The nine numbers are eye, centre and up, three each.
  apply_lookat(v, v + 3, v + 6);
}

void load_projection(const Mat4& projection) {
  projection_matrix = projection;
  pick_matrices_stale = 1;
  if (graphics_on && make_view_current()) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection_matrix.data());
    // GL is left in modelview mode because the display callback pushes its transform on that
    // stack.
    glMatrixMode(GL_MODELVIEW);
  }
}

// nvalues says how many of the three numbers count; a word `-' also turns its number into the kept
// one. remember makes the field of view the new starting value for the coupling. While a stereo
// display is on, the call does nothing.
void set_perspective(int remember, int nvalues, const std::string& w1, const std::string& w2, const std::string& w3,
                     double fov, double znear, double zfar) {
  if (stereo_projection_active()) return;
  pick_matrices_stale = 1;
  camera_panel_projection = 2;
  make_view_current();
  if (match_option(w1, "rotate")) {
    // The angle arrives in znear. It is only stored here and enters the matrix when a perspective
    // is next loaded.
    viewport_rotation = znear;
    print_message(format_text("viewport rotation set to %.2f degrees\n", viewport_rotation));
    return;
  }
  projection_mode = 2;
  double values[3] = {fov, znear, zfar};
  const std::string* words[3] = {&w1, &w2, &w3};
  // `perspective - 2' has two values: the field of view is the kept one, the near plane is 2 and
  // the far plane is kept as well.
  for (int k = 0; k < 3; ++k)
    if (*words[k] == "-" || nvalues < k + 1) values[k] = perspective_kept[k];
  fov = values[0];
  znear = values[1];
  zfar = values[2];
  // Tenths of a degree are accepted too: 600 is read as 60.
  if (fov > 180) {
    complain("`perspective' command now takes angle               in degrees, dividing angle by 10");
    fov /= 10;
  }
  if (fov <= 0 || fov >= 180) {
    complain_with_double("!bad value (%f) for the field of view", fov);
    return;
  }
  par::fov = fov;
  // A near plane at or behind the eye ends the call without a message, and the loaded projection
  // stays.
  if (znear <= 0) return;
  // A far plane at the near plane would make the projection singular: keep the last one.
  if (zfar <= znear) {
    complain_with_double("!far clipping plane must lie beyond the near plane (%f)", znear);
    return;
  }
  // Width over height of the picture, corrected for pixels that are not square.
  double ratio = view_aspect * par::aspect * pixel_aspect[0] / pixel_aspect[1];
  Mat4 p = mat_identity();
  if (viewport_rotation != 0) p = mat_rotation(viewport_rotation, 0, 0, 1);
  // The rotation stands to the left of the perspective, so it turns the finished picture and not
  // the scene in front of the camera.
  p = mat_multiply(p, mat_perspective(fov * pixel_aspect[1], ratio, znear, zfar));
  load_projection(p);
  perspective_near_far[0] = znear;
  perspective_near_far[1] = zfar;
  projection_kind = 0;
  par::dirty = 1;
  // Kept only now that all values have been accepted, so a refused call cannot spoil what `-' and
  // reapply_projection fall back on.
  perspective_kept[0] = fov;
  perspective_kept[1] = znear;
  perspective_kept[2] = zfar;
  if (par::verbose >= 3)
    print_message(format_text("using `perspective (%d, %f, %f, %f)'\n", static_cast<int>(std::lround(fov * 10)), ratio,
                              znear, zfar));
  // apply_camera_settings passes 0 because it records the field of view and the distance together
  // at its end.
  if (remember) camera_last_fov = fov;
  if (camera_panel_enable_hook) camera_panel_enable_hook(1);
}

// The values are half extents around the origin of the camera. Missing ones are filled in below,
// with the width taken from the window's shape so that the link is not stretched.
void set_orthographic(int nvalues, double x, double y, double z) {
  if (stereo_projection_active()) return;
  make_view_current();
  camera_panel_projection = 1;
  int w, h;
  view_window_size(&w, &h);
  if (nvalues <= 0) {
    // In a window of 800 by 400 the half height 4 gives a half width of 8.
    y = 4;
    x = y * w / h;
    z = 22;
  } else if (nvalues == 1) {
    // A single value is the half height, although it arrives in x; the width follows from it.
    y = x;
    x = y * w / h;
    z = 22;
  } else if (nvalues == 2) {
    z = 22;
  }
  double px = pixel_aspect[0], py = pixel_aspect[1];
  if (par::verbose >= 2) {
    print_message("setting to orthographic projection\n");
    print_message(format_text("clipping planes x = (%f, %f), y = (%f, %f), z = (%f, %f)\n", -x * px, x * px, -y * py,
                              y * py, -z, z));
  }
  // A box without extent in some direction would make the projection singular.
  if (x == 0 || y == 0 || z == 0) {
    complain("!orthographic box needs non-zero extents");
    return;
  }
  projection_mode = 1;
  // pixel_aspect goes into the matrix only; ortho_half_extents keeps the plain values, which
  // fit_view_to_link reads.
  load_projection(mat_ortho(-x * px, x * px, -y * py, y * py, -z, z));
  projection_kind = 1;
  ortho_half_extents[0] = x;
  ortho_half_extents[1] = y;
  ortho_half_extents[2] = z;
  if (camera_panel_enable_hook) camera_panel_enable_hook(0);
  pick_matrices_stale = 1;
  par::dirty = 1;
}

// Puts par::fov and par::v_dist into effect, with the eye on the z axis looking at the origin; a
// camera placed by `lookat' or `eye' is replaced.
void apply_camera_settings(int post_redraw) {
  // The clipping planes lie 7 in front of and 7 behind the origin: a distance of 8 gives 1 and 15.
  set_perspective(0, 3, "", "", "", par::fov, par::v_dist - 7, par::v_dist + 7);
  if (par::v_dist == 0) {
    complain("!View point and eye point can't coincide.");
  } else {
    set_camera_lookat(0, 1, 0, 0, par::v_dist, 0, 0, 0);
  }
  pick_matrices_stale = 1;
  if (post_redraw) {
    par::dirty = 1;
    request_view_redisplay();
  }
  // Recorded after the change, so that the next coupled change starts from the values in use,
  // including one that was clamped.
  camera_last_fov = par::fov;
  camera_last_distance = par::v_dist;
}

// From 60 degrees at distance 8 the product is 480, so a change to 40 degrees moves the camera to
// 12, within the distance limits. par::fov must already hold the new value.
void camera_fov_changed() {
  // Coupled, the distance follows so that fov x distance, the knot's apparent size, stays.
  if (camera_coupling == 2 && par::fov > 0)
    par::v_dist = std::clamp(camera_last_distance * camera_last_fov / par::fov, kCameraMinDistance, kCameraMaxDistance);
  apply_camera_settings(1);
}

// The reverse case: from 60 degrees at distance 8, a move to 16 gives 480 / 16 = 30 degrees,
// within the limits for the field of view.
void camera_distance_changed() {
  if (camera_coupling == 2 && par::v_dist > 0)
    par::fov = std::clamp(camera_last_fov * camera_last_distance / par::v_dist, kCameraMinFov, kCameraMaxFov);
  apply_camera_settings(1);
}

void reapply_projection() {
  // No values are passed, so a perspective is rebuilt from the kept ones with the present aspect.
  // The orthographic box is worked out again from the window's shape, with half height 4 and half
  // depth 22.
  if (projection_mode == 2)
    set_perspective(1, 0, "", "", "", 0, 0, 0);
  else
    set_orthographic(0, 0, 0, 0);
}

void init_camera() {
  camera_last_fov = par::fov;
  camera_last_distance = par::v_dist;
  // All three values are given, as nothing has been kept yet; later calls can then leave some out.
  // At a distance of 8 the planes are 1 and 28.
  set_perspective(1, 3, "", "", "", par::fov, par::v_dist - 7, par::v_dist + 20);
  set_camera_lookat(0, 0, 0, 0, 0, 0, 0, 0);
}

// Changes par::vscale when a link would appear far too small or too large, judged by a sphere
// around the origin that holds all beads and their thickness.
void fit_view_to_link() {
  if (!graphics_on || bead_count < 1 || quad_stereo || anaglyph_on || sidebyside_stereo) return;
  double radius = 0;
  for (int i = 0; i < bead_count; ++i) {
    const Vec3& p = bead_positions[i];
    radius = std::max(radius, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
  }
  radius += std::max({par::sradius, par::cradius, par::bradius, 0.0});
  if (!std::isfinite(radius) || radius <= 0) return;
  double half = 0;
  if (projection_mode == 2) {
    // fov is the full angle in degrees, so pi / 360 gives half of it in radians. At 60 degrees and
    // distance 8 the visible half height at the origin is 8 x 0.577, about 4.62.
    const double tangent = std::tan(par::fov * M_PI / 360.0);
    // In a window narrower than it is high the width is the limit, hence the smaller of 1 and the
    // aspect.
    half = par::v_dist * tangent * std::min(1.0, view_aspect > 0 ? view_aspect * par::aspect : 1.0);
  } else {
    half = std::min(ortho_half_extents[0], ortho_half_extents[1]);
  }
  // The largest axis scale counts, whatever its sign; the 1e-9 keeps the factor from becoming zero
  // when all three are.
  const double scale = par::vscale * std::max({std::fabs(nonprop_scale[0]), std::fabs(nonprop_scale[1]),
                                               std::fabs(nonprop_scale[2]), 1e-9});
  if (!(half > 0) || !std::isfinite(half)) return;
  const double shown = radius * scale / half;
  // A link filling 30 to 95 percent of the half extent keeps its scale, so small changes do not
  // make the view jump.
  if (shown >= 0.3 && shown <= 0.95) return;
  // Brings the link to 75 percent: if it reached twice the half extent, vscale is multiplied by
  // 0.375.
  par::vscale *= 0.75 / shown;
  pick_matrices_stale = 1;
  par::dirty = 1;
  if (par::verbose >= 2) print_message(format_text("view scale fitted to the new link: vscale = %g\n", par::vscale));
}

void refresh_pick_matrices() {
  // The translation and scale are plain parameters that an assignment changes without
  // marking anything stale, so the pick modelview is rebuilt on every refresh: a few matrix
  // products, and a pick can never use an old transform. Only a frame drawn with a
  // modelview of its own (stale 2) is taken from GL as it is.
  if (pick_matrices_stale == 2 && graphics_on && make_view_current())
    glGetDoublev(GL_MODELVIEW_MATRIX, pick_modelview_matrix.data());
  else if (fly_active)
    // A flight places the camera alone, as the frame is drawn.
    pick_modelview_matrix = camera_matrix;
  else
    pick_modelview_matrix = mat_multiply(camera_matrix, model_transform());
  // Read again on each refresh, because the window may have changed its size since the last one.
  int w, h;
  view_window_size(&w, &h);
  pick_viewport[0] = 0;
  pick_viewport[1] = 0;
  pick_viewport[2] = w;
  pick_viewport[3] = h;
  // This clears a 2 as well, so GL's modelview is taken once for each time a frame marks it.
  pick_matrices_stale = 0;
}

void project_to_window(double window[3], const double object[3]) {
  refresh_pick_matrices();
  // A point that cannot be projected comes back as 0 0 0, so callers get defined numbers but no
  // sign of the failure.
  if (!project_point(window, object, pick_modelview_matrix, projection_matrix, pick_viewport))
    window[0] = window[1] = window[2] = 0;
}

void unproject_from_window(double object[3], const double window[3]) {
  refresh_pick_matrices();
  if (!unproject_point(object, window, pick_modelview_matrix, projection_matrix, pick_viewport))
    object[0] = object[1] = object[2] = 0;
}

void unproject_to_camera_space(double out[3], const double window[3]) {
  refresh_pick_matrices();
  bool stereo = anaglyph_on || quad_stereo || sidebyside_stereo;
  // The matrix leaves out model_transform, so outside stereo the result is in the coordinates in
  // which the link is moved and turned, not in those of its beads.
  const Mat4& mv = stereo ? home_view_matrix : camera_matrix;
  const Mat4& pr = stereo ? home_view_matrix : projection_matrix;
  if (!unproject_point(out, window, mv, pr, pick_viewport)) out[0] = out[1] = out[2] = 0;
}

// Also registers the commands of the neighbouring view modules, so a single call at startup covers
// them; the names before and after a comma are spellings of one command.
void register_view_commands() {
  register_command("lookat,look", lookat_command);
  register_command("eye", eye_command);
  register_command("perspective,persp", perspective_command);
  register_command("orthographic,ortho", orthographic_command);
  register_command("vpproject,vpp", vpproject_command);
  register_command("vpunproject,vpunp", vpunproject_command);
  register_fly_commands();
  register_project_commands();
  register_blink_commands();
  register_view_stack_commands();
}
