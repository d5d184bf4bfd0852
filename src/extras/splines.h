// Free-form B-spline curves read from OBJ files: kept in a list in the order they were made,
// drawn with their control polygons by the special display "splines", measured, and sampled
// into knot components. Everything goes through `spline`.
#pragma once
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "core/vectors.h"

struct BSpline {
  std::string name;
  double tMin = 0, tMax = 1;
  int degree = 0;
  std::vector<Vec3> control_points;  // last_control_index + 1 points
  int last_control_index = -1;       // K
  std::vector<double> knots;         // last_knot_index + 1 values, non-decreasing
  int last_knot_index = -1;          // q = K + degree + 1
  Vec3 centre{};                     // mean of the control points
  unsigned char closed = 0;          // the knot vector is not clamped at both ends
};

extern std::list<BSpline> spline_list;
extern int spline_name_counter;
extern int spline_centering;
extern int spline_max_size;
extern double control_polygon_colour[3];
extern double spline_colour[3];

// The Cox-de Boor basis function N(i, k) of the knots at t (a term over a zero span is 0).
double bspline_basis(int i, int k, const std::vector<double>& knots, double t);
void evaluate_bspline(Vec3& out, const BSpline& curve, double t);
// Checks the data and appends a curve; null after the complaint of the first check it fails.
const BSpline* add_bspline(const std::optional<std::string>& name, int degree, const std::vector<Vec3>& control_points,
                           int K, const std::vector<double>& knots, int q, double tMin, double tMax);
void free_all_splines();
double spline_arc_length(const BSpline& curve);
void print_spline_info(const BSpline& curve);
// The file reader's loaders; a word beginning with '\' (a line continuation) is skipped.
// False when the table is full (after the complaint; nothing stored).
bool add_loader_knot(const std::string& word, double value);
bool add_loader_curve_entry(int integer, const std::string& word, double value);
// Reads the curves of an OBJ file; name_words is the number of words after FILE.
void load_spline_file(const std::string& file, const std::string* name, int name_words);
// Samples every curve into one new component each, replacing the link: at equal parameter
// steps, or at equal chord spacing.
void sample_splines(int beads, bool equal_spacing);
// Draws every curve and its control polygon; only with graphics.
void draw_splines();
void register_spline_commands();
