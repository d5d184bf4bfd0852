// Arranging the windows by command: `resize` moves and resizes a window by name, or the view
// to an aspect ratio. The layout scripts shipped for known screen sizes use it.
#pragma once
#include <utility>
#include <vector>

// Resizes and moves a slot's window: 1 value a W x W square, 2 values W x H, 3 values W x H
// at (X, X), 4 or more at (X, Y), the position kept when not given; a width or height below
// 1 keeps the current one. Nothing without graphics, in root mode or for a closed window.
void resize_window(int slot, int width, int height, int x, int y, int count);
// `window push` saves the view's size here, `window pop` restores the last one.
extern std::vector<std::pair<int, int>> window_size_stack;
// `vport map F O`: tile numbers are F N + O; `vport tile` remembers its last count.
extern int viewport_map_factor, viewport_map_offset, viewport_last_tiles;
// The view's cursor: 0 the usual arrow, 1 none, 2 none with text cursors in the other
// windows (shared-memory mode); apply < 1 brings back the stored mode.
void set_cursor_mode(int mode, int apply);
void register_window_commands();
