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
// The side of the square view inside a root window of the given width; the panel takes the
// rest of the root window's width beside it.
int root_subwindow_side(int root_width);
// The window system's timer: fn(value) once, after ms milliseconds.
// The window options of `demo`: the panel leaves the view, console output goes to the record
// file only, the Command Window and the panel are marked off, then both windows are destroyed
// (or iconified) when open, and the view is made current.
void close_windows_for_exhibit(bool iconify);
void start_window_timer(unsigned ms, void (*fn)(int), int value);
