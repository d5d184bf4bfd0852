/*
 * Lets a user try reflections, a swap and bead reversals on a catalogue knot and save the chosen
 * set as one number. cat_command checks the words and passes them to catalogue_fix, which changes
 * the shared knot number and operation bits, then has show_fixed_knot build and run a line that
 * draws the knot afresh. A knot has to be chosen with n before anything can be shown or written.
 */
#include "command/catalogue_fix.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/utility_helpers.h"

int fix_operations = 0;
int fix_knot_number = 0;
std::string last_fix_command;

namespace {
constexpr const char* kFixFolder = "op";

// Ties the letter the user types to its bit in fix_operations and to the command added to the
// line. Each bit must be a separate power of two, or toggling one operation would disturb another.
struct FixOperation {
  char letter;
  int bit;
  const char* command;
};
// The order of the table is the order in which the operations are applied.
constexpr std::array<FixOperation, 6> kOperations = {{{'x', 1, ";refl x"},
                                                      {'y', 2, ";refl y"},
                                                      {'z', 4, ";refl z"},
                                                      {'s', 8, ";swap 0 1"},
                                                      {'0', 16, ";revbeads 0"},
                                                      {'1', 32, ";revbeads 1"}}};

void print_operations() { print_message_string(format_text("operations = %d\n", fix_operations)); }

void show_fixed_knot() {
  // Knot numbers start at 1, so 0 can stand for no choice. A letter typed before that still
  // toggles its bit, but n clears the bits again.
  if (fix_knot_number == 0) {
    print_message("nothing to do\n");
    return;
  }
  last_fix_command = build_fix_command(fix_knot_number, fix_operations);
  print_message_string(last_fix_command + "\n");
  // The executor reuses the one argument record, so the line is run from our own copy.
  const std::string line = last_fix_command;
  execute_command_line(line);
}

void cat_command(CommandArgs& a) {
  if (!match_option(a.words[1], "fix")) {
    complain_with_string("!unknown option `%s'", a.words[1].c_str());
    return;
  }
  // A copy, because showing the knot runs a command line, which reuses the argument record.
  const std::string word = a.words[2];
  int number = 0;
  // Only n takes a number (the knot to show); every other letter stands alone.
  if (word == "n" && !integer_argument(a, 2, 1, INT_MAX, "a knot number", &number)) return;
  if (!no_more_arguments(a, word == "n" ? 3 : 2, "cat fix LETTER, or cat fix n NUMBER")) return;
  catalogue_fix(word, number);
}
}  // namespace

// Knot 12 with operations 9, which is 1 + 8, gives knot number 12;refl x;swap 0 1;fitto 11. The
// bits hold no typing order, so s then x builds the same line as x then s.
std::string build_fix_command(int number, int ops) {
  std::string line = format_text("knot number %d", number);
  for (const FixOperation& op : kOperations)
    if (ops & op.bit) line += op.command;
  return line + ";fitto 11";
}

void catalogue_fix(const std::string& word, int number) {
  // The table is searched before n, r and w, so a new operation must not use one of those letters
  // or it would hide that word.
  if (word.size() == 1) {
    for (const FixOperation& op : kOperations)
      if (word[0] == op.letter) {
        // Exclusive or makes a second use undo the first: from 0, x gives 1, s gives 9 and x again
        // gives 8.
        fix_operations ^= op.bit;
        print_operations();
        show_fixed_knot();
        return;
      }
  }
  if (word == "n") {
    fix_operations = 0;
    fix_knot_number = number;
    print_operations();
    show_fixed_knot();
  } else if (word == "r") {
    fix_operations = 0;
    print_operations();
    show_fixed_knot();
  } else if (word == "w") {
    write_fix_file();
  } else {
    complain_with_string("!unknown option `%s'", word.c_str());
  }
}

void write_fix_file() {
  if (fix_knot_number == 0) {
    complain("!no catalogue entry chosen to write: `cat fix n NUMBER' chooses one");
    return;
  }
  // Three digits at least, so knot 7 goes to op/007.txt and knot 1234 to op/1234.txt.
  const std::string name = format_text("%s/%03d.txt", kFixFolder, fix_knot_number);
  // Asked before the folder is made, so a refused write leaves no empty folder behind.
  if (file_writes_refused(name)) return;
  // The fix files have a folder of their own, made at the first write.
  std::error_code ec;
  // create_directory also returns false for a folder that already exists, hence the test before
  // it. The error code argument keeps both calls from throwing.
  if (!std::filesystem::is_directory(kFixFolder, ec) && !std::filesystem::create_directory(kFixFolder, ec)) {
    complain_with_string("!can't make the folder `%s' for the fix files", kFixFolder);
    return;
  }
  // Put in place whole, so an old fix survives a failed write.
  AtomicOutput out;
  if (!out.open(name, AtomicOutput::Mode::kReplace, false, true)) {
    complain("!couldn't open file for write");
    return;
  }
  std::fprintf(out.file(), "%d\n", fix_operations);
  if (!out.commit()) return;
  print_message_string(format_text("%d written to file %s\n", fix_operations, name.c_str()));
}

void register_cat_commands() { register_command("cat", cat_command); }
