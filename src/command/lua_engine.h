// The Lua engine binding: Lua states wrapped as VMs (one default VM and any number of named
// ones), running Lua text and files, reporting Lua errors, and the output capture through
// which host functions collect what a command line prints.
#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct lua_State;

struct LuaVM {
  lua_State* L = nullptr;
  std::string name;
  // Number of Lua calls into this state now running (they may nest through host functions).
  int active_calls = 0;
  // Set when the VM was closed while code of it was running: the state is closed when the
  // outermost call returns, never under the feet of a running chunk.
  bool retired = false;
};

extern LuaVM* default_lua_vm;
// Named VMs live as long as the program: the map is never destroyed, not even at exit.
extern std::unordered_map<std::string, LuaVM*>& lua_vms;
extern int lua_debug_on;
extern std::string current_run_file;
extern int lua_source_armed;

struct CaptureBuffer {
  std::vector<std::string> lines;  // completed lines, each with its final "\n"
  std::string pending;             // printed text not yet ended by a newline
};
extern std::vector<CaptureBuffer*> capture_stack;
extern std::string last_capture_text;

// Creates a VM and starts it: standard libraries, host functions, module path, globals, init script.
// The record is entered (as the default VM or under its name) before the init script runs.
LuaVM* create_default_lua_vm();
LuaVM* create_named_lua_vm(const std::string& name);
// Closes the default VM (at once, or when its running code returns) and forgets it.
void close_default_vm();

void run_lua_string(LuaVM* vm, const std::string& code);
void run_lua_file(LuaVM* vm, const std::string& name);
void run_lua_file_in_vm(const std::string& file, const std::string& vm_name);
bool report_lua_error(lua_State* L, int status);

// Keeps a VM alive while one call into it runs (see LuaVM::retired).
class LuaCallGuard {
 public:
  explicit LuaCallGuard(LuaVM* vm);
  ~LuaCallGuard();
  LuaCallGuard(const LuaCallGuard&) = delete;
  LuaCallGuard& operator=(const LuaCallGuard&) = delete;

 private:
  LuaVM* vm_;
};

void push_capture_buffer(CaptureBuffer* buffer);
void pop_capture_buffer();
// Installed in capture_output_text: receives every printed text while a capture runs.
void append_captured_text(const char* text);
// Runs the work under a capture of its own and returns the complete lines it printed.
std::vector<std::string> capture_output_of(const std::function<void()>& work);
// Runs a command line and returns the first line it printed, trimmed (empty when none).
std::string capture_command_output(const std::string& command);
void dump_lua_stack(lua_State* L);

// Blanks that Lua-side line handling cuts: space, newline, return, tab, form feed, vertical tab.
std::string trim_lua_blanks(const std::string& text);
