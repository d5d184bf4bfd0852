/*
 * Computes a distance for each pair of beads of the link and keeps the results in map_values, a
 * packed upper triangle. recompute_proximity_map checks the bead count, replaces the table when
 * that count changed and fills it, on several threads for larger links; map_size then tells which
 * bead count the table fits. The CSV and PPM exports insist on a fitting table but compute their
 * numbers anew from the bead positions through proximity_value. The heat functions turn a distance
 * into a colour and share the settings in map_colours.
 */
#include "workspace/proximity_map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <thread>

#include "core/atomic_output.h"
#include "core/colours.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/plane_geometry.h"
#include "core/utility_helpers.h"
#include "core/vectors.h"
#include "physics/relaxation_step.h"
#include "render/colour_modes.h"

std::vector<double> map_values;
int map_size = 0;
int map_mode = kMapEdges;
int map_heatmap = 0;
int map_bead_limit = 1500;
MapMarker map_marker;
int map_window_open = 0;
MapColourSettings map_colours;
void (*map_window_redisplay)() = nullptr;

namespace {

// Remembers the bead count last complained about, so repeated recomputes during a relaxation do
// not repeat the complaint.
int last_refused_count = -1;

// Edge i runs from bead i to bead_next[i]. An edge paired with itself or with one that follows or
// precedes it has distance 0, since they share a bead.
double edge_value(int i, int j) {
  const int ni = bead_next[i], nj = bead_next[j];
  if (ni == j || nj == i || i == j) return 0.0;
  Vec3 cp, cq;
  return compute_closest_approach(bead_positions[i], bead_positions[ni], bead_positions[j], bead_positions[nj], cp, cq);
}

double bead_value(int i, int j) { return compute_point_distance(bead_positions[i], bead_positions[j]); }

// Each difference is rounded before the sum, so beads slightly off the lattice still give whole
// steps: 1.02, -1.98 and 0 give 1 + 2 + 0 = 3.
double lattice_value(int i, int j) {
  const Vec3& a = bead_positions[i];
  const Vec3& b = bead_positions[j];
  return std::abs(round_to_int(a.x - b.x)) + std::abs(round_to_int(a.y - b.y)) + std::abs(round_to_int(a.z - b.z));
}

// The direction at a bead is that of the segment arriving from its previous bead. Parallel or
// opposite directions give 0 and perpendicular ones the full bead distance; at 60 degrees and
// distance 8 the value is (1 - 0.5) * 8 = 4.
double angle_value(int i, int j) {
  Vec3 u, v;
  subtract_vector(u, bead_positions[i], bead_positions[bead_prev[i]]);
  subtract_vector(v, bead_positions[j], bead_positions[bead_prev[j]]);
  normalize_vector(u, u);
  normalize_vector(v, v);
  return (1.0 - std::abs(compute_dot_product(u, v))) * compute_point_distance(bead_positions[i], bead_positions[j]);
}

double pair_value(int mode, int i, int j) {
  switch (mode) {
    case kMapBeads: return bead_value(i, j);
    case kMapLattice: return lattice_value(i, j);
    case kMapAngle: return angle_value(i, j);
    default: return edge_value(i, j);
  }
}

// Rows first..last-1 of the table (each row i holds (i, i) .. (i, n-1)).
void compute_rows(int mode, int n, int first, int last) {
  for (int i = first; i < last; ++i) {
    double* row = map_values.data() + map_entry_index(i, i, n);
    row[0] = 0.0;
    if (mode == kMapAngle) {
      for (int j = i + 1; j < n; ++j) row[j - i] = angle_value(i, j);
    } else {
      // Narrowing to float drops the low digits, so a stored value can differ slightly from what
      // proximity_value returns for the same pair.
      for (int j = i + 1; j < n; ++j) row[j - i] = static_cast<float>(pair_value(mode, i, j));
    }
  }
}

// Splits the rows into bands of equal work (row i has n - i entries) for the cores there are:
// large links keep the map following a running relaxation.
void compute_all_rows(int mode, int n) {
  const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  const int bands = n < 200 ? 1 : static_cast<int>(cores);
  if (bands == 1) {
    compute_rows(mode, n, 0, n);
    return;
  }
  std::vector<int> bounds{0};
  const double total = 0.5 * n * (n + 1.0);
  double done = 0.0;
  for (int i = 0; i < n && static_cast<int>(bounds.size()) < bands; ++i) {
    done += n - i;
    // A band ends at the first row where the running total reaches its share. With n = 200 and 4
    // bands the total is 20100, the first share 5025, and rows 0 to 26 hold 5049 entries, so the
    // first bound is 27.
    if (done >= total * static_cast<double>(bounds.size()) / bands) bounds.push_back(i + 1);
  }
  bounds.push_back(n);
  std::vector<std::thread> workers;
  // The bands write separate rows of map_values, so no lock is needed, but the table must not be
  // resized and the beads must not move until the joins below are done.
  for (std::size_t b = 1; b + 1 < bounds.size(); ++b)
    workers.emplace_back(compute_rows, mode, n, bounds[b], bounds[b + 1]);
  compute_rows(mode, n, bounds[0], bounds[1]);
  for (std::thread& t : workers) t.join();
}

// Only the upper end is cut, because the callers pass quotients of distances that are not
// negative.
void clamp_unit(double& t) { t = std::min(t, 1.0); }

// The table when it matches the beads, recomputed first when the bead count changed; false
// after a complaint when there is nothing to give.
bool table_for_current_beads() {
  if (map_values.empty()) {
    complain("!nothing to output!");
    return false;
  }
  if (map_size != bead_count) recompute_proximity_map();
  // The recompute can refuse, for fewer than 4 beads, too many beads or lack of memory, so the
  // sizes are compared again.
  if (map_size != bead_count) {
    complain("!the proximity map does not fit the beads, nothing written");
    return false;
  }
  return true;
}

// The export's file (default "proxmap", the extension added) opened beside its target, once a
// table fitting the beads exists.
bool open_map_export(const std::string& given, int count, const char* extension, AtomicOutput& out,
                     std::string& name) {
  if (!table_for_current_beads()) return false;
  name = count < 1 || given.empty() ? "proxmap" : given;
  ensure_extension(extension, name);
  return out.open(name);
}

}  // namespace

const char* map_mode_name(int mode) {
  static const char* const names[] = {"edges", "beads", "lattice", "angle"};
  return names[map_mode_bit(mode)];
}

int map_mode_bit(int mode) {
  switch (mode) {
    case kMapBeads: return 1;
    case kMapLattice: return 2;
    case kMapAngle: return 3;
    default: return 0;
  }
}

void clear_map_marker() { map_marker = MapMarker{}; }

// Works from the present bead positions, not from the table, so it is current even when the table
// is older.
double proximity_value(int i, int j) {
  if (i == j) return 0.0;
  return pair_value(map_mode, i, j);
}

double stored_map_value(int i, int j) {
  if (i > j) std::swap(i, j);
  return map_values[map_entry_index(i, j, map_size)];
}

void update_proximity_map() { recompute_proximity_map(); }

void recompute_proximity_map() {
  const int n = bead_count;
  if (n < 4) return;
  if (n > map_bead_limit) {
    if (n != last_refused_count) {
      last_refused_count = n;
      complain("!map: too many beads!");
      print_message(format_text("only allowing %d but you have %d, use `map nbeads NEWMAX' to increase limit\n",
                                map_bead_limit, n));
    }
    return;
  }
  if (map_window_open && map_window_redisplay) map_window_redisplay();
  if (n != map_size || map_values.empty()) {
    try {
      // The size is worked out in size_t, and 1500 beads need 1125750 entries. The new table is
      // built before the swap, so a failed allocation leaves the old table and map_size as they
      // were.
      std::vector<double> fresh(static_cast<std::size_t>(n) * (static_cast<std::size_t>(n) + 1) / 2, 0.0);
      map_values.swap(fresh);
    } catch (const std::bad_alloc&) {
      complain_with_int("!can't get memory for the proximity map of %d beads", n);
      return;
    }
    map_size = n;
    // The marker's indices belong to the old bead count and could lie outside the new table.
    clear_map_marker();
  }
  compute_all_rows(map_mode, n);
}

// Near pairs are bright and pairs at the clipping distance or beyond are black. With the default
// settings d = 5 gives t = 0.25, hue 64.5 and brightness 0.75.
void heat_hue_ramp(double d, double* r, double* g, double* b) {
  double t = d / map_colours.clip_distance;
  clamp_unit(t);
  convert_hsv_to_rgb(r, g, b, map_colours.hue_start + t * map_colours.hue_range, 1.0, 1.0 - t);
}

void heat_grey_ramp(double d, double* r, double* g, double* b) {
  const double v = d / map_colours.clip_distance;
  *r = *g = *b = v <= 1.0 ? 1.0 - v : 0.0;
}

void heat_cmode_ramp(double d, double* r, double* g, double* b) {
  double t = d / map_colours.clip_distance;
  clamp_unit(t);
  cmode_colour(map_colours.hue_start + t * map_colours.hue_range, 1.0, 1.0 - t, r, g, b);
}

// Runs from red to blue in flat steps, then black. With width 0.2 and 9 bands d = 0.7 falls in
// step 3 and gives red 6/9 and blue 3/9.
void heat_bands(double d, double* r, double* g, double* b) {
  const double k = std::trunc(d / map_colours.band_width);
  const double steps = map_colours.band_count;
  *g = 0.0;
  if (k <= steps) {
    *r = (steps - k) / steps;
    *b = k / steps;
  } else {
    *r = *b = 0.0;
  }
}

// Brightest at window_centre and black from window_width away on either side. With the defaults d
// = 9 gives t = 1 / 2.5 = 0.4, so brightness 0.6.
void heat_hue_window(double d, double* r, double* g, double* b) {
  double t = std::abs(d - map_colours.window_centre) / map_colours.window_width;
  clamp_unit(t);
  convert_hsv_to_rgb(r, g, b, map_colours.hue_start + t * map_colours.hue_range, 1.0, 1.0 - t);
}

HeatColourFunction current_heat_function() {
  // The order here fixes the numbers 0 to 4 that select a heat map.
  static const HeatColourFunction functions[] = {heat_hue_ramp, heat_grey_ramp, heat_cmode_ramp, heat_bands,
                                                 heat_hue_window};
  return functions[std::clamp(map_heatmap, 0, 4)];
}

void write_map_csv(const std::string& given, int count) {
  AtomicOutput out;
  std::string name;
  if (!open_map_export(given, count, ".csv", out, name)) return;
  const int n = map_size;
  std::string line;
  for (int i = 0; i < n; ++i) {
    line.clear();
    for (int j = 0; j < n; ++j) {
      if (j > 0) line += ", ";
      line += format_text("%f", proximity_value(i, j));
    }
    line += '\n';
    std::fputs(line.c_str(), out.file());
  }
  // Success is reported only after the commit.
  if (!out.commit()) return;
  const char* kind = map_mode == kMapEdges ? "edge" : map_mode == kMapLattice ? "lattice" : map_mode == kMapBeads ? "bead" : "";
  print_message(kind);
  print_message(format_text(" proximity map written to file `%s'\n", name.c_str()));
}

void write_map_ppm(const std::string& given, int count) {
  AtomicOutput out;
  std::string name;
  if (!open_map_export(given, count, ".ppm", out, name)) return;
  const int n = map_size;
  std::fprintf(out.file(), "P6\n%d %d\n255\n", n, n);
  const HeatColourFunction colour = current_heat_function();
  std::vector<unsigned char> row(static_cast<std::size_t>(n) * 3);
  // A PPM file starts with its top row, so the rows go out last to first and bead 0 ends up at the
  // bottom, as in the map window.
  for (int i = n - 1; i >= 0; --i) {
    for (int j = 0; j < n; ++j) {
      double r = 0, g = 0, b = 0;
      colour(proximity_value(i, j), &r, &g, &b);
      const double c[3] = {r, g, b};
      for (int k = 0; k < 3; ++k)
        row[static_cast<std::size_t>(j) * 3 + static_cast<std::size_t>(k)] =
            static_cast<unsigned char>(std::clamp(std::lround(255.0 * c[k]), 0L, 255L));
    }
    std::fwrite(row.data(), 1, row.size(), out.file());
  }
  if (!out.commit()) return;
  print_message(format_text("Proximity map image of size %d by %d written to file `%s'\n", n, n, name.c_str()));
}

void install_proximity_map_hooks() {
  relax_hooks.map_window_open = [] { return map_window_open != 0; };
  relax_hooks.update_proximity_map = update_proximity_map;
  // Knot changes cost a recompute only while the window is open; the exports bring a table of the
  // wrong size up to date themselves.
  add_knot_changed_hook([] {
    if (map_window_open) update_proximity_map();
  });
}
