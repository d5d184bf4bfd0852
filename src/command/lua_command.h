// The lua command, Lua prompt mode and the Lua event callbacks.
#pragma once
#include <string>
#include <vector>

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

// Sets a string global of the default VM (started when needed) through the Lua API, so that
// any text (quotes, ";" or "%" included) arrives as one string value; false without a VM.
bool set_default_vm_string_global(const char* name, const std::string& value);
// Runs the Lua file path (opened by itself when absolute) in the default VM.
void run_lua_file_in_default_vm(const std::string& path);
// `lua do FILE ARGUMENTS...` without a command line: the arguments reach the script as the
// strings of its table arg, whatever characters they hold.
void run_lua_file_with_arguments(const std::string& file, const std::vector<std::string>& arguments);

// Switches every Lua callback off again (run by reset).
void reset_lua_hooks();
void register_lua_commands();
