/*
 * Keeps one L-system in global strings and numbers, edits it from `lsys` lines and builds it by
 * composing a `construct lsys` line for the line executor. A system that fits travels on that line
 * as an axiom followed by productions; otherwise a flag bit is set and the text is left off. The
 * generation count of the last build is remembered, so that signed counts can be relative to it.
 * Building from a file passes a quoted path instead, then centres the result and moves it to the
 * lattice.
 */
#include "construct/legacy_lsystem.h"

#include <cctype>

#include "command/line_executor.h"
#include "construct/lsystem_check_number.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_saving.h"
#include "knotio/sequence_files.h"

std::string legacy_axiom;
std::array<std::string, 102> legacy_rules;
double legacy_delta = 60.0;
double legacy_alpha = 90.0;
int legacy_twopass = 0;
int legacy_generations = 0;
int legacy_lsystem_mode = 0;

namespace {
constexpr std::size_t kLsystemTextLimit = 500;
// The words of "construct lsys FLAG CHECK N DELTA ALPHA" before the axiom.
constexpr int kLeadingWords = 7;

// An empty word is refused, so a lone + or - does not pass as a signed count once its sign is cut
// off.
bool is_digits(const std::string& w) {
  if (w.empty()) return false;
  for (unsigned char c : w)
    if (!std::isdigit(c)) return false;
  return true;
}

// Visits the productions in character order, skipping empty ones, and turns the index back into
// the character: index 32 is 65, the letter A.
template <class F>
void for_each_rule(F f) {
  for (std::size_t k = 0; k < legacy_rules.size(); ++k)
    if (!legacy_rules[k].empty()) f(static_cast<char>(k + 33), legacy_rules[k]);
}

// The line executor splits at blanks, semicolons and quotes and takes 54 words of 258
// characters: an L-system it could not take whole goes by the rules file instead.
bool fits_on_line() {
  auto plain = [](const std::string& s) {
    return s.size() <= kMaxWordLength && s.find_first_of(";\"") == std::string::npos;
  };
  if (!plain(legacy_axiom)) return false;
  int words = kLeadingWords + 1;
  bool ok = true;
  for_each_rule([&](char, const std::string& rhs) {
    // Each production takes two words, its character and its text. The leading words and the axiom
    // make 8, so 23 productions reach the limit of 54 and a 24th does not fit.
    words += 2;
    ok = ok && plain(rhs);
  });
  return ok && words <= kMaxWords;
}

// The script opens with init, so that replaying it first drops productions left from another
// system. The twopass setting and the generation count are not written.
std::string script_text() {
  std::string text = "lsys init\n";
  text += format_text("lsys axiom %s\n", legacy_axiom.c_str());
  text += format_text("lsys delta %f\n", legacy_delta);
  text += format_text("lsys alpha %f\n", legacy_alpha);
  for_each_rule([&](char c, const std::string& rhs) { text += format_text("lsys %c %s\n", c, rhs.c_str()); });
  return text;
}

// The axiom takes the first line and each production one more; unlike the script, this text
// carries neither angle.
std::string rules_text() {
  std::string text = legacy_axiom + "\n";
  for_each_rule([&](char c, const std::string& rhs) { text += format_text("%c %s\n", c, rhs.c_str()); });
  return text;
}

void write_lsystem_file(const std::string& name, const std::string& text) {
  if (legacy_axiom.empty()) {
    complain("!No axiom set");
    return;
  }
  if (write_file_replacing(name, text)) print_message_string(format_text("L-system written to file `%s'\n", name.c_str()));
}

void print_lsystem() {
  if (legacy_axiom.empty()) {
    complain("!No axiom set");
    return;
  }
  std::string text = format_text("axiom: %s\n", legacy_axiom.c_str());
  text += format_text("delta = %f\n", legacy_delta);
  text += format_text("alpha = %f\n", legacy_alpha);
  for_each_rule([&](char c, const std::string& rhs) { text += format_text("rule: %c --> %s\n", c, rhs.c_str()); });
  print_message_string(text);
}

void build(int generations) {
  if (legacy_axiom.empty()) {
    complain("!no axiom set");
    return;
  }
  // Remembered so that a later `lsys +N` or `lsys -N` can count from it.
  legacy_generations = generations;
  execute_command_line(legacy_lsystem_build_line(generations));
}

}  // namespace

// Leaves twopass, the generation count and the mode as they are.
void reset_legacy_lsystem() {
  legacy_axiom.clear();
  for (std::string& r : legacy_rules) r.clear();
  legacy_delta = 60.0;
  legacy_alpha = 90.0;
}

bool legacy_lsystem_too_big() {
  auto bad = [](const std::string& s) { return s.find_first_of("%&\\") != std::string::npos; };
  std::size_t total = legacy_axiom.size();
  bool refused = bad(legacy_axiom);
  for_each_rule([&](char, const std::string& rhs) {
    // An axiom of 10 characters with two productions of 20 counts as 10 + 23 + 23 = 56.
    total += rhs.size() + 3;
    refused = refused || bad(rhs);
  });
  return refused || total > kLsystemTextLimit;
}

std::string legacy_lsystem_build_line(int generations) {
  // Two independent bits: 2 asks for debugging, and 1 says that the axiom and productions are not
  // on the line. The generations and both angles are sent either way.
  int flag = par::Debug ? 2 : 0;
  if (legacy_lsystem_too_big() || legacy_twopass || !fits_on_line()) flag |= 1;
  std::string line = format_text("construct lsys %d %d %d %f %f ", flag, kLsystemCheckNumber, generations, legacy_delta,
                                 legacy_alpha);
  if (!(flag & 1)) {
    line += legacy_axiom;
    for_each_rule([&](char c, const std::string& rhs) { line += format_text(" %c %s", c, rhs.c_str()); });
  }
  return line;
}

void legacy_lsystem_command(CommandArgs& a) {
  if (a.argc == 0) {
    print_lsystem();
    return;
  }
  const std::string& w = a.words[1];
  const auto code = static_cast<unsigned char>(w[0]);
  // A single character that is not a digit names a production and is tested before the option
  // words, so `lsys a` shows the production for a and not the axiom. A single digit falls through
  // to the generation count.
  if (w.size() == 1 && !std::isdigit(code)) {
    if (code <= 32 || code > 127) {
      complain(format_text("!alarming value of `%c' seen for production LHS", w[0]));
      return;
    }
    // Codes 33 to 127 give indexes 0 to 94, inside the table.
    std::string& rule = legacy_rules[code - 33];
    // Without a second argument the production is only shown.
    if (a.argc >= 2) rule = a.words[2];
    if (!rule.empty()) print_message_string(format_text("rule: %c --> %s\n", w[0], rule.c_str()));
    return;
  }
  if (match_option(w, "axiom")) {
    if (a.argc >= 2) legacy_axiom = a.words[2];
    print_message_string(legacy_axiom.empty() ? std::string("no axiom set\n") : format_text("axiom: %s\n", legacy_axiom.c_str()));
  } else if (match_option(w, "delta")) {
    // The second argument is words[2] but doubles[1], because the number arrays do not count the
    // command word.
    if (a.argc >= 2) legacy_delta = a.doubles[1];
    print_message(format_text("delta = %f\n", legacy_delta));
  } else if (w.size() >= 2 && a.argc <= 2 && match_option(w, "twopass")) {
    if (a.argc == 2) legacy_twopass = match_option(a.words[2], "on");
    print_message(legacy_twopass ? "twopass is on\n" : "twopass is off\n");
  } else if (match_option(w, "alpha")) {
    if (a.argc >= 2) legacy_alpha = a.doubles[1];
    print_message(format_text("alpha = %f\n", legacy_alpha));
  } else if (match_option(w, "save")) {
    write_lsystem_file(a.argc >= 2 ? a.words[2] : std::string("lsys.sks"), script_text());
  } else if (match_option(w, "rules")) {
    std::string name = a.argc >= 2 ? a.words[2] : std::string("lsys.sks");
    ensure_extension(".sks", name);
    write_lsystem_file(name, rules_text());
  } else if (match_option(w, "init")) {
    reset_legacy_lsystem();
  } else if (match_option(w, "anewsud")) {
    if (a.argc < 2 || !is_digits(a.words[2])) {
      complain("!Incorrect (and alarming) usage of command!");
      return;
    }
    execute_command_line(format_text("construct lsys %d %d %d", 8, kLsystemCheckNumber, a.ints[1]));
  } else if ((w[0] == '+' || w[0] == '-') && is_digits(w.substr(1))) {
    // The sign is part of the number read: after a build of 3 generations, +2 gives 5 and -4 is
    // refused as negative. The sum is kept in 64 bits until both range checks have passed.
    const long long total = static_cast<long long>(legacy_generations) + std::atoll(w.c_str());
    if (total < 0) {
      complain_with_int("!increment would lead to negative number (%d), which would be distressing", total);
      return;
    }
    if (total > 1000000) {
      complain_with_int("!too many generations (%d)", total);
      return;
    }
    execute_command_line(format_text("lsys %lld", total));
  } else if (is_digits(w)) {
    // Seven digits reach at most 9999999, which atoi can return in an int.
    if (w.size() > 7) {
      complain_with_string("!too many generations (%s)", w.c_str());
      return;
    }
    build(std::atoi(w.c_str()));
  } else {
    complain("!Incorrect (and alarming) usage of command!");
  }
}

void build_lsystem_from_file(const std::string& name) {
  leave_smooth_drawing_mode();
  FILE* f = nullptr;
  // The file is opened only to find it on the search path; it is closed again at once and its full
  // path goes to the constructor.
  remember_opened_path = 1;
  if (!open_on_path(name, "rb", &f) || !f) return;
  std::fclose(f);
  const std::string path = last_opened_path();
  // The path is placed between quotes on the command line, so a quote inside it would end the word
  // early.
  if (path.find('"') != std::string::npos) {
    complain_with_string("!can't hand `%s' to the constructor", path.c_str());
    return;
  }
  execute_command_line(format_text("construct lsys %d %d \"%s\"", 4, kLsystemCheckNumber, path.c_str()));
  execute_command_line("centre");
  execute_command_line("translate to lattice");
}

