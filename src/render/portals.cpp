#include "render/portals.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdio>

#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/view_display.h"
#include "render/window_table.h"

std::vector<Portal> portals;
float portal_light_levels[2] = {1.0f, 1.0f};
int (*current_portal_page)() = [] { return 0; };

namespace {
bool portal_light_set = false;
double portal_scale = 1;

void portal_light() {
  const float d = portal_light_levels[0], s = portal_light_levels[1];
  const GLfloat diffuse[4] = {d, d, d, 1}, specular[4] = {s, s, s, 1}, ambient[4] = {0, 0, 0, 1};
  const GLfloat position[4] = {0, 0, 1, 0};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glEnable(GL_LIGHT0);
  portal_light_set = true;
}

void draw_arena() {
  if (!par::Drawing || !graphics_on) return;
  const PackedColour bg = par::background;
  glClearColor((bg & 0xFF) / 255.0f, ((bg >> 8) & 0xFF) / 255.0f, ((bg >> 16) & 0xFF) / 255.0f,
               ((bg >> 24) & 0xFF) / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  check_gl_error("drawArena a");
  glPushMatrix();
  glTranslated(par::trx, par::try_, par::trz);
  glMultMatrixd(view_matrix.data());
  glScaled(portal_scale, portal_scale, portal_scale);
  scene_draw_function();
  glPopMatrix();
  check_gl_error("drawArena b");
}

void draw_portal(const Portal& p, int page) {
  if (p.page != page) return;
  check_gl_error("start drawPortal");
  const int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
  int v[4];
  portal_viewport(p, width, v);
  glViewport(v[0], v[1], v[2], v[3]);
  glScissor(v[0], v[1], v[2], v[3]);
  glEnable(GL_SCISSOR_TEST);
  check_gl_error("drawPortal a");
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  check_gl_error("drawPortal b");
  glPushMatrix();
  portal_scale = p.follow_view_scale ? par::vscale : p.vscale;
  draw_arena();
  glPopMatrix();
  check_gl_error("drawPortal c");
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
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
  const std::string& w = a.words[1];
  if (w == "init") {
    portals.clear();
  } else if (w == "ds") {
    portal_light_levels[0] = static_cast<float>(a.doubles[1]);
    portal_light_levels[1] = static_cast<float>(a.doubles[2]);
    post_redisplay();
  } else if (w == "add") {
    if (a.argc != 2) {
      print_message("portal add p\nor\nportal add AB\nwhere ");
      print_message("A,B = x|y|z|X|Y|Z and A not parallel to B\n");
    }
  } else if (w == "test") {
    // Three portals side by side along the foot of the page in view.
    const char* names[3] = {"Pluto", "Mars", "Venus"};
    for (int k = 0; k < 3; ++k) add_arena_portal(names[k], k, current_portal_page(), 5 + 52 * k, 4, 48, 48);
    post_redisplay();
  } else if (w == "draw") {
    if (graphics_on) glDisable(GL_LIGHTING);
  } else if (w == "set") {
    const int id = a.ints[1];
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

void add_arena_portal(const std::string& name, int window, int page, int x, int y, int w, int h) {
  Portal p;
  p.name = name;
  p.window = window;
  p.page = page;
  p.x = x;
  p.y = y;
  p.w = w;
  p.h = h;
  p.vscale = par::vscale;
  p.follow_view_scale = true;
  portals.push_back(p);
}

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
  const double k = panel_width / 160.0;
  out[0] = static_cast<int>(std::lround(p.x * k));
  out[1] = static_cast<int>(std::lround(p.y * k));
  out[2] = static_cast<int>(std::lround(p.w * k));
  out[3] = static_cast<int>(std::lround(p.h * k));
}

void display_portals(int page) {
  if (portals.empty() || !graphics_on) return;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glEnable(GL_LIGHTING);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHT0);
  glEnable(GL_RESCALE_NORMAL);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glShadeModel(GL_SMOOTH);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(60, 1, 1, 28);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  gluLookAt(0, 0, 8, 0, 0, 0, 0, 1, 0);
  if (!portal_light_set) portal_light();
  for (const Portal& p : portals) draw_portal(p, page);
  glPopAttrib();
  glPopMatrix();
  check_gl_error("after pop 1");
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  check_gl_error("after pop 2");
  glMatrixMode(GL_MODELVIEW);
}

void register_portal_commands() { register_command("portal", portal_command); }
