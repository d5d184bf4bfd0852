/*
 * Draws pseudo-random numbers from one shared state, rand_state, which each draw moves on by one
 * step, so the order of calls decides who gets which number. Seeding replaces the state and
 * discards the first steps; without it the sequence starts from 1.
 */
#include "core/random.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

int rand_state = 1;

namespace {
constexpr int kA = 16807, kM = 2147483647, kQ = 127773, kR = 2836;
int rand_seed_trace = 0;

int step() {
  // Schrage's method: kM = kA * kQ + kR, so kA * rand_state mod kM is found without overflowing an
  // int. The state must stay within 1 to kM - 1.
  int hi = rand_state / kQ, lo = rand_state - hi * kQ;
  int test = kA * lo - kR * hi;
  rand_state = test > 0 ? test : test + kM;
  return rand_state;
}
}  // namespace

double rand_uniform() { return step() / 2147483647.0; }

int rand_integer(int low, int high) {
  double u = step() / 2147483647.0;
  // u lies strictly between 0 and 1 and the cast truncates, so rand_integer(0, 6) gives 0 to 5.
  return static_cast<int>(low + (high - low) * u);
}

double rand_real(double low, double high) { return low + (high - low) * (step() / 2147483647.0); }

void seed_rand(int seed) {
  // Seeds so large that |seed| + 2 would leave 1 .. m - 1 are folded back into it.
  long long s = std::llabs(static_cast<long long>(seed)) + 2;
  // For example, s = 2147483647 becomes 2.
  if (s >= kM) s = s % (kM - 1) + 1;
  rand_state = static_cast<int>(s);
  for (int k = 0; k < 51; ++k) step();
  if (rand_seed_trace)
    for (int k = 0; k < 6; ++k) step();
}

void seed_rand_from_clock(int trace) {
  rand_seed_trace = trace;
  auto seed = static_cast<std::uint32_t>(std::time(nullptr)) ^ (static_cast<std::uint32_t>(::getpid()) << 16);
  seed_rand(static_cast<int>(seed));
}
