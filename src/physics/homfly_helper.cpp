#include "physics/homfly_helper.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <set>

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
  long long memory_mib = 0;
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
    if (n < 0 && errno == EINTR) continue;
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
  helper.buffered.clear();
  return status;
}

// One line from the helper (its newline kept); false at its end, or when nothing came within
// the time given (a negative time waits as long as it takes).
bool read_line(std::string& line, int milliseconds) {
  for (;;) {
    const std::size_t end = helper.buffered.find('\n');
    if (end != std::string::npos) {
      line = helper.buffered.substr(0, end + 1);
      helper.buffered.erase(0, end + 1);
      return true;
    }
    if (milliseconds >= 0) {
      pollfd p{helper.from, POLLIN, 0};
      const int ready = ::poll(&p, 1, milliseconds);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return false;
    }
    char chunk[4096];
    const ssize_t n = ::read(helper.from, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    helper.buffered.append(chunk, static_cast<std::size_t>(n));
  }
}

// Writes all of text to the helper; false when it has gone (its pipe closed). SIGPIPE is held
// back for the write and taken away afterwards, so that a helper that ended cannot end us.
bool write_all(const std::string& text) {
  sigset_t pipe_signal, before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(helper.to, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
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

bool start_helper(const std::string& path, long long memory_mib) {
  if (helper.silent.count(path)) return false;
  if (par::Debug)
    print_message_string("Trying command:\n" + path + " -serve -memory " + std::to_string(memory_mib) + "\n");
  int to = -1, from = -1;
  const int pid = start_program_with_pipes({path, "-serve", "-memory", std::to_string(memory_mib)}, &to, &from);
  if (pid < 0) return false;
  helper.pid = pid;
  helper.to = to;
  helper.from = from;
  helper.memory_mib = memory_mib;
  std::string line;
  if (!read_line(line, kGreetingMilliseconds) || line != kGreeting) {
    end_helper();
    helper.silent.insert(path);
    return false;
  }
  return true;
}
}  // namespace

void stop_homfly_helper() { end_helper(); }

namespace {
// One exchange: the data to the helper (started when it is not running) and its answer.
// kEnded when it ended without one for a reason other than memory.
HomflyHelperAnswer exchange(const std::function<std::string()>& find_path, long long memory_mib,
                            const std::string& request, std::vector<std::string>& lines) {
  // A helper that ended between calls is started again, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (helper.pid <= 0 && !start_helper(find_path(), memory_mib)) return HomflyHelperAnswer::kUnavailable;
    if (write_all(request)) break;
    end_helper();
    if (attempt == 1) return HomflyHelperAnswer::kEnded;
  }
  std::string line;
  std::vector<std::string> said;
  while (read_line(line, -1)) {
    if (line == "done\n") {
      if (!said.empty() && said[0].rfind("The poly", 0) == 0) {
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
  // Ended before "done".
  return end_helper() == kOutOfMemoryStatus ? HomflyHelperAnswer::kOutOfMemory : HomflyHelperAnswer::kEnded;
}
}  // namespace

HomflyHelperAnswer ask_homfly_helper(const std::function<std::string()>& find_path, long long memory_mib,
                                     const std::string& data, int braid_strands, std::vector<std::string>& lines) {
  lines.clear();
  if (helper.pid > 0 && helper.memory_mib != memory_mib) end_helper();
  const std::string request =
      (braid_strands > 0 ? "braid " + std::to_string(braid_strands) + "\n" : std::string()) + data + "\nend\n";
  HomflyHelperAnswer answer = exchange(find_path, memory_mib, request, lines);
  // A helper that was killed in the middle of the diagram leaves it to a fresh one.
  if (answer == HomflyHelperAnswer::kEnded) answer = exchange(find_path, memory_mib, request, lines);
  return answer;
}
