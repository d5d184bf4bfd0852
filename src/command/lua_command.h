// The lua command, Lua prompt mode and the Lua event callbacks.
#pragma once
#include <string>

// When on, executeSK and executeSK_orig print the calling state's stack after their lines.
extern int luaStackCheck;
extern std::string last_run_file;
extern std::string rerun_file;

// Called, when set, by the relaxation step (phase 0 at its start, 1 after the force terms),
// the scene drawing (mode 0 with component -1 before the components, then each shown
// component; mode 1 from the special display mode) and the view's reshape and resizing.
extern void (*relax_hook)(int phase);
extern void (*component_draw_hook)(int mode, int component);
extern void (*resize_hook)(int width, int height);
extern std::string relax_callback_name;
extern std::string draw_callback_name;
extern std::string resize_callback_name;

// View-window events offered to the Lua functions __mouseFunc, __mouseMotionFunc,
// __mousePassiveMotionFunc and __keyboardFunc of the default VM; true consumes the event.
// y counts from the bottom of the window.
bool lua_mouse_callback(int x, int y, int button, int state);
bool lua_motion_callback(int x, int y);
void lua_passive_motion_callback(int x, int y);
bool lua_keyboard_callback(unsigned char key, int down, int x, int y);

// Switches every Lua callback off again (run by reset).
void reset_lua_hooks();
void register_lua_commands();
