// The camera and the hand tracker: this build has neither, but the command language, the
// menus, the scripting binding and the built-in tests name their entry points, so they exist
// and say that they do nothing.
#pragma once

struct FingertipPosition {
  double x = 0, y = 0, z = 0;
};

void SK_video_open();
void SK_video_close();
void SK_video_grabframe();
// 0: the menus hide the hand-tracker entries.
int is_leap_available();
// The fingertips of a hand (0 or 1) written into out (room for five); how many: always 0 here.
int get_leap_fingertips(int hand, FingertipPosition* out);
// The built-in test "mdspan" calls it: the language feature it would try is not used here.
void mdspan_test_stub();

void register_video_commands();
void register_leap_commands();
