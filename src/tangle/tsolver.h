// The tangle-equation solver's command `tsolver` (also `ravelix`, `ravl`): its settings, one
// solve with them, and the equation box that the solve's command lines fill: four knots
// N(O + f1/g1), N(A/B), N(O + f2/g2), N(Z/V), memorised as .ul, .ur, .ll and .lr.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"
#include "tangle/ravelix/solver_core.h"

struct SolverSettings {
  int A = 1, B = 1, Z = 3, V = 1, f1 = 0, g1 = 1, f2 = 2, g2 = 1;
  int N = 0, i = 0, j = 0;
  int solution_count = 0, free_parameter_count = 0;
  char parameter_letters[2] = {'i', 'j'};
  int knots_solvable = 1, solve_button_state = 1;
  int use_legacy_method = 0;  // the built-in solver; 1: our constructor SK-cons-Ravelix
  int legacy_caller_check = kRavelixCallerCheck;
  int solver_variant = 1;     // 1 variant X, 2 variant R
  int filter_f2g2_on = 0, filter_duplicates_on = 1, zero_as_underscore_on = 1;
  int zoo_mode = 1, distance_file_mode = 4;
};
extern SolverSettings solver_settings;
extern std::vector<std::string> kept_solver_lines;
extern int eqbox_count;

// One quarter of the equation box: the memory name of its knot and the tangle ball that the
// calculator placed while building it.
struct EqboxCorner {
  const char* name;
  Vec3 centre{};
  double radius = 0.0;
};
// 0 ul, 1 ur, 2 ll, 3 lr.
const EqboxCorner& equation_box_corner(int k);
// Uniform scale of each quarter's scene (dragged with the mouse in the box).
extern double eqbox_scale;

// The compressed distance table, looked for along the read path on first use (empty when it
// is not there).
const std::string& solver_distance_table_path();
// The panel's step buttons: shown by `tsolver new`, hidden with N, i and j set to 0 by every
// change of the inputs.
extern int solver_step_buttons_shown;
// Called at the start of every solver command (the panel builds its solver pages there).
extern void (*solver_command_hook)();
void run_tangle_solver();
// A, B, Z and V random in -6 .. 5; does not solve.
void randomize_solver_knots();
void update_solvable_flag();
void step_solution(int step);
void get_equation_box_knot(int corner);

void register_tsolver_commands();
