// The settings of a relaxation rather than the run: anchors, initial velocities, the update law,
// the collision constraint, the self-avoidance classes, the pinwheel settings and per-bead
// reciprocal masses.
#pragma once
#include <string>

#include "core/command_args.h"
#include "core/vectors.h"

extern double pinwheel_strength;  // 1.02
extern Vec3 pinwheel_orientation;  // (1, 0, 0)
extern Vec3 pinwheel_centre;       // origin

// Restores the dynamics defaults (start-up and reset): self-avoidance on for every class, no
// pulled bead, power 5, charge 15, tinc 15, hooke 1, damped law, fast collisions, bead limit 3000.
void reset_dynamics();
// Start-up: the dynamics defaults, and the link-change notice that clears anchors and the
// stuck count.
void start_dynamics();

void set_force_type(int type, bool set);
// The panel's dynamics buttons: "A" damped with fast collisions; "B" undamped with collisions
// allowed, from rest; "zero" every bead at rest.
void dynamics_preset_a();
void dynamics_preset_b();
void dynamics_zero();
// With a word: "allow", "none", "fast" (prefixes); without one, the list of modes. Then, at
// verbose >= 1, the current mode.
void set_collision_constraint(const std::string* word);

// Reciprocal-mass forms used by the command and by other features.
// Beads from..to (either order) get v; false after "!bad value (%d) for bead number".
bool set_rmass_range(int from, int to, double v, bool report);
// which: 1 first, 2 last, 3 ends, 4 inside, 7 every bead; components c1..c2 (either order;
// a negative number means the last component). False after a complaint.
bool set_rmass_components(int which, int c1, int c2, double v);
enum class RmassFilter { kAverage, kMinimum, kMaximum };
void smooth_rmass(RmassFilter filter);
bool write_rmass_file();

void rmass_command(CommandArgs& args);  // registered with the relaxation commands
void register_forces_commands();
