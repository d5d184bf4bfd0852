// Text over the view in window coordinates: the monitor line of read-outs near the lower-left
// corner (energy, ACN and writhe, radius of gyration, edge-length ratios, frames and iterations
// per second, Euler angles, two free text lines), each shown by its bit of special_mode, and
// the twenty numbered screen strings of `string` and `nstring`, optionally boxed as buttons.
#pragma once
#include <string>

#include "core/vectors.h"

struct ScreenString {
  std::string text;     // at most 198 characters
  std::string command;  // of a boxed string, at most 39 characters
  Vec3 position;        // where the text starts, in the camera frame
  int group = 0;        // 0 for `string`, 1 for `nstring`
  int font = 0;
  int visible = 0;
  int boxed = 0;
  int state = 0;  // 0 normal, 1 under the pointer, 2 pressed on it, 3 pressed elsewhere
  Vec3 box_points[4];
  int box_corners[4][2] = {};  // window pixels: (x0, y0), (x1, y0), (x1, y1), (x0, y1)
};
constexpr int kScreenStringSlots = 20;
extern ScreenString screen_strings[kScreenStringSlots];
extern int screen_strings_boxed;
extern char screen_string_blank_char;

// The monitor pass of one frame, after the model transform is popped; pops the lighting
// attributes when the special displays of the same frame pushed them.
void draw_monitor_overlay(bool lighting_pushed);
// 0 clears both free text lines, 1 and 2 set one of them.
void set_monitor_text(int which, const char* text);
void set_screen_string(int group, int slot, const Vec3& position, int font, const std::string& text_a,
                       const std::string& text_b, int operation);
void clear_screen_strings();
// x, y in GLUT coordinates of the view (y from the top); null when no boxed string is there.
ScreenString* find_screen_string_at(int x, int y);
void draw_screen_strings_in_group(int group);
// A window coordinate from l, c, r (alignment 1, 2, 3), m (the middle), + and - (from the low
// or high edge) and a number.
int parse_window_coordinate(const std::string& spec, int size, int* alignment);

void register_screen_string_commands();
