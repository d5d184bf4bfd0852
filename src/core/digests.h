// The MD5 message digest (RFC 1321) of a text, and a cheap 32-bit hash that recognises a name
// seen before.
#pragma once
#include <cstdint>

struct Md5Context {
  std::uint64_t bit_count = 0;
  std::uint32_t state[4] = {0, 0, 0, 0};
  unsigned char block[64] = {};
};

void md5_init(Md5Context* context);
// A non-positive length adds nothing.
void md5_update(Md5Context* context, const unsigned char* bytes, int length);
void md5_final(Md5Context* context, unsigned char digest[16]);
void md5_transform(Md5Context* context, const unsigned char block[64]);
// The digest of the text's bytes as 32 lowercase hexadecimal digits and a terminator (out
// holds 33 bytes); returns 32.
int md5_hex(char* out, const char* text);
// Digest bytes 0..3 and 6..9 of the text, each read as a big-endian 32-bit number.
void md5_fold(unsigned* first, unsigned* second, const char* text);

// The 32-bit hash known as lookup2.
unsigned hash_bytes(const void* key, unsigned length, unsigned initial);
unsigned hash_string(const char* text);
