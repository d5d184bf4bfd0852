/*
 * Ends the program in order and starts outside programs for the rest of the code. Each start goes
 * through spawn_program, which finds the absolute path, builds the child's environment with PATH
 * reduced to absolute entries, and passes an argument vector to posix_spawn. The public functions
 * that run programs differ in where the child's input and output lead and in whether they wait for
 * it; they refuse in secure mode, when running_untrusted() holds, or when the arguments are empty.
 * Exit routines gather in one list that exit_program runs before it removes unfinished outputs.
 */
#include "core/program_exit.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/atomic_output.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"

extern char** environ;

namespace {
std::vector<void (*)()>& exit_routines() {
  // A local static is built on first use, so a routine can be registered even from another file's
  // static initializer.
  static std::vector<void (*)()> routines;
  return routines;
}
}  // namespace

void add_exit_routine(void (*routine)()) { exit_routines().push_back(routine); }

// Routines run in the order they were added. One of them must not call add_exit_routine, since
// growing the vector would invalidate the loop over it.
void exit_program(int) {
  // Shared-memory partner, MIDI, OSC and preferences shut down through their exit routines.
  for (auto r : exit_routines()) r();
  remove_unfinished_outputs();
  if (par::verbose) print_message(format_text("\n\nExiting %s\n\n", "Skeinora"));
  if (startup_log_file && close_startup_log()) std::fputs("\n\n *** Log file written to `SKput.log'\n\n", stderr);
  std::fflush(stdout);
  std::exit(0);
}

namespace {
// The absolute entries of a PATH value, in order.
std::vector<std::string> absolute_folders(const std::string& path) {
  std::vector<std::string> kept;
  std::size_t start = 0;
  // For "/bin::.:/usr/bin" the loop sees "/bin", "", "." and "/usr/bin" and keeps the first and
  // the last. The break follows the test so that the final entry, which no colon ends, is handled
  // too.
  for (;;) {
    const std::size_t colon = path.find(':', start);
    const std::string entry = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!entry.empty() && entry[0] == '/') kept.push_back(entry);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return kept;
}
}  // namespace

std::string absolute_path_entries(const std::string& path) {
  std::string joined;
  for (const std::string& folder : absolute_folders(path)) joined += (joined.empty() ? "" : ":") + folder;
  return joined;
}

namespace {
// PATH as the lookup reads it: the environment's, else the system's default list.
std::string path_setting() {
  // A PATH that is set but empty is returned as it is and gives no folders; the default list
  // serves only when the variable is unset.
  if (const char* path = std::getenv("PATH")) return path;
  const std::size_t n = ::confstr(_CS_PATH, nullptr, 0);
  if (n == 0) return "/bin:/usr/bin";
  std::string text(n, '\0');
  ::confstr(_CS_PATH, text.data(), n);
  // The size from confstr counts the terminating null, so going through c_str() keeps that byte
  // out of the last folder's name.
  return text.c_str();
}

bool is_executable_file(const std::string& path) {
  struct stat st{};
  // The regular-file test is needed because access with X_OK also succeeds for a folder that may
  // be searched.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::string find_program(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) {
    std::error_code ec;
    // The file need not exist: a wrong path shows up only when the start fails. In the working
    // folder /a/b the name "../x" becomes "/a/x".
    const std::filesystem::path p = std::filesystem::absolute(name, ec);
    return ec ? name : p.lexically_normal().string();
  }
  for (const std::string& folder : absolute_folders(path_setting())) {
    const std::string candidate = folder + "/" + name;
    if (is_executable_file(candidate)) return candidate;
  }
  return {};
}

void drop_relative_path_entries() {
  const char* path = std::getenv("PATH");
  if (!path) return;
  const std::string kept = absolute_path_entries(path);
  // With no absolute entries PATH becomes empty rather than unset, so path_setting does not fall
  // back to the default list.
  if (kept != path) ::setenv("PATH", kept.c_str(), 1);
}

namespace {
// The environment a started program gets: ours with PATH down to its absolute entries (so that
// the programs it starts by a bare name pass the working folder by too), and each setting of
// extra in place of ours.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string setting = *e;
    const std::string name = setting.substr(0, setting.find('='));
    bool replaced = false;
    for (const std::string& x : extra)
      if (x.substr(0, x.find('=')) == name) replaced = true;
    // Leaving out our setting before extra is appended means the child does not get two values for
    // one name.
    if (replaced) continue;
    if (name == "PATH") setting = "PATH=" + absolute_path_entries(setting.substr(5));
    env.push_back(setting);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Starts the program found for args[0] (find_program) with the file actions (none when null),
// which it then destroys; the child's id, or -1 when it could not start. *missing is set when no
// program of that name was found.
pid_t spawn_program(const std::vector<std::string>& args, posix_spawn_file_actions_t* actions,
                    const std::vector<std::string>& extra_environment = {}, bool* missing = nullptr) {
  const std::string program = find_program(args[0]);
  if (missing) *missing = program.empty();
  if (program.empty()) {
    if (actions) posix_spawn_file_actions_destroy(actions);
    return -1;
  }
  std::vector<char*> argv;
  for (const auto& w : args) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  // The strings must all be in place before pointers to them are taken, and env_text and args must
  // stay unchanged until posix_spawn returns.
  std::vector<std::string> env_text = child_environment(extra_environment);
  std::vector<char*> env;
  for (auto& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  // Output we have buffered goes out first, so it comes ahead of what the child writes to the same
  // place.
  std::fflush(stdout);
  pid_t pid = 0;
  // posix_spawn returns an error number directly, 0 meaning success.
  const int spawned = posix_spawn(&pid, program.c_str(), actions, nullptr, argv.data(), env.data());
  if (actions) posix_spawn_file_actions_destroy(actions);
  return spawned == 0 ? pid : -1;
}

// Starts the program with its standard input and output on the two open descriptors, each
// /dev/null when -1; the child's id, or -1 when it did not start.
pid_t spawn_with_descriptors(const std::vector<std::string>& args, int input, int output) {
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
  return spawn_program(args, &actions);
}
}  // namespace

int run_program(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
  if (secure_mode || running_untrusted() || args.empty()) {
    complain("!system() returned error code");
    return -1;
  }
  if (par::Debug) {
    std::string joined;
    for (const auto& w : args) joined += (joined.empty() ? "" : " ") + w;
    print_message_string("-->" + joined + "<--\n");
  }
  bool missing = false;
  const pid_t pid = spawn_program(args, nullptr, environment, &missing);
  if (pid < 0) {
    if (missing)
      complain_with_string("!can't find the program `%s' in the absolute folders of PATH", args[0].c_str());
    else
      complain("!system() returned error code");
    return -1;
  }
  int status = 0;
  // EINTR means a signal cut the wait short with the child still to be reaped, so the wait is
  // repeated.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) {
      complain("!system() returned error code");
      return -1;
    }
  // An exit with 3 gives 3; an end by a signal gives -1, the same value as a failed start.
  int result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (par::Debug) print_message(format_text("system() returned %d\n", result));
  return result;
}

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
  // The child reads in[0] while we write in[1]; out runs the other way. Close-on-exec drops the
  // original descriptors in the child, but the copies that dup2 makes on 0 and 1 stay open.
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
  // Our copies of the child's ends are closed whether or not it started. If out[1] stayed open
  // here, a reader of *from_child would never see the end of the output.
  const pid_t pid = spawn_program(args, &actions);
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
  // The child holds its own copy of the descriptor by now, so ours can go before the wait.
  std::fclose(in);
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // The child may write until it ends, so the commit comes after the wait.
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
  // The write end is closed here straight after the start, because read returns 0 only once no
  // write end is left open.
  const pid_t pid = spawn_program(args, &actions);
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return outcome;
  }
  outcome.started = true;
  std::string line;
  bool too_long = false, go_on = true;
  // Hands over one line and resets the state for the next; the callback's answer in go_on stops
  // both loops below.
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
      // The newline counts towards the limit. With max_line 5, "abcdefgh\n" arrives as "abcde"
      // with too_long set, and so does "abcde\n", since its newline no longer fits.
      if (line.size() < max_line)
        line += c;
      else
        too_long = true;
      if (c == '\n') deliver();
    }
  }
  // Output that ends without a newline still has its last piece delivered.
  if (go_on && !line.empty()) deliver();
  ::close(fds[0]);
  // The child has not been reaped yet, so its id cannot have passed to another process, even if it
  // has already ended.
  if (!go_on) ::kill(pid, SIGTERM);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return outcome;
  // When waitpid fails, the early return leaves started true, exited false and signal 0, which
  // differs from both an exit and an end by a signal.
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return outcome;
}
