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
#include "export/postscript_page.h"

// Writes the file (see the command); name gets "psout" when argc is 0 and the extension.
void write_postscript_file(std::string& name, const std::string& method, const std::string& text, int argc,
                           double value);
// Filled by the 4-D workspace at start-up (the workspace stands beside this writer): the
// spin plane's centre and two axes (left as given when no plane is placed), and the spun
// surface's quads, each put into surface_quad and handed to emit_ps_surface_patch.
extern std::function<void(Vec3& centre, Vec3& a, Vec3& b)> ps_spin_plane_hook;
extern std::function<void()> ps_spun_surface_hook;
// The end-of-quad sink of the draw method "postscript": measures or records surface_quad.
void emit_ps_surface_patch();
int compare_fragment_keys(const PsFragment& a, const PsFragment& b);

void register_postscript_commands();
