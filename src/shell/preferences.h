// The user's preferences folder at start-up and exit, and the small commands registered with
// it: `www` (a page or a file through the desktop's opener), `require` (a script's
// preconditions), `guipref`, `hostname`, `pid` and `age`.
#pragma once
#include <string>

#include "core/command_args.h"
#include "construct/select.h"

// The preferences folder with every blank, "#" and "%" written as "#" and two hexadecimal
// digits, so that it stays one word of a command line.
extern std::string preferences_folder_escaped;
extern int preferences_trace;
extern int cpanel_memo_loaded;
// GUI preferences kept in guipref.sks.
extern int zoo_show_labels, zoo_clip_cells;
extern int edit_switch_draw_mode;  // edit_show_flags lives with the picking (construct/select.h)
extern int www_warning_off;

// The window-layout memo of this build and screen ("winlayout_SUFFIX_WxH.sks").
std::string startup_layout_name();
// At start-up, after the home and before the resource files: pref.sks (at once without
// graphics, as a timed function with them) and, with graphics, the memo scripts.
void load_startup_preferences();
// At the orderly exit with graphics: rewrites guipref.sks in the preferences folder.
void write_guipref_file();
void set_gui_preference(const CommandArgs& args);
void open_www_target(const std::string& first, const std::string& second, int argc);
// 1 when every condition is met; the ifnot command runs otherwise.
int check_requirements(const CommandArgs& args);
void register_preference_commands();
