// The shared worker pool: every chunk of every job runs exactly once and its writes are seen by
// the caller when the job returns, whether the workers were still looking for work or had gone
// to sleep, and whatever the number of threads from one job to the next.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "physics/pair_sums.h"

namespace {
struct Job {
  std::vector<int> runs;       // plain writes, read by the caller after the job
  std::atomic<int> total{0};
};

void count_chunk(int chunk, void* context) {
  Job& job = *static_cast<Job*>(context);
  ++job.runs[static_cast<std::size_t>(chunk)];
  job.total.fetch_add(1, std::memory_order_relaxed);
}

TEST(ChunkPool, EveryChunkRunsOnceAcrossThreadCountsAndSleeps) {
  for (int round = 0; round < 400; ++round) {
    const int threads = 1 + round % 8, chunks = 1 + (round * 7) % 37;
    Job job;
    job.runs.assign(static_cast<std::size_t>(chunks), 0);
    run_parallel_chunks(chunks, threads, count_chunk, &job);
    ASSERT_EQ(job.total.load(), chunks) << "round " << round;
    for (int c = 0; c < chunks; ++c) ASSERT_EQ(job.runs[static_cast<std::size_t>(c)], 1) << "round " << round;
    // Now and then the workers are left long enough to fall asleep, so that the next job wakes them.
    if (round % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}
}  // namespace
