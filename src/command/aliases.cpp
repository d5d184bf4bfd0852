/*
 * Keeps named command texts and runs them in place of a command word. apply_alias either serves
 * the alias command, which edits or lists the table, or looks up a line's first word and hands a
 * copy of its text to expand_and_run_alias. That function fills the numbered placeholders and
 * gives the result to execute_command_line, which may come back here for a nested alias. The depth
 * counter and the runaway flag are shared by the whole call chain and bound this recursion.
 */
#include "command/aliases.h"

#include <climits>
#include <cstdio>

#include "command/knot_metadata.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/string_utilities.h"

AliasTable alias_table;
int aliasDebug = 0;

namespace {
bool alias_layer_used = false;
int alias_depth = 0;
// Set when the depth limit is reached: every expansion still pending on the call chain
// returns at once, so that an alias using itself twice cannot branch out.
bool alias_runaway = false;

void print_alias_debug() { print_message(format_text("aliasDebug is %s", aliasDebug ? "on\n" : "off\n")); }

// The text echo {a b} is stored as echo "a b". Opening and closing braces become the same quote
// character, so a text defined through the command cannot keep a brace, while a direct call of
// AliasTable::set leaves braces alone.
void define_alias(const std::string& name, std::string text, int ephemeral) {
  // Braces carry quotes through the line that defines the alias.
  for (char& c : text)
    if (c == '{' || c == '}') c = '"';
  alias_table.set(name, text, ephemeral);
}

void alias_command(CommandArgs& a) { apply_alias(0, a); }

// The alias command's forms by argument count; a form it does not have is refused.
void run_alias_command(CommandArgs& a) {
  constexpr const char* kForms =
      "alias [PREFIX], alias NAME TEXT, alias -e NAME TEXT, alias -d PREFIX, alias -debug [on|off] or alias -init";
  const std::string& w1 = a.words[1];
  int on = 0;
  if (a.argc == 2 && w1 == "-debug" && !integer_argument(a, 1, INT_MIN, INT_MAX, "on, off or a number", &on)) return;
  // Three words belong to the -e form alone. A text with blanks that was left unquoted, as in
  // alias hi echo there, ends up here and is refused instead of being cut to its first word.
  if (a.argc >= 3 && w1 != "-e") {
    if (!w1.empty() && w1[0] == '-')
      unknown_option(a, 0, kForms);
    else
      no_more_arguments(a, 2, kForms);
    return;
  }
  if (!no_more_arguments(a, 3, kForms)) return;
  switch (a.argc) {
    case 0:
      print_message_string(alias_table.list(""));
      break;
    case 1:
      if (w1 == "-debug")
        print_alias_debug();
      else if (w1 == "-init")
        alias_table.clear();
      else if (w1 != "-sort" && w1 != "-map")
        print_message_string(alias_table.list(w1));
      break;
    case 2:
      if (w1 == "-debug") {
        // The numeric values are indexed from the first argument, while words[0] is the command
        // itself, so ints[1] belongs to words[2].
        aliasDebug = a.ints[1] != 0;
        print_alias_debug();
      } else if (w1 == "-d") {
        alias_table.erase_prefix(a.words[2]);
      } else {
        // A name that begins with ~ is ephemeral even without -e, so alias_reset drops it.
        define_alias(w1, a.words[2], !w1.empty() && w1[0] == '~');
      }
      break;
    case 3:
      if (w1 == "-e") define_alias(a.words[2], a.words[3], 1);
      break;
    default:
      break;
  }
}
}  // namespace

void AliasTable::set(const std::string& name, const std::string& text, int ephemeral) {
  entries_[name] = AliasEntry{text, ephemeral};
}
// Numbers are stored as text with six decimals, 0.5 as 0.500000, and as lasting entries that
// alias_reset keeps.
void AliasTable::set(const std::string& name, double value) { set(name, format_text("%f", value), 0); }
void AliasTable::set(const std::string& name, int value) { set(name, format_text("%d", value), 0); }

// The pointer leads into the map: it is null for an unknown name and dangles once that entry is
// erased, so copy the text before running any command.
const std::string* AliasTable::get(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second.text;
}

void AliasTable::erase_prefix(const std::string& prefix) {
  // erase hands back the following iterator. Stepping on from an erased entry would be undefined,
  // so the loop advances by one way or the other.
  for (auto it = entries_.begin(); it != entries_.end();)
    it = starts_with(it->first, prefix) ? entries_.erase(it) : std::next(it);
}

void AliasTable::erase_ephemeral() {
  for (auto it = entries_.begin(); it != entries_.end();) it = it->second.ephemeral ? entries_.erase(it) : std::next(it);
}

std::string AliasTable::list(const std::string& prefix) const {
  std::string text;
  int count = 0;
  for (const auto& [name, entry] : entries_) {
    if (!prefix.empty() && !starts_with(name, prefix)) continue;
    text += name + " \"" + masked_command_line(entry.text) + "\"" + (entry.ephemeral ? " (e)" : "") + "\n";
    ++count;
  }
  text += format_text("%d %s\n", count, count == 1 ? "alias" : "aliases");
  return text;
}

bool apply_alias(int mode, CommandArgs& args) {
  // Done on the first call in either mode. Without the flag, a user's own .sketch-complete would
  // be overwritten at every later call.
  if (!alias_layer_used) {
    alias_layer_used = true;
    alias_table.set(".sketch-complete", "nop", 0);
  }
  if (mode == 0) {
    run_alias_command(args);
    return true;
  }
  const std::string* text = alias_table.get(args.words[0]);
  if (!text) return false;
  // Copy: the alias may redefine itself while it runs.
  std::string body = *text;
  expand_and_run_alias(body, args);
  return true;
}

void expand_and_run_alias(const std::string& text, const CommandArgs& args) {
  if (aliasDebug) {
    std::printf("%s\n npar is %d\n>>>>\n", masked_command_line(text).c_str(), args.argc);
    std::fflush(stdout);
  }
  // With the text echo $1 $0 and the arguments a b, $1 becomes b first and then $0 becomes a,
  // giving echo b a. With those two arguments a $5 would stay as written.
  std::string filled = text;
  // Highest number first, so that "$10" is filled before "$1" could take its first two characters.
  for (int i = args.argc; i >= 1; --i)
    replace_all(filled, format_text("$%d", i - 1), args.words[static_cast<std::size_t>(i)]);
  if (aliasDebug) {
    std::printf("%s\n", masked_command_line(filled).c_str());
    std::fflush(stdout);
  }
  if (alias_runaway) return;
  // The depth counts expansions whose line is still running, so 100 may be nested and the next one
  // is refused.
  if (alias_depth >= kMaxAliasDepth) {
    complain(format_text("!aliases nested more than %d deep at `%s', stopped", kMaxAliasDepth, args.words[0].c_str()));
    alias_runaway = true;
    return;
  }
  ++alias_depth;
  execute_command_line(filled);
  // The flag falls only with the outermost expansion; clearing it earlier would let the pending
  // lines start expanding again.
  if (--alias_depth == 0) alias_runaway = false;
}

void alias_reset() {
  alias_table.erase_ephemeral();
  aliasDebug = 0;
}

void register_alias_commands() {
  register_command("alias", alias_command);
  register_command("meta", meta_command);
}
