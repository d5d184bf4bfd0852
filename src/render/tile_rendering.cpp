/*
 * Splits a large picture into tiles, gives each its own slice of the projection and collects its
 * pixels after drawing. The caller sets the projection and allocates the buffer, then repeats
 * begin_tile, draw, end_tile until end_tile returns false. The index current_ links the steps: it
 * selects the tile's size and projection, and end_tile moves it on.
 */
#include "render/tile_rendering.h"

#include <GL/freeglut.h>

#include <new>

#include "core/program_mode.h"
#include "render/camera.h"
#include "render/pixel_readback.h"

TileRenderer::TileRenderer(int tile_width, int tile_height, int image_width, int image_height)
    : tile_width_(tile_width),
      tile_height_(tile_height),
      image_width_(image_width),
      image_height_(image_height),
      columns_((image_width + tile_width - 1) / tile_width),
      rows_((image_height + tile_height - 1) / tile_height),
      whole_(mat_identity()) {}

bool TileRenderer::allocate_tile_buffer() {
  try {
    tile_.assign(static_cast<std::size_t>(tile_width_) * static_cast<std::size_t>(tile_height_) * 3, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int TileRenderer::current_width() const {
  const int col = column();
  return col < columns_ - 1 ? tile_width_ : image_width_ - (columns_ - 1) * tile_width_;
}

int TileRenderer::current_height() const {
  const int row = current_ / columns_;
  return row < rows_ - 1 ? tile_height_ : image_height_ - (rows_ - 1) * tile_height_;
}

Mat4 TileRenderer::tile_projection(int index) const {
  const int col = index % columns_, row = index / columns_;
  const int width = col < columns_ - 1 ? tile_width_ : image_width_ - (columns_ - 1) * tile_width_;
  const int height = row < rows_ - 1 ? tile_height_ : image_height_ - (rows_ - 1) * tile_height_;
  // The tile's rectangle in the whole picture's normalised device coordinates; rows count
  // from the top, clip space from the bottom.
  const double x0 = -1.0 + 2.0 * col * tile_width_ / image_width_;
  // For column 3 of 1000 pixels in tiles of 300, x runs from 0.8 to 1. The scale is then 2 / 0.2 =
  // 10 and the shift -1.8 / 0.2 = -9, which maps 0.8 to -1 and 1 to 1.
  const double x1 = x0 + 2.0 * width / image_width_;
  const double y1 = 1.0 - 2.0 * row * tile_height_ / image_height_;
  const double y0 = y1 - 2.0 * height / image_height_;
  Mat4 stretch = mat_identity();
  stretch[0] = 2.0 / (x1 - x0);
  stretch[5] = 2.0 / (y1 - y0);
  stretch[12] = -(x0 + x1) / (x1 - x0);
  stretch[13] = -(y0 + y1) / (y1 - y0);
  // The stretch acts after the projection and its shift is multiplied by w, so it holds for
  // perspective too; depth is unchanged.
  return mat_multiply(stretch, whole_);
}

void TileRenderer::begin_tile() {
  if (current_ < 0) {
    current_ = 0;
    // Saved before the first glViewport call below overwrites it.
    if (graphics_on) glGetIntegerv(GL_VIEWPORT, saved_viewport_);
  }
  if (graphics_on) glViewport(0, 0, current_width(), current_height());
  load_projection(tile_projection(current_));
}

bool TileRenderer::end_tile() {
  const int width = current_width(), height = current_height();
  if (graphics_on) {
    // The tile is read from the buffer it was drawn into, so with double buffering this must run
    // before any swap.
    GLboolean double_buffer = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &double_buffer);
    int w = width, h = height;
    const std::vector<std::uint8_t> rgba =
        read_window_pixels(&w, &h, double_buffer ? PixelBuffer::back : PixelBuffer::front, PixelLayout::rgba);
    // The read-back widens a request of the window's full size to itself, so w x h is the
    // tile here too.
    for (int r = 0; r < height && !rgba.empty(); ++r)
      for (int c = 0; c < width; ++c)
        for (int k = 0; k < 3; ++k)
          tile_[(static_cast<std::size_t>(r) * tile_width_ + c) * 3 + k] =
              rgba[(static_cast<std::size_t>(r) * w + c) * 4 + k];
  }
  // From here the size and column queries describe the next tile, so the caller must ask for them
  // before end_tile.
  ++current_;
  if (current_ < columns_ * rows_) return true;
  if (graphics_on) glViewport(saved_viewport_[0], saved_viewport_[1], saved_viewport_[2], saved_viewport_[3]);
  return false;
}
