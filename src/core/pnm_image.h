// The one reader of raw (binary) PGM and PPM pictures, for every floor: lattice fills,
// textures, background pictures and skybox faces. Its pixels and the header pieces the
// other image readers share live here too. These files come from outside: every size is
// bounded, a malformed or short file gets a complaint and gives no pixels, and the file is
// closed on every path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The largest width or height any image reader takes.
constexpr int kMaxImageSide = 8192;

// Pixels read from a file: 3 (RGB) or 4 (RGBA) bytes a pixel, no row padding. Empty pixels
// mean the read failed (after its complaint).
struct ImagePixels {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<std::uint8_t> pixels;
  bool empty() const { return pixels.empty(); }
};

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using ImageFile = std::unique_ptr<std::FILE, FileCloser>;

// The complaint of a file that ends inside its header or its samples.
inline constexpr const char* kImageEndsEarly = "!end of file before end of data";

// Reserves width x height x channels bytes of zeros; a failure complains and gives false.
bool allocate_image_pixels(ImagePixels& image, int width, int height, int channels);
// One header line: tabs become blanks, the line ends at its first CR or LF, lines beginning
// with "#" and empty lines are skipped; a line longer than 299 bytes is split. At the end of
// the file: "!end of file before end of data" and false.
bool read_header_line(std::FILE* f, std::string& line);
// The PNM header line by line (magic; size on one line or two; maximum value); the file stays
// open at the first sample.
bool open_pnm_header(ImageFile& file, const std::string& path, int* width, int* height, char* magic);

// How the header of a raw picture is read.
enum class PnmHeaderStyle {
  // Line by line as open_pnm_header reads it (textures, backgrounds, skybox faces).
  kLines,
  // Number by number with comments anywhere, the whole header on one line if need be, the
  // largest sample value 1 to 255 (lattice fills); its complaints name the file.
  kNumbers,
};

// Raw PGM (P5, rows in file order, grey copied to R, G and B) or PPM (P6, rows bottom-up so
// that row 0 is the picture's bottom line) as RGB; empty after a complaint. Widths and
// heights run from 1 to kMaxImageSide.
ImagePixels load_raw_pnm_image(const std::string& path, PnmHeaderStyle style = PnmHeaderStyle::kLines);
