// The one pseudo-random generator of the program (Park and Miller's minimal standard,
// Schrage's method), so that a run can be repeated from a seed.
#pragma once
#include <cstdint>

#include "core/command_args.h"

// Generator state, kept in 1 .. 2147483646; 1 before any seeding.
extern std::int32_t rand_state;
// The single slot of `seed push` / `seed pop`.
extern std::int32_t saved_rand_state;
// When set, every seeding takes six extra steps (start-up with Debug on).
extern int rand_seed_trace;

// A uniform number in (0, 1).
double rand_uniform();
// An integer from [lo, hi): lo + (hi - lo) u truncated toward zero.
int rand_integer(int lo, int hi);
// lo + (hi - lo) u.
double rand_real(double lo, double hi);
// Normal deviates by the polar method; rand_gaussian and rand_normal share one cache.
double rand_gaussian(double mean, double sigma);
double rand_normal();

void seed_rand(std::int32_t seed);
// Seeds from the time and the process number; trace is stored in rand_seed_trace.
void seed_rand_from_clock(int trace);

// The `seed` command: seed INTEGER | push | pop.
void seed_command(CommandArgs& args);
// Registers `seed` and the random backslash forms (\rb, \rc, \ri, \rr, \rl).
void register_random_commands();
