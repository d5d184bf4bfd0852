// Our homfly program kept running through a session: it is started once (again when it ends)
// and answers one diagram after another over its standard input and output, so that a HOMFLY
// call costs the computation and not the start of a process. Its address space is bounded, so
// that a diagram too large for the machine ends the helper with "out of memory" instead of
// taking every byte; the next call starts it again. A helper that ends in the middle of a
// diagram for another reason (killed) is started afresh and asked once more, and so is one that
// does no work for a few seconds while it is waited for (stopped), which is ended first, with a
// line that says so. A program that
// does not speak this way (a HOMFLY program of the user's) is not asked again; the legacy route
// runs it once a call.
#pragma once
#include <functional>
#include <string>
#include <vector>

enum class HomflyHelperAnswer {
  kAnswered,     // lines holds the answer, "The polynomial is:" first
  kOutOfMemory,  // the diagram needed more than the bound
  kRefused,      // the helper refused the diagram: lines holds its reason
  kEnded,        // the helper ended during the diagram (or took none), and a fresh one too
  kUnavailable,  // it could not be started, or does not serve (run the program once instead)
};

// The polynomial of the crossing data text by the helper, bounded to memory_mib MiB (0: no
// bound); a helper is started from the path that find_path gives when none is running, or when
// the one running has another bound (a helper that serves keeps serving: the program is looked
// for only when one starts). With braid_strands > 0 the diagram is a closed braid on that many
// strands.
HomflyHelperAnswer ask_homfly_helper(const std::function<std::string()>& find_path, long long memory_mib,
                                     const std::string& data, int braid_strands, std::vector<std::string>& lines);
// Starts a helper from path with that bound before it is needed, so that it is serving when the
// first diagram comes; nothing when one is running. The first call checks that it is the
// program find_path gives (else that one is started).
void start_homfly_helper_early(const std::string& path, long long memory_mib);
// Ends the helper (at exit, or to start afresh).
void stop_homfly_helper();
