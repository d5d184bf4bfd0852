// Deformation: `deform` morphs the knot linearly between the current configuration and a
// stored one of the same bead count, showing the frames in between (and the frame twist of
// each with twist fixing on). Both configurations live in arrays of their own, so relaxation
// or any other user of the store's spare arrays cannot disturb a morph.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

extern std::vector<Vec3> deform_stored;   // the stored configuration
extern std::vector<Vec3> deform_working;  // the current knot during a morph
extern int deform_twist_fixing;

// Measures the twist of the closed components into par::twist (filled by the drawing floor).
extern void (*deform_twist_hook)();
void report_deform_twist(double p);

void deform_worker(const std::string& option, const std::string& name, int steps, int to_steps, int argc, double weight);

void register_deformation_commands();
