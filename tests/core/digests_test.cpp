#include "core/digests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
std::string hex_of(const std::string& text) {
  char out[33];
  EXPECT_EQ(md5_hex(out, text.c_str()), 32);
  return out;
}

// The test suite of RFC 1321, and texts of 55 to 128 bytes around the block boundaries: 55
// bytes leave room for the padding byte and the length in one block, 56 push the length into a
// second block, 64 fill a block before any padding (the references for those come from
// another implementation).
TEST(Md5, MatchesTheReferenceDigests) {
  const struct {
    std::string text, digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
      {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
      {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
      {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
      {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
      {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_of(c.text), c.digest) << c.text.size() << " bytes";
}

// Bytes added in pieces of any size give the digest of the whole; a non-positive length adds
// nothing.
TEST(Md5, PiecewiseUpdatesEqualOneUpdate) {
  const std::string text(200, 'x');
  for (int piece : {1, 7, 55, 64, 100}) {
    Md5Context c;
    md5_init(&c);
    md5_update(&c, reinterpret_cast<const unsigned char*>(text.data()), 0);
    md5_update(&c, reinterpret_cast<const unsigned char*>(text.data()), -5);
    for (std::size_t k = 0; k < text.size(); k += static_cast<std::size_t>(piece))
      md5_update(&c, reinterpret_cast<const unsigned char*>(text.data()) + k,
                 static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(piece), text.size() - k)));
    unsigned char d[16];
    md5_final(&c, d);
    char hex[33];
    for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", d[i]);
    EXPECT_EQ(std::string(hex), hex_of(text)) << "pieces of " << piece;
  }
}

TEST(Md5, FoldTakesBytesZeroToThreeAndSixToNine) {
  unsigned first = 0, second = 0;
  md5_fold(&first, &second, "abc");
  EXPECT_EQ(first, 0x90015098u);
  EXPECT_EQ(second, 0x4fb0d696u);
}

// References from a separate transcription of lookup2, which reads the key byte by byte.
TEST(StringHash, MatchesLookup2) {
  const struct {
    const char* text;
    unsigned initial, hash;
  } cases[] = {
      {"", 0, 0xbd49d10du},
      {"a", 0, 0x29eec818u},
      {"abc", 0, 0x251e4793u},
      {"hello world!", 0, 0x1eccb293u},  // exactly one block, an empty tail
      {"Four score and seven years ago", 0, 0x50f2424bu},
      {"Four score and seven years ago", 1, 0x89deae7eu},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hash_bytes(c.text, static_cast<unsigned>(std::string(c.text).size()), c.initial), c.hash) << c.text;
  EXPECT_EQ(hash_string(""), 0xbd49d10du);
  EXPECT_EQ(hash_string("texture.ppm"), 0x16ed7176u);
  EXPECT_NE(hash_string("texture.ppm"), hash_string("texture.ppn"));
}
}  // namespace
