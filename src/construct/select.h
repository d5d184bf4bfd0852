// Picking in the view and the chooser mode of `select`: what lies under the mouse (a bead, a
// cylinder or a component handle), the per-component hover texts and click commands, and the
// select-on and flex-preview callbacks. Everything here is window arithmetic on the view's
// projection; the shell installs the window callbacks that forward to these routines and the
// drawing of the feedback, through edit_window_hooks.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

enum HoverKind { kHoverNothing = 0, kHoverBead = 1, kHoverCylinder = 2, kHoverHandle = 4 };

// The callback sets the shell installs on the view window.
enum EditCallbackSet {
  kCallbacksDefault = 0,   // the default view mouse and motion, passive motion off
  kCallbacksSelectOn = 1,  // select-on: passive, motion and mouse
  kCallbacksSelectZ = 2,   // only the select-on mouse
  kCallbacksFlex = 3,      // flex preview
  kCallbacksEdit = 4,      // mouse editing: mouse and passive motion, no motion
  kCallbacksSketch = 5     // sketch mode's mouse and motion
};
// Motion callbacks of mouse editing, installed for one drag.
enum EditMotion { kMotionNone = 0, kMotionEdit = 1 };

// What the picking and the editor need of the windows. Each is used only when set; without a
// window a pick sees a window of height 0.
struct EditWindowHooks {
  void (*window_size)(int* width, int* height) = nullptr;
  void (*install_callbacks)(int set) = nullptr;
  void (*install_motion)(int motion) = nullptr;
  void (*default_mouse)(int button, int state, int x, int y) = nullptr;
  void (*default_motion)(int x, int y) = nullptr;
  void (*show_hover_label)(const char* text, double x, double y) = nullptr;  // null text hides
  int (*modifiers)() = nullptr;  // bit 0 shift, bit 1 ctrl, bit 2 alt
  void (*set_cursor)(int left_right) = nullptr;
  void (*set_rotation_constraint)(int mode, int axis) = nullptr;
  bool (*script_key)(unsigned char key, int down, int x, int y) = nullptr;  // true: consumed
  void (*note_mouse_activity)(int x, int y) = nullptr;
  bool (*edit_page_current)() = nullptr;  // the control panel shows the Edit page
};
extern EditWindowHooks edit_window_hooks;
constexpr int kModShift = 1, kModCtrl = 2, kModAlt = 4;
int edit_modifiers();

struct SelectionAction {
  std::string command;  // run when the component is clicked
  std::string text;     // shown while the mouse is over it
};
extern std::vector<SelectionAction> selection_actions;

extern int hover_kind, hover_index;
extern double pick_radius;
extern int bead_pick_off, cylinder_pick_off;
extern int selection_mode;  // 0 off, 3 flex preview, 4 select-on
extern int selected_component, pressed_component;
extern bool select_passthrough;
extern double select_scale;
extern std::string select_callback;
// Bit 0 help text, 1 cylinder length, 2 position, 3 component handles, 4 edge angle,
// 5 turning angle.
extern int edit_show_flags;
// Flex preview shows the flex feedback whatever the edit action.
extern bool flex_preview_drawer;
// Redisplays the pick asked for (a changed result).
extern int pick_redisplays;

// Window coordinates (x right, y up from the bottom, depth) of a point.
Vec3 window_point(const Vec3& object);
Vec3 object_point(const Vec3& window);
int pick_window_height();
int pick_window_width();
// Picks at GLUT's window coordinates (y down).
void pick_hover(int x, int y);
// The handle of the component whose first bead is b, in object coordinates.
Vec3 component_handle_position(int b);
void set_pickable_elements(const std::string& letters);
// False after a complaint when the table could not be grown; the old one is kept.
bool allocation_selection_action();
void free_selection_actions();
void reset_selection();
void set_select_callback(const std::string& word);
void run_select_callback(int n);

// The select-on and flex-preview callbacks.
void select_passive_motion(int x, int y);
void select_mouse(int button, int state, int x, int y);
void select_motion(int x, int y);
void flex_select_passive(int x, int y);
void flex_select_mouse(int button, int state, int x, int y);
void flex_select_motion(int x, int y);

void register_select_commands();
