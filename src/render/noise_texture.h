// Gradient noise in three dimensions and the 64-cubed RGBA noise volume that five shading
// programs sample: four octaves, one in each channel, each spanning its whole noise period
// across the cube, so the volume tiles. The tables come from the C library's generator after
// a fixed seed, so every build of the volume is the same on one system.
#pragma once
#include <cstdint>
#include <vector>

constexpr int kNoiseTextureSize = 64;

// The lattice period (a power of two, at most 256); a change rebuilds the tables lazily.
void set_noise_table_size(int size);
void init_noise_tables();
// About -1 .. 1.
double noise3(const double point[3]);
// S x S x S texels of R, G, B, A bytes, the third coordinate fastest.
std::vector<std::uint8_t> make_noise_texture_data();
// Makes the volume and gives it to the bound 3-D texture (repeating, linear).
void upload_noise_texture();
