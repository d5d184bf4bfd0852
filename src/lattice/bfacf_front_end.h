// The `clk` (`bfacf`) command: the user interface of the lattice-knot engine. It owns the
// front end's settings, dispatches the command's options in their fixed order (abbreviations
// depend on it) and runs batches of moves, copying the engine's knot into the knot store
// after every batch so that the view always shows the engine's knot.
#pragma once

#include <optional>
#include <string>

#include "core/command_args.h"
#include "lattice/bfacf_methods.h"
#include "lattice/lattice_engine.h"

struct BfacfSettings {
  int method = kMethodBfacf;
  BfacfStepFunction step_function = bfacf_step;
  int step_size = 1000;  // moves per `step 0`, 1 .. 1,000,000
  int run_flag = 0;      // 1 while the idle loop runs
  double nap = -0.1;     // seconds to pause after each step while running, when > 0
  double jitter = 0.001; // amplitude of the jitter after each batch, when > 0
  bool equilateral = true;  // every lattice step a bead; false: corners only
  bool auto_centering = false;
  bool refill_needed = false;  // the knot's own sites must go back into the grid first
  std::optional<std::string> prestep_command;
  int plot_quantity = 1;
  // 1 the knot, 2 occupied sites, 4 empty sites (drawn while the special display bfacf is on),
  // 8, 16, 32 the monitor's energy, rog and acn read-outs.
  int show_bits = 3;
  // The sites drawn lie in this box of knot coordinates, in these colours (reals 0 .. 1).
  LatticeIVec3 display_min{-30, -30, -30}, display_max{30, 30, 30};
  double occupied_colour[3] = {1.0, 0.8, 0.6};
  double empty_colour[3] = {0.6, 0.8, 1.0};
  double z = 0.20815;
  double q = 2.0;
  double p_minus2 = 0.0, p_zero = 0.0, p_plus2 = 0.0;  // the probability sliders
  int energy_filtering = 0;
  int default_min_edges = 0, default_max_edges = 2000000000;
  // Obstacles: boxes given to fill, clear and box are moved by this offset; the wall follows
  // the knot from +x; curbs (lower x, y, z, upper x, y, z) are unset at kCurbUnset.
  LatticeIVec3 fill_offset{};
  int wall_position = 16008;
  std::optional<std::string> wall_action;
  int32_t curbs[6] = {1123123, 1123123, 1123123, 1123123, 1123123, 1123123};
  bool quiet = false;  // no probability report
  std::optional<std::string> last_knot_name;  // the knot type `zlen` looks up
  // The minimum search (see min_search.h): the smallest knot saved as "min", the smallest
  // length met during moves, the target length a batch stops at and the commands run on the way.
  bool search_on = false;
  int best_beads = 2000000000;
  int smallest_edges = 2000000000;
  int target_edges = 0;
  int target_beads = 0;
  bool stop_at_target = false;
  std::optional<std::string> new_min_command, target_command, improvement_command;
};

extern BfacfSettings bfacf_settings;

// The handler of `clk` and `bfacf`.
void bfacf_command(CommandArgs& args);
// True (after a complaint) when nothing is loaded, or the pivot method meets a link.
bool check_bfacf_loaded();
// "nuthin' loaded in BFACF engine", with what puts a knot into the engine.
void complain_bfacf_engine_empty();
void free_bfacf_engine();
// Writes the knot's own sites back into the grid when an obstacle edit asked for it.
void refill_knot_sites();
// One step batch of step-size moves: what the view's idle callback runs while `clk run` is on.
void bfacf_idle_step();
// The `if` condition "2sap": no corner of the knot can flip (every completing site is occupied).
bool check_2sap();
// Runs a command line when its command exists, so that the front end works before the
// features it drives (idle lines, specials, sliders) are built.
void run_bfacf_line_if_available(const std::string& line);

// An on/off option word after the option (toggle, enabled, on, disabled, off or a number):
// sets the flag and prints the label with "is on" or "is off"; false after a complaint for a
// word it does not know.
bool bfacf_switch(bool* flag, const CommandArgs& args, const char* label);
void register_bfacf_commands();
