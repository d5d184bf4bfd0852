// Helices and spirals, cubic Bezier arcs between points of the utility sphere, and spools:
// random walks of unit steps that wind around the z axis between an inner cylinder and an
// outer sphere, like thread on a spool.
#pragma once
#include "core/command_args.h"
#include "core/vectors.h"

// `helix [N [RADIUS [RISE [TURNS [WX [WY]]]]]]`, RADIUS a number or INNER/OUTER; `helix N ...`
// repeats the previous helix with N beads; `helix ?` prints the usage.
void helix_command(CommandArgs& args);

// `arc`: words that set the end points on the utility sphere ("latitude V", "longitude V",
// "out", "in", "init") and a bead count that builds the arc; or N and the twelve coordinates
// of the four control points.
void arc_command(CommandArgs& args);
// Samples the current control points with N beads (3 .. 1022); false after a complaint.
bool build_bezier_arc(int N);
// Appends an open component of `samples` beads along the cubic Bezier arc from p0, leaving along
// t0, to p1, arriving along t1, whose sampled length is `length`: the handles p0 + s t0 and
// p1 - s t1 are lengthened until the arc is that long. 0, adding nothing, when |p1 - p0|
// exceeds the length, no handle length reaches it, or the store has no room.
int add_bezier_arc_of_length(const Vec3& p0, const Vec3& t0, const Vec3& p1, const Vec3& t1, int samples,
                             double length);

// `spool [N [R [r [h]]]]` builds a spool; `spool closed [toggle | 0 | 1]` chooses whether
// spools are closed.
void spool_command(CommandArgs& args);
// The N vertices of a spool inside the sphere of radius R outside the cylinder of radius r,
// steps of height and radius at most h; false after a complaint.
bool spool_walk(int N, Vec3* out, double R, double r, double h);

// Registers `arc`, `spool` and `helix`.
void register_helix_commands();
