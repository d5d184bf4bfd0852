// Open straight strings of beads, circles in any plane (also on a grid of places), and fibres
// of the Hopf map: one over a point of the sphere, or one over the direction of every bead.
#pragma once
#include <array>
#include <string>

#include "core/command_args.h"
#include "core/vectors.h"

// `line`: line [X Y Z [X2 Y2 Z2]] | line number N | line direction X Y Z | line OPTIONS...
// (from X Y Z, to X Y Z, incr X Y Z, beads A [B], edges A [B], trim T).
void line_command(CommandArgs& args);
// The open string of nbeads beads from start to end, trim cut off both ends first; false
// (after a complaint, the link untouched) when it is refused.
bool build_line(Vec3 start, Vec3 end, int nbeads, double trim);
// Back to the start-up line options: direction (0, 0, 1), 15 beads, no trim.
void reset_line_options();

// `unknot [N [R [...]]]`: a circle of N beads and radius R in the plane that the further
// arguments choose.
void unknot_command(CommandArgs& args);
// reals holds the real values of arguments 2 to 8.
void place_circle(int N, const std::string& word3, int G, int K, const std::string& word6, int argc,
                  const std::array<double, 7>& reals);
// The closed ring centre + radius (u cos a + v sin a) of nbeads beads; false when refused.
bool build_circle(int nbeads, Vec3 u, Vec3 v, Vec3 centre, double radius);

// `hopf [THETA PHI | X Y Z]`: the fibre over a point of the sphere (angles in degrees, or the
// direction of a vector), or with no argument one fibre over the direction of every bead.
void hopf_fibre(int argc, double a, double b, double c);

// Registers `line`, `unknot` and `hopf`.
void register_line_commands();
