// MRC volumes (`mrcout`): the tube of the link rasterised into an N x N x N cube of signed
// bytes behind the 1024-byte header of the electron-microscopy format, or that cube projected
// along z as a grey PGM; and the reader, which prints a file's header, reads its data and
// writes its middle section as "section.pgm".
#pragma once
#include <array>
#include <cstdint>
#include <string>

// Grid sizes outside this range are refused: below it the rasteriser's inner range 2 .. N - 3
// is empty, above it the cube would take more than a gigabyte.
constexpr int kMrcGridMin = 5, kMrcGridMax = 1000;

extern int mrc_grid_size;
extern std::int8_t mrc_max_value;
extern double mrc_squish_multiplier;

// The header fields, shared by the writer and the reader.
struct MrcHeader {
  std::int32_t nx = 0, ny = 0, nz = 0, mode = 0;
  std::int32_t nxstart = 0, nystart = 0, nzstart = 0;
  std::int32_t mx = 0, my = 0, mz = 0;
  float xlen = 0, ylen = 0, zlen = 0;
  float alpha = 90, beta = 90, gamma = 90;
  std::int32_t mapc = 1, mapr = 2, maps = 3;
  float amin = 0, amax = 0, amean = 0;
  std::int16_t ispg = 0, nsymbt = 0;
  std::int32_t next = 0;
  std::int16_t creatid = 108;
  std::int16_t nint = 0, nreal = 0;
  std::int16_t idtype = 0, lens = 0, nd1 = 0, nd2 = 0, vd1 = 0, vd2 = 0;
  std::array<float, 6> tiltangles{};
  float xorg = 0, yorg = 0, zorg = 0;
  std::array<char, 4> cmap{'M', 'A', 'P', ' '};
  std::array<std::uint8_t, 4> stamp{};
  float rms = 0;
  std::int32_t nlabl = 10;
  std::array<std::array<char, 80>, 10> labels{};
};
extern MrcHeader mrc_header;

// `mrcout FILE`: a ".pgm" name gets the projection, any other the volume (".mrc" appended
// unless present).
void write_mrc_output(std::string name);
// Prints the header of the file, reads its data (mode 0 or 2) and writes the middle z
// section as "section.pgm"; 1 when the data was read, 0 after a complaint.
int read_mrc_file(const std::string& name, int* nx, int* ny, int* nz);

void register_mrcout_commands();
