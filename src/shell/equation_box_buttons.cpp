#include "shell/equation_box_buttons.h"

#include <GL/freeglut.h>

#include "command/line_executor.h"
#include "core/display_requests.h"
#include "core/program_mode.h"
#include "render/mouse_view.h"
#include "shell/interaction_modes.h"
#include "shell/monitor_overlay.h"

namespace {
ScreenString* hovered = nullptr;
ScreenString* pressed = nullptr;
// The press went to the view's drag: its motion and release go there too.
bool view_drag = false;

void set_kind(ScreenString* s, int kind) {
  if (s) s->state = kind;
}
}  // namespace

void equation_box_hover(ScreenString* under) {
  if (under != hovered) request_view_redisplay();
  set_kind(hovered, 0);
  set_kind(under, 1);
  pressed = nullptr;
  hovered = under;
}

bool equation_box_press(ScreenString* under) {
  if (!under) return false;
  if (hovered && hovered != under) set_kind(hovered, 0);
  hovered = pressed = under;
  set_kind(pressed, 2);
  request_view_redisplay();
  return true;
}

bool equation_box_drag(ScreenString* under) {
  if (!pressed) return false;
  set_kind(pressed, under == pressed ? 2 : 3);
  request_view_redisplay();
  return true;
}

std::string equation_box_release(ScreenString* under) {
  if (!pressed) return {};
  std::string command;
  if (under == pressed) command = pressed->command;
  // Released off the button: it goes back to plain, so nothing stays lit for a press it lost.
  set_kind(pressed, 0);
  pressed = nullptr;
  hovered = nullptr;
  request_view_redisplay();
  return command;
}

bool equation_box_button_held() { return pressed != nullptr; }

void equation_box_mouse(int button, int state, int x, int y) {
  ScreenString* under = find_screen_string_at(x, y);
  if (state == GLUT_DOWN) {
    // Off the buttons, any button scales the four quarters (the drag's scale target is
    // eqbox_scale); the knots in the box are never turned.
    view_drag = !equation_box_press(under);
    if (view_drag) start_view_drag(GLUT_RIGHT_BUTTON, GLUT_DOWN, x, y);
    return;
  }
  if (view_drag || !equation_box_button_held()) {
    view_drag = false;
    default_view_mouse(button, state, x, y);
    return;
  }
  const std::string command = equation_box_release(under);
  // Last: a get leaves the mode, and its callbacks with it.
  if (!command.empty()) execute_command_line(command);
}

void equation_box_motion(int x, int y) {
  if (!equation_box_drag(find_screen_string_at(x, y))) default_view_motion(x, y);
}

void equation_box_passive_motion(int x, int y) { equation_box_hover(find_screen_string_at(x, y)); }

void draw_equation_box_buttons() {
  if (!graphics_on || interaction_mode != kModeEquationBox) return;
  const GLboolean lit = glIsEnabled(GL_LIGHTING);
  glDisable(GL_LIGHTING);
  draw_screen_strings_in_group(1);
  if (lit) glEnable(GL_LIGHTING);
}
