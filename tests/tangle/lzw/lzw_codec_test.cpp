/*
 * Checks the LZW coder at three levels: single bits, whole code streams, and the file container
 * around a stream. Encoding yields a byte buffer with a byte count and an exact bit count, and
 * decoding needs both counts back, since the last byte may be partly padding. The tests read codes
 * straight from the stream to pin down its layout, then decode it to compare with the input.
 * Refused input is recognised by the return value or an emptied vector, together with the printed
 * message.
 */
#include "tangle/lzw/lzw_codec.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include <unistd.h>

#include "tangle/lzw/lzwe_container.h"

namespace {

// The stream does not store code widths, so the caller has to give the width of each code in
// order.
std::vector<int> codes_of(const std::vector<std::uint8_t>& stream, long bits, const std::vector<int>& widths) {
  lzw::BitReader r(stream.data(), static_cast<long>(stream.size()), bits);
  std::vector<int> codes;
  for (int w : widths) codes.push_back(static_cast<int>(r.readBitsU64(w)));
  return codes;
}

TEST(LzwCodec, AbababababEncodesToFiveNineBitCodes) {
  const std::string text = "abababab";
  std::vector<std::uint8_t> stream;
  long bytes = 0, bits = 0;
  ASSERT_TRUE(lzw::easyEncode(reinterpret_cast<const std::uint8_t*>(text.data()), 8, stream, bytes, bits));
  EXPECT_EQ(bits, 45);
  EXPECT_EQ(bytes, 6);
  // The codes stand for a, b, ab, aba and b. Code 256 is ab, 257 is ba and 258 is aba. The decoder
  // meets 258 before it has that entry and must build it from the previous string and its own
  // first letter: ab + a. Five codes of 9 bits are 45 bits, which take 6 bytes.
  EXPECT_EQ(codes_of(stream, bits, {9, 9, 9, 9, 9}), (std::vector<int>{97, 98, 256, 258, 98}));
  std::uint8_t out[8] = {};
  EXPECT_EQ(lzw::easyDecode(stream.data(), bytes, bits, out, 8), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), text);
  // The header's bit count must be exact: a few bits more than the codes is a truncated code.
  testing::internal::CaptureStderr();
  // 48 bits still fit in the 6 bytes, but the 3 left after the fifth code look like the start of a
  // sixth.
  EXPECT_EQ(lzw::easyDecode(stream.data(), bytes, bits + 3, out, 8), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to read bits from stream! Unexpected end."),
            std::string::npos);
}

// Random bytes make a new code at (almost) every step, so the widths follow the dictionary:
// 257 codes of 9 bits, 512 of 10, 1024 of 11 and 2048 of 12, then a reset to 9 bits.
TEST(LzwCodec, WidthsGrowThenResetAndLongInputRoundTrips) {
  // The fixed seed gives the same bytes on every run, so the code counts read below stay the same.
  std::mt19937 gen(7);
  std::vector<std::uint8_t> input(200000);
  for (auto& b : input) b = static_cast<std::uint8_t>(gen() % 256);
  std::vector<std::uint8_t> stream;
  long bytes = 0, bits = 0;
  ASSERT_TRUE(lzw::easyEncode(input.data(), static_cast<long>(input.size()), stream, bytes, bits));
  // After two full dictionaries the next code is a single byte of 9 bits: the input byte there.
  lzw::BitReader r2(stream.data(), bytes, bits);
  for (int block = 0; block < 2; ++block)
    for (const auto& [count, width] : {std::pair{257, 9}, {512, 10}, {1024, 11}, {2048, 12}})
      for (int k = 0; k < count; ++k) r2.readBitsU64(width);
  EXPECT_LT(r2.readBitsU64(9), 256u);
  std::vector<std::uint8_t> out(input.size());
  ASSERT_EQ(lzw::easyDecode(stream.data(), bytes, bits, out.data(), static_cast<long>(out.size())),
            static_cast<long>(input.size()));
  EXPECT_EQ(out, input);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(check_lzw_roundtrip(input.data(), static_cast<long>(input.size()), stream.data(), bytes, bits));
  // The claimed size is 5 too large, and the message puts the decoded size first and the claimed
  // one second.
  EXPECT_FALSE(check_lzw_roundtrip(input.data(), static_cast<long>(input.size()) + 5, stream.data(), bytes, bits));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "sizes match!\nsize mismatch 200000 != 200005\n");
}

TEST(LzwCodec, RepetitiveInputRoundTripsAcrossResets) {
  std::vector<std::uint8_t> input;
  // The values run from 0 to 12 and repeat every 91 bytes, so long strings recur and codes come to
  // stand for many bytes, unlike in the random input. The square reaches about 9e10, which needs
  // the 64-bit k.
  for (long long k = 0; k < 300000; ++k) input.push_back(static_cast<std::uint8_t>((k * k / 7) % 13));
  std::vector<std::uint8_t> stream;
  long bytes = 0, bits = 0;
  ASSERT_TRUE(lzw::easyEncode(input.data(), static_cast<long>(input.size()), stream, bytes, bits));
  std::vector<std::uint8_t> out(input.size());
  ASSERT_EQ(lzw::easyDecode(stream.data(), bytes, bits, out.data(), static_cast<long>(out.size())),
            static_cast<long>(input.size()));
  EXPECT_EQ(out, input);
}

TEST(LzwCodec, BitWriterAndRefusedArguments) {
  lzw::BitWriter w;
  w.appendBitsU64(1, 9);
  // Bits are stored lowest first, so the 1 comes before its eight zeros.
  EXPECT_EQ(w.toBitString(), "100000000");
  w.appendBitString("1x0");
  // Any character but 0 counts as a set bit here: x was written as 1. The 12 bits are rounded up
  // to 2 bytes.
  EXPECT_EQ(w.toBitString(), "100000000110");
  EXPECT_EQ(w.getByteCount(), 2);
  lzw::BitWriter small(3, 2);
  for (int k = 0; k < 40; ++k) small.appendBit(k % 3 == 0);
  EXPECT_EQ(small.getBitCount(), 40);
  lzw::BitReader r(small);
  EXPECT_TRUE(r.readNextBit());
  EXPECT_FALSE(r.readNextBit());
  r.rewind();
  // Every third bit is set, so the stream starts 1, 0, 0, 1. Without the rewind the next four bits
  // would be 0, 1, 0, 0, which read as 2.
  EXPECT_EQ(r.readBitsU64(4), 0b1001u);
  std::vector<std::uint8_t> out;
  long bytes = 0, bits = 0;
  std::uint8_t b[4] = {};
  testing::internal::CaptureStderr();
  // A null pointer and a zero size are refused separately, each with its own message, as checked
  // below.
  EXPECT_FALSE(lzw::easyEncode(nullptr, 3, out, bytes, bits));
  EXPECT_FALSE(lzw::easyEncode(b, 0, out, bytes, bits));
  EXPECT_EQ(lzw::easyDecode(b, 1, 0, b, 4), -1);
  // A first code of 256 or more cannot start a stream.
  lzw::BitWriter bad;
  bad.appendBitsU64(300, 9);
  EXPECT_EQ(lzw::easyDecode(bad.getBuffer(), bad.getByteCount(), bad.getBitCount(), b, 4), -1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("LZW encoder/decoder error: lzw::easyEncode(): Null data pointer(s)!"), std::string::npos);
  EXPECT_NE(err.find("lzw::easyEncode(): Bad in/out sizes!"), std::string::npos);
  EXPECT_NE(err.find("lzw::easyDecode(): Bad in/out sizes!"), std::string::npos);
  EXPECT_NE(err.find("code >= 0 && code < 256"), std::string::npos);
}

class LzweFile : public testing::Test {
 protected:
  // The process number in the name keeps test programs running at the same time from sharing a
  // file.
  std::string path = (std::filesystem::temp_directory_path() / ("lzwe_test_" + std::to_string(::getpid()))).string();
  void TearDown() override { std::filesystem::remove(path); }
  void write(const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  // Returns what the reader printed to standard output. Standard error is captured as well and
  // dropped, so expected failures do not clutter the test's output.
  std::string read(std::vector<std::uint8_t>& data) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    read_lzwe_file(path, data, true);
    testing::internal::GetCapturedStderr();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(LzweFile, ContainerRoundTripAndHeaderErrors) {
  const std::vector<std::uint8_t> data = {'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'};
  std::vector<std::uint8_t> file, got;
  ASSERT_TRUE(make_lzwe_container(data, file));
  // The 6 bytes of codes follow a header of 12.
  ASSERT_EQ(file.size(), 18u);
  write(file);
  std::string said = read(got);
  EXPECT_EQ(got, data);
  EXPECT_EQ(said, "opened `" + path + "'\ngot 18 bytes (yay!!)\nuncompressedSizeBytes is 8\ncompressedSizeBytes is 6, "
                  "compressedSizeBits is 45\n");
  struct Case {
    std::uint8_t size_byte;
    const char* message;
  };
  for (const Case& c : {Case{7, "size mismatch!\n"}, Case{9, "size mismatch!\n"}}) {
    std::vector<std::uint8_t> f = file;
    // Byte 4 is the lowest byte of the uncompressed size, really 8. One less and one more must
    // both be refused, and the data from the earlier good read must be gone from got.
    f[4] = c.size_byte;
    write(f);
    said = read(got);
    EXPECT_TRUE(got.empty());
    EXPECT_NE(said.find(c.message), std::string::npos) << int(c.size_byte);
  }
  // More than 4095 bytes per code is refused before anything is allocated.
  std::vector<std::uint8_t> huge = file;
  // Byte 7 is the size's highest byte, so the header now claims 0x40000008 bytes, over a thousand
  // million. Five codes can give at most 5 * 4095 = 20475.
  huge[7] = 0x40;
  write(huge);
  said = read(got);
  EXPECT_TRUE(got.empty());
  EXPECT_NE(said.find("the header promises more than its code stream holds"), std::string::npos);
  std::vector<std::uint8_t> wrong = file;
  wrong[0] = 'X';
  write(wrong);
  EXPECT_NE(read(got).find(path + " is not an LZWE file\n"), std::string::npos);
  // With the file gone, the open itself fails. TearDown removes the same path again, which is no
  // error for a missing file.
  std::filesystem::remove(path);
  EXPECT_EQ(read(got), "couldn't open `" + path + "'\n");
}

}  // namespace
