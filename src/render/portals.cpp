/*
 * Keeps a list of portals and paints those of one panel page. For each one, draw_portal works out
 * its pixel rectangle, has the scene rendered in the view's back buffer, reads the pixels back and
 * draws them into the panel window. Control therefore moves from the panel's GL context to the
 * view's and back for each portal, and each context gets its attributes restored before it is
 * left. The `portal` command edits the list and the light levels and asks for a redraw of window
 * slot 1.
 */
#include "render/portals.h"

#include <GL/freeglut.h>

#include <climits>
#include <cmath>
#include <cstdio>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/grids_frames.h"
#include "render/view_display.h"
#include "render/window_table.h"

std::vector<Portal> portals;
float portal_light_levels[2] = {1.0f, 1.0f};
int (*current_portal_page)() = [] { return 0; };

namespace {
// Carries the scale from render_portal_in_view to draw_arena, so it must be set before each
// drawing.
double portal_scale = 1;

// Light 0 of the portals: from the viewer, the grey levels of `portal ds`.
void portal_light() {
  const float d = portal_light_levels[0], s = portal_light_levels[1];
  const GLfloat diffuse[4] = {d, d, d, 1}, specular[4] = {s, s, s, 1}, ambient[4] = {0, 0, 0, 1};
  // The fourth value 0 makes this a direction, not a place. GL transforms it by the modelview
  // matrix in force at the glLightfv call, so the camera has to be set up first.
  const GLfloat position[4] = {0, 0, 1, 0};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHT0);
}

void draw_arena() {
  if (!par::Drawing || !graphics_on) return;
  // Red is in the lowest byte and alpha in the highest: 0xFF804020 gives red 32, green 64, blue
  // 128 and alpha 255, each divided by 255.
  const PackedColour bg = par::background;
  glClearColor((bg & 0xFF) / 255.0f, ((bg >> 8) & 0xFF) / 255.0f, ((bg >> 16) & 0xFF) / 255.0f,
               ((bg >> 24) & 0xFF) / 255.0f);
  // A clear ignores the viewport but obeys the scissor box, which the caller has set to the
  // portal's size.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  check_gl_error("drawArena a");
  glPushMatrix();
  // GL applies these to a point in reverse: it is scaled first, then multiplied by view_matrix,
  // then shifted, so the shift itself is not scaled.
  glTranslated(par::trx, par::try_, par::trz);
  glMultMatrixd(view_matrix.data());
  glScaled(portal_scale, portal_scale, portal_scale);
  scene_draw_function();
  glPopMatrix();
  check_gl_error("drawArena b");
}

// The scene's display lists, materials and buffers live in the view's GL context, and
// drawing a material switches to the view: so the portal is drawn there, into the view's
// back buffer (which every view frame clears and draws afresh before it is shown), read
// back, and put into the panel. False when the view cannot lend its buffer.
bool render_portal_in_view(const Portal& p, int width, int height, std::vector<unsigned char>& pixels) {
  if (!double_buffered || !make_view_current()) return false;
  const WindowRecord& v = window_table[0];
  // Pixels outside a window have no defined contents, so a portal larger than the view cannot be
  // rendered there.
  if (width > v.width || height > v.height) return false;
  // Covers the draw and read buffers, viewport, scissor box, light and enable flags set below. The
  // matrices are not part of it, hence the separate pushes and pops.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  glViewport(0, 0, width, height);
  glScissor(0, 0, width, height);
  glEnable(GL_SCISSOR_TEST);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  // The glScaled in draw_arena changes the length of the normals too; without rescaling the
  // lighting would vary with the portal's scale.
  glEnable(GL_RESCALE_NORMAL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // From the eye at distance 8, the planes 1 and 28 keep z from 7 down to -20, and 60 degrees
  // shows about 4.6 units to each side of the origin.
  gluPerspective(60, 1, 1, 28);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(0, 0, 8, 0, 0, 0, 0, 1, 0);
  // The light is the view's own again when the attributes come back.
  portal_light();
  check_gl_error("drawPortal a");
  portal_scale = p.follow_view_scale ? par::vscale : p.vscale;
  draw_arena();
  check_gl_error("drawPortal b");
  pixels.resize(static_cast<std::size_t>(4 * width * height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // The matrix mode is named before each pop, since the pop acts on the stack of the current mode
  // and the two pushes were made on different stacks.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  check_gl_error("after pop 1");
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  check_gl_error("after pop 2");
  glPopAttrib();
  glMatrixMode(GL_MODELVIEW);
  return true;
}

void draw_portal(const Portal& p, int page, int panel_slot) {
  // An equality, not a bit test: a portal on page 2 is not drawn when the mask asked for is 6.
  if (p.page != page) return;
  const WindowRecord& panel = window_table[static_cast<std::size_t>(panel_slot)];
  const int width = panel.width, height = panel.height;
  int v[4];
  portal_viewport(p, width, v);
  // A very small portal can round to no pixels at all.
  if (v[2] <= 0 || v[3] <= 0) return;
  std::vector<unsigned char> pixels;
  const bool drawn = render_portal_in_view(p, v[2], v[3], pixels);
  // The panel is made current before drawn is looked at, so the view does not stay current after a
  // failed rendering.
  if (!make_window_current(panel_slot) || !drawn) return;
  check_gl_error("start drawPortal");
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_LIGHTING);
  // Pixels drawn with glDrawPixels go through the depth test and texturing like other fragments,
  // so both must be off for a plain copy.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glViewport(0, 0, width, height);
  push_identity_frame();
  // Turns pixels into the -1..1 range: 20 pixels in a panel 640 wide give -1 + 40 / 640 = -0.9375.
  // A position outside that range is invalid in GL, and the whole image would then be left out.
  glRasterPos2d(-1 + 2.0 * v[0] / width, -1 + 2.0 * v[1] / height);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glDrawPixels(v[2], v[3], GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  pop_identity_frame();
  glPopAttrib();
  glMatrixMode(GL_MODELVIEW);
  check_gl_error("end drawPortal");
}

// The window of a GLUT id, when it is one of ours and open: freeglut ends the program on
// an unknown id.
const WindowRecord* open_window_with_id(int id) {
  for (const WindowRecord& w : window_table)
    if (w.open && w.id == id && w.id != kWindowNotCreated) return &w;
  return nullptr;
}

void portal_command(CommandArgs& a) {
  static const char* const forms = "portal init | ds DIFFUSE SPECULAR | add NAME | test | draw | set WINDOW";
  const std::string& w = a.words[1];
  double level = 0;
  int window = 0;
  // From here to the end of the first chain the words are merely checked; the second chain acts. A
  // refused command thus changes neither the list nor the light.
  if (!argument_given(a, 0, format_text("an option: %s", forms).c_str())) return;
  if (w == "init" || w == "test" || w == "draw") {
    if (!no_more_arguments(a, 1, forms) || (w == "draw" && !windows_needed("portal draw"))) return;
  } else if (w == "ds") {
    // level just receives each number for the check; the two values are taken from a.doubles
    // further down.
    if (!real_argument(a, 1, "a light level", &level) || !real_argument(a, 2, "a light level", &level) ||
        !no_more_arguments(a, 3, forms))
      return;
  } else if (w == "set") {
    if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a window", &window) || !no_more_arguments(a, 2, forms)) return;
  } else if (w != "add") {
    unknown_option(a, 0, forms);
    return;
  }
  if (w == "init") {
    portals.clear();
    redisplay_window(1);
  } else if (w == "ds") {
    portal_light_levels[0] = static_cast<float>(a.doubles[1]);
    portal_light_levels[1] = static_cast<float>(a.doubles[2]);
    redisplay_window(1);
  } else if (w == "add") {
    if (a.argc != 2) {
      print_message("portal add p\nor\nportal add AB\nwhere ");
      print_message("A,B = x|y|z|X|Y|Z and A not parallel to B\n");
    }
  } else if (w == "test") {
    // Three portals side by side along the foot of the page in view.
    const char* names[3] = {"Pluto", "Mars", "Venus"};
    // The left edges are 5, 57 and 109, so the last portal ends at 157 of the panel's 160 units.
    // Repeating the command adds three more of the same names.
    for (int k = 0; k < 3; ++k) add_arena_portal(names[k], k, current_portal_page(), 5 + 52 * k, 4, 48, 48);
    redisplay_window(1);
  } else if (w == "draw") {
    if (graphics_on) glDisable(GL_LIGHTING);
  } else if (w == "set") {
    const int id = a.ints[1];
    // The id is looked up in the table before GLUT sees it; without graphics there is no lookup
    // and the complaint follows.
    const WindowRecord* win = graphics_on ? open_window_with_id(id) : nullptr;
    if (!win) {
      complain_with_int("!there is no open window %d", id);
      return;
    }
    glutSetWindow(id);
    std::fprintf(stdout, "set %d %dx%d\n", id, glutGet(GLUT_WINDOW_WIDTH), glutGet(GLUT_WINDOW_HEIGHT));
    std::fflush(stdout);
  }
}
}  // namespace

// The present view scale is stored but not used while follow_view_scale is true. Names are not
// checked for duplicates.
void add_arena_portal(const std::string& name, int window, int page, int x, int y, int w, int h) {
  portals.push_back({name, window, page, static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                     static_cast<double>(h), par::vscale, true});
}

// Changes the first portal of that name and leaves later ones of the same name alone. From then on
// it no longer follows the view's scale.
void set_portal_vscale(const std::string& name, double vscale) {
  for (Portal& p : portals) {
    if (p.name != name) continue;
    p.vscale = vscale;
    p.follow_view_scale = false;
    return;
  }
  complain_with_string("no portal named `%s'", name.c_str());
}

void portal_viewport(const Portal& p, int panel_width, int out[4]) {
  // The width sets the scale of both axes, so a square portal stays square whatever the panel's
  // height. At 320 pixels k is 2, and x 57, w 48 become 114 and 96.
  const double k = panel_width / 160.0;
  out[0] = static_cast<int>(std::lround(p.x * k));
  out[1] = static_cast<int>(std::lround(p.y * k));
  out[2] = static_cast<int>(std::lround(p.w * k));
  out[3] = static_cast<int>(std::lround(p.h * k));
}

void display_portals(int page) {
  if (portals.empty() || !graphics_on) return;
  // The panel is the window being drawn; it is current again afterwards.
  int panel_slot = 1;
  // Slot 1 stands when the current window is not in the table.
  for (int k = 0; k < static_cast<int>(window_table.size()); ++k)
    if (window_table[static_cast<std::size_t>(k)].open && window_table[static_cast<std::size_t>(k)].id == glutGetWindow())
      panel_slot = k;
  for (const Portal& p : portals) draw_portal(p, page, panel_slot);
  make_window_current(panel_slot);
}

void register_portal_commands() { register_command("portal", portal_command); }
