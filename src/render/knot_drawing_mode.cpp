/*
 * Turns the words of `mode` into drawing bits. With at most one argument the command changes or
 * reports the global mask knot_drawing_mode; with component numbers it leaves that mask alone and
 * stores the letters as style text in the records of the chosen components. Words are checked
 * before anything is written, so a refused line changes neither the mask nor a record. Changes
 * raise par::dirty.
 */
#include "render/knot_drawing_mode.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "render/display_functions.h"


namespace {
using namespace drawing_bits;

// The letters `mode' takes and what each draws, in the order its refusal lists them.
constexpr std::pair<char, std::uint32_t> kModeLetters[] = {
    {'s', kSmoothTubes}, {'V', kJoinedCylinders}, {'c', kCylinders},   {'l', kLines},
    {'b', kBeads},       {'B', kBeads},           {'p', kPoints},      {'f', kForces},
    {'C', kClusters},    {'t', kTestShapes},      {'h', kFourD},       {'a', kAnchors},
    {'L', kNothing},     {'q', kQmapPreview},     {'E', kFaces},       {'A', kOrientationArrows},
    {'F', kFieldLines},  {'w', kWavefronts},      {'k', kOpenEnds},    {'T', kTriads},
    {'x', kMeshTubes},   {'u', kQmapPreview2},    {'n', kTestbed},     {'D', kDelaunay},
    {'S', kShadow}};

// Zero doubles as "no such letter", so an entry of kModeLetters needs a nonzero bit to be
// accepted.
std::uint32_t bit_of_letter(char c) {
  for (const auto& [letter, bit] : kModeLetters)
    if (letter == c) return bit;
  return 0;
}

std::string mode_letters() {
  std::string letters;
  for (const auto& entry : kModeLetters) letters += entry.first;
  return letters;
}

// The first letter replaces the mask and later ones add to it: "sb" shows tubes and beads, "+b"
// adds beads to what was shown. A "-" before the first letter empties the mask, so "-b" leaves
// beads alone, while in "s-b" it has no effect. After "~" the rest of the word toggles, since
// toggle is not reset.
void read_mode_letters(const std::string& text) {
  // A word with a character that is no mode letter is refused whole: the mask stays.
  for (char c : text)
    if (c != '~' && c != '+' && c != '-' && bit_of_letter(c) == 0) {
      complain(format_text("!unrecognized option `%c' in `%s': the mode letters are %s (s tubes, c cylinders, b beads, "
                           "l lines, p points, x mesh tubes, ...), with + to add, ~ to toggle and - to clear",
                           c, text.c_str(), mode_letters().c_str()));
      return;
    }
  bool replace = true, toggle = false;
  for (char c : text) {
    std::uint32_t shown = 0;
    if (c == '~') {
      toggle = true;
      continue;
    }
    if (c == '+') {
      replace = false;
    } else {
      std::uint32_t bit = bit_of_letter(c);
      // Outside toggling, h discards the bits set so far: "sh" ends as h alone, "hs" as both.
      if (c == 'h') replace = true;
      if (bit == 0) {  // "-"
        if (!toggle) {
          if (replace) knot_drawing_mode = 0;
          replace = false;
        }
      } else if (toggle) {
        knot_drawing_mode ^= bit;
      } else {
        knot_drawing_mode = replace ? bit : (knot_drawing_mode | bit);
        replace = false;
        shown = bit;
      }
    }
    if (!toggle && par::Debug) print_message(format_text("mode = %d.\n", static_cast<int>(shown)));
  }
}
}  // namespace

// Bits without an entry in kReport add no letter, so an empty report does not prove an empty mask.
std::string describe_knot_drawing_mode() {
  static constexpr std::pair<std::uint32_t, char> kReport[] = {
      {kSmoothTubes, 's'}, {kCylinders, 'c'}, {kBeads, 'b'}, {kPoints, 'p'}, {kLines, 'l'},
      {kClusters, 'C'},    {kDelaunay, 'D'},  {kShadow, 'S'}, {kFaces, 'E'}, {kQmapPreview, 'q'}};
  std::string out;
  for (const auto& [bit, letter] : kReport)
    if (knot_drawing_mode & bit) out += letter;
  return out;
}

void set_knot_drawing_mode(int value, const std::string& text, int kind, int nargs) {
  if (par::Debug) {
    print_message(format_text("---> value = %d, what = %s, type = %d, npar = %d\n", value, text.c_str(), kind, nargs));
    print_message(format_text("strlen (what) = %d.\n", static_cast<int>(text.size())));
  }
  if (nargs == 0 || text == "?") {
    print_message("mode ");
    print_message_string(describe_knot_drawing_mode());
    print_message("\n");
    return;
  }
  // The cast matters because isalpha is undefined for negative char values. Words starting with a
  // sign or "~" reach the letter reader through their kind instead.
  if ((!text.empty() && std::isalpha(static_cast<unsigned char>(text[0]))) || kind == kWordText)
    read_mode_letters(text);
  else if (kind == kWordInteger)
    knot_drawing_mode = static_cast<std::uint32_t>(value);
  par::dirty = 1;
  if (par::Debug) print_message(format_text("knot_drawing_mode set to %d\n", static_cast<int>(knot_drawing_mode)));
}

void mode_command(CommandArgs& a) {
  // A real number is no mask: it would change nothing and say nothing.
  if (a.argc == 1 && a.kinds[0] == kWordReal) {
    complain(format_text("!`%s' is not a drawing mode: mode LETTERS, mode N (a whole number), mode LETTERS C [C2]",
                         a.words[1].c_str()));
    return;
  }
  // kinds and ints count from the first argument, words from the command name, hence the i + 1.
  // The character test also refuses words that count as integers but are written with other
  // characters.
  for (int k = 1; k < a.argc && a.argc <= 3; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const bool all = a.argc == 2 && match_option(a.words[2], "all");
    if (!all && (a.kinds[i] != kWordInteger || a.words[i + 1].find_first_not_of("+-0123456789") != std::string::npos)) {
      complain(format_text("!`%s' is not a component number: mode LETTERS C, mode LETTERS C1 C2, mode LETTERS all",
                           a.words[i + 1].c_str()));
      return;
    }
  }
  if (a.argc <= 1) {
    set_knot_drawing_mode(a.ints[0], a.words[1], a.kinds[0], a.argc);
    return;
  }
  if (a.argc > 3) {
    complain("!Improper usage of command!");
    return;
  }
  int first, last;
  if (a.argc == 2) {
    if (match_option(a.words[2], "all")) {
      first = 0;
      last = component_count - 1;
    } else {
      first = last = a.ints[1];
    }
  } else {
    // The two numbers may come in either order: 5 2 covers components 2 to 5.
    first = std::min(a.ints[1], a.ints[2]);
    last = std::max(a.ints[1], a.ints[2]);
  }
  // With no components, "all" gives 0 to -1, which passes this test and makes the loop below do
  // nothing.
  if (first < 0 || last >= component_count) {
    complain("!Improper component numbers!");
    return;
  }
  print_message(format_text("%d %d\n", first, last));
  for (int c = first; c <= last; ++c)
    set_record_text(component_table[static_cast<std::size_t>(c)].styles, a.words[1], kStyleLettersMax);
  set_display_function("new", 0, 0, 1);
  par::dirty = 1;
}

void register_knot_drawing_mode_commands() { register_command("mode", mode_command); }
