// Frame loops: `frame` runs one command line for every frame number of a range, the number
// filling the line's '%' conversions, between optional begin and end command lines.
#pragma once
#include <string>
#include <vector>

struct FrameSettings {
  std::string abort_file = "abort-frame";  // "-" means none
  std::string command = "-";               // "-" means none, also for begin and end
  std::string begin_command = "-";
  std::string end_command = "-";
  bool verbose = false;
  int percent_count = 0;  // counted when a run starts
};

// The top record is the current settings; never empty once frame has been used.
extern std::vector<FrameSettings> frame_stack;
extern bool frame_loop_running;
extern int current_frame;

void run_frames(int start, int end, int step);
void push_frame_settings();
void pop_frame_settings();
void reset_frames();
void list_frame_settings();
void print_frame_settings(const FrameSettings& record);

void register_frame_commands();
