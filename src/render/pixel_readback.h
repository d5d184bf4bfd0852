// Reading pixels and depths back from the current window: what image files, textures taken
// from the view, the background image and snapshots are made of.
#pragma once
#include <cstdint>
#include <vector>

// Which buffer and layout to read.
enum class PixelBuffer { front, back };
enum class PixelLayout { rgba, rgb };

// width x height pixels of 4 bytes each from the lower-left corner of the current window,
// rows from the bottom up, no row padding (also for the rgb layout, whose fourth bytes stay 0).
// A width below 1 or not below the window's width becomes the window's width, the same for
// the height, and the final values are written back. Empty without graphics, or when the
// memory cannot be had ("can't get memory for buffer").
std::vector<std::uint8_t> read_window_pixels(int* width, int* height, PixelBuffer buffer, PixelLayout layout);
// Draws the frame of a window slot afresh through its frame drawer, ready to be read; false
// after a complaint when drawing is off, the window is not open or has no drawer. The slot's
// window is current afterwards.
bool draw_frame_for_reading(int slot);
// The frame of a window slot, drawn afresh by its frame drawer into the back buffer and read
// from there (from the front of a single-buffered window): what the window shows, whatever
// its front buffer holds. Empty after a complaint when drawing is off, the window is not
// open or has no drawer; the slot's window is current afterwards.
std::vector<std::uint8_t> read_drawn_window_pixels(int slot, int* width, int* height);
// The window depth (0 near plane .. 1 far plane) of every pixel of the current window,
// rows from the bottom up; empty without graphics or memory ("!can't get memory").
std::vector<float> read_window_depths(int width, int height);
// The size of the current window; 0 x 0 without graphics.
void current_window_size(int* width, int* height);
