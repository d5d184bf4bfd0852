// The help window: help files (one per command under "help/"), scripts with their help between
// markers and Lua files with a help block, shown in a window of their own that the user drags
// to scroll and closes with its own button.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

extern std::vector<std::string> help_lines;
extern int help_window_id;
extern int help_handoff;
extern int whats_new_mode;
extern std::string cpanel_help_file;

// The visible lines of a help text read from `in` (Lua rules when is_lua), each cut at its
// first byte outside 32..127, and the widest in pixels of the 9 by 15 font.
struct HelpText {
  std::vector<std::string> lines;
  int widest = 0;
};
HelpText read_help_text(std::FILE* in, bool is_lua);
// The window's size for n lines whose widest is v pixels, on a screen of sw by sh pixels, with
// the close label `label_width` pixels wide.
struct HelpWindowSize {
  int width = 0, height = 0;
};
HelpWindowSize help_window_size(int n, int v, int label_width, int sw, int sh);

// "help/NAME.txt" in the window, or the complaint that there is none.
void show_command_help_file(const std::string& name);
// The control panel's Help button: the page's help file as cpanel_help.sks chooses it.
void show_cpanel_help();
// False when the file cannot be opened; the window opens when the text has a visible line.
bool show_help_file(const std::string& path);
void close_help_window();

void run_help_command(const std::string& w1, const std::string& w2, const std::string& w3, const std::string& w4,
                      int argc);
void register_help_commands();
