// Short animations inside one command: views stored as numbered key frames and tweened, or
// a named parameter driven from a start to a stop value, drawing a frame after each change.
#pragma once
#include <optional>
#include <string>
#include <vector>

struct KeyFrame {
  double row0[3] = {0, 0, 0}, row1[3] = {0, 0, 0};
  double translation[3] = {0, 0, 0};
  double vscale = 0, cyl_rad = 0;
  bool set = false;
};
constexpr int kKeyFrameCount = 108;
extern std::vector<KeyFrame> key_frames;  // empty until the first store
extern bool animation_real_time;
extern double animation_time_step;
extern std::optional<std::string> animation_command;
extern double animation_tmax;
extern int animation_running;

// The value at fraction f of a linear or logarithmic sweep (sign applied).
double sweep_value(bool logarithmic, double sign, double start, double range, double f);
// The fractions a tween of `seconds` visits with a step of `step` seconds (not in real time).
std::vector<double> tween_fractions(double seconds, double step);

void store_key_frame(int n);
void tween_key_frames(int a, int b, double seconds);
void register_animate_commands();
