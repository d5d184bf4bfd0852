/*
 * Keeps the table of commands and runs them by name. Registration gives each name of a command its
 * own record with the same handler and permissions, and dispatch looks up a name, answers a lone
 * "?" with help, checks the permission, counts the use and calls the handler. Other code can run a
 * command from ready-made words, or a whole line through an executor installed from outside. Help
 * texts are read from a file at the first request and found by a command's first name.
 */
#include "core/command_registry.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "core/argument_values.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/string_utilities.h"

// Set to 1 before a command runs and read after it by run_with_words, so a handler that changes it
// decides the value returned.
int executor_continue = 1;
int developer_mode = 0;
// Dispatch notes this name beside an unknown command, so that cdinfo can show which buttons asked
// for it.
std::string last_button_name;

namespace {
// One record per name, aliases included, so use counts are kept separately for each alias.
std::unordered_map<std::string, CommandRecord> command_table;
// Counts calls of register_command, so a command with three names adds 1 here and 3 records to the
// table.
int registration_count = 0;
std::map<std::string, std::vector<std::string>> unknown_commands;
std::unordered_map<std::string, std::string> help_texts;
bool help_loaded = false;
constexpr std::size_t kMaxUnknownCommands = 102;

std::vector<std::string> split_names(const std::string& list) { return split_string(",", list); }

// Blanks, newlines, carriage returns, tabs, form feeds and vertical tabs.
constexpr const char* kHelpTrimSet = " \n\r\t\f\v";

// Lists the names used since the last cdclear, or the whole table with "all", followed by the
// unknown names and the buttons that asked for them.
void cdinfo_command(CommandArgs& a) {
  if (a.argc >= 1 && a.words[1] != "all") {
    unknown_option(a, 0, "cdinfo [all]");
    return;
  }
  if (!no_more_arguments(a, 1, "cdinfo [all]")) return;
  bool all = a.argc >= 1 && a.words[1] == "all";
  // List in name order so the listing is stable from run to run.
  std::map<std::string, const CommandRecord*> sorted;
  for (const auto& [name, rec] : command_table) sorted[name] = &rec;
  for (const auto& [name, rec] : sorted)
    if (all || rec->use_count > 0)
      print_message_string(format_text("%s %d %s\n", name.c_str(), rec->use_count, rec->all_names.c_str()));
  print_message(format_text("%d commands (%zu with aliases)\n", registration_count, command_table.size()));
  if (!unknown_commands.empty()) {
    print_message("\nunknown commands:\n");
    for (const auto& [name, buttons] : unknown_commands) {
      std::string line = name + ":";
      for (std::size_t b = 0; b < buttons.size(); ++b) line += (b == 0 ? " " : ", ") + buttons[b];
      print_message_string(line + "\n");
    }
  }
}

void cdclear_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "cdclear")) return;
  for (auto& [name, rec] : command_table) rec.use_count = 0;
  unknown_commands.clear();
}
}  // namespace

// Reviewed in docs/architecture.md: none of these writes or deletes a file, starts a program,
// changes a folder, reads a file off the read path, or keeps a command line to run later.
const char* const kUntrustedSafeCommands[] = {
    // parameters, colours, materials and lights
    "param", "init", "colour", "lmcolour", "material", "matrgb", "mathsv", "smat", "alpha", "light", "glop",
    // the view and the drawing modes
    "rotate", "eye", "lookat", "perspective", "orthographic", "untran", "viewmatrix", "mode", "cmode",
    "blendfunction", "zbuffer", "zfunction", "backface", "arrow", "spin", "saxes", "splane", "suspend", "4dto3d",
    "4doptions",
    // the link: constructions, component edits, its name and metadata, loading along the read path
    "torus", "lissa", "2lissa", "delete", "duplicate", "close", "open", "hide", "twist", "ncur", "nseg", "cyl-rad",
    "glue", "split", "rsplit", "refine", "keep", "zero", "name", "meta", "load",
    // reports
    "echo", "noop", "version", "info", "xing", "writhe", "length", "thickness", "rog", "cofm", nullptr};

const char* const kSecureTypedCommands[] = {"exit", nullptr};

// Expects a command's first name. An alias put in the list above has no effect, since registration
// asks about the first name and copies the answer to the others.
bool command_is_untrusted_safe(const std::string& first_name) {
  for (const char* const* n = kUntrustedSafeCommands; *n; ++n)
    if (first_name == *n) return true;
  return false;
}

// Takes a comma-separated list whose first entry is the main name, the one that decides
// permissions and finds the help text. Registering a name again replaces its handler and sets its
// count back to 0.
void register_command(const char* names, CommandHandler handler) {
  ++registration_count;
  std::string list = names;
  const std::vector<std::string> all = split_names(list);
  const bool safe = !all.empty() && command_is_untrusted_safe(all[0]);
  bool typed_ok = false;
  for (const char* const* n = kSecureTypedCommands; *n && !all.empty(); ++n) typed_ok = typed_ok || all[0] == *n;
  for (const auto& n : all) {
    CommandRecord& r = command_table[n];
    r.name = n;
    r.handler = handler;
    r.all_names = list;
    r.use_count = 0;
    r.untrusted_ok = safe;
    r.typed_secure_ok = typed_ok;
  }
}

// Removes this one name; the command's other names keep working.
void unregister_command(const std::string& name) { command_table.erase(name); }

bool command_is_registered(const std::string& name) { return command_table.count(name) != 0; }

// The pointer stays valid while other commands are added, because an unordered_map does not move
// its elements, but not after this name is unregistered.
const CommandRecord* find_command(const std::string& name) {
  auto it = command_table.find(name);
  return it == command_table.end() ? nullptr : &it->second;
}

std::vector<std::string> registered_command_names() {
  std::vector<std::string> names;
  for (const auto& [name, record] : command_table) names.push_back(name);
  // The hash table has no useful order, so the names are sorted for a stable result.
  std::sort(names.begin(), names.end());
  return names;
}

// False means that the name is unknown. A command that was refused or only asked for help still
// gives true, so the result does not say that the handler ran.
bool dispatch_command(const std::string& name, CommandArgs& args) {
  executor_continue = 1;
  auto it = command_table.find(name);
  if (it == command_table.end()) {
    // Unknown names are recorded only when a button name is set, and names starting with "~" are
    // left out. Once the map is full, names already in it gain no more buttons either.
    if (!name.empty() && name[0] != '~' && unknown_commands.size() < kMaxUnknownCommands && !last_button_name.empty()) {
      auto& buttons = unknown_commands[name];
      bool seen = false;
      for (const auto& b : buttons) seen = seen || b == last_button_name;
      if (!seen) buttons.push_back(last_button_name);
    }
    return false;
  }
  // Comes before the permission test, so help is available even for a command that would be
  // refused. It does not count as a use.
  if (args.argc == 1 && args.words[1] == "?") {
    show_command_help(name);
    return true;
  }
  const bool typed_in_secure_mode = untrusted_command_depth == 0;  // no file's data on the way
  // A command without untrusted_ok is refused while running_untrusted() holds. The exception is
  // one marked typed_secure_ok, which may still run when untrusted_command_depth is 0.
  if (!it->second.untrusted_ok && running_untrusted() && !(it->second.typed_secure_ok && typed_in_secure_mode)) {
    complain_with_string("!secure mode: `%s' refused, it may not run from a knot file or in secure mode",
                         name.c_str());
    return true;
  }
  ++it->second.use_count;
  // Counted however the command was reached, from a line or from another command's words.
  ++running_command_depth;
  // The iterator is not used after this call, so a handler may register or unregister commands,
  // which can invalidate it.
  it->second.handler(args);
  --running_command_depth;
  return true;
}

namespace {
// Fills a fresh CommandArgs as a parsed line would. Words count from 1 and their values from 0:
// for "3" and "abc", words[1] is "3" and its number, if values are wanted, goes to index 0. Words
// beyond the 53rd are dropped.
int run_with_words(const std::string& name, std::initializer_list<std::string> words, bool values) {
  CommandArgs args;
  args.words[0] = name;
  for (const auto& w : words) {
    if (args.argc >= kMaxArguments) break;
    const auto k = static_cast<std::size_t>(++args.argc);
    args.words[k] = w;
    args.kinds[k - 1] = kWordText;
    // An empty word or one starting with a backslash stays text and is not tried as a number.
    if (values && !w.empty() && w[0] != '\\') {
      // The parser gets a copy, so the handler sees the word as it was given.
      std::string word = w;
      const WordKind kind = parse_word_value(word, &args.ints[k - 1], &args.doubles[k - 1]);
      // One malformed word cancels the whole command, and the result is the same 1 as for an
      // ordinary run.
      if (kind == kWordMalformed) return 1;
      args.kinds[k - 1] = kind;
    }
  }
  executor_continue = 1;
  // The answer about an unknown name is dropped here; such a call also returns 1.
  dispatch_command(name, args);
  return executor_continue;
}
}  // namespace

int run_command_with_words(const std::string& name, std::initializer_list<std::string> words) {
  return run_with_words(name, words, false);
}

int run_command_with_values(const std::string& name, std::initializer_list<std::string> words) {
  return run_with_words(name, words, true);
}

// Until this is set, run_command_line does nothing and returns 1.
int (*command_line_executor)(const std::string& line) = nullptr;

int run_command_line(const std::string& line) {
  return command_line_executor ? command_line_executor(line) : 1;
}

// Cuts the text at the "---" lines and takes the first line of each piece as the key, the rest as
// the body. A piece "torus\n\nDraws it.\n\n" gives the key "torus" and the body "Draws it.\n",
// since blank space around the body is trimmed and one newline put back. Pieces with an empty key
// are dropped.
std::vector<std::pair<std::string, std::string>> parse_help_entries(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const std::string& piece : split_string("---\n", text)) {
    std::size_t nl = piece.find('\n');
    std::string key, body;
    if (nl == std::string::npos) {
      key = piece;
      body = piece.empty() ? std::string() : trim_chars(piece.substr(0, piece.size() - 1), kHelpTrimSet) + "\n";
    } else {
      key = piece.substr(0, nl);
      body = trim_chars(piece.substr(nl + 1), kHelpTrimSet) + "\n";
    }
    if (!key.empty()) entries.emplace_back(std::move(key), std::move(body));
  }
  return entries;
}

void load_help_texts() {
  std::fputs("loading help...\n", stdout);
  std::fflush(stdout);
  std::string path = home_directory + "/doc/Help.txt";
  FILE* f = open_regular_file(path);
  if (!f) {
    complain_with_string("can't open help file `%s'", path.c_str());
    return;
  }
  std::string all;
  char buf[101];
  std::size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, got);
  std::fclose(f);
  // A later entry with the same key replaces an earlier one.
  for (auto& [key, body] : parse_help_entries(all)) help_texts[key] = std::move(body);
}

void show_command_help(const std::string& name) {
  if (!help_loaded) {
    // Set before the reading, so a missing help file is complained about once and not at each
    // request.
    help_loaded = true;
    load_help_texts();
  }
  const CommandRecord* rec = find_command(name);
  if (!rec) return;
  std::vector<std::string> names = split_names(rec->all_names);
  // Texts are filed under the first name, so asking by an alias finds the same one.
  auto it = help_texts.find(names[0]);
  if (it != help_texts.end())
    print_lines(it->second);
  else
    print_formatted_string("would show help for `%s'\n", name.c_str());
  // The count leaves out the name that was asked for. With the names a, b and c, asking for b
  // counts 2 and lists a and c.
  if (names.size() > 1) {
    print_message(format_count_noun(static_cast<int>(names.size() - 1), "alternate name") + ": ");
    for (const auto& other : names)
      if (other != name) print_message_string(other + " ");
    print_message("\n");
  }
}

void show_help_overview() {
  print_message("Help: `help NAME' or `NAME ?' shows what the command NAME does, its forms and examples\n"
                "(`help torus', `torus ?'); `cdinfo all' lists every name with the command's other names.\n");
  // Each command once, by its first name, in name order.
  std::set<std::string> firsts;
  // The set merges the records of a command's aliases into one entry and sorts them by name.
  for (const auto& [name, rec] : command_table) firsts.insert(split_names(rec.all_names)[0]);
  print_message(format_text("The %zu commands:\n", firsts.size()));
  std::string line;
  for (const std::string& name : firsts) {
    // Each name costs its length and one blank. The line is printed before a name would take it
    // past 78 characters, and an empty line accepts a name of whatever length.
    if (!line.empty() && line.size() + 1 + name.size() > 78) {
      print_message_string(line + "\n");
      line.clear();
    }
    line += " " + name;
  }
  if (!line.empty()) print_message_string(line + "\n");
}

void register_builtin_registry_commands() {
  register_command("cdinfo", cdinfo_command);
  register_command("cdclear", cdclear_command);
  // Typed alone, "?" is a command of its own; after another command's name it is handled in
  // dispatch_command.
  register_command("?", [](CommandArgs& a) {
    if (no_more_arguments(a, 0, "? (help NAME tells about one command)")) show_help_overview();
  });
}
