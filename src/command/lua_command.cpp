/*
 * Runs the `lua` command, connecting the program's command line and events with Lua code in both
 * directions. Going in, the command registry calls one handler, which checks the words, makes sure
 * a default VM exists and hands files or text to the engine. Coming back, drawing, relaxing,
 * resizing, mouse and keyboard events look up a global Lua function by name in that same VM and
 * call it. The calls made here restore the Lua stack to its earlier height, since the VM lives on
 * between commands. Registration must come first, because it also installs the handler that Lua
 * prompt mode depends on.
 */
#include "command/lua_command.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "command/line_executor.h"
#include "command/lua_engine.h"
#include "command/lua_host_functions.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "core/version.h"
#include "lauxlib.h"
#include "lua.h"

int luaStackCheck = 0;
// The starting text stands for "no file yet". It differs from the name of a script, so the first
// `lua run` closes a VM that earlier lua commands had set up, and their globals go with it.
std::string last_run_file = "not set";
// Kept apart from last_run_file because `lua close` resets that one and leaves this, so `lua
// rerun` still works after a close.
std::string rerun_file;
// Each of these three hooks belongs with one of the callback names below. The two are set together
// and cleared together; a null hook means that no callback is set.
void (*relax_hook)(int phase) = nullptr;
void (*component_draw_hook)(int mode, int component) = nullptr;
void (*resize_hook)(int width, int height) = nullptr;
std::string relax_callback_name;
std::string draw_callback_name;
std::string resize_callback_name;

namespace {
constexpr int kEngineVersion = 17;
// The reset hook is registered by the first lua command of the run.
bool lua_reset_hook_added = false;

const char* const kLuaTestText =
    "--[[\n"
    "  lua test: reads the view scale and rotation, changes the view, and after three\n"
    "  seconds puts both back through a timed function.\n"
    "]]\n"
    "\n"
    "executeSK(\n"
    "  paramSK('vscale'),          -- gets the current value of vscale\n"
    "  captureSK('rotate euler'),  -- gets the current rotation as euler angles\n"
    "  [[show ~grid\n"
    "    vscale = 0.45\n"
    "    untran\n"
    "    tfunction 3 \"vscale = ARG1;rotate ARG2;show ~grid\"]]\n"
    ")\n";

// Replaces whatever arguments an earlier script was given, so that code reading arg finds an empty
// table and not nil or old values.
void set_empty_arg_table(LuaVM* vm) {
  if (!vm || !vm->L) return;
  lua_newtable(vm->L);
  lua_setglobal(vm->L, "arg");
}

// Creates the default VM on first need. An existing VM is returned untouched, with its arg table
// as it stands. The result can be null, so callers test it.
LuaVM* ensure_default_vm() {
  if (default_lua_vm) return default_lua_vm;
  LuaVM* vm = create_default_lua_vm();
  set_empty_arg_table(vm);
  return vm;
}

void set_global_nil(LuaVM* vm, const char* name) {
  if (!vm || !vm->L) return;
  lua_pushnil(vm->L);
  lua_setglobal(vm->L, name);
}

// Puts one blank between words, whatever stood there before. A word that began with a double quote
// has already lost its quotes: `lua . print("hi")` arrives intact, but `lua . print( "hi" )`
// becomes print( hi ), where hi is a variable. Gives an empty string when there is no word at
// first.
std::string join_words(const CommandArgs& a, int first) {
  std::string code;
  for (int k = first; k <= a.argc; ++k) {
    if (k > first) code += ' ';
    code += a.words[static_cast<std::size_t>(k)];
  }
  return code;
}

// The script's arguments reach Lua as strings in the table arg, never as Lua text.
void lua_do(const std::string& file, const std::vector<std::string>& arguments) {
  LuaVM* vm = ensure_default_vm();
  if (!vm || !vm->L) return;
  lua_State* L = vm->L;
  lua_newtable(L);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    lua_pushlstring(L, arguments[i].data(), arguments[i].size());
    // The table lies just under the pushed string, hence -2, and the call pops the string. Lua
    // counts from 1, so `lua do f.lua a b` gives arg[1] = "a" and arg[2] = "b".
    lua_rawseti(L, -2, static_cast<lua_Integer>(i) + 1);
  }
  lua_setglobal(L, "arg");
  run_lua_file(vm, file);
}

void lua_run(const std::string& file, const std::vector<std::string>& arguments, bool have_file) {
  lua_source_armed = 1;
  lua_stopwatch.restart();
  if (!have_file) {
    print_message("usage: lua run LUA_FILE [optional arguments]\n");
    return;
  }
  // The default VM may not exist yet, which the helper accepts. If the VM is closed just below,
  // lua_do creates a new one.
  set_empty_arg_table(default_lua_vm);
  // Another file starts in a fresh state; the same file again keeps its globals.
  if (file != last_run_file) close_default_vm();
  // The names are recorded before the script starts, so one that fails still counts as the last
  // file and can be run again. Only current_run_file is emptied once the script returns.
  last_run_file = file;
  current_run_file = file;
  rerun_file = file;
  lua_do(file, arguments);
  current_run_file.clear();
}

std::vector<std::string> words_from(const CommandArgs& a, int first) {
  std::vector<std::string> out;
  for (int k = first; k <= a.argc; ++k) out.push_back(a.words[static_cast<std::size_t>(k)]);
  return out;
}

// Goes through the global executeSK, as a script would, so a script that has replaced that global
// with something other than a function makes this fail with a complaint.
void lua_exec_command(const std::string& command) {
  lua_State* L = default_lua_vm->L;
  LuaCallGuard guard(default_lua_vm);
  int top = lua_gettop(L);
  lua_getglobal(L, "executeSK");
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_settop(L, top);
    complain("!something went wrong");
    return;
  }
  lua_pushlstring(L, command.data(), command.size());
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) complain("!on no!");
  // Also drops the error message that a failed call leaves on the stack.
  lua_settop(L, top);
}

void show_lua_stack(const CommandArgs& a) {
  lua_State* L = default_lua_vm->L;
  if (a.argc >= 2 && a.words[2] == "-n") {
    print_message(format_text("%d\n", lua_gettop(L)));
    return;
  }
  print_message_string(format_text("%s ", default_lua_vm->name.c_str()));
  dump_lua_stack(L);
}

void push_lua_value(const CommandArgs& a) {
  lua_State* L = default_lua_vm->L;
  if (a.argc < 2) return;
  // The value arrays start one word later than the words: kinds[1], ints[1] and doubles[1]
  // describe words[2]. For `lua push 7` that is the 7. The pushed value stays on the VM's stack,
  // where `lua stack` can show it.
  WordKind kind = a.kinds[1];
  if (kind == kWordReal)
    lua_pushnumber(L, a.doubles[1]);
  else if (kind == kWordInteger)
    lua_pushinteger(L, a.ints[1]);
  else if (kind == kWordText)
    lua_pushstring(L, a.words[2].c_str());
}

// The query's last line, as the parameter listing prints it.
void print_parameter_query(const std::string& name) {
  auto lines = capture_output_of([&] { run_command_with_words("param", {name}); });
  // A query that printed nothing shows as >><<.
  std::string last = lines.empty() ? std::string() : lines.back();
  while (!last.empty() && last.back() == '\n') last.pop_back();
  print_message_string(format_text(">>%s<<\n", last.c_str()));
}

void list_lua_vms() {
  for (const auto& [name, vm] : lua_vms) print_message_string(format_text("%s\n", name.c_str()));
}

void run_in_named_vm(const std::string& name, const std::string& code) {
  // Only looks the VM up; an unknown name is refused and no VM is created for it.
  auto it = lua_vms.find(name);
  if (it == lua_vms.end()) {
    complain_with_string("!no VM with name `%s'", name.c_str());
    return;
  }
  run_lua_string(it->second, code);
}

// Calls the named global of the default VM with integer arguments; false after a failure.
bool call_named_function(const std::string& name, std::initializer_list<lua_Integer> values) {
  LuaVM* vm = default_lua_vm;
  lua_State* L = vm->L;
  LuaCallGuard guard(vm);
  int top = lua_gettop(L);
  // A missing global is pushed as nil, and calling nil fails like any other Lua error, so a
  // function that has since vanished is reported and gives false.
  lua_getglobal(L, name.c_str());
  for (lua_Integer v : values) lua_pushinteger(L, v);
  int status = lua_pcall(L, static_cast<int>(values.size()), 0, 0);
  if (status != LUA_OK) {
    // The error message is on the stack, so it must be reported before settop discards it.
    report_lua_error(L, status);
    lua_settop(L, top);
    return false;
  }
  lua_settop(L, top);
  return true;
}

// A callback that fails reports its error once and removes itself.
template <typename Hook>
void after_failure(Hook* hook, std::string* name) {
  complain("something went wrong!");
  *hook = nullptr;
  name->clear();
}

// The function is found by name at each call, so redefining it in Lua takes effect at once.
// Without a default VM the hook does nothing but stays set.
void lua_relax_hook(int phase) {
  if (!default_lua_vm) return;
  if (!call_named_function(relax_callback_name, {phase}))  after_failure(&relax_hook, &relax_callback_name);
}

void lua_draw_hook(int mode, int component) {
  if (!default_lua_vm) return;
  if (!call_named_function(draw_callback_name, {mode, component})) 
    after_failure(&component_draw_hook, &draw_callback_name);
}

void lua_resize_hook(int width, int height) {
  if (!default_lua_vm) return;
  if (!call_named_function(resize_callback_name, {width, height})) 
    after_failure(&resize_hook, &resize_callback_name);
}

// The lookup pushes one value whatever its type, so exactly one is popped.
bool global_is_function(const std::string& name) {
  lua_State* L = default_lua_vm->L;
  lua_getglobal(L, name.c_str());
  bool is_function = lua_type(L, -1) == LUA_TFUNCTION;
  lua_pop(L, 1);
  return is_function;
}

// A name that is no global function is refused and also removes the callback that was set before,
// so a mistyped name leaves none. The announce text must hold one %s for the function name.
template <typename Hook>
void set_callback(const std::string& fn, Hook* hook, Hook installed, std::string* name, const char* announce) {
  if (global_is_function(fn)) {
    *name = fn;
    *hook = installed;
    if (par::verbose >= 2) print_message_string(format_text(announce, fn.c_str()));
    return;
  }
  complain_with_string("!function `%s' does not exist", fn.c_str());
  *hook = nullptr;
  name->clear();
}

// Lua prompt mode: every line is Lua until a line of the form "lua ... end".
// The way out is tested first: with the VM closed from inside the mode, "lua end" must still
// leave it (other lines then get the "no Lua VM" complaint).
void lua_prompt_line(const std::string& line) {
  auto pieces = split_string(" ", trim_lua_blanks(line));
  // Only the first and last pieces count: `lua end` leaves the mode and so does `lua x end`, while
  // a lone `lua` is run as Lua.
  if (pieces.size() >= 2 && pieces.front() == "lua" && pieces.back() == "end") {
    lua_prompt_mode = 0;
    prompt_string = "Skeinora> ";
    return;
  }
  run_lua_string(default_lua_vm, line);
}

// Calls one of the fixed event functions of the default VM with the arguments that push puts
// on the stack; the result's truth, false when the function is missing or fails. The stack is
// left as it was found.
template <class Push>
bool call_event_function(const char* fn, bool say_missing, Push push) {
  LuaVM* vm = default_lua_vm;
  lua_State* L = vm->L;
  LuaCallGuard guard(vm);
  int top = lua_gettop(L);
  lua_getglobal(L, fn);
  // Unlike the named callbacks, a missing event function is no error: the event simply counts as
  // not handled.
  if (lua_type(L, -1) != LUA_TFUNCTION) {
    lua_settop(L, top);
    if (say_missing) print_message("not found\n");
    return false;
  }
  // The function is already on the stack; push adds its arguments above it and returns how many,
  // before the call starts. Exactly one result is asked for, so a function that returns nothing
  // yields nil, which reads as false.
  int status = lua_pcall(L, push(L), 1, 0);
  bool result = status == LUA_OK && lua_toboolean(L, -1) != 0;
  if (status != LUA_OK) report_lua_error(L, status);
  lua_settop(L, top);
  return result;
}

// Positions reach Lua as floats (a script sees 100.0).
int push_position(lua_State* L, int x, int y) {
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  return 2;
}

void lua_command(CommandArgs& a) {
  // Callbacks set from Lua end with the next reset, whichever way the script set them.
  if (!lua_reset_hook_added) {
    // Added once only, since each lua command would otherwise add the same hook again.
    add_reset_hook(reset_lua_hooks, nullptr);
    lua_reset_hook_added = true;
  }
  // A Lua chunk can write and delete files: none runs from an untrusted command line.
  if (file_writes_refused("lua")) return;
  const std::string option = a.argc >= 1 ? a.words[1] : std::string();
  // The numbers of debug and tm are numbers, and the options that stand alone take no words.
  constexpr const char* kAlone = "lua close|test|rerun|begin|end|check|version|list";
  int value = 0;
  if (option == "debug" && a.argc == 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "on, off or a number", &value))
    return;
  // The 5 is the index of the last word allowed: in `lua tm 100 50 0 1` the option is word 1 and
  // the numbers are words 2 to 5.
  if (option == "tm" && (!number_arguments(a, 1, "lua tm X Y BUTTON STATE") ||
                         !no_more_arguments(a, 5, "lua tm X Y BUTTON STATE")))
    return;
  for (const char* alone : {"close", "test", "rerun", "begin", "end", "check", "version", "list"})
    if (option == alone && !no_more_arguments(a, 1, kAlone)) return;
  // Closing and running are handled before a VM is ensured: a close needs no new VM, and a run may
  // discard the old one and creates its own.
  if (option == "close") {
    close_default_vm();
    last_run_file = "not set";
    return;
  }
  if (option == "run") {
    lua_run(a.argc >= 2 ? a.words[2] : std::string(), words_from(a, 3), a.argc >= 2);
    return;
  }
  // Helpers called below, such as show_lua_stack and push_lua_value, use default_lua_vm without
  // testing it, so this check must stay ahead of them.
  if (!ensure_default_vm()) {
    complain("!no Lua VM");
    return;
  }
  if (option == "test") {
    print_message("\nSK: lua test\n");
    std::printf("the code is:\n%s\n", kLuaTestText);
    // Flushed so that the listing appears before anything the script prints by another route.
    std::fflush(stdout);
    run_lua_string(default_lua_vm, kLuaTestText);
  } else if (option == "do") {
    if (a.argc < 2) {
      print_message("usage: lua do LUA_FILE [optional arguments]\n");
      return;
    }
    lua_do(a.words[2], words_from(a, 3));
  } else if (option == ".") {
    run_lua_string(default_lua_vm, join_words(a, 2));
  } else if (option == "rerun") {
    if (rerun_file.empty()) {
      print_message("nothing to rerun\n");
      return;
    }
    // Rerunning the last file keeps its VM and globals, so this one is removed by hand first.
    set_global_nil(default_lua_vm, "demo");
    // lua_run takes the name by reference and rerun_file may be rewritten while the script runs,
    // so a copy is passed. The arguments of the earlier run are not repeated.
    std::string file = rerun_file;
    lua_run(file, {}, true);
  } else if (option == "dovm") {
    if (a.argc != 3) {
      complain("!usage: lua dovm VMname LUA_FILE");
      return;
    }
    // The command names the VM first, the function takes the file first, hence the swapped words.
    run_lua_file_in_vm(a.words[3], a.words[2]);
  } else if (option == ".vm") {
    if (a.argc < 3) {
      complain("!usage: lua .vm VMname COMMAND");
      return;
    }
    run_in_named_vm(a.words[2], join_words(a, 3));
  } else if (option == "begin") {
    // In secure mode what is typed is untrusted and never reaches the prompt: the mode would
    // only say "Lua> " over lines that run as commands.
    if (secure_mode) {
      complain("!secure mode: `lua begin' refused, lines typed in secure mode are never Lua");
      return;
    }
    // run_line tests the mode for each piece of a line, so in a typed `lua begin; x = 1` the
    // second half already goes to Lua.
    lua_prompt_mode = 1;
    prompt_string = "Lua> ";
  } else if (option == "end") {
    // Lua prompt mode ends with a Lua-mode line "lua end", not with this option.
  } else if (option == "debug") {
    if (a.argc == 2)
      lua_debug_on = a.ints[1] != 0;
    else
      print_message(lua_debug_on ? "lua debug is on\n" : "lua debug is off\n");
  } else if (option == "tm") {
    // Takes the same path as a real mouse event, so nothing happens while the mouse callback is
    // disabled.
    lua_mouse_callback(a.ints[1], a.ints[2], a.ints[3], a.ints[4]);
  } else if (option == "exec") {
    if (a.argc < 2) {
      print_message("usage: lua exec SKEINORA_COMMAND\n");
      return;
    }
    // Only one word is passed on, so a command with blanks must be quoted, as in `lua exec "show
    // grid"`.
    lua_exec_command(a.words[2]);
  } else if (option == "stack") {
    show_lua_stack(a);
  } else if (option == "check") {
    luaStackCheck = !luaStackCheck;
    print_message(luaStackCheck ? "luaStackCheck is on\n" : "luaStackCheck is off\n");
  } else if (option == "version") {
    print_message(format_text("Skeinora Lua Engine (SLE) Version %d ", kEngineVersion));
    // The release actually linked, as the engine's header states it ("Lua 5.4.x").
    print_message(format_text("using %s\n", LUA_RELEASE));
  } else if (option == "push") {
    push_lua_value(a);
  } else if (option == "p") {
    print_parameter_query(a.argc >= 2 ? a.words[2] : std::string());
  } else if (option == "list") {
    list_lua_vms();
  } else if (option == "relax") {
    set_callback(a.argc >= 2 ? a.words[2] : std::string(), &relax_hook, &lua_relax_hook, &relax_callback_name,
                 "relax callback set to `%s'\n");
  } else if (option == "draw") {
    set_callback(a.argc >= 2 ? a.words[2] : std::string(), &component_draw_hook, &lua_draw_hook,
                 &draw_callback_name, "draw callback set to `%s'\n");
  } else if (option == "resize") {
    set_callback(a.argc >= 2 ? a.words[2] : std::string(), &resize_hook, &lua_resize_hook, &resize_callback_name,
                 "resize callback set to `%s'\n");
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
  }
}
}  // namespace

void run_lua_file_with_arguments(const std::string& file, const std::vector<std::string>& arguments) {
  // This entry does not pass through lua_command, so it has to make the same refusal itself.
  if (file_writes_refused("lua")) return;
  lua_do(file, arguments);
}

// Event forwarding to Lua.
bool lua_mouse_callback(int x, int y, int button, int state) {
  if (!lua_mouse_enabled || !default_lua_vm) return false;
  return call_event_function("__mouseFunc", true, [&](lua_State* L) {
    push_position(L, x, y);
    // The button goes over as a float like the positions, so a script that prints it sees 0.0 and
    // not 0; the state becomes a boolean.
    lua_pushnumber(L, button);
    lua_pushboolean(L, state != 0);
    return 4;
  });
}

bool lua_keyboard_callback(unsigned char key, int down, int x, int y) {
  if (!lua_keyboard_enabled || !default_lua_vm) return false;
  return call_event_function("__keyboardFunc", true, [&](lua_State* L) {
    char k = static_cast<char>(key);
    push_position(L, x, y);
    // The key is a string of exactly one byte. The length is given, so key code 0 arrives as a
    // one-byte string and not as an empty one.
    lua_pushlstring(L, &k, 1);
    lua_pushboolean(L, down != 0);
    return 4;
  });
}

void lua_passive_motion_callback(int x, int y) {
  if (!lua_passive_motion_enabled || !default_lua_vm) return;
  // A missing function is passed over in silence, since motion events come in quick succession and
  // would repeat the message each time.
  call_event_function("__mousePassiveMotionFunc", false, [&](lua_State* L) { return push_position(L, x, y); });
}

bool lua_motion_callback(int x, int y) {
  // Motion needs the mouse flag as well as its own, so turning the mouse callback off stops both.
  if (!lua_motion_enabled || !lua_mouse_enabled || !default_lua_vm) return false;
  return call_event_function("__mouseMotionFunc", false, [&](lua_State* L) { return push_position(L, x, y); });
}

// Ends the event forwarding and the named callbacks only; the VM, its globals and Lua prompt mode
// are left as they are.
void reset_lua_hooks() {
  lua_passive_motion_enabled = 0;
  lua_motion_enabled = 0;
  lua_mouse_enabled = 0;
  lua_keyboard_enabled = 0;
  relax_hook = nullptr;
  component_draw_hook = nullptr;
  resize_hook = nullptr;
  relax_callback_name.clear();
  draw_callback_name.clear();
  resize_callback_name.clear();
}

bool set_default_vm_string_global(const char* name, const std::string& value) {
  LuaVM* vm = ensure_default_vm();
  if (!vm || !vm->L) return false;
  // Passed with its length, so a value containing zero bytes arrives whole.
  lua_pushlstring(vm->L, value.data(), value.size());
  lua_setglobal(vm->L, name);
  return true;
}

void run_lua_file_in_default_vm(const std::string& path) {
  LuaVM* vm = ensure_default_vm();
  if (!vm || !vm->L) {
    complain("!no Lua VM");
    return;
  }
  // The global arg is not touched here, so the script sees whatever table was last set, unlike one
  // started through lua_do.
  run_lua_file(vm, path);
}

void register_lua_commands() {
  capture_output_text = append_captured_text;
  // Until this is set, run_line finds a null handler and runs typed lines as commands even when
  // lua_prompt_mode is on.
  execute_lua_line = lua_prompt_line;
  lua_stopwatch.restart();
  register_command("lua", lua_command);
}
