#include "command/lua_engine.h"

#include <algorithm>
#include <cstdio>

#include "command/line_executor.h"
#include "command/lua_host_functions.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

LuaVM* default_lua_vm = nullptr;
std::unordered_map<std::string, LuaVM*>& lua_vms = *new std::unordered_map<std::string, LuaVM*>;
int lua_debug_on = 0;
std::string current_run_file;
int lua_source_armed = 0;
std::vector<CaptureBuffer*> capture_stack;
std::string last_capture_text;

namespace {
void destroy_vm(LuaVM* vm) {
  if (vm->L) lua_close(vm->L);
  vm->L = nullptr;
  delete vm;
}

// Without outside programs the states get neither os.execute, io.popen nor C modules.
void remove_system_access(lua_State* L) {
  lua_getglobal(L, "os");
  if (lua_type(L, -1) == LUA_TTABLE) {
    lua_pushnil(L);
    lua_setfield(L, -2, "execute");
  }
  lua_pop(L, 1);
  lua_getglobal(L, "io");
  if (lua_type(L, -1) == LUA_TTABLE) {
    lua_pushnil(L);
    lua_setfield(L, -2, "popen");
  }
  lua_pop(L, 1);
  lua_getglobal(L, "package");
  if (lua_type(L, -1) == LUA_TTABLE) {
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushstring(L, "");
    lua_setfield(L, -2, "cpath");
    // The searchers are preload, Lua files, C libraries, C all-in-one: keep the first two.
    lua_getfield(L, -1, "searchers");
    if (lua_type(L, -1) == LUA_TTABLE) {
      lua_pushnil(L);
      lua_rawseti(L, -2, 4);
      lua_pushnil(L);
      lua_rawseti(L, -2, 3);
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

// The text of the open Lua file, which it closes. A first line "#!..." is skipped, as Lua's own
// file loader does (its line end is kept, so that messages give the right line numbers).
std::string lua_file_text(FILE* f) {
  std::string code;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) code.append(buffer, got);
  std::fclose(f);
  if (!code.empty() && code[0] == '#') code.erase(0, std::min(code.find('\n'), code.size()));
  return code;
}

// Loads the Lua file NAME (or "@NAME") as one of our own files (text only); true with the chunk
// on the stack, else false with nil and a message.
bool load_own_lua_file(lua_State* L, const char* name) {
  FILE* f = nullptr;
  if (!open_on_path_quietly(name[0] == '@' ? std::string(name) : own_file(name), "r", &f)) {
    lua_pushnil(L);
    lua_pushfstring(L, "cannot open %s (not one of the program's own files)", name);
    return false;
  }
  const std::string chunk_name = "@" + last_opened_path();
  const std::string code = lua_file_text(f);
  if (luaL_loadbufferx(L, code.data(), code.size(), chunk_name.c_str(), "t") != LUA_OK) {
    lua_pushnil(L);
    lua_insert(L, -2);
    return false;
  }
  return true;
}

// "@NAME", or a relative name while one of our own Lua files runs.
bool names_own_lua_file(lua_State* L) {
  const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
  return name && (name[0] == '@' || (name[0] != '/' && running_own_script()));
}

// Hands the call to Lua's own function (the upvalue) with the same arguments.
int call_lua_original(lua_State* L) {
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// Lua's loadfile and dofile (each keeps Lua's own as its upvalue): "@NAME", and a relative name
// given while one of our own scripts or Lua files runs, is one of our own files, never one of
// the working folder; every other name goes to Lua's own function, as before.

int own_loadfile(lua_State* L) {
  if (!names_own_lua_file(L)) return call_lua_original(L);
  if (!load_own_lua_file(L, lua_tostring(L, 1))) return 2;
  if (lua_gettop(L) >= 4 && !lua_isnil(L, 3)) {
    // The environment argument becomes the chunk's first upvalue, as Lua's loadfile does it.
    lua_pushvalue(L, 3);
    if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
  }
  return 1;
}

int own_dofile(lua_State* L) {
  if (!names_own_lua_file(L)) return call_lua_original(L);
  const int base = lua_gettop(L);
  if (!load_own_lua_file(L, lua_tostring(L, 1))) return lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - base;
}

void wrap_file_loaders(lua_State* L) {
  const std::pair<const char*, lua_CFunction> loaders[] = {{"loadfile", own_loadfile}, {"dofile", own_dofile}};
  for (const auto& [name, function] : loaders) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, function, 1);
    lua_setglobal(L, name);
  }
}

// Steps before the init script: state, libraries, host functions, module path, home.
// Paths reach Lua as values, so no folder name can change what the Lua text does.
LuaVM* new_vm_record(const std::string& name) {
  auto* vm = new LuaVM;
  vm->name = name;
  vm->L = luaL_newstate();
  if (!vm->L) panic_exit("can't create a Lua state");
  luaL_openlibs(vm->L);
  wrap_file_loaders(vm->L);
  if (secure_mode || running_untrusted()) remove_system_access(vm->L);
  register_lua_host_functions(vm->L);
  lua_State* L = vm->L;
  lua_getglobal(L, "package");
  if (lua_type(L, -1) == LUA_TTABLE) {
    // Modules come from the home; the working folder's only when the user lets it serve.
    std::string path = (working_folder_serves ? "./?.lua;" : "") + resource_directory + "/Lua/?.lua";
    lua_pushstring(L, path.c_str());
    lua_setfield(L, -2, "path");
    // Nor do C modules come from the working folder ("./?.so"), unless it serves.
    lua_getfield(L, -1, "cpath");
    std::string cpath;
    if (const char* c = lua_tostring(L, -1)) {
      for (const std::string& piece : split_string(";", c))
        if (working_folder_serves || piece.compare(0, 2, "./") != 0) cpath += (cpath.empty() ? "" : ";") + piece;
    }
    lua_pop(L, 1);
    lua_pushstring(L, cpath.c_str());
    lua_setfield(L, -2, "cpath");
  }
  lua_pop(L, 1);
  lua_pushstring(L, home_directory.c_str());
  lua_setglobal(L, "skhome_path");
  return vm;
}

void finish_vm_start(LuaVM* vm) {
  run_lua_file(vm, own_file("Skeinora-init.lua"));
  if (par::verbose >= 2) print_message(format_text("created Lua VM `%s'\n", vm->name.c_str()));
}

void print_stack_value(lua_State* L, int i) {
  print_message(format_text("%d: ", i));
  int t = lua_type(L, i);
  if (t == LUA_TBOOLEAN) {
    print_message(lua_toboolean(L, i) ? "true\n" : "false\n");
  } else if (t == LUA_TNUMBER) {
    print_message(format_text("%g\n", lua_tonumberx(L, i, nullptr)));
  } else if (t == LUA_TSTRING) {
    print_message_string(format_text("`%s'\n", lua_tolstring(L, i, nullptr)));
  } else {
    print_message(format_text("%s\n", lua_typename(L, t)));
  }
}
}  // namespace

std::string trim_lua_blanks(const std::string& text) { return trim_chars(text, " \n\r\t\f\v"); }

// The record stays alive through its start even when the init script closes the VM; the
// result is then none.
LuaVM* create_default_lua_vm() {
  LuaVM* vm = new_vm_record("VM");
  default_lua_vm = vm;
  {
    LuaCallGuard guard(vm);
    finish_vm_start(vm);
  }
  return default_lua_vm;
}

LuaVM* create_named_lua_vm(const std::string& name) {
  LuaVM* vm = new_vm_record(name);
  lua_vms[name] = vm;
  {
    LuaCallGuard guard(vm);
    finish_vm_start(vm);
  }
  return vm;
}

void close_default_vm() {
  LuaVM* vm = default_lua_vm;
  if (!vm) return;
  if (par::verbose >= 2) {
    std::fprintf(stdout, "closing %s\n", vm->name.c_str());
    std::fflush(stdout);
  }
  default_lua_vm = nullptr;
  if (vm->active_calls > 0)
    vm->retired = true;
  else
    destroy_vm(vm);
}

LuaCallGuard::LuaCallGuard(LuaVM* vm) : vm_(vm) { ++vm_->active_calls; }

LuaCallGuard::~LuaCallGuard() {
  if (--vm_->active_calls == 0 && vm_->retired) destroy_vm(vm_);
}

void run_lua_string(LuaVM* vm, const std::string& code) {
  // Lua can write, delete and start anything: no text runs while an untrusted line does, by
  // whatever road it came.
  if (file_writes_refused("lua")) return;
  if (!vm || !vm->L) {
    complain("!no Lua VM");
    return;
  }
  LuaCallGuard guard(vm);
  lua_State* L = vm->L;
  // Text only: a precompiled chunk is never loaded from a command line.
  int status = luaL_loadbufferx(L, code.data(), code.size(), code.c_str(), "t");
  if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
  if (status != LUA_OK) {
    const char* msg = lua_tolstring(L, -1, nullptr);
    std::string text = format_text("!an error: %s\n", msg ? msg : "(error object is not a string)");
    complain(text);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    lua_pop(L, 1);
  }
}

void run_lua_file(LuaVM* vm, const std::string& given_name) {
  if (file_writes_refused("lua")) return;
  if (!vm || !vm->L) {
    complain("!no Lua VM");
    return;
  }
  std::string name = given_name;
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".lua") != 0) name += ".lua";
  FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return;
  std::string path = last_opened_path();
  // The lines of our own Lua files name our own files, as those of our scripts do.
  const OwnScriptLines own(opened_own_file(name));
  // The text that runs is the text of the file just opened, never a file put in its place.
  const std::string code = lua_file_text(f);
  LuaCallGuard guard(vm);
  lua_State* L = vm->L;
  if (current_run_file.empty() || path.find(current_run_file) != std::string::npos) {
    lua_pushboolean(L, lua_debug_on ? 1 : 0);
    lua_setglobal(L, "luaDebug");
    if (lua_source_armed) {
      lua_pushstring(L, path.c_str());
      lua_setglobal(L, "luaSource");
      lua_source_armed = 0;
    }
  }
  const std::string chunk_name = "@" + path;
  int status = luaL_loadbufferx(L, code.data(), code.size(), chunk_name.c_str(), "t");
  if (status == LUA_OK) status = lua_pcall(L, 0, LUA_MULTRET, 0);
  report_lua_error(L, status);
}

void run_lua_file_in_vm(const std::string& file, const std::string& vm_name) {
  auto it = lua_vms.find(vm_name);
  LuaVM* vm = it == lua_vms.end() ? create_named_lua_vm(vm_name) : it->second;
  run_lua_file(vm, file);
}

bool report_lua_error(lua_State* L, int status) {
  if (status == LUA_OK) return true;
  const char* msg = lua_tolstring(L, -1, nullptr);
  complain_with_string("!%s", msg ? msg : "(error object is not a string)");
  lua_pop(L, 1);
  return false;
}

void push_capture_buffer(CaptureBuffer* buffer) {
  capture_stack.push_back(buffer);
  lua_capture_output = 1;
}

void pop_capture_buffer() {
  if (capture_stack.empty()) {
    complain("!nothing to pop!");
    return;
  }
  capture_stack.pop_back();
  if (capture_stack.empty()) lua_capture_output = 0;
}

void append_captured_text(const char* text) {
  if (!text || !*text) return;
  if (capture_stack.empty()) {
    // Reporting through complain would come back here: switch the capture off first.
    lua_capture_output = 0;
    complain("!capturer is empty!!");
    return;
  }
  CaptureBuffer* top = capture_stack.back();
  top->pending += text;
  // Only the last character counts: a text with inner newlines stays one line.
  if (top->pending.back() == '\n') {
    top->lines.push_back(top->pending);
    top->pending.clear();
  }
}

std::vector<std::string> capture_output_of(const std::function<void()>& work) {
  CaptureBuffer buffer;
  struct Popper {
    ~Popper() { pop_capture_buffer(); }
  };
  push_capture_buffer(&buffer);
  {
    Popper popper;
    work();
  }
  return std::move(buffer.lines);
}

std::string capture_command_output(const std::string& command) {
  last_capture_text.clear();
  auto lines = capture_output_of([&] { execute_command_line(command); });
  if (!lines.empty()) last_capture_text = trim_lua_blanks(lines.front());
  return last_capture_text;
}

void dump_lua_stack(lua_State* L) {
  int n = lua_gettop(L);
  print_message(format_text("stack (%d entr%s):\n", n, n == 1 ? "y" : "ies"));
  for (int i = 1; i <= n; ++i) print_stack_value(L, i);
  if (command_is_registered("echo")) execute_command_line("echo -f");
}
