// Control flow of the command language: `if` runs one of two command lines after a test,
// `until` repeats a command line until a condition on the knot holds, within limits.
#pragma once
#include <string>
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"

void if_command(CommandArgs& args);
void until_command(CommandArgs& args);

// a[0..6] are the words after "if"; r1 and r3 the reals of the first and third of them.
void execute_if(const std::string a[7], int argc, WordKind kind1, WordKind kind3, double r1, double r3);
// The words after "until": a setting, or a condition (with its value when it takes one) and the
// command to repeat, which is the rest of the line.
void execute_until(const CommandArgs& args);

// The value of a measure keyword or a parameter; false (after a complaint) for an unknown word.
bool evaluate_if_keyword(const std::string& word, double* value);
// Runs then_command or else_command by the named condition; 1 for an unknown name.
int test_named_condition(const std::string& name, const std::string& then_command, const std::string& else_command);
// Runs the text as a command line; nothing for an empty text.
void run_branch_command(const std::string& text);

// The measures and conditions of `if` and `until` that other subsystems know: each installs
// its function under the row's name when its commands are registered. A row left empty says
// it cannot be tested in this build. The names and their order stay fixed here.
void provide_if_measure(const char* name, double (*measure)());
void provide_if_condition(const char* name, bool (*holds)());
void provide_until_condition(const char* name, bool (*repeat)(double value));
// The link's bounding box, read by the keywords xmax, ymin and the like.
void provide_bounding_box(void (*box)(Vec3& max, Vec3& min));
// The rows still without their function ("if measure NAME", "if condition NAME", "until NAME",
// "bounding box"): none once start-up has installed every owner.
std::vector<std::string> untested_if_until_rows();

// How long a run inside one command line goes on when nothing else limits it: 10.22 seconds
// with the windows (which wait meanwhile), a minute without (a script's or a pipe's run may
// take longer, but a goal never reached still gets an answer).
double default_run_seconds();

// Back to the default limits and no follow-up commands.
void until_reset();
// The limit test before every trial of a run; false ends the run.
bool until_step();
// True while an until run is under way.
bool until_running();
// Asks the run under way to end before its next trial, as the user's `go 0' typed between its
// trials does; a request made by the repeated command itself is not one (`until ... go 0'
// runs on). False when there is no run to stop.
bool request_until_stop();

void register_if_until_commands();
