/*
 * Turns a knot object into a tagged binary record and back, on a stream the caller has opened. The
 * writer sends the header, the name and the metadata pairs, then walks filaments and their
 * vertices through callbacks that share one RecordOutput, whose ok flag silences later writes once
 * one fails. The reader finds the header, then takes section after section and calls the knot's
 * builder operations in the order the sections come, until the end tag calls finish. Section
 * lengths come from the file, so those of stored text and points are checked against the bytes
 * left before they are used.
 */
#include "knotio/knot_records.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>

#include "core/complain.h"
#include "knotio/knot_bytes.h"
#include "knotio/native_knot_file.h"
#include "knotio/knot_objects.h"

std::function<void(const std::string&)> record_message_routine;

namespace {

constexpr char kMagic[] = "Skeinora 1.0";
constexpr int kMagicBytes = 12;
// The header byte must turn up among the first bytes read: a few bytes of trailing padding
// after the previous record are passed over, anything longer is no record of ours.
constexpr int kResyncWindow = 20;
// Bounds the sections of unknown name; the known ones are held to fits instead.
constexpr long long kLongestSkip = 1000000;

void say(const std::string& text) {
  if (record_message_routine) record_message_routine(text);
}

bool put_tag(std::FILE* f, const char* tag) { return write_bytes(f, tag, 4); }

// Bytes left in the stream, or -1 when it cannot tell (a pipe): a section's length is
// checked against it before anything is allocated or skipped.
long long bytes_left(std::FILE* f) {
  struct stat st {};
  const long here = std::ftell(f);
  if (here < 0 || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size) - here;
}

bool fits(std::FILE* f, long long length, const char* tag) {
  // A stream that cannot tell its size still gets a bound, so no length asks for absurd memory.
  constexpr long long kLongestUnsizedSection = 1LL << 28;
  const long long left = bytes_left(f);
  // With 50 bytes left a length of 50 passes and 51 is refused. The length is a long long, so a
  // 32-bit value from the file cannot turn negative here.
  if ((left >= 0 && length > left) || (left < 0 && length > kLongestUnsizedSection)) {
    say(std::string(tag) + " section runs past the end of the file");
    return false;
  }
  return true;
}

bool read_text(std::FILE* f, long long n, std::string& out) {
  // The string takes its full size before a byte is read, so n must have passed fits or be bounded
  // by a length that did.
  out.assign(static_cast<std::size_t>(n), '\0');
  return n == 0 || std::fread(out.data(), 1, static_cast<std::size_t>(n), f) == static_cast<std::size_t>(n);
}

bool write_filament(Filament* f, RecordOutput& o, const char* tag, int bytes_per_vertex,
                    void (*vertex_writer)(Vertex*, void*)) {
  // The section's length is written ahead of the vertices, from numVertices: 10 vertices of 12
  // bytes give 120. forEachVertex has to visit just that many, or the reader loses its place.
  const int v = f->numVertices();
  // Attr has a bare word after its tag and no length, unlike COLR and the point sections.
  o.ok = o.ok && put_tag(o.out, "comp") && put_tag(o.out, "Attr") && write_u32_be(o.out, f->closed ? 1u : 0u);
  write_record_colour(f, &o);
  o.ok = o.ok && put_tag(o.out, tag) && write_u32_be(o.out, static_cast<std::uint32_t>(bytes_per_vertex * v));
  if (o.ok) f->forEachVertex(vertex_writer, &o);
  return o.ok;
}

// One point section; false when the stream ended inside it, or (with `bad` set) when a point
// is not finite: no record with such a point is read whole.
bool read_points(std::FILE* in, BKnot& knot, const std::string& t, long long L, bool& bad) {
  // Counts the bytes the points used, so that the rest of the section can be skipped at the end. A
  // LOCF section of 30 bytes gives two points (24 bytes) and skips 6.
  long long read = 0;
  bool ok = true;
  auto add = [&](double x, double y, double z) {
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z)) {
      knot.addPoint(x, y, z);
      return true;
    }
    bad = true;
    return false;
  };
  if (t == "LOCF" || t == "LOCI") {
    for (long long k = 0; ok && k < L / 12; ++k, read += 12) {
      if (t == "LOCF") {
        float p[3];
        ok = read_3f32_be(in, p);
        if (ok) ok = add(p[0], p[1], p[2]);
      } else {
        std::int32_t p[3] = {0, 0, 0};
        ok = read_i32_be(in, &p[0]) && read_i32_be(in, &p[1]) && read_i32_be(in, &p[2]);
        if (ok) ok = add(p[0], p[1], p[2]);
      }
    }
  } else if (t == "LOCD") {
    for (long long k = 0; ok && k < L / 24; ++k, read += 24) {
      double p[3];
      ok = read_3f64_be(in, p);
      if (ok) ok = add(p[0], p[1], p[2]);
    }
  } else if (t == "LOCS") {
    // A scale and an offset take 16 bytes, then each point takes 6: a length of 28 gives two
    // points. A section too short for the head gives none and is passed over.
    if (L >= 16) {
      float s = 0, o[3] = {0, 0, 0};
      ok = read_f32_be(in, &s) && read_3f32_be(in, o);
      read = 16;
      for (long long k = 0; ok && k < (L - 16) / 6; ++k, read += 6) {
        std::uint16_t q[3] = {0, 0, 0};
        ok = read_3u16_be(in, q);
        // Formed in single precision, as the file was made.
        if (ok) ok = add(s * q[0] + o[0], s * q[1] + o[1], s * q[2] + o[2]);
      }
    }
  } else {  // LOCC
    // Two triples of 24 bytes, the scales and the first point, are followed by three signed bytes
    // per further point: a length of 30 gives three points.
    if (L >= 24) {
      float sc[3] = {0, 0, 0}, first[3] = {0, 0, 0};
      ok = read_3f32_be(in, sc) && read_3f32_be(in, first);
      read = 24;
      double p[3] = {first[0], first[1], first[2]};
      if (ok) ok = add(p[0], p[1], p[2]);
      for (long long k = 0; ok && k < (L - 24) / 3; ++k, read += 3) {
        signed char d[3];
        ok = std::fread(d, 1, 3, in) == 3;
        // Each point is the one before plus scale times byte: scale 0.5 and byte -3 move it by
        // -1.5. The product is rounded to single precision but the sum is kept in double, and a
        // change in either would carry through to the last point.
        for (int j = 0; ok && j < 3; ++j) p[j] += static_cast<float>(sc[j] * d[j]);
        if (ok) ok = add(p[0], p[1], p[2]);
      }
    }
  }
  return ok && skip_bytes(in, L - read);
}

}  // namespace

void write_record_colour(Filament* f, void* output) {
  RecordOutput& o = *static_cast<RecordOutput*>(output);
  o.ok = o.ok && put_tag(o.out, "COLR") && write_u32_be(o.out, 12) && write_f32_be(o.out, static_cast<float>(f->colour[0])) &&
         write_f32_be(o.out, static_cast<float>(f->colour[1])) && write_f32_be(o.out, static_cast<float>(f->colour[2]));
}

void write_record_vertex_f32(Vertex* v, void* output) {
  RecordOutput& o = *static_cast<RecordOutput*>(output);
  // The walk over the vertices cannot be stopped from here, so after a failed write the remaining
  // calls fall through without writing.
  o.ok = o.ok && write_vec3_f32_be(o.out, v->position);
}

void write_record_vertex_f64(Vertex* v, void* output) {
  RecordOutput& o = *static_cast<RecordOutput*>(output);
  const double p[3] = {v->position.x, v->position.y, v->position.z};
  o.ok = o.ok && write_3f64_be(o.out, p);
}

void write_record_filament_f32(Filament* f, void* output) {
  write_filament(f, *static_cast<RecordOutput*>(output), "LOCF", 12, write_record_vertex_f32);
}

void write_record_filament_f64(Filament* f, void* output) {
  write_filament(f, *static_cast<RecordOutput*>(output), "LOCD", 24, write_record_vertex_f64);
}

int write_knot_record(std::FILE* out, BKnot& knot, int format) {
  RecordOutput o{out, true};
  // Twelve bytes of name and version, two spaces, a form feed and a newline. The reader looks for
  // the form feed, so the text before it may vary in length.
  o.ok = write_bytes(out, "Skeinora 1.0  \x0c\n", 16);
  if (o.ok && !knot.name.empty())
    o.ok = put_tag(out, "NAME") && write_u32_be(out, static_cast<std::uint32_t>(knot.name.size())) &&
           write_bytes(out, knot.name.data(), knot.name.size());
  for (const auto& [name, value] : knot.metaPairs) {
    if (!o.ok) break;
    // The length covers the inner length word too: name "a" with value "bc" gives 1 + 2 + 4 = 7.
    o.ok = put_tag(out, "META") && write_u32_be(out, static_cast<std::uint32_t>(name.size() + value.size() + 4)) &&
           write_u32_be(out, static_cast<std::uint32_t>(name.size())) && write_bytes(out, name.data(), name.size()) &&
           write_bytes(out, value.data(), value.size());
  }
  if (format == 0) knot.forEachFilament(write_record_filament_f32, &o);
  else if (format == 1) knot.forEachFilament(write_record_filament_f64, &o);
  else if (format >= 2 && format <= 4) complain("!format not supported");
  // The four newlines are not read with this record; the next read passes over them while it looks
  // for its header.
  o.ok = o.ok && write_bytes(out, "endf\n\n\n\n", 8);
  return o.ok ? 1 : 0;
}

int read_knot_record(std::FILE* in, BKnot& knot) {
  // Resynchronise on the header's first byte.
  int seen = 0, ch = 0;
  while ((ch = std::fgetc(in)) != EOF) {
    ++seen;
    if (ch == kMagic[0]) break;
  }
  // The count includes the header byte itself, so at most 19 bytes may come before it. The first
  // byte that matches is taken as the header; no later one is tried.
  if (ch == EOF || seen > kResyncWindow) {
    say("not a Skeinora 1.0 file");
    return 0;
  }
  char rest[kMagicBytes - 1];
  if (std::fread(rest, 1, sizeof rest, in) != sizeof rest || std::memcmp(rest, kMagic + 1, sizeof rest) != 0) {
    say("not a Skeinora 1.0 file");
    return 0;
  }
  // The pairs in metaPairs are not cleared here, so a knot that is used again keeps those the
  // record does not replace.
  knot.name.clear();
  for (;;) {
    ch = std::fgetc(in);
    if (ch == EOF) return 0;
    if (ch == 0x0C) break;
  }
  std::fgetc(in);
  // Inside this loop break means the stream ended within a section and leads to the message at the
  // bottom, while return 0 is for failures handled on the spot.
  for (;;) {
    char tag[5] = {0, 0, 0, 0, 0};
    if (std::fread(tag, 1, 4, in) != 4) {
      say("end of data before end of file");
      return 0;
    }
    const std::string t = tag;
    std::uint32_t length = 0, word = 0;
    if (t == "endf") {
      knot.finish();
      return 1;
    } else if (t == "comp") {
      knot.beginFilament();
    } else if (t == "Attr") {
      if (!read_u32_be(in, &word)) break;
      knot.setClosed(word);
    } else if (t == "NAME") {
      std::string name;
      if (!read_u32_be(in, &length)) break;
      if (!fits(in, length, tag)) return 0;
      if (!read_text(in, length, name)) break;
      knot.name = name;
    } else if (t == "META") {
      std::uint32_t name_length = 0;
      if (!read_u32_be(in, &length)) break;
      if (!fits(in, length, tag)) return 0;
      if (!read_u32_be(in, &name_length)) break;
      // The test for less than 4 must come first: the lengths are unsigned, and 3 - 4 would wrap
      // to a huge number that lets any name length pass.
      if (length < 4 || name_length > length - 4) {
        say("META name longer than its section");
        return 0;
      }
      std::string name, value;
      if (!read_text(in, name_length, name) || !read_text(in, length - 4 - name_length, value)) break;
      // A name that comes twice keeps its last value.
      knot.metaPairs[name] = value;
    } else if (t == "COLR") {
      if (!read_u32_be(in, &length)) break;
      if (length != 12) {
        say("COLR section wrong size");
        return 0;
      }
      float rgb[3];
      if (!read_3f32_be(in, rgb)) break;
      knot.setColour(rgb);
    } else if (t == "LOCF" || t == "LOCD" || t == "LOCS" || t == "LOCC" || t == "LOCI") {
      if (!read_u32_be(in, &length)) break;
      if (!fits(in, length, tag)) return 0;
      bool bad = false;
      if (!read_points(in, knot, t, length, bad)) {
        if (!bad) break;
        say("a point that is not a finite number");
        return 0;
      }
    } else if (t == "WORM") {
      if (!read_u32_be(in, &length)) break;
      if (length < kWormSectionMinLength) {
        say("WORM section holds no segment");
        return 0;
      }
      // The length word of a WORM section is no plain byte count; worm_section_bytes turns it into
      // one for both the check and the skip.
      if (!fits(in, worm_section_bytes(length), tag)) return 0;
      say("skipping WORM section");
      if (!skip_bytes(in, worm_section_bytes(length))) break;
    } else {
      // An unknown tag shows its form by the case of its first two letters: "abcd" stands alone,
      // "Abcd" has one word after it, "ABcd" a length and that many bytes. A character that is
      // neither letter nor digit means the reader has lost its place.
      for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c))) {
          say("found non-alphanumeric character in section name!");
          return 0;
        }
      say("skipping " + t + " section");
      const bool upper0 = std::isupper(static_cast<unsigned char>(t[0])) != 0;
      const bool upper1 = std::isupper(static_cast<unsigned char>(t[1])) != 0;
      if (!upper0) continue;
      if (!upper1) {
        if (!read_u32_be(in, &word)) break;
        continue;
      }
      if (!read_u32_be(in, &length) || length == 0 || length > kLongestSkip || !skip_bytes(in, length)) return 0;
    }
  }
  // The stream ended inside a section.
  say("end of data before end of file");
  return 0;
}

int Knot::readFile(std::FILE* file, Knot& knot) { return read_knot_record(file, knot); }
int Knot::writeFile(std::FILE* file, Knot& knot, int format) { return write_knot_record(file, knot, format); }
