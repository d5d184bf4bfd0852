// The StL writer: `stlout` writes the smooth tubes of a link as an StL solid for 3-D printing,
// in ASCII, plain binary or binary with per-facet colours. Every quad of every tube reaches
// the "StL" sink and becomes two triangles, shifted into the positive octant and scaled.
#pragma once
#include <string>

#include "core/vectors.h"

struct StlOptions {
  double scale = 1.0;
  double margin = 0.5;  // model units around the tubes
  int flavour = 1;      // 1 ASCII, 2 binary, 4 colour
  int ordering = 2;     // 1 CW, 2 CCW as seen from outside
  // The web address named in the binary header.
  std::string address = "https://skeinora.org";
};
extern StlOptions stl_options;
extern Vec3 stl_origin;
extern Vec3 stl_extent[2];
extern int stl_facet_count;

void reset_stl_options();
// The export: FILE ("knot" without one), SCALE and MARGIN when given (argc counts them).
void write_stl_file(const std::string& name, int argc, const std::string& scale_word, double scale, double margin);

void register_stl_commands();
