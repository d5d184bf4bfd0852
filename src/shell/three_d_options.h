// The 3-D options (`3dop`, `3doptions`, `set`): axis labels and length, the colours of the
// decorations and read-outs, the monitor text position, the gravity direction, point and line
// size, the orientation glyphs, the bead sphere and tube resolution limits; their defaults
// (`reset_3d_options`, grey while anaglyph stereo is on); and the two decorations drawn from
// them: the coordinate axes and the bead and component labels.
#pragma once
#include <string>

#include "core/parameters.h"
#include "core/vectors.h"

// The settings that belong to the decorations of this file; the grid and orientation colours
// and settings (grid_settings), the points colour and line width (marker drawings), the
// gravity direction (force terms) and the open-component hue range and shadow component (the
// scene) are kept by their users and set from here.
struct ThreeDOptions {
  std::string axis_labels[3] = {"x", "y", "z"};
  double axis_length = 8.0;
  int overlay_font_number = 4;
  // Window x and y in pixels from the lower-left corner and window depth of the monitor text.
  double monitor_position[3] = {10, 10, 0.1};
  int anaglyph_textures = 0;
  PackedColour colx = 0, coly = 0, colz = 0;  // the axes
  PackedColour cole = 0;                      // the monitor text
  PackedColour colt = 0;                      // axis labels and screen strings
  PackedColour cola = 0;                      // bead numbers in graph mode
  PackedColour colb = 0, colc = 0;            // bead label leader lines and texts
  PackedColour cold = 0;                      // component labels
  PackedColour colD = 0, colF = 0;            // Delaunay wireframes, field lines
  PackedColour cols = 0xFFFFFFFFu;            // a wireframe highlight
  PackedColour colus = 0xFFFFFFFFu;           // wire forms of the utility sphere (not reset)
};
extern ThreeDOptions three_d_options;

// One option with up to three words after it; count is the number of words after the command
// word, the option included.
void set_3d_option(const std::string& option, const std::string& w2, const std::string& w3, const std::string& w4,
                   int count);
void reset_3d_options(int anaglyph);
// Drawn with lighting off, inside the model transform.
void draw_axes();
void draw_bead_labels();
void draw_component_end_labels(int component, const Vec3& direction, double distance);

void register_3d_option_commands();
