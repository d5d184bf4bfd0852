// Opening the program's windows (the view, the Command Window and the root window of root
// mode), their reshape callbacks, and the geometry kept in the window table.
#pragma once

void open_view_window(int unused);
void open_other_windows();
void open_command_window();
void reshape_view_window(int width, int height);
void reshape_root_window(int width, int height);
void reshape_command_window(int width, int height);
void record_window_geometry();
// The window system's timer: fn(value) once, after ms milliseconds.
void start_window_timer(unsigned ms, void (*fn)(int), int value);
