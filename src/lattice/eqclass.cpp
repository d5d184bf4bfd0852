/*
 * Keeps a list of word sets in memory, reads and writes them as numbered text files, and fills
 * them from the lattice engine. The command handler checks the option and its arguments first,
 * then hands over to the load, save, expand and locate functions, which share eq_classes and
 * eqclass_settings. Growing a class loads its first word into the engine, then alternates a batch
 * of moves with reading the engine's canonical word and trying to add it. Locating a knot reads
 * that same kind of word and can start a new class from it.
 */
#include "lattice/eqclass.h"

#include <climits>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "command/if_until.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/utility_helpers.h"
#include "lattice/bfacf_transfer.h"

std::vector<EqClass> eq_classes;
EqClassSettings eqclass_settings;

namespace {
const char* truth(bool b) { return b ? "true\n" : "false\n"; }

std::string class_path(const std::string& dir, int number) { return dir + "/" + std::to_string(number) + ".news"; }

// The line up to its first blank character.
std::string first_word(const std::string& line) {
  std::size_t k = 0;
  while (k < line.size() && !is_blank_char(static_cast<unsigned char>(line[k]))) ++k;
  return line.substr(0, k);
}

// Adds word to c, which takes words of its own length only.
void add_member(EqClass& c, const std::string& word) {
  // The first word fixes the length for the class; later words of another length are refused with
  // a complaint.
  if (c.members.empty()) c.knot_length = static_cast<int>(word.size());
  if (static_cast<int>(word.size()) != c.knot_length) {
    complain_with_int("!bad knot length of %d seen", static_cast<int>(word.size()));
    return;
  }
  c.add(word);
}

// False means the file could not be opened, which load_eq_classes takes as the end of the
// numbering. An empty file still yields a class, with no members and length 0.
bool read_class_file(const std::string& path, EqClass& c) {
  std::FILE* in = open_regular_file(path);
  if (!in) return false;
  std::string line;
  bool more = true;
  while (more) {
    line.clear();
    int ch;
    while ((ch = std::fgetc(in)) != EOF && ch != '\n') line += static_cast<char>(ch);
    // Tested after the line is gathered, so a last line without a newline is still handled, and
    // the `continue` below ends the loop when that line was the last.
    more = ch != EOF;
    if (line.size() > kMaxClassLine) {
      complain_with_string("!line too long in `%s', skipped", path.c_str());
      continue;
    }
    const std::string word = first_word(line);
    if (!word.empty()) add_member(c, word);
  }
  std::fclose(in);
  return true;
}

// The file is put in place only when complete; the caller says when it cannot be opened.
bool write_class_file(const std::string& path, const EqClass& c) {
  AtomicOutput out;
  if (!out.open(path, AtomicOutput::Mode::kReplace, false, true)) return false;
  for (const std::string& w : c.members) std::fprintf(out.file(), "%s\n", w.c_str());
  return out.commit();
}

// Expanding and locating both get their words here, so both use the achiral setting in force at
// the time of the call.
bool engine_canonical_word(std::string& word) { return engine_news_word(word, true, eqclass_settings.achiral) != 0; }

void list_classes(bool members) {
  if (eq_classes.empty()) {
    complain("!nothing to list");
    return;
  }
  for (const EqClass& c : eq_classes) {
    print_message(format_text("eq class #%d (%d members of knot length %d):\n", c.number,
                              static_cast<int>(c.members.size()), c.knot_length));
    if (members)
      for (const std::string& w : c.members) print_message_string(w + "\n");
  }
}

void settings_option(const CommandArgs& a) {
  EqClassSettings& s = eqclass_settings;
  // The numbers are taken as a set of three: `settings 500 54 1` gives a limit of 500, 54 steps
  // and achiral true. With fewer the values stay as they are and are printed.
  if (a.argc == 4) {
    s.same_limit = a.ints[1];
    s.steps = a.ints[2];
    s.achiral = a.ints[3] != 0;
  }
  print_message(format_text("same limit is %d, bfacf steps is %d, achiral is ", s.same_limit, s.steps) +
                truth(s.achiral));
}

// The words count from the command itself, while argc and ints count from the option: in `eqclass
// list 1` the option is words[1], argc is 2 and the number is ints[1].
void eqclass_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  // The option and its numbers are read first: no option, an unknown one or a word for a number
  // used to do nothing (or read as 0) without a word.
  const char* const usage = "eqclass init|expand|locexp|total, eqclass settings [SAME STEPS ACHIRAL], "
                            "eqclass load|save [FOLDER], eqclass locate|list [0|1]";
  static const char* const kOptions[] = {"init", "settings", "load", "save", "expand", "locate", "locexp", "list", "total"};
  // Runs parallel to kOptions: the largest number of arguments each option takes after itself. A
  // new option needs an entry in both, the loop bound of 9 raised, and a branch below.
  static const int kMost[] = {0, 3, 1, 1, 0, 1, 0, 1, 0};
  int whole = 0;
  if (!argument_given(a, 0, "an option: init, settings, load, save, expand, locate, locexp, list or total")) return;
  int which = -1;
  for (int k = 0; k < 9 && which < 0; ++k)
    if (match_option(w, kOptions[k])) which = k;
  if (which < 0) {
    unknown_option(a, 0, usage);
    return;
  }
  if (!no_more_arguments(a, 1 + kMost[which], usage)) return;
  // The positions of settings, locate and list in kOptions, the options that take numbers;
  // reordering that table means changing these.
  const bool numbered = which == 1 || which == 5 || which == 7;
  for (int k = 1; numbered && k < a.argc; ++k)
    if (!integer_argument(a, k, INT_MIN, INT_MAX, "a whole number", &whole)) return;

  if (match_option(w, "init")) {
    eq_classes.clear();
  } else if (match_option(w, "settings")) {
    settings_option(a);
  } else if (match_option(w, "load")) {
    load_eq_classes(a.argc >= 2 ? a.words[2] : std::string("eqclass"));
  } else if (match_option(w, "save")) {
    const std::string& remembered = eqclass_settings.directory;
    // A folder given on the line wins, then the one remembered by the last load, then "eqclass".
    // Saving to a named folder does not change the remembered one.
    save_eq_classes(a.argc >= 2 ? a.words[2] : remembered.empty() ? std::string("eqclass") : remembered);
  } else if (match_option(w, "expand")) {
    // With no classes a null pointer goes in and expand_eq_class complains.
    expand_eq_class(eq_classes.empty() ? nullptr : &eq_classes.back());
  } else if (match_option(w, "locate")) {
    locate_eq_class(a.argc >= 2 && a.ints[1] != 0);
  } else if (match_option(w, "locexp")) {
    // locate_eq_class returns a class just when it has made one, so a knot that is already in a
    // class is reported but not expanded.
    if (EqClass* c = locate_eq_class(true)) expand_eq_class(c);
  } else if (match_option(w, "list")) {
    list_classes(a.argc >= 2 && a.ints[1] != 0);
  } else if (match_option(w, "total")) {
    long long total = 0;
    for (const EqClass& c : eq_classes) total += static_cast<long long>(c.members.size());
    print_message(format_text("%lld knots total in %d eq classes\t\n", total, static_cast<int>(eq_classes.size())));
  }
}
}  // namespace

// The set decides whether the word is new and the vector keeps the order of discovery. Both must
// hold the same words, so members should be added through here.
bool EqClass::add(const std::string& word) {
  if (!member_set.insert(word).second) return false;
  members.push_back(word);
  return true;
}

// The classes in memory are dropped before reading, even when the folder has no files. Numbers
// must run from 0 without a gap: with 0.news, 1.news and 3.news, loading stops after two classes.
void load_eq_classes(const std::string& dir) {
  eq_classes.clear();
  eqclass_settings.directory = dir;
  for (int k = 0;; ++k) {
    EqClass c;
    c.number = k;
    if (!read_class_file(class_path(dir, k), c)) break;
    print_message(format_text("eq class #%d of knot length %d and ", k, c.knot_length));
    print_message(format_text("%d members\n", static_cast<int>(c.members.size())));
    eq_classes.push_back(std::move(c));
  }
  print_message_string(format_text("read %d equivalence classes from directory %s\n",
                                   static_cast<int>(eq_classes.size()), dir.c_str()));
}

void save_eq_classes(const std::string& dir) {
  if (eq_classes.empty()) {
    complain("!nothing to save");
    return;
  }
  std::error_code ec;
  // The error code form does not throw; if the folder could not be made, writing the first file
  // fails and is reported below.
  std::filesystem::create_directories(dir, ec);
  for (const EqClass& c : eq_classes) {
    const std::string path = class_path(dir, c.number);
    if (!write_class_file(path, c)) {
      complain_with_string("!can't open file %s for write", path.c_str());
      // Stops at the first failure; the classes before it have already been written.
      return;
    }
  }
  print_message_string(format_text("%d equivalence classes saved to directory %s\n",
                                   static_cast<int>(eq_classes.size()), dir.c_str()));
}

// The class must have a member, since its first word is the start of the walk. Loading that word
// and selecting the move method act on the shared engine, which is left at the last conformation
// reached, not at the knot it held before.
void expand_eq_class(EqClass* c, std::size_t max_members) {
  if (!c) {
    complain("!null pointer");
    return;
  }
  if (c->members.empty()) {
    complain("!eq class has no knots, nothing to expand");
    return;
  }
  const EqClassSettings& s = eqclass_settings;
  load_news_string(c->members.front());
  execute_command_line("bfacf method move0");
  print_message(format_text("expanding with same limit of %d, bfacf steps of %d and achiral ", s.same_limit, s.steps) +
                truth(s.achiral));
  // The class of a long knot is vast: the walk would find new words for ever. It stops at a
  // time limit, and either way says what the class holds now.
  const double start = seconds_since_start();
  const double seconds = default_run_seconds();
  const int number = c->number;
  const auto holds = [c, number] {
    print_message(format_text("eq class #%d holds %d members\n", number, static_cast<int>(c->members.size())));
  };
  // Counts down the passes in a row without a new word. With a limit of 1000, a new word after 999
  // fruitless passes puts it back to 1000, so the walk ends only after an unbroken run.
  int remaining = s.same_limit;
  const std::string step_line = format_text("bfacf step %d", s.steps);
  std::string word;
  while (remaining > 0) {
    // Tested between passes, so a batch of steps under way is finished first and the run can go
    // somewhat past the limit.
    if (seconds_since_start() - start > seconds) {
      print_message(format_text("expansion stopped after %.2f seconds, its time limit (`eqclass expand' grows the "
                                "last class further)\n",
                                seconds));
      break;
    }
    execute_command_line(step_line);
    if (!engine_canonical_word(word)) return;  // the engine went away
    if (static_cast<int>(word.size()) != c->knot_length) {
      // A word of another length is no member; it counts as a pass that found nothing.
      complain_with_int("!bad knot length of %d seen", static_cast<int>(word.size()));
      --remaining;
      continue;
    }
    if (!c->add(word)) {
      --remaining;
      continue;
    }
    remaining = s.same_limit;
    if (c->members.size() >= max_members) break;
  }
  holds();
}

// Null covers three cases: an empty engine, a knot already in a class, and an unknown knot when
// create is false. The printed text is what tells them apart.
EqClass* locate_eq_class(bool create) {
  std::string word;
  if (!engine_canonical_word(word)) {
    complain("!nothing in BFACF engine");
    return nullptr;
  }
  print_message_string(word + " is ");
  for (const EqClass& c : eq_classes)
    if (c.contains(word)) {
      print_message(format_text("in eq class #%d\n", c.number));
      return nullptr;
    }
  print_message("not found in any eq class\n");
  if (!create) return nullptr;
  print_message("creating new eq class\n");
  EqClass c;
  // One past the last class's number, so a list loaded as 0 to 4 gets 5 and saved files keep an
  // unbroken numbering.
  c.number = eq_classes.empty() ? 0 : eq_classes.back().number + 1;
  add_member(c, word);
  eq_classes.push_back(std::move(c));
  // The pointer leads into the vector: adding another class may move the elements, and loading or
  // init clears them, so it must not be kept beyond that.
  return &eq_classes.back();
}

void register_eqclass_commands() { register_command("eqclass", eqclass_command); }
