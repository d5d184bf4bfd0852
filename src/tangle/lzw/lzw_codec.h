// The LZW code stream of our compressed data files: byte symbols, codes from 9 to 12 bits
// packed least significant bit first, no clear or end code, and a dictionary that both sides
// reset at the same code when it is full.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lzw {

constexpr int MaxDictBits = 12;
constexpr int MaxDictEntries = 1 << MaxDictBits;
constexpr int StartBits = 9;

class BitWriter {
 public:
  BitWriter();
  // A writer for about initialBits bits; growth is the factor the buffer grows by (at least 2).
  BitWriter(long initialBits, int growth);
  void appendBit(bool bit);
  void appendBitsU64(std::uint64_t value, int bitCount);
  void appendBitString(const std::string& bits);
  std::string toBitString() const;
  long getByteCount() const { return (bitsWritten_ + 7) / 8; }
  long getBitCount() const { return bitsWritten_; }
  const std::uint8_t* getBuffer() const { return buffer_.data(); }
  // Hands the used bytes to the caller and leaves the writer empty.
  std::vector<std::uint8_t> release();

 private:
  std::vector<std::uint8_t> buffer_;
  int growth_ = 2;
  long currentByte_ = 0;
  int currentBit_ = 0;
  long bitsWritten_ = 0;
};

class BitReader {
 public:
  explicit BitReader(const BitWriter& writer);
  BitReader(const std::uint8_t* bytes, long byteCount, long bitCount);
  bool readNextBit();
  std::uint64_t readBitsU64(int bitCount);
  bool isEndOfStream() const { return bitsRead_ >= bitCount_; }
  long bitsLeft() const { return bitCount_ - bitsRead_; }
  void rewind();

 private:
  std::vector<std::uint8_t> bytes_;
  long bitCount_ = 0;
  long currentByte_ = 0;
  int currentBit_ = 0;
  long bitsRead_ = 0;
};

// The whole input becomes one code stream. False (after the message on standard error)
// when the arguments are refused.
bool easyEncode(const std::uint8_t* input, long inputSize, std::vector<std::uint8_t>& out, long& byteCount,
                long& bitCount);
// The number of bytes decoded into output, or -1 after a codec error (its message is on
// standard error); nothing partial is to be used then.
long easyDecode(const std::uint8_t* stream, long byteCount, long bitCount, std::uint8_t* output, long outputSize);

}  // namespace lzw

// True when decoding the stream gives exactly expectedSize bytes; says which on the console.
bool check_lzw_roundtrip(const std::uint8_t* expected, long expectedSize, const std::uint8_t* stream, long byteCount,
                         long bitCount);
