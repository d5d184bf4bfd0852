// The 4-D workspace: the current knot spun (or suspended) into a knotted surface in four
// dimensions, turned there by three plane rotations and projected back to 3-D for the view.
// There is one workspace; its state is global because the spin plane, the projection, the
// display and the file formats all read it.
#pragma once
#include <cstdint>
#include <string>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/vectors.h"

// One quadrilateral of the spun surface: corners A (start bead, previous angle), B (end bead,
// previous angle), B' (end bead, new angle), A' (start bead, new angle), in 4-D and projected.
struct SpinSegment4d {
  Vec4 corners[4];
  Vec3 projected[4];
  Vec3 normal;
  Vec3 back_normal;
  PackedColour colour;
  std::uint8_t active;  // 0 hidden, 1 drawn; larger values are path-style codes of loaded files
};

// One edge of the suspension and its two triangles to the poles.
struct Segment4d {
  Vec3 start, end;
  Vec3 upper_normal, lower_normal;
  Vec3 upper_back, lower_back;
};

// Axis masks of the rotation planes: x 8, y 4, z 2, w 1.
extern int rotation_planes[3][2];
extern double rotation_theta[3];          // radians, in [0, 2 pi) after a build
extern double rotation_theta_degrees[3];  // the same in degrees, for the panel sliders
// Column-major: element of row r and column c at 4c + r. R2 R1 R0 (plane 0 acts first).
extern double rotation_4d[16];

extern OwnedArray<SpinSegment4d> spin_segments;
extern int spin_segment_count;
extern int spin_segment_capacity;
extern OwnedArray<Segment4d> suspension_segments;
extern int suspension_bead_count;

extern int shown_object_4d;  // 0 nothing yet, 1 the suspension, 2 the spun surface
extern int suspension_shown;
extern int surface_shown;
extern int surface_loaded_from_file;
extern int respin_needed;
extern double spin_hue_step;  // 260 / bead count, set when the spin plane is placed
extern int draw_style_4d;
extern Vec3 axis_tips_4d[4];
extern Vec3 poles_4d[2];  // north, south
extern int spin_on;
// The control panel's 4D page: the angle increments of the spin movie (degrees per second), and
// whether the movie runs (toggle_4d_spin, four_d_panel.h; a reset turns it off).
extern double spin_increments_4d[3];
extern int spin_movie_on;
extern double spin_time_factor;

// The axis index of a one-bit mask (x 0, y 1, z 2, w 3).
int axis_of_mask(int mask);
void make_plane_rotation(double* matrix, int mask_a, int mask_b, double angle);
// Forms rotation_4d from the planes and the angles.
void make_rotation_4d();
// The draw style from 4dsm and 4dscm (1: depth colouring, 2: latitude colouring).
void update_draw_style_4d();

void spin_knot_4d(const std::string& which, const std::string& option_word, char c1, char c2, char c3, int argc,
                  double value1, double value2, double value3, double value4);
int build_spun_surface();
void build_suspension_4d();
// The suspension's records from the current knot and projection (what a build with graphics does).
void fill_suspension_4d();
void set_4d_rotation_planes(int plane, int axis_a, int axis_b, int argc);
void spin_edge(const Vec3& p, const Vec3& q);
// The same edge with both ends turned about the twist ball's axis as the spin goes round.
void spin_edge_twisted(const Vec3& p, const Vec3& q);
void reproject_spun_surface();
// After the segments were replaced from elsewhere (a loaded file): the next spin from the knot
// makes its storage and respins, whatever it spun before.
void forget_spun_surface_inputs();
// True while the shown spun surface is a loaded one or was spun from the present bead count
// with the present 4dss (the exports lay their grids out by 4dss).
bool spun_surface_current();
// After rotation_theta changed: the degrees for the sliders, the rotation and the projection
// of what is shown, and a redraw.
void apply_4d_angles();
// The theta sliders' callback: the degrees they set become the angles, then apply_4d_angles.
void apply_4d_angle_sliders();
// The colouring and projection again after a 4-D view setting changed (eye, hue, depth).
void refresh_4d_view();

void register_4d_commands();
