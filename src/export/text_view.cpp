#include "export/text_view.h"

#include <climits>

#include "command/lua_command.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "export/tiled_images.h"
#include "render/window_table.h"

std::string lximgout_converter = "not set";

namespace {
// The square of link coordinates that the grid shows, on both axes.
constexpr double kHalfSide = 10.22, kSide = 20.44;
}  // namespace

std::string ascii_picture(int width, int height) {
  if (bead_count < 3) return {};
  // The product is taken in 64 bits: two huge factors must not wrap into a small grid.
  if (width < 10 || height < 10 || static_cast<long long>(width) * height >= 3334) {
    complain("!bad values");
    return {};
  }
  std::string grid(static_cast<std::size_t>(width + 1) * static_cast<std::size_t>(height), ' ');
  for (int r = 0; r < height; ++r) grid[static_cast<std::size_t>(r) * (width + 1) + width] = '\n';
  for (int b = 0; b < bead_count; ++b) {
    const Vec3& p = bead_positions[b];
    // Truncation toward zero: a bead just above the square still lands in row 0.
    const double row = (kHalfSide - p.y) * height / kSide, column = (p.x + kHalfSide) * width / kSide;
    if (!(row > -1.0 && row < height && column > -1.0 && column < width)) continue;
    grid[static_cast<std::size_t>(static_cast<int>(row)) * (width + 1) + static_cast<std::size_t>(static_cast<int>(column))] = '.';
  }
  return grid;
}

void ascii_view(int width, int height, int argc) {
  if (bead_count < 3) return;
  if (argc == 0) {
    width = 50;
    height = 22;
  } else if (argc == 1) {
    height = static_cast<int>(11LL * width / 25);
  }
  const std::string grid = ascii_picture(width, height);
  std::size_t start = 0;
  while (start < grid.size()) {
    const std::size_t end = grid.find('\n', start);
    print_message(grid.substr(start, end + 1 - start));
    start = end + 1;
  }
}

namespace {
void ascii_command(CommandArgs& a) {
  int size = 0;
  for (int k = 0; k < a.argc && k < 2; ++k)
    if (!integer_argument(a, k, INT_MIN, INT_MAX, k == 0 ? "a width in characters" : "a height in lines", &size)) return;
  if (!no_more_arguments(a, 2, "ascii [W [H]]")) return;
  ascii_view(a.ints[0], a.ints[1], a.argc);
}

void lximgout_command(CommandArgs& a) {
  if (a.argc >= 1 && a.words[1] == "-path") {
    if (a.argc == 2)
      lximgout_converter = a.words[2];
    else if (a.argc == 1)
      print_message_string(lximgout_converter + "\n");
    else
      print_message("Usage:\n  lximgout -path /path/to/convert\n");
    return;
  }
  int count = 0;
  if ((a.argc >= 2 && !integer_argument(a, 1, 1, INT_MAX, "a number of tiles", &count)) ||
      (a.argc >= 3 && !integer_argument(a, 2, 1, INT_MAX, "an image height", &count)) ||
      !no_more_arguments(a, 3, "lximgout [FILE [TILES [HEIGHT]]] | -path [CONVERTER]"))
    return;
  std::string file = a.argc >= 1 ? a.words[1] : "knot.png";
  ensure_extension(".png", file);
  const int tiles = a.argc >= 2 ? a.ints[1] : 5;
  int height = a.ints[2];
  if (a.argc < 3) {
    int width = 0;
    view_window_size(&width, &height);
  }
  if (file_writes_refused(file)) return;
  // The tiles and the converted picture are made in the run's private scratch folder, under
  // names of our own; the picture then reaches its place through the one writer.
  const std::string scratch = make_temporary_file_name();
  if (!in_scratch_directory(scratch)) return;
  const TemporaryFilesGuard cleanup{scratch};
  const std::string tile_file = scratch + ".ppm", converted = scratch + ".png";
  // Set through the Lua API, not as Lua source: quotes, ";" and "%" in a name arrive unchanged.
  // Our converter is found where our other helpers are, beside the program among them.
  const std::string own_converter = find_on_execute_list("SK-ppm2png");
  const std::pair<const char*, std::string> globals[] = {{"convertPath", lximgout_converter},
                                                         {"ownConverterPath", own_converter},
                                                         {"luxoFilename", file},
                                                         {"luxoNumTiles", std::to_string(tiles)},
                                                         {"luxoImageHeight", std::to_string(height)},
                                                         {"luxoTileFile", tile_file},
                                                         {"luxoOutputFile", converted}};
  for (const auto& [name, value] : globals)
    if (!set_default_vm_string_global(name, value)) {
      complain("!no Lua VM");
      return;
    }
  if (tiles >= 1 && height >= 1) write_tiled_image(tile_file, tiles, 0, 0, 0, 2);
  run_lua_file_in_default_vm(resource_directory + "/Lua/SK-lximgout.lua");
  std::FILE* made = open_regular_file(converted);
  if (!made) return;
  std::fclose(made);
  if (copy_file_into_place(converted, file))
    print_message_string(format_text("PNG image written to file `%s'\n", file.c_str()));
}
}  // namespace

void register_text_view_commands() {
  register_command("ascii", ascii_command);
  register_command("lximgout", lximgout_command);
}
