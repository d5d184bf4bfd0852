// The tangle solver as an outside constructor, for `tsolver legacy 1`: the same solver core
// as the built-in method, run over the constructor protocol.
//
//   SK-cons-Ravelix BASE PASS CHECK A B Z V f1 g1 f2 g2 N i j flags
//
// CHECK must be the caller check of the solver command. The answer is the handshake line,
// then exactly the command lines of the built-in solve; a failed solve adds its error text as
// echo lines (the built-in method prints the same text).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../src/tangle/ravelix/solver_core.h"
#include "../src/tangle/ravelix/solver_solutions.h"
#include "constructor_answers.h"

namespace {
bool parse_integer(const char* text, RavInt& out) {
  long long v = 0;
  if (!parse_constructor_integer(text, v)) return false;
  out = v;
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  RavInt check = 0;
  if (argc < 4 || !parse_integer(argv[3], check) || check != kRavelixCallerCheck) {
    std::printf("Ravelix: not called by the solver command\n");
    return 2;
  }
  std::vector<RavInt> args;
  for (int k = 4; k < argc; ++k) {
    RavInt v = 0;
    if (!parse_integer(argv[k], v)) {
      std::printf("Ravelix: bad number `%s'\n", argv[k]);
      return 2;
    }
    args.push_back(v);
  }
  std::printf("%% Skeinora constructor Ravelix\n");
  const int ok = ravelix_solve(args);
  for (const std::string& line : ravelix_output_lines) std::printf("%s\n", line.c_str());
  if (!ok) print_echo_lines(ravelix_error_text);
  return 0;
}
