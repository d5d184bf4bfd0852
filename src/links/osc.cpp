#include "links/osc.h"

#include <climits>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/input_sources.h"
#include "core/messages.h"
#include "core/program_exit.h"
#include "core/program_mode.h"

#ifndef SKEINORA_ARCHITECTURE
#define SKEINORA_ARCHITECTURE "unknown"
#endif

int osc_port = 50002;

namespace {
std::unique_ptr<OSCManager> manager;
int osc_running = 0;
long long short_line_count = 0;

std::string trimmed(const std::string& s) {
  const char* blanks = " \t\r\n\f\v";
  std::size_t a = s.find_first_not_of(blanks);
  if (a == std::string::npos) return std::string();
  std::size_t b = s.find_last_not_of(blanks);
  return s.substr(a, b - a + 1);
}
}  // namespace

OSCManager::OSCManager() = default;

bool OSCManager::startOSCOnPort(int port) {
  stopOSC();
  OSCPort_ = port;
  forceRestart_ = 0;
  print_message(format_text("startOSCOnPort: %d\n", port));
  return startOSCTask();
}

// Ends only our own tool, by its id: other processes of that name (another user's, another
// instance's) are not ours to end.
bool OSCManager::stopOSC() {
  if (pid_ < 0) return false;
  remove_input_source(output_);
  ::close(output_);
  ::close(input_);
  ::kill(pid_, SIGTERM);
  while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
  pid_ = input_ = output_ = -1;
  pending_.clear();
  skipping_ = false;
  print_message("stopOSC: terminated task\n");
  return true;
}

bool OSCManager::startOSCTask() {
  int to = -1, from = -1;
  const int pid = start_program_with_pipes({path_, format_text("%d", OSCPort_)}, &to, &from);
  if (pid < 0) return false;
  // A tool that cannot bind its port ends at once: wait a moment for that, so "start" reports it.
  for (int k = 0; k < 20; ++k) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      ::close(to);
      ::close(from);
      return false;
    }
    ::usleep(5000);
  }
  pid_ = pid;
  input_ = to;
  output_ = from;
  add_input_source(output_, [this] { dataReady(); });
  return true;
}

void OSCManager::parseOSCMessage(const std::string& text) {
  // The lines of one batch are one source: together they keep to one budget of work.
  UntrustedWork batch;
  for (char c : text) {
    if (c == '\n') {
      if (!skipping_) execute_osc_line(trimmed(pending_));
      pending_.clear();
      skipping_ = false;
      continue;
    }
    if (skipping_) continue;
    pending_ += c;
    if (pending_.size() > kMaxOscLine) {
      // Refused whole: running its first part would run a command nobody sent.
      complain_with_int("!OSC line too long (more than %d characters), ignored", static_cast<long long>(kMaxOscLine));
      pending_.clear();
      skipping_ = true;
    }
  }
}

void OSCManager::dataReady() {
  char buf[4096];
  const ssize_t n = ::read(output_, buf, sizeof buf);
  if (n > 0) {
    parseOSCMessage(std::string(buf, static_cast<std::size_t>(n)));
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // The tool has ended by itself: forget it, so that "start" can begin afresh.
  complain("!the OSC listener has ended");
  stopOSC();
  osc_running = 0;
}

void execute_osc_line(const std::string& line) {
  if (line.size() <= 2) {
    if (++short_line_count % 11111 == 0) print_message(format_text("short kount is %lld\n", short_line_count));
    return;
  }
  print_message(format_text("`%s'\n", line.c_str()));
  // What arrives over the network runs as a knot file's data would: no file writes,
  // redirection, outside programs or Lua, whatever the mode of this run.
  UntrustedOrigin origin(UntrustedOrigin::kFileData);
  execute_command_line(line);
}

void stop_osc() {
  if (osc_running && manager) manager->stopOSC();
  osc_running = 0;
}

namespace {
void osc_command(CommandArgs& a) {
  if (!windows_needed("osc")) return;
  const std::string& option = a.words[1];
  int port = 0;
  if (a.argc >= 1) {
    const bool known = match_option(option, "start") || match_option(option, "stop") || match_option(option, "path") ||
                       match_option(option, "port");
    if (!known) {
      unknown_option(a, 0, "start, stop, path PATH, port N");
      return;
    }
    if (!no_more_arguments(a, match_option(option, "path") || match_option(option, "port") ? 2 : 1,
                           "osc start|stop, osc path PATH or osc port [N]") ||
        (match_option(option, "path") && !argument_given(a, 1, "a path")) ||
        (match_option(option, "port") && a.argc == 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a port", &port)))
      return;
  }
  if (!manager) {
    manager = std::make_unique<OSCManager>();
    manager->setPathToDumpOSC(format_text("%s/dumpOSC-%s", executable_directory().c_str(), SKEINORA_ARCHITECTURE));
    print_message(format_text("%s\n", manager->pathToDumpOSC().c_str()));
    add_exit_routine(stop_osc);
  }
  if (a.argc == 0) return;
  const std::string& w = a.words[1];
  if (match_option(w, "start")) {
    if (manager->startOSCOnPort(osc_port)) {
      print_message(format_text("listening for OSC messages on port %d\n", osc_port));
      osc_running = 1;
    } else {
      complain("!couldn't start OSC listener, try\n     osc path /PATH/TO/dumpOSC");
      print_message(format_text("current path is `%s'\n", manager->pathToDumpOSC().c_str()));
    }
  } else if (match_option(w, "stop")) {
    manager->stopOSC();
    osc_running = 0;
  } else if (match_option(w, "path")) {
    if (a.argc == 2) manager->setPathToDumpOSC(a.words[2]);
  } else if (match_option(w, "port")) {
    if (a.argc == 2) {
      if (a.ints[1] < 2048 || a.ints[1] > 65535) {
        complain_with_int("!bad value of %d for OSC port", a.ints[1]);
        return;
      }
      osc_port = a.ints[1];
    }
    print_message(format_text("OSC port is %d\n", osc_port));
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
  }
}
}  // namespace

void register_osc_commands() { register_command("osc", osc_command); }
