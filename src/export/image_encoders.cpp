/*
 * Encodes an RGB picture into an open stream in one of several formats, either by hand (netpbm,
 * raw, BMP) or through the usual image libraries. encode_picture checks the picture's size, picks
 * the encoder and turns a failure into a message, so the encoders rely on its check and index the
 * pixels freely. GIF first goes through quantise_median_cut, which reduces the colours to a
 * palette. The stream stays open and belongs to the caller.
 */
#include "export/image_encoders.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstring>
#include <unordered_map>

namespace {
// Widens both sides before multiplying, so a large picture does not overflow int.
std::size_t pixel_count(const RgbPicture& pic) {
  return static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height);
}

bool write_bytes(std::FILE* out, const void* data, std::size_t n) { return std::fwrite(data, 1, n, out) == n; }

// The raw format gets the bytes with no header. The header's fprintf result is not looked at here;
// encode_picture finds such an error through ferror.
bool write_netpbm(std::FILE* out, const RgbPicture& pic, int format) {
  if (format == kImagePpm) std::fprintf(out, "P6\n%d %d\n255\n", pic.width, pic.height);
  if (format == kImagePgm) {
    std::fprintf(out, "P5\n%d %d\n255\n", pic.width, pic.height);
    std::vector<std::uint8_t> grey(pixel_count(pic));
    for (std::size_t i = 0; i < grey.size(); ++i) {
      // The factor is 65536 / 3 rounded up, so multiples of 3 do not fall one short. White gives
      // 765 * 21846 = 16712190, which shifts down to 255, and the product fits in 32 bits.
      const unsigned sum = pic.rgb[3 * i] + pic.rgb[3 * i + 1] + pic.rgb[3 * i + 2];
      // The mean of the three channels within one unit, in integer arithmetic.
      grey[i] = static_cast<std::uint8_t>((sum * 21846u) >> 16);
    }
    return write_bytes(out, grey.data(), grey.size());
  }
  return write_bytes(out, pic.rgb.data(), pic.rgb.size());
}

// Appends the lowest byte first, whatever the machine's own byte order: 54 in four bytes becomes
// 54, 0, 0, 0.
void put_le(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// A 24-bit uncompressed Windows bitmap: rows from the bottom up, B G R, each row padded to a
// multiple of 4 bytes.
bool write_bmp(std::FILE* out, const RgbPicture& pic) {
  // Adding 3 and clearing the two low bits rounds up to a multiple of 4: a width of 5 needs 15
  // bytes and gets 16, a width of 4 needs 12 and keeps 12.
  const std::uint32_t row = (3u * static_cast<std::uint32_t>(pic.width) + 3u) & ~3u;
  const std::uint32_t data = row * static_cast<std::uint32_t>(pic.height);
  std::vector<std::uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte information header.
  put_le(b, 54 + data, 4);
  put_le(b, 0, 4);
  put_le(b, 54, 4);
  put_le(b, 40, 4);
  put_le(b, static_cast<std::uint32_t>(pic.width), 4);
  // A positive height tells readers that the rows run from the bottom up, so it must agree with
  // the descending loop below.
  put_le(b, static_cast<std::uint32_t>(pic.height), 4);
  put_le(b, 1, 2);
  put_le(b, 24, 2);
  put_le(b, 0, 4);
  put_le(b, data, 4);
  put_le(b, 2835, 4);  // 72 dots per inch
  put_le(b, 2835, 4);
  put_le(b, 0, 4);
  put_le(b, 0, 4);
  if (!write_bytes(out, b.data(), b.size())) return false;
  // The padding bytes at the end are never overwritten, so they stay zero in every row.
  std::vector<std::uint8_t> line(row, 0);
  for (int y = pic.height - 1; y >= 0; --y) {
    const std::uint8_t* src = &pic.rgb[3 * static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width)];
    for (int x = 0; x < pic.width; ++x) {
      line[3 * x] = src[3 * x + 2];
      line[3 * x + 1] = src[3 * x + 1];
      line[3 * x + 2] = src[3 * x];
    }
    if (!write_bytes(out, line.data(), line.size())) return false;
  }
  return true;
}

bool write_png(std::FILE* out, const RgbPicture& pic, std::string& error) {
  png_image image;
  // libpng expects the structure zeroed apart from the fields set here; its opaque pointer in
  // particular must start null.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(pic.width);
  image.height = static_cast<png_uint_32>(pic.height);
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_stdio(&image, out, 0, pic.rgb.data(), 3 * pic.width, nullptr);
  // The message lives inside image, so it is copied into the string before the function returns.
  if (!ok) error = image.message;
  png_image_free(&image);
  return ok != 0;
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back here.
struct JpegError {
  // Must stay the first member: libjpeg only knows the address of manager, and jpeg_error_exit
  // casts that address back to the whole JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char text[JMSG_LENGTH_MAX];
};

void jpeg_error_exit(j_common_ptr cinfo) {
  JpegError* e = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, e->text);
  std::longjmp(e->back, 1);
}

// Plain data only between setjmp and longjmp: nothing here has a destructor to skip.
bool write_jpeg(std::FILE* out, const RgbPicture& pic, double quality, char* error_text) {
  jpeg_compress_struct cinfo;
  JpegError err;
  err.text[0] = '\0';
  cinfo.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = jpeg_error_exit;
  // Returns 0 when called directly and 1 when jpeg_error_exit jumps back. It has to run before the
  // first libjpeg call that can fail, or the jump would have no valid target.
  if (setjmp(err.back)) {
    jpeg_destroy_compress(&cinfo);
    std::strcpy(error_text, err.text);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = static_cast<JDIMENSION>(pic.width);
  cinfo.image_height = static_cast<JDIMENSION>(pic.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // Turns the fraction into libjpeg's percentage, rounded to the nearest: 0.85 becomes 85. The
  // clamp brings 0 up to 1 and anything above 1.0 down to 100.
  int q = static_cast<int>(quality * 100.0 + 0.5);
  jpeg_set_quality(&cinfo, std::clamp(q, 1, 100), TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, so the loop needs no counter of its own.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&pic.rgb[3 * static_cast<std::size_t>(cinfo.next_scanline) *
                                                 static_cast<std::size_t>(pic.width)]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// A file-wide variable because libtiff's plain error handler receives no user pointer. A later
// message replaces an earlier one.
std::string tiff_error_text;
void tiff_error_handler(const char* module, const char* format, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, ap);
  tiff_error_text = module ? std::string(module) + ": " + text : std::string(text);
}

// LZW-compressed RGB strips. libtiff closes the descriptor it was given, so it gets a copy.
bool write_tiff(std::FILE* out, const RgbPicture& pic, std::string& error) {
  // libtiff writes through the descriptor and bypasses the stream's buffer, so bytes still waiting
  // there must go out first to keep their place.
  std::fflush(out);
  const int fd = ::dup(::fileno(out));
  if (fd < 0) {
    error = "no file descriptor";
    return false;
  }
  // Removes the text of an earlier picture, which would otherwise be reported for a failure that
  // sets none.
  tiff_error_text.clear();
  TIFFErrorHandler old_error = TIFFSetErrorHandler(tiff_error_handler);
  TIFFErrorHandler old_warning = TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFFdOpen(fd, "image", "w");
  bool ok = tif != nullptr;
  // libtiff takes over the descriptor only when the open succeeds; otherwise the copy has to be
  // closed here.
  if (!tif) ::close(fd);
  if (ok) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(pic.width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(pic.height));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The default strip size is worked out from the width, samples and bits per sample, so those
    // tags must be set first.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    for (int y = 0; ok && y < pic.height; ++y) {
      void* row = const_cast<std::uint8_t*>(&pic.rgb[3 * static_cast<std::size_t>(y) *
                                                     static_cast<std::size_t>(pic.width)]);
      ok = TIFFWriteScanline(tif, row, static_cast<std::uint32_t>(y), 0) >= 0;
    }
    // The flush stands left of && so that it runs even after a failed row. TIFFClose returns
    // nothing, so this is where a failure to write the last strip shows.
    ok = TIFFFlush(tif) == 1 && ok;
    TIFFClose(tif);
  }
  // The handlers apply to the whole process, so the previous ones go back, and only after
  // TIFFClose, which may still report errors.
  TIFFSetErrorHandler(old_error);
  TIFFSetWarningHandler(old_warning);
  if (!ok) error = tiff_error_text.empty() ? "TIFF encoder failed" : tiff_error_text;
  // The copy wrote behind the stream's back: put the stream at the end.
  std::fseek(out, 0, SEEK_END);
  return ok;
}

// Returns the number of bytes really written; giflib compares it with n to notice a short write.
int gif_output(GifFileType* gif, const GifByteType* data, int n) {
  std::FILE* out = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(n), out));
}

bool write_gif(std::FILE* out, const RgbPicture& pic, std::string& error) {
  PalettedPicture q = quantise_median_cut(pic, 256);
  // A colour map needs a power of two entries, at least 2.
  int size = 2;
  while (size < static_cast<int>(q.palette.size())) size *= 2;
  // Entries beyond the palette stay black: 5 colours give a map of 8 with 3 unused entries that no
  // index points to.
  std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < q.palette.size(); ++i) colours[i] = {q.palette[i][0], q.palette[i][1], q.palette[i][2]};
  int code = 0;
  GifFileType* gif = EGifOpen(out, gif_output, &code);
  if (!gif) {
    error = GifErrorString(code);
    return false;
  }
  ColorMapObject* map = GifMakeMapObject(size, colours.data());
  bool ok = map && EGifPutScreenDesc(gif, pic.width, pic.height, 8, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, pic.width, pic.height, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < pic.height; ++y)
    ok = EGifPutLine(gif, &q.indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width)], pic.width) ==
         GIF_OK;
  if (!ok) error = GifErrorString(gif->Error);
  int close_error = 0;
  // The close comes first in the condition so that it runs after a failure too, as it also frees
  // gif. Its own error is reported only if nothing failed before.
  if (EGifCloseFile(gif, &close_error) != GIF_OK && ok) {
    ok = false;
    error = GifErrorString(close_error);
  }
  if (map) GifFreeMapObject(map);
  return ok;
}

// A short write is a failure ((OPJ_SIZE_T)-1): OpenJPEG would retry a count of 0 for ever.
OPJ_SIZE_T opj_write(void* buffer, OPJ_SIZE_T n, void* user) {
  return std::fwrite(buffer, 1, n, static_cast<std::FILE*>(user)) == n ? n : static_cast<OPJ_SIZE_T>(-1);
}
OPJ_OFF_T opj_skip(OPJ_OFF_T n, void* user) {
  return std::fseek(static_cast<std::FILE*>(user), static_cast<long>(n), SEEK_CUR) == 0 ? n : -1;
}
OPJ_BOOL opj_seek(OPJ_OFF_T n, void* user) {
  return std::fseek(static_cast<std::FILE*>(user), static_cast<long>(n), SEEK_SET) == 0 ? OPJ_TRUE : OPJ_FALSE;
}
// Keeps the first message, usually the one nearest the cause, and strips the newlines at its end.
void opj_error(const char* msg, void* user) {
  std::string* e = static_cast<std::string*>(user);
  if (e->empty()) *e = msg;
  while (!e->empty() && e->back() == '\n') e->pop_back();
}

// Lossless JPEG 2000 in a JP2 box.
bool write_jp2(std::FILE* out, const RgbPicture& pic, std::string& error) {
  opj_image_cmptparm_t params[3];
  std::memset(params, 0, sizeof params);
  for (auto& p : params) {
    // A step of 1 both ways means no subsampling: the three components have the picture's full
    // size, which the colour transform below requires.
    p.dx = p.dy = 1;
    p.w = static_cast<OPJ_UINT32>(pic.width);
    p.h = static_cast<OPJ_UINT32>(pic.height);
    p.prec = 8;
    p.sgnd = 0;
  }
  opj_image_t* image = opj_image_create(3, params, OPJ_CLRSPC_SRGB);
  if (!image) {
    error = "no memory for the JPEG 2000 image";
    return false;
  }
  image->x0 = image->y0 = 0;
  image->x1 = static_cast<OPJ_UINT32>(pic.width);
  image->y1 = static_cast<OPJ_UINT32>(pic.height);
  const std::size_t n = pixel_count(pic);
  // Splits the interleaved R G B bytes into the separate planes of integers that OpenJPEG works
  // on.
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < n; ++i) image->comps[c].data[i] = pic.rgb[3 * i + static_cast<std::size_t>(c)];
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;  // lossless
  cp.cp_disto_alloc = 1;
  // Each resolution level halves the picture; the smallest must keep a pixel.
  int levels = 1;
  while (levels < 6 && (std::min(pic.width, pic.height) >> levels) >= 1) ++levels;
  // With a shorter side of 5, the shifts give 2, 1 and then 0, so levels stops at 3. A side of 1
  // leaves a single level, and 6 is the upper limit.
  cp.numresolution = levels;
  cp.tcp_mct = 1;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  // Installed before the setup, so that complaints about the parameters also reach error.
  opj_set_error_handler(codec, opj_error, &error);
  bool ok = opj_setup_encoder(codec, &cp, image) == OPJ_TRUE;
  opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
  // The null argument is the function that would free the user data; without one, destroying the
  // stream leaves out open for the caller.
  opj_stream_set_user_data(stream, out, nullptr);
  opj_stream_set_write_function(stream, opj_write);
  opj_stream_set_skip_function(stream, opj_skip);
  opj_stream_set_seek_function(stream, opj_seek);
  // After a failure the remaining steps are skipped, but control still reaches the three destroy
  // calls.
  ok = ok && opj_start_compress(codec, image, stream) == OPJ_TRUE;
  ok = ok && opj_encode(codec, stream) == OPJ_TRUE;
  ok = ok && opj_end_compress(codec, stream) == OPJ_TRUE;
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  if (!ok && error.empty()) error = "JPEG 2000 encoder failed";
  return ok;
}

struct ColourCount {
  std::uint32_t colour;  // 0xRRGGBB
  std::uint32_t count;
};
// k is 0 for red, 1 for green and 2 for blue: channel 1 of 0x112233 shifts by 8 and gives 0x22.
int channel(std::uint32_t colour, int k) { return static_cast<int>((colour >> (16 - 8 * k)) & 0xFF); }

// A half-open range of the colour list. The boxes together cover the list without overlapping, and
// a split keeps it so.
struct Box {
  std::size_t begin, end;  // into the colour list
  std::uint64_t pixels;
  int longest;  // channel of the longest side
  int extent;   // its length; 0 means one colour only
};

// Finds the pixel total and the widest channel by scanning the range. The comparison is strict, so
// on a tie red wins over green and green over blue.
Box make_box(const std::vector<ColourCount>& colours, std::size_t begin, std::size_t end) {
  Box b{begin, end, 0, 0, 0};
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  for (std::size_t i = begin; i < end; ++i) {
    b.pixels += colours[i].count;
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], channel(colours[i].colour, k));
      hi[k] = std::max(hi[k], channel(colours[i].colour, k));
    }
  }
  for (int k = 0; k < 3; ++k)
    if (hi[k] - lo[k] > b.extent) {
      b.extent = hi[k] - lo[k];
      b.longest = k;
    }
  return b;
}
}  // namespace

// Median cut: starts with one box holding all distinct colours and splits until there are
// max_colours boxes or none can be split. max_colours must not exceed 256, because the indices are
// bytes. An empty picture or a limit below 1 gives an empty palette.
PalettedPicture quantise_median_cut(const RgbPicture& pic, int max_colours) {
  PalettedPicture result;
  const std::size_t n = pixel_count(pic);
  result.indices.assign(n, 0);
  if (n == 0 || max_colours < 1) return result;
  std::unordered_map<std::uint32_t, std::uint32_t> histogram;
  auto colour_at = [&](std::size_t i) {
    return (static_cast<std::uint32_t>(pic.rgb[3 * i]) << 16) | (static_cast<std::uint32_t>(pic.rgb[3 * i + 1]) << 8) |
           pic.rgb[3 * i + 2];
  };
  for (std::size_t i = 0; i < n; ++i) ++histogram[colour_at(i)];
  std::vector<ColourCount> colours;
  colours.reserve(histogram.size());
  for (const auto& [c, count] : histogram) colours.push_back({c, count});
  // A fixed order, so the same picture always gives the same palette.
  std::sort(colours.begin(), colours.end(), [](const ColourCount& a, const ColourCount& b) { return a.colour < b.colour; });

  std::vector<Box> boxes{make_box(colours, 0, colours.size())};
  while (static_cast<int>(boxes.size()) < max_colours) {
    // The splittable box with the most pixels.
    int pick = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].extent > 0 && (pick < 0 || boxes[i].pixels > boxes[static_cast<std::size_t>(pick)].pixels))
        pick = static_cast<int>(i);
    // Every box holds one colour by now, so the palette is exact and may be smaller than
    // max_colours.
    if (pick < 0) break;
    // A copy, because the entry is overwritten below and push_back may move the vector's storage.
    const Box b = boxes[static_cast<std::size_t>(pick)];
    const int k = b.longest;
    // Sorts only this box's range, so the ranges of the other boxes stay valid. Comparing the
    // whole colour on ties makes the order, and with it the cut, repeatable.
    std::sort(colours.begin() + static_cast<std::ptrdiff_t>(b.begin), colours.begin() + static_cast<std::ptrdiff_t>(b.end),
              [k](const ColourCount& x, const ColourCount& y) {
                const int cx = channel(x.colour, k), cy = channel(y.colour, k);
                return cx != cy ? cx < cy : x.colour < y.colour;
              });
    // The pixel median, kept off both ends so that both halves hold colours.
    std::uint64_t seen = 0;
    std::size_t cut = b.begin + 1;
    for (std::size_t i = b.begin; i < b.end; ++i) {
      seen += colours[i].count;
      if (2 * seen >= b.pixels) {
        cut = i + 1;
        break;
      }
    }
    // With counts 1, 1 and 6, half of the 8 pixels is reached only at the last colour, so cut
    // would equal end and leave an empty half; the clamp moves it back by one. A box with extent
    // above 0 has at least two colours, so the limits never cross.
    cut = std::clamp(cut, b.begin + 1, b.end - 1);
    boxes[static_cast<std::size_t>(pick)] = make_box(colours, b.begin, cut);
    boxes.push_back(make_box(colours, cut, b.end));
  }
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  index_of.reserve(colours.size());
  for (std::size_t bi = 0; bi < boxes.size(); ++bi) {
    const Box& b = boxes[bi];
    std::uint64_t sum[3] = {0, 0, 0};
    for (std::size_t i = b.begin; i < b.end; ++i) {
      for (int k = 0; k < 3; ++k) sum[k] += static_cast<std::uint64_t>(channel(colours[i].colour, k)) * colours[i].count;
      index_of[colours[i].colour] = static_cast<std::uint8_t>(bi);
    }
    std::array<std::uint8_t, 3> mean{};
    // The mean is weighted by pixels and rounded by adding half the divisor: one pixel of 10 and
    // one of 11 give (21 + 1) / 2 = 11. A box is never empty, so the divisor is not zero.
    for (int k = 0; k < 3; ++k) mean[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>((sum[k] + b.pixels / 2) / b.pixels);
    result.palette.push_back(mean);
  }
  // The boxes cover every colour of the histogram, so the lookup finds an entry for each pixel.
  for (std::size_t i = 0; i < n; ++i) result.indices[i] = index_of[colour_at(i)];
  return result;
}

bool encode_picture(std::FILE* out, int format, const RgbPicture& pic, double jpeg_quality, std::string& error) {
  error.clear();
  // The encoders take row addresses from width and height alone, so a buffer of another size must
  // be turned away here.
  if (pic.width < 1 || pic.height < 1 || pic.rgb.size() != 3 * pixel_count(pic)) {
    error = "empty picture";
    return false;
  }
  bool ok = false;
  switch (format) {
    case kImagePpm:
    case kImagePgm:
    case kImageRaw: ok = write_netpbm(out, pic, format); break;
    case kImageBmp: ok = write_bmp(out, pic); break;
    case kImagePng: ok = write_png(out, pic, error); break;
    case kImageJpeg: {
      char text[JMSG_LENGTH_MAX] = "";
      ok = write_jpeg(out, pic, jpeg_quality, text);
      if (!ok) error = text;
      break;
    }
    case kImageTiff: ok = write_tiff(out, pic, error); break;
    case kImageGif: ok = write_gif(out, pic, error); break;
    case kImageJp2: ok = write_jp2(out, pic, error); break;
    default: error = "unknown image format"; return false;
  }
  // Small writes may still sit in the stream's buffer; flushing brings out errors such as a full
  // disk before success is reported.
  if (ok && (std::fflush(out) != 0 || std::ferror(out))) ok = false;
  // The netpbm and BMP writers set no text of their own, so the system's last error stands in.
  if (!ok && error.empty()) error = std::strerror(errno);
  return ok;
}
