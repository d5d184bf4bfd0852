#include "core/program_exit.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/atomic_output.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"

extern char** environ;

namespace {
std::vector<void (*)()>& exit_routines() {
  static std::vector<void (*)()> routines;
  return routines;
}
}  // namespace

void add_exit_routine(void (*routine)()) { exit_routines().push_back(routine); }

void exit_program(int) {
  // Shared-memory partner, MIDI, OSC and preferences shut down through their exit routines.
  for (auto r : exit_routines()) r();
  remove_unfinished_outputs();
  if (par::verbose) print_message(format_text("\n\nExiting %s\n\n", "Skeinora"));
  if (startup_log_file && close_startup_log()) std::fputs("\n\n *** Log file written to `SKput.log'\n\n", stderr);
  std::fflush(stdout);
  std::exit(0);
}

int run_program(const std::vector<std::string>& args) {
  if (secure_mode || running_untrusted() || args.empty()) {
    complain("!system() returned error code");
    return -1;
  }
  if (par::Debug) {
    std::string joined;
    for (const auto& w : args) joined += (joined.empty() ? "" : " ") + w;
    print_message_string("-->" + joined + "<--\n");
  }
  std::vector<char*> argv;
  for (const auto& w : args) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    complain("!system() returned error code");
    return -1;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) {
    complain("!system() returned error code");
    return -1;
  }
  int result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (par::Debug) print_message(format_text("system() returned %d\n", result));
  return result;
}

namespace {
// Starts the program (found along PATH when its name has no "/") with its standard input and
// output on the two open descriptors, each /dev/null when -1; the child's id, or -1 when it did
// not start.
pid_t spawn_with_descriptors(const std::vector<std::string>& args, int input, int output) {
  std::vector<char*> argv;
  for (const auto& w : args) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0)
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  else
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::fflush(stdout);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return started == 0 ? pid : -1;
}

// Starts the program from its path as given (no lookup) with the file actions, which it then
// destroys; the child's id, or -1.
pid_t spawn_path(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  for (const auto& w : args) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  std::fflush(stdout);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(actions);
  return spawned == 0 ? pid : -1;
}
}  // namespace

int start_program_in_background(const std::vector<std::string>& args) {
  if (secure_mode || running_untrusted() || args.empty()) {
    complain("!outside programs are not allowed here");
    return -1;
  }
  const pid_t pid = spawn_with_descriptors(args, -1, -1);
  if (pid < 0) complain_with_string("!can't start `%s'", args[0].c_str());
  return static_cast<int>(pid);
}

int start_program_with_pipes(const std::vector<std::string>& args, int* to_child, int* from_child) {
  if (secure_mode || running_untrusted() || args.empty()) {
    complain("!outside programs are not allowed here");
    return -1;
  }
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return -1;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const pid_t pid = spawn_path(args, &actions);
  ::close(in[0]);
  ::close(out[1]);
  if (pid < 0) {
    ::close(in[1]);
    ::close(out[0]);
    return -1;
  }
  *to_child = in[1];
  *from_child = out[0];
  return static_cast<int>(pid);
}

int run_program_with_files(const std::vector<std::string>& args, const std::string& input, const std::string& output) {
  if (secure_mode || running_untrusted() || args.empty()) {
    complain("!system() returned error code");
    return -1;
  }
  // The input is a regular file only; the output is written as every file is, by the one writer,
  // and put in place when the program has ended.
  std::FILE* in = open_regular_file(input);
  if (!in) return -1;
  AtomicOutput out;
  if (!out.open(output, AtomicOutput::Mode::kReplace, false, true)) {
    std::fclose(in);
    return -1;
  }
  const pid_t pid = spawn_with_descriptors(args, ::fileno(in), ::fileno(out.file()));
  std::fclose(in);
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  if (!out.commit()) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramOutcome run_program_reading_lines(const std::vector<std::string>& args, std::size_t max_line,
                                         const std::function<bool(const std::string&, bool)>& on_line) {
  ProgramOutcome outcome;
  if (secure_mode || running_untrusted() || args.empty()) return outcome;
  int fds[2];
  // Close-on-exec: a program started while this one runs (a nested request) never holds the
  // pipe open.
  if (::pipe2(fds, O_CLOEXEC) != 0) return outcome;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const pid_t pid = spawn_path(args, &actions);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return outcome;
  }
  outcome.started = true;
  std::string line;
  bool too_long = false, go_on = true;
  auto deliver = [&] {
    go_on = on_line(line, too_long);
    line.clear();
    too_long = false;
  };
  char buffer[4096];
  while (go_on) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t k = 0; k < n && go_on; ++k) {
      const char c = buffer[k];
      if (line.size() < max_line)
        line += c;
      else
        too_long = true;
      if (c == '\n') deliver();
    }
  }
  if (go_on && !line.empty()) deliver();
  ::close(fds[0]);
  if (!go_on) ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return outcome;
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}
