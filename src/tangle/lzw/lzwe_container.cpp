/*
 * Turns an LZW code stream behind a twelve-byte header into data and back. Reading takes the whole
 * file into memory, checks the header against the real length and only then decodes, so every
 * failure leaves the caller's vector empty. Writing encodes first, because the header needs the
 * bit count that the encoder returns.
 */
#include "tangle/lzw/lzwe_container.h"

#include <cstdio>
#include <cstring>

#include "core/file_access.h"
#include "core/messages.h"
#include "tangle/lzw/lzw_codec.h"

namespace {
constexpr long kHeaderBytes = 12;

std::uint32_t read_u32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift, so that a last byte of 0x80 or more cannot
  // overflow a signed int. The bytes 10 01 00 00 (hex) give 16 + 256 = 272.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
}  // namespace

bool read_lzwe_file(const std::string& name, std::vector<std::uint8_t>& data, bool verbose) {
  data.clear();
  std::FILE* f = open_regular_file(name);
  if (!f) {
    print_message_string("couldn't open `" + name + "'\n");
    return false;
  }
  if (verbose) print_message_string("opened `" + name + "'\n");
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  std::rewind(f);
  // A failed seek or tell becomes size 0, which the header test below then refuses.
  if (size < 0) size = 0;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  const long got = size > 0 ? static_cast<long>(std::fread(bytes.data(), 1, bytes.size(), f)) : 0;
  std::fclose(f);
  if (got < size) {
    print_message_string("error: only " + std::to_string(got) + " bytes read, expected " + std::to_string(size) + "\n");
    return false;
  }
  if (verbose) print_message_string("got " + std::to_string(size) + " bytes (yay!!)\n");
  // The length is tested first, so that neither memcmp nor read_u32 reads past a short buffer.
  if (size < kHeaderBytes || std::memcmp(bytes.data(), "LZWE", 4) != 0) {
    print_message_string(name + " is not an LZWE file\n");
    return false;
  }
  const std::uint32_t uncompressed = read_u32(bytes.data() + 4), bits = read_u32(bytes.data() + 8);
  const long stream_bytes = size - kHeaderBytes;
  if (verbose)
    print_message_string("uncompressedSizeBytes is " + std::to_string(uncompressed) + "\ncompressedSizeBytes is " +
                         std::to_string(stream_bytes) + ", compressedSizeBits is " + std::to_string(bits) + "\n");
  // A code yields at most 4095 bytes and takes at least 9 bits, and the bits must be there:
  // a header beyond that would only make us allocate for data that cannot come.
  const long long most = static_cast<long long>(bits / lzw::StartBits) * (lzw::MaxDictEntries - 1);
  // For bits = 20 the stream needs at least 3 bytes, and the size may be at most 20 / 9 * 4095 =
  // 8190.
  if (static_cast<long long>(bits) > static_cast<long long>(stream_bytes) * 8 || uncompressed > most) {
    print_message_string(name + ": the header promises more than its code stream holds\n");
    return false;
  }
  data.assign(uncompressed, 0);
  const long n = lzw::easyDecode(bytes.data() + kHeaderBytes, stream_bytes, bits, data.data(), uncompressed);
  // The decoder's -1 ends here too, and the partly filled buffer is dropped.
  if (n != static_cast<long>(uncompressed)) {
    print_message_string("size mismatch!\n");
    data.clear();
    return false;
  }
  return true;
}

bool make_lzwe_container(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> stream;
  long byte_count = 0, bit_count = 0;
  // byte_count is not stored: the reader derives it from the file size.
  if (!lzw::easyEncode(data.data(), static_cast<long>(data.size()), stream, byte_count, bit_count)) return false;
  file.assign({'L', 'Z', 'W', 'E'});
  put_u32(file, static_cast<std::uint32_t>(data.size()));
  put_u32(file, static_cast<std::uint32_t>(bit_count));
  file.insert(file.end(), stream.begin(), stream.end());
  return true;
}
