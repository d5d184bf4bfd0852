/*
 * Collects an image in one pending buffer, turns it into the scene's GL texture and steers how
 * that texture is laid over the tubes. A source (checkerboard, copied view, file or painted image)
 * fills the buffer; bind_texture_image then replaces the old texture, applies the modes and
 * empties the buffer. Modes and repeats stay in variables here, so they outlast a texture and are
 * applied afresh to the next one. Both commands check their words before they change anything.
 * Binding does not switch texturing on: the texture shows between begin_scene_texture and
 * end_scene_texture while texture_on is set.
 */
#include "render/textures.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <initializer_list>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "physics/geometric_measures.h"
#include "render/image_readers.h"
#include "render/pixel_readback.h"
#include "render/window_table.h"

int texture_on = 0;
double texture_alpha = 1.0;
int texture_generation_mode = 16;
TextureImage texture_image;

namespace {
constexpr double kTwoPi = 6.283185307179586;
// These are the values texture_generation_mode takes, so its initial 16 must stay equal to
// kEnvironment.
constexpr int kEnvironment = 16, kNormal = 2, kEye = 8, kObject = 4;

// Pixels between a source and the bind that follows it.
struct PendingTexture {
  // Empty means that nothing waits to be bound. Otherwise it holds 3 bytes a pixel, or 4 when
  // has_alpha is set.
  std::vector<std::uint8_t> pixels;
  int width = 128;
  int height = 128;
  bool has_alpha = false;
};
PendingTexture pending;
// 0 until the first bind; after that the one texture owned here, deleted when the next takes its
// place.
GLuint texture_name = 0;
GLint application_mode = GL_MODULATE;
// As given to `texture repeat`; 0 asks set_texture_repeats for its own default.
int u_repeat = 0, v_repeat = 0;
bool save_flag = false;

void drop_pending() { pending.pixels.clear(); }
}  // namespace

unsigned int create_mipmapped_texture(const std::uint8_t* pixels, int width, int height, unsigned int format) {
  if (!graphics_on) return 0;
  ViewContext in_view;
  GLuint name = 0;
  // Rows are packed without padding. GL's default alignment of 4 would read a 5-pixel RGB row as
  // 16 bytes instead of 15 and skew the picture.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // This filter needs the complete set of mipmap levels, which the gluBuild2DMipmaps call below
  // supplies.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, format, GL_UNSIGNED_BYTE, pixels);
  return name;
}

unsigned int create_mipmapped_rgb_texture(const std::uint8_t* pixels, int width, int height) {
  return create_mipmapped_texture(pixels, width, height, GL_RGB);
}

// `count` is the number of words of the command, "checker" included: 1 gives 128x128, 2 a square
// of side `width`, 3 the full width x height.
bool make_checkerboard_texture(int width, int height, int count) {
  drop_pending();
  pending.has_alpha = false;
  if (count == 3) {
    pending.width = width;
    pending.height = height;
  } else if (count == 2) {
    pending.width = pending.height = width;
  } else {
    pending.width = pending.height = 128;
  }
  const int w = pending.width, h = pending.height;
  // Tested before the resize, so an absurd size allocates nothing. The pending pixels are already
  // dropped, so a refusal leaves nothing to bind.
  if (w < 1 || w > kMaxImageSide || h < 1 || h > kMaxImageSide) {
    complain(format_text("Values of %d for width and/or %d for height are absurd.", w, h));
    return false;
  }
  if (par::verbose) print_message(format_text("Making a checkerboard texture of size %dx%d pixels.\n", w, h));
  pending.pixels.resize(3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Bit 3 of x ^ y changes every 8 pixels along either axis, which makes 8x8 squares: (3, 9)
      // gives 10, whose bit 3 is set, so white; (9, 9) gives 0, so black.
      const std::uint8_t v = ((x ^ y) & 8) ? 255 : 0;
      std::uint8_t* p = &pending.pixels[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                             static_cast<std::size_t>(x))];
      p[0] = p[1] = p[2] = v;
    }
  return true;
}

// A failed read leaves the pending buffer empty and the texture already bound untouched. The path
// is the caller's own string, and ensure_extension may change it.
bool load_texture_file(std::string& path) {
  pending.has_alpha = false;
  drop_pending();
  ImagePixels image;
  if (ends_with_ignore_case(".pix", path)) {
    image = load_pix_image(path);
  } else if (ends_with_ignore_case(".pam", path)) {
    // The bind picks GL_RGBA or GL_RGB by this flag, so it must agree with the bytes per pixel the
    // reader delivers.
    pending.has_alpha = true;
    image = load_pam_with_alpha(path, texture_alpha);
  } else {
    ensure_extension(".ppm", path);
    image = load_raw_pnm_image(path);
  }
  if (image.empty()) return false;
  pending.pixels = std::move(image.pixels);
  pending.width = image.width;
  pending.height = image.height;
  return true;
}

namespace {
// Wrap settings belong to the bound texture, while the environment mode and coordinate generation
// are context state. The texture must therefore be bound first, and a new texture needs this call
// again.
void apply_texture_modes() {
  if (!graphics_on) return;
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(application_mode));
  switch (texture_generation_mode) {
    case kNormal:
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      // With generation off the coordinates come from the tubes themselves, so the repeats per
      // component matter here. They can exceed 1, hence GL_REPEAT in place of the clamp set at
      // creation.
      set_texture_repeats(u_repeat, v_repeat, 2);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      break;
    case kObject:
    case kEye: {
      // Object coordinates move with the geometry; eye coordinates stay fixed to the viewer, so
      // the tubes appear to slide through the pattern.
      const GLint mode = texture_generation_mode == kObject ? GL_OBJECT_LINEAR : GL_EYE_LINEAR;
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      if (texture_generation_mode == kEye) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
      }
      break;
    }
    // Sphere-map coordinates stay within 0 to 1, so this case needs no repeating wrap. Any mode
    // number not named above also ends up here.
    default:
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
  }
}

void bind_texture_image() {
  if (pending.pixels.empty()) {
    complain("!Attempt to bind null texture!");
    return;
  }
  // The old texture goes before the new one is made, so repeated binds do not pile up GL textures.
  if (texture_name) glDeleteTextures(1, &texture_name);
  print_message(format_text("%d %d\n", pending.width, pending.height));
  texture_name = create_mipmapped_texture(pending.pixels.data(), pending.width, pending.height,
                                          pending.has_alpha ? GL_RGBA : GL_RGB);
  glBindTexture(GL_TEXTURE_2D, texture_name);
  apply_texture_modes();
  // Emptying the buffer marks the image as used: a later bind_and_show then just redraws.
  drop_pending();
}

// Binds what is pending, then asks for a redraw.
void bind_and_show() {
  // Options that change a mode, the repeats or the alpha also come through here with nothing
  // pending. The test spares them the null-texture complaint.
  if (!pending.pixels.empty()) bind_texture_image();
  redisplay_view();
  par::dirty = 1;
}

bool copy_view_into_pending() {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba = read_drawn_window_pixels(0, &w, &h);
  // The old pending pixels are dropped after this test, so a failed read-back leaves them as they
  // were.
  if (rgba.empty()) return false;
  drop_pending();
  pending.has_alpha = false;
  pending.width = w;
  pending.height = h;
  pending.pixels.resize(3 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  // Drops the alpha byte of each pixel: pixel 2 moves from bytes 8-10 of the read-back to bytes
  // 6-8 of the pending buffer.
  for (std::size_t p = 0; p < static_cast<std::size_t>(w) * static_cast<std::size_t>(h); ++p)
    for (int k = 0; k < 3; ++k) pending.pixels[3 * p + static_cast<std::size_t>(k)] = rgba[4 * p + static_cast<std::size_t>(k)];
  return true;
}
}  // namespace

namespace {
struct ModeWord {
  const char* name;
  int mode;
};
// The mode of the first word the given word is a prefix of; otherwise the two-line report
// (the kind of mode, then the choices) and -1.
template <std::size_t N>
int find_mode_word(const std::string& word, const ModeWord (&modes)[N], const char* kind) {
  // The order of the table decides between words that share a prefix: "e" gives environment, and
  // eye needs at least "ey".
  for (const ModeWord& m : modes)
    if (match_option(word, m.name)) return m.mode;
  complain(format_text("!unknown texture %s `%s'", kind, word.c_str()));
  std::string choices = "choose from:";
  for (const ModeWord& m : modes) choices += std::string(" ") + m.name;
  print_message(choices + "\n");
  return -1;
}
}  // namespace

bool set_texture_application_mode(const std::string& word) {
  static constexpr ModeWord kModes[] = {
      {"decal", GL_DECAL}, {"modulate", GL_MODULATE}, {"blend", GL_BLEND}, {"replace", GL_REPLACE}};
  const int mode = find_mode_word(word, kModes, "application mode");
  if (mode < 0) return false;
  // Kept even without graphics, because apply_texture_modes sends it to GL again with each new
  // texture.
  application_mode = mode;
  if (graphics_on) glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(mode));
  return true;
}

bool set_texture_generation_mode(const std::string& word) {
  static constexpr ModeWord kModes[] = {
      {"environment", kEnvironment}, {"normal", kNormal}, {"eye", kEye}, {"object", kObject}};
  const int mode = find_mode_word(word, kModes, "mode");
  if (mode < 0) return false;
  texture_generation_mode = mode;
  apply_texture_modes();
  return true;
}

// `count` says how many of u and v to use: 2 takes both, 1 takes u and computes v, less computes
// both. A value of 0 also asks for the default, and -1 for a number taken from the tube's mesh.
void set_texture_repeats(int u, int v, int count) {
  if (component_count == 0) return;
  const int big_u = u == -1 ? par::nsegments : u;
  // Chooses v so that a repeat is about as long as it is wide: u times the length over the
  // circumference. With u = 4, radius 0.5 and length 31.4 that is 4 * 31.4 / 3.14 = 40. A radius
  // of 0 would divide by zero, so it yields 1.
  auto computed_v = [](const ComponentRecord& r, int c) {
    double total = 0.0;
    edge_length_stats(false, c, nullptr, nullptr, &total);
    return par::cyl_rad > 0 ? static_cast<double>(round_to_int(r.texture_u * total / (kTwoPi * par::cyl_rad))) : 1.0;
  };
  const int big_v = v == -1 ? bead_count * par::ncurve : v;
  for (int c = 0; c < component_count; ++c) {
    ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    // Must be set before texture_v, because computed_v reads it.
    r.texture_u = (big_u == 0 || count < 1) ? 4.0 : big_u;
    if (count < 2 || big_v == 0)
      r.texture_v = computed_v(r, c);
    else
      r.texture_v = big_v;
    if (par::Debug)
      print_message(format_text("Component #%d: u_repeat = %f, v_repeat = %f\n", c, r.texture_u, r.texture_v));
  }
}

bool set_texture_image_size(TextureImage& image, int width, int height) {
  // The product is taken in long long, since 100000 x 100000 would overflow an int. Exactly
  // 10,000,000 pixels, such as 4000 x 2500, still passes. A refusal leaves the image as it was.
  if (width < 5 || height < 5 || static_cast<long long>(width) * height > 10000000) {
    complain("!one or more bad values!");
    return false;
  }
  image.pixels.assign(3 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  image.width = width;
  image.height = height;
  // The fresh image is all black and counts as unpainted, so `teximage apply` refuses it until a
  // row has been painted.
  image.filled = false;
  if (par::verbose >= 3)
    print_message(format_text("`%s' texture image set to size %dx%d\n", image.name.c_str(), width, height));
  return true;
}

bool paint_texture_image_rows(TextureImage& image, int row1, int row2, int red, int green, int blue) {
  const int first = std::min(row1, row2), last = std::max(row1, row2);
  // Rows run from 0 to height - 1. An image that was never sized has height 0, so each row is
  // refused and the pixel loop is not reached.
  if (first < 0 || last >= image.height) {
    // When both ends are out of range the negative one is reported: rows -3 and 500 name -3.
    complain_with_int("!a bad value found (%d) for row number", first < 0 ? first : last);
    return false;
  }
  if (par::verbose >= 3)
    print_message(format_text("setting row %d to %d to colour (%d, %d, %d)\n", first, last, red, green, blue));
  for (int y = first; y <= last; ++y)
    for (int x = 0; x < image.width; ++x) {
      std::uint8_t* p = &image.pixels[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                           static_cast<std::size_t>(x))];
      p[0] = static_cast<std::uint8_t>(red);
      p[1] = static_cast<std::uint8_t>(green);
      p[2] = static_cast<std::uint8_t>(blue);
    }
  // One painted row is enough to allow `apply`; the rows left unpainted keep their black.
  image.filled = true;
  return true;
}

// PPM stores the top row first, so row 0 is at the top of the file although it is the bottom of
// the texture. The result is that of the commit, the last step.
bool write_texture_image(const TextureImage& image, const std::string& name) {
  if (file_writes_refused(name)) return false;
  AtomicOutput out;
  if (!out.open(name)) return false;
  std::fprintf(out.file(), "P6\n%d %d\n255\n", image.width, image.height);
  if (!image.pixels.empty()) std::fwrite(image.pixels.data(), 1, image.pixels.size(), out.file());
  return out.commit();
}

void begin_scene_texture() {
  // Without a texture name nothing is enabled, so `texture on` before the first bind leaves the
  // tubes untextured.
  if (!texture_on || !graphics_on || !texture_name) return;
  glBindTexture(GL_TEXTURE_2D, texture_name);
  glEnable(GL_TEXTURE_2D);
}

void end_scene_texture() {
  // Tests the same switch as begin_scene_texture, so texture_on must not change between the two
  // calls, or texturing would stay enabled.
  if (!texture_on || !graphics_on) return;
  glDisable(GL_TEXTURE_2D);
}

namespace {
constexpr const char* kTextureForms =
    "texture checker [W [H]] | view | on | off | reset | write | appmode decal|modulate|blend|replace | "
    "mode environment|normal|eye|object | repeat U V | alpha A | FILE | MODE FILE";

// A mode word of the texture, refused as the setters refuse it.
bool texture_mode_known(const std::string& word, std::initializer_list<const char*> names, const char* kind) {
  std::string choices = "choose from:";
  for (const char* name : names) {
    if (match_option(word, name)) return true;
    choices += std::string(" ") + name;
  }
  complain(format_text("!unknown texture %s `%s'", kind, word.c_str()));
  print_message(choices + "\n");
  return false;
}

// The option and its words, read before the texture changes.
bool texture_words_valid(const CommandArgs& a) {
  const std::string& w1 = a.words[1];
  int whole = 0;
  double v = 0;
  if (!argument_given(a, 0, format_text("an option or a file: %s", kTextureForms).c_str())) return false;
  if (match_option(w1, "checker")) {
    // Index 0 is the option itself, so the sizes are at 1 and 2, and both may be left out. Any
    // integer passes; make_checkerboard_texture judges the range.
    for (int k = 1; k < a.argc && k <= 2; ++k)
      if (!integer_argument(a, k, INT_MIN, INT_MAX, "a size in pixels", &whole)) return false;
    return no_more_arguments(a, 3, kTextureForms);
  }
  for (const char* alone : {"view", "off", "on", "reset", "write"})
    if (match_option(w1, alone)) return no_more_arguments(a, 1, kTextureForms);
  if (match_option(w1, "appmode"))
    return texture_mode_known(a.words[2], {"decal", "modulate", "blend", "replace"}, "application mode") &&
           no_more_arguments(a, 2, kTextureForms);
  if (match_option(w1, "mode"))
    return texture_mode_known(a.words[2], {"environment", "normal", "eye", "object"}, "mode") &&
           no_more_arguments(a, 2, kTextureForms);
  if (match_option(w1, "repeat"))
    return integer_argument(a, 1, -1, INT_MAX, "a number of repeats (or -1)", &whole) &&
           integer_argument(a, 2, -1, INT_MAX, "a number of repeats (or -1)", &whole) &&
           no_more_arguments(a, 3, kTextureForms);
  if (match_option(w1, "alpha")) return real_argument(a, 1, "an opacity", &v) && no_more_arguments(a, 2, kTextureForms);
  // Two words that fit no option are read as MODE FILE, so the first must be a generation mode. A
  // single such word is a file name, and loading it is the test.
  if (a.argc == 2) return texture_mode_known(w1, {"environment", "normal", "eye", "object"}, "mode");
  if (a.argc > 2) {
    complain("!inappropriate use of `texture' command!");
    return false;
  }
  return true;
}

void texture_command(CommandArgs& a) {
  if (!texture_words_valid(a) || !windows_needed("texture")) return;
  make_view_current();
  const std::string& w1 = a.words[1];
  if (match_option(w1, "checker")) {
    // argc serves as the count: "checker 64" has 2 words and gives 64x64, "checker 64 32" has 3
    // and gives 64x32.
    if (make_checkerboard_texture(a.ints[1], a.ints[2], a.argc)) bind_and_show();
  } else if (match_option(w1, "view")) {
    if (copy_view_into_pending()) bind_and_show();
  } else if (match_option(w1, "off")) {
    texture_on = 0;
    redisplay_view();
  } else if (match_option(w1, "on")) {
    texture_on = 1;
    redisplay_view();
  } else if (match_option(w1, "reset")) {
    // The texture object and the stored repeats survive this, so `texture on` shows the same image
    // again, now with environment coordinates. Both modes must be set before apply_texture_modes
    // sends them to GL.
    drop_pending();
    texture_generation_mode = kEnvironment;
    application_mode = GL_MODULATE;
    apply_texture_modes();
    texture_on = 0;
    redisplay_view();
  } else if (match_option(w1, "write")) {
    save_flag = !save_flag;
    print_message(save_flag ? "Will save PPM file.\n" : "Will not save PPM file.\n");
  } else if (match_option(w1, "appmode")) {
    if (set_texture_application_mode(a.words[2])) bind_and_show();
  } else if (match_option(w1, "mode")) {
    if (set_texture_generation_mode(a.words[2])) bind_and_show();
  } else if (match_option(w1, "repeat")) {
    // Stored as well as applied, because apply_texture_modes sets the repeats again from these
    // whenever normal mode is applied.
    u_repeat = a.ints[1];
    v_repeat = a.ints[2];
    set_texture_repeats(u_repeat, v_repeat, 2);
    bind_and_show();
  } else if (match_option(w1, "alpha")) {
    // The alpha is used while a .pam file is read, so the texture already bound keeps its old
    // opacity until the file is loaded again.
    texture_alpha = a.doubles[1];
    bind_and_show();
  } else if (a.argc == 1) {
    std::string path = w1;
    if (load_texture_file(path)) bind_and_show();
  } else if (a.argc == 2) {
    std::string path = a.words[2];
    // The mode is set before the file is read, so it stays in force even when the load fails.
    if (set_texture_generation_mode(w1) && load_texture_file(path)) bind_and_show();
  } else {
    complain("!inappropriate use of `texture' command!");
  }
}

// `teximage row` colours: a specification word, or three integers (their low 8 bits).
bool row_colour(const CommandArgs& a, int first_colour_word, int* r, int* g, int* b) {
  // For `row 5 red`, argc is 3 and the colour starts at word 3, which leaves 1 word; for `row 5 10
  // 20 30`, argc is 5, which leaves 3.
  const int words = a.argc - first_colour_word + 1;
  if (words == 1) return parse_colour_ints(a.words[static_cast<std::size_t>(first_colour_word)], r, g, b) != 0;
  // Numbers are indexed one lower than words, since ints[0] belongs to words[1]. The mask wraps
  // values instead of refusing them: 300 becomes 44 and -1 becomes 255.
  const int i = first_colour_word - 1;
  *r = a.ints[static_cast<std::size_t>(i)] & 255;
  *g = a.ints[static_cast<std::size_t>(i + 1)] & 255;
  *b = a.ints[static_cast<std::size_t>(i + 2)] & 255;
  return true;
}

constexpr const char* kTeximageForms =
    "teximage new W H | row R COLOUR | row R1 R2 COLOUR | row R RED GREEN BLUE | row R1 R2 RED GREEN BLUE | apply | "
    "write";

// The form and its numbers, read before the image changes.
bool teximage_words_valid(const CommandArgs& a) {
  const std::string& w1 = a.words[1];
  int whole = 0;
  if (w1 == "new") {
    if (a.argc != 3) {
      complain(format_text("!teximage new needs a width and a height: %s", kTeximageForms));
      return false;
    }
    return integer_argument(a, 1, INT_MIN, INT_MAX, "a size", &whole) &&
           integer_argument(a, 2, INT_MIN, INT_MAX, "a size", &whole);
  }
  if (w1 == "row") {
    if (a.argc < 3 || a.argc > 6) {
      complain(format_text("!teximage row needs rows and a colour: %s", kTeximageForms));
      return false;
    }
    const bool two_rows = a.argc == 4 || a.argc == 6;
    // With 6 words this is 2 + 3 = 5 numbers, with 4 words just the 2 rows. A colour given as one
    // word is left to row_colour, which runs before any painting.
    const int numbers = (two_rows ? 2 : 1) + (a.argc >= 5 ? 3 : 0);
    for (int k = 0; k < numbers; ++k)
      if (!integer_argument(a, k + 1, INT_MIN, INT_MAX, k < (two_rows ? 2 : 1) ? "a row number" : "a colour value",
                            &whole))
        return false;
    return true;
  }
  if (w1 == "apply" || w1 == "write") return no_more_arguments(a, 1, kTeximageForms);
  if (!argument_given(a, 0, format_text("an option: %s", kTeximageForms).c_str())) return false;
  return unknown_option(a, 0, kTeximageForms);
}

void teximage_command(CommandArgs& a) {
  if (!teximage_words_valid(a)) return;
  const std::string& w1 = a.words[1];
  if (w1 == "new" && a.argc == 3) {
    texture_image.name = "texi";
    set_texture_image_size(texture_image, a.ints[1], a.ints[2]);
  } else if (w1 == "row" && a.argc >= 3 && a.argc <= 6) {
    // row R COLOUR (3), row R1 R2 COLOUR (4), row R r g b (5), row R1 R2 r g b (6)
    const bool two_rows = a.argc == 4 || a.argc == 6;
    const int row1 = a.ints[1], row2 = two_rows ? a.ints[2] : a.ints[1];
    int r = 0, g = 0, b = 0;
    if (!row_colour(a, two_rows ? 4 : 3, &r, &g, &b)) return;
    paint_texture_image_rows(texture_image, row1, row2, r, g, b);
  } else if (w1 == "apply") {
    if (!texture_image.filled) {
      complain("!teximage apply has no painted image yet: teximage new W H, then teximage row ...");
      return;
    }
    if (!graphics_on) {
      complain("!teximage apply needs graphics (it makes a GL texture); the image is kept");
      return;
    }
    make_view_current();
    // Copied rather than moved, so the painted image can be painted further and applied again.
    pending.pixels = texture_image.pixels;
    pending.width = texture_image.width;
    pending.height = texture_image.height;
    pending.has_alpha = false;
    // Must precede the bind, which applies whatever mode is set at that moment.
    texture_generation_mode = kNormal;
    bind_texture_image();
    // The bind has just applied the earlier repeats; these replace them, so the image covers each
    // component once. Storing 1 keeps that for later binds too.
    u_repeat = v_repeat = 1;
    set_texture_repeats(1, 1, 2);
    par::dirty = 1;
  } else if (w1 == "write") {
    if (write_texture_image(texture_image, "a.ppm")) print_message("Data written to file `a.ppm'.\n");
  }
}

// Leaves the texture, its modes and its repeats in place; it resets the opacity and switches
// texturing off.
void reset_textures() {
  texture_alpha = 1.0;
  texture_on = 0;
  if (graphics_on) glDisable(GL_TEXTURE_2D);
}
}  // namespace

void register_texture_commands() {
  register_command("texture", texture_command);
  register_command("teximage", teximage_command);
  add_reset_step(ResetPlace::kGlState, reset_textures);
}
