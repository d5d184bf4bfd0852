#include "physics/relaxation_step.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "command/lua_command.h"
#include "command/plugins.h"
#include "core/bead_splitting.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/force_terms.h"
#include "physics/knot_placement.h"
#include "physics/pair_sums.h"
#include "physics/safe_move.h"

int relax_running = 0;
int stuck_move_count = 0;
int force_type = 2;
int collision_mode = 4;
int bead_rmass_on = 0;

double mech_strength = 0.05;
double charge_strength = 1.5;
double time_step = 0.75;
double elec_exponent = 3.0;

PositionUpdateFn position_update_fn = update_position_damped;
RelaxationHooks relax_hooks;

void update_force_constants() {
  mech_strength = par::hooke * 0.05;
  charge_strength = par::charge * 0.1;
  time_step = par::tinc * 0.05;
  elec_exponent = (par::power + 1.0) / 2.0;
}

namespace {

// A step longer than max-dr is shortened to max-dr (the velocity is not limited).
inline void limit_and_place(int i, Vec3 s, Vec3& out) {
  const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  const double max_dr = par::max_dr;
  if (len > max_dr) {
    s.x = s.x * max_dr / len;
    s.y = s.y * max_dr / len;
    s.z = s.z * max_dr / len;
  }
  const Vec3& p = bead_positions[i];
  out = Vec3{p.x + s.x, p.y + s.y, p.z + s.z};
}

inline Vec3 scaled(const Vec3& a, double s) { return Vec3{a.x * s, a.y * s, a.z * s}; }

}  // namespace

void update_position_undamped(int i, Vec3& out) {
  Vec3& v = bead_velocities[i];
  const Vec3& f = bead_forces[i];
  v.x += time_step * f.x;
  v.y += time_step * f.y;
  v.z += time_step * f.z;
  limit_and_place(i, scaled(v, time_step), out);
}

void update_position_undamped_rmass(int i, Vec3& out) {
  Vec3& v = bead_velocities[i];
  const Vec3& f = bead_forces[i];
  const double tm = time_step * bead_rmass[i];
  v.x += tm * f.x;
  v.y += tm * f.y;
  v.z += tm * f.z;
  limit_and_place(i, scaled(v, time_step), out);
}

void update_position_damped(int i, Vec3& out) { limit_and_place(i, scaled(bead_forces[i], time_step), out); }

void update_position_damped_rmass(int i, Vec3& out) {
  limit_and_place(i, scaled(bead_forces[i], time_step * bead_rmass[i]), out);
}

void update_position_z_only(int i, Vec3& out) {
  Vec3 s = scaled(bead_forces[i], time_step);
  const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  if (len > par::max_dr) {
    s.x = s.x * par::max_dr / len;
    s.y = s.y * par::max_dr / len;
    s.z = s.z * par::max_dr / len;
  }
  const Vec3& p = bead_positions[i];
  out = Vec3{p.x, p.y, p.z + s.z};
}

namespace {

void add_force_terms() {
  if (par::anchor) apply_anchor_force();
  if (par::mechforce) apply_mech_force();
  if (par::amechforce) apply_amech_force();
  if (par::thermalforce) apply_thermal_force();
  if (par::elecforce) apply_elec_force();
  if (par::aelecforce) apply_aelec_force();
  if (par::gravity) apply_gravity();
  if (par::bendforce) apply_bend_force();
  // The update library is opened at most once per switch-on of the force.
  static int extforce_was_on = 0;
  if (par::extforce) {
    if (!extforce_was_on) external_force_switched_on();
    external_force_update();
  }
  extforce_was_on = par::extforce;
  if (par::endforce) apply_end_force();
  if (par::tanforce) apply_tangential_force();
  if (par::symmforce) apply_symm_force();
  apply_bead_pull();
  if (relax_hooks.rotors_on && relax_hooks.rotors_on() && relax_hooks.apply_rotors) relax_hooks.apply_rotors();
}

// The members of glue clusters, or null while there are none.
const std::int8_t* glue_values() {
  return cluster_count >= 1 && !bead_clusters.empty() ? bead_clusters.data() : nullptr;
}

// A member of a glue cluster takes its cluster's pair forces in place of its own; the beads
// next to members keep theirs and move with the rest.
void set_glue_cluster_forces() {
  const std::int8_t* const glue = glue_values();
  if (!glue) return;
  for (int b = 0; b < bead_count; ++b)
    if (glue[b] >= 1) apply_glue_cluster_forces(b);
}

// Glued beads move as one bead: the members of a cluster that stand at one place take the mean
// of their forces and one velocity, step to one new place, and stay there only when every edge
// at each of them passes the safe-move test (the edges of the others there meet the tested
// ones at their end and are not compared); else all stay where they were, each counted as a
// refused move. So the strands through a glued point never pass one another, nor any other
// strand, and the glued beads never drift apart. Members of one cluster at different places
// (a link's file may hold them so) move as a group each. `tested` is false where the moves of
// the collision mode are not tested.
void move_glue_clusters(bool tested) {
  const std::int8_t* const glue = glue_values();
  if (!glue) return;
  static std::vector<int> members, group;
  static std::vector<std::uint8_t> placed;
  members.clear();
  for (int b = 0; b < bead_count; ++b)
    if (glue[b] >= 1) members.push_back(b);
  placed.assign(members.size(), 0);
  for (std::size_t a = 0; a < members.size(); ++a) {
    if (placed[a]) continue;
    const int first = members[a];
    const Vec3 here = bead_positions[first];
    group.clear();
    Vec3 force{};
    for (std::size_t m = a; m < members.size(); ++m) {
      const int b = members[m];
      if (placed[m] || glue[b] != glue[first] || !safe_move_detail::same_place(bead_positions[b], here)) continue;
      placed[m] = 1;
      group.push_back(b);
      force = Vec3{force.x + bead_forces[b].x, force.y + bead_forces[b].y, force.z + bead_forces[b].z};
    }
    bead_forces[first] = scaled(force, 1.0 / static_cast<double>(group.size()));
    Vec3 to;
    position_update_fn(first, to);
    for (int b : group) {
      bead_velocities[b] = bead_velocities[first];
      bead_forces[b] = Vec3{};
      bead_positions[b] = to;
    }
    bool safe = safe_move_detail::finite(to);
    for (std::size_t k = 0; k < group.size() && safe && tested; ++k) {
      const int b = group[k], c = component_of_bead(b);
      const ComponentRecord& r = component_table[c];
      if (r.closed || b != r.first) safe = is_safe_move(to, b, bead_prev[b], c) != 0;
      if (safe && (r.closed || b != r.last)) safe = is_safe_move(to, b, bead_next[b], c) != 0;
    }
    if (!safe) {
      for (int b : group) bead_positions[b] = here;
      stuck_move_count += static_cast<int>(group.size());
    }
  }
}

void choose_update_law() {
  switch (force_type) {
    case 1:
      if (par::velforce) apply_velocity_drag();
      position_update_fn = bead_rmass_on ? update_position_undamped_rmass : update_position_undamped;
      break;
    case 64:
      position_update_fn = update_position_z_only;
      break;
    case 2:
      position_update_fn = bead_rmass_on ? update_position_damped_rmass : update_position_damped;
      break;
    default:
      break;
  }
}

// The grid of the move phase lives across steps so that its storage is reused.
SafeMoveIndex& move_index() {
  static SafeMoveIndex index;
  return index;
}

// Whether bead i may move to p: both its edges tested, through the grid when it is built.
inline bool move_is_safe(SafeMoveIndex& index, const Vec3& p, int i, int neighbour, int second_neighbour, int c) {
  if (index.active()) {
    const int r = index.test_both(p, i, neighbour, second_neighbour, c);
    if (r >= 0) return r == 1;
  }
  if (!is_safe_move_with(index, p, i, neighbour, c)) return false;
  return second_neighbour < 0 || is_safe_move_with(index, p, i, second_neighbour, c);
}

inline void try_move(SafeMoveIndex& index, int i, int neighbour, int second_neighbour, int c) {
  Vec3 p;
  position_update_fn(i, p);
  if (move_is_safe(index, p, i, neighbour, second_neighbour, c))
    bead_positions[i] = p;
  else
    ++stuck_move_count;
}

// Calls f(bead, neighbour, second neighbour or -1, component) in the order the move phase tries
// the beads: every component in turn; an open one its first bead, its last, then the rest.
template <class F>
void for_each_move_of_every_bead(F&& f) {
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    const int first = r.first, last = r.last;
    if (!r.closed) {
      f(first, bead_next[first], -1, c);
      if (last != first) f(last, bead_prev[last], -1, c);
      for (int i = first + 1; i < last; ++i) f(i, bead_next[i], bead_prev[i], c);
    } else {
      for (int i = first; i <= last; ++i) f(i, bead_next[i], bead_prev[i], c);
    }
  }
}

// The members of glue clusters are left out: they move as their clusters, before the rest.
template <class F>
void for_each_move(F&& f) {
  const std::int8_t* const glue = glue_values();
  if (glue) {
    for_each_move_of_every_bead([&](int i, int j, int j2, int c) {
      if (glue[i] < 1) f(i, j, j2, c);
    });
    return;
  }
  for_each_move_of_every_bead(f);
}

// How many calls for_each_move makes.
int move_count() {
  int count = 0;
  for_each_move([&](int, int, int, int) { ++count; });
  return count;
}

// ---- The move phase on several threads ----
// Each bead's move is tested against the places the beads tried before it already took, so the
// phase reads as a chain. It runs in two passes that give exactly the chain's answers. First,
// on all threads, every bead is tested as if every bead before it had moved (most do), and the
// grid cells each test looked at are kept. Then, in order on one thread, each bead takes its
// answer unless a bead before it was refused (its places are then not the ones the test read):
// a refused bead marks the cells that hold its two edges, and a later bead whose tests looked
// at a marked cell, or at a refused neighbour, is tested again on the places as they stand.
// A test finds every edge it reads through the cells it looks at, so every other answer stands.
struct MovePhase {
  std::vector<int> order, rank;                   // slot -> bead, bead -> slot
  std::vector<int> neighbour, second, component;  // per slot
  std::vector<Vec3> places;                       // per bead: its place before, then its proposal
  std::vector<std::int8_t> answer;                // per slot: 1 kept, 0 refused, -1 test again
  std::vector<std::uint8_t> refused;              // per bead
  std::vector<std::uint8_t> marked;               // per cell: the phase that marked it (modulo 256)
  std::uint8_t phase = 0;
  const SafeMoveIndex* index = nullptr;

  const Vec3& before(int b) const { return places[2 * static_cast<std::size_t>(b)]; }
  const Vec3& proposed(int b) const { return places[2 * static_cast<std::size_t>(b) + 1]; }
  // Bead k's place as the test of slot t read it: its proposal when it is tried before t (most
  // moves are taken), else its place before. (An index rather than a branch, which would go
  // either way at random.)
  template <bool InOrder>
  const Vec3& place_seen(int k, int t) const {
    return places[2 * static_cast<std::size_t>(k) + ((InOrder ? k : rank[static_cast<std::size_t>(k)]) < t)];
  }
};

MovePhase& move_phase() {
  static MovePhase m;
  return m;
}

constexpr int kSlotsPerChunk = 64;

// With only rings in the link the beads are tried in their own order (a bead's slot is its
// number), and no look-up of the order is needed.
template <bool InOrder>
void test_move_chunk(int chunk, void* context) {
  MovePhase& m = *static_cast<MovePhase*>(context);
  static thread_local SafeMoveIndex::Scratch scratch;
  m.index->ready(scratch);
  const int end = std::min(static_cast<int>(m.order.size()), (chunk + 1) * kSlotsPerChunk);
  for (int t = chunk * kSlotsPerChunk; t < end; ++t) {
    const int i = m.order[t], c = m.component[t];
    // The places as the chain would have them if every bead before this one had moved.
    auto place = [&m, t](int k) -> const Vec3& { return m.place_seen<InOrder>(k, t); };
    m.answer[t] =
        static_cast<std::int8_t>(m.index->test_both_with(m.proposed(i), i, m.neighbour[t], m.second[t], c, place, scratch));
  }
}

// Whether a cell the tests of slot t looked at is marked: the cells of the box its test saw.
template <bool InOrder>
bool any_cell_marked(const MovePhase& m, const SafeMoveIndex& index, int t) {
  const int i = m.order[static_cast<std::size_t>(t)], j = m.neighbour[static_cast<std::size_t>(t)],
            j2 = m.second[static_cast<std::size_t>(t)];
  const Vec3& pj = m.place_seen<InOrder>(j, t);
  const SafeMoveIndex::Cells box = index.cells_of_move(m.proposed(i), pj, j2 >= 0 ? m.place_seen<InOrder>(j2, t) : pj);
  return index.any_slot(box, [&](std::size_t slot) { return m.marked[slot] == m.phase; });
}

// The cells that hold bead b's edges are marked; false when one of them is held by no cell
// (every query meets it, so every later answer must be found again).
bool mark_edges_at(MovePhase& m, const SafeMoveIndex& index, int b) {
  bool in_cells = true;
  for (int k : {b, bead_prev[b]}) {
    if (k < 0 || index.edge_component(k) < 0 || (k != b && bead_next[k] != b)) continue;
    const SafeMoveIndex::Cells box = index.cells_of_edge(m.before(k), m.before(bead_next[k]));
    if (!SafeMoveIndex::held_in_cells(box)) {
      in_cells = false;
      continue;
    }
    index.any_slot(box, [&](std::size_t slot) {
      m.marked[slot] = m.phase;
      return false;
    });
  }
  return in_cells;
}

// The grid of the move phase can be built while the repulsion sum runs, on one of its threads:
// the sum reads the places and moves nothing. It serves the move phase when the places, the
// rings and the margins are still the ones it was built from (glued beads, a script's force or
// anything else that moved a bead in between has it built again).
// The places it was built from are kept where the move phase keeps each bead's place before
// its move.
struct EarlyGrid {
  bool built = false;
  double slack = 0.0, close = 0.0;
  int beads = 0, components = 0;
  std::vector<std::int32_t> next;
};

EarlyGrid& early_grid() {
  static EarlyGrid g;
  return g;
}

double move_slack() { return std::fabs(par::max_dr) * (1.0 + 1e-9); }

void build_early_grid(void*) {
  EarlyGrid& g = early_grid();
  const int n = bead_count;
  g.slack = move_slack();
  g.close = par::close;
  g.beads = n;
  g.components = component_count;
  std::vector<Vec3>& places = move_phase().places;
  places.resize(2 * static_cast<std::size_t>(n));
  for (int b = 0; b < n; ++b) places[2 * static_cast<std::size_t>(b)] = bead_positions[b];
  g.next.assign(&bead_next[0], &bead_next[0] + n);
  move_index().build(g.slack);
  g.built = true;
}

// Whether the grid built beside the sum holds for the places as they are now.
bool early_grid_holds(double slack) {
  const EarlyGrid& g = early_grid();
  const MovePhase& m = move_phase();
  const int n = bead_count;
  if (!(g.built && g.beads == n && g.components == component_count && g.slack == slack && g.close == par::close &&
        m.places.size() == 2 * static_cast<std::size_t>(n) &&
        std::memcmp(g.next.data(), &bead_next[0], sizeof(std::int32_t) * static_cast<std::size_t>(n)) == 0))
    return false;
  // Bit for bit, as memcmp compares.
  for (int b = 0; b < n; ++b)
    if (std::memcmp(&m.before(b), &bead_positions[b], sizeof(Vec3)) != 0) return false;
  return true;
}

// The grid is built and every bead's move proposed in one job: chunk 0 builds the grid (unless
// it was built beside the sum), the others propose the moves of a range of beads each. The grid
// reads only the places, and each law reads only its own bead's place and moves only its own
// velocity, so they are independent.
struct PreparePhase {
  MovePhase* m;
  SafeMoveIndex* index;
  double slack;
  bool grid_built;
};

constexpr int kBeadsPerProposalChunk = 256;

void prepare_chunk(int chunk, void* context) {
  const PreparePhase& p = *static_cast<PreparePhase*>(context);
  if (chunk == 0) {
    if (!p.grid_built) p.index->build(p.slack);
    return;
  }
  MovePhase& m = *p.m;
  const int n = bead_count;
  const int b0 = (chunk - 1) * kBeadsPerProposalChunk, b1 = std::min(n, b0 + kBeadsPerProposalChunk);
  for (int b = b0; b < b1; ++b) {
    const Vec3 here = bead_positions[b];
    Vec3 proposal = here;
    if (m.rank[b] < n) position_update_fn(b, proposal);  // a bead the phase tries
    m.places[2 * b] = here;
    m.places[2 * b + 1] = proposal;
  }
}

void move_beads_on_threads(SafeMoveIndex& index, double slack, int threads) {
  MovePhase& m = move_phase();
  const int n = bead_count;
  m.index = &index;
  // The slots stay from step to step while the rings do, and the other threads read them: an
  // entry is stored only where it changes, so that its line stays shared in every cache rather
  // than being taken back by this thread at every step. They are written through plain pointers
  // (pushed one by one, each vector's end went through memory at every bead).
  const int slots = move_count();
  for (std::vector<int>* v : {&m.order, &m.neighbour, &m.second, &m.component}) v->resize(static_cast<std::size_t>(slots));
  // With every bead in a slot each has its rank; else the beads left out keep n.
  if (slots == n)
    m.rank.resize(static_cast<std::size_t>(n));
  else
    m.rank.assign(static_cast<std::size_t>(n), n);
  {
    int *order = m.order.data(), *neighbour = m.neighbour.data(), *second = m.second.data(),
        *component = m.component.data(), *rank = m.rank.data();
    const auto keep = [](int& entry, int value) {
      if (entry != value) entry = value;
    };
    int t = 0;
    for_each_move([&](int i, int j, int j2, int c) {
      keep(rank[i], t);
      keep(order[t], i);
      keep(neighbour[t], j);
      keep(second[t], j2);
      keep(component[t], c);
      ++t;
    });
  }
  m.places.resize(2 * static_cast<std::size_t>(n));
  PreparePhase prepare{&m, &index, slack, early_grid_holds(slack)};
  early_grid().built = false;
  run_parallel_chunks(1 + (n + kBeadsPerProposalChunk - 1) / kBeadsPerProposalChunk, threads, prepare_chunk,
                      &prepare);
  if (!index.active()) {
    // No grid for this link: the plain scan tests the beads in order, on the moves proposed.
    for (int t = 0; t < slots; ++t) {
      const int i = m.order[t];
      if (move_is_safe(index, m.proposed(i), i, m.neighbour[t], m.second[t], m.component[t]))
        bead_positions[i] = m.proposed(i);
      else
        ++stuck_move_count;
    }
    return;
  }
  m.answer.resize(static_cast<std::size_t>(slots));
  bool in_order = slots == n;
  for (int t = 0; t < slots && in_order; ++t) in_order = m.order[t] == t;
  run_parallel_chunks((slots + kSlotsPerChunk - 1) / kSlotsPerChunk, threads,
                      in_order ? test_move_chunk<true> : test_move_chunk<false>, &m);

  if (m.marked.size() != index.cell_count()) {
    m.marked.assign(index.cell_count(), 0);
    m.phase = 0;
  }
  if (++m.phase == 0) {
    std::fill(m.marked.begin(), m.marked.end(), 0);
    m.phase = 1;
  }
  m.refused.assign(static_cast<std::size_t>(n), 0);
  bool any_refused = false, everything_again = false;
  for (int t = 0; t < slots; ++t) {
    const int i = m.order[t];
    const Vec3& p = m.proposed(i);
    bool again = m.answer[t] < 0 || everything_again;
    if (!again && any_refused) {
      for (int j : {m.neighbour[t], m.second[t]})
        if (j >= 0 && m.rank[j] < t && m.refused[j]) again = true;
      if (!again) again = in_order ? any_cell_marked<true>(m, index, t) : any_cell_marked<false>(m, index, t);
    }
    const bool ok = again ? move_is_safe(index, p, i, m.neighbour[t], m.second[t], m.component[t]) : m.answer[t] == 1;
    if (ok) {
      bead_positions[i] = p;
    } else {
      ++stuck_move_count;
      m.refused[i] = 1;
      any_refused = true;
      if (!mark_edges_at(m, index, i)) everything_again = true;
    }
  }
}

// Threads pay for the move phase from about this many beads.
constexpr int kThreadedMoveBeads = 512;

bool threaded_moves(double slack) {
  return std::isfinite(slack) && relax_thread_count > 1 && bead_count >= kThreadedMoveBeads;
}

}  // namespace

void move_beads_by_collision_mode() {
  if (collision_mode == 1) {
    move_glue_clusters(false);
    const std::int8_t* const glue = glue_values();
    Vec3 p;
    for (int i = 0; i < bead_count; ++i) {
      if (glue && glue[i] >= 1) continue;
      position_update_fn(i, p);
      bead_positions[i] = p;
    }
    return;
  }
  if (collision_mode != 2 && collision_mode != 4) return;
  move_glue_clusters(true);
  // Every law moves a bead at most |max-dr| in this phase, and each bead moves once, so the grid
  // built now answers every test of the phase exactly.
  SafeMoveIndex& index = move_index();
  const double slack = move_slack();
  if (threaded_moves(slack)) {
    move_beads_on_threads(index, slack, relax_thread_count);
  } else {
    if (std::isfinite(slack))
      index.build(slack);
    else
      index.clear();
    for_each_move([&](int i, int j, int j2, int c) { try_move(index, i, j, j2, c); });
  }
  index.clear();
}

void relax_step() {
  if (!relax_running || !program_running) return;
  update_force_constants();
  if (graph_mode) {
    if (relax_hooks.graph_relax_step) relax_hooks.graph_relax_step();
    return;
  }
  if (relax_hooks.camera_flying && relax_hooks.camera_flying() && relax_hooks.fly_step) relax_hooks.fly_step();
  stuck_move_count = 0;
  par::locdirty = 1;
  par::dirty = 1;
  // The script's relaxation callback: 0 before the forces, 1 once the walls have acted.
  if (relax_hook) relax_hook(0);
  for (int i = 0; i < bead_count; ++i) bead_forces[i] = Vec3{};
  const bool grid_beside_sum = (collision_mode == 2 || collision_mode == 4) && threaded_moves(move_slack());
  if (grid_beside_sum) set_pair_sum_side_task({build_early_grid, nullptr});
  add_force_terms();
  if (grid_beside_sum) set_pair_sum_side_task({});
  set_glue_cluster_forces();
  if (par::drag) {
    apply_drag_force();
  } else if (relax_hooks.set_mouse_edit_mode) {
    relax_hooks.set_mouse_edit_mode(0);
  }
  if (relax_hooks.scenery_motion_on && relax_hooks.scenery_motion_on() && relax_hooks.move_scenery)
    relax_hooks.move_scenery();
  choose_update_law();
  move_beads_by_collision_mode();
  if (par::wall) apply_walls();
  if (relax_hooks.scenery_bounce_on && relax_hooks.scenery_bounce_on()) apply_scenery_bounce();
  if (relax_hook) relax_hook(1);
  if (par::stusplit >= 1 && par::iteration % par::stusplit == 0) split_edges("stuck", 0, 0, 1, 0.0);
  if (par::fixcofm) centre_knot_by("mass");
  if (graphics_on) {
    make_view_window_current();
    const bool due = par::dstep < 1 || par::iteration % par::dstep == 0;
    if (due) {
      if (par::fredisplay)
        draw_view_now();
      else
        request_window_redisplay(0);
      if (par::dstep >= 1 && relax_hooks.sound_on && relax_hooks.sound_on() && relax_hooks.update_sound_sources)
        relax_hooks.update_sound_sources();
    }
  }
  par::iteration += 1;
  if (par::iteration >= par::ittarget) relax_running = 0;
  if (relax_hooks.map_window_open && relax_hooks.map_window_open() && relax_hooks.update_proximity_map)
    relax_hooks.update_proximity_map();
}
