// The proximity map: an N x N table of how close every pair of beads of the link is (segment
// distance, bead distance, lattice distance or an angle-weighted distance), the five heat-colour
// functions that colour its cells, and its CSV and PPM exports. The map window and the `map`
// command are in proximity_map_window.
#pragma once
#include <string>
#include <vector>

constexpr int kMapEdges = 1, kMapBeads = 2, kMapLattice = 4, kMapAngle = 8;

// The packed upper triangle, diagonal included: entry (i, j), i <= j, at map_entry_index.
extern std::vector<double> map_values;
extern int map_size;  // the bead count the table was computed for (0: none yet)
extern int map_mode;
extern int map_heatmap;
extern int map_bead_limit;
struct MapMarker {
  int i = 0, j = 0;  // column and row
  bool shown = false;
};
extern MapMarker map_marker;
extern int map_window_open;

struct MapColourSettings {
  double hue_start = 0.0;
  double hue_range = 258.0;
  double clip_distance = 20.0;
  double band_width = 0.2;
  int band_count = 9;
  double window_centre = 8.0;
  double window_width = 2.5;
};
extern MapColourSettings map_colours;

inline std::size_t map_entry_index(int i, int j, int n) {
  const std::size_t si = static_cast<std::size_t>(i), sn = static_cast<std::size_t>(n);
  return si * sn - (si * (si - 1)) / 2 + static_cast<std::size_t>(j - i);
}

// "edges", "beads", "lattice", "angle" for the one-bit kinds.
const char* map_mode_name(int mode);
int map_mode_bit(int mode);

void update_proximity_map();
void recompute_proximity_map();
void clear_map_marker();
double proximity_value(int i, int j);

// The colour of a pair value under the current heat map (each component 0..1).
using HeatColourFunction = void (*)(double value, double* r, double* g, double* b);
void heat_hue_ramp(double d, double* r, double* g, double* b);
void heat_grey_ramp(double d, double* r, double* g, double* b);
void heat_cmode_ramp(double d, double* r, double* g, double* b);
void heat_bands(double d, double* r, double* g, double* b);
void heat_hue_window(double d, double* r, double* g, double* b);
HeatColourFunction current_heat_function();

// The exports of `map csvout` and `map imgout`; count is the number of words after the option.
void write_map_csv(const std::string& name, int count);
void write_map_ppm(const std::string& name, int count);

// The stored table value of (i, j), either order; the caller makes sure a table exists.
double stored_map_value(int i, int j);

// Set by the map window: posts its redisplay after a recompute while it is open.
extern void (*map_window_redisplay)();

// Hooks the map into the relaxation and the knot's change notices.
void install_proximity_map_hooks();
