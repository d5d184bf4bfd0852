// The quadratic bead-pair sums of the repulsion terms, laid out for the vector unit and split
// over threads.
//
// Each unordered pair is visited once: its term f(i, j) goes to bead i and -f(i, j) to bead j
// (f(j, i) = -f(i, j) exactly in floating point). The pairs are taken in fixed tiles, and the
// tiles' partial sums are added in a fixed order that depends on the bead count alone, so the
// forces are the same bit for bit for every thread count and lane width; they equal the plain
// pair loop's within rounding.
#pragma once

// Which power Q^e the repulsion takes: integer and half-integer exponents are multiplied out.
struct RepulsionLaw {
  enum Kind { kPow, kInteger, kHalfInteger } kind = kInteger;
  int n = 3;         // the integer part of e (Q^n, or Q^n * sqrt(Q) for half-integers)
  double e = 3.0;
  double c = 1.5;
};
// The law of the current working constants (kept until charge_strength or elec_exponent change).
const RepulsionLaw& current_repulsion_law();

// F(k) += sum over m of repulsion(p(k) - p(m)) for every bead k, skipping m = k and the ring
// neighbours of k; with cutoff_squared >= 0 only the pairs at squared distance <= cutoff_squared.
// Positions and forces are the knot store's first n beads.
void add_repulsion_rows(const RepulsionLaw& law, int n, double cutoff_squared, int threads);

// The lane width of the sum: the doubles of one register of the widest vector unit this
// processor has (8 AVX-512, 4 AVX2, 2 SSE2), unless forced; the tiled sum's rows take at most
// four at once. The results are the same for every width; only the speed differs.
int repulsion_lane_width();
int repulsion_widest_lane_width();
// For the benchmarks: 2, 4 or 8 (8 only where AVX-512 runs); anything else returns to the widest.
void force_repulsion_lane_width(int width);

// For the benchmarks: the former sum, in which every bead's row visits every other bead (twice
// the pair terms; the result is the plain pair loop's bit for bit).
void force_repulsion_row_path(bool on);

// A task for the next tiled sum that runs on threads to take beside its tiles, first, on one of
// them: the relaxation step builds its move grid there, from the places the sum reads too. A sum
// on one thread leaves it for the next; the caller withdraws it with an empty task.
struct PairSumSideTask {
  void (*fn)(void* context) = nullptr;
  void* context = nullptr;
};
void set_pair_sum_side_task(PairSumSideTask task);

// Runs fn(chunk) for chunk = 0 .. chunks - 1 on up to `threads` threads (the caller's included).
void run_parallel_chunks(int chunks, int threads, void (*fn)(int chunk, void* context), void* context);
