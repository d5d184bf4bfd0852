/*
 * Turns a typed `braid` command, or presses on the panel, into a braid in the knot store. The
 * command reads its options, joins the remaining words and hands them to parse_braid_word, then
 * closes and recolours the result. The panel handlers edit a fixed-length word and rebuild through
 * build_braid_knot, which takes no style argument but uses the one left by the last
 * parse_braid_word call. They run initialise_panel first, because its one-time setup clears the
 * panel word.
 */
#include "tangle/braid_constructor.h"

#include <algorithm>
#include <cctype>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/angle_units.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "construct/homeomorphisms.h"
#include "construct/joining.h"
#include "construct/warps.h"
#include "knotio/knot_memory.h"
#include "physics/knot_placement.h"
#include "tangle/braid_words.h"

char braid_style = 'l';
int braid_closed = 0;
std::string braid_panel_word(kPanelBraidLetters, '0');
int braid_panel_length = 0;
int braid_panel_ngens = 10;
int braid_panel_nstrings = 3;
void (*braid_panel_refresh_hook)() = nullptr;

namespace {
constexpr int kMaxBraidStrings = 26;
bool panel_initialised = false;
int style_notes = 0;

void recolour_braid() {
  recolour_link_components();
  par::dirty = 1;
}

// The closure: the strands run along y, so a quarter turn lays them along x, the wrap bends
// x round the y axis and the join closes the ends that now meet. The turn is a geometric
// quarter whatever unit the user types angles in.
void close_braid() {
  rotate_knot_about('z', 90.0 / angle_unit);
  // When the wrap fails the ends have not been brought together, so the join is skipped and the
  // strands stay open.
  if (!wrap_around_y_axis("y", 2, 5.0)) return;
  execute_command_line("join all");
}

// Strings a letter needs: 'a' 2 .. 'k' 12; 0 for an empty step.
int strings_needed(char c) {
  if (c == '0') return 0;
  // The code of 'a' is 97, so 97 - 95 gives 2: generator 'a' crosses strings 1 and 2. Capitals
  // need the same number as their small letters.
  return std::tolower(static_cast<unsigned char>(c)) - 95;
}

// Options are gathered in locals, so a bad option returns with the stored style and closure
// unchanged. The snapshot is taken first because a successful parse replaces the knot.
void braid_command(CommandArgs& a) {
  make_undo_snapshot();
  int k = 1;
  bool tex = false;
  std::string tex_file, tex_macro;
  int strings = -1;
  char style = braid_style;
  int closed = braid_closed;
  for (; k <= a.argc && !a.words[k].empty() && a.words[k][0] == '-'; ++k) {
    const std::string& w = a.words[k];
    if (par::Debug) print_message_string("option " + w + "\n");
    if (match_option(w, "-luxo")) {
      style = 'l';
    } else if (match_option(w, "-cheapo")) {
      style = 'c';
    } else if (match_option(w, "-super")) {
      style = 's';
    } else if (match_option(w, "-lattice")) {
      style = 'r';
    } else if (match_option(w, "-closed")) {
      closed = 1;
    } else if (match_option(w, "-open")) {
      closed = 0;
    } else if (match_option(w, "-strings")) {
      // kinds and ints are read at k while words[k] is still the option itself: their index is one
      // lower than that of the word they describe.
      if (k + 1 > a.argc || a.kinds[k] != kWordInteger) {
        complain("!expecting an integer for the number of strings");
        return;
      }
      strings = a.ints[k];
      ++k;
      // The range binds only the number asked for. parse_braid_word raises it when a letter needs
      // more: `-strings 3 d` builds 5 strings.
      if (strings < 2 || strings > kMaxBraidStrings) {
        complain_with_int("!bad value of %d for number of strings", strings);
        return;
      }
    } else if (match_option(w, "-TeX") || match_option(w, "-tex")) {
      if (k + 2 > a.argc) {
        complain("!expecting a file and a macro name after -TeX");
        return;
      }
      tex = true;
      tex_file = a.words[k + 1];
      tex_macro = a.words[k + 2];
      k += 2;
    } else {
      complain_with_string("!unknown option `%s', choose from: -luxo, -cheapo, -lattice, -TeX texfile, -strings Nstrings",
                           w.c_str());
      return;
    }
  }
  // The options stay for the next braid, as the panel's buttons expect.
  braid_style = style;
  braid_closed = closed;
  // The options are already stored here, so `braid -closed` without a word prints the usage and
  // still changes the default for later braids.
  if (k > a.argc) {
    print_message("Example usages:\n");
    print_message("  braid dBac\n");
    print_message("  braid c^3aB(cd)^3\n");
    print_message("  braid -strings 7 (cb^2)^3DcA\n");
    print_message("  braid Abba rocks\n");
    return;
  }
  std::string word = a.words[k];
  // The star is the product of the braid language, so `braid Abba rocks` becomes Abba*rocks, one
  // braid stacked on the other.
  for (++k; k <= a.argc; ++k) word += "*" + a.words[k];
  if (par::Debug) print_message_string("braid word: " + word + "\n");
  if (!parse_braid_word(braid_style, strings, tex, tex_file, tex_macro, word)) return;
  if (braid_closed) close_braid();
  recolour_braid();
}

// Runs its setup once. The silent `braid a` replaces the current knot and passes the stored style
// on to the builder; the panel word is then emptied to 22 '0' steps.
void initialise_panel() {
  if (panel_initialised) return;
  const int was = par::silent;
  par::silent = 1;
  execute_command_line("braid a");
  par::silent = was;
  braid_panel_word.assign(kPanelBraidLetters, '0');
  braid_panel_length = 0;
  panel_initialised = true;
  print_message("\nBraiding initialized.\n\n");
}
}  // namespace

void reset_braid_options() {
  braid_style = 'l';
  braid_closed = 0;
}

void braid_panel_reset(int) {
  initialise_panel();
  reset_braid_options();
}

// The rebuild takes no style, so a one-letter braid is run just to store the new one; the rebuild
// then replaces that braid with the panel's word.
void braid_panel_style(int luxo) {
  initialise_panel();
  const int was = par::silent;
  par::silent = 1;
  execute_command_line(luxo ? "braid -luxo a" : "braid -cheapo a");
  par::silent = was;
  braid_panel_rebuild();
  if ((knot_drawing_mode & 0x1) && style_notes < 4) {
    ++style_notes;
    print_message("\n\n\n **** Difference between `cheapo' and `luxo' easier to see in `Beads & Sticks' mode.\n\n");
  }
}

void braid_panel_close(int) {
  initialise_panel();
  execute_command_line("warp rec 1");
  execute_command_line("join all");
}

// A press is ignored once 22 letters are in, and a delete is ignored on an empty word; the rebuild
// runs in both cases.
void braid_panel_generator(int letter) {
  initialise_panel();
  if (letter < 0) {
    if (braid_panel_length >= 1) braid_panel_word[static_cast<std::size_t>(--braid_panel_length)] = '0';
  } else if (braid_panel_length < kPanelBraidLetters) {
    braid_panel_word[static_cast<std::size_t>(braid_panel_length++)] = static_cast<char>(letter);
  }
  braid_panel_rebuild();
}

void braid_panel_sliders() {
  initialise_panel();
  braid_panel_ngens = std::clamp(braid_panel_ngens, 1, kPanelBraidLetters);
  braid_panel_nstrings = std::clamp(braid_panel_nstrings, 2, 12);
  // Here the sliders win over the word: steps beyond ngens are cut off, and letters needing too
  // many strings become empty steps. With 3 strings 'b' stays but 'c', which needs 4, turns into
  // '0'.
  braid_panel_length = std::min(braid_panel_length, braid_panel_ngens);
  for (int i = 0; i < braid_panel_length; ++i) {
    char& c = braid_panel_word[static_cast<std::size_t>(i)];
    if (strings_needed(c) > braid_panel_nstrings) c = '0';
  }
  braid_panel_rebuild();
}

// Here the word wins over the sliders: an eleventh letter raises ngens from 10 to 11, and a 'c'
// raises 3 strings to 4.
void braid_panel_rebuild() {
  initialise_panel();
  bool raised = false;
  if (braid_panel_length > braid_panel_ngens) {
    braid_panel_ngens = braid_panel_length;
    raised = true;
  }
  int needed = 0;
  for (int i = 0; i < braid_panel_length; ++i)
    needed = std::max(needed, strings_needed(braid_panel_word[static_cast<std::size_t>(i)]));
  // braid_panel_steps reads up to ngens, not up to the length, so letters left behind the length
  // would come back as crossings.
  for (int i = braid_panel_length; i < kPanelBraidLetters; ++i) braid_panel_word[static_cast<std::size_t>(i)] = '0';
  if (needed > braid_panel_nstrings) {
    braid_panel_nstrings = needed;
    raised = true;
  }
  if (raised) {
    if (braid_panel_refresh_hook) braid_panel_refresh_hook();
    request_window_redisplay(1);
  }
  if (par::verbose >= 2)
    print_message_string(format_text("panel braid %s on %d strings\n", braid_panel_steps().c_str(), braid_panel_nstrings));
  if (!build_braid_knot(braid_panel_nstrings, braid_panel_ngens, braid_panel_steps())) return;
  recolour_braid();
  centre_knot();
  request_view_redisplay();
}

// Unused steps are kept as '0', so the strands keep the slider's length: "aB" with ngens 10 gives
// aB00000000.
std::string braid_panel_steps() { return braid_panel_word.substr(0, static_cast<std::size_t>(braid_panel_ngens)); }

void register_braid_commands() {
  add_reset_hook(reset_braid_options, "braid");
  register_command("braid", braid_command);
}
