// Tests of the view window with a real GL context: run under Xvfb with Mesa's software
// renderer (see tests/CMakeLists.txt). The windows are opened as start-up opens them.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include <unistd.h>

#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/materials.h"
#include "render/view_display.h"
#include "render/view_rotation.h"
#include "render/window_table.h"
#include "shell/console.h"
#include "shell/register_all.h"
#include "shell/windows.h"
// Last: Xlib defines macros (None, Bool) that clash with names in the headers above.
#include <X11/Xlib.h>

namespace {
using Pixel = std::array<int, 3>;

// Runs one command line with standard output captured and returns the printed text. Tests compare
// that text or ignore it when they want the command's effect. GoogleTest allows one stdout capture
// at a time, so this can't be called while another capture is open.
std::string run(const std::string& line) {
  testing::internal::CaptureStdout();
  execute_command_line(line);
  return testing::internal::GetCapturedStdout();
}

// The scene callback takes no arguments, so a test sets the sphere's size and place through these
// globals before drawing. SetUp puts them back to radius 3 at the origin.
double sphere_radius = 3.0;
double sphere_at[3] = {0, 0, 0};

// Draws with material 1, the entry that `matrgb b` changes, so material commands show up in the
// pixels. The push and pop keep the translation out of whatever is drawn next.
void draw_test_sphere() {
  call_material(1);
  glPushMatrix();
  glTranslated(sphere_at[0], sphere_at[1], sphere_at[2]);
  glutSolidSphere(sphere_radius, 48, 48);
  glPopMatrix();
}

// One frame drawn into the back buffer and read there (no swap), so the read-back is the
// frame just drawn.
void draw_frame() {
  double_buffered = 0;
  display_view_window();
  glFinish();
}

// Reads one pixel of the frame that draw_frame left in the back buffer, with x and y counted from
// the bottom left corner. Channels are returned as ints so that they can be compared with a
// tolerance without wrapping.
Pixel pixel_at(int x, int y) {
  make_view_current();
  unsigned char p[3] = {0, 0, 0};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

// Checks the channels one by one with non-fatal expectations, so a wrong colour reports all its
// bad channels along with the label.
void expect_near(const Pixel& p, const Pixel& want, int tolerance, const char* what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)], tolerance)
      << what << " channel " << k;
}

// The tests share one window, one GL context and the program's globals, so SetUp restores the
// view, projection, lights and bead material. Other state, such as blending, the depth function
// and the polygon mode, isn't reset here: a test that changes it has to put it back itself.
class ViewWindow : public testing::Test {
 protected:
  void SetUp() override {
    make_view_current();
    par::background = 0x444444u;
    par::Drawing = 1;
    par::vscale = par::scale = 0.35;
    par::trx = par::try_ = par::trz = 0;
    view_matrix = home_view_matrix;
    sphere_radius = 3.0;
    sphere_at[0] = sphere_at[1] = sphere_at[2] = 0;
    scene_draw_function = draw_test_sphere;
    run("eye");
    run("persp 60 1 28");
    run("light reset");
    // With specular and emission at zero, a pixel's colour comes from diffuse and ambient alone
    // and can be worked out by hand.
    run("matrgb b 0 0 0 s");
    run("matrgb b 0 0 0 e");
    run("matrgb b 0.9 0.5 0 d");
    run("matrgb b 0.3 0.3 0 a");
  }
};

struct XWindowInfo {
  bool found = false;
  int x = 0, y = 0, width = 0, height = 0;
};

// Searches depth first from w for a window whose title matches exactly, and returns a result with
// found false if there is none. The whole tree is walked because a window manager may wrap a
// titled window in a frame of its own.
XWindowInfo find_x_window(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool match = title == name;
    XFree(name);
    if (match) {
      XWindowAttributes a;
      XGetWindowAttributes(d, w, &a);
      // The attributes give a position relative to the parent window, so the window's own origin
      // is translated to root coordinates to get its place on the screen.
      Window child;
      int rx = 0, ry = 0;
      XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
      return {true, rx, ry, a.width, a.height};
    }
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  XWindowInfo found;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    // The search stops at the first match, and the child list is freed below whether or not one
    // was found.
    for (unsigned int k = 0; k < n && !found.found; ++k) found = find_x_window(d, children[k], title);
    if (children) XFree(children);
  }
  return found;
}
}  // namespace

TEST(Windows, TitlesAndSizesOnA1440x900Screen) {
  // This is a second connection to the X server, separate from GLUT's, used just to look at the
  // windows from outside.
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XWindowInfo arena, command, panel;
  // On a 1440 x 900 screen start-up runs the screen's layout script 0.2 s after the windows
  // open (a timed function), and the server places the windows when it has handled the
  // requests: so the events are served (for at most four seconds) until the layout stands.
  for (int attempt = 0; attempt < 200; ++attempt) {
    glutMainLoopEvent();
    XSync(d, False);
    arena = find_x_window(d, DefaultRootWindow(d), "Skeinora Arena");
    command = find_x_window(d, DefaultRootWindow(d), "Skeinora Command Window");
    panel = find_x_window(d, DefaultRootWindow(d), "Skeinora Control Panel");
    // Finding the windows isn't enough, since they exist before the layout has moved them. The
    // panel and the view both standing at y = 44 is taken as the sign that it has.
    if (arena.found && command.found && panel.found && panel.y == 44 && arena.y == 44) break;
    usleep(20000);
  }
  // Closed before the assertions, because a failing ASSERT returns from the test at once and would
  // leave the connection open.
  XCloseDisplay(d);
  ASSERT_TRUE(arena.found);
  ASSERT_TRUE(command.found);
  ASSERT_TRUE(panel.found);
  // The panel beside the view, level with it, its box 160 units wide whatever the pixels.
  EXPECT_EQ((std::vector<int>{panel.x, panel.y, panel.width, panel.height}), (std::vector<int>{813, 44, 344, 663}));
  EXPECT_EQ(window_table[1].name, "cpanel");
  EXPECT_DOUBLE_EQ(window_table[1].xmax, 160.0);
  // The height in units follows the pixel shape: 160 * 663 / 344 is about 308.4, so a unit is
  // equally long in both directions.
  EXPECT_NEAR(window_table[1].ymax, 160.0 * 663 / 344, 1e-9);
  EXPECT_EQ(arena.width, 800);
  EXPECT_EQ(arena.height, 800);
  EXPECT_EQ(arena.x, 4);
  EXPECT_EQ(arena.y, 44);
  EXPECT_EQ(command.width, 616);
  EXPECT_EQ(command.height, 128);
  EXPECT_EQ(command.x, 813);
  EXPECT_EQ(command.y, 731);
  EXPECT_EQ(window_table[0].name, "view");
  EXPECT_EQ(window_table[0].width, 800);
  EXPECT_EQ(window_table[0].open, 1);
  EXPECT_EQ(window_table[2].name, "command");
  EXPECT_EQ(window_table[5].id, kWindowNotCreated);
  EXPECT_EQ(window_table[2].open, 1);
  EXPECT_DOUBLE_EQ(view_aspect, 1.0);
}

// Tries the slot numbers just outside the table at both ends, a slot without a window, and the
// all-windows value, which names no single slot. The redisplay calls return nothing to check; what
// counts is that the view can still be made current afterwards.
TEST(Windows, SlotsAreCheckedBeforeTheyReachGlut) {
  EXPECT_FALSE(make_window_current(-1));
  EXPECT_FALSE(make_window_current(kWindowSlots));
  EXPECT_FALSE(make_window_current(5));  // never created
  EXPECT_FALSE(make_window_current(kAllWindows));
  redisplay_window(7);
  redisplay_window(-3);
  EXPECT_TRUE(make_view_current());
  EXPECT_EQ(glutGetWindow(), window_table[0].id);
}

TEST_F(ViewWindow, ClearedFrameShowsTheBackground) {
  scene_draw_function = [] {};
  draw_frame();
  expect_near(pixel_at(10, 10), {0x44, 0x44, 0x44}, 1, "grey background");
  par::background = 0x00FF0000u;  // blue in the byte order R, G, B
  draw_frame();
  expect_near(pixel_at(400, 400), {0, 0, 255}, 1, "blue background");
}

TEST_F(ViewWindow, DrawingOffDrawsNothing) {
  scene_draw_function = [] {};
  draw_frame();
  // The new background would be red if the frame were cleared, so a pixel that is still grey shows
  // that Drawing = 0 skips the clear as well as the scene.
  par::background = 0x000000FFu;
  par::Drawing = 0;
  draw_frame();
  par::Drawing = 1;
  expect_near(pixel_at(400, 400), {0x44, 0x44, 0x44}, 1, "frame left alone");
}

// Full light on the bead gives diffuse plus 0.2 times ambient: red 0.9 + 0.2 * 0.3 = 0.96, or 245
// of 255, and green 0.5 + 0.06 = 0.56, or 143.
TEST_F(ViewWindow, LitSphereTakesTheMaterialAndTheLight) {
  draw_frame();
  // Facing the light and the eye: diffuse plus the ambient under the default global ambient 0.2.
  expect_near(pixel_at(400, 400), {245, 143, 0}, 3, "bead material");
  expect_near(pixel_at(10, 10), {0x44, 0x44, 0x44}, 1, "background around it");
  run("matrgb b 0 0 1");
  draw_frame();
  expect_near(pixel_at(400, 400), {0, 0, 255}, 3, "blue bead");
  // Red light times blue diffuse is zero in all channels. What remains is global ambient 0.2 times
  // material ambient 0.2, about 10 of 255 in blue, hence the limit of 20.
  run("light colour 1 0 0 1");
  draw_frame();
  Pixel dark = pixel_at(400, 400);
  EXPECT_LT(dark[2], 20) << "a red light on a blue material leaves only the ambient";
  EXPECT_LT(dark[0], 5);
  run("light reset");
  draw_frame();
  expect_near(pixel_at(400, 400), {0, 0, 255}, 3, "after light reset");
  run("light off 0");
  draw_frame();
  EXPECT_LT(pixel_at(400, 400)[2], 20) << "light 0 off";
}

TEST_F(ViewWindow, MaterialCommandsReachGl) {
  // Values are clamped to 0..1 before use, so 2 becomes 1 and -1 becomes 0. Without a component
  // letter the ambient is set too, to a fifth of the clamped diffuse.
  run("matrgb b 2 -1 0.5");
  const Material& m = materials[1];
  EXPECT_FLOAT_EQ(m.diffuse[0], 1);
  EXPECT_FLOAT_EQ(m.diffuse[1], 0);
  EXPECT_FLOAT_EQ(m.diffuse[2], 0.5f);
  EXPECT_FLOAT_EQ(m.ambient[0], 0.2f);
  EXPECT_FLOAT_EQ(m.ambient[2], 0.1f);
  call_material(1);
  float d[4];
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, d);
  EXPECT_FLOAT_EQ(d[0], 1);
  EXPECT_FLOAT_EQ(d[2], 0.5f);
  // Rejected commands must leave the material untouched, which the diffuse check after them
  // confirms.
  EXPECT_EQ(run("matrgb b 1 0 0 x"), " *** unknown material component `x', choose from: d e s a\n\n");
  EXPECT_EQ(run("matrgb b"), " *** Incorrect number of arguments.\n");
  EXPECT_FLOAT_EQ(materials[1].diffuse[0], 1);
  // Missing channels count as zero: a single 0.5 gives the diffuse colour (0.5, 0, 0) and an
  // ambient red of 0.1.
  run("matrgb b 0.5");
  EXPECT_FLOAT_EQ(materials[1].diffuse[0], 0.5f);
  EXPECT_FLOAT_EQ(materials[1].diffuse[1], 0);
  EXPECT_FLOAT_EQ(materials[1].ambient[0], 0.1f);
  // A hue of 120 degrees is pure green; the saturation and value left out here act as 1.
  run("mathsv c 120");
  EXPECT_NEAR(materials[7].diffuse[1], 1, 1e-4);
  EXPECT_NEAR(materials[7].diffuse[0], 0, 1e-4);
  run("material bead green");
  EXPECT_FLOAT_EQ(materials[1].diffuse[0], 0);
  EXPECT_GT(materials[1].diffuse[1], 0.4f);
  EXPECT_FLOAT_EQ(materials[1].ambient[1], 0.2f * materials[1].diffuse[1]);
  run("material bead rgb:1/0/0 e");
  EXPECT_FLOAT_EQ(materials[1].emission[0], 1);
  EXPECT_EQ(run("material z rgb:1/0/0"), " *** unknown material `z', choose from s b c a S C 4 q\n");
  // Blending is expected to be on even though the value was refused. SetUp resets neither alpha
  // nor blending, so the last two commands of this test do.
  EXPECT_EQ(run("alpha b 1.5"), " *** bad value (1.500000) for alpha\n");
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  run("alpha b 0.25");
  EXPECT_FLOAT_EQ(materials[1].alpha, 0.25f);
  run("alpha b 1");
  run("blend off");
}

TEST_F(ViewWindow, GlStateCommands) {
  run("zbuff off");
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  run("zbuff on");
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  run("backface off");
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  run("backface on");
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  GLint v = 0;
  run("zfunc g");
  glGetIntegerv(GL_DEPTH_FUNC, &v);
  EXPECT_EQ(v, GL_GREATER);
  // Without an argument the command goes back to GL_LESS, the depth test that later drawing relies
  // on.
  run("zfunc");
  glGetIntegerv(GL_DEPTH_FUNC, &v);
  EXPECT_EQ(v, GL_LESS);
  EXPECT_EQ(run("zfunc q"), " *** Unknown option.\n");
  run("blend sa one");
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  glGetIntegerv(GL_BLEND_DST, &v);
  EXPECT_EQ(v, GL_ONE);
  // A refused pair also turns blending off, although the command before had switched it on.
  EXPECT_EQ(run("blend sc one"), " *** illegal blending function\n");
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(run("blend xx one"), " *** unknown blending functions\n");
  EXPECT_EQ(run("blend one"), " *** needs two parameters\n");
  run("blend off");
  // GL_POLYGON_MODE returns two values, for front and back faces, so the query needs room for
  // both.
  GLint modes[2];
  run("glop p l");
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_LINE);
  run("glop shade flat");
  glGetIntegerv(GL_SHADE_MODEL, &v);
  EXPECT_EQ(v, GL_FLAT);
  run("glop reset");
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], GL_FILL);
  glGetIntegerv(GL_SHADE_MODEL, &v);
  EXPECT_EQ(v, GL_SMOOTH);
  EXPECT_EQ(run("glop zz"),
            " *** Unknown option, choose from: polygonmode  shademodel  backface\nsilhouette  tess  reset\n");
  run("glop silhouette on");
  draw_frame();  // the outline pass draws the scene again without leaving GL errors
  run("glop silhouette off");
  // GL holds an error until it is asked for, so one left pending by the commands above would be
  // picked up by this check and raise the count.
  int errors = gl_error_count;
  check_gl_error("after the state commands");
  EXPECT_EQ(gl_error_count, errors);
}

TEST_F(ViewWindow, LightCommands) {
  EXPECT_EQ(run("light info"),
            "light off all\n"
            "light define 0 % currently on\n"
            "light ambient 0.00 0.00 0.00 1.00  % R G B A\n"
            "light colour 1.00 1.00 1.00 1.00  % R G B A\n"
            "light specular 1.00 1.00 1.00 1.00  % R G B A\n"
            "light position 0.00 0.00 1.00 0.00  % x y z w\n"
            "light on 0\n");
  // Three numbers make a positional light, with w = 1. A fourth number sets w itself, and 0 makes
  // the light directional.
  run("light position 1 2 3");
  EXPECT_FLOAT_EQ(lights[0].position[3], 1);
  run("light position 1 2 3 0");
  EXPECT_FLOAT_EQ(lights[0].position[3], 0);
  run("light colour 0.8 0.2 0.2 1");
  // Brightening adds to the channels and clamps at 1: 0.8 + 0.5 becomes 1.0, while 0.2 + 0.5 gives
  // 0.7.
  run("light brighten 0.5");
  float d[4];
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, d);
  EXPECT_FLOAT_EQ(d[0], 1.0f);
  EXPECT_FLOAT_EQ(d[1], 0.7f);
  EXPECT_EQ(run("light define 8"), " *** Out of range error for parameter.\n");
  // The first number past the end is built from light_count, so the check holds however many
  // lights there are.
  EXPECT_EQ(run(format_text("light on %d", light_count)),
            format_text(" *** Odious value of %d for parameter (should be from 0 to %d)\n", light_count,
                        light_count - 1));
  // `light define` chooses the light that later commands without a number act on, so the bare
  // `light on` enables light 2. The test ends by choosing light 0 again.
  run("light define 2");
  run("light on");
  EXPECT_TRUE(glIsEnabled(GL_LIGHT2));
  run("light off all");
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT2));
  EXPECT_EQ(run("light zork"),
            " *** `zork' is not an option of light: ambient, info, colour, color, diffuse, specular, hcolour, hcolor, "
            "position, attenuation, spotlight, spotdirection, model, define, on, bind, off, unbind, unsat, brighten, "
            "reset\n");
  EXPECT_EQ(run("light model local"), "Lighting model set to local viewer.\n");
  run("light model infinite");
  run("light define 0");
}

TEST_F(ViewWindow, ProjectionOfKnownPointsMatchesWhatIsDrawn) {
  // The CPU matrices are the ones GL holds.
  Mat4 gl_projection;
  glGetDoublev(GL_PROJECTION_MATRIX, gl_projection.data());
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(gl_projection[static_cast<std::size_t>(k)], projection_matrix[static_cast<std::size_t>(k)], 1e-6);
  double origin[3] = {0, 0, 0}, w[3];
  project_to_window(w, origin);
  EXPECT_NEAR(w[0], 400, 1e-9);
  EXPECT_NEAR(w[1], 400, 1e-9);
  // A small sphere off centre appears where project_to_window says, and not mirrored.
  sphere_radius = 0.6;
  sphere_at[0] = 6;
  sphere_at[1] = 3;
  run("rotate z 30");
  double p[3] = {6, 3, 0};
  project_to_window(w, p);
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  double glu[3];
  // GLU works out the same projection independently from the program's modelview matrix and GL's
  // own projection, so an error in project_to_window can't hide behind itself.
  gluProject(p[0], p[1], p[2], pick_modelview_matrix.data(), gl_projection.data(), viewport, &glu[0], &glu[1], &glu[2]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], glu[k], 1e-3);  // GL keeps its matrices in floats
  draw_frame();
  int px = static_cast<int>(std::lround(w[0])), py = static_cast<int>(std::lround(w[1]));
  EXPECT_NE(pixel_at(px, py), (Pixel{0x44, 0x44, 0x44})) << "sphere at its projected point";
  expect_near(pixel_at(800 - px, py), {0x44, 0x44, 0x44}, 1, "nothing at the mirrored point");
  double back[3];
  // The window point includes its depth in w[2], which is what lets the inverse recover a single
  // point in space rather than a line of sight.
  unproject_from_window(back, w);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], p[k], 1e-6);
  // The same under an orthographic box.
  run("ortho");
  // `ortho` has replaced the projection, so GL's matrix must be read again; the viewport is still
  // the one read above.
  glGetDoublev(GL_PROJECTION_MATRIX, gl_projection.data());
  project_to_window(w, p);
  gluProject(p[0], p[1], p[2], pick_modelview_matrix.data(), gl_projection.data(), viewport, &glu[0], &glu[1], &glu[2]);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[k], glu[k], 1e-3);  // GL keeps its matrices in floats
  draw_frame();
  EXPECT_NE(pixel_at(static_cast<int>(std::lround(w[0])), static_cast<int>(std::lround(w[1]))),
            (Pixel{0x44, 0x44, 0x44}));
  run("persp");
  run("rotate home");
}

TEST_F(ViewWindow, TriptychLoadsAWideProjection) {
  run("triptych 1");
  Mat4 gl_projection;
  glGetDoublev(GL_PROJECTION_MATRIX, gl_projection.data());
  // The expected aspect is the window's width over three times its height, 800 / 2400 = 1/3, with
  // a 45-degree field of view and depths from 1 to 44.
  Mat4 want = mat_perspective(45, 800.0 / (3 * 800.0), 1, 44);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(gl_projection[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)], 1e-6);
  run("gflush");
  run("persp");
}

// The order matters: GoogleTest takes its own flags out of the arguments before GLUT parses them,
// commands are registered before any test runs one, and init_graphics comes after the view window
// because GL calls need a current context.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  graphics_on = 1;
  register_all_commands();
  initialize_parameters();
  reset_window_table();
  find_Skeinora_home();  // the colour names
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
  open_view_window(0);
  init_graphics();
  open_other_windows();
  // These tests read command output on standard output; the console tests switch the
  // Command Window's console on for themselves.
  command_window_present = 0;
  glFinish();
  // Let the windows be mapped and reshaped, and the screen's layout script (a timed function
  // due 0.2 s after the windows open) run, before the tests look at them.
  for (int k = 0; k < 50; ++k) {
    // Fifty rounds of 10 ms give at least half a second, comfortably more than the 0.2 s the
    // layout script waits. GLUT runs its timers and handles window events just inside this call,
    // so sleeping alone would not do.
    glutMainLoopEvent();
    usleep(10000);
  }
  return RUN_ALL_TESTS();
}
