// What stands behind the link in the view: the backdrop (a quad over the whole view with one
// colour per corner, `drop`), the skybox (six images loaded as textures), and the background
// image (a picture file or a copy of the view on a textured rectangle, set by `3dop bgimage`),
// drawn in the scene or behind everything at the start of each frame.
#pragma once
#include <string>

#include "core/colours.h"

// Corners a, b, c, d: lower left, lower right, upper right, upper left.
extern PackedColour backdrop_colours[4];

struct BackgroundImage {
  unsigned int texture = 0;  // 0: no image
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  double depth = 0;
  bool as_background = false;
  unsigned char key[3] = {0, 0, 0};
  bool alpha_on = false;
  double scale = 10.0;
  double z_offset = -6.0;
  double vertex_scale = 1.0;
  double default_scale = 54.0;
  double multiplier = 1.0;
  int normalise_width = 1;
};
extern BackgroundImage background_image;
extern int skybox_loaded;

// `drop`: option (ca..cd colour, pa..pd point, all), colour word, three numbers.
void set_backdrop_option(const std::string& option, const std::string& colour, double x, double y, double z);
// The backdrop colours, the line width 1 and smooth lines off (graphics start-up and reset).
void reset_line_style();
void draw_backdrop();
// The six faces "up.ppm", "dn.ppm", "bk.ppm", "ft.ppm", "lf.ppm", "rt.ppm"; false at the
// first that cannot be read.
bool load_skybox_textures();
// The option bgimage of `3dop`: w1 the first word after bgimage, count the words after it.
bool set_bgimage_option(const std::string& w1, const std::string& w2, const std::string& w3, int count);
// The rectangle of a loaded image of width x height pixels, from its scale and settings.
void set_bgimage_rectangle(BackgroundImage& image, int width, int height);
void draw_bgimage_quad();
// Behind the scene, without depth test and lighting; nothing unless loaded as a background.
void draw_background_image();
// While the special display skybox is on: the six faces on a cube around the eye, turned with
// the view but never moved, behind everything the frame draws after it.
void draw_skybox();

void register_backdrop_commands();
