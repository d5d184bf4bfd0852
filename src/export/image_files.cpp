/*
 * Runs the imgout command: it keeps the output settings and turns window pixels or view depths
 * into files. run_imgout has all the words checked by imgout_words_valid before it changes a
 * setting or starts a file. An image goes through write_image_file, which makes the chosen window
 * current, reads its pixels, flips and shrinks them in picture_from_pixels and hands them to
 * encode_picture. A depth map goes through write_depth_file, which draws a fresh frame and
 * rescales its depth buffer between the near and far settings. Both write into an AtomicOutput and
 * commit it only after the last byte went in.
 */
#include "export/image_files.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/atomic_output.h"
#include "render/camera.h"
#include "render/pixel_readback.h"
#include "render/window_table.h"

int image_format = kImagePng;
int squish_factor = 1;
double jpeg_quality = 0.75;
int image_window = 0;
// Both distances are measured from the origin along the unit vector that points towards the
// viewer, so the near default is positive and the far one negative.
double depth_near = 5.0;
double depth_far = -5.0;

int image_output_busy = 0;

namespace {
// short_name serves twice: set_image_format reports it, and run_imgout puts a dot before it to
// recognise the extension of a file name. extension is what write_image_file appends, and
// message_name appears only in messages.
struct FormatRow {
  int code;
  const char* short_name;
  const char* message_name;
  const char* extension;
};
// Also the order in which a file name's extension is tested.
constexpr FormatRow kFormats[] = {
    {kImagePpm, "PPM", "PPM", ".ppm"},  {kImagePgm, "PGM", "PGM", ".pgm"},
    {kImageRaw, "RAW", "RAW", ".raw"},  {kImageBmp, "BMP", "BMP", ".bmp"},
    {kImageJpeg, "JPG", "JPEG", ".jpg"}, {kImagePng, "PNG", "PNG", ".png"},
    {kImageTiff, "TIF", "TIFF", ".tif"}, {kImageGif, "GIF", "GIF", ".gif"},
    {kImageJp2, "JP2", "JPEG 2000", ".jp2"}};
// Indexed by image_window, in the same order as kWindowWords, so a new window needs an entry in
// both.
constexpr const char* kWindowLabels[] = {"View", "Control Panel", "Command"};
constexpr const char* kWindowWords[] = {"view", "cpanel", "command"};

const char* kNeedsGraphics = "!image output needs graphics (it reads the picture back from a window)";

// The picture of an RGBA read-back (rows from the bottom), squished by s: each new pixel
// the truncated mean of its s x s block, the right and top remainders dropped; rows from
// the top in the result.
RgbPicture picture_from_pixels(const std::vector<std::uint8_t>& rgba, int width, int height, int s) {
  // Integer division drops the remainder: a 1001 x 700 window squished by 2 gives 500 x 350, and
  // the last column is not read.
  RgbPicture pic;
  pic.width = width / s;
  pic.height = height / s;
  pic.rgb.assign(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 3, 0);
  // The sum of one channel is at most 255 * s * s, which fits 32 bits up to s = 4104. The caller's
  // minimum of 8 pixels a side keeps s below that for windows under 32832 pixels.
  const unsigned area = static_cast<unsigned>(s) * static_cast<unsigned>(s);
  for (int row = 0; row < pic.height; ++row) {
    // Buffer row `row` (from the bottom) lands on picture row height - 1 - row.
    std::uint8_t* out = &pic.rgb[3 * static_cast<std::size_t>(pic.height - 1 - row) * static_cast<std::size_t>(pic.width)];
    for (int col = 0; col < pic.width; ++col) {
      unsigned sum[3] = {0, 0, 0};
      for (int dy = 0; dy < s; ++dy)
        for (int dx = 0; dx < s; ++dx) {
          // Four bytes a pixel in the source. With width 10, s = 2, row 1, col 3, dy 1 and dx 0
          // this is 4 * (3 * 10 + 6) = 144. The fourth byte, alpha, is skipped by the loop over k.
          const std::size_t p = 4 * (static_cast<std::size_t>(s * row + dy) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(s * col + dx));
          for (int k = 0; k < 3; ++k) sum[k] += rgba[p + static_cast<std::size_t>(k)];
        }
      // Division truncates: a 2 x 2 block of 10, 11, 11, 11 sums to 43 and gives 10. With s = 1
      // the pixel is copied unchanged.
      for (int k = 0; k < 3; ++k) out[3 * col + k] = static_cast<std::uint8_t>(sum[k] / area);
    }
  }
  return pic;
}

// Shifting puts the high byte first whatever the byte order of the machine: 640 becomes 0, 0, 2,
// 128.
void put_be32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}
// The bits are copied with memcpy because reading a float through an integer pointer is undefined.
// This needs a 4-byte float; 1.0 is written as 63, 128, 0, 0.
void put_be_float(std::vector<std::uint8_t>& b, float f) {
  std::uint32_t v = 0;
  std::memcpy(&v, &f, sizeof v);
  put_be32(b, v);
}

// The smallest or largest z of the beads plus the rest of the word as a number.
double depth_word_value(std::string& word, double value) {
  const bool max = word.compare(0, 3, "max") == 0, min = word.compare(0, 3, "min") == 0;
  // A plain number was already parsed by the command reader and arrives as value.
  if (!max && !min) return value;
  double z = 0.0;
  for (int b = 0; b < bead_count; ++b) {
    const double bz = bead_positions[b].z;
    // The first bead is taken unconditionally, so a knot whose z values are all negative still
    // gives a true maximum. Without beads z stays 0.
    if (b == 0 || (max ? bz > z : bz < z)) z = bz;
  }
  std::string rest = word.substr(3);
  int i = 0;
  double d = 0.0;
  // The result kind is not looked at here, since depth_word_valid has already refused a rest that
  // is not a number. If the largest z is 3.5 and the rest parses as 2, the value is 5.5.
  if (!rest.empty()) parse_word_value(rest, &i, &d);
  return z + (rest.empty() ? 0.0 : d);
}

// Gives the third window coordinate, on the same scale as the values of read_window_depths, so
// that the two can be compared in write_depth_file.
double window_depth_of(const Vec3& p) {
  double w[3] = {0, 0, 0};
  const double o[3] = {p.x, p.y, p.z};
  project_to_window(w, o);
  return w[2];
}
}  // namespace

// The code must match a row exactly, so a combination of bits such as 3 gives -1. The three
// lookups below turn that into a fallback text, and write_image_file uses it to refuse the format.
int image_format_row(int format) {
  for (int i = 0; i < static_cast<int>(std::size(kFormats)); ++i)
    if (kFormats[i].code == format) return i;
  return -1;
}
const char* image_format_short_name(int format) {
  const int r = image_format_row(format);
  return r < 0 ? "?" : kFormats[r].short_name;
}
const char* image_format_message_name(int format) {
  const int r = image_format_row(format);
  return r < 0 ? "?" : kFormats[r].message_name;
}
const char* image_format_extension(int format) {
  const int r = image_format_row(format);
  return r < 0 ? "" : kFormats[r].extension;
}

// The caller must keep x and y inside the image, as nothing is checked here. At width 100, x = 2
// and y = 1 give byte offset 306. The product is formed in size_t, so large images do not wrap at
// 32 bits.
std::uint8_t* image_pixel_at(const RgbImage& image, std::uint32_t x, std::uint32_t y) {
  return image.pixels + 3 * static_cast<std::size_t>(x) + 3 * static_cast<std::size_t>(image.width) * y;
}

int unsupported_image_option(const RgbImage&, std::FILE*) {
  complain("!option not supported");
  return 0;
}

// The file is opened after the window, squish and format checks, so a refused request does not
// touch an existing file. name is changed in place when the extension is added.
void write_image_file(std::string& name, int format, int squish) {
  if (!graphics_on) {
    complain(kNeedsGraphics);
    return;
  }
  if (!make_window_current(image_window)) {
    // image_window is a plain global, so the clamp keeps the label index inside the table.
    complain_with_string("!the %s window is not open", kWindowLabels[std::clamp(image_window, 0, 2)]);
    return;
  }
  // Every exit gives the view back its place as the current window.
  struct ViewBack {
    ~ViewBack() { make_view_current(); }
  } view_back;
  // This has to come before the divisions by squish below.
  if (squish < 1) {
    complain_with_int("!bad value of %d for squish", squish);
    return;
  }
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels = read_drawn_window_pixels(image_window, &width, &height);
  if (pixels.empty()) return;
  // Each side of the result must keep at least 8 pixels. An 800 x 600 window passes with 75 (10 x
  // 8) and is refused with 76 (10 x 7).
  if (width / squish < 8 || height / squish < 8) {
    complain_with_int("!value of squish (%d) is absurdly large!", squish);
    return;
  }
  // Tested before the name is completed, because an unknown code would yield an empty extension.
  if (image_format_row(format) < 0) {
    complain("!unknown image format, choose one of: png tif jpg ppm pgm raw jp2 bmp gif");
    return;
  }
  ensure_extension(image_format_extension(format), name);
  print_message_string(format_text("outputting view window as a %s image\n", image_format_message_name(format)));
  AtomicOutput out;
  if (!out.open(name)) return;
  if (squish >= 2) print_message_string(format_text("squishing image by factor of %d ... ", squish));
  // Needed for a squish of 1 too, since this step also drops alpha and turns the rows top first.
  RgbPicture pic = picture_from_pixels(pixels, width, height, squish);
  pixels.clear();
  print_message("saving image ... ");
  std::string error;
  if (!encode_picture(out.file(), format, pic, jpeg_quality, error)) {
    out.abandon();
    complain_with_string("!the image encoder failed: %s", error.c_str());
    return;
  }
  if (!out.commit()) return;
  print_message_string(format_text("Done!\nimage written to file `%s'\n", name.c_str()));
}

void write_depth_file(const std::string& name_in) {
  if (!graphics_on) {
    complain(kNeedsGraphics);
    return;
  }
  // The name alone picks the kind of map; a name without .fdm gets .pgm appended further down
  // unless it has it.
  const bool floating = ends_with_ignore_case(".fdm", name_in);
  if (!make_view_current()) {
    complain("!the View window is not open");
    return;
  }
  // The depths of a frame drawn now, not of whatever the buffers last held.
  if (!draw_frame_for_reading(0)) return;
  int width = 0, height = 0;
  current_window_size(&width, &height);
  // Raised after the frame is drawn and before the first projection; keep that order.
  pick_matrices_stale = 1;
  // The depth of the origin takes no part in the map and is only shown in the verbose line.
  const double zO = window_depth_of(Vec3{0, 0, 0});
  double n[3] = {0, 0, 0}, f[3] = {0, 0, 0};
  // The centre of the window at depth 0 and at depth 1, the two ends of the line of sight through
  // it.
  const double wn[3] = {width / 2.0, height / 2.0, 0.0}, wf[3] = {width / 2.0, height / 2.0, 1.0};
  unproject_from_window(n, wn);
  unproject_from_window(f, wf);
  // Runs from the far end to the near end, so d points towards the viewer.
  Vec3 d{n[0] - f[0], n[1] - f[1], n[2] - f[2]};
  const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // If both ends coincide, d stays the zero vector; zN and zF are then equal and the zero span
  // below is handled.
  if (len > 0) d = Vec3{d.x / len, d.y / len, d.z / len};
  const double zF = window_depth_of(Vec3{depth_far * d.x, depth_far * d.y, depth_far * d.z});
  const double zN = window_depth_of(Vec3{depth_near * d.x, depth_near * d.y, depth_near * d.z});
  if (par::verbose >= 2)
    print_message_string(format_text("depths %f %f %f    %f %f %f    near = %f, far = %f\n", zF, zO, zN, d.x, d.y, d.z,
                                     depth_near, depth_far));
  std::vector<float> depths = read_window_depths(width, height);
  if (depths.empty()) return;
  std::string name = name_in;
  if (!floating) ensure_extension(".pgm", name);
  std::vector<std::uint8_t> bytes;
  const double span = zN - zF;
  if (floating) {
    // The floating map has a 28-byte header: the tag, width and height, the near and far
    // distances, and their window depths. One float for each pixel follows.
    bytes.insert(bytes.end(), {'S', 'K', 'D', 'M'});
    put_be32(bytes, static_cast<std::uint32_t>(width));
    put_be32(bytes, static_cast<std::uint32_t>(height));
    put_be_float(bytes, static_cast<float>(depth_near));
    put_be_float(bytes, static_cast<float>(depth_far));
    put_be_float(bytes, static_cast<float>(zN));
    put_be_float(bytes, static_cast<float>(zF));
  } else {
    const std::string header = format_text("P5\n%d %d\n255\n", width, height);
    bytes.insert(bytes.end(), header.begin(), header.end());
  }
  // The depth buffer starts at the bottom row and the file at the top one, so the rows are walked
  // backwards.
  for (int row = height - 1; row >= 0; --row)
    for (int col = 0; col < width; ++col) {
      const double z = depths[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(col)];
      // Far maps to 0 and near to 1. With zF = 0.8 and zN = 0.3, a depth of 0.4 gives -0.4 / -0.5
      // = 0.8, which is byte 204 in the PGM. The floating map is not clamped, so surfaces outside
      // the range keep values below 0 or above 1.
      const double v = span != 0 ? (z - zF) / span : 0.0;
      if (floating)
        put_be_float(bytes, static_cast<float>(v));
      else
        bytes.push_back(static_cast<std::uint8_t>(round_to_int(std::clamp(v, 0.0, 1.0) * 255.0)));
    }
  AtomicOutput out;
  if (!out.open(name)) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) {
    out.abandon();
    complain_with_string("!error writing file `%s'", name.c_str());
    return;
  }
  if (!out.commit()) return;
  print_message_string(format_text("%s buffer written to file `%s'\n", floating ? "Floating point depth" : "Depth",
                                   name.c_str()));
}

// count is the number of words after format; with 0 the current setting is only reported.
void set_image_format(const std::string& word, int count) {
  if (count) {
    static const std::pair<const char*, int> kWords[] = {
        {"PPM", kImagePpm},   {"PGM", kImagePgm}, {"RAW", kImageRaw}, {"PNG", kImagePng},
        {"PNGT", kImagePng},  {"TIFF", kImageTiff}, {"TIF", kImageTiff}, {"JPEG", kImageJpeg},
        {"JPG", kImageJpeg},  {"BMP", kImageBmp}, {"JP2", kImageJp2}, {"GIF", kImageGif}};
    bool found = false;
    // The first match wins, so the order of the list decides when a word could fit several
    // entries.
    for (const auto& [text, code] : kWords) {
      if (!match_option_nocase(word, text)) continue;
      image_format = code;
      if (std::strcmp(text, "PNGT") == 0) complain("!option `PNGT' no longer available, using PNG");
      found = true;
      break;
    }
    // A word that matches nothing leaves image_format as it was.
    if (!found) {
      complain("!unrecognized format, choose one of: png tif jpg ppm pgm raw jp2 bmp gif");
      return;
    }
  }
  print_message_string(format_text("current image format is `%s'\n", image_format_short_name(image_format)));
}

// count is the number of words after depth: none shows the range, one names a file to write, two
// set near and far.
void set_depth_range(std::string word1, std::string word2, int count, double value1, double value2) {
  if (count > 2) return;
  if (count == 1) {
    write_depth_file(word1);
    return;
  }
  if (count == 2) {
    // Both values are worked out before either is stored, so a refused pair leaves the old range
    // whole. Equal values would make the span of the map zero.
    const double near_value = depth_word_value(word1, value1);
    const double far_value = depth_word_value(word2, value2);
    if (near_value == far_value) {
      complain("!Values of near and far must be different.");
      return;
    }
    depth_near = near_value;
    depth_far = far_value;
  }
  print_message_string(format_text("near = %f, far = %f\n", depth_near, depth_far));
}

constexpr const char* kImgoutForms =
    "imgout [FILE [SQUISH]] | squish [N] | format [png|tif|jpg|ppm|pgm|raw|jp2|bmp|gif] | quality [Q] | "
    "depth [FILE | NEAR FAR] | window view|cpanel|command";

// A near or far value of depth: a number, or max or min with an optional number after it.
bool depth_word_valid(const CommandArgs& a, int index) {
  // words counts from the command name and kinds from the first argument, so the same argument
  // sits one place later in words. ints and doubles are indexed like kinds.
  const std::string& w = a.words[static_cast<std::size_t>(index) + 1];
  if (is_number_kind(a.kinds[static_cast<std::size_t>(index)])) return true;
  if (w.compare(0, 3, "max") == 0 || w.compare(0, 3, "min") == 0) {
    std::string rest = w.substr(3);
    int i = 0;
    double d = 0;
    if (rest.empty() || is_number_kind(parse_word_value(rest, &i, &d))) return true;
  }
  complain(format_text("!`%s' is not a depth (a number, or max or min with a number after it): %s", w.c_str(),
                       kImgoutForms));
  return false;
}

// The words of each form, read before a setting changes or a file is written.
bool imgout_words_valid(const CommandArgs& a) {
  const std::string& w1 = a.words[1];
  // Only receives the parsed number for the check; run_imgout reads the value from a.ints.
  int whole = 0;
  if (a.argc >= 1 && w1 == "squish")
    return (a.argc < 2 || integer_argument(a, 1, 1, INT_MAX, "a squish factor", &whole)) &&
           no_more_arguments(a, 2, kImgoutForms);
  if (a.argc >= 1 && (w1 == "format" || w1 == "quality")) return no_more_arguments(a, 2, kImgoutForms);
  // One word after depth is a file name and is not tested as a number; only the NEAR FAR pair is.
  if (a.argc >= 1 && w1 == "depth")
    return no_more_arguments(a, 3, kImgoutForms) && (a.argc < 3 || (depth_word_valid(a, 1) && depth_word_valid(a, 2)));
  if (a.argc == 2 && w1 == "window") return true;
  return (a.argc < 2 || integer_argument(a, 1, 1, INT_MAX, "a squish factor", &whole)) &&
         no_more_arguments(a, 2, kImgoutForms);
}

void run_imgout(CommandArgs& a) {
  if (!imgout_words_valid(a)) return;
  const std::string& w1 = a.words[1];
  const int argc = a.argc;
  if (argc >= 1 && w1 == "squish") {
    if (argc >= 2) squish_factor = a.ints[1];
    print_message_string(format_text("Image output squishing factor set to %d.\n", squish_factor));
  } else if (argc >= 1 && w1 == "format") {
    set_image_format(a.words[2], argc - 1);
  } else if (argc >= 1 && w1 == "quality") {
    if (argc >= 2) {
      const double q = a.doubles[1];
      if (!is_number_kind(a.kinds[1]) || q < 0 || q > 100) {
        complain("!quality out of range, valid range is from 0 to 100");
        return;
      }
      // Given as 0 to 100 but kept as a fraction: 75 is stored as 0.75.
      jpeg_quality = q / 100.0;
    }
    print_message_string(format_text("current JPG image quality is %.0f\n", 100.0 * jpeg_quality));
  } else if (argc >= 1 && w1 == "depth") {
    set_depth_range(a.words[2], a.words[3], argc - 1, a.doubles[1], a.doubles[2]);
  } else if (argc == 2 && w1 == "window") {
    int slot = -1;
    for (int k = 0; k < 3 && slot < 0; ++k)
      if (match_option_nocase(a.words[2], kWindowWords[k])) slot = k;
    // An unknown word keeps the old window, and the line below then reports that one.
    if (slot < 0)
      complain("!invalid window name, use one of: view cpanel command");
    else
      image_window = slot;
    print_message_string(format_text("will output %s window\n", kWindowLabels[image_window]));
  } else {
    std::string name = argc >= 1 ? w1 : "knot-pict";
    int format = image_format;
    // A known extension overrides the format setting for this image only, in any letter case:
    // knot.TIF is written as TIFF while image_format stays PNG.
    for (const FormatRow& row : kFormats)
      if (ends_with_ignore_case(std::string(".") + row.short_name, name)) {
        format = row.code;
        break;
      }
    // A squish factor on the command line applies to this image and does not change the setting.
    const int squish = argc >= 2 ? a.ints[1] : squish_factor;
    write_image_file(name, format, squish);
  }
}

namespace {
void imgout_command(CommandArgs& a) { run_imgout(a); }
void gentrace_command(CommandArgs&) { complain("!This command is currently unavailable."); }
}  // namespace

void register_image_file_commands() { register_command("imgout", imgout_command); }
void register_gentrace_commands() { register_command("gentrace", gentrace_command); }
