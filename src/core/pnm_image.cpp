/*
 * Turns raw PGM and PPM files into arrays of RGB bytes. load_raw_pnm_image picks one of two header
 * readers by the style it is given; both open the file, hand the stream to the caller's ImageFile
 * and leave the read position at the first sample, so the header has to be read before the pixels.
 * The pixel array is sized from the checked header and then filled row by row. A failure gives
 * back an image whose pixels are empty, and the ImageFile closes the stream when it goes out of
 * scope.
 */
#include "core/pnm_image.h"

#include <cctype>
#include <cstring>
#include <new>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {

bool side_ok(long side) { return side >= 1 && side <= kMaxImageSide; }

// The next header number, skipping white space and comment lines; -1 when there is none.
long read_header_number(std::FILE* f) {
  int ch = std::fgetc(f);
  for (;;) {
    while (ch != EOF && std::isspace(ch)) ch = std::fgetc(f);
    if (ch != '#') break;
    while (ch != EOF && ch != '\n') ch = std::fgetc(f);
  }
  if (ch == EOF || !std::isdigit(ch)) return -1;
  long v = 0;
  while (ch != EOF && std::isdigit(ch)) {
    // Once v reaches 1000000 further digits are consumed but not added, so v stays at 9999999 or
    // below and cannot overflow, yet is still far too large for side_ok.
    if (v < 1000000) v = v * 10 + (ch - '0');
    ch = std::fgetc(f);
  }
  // One white-space byte ends the number (after the largest value it ends the header).
  return v;
}

// The header read number by number; the file stays open at the first sample.
bool open_pnm_numbers(ImageFile& file, const std::string& path, int* width, int* height, char* magic) {
  std::FILE* raw = nullptr;
  if (!open_on_path(path, "rb", &raw)) return false;
  file.reset(raw);
  char m[2] = {0, 0};
  if (std::fread(m, 1, 2, raw) != 2 || m[0] != 'P' || m[1] < '1' || m[1] > '7') {
    complain_with_string("!`%s' is not a PNM picture", path.c_str());
    return false;
  }
  *magic = m[1];
  // Only the raw forms have their size read: the rest are refused by the caller.
  if (m[1] != '5' && m[1] != '6') return true;
  // The initializers of one declaration run from left to right, so the reads follow the header's
  // order. As arguments of a single call their order would not be fixed.
  const long w = read_header_number(raw), h = read_header_number(raw), maxval = read_header_number(raw);
  if (!side_ok(w) || !side_ok(h) || maxval < 1 || maxval > 255) {
    complain_with_string("!bad picture header in `%s'", path.c_str());
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

}  // namespace

bool allocate_image_pixels(ImagePixels& image, int width, int height, int channels) {
  image.width = width;
  image.height = height;
  image.channels = channels;
  try {
    image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                            static_cast<std::size_t>(channels), 0);
  } catch (const std::bad_alloc&) {
    complain("!can't get memory for the image");
    // The sizes set above stay as they are; it is the emptied vector that makes empty() report the
    // failure.
    image.pixels.clear();
    return false;
  }
  return true;
}

bool read_header_line(std::FILE* f, std::string& line) {
  char buffer[300];
  for (;;) {
    if (!std::fgets(buffer, sizeof buffer, f)) {
      complain(kImageEndsEarly);
      line.clear();
      return false;
    }
    for (char* p = buffer; *p; ++p)
      if (*p == '\t') *p = ' ';
    // Without a CR or LF strcspn gives the full length, and the store lands on the terminator
    // already there.
    buffer[std::strcspn(buffer, "\r\n")] = '\0';
    if (buffer[0] == '#' || buffer[0] == '\0') continue;
    line = buffer;
    return true;
  }
}

bool open_pnm_header(ImageFile& file, const std::string& path, int* width, int* height, char* magic) {
  std::FILE* raw = nullptr;
  if (!open_on_path(path, "rb", &raw)) return false;
  file.reset(raw);
  std::string line;
  if (!read_header_line(raw, line)) return false;
  if (line.size() < 2 || line[0] != 'P' || (line[1] != '4' && line[1] != '5' && line[1] != '6')) {
    complain_with_string("file `%s' not a PBM, PGM or PPM file", path.c_str());
    return false;
  }
  *magic = line[1];
  if (!read_header_line(raw, line)) return false;
  int w = 0, h = 0;
  const int found = std::sscanf(line.c_str(), "%d %d", &w, &h);
  if (found < 1) {
    complain("!Something horrible has happened!");
    return false;
  }
  // The height may stand on a line of its own: "640" followed by "480" gives found 1 and the
  // second read here.
  if (found == 1) {
    if (!read_header_line(raw, line)) return false;
    if (std::sscanf(line.c_str(), "%d", &h) != 1) {
      complain("!Something horrible has happened!");
      return false;
    }
  }
  // The maximum value is not used: samples are bytes.
  if (*magic != '4' && !read_header_line(raw, line)) return false;
  *width = w;
  *height = h;
  if (!side_ok(w) || !side_ok(h)) {
    print_message(format_text("unacceptable size of (%d, %d) for image, aborting load\n", w, h));
    return false;
  }
  return true;
}

ImagePixels load_raw_pnm_image(const std::string& path, PnmHeaderStyle style) {
  ImagePixels image;
  ImageFile file;
  int w = 0, h = 0;
  char magic = 0;
  const bool lines = style == PnmHeaderStyle::kLines;
  if (!(lines ? open_pnm_header(file, path, &w, &h, &magic) : open_pnm_numbers(file, path, &w, &h, &magic)))
    return image;
  // Both header readers can succeed with a form that is refused here, and open_pnm_numbers then
  // leaves w and h at 0, so this test must come before the sizes are used.
  if (magic != '5' && magic != '6') {
    complain("!Can handle only raw (binary) PPM or PGM files.");
    return image;
  }
  if (!allocate_image_pixels(image, w, h, 3)) return image;
  const bool grey = magic == '5';
  const std::size_t row_bytes = 3 * static_cast<std::size_t>(w);
  std::vector<std::uint8_t> grey_row(grey ? static_cast<std::size_t>(w) : 0);
  for (int r = 0; r < h; ++r) {
    // With h = 3 the first PPM row read goes to row 2 and the last to row 0, while PGM row r stays
    // row r.
    std::uint8_t* out = &image.pixels[static_cast<std::size_t>(grey ? r : h - 1 - r) * row_bytes];
    // Grey samples pass through a one-row buffer because each spreads over three bytes; colour
    // rows are read straight into place.
    std::uint8_t* in = grey ? grey_row.data() : out;
    const std::size_t n = grey ? grey_row.size() : row_bytes;
    if (std::fread(in, 1, n, file.get()) != n) {
      if (lines)
        complain(kImageEndsEarly);
      else
        complain_with_string("!picture `%s' ends early", path.c_str());
      // A new image is returned because the partly filled one would not count as empty.
      return ImagePixels{};
    }
    if (grey)
      for (int x = 0; x < w; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = grey_row[static_cast<std::size_t>(x)];
  }
  if (par::verbose) print_message(format_text("file of size %dx%d read.\n", w, h));
  return image;
}
