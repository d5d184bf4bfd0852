// Our homfly program kept running through a session: it is started once (again when it ends)
// and answers one diagram after another over its standard input and output, so that a HOMFLY
// call costs the computation and not the start of a process. Its address space is bounded, so
// that a diagram too large for the machine ends the helper with "out of memory" instead of
// taking every byte; the next call starts it again. Its time is bounded too: a request that
// takes longer is refused, saying so (where the helper could only be stopped by ending it, it
// ends, and the next call starts it again). A helper that ends in the middle of a diagram for
// another reason (killed) is started afresh and asked once more, and so is one that does no
// work for a few seconds while it is waited for (stopped), which is ended first, with a line
// that says so. A program that
// does not speak this way (a HOMFLY program of the user's) is not asked again; the legacy route
// runs it once a call.
#pragma once
#include <functional>
#include <string>
#include <vector>

enum class HomflyHelperAnswer {
  kAnswered,     // lines holds the answer, "The polynomial is:" (or "The diagram is:") first
  kOutOfMemory,  // the diagram needed more than the bound
  kRefused,      // the helper refused the diagram: lines holds its reason
  kEnded,        // the helper ended during the diagram (or took none), and a fresh one too
  kUnavailable,  // it could not be started, or does not serve (run the program once instead)
};

// What a helper may take: its memory in MiB and the seconds of a request (0: no bound).
struct HomflyHelperBounds {
  long long memory_mib = 0;
  double seconds = 0;
  bool operator==(const HomflyHelperBounds&) const = default;
};

// The answer of the helper to a request: the polynomial of the crossing data text, or with
// `request` "reduce" the diagram simplified ("The diagram is:" and its crossing data on one
// line). A helper is started from the path that find_path gives when none is running, or when
// the one running has other bounds (a helper that serves keeps serving: the program is looked
// for only when one starts).
HomflyHelperAnswer ask_homfly_helper(const std::function<std::string()>& find_path, const HomflyHelperBounds& bounds,
                                     const std::string& data, std::vector<std::string>& lines,
                                     const std::string& request = std::string());
// Starts a helper from path with those bounds before it is needed, so that it is serving when
// the first diagram comes; nothing when one is running. The first call checks that it is the
// program find_path gives (else that one is started).
void start_homfly_helper_early(const std::string& path, const HomflyHelperBounds& bounds);
// Ends the helper (at exit, or to start afresh).
void stop_homfly_helper();
