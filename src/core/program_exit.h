// The orderly exit, and outside programs.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Features that must shut down at exit register here (MIDI, OSC, preferences...).
void add_exit_routine(void (*routine)());
[[noreturn]] void exit_program(int status = 0);
// Runs an outside program with an argument vector (never through a shell); the exit status or -1.
int run_program(const std::vector<std::string>& argv);
// The same with the child's standard input read from the file `input` and its standard output
// written to the file `output` (created or emptied), both opened here; the program is found as
// given (a name without "/" along PATH). The exit status, -1 when it could not be started or
// ended by a signal; outside programs refused in this state are complained about.
int run_program_with_files(const std::vector<std::string>& argv, const std::string& input, const std::string& output);

// Starts an outside program with an argument vector (never through a shell) and does not wait
// for it: standard input and output on /dev/null. The child's id (the caller reaps it with
// waitpid), or -1 after a complaint when it could not be started or is refused here.
int start_program_in_background(const std::vector<std::string>& argv);

// Starts an outside program from its path as given (never through a shell, never looked up),
// with its standard input and standard output on two pipes, and does not wait: *to_child
// writes its input (closing it tells the program to end, for tools that end with their input)
// and *from_child reads its output, both close-on-exec here. The child's id (the caller ends
// and reaps it), or -1 after a complaint when it could not be started or is refused here.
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
