// The tangle-equation solver: the tangles O with N(O + f1/g1) = N(A/B) and
// N(O + f2/g2) = N(Z/V), found as families in one or two integer parameters.
#pragma once
#include <vector>

#include "tangle/ravelix/rational_arithmetic.h"

// The number the solver command hands its outside constructor first, so that the program
// knows who calls it.
constexpr int kRavelixCallerCheck = 46102;

// args: A, B, Z, V, f1, g1, f2, g2, N, i, j and optionally the flags word (1 filter f2/g2,
// 2 debug, 4 crossing mode, 8 ignore duplicates, 16 same move, 64 zero as underscore).
// 1 when the run went without an error; the command lines are in ravelix_output_lines
// either way.
int ravelix_solve(const std::vector<RavInt>& args);
// The instance parameters as the last run left them.
RavInt ravelix_last_i();
RavInt ravelix_last_j();
