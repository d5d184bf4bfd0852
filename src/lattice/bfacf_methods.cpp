// The step methods. An attempt costs a constant number of draws and table look-ups (the pivot
// excepted, which walks the arc it turns).
#include "lattice/bfacf_methods.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lattice/bfacf_moves.h"
#include "lattice/lattice_random.h"

namespace {
// The pool slot that draw u picks among the selectable edges.
inline std::size_t selectable_slot(const LatticeKnot* k, double u) {
  return static_cast<std::size_t>(static_cast<int>(u * (k->edges_in_use - k->first_selectable) + k->first_selectable));
}

inline LatticeEdge* random_selectable_edge(LatticeKnot* k) { return k->pool[selectable_slot(k, lattice_uniform())]; }

// The slot that the shared generator's state s picks, as selectable_slot of its draw picks it.
inline std::size_t selectable_slot_of_state(const LatticeKnot* k, std::int32_t s) {
  return static_cast<std::size_t>(lattice_state_pick(s, k->first_selectable, k->edges_in_use - k->first_selectable));
}

// An attempt's pick is a chain: the generator's step, a division, the pool slot, the edge's
// record, its neighbours'. Most attempts draw just their two numbers, so the next attempt's two
// draws and pick are worked out while this one runs, ahead of its unpredictable branches,
// whose mispredictions would otherwise hold the chain back each time (an attempt that aims a
// +2 move works them out again once it has drawn its direction). The next attempt takes the
// draws only when the generator's state is the one they follow, and the edge only when the
// selectable range is the same and the slot still holds it; else it finds the edge from the
// drawn state itself.
struct ComingDraws {
  const LatticeKnot* knot = nullptr;
  std::int32_t state_before = 0;  // the generator's state they follow
  std::int32_t pick = 0;          // its state after the first draw, which picks the edge
  std::int32_t state_after = 0;   // its state after the two draws
  int edges_in_use = -1, first_selectable = -1;
  std::size_t slot = 0;
  LatticeEdge* edge = nullptr;
  double u = 0.0;  // the second draw
};
ComingDraws coming;

inline void work_out_coming_draws(LatticeKnot* k) {
  if (lattice_uniform_source != rand_uniform) {
    coming.knot = nullptr;
    return;
  }
  const std::int32_t s = rand_state;
  coming.knot = k;
  coming.state_before = s;
  coming.pick = lattice_next_state(s);
  coming.state_after = lattice_state_after_two(s);
  coming.edges_in_use = k->edges_in_use;
  coming.first_selectable = k->first_selectable;
  coming.slot = selectable_slot_of_state(k, coming.pick);
  coming.edge = k->pool[coming.slot];
  coming.u = lattice_state_uniform(coming.state_after);
  // Its shape is read from its neighbours' records, which are fetched meanwhile too.
  __builtin_prefetch(coming.edge->prev);
  __builtin_prefetch(coming.edge->next);
}

// The attempt's edge and second draw: those worked out ahead when they hold, else drawn now.
inline LatticeEdge* draw_edge_and_number(LatticeKnot* k, double& u) {
  if (lattice_uniform_source != rand_uniform) {
    LatticeEdge* e = random_selectable_edge(k);
    u = lattice_uniform();
    return e;
  }
  const std::int32_t s = rand_state;
  if (coming.knot == k && s == coming.state_before) {
    rand_state = coming.state_after;
    u = coming.u;
    if (k->edges_in_use == coming.edges_in_use && k->first_selectable == coming.first_selectable &&
        k->pool[coming.slot] == coming.edge)
      return coming.edge;
    return k->pool[selectable_slot_of_state(k, coming.pick)];
  }
  const std::int32_t pick = lattice_next_state(s);
  rand_state = lattice_state_after_two(s);
  u = lattice_state_uniform(rand_state);
  return k->pool[selectable_slot_of_state(k, pick)];
}

// The thresholds a BFACF attempt compares its draw with, by number (the shape rules name them):
// 0 4 p(+2), 1 p(-2), 2 p(-2) + 3 p(+2), 3 p(0), 4 p(0) + 3 p(+2), 5 2 p(0), 6 2 p(0) + 2 p(+2).
// A component's own are read where they are kept, only the two an attempt compares with.
struct ComponentThresholds {
  const LatticeComponent* c;
  double operator[](int i) const {
    static constexpr double LatticeComponent::*kFields[7] = {&LatticeComponent::t1, &LatticeComponent::p_minus2,
                                                             &LatticeComponent::t3, &LatticeComponent::p_zero,
                                                             &LatticeComponent::t2, &LatticeComponent::t4,
                                                             &LatticeComponent::t5};
    return c->*kFields[i];
  }
};
// A row of the q table keeps them in an order of its own.
struct QRowThresholds {
  const std::array<double, 8>* row;
  double operator[](int i) const {
    static constexpr int kColumns[7] = {3, 2, 5, 1, 4, 6, 7};
    return (*row)[static_cast<std::size_t>(kColumns[i])];
  }
};
constexpr int kPZero = 3;

template <bool Projected>
inline int zero(LatticeKnot* k, LatticeEdge* e) {
  return Projected ? xbfacf_zero_move(k, 0, e) : bfacf_zero_move(k, 0, e);
}
template <bool Projected>
inline int minus2(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) {
  return Projected ? xbfacf_minus2_move(k, c, e) : bfacf_minus2_move(k, c, e);
}
// The +2 moves draw their direction here, so that the next attempt's draws can be worked out
// again from the generator's state after it, before the move's own tests.
template <bool Projected>
inline int plus2_towards(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e, int q) {
  work_out_coming_draws(k);
  return Projected ? xbfacf_plus2_move(k, c, e, kLatticeSteps[q], q) : bfacf_plus2_move(k, c, e, kLatticeSteps[q], q);
}
template <bool Projected>
inline int plus2_any(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) {
  return plus2_towards<Projected>(k, c, e, random_perpendicular(e->direction));
}
template <bool Projected>
inline int plus2_allowed(LatticeKnot* k, LatticeComponent* c, LatticeEdge* e) {
  return plus2_towards<Projected>(k, c, e, random_allowed_perpendicular(e));
}

// The shape of an edge from the directions before, of and after it.
enum Shape : uint8_t { kStraight, kUShape, kCornerAfter, kCornerBefore, kTwoCorners };

struct ShapeTable {
  uint8_t shape[6][6][6];
  constexpr ShapeTable() : shape{} {
    for (int dp = 0; dp < 6; ++dp)
      for (int d = 0; d < 6; ++d)
        for (int dn = 0; dn < 6; ++dn) {
          Shape s;
          if (dp == d && dn == d)
            s = kStraight;
          else if (directions_perpendicular(dn, d) && directions_opposite(dp, dn))
            s = kUShape;
          else if (dp == d)
            s = kCornerAfter;
          else if (dn == d)
            s = kCornerBefore;
          else
            s = kTwoCorners;
          shape[dp][d][dn] = s;
        }
  }
};
constexpr ShapeTable kShapes;

// One BFACF attempt on edge e with draw u: the move is chosen by e's shape (one table look-up
// for the chain of direction tests, which the branch predictor cannot learn) and by where u
// falls among the two thresholds of that shape.
enum Action : uint8_t { kNothing, kPlus2Any, kMinus2, kPlus2Allowed, kZeroHere, kZeroBefore };

struct ShapeRule {
  uint8_t first, second;  // thresholds by number: u below first, else below second
  uint8_t below_first, below_second;  // the moves; from the second threshold on nothing
  bool split_first;  // two corners: below the first, u below p(0) flips the corner before
};
constexpr ShapeRule kShapeRules[5] = {
    // straight: u < 4 p(+2) pushes it out
    {0, 0, kPlus2Any, kNothing, false},
    // U: u < p(-2) removes it, else u < p(-2) + 3 p(+2) pushes it out
    {1, 2, kMinus2, kPlus2Allowed, false},
    // corner after: u < p(0) flips it, else u < p(0) + 3 p(+2) pushes
    {3, 4, kZeroHere, kPlus2Allowed, false},
    // corner before: the same with the corner before e
    {3, 4, kZeroBefore, kPlus2Allowed, false},
    // two corners: u < 2 p(0) flips one (before when u < p(0)), else u < 2 p(0) + 2 p(+2) pushes
    {5, 6, kZeroHere, kPlus2Allowed, true},
};

template <bool Projected, class Thresholds>
inline int bfacf_attempt(LatticeKnot* k, LatticeEdge* e, double u, const Thresholds& t) {
  const ShapeRule& rule = kShapeRules[kShapes.shape[e->prev->direction][e->direction][e->next->direction]];
  const bool below_first = u < t[rule.first], below_second = u < t[rule.second];
  uint8_t action = below_first ? rule.below_first : below_second ? rule.below_second : uint8_t{kNothing};
  if (rule.split_first && below_first && u < t[kPZero]) action = kZeroBefore;
  switch (action) {
    case kPlus2Any: return plus2_any<Projected>(k, e->component, e);
    case kMinus2: return minus2<Projected>(k, e->component, e);
    case kPlus2Allowed: return plus2_allowed<Projected>(k, e->component, e);
    case kZeroHere: return zero<Projected>(k, e);
    case kZeroBefore: return zero<Projected>(k, e->prev);
    default: return 0;
  }
}

// The corner flip shared by KJC and move0: with even odds the corner before or after e.
inline int flip_either_corner(LatticeKnot* k, LatticeEdge* e) {
  if (lattice_uniform() < 0.5)
    return directions_perpendicular(e->prev->direction, e->direction) ? bfacf_zero_move(k, 0, e->prev) : 0;
  return directions_perpendicular(e->next->direction, e->direction) ? bfacf_zero_move(k, 0, e) : 0;
}

inline bool inside_lattice(const LatticeIVec3& p) {
  return p.x >= 0 && p.y >= 0 && p.z >= 0 && p.x < lattice_size.x && p.y < lattice_size.y && p.z < lattice_size.z;
}
}  // namespace

void set_component_probabilities(LatticeComponent* c, double p_minus2, double p_zero, double p_plus2) {
  c->p_minus2 = p_minus2;
  c->p_zero = p_zero;
  c->p_plus2 = p_plus2;
  c->t1 = 4.0 * p_plus2;
  c->t2 = p_zero + 3.0 * p_plus2;
  c->t3 = p_minus2 + 3.0 * p_plus2;
  c->t4 = 2.0 * p_zero;
  c->t5 = 2.0 * p_zero + 2.0 * p_plus2;
}

void set_component_fugacity(LatticeComponent* c, double z) {
  const double z2 = z * z;
  const double d = 1.0 + 3.0 * z2;
  c->z = z;
  set_component_probabilities(c, 1.0 / d, (1.0 + z2) / (2.0 * d), z2 / d);
}

void init_q_probs(LatticeKnot* engine, int rows, int verbose, double z, double q) {
  if (verbose) {
    std::printf("*** initializing q_prob with S = %d, z = %f, q = %f\n", rows, z, q);
    std::fflush(stdout);
  }
  if (rows < 0) rows = 0;
  engine->q_rows = rows;
  // An existing table is reused; it only grows, so a larger row count never reads past it.
  if (static_cast<int>(engine->q_table.size()) < rows) engine->q_table.resize(static_cast<std::size_t>(rows));
  if (rows < 5) return;
  const double w = q - 1.0, z2 = z * z;
  for (int n = 4; n < rows; ++n) {
    const double grow = std::pow(n + 2.0, w), here = std::pow(static_cast<double>(n), w),
                 shrunk = std::pow(n - 2.0, w);
    const double p_plus2 = z2 * grow / (here + 3.0 * z2 * grow);
    const double p_minus2 = shrunk / (shrunk + 3.0 * z2 * here);
    const double p_zero = (p_plus2 + p_minus2) / 2.0;
    engine->q_table[static_cast<std::size_t>(n)] = {p_plus2,          p_zero,
                                                    p_minus2,         4.0 * p_plus2,
                                                    p_zero + 3.0 * p_plus2, p_minus2 + 3.0 * p_plus2,
                                                    2.0 * p_zero,     2.0 * p_zero + 2.0 * p_plus2};
  }
}

int bfacf_step(LatticeKnot* k) {
  if (k->edges_in_use <= k->first_selectable) return 0;
  double u;
  LatticeEdge* e = draw_edge_and_number(k, u);
  work_out_coming_draws(k);
  return bfacf_attempt<false>(k, e, u, ComponentThresholds{e->component});
}

int xbfacf_step(LatticeKnot* k) {
  if (k->edges_in_use <= k->first_selectable) return 0;
  double u;
  LatticeEdge* e = draw_edge_and_number(k, u);
  work_out_coming_draws(k);
  return bfacf_attempt<true>(k, e, u, ComponentThresholds{e->component});
}

int bfacfq_step(LatticeKnot* k) {
  if (k->edges_in_use <= k->first_selectable || k->edges_in_use >= k->q_rows) return 0;
  LatticeEdge* e = random_selectable_edge(k);
  const double u = lattice_uniform();
  const QRowThresholds row{&k->q_table[static_cast<std::size_t>(e->component->edge_count)]};
  return bfacf_attempt<false>(k, e, u, row);
}

int kjc_step(LatticeKnot* k) {
  if (k->edges_in_use <= k->first_selectable) return 0;
  LatticeEdge* e = random_selectable_edge(k);
  (void)lattice_uniform();
  LatticeComponent* c = e->component;
  const int d = e->direction, dp = e->prev->direction, dn = e->next->direction;
  if (directions_perpendicular(dn, d) && directions_opposite(dp, dn)) {
    // A crankshaft: remove the U and put it back turned about e's axis, or as it was.
    if (c->edge_count < 5 || !bfacf_minus2_move(k, c, e)) return 0;
    const int q = kPerpendicularDirections[d][static_cast<int>(lattice_uniform() * 4.0)];
    if (bfacf_plus2_move(k, c, e, kLatticeSteps[q], q)) return 1;
    return bfacf_plus2_move(k, c, e, kLatticeSteps[dp], dp);
  }
  if (dp == d && dn == d) return 0;
  return flip_either_corner(k, e);
}

int move0_step(LatticeKnot* k) {
  if (k->edges_in_use <= k->first_selectable) return 0;
  LatticeEdge* e = k->pool[static_cast<std::size_t>(lattice_rand_integer(k->first_selectable, k->edges_in_use))];
  (void)lattice_uniform();
  if (!directions_perpendicular(e->direction, e->prev->direction) &&
      !directions_perpendicular(e->direction, e->next->direction))
    return 0;
  return flip_either_corner(k, e);
}

int pivot_step(LatticeKnot* k) {
  if (k->edges_in_use <= k->first_selectable) return 0;
  (void)lattice_uniform();
  LatticeEdge* e1 = nullptr;
  LatticeEdge* e2 = nullptr;
  LatticeIVec3 delta;
  bool found = false;
  for (int tries = 0; tries < kPivotPairTries && !found; ++tries) {
    e1 = random_selectable_edge(k);
    e2 = random_selectable_edge(k);
    if (e1 == e2 || e1->component != e2->component) continue;
    delta = e1->start - e2->start;
    const int ax = std::abs(delta.x), ay = std::abs(delta.y), az = std::abs(delta.z);
    const int largest = ax > ay ? (ax > az ? ax : az) : (ay > az ? ay : az);
    if (largest < 4 || ax + ay + az != largest) continue;
    found = true;
  }
  // An open path's gap cannot be walked across, so pivots keep to closed polygons.
  if (!found || e1->component->is_open()) return 0;
  const int len = std::abs(delta.x) + std::abs(delta.y) + std::abs(delta.z);
  const int axis = direction_of_step({delta.x / len, delta.y / len, delta.z / len});

  int map[6] = {0, 1, 2, 3, 4, 5};
  const int pick = static_cast<int>(7.0 * lattice_uniform() + 1.0);
  if (pick >= 4) {
    for (int i = 0; i < 6; ++i) map[i] = kReflection[kPerpendicularDirections[axis][pick - 4]][i];
  } else {
    for (int turn = 0; turn < pick; ++turn)
      for (int i = 0; i < 6; ++i) map[i] = kQuarterTurn[axis][map[i]];
  }

  for (LatticeEdge* x = e1;; x = x->next) {
    k->site(x->start) = 0;
    if (x == e2) break;
  }
  LatticeIVec3 p = e1->start;
  for (LatticeEdge* x = e1; x != e2; x = x->next) {
    const int nd = map[x->direction];
    x->scratch_direction = static_cast<int8_t>(nd);
    p = p + kLatticeSteps[nd];
    // Pivots ignore the wall margin, but a turned arc must still lie on the lattice.
    if (!inside_lattice(p) || k->site(p) != 0) {
      for (LatticeEdge* y = e1;; y = y->next) {
        k->site(y->start) = 1;
        if (y == e2) break;
      }
      return 0;
    }
  }
  k->site(e1->start) = 1;
  for (LatticeEdge* x = e1; x != e2; x = x->next) {
    x->direction = x->scratch_direction;
    x->step = kLatticeSteps[x->direction];
    x->next->start = x->start + x->step;
    k->site(x->next->start) = 1;
  }
  if (++k->pivot_successes % 10 == 1) recentre_lattice_knot(k);
  return 1;
}

BfacfStepFunction bfacf_step_function(int method) {
  switch (method) {
    case kMethodBfacf: return bfacf_step;
    case kMethodKjc: return kjc_step;
    case kMethodMove0: return move0_step;
    case kMethodBfacfq: return bfacfq_step;
    case kMethodXbfacf: return xbfacf_step;
    case kMethodPivot: return pivot_step;
    default: return nullptr;
  }
}
