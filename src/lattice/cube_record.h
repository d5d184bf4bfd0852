// The CUBE record: one closed lattice polygon as a start point and a 3-bit direction code per
// step. All integers are 32-bit big-endian:
//   "CUBE", length (bytes after this field = 16 + ceil(3n/8)), n, start x, y, z, n codes,
// the codes packed from each byte's lowest bit upwards, bit 0 of a code first; the unused
// high bits of the last byte are 1. The last code is the closing step back to the start.
//
// The encoders append to a byte buffer and the decoders read from one, so the native knot
// file, the sequence files and the lattice front end can all share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lattice/lattice_engine.h"

// Bits going out: whole bytes are appended to out as they fill.
struct CubeBitWriter {
  std::vector<uint8_t>& out;
  uint8_t byte = 0;
  int bits = 0;
};

// Bytes and bits coming in. A read past the end sets short_read and yields zeros.
struct CubeReader {
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  uint8_t byte = 0;
  int bits = 0;
  bool short_read = false;
  CubeReader(const uint8_t* d, std::size_t n) : data(d), size(n) {}
  explicit CubeReader(const std::vector<uint8_t>& v) : data(v.data()), size(v.size()) {}
  std::size_t remaining() const { return size - pos; }
};

void write_bit(CubeBitWriter& w, int bit);
void write_direction_code(CubeBitWriter& w, int code);
// Writes the code of a unit step; false (nothing written) for any other step.
bool write_lattice_step(CubeBitWriter& w, const LatticeIVec3& step);
// Completes the last byte with 1 bits and sends it.
void flush_cube_bits(CubeBitWriter& w);
void write_ivector_be(std::vector<uint8_t>& out, const LatticeIVec3& v);

int read_bit(CubeReader& r);
int read_direction_code(CubeReader& r);
// The unit step of the next code; false for the invalid codes 6 and 7.
bool read_lattice_step(CubeReader& r, LatticeIVec3* step);
LatticeIVec3 read_ivector_be(CubeReader& r);

// One record for the closed polygon through the points; false on a step (also the closing
// one) that is not a unit step, after "bad increment (%d) (%d %d %d)" on standard error,
// with the incomplete record left in out.
bool write_cube_points(std::vector<uint8_t>& out, const LatticeIVec3* points, int count);
inline bool write_cube_points(std::vector<uint8_t>& out, const std::vector<LatticeIVec3>& points) {
  return write_cube_points(out, points.data(), static_cast<int>(points.size()));
}
// One record per engine component, start and codes in knot coordinates and ring order.
bool write_cube_bfacf_knot(std::vector<uint8_t>& out, const LatticeKnot* engine);

enum CubeReadResult { kCubeReadOk = 0, kCubeReadFailed = 1, kCubeTooManyPoints = 2 };
// Reads a record whose tag was already consumed into points (the polygon's n vertices). A
// record of more than max_count vertices gives kCubeTooManyPoints before anything is read
// past its count; a bad code, a padding 0 bit ("bad bit seen!" on standard error), a count
// below 1 or a short buffer give kCubeReadFailed. points is empty unless the result is ok.
CubeReadResult read_cube_body(CubeReader& in, std::vector<LatticeIVec3>& points, int max_count);
// The same for a record with its tag ("bad tag >%s<" on standard error for another tag).
CubeReadResult read_cube_points(CubeReader& in, std::vector<LatticeIVec3>& points, int max_count);
