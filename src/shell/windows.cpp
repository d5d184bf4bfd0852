/*
 * Creates the program's GLUT windows and keeps their ids and geometry in window_table: slot 0 is
 * the view, 1 the panel, 2 the Command Window and 3 the root window. open_view_window has to run
 * first, because open_command_window and open_other_windows place their windows by the size of the
 * root window or by view_size. After that the reshape callbacks update the table as sizes change,
 * and in root mode the root's callback lays out its subwindows again. GLUT calls act on the
 * current window, so much of the code depends on which window was created or selected last.
 */
#include "shell/windows.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/camera.h"
#include "render/display_functions.h"
#include "render/stereo_display.h"
#include "render/view_display.h"
#include "render/window_table.h"
#include "shell/console.h"
#include "shell/interaction_modes.h"
#include "shell/keyboard_input.h"
#include "shell/panel_pages.h"
#include "shell/panel_widgets.h"
#include "shell/panel_window.h"

// The fixed ratio 827/1256 is rounded to the nearest pixel: a root 1256 wide gives 827, one 1000
// wide gives 658.
int root_subwindow_side(int root_width) { return static_cast<int>(std::lround(root_width * 827.0 / 1256.0)); }

namespace {
int root_view_side(int root_width) { return root_subwindow_side(root_width); }

// GLUT requires a display callback for a window it shows, and the root window draws nothing of its
// own.
void display_nothing() {}

// glutGet answers for the current window, so w's window must be current before the call.
void store_geometry(WindowRecord& w) {
  w.width = glutGet(GLUT_WINDOW_WIDTH);
  w.height = glutGet(GLUT_WINDOW_HEIGHT);
  w.x = glutGet(GLUT_WINDOW_X);
  w.y = glutGet(GLUT_WINDOW_Y);
}
}  // namespace

void open_view_window(int) {
  if (!graphics_on) return;
  int W = screen_width(0), H = screen_height(0);
  screen_size[0] = W;
  screen_size[1] = H;
  // The last two entries are the highest pixel indexes: a 1920 x 1080 screen gives 1919 and 1079.
  screen_size[2] = W - 1;
  screen_size[3] = H - 1;
  if (par::Debug) print_message(format_text("screen size is (%d, %d).\n", W, H));
  int id;
  if (root_window_mode) {
    if (par::Debug) print_message("opening windows in root window\nopen_view_window : glutInitWindowPosition : ");
    // A tile grid with no columns or rows cannot be laid out: use the plain root window.
    if (tile_mode && tile_columns > 0 && tile_rows > 0) {
      int tw = W / tile_columns, th = H / tile_rows;
      // Tiles are numbered down each column first: with 3 rows, tile 4 lands in column 1, row 1.
      // Pixels left over by the divisions stay free at the right and bottom edges.
      int column = tile_index / tile_rows, row = tile_index % tile_rows;
      glutInitWindowPosition(tw * column, th * row);
      glutInitWindowSize(tw, th);
    } else {
      glutInitWindowPosition(15, 15);
      // A 1920 x 1080 screen gives 1200 x 1000 here; a smaller screen gives its own size less 31
      // each way.
      glutInitWindowSize(std::min(W - 1, 1230) - 30, std::min(H - 1, 1030) - 30);
    }
    if (par::Debug) print_message("open_view_window : glutCreateWindow : ");
    WindowRecord& root = window_table[3];
    root.id = glutCreateWindow("Skeinora");
    glutDisplayFunc(display_nothing);
    glutReshapeFunc(reshape_root_window);
    // The size is read back since the window system may not grant the one asked for, and the
    // view's side is derived from it.
    root.width = glutGet(GLUT_WINDOW_WIDTH);
    root.height = glutGet(GLUT_WINDOW_HEIGHT);
    int side = root_view_side(root.width);
    if (par::Debug) print_message("open_view_window : glutCreateSubWindow : ");
    id = glutCreateSubWindow(root.id, 0, 0, side, side);
  } else {
    if (par::Debug) print_message("opening separate windows.\nopen_view_window : glutInitWindowPosition : ");
    // The side grows with the screen height up to 827: a height of 900 gives 899 * 827 / 1024 =
    // 726. The other windows are placed by this value later.
    view_size = std::min(827, (H - 1) * 827 / 1024);
    if (exhibit_mode) {
      view_size = std::min(W, H) * 5 / 6;
      glutInitWindowPosition((W - view_size) / 2, (H - view_size) / 2);
    } else if (W == 1440 && H == 900) {
      glutInitWindowPosition(4, 44);
      glutInitWindowSize(800, 800);
    } else if (H > 776) {
      glutInitWindowPosition(0, 15);
      glutInitWindowSize(view_size, view_size);
    } else {
      glutInitWindowPosition(4, 44);
      glutInitWindowSize(619, 619);
    }
    if (par::Debug) print_message("open_view_window : glutCreateWindow");
    std::string title = format_text("%s Arena", "Skeinora");
    if (shm_mode) title += " (shared memory)";
    id = glutCreateWindow(title.c_str());
  }
  // Creating a window also makes it current, so in both modes the callbacks and glutGet calls
  // below concern the view.
  WindowRecord& v = window_table[0];
  v.id = id;
  glutDisplayFunc(view_display_callback);
  glutReshapeFunc(reshape_view_window);
  glutIgnoreKeyRepeat(1);
  install_view_key_callbacks();
  // The resting mode's mouse: the texts' buttons and the panel inside the view.
  glutMouseFunc(default_view_mouse);
  glutMotionFunc(default_view_motion);
  store_geometry(v);
  // The viewport starts as the whole window; reshape_view_window halves its width for side-by-side
  // stereo.
  v.viewport_width = v.width;
  v.viewport_height = v.height;
  compute_stereo_camera(v.width, v.height);
  glViewport(0, 0, v.width, v.height);
  // The view runs from -1 to 1 in height and by view_aspect to either side: an aspect of 1.5 gives
  // -1.5 to 1.5.
  v.xmax = view_aspect;
  v.xmin = -view_aspect;
  v.ymax = 1;
  v.ymin = -1;
  v.open = 1;
  v.name = "view";
}

void reshape_root_window(int width, int height) {
  // From a width of 3 the view's side rounds to at least 2, the smallest size the loop below
  // accepts.
  if (width < 3 || height < 3) return;
  WindowRecord& root = window_table[3];
  root.width = width;
  root.height = height;
  int side = root_view_side(width);
  // The console goes under the view, the panel beside it. A 1200 x 1000 root has side 790: the
  // console gets 1200 x 210 at (0, 790), the panel 410 x 790 at (790, 0).
  const std::pair<int, std::array<int, 4>> moves[] = {
      {2, {0, side, width, height - side}}, {1, {side, 0, width - side, side}}, {0, {0, 0, side, side}}};
  for (const auto& [slot, g] : moves) {
    // A box without room leaves its window as it was: a 1200 x 700 root would give the console a
    // height of -90.
    if (g[2] < 2 || g[3] < 2) continue;
    const WindowRecord& w = window_table[static_cast<std::size_t>(slot)];
    if (w.id == kWindowNotCreated) continue;
    glutSetWindow(w.id);
    glutPositionWindow(g[0], g[1]);
    glutReshapeWindow(g[2], g[3]);
    glFinish();
  }
  // The loop may leave a subwindow current, and the viewport below belongs to the root.
  glutSetWindow(root.id);
  glViewport(0, 0, width, height);
}

void reshape_view_window(int width, int height) {
  if (!graphics_on) return;
  // A width of 0 asks for the current window's present size, so the projection can be renewed
  // without a resize.
  if (width == 0) {
    width = glutGet(GLUT_WINDOW_WIDTH);
    height = glutGet(GLUT_WINDOW_HEIGHT);
  }
  // Keeps the aspect's division below from dividing by zero.
  if (height <= 0) height = 1;
  glViewport(0, 0, width, height);
  view_aspect = static_cast<double>(width) / height;
  WindowRecord& v = window_table[0];
  // The geometry must be in the table before the projection reads the size.
  v.width = width;
  v.height = height;
  v.x = glutGet(GLUT_WINDOW_X);
  v.y = glutGet(GLUT_WINDOW_Y);
  // Side by side, the overlays and the mouse see one half.
  v.viewport_width = sidebyside_stereo ? width / 2 : width;
  v.viewport_height = height;
  if (stereo_view_active()) compute_stereo_camera(width, height);
  reapply_projection();
  pick_matrices_stale = 1;
}

void open_command_window() {
  if (!graphics_on) return;
  int W = screen_width(0), H = screen_height(0);
  int id;
  if (root_window_mode) {
    // The display mode applies to windows created afterwards, so it must be set before the
    // creation call.
    glutInitDisplayMode(GLUT_DOUBLE);
    const WindowRecord& root = window_table[3];
    int side = root_view_side(root.width);
    // A root wider than tall leaves no room under the view: GLUT must never get a
    // negative size, so the console keeps a sliver until the root is resized.
    id = glutCreateSubWindow(root.id, 0, side, std::max(2, std::min(root.width, 1271)),
                             std::max(2, std::min(root.height - side, 126)));
  } else {
    if (W == 1440 && H == 900) {
      glutInitWindowPosition(813, 731);
      glutInitWindowSize(616, 128);
    } else if (H <= 776) {
      glutInitWindowPosition(633, 600);
      glutInitWindowSize(648, 126);
    } else {
      // The console goes 175 pixels below view_size, but its top stays at least 235 above the
      // screen's bottom: with height 1080 and view_size 827, the smaller of 845 and 1002 is taken.
      glutInitWindowPosition(0, std::min(H - 1 - 234, view_size + 175));
      glutInitWindowSize(std::min(W - 1, 1279) - 8, 126);
    }
    glutInitDisplayMode(GLUT_DOUBLE);
    std::string title = format_text("%s Command Window", "Skeinora");
    if (shm_mode) title += " (shared memory)";
    id = glutCreateWindow(title.c_str());
  }
  WindowRecord& c = window_table[2];
  c.id = id;
  glutDisplayFunc(display_command_window);
  glutKeyboardFunc(console_keyboard);
  glutSpecialFunc(special_key_callback);
  glutMouseWheelFunc(console_mouse_wheel);
  glutReshapeFunc(reshape_command_window);
  glDisable(GL_DITHER);
  store_geometry(c);
  c.name = "command";
  c.open = 1;
  clear_console();
  command_window_present = 1;
}

void reshape_command_window(int width, int height) {
  WindowRecord& c = window_table[2];
  c.width = width;
  c.height = height;
  c.x = glutGet(GLUT_WINDOW_X);
  c.y = glutGet(GLUT_WINDOW_Y);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel, with the origin at the lower left, so console text can be placed in
  // pixels.
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glViewport(0, 0, width, height);
}

// Needs the view opened before: the panel is placed by view_size, and the view is made current
// again after the others.
void open_other_windows() {
  if (!graphics_on) return;
  if (par::Debug) print_message("Opening other windows : ");
  if (cpanel_wanted && !cpanel_in_view) {
    install_cpanel_page_hooks();
    open_control_panel_window(view_size + 108);
  }
  if (monitor_on) open_command_window();
  make_view_current();
  // Side-by-side stereo has a layout of its own (read once the panel is first drawn in the view).
  if (sidebyside_stereo) return;
  // The screen size names the script: on a listed 1920x1080 screen the command is `tfunc 0.2
  // <@@1920x1080.sks`.
  std::string key = format_text("%dx%d", glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
  for (const auto& size : layout_screen_sizes)
    if (size == key) {
      // Layout scripts run as timed functions; without them there is nothing to schedule.
      if (command_is_registered("tfunc")) execute_command_line("tfunc 0.2 <@@" + key + ".sks");
      break;
    }
}

// Reading a geometry means making that window current, so the caller's window is remembered and
// selected again; glutGetWindow gives 0 when there was none.
void record_window_geometry() {
  if (!graphics_on) return;
  int current = glutGetWindow();
  for (int k = 0; k < kWindowSlots; ++k) {
    WindowRecord& w = window_table[static_cast<std::size_t>(k)];
    if (!w.open || w.id == kWindowNotCreated) continue;
    glutSetWindow(w.id);
    store_geometry(w);
  }
  if (current) glutSetWindow(current);
}

// GLUT cannot cancel a timer once started, so fn itself must check whether its work is still
// wanted.
void start_window_timer(unsigned ms, void (*fn)(int), int value) { glutTimerFunc(ms, fn, value); }

void close_windows_for_exhibit(bool iconify) {
  cpanel_in_view = 0;
  supersilent = 1;
  command_window_present = 0;
  console_drawing_enabled = 0;
  cpanel_on = 0;
  // The flags above change even without graphics; only the window work is skipped.
  if (!graphics_on) return;
  for (int slot : {1, 2}) {
    WindowRecord& w = window_table[static_cast<std::size_t>(slot)];
    if (!w.open || w.id == kWindowNotCreated) continue;
    if (iconify) {
      if (make_window_current(slot)) glutIconifyWindow();
    } else {
      // A destroyed window's id must leave the table, or the reshape and geometry loops would
      // select a dead window. An iconified one keeps its id and stays marked open.
      glutDestroyWindow(w.id);
      w.open = 0;
      w.id = kWindowNotCreated;
    }
  }
  // Destroying the current window leaves GLUT with none, and iconifying had selected another one.
  make_view_current();
}
