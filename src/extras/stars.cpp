/*
 * Reads a binary star catalogue and prints one line for each lettered star whose magnitude lies
 * below a limit. The command passes its limit, or 0 when none is typed, to the lister, which finds
 * the file on the read path, checks the header and then decodes one fixed-size entry at a time
 * from a byte buffer. The word `test` prints a fixed table instead and opens no file.
 */
#include "extras/stars.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"

std::string star_catalogue_path = "BSC5.bin";

namespace {

constexpr std::size_t kHeaderBytes = 28;
// The decoder looks no further than byte 23, but whole entries are read so that the next one
// starts in the right place.
constexpr std::size_t kEntryBytes = 32;

// The file's fields are little-endian, packed; read byte by byte so that neither the host's
// padding nor its byte order matters.
std::int32_t read_i32(const unsigned char* p) {
  // Each byte is widened to unsigned before its shift, so a set top bit in p[3] never overflows a
  // signed int. Four bytes of FF give -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                   static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t read_u64(const unsigned char* p) {
  std::uint64_t v = 0;
  for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
  return v;
}
float read_f32(const unsigned char* p) {
  const auto bits = static_cast<std::uint32_t>(read_i32(p));
  float f;
  // Copying the bits keeps to the aliasing rules, which a cast of the pointer would break.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
double read_f64(const unsigned char* p) {
  const std::uint64_t bits = read_u64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

void print_test_lines() {
  for (int k = 0; k <= 18; ++k) {
    const double ra = k * 5.0 * M_PI / 180.0;
    // The test entries' class letter is NUL, which prints as nothing.
    print_message(format_text("%.0f %.1f %.1f %.2f \n", 0.0, ra, 0.0, 3.0));
  }
}

}  // namespace

void list_bright_stars(double limit) {
  FILE* f = nullptr;
  if (!open_on_path_quietly(star_catalogue_path, "rb", &f) || !f) {
    complain("can't open file!");
    print_message_string(format_text("The Bright Star Catalogue is not part of Skeinora: `%s' is yours to supply on the "
                                     "read path.\n", star_catalogue_path.c_str()));
    return;
  }
  unsigned char header[kHeaderBytes];
  if (std::fread(header, 1, kHeaderBytes, f) != kHeaderBytes) {
    complain(format_text("!`%s' is not a star catalogue (short header)", star_catalogue_path.c_str()));
    std::fclose(f);
    return;
  }
  const std::int32_t count = read_i32(header + 8);
  const std::int32_t entry_size = read_i32(header + 24);
  if (count >= 0) {  // B1950 positions: nothing to list
    std::fclose(f);
    return;
  }
  if (entry_size != static_cast<std::int32_t>(kEntryBytes)) {
    complain(format_text("!`%s' is not a star catalogue (entries of %d bytes)", star_catalogue_path.c_str(),
                         static_cast<int>(entry_size)));
    std::fclose(f);
    return;
  }
  // The sign of the count only marks the kind of positions; its size is the number of entries.
  // Widening before the negation keeps the most negative 32-bit count representable.
  const long long entries = -static_cast<long long>(count);
  unsigned char e[kEntryBytes];
  // A file shorter than its count ends the listing at its last whole entry.
  for (long long k = 0; k < entries && std::fread(e, 1, kEntryBytes, f) == kEntryBytes; ++k) {
    const double number = read_f32(e);
    const double ra = read_f64(e + 4), dec = read_f64(e + 12);
    const char c = static_cast<char>(e[20]);
    // Going through 16 bits restores the sign: bytes 6E FF make FF6E, which is -146, so the
    // magnitude is -1.46.
    const auto raw = static_cast<std::int16_t>(static_cast<std::uint16_t>(e[22] | e[23] << 8));
    const double magnitude = raw / 100.0;
    const char letter = c >= 'A' && c <= 'Z' ? c : '-';
    // The comparison is strict, so the default limit 0 lists only stars of negative magnitude.
    if (magnitude < limit && letter != '-')
      print_message(format_text("%.0f %f %f %.2f %c\n", number, ra, dec, magnitude, letter));
  }
  std::fclose(f);
}

namespace {

void star_command(CommandArgs& a) {
  if (a.argc >= 1 && a.words[1] == "test") {
    print_test_lines();
    return;
  }
  double magnitude = 0;
  if ((a.argc >= 1 && !real_argument(a, 0, "a magnitude", &magnitude)) || !no_more_arguments(a, 1, "star [MAGNITUDE]"))
    return;
  list_bright_stars(magnitude);
}

}  // namespace

void register_star_commands() { register_command("star", star_command); }
