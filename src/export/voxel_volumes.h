// Voxel volumes for volume tools: `voxel` rasterises the tubes of the link into an N x N x N
// grid of bytes and writes it as N slice files and a dimension file; `ovoxel` samples the
// electrostatic potential of the beads on such a grid and writes its slices the same way.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Bounds of the commands: a typo never asks for a grid that cannot be had.
constexpr int kVoxelGridMin = 5, kVoxelGridMax = 1024, kVoxelSamplesMax = 10000;

// Sets to value every voxel of the cube of half-width radius around S sample points of every
// edge (scaled by scale); grid index (z N + y) N + x, voxel centres kept in [2, N - 3] and
// the cube clipped to the grid.
void rasterise_knot_into_grid(std::vector<std::uint8_t>& grid, int n, int samples, int radius, std::uint8_t value,
                              double scale);
// Slice 0 becomes the column sums (as signed bytes) of the whole grid, times scale / N.
void project_voxel_grid(std::vector<std::uint8_t>& grid, int n, double scale);
// `voxel` N S R.
void write_voxel_slices(int n, int samples, int radius);
// `ovoxel`: the scale that maps the largest potential to 255 (0 when it is 0).
double write_potential_slices(int n, const std::string& option, int argc, double scale);

void register_voxel_commands();
