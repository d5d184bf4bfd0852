// Colour modes (every automatic colour passes through colour_function) and the commands
// that set GL state for the whole view: blending, depth comparison and test, culling, the
// shade model and the silhouette outline pass.
#pragma once
#include <string>

#include "core/parameters.h"

using ColourFunction = PackedColour (*)(double hue, double saturation, double value, double* r, double* g, double* b);
extern ColourFunction colour_function;
extern double cmode_phase[3], cmode_frequency[3], cmode_amplitude[3];
extern bool blend_on;
extern unsigned int blend_factors[2];
extern bool flat_shading;
extern bool silhouette_on;
extern double line_width_factor;

// The plain HSV conversion (convert_hsv_to_rgb) in the shape of a colour function.
PackedColour hsv_colour(double hue, double saturation, double value, double* r, double* g, double* b);
PackedColour cmode_colour(double hue, double saturation, double value, double* r, double* g, double* b);
void run_cmode_command(int kind, int n, int argc, double a, double b, double c);
void shuffle_three_values(double& a, double& b, double& c);
void set_blend_function(const std::string& source, const std::string& destination, int argc);
void set_depth_function(const std::string& word, int argc);
void set_depth_test(int on);
void set_backface_culling(int on);
void set_shade_model(const std::string& word, int count);
void set_silhouette(int on);
void draw_silhouette_pass();
void register_material_commands();
