// Rendering a picture larger than the window tile by tile: each tile is drawn with its own
// viewport and its own part of the whole picture's projection, and read back. Tiles go row by
// row from the top of the picture, left to right within a row; the viewport found at the first
// tile is put back after the last.
#pragma once
#include <cstdint>
#include <vector>

#include "core/view_math.h"

class TileRenderer {
 public:
  // Tiles of tile_width x tile_height pixels covering an image of image_width x image_height
  // (the last column and row may be narrower).
  TileRenderer(int tile_width, int tile_height, int image_width, int image_height);
  // The projection of the whole picture (any perspective, orthographic or frustum matrix).
  void set_projection(const Mat4& whole) { whole_ = whole; }
  // The projection of tile `index` (counted from the top-left tile): the part of the whole
  // picture's clip space that the tile covers, stretched over the tile.
  Mat4 tile_projection(int index) const;
  // Sets the viewport to the next tile's size and loads its projection.
  void begin_tile();
  // Reads the finished tile (rows from its bottom, 3 bytes a pixel, tile_width x 3 bytes a
  // row) into the tile buffer; true while tiles remain. After the last tile the viewport is
  // put back and the answer is false.
  bool end_tile();
  int column() const { return current_ % columns_; }
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  int current_width() const;
  int current_height() const;
  const std::vector<std::uint8_t>& tile_buffer() const { return tile_; }
  // The buffer is sized here; false when the memory cannot be had.
  bool allocate_tile_buffer();

 private:
  int tile_width_, tile_height_, image_width_, image_height_;
  int columns_, rows_;
  int current_ = -1;
  int saved_viewport_[4] = {0, 0, 0, 0};
  Mat4 whole_;
  std::vector<std::uint8_t> tile_;
};
