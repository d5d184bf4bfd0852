/*
 * Writes the link's tube as a cube of voxels in an MRC file or as a PGM projection of that cube,
 * and reads MRC files back, printing the header and saving the middle section as a PGM. Writer and
 * reader both work through the one shared mrc_header, and they handle its fields in the same
 * little-endian sequence, so a change to one must be made in the other. Output files are committed
 * only after their last byte is written. The mrcout command either changes one of the three
 * settings, which last until set again, or starts a write with them.
 */
#include "export/mrc_volumes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "core/version.h"
#include "export/voxel_volumes.h"
#include "knotio/knot_bytes.h"

int mrc_grid_size = 200;
// Kept signed because mode 0 data are signed bytes; make_grid passes the same bit pattern on as an
// unsigned byte.
std::int8_t mrc_max_value = 126;
double mrc_squish_multiplier = 10.0;
MrcHeader mrc_header;

namespace {
// The fields up to nlabl take 224 bytes and the ten labels of 80 bytes another 800, which makes
// 1024.
constexpr long long kHeaderBytes = 1024;
constexpr std::uint32_t kMrcFormatVersion = 20140;

// Label k of the header: the text, a zero byte and blanks (a text of 80 or more characters
// is cut to 80 bytes without the zero).
void set_label(int k, const std::string& text) {
  auto& label = mrc_header.labels[static_cast<std::size_t>(k)];
  // Filling first leaves nothing of a longer text that the label held before.
  label.fill(' ');
  const std::size_t n = std::min<std::size_t>(text.size(), 80);
  std::memcpy(label.data(), text.data(), n);
  if (n < 80) label[n] = '\0';
}

// The order and width of these writes are the file layout, with no padding between fields:
// inserting or widening one would shift everything after it. Once a write fails, ok stays false
// and the remaining writes are skipped.
bool write_header(std::FILE* f) {
  const MrcHeader& h = mrc_header;
  const std::int32_t sizes[3] = {h.nx, h.ny, h.nz}, starts[3] = {h.nxstart, h.nystart, h.nzstart},
                     grid[3] = {h.mx, h.my, h.mz}, axes[3] = {h.mapc, h.mapr, h.maps};
  // The extra words are zero but for the format version (MRC2014) at byte 108, which
  // readers of the current format look for.
  char extra[30] = {};
  const std::uint32_t version = kMrcFormatVersion;
  // The extra block starts at byte 98, so byte 108 is extra[10]. The low byte goes first: 20140 is
  // 0x4EAC and is stored as AC 4E 00 00.
  for (int k = 0; k < 4; ++k) extra[10 + k] = static_cast<char>((version >> (8 * k)) & 0xFF);
  const char zeros[28] = {};
  bool ok = write_3i32_le(f, sizes) && write_i32_le(f, h.mode) && write_3i32_le(f, starts) && write_3i32_le(f, grid);
  for (float v : {h.xlen, h.ylen, h.zlen, h.alpha, h.beta, h.gamma}) ok = ok && write_f32_le(f, v);
  ok = ok && write_3i32_le(f, axes);
  for (float v : {h.amin, h.amax, h.amean}) ok = ok && write_f32_le(f, v);
  ok = ok && write_i16_le(f, h.ispg) && write_i16_le(f, h.nsymbt) && write_i32_le(f, h.next) &&
       write_i16_le(f, h.creatid) && write_bytes(f, extra, 30) && write_i16_le(f, h.nint) &&
       write_i16_le(f, h.nreal) && write_bytes(f, zeros, 28);
  for (std::int16_t v : {h.idtype, h.lens, h.nd1, h.nd2, h.vd1, h.vd2}) ok = ok && write_i16_le(f, v);
  for (float v : h.tiltangles) ok = ok && write_f32_le(f, v);
  for (float v : {h.xorg, h.yorg, h.zorg}) ok = ok && write_f32_le(f, v);
  ok = ok && write_bytes(f, h.cmap.data(), 4) && write_bytes(f, h.stamp.data(), 4) && write_f32_le(f, h.rms) &&
       write_i32_le(f, h.nlabl);
  for (const auto& label : h.labels) ok = ok && write_bytes(f, label.data(), 80);
  return ok;
}

// The grid of the link's tube: N^3 bytes of the background, the tube's voxels set to the
// maximum value.
bool make_grid(std::vector<std::uint8_t>& grid, int n, std::uint8_t background) {
  try {
    // Each factor is widened before multiplying, since N^3 no longer fits a 32-bit int from N =
    // 1291 on.
    grid.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * static_cast<std::size_t>(n), background);
  } catch (const std::bad_alloc&) {
    complain("!can't get memory for the voxel grid");
    return false;
  }
  rasterise_knot_into_grid(grid, n, 33, round_to_int(par::cyl_rad), static_cast<std::uint8_t>(mrc_max_value), 10.0);
  return true;
}

// Serves both formats: a PGM passes its text header as head, while an MRC file passes an empty one
// because write_header has already filled the start of the same stream. A failed write abandons
// the output instead of committing part of it.
bool commit_bytes(AtomicOutput& out, const std::string& head, const std::uint8_t* data, std::size_t size) {
  if (!write_bytes(out.file(), head.data(), head.size()) || !write_bytes(out.file(), data, size)) {
    out.abandon();
    complain_with_string("!error writing file `%s'", out.path().c_str());
    return false;
  }
  return out.commit();
}
}  // namespace

// The name alone picks the format: one ending in .pgm, in either case, gives the projection, any
// other the volume. The name is taken by value because the extension step may change it, and the
// messages and the first label then show the changed name.
void write_mrc_output(std::string name) {
  const int n = mrc_grid_size;
  MrcHeader& h = mrc_header;
  h.nx = h.ny = h.nz = h.mx = h.my = h.mz = n;
  h.mode = 0;
  const bool projection = ends_with_ignore_case(".pgm", name);
  if (!projection) ensure_extension(".mrc", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  std::vector<std::uint8_t> grid;
  if (projection) {
    // Empty voxels count as 0 in the projection: summed at -128 they would outweigh the tube
    // in every column and leave a black square.
    if (!make_grid(grid, n, 0)) return;
    project_voxel_grid(grid, n, mrc_squish_multiplier);
    // Only the first n * n bytes of the grid are written as pixels: 40,000 of the 8,000,000 at the
    // default size of 200.
    if (!commit_bytes(out, format_text("P5\n%d %d\n255\n", n, n), grid.data(), static_cast<std::size_t>(n) * n)) return;
    print_message_string(format_text("PGM image written to file `%s'\n", name.c_str()));
    return;
  }
  // As a signed byte 128 reads as -128, the lowest value of mode 0, so the background lies below
  // the tube's voxels unless the maximum value is itself set to -128.
  if (!make_grid(grid, n, 128)) return;
  // The cell length divided by the number of intervals is the voxel size: 4600 / 200 = 23 at the
  // default size, and 23 at any other.
  h.xlen = h.ylen = h.zlen = static_cast<float>(23.0 * n);
  h.amin = 0.0f;
  h.amax = 126.0f;
  h.amean = 54.0f;
  // "DD" marks little-endian data (and "DA" would too); a stamp of "D" alone leaves the
  // byte order undeclared and the current readers refuse the file.
  h.stamp[0] = 'D';
  h.stamp[1] = 'D';
  // Labels 3 to 9 stay blank: only the three in use are counted.
  h.nlabl = 3;
  // The statistics must see the bytes as readers of mode 0 do, hence the signed cast. They are
  // gathered before write_header, which stores the resulting rms.
  double sum = 0, squares = 0;
  for (std::uint8_t v : grid) {
    const double x = static_cast<std::int8_t>(v);
    sum += x;
    squares += x * x;
  }
  const double mean = sum / static_cast<double>(grid.size());
  // This is the deviation from the mean, the root of the mean square less the squared mean. A grid
  // half -128 and half 126 has mean -1 and mean square 16130, giving sqrt(16129) = 127. Rounding
  // can push the difference of a uniform grid just below zero, and the max keeps the root from
  // becoming NaN.
  h.rms = static_cast<float>(std::sqrt(std::max(0.0, squares / static_cast<double>(grid.size()) - mean * mean)));
  set_label(0, "Filename: " + name);
  set_label(1, format_text("Creator: Skeinora %.4f (build %d%s)", static_cast<double>(version_number), build_number,
                           build_suffix.c_str()));
  set_label(2, "Creation Date: " + format_utc_timestamp());
  // The header is shared with the reader, so these labels may still hold text from a file read
  // earlier.
  for (int k = 3; k < 10; ++k) h.labels[static_cast<std::size_t>(k)].fill(' ');
  if (!write_header(out.file())) {
    out.abandon();
    complain_with_string("!error writing file `%s'", name.c_str());
    return;
  }
  if (!commit_bytes(out, "", grid.data(), grid.size())) return;
  print_message_string(format_text("MRC data of size %dx%dx%d written to file `%s'\n", n, n, n, name.c_str()));
}

namespace {
std::string label_text(const char* bytes, std::size_t n) {
  // The length is explicit because a label of 80 full bytes has no terminating zero.
  std::string s(bytes, n);
  // A zero byte ends the text, as the header's readers take it.
  const std::size_t z = s.find('\0');
  return z == std::string::npos ? s : s.substr(0, z);
}

// Reads the header into mrc_header, printing each group; false at a short read.
bool read_header(std::FILE* f) {
  MrcHeader& h = mrc_header;
  auto i32 = [&](std::int32_t& v) { return read_i32_le(f, &v); };
  auto i16 = [&](std::int16_t& v) { return read_i16_le(f, &v); };
  auto f32 = [&](float& v) { return read_f32_le(f, &v); };
  auto say = [](const std::string& s) { print_message_string(s); };
  if (!(i32(h.nx) && i32(h.ny) && i32(h.nz))) return false;
  say(format_text("nx = %d, ny = %d, nz = %d\n", h.nx, h.ny, h.nz));
  if (!i32(h.mode)) return false;
  say(format_text("mode = %d\n", h.mode));
  if (!(i32(h.nxstart) && i32(h.nystart) && i32(h.nzstart))) return false;
  say(format_text("nxstart = %d, nystart = %d, nzstart = %d\n", h.nxstart, h.nystart, h.nzstart));
  if (!(i32(h.mx) && i32(h.my) && i32(h.mz))) return false;
  say(format_text("mx = %d, my = %d, mz = %d\n", h.mx, h.my, h.mz));
  if (!(f32(h.xlen) && f32(h.ylen) && f32(h.zlen))) return false;
  say(format_text("xlen = %f, ylen = %f, zlen = %f\n", double(h.xlen), double(h.ylen), double(h.zlen)));
  if (!(f32(h.alpha) && f32(h.beta) && f32(h.gamma))) return false;
  say(format_text("alpha = %f, beta = %f, gamma = %f\n", double(h.alpha), double(h.beta), double(h.gamma)));
  if (!(i32(h.mapc) && i32(h.mapr) && i32(h.maps))) return false;
  say(format_text("mapc = %d, mapr = %d, maps = %d\n", h.mapc, h.mapr, h.maps));
  if (!(f32(h.amin) && f32(h.amax) && f32(h.amean))) return false;
  say(format_text("amin = %f, amax = %f, amean = %f\n", double(h.amin), double(h.amax), double(h.amean)));
  if (!(i16(h.ispg) && i16(h.nsymbt))) return false;
  say(format_text("ispg = %d, nsymbt = %d\n", h.ispg, h.nsymbt));
  if (!i32(h.next)) return false;
  say(format_text("next = %d\n", h.next));
  if (!i16(h.creatid)) return false;
  say(format_text("creatid = %d\n", h.creatid));
  if (!skip_bytes(f, 30)) return false;
  say("30 bytes of extra data ignored\n");
  if (!(i16(h.nint) && i16(h.nreal))) return false;
  say(format_text("nint = %d, nreal = %d\n", h.nint, h.nreal));
  if (!skip_bytes(f, 28)) return false;
  say("28 bytes of extra data ignored\n");
  if (!(i16(h.idtype) && i16(h.lens) && i16(h.nd1) && i16(h.nd2) && i16(h.vd1) && i16(h.vd2))) return false;
  say(format_text("idtype = %d, lens = %d\nnd1 = %d, nd2 = %d, vd1 = %d, vd2 = %d\n", h.idtype, h.lens, h.nd1, h.nd2,
                  h.vd1, h.vd2));
  std::string tilts = "tiltangles:";
  for (float& t : h.tiltangles) {
    if (!f32(t)) return false;
    tilts += format_text(" %f", double(t));
  }
  say(tilts + "\n");
  if (!(f32(h.xorg) && f32(h.yorg) && f32(h.zorg))) return false;
  say(format_text("xorg = %f, yorg = %f, zorg = %f\n", double(h.xorg), double(h.yorg), double(h.zorg)));
  if (std::fread(h.cmap.data(), 1, 4, f) != 4) return false;
  say("cmap = `" + label_text(h.cmap.data(), 4) + "'\n");
  if (std::fread(h.stamp.data(), 1, 4, f) != 4) return false;
  // The stamp is only reported, not acted on: 68 is the "D" that this writer stores, and the data
  // are decoded as little-endian whatever it says.
  say(format_text("stamp, first byte = %d\n", static_cast<int>(static_cast<std::int8_t>(h.stamp[0]))));
  if (!f32(h.rms)) return false;
  say(format_text("rms = %f\n", double(h.rms)));
  if (!i32(h.nlabl)) return false;
  say(format_text("nlabl = %d\n", h.nlabl));
  // All ten labels are read whatever nlabl says, because the voxel data are taken from where the
  // last label ends.
  for (int k = 0; k < 10; ++k) {
    auto& label = h.labels[static_cast<std::size_t>(k)];
    if (std::fread(label.data(), 1, 80, f) != 80) return false;
    say(format_text("label [%d] = `", k) + label_text(label.data(), 80) + "'\n");
  }
  return true;
}

// Puts the read position back where it was, so the header can be read next. A stream that cannot
// be measured gives -1, which the caller treats as a file with no data.
long long file_size(std::FILE* f) {
  const long here = std::ftell(f);
  if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return size;
}

// Closes the file on every way out of read_mrc_file. It must be built only after a successful
// open, since fclose needs a valid stream.
struct ClosedOnExit {
  std::FILE* f;
  ~ClosedOnExit() { std::fclose(f); }
};
}  // namespace

// Returns 1 on success and 0 after any failure. The three sizes are stored as soon as the header
// is complete, so a caller can find them set although the result is 0 and the values may be
// unusable.
int read_mrc_file(const std::string& name, int* nx, int* ny, int* nz) {
  std::FILE* f = nullptr;
  if (!open_on_path(name, "rb", &f)) return 0;
  ClosedOnExit closer{f};
  const long long size = file_size(f);
  const char* const kShort = "!unexpected end of file before end of data";
  if (!read_header(f)) {
    complain(kShort);
    return 0;
  }
  const MrcHeader& h = mrc_header;
  *nx = h.nx;
  *ny = h.ny;
  *nz = h.nz;
  // Mode 0 holds signed bytes and mode 2 holds 32-bit floats; no other layout is decoded below.
  if (h.mode != 0 && h.mode != 2) {
    complain_with_int("!can't handle mode %d", h.mode);
    return 0;
  }
  // Sizes of at least 1 also keep the division by plane in the length check from dividing by zero.
  if (h.nx < 1 || h.ny < 1 || h.nz < 1) {
    complain("!bad dimensions in the MRC header");
    return 0;
  }
  // The data length is checked against the file before any buffer is sized by the header.
  const long long bytes_per_value = h.mode == 0 ? 1 : 4;
  // nx ny fits in 64 bits, nx ny nz need not: the planes are counted against the file first.
  const long long available = size < kHeaderBytes ? 0 : (size - kHeaderBytes) / bytes_per_value;
  const long long plane = static_cast<long long>(h.nx) * h.ny;
  // For 200 x 200 x 200 bytes, plane is 40,000 and 8,000,000 available bytes hold exactly 200
  // planes; one byte fewer gives 199 and the file is refused. Surplus bytes at the end are
  // accepted. Dividing instead of multiplying avoids the overflow, and once this passes, plane *
  // nz is known to fit.
  if (plane > available || h.nz > available / plane) {
    complain(kShort);
    return 0;
  }
  const long long values = plane * h.nz;
  std::string image = format_text("P5\n%d %d\n255\n", h.nx, h.ny);
  const std::size_t image_head = image.size();
  image.resize(image_head + static_cast<std::size_t>(plane));
  std::vector<std::uint8_t> slice(static_cast<std::size_t>(plane * bytes_per_value));
  const double span = static_cast<double>(h.amax) - h.amin;
  double lowest = 1e12, highest = -1e12, sum = 0;
  for (int z = 0; z < h.nz; ++z) {
    if (std::fread(slice.data(), 1, slice.size(), f) != slice.size()) {
      complain(kShort);
      return 0;
    }
    // Exactly one plane matches: number 100 of 200, and number 0 when there is only one.
    const bool middle = z == h.nz / 2;
    for (long long k = 0; k < plane; ++k) {
      double v = 0;
      std::uint8_t pixel = 0;
      if (h.mode == 0) {
        // The statistics take the byte as signed, while the pixel keeps its bit pattern: byte 128
        // counts as -128 but is drawn as 128.
        v = static_cast<std::int8_t>(slice[static_cast<std::size_t>(k)]);
        pixel = slice[static_cast<std::size_t>(k)];
      } else {
        std::uint32_t bits = 0;
        // Building the word from its highest byte down gives the same result on any host: the
        // bytes 00 00 80 3F become 0x3F800000, which is 1.0. The bits are then copied, as reading
        // them through a float pointer would break the aliasing rules.
        for (int b = 3; b >= 0; --b) bits = (bits << 8) | slice[static_cast<std::size_t>(4 * k + b)];
        float fv = 0;
        std::memcpy(&fv, &bits, 4);
        v = fv;
        // A header whose amin equals amax has no scale: every pixel is 0 rather than a
        // division by zero.
        const double scaled = span != 0 && std::isfinite(v) ? 252.0 * (v - h.amin) / span : 0.0;
        // amin maps to 0, amax to 252 and the midpoint to 126. The clamp keeps the conversion to
        // an integer defined for huge values; a value beyond amax is then cut to its low byte, so
        // 300 becomes 44.
        const double clipped = std::clamp(scaled, -2147483648.0, 2147483647.0);
        pixel = static_cast<std::uint8_t>(static_cast<std::int64_t>(clipped) & 0xFF);
      }
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
      sum += v;
      if (middle) image[image_head + static_cast<std::size_t>(k)] = static_cast<char>(pixel);
    }
  }
  AtomicOutput section;
  // The section is saved only after every plane has been read. Failing to save it does not change
  // the result, which reports on the reading alone.
  if (section.open("section.pgm")) {
    if (write_bytes(section.file(), image.data(), image.size()))
      section.commit();
    else
      section.abandon();
  }
  print_message_string(format_text("min = %f, max = %f, mean = %f\n", lowest, highest, sum / static_cast<double>(values)));
  print_message_string(format_text("MRC data read from file `%s'\n", name.c_str()));
  return 1;
}

namespace {
// A first word that starts with a dash and has more to it is an option; a lone dash is taken as a
// file name. An option without a value leaves its setting alone and prints the current one.
void mrcout_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  static const char* const forms = "mrcout [FILE] | -size [N] | -max [N] | -smult [S]";
  if (a.argc >= 1 && w.size() > 1 && w[0] == '-') {
    const bool value = a.argc >= 2;
    int whole = 0;
    double real = 0;
    if (!no_more_arguments(a, 2, forms)) return;
    // The full int range is allowed here so that an unsuitable grid size is refused below, with a
    // message that gives the real limits.
    if (value && (match_option(w, "-size") || match_option(w, "-max")) &&
        !integer_argument(a, 1, INT_MIN, INT_MAX, match_option(w, "-size") ? "a grid size" : "a value", &whole))
      return;
    if (value && match_option(w, "-smult") && !real_argument(a, 1, "a squish multiplier", &real)) return;
    if (match_option(w, "-size")) {
      if (value) {
        const int n = a.ints[1];
        if (!is_number_kind(a.kinds[1]) || n < kMrcGridMin || n > kMrcGridMax)
          return complain_with_two("!the grid size must be from %lld to %lld", kMrcGridMin, kMrcGridMax);
        mrc_grid_size = n;
      }
      print_message_string(
          format_text("current size set to %dx%dx%d voxels\n", mrc_grid_size, mrc_grid_size, mrc_grid_size));
    } else if (match_option(w, "-max")) {
      // Only the low byte is kept and read as signed: 126 stays 126, 200 becomes -56 and 300
      // becomes 44. The message prints the value as stored, which shows the change.
      if (value) mrc_max_value = static_cast<std::int8_t>(static_cast<std::uint8_t>(a.ints[1] & 0xFF));
      print_message_string(format_text("maximum value set to %d\n", mrc_max_value));
    } else if (match_option(w, "-smult")) {
      if (value) mrc_squish_multiplier = a.doubles[1];
      print_message_string(format_text("squish multiplier set to %f\n", mrc_squish_multiplier));
    } else {
      complain_with_string("!unknown option `%s', choose from (-size, -max, -smult)", w.c_str());
    }
    return;
  }
  if (!no_more_arguments(a, 1, forms)) return;
  write_mrc_output(a.argc >= 1 ? w : "knot");
}
}  // namespace

void register_mrcout_commands() { register_command("mrcout", mrcout_command); }
