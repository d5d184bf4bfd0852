// OSC input: our dump tool (dumpOSC-<processor>, beside the program) listens on a UDP port of
// this machine and writes one line per OSC message; every line of its output longer than two
// characters runs as a command line, on the main thread, in secure mode: a message from the
// network may change the link and the view but writes no file, starts no program, runs no Lua.
#pragma once
#include <string>

constexpr std::size_t kMaxOscLine = 333;
extern int osc_port;

class OSCManager {
 public:
  OSCManager();
  bool startOSCOnPort(int port);
  bool stopOSC();
  bool startOSCTask();
  // Joins the bytes to what is pending and runs each completed line.
  void parseOSCMessage(const std::string& text);
  void dataReady();
  const std::string& pathToDumpOSC() const { return path_; }
  void setPathToDumpOSC(const std::string& path) { path_ = path; }
  int task() const { return pid_; }

 private:
  int pid_ = -1;  // the running dump tool, or -1
  int input_ = -1, output_ = -1;  // its standard input (held open: it ends when closed) and output
  int OSCPort_ = 0;
  int forceRestart_ = 0;
  std::string path_;
  std::string pending_;  // the start of a line whose end has not come yet
  bool skipping_ = false;  // inside a line that was too long, up to its end
};

// A line longer than two characters is shown and run (in secure mode); shorter ones are counted.
void execute_osc_line(const std::string& line);
// The orderly exit ends the tool.
void stop_osc();

void register_osc_commands();
