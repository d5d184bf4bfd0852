#include "export/tiled_images.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "command/command_files.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "export/image_encoders.h"
#include "export/image_files.h"
#include "knotio/knot_bytes.h"
#include "render/camera.h"
#include "render/colour_modes.h"
#include "render/tile_rendering.h"
#include "render/view_display.h"
#include "render/window_table.h"

int max_tiled_dimension = 10000;
int tile_file_format = kImagePpm;

namespace {
// Whatever way the tiling ends, the text overlay and line widths return to normal and the
// projection of the view is the one it had.
struct TilingState {
  Mat4 saved_projection = projection_matrix;
  bool projection_changed = false;
  TilingState() { image_output_busy = 1; }
  ~TilingState() {
    image_output_busy = 0;
    line_width_factor = 1.0;
    if (projection_changed) load_projection(saved_projection);
  }
};

// One tile of the scene: the view's own frame (scene, decorations and overlays that the view
// draws), so that a 1 x 1 tiling is the window's picture.
void draw_tile_scene() { draw_view_frame(); }

const char* projection_word() {
  switch (projection_kind) {
    case 0: return "perspective";
    case 1: return "orthographic";
    default: return "frustum";
  }
}
}  // namespace

void write_tiled_image(const std::string& word, int nx, int ny, int tw, int th, int argc) {
  if (argc == 2 && word == "maxdimen") {
    if (nx < 1 || nx > kMaxTiledDimensionCap)
      return complain_with_two("!the maximum image dimension must be from %lld to %lld", 1, kMaxTiledDimensionCap);
    max_tiled_dimension = nx;
    print_message_string(format_text("maximum image dimension set to %d\n", max_tiled_dimension));
    return;
  }
  if (!graphics_on) {
    complain("!tiled image output needs graphics (it reads the picture back from the view)");
    return;
  }
  if (!make_view_current()) {
    complain("!the View window is not open");
    return;
  }
  std::string name = argc >= 1 ? word : "knot", script;
  if (!name.empty() && name[0] == '<') {
    script = name.substr(1) + ".sks";
    name = name.substr(1);
  }
  int window_width = 0, window_height = 0;
  view_window_size(&window_width, &window_height);
  TilingState state;
  if (argc < 2) nx = 2;
  if (argc < 3) ny = nx;
  if (argc < 4) tw = window_width;
  if (argc < 5) th = window_height;
  if (nx < 1 || ny < 1 || tw < 1 || th < 1) {
    complain("!bad values for one or more parameters");
    return;
  }
  // 64 bits: the products of four ints must not wrap past the limit.
  const long long wide = static_cast<long long>(nx) * tw, high = static_cast<long long>(ny) * th;
  if (wide > max_tiled_dimension || high > max_tiled_dimension) {
    const long long larger = std::max(wide, high);
    complain(format_text("!final image size exceeds maximum of %d pixels.  Enter the command `imtile maxdimen %lld' "
                         "and retry.",
                         max_tiled_dimension, larger));
    return;
  }
  const int width = static_cast<int>(wide), height = static_cast<int>(high);
  line_width_factor = std::min(nx, ny);
  if (ends_with_ignore_case(".raw", name))
    tile_file_format = kImageRaw;
  else if (ends_with_ignore_case(".ppm", name))
    tile_file_format = kImagePpm;
  else
    ensure_extension(image_format_extension(tile_file_format), name);
  if (tw > window_width || th > window_height) {
    complain("!Tile dimensions should not exceed viewport dimensions.");
    return;
  }
  print_message_string(format_text("Rendering a tiled image with %d tiles (%dx%d) of size %dx%d pixels (%dx%d pixels "
                                   "total size), projection is %s.\n\t",
                                   nx * ny, nx, ny, tw, th, width, height, projection_word()));
  TileRenderer tiles(tw, th, width, height);
  if (!tiles.allocate_tile_buffer()) {
    complain("!malloc of tile buffer failed!");
    return;
  }
  std::vector<std::uint8_t> row_buffer;
  try {
    row_buffer.assign(static_cast<std::size_t>(th) * static_cast<std::size_t>(width) * 3, 0);
  } catch (const std::bad_alloc&) {
    complain("!malloc of tile row buffer failed!");
    return;
  }
  tiles.set_projection(state.saved_projection);
  // The file replaces its target only once every tile is in: a tiling that stops half-way
  // leaves no picture whose header promises more rows than it has.
  AtomicOutput out;
  if (!out.open(name)) return;
  bool written = true;
  if (tile_file_format == kImagePpm) {
    const std::string header = format_text("P6\n# PPM file created by Skeinora\n%d %d\n255\n", width, height);
    written = write_bytes(out.file(), header.data(), header.size());
  }
  state.projection_changed = true;
  for (int t = 0;; ++t) {
    pick_matrices_stale = 1;
    tiles.begin_tile();
    const int col = tiles.column(), tile_width = tiles.current_width(), tile_height = tiles.current_height();
    if (script.empty()) {
      draw_tile_scene();
    } else {
      // The script sets up what the tile shows (the view, colours, the link); the frame is
      // drawn from what it leaves.
      read_command_file(script);
      // A script that asks the input to stop (quit, stop) ends the tiling; the request stays
      // for the line that started it.
      if (!executor_continue || !program_running || !script_input_enabled) {
        out.abandon();
        complain("!the tiling was stopped by its script: no image written");
        return;
      }
      load_projection(tiles.tile_projection(t));
      draw_tile_scene();
    }
    const bool more = tiles.end_tile();
    print_message_string(format_text("%d \t", t));
    const std::vector<std::uint8_t>& tile = tiles.tile_buffer();
    for (int r = 0; r < tile_height; ++r)
      std::copy_n(tile.begin() + static_cast<std::ptrdiff_t>(r) * tw * 3, static_cast<std::ptrdiff_t>(tile_width) * 3,
                  row_buffer.begin() + (static_cast<std::ptrdiff_t>(r) * width + static_cast<std::ptrdiff_t>(col) * tw) * 3);
    if (col == tiles.columns() - 1)
      for (int r = tile_height - 1; r >= 0 && written; --r)
        written = write_bytes(out.file(), row_buffer.data() + static_cast<std::size_t>(r) * width * 3,
                              static_cast<std::size_t>(width) * 3);
    if (!more) break;
  }
  if (!written) {
    out.abandon();
    complain_with_string("!error writing file `%s'", name.c_str());
    return;
  }
  if (!out.commit()) return;
  print_message_string(format_text("\n%s image written to file `%s', size %dx%d pixels.\n",
                                   tile_file_format == kImageRaw ? "RAW" : "PPM", name.c_str(), width, height));
  redisplay_window(0);
}

namespace {
void imtile_command(CommandArgs& a) {
  int count = 0;
  for (int k = 1; k < a.argc && k <= 4; ++k)
    if (!integer_argument(a, k, INT_MIN, INT_MAX, k <= 2 ? "a number of tiles" : "a tile size", &count)) return;
  if (!no_more_arguments(a, a.argc >= 1 && a.words[1] == "maxdimen" ? 2 : 5,
                         "imtile [FILE [NX [NY [WIDTH [HEIGHT]]]]] | maxdimen N"))
    return;
  write_tiled_image(a.words[1], a.ints[1], a.ints[2], a.ints[3], a.ints[4], a.argc);
}
}  // namespace

void register_tiled_image_commands() { register_command("imtile", imtile_command); }
