// `psout`: the current view of the link as one Encapsulated PostScript file of flat pieces
// ("fragments") laid on the page from the farthest to the nearest. Two roads make them: the
// string road (psmode 40 to 60) walks the beads and makes one thick curved piece per bead;
// the tube road (other modes) runs the scene through the "postscript" draw method and makes
// one shaded patch per tube quad. Both are measured in a first pass, written in a second.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/vectors.h"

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

// Writes the file (see the command); name gets "psout" when argc is 0 and the extension.
void write_postscript_file(std::string& name, const std::string& method, const std::string& text, int argc,
                           double value);
struct PsBox {
  double llx = 0, lly = 0, urx = 0, ury = 0;
};
// The box of the bounding-box mode for scale s about the page centre (pcx, pcy) of a picture
// whose ranges are rx and ry.
PsBox bounding_box_for_mode(double s, double pcx, double pcy, double rx, double ry);
void write_high_resolution_box(std::FILE* file, const PsBox& box);
// The page mapping: psScale, psXoff, psYoff and the procedure toPS.
void write_ps_conversion(std::FILE* file, double s, double xoff, double yoff);
// Filled by the 4-D workspace at start-up (the workspace stands beside this writer): the
// spin plane's centre and two axes (left as given when no plane is placed), and the spun
// surface's quads, each put into surface_quad and handed to emit_ps_surface_patch.
extern std::function<void(Vec3& centre, Vec3& a, Vec3& b)> ps_spin_plane_hook;
extern std::function<void()> ps_spun_surface_hook;
// Set while pdfout runs: the writers then keep their "written" message to themselves.
extern int pdf_in_progress;
void write_eps_header(std::FILE* file, const std::string& title, int llx, int lly, int urx, int ury);
// The end-of-quad sink of the draw method "postscript": measures or records surface_quad.
void emit_ps_surface_patch();
int compare_fragment_keys(const PsFragment& a, const PsFragment& b);

void register_postscript_commands();
