// The `clk` options that write obstacles into the lattice: boxes, slabs, spheres and shells,
// pictures extruded into columns, the wall that follows the knot, curbs, inversion and dilation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/command_args.h"
#include "lattice/lattice_engine.h"

inline constexpr int kCurbUnset = 1123123;

// The tube rasteriser of the voxel volumes (filled in at start-up; null: fill tube and clear
// tube are not available): sets to value every site within radius of samples along each edge
// of the store's knot, in a cubic grid of n^3 bytes indexed (z n + y) n + x.
extern void (*lattice_tube_rasteriser)(std::vector<std::uint8_t>& grid, int n, int samples, int radius,
                                       std::uint8_t value, double scale);

// The rasteriser of scenery mesh objects (filled in at start-up; null: `object' is not
// available): sets to value every site inside the object with that id, the lattice being the
// object's coordinates plus origin. False after its complaint.
extern bool (*lattice_scenery_rasteriser)(unsigned id, int value, std::uint8_t* grid, int n,
                                          const LatticeIVec3& origin);

// The count coordinates from the word first_word on, each a whole number from
// -kMaxLatticeCoordinate to kMaxLatticeCoordinate; false after the complaint about the first
// that is not.
bool lattice_coordinates_from(const CommandArgs& a, int first_word, int count, int* out);
// The box of a box option: 1 with the corners set, 0 after the usage or a complaint.
int parse_lattice_box(const CommandArgs& a, const char* word, LatticeIVec3* min, LatticeIVec3* max);
// 1 when the grid was changed: the picture's red channel decides filled (non-zero) or empty columns.
int fill_lattice_from_image(const std::string& name, int z1, int z2, int count);
void report_curbs();

// fill [0moves | tube | sphere R X Y Z | BOX] and clear in the same forms.
void lattice_fill_option(CommandArgs& a);
void lattice_clear_option(CommandArgs& a);
void lattice_image_option(CommandArgs& a);
// object ID [fill]: a scenery object's inside cleared, or blocked with fill.
void lattice_object_option(CommandArgs& a);
void lattice_ldslab_option(CommandArgs& a);
void lattice_fitslab_option(CommandArgs& a);
void lattice_sphere_option(CommandArgs& a);
void lattice_box_option(CommandArgs& a);
void lattice_invert_option(CommandArgs& a);
void lattice_dilate_option(CommandArgs& a);
void lattice_wall_option(CommandArgs& a);
void lattice_smbox_option(CommandArgs& a);
void lattice_squish_option(CommandArgs& a);
void lattice_curb_option(CommandArgs& a);
void lattice_fcoffset_option(CommandArgs& a);
