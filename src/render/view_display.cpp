#include "render/view_display.h"

#include <GL/freeglut.h>

#include <malloc.h>

#include <cstdio>
#include <vector>

#include "command/command_files.h"
#include "core/display_requests.h"
#include "core/hook_lists.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/backgrounds.h"
#include "render/camera.h"
#include "render/clip_plane.h"
#include "render/colour_modes.h"
#include "render/knot_scene.h"
#include "render/lights.h"
#include "render/materials.h"
#include "render/motion_trails.h"
#include "render/output_functions.h"
#include "render/redraw_check.h"
#include "render/stereo_display.h"
#include "render/view_rotation.h"
#include "render/viewport_overlay.h"
#include "render/window_table.h"

int gl_error_count = 0;
int frame_locdirty = 0;
int force_full_clear = 0;
int fly_active = 0;
unsigned int clear_mask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
int double_buffered = 1;

void (*scene_draw_function)() = draw_knot_scene;
void (*view_overlay_function)() = nullptr;
ViewDecorationHooks view_decoration_hooks;
bool (*view_frame_drawer)() = draw_composed_view_frame;

namespace {
std::vector<void (*)()>& view_scene_drawers() {
  static std::vector<void (*)()> drawers;
  return drawers;
}
}  // namespace

// Registered again, a drawer still draws once a frame.
void add_view_scene_drawer(void (*drawer)()) { add_unique(view_scene_drawers(), drawer); }

void set_clear_colour_packed(unsigned int c) {
  if (!graphics_on) return;
  glClearColor((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f,
               ((c >> 24) & 0xFF) / 255.0f);
}

void check_gl_error(const char* label) {
  if (!graphics_on) return;
  GLenum e = glGetError();
  if (e == GL_NO_ERROR) return;
  ++gl_error_count;
  const GLubyte* text = gluErrorString(e);
  std::string msg = format_text("*** OpenGL Error in %s: %d %s %d\n\n", label, static_cast<int>(e),
                                text ? reinterpret_cast<const char*>(text) : "", gl_error_count);
  std::fputs(msg.c_str(), stderr);
  std::fputs(msg.c_str(), stdout);
  print_message(msg);
}

void show_drawn_view_frame() {
  if (double_buffered)
    glutSwapBuffers();
  else
    glFlush();
  ++view_frames_shown;
}

void display_view_window() {
  if (draw_composed_view_frame()) show_drawn_view_frame();
}

bool draw_view_frame() { return view_frame_drawer(); }

bool begin_view_frame() {
  if (!par::Drawing) return false;
  if (!graphics_on) {
    // Without a window the scene feeds the file writers only: there is no frame to show.
    scene_draw_function();
    return false;
  }
  return make_view_current();
}

void draw_view_scene_pass() {
  draw_skybox();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (!fly_active) {
    Mat4 m = model_transform();
    glMultMatrixd(m.data());
  }
  begin_scene_clipping();
  scene_draw_function();
  for (auto drawer : view_scene_drawers()) drawer();
  if (silhouette_on) draw_silhouette_pass();
  end_scene_clipping();
  const bool lighting_pushed = view_decoration_hooks.draw_specials && view_decoration_hooks.draw_specials();
  if (viewport_mode != 0) draw_viewport_objects();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  if (view_decoration_hooks.draw_monitor) view_decoration_hooks.draw_monitor(lighting_pushed);
  if (view_overlay_function) view_overlay_function();
}

bool draw_composed_view_frame() {
  // The stereo modes draw the scene once for each eye.
  if (sidebyside_stereo) return draw_side_by_side_frame();
  if (quad_stereo || anaglyph_on) return draw_stereo_view_frame();
  if (!begin_view_frame()) return false;
  set_clear_colour_packed(par::background | 0xFF000000u);
  if (force_full_clear) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    force_full_clear = 0;
  } else if (clear_mask) {
    glClear(clear_mask);
  }
  // Kept until the monitor line has seen it (the scene clears locdirty).
  frame_locdirty |= par::locdirty;
  draw_background_image();
  draw_view_scene_pass();
  // The trails blend the finished frame, overlays included, before it is shown.
  if (trails_on) accumulate_view_frame();
  return true;
}

void init_graphics() {
  if (!graphics_on) return;
  // A software renderer (Mesa's llvmpipe) mallocs and frees dozens of 64 KB blocks a frame.
  // With the C library's default thresholds the freed top of the heap goes back to the system
  // once it passes 128 KB, and the next frame faults every page of it in again: a quarter of
  // a frame of a 1,000-bead tube, measured. Freed memory up to 64 MB stays with the program.
  static bool heap_kept = false;
  if (!heap_kept) {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    heap_kept = true;
  }
  make_view_current();
  check_gl_error("init_graphics a");
  check_gl_error("init_graphics b1");
  double_buffered = 1;
  check_gl_error("init_graphics b2");
  set_blend_function("off", "", 1);
  check_gl_error("init_graphics b3");
  set_depth_test(1);
  check_gl_error("init_graphics b4");
  clear_mask = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  check_gl_error("init_graphics b5");
  check_gl_error("init_graphics c");
  glEnable(GL_NORMALIZE);
  check_gl_error("init_graphics d");
  camera_last_fov = par::fov;
  camera_last_distance = par::v_dist;
  check_gl_error("init_graphics e");
  set_perspective(1, 3, "", "", "", par::fov, par::v_dist - 7, par::v_dist + 20);
  check_gl_error("init_graphics f");
  set_camera_lookat(0, 0, 0, 0, 0, 0, 0, 0);
  check_gl_error("init_graphics g");
  init_materials();
  check_gl_error("init_graphics h");
  init_lights();
  fill_gl_primitives();
  set_draw_method("normal");
  set_clear_colour_packed(par::background | 0xFF000000u);
  reset_line_style();
  check_gl_error("init_graphics i");
  glEnable(GL_CULL_FACE);
}

void check_redraw_after_command() {
  // While a command file is read or standard input is the source; typed lines and keys have
  // their own check after each line.
  if (!graphics_on || (!stdin_mode && !reading_command_file)) return;
  check_for_dirt();
  if (par::Debug >= 11) print_message("check_if_redraw_needed is checking for dirt ... ");
  if (par::dirty) {
    if (par::Debug >= 11) print_message("Found some.\n");
    redisplay_view();
  }
}
