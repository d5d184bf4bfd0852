// What every Encapsulated PostScript file of ours shares, whichever road drew it: the header,
// the bounding box of the box mode, the mapping from link to page, and the fragments (the flat
// pieces laid on the page from the farthest to the nearest).
#pragma once
#include <cstdio>
#include <string>

struct PsFragment {
  double key = 0;          // depth sort key, larger is nearer
  double x[4] = {0, 0, 0, 0};  // page points (PostScript points)
  double y[4] = {0, 0, 0, 0};
  double s[4] = {0, 0, 0, 0};  // corner shades
  float angle = 0;         // ring angle (psmode 11)
  int quad_number = 0;     // quad within its component
  int piece_type = 0;      // beads-and-cylinders pieces
  int component = 0;       // 0 and up, or -1 depth marker, -2 crossing
  // A crossing keeps its point in view coordinates in (x[0], y[0]), the over and the under
  // direction in degrees in x[1] and y[1], the sign in x[2] and its number in y[2].
};

struct PsBox {
  double llx = 0, lly = 0, urx = 0, ury = 0;
};
// The box of the bounding-box mode for scale s about the page centre (pcx, pcy) of a picture
// whose ranges are rx and ry.
PsBox bounding_box_for_mode(double s, double pcx, double pcy, double rx, double ry);
void write_high_resolution_box(std::FILE* file, const PsBox& box);
// The page mapping: psScale, psXoff, psYoff and the procedure toPS.
void write_ps_conversion(std::FILE* file, double s, double xoff, double yoff);
void write_eps_header(std::FILE* file, const std::string& title, int llx, int lly, int urx, int ury);
// Set while pdfout runs: the writers then keep their "written" message to themselves.
extern int pdf_in_progress;
