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
constexpr int kLanes = 8;
typedef double LaneDoubles __attribute__((vector_size(kLanes * sizeof(double))));
typedef long long LaneInts __attribute__((vector_size(kLanes * sizeof(long long))));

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

// Q^e exactly as repulsion_scale computes it, lane by lane.
template <int Kind>
inline __attribute__((always_inline)) LaneDoubles lane_power(LaneDoubles Q, const RepulsionLaw& law) {
  if constexpr (Kind == 3) {
    return Q * Q * Q;
  } else if constexpr (Kind == RepulsionLaw::kInteger) {
    LaneDoubles p = Q;
    if (law.n == 0) return LaneDoubles{} + 1.0;
    for (int i = 1; i < law.n; ++i) p = p * Q;
    return p;
  } else {
    LaneDoubles p;
    for (int l = 0; l < kLanes; ++l) {
      const double q = Q[l];
      double v;
      if constexpr (Kind == RepulsionLaw::kHalfInteger) {
        v = q;
        for (int i = 1; i < law.n; ++i) v = v * q;
        v = law.n == 0 ? std::sqrt(q) : v * std::sqrt(q);
      } else {
        v = std::pow(q, law.e);
      }
      p[l] = v;
    }
    return p;
  }
}

// Kind 3 is the integer exponent 3 of the default power 5, unrolled.
template <int Kind, bool Cutoff>
inline __attribute__((always_inline)) void rows_block(const RowJob& job, int k0) {
  const int n = job.n;
  const double* x = job.x;
  const double* y = job.y;
  const double* z = job.z;
  LaneDoubles xk, yk, zk, fx, fy, fz;
  LaneInts kk, nk, pk;
  for (int l = 0; l < kLanes; ++l) {
    const int k = k0 + l;
    if (k < n) {
      xk[l] = x[k];
      yk[l] = y[k];
      zk[l] = z[k];
      fx[l] = job.fx[k];
      fy[l] = job.fy[k];
      fz[l] = job.fz[k];
      kk[l] = k;
      nk[l] = bead_next[k];
      pk[l] = bead_prev[k];
    } else {
      // Padding lanes compute on a far-away point and are never stored.
      xk[l] = yk[l] = zk[l] = 1e6;
      fx[l] = fy[l] = fz[l] = 0.0;
      kk[l] = nk[l] = pk[l] = -1;
    }
  }
  const double c = job.law->c;
  const double cut2 = job.cutoff_squared;
  // One pair term for every lane at bead m.
  auto term = [&](int m, LaneDoubles& dx, LaneDoubles& dy, LaneDoubles& dz, LaneDoubles& q) {
    dx = xk - x[m];
    dy = yk - y[m];
    dz = zk - z[m];
    q = dx * dx + dy * dy + dz * dz;
    const LaneDoubles floor_q = LaneDoubles{} + 0.01;
    const LaneDoubles Q = q < 0.01 ? floor_q : q;
    return c / lane_power<Kind>(Q, *job.law);
  };
  // The beads that some lane skips (itself and its ring neighbours) are few; between them every
  // lane takes every bead, so the inner loop needs no per-lane test of indices.
  int skipped[3 * kLanes];
  int nskipped = 0;
  for (int l = 0; l < kLanes; ++l) {
    if (kk[l] < 0) continue;
    skipped[nskipped++] = static_cast<int>(kk[l]);
    skipped[nskipped++] = static_cast<int>(nk[l]);
    skipped[nskipped++] = static_cast<int>(pk[l]);
  }
  std::sort(skipped, skipped + nskipped);
  nskipped = static_cast<int>(std::unique(skipped, skipped + nskipped) - skipped);
  auto run = [&](int from, int to) {
    for (int m = from; m < to; ++m) {
      LaneDoubles dx, dy, dz, q;
      const LaneDoubles s = term(m, dx, dy, dz, q);
      if constexpr (Cutoff) {
        const auto near = q <= cut2;
        fx = near ? fx + dx * s : fx;
        fy = near ? fy + dy * s : fy;
        fz = near ? fz + dz * s : fz;
      } else {
        fx = fx + dx * s;
        fy = fy + dy * s;
        fz = fz + dz * s;
      }
    }
  };
  int from = 0;
  for (int t = 0; t < nskipped; ++t) {
    const int m = skipped[t];
    run(from, m);
    LaneDoubles dx, dy, dz, q;
    const LaneDoubles s = term(m, dx, dy, dz, q);
    for (int l = 0; l < kLanes; ++l) {
      if (kk[l] == m || nk[l] == m || pk[l] == m) continue;
      if (Cutoff && !(q[l] <= cut2)) continue;
      fx[l] = fx[l] + dx[l] * s[l];
      fy[l] = fy[l] + dy[l] * s[l];
      fz[l] = fz[l] + dz[l] * s[l];
    }
    from = m + 1;
  }
  run(from, n);
  for (int l = 0; l < kLanes && k0 + l < n; ++l) {
    job.fx[k0 + l] = fx[l];
    job.fy[k0 + l] = fy[l];
    job.fz[k0 + l] = fz[l];
  }
}

template <int Kind, bool Cutoff>
inline __attribute__((always_inline)) void rows_range(const RowJob& job, int first_block, int end_block) {
  for (int b = first_block; b < end_block; ++b) rows_block<Kind, Cutoff>(job, b * kLanes);
}

// One entry per kernel variant, each compiled for the wider vector units as well; the choice
// changes only the speed (no fused multiply-add: the file is built without contraction).
#define SKEINORA_ROWS_VARIANT(name, kind, cutoff)                                             \
  __attribute__((target_clones("avx512f", "avx2", "default"))) void name(const RowJob& job, int b0, \
                                                                          int b1) {              \
    rows_range<kind, cutoff>(job, b0, b1);                                                   \
  }
SKEINORA_ROWS_VARIANT(rows_cube, 3, false)
SKEINORA_ROWS_VARIANT(rows_cube_cut, 3, true)
SKEINORA_ROWS_VARIANT(rows_int, RepulsionLaw::kInteger, false)
SKEINORA_ROWS_VARIANT(rows_int_cut, RepulsionLaw::kInteger, true)
SKEINORA_ROWS_VARIANT(rows_half, RepulsionLaw::kHalfInteger, false)
SKEINORA_ROWS_VARIANT(rows_half_cut, RepulsionLaw::kHalfInteger, true)
SKEINORA_ROWS_VARIANT(rows_pow, RepulsionLaw::kPow, false)
SKEINORA_ROWS_VARIANT(rows_pow_cut, RepulsionLaw::kPow, true)
#undef SKEINORA_ROWS_VARIANT

using RowsFn = void (*)(const RowJob&, int, int);
RowsFn rows_function(const RepulsionLaw& law, bool cutoff) {
  switch (law.kind) {
    case RepulsionLaw::kInteger:
      if (law.n == 3) return cutoff ? rows_cube_cut : rows_cube;
      return cutoff ? rows_int_cut : rows_int;
    case RepulsionLaw::kHalfInteger:
      return cutoff ? rows_half_cut : rows_half;
    case RepulsionLaw::kPow:
      break;
  }
  return cutoff ? rows_pow_cut : rows_pow;
}

struct ChunkContext {
  const RowJob* job;
  RowsFn fn;
  int blocks;
};

void run_row_chunk(int chunk, void* context) {
  const ChunkContext& cc = *static_cast<ChunkContext*>(context);
  const int b0 = chunk * cc.job->blocks_per_chunk;
  const int b1 = std::min(cc.blocks, b0 + cc.job->blocks_per_chunk);
  cc.fn(*cc.job, b0, b1);
}

// Below this many beads a step is too short for threads to pay.
constexpr int kThreadThreshold = 512;
constexpr int kBlocksPerChunk = 4;

}  // namespace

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
  RowJob job{&law, n, cutoff_squared, x, y, z, fx, fy, fz, kBlocksPerChunk};
  const bool cutoff = cutoff_squared >= 0.0;
  ChunkContext cc{&job, rows_function(law, cutoff), (n + kLanes - 1) / kLanes};
  const int chunks = (cc.blocks + kBlocksPerChunk - 1) / kBlocksPerChunk;
  run_parallel_chunks(chunks, n >= kThreadThreshold ? threads : 1, run_row_chunk, &cc);
  for (int i = 0; i < n; ++i) {
    bead_forces[i].x = fx[i];
    bead_forces[i].y = fy[i];
    bead_forces[i].z = fz[i];
  }
}
