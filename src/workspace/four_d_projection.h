// Mapping 4-D points to 3-D (orthographic, perspective, Hopf and a test mapping), the depth
// colouring, and the 4-D display that the scene draws in place of the knot.
#pragma once
#include <string>

#include "core/vectors.h"
#include "core/view_state.h"

// projection_4d and drawing_mode_4d are kept with the view state (core/view_state.h).
// The mode the control panel asks for; a build applies it when it differs from projection_4d.
extern int requested_projection_4d;
extern int polytope_number_4d;
extern int curve_hue_map_on;
extern std::string axis_labels_4d[4];
extern int axis_font_4d;
extern int sine_trace_points;
extern double sine_trace_phase;

void set_4d_projection(int mode, const std::string& word, int parse);
// Through the current mapping: the plain point, and the point with its depth.
void project_4d_point(Vec3& out, double x, double y, double z, double w);
void project_4d_point_depth(Vec3& out, double& depth, double x, double y, double z, double w);
double depth_fade_value(double depth);
double curve_hue_of_depth(double depth);
void set_4d_curve_hue_map(int argc, double x0, double x1, double h0, double h1);
void set_4d_drawing_mode(const std::string& letters, const std::string& number_word, int argc);
void set_4d_options(const std::string& option, const std::string& a1, const std::string& a2, const std::string& a3,
                    const std::string& a4, int argc);
// Start-up: perspective (silently, turning the announcements on) and the axis labels x y z w.
void init_4d_projection();
// Every drawn quad of the spun surface put into surface_quad (corners A, B, A', B', the
// segment's normal at each) and handed to the sink, as the tube generator does for a file
// writer; works without a display.
void output_spun_surface_patches(void (*sink)());

void display_4d_scene();
void draw_spun_surface();
void draw_suspension();
void draw_4d_cube();
void draw_4d_edge(const Vec4& a, const Vec4& b);

void register_4d_projection_commands();
