// The random-unknot entangling experiment: its settings, the trial counts and their average,
// and the command line of its outside constructor `carc`.
#pragma once
#include <string>

#include "core/command_args.h"

struct EntanglingState {
  double tmax = 102.2;
  int nvalid = 0;
  int segmentation_index = 0;
  double thin = 0.2;
  std::string strength = "strong";
  int trials = 0;
  long long total = 0;  // a sum of counts up to an int each
};
extern EntanglingState entangling;
// The number the constructor checks to know that this program called it.
constexpr int kCarcCallerNumber = 4711;
// The random-unknot size of "-random X": 1.23^(X - 1) x 102.2, rounded half away from zero.
long long entangling_random_size(double x);
// The constructor line of the arguments from first on; empty after a complaint.
std::string entangling_constructor_line(const CommandArgs& a, int first);
void entangling_command(CommandArgs& a);
void register_entangling_commands();
