/*
 * Moves integers, floats and doubles between memory and a C stream in a fixed byte order. The
 * one-value routines gather N bytes into a 64-bit word by shifts, or spread one out, then narrow
 * it or reinterpret its bits as the wanted type; signed and floating forms rest on the unsigned
 * ones. Triples chain these calls and stop at the first failure. Runs of points take another path:
 * they are converted through a memory block with byte swaps, which must yield the same bytes as
 * the one-value routines.
 */
#include "knotio/knot_bytes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
// Succeeds only on the full count; a short read has still consumed the bytes that were there, so
// the stream does not go back.
bool get(std::FILE* f, unsigned char* b, int n) { return std::fread(b, 1, static_cast<std::size_t>(n), f) == static_cast<std::size_t>(n); }
bool put(std::FILE* f, const unsigned char* b, int n) {
  return std::fwrite(b, 1, static_cast<std::size_t>(n), f) == static_cast<std::size_t>(n);
}

// The first byte ends up highest: bytes 01 02 give 0x0102, which is 258. N may be at most 8, or
// the leading bytes would be shifted out of the word.
template <int N>
std::uint64_t assemble_be(const unsigned char* b) {
  std::uint64_t v = 0;
  for (int k = 0; k < N; ++k) v = (v << 8) | b[k];
  return v;
}
// Walks from the last byte down, so the first byte ends up lowest: bytes 01 02 give 0x0201, which
// is 513.
template <int N>
std::uint64_t assemble_le(const unsigned char* b) {
  std::uint64_t v = 0;
  for (int k = N - 1; k >= 0; --k) v = (v << 8) | b[k];
  return v;
}
// The target is assigned only after all N bytes arrived; on a short read it keeps its old value.
template <int N>
bool read_be(std::FILE* f, std::uint64_t* v) {
  unsigned char b[N];
  if (!get(f, b, N)) return false;
  *v = assemble_be<N>(b);
  return true;
}
template <int N>
bool read_le(std::FILE* f, std::uint64_t* v) {
  unsigned char b[N];
  if (!get(f, b, N)) return false;
  *v = assemble_le<N>(b);
  return true;
}
template <int N>
bool write_be(std::FILE* f, std::uint64_t v) {
  unsigned char b[N];
  // Fills from the last byte back, taking the low eight bits each time: 258 with N = 2 puts 2 in
  // b[1], then 1 in b[0]. Bits above N bytes are dropped.
  for (int k = N - 1; k >= 0; --k, v >>= 8) b[k] = static_cast<unsigned char>(v);
  return put(f, b, N);
}
template <int N>
bool write_le(std::FILE* f, std::uint64_t v) {
  unsigned char b[N];
  for (int k = 0; k < N; ++k, v >>= 8) b[k] = static_cast<unsigned char>(v);
  return put(f, b, N);
}
}  // namespace

bool is_little_endian_host() { return std::endian::native == std::endian::little; }

bool read_u16_be(std::FILE* f, std::uint16_t* v) {
  std::uint64_t x = 0;
  if (!read_be<2>(f, &x)) return false;
  *v = static_cast<std::uint16_t>(x);
  return true;
}
// The signed and unsigned forms of one integer type may alias, so the bits land unchanged: FF FE
// reads as -2.
bool read_i16_be(std::FILE* f, std::int16_t* v) { return read_u16_be(f, reinterpret_cast<std::uint16_t*>(v)); }
bool read_u16_le(std::FILE* f, std::uint16_t* v) {
  std::uint64_t x = 0;
  if (!read_le<2>(f, &x)) return false;
  *v = static_cast<std::uint16_t>(x);
  return true;
}
bool read_i16_le(std::FILE* f, std::int16_t* v) { return read_u16_le(f, reinterpret_cast<std::uint16_t*>(v)); }
// Passing through a signed 16-bit value extends the sign: FF FE gives -2, not 65534. The target is
// 0 after a short read.
bool read_i16_be_as_i32(std::FILE* f, std::int32_t* v) {
  *v = 0;
  std::int16_t s = 0;
  if (!read_i16_be(f, &s)) return false;
  *v = s;
  return true;
}
bool write_u16_be(std::FILE* f, std::uint16_t v) { return write_be<2>(f, v); }
bool write_i16_be(std::FILE* f, std::int16_t v) { return write_be<2>(f, static_cast<std::uint16_t>(v)); }
bool write_u16_le(std::FILE* f, std::uint16_t v) { return write_le<2>(f, v); }
bool write_i16_le(std::FILE* f, std::int16_t v) { return write_le<2>(f, static_cast<std::uint16_t>(v)); }
// The mask keeps the low 16 bits: 65537 is written as 00 01, and -1 as FF FF.
bool write_u16_be_of_u32(std::FILE* f, std::int32_t v) { return write_be<2>(f, static_cast<std::uint32_t>(v) & 0xffffu); }

bool read_u32_be(std::FILE* f, std::uint32_t* v) {
  *v = 0;
  std::uint64_t x = 0;
  if (!read_be<4>(f, &x)) return false;
  *v = static_cast<std::uint32_t>(x);
  return true;
}
// Stores even when the read fails; u is then 0, so the caller finds 0 and not an old value.
bool read_i32_be(std::FILE* f, std::int32_t* v) {
  std::uint32_t u = 0;
  const bool ok = read_u32_be(f, &u);
  *v = static_cast<std::int32_t>(u);
  return ok;
}
bool read_u32_le(std::FILE* f, std::uint32_t* v) {
  *v = 0;
  std::uint64_t x = 0;
  if (!read_le<4>(f, &x)) return false;
  *v = static_cast<std::uint32_t>(x);
  return true;
}
bool read_i32_le(std::FILE* f, std::int32_t* v) {
  std::uint32_t u = 0;
  const bool ok = read_u32_le(f, &u);
  *v = static_cast<std::int32_t>(u);
  return ok;
}
bool write_u32_be(std::FILE* f, std::uint32_t v) { return write_be<4>(f, v); }
bool write_i32_be(std::FILE* f, std::int32_t v) { return write_be<4>(f, static_cast<std::uint32_t>(v)); }
bool write_u32_le(std::FILE* f, std::uint32_t v) { return write_le<4>(f, v); }
bool write_i32_le(std::FILE* f, std::int32_t v) { return write_le<4>(f, static_cast<std::uint32_t>(v)); }

// A short read clears only the local u, so the caller's float keeps its old value.
bool read_f32_be(std::FILE* f, float* v) {
  std::uint32_t u = 0;
  if (!read_u32_be(f, &u)) return false;
  *v = std::bit_cast<float>(u);
  return true;
}
bool read_f32_le(std::FILE* f, float* v) {
  std::uint32_t u = 0;
  if (!read_u32_le(f, &u)) return false;
  *v = std::bit_cast<float>(u);
  return true;
}
bool read_f32_be_as_f64(std::FILE* f, double* v) {
  float x = 0.0f;
  if (!read_f32_be(f, &x)) return false;
  *v = x;
  return true;
}
bool write_f32_be(std::FILE* f, float v) { return write_u32_be(f, std::bit_cast<std::uint32_t>(v)); }
bool write_f32_le(std::FILE* f, float v) { return write_u32_le(f, std::bit_cast<std::uint32_t>(v)); }
bool write_f64_as_f32_be(std::FILE* f, double v) { return write_f32_be(f, static_cast<float>(v)); }

bool read_f64_be(std::FILE* f, double* v) {
  std::uint64_t x = 0;
  if (!read_be<8>(f, &x)) return false;
  *v = std::bit_cast<double>(x);
  return true;
}
bool read_f64_le(std::FILE* f, double* v) {
  std::uint64_t x = 0;
  if (!read_le<8>(f, &x)) return false;
  *v = std::bit_cast<double>(x);
  return true;
}
bool write_f64_be(std::FILE* f, double v) { return write_be<8>(f, std::bit_cast<std::uint64_t>(v)); }
bool write_f64_le(std::FILE* f, double v) { return write_le<8>(f, std::bit_cast<std::uint64_t>(v)); }
// Reads in order and stops at the first failure, so the earlier elements may already be
// overwritten when this returns false.
bool read_3f64_be(std::FILE* f, double* v) { return read_f64_be(f, v) && read_f64_be(f, v + 1) && read_f64_be(f, v + 2); }
bool write_3f64_be(std::FILE* f, const double* v) {
  return write_f64_be(f, v[0]) && write_f64_be(f, v[1]) && write_f64_be(f, v[2]);
}

bool write_3i32_be(std::FILE* f, const std::int32_t* v) {
  return write_i32_be(f, v[0]) && write_i32_be(f, v[1]) && write_i32_be(f, v[2]);
}
bool write_3i32_le(std::FILE* f, const std::int32_t* v) {
  return write_i32_le(f, v[0]) && write_i32_le(f, v[1]) && write_i32_le(f, v[2]);
}
bool read_3f32_be(std::FILE* f, float* v) { return read_f32_be(f, v) && read_f32_be(f, v + 1) && read_f32_be(f, v + 2); }
bool write_3u16_be(std::FILE* f, const std::uint16_t* v) {
  return write_u16_be(f, v[0]) && write_u16_be(f, v[1]) && write_u16_be(f, v[2]);
}
bool read_3u16_be(std::FILE* f, std::uint16_t* v) { return read_u16_be(f, v) && read_u16_be(f, v + 1) && read_u16_be(f, v + 2); }
bool write_vec3_f32_be(std::FILE* f, const Vec3& v) {
  return write_f64_as_f32_be(f, v.x) && write_f64_as_f32_be(f, v.y) && write_f64_as_f32_be(f, v.z);
}
bool read_vec3_f32_be(std::FILE* f, Vec3* v) {
  return read_f32_be_as_f64(f, &v->x) && read_f32_be_as_f64(f, &v->y) && read_f32_be_as_f64(f, &v->z);
}

namespace {
// A value's bits in big-endian order, and back.
inline std::uint32_t big_endian(std::uint32_t v) { return std::endian::native == std::endian::little ? __builtin_bswap32(v) : v; }
// Swapping is its own inverse, so the same function serves writing and reading. The overload
// follows the argument's type, so it must match the Word of the templates below.
inline std::uint64_t big_endian(std::uint64_t v) { return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v; }

// Each point's coordinates through to_word (the value a coordinate is written as), big-endian,
// a block of points at a time.
template <class Word, class ToWord>
bool write_points(std::FILE* f, const Vec3* points, std::size_t n, ToWord to_word) {
  // With doubles the block takes 2048 * 3 * 8 = 49152 bytes of stack, which also fits the int
  // count that put takes.
  constexpr std::size_t kBlock = 2048;
  unsigned char block[kBlock * 3 * sizeof(Word)];
  for (std::size_t first = 0; first < n; first += kBlock) {
    // The last block may be partial: 5000 points go out as 2048, 2048 and 904. With n = 0 nothing
    // is written and the result is true.
    const std::size_t count = std::min(kBlock, n - first);
    unsigned char* b = block;
    for (std::size_t k = first; k < first + count; ++k)
      for (const double c : {points[k].x, points[k].y, points[k].z}) {
        const Word w = big_endian(to_word(c));
        std::memcpy(b, &w, sizeof w);
        b += sizeof w;
      }
    // The length is what was filled, not the block's size, so a partial block brings no stale
    // bytes along. After a failure, earlier blocks have already gone to the stream.
    if (!put(f, block, static_cast<int>(b - block))) return false;
  }
  return true;
}
// The caller must supply at least n * 3 * sizeof(Word) bytes, since no length is passed to check
// against. Points already in the vector stay in front.
template <class Word, class FromWord>
void decode_points(const std::uint8_t* bytes, std::size_t n, std::vector<Vec3>& points, FromWord from_word) {
  points.reserve(points.size() + n);
  for (std::size_t k = 0; k < n; ++k) {
    double c[3];
    for (double& v : c) {
      Word w;
      // Copying allows the source to start at any address, aligned for Word or not.
      std::memcpy(&w, bytes, sizeof w);
      bytes += sizeof w;
      v = from_word(big_endian(w));
    }
    points.push_back(Vec3{c[0], c[1], c[2]});
  }
}
}  // namespace

bool write_vec3s_f32_be(std::FILE* f, const Vec3* points, std::size_t n) {
  // Rounds to float before taking the bits, as write_f64_as_f32_be does; the two must agree.
  return write_points<std::uint32_t>(f, points, n, [](double c) { return std::bit_cast<std::uint32_t>(static_cast<float>(c)); });
}
bool write_vec3s_f64_be(std::FILE* f, const Vec3* points, std::size_t n) {
  return write_points<std::uint64_t>(f, points, n, [](double c) { return std::bit_cast<std::uint64_t>(c); });
}
void decode_vec3s_f32_be(const std::uint8_t* bytes, std::size_t n, std::vector<Vec3>& points) {
  decode_points<std::uint32_t>(bytes, n, points, [](std::uint32_t w) { return double(std::bit_cast<float>(w)); });
}
void decode_vec3s_f64_be(const std::uint8_t* bytes, std::size_t n, std::vector<Vec3>& points) {
  decode_points<std::uint64_t>(bytes, n, points, [](std::uint64_t w) { return std::bit_cast<double>(w); });
}
// The cast to a signed integer comes before the conversion to double, so FFFFFFFF gives -1.0 and
// not 4294967295.0.
void decode_vec3s_i32_be(const std::uint8_t* bytes, std::size_t n, std::vector<Vec3>& points) {
  decode_points<std::uint32_t>(bytes, n, points, [](std::uint32_t w) { return double(static_cast<std::int32_t>(w)); });
}

// Reads the bytes instead of seeking, because a seek can pass the end of a file without failing. A
// count of zero or less skips nothing and succeeds.
bool skip_bytes(std::FILE* f, long long n) {
  for (long long k = 0; k < n; ++k)
    if (std::fgetc(f) == EOF) return false;
  return true;
}

// With n = 0 the data pointer is not used, so an empty buffer's null pointer is allowed.
bool write_bytes(std::FILE* f, const void* data, std::size_t n) { return n == 0 || std::fwrite(data, 1, n, f) == n; }
