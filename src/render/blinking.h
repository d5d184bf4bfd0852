// Blinking: a list of knot files or command lines shown in turn on a timer, each drawn at
// once, up, down or back and forth.
#pragma once
#include <string>
#include <vector>

extern std::vector<std::string> blinkers;  // the table; its size is max_blinkers
extern int max_blinkers;
extern int blink_count;
extern int blink_next;
extern int blink_stop_after;  // 0 never; else blinking ends after showing index - 1
extern int blink_mode;        // 0 up, 1 down, 2 up and down
extern bool blink_reversed;
extern double blink_interval;
extern bool blink_active;

// A word without blanks and without ";" names a knot file to load; anything else is a line.
std::string blinker_line(const std::string& word);
// The index after `index` in a list of `count` in the given mode (reversed may change).
int next_blink_index(int index, int count, int mode, bool* reversed);
void reset_blinking();
void register_blink_commands();
