// Beads along a trajectory of the Lorenz system, integrated by explicit Euler steps. The
// running point persists between commands, so consecutive constructions continue one orbit; a
// ring buffer can record the visited points so that the point can be set back, and a search
// tries successive pieces of the trajectory for a nearly closed one.
#pragma once
#include <string>

#include "core/command_args.h"
#include "core/vectors.h"

// `nlorenz,nlor`: N | par SIGMA B R | initial X Y Z | offset X Y Z | iter SKIP DT |
// search NTRIALS NBEADS TOLERANCE | buffer N | setback K | count [N]; alone it prints the state.
void nlorenz_command(CommandArgs& args);
// The forms above, from the first word, the integers of arguments 1 to 3, the argument count
// and the reals of arguments 2 to 4.
void lorenz_command_worker(const std::string& word, int i1, int i2, int i3, int argc, double r2, double r3,
                           double r4);
// Advances the point (x, y, z) by N beads of skip Euler steps each, writing each bead (the
// point less the offset) to out and, when visited is not null, the point itself to visited.
// False, with the point as it was, when a value left the range the store takes.
bool lorenz_orbit(int N, int skip, double* x, double* y, double* z, double sigma, double r, double b, double dt,
                  Vec3* out, Vec3* visited);
// Tries up to ntrials successive pieces of nbeads beads (the present bead count when nbeads < 1)
// and installs the first whose ends lie closer than tolerance; a failed search keeps the link.
void lorenz_search(int ntrials, int nbeads, double tolerance);

// The Lorenz page's sliders move the running point and the parameters in place: k 0, 1, 2 the
// point's x, y, z, k 3, 4, 5 sigma, b and r; null for any other k.
double* lorenz_slider_target(int k);

// Registers `nlorenz,nlor`.
void register_lorenz_commands();
