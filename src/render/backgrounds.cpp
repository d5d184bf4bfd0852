/*
 * Draws what lies behind the scene and handles the settings for it: a four-colour backdrop, a
 * textured cube around the eye, and an image on a rectangle. Commands change the shared colours,
 * the background_image record and the texture names, then mark the display dirty; the draw
 * functions read that state and save and restore the GL attributes they switch. Textures have to
 * be loaded before their draw function shows anything. The backdrop is placed near the far plane,
 * while the skybox and the background image leave the depth buffer untouched and so must be drawn
 * before the scene.
 */
#include "render/backgrounds.h"

#include <GL/freeglut.h>

#include <cmath>
#include <vector>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_math.h"
#include "core/view_state.h"
#include "render/camera.h"
#include "render/image_readers.h"
#include "render/marker_drawings.h"
#include "render/pixel_readback.h"
#include "render/special_modes.h"
#include "render/textures.h"
#include "render/window_table.h"

PackedColour backdrop_colours[4] = {0xff884422u, 0xff884422u, 0xff330033u, 0xff330033u};
BackgroundImage background_image;
int skybox_loaded = 0;

namespace {
Vec3 backdrop_points[4];
GLuint skybox_textures[6] = {0, 0, 0, 0, 0, 0};

// Gives 0 for an empty word or one that is not a number. Callers rely on this as "not given": a
// copy size of 0 means the full view, and an image scale of 0 means default_scale.
double word_number(const std::string& word) {
  std::string w = word;
  int i = 0;
  double d = 0;
  return !w.empty() && is_number_kind(parse_word_value(w, &i, &d)) ? d : 0.0;
}

// Red sits in the lowest byte and alpha in the highest, so 0xff884422 becomes red 34, green 68,
// blue 136, alpha 255.
void set_gl_colour(PackedColour c) {
  glColor4ub(static_cast<GLubyte>(c & 0xff), static_cast<GLubyte>((c >> 8) & 0xff),
             static_cast<GLubyte>((c >> 16) & 0xff), static_cast<GLubyte>((c >> 24) & 0xff));
}
}  // namespace

// Picks the target from the second letter (a to d become index 0 to 3) and the kind of change from
// the first. A refused index, colour or option returns before par::dirty is set, so nothing is
// changed or redrawn; "all" also leaves everything as it is.
void set_backdrop_option(const std::string& option, const std::string& colour, double x, double y, double z) {
  if (match_option(option, "all")) return;
  const char corner = option.size() >= 2 ? option[1] : '\0';
  if (corner < 'a' || corner > 'd') {
    complain("!Bad value for index.");
    return;
  }
  const int k = corner - 'a';
  if (option[0] == 'c') {
    int r = 0, g = 0, b = 0;
    if (!parse_colour_rgb(colour, &r, &g, &b, nullptr, nullptr, nullptr)) return;
    // The anaglyph view gets a grey of the same mean, by integer division: 255, 0, 0 becomes 85,
    // 85, 85.
    if (anaglyph_on) r = g = b = (r + g + b) / 3;
    // Packs in the order set_gl_colour unpacks, with full alpha: r = 255, g = 128, b = 0 gives
    // 0xff0080ff.
    backdrop_colours[k] = 0xff000000u + static_cast<PackedColour>(b) * 65536u + static_cast<PackedColour>(g) * 256u +
                          static_cast<PackedColour>(r);
  } else if (option[0] == 'p') {
    backdrop_points[k] = Vec3{x, y, z};
  } else {
    complain("!Unknown option.");
    return;
  }
  par::dirty = 1;
}

// The first two corners are the lower ones and the last two the upper, so this gives a vertical
// gradient, in greys when the anaglyph is on. It makes GL calls, hence the return without
// graphics, which also leaves the colours alone.
void reset_line_style() {
  if (!graphics_on) return;
  const PackedColour low = anaglyph_on ? 0xff555555u : 0xff884422u;
  const PackedColour high = anaglyph_on ? 0xff292929u : 0xff330033u;
  backdrop_colours[0] = backdrop_colours[1] = low;
  backdrop_colours[2] = backdrop_colours[3] = high;
  line_width = 1.0;
  glLineWidth(1.0f);
  glDisable(GL_LINE_SMOOTH);
}

// The corners are worked out again from pick_viewport at every draw, so the quad keeps covering
// the view after a resize or a change of projection. The viewport is x, y, width, height: 0, 0,
// 800, 600 gives the window corners (0, 0), (800, 0), (800, 600) and (0, 600).
void draw_backdrop() {
  if (!graphics_on) return;
  const int* v = pick_viewport;
  const double window[4][2] = {{static_cast<double>(v[0]), static_cast<double>(v[1])},
                               {static_cast<double>(v[0] + v[2]), static_cast<double>(v[1])},
                               {static_cast<double>(v[0] + v[2]), static_cast<double>(v[1] + v[3])},
                               {static_cast<double>(v[0]), static_cast<double>(v[1] + v[3])}};
  for (int k = 0; k < 4; ++k) {
    // Window depth runs from 0 at the near plane to 1 at the far plane; 0.999 keeps the quad
    // behind nearly everything yet just inside the far plane, where it is not clipped.
    const double w[3] = {window[k][0], window[k][1], 0.999};
    double o[3];
    unproject_to_camera_space(o, w);
    backdrop_points[k] = Vec3{o[0], o[1], o[2]};
  }
  glPushAttrib(GL_LIGHTING_BIT | GL_ENABLE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  glBegin(GL_POLYGON);
  for (int k = 0; k < 4; ++k) {
    set_gl_colour(backdrop_colours[k]);
    glVertex3d(backdrop_points[k].x, backdrop_points[k].y, backdrop_points[k].z);
  }
  glEnd();
  glPopAttrib();
}

// Faces are replaced one at a time. If face k cannot be read, the faces before it are already the
// new ones, the rest stay as they were, and skybox_loaded keeps its earlier value.
bool load_skybox_textures() {
  static constexpr const char* kFaces[6] = {"up.ppm", "dn.ppm", "bk.ppm", "ft.ppm", "lf.ppm", "rt.ppm"};
  if (graphics_on) make_view_current();
  for (int k = 0; k < 6; ++k) {
    ImagePixels face = load_raw_pnm_image(kFaces[k]);
    if (face.empty()) return false;
    // Without a window the faces are only read (what the special bit asks).
    if (!graphics_on) continue;
    // The old texture is released before its name is overwritten, or every reload would leave one
    // behind.
    if (skybox_textures[k]) glDeleteTextures(1, &skybox_textures[k]);
    skybox_textures[k] = create_mipmapped_rgb_texture(face.pixels.data(), face.width, face.height);
  }
  skybox_loaded = 1;
  return true;
}

// The rectangle is centred on the origin and scale divides, so a larger scale gives a smaller
// picture. With normalise_width the width in pixels cancels out and only the proportions count:
// 640 x 480 at scale 54 gives f = 2, xmax = 320 / 54 * 2 = 11.85 and ymax = 8.89. The depth goes
// back to 0, so a depth chosen by the user has to be set after loading.
void set_bgimage_rectangle(BackgroundImage& image, int width, int height) {
  const double s = image.scale != 0 ? image.scale : 1.0;
  image.xmin = -width / 2.0 / s;
  image.ymin = -height / 2.0 / s;
  image.xmax = width / 2.0 / s;
  image.ymax = height / 2.0 / s;
  image.depth = 0;
  if (image.normalise_width && width > 0) {
    const double f = 1280.0 / width;
    image.xmin *= f;
    image.ymin *= f;
    image.xmax *= f;
    image.ymax *= f;
  }
}

namespace {
BackgroundImage& bg = background_image;

// The picture of w1: a copy of the view ("*"), a PIX, a PAM or a raw PPM file; RGBA.
ImagePixels read_bgimage_source(const std::string& w1, const std::string& w3, int count) {
  if (w1 == "*") {
    // One number serves as both width and height, each then limited by the view: in an 800 x 600
    // view, 512 gives 512 x 512, 700 gives 700 x 600, and no number gives the full 800 x 600. The
    // first h rows and first w columns of the buffer are kept.
    int w = count >= 3 ? static_cast<int>(word_number(w3)) : 0;
    int h = w;
    ImagePixels copy;
    copy.channels = 4;
    // The view is drawn afresh and read from where it was drawn, never from the front.
    std::vector<std::uint8_t> full = read_drawn_window_pixels(0, &copy.width, &copy.height);
    if (full.empty()) return copy;
    const int fw = copy.width;
    if (w < 1 || w > fw) w = fw;
    if (h < 1 || h > copy.height) h = copy.height;
    copy.pixels.resize(4 * static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
      for (std::size_t b = 0; b < 4 * static_cast<std::size_t>(w); ++b)
        copy.pixels[4 * static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + b] =
            full[4 * static_cast<std::size_t>(y) * static_cast<std::size_t>(fw) + b];
    // The copy is made opaque whatever alpha the view's pixels came with.
    for (std::size_t p = 3; p < copy.pixels.size(); p += 4) copy.pixels[p] = 255;
    copy.width = w;
    copy.height = h;
    return copy;
  }
  // The key colour and alpha_on are handed over here, at reading time, so switching alpha later
  // does not alter a texture that is already loaded. A PAM file is read without them. Any other
  // name is taken as a PPM file.
  if (ends_with_ignore_case(".pix", w1)) return load_pix_rgba_keyed(w1, bg.key[0], bg.key[1], bg.key[2], bg.alpha_on);
  if (ends_with_ignore_case(".pam", w1)) return load_pam_image(w1);
  std::string path = w1;
  ensure_extension(".ppm", path);
  return load_ppm_rgba_keyed(path, bg.key[0], bg.key[1], bg.key[2], bg.alpha_on);
}

bool load_bgimage(const std::string& w1, const std::string& w3, int count) {
  ViewContext in_view;
  // The old texture goes before the new picture is read. With the name at 0, draw_bgimage_quad
  // draws nothing while "*" copies the view, and a failed load leaves no image rather than the
  // former one.
  if (bg.texture) {
    glDeleteTextures(1, &bg.texture);
    bg.texture = 0;
  }
  ImagePixels image = read_bgimage_source(w1, w3, count);
  if (image.empty()) return false;
  bg.texture = create_mipmapped_texture(image.pixels.data(), image.width, image.height, GL_RGBA);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  if (par::verbose)
    print_message(format_text("Background texture image of size %d x %d loaded from file `%s' (%u).\n", image.width,
                              image.height, w1.c_str(), bg.texture));
  set_bgimage_rectangle(bg, image.width, image.height);
  return true;
}
}  // namespace

// The count includes w1. The tests run from option words to file names: "scale" and "multiplier"
// are options only with exactly one value after them, and "alpha" only when the next word begins
// with o; otherwise the word is loaded as a picture. The result is false only when that load
// fails, so a badly spelt on or off still returns true.
bool set_bgimage_option(const std::string& w1, const std::string& w2, const std::string& w3, int count) {
  if (w1 == "alpha" && !w2.empty() && w2[0] == 'o') {
    print_message("bgimage alpha turned ");
    if (w2 == "off") {
      bg.alpha_on = false;
      print_message("off\n");
    } else if (w2 == "on") {
      bg.alpha_on = true;
      print_message(format_text("on, setting pixels with colour rgbi:%d/%d/%d to transparent\n", bg.key[0], bg.key[1],
                                bg.key[2]));
    } else {
      complain("!odious use of command");
    }
    return true;
  }
  if (count == 2 && match_option(w1, "scale")) {
    bg.default_scale = word_number(w2);
    print_message(format_text("default scale set to %f\n", bg.default_scale));
    return true;
  }
  if (count == 2 && match_option(w1, "multiplier")) {
    bg.multiplier = word_number(w2);
    print_message(format_text("default image scale multiplier set to %f\n", bg.multiplier));
    return true;
  }
  if (match_option(w1, "depth")) {
    if (count >= 2) bg.depth = word_number(w2);
    print_message(format_text("image depth is %f\n", bg.depth));
    par::dirty = 1;
    redisplay_view();
    return true;
  }
  if (count == 0) {
    print_message("\n");
    return true;
  }
  if (count == 1) {
    print_message("\n");
  } else {
    const double given = word_number(w2);
    // This has to precede load_bgimage, which sizes the rectangle from bg.scale. With multiplier 2
    // and default_scale 54, a given 30 yields 60 and a given 0 yields 108; with no second word the
    // previous scale stays.
    bg.scale = bg.multiplier * (given != 0 ? given : bg.default_scale);
    print_message(format_text("bgimage_scale set to %f", bg.scale));
    if (count >= 3 && match_option(w3, "background")) {
      bg.as_background = true;
      print_message(", image used as a background\n");
    } else {
      print_message("\n");
    }
  }
  const bool loaded = load_bgimage(w1, w3, count);
  par::dirty = 1;
  return loaded;
}

void draw_bgimage_quad() {
  if (!bg.texture || !graphics_on) return;
  const double s = bg.vertex_scale;
  // The depth is scaled like the rectangle but the offset is not: with the initial offset -6 and
  // vertex_scale 1, depth 2 puts the image at z = -4.
  const double z = s * bg.depth + bg.z_offset;
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  // GL_MODULATE multiplies the texture by the current colour, so white leaves the image's own
  // colours when lighting is off.
  glColor4f(1, 1, 1, 1);
  glBindTexture(GL_TEXTURE_2D, bg.texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glNormal3d(0, 0, 1);
  glTexCoord2d(0, 0);
  glVertex3d(s * bg.xmin, s * bg.ymin, z);
  glTexCoord2d(1, 0);
  glVertex3d(s * bg.xmax, s * bg.ymin, z);
  glTexCoord2d(1, 1);
  glVertex3d(s * bg.xmax, s * bg.ymax, z);
  glTexCoord2d(0, 1);
  glVertex3d(s * bg.xmin, s * bg.ymax, z);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glPopAttrib();
}

namespace {
// The cube's faces as the eye sees them from inside: each image upright, its right-hand side
// to the right. The front face lies ahead (-z), and the faces of the sky and the ground meet
// the front along their lower and upper edges. Corners in the order of texture coordinates
// (0,0), (1,0), (1,1), (0,1); faces in the order of the files (up, dn, bk, ft, lf, rt).
constexpr int kSkyboxCorners[6][4][3] = {
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},      // up
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},  // dn
    {{1, -1, 1}, {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}},      // bk
    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}},  // ft
    {{-1, -1, 1}, {-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}},  // lf
    {{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}},      // rt
};
}  // namespace

void draw_skybox() {
  if (!graphics_on || !skybox_loaded || !(special_mode & special_bits::kSkybox)) return;
  GLint viewport[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  const double aspect = viewport[3] > 0 ? static_cast<double>(viewport[2]) / viewport[3] : 1.0;
  // The eye's turn: the camera's, then the view's, with every shift and scale taken out, so
  // that the box stays around the eye however far the link is moved or zoomed.
  Mat4 turn{};
  glGetDoublev(GL_MODELVIEW_MATRIX, turn.data());
  turn = mat_multiply(turn, view_matrix);
  // Each column is the image of one axis; bringing it back to length 1 removes the zoom. A zero
  // column is left as it is to avoid dividing by zero.
  for (int column = 0; column < 3; ++column) {
    double* c = turn.data() + 4 * column;
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    if (length > 0)
      for (int k = 0; k < 3; ++k) c[k] /= length;
    c[3] = 0;
  }
  turn[12] = turn[13] = turn[14] = 0;
  turn[15] = 1;
  const double fov = par::fov > 1 && par::fov < 179 ? par::fov : 45.0;
  // The cube's faces are 1 away from the eye and its corners about 1.73, so both lie well within
  // the range 0.1 to 10.
  const Mat4 lens = mat_perspective(fov, aspect, 0.1, 10.0);
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
  glDisable(GL_DEPTH_TEST);
  // Without depth writes the box, though only 1 away, cannot hide the scene drawn later.
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  glDisable(GL_TEXTURE_GEN_S);
  glDisable(GL_TEXTURE_GEN_T);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glColor4f(1, 1, 1, 1);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadMatrixd(lens.data());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadMatrixd(turn.data());
  static constexpr double kTexture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int face = 0; face < 6; ++face) {
    glBindTexture(GL_TEXTURE_2D, skybox_textures[face]);
    // Edge texels at the seams, not a blend with the border.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      const int* p = kSkyboxCorners[face][k];
      glTexCoord2d(kTexture[k][0], kTexture[k][1]);
      glVertex3i(p[0], p[1], p[2]);
    }
    glEnd();
  }
  // The modelview matrix is popped first because its mode is still current. The matrix mode is not
  // among the pushed attributes, so it is put back by hand.
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glBindTexture(GL_TEXTURE_2D, 0);
  glPopAttrib();
}

void draw_background_image() {
  if (!bg.as_background || !bg.texture || !graphics_on) return;
  glPushAttrib(GL_LIGHTING_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT);
  // With the depth test disabled GL does not write depth either, so whatever is drawn afterwards
  // covers the image whatever its z.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  draw_bgimage_quad();
  glPopAttrib();
}

namespace {
// Checks the words before the setter runs. Argument k stands in words[k + 1] but in doubles[k],
// which is why the colour is argument 1 and words[2]. The numbers read into v are only a check;
// the setter gets those in a.doubles.
void backdrop_command(CommandArgs& a) {
  static const char* const forms = "drop cA COLOUR | pA [X [Y [Z]]] | all, where A is a corner: a, b, c or d";
  const std::string& option = a.words[1];
  if (!argument_given(a, 0, format_text("a corner option: %s", forms).c_str())) return;
  // A wrong corner letter or option is refused by the setter itself.
  const bool corner = option.size() >= 2 && option[1] >= 'a' && option[1] <= 'd';
  const bool all = match_option(option, "all"), colour = !all && corner && option[0] == 'c',
             point = !all && corner && option[0] == 'p';
  if (colour && !argument_given(a, 1, format_text("a colour: %s", forms).c_str())) return;
  if (point)
    for (int k = 1; k < a.argc && k <= 3; ++k) {
      double v = 0;
      if (!real_argument(a, k, "a coordinate", &v)) return;
    }
  if ((all || colour || point) && !no_more_arguments(a, all ? 1 : colour ? 2 : 4, forms)) return;
  set_backdrop_option(a.words[1], a.words[2], a.doubles[1], a.doubles[2], a.doubles[3]);
}
}  // namespace

void register_backdrop_commands() {
  register_command("drop,backdrop", backdrop_command);
  add_reset_step(ResetPlace::kSpecials, reset_line_style);
  add_reset_step(ResetPlace::kSpecials, [] { background_image.alpha_on = false; });
}
