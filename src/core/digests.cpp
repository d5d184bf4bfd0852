/*
 * Computes MD5 digests piece by piece, and separately a 32-bit lookup2 hash. The order is
 * md5_init, then md5_update as often as needed, then md5_final; the Md5Context carries the
 * chaining state, the bit count and the partly filled block between calls. md5_update hands each
 * full 64-byte block to md5_transform, and md5_final pads through md5_update. The text functions
 * run that sequence through digest_of, while hash_bytes shares nothing with it and keeps no state.
 */
#include "core/digests.h"

#include <algorithm>
#include <cstring>

namespace {
// s must lie in 1..31: with 0 the right shift would be by 32, which is undefined. The kShift
// entries run from 4 to 23.
inline std::uint32_t rotate_left(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// The per-step shift amounts and the sine-derived constants of the four rounds.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

void digest_of(const char* text, unsigned char digest[16]) {
  Md5Context c;
  md5_init(&c);
  md5_update(&c, reinterpret_cast<const unsigned char*>(text), static_cast<int>(std::strlen(text)));
  md5_final(&c, digest);
}

// Each byte is widened before its shift, so a high byte never lands in the sign bit of an int.
// Bytes 01 02 03 04 give 0x01020304.
inline std::uint32_t big_endian_at(const unsigned char* d) {
  return (std::uint32_t{d[0]} << 24) | (std::uint32_t{d[1]} << 16) | (std::uint32_t{d[2]} << 8) | d[3];
}
}  // namespace

void md5_init(Md5Context* context) {
  context->bit_count = 0;
  context->state[0] = 0x67452301;
  context->state[1] = 0xefcdab89;
  context->state[2] = 0x98badcfe;
  context->state[3] = 0x10325476;
}

// Folds one block into the state. The words are assembled from bytes, lowest first, so the result
// does not depend on the host's byte order.
void md5_transform(Md5Context* context, const unsigned char block[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = std::uint32_t{block[4 * i]} | (std::uint32_t{block[4 * i + 1]} << 8) |
           (std::uint32_t{block[4 * i + 2]} << 16) | (std::uint32_t{block[4 * i + 3]} << 24);
  std::uint32_t a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3];
  for (int i = 0; i < 64; ++i) {
    std::uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      // Each round visits all 16 words once in its own order: here 1, 6, 11, 0 and so on, in the
      // third round 5, 8, 11, and in the fourth 0, 7, 14, 5.
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    // Computed before the registers move along, because it needs the old values of all four.
    const std::uint32_t next = b + rotate_left(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding to the old state, not replacing it, chains each block to the ones before it.
  context->state[0] += a;
  context->state[1] += b;
  context->state[2] += c;
  context->state[3] += d;
}

void md5_update(Md5Context* context, const unsigned char* bytes, int length) {
  if (length <= 0) return;
  // Bytes already waiting in the block, read before the count is raised. After 70 bytes the count
  // is 560 bits, and 70 & 63 gives 6.
  std::size_t used = static_cast<std::size_t>((context->bit_count >> 3) & 63);
  context->bit_count += static_cast<std::uint64_t>(length) << 3;
  std::size_t n = static_cast<std::size_t>(length);
  while (n > 0) {
    // With 60 bytes waiting and 10 new ones, the first pass takes 4 and transforms the block, and
    // the second stores the other 6 at its start.
    const std::size_t take = std::min<std::size_t>(64 - used, n);
    std::memcpy(context->block + used, bytes, take);
    used += take;
    bytes += take;
    n -= take;
    if (used == 64) {
      md5_transform(context, context->block);
      used = 0;
    }
  }
}

// Leaves the context zeroed, not at the MD5 starting state, so md5_init must run before it is used
// again.
void md5_final(Md5Context* context, unsigned char digest[16]) {
  unsigned char length_bytes[8];
  // The length is saved first, since the padding goes through md5_update and raises the bit count.
  for (int i = 0; i < 8; ++i) length_bytes[i] = static_cast<unsigned char>(context->bit_count >> (8 * i));
  // One 0x80 byte, then zeros up to 56 bytes past a block boundary, then the bit count.
  const std::size_t used = static_cast<std::size_t>((context->bit_count >> 3) & 63);
  // The result is 1 to 64, so it fits the padding array: 3 waiting bytes need 53, while 60 need
  // 60, running into a second block.
  const std::size_t pad = used < 56 ? 56 - used : 120 - used;
  unsigned char padding[64] = {0x80};
  md5_update(context, padding, static_cast<int>(pad));
  // These 8 bytes complete the block, so the last transform has run before the state is read out.
  md5_update(context, length_bytes, 8);
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<unsigned char>(context->state[i] >> (8 * k));
  *context = Md5Context{};
}

int md5_hex(char* out, const char* text) {
  unsigned char d[16];
  digest_of(text, d);
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    // The high half of the byte goes first: 0x3f becomes "3f".
    out[2 * i] = kHex[d[i] >> 4];
    out[2 * i + 1] = kHex[d[i] & 15];
  }
  out[32] = '\0';
  return 32;
}

void md5_fold(unsigned* first, unsigned* second, const char* text) {
  unsigned char d[16];
  digest_of(text, d);
  *first = big_endian_at(d);
  *second = big_endian_at(d + 6);
}

namespace {
// Every step can be undone, so two different triples never mix to the same one. Each line uses
// values changed just above it, so the order matters.
inline void lookup2_mix(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c) {
  a -= b; a -= c; a ^= (c >> 13);
  b -= c; b -= a; b ^= (a << 8);
  c -= a; c -= b; c ^= (b >> 13);
  a -= b; a -= c; a ^= (c >> 12);
  b -= c; b -= a; b ^= (a << 16);
  c -= a; c -= b; c ^= (b >> 5);
  a -= b; a -= c; a ^= (c >> 3);
  b -= c; b -= a; b ^= (a << 10);
  c -= a; c -= b; c ^= (b >> 15);
}

inline std::uint32_t little_endian_at(const unsigned char* k) {
  return std::uint32_t{k[0]} | (std::uint32_t{k[1]} << 8) | (std::uint32_t{k[2]} << 16) | (std::uint32_t{k[3]} << 24);
}
}  // namespace

// For 14 bytes, one round takes 12 and the last 2 are added to a before the final mix. Passing an
// earlier result as initial chains keys.
unsigned hash_bytes(const void* key, unsigned length, unsigned initial) {
  const unsigned char* k = static_cast<const unsigned char*>(key);
  std::uint32_t a = 0x9e3779b9, b = 0x9e3779b9, c = initial;
  unsigned left = length;
  while (left >= 12) {
    a += little_endian_at(k);
    b += little_endian_at(k + 4);
    c += little_endian_at(k + 8);
    lookup2_mix(a, b, c);
    k += 12;
    left -= 12;
  }
  // The full length goes in, so keys that differ only in trailing zero bytes still feed different
  // values to the final mix.
  c += length;
  // The tail: the lowest byte of c is kept for the length.
  switch (left) {
    case 11: c += std::uint32_t{k[10]} << 24; [[fallthrough]];
    case 10: c += std::uint32_t{k[9]} << 16; [[fallthrough]];
    case 9: c += std::uint32_t{k[8]} << 8; [[fallthrough]];
    case 8: b += std::uint32_t{k[7]} << 24; [[fallthrough]];
    case 7: b += std::uint32_t{k[6]} << 16; [[fallthrough]];
    case 6: b += std::uint32_t{k[5]} << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += std::uint32_t{k[3]} << 24; [[fallthrough]];
    case 3: a += std::uint32_t{k[2]} << 16; [[fallthrough]];
    case 2: a += std::uint32_t{k[1]} << 8; [[fallthrough]];
    case 1: a += k[0]; [[fallthrough]];
    default: break;
  }
  lookup2_mix(a, b, c);
  return c;
}

unsigned hash_string(const char* text) {
  return hash_bytes(text, static_cast<unsigned>(std::strlen(text)), 0);
}
