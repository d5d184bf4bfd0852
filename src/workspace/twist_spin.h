// Twist spinning: while the arc is swept once around the spin plane, the part of it inside a
// ball about the beads tsba and tsbb is turned tsn whole times about the line through them.
// `tscheck` shows that twist on the knot itself as a short animation.
#pragma once
#include "core/vectors.h"

// The twist state in spin coordinates: ball centre, unit axis, two unit vectors across it, and
// the twist count. `active` is set by prepare_twist_spinning when the two beads are usable.
struct TwistState {
  Vec3 centre, axis, across_u, across_v;
  double turns = 0.0;
  bool active = false;
};
extern TwistState twist_state;

// Computes the twist state from tsn, tsba and tsbb; false (ordinary spinning, after the
// complaint) when the beads are out of order or not beads of the knot.
bool prepare_twist_spinning();
// True when bead b lies strictly between tsba and tsbb and the twist is active.
bool bead_inside_twist(int b);
// The point (spin coordinates) turned about the ball's axis by turns x theta.
void twist_point(Vec3& out, const Vec3& in, double theta);

// The clock the animation reads (seconds); the program clock unless a test replaces it.
extern double (*twist_check_clock)();
// Steps 1-3 of tscheck: the twist state, the saved beads and the start time; false when
// there is nothing to twist. The duration chosen is in twist_check_duration.
bool arm_twist_check(int argc, double seconds);
extern double twist_check_duration;
// One frame of the animation; false once it has ended (the beads are back where they were).
bool twist_check_step();
// tscheck [SECONDS]: nothing without graphics.
void start_twist_check(int argc, double seconds);

void register_twist_spin_commands();
