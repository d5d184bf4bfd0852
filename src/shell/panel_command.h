// The commands that drive the control panel from scripts and the Command Window (`panel`,
// `alert`, `ppp`), the panel's colour roles set, inverted and saved as a colour file, buttons
// clicked and moved by label, the widget list, and the panel memo written at exit.
#pragma once
#include <string>

extern int cpanel_memo_on;
// The memo's file in the preferences folder.
constexpr const char* kCpanelMemoFile = "cpanelMemo.sks";

// The body of `panel`: option, the three words after it, their integer values, the word
// count (the option included) and the real value of the word after the option. Does nothing
// unless the panel exists and the main loop runs.
void run_panel_command(const std::string& option, const std::string& a, const std::string& b, const std::string& c,
                       int int_a, int int_b, int int_c, int argc, double real_a);
// The program's alert: 1 (as if OK was chosen) when the ok label is "OK" and the cancel label
// is not, after reporting the message; 0 after "!ALERT: ..." otherwise.
int panel_alert(const std::string& message, const std::string& ok, const std::string& cancel);
// The memo that brings back the pages at the next start; written whole or not at all.
void write_cpanel_memo(const std::string& folder);
// The text of the memo and of the colour file, as written.
std::string cpanel_memo_text();
std::string panel_colour_file_text();
void set_panel_colour(const std::string& name, const std::string& spec);
void invert_panel_colours();
void panel_colour_save_or_invert(const std::string& word);
void move_panel_buttons(const std::string& label, const std::string& page_word);
void click_panel_button(const std::string& label, int n, bool has_label);
void update_panel_sliders(const std::string& page_word);
void list_panel_widgets();

void register_panel_commands();
