/*
 * Copies colours and depths of a window out of GL into vectors, after drawing the frame anew where
 * the caller needs a fresh one. read_window_pixels and read_window_depths work on whichever window
 * is current, while read_drawn_window_pixels first has draw_frame_for_reading make a slot's window
 * current and fill the buffer that is then read. That order matters, because buffer settings and
 * sizes are asked of the current window.
 */
#include "render/pixel_readback.h"

#include <GL/freeglut.h>

#include <new>

#include "core/complain.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/window_table.h"

void current_window_size(int* width, int* height) {
  *width = *height = 0;
  if (!graphics_on) return;
  *width = glutGet(GLUT_WINDOW_WIDTH);
  *height = glutGet(GLUT_WINDOW_HEIGHT);
}

std::vector<std::uint8_t> read_window_pixels(int* width, int* height, PixelBuffer buffer, PixelLayout layout) {
  std::vector<std::uint8_t> pixels;
  if (!graphics_on) return pixels;
  int ww = 0, wh = 0;
  current_window_size(&ww, &wh);
  // In a window 800 wide, a width of 0 or 900 becomes 800 and 300 stays 300.
  if (*width < 1 || *width >= ww) *width = ww;
  if (*height < 1 || *height >= wh) *height = wh;
  if (*width < 1 || *height < 1) return pixels;
  try {
    // The zero fill is what leaves the fourth bytes at 0 in the rgb layout.
    pixels.assign(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 4, 0);
  } catch (const std::bad_alloc&) {
    complain("can't get memory for buffer");
    return pixels;
  }
  glFinish();
  // Rows of three-byte pixels need this: at GL's default alignment of 4 a row of 5 pixels takes 16
  // bytes instead of 15, and the read would run past the end of rgb.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(buffer == PixelBuffer::front ? GL_FRONT : GL_BACK);
  if (layout == PixelLayout::rgba) {
    glReadPixels(0, 0, *width, *height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  } else {
    // Three bytes a pixel from GL, spread to four so that every caller sees one layout.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 3);
    glReadPixels(0, 0, *width, *height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    for (std::size_t i = 0; i < rgb.size() / 3; ++i)
      for (int k = 0; k < 3; ++k) pixels[4 * i + static_cast<std::size_t>(k)] = rgb[3 * i + static_cast<std::size_t>(k)];
  }
  return pixels;
}

bool draw_frame_for_reading(int slot) {
  if (!par::Drawing) {
    complain("!drawing is off (Drawing = 0): there is no frame to read");
    return false;
  }
  // The range is tested first, since slot indexes window_frame_drawers in the last part of the
  // condition.
  if (slot < 0 || slot >= kWindowSlots || !window_frame_drawers[static_cast<std::size_t>(slot)]) {
    complain("!this window has no frame that can be read");
    return false;
  }
  if (!make_window_current(slot)) {
    complain("!the window's frame could not be drawn");
    return false;
  }
  // A double-buffered window that draws into its front (`sbuffer`) still gets the frame to be
  // read in its back buffer: its front is never read, and what it shows stays as it is.
  GLboolean double_buffered = GL_FALSE;
  // Asked after the window is made current, because both values belong to the current context.
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
  GLint draw_buffer = GL_BACK;
  glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
  if (double_buffered && draw_buffer != GL_BACK) glDrawBuffer(GL_BACK);
  const bool drawn = window_frame_drawers[static_cast<std::size_t>(slot)]();
  // Put back before the result is looked at, so a failed drawing leaves the window's draw buffer
  // as it was too.
  if (double_buffered && draw_buffer != GL_BACK) glDrawBuffer(static_cast<GLenum>(draw_buffer));
  if (!drawn) {
    complain("!the window's frame could not be drawn");
    return false;
  }
  return true;
}

std::vector<std::uint8_t> read_drawn_window_pixels(int slot, int* width, int* height) {
  if (!draw_frame_for_reading(slot)) return {};
  GLboolean double_buffered = GL_FALSE;
  glGetBooleanv(GL_DOUBLEBUFFER, &double_buffered);
  *width = *height = 0;
  // The zero sizes set above ask for the whole window. No buffer swap may come between the drawing
  // and this read, as the back buffer is undefined after a swap.
  return read_window_pixels(width, height, double_buffered ? PixelBuffer::back : PixelBuffer::front,
                            PixelLayout::rgba);
}

// The size is taken as given, not fitted to the window as in read_window_pixels.
std::vector<float> read_window_depths(int width, int height) {
  std::vector<float> depths;
  if (!graphics_on || width < 1 || height < 1) return depths;
  try {
    depths.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0.0f);
  } catch (const std::bad_alloc&) {
    complain("!can't get memory");
    return depths;
  }
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
  return depths;
}
