// The braid constructor: `braid [options] word...` reads its option words, joins the rest
// with "*" into one braid word, builds it as open strands and, when asked, closes them round
// an axis into a link. The panel's braid block keeps a word of generator presses and rebuilds
// the braid after each one.
#pragma once
#include <string>

// The crossing style letter ('l', 'c', 's' or 'r') and whether braids are closed.
extern char braid_style;
extern int braid_closed;
void reset_braid_options();

// The panel braid: up to kPanelBraidLetters steps, '0' an empty step.
constexpr int kPanelBraidLetters = 22;
extern std::string braid_panel_word;  // always kPanelBraidLetters long
extern int braid_panel_length;
extern int braid_panel_ngens;    // steps of the panel braid (1 .. 22)
extern int braid_panel_nstrings;  // strings (2 .. 12)
// The panel asks for its sliders to be redrawn after the rebuild raised one of them.
extern void (*braid_panel_refresh_hook)();

void braid_panel_reset(int);
void braid_panel_style(int luxo);
void braid_panel_close(int);
// A generator letter, or -1 to delete the last step.
void braid_panel_generator(int letter);
void braid_panel_sliders();
void braid_panel_rebuild();
// The panel word with its steps (for tests and the page's display).
std::string braid_panel_steps();

void register_braid_commands();
