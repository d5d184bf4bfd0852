#include "physics/homfly_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"

namespace {
// What the helper says first, and how long it may take to say it.
constexpr const char* kGreeting = "homfly serve 1\n";
constexpr int kGreetingMilliseconds = 10000;
// Its exit status when a diagram needed more memory than the bound.
constexpr int kOutOfMemoryStatus = 3;

struct Helper {
  int pid = -1, to = -1, from = -1;
  bool greeted = false;  // its greeting has been read
  bool early = false;    // started before any call (see start_homfly_helper_early)
  std::string path;
  HomflyHelperBounds bounds;
  std::string buffered;           // read and not yet taken
  std::set<std::string> silent;   // programs that did not greet us
} helper;

// Ends the helper and its pipes; its exit status, -1 when it ended by a signal or was not there.
int end_helper() {
  int status = -1;
  if (helper.to >= 0) ::close(helper.to);
  helper.to = -1;
  // A closed input ends a helper between diagrams: the end of its output says it has gone. One
  // still at work after 50 ms is stopped.
  bool gone = helper.from < 0;
  for (int waited = 0; !gone && waited < 50;) {
    pollfd p{helper.from, POLLIN, 0};
    const int ready = ::poll(&p, 1, 50 - waited);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[4096];
    const ssize_t n = ::read(helper.from, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    gone = n <= 0;
    ++waited;  // what it still says is passed over, for a while
  }
  if (helper.from >= 0) ::close(helper.from);
  helper.from = -1;
  if (helper.pid > 0) {
    int raw = 0;
    // Its output closes a moment before it can be waited for: a few quick looks, then a few
    // milliseconds' wait, before it is stopped.
    pid_t done = 0;
    for (int tries = 0; gone && tries < 150 && (done = ::waitpid(helper.pid, &raw, WNOHANG)) == 0; ++tries)
      ::usleep(tries < 100 ? 0 : 1000);
    if (done == 0) {
      ::kill(helper.pid, SIGKILL);
      while (::waitpid(helper.pid, &raw, 0) < 0 && errno == EINTR) {
      }
    }
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  helper.pid = -1;
  helper.greeted = helper.early = false;
  helper.buffered.clear();
  return status;
}

// How long the wait for an answer looks for it before it sleeps. The helper answers a small
// diagram in a few tens of microseconds, and a process that sleeps for that long takes about as
// long again to be woken (an idle processor halts, and a virtual machine's halted processor is
// woken through its host). Measured on the 249 minimal diagrams of the knot table in one
// script (15 rounds of whole runs): 84 us a call (the median; the best 65) looking first, 99
// (79) sleeping at once; looks of 50 to 400 us gave the same.
constexpr auto kAnswerLook = std::chrono::microseconds(100);

// How long the helper may go without using the processor while we wait for it. A helper at
// work on a diagram uses it all the time, however long the diagram takes; one that uses none
// for this long is stopped (a suspended job, a debugger) or waits for something that will
// never come, and gets no further.
constexpr auto kIdleLimit = std::chrono::seconds(3);
// How often the wait looks at what the helper is doing.
constexpr int kWatchMilliseconds = 100;

// What the helper has done so far: the processor time it has used, in clock ticks, or one of
// these when there is no such count to go by.
constexpr long long kHelperStopped = -1;  // stopped: it does no work until it is continued
constexpr long long kHelperUnseen = -2;   // its record cannot be read

long long helper_processor_ticks() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", helper.pid);
  std::FILE* f = open_regular_file(path);
  if (!f) return kHelperUnseen;
  char text[1024];
  const std::size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = 0;
  // The fields after the program's name (which may hold blanks and brackets): the state, then
  // ten more before the user and system times.
  const char* after_name = std::strrchr(text, ')');
  char state = 0;
  unsigned long long user = 0, system = 0;
  if (!after_name || std::sscanf(after_name + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu %llu", &state,
                                 &user, &system) != 3)
    return kHelperUnseen;
  if (state == 'T' || state == 't') return kHelperStopped;
  return static_cast<long long>(user + system);
}

// Watches a wait for the helper: true once it has done no work for kIdleLimit. A helper whose
// record cannot be read is taken to be at work.
class IdleWatch {
 public:
  bool idle_too_long() {
    const long long ticks = helper_processor_ticks();
    const auto now = std::chrono::steady_clock::now();
    if (ticks == kHelperUnseen || (ticks != kHelperStopped && ticks != ticks_)) since_ = now;
    ticks_ = ticks;
    return now - since_ >= kIdleLimit;
  }

 private:
  long long ticks_ = kHelperUnseen;
  std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// Set when a wait gave up on a helper that did no work (see kIdleLimit).
bool helper_stuck = false;

// One line from the helper (its newline kept); false at its end, or when nothing came within
// the time given. A negative time waits as long as the helper works, looking before it sleeps,
// and gives up (setting helper_stuck) when it does no work for kIdleLimit. The helper's output
// does not block: it is read while there is something to read.
bool read_line(std::string& line, int milliseconds) {
  const auto start = std::chrono::steady_clock::now();
  bool looking = milliseconds < 0;
  IdleWatch watch;
  for (;;) {
    const std::size_t end = helper.buffered.find('\n');
    if (end != std::string::npos) {
      line = helper.buffered.substr(0, end + 1);
      helper.buffered.erase(0, end + 1);
      return true;
    }
    char chunk[4096];
    const ssize_t n = ::read(helper.from, chunk, sizeof chunk);
    if (n > 0) {
      helper.buffered.append(chunk, static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return false;
    if (looking && std::chrono::steady_clock::now() - start < kAnswerLook) {
      ::sched_yield();
      continue;
    }
    looking = false;
    pollfd p{helper.from, POLLIN, 0};
    const int ready = ::poll(&p, 1, milliseconds < 0 ? kWatchMilliseconds : milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && milliseconds < 0) {
      if (!watch.idle_too_long()) continue;
      helper_stuck = true;
      return false;
    }
    if (ready <= 0) return false;
  }
}

// Writes all of text to the helper; false when it has gone (its pipe closed) or does no work
// (helper_stuck). SIGPIPE is held back for the write and taken away afterwards, so that a
// helper that ended cannot end us.
bool write_all(const std::string& text) {
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  bool ok = true;
  std::size_t done = 0;
  IdleWatch watch;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(helper.to, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A full pipe waits for the helper to read, as long as it works.
    if (n < 0 && errno == EAGAIN) {
      pollfd p{helper.to, POLLOUT, 0};
      if (::poll(&p, 1, kWatchMilliseconds) == 0 && watch.idle_too_long()) {
        helper_stuck = true;
        ok = false;
        break;
      }
      continue;
    }
    if (n <= 0) {
      ok = false;
      if (errno == EPIPE) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipe_signal, nullptr, &now) == SIGPIPE) {
        }
      }
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return ok;
}

std::vector<std::string> helper_arguments(const std::string& path, const HomflyHelperBounds& bounds) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", bounds.seconds);
  return {path, "-serve", "-memory", std::to_string(bounds.memory_mib), "-time", seconds};
}

void say_command(const std::string& path, const HomflyHelperBounds& bounds) {
  if (!par::Debug) return;
  std::string line;
  for (const std::string& word : helper_arguments(path, bounds)) line += (line.empty() ? "" : " ") + word;
  print_message_string("Trying command:\n" + line + "\n");
}

// Starts the helper (saying so when `announce`); its greeting is read when it is first asked.
bool spawn_helper(const std::string& path, const HomflyHelperBounds& bounds, bool announce = true) {
  if (helper.silent.count(path)) return false;
  if (announce) say_command(path, bounds);
  int to = -1, from = -1;
  const int pid = start_program_with_pipes(helper_arguments(path, bounds), &to, &from);
  if (pid < 0) return false;
  ::fcntl(from, F_SETFL, ::fcntl(from, F_GETFL) | O_NONBLOCK);
  ::fcntl(to, F_SETFL, ::fcntl(to, F_GETFL) | O_NONBLOCK);
  helper.pid = pid;
  helper.to = to;
  helper.from = from;
  helper.greeted = helper.early = false;
  helper.path = path;
  helper.bounds = bounds;
  return true;
}

// Reads the helper's greeting once; a program that does not give it is ended and not started
// again.
bool greeted_by_helper() {
  if (helper.greeted) return true;
  std::string line;
  if (!read_line(line, kGreetingMilliseconds) || line != kGreeting) {
    const std::string path = helper.path;
    end_helper();
    helper.silent.insert(path);
    return false;
  }
  helper.greeted = true;
  return true;
}
}  // namespace

void start_homfly_helper_early(const std::string& path, const HomflyHelperBounds& bounds) {
  if (helper.pid > 0 || !spawn_helper(path, bounds, false)) return;
  helper.early = true;
}

void stop_homfly_helper() { end_helper(); }

namespace {
// Ends a helper that did no work while it was waited for, saying so: the caller asks a fresh one.
void replace_stuck_helper() {
  helper_stuck = false;
  print_message_string(format_text(" *** the homfly helper (process %d) did no work for %d seconds without answering "
                                   "(is it stopped?): it is ended, and a fresh one is asked\n",
                                   helper.pid, static_cast<int>(kIdleLimit.count())));
  end_helper();
}

// One exchange: the data to the helper (started when it is not running) and its answer.
// kEnded when it ended without one for a reason other than memory, or did no work on it.
HomflyHelperAnswer exchange(const std::function<std::string()>& find_path, const HomflyHelperBounds& bounds,
                            const std::string& request, std::vector<std::string>& lines) {
  // A helper that ended between calls is started again, once.
  helper_stuck = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (helper.pid <= 0 && !spawn_helper(find_path(), bounds)) return HomflyHelperAnswer::kUnavailable;
    if (!greeted_by_helper()) return HomflyHelperAnswer::kUnavailable;
    if (write_all(request)) break;
    if (helper_stuck)
      replace_stuck_helper();
    else
      end_helper();
    if (attempt == 1) return HomflyHelperAnswer::kEnded;
  }
  std::string line;
  std::vector<std::string> said;
  while (read_line(line, -1)) {
    // "ended": the helper refused the request and ends (it could be stopped no other way).
    const bool ending = line == "ended\n";
    if (line == "done\n" || ending) {
      if (ending) end_helper();
      if (!said.empty() && (said[0].rfind("The poly", 0) == 0 || said[0].rfind("The diagram", 0) == 0)) {
        lines = said;
        return HomflyHelperAnswer::kAnswered;
      }
      // Refused: its reason, without the program's name.
      for (std::string l : said) {
        if (l.rfind("homfly: ", 0) == 0) l.erase(0, 8);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        lines.push_back(l);
      }
      return HomflyHelperAnswer::kRefused;
    }
    if (line == "out of memory\n") {
      end_helper();
      return HomflyHelperAnswer::kOutOfMemory;
    }
    said.push_back(line);
  }
  if (helper_stuck) {
    replace_stuck_helper();
    return HomflyHelperAnswer::kEnded;
  }
  // Ended before "done".
  return end_helper() == kOutOfMemoryStatus ? HomflyHelperAnswer::kOutOfMemory : HomflyHelperAnswer::kEnded;
}
}  // namespace

HomflyHelperAnswer ask_homfly_helper(const std::function<std::string()>& find_path, const HomflyHelperBounds& bounds,
                                     const std::string& data, std::vector<std::string>& lines,
                                     const std::string& request) {
  lines.clear();
  // One started early is the program the lookup finds, or is replaced by it.
  if (helper.pid > 0 && helper.early) {
    helper.early = false;
    if (find_path() != helper.path)
      end_helper();
    else
      say_command(helper.path, helper.bounds);
  }
  if (helper.pid > 0 && !(helper.bounds == bounds)) end_helper();
  const std::string text = (request.empty() ? std::string() : request + "\n") + data + "\nend\n";
  HomflyHelperAnswer answer = exchange(find_path, bounds, text, lines);
  // A helper that was killed in the middle of the diagram, or did no work on it, leaves it to a
  // fresh one.
  if (answer == HomflyHelperAnswer::kEnded) answer = exchange(find_path, bounds, text, lines);
  return answer;
}
