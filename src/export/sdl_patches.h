// Alias SDL patches: `sdl` writes the tube of a one-component knot as one bicubic NURBS patch
// whose control vertices are the control-vertex grid, periodic in both directions. The 4-D
// mode writes its open grid with the same two writers.
#pragma once
#include <string>

// Items up to the "cvs = (" line of the patch, from the grid's counts and open flag, to
// geometry_output_file.
void write_sdl_patch_header(const std::string& patch, const std::string& shader);
// The control-vertex rows and the end of the patch; releases the grid. Without a grid nothing
// is written and false is returned.
bool write_sdl_patch_cvs(const std::string& patch);
// `sdl` [FILE [PATCH [SHADER]]].
void write_sdl_file(const std::string& file, const std::string& patch, const std::string& shader, int argc);

void register_sdl_patch_commands();
