/*
 * Turns closed lattice polygons into CUBE records in a byte buffer and reads them back. Writing
 * goes from begin_record, which appends whole bytes, to a CubeBitWriter on the same buffer, so the
 * header must be finished before the first code and flush_cube_bits must follow the last one.
 * Reading runs the same order through one CubeReader, whose short_read flag stays set once raised,
 * so a caller can read several values and test it afterwards.
 */
#include "lattice/cube_record.h"

#include <cstdio>
#include <cstring>

namespace {
void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v >> 24));
  out.push_back(static_cast<uint8_t>(v >> 16));
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// A short read also moves pos to the end, so later integers fail too instead of being taken from
// the leftover bytes.
uint32_t get_u32_be(CubeReader& r) {
  if (r.remaining() < 4) {
    r.pos = r.size;
    r.short_read = true;
    return 0;
  }
  const uint8_t* p = r.data + r.pos;
  r.pos += 4;
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// For n = 4 the 12 code bits need (12 + 7) / 8 = 2 bytes, giving 18; n = 8 fills 3 bytes exactly
// and gives 19. The 3LL keeps the product from overflowing an int.
uint32_t record_length(int n) { return 16u + static_cast<uint32_t>((3LL * n + 7) / 8); }

void begin_record(std::vector<uint8_t>& out, int n, const LatticeIVec3& start) {
  out.insert(out.end(), {'C', 'U', 'B', 'E'});
  put_u32_be(out, record_length(n));
  put_u32_be(out, static_cast<uint32_t>(n));
  write_ivector_be(out, start);
}

bool write_step_or_complain(CubeBitWriter& w, const LatticeIVec3& step) {
  if (write_lattice_step(w, step)) return true;
  std::fprintf(stderr, "bad increment (%d) (%d %d %d)\n", lattice_step_mask(step), step.x, step.y, step.z);
  std::fflush(stderr);
  return false;
}
}  // namespace

void write_bit(CubeBitWriter& w, int bit) {
  if (bit) w.byte = static_cast<uint8_t>(w.byte | (1u << w.bits));
  if (++w.bits == 8) {
    w.out.push_back(w.byte);
    w.byte = 0;
    w.bits = 0;
  }
}

void write_direction_code(CubeBitWriter& w, int code) {
  for (int b = 0; b < 3; ++b) write_bit(w, (code >> b) & 1);
}

bool write_lattice_step(CubeBitWriter& w, const LatticeIVec3& step) {
  const int code = direction_of_step(step);
  if (code < 0) return false;
  write_direction_code(w, code);
  return true;
}

// On a byte boundary this adds nothing. With n = 4 the second byte holds four code bits and gets
// four 1 bits, which read_cube_body checks.
void flush_cube_bits(CubeBitWriter& w) {
  while (w.bits != 0) write_bit(w, 1);
}

void write_ivector_be(std::vector<uint8_t>& out, const LatticeIVec3& v) {
  put_u32_be(out, static_cast<uint32_t>(v.x));
  put_u32_be(out, static_cast<uint32_t>(v.y));
  put_u32_be(out, static_cast<uint32_t>(v.z));
}

int read_bit(CubeReader& r) {
  // The remainder is 0 both at the start and after the eighth bit, so a byte is fetched when its
  // first bit is wanted and pos stays just past the last byte used.
  if (r.bits % 8 == 0) {
    if (r.pos >= r.size) {
      r.short_read = true;
      r.byte = 0;
    } else {
      r.byte = r.data[r.pos++];
    }
    r.bits = 0;
  }
  return (r.byte >> r.bits++) & 1;
}

int read_direction_code(CubeReader& r) {
  int code = 0;
  for (int b = 0; b < 3; ++b) code |= read_bit(r) << b;
  return code;
}

bool read_lattice_step(CubeReader& r, LatticeIVec3* step) {
  const int code = read_direction_code(r);
  // Three bits can hold 0 to 7 but there are six unit steps, so 6 and 7 must be refused before the
  // table is indexed.
  if (code > 5) return false;
  *step = kLatticeSteps[code];
  return true;
}

LatticeIVec3 read_ivector_be(CubeReader& r) {
  LatticeIVec3 v;
  v.x = static_cast<int32_t>(get_u32_be(r));
  v.y = static_cast<int32_t>(get_u32_be(r));
  v.z = static_cast<int32_t>(get_u32_be(r));
  return v;
}

// With n = 0 the loop and the flush add nothing: the record is a header with a zero start.
bool write_cube_points(std::vector<uint8_t>& out, const LatticeIVec3* points, int n) {
  begin_record(out, n, n > 0 ? points[0] : LatticeIVec3{});
  CubeBitWriter w{out};
  for (int k = 0; k < n; ++k)
    if (!write_step_or_complain(w, points[(k + 1) % n] - points[k])) return false;
  flush_cube_bits(w);
  return true;
}

bool write_cube_bfacf_knot(std::vector<uint8_t>& out, const LatticeKnot* engine) {
  // No engine counts as success with nothing written.
  if (!engine) return true;
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) {
    // Subtracting the offset takes the start from lattice to knot coordinates; the steps are
    // differences and need no shift.
    begin_record(out, c->edge_count, c->first ? c->first->start - engine->offset : LatticeIVec3{});
    CubeBitWriter w{out};
    const LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count; ++k, e = e->next)
      if (!write_step_or_complain(w, e->step)) return false;
    flush_cube_bits(w);
  }
  return true;
}

CubeReadResult read_cube_body(CubeReader& in, std::vector<LatticeIVec3>& points, int max_count) {
  points.clear();
  (void)get_u32_be(in);  // the length follows from the count
  // The signed cast turns a count with the top bit set negative, so the test below rejects it; 64
  // bits keep 3 * n exact.
  const int64_t n = static_cast<int32_t>(get_u32_be(in));
  if (in.short_read || n < 1) return kCubeReadFailed;
  if (n > max_count) return kCubeTooManyPoints;
  // The codes must be there before room is made for them: a bad count cannot ask for memory.
  if (in.remaining() < 12 + static_cast<std::size_t>((3 * n + 7) / 8)) return kCubeReadFailed;
  // Drops any bit position left from an earlier record, so the first code begins on the byte after
  // the start vector.
  in.bits = 0;
  LatticeIVec3 p = read_ivector_be(in);
  points.reserve(static_cast<std::size_t>(n));
  points.push_back(p);
  LatticeIVec3 step;
  for (int64_t k = 1; k < n; ++k) {
    if (!read_lattice_step(in, &step)) {
      points.clear();
      return kCubeReadFailed;
    }
    p = p + step;
    points.push_back(p);
  }
  if (!read_lattice_step(in, &step)) {  // the closing step: checked, not followed
    points.clear();
    return kCubeReadFailed;
  }
  // What is left of the last code byte must be 1 bits. After n = 8 the codes end on a byte
  // boundary and the loop does not run.
  while (in.bits % 8 != 0) {
    if (read_bit(in) == 0) {
      std::fprintf(stderr, "bad bit seen!\n");
      std::fflush(stderr);
      points.clear();
      return kCubeReadFailed;
    }
  }
  if (in.short_read) {
    points.clear();
    return kCubeReadFailed;
  }
  return kCubeReadOk;
}

CubeReadResult read_cube_points(CubeReader& in, std::vector<LatticeIVec3>& points, int max_count) {
  points.clear();
  if (in.remaining() < 4) {
    in.pos = in.size;
    return kCubeReadFailed;
  }
  char tag[5] = {0, 0, 0, 0, 0};
  std::memcpy(tag, in.data + in.pos, 4);
  in.pos += 4;
  if (std::memcmp(tag, "CUBE", 4) != 0) {
    std::fprintf(stderr, "bad tag >%s<\n", tag);
    std::fflush(stderr);
    return kCubeReadFailed;
  }
  return read_cube_body(in, points, max_count);
}
