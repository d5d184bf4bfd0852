// The program's one pseudo-random generator (Park and Miller's minimal standard, by
// Schrage's method), so that a run can be repeated from a seed.
#pragma once

extern int rand_state;

double rand_uniform();                 // in (0, 1)
int rand_integer(int low, int high);   // [low, high) for 0 <= low < high
double rand_real(double low, double high);
void seed_rand(int seed);
void seed_rand_from_clock(int trace);
