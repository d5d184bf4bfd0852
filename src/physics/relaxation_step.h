// One step of the simulated dynamics that relaxes the current link: clear the force
// accumulators, add every switched-on force term, turn forces into proposed moves, accept each
// move only where the safe-move test allows it, apply the walls, count the step.
#pragma once
#include "core/vectors.h"

// ---- Working state shared with the driver, the dynamics settings and mouse editing ----
extern int relax_running;     // 1 while a run is active; the step does nothing at 0
extern int stuck_move_count;  // moves refused by the safe-move test in the last step
extern int force_type;        // 1 undamped, 2 damped, 64 moves along z only
extern int collision_mode;    // 1 allow, 2 none, 4 fast (2 and 4 behave the same)
extern int bead_rmass_on;     // per-bead reciprocal masses select the mass-weighted laws

// Working constants, derived from hooke, charge, tinc and power at the start of every step.
extern double mech_strength;    // hooke * 0.05
extern double charge_strength;  // charge * 0.1
extern double time_step;        // tinc * 0.05
extern double elec_exponent;    // (power + 1) / 2
void update_force_constants();

// An update law: the next position of bead i (bead_positions is not written).
using PositionUpdateFn = void (*)(int i, Vec3& out);
extern PositionUpdateFn position_update_fn;
void update_position_undamped(int i, Vec3& out);
void update_position_undamped_rmass(int i, Vec3& out);
void update_position_damped(int i, Vec3& out);
void update_position_damped_rmass(int i, Vec3& out);
void update_position_z_only(int i, Vec3& out);

// Places where other features join the step. Each is called only when set; the owning feature
// sets it (or replaces the call by a direct one when it lands).
struct RelaxationHooks {
  void (*graph_relax_step)() = nullptr;  // replaces the whole step while graph_mode is on
  bool (*camera_flying)() = nullptr;
  void (*fly_step)() = nullptr;
  bool (*rotors_on)() = nullptr;
  void (*apply_rotors)() = nullptr;
  void (*set_mouse_edit_mode)(int on) = nullptr;
  bool (*scenery_motion_on)() = nullptr;
  void (*move_scenery)() = nullptr;
  bool (*scenery_bounce_on)() = nullptr;
  bool (*point_inside_scenery)(const Vec3& p) = nullptr;
  bool (*sound_on)() = nullptr;
  void (*update_sound_sources)() = nullptr;
  bool (*map_window_open)() = nullptr;
  void (*update_proximity_map)() = nullptr;
};
extern RelaxationHooks relax_hooks;

// One step (see the file comment). Accepted moves are written at once, so the tests of later
// beads in the same step see them.
void relax_step();

// The move phase alone (collision_mode decides whether moves are tested); exposed for tests.
void move_beads_by_collision_mode();
