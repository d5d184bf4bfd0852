#include "physics/pair_sums.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "core/knot_store.h"
#include "physics/force_terms.h"
#include "physics/relaxation_step.h"

const RepulsionLaw& current_repulsion_law() {
  static RepulsionLaw law;
  static bool known = false;
  if (known && law.e == elec_exponent && law.c == charge_strength) return law;
  known = true;
  law.e = elec_exponent;
  law.c = charge_strength;
  const double twice = 2.0 * law.e;
  if (law.e >= 0.0 && law.e <= 64.0 && law.e == std::floor(law.e)) {
    law.kind = RepulsionLaw::kInteger;
    law.n = static_cast<int>(law.e);
  } else if (law.e > 0.0 && law.e <= 64.0 && twice == std::floor(twice)) {
    law.kind = RepulsionLaw::kHalfInteger;
    law.n = static_cast<int>(std::floor(law.e));
  } else {
    law.kind = RepulsionLaw::kPow;
    law.n = 0;
  }
  return law;
}

namespace {

// ---- A small persistent pool: the caller and up to N - 1 workers take chunks in turn ----
// A relaxation step hands the pool several short jobs with a little serial work between them,
// so a worker that has finished one keeps looking for the next for a short while before it
// sleeps: waking a sleeping thread costs more than many of these jobs take. Each worker has a
// word of its own, its ticket, through which the caller offers it a job, so a job wakes only
// the workers it uses. A worker takes the offer before it takes chunks; once every chunk has
// been taken the caller withdraws the offers not taken yet and waits only for the workers that
// took theirs. So a worker that the system has not run yet (on a busy machine, or still waking)
// holds up no job: the others have done its share.
class ChunkPool {
 public:
  ~ChunkPool() {
    stopping_.store(true);
    for (std::size_t i = 0; i < workers_.size(); ++i) offer(*slots_[i], ++job_);
    for (std::thread& t : workers_) t.join();
  }

  void run(int chunks, int threads, void (*fn)(int, void*), void* context) {
    int helpers = std::min(threads - 1, chunks - 1);
    if (helpers <= 0) {
      for (int c = 0; c < chunks; ++c) fn(c, context);
      return;
    }
    while (static_cast<int>(workers_.size()) < helpers) {
      const std::size_t index = workers_.size();
      if (slots_.size() <= index) slots_.push_back(std::make_unique<Slot>());
      Slot* slot = slots_[index].get();
      try {
        workers_.emplace_back([this, slot] { work(*slot); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the workers there are (and the caller) do it all
      }
    }
    helpers = std::min(helpers, static_cast<int>(workers_.size()));
    if (helpers <= 0) {
      for (int c = 0; c < chunks; ++c) fn(c, context);
      return;
    }
    fn_ = fn;
    context_ = context;
    chunks_ = chunks;
    next_chunk_.store(0, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    const std::uint32_t job = ++job_;
    for (int i = 0; i < helpers; ++i) offer(*slots_[static_cast<std::size_t>(i)], job);
    take_chunks();
    // Every chunk is taken: the offers still open are withdrawn, and the workers that took
    // theirs are waited for.
    std::uint32_t took = 0;
    for (int i = 0; i < helpers; ++i) {
      std::uint32_t expected = ticket(job, kOffered);
      if (!slots_[static_cast<std::size_t>(i)]->ticket.compare_exchange_strong(expected, ticket(job, kWithdrawn))) ++took;
    }
    wait_for_workers(took);
  }

 private:
  // A ticket: the job's number and what became of the offer.
  enum : std::uint32_t { kOffered = 1, kTaken = 2, kWithdrawn = 3 };
  static std::uint32_t ticket(std::uint32_t job, std::uint32_t state) { return job << 2 | state; }

  struct alignas(64) Slot {
    std::atomic<std::uint32_t> ticket{0};
    std::atomic<int> sleeping{0};
  };

  static void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  static void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
  }
  static void futex_wake(std::atomic<std::uint32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  }
  // Spins while the word holds value, for at most the spin time, and tells whether it changed.
  static bool spin_while(const std::atomic<std::uint32_t>& word, std::uint32_t value) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 1;; ++i) {
      if (word.load(std::memory_order_acquire) != value) return true;
      if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return false;
      relax();
    }
  }

  static void offer(Slot& slot, std::uint32_t job) {
    slot.ticket.store(ticket(job, kOffered));
    if (slot.sleeping.load() != 0) futex_wake(slot.ticket);
  }

  void take_chunks() {
    for (;;) {
      const int c = next_chunk_.fetch_add(1);
      if (c >= chunks_) return;
      fn_(c, context_);
    }
  }

  void wait_for_workers(std::uint32_t took) {
    for (;;) {
      const std::uint32_t done = finished_.load(std::memory_order_acquire);
      if (done == took) return;
      if (spin_while(finished_, done)) continue;
      caller_sleeping_.store(1);
      if (finished_.load() == done) futex_wait(finished_, done);
      caller_sleeping_.store(0);
    }
  }

  void work(Slot& slot) {
    std::uint32_t seen = 0;
    for (;;) {
      std::uint32_t t = slot.ticket.load(std::memory_order_acquire);
      while (t == seen) {
        if (!spin_while(slot.ticket, seen)) {
          slot.sleeping.store(1);
          if (slot.ticket.load() == seen) futex_wait(slot.ticket, seen);
          slot.sleeping.store(0);
        }
        t = slot.ticket.load(std::memory_order_acquire);
      }
      seen = t;
      if (stopping_.load()) return;
      if ((t & 3) != kOffered) continue;  // an offer already withdrawn
      const std::uint32_t taken = (t & ~3u) | kTaken;
      if (!slot.ticket.compare_exchange_strong(t, taken)) {
        seen = t;  // withdrawn meanwhile
        continue;
      }
      seen = taken;
      take_chunks();
      finished_.fetch_add(1);
      if (caller_sleeping_.load() != 0) futex_wake(finished_);
    }
  }

  static constexpr std::chrono::microseconds kSpin{200};

  std::vector<std::thread> workers_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::atomic<bool> stopping_{false};
  void (*fn_)(int, void*) = nullptr;
  void* context_ = nullptr;
  int chunks_ = 0;
  std::uint32_t job_ = 0;  // the number of the last job offered (the caller's alone)
  std::atomic<int> next_chunk_{0};
  alignas(64) std::atomic<std::uint32_t> finished_{0};
  std::atomic<int> caller_sleeping_{0};
};

ChunkPool& pool() {
  static ChunkPool p;
  return p;
}

// ---- The row kernel ----
// W beads (one per lane) are summed at once, W the doubles of one register of the vector unit
// the code is built for: 8 with AVX-512, 4 with AVX2, 2 with SSE2. Every lane adds its bead's
// terms in the same order whatever W is, so the width changes only the speed.
template <int W>
struct Lanes {
  typedef double D __attribute__((vector_size(W * sizeof(double))));
  typedef long long I __attribute__((vector_size(W * sizeof(long long))));
};

struct RowJob {
  const RepulsionLaw* law;
  int n;
  double cutoff_squared;
  const double* x;
  const double* y;
  const double* z;
  double* fx;
  double* fy;
  double* fz;
  int blocks_per_chunk;
};

// Every helper below is inlined into the kernel variants and passes lane vectors by reference
// only, so that no vector crosses a call between code built for different vector units.
#define SKEINORA_LANE_INLINE inline __attribute__((always_inline))

// P = Q^e exactly as repulsion_scale computes it, lane by lane.
template <int W, int Kind>
SKEINORA_LANE_INLINE void lane_power(const typename Lanes<W>::D& Q, const RepulsionLaw& law, typename Lanes<W>::D& P) {
  if constexpr (Kind == 3) {
    P = Q * Q * Q;
  } else if constexpr (Kind == RepulsionLaw::kInteger) {
    if (law.n == 0) {
      P = typename Lanes<W>::D{} + 1.0;
      return;
    }
    P = Q;
    for (int i = 1; i < law.n; ++i) P = P * Q;
  } else {
    for (int l = 0; l < W; ++l) {
      const double q = Q[l];
      double v;
      if constexpr (Kind == RepulsionLaw::kHalfInteger) {
        v = q;
        for (int i = 1; i < law.n; ++i) v = v * q;
        v = law.n == 0 ? std::sqrt(q) : v * std::sqrt(q);
      } else {
        v = std::pow(q, law.e);
      }
      P[l] = v;
    }
  }
}

// W beads k0 .. k0 + W - 1, their forces so far and their excluded partners.
template <int W>
struct LaneRows {
  typename Lanes<W>::D xk, yk, zk, fx, fy, fz;
  int kk[W], nk[W], pk[W];
};

// The pair term of every lane with bead m: the difference d, its squared length q and the
// scale s = c / Q^e.
template <int W>
struct LaneTerm {
  typename Lanes<W>::D dx, dy, dz, q, s;
};

template <int W, int Kind>
SKEINORA_LANE_INLINE void pair_term(const RowJob& job, const LaneRows<W>& r, int m, LaneTerm<W>& t) {
  using D = typename Lanes<W>::D;
  t.dx = r.xk - job.x[m];
  t.dy = r.yk - job.y[m];
  t.dz = r.zk - job.z[m];
  t.q = t.dx * t.dx + t.dy * t.dy + t.dz * t.dz;
  const D floor_q = D{} + 0.01;
  const D Q = t.q < 0.01 ? floor_q : t.q;
  D P;
  lane_power<W, Kind>(Q, *job.law, P);
  t.s = job.law->c / P;
}

// Beads from .. to - 1, none of which any lane skips.
template <int W, int Kind, bool Cutoff>
SKEINORA_LANE_INLINE void add_span(const RowJob& job, LaneRows<W>& r, int from, int to) {
  LaneTerm<W> t;
  for (int m = from; m < to; ++m) {
    pair_term<W, Kind>(job, r, m, t);
    if constexpr (Cutoff) {
      const auto near = t.q <= job.cutoff_squared;
      r.fx = near ? r.fx + t.dx * t.s : r.fx;
      r.fy = near ? r.fy + t.dy * t.s : r.fy;
      r.fz = near ? r.fz + t.dz * t.s : r.fz;
    } else {
      r.fx = r.fx + t.dx * t.s;
      r.fy = r.fy + t.dy * t.s;
      r.fz = r.fz + t.dz * t.s;
    }
  }
}

template <int W, int Kind, bool Cutoff>
SKEINORA_LANE_INLINE void rows_block(const RowJob& job, int k0) {
  const int n = job.n;
  LaneRows<W> r{};
  for (int l = 0; l < W; ++l) {
    const int k = k0 + l;
    if (k < n) {
      r.xk[l] = job.x[k];
      r.yk[l] = job.y[k];
      r.zk[l] = job.z[k];
      r.fx[l] = job.fx[k];
      r.fy[l] = job.fy[k];
      r.fz[l] = job.fz[k];
      r.kk[l] = k;
      r.nk[l] = bead_next[k];
      r.pk[l] = bead_prev[k];
    } else {
      // Padding lanes compute on a far-away point and are never stored.
      r.xk[l] = r.yk[l] = r.zk[l] = 1e6;
      r.fx[l] = r.fy[l] = r.fz[l] = 0.0;
      r.kk[l] = r.nk[l] = r.pk[l] = -1;
    }
  }
  // The beads that some lane skips (itself and its ring neighbours) are few; between them every
  // lane takes every bead, so the inner loop needs no per-lane test of indices.
  int skipped[3 * W];
  int nskipped = 0;
  for (int l = 0; l < W; ++l) {
    if (r.kk[l] < 0) continue;
    skipped[nskipped++] = r.kk[l];
    skipped[nskipped++] = r.nk[l];
    skipped[nskipped++] = r.pk[l];
  }
  // Sorted and made unique in place (at most 3 W entries).
  for (int i = 1; i < nskipped; ++i)
    for (int j = i; j > 0 && skipped[j - 1] > skipped[j]; --j) std::swap(skipped[j - 1], skipped[j]);
  int unique = 0;
  for (int i = 0; i < nskipped; ++i)
    if (unique == 0 || skipped[unique - 1] != skipped[i]) skipped[unique++] = skipped[i];
  nskipped = unique;
  int from = 0;
  LaneTerm<W> t;
  for (int i = 0; i < nskipped; ++i) {
    const int m = skipped[i];
    add_span<W, Kind, Cutoff>(job, r, from, m);
    pair_term<W, Kind>(job, r, m, t);
    for (int l = 0; l < W; ++l) {
      if (r.kk[l] == m || r.nk[l] == m || r.pk[l] == m) continue;
      if (Cutoff && !(t.q[l] <= job.cutoff_squared)) continue;
      r.fx[l] = r.fx[l] + t.dx[l] * t.s[l];
      r.fy[l] = r.fy[l] + t.dy[l] * t.s[l];
      r.fz[l] = r.fz[l] + t.dz[l] * t.s[l];
    }
    from = m + 1;
  }
  add_span<W, Kind, Cutoff>(job, r, from, n);
  for (int l = 0; l < W && k0 + l < n; ++l) {
    job.fx[k0 + l] = r.fx[l];
    job.fy[k0 + l] = r.fy[l];
    job.fz[k0 + l] = r.fz[l];
  }
}

// Beads first_bead .. end_bead - 1 in blocks of W.
template <int W, int Kind, bool Cutoff>
SKEINORA_LANE_INLINE void rows_range(const RowJob& job, int first_bead, int end_bead) {
  for (int k = first_bead; k < end_bead; k += W) rows_block<W, Kind, Cutoff>(job, k);
}

using RowsFn = void (*)(const RowJob&, int, int);

// Every kernel is built once per vector unit, each clone with the lane width of its registers
// (no fused multiply-add: the file is built without contraction), and once per kind of law,
// with and without the cutoff: a table [variant][width] holds them.
#define SKEINORA_WIDTH_CLONES(name, body, kind, cutoff, params, args)                \
  __attribute__((target("avx512f"))) void name##_8 params { body<8, kind, cutoff> args; } \
  __attribute__((target("avx2"))) void name##_4 params { body<4, kind, cutoff> args; }    \
  void name##_2 params { body<2, kind, cutoff> args; }
#define SKEINORA_KERNEL_TABLE(prefix, body, Fn, params, args)                                       \
  SKEINORA_WIDTH_CLONES(prefix##_cube, body, 3, false, params, args)                                \
  SKEINORA_WIDTH_CLONES(prefix##_cube_cut, body, 3, true, params, args)                             \
  SKEINORA_WIDTH_CLONES(prefix##_int, body, RepulsionLaw::kInteger, false, params, args)            \
  SKEINORA_WIDTH_CLONES(prefix##_int_cut, body, RepulsionLaw::kInteger, true, params, args)         \
  SKEINORA_WIDTH_CLONES(prefix##_half, body, RepulsionLaw::kHalfInteger, false, params, args)       \
  SKEINORA_WIDTH_CLONES(prefix##_half_cut, body, RepulsionLaw::kHalfInteger, true, params, args)    \
  SKEINORA_WIDTH_CLONES(prefix##_pow, body, RepulsionLaw::kPow, false, params, args)                \
  SKEINORA_WIDTH_CLONES(prefix##_pow_cut, body, RepulsionLaw::kPow, true, params, args)             \
  constexpr Fn prefix##_table[8][3] = {                                                             \
      {prefix##_cube_2, prefix##_cube_4, prefix##_cube_8}, {prefix##_cube_cut_2, prefix##_cube_cut_4, prefix##_cube_cut_8}, \
      {prefix##_int_2, prefix##_int_4, prefix##_int_8},    {prefix##_int_cut_2, prefix##_int_cut_4, prefix##_int_cut_8},    \
      {prefix##_half_2, prefix##_half_4, prefix##_half_8}, {prefix##_half_cut_2, prefix##_half_cut_4, prefix##_half_cut_8}, \
      {prefix##_pow_2, prefix##_pow_4, prefix##_pow_8},    {prefix##_pow_cut_2, prefix##_pow_cut_4, prefix##_pow_cut_8}};

// The row of the kernel tables for a law: cube, other integer, half-integer or general power,
// each without and with the cutoff.
int kernel_variant(const RepulsionLaw& law, bool cutoff) {
  int kind = 3;
  if (law.kind == RepulsionLaw::kInteger)
    kind = law.n == 3 ? 0 : 1;
  else if (law.kind == RepulsionLaw::kHalfInteger)
    kind = 2;
  return kind * 2 + (cutoff ? 1 : 0);
}

SKEINORA_KERNEL_TABLE(rows, rows_range, RowsFn, (const RowJob& job, int k0, int k1), (job, k0, k1))

// The widest lane width this processor runs, unless a benchmark forces another.
int widest_lane_width() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return 8;
  if (__builtin_cpu_supports("avx2")) return 4;
  return 2;
}
int forced_lane_width = 0;

int width_index(int width) { return width == 8 ? 2 : width == 4 ? 1 : 0; }

RowsFn rows_function(const RepulsionLaw& law, bool cutoff, int width) {
  return rows_table[kernel_variant(law, cutoff)][width_index(width)];
}

struct ChunkContext {
  const RowJob* job;
  RowsFn fn;
};

// A chunk is a fixed number of beads, whatever the lane width.
constexpr int kBeadsPerChunk = 32;

void run_row_chunk(int chunk, void* context) {
  const ChunkContext& cc = *static_cast<ChunkContext*>(context);
  const int k0 = chunk * kBeadsPerChunk;
  cc.fn(*cc.job, k0, std::min(cc.job->n, k0 + kBeadsPerChunk));
}

// Below this many beads a step is too short for threads to pay.
constexpr int kThreadThreshold = 512;

}  // namespace

int repulsion_lane_width() {
  static const int widest = widest_lane_width();
  return forced_lane_width ? forced_lane_width : widest;
}

int repulsion_widest_lane_width() { return widest_lane_width(); }

void force_repulsion_lane_width(int width) {
  forced_lane_width = (width == 2 || width == 4 || (width == 8 && widest_lane_width() == 8)) ? width : 0;
}

void run_parallel_chunks(int chunks, int threads, void (*fn)(int chunk, void* context), void* context) {
  if (chunks <= 0) return;
  pool().run(chunks, std::max(threads, 1), fn, context);
}

namespace {
// The first n vectors as three arrays of coordinates, the layout the kernels load by lanes.
void split_coordinates(const Vec3* v, int n, double* x, double* y, double* z) {
  for (int i = 0; i < n; ++i) {
    x[i] = v[i].x;
    y[i] = v[i].y;
    z[i] = v[i].z;
  }
}
}  // namespace

// The former sum, kept for the benchmarks: every bead row visits every other bead.
void add_repulsion_every_row(const RepulsionLaw& law, int n, double cutoff_squared, int threads) {
  if (n < 2) return;
  static std::vector<double> buffer;
  buffer.resize(static_cast<std::size_t>(n) * 6);
  double* x = buffer.data();
  double* y = x + n;
  double* z = y + n;
  double* fx = z + n;
  double* fy = fx + n;
  double* fz = fy + n;
  split_coordinates(&bead_positions[0], n, x, y, z);
  split_coordinates(&bead_forces[0], n, fx, fy, fz);
  RowJob job{&law, n, cutoff_squared, x, y, z, fx, fy, fz, kBeadsPerChunk};
  const bool cutoff = cutoff_squared >= 0.0;
  ChunkContext cc{&job, rows_function(law, cutoff, repulsion_lane_width())};
  const int chunks = (n + kBeadsPerChunk - 1) / kBeadsPerChunk;
  run_parallel_chunks(chunks, n >= kThreadThreshold ? threads : 1, run_row_chunk, &cc);
  for (int i = 0; i < n; ++i) {
    bead_forces[i].x = fx[i];
    bead_forces[i].y = fy[i];
    bead_forces[i].z = fz[i];
  }
}

namespace {

// ---- The tiled sum: every unordered pair once ----
// The beads are cut into blocks of kTile; tile (I, J), I <= J, holds the pairs of a bead of
// block I with a later bead of block J. The tiles, in the order (0, 0), (0, 1), ..., (1, 1), ...,
// are cut into runs of about equal work, fixed by the bead count alone (more for larger links,
// so that threads share the work evenly); each run adds its terms into partial sums of its own,
// each bead's in a fixed order, and every bead adds the runs' partial sums to its force in run
// order. Threads take whole runs, so the result does not depend on how many there are.
//
// A run goes through its tiles column by column, block J of the later beads after block J - 1,
// each column's rows in order: a bead's partial sum takes the same terms in the same order as
// row by row (first those of the tiles above its block, then its own block's row from left to
// right), but a column past the run's own rows is finished at once, and is added to the forces
// then, so a run keeps only its own rows and one column. A column finished before the runs
// ahead of it have added theirs waits, copied aside, until they have: the copies are few, as a
// run ahead works on the same columns a little earlier.
//
// Inside a tile the lanes run along the later bead j. A row i keeps kVirtualLanes partial sums,
// the one of lane v taking the beads j = v (mod kVirtualLanes) in ascending order, whatever the
// register width (one AVX2 register or two SSE2 ones hold the four), and adds them up in one
// fixed tree; each later bead j takes its term of every row i in ascending order of i. Two rows
// go through a tile side by side (one load of the later beads and of their partial sums serves
// both, the first row's term taken first), which keeps that order. The lane width therefore
// changes only the speed.
constexpr int kTile = 128;
constexpr int kVirtualLanes = 4;

struct TileJob {
  const RepulsionLaw* law;
  int n;
  double cutoff_squared;
  const double* x;  // padded to a whole number of tiles
  const double* y;
  const double* z;
  const std::int32_t* next;
  const std::int32_t* prev;
};

// One run of tiles: from (first_i, first_j) to (last_i, last_j) in the row by row order.
struct TileRun {
  int first_i, first_j;
  int last_i, last_j;
  // Whether the run holds tile (I, J) of one of its rows I.
  bool holds(int I, int J) const {
    return I >= first_i && I <= last_i && J >= I && !(I == first_i && J < first_j) && !(I == last_i && J > last_j);
  }
  // Whether the run adds anything to block J's beads: some tile of its rows in that row or column.
  bool adds_to(int J) const {
    if (J >= first_i && J <= last_i) return true;  // a row of the run has at least one tile
    if (J < first_i) return false;
    // A column past the run's rows: its first row reaches it, or its last, or a row between.
    return last_i - first_i >= 2 || holds(first_i, J) || holds(last_i, J);
  }
};

// The partial sums a tile adds to: those of its row block (bead i at rx[i - row_base]) and of its
// column block (bead j at cx[j - col_base]); the same ones on a diagonal tile.
struct TileSums {
  double* rx;
  double* ry;
  double* rz;
  int row_base;
  double* cx;
  double* cy;
  double* cz;
  int col_base;
};

// Unaligned lane loads and stores (the element type stays double, so they alias the arrays).
template <int W>
struct Unaligned {
  typedef double D __attribute__((vector_size(W * sizeof(double)), aligned(sizeof(double))));
};

// The larger of each lane of a and b, b where b is NaN (so that max(0.01, q) is "q < 0.01 ? 0.01
// : q", NaN included): one instruction, where "a > b ? a : b" compiles to a compare and a blend.
template <int W>
SKEINORA_LANE_INLINE typename Lanes<W>::D lane_max(const typename Lanes<W>::D& a, const typename Lanes<W>::D& b) {
  typename Lanes<W>::D r;
  if constexpr (W == 4) {
    asm("vmaxpd %2, %1, %0" : "=x"(r) : "x"(a), "x"(b));
  } else {
    static_assert(W == 2);
    r = a;
    asm("maxpd %1, %0" : "+x"(r) : "x"(b));
  }
  return r;
}

// Rows i .. i + Rows - 1 of a tile: their places, partial sums and excluded partners.
template <int W, int Rows>
struct TileRows {
  using D = typename Lanes<W>::D;
  static constexpr int R = kVirtualLanes / W;
  int i;
  D x[Rows], y[Rows], z[Rows];
  D fx[Rows][R], fy[Rows][R], fz[Rows][R];
  long long next[Rows], prev[Rows];
};

// The groups of four later beads from j0 to j1 (both multiples of four) against the rows. With
// Masked, each pair left out (a later bead that is not later than its row, a ring neighbour of
// its row, padding) gets the scale 0, so that its terms add nothing.
template <int W, int Kind, bool Cutoff, int Rows, bool Masked>
SKEINORA_LANE_INLINE void tile_groups(const TileJob& job, const TileSums& sums, TileRows<W, Rows>& t, int j0, int j1) {
  using D = typename Lanes<W>::D;
  using IV = typename Lanes<W>::I;
  using U = typename Unaligned<W>::D;
  constexpr int R = TileRows<W, Rows>::R;
  const double* __restrict X = job.x;
  const double* __restrict Y = job.y;
  const double* __restrict Z = job.z;
  // Bead j's column sum is at j - lo.
  double* __restrict AX = sums.cx;
  double* __restrict AY = sums.cy;
  double* __restrict AZ = sums.cz;
  const int lo = sums.col_base;
  const D floor_q = D{} + 0.01;
  const D c = D{} + job.law->c;
  for (int g = j0; g < j1; g += kVirtualLanes) {
    for (int r = 0; r < R; ++r) {
      const int j = g + r * W;
      const D xj = D(*reinterpret_cast<const U*>(X + j));
      const D yj = D(*reinterpret_cast<const U*>(Y + j));
      const D zj = D(*reinterpret_cast<const U*>(Z + j));
      U* cx = reinterpret_cast<U*>(AX + (j - lo));
      U* cy = reinterpret_cast<U*>(AY + (j - lo));
      U* cz = reinterpret_cast<U*>(AZ + (j - lo));
      D ax = *cx, ay = *cy, az = *cz;
      for (int w = 0; w < Rows; ++w) {
        const D dx = t.x[w] - xj;
        const D dy = t.y[w] - yj;
        const D dz = t.z[w] - zj;
        const D q = dx * dx + dy * dy + dz * dz;
        // The same as "q < 0.01 ? 0.01 : q", NaN included.
        const D Q = lane_max<W>(floor_q, q);
        D P;
        lane_power<W, Kind>(Q, *job.law, P);
        D s = c / P;
        if constexpr (Masked) {
          IV jv;
          for (int l = 0; l < W; ++l) jv[l] = j + l;
          const IV keep = (jv > static_cast<long long>(t.i + w)) & (jv < static_cast<long long>(job.n)) &
                          (jv != t.next[w]) & (jv != t.prev[w]);
          s = keep ? s : D{};
        }
        if constexpr (Cutoff) s = q <= job.cutoff_squared ? s : D{};
        const D tx = dx * s, ty = dy * s, tz = dz * s;
        t.fx[w][r] += tx;
        t.fy[w][r] += ty;
        t.fz[w][r] += tz;
        ax = ax - tx;
        ay = ay - ty;
        az = az - tz;
      }
      *cx = ax;
      *cy = ay;
      *cz = az;
    }
  }
}

// Rows i .. i + Rows - 1 of a tile against its later beads from jstart to je (multiples of four):
// the few groups that hold a pair to leave out go through the masked loop, the spans between them
// through the plain one. Each row's total goes to its own accumulator at the end.
template <int W, int Kind, bool Cutoff, int Rows>
SKEINORA_LANE_INLINE void tile_rows(const TileJob& job, const TileSums& sums, int i, int jstart, int je) {
  constexpr int R = TileRows<W, Rows>::R;
  constexpr int G = kVirtualLanes;
  TileRows<W, Rows> t;
  t.i = i;
  for (int w = 0; w < Rows; ++w) {
    t.x[w] = typename Lanes<W>::D{} + job.x[i + w];
    t.y[w] = typename Lanes<W>::D{} + job.y[i + w];
    t.z[w] = typename Lanes<W>::D{} + job.z[i + w];
    t.next[w] = job.next[i + w];
    t.prev[w] = job.prev[i + w];
    for (int r = 0; r < R; ++r) t.fx[w][r] = t.fy[w][r] = t.fz[w][r] = typename Lanes<W>::D{};
  }
  // The groups that need the mask, in ascending order: those up to the last row's own (on a
  // diagonal tile), those of the rows' ring neighbours, and those that reach past the last bead.
  int special[2 * Rows + 2];
  int count = 0;
  int from = jstart;
  const int last_own = (i + Rows - 1) & ~(G - 1);
  const int ragged = job.n & ~(G - 1);
  int end = std::min(je, (job.n + G - 1) & ~(G - 1));  // groups wholly past the last bead add nothing
  for (int w = 0; w < Rows; ++w)
    for (long long k : {t.next[w], t.prev[w]}) {
      const int g = static_cast<int>(k) & ~(G - 1);
      if (k >= 0 && g > last_own && g >= from && g < end) special[count++] = g;
    }
  if (ragged < end && ragged >= from) special[count++] = ragged;
  for (int a = 1; a < count; ++a)
    for (int b = a; b > 0 && special[b - 1] > special[b]; --b) std::swap(special[b - 1], special[b]);
  if (from <= last_own) {
    tile_groups<W, Kind, Cutoff, Rows, true>(job, sums, t, from, std::min(end, last_own + G));
    from = last_own + G;
  }
  for (int a = 0; a < count; ++a) {
    const int g = special[a];
    if (g < from) continue;  // the same group twice
    tile_groups<W, Kind, Cutoff, Rows, false>(job, sums, t, from, g);
    tile_groups<W, Kind, Cutoff, Rows, true>(job, sums, t, g, g + G);
    from = g + G;
  }
  if (from < end) tile_groups<W, Kind, Cutoff, Rows, false>(job, sums, t, from, end);
  for (int w = 0; w < Rows; ++w) {
    double px[G], py[G], pz[G];
    for (int r = 0; r < R; ++r)
      for (int l = 0; l < W; ++l) {
        px[r * W + l] = t.fx[w][r][l];
        py[r * W + l] = t.fy[w][r][l];
        pz[r * W + l] = t.fz[w][r][l];
      }
    const int r = i + w - sums.row_base;
    sums.rx[r] += (px[0] + px[1]) + (px[2] + px[3]);
    sums.ry[r] += (py[0] + py[1]) + (py[2] + py[3]);
    sums.rz[r] += (pz[0] + pz[1]) + (pz[2] + pz[3]);
  }
}

template <int W, int Kind, bool Cutoff>
SKEINORA_LANE_INLINE void tile_pairs(const TileJob& job, const TileSums& sums, int I, int J) {
  // A row's four lanes fill an AVX2 register; an AVX-512 unit runs the same four-lane code.
  constexpr int V = W > kVirtualLanes ? kVirtualLanes : W;
  const int n = job.n;
  const int i0 = I * kTile, i1 = std::min(n, i0 + kTile);
  const int jb = J * kTile, je = jb + kTile;
  // On a diagonal tile a pair of rows starts at the group of the first row's first later bead.
  int i = i0;
  for (; i + 1 < i1; i += 2)
    tile_rows<V, Kind, Cutoff, 2>(job, sums, i, I == J ? ((i + 1) & ~(kVirtualLanes - 1)) : jb, je);
  if (i < i1) tile_rows<V, Kind, Cutoff, 1>(job, sums, i, I == J ? ((i + 1) & ~(kVirtualLanes - 1)) : jb, je);
}

using TileFn = void (*)(const TileJob&, const TileSums&, int, int);

SKEINORA_KERNEL_TABLE(tiles, tile_pairs, TileFn, (const TileJob& job, const TileSums& sums, int I, int J),
                      (job, sums, I, J))
#undef SKEINORA_KERNEL_TABLE
#undef SKEINORA_WIDTH_CLONES

TileFn tile_function(const RepulsionLaw& law, bool cutoff, int width) {
  return tiles_table[kernel_variant(law, cutoff)][width_index(width)];
}

// The runs of a bead count: where each starts and ends (the same for every thread count and
// lane width).
struct TilePlan {
  int n = -1;
  int blocks = 0;
  std::vector<TileRun> runs;
};

void plan_tiles(TilePlan& plan, int n) {
  if (plan.n == n) return;
  plan.n = n;
  plan.blocks = (n + kTile - 1) / kTile;
  const int blocks = plan.blocks;
  const long long tiles = static_cast<long long>(blocks) * (blocks + 1) / 2;
  const int runs = static_cast<int>(std::min<long long>(std::clamp(blocks, 8, 64), tiles));
  // A diagonal tile has about half the pairs of the others.
  const long long total = tiles * 2 - blocks;
  plan.runs.assign(runs, TileRun{});
  long long work = 0;
  int run = 0, I = 0, J = 0, count = 0, last_i = 0, last_j = 0;
  for (long long t = 0; t < tiles; ++t) {
    if (run + 1 < runs && count > 0 && work * runs >= (run + 1) * total) {
      plan.runs[run].last_i = last_i;
      plan.runs[run].last_j = last_j;
      ++run;
      plan.runs[run].first_i = I;
      plan.runs[run].first_j = J;
      count = 0;
    }
    work += I == J ? 1 : 2;
    ++count;
    last_i = I;
    last_j = J;
    if (++J == blocks) J = ++I;
  }
  plan.runs[run].last_i = last_i;
  plan.runs[run].last_j = last_j;
  plan.runs.resize(run + 1);
}

// A block's partial sums: x, y and z of its kTile beads.
constexpr std::size_t kBlockSums = 3 * kTile;

// The runs' partial sums of each block, added to the forces in run order as the runs finish
// them. A block's turn is the run whose sums it takes next; sums that come before their turn
// wait in a copy. Only a run behind which another still works makes copies, so the first run
// still at work never waits for room for one, and every copy is taken in the end.
class BlockFolds {
 public:
  void start(const TilePlan& plan, int threads) {
    n_ = plan.n;
    blocks_ = plan.blocks;
    runs_ = static_cast<int>(plan.runs.size());
    plan_ = &plan;
    if (static_cast<int>(turns_.size()) != blocks_) turns_ = std::vector<Turn>(static_cast<std::size_t>(blocks_));
    for (int J = 0; J < blocks_; ++J) turns_[static_cast<std::size_t>(J)].next.store(next_adding(-1, J), std::memory_order_relaxed);
    waiting_.assign(static_cast<std::size_t>(runs_) * blocks_, nullptr);
    most_copies_ = std::max(1, threads) * blocks_;
  }

  // Run r's finished sums of block J.
  void add(int r, int J, const double* sums) {
    Turn& turn = turns_[static_cast<std::size_t>(J)];
    {
      std::lock_guard<Spin> hold(turn.lock);
      if (turn.next.load(std::memory_order_relaxed) == r) {
        take(turn, J, sums);
        return;
      }
    }
    // The turn may come while the copy waits for room: then the sums are taken as they are.
    double* copy = copy_buffer(turn, r);
    std::lock_guard<Spin> hold(turn.lock);
    if (turn.next.load(std::memory_order_relaxed) == r) {
      take(turn, J, sums);
      if (copy) give_back(copy);
    } else {
      std::copy(sums, sums + kBlockSums, copy);
      waiting_[static_cast<std::size_t>(r) * blocks_ + J] = copy;
    }
  }

 private:
  // A lock held for a few hundred additions at most (its holder may lose its processor on a
  // busy machine: then the others give theirs up too).
  class Spin {
   public:
    void lock() {
      for (int i = 1; flag_.test_and_set(std::memory_order_acquire); ++i) {
        if (i % 64 == 0) std::this_thread::yield();
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      }
    }
    void unlock() { flag_.clear(std::memory_order_release); }

   private:
    std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
  };
  struct Turn {
    Spin lock;
    std::atomic<int> next{0};
  };

  // Adds the sums to the block's forces, then every copy whose turn follows (the lock held).
  void take(Turn& turn, int J, const double* sums) {
    add_to_forces(J, sums);
    for (;;) {
      const int next = next_adding(turn.next.load(std::memory_order_relaxed), J);
      turn.next.store(next);
      double** const waiting = next < runs_ ? &waiting_[static_cast<std::size_t>(next) * blocks_ + J] : nullptr;
      if (waiting == nullptr || *waiting == nullptr) break;
      double* copy = *waiting;
      *waiting = nullptr;
      add_to_forces(J, copy);
      give_back(copy);
    }
    // A run whose turn this is may be waiting for room for a copy.
    wake_waiting();
  }
  // The first run after r that adds to block J (runs_ when none does). A run that adds nothing
  // would add exactly 0 to each of the block's beads, which changes no sum: the last run to add
  // to a block holds tiles in it, so a force that is -0 before the sum ends as it would.
  int next_adding(int r, int J) const {
    const std::vector<TileRun>& runs = plan_->runs;
    for (++r; r < runs_; ++r) {
      const TileRun& run = runs[static_cast<std::size_t>(r)];
      if (run.first_i > J) return runs_;
      if (run.adds_to(J)) return r;
    }
    return runs_;
  }
  void add_to_forces(int J, const double* sums) const {
    const int k0 = J * kTile, k1 = std::min(n_, k0 + kTile);
    for (int k = k0; k < k1; ++k) {
      Vec3& f = bead_forces[k];
      f.x += sums[k - k0];
      f.y += sums[kTile + k - k0];
      f.z += sums[2 * kTile + k - k0];
    }
  }

  // Room for a copy of run r's sums, or null once the turn has come to r.
  double* copy_buffer(const Turn& turn, int r) {
    std::unique_lock<std::mutex> hold(pool_lock_);
    waiting_for_room_.fetch_add(1);
    room_.wait(hold, [&] { return !free_.empty() || copies_ < most_copies_ || turn.next.load() == r; });
    waiting_for_room_.fetch_sub(1);
    if (turn.next.load() == r) return nullptr;
    if (!free_.empty()) {
      double* b = free_.back();
      free_.pop_back();
      return b;
    }
    ++copies_;
    storage_.push_back(std::make_unique<double[]>(kBlockSums));
    return storage_.back().get();
  }
  void give_back(double* b) {
    {
      std::lock_guard<std::mutex> hold(pool_lock_);
      free_.push_back(b);
    }
    wake_waiting();
  }
  // Wakes the runs waiting for room, if any. (A run counts itself before it tests whether it
  // may go on, and a turn or a copy's room is given before this count is read: one of the two
  // sees the other.)
  void wake_waiting() {
    if (waiting_for_room_.load() == 0) return;
    { std::lock_guard<std::mutex> hold(pool_lock_); }
    room_.notify_all();
  }

  const TilePlan* plan_ = nullptr;
  int n_ = 0, blocks_ = 0, runs_ = 0;
  std::vector<Turn> turns_;
  std::vector<double*> waiting_;  // [run][block]: a copy waiting for its turn
  std::mutex pool_lock_;
  std::condition_variable room_;
  std::atomic<int> waiting_for_room_{0};
  std::vector<std::unique_ptr<double[]>> storage_;
  std::vector<double*> free_;
  int copies_ = 0, most_copies_ = 16;
};

struct TileContext {
  const TileJob* job;
  const TilePlan* plan;
  TileFn fn;
  BlockFolds* folds;
  PairSumSideTask side;
};

PairSumSideTask pending_side_task;

// One run, column by column (see above): the partial sums of its own row blocks, kept to its
// end, and of one column past them at a time.
void run_tile_run(int index, void* context) {
  const TileContext& tc = *static_cast<TileContext*>(context);
  const TileRun& run = tc.plan->runs[static_cast<std::size_t>(index)];
  const int blocks = tc.plan->blocks, rows = run.last_i - run.first_i + 1;
  static thread_local std::vector<double> work;
  work.assign(static_cast<std::size_t>(rows + 1) * kBlockSums, 0.0);
  const auto block_sums = [&](int I) { return work.data() + static_cast<std::size_t>(I - run.first_i) * kBlockSums; };
  double* const column = block_sums(run.last_i + 1);
  for (int J = run.first_i; J < blocks; ++J) {
    const bool own = J <= run.last_i;
    if (!own && !run.adds_to(J)) continue;
    double* const c = own ? block_sums(J) : column;
    if (!own) std::fill(c, c + kBlockSums, 0.0);
    for (int I = run.first_i, last = std::min(J, run.last_i); I <= last; ++I) {
      if (!run.holds(I, J)) continue;
      double* const r = block_sums(I);
      tc.fn(*tc.job, TileSums{r, r + kTile, r + 2 * kTile, I * kTile, c, c + kTile, c + 2 * kTile, J * kTile}, I, J);
    }
    if (!own) tc.folds->add(index, J, c);
  }
  for (int I = run.first_i; I <= run.last_i; ++I) tc.folds->add(index, I, block_sums(I));
}

// Chunk 0 is the side task, chunk c the run c - 1.
void run_side_task_or_tile_run(int chunk, void* context) {
  const TileContext& tc = *static_cast<TileContext*>(context);
  if (chunk == 0)
    tc.side.fn(tc.side.context);
  else
    run_tile_run(chunk - 1, context);
}

bool every_row_path = false;

}  // namespace

void force_repulsion_row_path(bool on) { every_row_path = on; }

void set_pair_sum_side_task(PairSumSideTask task) { pending_side_task = task; }

void add_repulsion_rows(const RepulsionLaw& law, int n, double cutoff_squared, int threads) {
  if (every_row_path) {
    add_repulsion_every_row(law, n, cutoff_squared, threads);
    return;
  }
  if (n < 2) return;
  static TilePlan plan;
  plan_tiles(plan, n);
  const int padded = plan.blocks * kTile;
  static std::vector<double> buffer;
  buffer.assign(static_cast<std::size_t>(padded) * 3, 0.0);
  double* x = buffer.data();
  double* y = x + padded;
  double* z = y + padded;
  split_coordinates(&bead_positions[0], n, x, y, z);
  TileJob job{&law, n, cutoff_squared, x, y, z, &bead_next[0], &bead_prev[0]};
  static BlockFolds folds;
  TileContext tc{&job, &plan, tile_function(law, cutoff_squared >= 0.0, repulsion_lane_width()), &folds, {}};
  const int used = n >= kThreadThreshold ? threads : 1;
  folds.start(plan, used);
  const int runs = static_cast<int>(plan.runs.size());
  if (pending_side_task.fn && used > 1) {
    tc.side = pending_side_task;
    pending_side_task = PairSumSideTask{};
    run_parallel_chunks(runs + 1, used, run_side_task_or_tile_run, &tc);
  } else {
    run_parallel_chunks(runs, used, run_tile_run, &tc);
  }
}
