/*
 * Decides which GLUT callbacks the view window has in each interaction mode. set_interaction_mode
 * first puts back the common display and reshape callbacks and settles what the previous mode left
 * to undo, then install_mode_callbacks lays the new mode's own callbacks over them. Passive motion
 * is shared: a single GLUT callback passes each move to the listener slots, the handler and the
 * mode's own function, so they can come and go independently. The idle command also lives here, as
 * do the hooks through which the editor reaches the window.
 */
#include "shell/interaction_modes.h"

#include <climits>
#include "shell/profiling.h"

#include <GL/freeglut.h>

#include <optional>

#include "command/if_until.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "construct/edit.h"
#include "construct/select.h"
#include "construct/sketch_mouse.h"
#include "construct/sketching.h"
#include "command/lua_command.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/command_registry.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/relaxation_driver.h"
#include "core/view_state.h"
#include "render/camera.h"
#include "workspace/celtic/celtic.h"
#include "render/equation_box_view.h"
#include "render/knot_scene.h"
#include "render/mouse_view.h"
#include "render/display_functions.h"
#include "render/view_display.h"
#include "render/window_table.h"
#include "shell/cpanel_in_view.h"
#include "shell/equation_box_buttons.h"
#include "shell/keyboard_input.h"
#include "shell/txt_objects.h"
#include "shell/windows.h"
#include "shell/preferences.h"
#include "shell/zoo_grid.h"
#include "shell/tangle_calc_display.h"
#include "shell/reaction_tree_window.h"
#include "tangle/tangle_holders.h"
#include "tangle/tsolver.h"

InteractionMode interaction_mode = kModeNormal;
// Cleared by `idle -noredraw`: the idle command then still runs but posts no redraw.
int idle_redraw = 1;
// Set by a mode that took over passive motion, so that the return to normal mode knows to put the
// shared callback back.
int passive_motion_installed = 0;
// This flag and the next are left by a mode as it starts, for the following mode change to act on
// and clear.
int reshape_on_mode_change = 0;
int camera_reset_on_mode_change = 0;

namespace {
// Without a value no idle command is set, and normal mode installs no idle callback.
std::optional<std::string> idle_command;
// The equation box's two further drag targets: nothing reads them.
double eqbox_unused_drag[2] = {0.0, 0.0};
// The executor may change the line it runs, so every run starts from a fresh copy.
std::string idle_run_copy;
// This handler gets y counted from the bottom of the window; the listeners below get GLUT's y,
// counted from the top.
void (*passive_motion_handler)(int x, int y) = nullptr;
void (*passive_listeners[kPassiveSlots])(int x, int y) = {};
// The passive-motion callback of the mode in force (the reaction tree's), which the shared
// listeners must not push out when they come and go.
void (*mode_passive_motion)(int x, int y) = nullptr;

// Tells whether the shared callback has anyone to serve; if not, null is installed in its place.
bool any_passive_motion() {
  if (passive_motion_handler || mode_passive_motion) return true;
  for (auto* fn : passive_listeners)
    if (fn) return true;
  return false;
}
void install_passive_motion() {
  if (graphics_on && make_view_current()) glutPassiveMotionFunc(any_passive_motion() ? call_passive_motion_handler : nullptr);
}

// Mode 12: a left release picks the four nearest open ends; another button ends the picking.
void tholder_pick_mouse(int button, int state, int x, int y) {
  // The left button acts on release and the others on press. The opposite half of each click is
  // dropped, so one click makes one call.
  const bool left = button == GLUT_LEFT_BUTTON;
  if (left && state != GLUT_UP) return;
  if (!left && state != GLUT_DOWN) return;
  const int mods = glutGetModifiers();
  tangle_holder_pick_mouse(left, x, y, glutGet(GLUT_WINDOW_HEIGHT), (mods & GLUT_ACTIVE_SHIFT) != 0,
                           (mods & GLUT_ACTIVE_CTRL) != 0);
}

// The window side of picking, mouse editing and sketching: GLUT's callbacks forward to the
// editor's routines, which ask the window for its size, modifiers and cursor through hooks.
void with_view_mouse(void (*fn)(int, int, int, int), int button, int state, int x, int y) {
  // The editor's routines take 1 for a release and 0 for a press.
  fn(button, state == GLUT_UP ? 1 : 0, x, y);
}
// GLUT callbacks carry no user data, so each editor routine needs a plain function of its own.
void edit_mouse_cb(int b, int s, int x, int y) { with_view_mouse(edit_mouse, b, s, x, y); }
void select_mouse_cb(int b, int s, int x, int y) { with_view_mouse(select_mouse, b, s, x, y); }
void flex_mouse_cb(int b, int s, int x, int y) { with_view_mouse(flex_select_mouse, b, s, x, y); }
void sketch_mouse_cb(int b, int s, int x, int y) { with_view_mouse(sketch_mouse, b, s, x, y); }
// The way back: the editor hands its own 0 or 1 to the view's mouse routine, which expects GLUT's
// constants.
void default_mouse_from_editor(int b, int s, int x, int y) {
  default_view_mouse(b, s == 1 ? GLUT_UP : GLUT_DOWN, x, y);
}

// Installs one named set for the editor. A set replaces only the callbacks it lists, so what it
// leaves out stays from before.
void install_edit_callbacks(int set) {
  if (!graphics_on || !make_view_current()) return;
  switch (set) {
    case kCallbacksSelectOn:
      glutPassiveMotionFunc(select_passive_motion);
      glutMotionFunc(select_motion);
      glutMouseFunc(select_mouse_cb);
      break;
    // Changes only the button callback; both motion callbacks stay as they were.
    case kCallbacksSelectZ:
      glutMouseFunc(select_mouse_cb);
      break;
    case kCallbacksFlex:
      glutPassiveMotionFunc(flex_select_passive);
      glutMotionFunc(flex_select_motion);
      glutMouseFunc(flex_mouse_cb);
      break;
    case kCallbacksEdit:
      // Drags do nothing at first in this set; install_edit_motion turns edit_motion on and off.
      glutMotionFunc(nullptr);
      glutMouseFunc(edit_mouse_cb);
      glutPassiveMotionFunc(edit_passive_motion);
      break;
    case kCallbacksSketch:
      glutMouseFunc(sketch_mouse_cb);
      glutMotionFunc(sketch_motion);
      break;
    // Any other value gives the mouse back to the view and passive motion back to the shared
    // listeners.
    default:
      glutMouseFunc(default_view_mouse);
      glutMotionFunc(default_view_motion);
      glutPassiveMotionFunc(any_passive_motion() ? call_passive_motion_handler : nullptr);
      break;
  }
}

void install_edit_motion(int motion) {
  if (graphics_on && make_view_current()) glutMotionFunc(motion == kMotionEdit ? edit_motion : nullptr);
}

// A mode that installs its own mouse callbacks ends mouse editing (and its passive picking).
void leave_edit_callbacks() {
  // Read before the editor is told, so it holds the state on entry. Passive motion is touched only
  // if the editor had it, which spares a callback that someone else installed.
  const bool were_installed = edit_callbacks_installed != 0;
  note_edit_callbacks_replaced();
  if (were_installed) glutPassiveMotionFunc(any_passive_motion() ? call_passive_motion_handler : nullptr);
}

void install_idle(void (*fn)()) {
  if (graphics_on) glutIdleFunc(fn);
}

// The callbacks of one mode. A callback kind a mode does not name keeps what it had. A mode
// whose display callback draws something else than the link also names the frame that imgout
// reads.
void install_mode_callbacks(InteractionMode mode) {
  // Dropped for every mode; the equation box and the reaction tree set theirs again in their cases
  // below.
  mode_passive_motion = nullptr;
  switch (mode) {
    case kModeNormal:
      leave_edit_callbacks();
      if (par::Debug)
        print_message(idle_command ? format_text("Setting idle function to \"%s\".\n", idle_command->c_str())
                                   : std::string("Setting idle function to NULL.\n"));
      // With no idle command the callback is null, so GLUT can wait for events instead of
      // spinning.
      glutIdleFunc(idle_command ? run_idle_command : nullptr);
      set_mouse_drag_targets(&par::vscale, &par::trx, &par::try_);
      glutMouseFunc(default_view_mouse);
      glutMotionFunc(default_view_motion);
      if (passive_motion_installed) {
        glutPassiveMotionFunc(any_passive_motion() ? call_passive_motion_handler : nullptr);
        passive_motion_installed = 0;
      }
      // Takes out sketch_nudge, which sketching installs for the release of special keys.
      glutSpecialUpFunc(nullptr);
      install_view_key_callbacks();
      break;
    case kModeRelax:
      leave_edit_callbacks();
      glutIdleFunc(relax_idle);
      glutMouseFunc(default_view_mouse);
      glutMotionFunc(default_view_motion);
      break;
    case kModeMouseEdit:
      set_mouse_edit_mode(1);
      break;
    case kModeSketch:
    case kModeSketch2:
      // Sketching acts on the release of a key, through the two "up" callbacks below, so the press
      // callbacks are removed. Normal mode installs the view's keys again.
      glutKeyboardFunc(nullptr);
      glutSpecialFunc(nullptr);
      leave_edit_callbacks();
      install_edit_callbacks(kCallbacksSketch);
      glutKeyboardUpFunc(sketch_key);
      glutSpecialUpFunc(sketch_nudge);
      break;
    case kModeTangleCalculator:
      glutMouseFunc(nullptr);
      glutMotionFunc(nullptr);
      // No idle callback here, so a relaxation or idle command from the previous mode stops
      // running.
      glutIdleFunc(nullptr);
      glutDisplayFunc(tangle_calc_display_function);
      view_frame_drawer = draw_tangle_calc_frame;
      break;
    case kModeZooLoad:
      glutMouseFunc(zoo_load_mouse);
      glutIdleFunc(load_next_zoo_cell);
      glutMotionFunc(nullptr);
      // The cells are drawn straight into the window; a redraw of the whole view would wipe
      // them, unless each cell is drawn by the display callback under its scissor.
      if (!zoo_clip_cells) glutDisplayFunc(empty_display_function);
      break;
    case kModeZooPick:
      glutMouseFunc(zoo_pick_mouse);
      glutIdleFunc(nullptr);
      glutMotionFunc(nullptr);
      // The finished grid is shown again after an expose, and imgout reads it.
      glutDisplayFunc(display_zoo_grid);
      view_frame_drawer = draw_zoo_grid_frame;
      break;
    case kModeTholderPick:
      glutMouseFunc(tholder_pick_mouse);
      glutMotionFunc(nullptr);
      glutIdleFunc(nullptr);
      break;
    case kModeRelaxLimited:
      leave_edit_callbacks();
      glutIdleFunc(relax_idle_limited);
      glutMouseFunc(default_view_mouse);
      glutMotionFunc(default_view_motion);
      break;
    case kModeCeltic:
      glutDisplayFunc(celtic_display_function);
      view_frame_drawer = draw_celtic_frame;
      glutReshapeFunc(celtic_reshape_function);
      glutMouseFunc(celtic_mouse_function);
      glutMotionFunc(celtic_motion_function);
      glutPassiveMotionFunc(celtic_passive_motion_function);
      glutKeyboardFunc(celtic_keyboard_function);
      glutKeyboardUpFunc(celtic_keyboard_up_function);
      glutIdleFunc(nullptr);
      // Marks the passive callback as taken, so normal mode replaces
      // celtic_passive_motion_function when the user leaves.
      passive_motion_installed = 1;
      break;
    case kModeEquationBox:
      glutIdleFunc(nullptr);
      knot_drawing_mode = 1;
      // A drag scales the four quarters; a press on a Get button is the button's.
      set_mouse_drag_targets(&eqbox_scale, &eqbox_unused_drag[0], &eqbox_unused_drag[1]);
      glutMouseFunc(equation_box_mouse);
      glutMotionFunc(equation_box_motion);
      // Undone by set_interaction_mode, which puts draw_knot_scene back at the next mode change.
      scene_draw_function = draw_equation_box_scene;
      // Goes through the shared callback rather than straight to GLUT, so a listener that is added
      // or removed later does not push it out.
      mode_passive_motion = equation_box_passive_motion;
      glutPassiveMotionFunc(call_passive_motion_handler);
      passive_motion_installed = 1;
      break;
    case kModeReactionTree:
      glutIdleFunc(nullptr);
      glutReshapeFunc(reshape_reaction_tree);
      glutDisplayFunc(display_reaction_tree);
      view_frame_drawer = draw_reaction_tree_frame;
      glutMouseFunc(reaction_tree_mouse);
      glutMotionFunc(reaction_tree_motion);
      mode_passive_motion = reaction_tree_passive_motion;
      glutPassiveMotionFunc(call_passive_motion_handler);
      // Called directly because GLUT reports a reshape only when the window changes, and a mode
      // change leaves its size alone.
      reshape_reaction_tree(0, 0);
      // This mode leaves its own projection and camera behind, so both flags ask the next mode
      // change to restore the view's.
      camera_reset_on_mode_change = 1;
      passive_motion_installed = 1;
      reshape_on_mode_change = 1;
      break;
    // A mode without a case here still has the common display and reshape callbacks; the rest stay
    // as they were.
    default:
      break;
  }
}

const char* on_off(int b) { return b ? "on\n" : "off\n"; }
}  // namespace

// Makes the view current as a side effect, and gives 0 when there is no view to ask.
int view_window_height() { return graphics_on && make_view_current() ? glutGet(GLUT_WINDOW_HEIGHT) : 0; }

bool idle_command_is_set() { return idle_command.has_value(); }
const std::string& idle_command_text() {
  // Gives the returned reference something lasting to refer to when no command is set.
  static const std::string none;
  return idle_command ? *idle_command : none;
}

void set_interaction_mode(InteractionMode mode) {
  // Recorded even without a window, so code that tests the mode also works when graphics are off;
  // only the callbacks are skipped.
  interaction_mode = mode;
  if (!make_view_current()) return;
  // Only the equation box draws a scene of its own; every other mode draws the link
  // through the display function chosen by dfunc.
  if (scene_draw_function == draw_equation_box_scene) scene_draw_function = draw_knot_scene;
  // These common callbacks come before install_mode_callbacks, which overrides them for the modes
  // that draw or reshape in their own way. In the other order those modes would lose theirs.
  install_display_function();
  glutReshapeFunc(reshape_view_window);
  // Copied and cleared before the new mode is installed, since that mode may set the flags again
  // for its own departure, as the reaction tree does.
  bool reshape = reshape_on_mode_change, camera = camera_reset_on_mode_change;
  reshape_on_mode_change = camera_reset_on_mode_change = 0;
  if (reshape) reshape_view_window(0, 0);
  if (camera) set_camera_lookat(0, 0, 0, 0, 0, 0, 0, 0);
  install_mode_callbacks(mode);
}

void run_idle_command() {
  if (!idle_command) return;
  idle_run_copy = *idle_command;
  execute_command_line(idle_run_copy);
  // A redraw is posted only when the command left something dirty, so an idle command that changes
  // nothing does not keep redrawing the view.
  if ((par::dirty || par::locdirty) && idle_redraw && make_view_current()) glutPostRedisplay();
}

// Clears, tunes or sets the idle command, then enters normal mode, whose callbacks take up the
// result. Any other mode in force ends with it.
void set_idle_command(const std::string& text, int argc) {
  if (!graphics_on) return;
  if (argc < 1 || match_option(text, "NULL") || match_option(text, "none") || match_option(text, "null")) {
    idle_command.reset();
    idle_run_copy.clear();
    // Clearing the command also turns redraws back on, so `-noredraw` does not carry over to a
    // command set after `idle none`.
    idle_redraw = 1;
  } else if (argc == 1 && match_option(text, "-noredraw")) {
    // Keeps the command that is set. The switch also holds for later commands until the idle
    // command is cleared.
    idle_redraw = 0;
  } else {
    idle_command = text;
    idle_run_copy = text;
  }
  set_interaction_mode(kModeNormal);
}

void set_idle_callback(void (*fn)()) { install_idle(fn); }

void set_passive_motion_handler(void (*fn)(int x, int y)) {
  passive_motion_handler = fn;
  install_passive_motion();
}

// Puts a function in one slot, or empties the slot with null; the other slots are not touched.
void set_passive_motion_listener(PassiveMotionSlot slot, void (*fn)(int x, int y)) {
  passive_listeners[slot] = fn;
  install_passive_motion();
}

// The one passive callback given to GLUT. It serves the slots in order, then the handler, and the
// mode's own function last.
void call_passive_motion_handler(int x, int y) {
  // A listener may clear a slot: each is read when its turn comes.
  for (int k = 0; k < kPassiveSlots; ++k)
    if (passive_listeners[k]) passive_listeners[k](x, y);
  // Turns y upward: in a window 400 pixels high, a pointer at y 100 is passed on as 300.
  if (passive_motion_handler) passive_motion_handler(x, glutGet(GLUT_WINDOW_HEIGHT) - y);
  if (mode_passive_motion) mode_passive_motion(x, y);
}

void default_view_mouse(int button, int state, int x, int y) { default_mouse_button(button, state, x, y); }

void default_view_motion(int x, int y) { default_mouse_motion(x, y); }

// Leaves the window as it is on a redraw, which keeps the zoo cells already drawn there.
void empty_display_function() {}

namespace {
void idle_command_handler(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  int n = 0;
  // Handled before the window check, so this form and runloop also work without graphics. With no
  // number after it, -cpi only reports the setting.
  if (a.argc >= 1 && w1 == "-cpi") {
    if (a.argc >= 2 && (!integer_argument(a, 1, INT_MIN, INT_MAX, "an on or off switch (1 or 0)", &n) ||
                        !no_more_arguments(a, 2, "idle -cpi [0|1]")))
      return;
    if (a.argc == 2) cpanel_idle_draw = n != 0;
    print_message(std::string("draw control panel idle set to ") + on_off(cpanel_idle_draw));
    return;
  }
  if (a.argc >= 1 && w1 == "runloop") {
    if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a number", &n) || !no_more_arguments(a, 2, "idle runloop N")) return;
    runloop_idle_stub(n);
    return;
  }
  // The idle line is one word: a line of several words comes in quotes.
  if (!windows_needed("idle") || !no_more_arguments(a, 1, "idle \"COMMAND LINE\", idle none or idle -noredraw")) return;
  // With no words argc is 0, which clears the idle command just as `idle none` does.
  set_idle_command(w1, a.argc);
}
}  // namespace

// Fills the table of functions through which the editor asks for window services, so its own code
// need not call GLUT.
void install_edit_window_hooks() {
  edit_window_hooks.window_size = view_window_size;
  edit_window_hooks.install_callbacks = install_edit_callbacks;
  edit_window_hooks.install_motion = install_edit_motion;
  edit_window_hooks.default_mouse = default_mouse_from_editor;
  edit_window_hooks.default_motion = default_view_motion;
  edit_window_hooks.show_hover_label = txt_show_hover_label;
  // Translates GLUT's modifier bits to the editor's own. GLUT knows the modifiers only during an
  // input callback, so this should be asked only from within one.
  edit_window_hooks.modifiers = [] {
    if (!graphics_on) return 0;
    const int m = glutGetModifiers();
    return ((m & GLUT_ACTIVE_SHIFT) ? kModShift : 0) | ((m & GLUT_ACTIVE_CTRL) ? kModCtrl : 0) |
           ((m & GLUT_ACTIVE_ALT) ? kModAlt : 0);
  };
  edit_window_hooks.set_cursor = [](int left_right) {
    if (graphics_on && make_view_current()) glutSetCursor(left_right ? GLUT_CURSOR_LEFT_RIGHT : GLUT_CURSOR_INHERIT);
  };
  edit_window_hooks.set_rotation_constraint = set_rotation_axis_constraint;
  edit_window_hooks.script_key = lua_keyboard_callback;
  // The editor's sets replace the shared passive callback, so the listeners hear of moves through
  // this hook while editing is on.
  edit_window_hooks.note_mouse_activity = [](int x, int y) {
    if (any_passive_motion()) call_passive_motion_handler(x, y);
  };
  edit_mode_key_hook = handle_edit_mode_key;
}

void register_idle_commands() {
  register_command("idle,idlefunc", idle_command_handler);
  // Lets scripts test "idling", which is true while an idle command is stored, whether or not the
  // mode in force runs it.
  provide_if_condition("idling", idle_command_is_set);
  add_reset_step(ResetPlace::kWindowCallbacks, [] {
    if (make_view_current()) {
      // Clears only the single handler; the listener slots keep what they hold.
      set_passive_motion_handler(nullptr);
      set_idle_callback(nullptr);
    }
  });
  // With a count of 0 the command is cleared whatever the text says, and the program returns to
  // normal mode.
  add_reset_step(ResetPlace::kIdleCommand, [] { set_idle_command("none", 0); });
}
