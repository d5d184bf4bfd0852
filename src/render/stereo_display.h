// Stereo views: quad-buffered stereo ("-stereo", where the display gives a stereo visual),
// side-by-side pairs for parallel viewing ("-sstereo") and red/cyan anaglyphs (`anaglyph`).
// All three use one camera modelled on a viewer in front of a physical screen: the window's
// pixels become centimetres at 92 pixels per inch, the eyes sit 68 cm in front of the screen,
// 3 cm apart, and each eye gets an off-axis frustum through the screen rectangle.
#pragma once
#include "core/vectors.h"
#include "core/view_math.h"

// Lengths in view units (centimetres times kStereoUnitsPerCm).
struct StereoCamera {
  Vec3 eye{}, dir{0, 0, -1}, up{0, 1, 0};
  double separation = 0;
  Vec3 lower_left{}, upper_right{};  // screen corners seen from the eye
  double znear = 1, zfar = 1022;
  Vec3 half_offset{};  // (separation / 2, 0, 0)
};
constexpr double kStereoUnitsPerCm = 0.40609137;
extern StereoCamera stereo_camera;
extern double eye_spacing_cm;
extern Vec3 viewer_position_cm;
// 1: each eye gets its own frustum; 0: both eyes drawn with the projection in force.
extern int stereo_frustums_on;
// Red, green and blue colour-mask bytes of the left (0) and right (1) eye.
extern unsigned char anaglyph_masks[2][3];
// The right eye's matrices have been taken for picking since the camera was computed.
extern int stereo_capture_done;
// The last frustum loaded, for the tiled image writer.
struct StereoFrustum {
  double left = 0, right = 0, top = 0, bottom = 0, znear = 0, zfar = 0;
};
extern StereoFrustum stereo_frustum;

// Any of the three stereo modes is on.
bool stereo_view_active();
void compute_stereo_camera(int width, int height);
// The camera for the view window's current size.
void recompute_stereo_camera();
void set_eye_spacing(double cm);
void set_stereo_camera(const Vec3& eye, const Vec3& dir, const Vec3& up);
// One eye's projection and camera (0 left, 1 right), computed on the CPU.
void stereo_eye_matrices(int eye, Mat4& projection, Mat4& modelview);
// Loads one eye's projection and camera into GL (and takes them for picking).
void set_stereo_frustum(int eye);
// The stereo frames overwrite the mono projection and camera (picking takes the right eye's):
// kept when a stereo mode starts at run time, loaded again when it ends.
void save_mono_camera();
void restore_mono_camera();
// The frames of the stereo displays, drawn but not shown; false when nothing was drawn.
bool draw_stereo_view_frame();
bool draw_side_by_side_frame();
void register_stereo_commands();
