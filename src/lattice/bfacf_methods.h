// BFACF step methods: one Monte Carlo attempt each. A method picks a random selectable edge,
// reads the shape around it and, with probabilities from the edge's component (or, for BFACFq,
// from a table by the component's length), tries one move. Each returns 1 when the knot changed.
#pragma once

#include "lattice/lattice_engine.h"

// Method codes as the front end names them.
enum BfacfMethod : int {
  kMethodBfacf = 1,
  kMethodKjc = 2,
  kMethodMove0 = 4,
  kMethodBfacfq = 8,
  kMethodXbfacf = 16,
  kMethodPivot = 32,
};

using BfacfStepFunction = int (*)(LatticeKnot* engine);

void set_component_probabilities(LatticeComponent* component, double p_minus2, double p_zero, double p_plus2);
// The plain BFACF probabilities at fugacity z: d = 1 + 3z^2, p(+2) = z^2/d, p(0) = (1 + z^2)/(2d), p(-2) = 1/d.
void set_component_fugacity(LatticeComponent* component, double z);
void init_q_probs(LatticeKnot* engine, int rows, int verbose, double z, double q);

int bfacf_step(LatticeKnot* engine);
int kjc_step(LatticeKnot* engine);
int move0_step(LatticeKnot* engine);
int bfacfq_step(LatticeKnot* engine);
int xbfacf_step(LatticeKnot* engine);
int pivot_step(LatticeKnot* engine);

// The step function of a method code, null for an unknown code.
BfacfStepFunction bfacf_step_function(int method);

// How many pair draws a pivot attempt makes before it gives up on a knot without a usable pair.
inline constexpr int kPivotPairTries = 100000;
