// Shaking and hand-editing the link: crankshaft mangling (free, safe, inside or outside a
// sphere, or downhill in the MD energy), jitter, and the small typed bead and shape edits
// (addbead, mbead, flex, snap, bend, moebius, embed). The commands are registered with the
// other typed modifications by register_modify_commands.
#pragma once
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"
#include "physics/rigid_turn_safety.h"

// The sphere limits of `mangle` (cleared by reset).
struct MangleLimits {
  int inside = 0;
  double inside_radius = 0.0;
  int outside = 0;
  double outside_radius = 0.0;
};
extern MangleLimits mangle_limits;
// Set by `addbead newcomp`: the next addbead starts a component.
extern int addbead_new_component;

// One crankshaft rotation of at most angle radians: the arc between two random beads of one
// component turns about the line through them; the turned beads are added to `turned`, and
// the rotation made goes to `turn` (an angle of 0 when nothing turned).
void mangle_knot_once(double angle, std::vector<int>* turned = nullptr, RigidTurn* turn = nullptr);
// The plain form of `mangle`: passes rotations of at most degrees, drawing and centring every
// so many passes, keeping only safe ones when safe is set (the link keeps `close` from itself
// at the end of each kept rotation, and no strand passes through another on the way); gives
// the count kept.
int mangle_passes(int passes, double degrees, int draw_every, int centre_every, int safe);
// Crankshaft moves kept only when they lower md_energy.
void mangle_minimise_energy(int passes, int mode, double angle_degrees);
// jitter_beads with amount, or with close / 3 when given is 0.
void jitter_beads_default(int given, double amount);
void reset_mangle();
// Appends (x, y, z) to the last component, or as the first bead of a new open one; false
// when the store could not make room.
bool add_bead_at(const Vec3& p);

void mangle_command(CommandArgs& a);
void jitter_command(CommandArgs& a);
void addbead_command(CommandArgs& a);
void mbead_command(CommandArgs& a);
void flex_command(CommandArgs& a);
void snap_command(CommandArgs& a);
void bend_command(CommandArgs& a);
void moebius_command(CommandArgs& a);
void embed_command(CommandArgs& a);
