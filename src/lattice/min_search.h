// The minimum searches: while the engine shrinks a knot at a small fugacity, the front end
// watches it after every batch, keeps the smallest one seen in the knot memory under "min",
// lowers a target length as it goes and runs the user's command lines when it improves or
// reaches the target. The step search counts the beads of the shown knot; the stick search
// (driven by `astep` with corners-only display) counts its sticks.
#pragma once

#include <string>

#include "core/command_args.h"
#include "lattice/lattice_engine.h"

constexpr int kNoMinimum = 2000000000;

void check_min_step_candidate();
void check_min_stick_candidate();
// Empty words leave a command cleared.
void set_target_commands(const std::string& first, const std::string& second);
// After one move attempt of a batch: tracks the smallest length seen and lowers the target
// when the knot reaches it; true when the batch ends there.
bool search_move_reaches_target(const LatticeKnot* engine);
// After a batch that ended at the target: with stop-at-target on, the run stops and the
// smallest knot comes back onto the lattice.
void stop_at_target_after_batch();
// The search state back to its start (`clk init`).
void reset_min_search();

void bfacf_search_option(CommandArgs& a);
void bfacf_target_option(CommandArgs& a);
void bfacf_ntarget_option(CommandArgs& a);
void bfacf_stick_option(CommandArgs& a);
