#include "command/line_executor.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>
#include <cctype>

#include "command/aliases.h"
#include "command/command_files.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/display_requests.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/input_sources.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/version.h"
#include "core/knot_store.h"

int bad_input_lines = 0;
int bad_typed_lines = 0;
int bad_untrusted_lines = 0;
int repeat_continue = 0;
int echo_commands = 0;
int eof_gives_nop = 0;
int lua_prompt_mode = 0;
void (*execute_lua_line)(const std::string& line) = nullptr;
void (*check_if_redraw_needed)() = nullptr;

namespace {
constexpr long kMaxRepeatWithGraphics = 10000000;
// Lines that come from a file's data, a message or secure input run at most this many at a
// time (counted from the start of the outermost line, repeats and nested loads included), with
// graphics or without: a short file cannot keep the program busy for minutes.
constexpr long long kMaxUntrustedLines = 10000;
long long untrusted_lines_run = 0;
int line_depth = 0;

int run_line(const std::string& input, bool typed);
bool secret_follows(const std::string& command, const std::string& option);

// Reads one word from position p: a quoted word runs to the next quote, newline or end;
// any other to the next blank, newline or end.
std::string take_word(const std::string& s, std::size_t& p) {
  std::string w;
  if (p < s.size() && s[p] == '"') {
    ++p;
    while (p < s.size() && s[p] != '"' && s[p] != '\n') w += s[p++];
    if (p < s.size() && s[p] == '"') ++p;
  } else {
    while (p < s.size() && s[p] != ' ' && s[p] != '\n') w += s[p++];
  }
  return w;
}

// The count of a "#" line: a whole number of 0 or more, the word after the "#" and any blanks
// (a quoted word runs to its closing quote). A line whose "#" is followed by a blank and a word
// that is no number is a remark and runs nothing; a count word that is no count is refused.
// *end is where the count word ends: the closing quote, the blank or line end after it, or the
// end of the line.
bool read_repeat_count(const std::string& line, long* count, std::size_t* end) {
  std::size_t p = 1;
  while (p < line.size() && line[p] == ' ') ++p;
  const bool remark = p > 1 || p >= line.size();
  const bool quoted = p < line.size() && line[p] == '"';
  *end = std::min(quoted ? line.find('"', p + 1) : line.find_first_of(" \n", p), line.size());
  const std::string word = quoted ? line.substr(p + 1, *end - p - 1) : line.substr(p, *end - p);
  const std::size_t digits = !word.empty() && (word[0] == '-' || word[0] == '+') ? 1 : 0;
  const bool number = word.size() > digits && word.find_first_not_of("0123456789", digits) == std::string::npos;
  if (!number) {
    if (!remark)
      complain(format_text("!`%s' is not a repeat count: #N LINE runs LINE N times (N a whole number, 0 or more)",
                           word.c_str()));
    return false;
  }
  errno = 0;
  *count = std::strtol(word.c_str(), nullptr, 10);
  if (errno == ERANGE) {
    complain(format_text("!`%s' repeats are more than a run can count", word.c_str()));
    return false;
  }
  if (*count < 0) {
    complain(format_text("!`%s' is not a repeat count: #N LINE runs LINE N times (N a whole number, 0 or more)",
                         word.c_str()));
    return false;
  }
  return true;
}

void repeat_command_line(const std::string& line, bool typed) {
  long count = 0;
  std::size_t p = 0;
  if (!read_repeat_count(line, &count, &p)) return;
  if (running_untrusted() && count > kMaxUntrustedLines - untrusted_lines_run) {
    complain(format_text("!Repeat count too large (%ld), ignoring.", count));
    // Repeats around this one end too: they would only ask again.
    repeat_continue = 0;
    return;
  }
  if (graphics_on && count > kMaxRepeatWithGraphics) {
    complain(format_text("Repeat count too large (%ld), ignoring.", count));
    return;
  }
  if (count < 1) return;
  // The line after the count word and the one character that ended it.
  const std::string text = line.substr(std::min(p + 1, line.size()));
  if (par::verbose > 1)
    print_message(format_text("Repeating %ld times: >%s<\n", count, masked_command_line(text).c_str()));
  repeat_continue = 1;
  for (long r = 0; r < count; ++r) {
    run_line(text, typed);
    // Untrusted, a repeat stops with its source's budget.
    if (!program_running || !repeat_continue || untrusted_budget_spent()) break;
  }
}

void read_file_line(const std::string& line) {
  std::size_t p = 1;
  while (p < line.size() && line[p] == ' ') ++p;
  std::string name;
  if (p < line.size() && line[p] == '"') {
    ++p;
    while (p < line.size() && line[p] != '"' && line[p] != '\n') name += line[p++];
  } else {
    while (p < line.size() && line[p] != ' ' && line[p] != '\n') name += line[p++];
  }
  read_command_file_unless_untrusted(name, name);
}

// A name, optional blanks, then "=" within the first 20 characters.
bool is_assignment(const std::string& s, std::size_t* eq) {
  std::size_t limit = s.size() < 20 ? s.size() : 20;
  int boundaries = 0;
  for (std::size_t q = 1; q < limit; ++q) {
    char c = s[q - 1], d = s[q];
    if (c == ' ' && d == '=') {
      *eq = q;
      return true;
    }
    if (c != ' ' && (d == '=' || d == ' ')) {
      ++boundaries;
      if (boundaries == 1 && d == '=') {
        *eq = q;
        return true;
      }
      if (boundaries >= 2) return false;
    }
  }
  return false;
}

int execute_assignment(std::string s, std::size_t eq) {
  char op = eq > 0 ? s[eq - 1] : ' ';
  bool compound = op == '+' || op == '-' || op == '*' || op == '/';
  if (compound) s[eq - 1] = ' ';
  if (eq + 1 >= s.size()) {
    complain("error setting parameter");
    return 1;
  }
  std::size_t p = 0;
  while (p < eq && s[p] == ' ') ++p;
  std::string before = s.substr(0, eq);
  std::string name = take_word(before, p);
  std::size_t v = eq + 1;
  while (v < s.size() && s[v] == ' ') ++v;
  std::string value = take_word(s, v);
  int iv = 0;
  double dv = 0.0;
  const WordKind kind = parse_word_value(value, &iv, &dv);
  if (kind == kWordMalformed) return 1;
  // Only the background takes a word (a colour); every other value is a number.
  const bool colour = match_option(name, "background");
  if (!colour && !is_number_kind(kind)) {
    complain(format_text("!bad value `%s' for %s", value.c_str(), name.c_str()));
    return 1;
  }
  if (compound) {
    double current = 0.0;
    query_parameter(name, -1, &current);
    double r = current;
    switch (op) {
      case '+': r = current + dv; break;
      case '-': r = current - dv; break;
      case '*': r = current * dv; break;
      case '/':
        if (dv == 0.0) {
          complain("!can't divide by zero");
          return 1;
        }
        r = current / dv;
        break;
    }
    if (!std::isfinite(r)) {
      complain(format_text("!bad value (%g) for %s", r, name.c_str()));
      return 1;
    }
    iv = round_to_int(r);
    dv = r;
  }
  PackedColour saved_background = par::background;
  set_parameter(name, iv, dv);
  if (colour) {
    // The value is a colour; a specification that cannot be read leaves the old background.
    PackedColour colour = 0;
    par::background = parse_colour_spec(value, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &colour)
                          ? colour
                          : saved_background;
  }
  return 1;
}
// How many commands are running inside each other: a new link is fitted to the view once the
// outermost has finished.
int command_nesting = 0;
struct NestedCommand {
  NestedCommand() { ++command_nesting; }
  ~NestedCommand() { --command_nesting; }
  NestedCommand(const NestedCommand&) = delete;
  NestedCommand& operator=(const NestedCommand&) = delete;
};
}  // namespace

int execute_parsed_command(CommandArgs& args) {
  const NestedCommand nested;
  // The alias layer gets the first chance: an alias can replace a registered command.
  if (apply_alias(1, args)) {
    if (command_nesting == 1) settle_new_link();
    return 1;
  }
  FILE* saved_echo = echo_file;
  AtomicOutput redirect;
  bool redirected = false;
  int n = args.argc;
  const bool wants_redirect = (n >= 2 && (args.words[n - 1] == ">" || args.words[n - 1] == ">>")) ||
                              (n >= 1 && args.words[n] == ">");
  if (wants_redirect && file_writes_refused("output redirection")) return 1;
  if (n >= 2 && (args.words[n - 1] == ">" || args.words[n - 1] == ">>")) {
    // The redirection words never reach the command: when the file cannot be opened (after
    // the complaint) the command still runs, its output on the console alone.
    const bool append = args.words[n - 1] == ">>";
    if (redirect.open(args.words[n], append ? AtomicOutput::Mode::kAppend : AtomicOutput::Mode::kReplace)) {
      if (par::Debug) std::printf("opened file %s for echo\n", args.words[n].c_str());
      echo_file = redirect.file();
      redirected = true;
    }
    args.words[n].clear();
    args.words[n - 1].clear();
    args.argc -= 2;
  } else if (n >= 1 && args.words[n] == ">") {
    if (par::Debug) std::printf("using `stdout' for command echo");
    echo_file = stdout;
    redirected = true;
    args.words[n].clear();
    args.argc -= 1;
  }
  double t0 = 0.0;
  if (par::verbose >= 3) t0 = seconds_since_start();
  executor_continue = 1;
  std::string name = args.words[0];
  if (!dispatch_command(name, args)) {
    complain(format_text("!unknown command: `%s'", name.c_str()));
    if (graphics_on && developer_mode) std::printf("*** Unknown command: %s\n", name.c_str());
  }
  if (redirected) {
    std::fflush(echo_file);
    echo_file = saved_echo;
    if (redirect.is_open()) redirect.commit();
  }
  if (par::verbose >= 3) print_message(format_text("T = %.2f\n", seconds_since_start() - t0));
  if (command_nesting == 1) settle_new_link();
  if (check_if_redraw_needed) check_if_redraw_needed();
  return executor_continue;
}

std::size_t strip_line_end(std::string& text) {
  while (!text.empty() && static_cast<signed char>(text.back()) <= 13) text.pop_back();
  return text.size();
}

bool split_command_words(const std::string& line, CommandArgs& args) {
  args = CommandArgs{};
  std::size_t p = 0;
  int count = 0;
  bool last_empty = false;
  while (p < line.size()) {
    while (p < line.size() && line[p] == ' ') ++p;
    if (p >= line.size()) {
      last_empty = true;  // trailing blanks: one empty last word, not counted
      break;
    }
    bool quoted = line[p] == '"';
    std::string w = take_word(line, p);
    bool at_end = p >= line.size();
    if (w.empty() && quoted && at_end) {
      last_empty = true;
      break;
    }
    if (count >= kMaxWords) {
      complain_with_int("!Tooo many arguments! Maximum is %d.", kMaxArguments);
      return false;
    }
    if (w.size() > kMaxWordLength) {
      complain("!Error on command line!");
      return false;
    }
    args.words[static_cast<std::size_t>(count++)] = std::move(w);
  }
  (void)last_empty;
  args.argc = count > 0 ? count - 1 : 0;
  for (int k = 0; k < args.argc; ++k) {
    auto idx = static_cast<std::size_t>(k);
    std::string& word = args.words[idx + 1];
    // A secret is text: a complaint about it as a number would show it.
    if (k > 0 && secret_follows(args.words[0], args.words[idx])) {
      args.kinds[idx] = kWordText;
      continue;
    }
    bool backslash = !word.empty() && word[0] == '\\';
    WordKind kind = parse_word_value(word, &args.ints[idx], &args.doubles[idx]);
    // The word was complained about: no command acts on a value reported bad.
    if (kind == kWordMalformed) return false;
    args.kinds[idx] = kind;
    if (backslash && kind == kWordReal) word = format_text("%f", args.doubles[idx]);
    if (backslash && kind == kWordInteger) word = format_text("%d", args.ints[idx]);
  }
  return true;
}

namespace {
struct SecretOption {
  std::string command, option;
  std::size_t min_length;
};
std::vector<SecretOption> secret_options;

bool abbreviates(const std::string& word, const std::string& full, std::size_t min_length) {
  return word.size() >= min_length && word.size() <= full.size() && full.compare(0, word.size(), word) == 0;
}

// True when the word after option is a secret on a line of command.
bool secret_follows(const std::string& command, const std::string& option) {
  for (const SecretOption& s : secret_options)
    if (abbreviates(command, s.command, 5) && abbreviates(option, s.option, s.min_length)) return true;
  return false;
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

void add_secret_option(const char* command, const char* option, std::size_t min_length) {
  secret_options.push_back({command, option, min_length});
}

namespace {
bool names_secret_command(const std::string& word) {
  for (const SecretOption& s : secret_options)
    if (abbreviates(word, s.command, 5)) return true;
  return false;
}
}  // namespace

std::string masked_command_line(const std::string& line) {
  if (secret_options.empty()) return line;
  std::string out = line;
  // The words as the executor cuts them: a ';' starts a new command, and a leading "#N" (a
  // repeat) comes before the command word. A quoted text (or one in braces, which aliases and
  // function keys turn into quotes) is a command line of its own, kept to run later by an alias,
  // a timed function, a key or a button, or handed to Lua: it is masked as one, and the command
  // around it goes on after it. A word that names the command of a secret starts that command
  // wherever it stands, so that a command line given as the last words of another (`func 3
  // entangling -p WORD`) is masked too.
  struct Context {
    std::string command;
    bool count_pending = false, secret_next = false;
    char closer = 0;  // what ends the nested line ('"' or '}'), 0 at the top
  };
  std::vector<Context> stack(1);
  std::size_t i = 0;
  while (i < line.size()) {
    Context& here = stack.back();
    const char c = line[i];
    if (is_space(c)) {
      ++i;
      continue;
    }
    if (c == ';') {
      const char closer = here.closer;
      here = Context{};
      here.closer = closer;
      ++i;
      continue;
    }
    if (here.secret_next && (c == '"' || c == '{') && here.closer != c) {
      // A quoted secret: every character to its closing quote (or the nest's end) is hidden.
      const char close = c == '"' ? '"' : '}';
      std::size_t end = i + 1;
      while (end < line.size() && line[end] != close) ++end;
      for (std::size_t k = i + 1; k < end; ++k) out[k] = '*';
      i = end < line.size() ? end + 1 : end;
      here.secret_next = false;
      continue;
    }
    if (c == here.closer && stack.size() > 1) {
      stack.pop_back();
      ++i;
      continue;
    }
    if (c == '"' || c == '{') {
      Context nested;
      nested.closer = c == '"' ? '"' : '}';
      stack.push_back(nested);
      ++i;
      continue;
    }
    if (c == '}') {
      ++i;
      continue;
    }
    const std::size_t b = i;
    while (i < line.size() && !is_space(line[i]) && line[i] != ';' && line[i] != '"' && line[i] != '{' &&
           line[i] != '}')
      ++i;
    const std::string w = line.substr(b, i - b);
    if (here.secret_next) {
      for (std::size_t k = b; k < i; ++k) out[k] = '*';
      here.secret_next = false;
    } else if (here.command.empty() && w[0] == '#') {
      here.count_pending = w == "#";
    } else if (here.command.empty() && here.count_pending) {
      here.count_pending = false;
    } else if (here.command.empty() || names_secret_command(w)) {
      here.command = w;
    } else {
      here.secret_next = secret_follows(here.command, w);
    }
  }
  return out;
}

namespace {
// A line with a non-ASCII byte among its first ten is refused (one beginning with "%" quietly).
// True when it was.
bool refused_for_its_bytes(const std::string& line, bool typed) {
  for (std::size_t q = 0; q < line.size() && q < 10; ++q) {
    if (!(static_cast<unsigned char>(line[q]) & 0x80)) continue;
    if (line[0] == '%') return true;
    complain("!Input line contains non-ascii characters.");
    std::printf("bad input line: %s\n", shown_text(masked_command_line(line)).c_str());
    std::fflush(stdout);
    if (running_untrusted()) {
      ++bad_untrusted_lines;
      return true;
    }
    ++bad_input_lines;
    // A stream of garbage on the user's own input ends the program; nothing else does.
    if (typed && bad_typed_lines++ >= 41) panic_exit("too many bad input lines");
    return true;
  }
  return false;
}

struct LineDepth {
  LineDepth() {
    if (line_depth++ == 0) untrusted_lines_run = 0;
  }
  ~LineDepth() { --line_depth; }
  LineDepth(const LineDepth&) = delete;
  LineDepth& operator=(const LineDepth&) = delete;
};

int run_line(const std::string& input, bool typed) {
  // The Lua prompt takes the lines the user types, and no other: a line from a knot file, a
  // message, secure input, a menu, a button or a timed function runs as a command, with the
  // rights of where it came from.
  if (lua_prompt_mode && execute_lua_line && typed && !running_untrusted()) {
    execute_lua_line(input);
    return 1;
  }
  const LineDepth depth;
  // A line the user typed or piped is a new answer to give: its warnings are said again.
  if (typed && line_depth == 1) begin_complaint_line();
  if (running_untrusted() && ++untrusted_lines_run > kMaxUntrustedLines) {
    complain_with_int("!secure mode: line refused, lines from a file's data or in secure mode run at most %d at a time",
                      kMaxUntrustedLines);
    return 1;
  }
  // Nor does their work take longer than their source's budget.
  if (untrusted_budget_spent()) return 1;
  std::string line = input;
  strip_line_end(line);
  if (refused_for_its_bytes(line, typed)) return 1;
  if (!line.empty() && line[0] == '#') {
    repeat_command_line(line, typed);
    return 1;
  }
  if (!line.empty() && line[0] == '<') {
    read_file_line(line);
    return 1;
  }
  // The echo is for the user's eyes: a script's capture of a command's output never holds it.
  if (echo_commands && !lua_capture_output) print_message(format_text("%s\n", masked_command_line(line).c_str()));
  // Comments, quotes and semicolons.
  bool quoted = false, content = false;
  for (std::size_t q = 0; q < line.size(); ++q) {
    char c = line[q];
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '\n' || (c == '%' && !quoted)) {
      line.resize(q);
      break;
    } else if (c == ';' && !quoted) {
      std::string first = line.substr(0, q), rest = line.substr(q + 1);
      if (par::Debug) print_message(format_text("Executing >%s<\n", masked_command_line(first).c_str()));
      run_line(first, typed);
      if (par::Debug) print_message(format_text("Executing >%s<\n", masked_command_line(rest).c_str()));
      run_line(rest, typed);
      return 1;
    } else if (c != ' ') {
      content = true;
    }
  }
  if (!content) return 1;
  std::size_t eq = 0;
  if (is_assignment(line, &eq)) return execute_assignment(line, eq);
  CommandArgs args;
  if (!split_command_words(line, args)) return 1;
  return execute_parsed_command(args);
}
}  // namespace

int execute_command_line(const std::string& line) { return run_line(line, false); }

int execute_typed_line(const std::string& line) { return run_line(line, true); }

int execute_silently(const std::string& line) {
  int saved = par::silent;
  par::silent = 1;
  int r = execute_command_line(line);
  par::silent = saved;
  return r;
}

int execute_formatted(const char* format, const char* value) { return execute_command_line(format_text(format, value)); }
int execute_formatted(const char* format, long long value) { return execute_command_line(format_text(format, value)); }

namespace {
// Waits until standard input has a line to give, running the watched sources (notifications,
// OSC lines) meanwhile. Input that the C library has buffered already is not seen by poll, so
// it is taken first.
void wait_for_standard_input() {
  while (have_input_sources() && stdin->_IO_read_ptr >= stdin->_IO_read_end) {
    if (poll_input_sources(-1, 0)) return;
  }
}
}  // namespace

int read_commands_from_stdin() {
  int result = 1;
  bool nop_given = false;
  std::string line;
  for (;;) {
    print_message(prompt_string.c_str());
    wait_for_standard_input();
    if (!std::getline(std::cin, line)) {
      // End of input: "stop", or once "nop" and then "stop" with -Dnop.
      if (eof_gives_nop && !nop_given) {
        nop_given = true;
        line = "nop";
      } else {
        line = "stop";
      }
      {
        UntrustedOrigin origin(UntrustedOrigin::kSecureInput, secure_mode != 0);
        result = execute_typed_line(line);
      }
      if (line == "stop" || result == 0) return 0;
      continue;
    }
    if (line.size() > kMaxInputLine) {
      // Refuse the whole line rather than run it as several pieces.
      complain_with_int("!input line too long (more than %d characters), ignored", static_cast<long long>(kMaxInputLine));
      continue;
    }
    // Each line typed is one user action: its first change of the link leaves an undo snapshot.
    undo_armed = 1;
    UntrustedOrigin origin(UntrustedOrigin::kSecureInput, secure_mode != 0);
    result = execute_typed_line(line);
    if (result == 0) return 0;
  }
}
