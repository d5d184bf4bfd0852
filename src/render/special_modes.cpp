/*
 * Turns the words of the special and show commands into changes of one bit mask. Both commands
 * first check their words with mode_word_known and then pass them to set_special_mode, which looks
 * the word up in kModeWords, combines its bit with special_mode according to the prefix and asks
 * for a redraw when the result differs from the last one applied. The grid height, the saved mask
 * and the reset step are handled beside that path.
 */
#include "render/special_modes.h"

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/string_utilities.h"
#include "render/backgrounds.h"
#include "render/grids_frames.h"

std::uint32_t special_mode = 0;
std::uint32_t saved_special_mode = 0;

namespace {
using namespace special_bits;
// The mask as last applied: a word that changes it gets the view redrawn.
std::uint32_t last_special_mode = 0;

// Marks the words that do something of their own instead of naming a bit.
constexpr std::uint32_t kRemovedWord = 0xFFFFFFFFu;
// Both markers have many bits set, so they cannot equal a single display bit. set_special_mode
// must catch them before its switch, or they would flood the mask.
constexpr std::uint32_t kSkyboxWord = 0xFFFFFFFEu;

struct ModeWord {
  const char* word;
  // A display bit, one of the two markers, or 0 for a word that is accepted but switches nothing,
  // such as vwts.
  std::uint32_t bit;
};
// Compared in this order, by prefix: the first that matches wins, so "s" is spin and "c" the
// removed command word.
constexpr ModeWord kModeWords[] = {
    {"spin", kSpin},           {"labels", kLabels},   {"faxes", kFrameAxes},   {"command", kRemovedWord},
    {"attitude", kAttitude},   {"xings", kXings},     {"monitor", kMonitor},   {"worms", kWorms},
    {"axes", kAxes},           {"backdrop", kBackdrop}, {"vwts", 0},           {"splines", kSplines},
    {"sphere", kSphere},       {"grid", kGrid},       {"bgimage", kBgimage},   {"rotors", kRotors},
    {"bfacf", kBfacf},         {"energy", kEnergy},   {"euler", kEuler},       {"lenrat", kLenrat},
    {"tholders", kTholders},   {"rog", kRog},         {"cofmass", kCofmass},   {"frames", kFps},
    {"fps", kFps},             {"iters", kIps},       {"ips", kIps},           {"cpanel", kCpanel},
    {"orientation", kOrientation}, {"swrithe", kAcn}, {"acn", kAcn},           {"skybox", kSkyboxWord},
    {"clipplane", kClipplane},
};

std::uint32_t find_mode_bit(const std::string& keyword) {
  for (const ModeWord& m : kModeWords)
    if (match_option(keyword, m.word)) return m.bit;
  // Zero is also what vwts returns, so this result cannot tell an unknown word from a known one;
  // mode_word_known searches the table itself for that reason.
  return 0;
}

// A word names a display (by prefix, after an optional +, -, ~ or !), or is "." for the
// report; any other is named before the mask changes.
bool mode_word_known(const CommandArgs& a, int index) {
  // index counts arguments from 0, while words[0] holds the command's own name.
  const std::string& word = a.words[static_cast<std::size_t>(index) + 1];
  const char c = word.empty() ? '\0' : word[0];
  if (c == '.') return true;
  const bool prefixed = c == '+' || c == '-' || c == '!' || c == '~';
  const std::string keyword = prefixed ? word.substr(1) : word;
  for (const ModeWord& m : kModeWords)
    if (match_option(keyword, m.word)) return true;
  complain(format_text("!`%s' is not a display of %s: labels, axes, grid, sphere, backdrop, clipplane, energy, euler, "
                       "rog, cofmass, fps, ips, orientation, acn, ... (see show alone; +, -, ~ or ! before one "
                       "switches it on, off or over)",
                       word.c_str(), a.words[0].c_str()));
  return false;
}

void special_command(CommandArgs& a) {
  // The arguments are checked here before anything is changed; the grid height or the mask is set
  // further down.
  if (a.argc >= 1 && a.words[1] == "grz") {
    double height = 0;
    if (!real_argument(a, 1, "a grid height", &height) || !no_more_arguments(a, 2, "special grz Z")) return;
  } else if (a.argc >= 1 && (!mode_word_known(a, 0) || !no_more_arguments(a, 1, "special MODE, special grz Z"))) {
    return;
  }
  if (a.argc == 2 && a.words[1] == "grz") {
    // doubles is indexed by argument from 0, so the number after grz is element 1 although its
    // text is words[2].
    grid_settings.grid_height = a.doubles[1];
    print_message(format_text("grz set to %f\n", grid_settings.grid_height));
    par::dirty = 1;
    return;
  }
  // Without an argument the empty word is passed on, which clears the mask.
  set_special_mode(a.argc >= 1 ? a.words[1] : std::string(), 0);
}

void show_command(CommandArgs& a) {
  if (a.argc < 1) {
    print_lines(
        "\nUsage:\n  show -push | -pop\n  show MODE1 MODE2 MODE3 ...\n"
        "  where the modes can be one or more of the following:\n"
        "  labels axes backdrop sphere grid bfacf energy euler\n"
        "  rog cofmass fps ips orientation acn vpo clipplane\n"
        "  abbreviations are allowed, prepend ~ or ! to toggle that mode\n"
        "  or + or - to turn that mode on / off\n");
    return;
  }
  const std::string& first = a.words[1];
  // No word in the table begins with p, so this test does not catch a display being switched off
  // with a minus sign.
  if (first.size() >= 2 && first[0] == '-' && first[1] == 'p') {
    if ((first == "-push" || first == "-pop") && !no_more_arguments(a, 1, "show -push | -pop")) return;
    if (first == "-push")
      saved_special_mode = special_mode;
    else if (first == "-pop")
      special_mode = saved_special_mode;
    else
      complain_with_string("unknown option `%s'", first.c_str());
    return;
  }
  // Every word is checked before the first is applied, so a misspelt third word leaves the mask as
  // it was.
  for (int k = 0; k < a.argc; ++k)
    if (!mode_word_known(a, k)) return;
  // The first word goes in as typed, so a bare one replaces the mask; later bare words get a + and
  // add to it. From any mask, "axes grid -axes" gives 0x2, then 0x6, then 0x4.
  set_special_mode(first, 1);
  for (int k = 2; k <= a.argc; ++k) {
    const std::string& w = a.words[static_cast<std::size_t>(k)];
    const char c = w.empty() ? '\0' : w[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    set_special_mode(letter ? "+" + w : w, 1);
  }
}
}  // namespace

void set_special_mode(const std::string& word, int trace) {
  if (par::Debug) print_message(format_text(">%s< %d\n", word.c_str(), trace));
  const char c = word.empty() ? '\0' : word[0];
  if (c == '.') {
    // Decimal, unlike the hexadecimal Debug line below: axes and grid together print 6.
    print_message(format_text("%d\n", static_cast<int>(special_mode)));
    return;
  }
  const bool prefixed = c == '+' || c == '-' || c == '!' || c == '~';
  if (!prefixed) special_mode = 0;
  std::uint32_t bit = find_mode_bit(prefixed ? word.substr(1) : word);
  if (bit == kRemovedWord) {
    print_message("option `command' has been removed\n");
    return;
  }
  if (bit == kSkyboxWord) {
    // The skybox's bit says its six images are loaded: a missing one leaves the mask.
    if (!load_skybox_textures()) return;
    bit = kSkybox;
  }
  // With axes and grid on (0x6), "+axes" leaves 0x6, while "-axes" and "~axes" both give 0x4; a
  // second "~axes" brings 0x6 back.
  switch (prefixed ? c : '\0') {
    case '+': special_mode |= bit; break;
    case '-': special_mode &= ~bit; break;
    case '!':
    case '~': special_mode ^= bit; break;
    default: special_mode = bit; break;
  }
  if (par::Debug) print_message(format_text("special mode: 0x%x.\n", special_mode));
  // Comparing with the last applied mask avoids a redraw for a word without effect, such as
  // "-axes" when the axes are already off.
  if (special_mode != last_special_mode) par::dirty = 1;
  last_special_mode = special_mode;
}

void register_special_mode_commands() {
  register_command("special,spec,spe", special_command);
  register_command("show", show_command);
  // The empty word clears the mask.
  add_reset_step(ResetPlace::kSpecials, [] { set_special_mode("", 0); });
}
