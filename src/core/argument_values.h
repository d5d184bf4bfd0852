// Argument values (integer, real and kind of a word) and prefix matching of option words.
#pragma once
#include <initializer_list>
#include <string>

#include "core/command_args.h"
#include "core/vectors.h"

// The value and kind of a word. A word that looks like a number but is none a command can use
// (a fraction over zero, a number beyond a double, a failed backslash form) is complained
// about and comes back kWordMalformed; the executor runs no command with such a word.
WordKind parse_word_value(std::string& word, int* int_out, double* double_out);

bool match_option(const std::string& word, const char* keyword);
bool match_option(const char* word, const char* keyword);
bool match_option_checked(const std::string& word, const char* keyword);
bool match_option_nocase(const std::string& word, const char* keyword);
bool match_option_min(const std::string& word, const char* keyword, std::size_t minimum);
void report_short_abbreviation(const std::string& word, std::size_t word_length, const char* keyword,
                               std::size_t keyword_length);
// Argument `index` (from 0) as a count of what ("steps", "moves"): a number that is not
// negative and that an int holds. Otherwise false after the complaint "`WORD' is not a number
// of WHAT", "a negative number of WHAT (N) runs nothing" or "`WORD' WHAT are more than a run can
// count"; nothing runs then.
bool count_argument(const CommandArgs& a, int index, const char* what, int* out);
// For counts whose zero or negative values mean something of their own: false, after the
// complaint "`WORD' WHAT are more than a run can count", only when argument `index` is a number
// above an int (whose int would be the end of the range, not the number given).
bool count_within_int(const CommandArgs& a, int index, const char* what);
// Argument `index` (from 0) as a whole number from least to most (a real one rounds to the
// nearest): otherwise false after the complaint "`WORD' is not WHAT from LEAST to MOST" (what:
// "a lattice coordinate"), so that no value beyond what the command can use reaches its
// arithmetic or its loops.
bool whole_argument(const CommandArgs& a, int index, long long least, long long most, const char* what, int* out);
// True when every argument from index `first` (from 0) to the last one given is a number.
// Otherwise false after the complaint "`WORD' is not a number: USAGE", where usage shows the
// command's forms; nothing runs then.
bool number_arguments(const CommandArgs& a, int first, const char* usage);
// ---- Checked readers ----
// Each reads argument `index` (from 0; the word is words[index + 1]) as a command needs it and
// gives true with the value. Otherwise it complains once, in the form "!`WORD' is not WHAT ..."
// with the range or the forms the command takes, and gives false: the command then returns
// before it changes anything. `what` names the value with its article ("a scale factor",
// "a number of beads"). An argument that was not given is read as missing: "!COMMAND needs
// WHAT", where the command is words[0].
//
// Any finite number.
bool real_argument(const CommandArgs& a, int index, const char* what, double* out);
// A number from least to most (inclusive); either end may be infinite ("above", "or more").
bool real_within(const CommandArgs& a, int index, double least, double most, const char* what, double* out);
// A number above 0.
bool positive_real(const CommandArgs& a, int index, const char* what, double* out);
// Three numbers from argument index on, as a point or a vector: each any finite number; the
// first wrong one is named ("!`WORD' is not WHAT", what: "a coordinate").
bool point_argument(const CommandArgs& a, int index, const char* what, Vec3* out);
// A switch: on or off as the boolean words say them (on, off, yes, no, true, false and their
// prefixes), or 1 and 0. Otherwise "!`WORD' is not on or off: COMMAND FORMS" (forms: "on|off").
bool switch_argument(const CommandArgs& a, int index, const char* forms, bool* on);
// A whole number from least to most: a real with a fraction ("3.5") is no whole number, nor is a
// word; "3.0" is 3. The message names the range ("of 3 or more" where most is INT_MAX).
bool integer_argument(const CommandArgs& a, int index, long long least, long long most, const char* what, int* out);
// A component of the link: its number (0 to component_count - 1), or "last" and "ntlast".
bool component_argument(const CommandArgs& a, int index, int* out);
// An index from 0 to count - 1 for a command with a message of its own for a whole number out
// of range: a word or a fraction is named as WHAT ("a bead"), a whole number outside gets
// out_of_range, a format that holds the word as %s ("!bad value (%s) for bead number").
bool index_argument(const CommandArgs& a, int index, int count, const char* what, const char* out_of_range, int* out);
// A component the same way: its number (with the command's own message out of range), or
// "last" and "ntlast" (another word is named by component_argument).
bool component_index(const CommandArgs& a, int index, const char* out_of_range, int* out);
// A bead of the link by its global number (0 to bead_count - 1).
bool bead_argument(const CommandArgs& a, int index, int* out);
// One of the option words (prefix matching, the first that matches wins): its place in the
// list. Otherwise "!`WORD' is not an option of COMMAND: OPTION, OPTION, ...".
bool option_argument(const CommandArgs& a, int index, std::initializer_list<const char*> options, int* which);
// For a command's last branch of options: "!`WORD' is not an option of COMMAND: FORMS" (forms
// as the command's help writes them); always false.
bool unknown_option(const CommandArgs& a, int index, const char* forms);
// True when the command has no argument from index `count` on; otherwise "!`WORD' is more than
// COMMAND takes: USAGE".
bool no_more_arguments(const CommandArgs& a, int count, const char* usage);
// True when argument `index` was given; otherwise "!COMMAND needs WHAT".
bool argument_given(const CommandArgs& a, int index, const char* what);

// True with graphics on; otherwise "!WHAT needs the windows: this run has no graphics" (what: the
// command and its option as typed, "panel click"). A window-only line that another command runs
// (a solver's "panel set", a statistic's "txt pop") is refused quietly: the line the user gave
// was that other command, which goes on without the windows.
bool windows_needed(const char* what);
// How many commands are running inside each other now; the dispatch counts them.
extern int running_command_depth;

// True when every kind from first to last (argument indices from 0) shares a bit with mask.
bool check_argument_kinds(const WordKind* kinds, int first, int last, int argc, int mask);

// Backslash forms that belong to other features register here; the second character selects.
using BackslashForm = WordKind (*)(std::string& word, int* int_out, double* double_out);
void register_backslash_form(char selector, BackslashForm form);
