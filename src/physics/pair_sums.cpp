#include "physics/pair_sums.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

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
class ChunkPool {
 public:
  ~ChunkPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      ++generation_;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void run(int chunks, int threads, void (*fn)(int, void*), void* context) {
    const int helpers = std::min(threads - 1, chunks - 1);
    if (helpers <= 0) {
      for (int c = 0; c < chunks; ++c) fn(c, context);
      return;
    }
    while (static_cast<int>(workers_.size()) < helpers) {
      // A new worker starts from the generation before this job, so it cannot miss the job.
      const int index = static_cast<int>(workers_.size());
      const unsigned long long start = generation_;
      workers_.emplace_back([this, index, start] { work(index, start); });
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fn_ = fn;
      context_ = context;
      chunks_ = chunks;
      next_chunk_.store(0);
      participants_ = helpers;
      active_ = helpers;
      ++generation_;
    }
    wake_.notify_all();
    take_chunks();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return active_ == 0; });
  }

 private:
  void take_chunks() {
    for (;;) {
      const int c = next_chunk_.fetch_add(1);
      if (c >= chunks_) return;
      fn_(c, context_);
    }
  }
  void work(int index, unsigned long long seen) {
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return generation_ != seen; });
      seen = generation_;
      if (stopping_) return;
      if (index >= participants_) continue;
      lock.unlock();
      take_chunks();
      lock.lock();
      if (--active_ == 0) done_.notify_one();
    }
  }

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  unsigned long long generation_ = 0;
  bool stopping_ = false;
  void (*fn_)(int, void*) = nullptr;
  void* context_ = nullptr;
  int chunks_ = 0;
  std::atomic<int> next_chunk_{0};
  int participants_ = 0;
  int active_ = 0;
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

// One entry per kernel variant and vector unit, each with the lane width of its registers
// (no fused multiply-add: the file is built without contraction).
#define SKEINORA_ROWS_VARIANTS(name, kind, cutoff)                                                       \
  __attribute__((target("avx512f"))) void name##_8(const RowJob& job, int k0, int k1) {                 \
    rows_range<8, kind, cutoff>(job, k0, k1);                                                             \
  }                                                                                                       \
  __attribute__((target("avx2"))) void name##_4(const RowJob& job, int k0, int k1) {                    \
    rows_range<4, kind, cutoff>(job, k0, k1);                                                             \
  }                                                                                                       \
  void name##_2(const RowJob& job, int k0, int k1) { rows_range<2, kind, cutoff>(job, k0, k1); }         \
  constexpr RowsFn name##_by_width[3] = {name##_2, name##_4, name##_8};
SKEINORA_ROWS_VARIANTS(rows_cube, 3, false)
SKEINORA_ROWS_VARIANTS(rows_cube_cut, 3, true)
SKEINORA_ROWS_VARIANTS(rows_int, RepulsionLaw::kInteger, false)
SKEINORA_ROWS_VARIANTS(rows_int_cut, RepulsionLaw::kInteger, true)
SKEINORA_ROWS_VARIANTS(rows_half, RepulsionLaw::kHalfInteger, false)
SKEINORA_ROWS_VARIANTS(rows_half_cut, RepulsionLaw::kHalfInteger, true)
SKEINORA_ROWS_VARIANTS(rows_pow, RepulsionLaw::kPow, false)
SKEINORA_ROWS_VARIANTS(rows_pow_cut, RepulsionLaw::kPow, true)
#undef SKEINORA_ROWS_VARIANTS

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
  const int w = width_index(width);
  switch (law.kind) {
    case RepulsionLaw::kInteger:
      if (law.n == 3) return cutoff ? rows_cube_cut_by_width[w] : rows_cube_by_width[w];
      return cutoff ? rows_int_cut_by_width[w] : rows_int_by_width[w];
    case RepulsionLaw::kHalfInteger:
      return cutoff ? rows_half_cut_by_width[w] : rows_half_by_width[w];
    case RepulsionLaw::kPow:
      break;
  }
  return cutoff ? rows_pow_cut_by_width[w] : rows_pow_by_width[w];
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

void add_repulsion_rows(const RepulsionLaw& law, int n, double cutoff_squared, int threads) {
  if (n < 2) return;
  static std::vector<double> buffer;
  buffer.resize(static_cast<std::size_t>(n) * 6);
  double* x = buffer.data();
  double* y = x + n;
  double* z = y + n;
  double* fx = z + n;
  double* fy = fx + n;
  double* fz = fy + n;
  for (int i = 0; i < n; ++i) {
    x[i] = bead_positions[i].x;
    y[i] = bead_positions[i].y;
    z[i] = bead_positions[i].z;
    fx[i] = bead_forces[i].x;
    fy[i] = bead_forces[i].y;
    fz[i] = bead_forces[i].z;
  }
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
