// The text line of each OSC message in a packet, shared by the dump tool and its tests: the
// address without its first "/" (further "/" as blanks), then the arguments, each after one
// blank: strings as they are, integers as %d, reals as %g. Messages are decoded by liblo;
// bundles are opened here, to a bounded depth, so a hostile packet cannot recurse without end.
#pragma once
#include <lo/lo.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace osc_lines {

constexpr int kMaxBundleDepth = 8;

inline std::string format_message(const char* path, lo_message m) {
  std::string line = path[0] == '/' ? path + 1 : path;
  for (char& c : line)
    if (c == '/') c = ' ';
  const char* types = lo_message_get_types(m);
  lo_arg** argv = lo_message_get_argv(m);
  const int argc = lo_message_get_argc(m);
  char number[64];
  for (int k = 0; k < argc && types && types[k]; ++k) {
    // liblo's argument pointers need not be aligned for their types: values are copied out.
    const unsigned char* a = reinterpret_cast<const unsigned char*>(argv[k]);
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    float f = 0;
    double d = 0;
    std::string word;
    switch (types[k]) {
      case LO_INT32:
        std::memcpy(&i32, a, sizeof i32);
        std::snprintf(number, sizeof number, "%d", static_cast<int>(i32));
        word = number;
        break;
      case LO_INT64:
        std::memcpy(&i64, a, sizeof i64);
        std::snprintf(number, sizeof number, "%" PRId64, i64);
        word = number;
        break;
      case LO_FLOAT:
        std::memcpy(&f, a, sizeof f);
        std::snprintf(number, sizeof number, "%g", static_cast<double>(f));
        word = number;
        break;
      case LO_DOUBLE:
        std::memcpy(&d, a, sizeof d);
        std::snprintf(number, sizeof number, "%g", d);
        word = number;
        break;
      case LO_STRING:
      case LO_SYMBOL:
        word = reinterpret_cast<const char*>(a);
        break;
      case LO_CHAR:
        std::memcpy(&i32, a, sizeof i32);
        word = std::string(1, static_cast<char>(i32));
        break;
      case LO_TRUE:
        word = "1";
        break;
      case LO_FALSE:
        word = "0";
        break;
      default:
        continue;  // blobs, time tags, MIDI bytes: nothing a command line could use
    }
    line += ' ';
    line += word;
  }
  // A string holding a line end would smuggle a second command line in.
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

inline std::uint32_t read_be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Appends the line of every message in the packet; false when some part was not well formed
// (what was well formed before it is kept).
inline bool packet_lines(const unsigned char* data, std::size_t size, std::vector<std::string>* out, int depth = 0) {
  static const char kBundle[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0};
  if (size >= 16 && std::memcmp(data, kBundle, 8) == 0) {
    if (depth >= kMaxBundleDepth) return false;
    std::size_t at = 16;  // past the name and the time tag
    while (at < size) {
      if (size - at < 4) return false;
      const std::uint32_t n = read_be32(data + at);
      at += 4;
      if (n > size - at || n % 4 != 0) return false;
      if (!packet_lines(data + at, n, out, depth + 1)) return false;
      at += n;
    }
    return true;
  }
  if (size == 0 || data[0] != '/') return false;
  int result = 0;
  lo_message m = lo_message_deserialise(const_cast<unsigned char*>(data), size, &result);
  if (!m) return false;
  const std::size_t path_room = ::strnlen(reinterpret_cast<const char*>(data), size);
  std::string path(reinterpret_cast<const char*>(data), path_room);
  out->push_back(format_message(path.c_str(), m));
  lo_message_free(m);
  return true;
}

}  // namespace osc_lines
