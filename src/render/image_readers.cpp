/*
 * Turns PPM, PAM, PIX and MATTE files into pixel arrays, and draws PNM files straight into the
 * view. A loader opens the file and checks its header, allocates the image, then reads one row at
 * a time into a buffer and unpacks it into the array row that target_row picks. The two run-length
 * formats share decode_runs and read_pix_rows and differ only in how a run's value is packed. A
 * short file makes a loader throw away the rows it has unpacked, whereas draw_pnm_image still
 * shows the rows it has drawn.
 */
#include "render/image_readers.h"

#include <GL/freeglut.h>

#include <algorithm>

#include "core/command_registry.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "render/view_display.h"
#include "render/window_table.h"

// Null until other code installs a function. load_pam tests the pointer before calling it and
// takes null as a no.
bool (*anaglyph_textures_wanted)() = nullptr;

namespace {
constexpr const char* kShortFile = kImageEndsEarly;

bool side_ok(int side) { return side >= 1 && side <= kMaxImageSide; }

// Reads exactly n bytes; a short read complains once.
bool read_bytes(std::FILE* f, std::uint8_t* out, std::size_t n) {
  if (std::fread(out, 1, n, f) == n) return true;
  complain(kShortFile);
  return false;
}

// The row of the array that file row r lands on.
std::size_t target_row(int r, int height, bool bottom_up) {
  // With a height of 4, file row 0 lands on array row 3 when bottom_up is set and on row 0
  // otherwise.
  return static_cast<std::size_t>(bottom_up ? height - 1 - r : r);
}

// The two bytes form a signed 16-bit number: 0x01 0x00 gives 256, while 0xFF 0xFF gives -1, which
// side_ok refuses when it is a width or height.
int read_be16(const std::uint8_t* p) { return static_cast<std::int16_t>(static_cast<std::uint16_t>((p[0] << 8) | p[1])); }

// Runs of one row: each run is a count and then value_bytes bytes; a count past the row end is
// clipped (the row buffer holds one row only).
template <int kValueBytes, typename Pack>
bool decode_runs(std::FILE* f, int width, std::uint32_t* row, Pack pack) {
  int filled = 0;
  std::uint8_t run[1 + kValueBytes];
  // A run with count 0 fills nothing, but each pass still consumes 1 + kValueBytes bytes, so the
  // loop ends at the end of the file at the latest.
  while (filled < width) {
    if (std::fread(run, 1, sizeof run, f) != sizeof run) return false;
    // At width 10 with 7 pixels filled, a count of 5 is cut to 3. The other 2 are dropped, not
    // carried into the next row.
    const int n = std::min<int>(run[0], width - filled);
    const std::uint32_t value = pack(run + 1);
    for (int k = 0; k < n; ++k) row[filled++] = value;
  }
  return true;
}

// Keyed RGBA from packed rows; rows bottom-up.
void put_rgba(std::uint8_t* out, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  out[0] = r;
  out[1] = g;
  out[2] = b;
  out[3] = a;
}

void report_read(int width, int height, int transparent) {
  if (par::verbose) print_message(format_text("file of size %dx%d read (%d trans).\n", width, height, transparent));
}
}  // namespace

ImagePixels load_ppm_rgba_keyed(const std::string& path, std::uint8_t key_r, std::uint8_t key_g, std::uint8_t key_b,
                                bool key_on) {
  ImagePixels image;
  ImageFile file;
  int w = 0, h = 0;
  char magic = 0;
  if (!open_pnm_header(file, path, &w, &h, &magic)) return image;
  // The row buffer below holds three bytes per pixel, which fits only the binary colour form.
  if (magic != '6') {
    complain("!Can handle only raw (binary) PPM files.");
    return image;
  }
  if (!allocate_image_pixels(image, w, h, 4)) return image;
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(w));
  int transparent = 0;
  for (int r = 0; r < h; ++r) {
    // An empty image is returned instead of the half-filled one, so a caller never sees rows that
    // were not read.
    if (!read_bytes(file.get(), row.data(), row.size())) return ImagePixels{};
    std::uint8_t* out = &image.pixels[target_row(r, h, true) * 4 * static_cast<std::size_t>(w)];
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &row[3 * static_cast<std::size_t>(x)];
      // The match must be exact in all three channels. A keyed pixel keeps its colour and only its
      // alpha becomes 0.
      const bool keyed = key_on && p[0] == key_r && p[1] == key_g && p[2] == key_b;
      transparent += keyed;
      put_rgba(out + 4 * x, p[0], p[1], p[2], keyed ? 0 : 255);
    }
  }
  report_read(w, h, transparent);
  return image;
}

// Reads the text header line by line and leaves the file open in the caller's handle, so that
// load_pam can go on to read the pixels from it. On false the header may be partly filled in.
bool read_pam_header(const std::string& path, ImageFile& file, PamHeader& header) {
  // Clearing every field first lets the test after the loop tell by a zero that an entry was
  // missing.
  header = PamHeader{};
  std::FILE* raw = nullptr;
  if (!open_on_path(path, "rb", &raw)) return false;
  file.reset(raw);
  std::string line;
  if (!read_header_line(raw, line)) return false;
  if (line.rfind("P7", 0) != 0) {
    complain("!not a PAM file");
    return false;
  }
  for (;;) {
    if (!read_header_line(raw, line)) return false;
    // The first letter picks the entry, so entries may come in any order. One that does not match
    // its full pattern leaves its field unchanged, and a field that is never set fails the test
    // after the loop.
    const char c = line[0];
    if (c == 'W') {
      std::sscanf(line.c_str(), "WIDTH %d", &header.width);
    } else if (c == 'H') {
      std::sscanf(line.c_str(), "HEIGHT %d", &header.height);
    } else if (c == 'D') {
      std::sscanf(line.c_str(), "DEPTH %d", &header.depth);
    } else if (c == 'M') {
      std::sscanf(line.c_str(), "MAXVAL %d", &header.maxval);
    } else if (c == 'T') {
      if (line == "TUPLTYPE GRAYSCALE") header.tuple_type = kPamGrayscale;
      else if (line == "TUPLTYPE RGB") header.tuple_type = kPamRgb;
      else if (line == "TUPLTYPE RGBA" || line == "TUPLTYPE RGB_ALPHA") header.tuple_type = kPamRgba;
      else if (line == "TUPLTYPE GRAYSCALE_ALPHA") header.tuple_type = kPamGrayscaleAlpha;
      else if (line == "TUPLTYPE SLIDE") header.tuple_type = kPamSlide;
    } else if (c == 'E') {
      break;
    } else {
      complain_with_string("!unknown header entry `%s'", line.c_str());
      return false;
    }
  }
  // The tuple types are numbered from 1, so 0 can mean that none was recognised. Negative sizes
  // pass here, and load_pam refuses them before it allocates.
  if (!header.width || !header.height || !header.depth || !header.maxval || !header.tuple_type) {
    complain("!can't understand header information");
    return false;
  }
  return true;
}

ImagePixels load_pam(const std::string& path, bool grey_as_alpha, double alpha_scale) {
  ImagePixels image;
  ImageFile file;
  PamHeader hd;
  if (!read_pam_header(path, file, hd)) return image;
  // Both size tests have to come before the allocation and before the row buffer, whose length is
  // computed from the width.
  if (hd.width > kMaxImageSide || hd.height > kMaxImageSide) {
    complain("!image too large");
    return image;
  }
  if (hd.width < 1 || hd.height < 1) {
    complain("!can't understand header information");
    return image;
  }
  if (!allocate_image_pixels(image, hd.width, hd.height, 4)) return image;
  if (par::verbose >= 2)
    print_message(format_text("loading %dx%dx%d PAM image of type %d/%d\n", hd.width, hd.height, hd.depth,
                              hd.maxval, hd.tuple_type));
  const bool colour = hd.tuple_type == kPamRgb || hd.tuple_type == kPamRgba;
  const bool anaglyph_textures = anaglyph_textures_wanted && anaglyph_textures_wanted();
  if (colour && anaglyph_textures) print_message("loading anaglyph texture\n");
  const bool grey_out = colour && anaglyph_on && !anaglyph_textures;
  // Grayscale and slide pixels keep this starting value of one byte; the other types replace it
  // below.
  int bytes_per_pixel = 1;
  if (hd.tuple_type == kPamGrayscaleAlpha) bytes_per_pixel = 2;
  if (hd.tuple_type == kPamRgb) bytes_per_pixel = 3;
  if (hd.tuple_type == kPamRgba) bytes_per_pixel = 4;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bytes_per_pixel) * static_cast<std::size_t>(hd.width));
  for (int r = 0; r < hd.height; ++r) {
    if (!read_bytes(file.get(), row.data(), row.size())) return ImagePixels{};
    std::uint8_t* out = &image.pixels[target_row(r, hd.height, true) * 4 * static_cast<std::size_t>(hd.width)];
    for (int x = 0; x < hd.width; ++x) {
      const std::uint8_t* p = &row[static_cast<std::size_t>(bytes_per_pixel * x)];
      std::uint8_t* o = out + 4 * x;
      switch (hd.tuple_type) {
        case kPamSlide: {
          // The inverted byte goes into all four channels: 0 becomes opaque white and 255 becomes
          // black with alpha 0.
          const std::uint8_t v = static_cast<std::uint8_t>(255 - p[0]);
          put_rgba(o, v, v, v, v);
          break;
        }
        case kPamGrayscaleAlpha:
          put_rgba(o, p[0], p[0], p[0], p[1]);
          break;
        case kPamGrayscale: {
          // With grey_as_alpha the grey is kept and its negative is the alpha, so 255 is white
          // with alpha 0. Otherwise the negative fills all four channels, as for a slide.
          const std::uint8_t neg = static_cast<std::uint8_t>(255 - p[0]);
          if (grey_as_alpha)
            put_rgba(o, p[0], p[0], p[0], neg);
          else
            put_rgba(o, neg, neg, neg, neg);
          break;
        }
        // Only RGB and RGBA get this far, so three colour bytes are present and the fourth is read
        // for RGBA alone.
        default: {
          std::uint8_t r8 = p[0], g8 = p[1], b8 = p[2];
          // 21846 / 65536 is just over one third, so the multiply and shift stand in for a
          // division by 3. The largest sum, 765, gives exactly 255 and still fits the byte.
          if (grey_out) r8 = g8 = b8 = static_cast<std::uint8_t>(((r8 + g8 + b8) * 21846) >> 16);
          const double alpha = hd.tuple_type == kPamRgba ? p[3] : 255.0;
          // RGB pixels start from alpha 255 and are scaled too. An alpha of 200 scaled by 1.5
          // gives 300 and is clamped to 255; without the clamp the cast to a byte would wrap it to
          // 44.
          const int a = std::clamp(round_to_int(alpha * alpha_scale), 0, 255);
          put_rgba(o, r8, g8, b8, static_cast<std::uint8_t>(a));
        }
      }
    }
  }
  return image;
}

ImagePixels load_pam_image(const std::string& path) { return load_pam(path, false, 1.0); }
ImagePixels load_pam_with_alpha(const std::string& path, double alpha_scale) {
  return load_pam(path, false, alpha_scale);
}

// The three outputs are written before the size is tested, so after a false result they may hold a
// refused size and must not be used.
bool open_pix_header(ImageFile& file, const std::string& path, int* width, int* height, int* kind) {
  std::FILE* raw = nullptr;
  // The opener reports a missing file as "!can't open file `NAME'".
  if (!open_on_path(path, "rb", &raw)) return false;
  file.reset(raw);
  std::uint8_t head[10];
  if (!read_bytes(raw, head, sizeof head)) return false;
  // Width and height take the first four bytes and the bit depth the last two; the bytes between
  // are read but not looked at.
  const int bits = read_be16(head + 8);
  if (bits != 8 && bits != 24) {
    complain_with_string("!file `%s' is not a PIX or MATTE file", path.c_str());
    return false;
  }
  *kind = bits == 24 ? 1 : 0;
  *width = read_be16(head);
  *height = read_be16(head + 2);
  print_message(*kind ? "Image is 24-bit PIX.\n" : "Image is 8-bit MATTE.\n");
  if (!side_ok(*width) || !side_ok(*height)) {
    print_message(format_text("unacceptable size of (%d, %d) for image, aborting load\n", *width, *height));
    return false;
  }
  return true;
}

bool decode_pix_row(std::FILE* f, int width, std::uint32_t* row) {
  // A run is a count, then blue, green, red.
  return decode_runs<3>(f, width, row, [](const std::uint8_t* v) {
    // The order is reversed in packing: file bytes 1, 2, 3 for blue, green and red become
    // 0x010203, with red lowest.
    return static_cast<std::uint32_t>(v[2]) | static_cast<std::uint32_t>(v[1]) << 8 |
           static_cast<std::uint32_t>(v[0]) << 16;
  });
}

bool decode_matte_row(std::FILE* f, int width, std::uint32_t* row) {
  // The multiplication copies the grey byte into all three channels: 0x80 becomes 0x808080.
  return decode_runs<1>(f, width, row, [](const std::uint8_t* v) { return v[0] * 0x010101u; });
}

namespace {
// Both PIX loaders: rows decoded one after the other and handed to put (file row, packed row).
template <typename Put>
bool read_pix_rows(const std::string& path, ImagePixels& image, int channels, Put put) {
  // put is first called after the allocation, so a callback that captures the same image can rely
  // on its width, height and pixel array.
  ImageFile file;
  int w = 0, h = 0, kind = 0;
  if (!open_pix_header(file, path, &w, &h, &kind)) return false;
  if (!allocate_image_pixels(image, w, h, channels)) return false;
  std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
  for (int r = 0; r < h; ++r) {
    const bool ok = kind ? decode_pix_row(file.get(), w, row.data()) : decode_matte_row(file.get(), w, row.data());
    if (!ok) {
      complain(kShortFile);
      // The image belongs to the caller, who returns it whatever the result, so it has to be
      // emptied here.
      image = ImagePixels{};
      return false;
    }
    put(r, row);
  }
  return true;
}

// On a packed pixel k = 0 takes red, 1 green and 2 blue.
std::uint8_t byte_of(std::uint32_t v, int k) { return static_cast<std::uint8_t>(v >> (8 * k)); }
}  // namespace

ImagePixels load_pix_image(const std::string& path) {
  ImagePixels image;
  const bool ok = read_pix_rows(path, image, 3, [&](int r, const std::vector<std::uint32_t>& row) {
    std::uint8_t* out = &image.pixels[target_row(r, image.height, false) * 3 * static_cast<std::size_t>(image.width)];
    for (std::size_t x = 0; x < row.size(); ++x)
      for (int k = 0; k < 3; ++k) out[3 * x + static_cast<std::size_t>(k)] = byte_of(row[x], k);
  });
  if (ok) report_read(image.width, image.height, 0);
  return image;
}

ImagePixels load_pix_rgba_keyed(const std::string& path, std::uint8_t key_r, std::uint8_t key_g, std::uint8_t key_b,
                                bool key_on) {
  ImagePixels image;
  int transparent = 0;
  // The key is packed the way the decoders pack a pixel, so one integer comparison covers all
  // three channels. Red 255, green 128, blue 0 gives 0x0080FF.
  const std::uint32_t key = key_r | static_cast<std::uint32_t>(key_g) << 8 | static_cast<std::uint32_t>(key_b) << 16;
  const bool ok = read_pix_rows(path, image, 4, [&](int r, const std::vector<std::uint32_t>& row) {
    std::uint8_t* out = &image.pixels[target_row(r, image.height, true) * 4 * static_cast<std::size_t>(image.width)];
    for (std::size_t x = 0; x < row.size(); ++x) {
      const bool keyed = key_on && row[x] == key;
      transparent += keyed;
      put_rgba(out + 4 * x, byte_of(row[x], 0), byte_of(row[x], 1), byte_of(row[x], 2), keyed ? 0 : 255);
    }
  });
  if (ok) report_read(image.width, image.height, transparent);
  return image;
}

// The count and the file header are checked before any GL state is touched, so a wrong call or an
// unreadable header leaves the view as it was.
void draw_pnm_image(const std::string& path, int count) {
  if (count < 1 || count > 3) {
    complain("!Wrong number of arguments.");
    return;
  }
  ImageFile file;
  int w = 0, h = 0;
  char magic = 0;
  if (!open_pnm_header(file, path, &w, &h, &magic)) return;
  if (!windows_needed("showpnm") || !make_view_current()) return;
  int win_w = 0, win_h = 0;
  view_window_size(&win_w, &win_h);
  // Over the view as it stands: a double-buffered view draws its frame afresh into the back
  // buffer, the picture goes on top and the two are shown together; drawing into the front
  // of a double-buffered window (and leaving the draw buffer there) would leave the frames
  // that follow unseen. A single-buffered view has only the buffer it shows.
  if (double_buffered) draw_view_frame();
  glDrawBuffer(double_buffered ? GL_BACK : GL_FRONT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel, with the origin in the middle: an 800 by 600 window spans -400 to 400
  // across and -300 to 300 up.
  glOrtho(-(win_w / 2), win_w / 2, -(win_h / 2), win_h / 2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Bitmap rows are padded to whole bytes, so a width of 10 takes (10 + 7) / 8 = 2 bytes.
  const std::size_t in_bytes = magic == '6' ? 3 * static_cast<std::size_t>(w)
                               : magic == '5' ? static_cast<std::size_t>(w)
                                              : (static_cast<std::size_t>(w) + 7) / 8;
  std::vector<std::uint8_t> in(in_bytes), out(4 * static_cast<std::size_t>(w));
  // The first file row is the top one: with h = 100 the rows go from y = 50 down to y = -49.
  double y = h / 2;
  for (int r = 0; r < h; ++r, y -= 1.0) {
    if (std::fread(in.data(), 1, in.size(), file.get()) != in.size()) {
      complain(kShortFile);
      // Leaving the loop rather than the function lets the matrices be popped and the rows drawn
      // so far be shown.
      break;
    }
    for (int x = 0; x < w; ++x) {
      std::uint8_t* o = &out[4 * static_cast<std::size_t>(x)];
      if (magic == '6') {
        put_rgba(o, in[3 * static_cast<std::size_t>(x)], in[3 * static_cast<std::size_t>(x) + 1],
                 in[3 * static_cast<std::size_t>(x) + 2], 255);
      } else if (magic == '5') {
        const std::uint8_t g = in[static_cast<std::size_t>(x)];
        put_rgba(o, g, g, g, 255);
      } else if ((in[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1) {
        // Bits are taken from the high end of each byte, so x = 10 is bit 5 of byte 1. A set bit
        // is black, a clear one white.
        put_rgba(o, 0, 0, 0, 255);
      } else {
        put_rgba(o, 255, 255, 255, 0);
      }
    }
    // Each file row is drawn as an image one pixel high, so the raster position has to be set anew
    // for every row.
    glRasterPos3d(-(w / 2), y, 0.0);
    glDrawPixels(w, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  }
  // Each pop acts on the stack of the current matrix mode, so the mode is selected again before
  // each one. GL_MODELVIEW is left current.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  show_drawn_view_frame();
}

namespace {
void showpnm_command(CommandArgs& a) { draw_pnm_image(a.words[1], a.argc); }
}  // namespace

void register_showpnm_commands() { register_command("showpnm", showpnm_command); }
