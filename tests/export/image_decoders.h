// Readers of the image files that imgout writes, for the tests: each gives the picture as
// 8-bit RGB, rows from the top, through the same libraries (or by hand for BMP and netpbm).
#pragma once
#include <gif_lib.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/image_encoders.h"

namespace test_images {

// Reads through stream buffer iterators, so whitespace and zero bytes are kept as they are. A file
// that cannot be opened gives an empty vector, which the header checks of read_bmp and read_netpbm
// turn into false.
inline std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

inline bool read_png(const std::string& path, RgbPicture& pic) {
  png_image image;
  // libpng's simplified API needs the struct zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // Set after the header is read, because that call fills in the file's own format. PNG_IMAGE_SIZE
  // below depends on this value, and the final read converts the pixels to it.
  image.format = PNG_FORMAT_RGB;
  pic.width = static_cast<int>(image.width);
  pic.height = static_cast<int>(image.height);
  pic.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  // A row stride of 0 means tightly packed rows, which RgbPicture expects: 37 pixels take 111
  // bytes with no padding.
  const bool ok = png_image_finish_read(&image, nullptr, pic.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// False means only that the file could not be opened; libjpeg's standard error manager does not
// return decoding errors to this function.
inline bool read_jpeg(const std::string& path, RgbPicture& pic) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  // The error manager must be in place before the decompressor is created, since creation itself
  // may report through it.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, f);
  jpeg_read_header(&cinfo, TRUE);
  // The output colour space has to be chosen between reading the header and starting
  // decompression. The output size used below is valid only after the start.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  pic.width = static_cast<int>(cinfo.output_width);
  pic.height = static_cast<int>(cinfo.output_height);
  pic.rgb.assign(static_cast<std::size_t>(pic.width) * pic.height * 3, 0);
  // jpeg_read_scanlines advances output_scanline, so it serves both as the loop counter and as the
  // index of the row being filled.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = &pic.rgb[3 * static_cast<std::size_t>(cinfo.output_scanline) * pic.width];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::fclose(f);
  return true;
}

// Also reports the file's compression tag when the caller passes a pointer, so a test can check
// how the pixels were stored as well as their values.
inline bool read_tiff(const std::string& path, RgbPicture& pic, int* compression = nullptr) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  std::uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  std::uint16_t comp = 0;
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &comp);
  if (compression) *compression = comp;
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
  // The orientation is asked for explicitly because libtiff's plain RGBA read puts the bottom row
  // first.
  const bool ok = TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0) != 0;
  TIFFClose(tif);
  pic.width = static_cast<int>(w);
  pic.height = static_cast<int>(h);
  pic.rgb.clear();
  // Each raster element packs four 8-bit channels into one word; the alpha is dropped.
  for (std::uint32_t v : raster) {
    pic.rgb.push_back(static_cast<unsigned char>(TIFFGetR(v)));
    pic.rgb.push_back(static_cast<unsigned char>(TIFFGetG(v)));
    pic.rgb.push_back(static_cast<unsigned char>(TIFFGetB(v)));
  }
  return ok;
}

// Decodes only the first frame. The palette size returned is the number of entries in the colour
// table, not the number of colours the pixels use.
inline bool read_gif(const std::string& path, RgbPicture& pic, int* palette_size = nullptr) {
  int err = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &err);
  if (!gif) return false;
  if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
    DGifCloseFile(gif, &err);
    return false;
  }
  const SavedImage& image = gif->SavedImages[0];
  // A frame's own colour table takes precedence over the one shared by the whole file. Both belong
  // to gif, so it must stay open until the pixels are copied.
  const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
  if (palette_size) *palette_size = map ? map->ColorCount : 0;
  pic.width = image.ImageDesc.Width;
  pic.height = image.ImageDesc.Height;
  pic.rgb.clear();
  for (int i = 0; i < pic.width * pic.height; ++i) {
    const GifColorType c = map->Colors[image.RasterBits[i]];
    pic.rgb.insert(pic.rgb.end(), {c.Red, c.Green, c.Blue});
  }
  DGifCloseFile(gif, &err);
  return true;
}

inline bool read_jp2(const std::string& path, RgbPicture& pic) {
  opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
  if (!stream) return false;
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_JP2);
  opj_dparameters_t params;
  opj_set_default_decoder_parameters(&params);
  opj_setup_decoder(codec, &params);
  opj_image_t* image = nullptr;
  // The steps must run in this order, and the first failure skips the rest. The image may already
  // exist by then, so the cleanup below runs on both paths.
  bool ok = opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
  if (ok && image->numcomps >= 3) {
    pic.width = static_cast<int>(image->comps[0].w);
    pic.height = static_cast<int>(image->comps[0].h);
    pic.rgb.clear();
    for (int i = 0; i < pic.width * pic.height; ++i)
      for (int c = 0; c < 3; ++c) pic.rgb.push_back(static_cast<unsigned char>(image->comps[c].data[i]));
  } else {
    ok = false;
  }
  if (image) opj_image_destroy(image);
  opj_destroy_codec(codec);
  opj_stream_destroy(stream);
  return ok;
}

// Reads n bytes as a little-endian number, starting from the highest: bytes 2C 01 give 1, then 1 *
// 256 + 44 = 300. The caller must make sure that at + n lies within b, and n may be at most 4.
inline unsigned le(const std::vector<unsigned char>& b, std::size_t at, int n) {
  unsigned v = 0;
  for (int k = n - 1; k >= 0; --k) v = (v << 8) | b[at + static_cast<std::size_t>(k)];
  return v;
}

inline bool read_bmp(const std::string& path, RgbPicture& pic) {
  const std::vector<unsigned char> b = file_bytes(path);
  // The size test comes first so that the fixed header fields, all within the first 54 bytes, can
  // be read. Only 24 bits per pixel is accepted.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || le(b, 28, 2) != 24) return false;
  pic.width = static_cast<int>(le(b, 18, 4));
  pic.height = static_cast<int>(le(b, 22, 4));
  // BMP rows are padded to a multiple of 4 bytes: 37 pixels need 111 bytes, and (111 + 3) with the
  // low two bits cleared is 112.
  const std::size_t row = (3 * static_cast<std::size_t>(pic.width) + 3) & ~std::size_t{3};
  const std::size_t off = le(b, 10, 4);
  if (b.size() < off + row * pic.height) return false;
  pic.rgb.assign(static_cast<std::size_t>(pic.width) * pic.height * 3, 0);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      // The file stores the bottom row first, so y = 0 reads its last row. Pixels are stored blue,
      // green, red, hence the swapped order below.
      const std::size_t src = off + row * static_cast<std::size_t>(pic.height - 1 - y) + 3 * static_cast<std::size_t>(x);
      const std::size_t dst = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      pic.rgb[dst] = b[src + 2];
      pic.rgb[dst + 1] = b[src + 1];
      pic.rgb[dst + 2] = b[src];
    }
  return true;
}

// P6 and P5 files as written by imgout (one blank-separated header, maximum 255); a grey
// picture comes back with three equal channels.
inline bool read_netpbm(const std::string& path, RgbPicture& pic) {
  const std::vector<unsigned char> b = file_bytes(path);
  int w = 0, h = 0, max = 0, used = 0;
  char magic[3] = {0, 0, 0};
  // Only the first 40 bytes are copied, enough for the header, into a string that ends in the zero
  // sscanf needs.
  const std::string head(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(b.size(), 40)));
  // %n stores how many characters were consumed and is not counted in the result, so four matches
  // mean a full header.
  if (std::sscanf(head.c_str(), "%2s %d %d %d%n", magic, &w, &h, &max, &used) != 4 || max != 255) return false;
  // Skips exactly one separator, since the first pixel bytes may themselves look like blanks. For
  // "P5", "3 1" and "255" on separate lines, used is 10 and the pixels start at 11.
  const std::size_t start = static_cast<std::size_t>(used) + 1;
  const bool grey = std::strcmp(magic, "P5") == 0;
  if (!grey && std::strcmp(magic, "P6") != 0) return false;
  const std::size_t n = static_cast<std::size_t>(w) * h;
  // The length must match exactly, so both truncated files and trailing bytes are refused.
  if (b.size() != start + n * (grey ? 1 : 3)) return false;
  pic.width = w;
  pic.height = h;
  pic.rgb.clear();
  for (std::size_t i = 0; i < n; ++i) {
    if (grey)
      pic.rgb.insert(pic.rgb.end(), {b[start + i], b[start + i], b[start + i]});
    else
      pic.rgb.insert(pic.rgb.end(), {b[start + 3 * i], b[start + 3 * i + 1], b[start + 3 * i + 2]});
  }
  return true;
}

// The largest difference of one channel between two pictures of one size; -1 when the sizes differ.
inline int max_channel_difference(const RgbPicture& a, const RgbPicture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return -1;
  int worst = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) worst = std::max(worst, std::abs(int{a.rgb[i]} - int{b.rgb[i]}));
  return worst;
}
// Averages over channels, not pixels: differences of 0, 3 and 6 in one pixel give 3. Empty
// pictures or unequal byte counts give 1e9, which fails an upper-bound check and avoids dividing
// by zero. Width and height are not compared.
inline double mean_channel_difference(const RgbPicture& a, const RgbPicture& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1e9;
  double sum = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int{a.rgb[i]} - int{b.rgb[i]});
  return sum / static_cast<double>(a.rgb.size());
}
}  // namespace test_images
