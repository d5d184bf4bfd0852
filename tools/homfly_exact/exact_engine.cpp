// Regina's side of the homfly program (see exact_engine.h).
#include "exact_engine.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <regina-normal/link/link.h>
#include <regina-normal/progress/progresstracker.h>
#include <regina-normal/utilities/randutils.h>

namespace {
regina::Link link;
std::string text, polynomial;

bool reduce(const char* crossing_data, int seed) {
  try {
    link = regina::Link::fromJenkins(crossing_data);
  } catch (const regina::InvalidArgument&) {
    link = regina::Link();
    return false;
  }
  if (seed == -1) return true;
  if (seed < 0) {
    link.simplifyToLocalMinimum();
    return true;
  }
  {
    // The engine's random choices come from one generator that the simplification locks for
    // itself: seeded here, and let go before it runs.
    regina::RandomEngine random;
    random.engine().seed(static_cast<unsigned>(seed) + 1);
  }
  link.intelligentSimplify();
  return true;
}
long crossings() { return static_cast<long>(link.size()); }
long components() { return static_cast<long>(link.countComponents()); }
const char* jenkins_text() {
  text = link.jenkins();
  return text.c_str();
}
int width() { return link.niceTreeDecomposition().width(); }

// The memory the program holds (its resident pages), in MiB.
long resident_mib() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long size = 0, resident = 0;
  const int read = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return read == 2 ? resident * (::sysconf(_SC_PAGESIZE) / 1024) / 1024 : 0;
}

// The computation runs with a tracker that a watch cancels when the time is up or the memory
// past its bound (the engine's memory grows by up to 150 MiB a second on diagrams it finds
// hard); the engine looks at it as it goes and returns the zero polynomial.
const char* treewidth_polynomial(double seconds, long mib, int* stopped) {
  *stopped = 0;
  regina::ProgressTracker tracker;
  std::mutex m;
  std::condition_variable finished;
  bool done = false;
  std::thread watch;
  const auto start = std::chrono::steady_clock::now();
  if (seconds > 0 || mib > 0) try {
    watch = std::thread([&] {
      std::unique_lock<std::mutex> lock(m);
      while (!finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; })) {
        if (seconds > 0 && std::chrono::steady_clock::now() - start >= std::chrono::duration<double>(seconds))
          *stopped = 1;
        else if (mib > 0 && resident_mib() > mib)
          *stopped = 2;
        if (*stopped) {
          tracker.cancel();
          return;
        }
      }
    });
  } catch (const std::system_error&) {
    // No room for the watch's thread under the memory bound: the computation would have none.
    *stopped = 3;
    return nullptr;
  }
  const bool watched = watch.joinable();
  const auto p = link.homflyAZ(regina::ALG_TREEWIDTH, watched ? &tracker : nullptr);
  if (watched) {
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    finished.notify_one();
    watch.join();
  }
  if (p.isZero()) return nullptr;
  *stopped = 0;
  polynomial = p.str("a", "z");
  return polynomial.c_str();
}

const HomflyExactEngine engine{reduce, crossings, components, jenkins_text, width, treewidth_polynomial};
}  // namespace

const HomflyExactEngine* homfly_exact_engine() { return &engine; }
