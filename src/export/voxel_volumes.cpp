/*
 * Turns the link into n x n x n volumes, written as headerless slices of one byte per voxel in
 * files named 1 to n. One path draws the edges as chains of cubes into a grid held whole in
 * memory; the other sums the beads' potential at each grid point and holds a single slice at a
 * time. Both use the same file names, so a later run of either replaces the slices of an earlier
 * one. A separate projection flattens a grid into its first plane.
 */
#include "export/voxel_volumes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/utility_helpers.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "physics/relaxation_step.h"

namespace {
// A file written whole or not at all; false after the opener's or the writer's complaint.
bool write_bytes(const std::string& name, const std::uint8_t* data, std::size_t size) {
  AtomicOutput out;
  if (!out.open(name)) return false;
  std::fwrite(data, 1, size, out.file());
  return out.commit();
}

bool grid_size_ok(int n) {
  if (n >= kVoxelGridMin && n <= kVoxelGridMax) return true;
  complain_with_two("!The grid size must be from %lld to %lld.", kVoxelGridMin, kVoxelGridMax);
  return false;
}
}  // namespace

void rasterise_knot_into_grid(std::vector<std::uint8_t>& grid, int n, int samples, int radius, std::uint8_t value,
                              double scale) {
  if (component_count == 0 || samples < 1 || n < 1) return;
  const int h = n / 2;
  // Voxel centres stay off the outer cells: n = 40 gives 2 to 37. The outer max keeps lo <= hi on
  // tiny grids, which std::clamp requires; n = 2 gives 1 and 1. A point beyond the range is
  // pressed onto its border, not dropped.
  const int lo = std::min(2, n - 1), hi = std::max(n - 3, lo);
  auto cell = [&](double coordinate) { return std::clamp(round_to_int(coordinate) + h, lo, hi); };
  bool have_previous = false;
  int previous[3] = {0, 0, 0};
  for_each_edge([&](int i, int) {
    const Vec3& a = bead_positions[i];
    const Vec3& b = bead_positions[bead_next[i]];
    const Vec3 p{scale * a.x, scale * a.y, scale * a.z};
    const Vec3 d{scale * b.x - p.x, scale * b.y - p.y, scale * b.z - p.z};
    for (int m = 0; m < samples; ++m) {
      // t stays below 1 because the bead at the far end is the first sample of the edge that
      // follows. Four samples fall at 0, 0.25, 0.5 and 0.75.
      const double t = static_cast<double>(m) / samples;
      const int v[3] = {cell(p.x + t * d.x), cell(p.y + t * d.y), cell(p.z + t * d.z)};
      // Consecutive samples in one voxel would fill the same cube again. Carrying the previous
      // voxel over from edge to edge is harmless, since the same voxel gives the same cube and
      // value.
      if (have_previous && std::equal(v, v + 3, previous)) continue;
      have_previous = true;
      std::copy(v, v + 3, previous);
      // The cube around the voxel, clipped to the grid.
      int from[3], to[3];
      for (int k = 0; k < 3; ++k) {
        from[k] = std::max(v[k] - radius, 0);
        to[k] = std::min(v[k] + radius, n - 1);
      }
      for (int z = from[2]; z <= to[2]; ++z)
        for (int y = from[1]; y <= to[1]; ++y)
          for (int x = from[0]; x <= to[0]; ++x)
            grid[(static_cast<std::size_t>(z) * n + y) * n + x] = value;
    }
  });
}

void project_voxel_grid(std::vector<std::uint8_t>& grid, int n, double scale) {
  const std::size_t plane = static_cast<std::size_t>(n) * n;
  for (std::size_t xy = 0; xy < plane; ++xy) {
    long sum = 0;
    for (int z = 0; z < n; ++z) sum += static_cast<std::int8_t>(grid[z * plane + xy]);
    // The result may overwrite plane 0 because this column has already been summed and no later
    // column reads the cell; the other planes keep their contents. Forty voxels of 10 with scale 2
    // give 400 * 2 / 40 = 20.
    grid[xy] = static_cast<std::uint8_t>(std::clamp(round_to_int(sum * scale / n), 0, 255));
  }
}

void write_voxel_slices(int n, int samples, int radius) {
  if (!grid_size_ok(n)) return;
  if (samples > kVoxelSamplesMax)
    return complain_with_int("!At most %lld samples per edge.", kVoxelSamplesMax);
  const std::size_t plane = static_cast<std::size_t>(n) * n;
  std::vector<std::uint8_t> grid;
  try {
    // The whole grid is needed at once, since edges come in link order and any of them can cross
    // many slices.
    grid.assign(plane * n, 0);
  } catch (const std::bad_alloc&) {
    return complain("Can't get memory!");
  }
  // The origin lands on voxel n / 2. For n = 40 the scale is 3 voxels per unit, so coordinates -5
  // and 5 fall on voxels 5 and 35.
  rasterise_knot_into_grid(grid, n, samples, radius, 255, (n - 10) / 10.0);
  const std::string dimensions = format_text("%d %d %d\n", n, n, n);
  if (!write_bytes("mydim", reinterpret_cast<const std::uint8_t*>(dimensions.data()), dimensions.size())) return;
  for (int k = 1; k <= n; ++k) {
    print_message_string(format_text("Writing file `%d'.\n", k));
    // File k holds the plane z = k - 1. A failed write ends the run, and the slices already
    // written stay.
    if (!write_bytes(format_text("%d", k), grid.data() + (k - 1) * plane, plane)) return;
  }
}

double write_potential_slices(int n, const std::string& option, int argc, double scale) {
  if (n == 0) {
    complain("Zero size.");
    return 0;
  }
  if (!grid_size_ok(n)) return 0;
  update_force_constants();
  // The grid is laid around the centre of the bounding box; the link stays where it is.
  Vec3 max, min;
  knot_bounding_box(max, min);
  const Vec3 centre{(max.x + min.x) / 2, (max.y + min.y) / 2, (max.z + min.z) / 2};
  // The largest half-extent serves all three axes, so the voxels are cubes and the link keeps its
  // proportions. A box of 8 x 6 x 2 with n = 40 gives half = 4 and steps of 0.2 from -4 to 3.8.
  const double half = std::max({(max.x - min.x) / 2, (max.y - min.y) / 2, (max.z - min.z) / 2});
  const double start = -half, increment = 2 * half / n;
  bool write = true;
  if (argc >= 3 && match_option(option, "check")) {
    print_message("Checking for correct scale.\n");
    write = false;
  } else if (argc >= 3 && match_option(option, "scale")) {
    print_message("Using auto scale. \n");
    // A complete pass that writes nothing comes first and returns the scale, replacing the
    // caller's. The literal 3 is needed because the option is looked at only when argc is at least
    // 3. The potentials are therefore computed twice.
    scale = write_potential_slices(n, "check", 3, scale);
    print_message_string(format_text("Found scale of %g\n", scale));
  }
  print_message_string(format_text("Start = %g, Increment = %g\n", start, increment));
  const std::size_t plane = static_cast<std::size_t>(n) * n;
  std::vector<std::uint8_t> slice(write ? plane : 0);
  double largest = 0;
  for (int k = 0; k < n; ++k) {
    print_message_string(format_text("*%d", k));
    const double z = centre.z + start + k * increment;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const Vec3 point{centre.x + start + i * increment, centre.y + start + j * increment, z};
        double potential = 0;
        for (int b = 0; b < bead_count; ++b) potential += elec_potential_between(point, bead_positions[b]);
        largest = std::max(largest, potential);
        if (!write) continue;
        // A strong potential stays bright instead of wrapping round to a dark voxel.
        const double v = scale * potential;
        // In these slices y (j) runs fastest, whereas the rasterised grid has x fastest. The
        // fraction is cut off, and a negative or NaN value becomes 0 before the conversion to a
        // byte.
        slice[static_cast<std::size_t>(i) * n + j] = static_cast<std::uint8_t>(v >= 255 ? 255 : v > 0 ? v : 0);
      }
    if (write && !write_bytes(format_text("%d", k + 1), slice.data(), plane)) return 1.0;
  }
  print_message_string(format_text("*\n\nDone.\n\nMaximum potential is %g", largest));
  double result = 0;
  // Without a positive potential there is nothing to scale by, so the result stays 0. A maximum of
  // 5.1 gives 50, which brings the strongest point to about 255.
  if (largest != 0) {
    result = 255 / largest;
    print_message_string(format_text(": Use scale of %g", result));
  }
  print_message("\n\n");
  return result;
}

namespace {
void voxel_command(CommandArgs& a) {
  int whole = 0;
  if (!integer_argument(a, 0, INT_MIN, INT_MAX, "a grid size", &whole)) return;
  for (int k = 1; k < a.argc && k <= 2; ++k)
    if (!integer_argument(a, k, 0, INT_MAX, k == 1 ? "a number of samples per edge" : "a radius in voxels", &whole))
      return;
  if (!no_more_arguments(a, 3, "voxel N [SAMPLES [RADIUS]]")) return;
  write_voxel_slices(a.ints[0], a.ints[1], a.ints[2]);
}
void ovoxel_command(CommandArgs& a) {
  static const char* const forms = "ovoxel [N [SCALE [check|scale]]]";
  int whole = 0;
  double real = 0;
  if ((a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a grid size", &whole)) ||
      (a.argc >= 2 && !real_argument(a, 1, "a scale", &real)) || !no_more_arguments(a, 3, forms))
    return;
  // Unknown words are refused here because write_potential_slices would ignore them and write with
  // the given scale. The third argument is words[3], while the second one's number is doubles[1]:
  // words counts one higher.
  if (a.argc >= 3 && !match_option(a.words[3], "check") && !match_option(a.words[3], "scale")) {
    unknown_option(a, 2, forms);
    return;
  }
  const int n = a.argc >= 1 ? a.ints[0] : 40;
  const double scale = a.argc >= 2 ? a.doubles[1] : 1.0;
  write_potential_slices(n, a.words[3], a.argc, scale);
}
}  // namespace

void register_voxel_commands() {
  register_command("voxel", voxel_command);
  register_command("ovoxel", ovoxel_command);
}
