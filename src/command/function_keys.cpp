/*
 * Keeps a table of 48 command lines, one for each of twelve function keys in four modifier groups,
 * and binds, lists, freezes and runs them. Typed commands fill the table; a key press or the exec
 * form looks up an entry and hands its text to the line executor. The table is set up by the first
 * typed command that needs it, and a key pressed before that finds no binding and does nothing.
 */
#include "command/function_keys.h"

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/version.h"

std::array<FunctionKey, 48> function_keys;
int function_keys_ready = 0;
int function_keys_silent = 0;

namespace {
void init_function_keys() {
  for (std::size_t k = 0; k < function_keys.size(); ++k) {
    function_keys[k] = FunctionKey{};
    // Numbers start again at 1 in each group: index 25 is 25 % 12 + 1 = 2, the F2 entry of the
    // control group.
    function_keys[k].key = static_cast<int>(k % 12) + 1;
  }
  function_keys_ready = 1;
}

// The group offset of a modifier word compared exactly, or -1.
int modifier_offset(const std::string& w) {
  if (w == "s") return 12;
  if (w == "c") return 24;
  if (w == "cs" || w == "sc") return 36;
  return -1;
}

void show_key(int index) {
  const FunctionKey& f = function_keys[static_cast<std::size_t>(index)];
  if (!f.command) return;
  static const char* const kFormats[] = {"Function key F%d: ", "Function key shift-F%d: ", "Function key control-F%d: ",
                                         "Function key control-shift-F%d: "};
  // index / 12 picks the group's wording, so index 37 prints as control-shift-F2. The text goes
  // through masked_command_line here and in the echo of a run, so neither prints the raw binding.
  std::string line = format_text(kFormats[index / 12], f.key) + masked_command_line(*f.command);
  if (f.frozen) line += " (frozen)";
  print_message_string(line + "\n");
}

void func_command(CommandArgs& a) {
  // The keys belong to the windows: a run without them has none to bind.
  const std::string typed = a.argc >= 1 ? a.words[0] + " " + a.words[1] : a.words[0];
  if (!windows_needed(typed.c_str())) return;
  run_func_command(a.ints[0], a.ints[1], a.ints[2], a);
}
}  // namespace

void run_function_key_command(const std::string& command) {
  // Running from a copy leaves the stored binding as typed, and the line may safely rebind its own
  // key. Every ':' becomes ';', so "one:two" runs as "one;two" and a bound line cannot keep a
  // literal colon.
  std::string copy = command;
  fps_frame_count = 0;
  for (char& c : copy)
    if (c == ':') c = ';';
  if (!function_keys_silent) print_message_string("\n" + masked_command_line(copy) + "\n");
  execute_command_line(copy);
  if (!function_keys_silent) print_message(prompt_string);
}

void run_function_key(int shift, int control, int index) {
  // shift and control must be 0 or 1, as only index is checked. F5 with both is 4 + 12 + 24 = 40.
  if (index < 0 || index > 11) return;
  const FunctionKey& f = function_keys[static_cast<std::size_t>(index + 12 * shift + 24 * control)];
  if (f.command) run_function_key_command(*f.command);
}

void run_func_command(int i0, int i1, int i2, const CommandArgs& a) {
  if (!graphics_on) return;
  const int argc = a.argc;
  const std::string& w1 = a.words[1];
  if (argc == 1 && w1.rfind("sil", 0) == 0) {
    function_keys_silent = 1;
    return;
  }
  if (!function_keys_ready) init_function_keys();
  if (argc == 1 && match_option(w1, "init")) {
    // Frozen keys keep their bindings through an init.
    for (FunctionKey& f : function_keys)
      if (!f.frozen) {
        f.command.reset();
        f.set = 0;
      }
    return;
  }
  if ((argc == 2 || argc == 3) && match_option(w1, "exec")) {
    int offset = 0, key = i1;
    if (argc == 3) {
      offset = modifier_offset(a.words[2]);
      if (offset < 0) {
        complain("!Unexpectedness.");
        return;
      }
      key = i2;
    }
    // An out-of-range number or an unbound key is passed over without a message.
    if (key >= 1 && key <= 12) {
      const FunctionKey& f = function_keys[static_cast<std::size_t>(offset + key - 1)];
      if (f.command) run_function_key_command(*f.command);
    }
    return;
  }
  // first is the position of the word holding the key number: 1 normally, 2 after a modifier.
  // "func s 5" gives offset 12 and key 5, hence index 16.
  int offset = modifier_offset(w1), first = 1, key = i0;
  if (offset >= 0) {
    first = 2;
    key = i1;
  } else {
    offset = 0;
  }
  if (argc < first) {
    for (int k = 0; k < 12; ++k) show_key(offset + k);
    return;
  }
  if (key < 1 || key > 12) {
    complain_with_int("Abominable value %d is outside valid range from 1 to 12", key);
    return;
  }
  FunctionKey& f = function_keys[static_cast<std::size_t>(offset + key - 1)];
  if (argc == first) {
    show_key(offset + key - 1);
    return;
  }
  const std::string& word = a.words[static_cast<std::size_t>(first + 1)];
  // Freeze and thaw are tried before the frozen test below; otherwise a frozen key could never be
  // thawed.
  if (match_option(word, "_freeze")) {
    f.frozen = 1;
    return;
  }
  if (match_option(word, "_thaw")) {
    f.frozen = 0;
    return;
  }
  if (f.frozen) {
    print_message("can't do that! function key is frozen.\n");
    return;
  }
  std::string command;
  // Joins the remaining words with single spaces, then turns braces into double quotes, so {a b}
  // is stored as "a b".
  for (int k = first + 1; k <= argc; ++k) {
    if (!command.empty()) command += ' ';
    command += a.words[static_cast<std::size_t>(k)];
  }
  for (char& c : command)
    if (c == '{' || c == '}') c = '"';
  f.command = command;
  f.set = 1;
  (void)i2;
}

void register_function_key_commands() { register_command("func,function", func_command); }
