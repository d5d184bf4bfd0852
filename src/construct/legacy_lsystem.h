// The legacy L-system: an axiom, single-character productions and two angles, printed, saved
// as a script or a rules file, and built into a lattice knot by the lsys constructor.
#pragma once
#include <array>
#include <string>

#include "core/command_args.h"

extern std::string legacy_axiom;
// Indexed by the left-hand character's code - 33; empty when the character has no production.
extern std::array<std::string, 102> legacy_rules;
extern double legacy_delta;
extern double legacy_alpha;
extern int legacy_twopass;
extern int legacy_generations;
// 1 while `lsys` lines go to the legacy L-system ("old"), 0 after "new".
extern int legacy_lsystem_mode;

void reset_legacy_lsystem();
// True when the L-system cannot go on the constructor's line: a percent sign, an ampersand or a
// backslash, or more than 500 characters counted as the axiom plus each production plus 3.
bool legacy_lsystem_too_big();
// The construct line that builds N generations.
std::string legacy_lsystem_build_line(int generations);
// Handles one `lsys` line of the legacy L-system.
void legacy_lsystem_command(CommandArgs& args);
// Builds a knot from a rules file through the constructor, then centres it on the lattice.
void build_lsystem_from_file(const std::string& name);

