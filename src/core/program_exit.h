// The orderly exit, and outside programs.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Features that must shut down at exit register here (MIDI, OSC, preferences...).
void add_exit_routine(void (*routine)());
[[noreturn]] void exit_program(int status = 0);

// Every outside program starts from the absolute path that find_program gives for argv[0]:
// a name with a "/" stands for itself, a bare name is looked for in the absolute folders of
// PATH only. An empty or relative entry of PATH (":" at an end, "::", ".") means the working
// folder, where anyone who can leave a file could put a program of a common name, so such
// entries are passed by, here and in the PATH every started program inherits (for the
// programs it starts in turn). Our own helpers are found along the execute list by their
// callers (find_on_execute_list), who start them by the absolute path found there.
//
// The absolute path of the program: a name with a "/" made absolute, a bare name the first
// regular executable file of that name in an absolute folder of PATH (of the system's default
// list when PATH is unset); empty when there is none.
std::string find_program(const std::string& name);
// The folders of a PATH value that a bare program name is looked for in: its absolute entries,
// in order (empty and relative entries dropped), joined by ":".
std::string absolute_path_entries(const std::string& path);
// Leaves only the absolute entries in this process's own PATH (at start-up), so that whatever
// starts a program by a bare name on our behalf (a library, the user's Lua) passes the
// working folder by too.
void drop_relative_path_entries();

// Runs an outside program with an argument vector (never through a shell); the exit status or
// -1. The settings of environment ("NAME=VALUE") replace ours in the program's environment.
int run_program(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {});
// The same with the child's standard input read from the file `input` and its standard output
// written to the file `output` (created or emptied), both opened here. The exit status, -1
// when it could not be started or ended by a signal; outside programs refused in this state
// are complained about.
int run_program_with_files(const std::vector<std::string>& argv, const std::string& input, const std::string& output);

// Starts an outside program with an argument vector (never through a shell) and does not wait
// for it: standard input and output on /dev/null. The child's id (the caller reaps it with
// waitpid), or -1 after a complaint when it could not be started or is refused here.
int start_program_in_background(const std::vector<std::string>& argv);

// Starts an outside program (never through a shell) with its standard input and standard
// output on two pipes, and does not wait: *to_child writes its input (closing it tells the
// program to end, for tools that end with their input) and *from_child reads its output, both
// close-on-exec here. The child's id (the caller ends and reaps it), or -1 after a complaint
// when it could not be started or is refused here.
int start_program_with_pipes(const std::vector<std::string>& argv, int* to_child, int* from_child);

// How a program run with its output on a pipe ended.
struct ProgramOutcome {
  bool started = false;
  bool exited = false;  // ended by exit (status valid), else by a signal (signal valid)
  int status = -1;
  int signal = 0;
};
// Runs an outside program with an argument vector (never through a shell), standard input from
// /dev/null and standard output on a pipe. Each line of its output, its newline kept, goes to
// on_line as it arrives; a line longer than max_line bytes arrives as its first max_line bytes
// with too_long set (the rest of it is dropped). When on_line returns false the pipe is closed
// and the program stopped. Refused (not started) wherever run_program is.
ProgramOutcome run_program_reading_lines(const std::vector<std::string>& argv, std::size_t max_line,
                                         const std::function<bool(const std::string& line, bool too_long)>& on_line);
