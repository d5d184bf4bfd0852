/*
 * Changes how many beads a link's components have, by three routes that share the global bead
 * arrays and component records. Splitting appends new beads past the old ones, hooks them into the
 * rings and lets montonize renumber everything; resampling, merging and equal subdivision copy the
 * link into polylines, rework those and write them back whole. Bezier refinement builds its beads
 * in bead_scratch and a side buffer and copies them over only once the move is accepted.
 * Collapsing compacts the arrays in place. The rings are rebuilt from the records at the end of
 * each route, so first, last and closed must be final by then.
 */
#include "core/bead_splitting.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/argument_values.h"
#include "core/chain_surgery.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/utility_helpers.h"
#include "core/vectors.h"

int picked_bead = -1;
int (*stuck_move_count_hook)() = nullptr;
PolygonMoveCheck polygon_move_check_hook = nullptr;

namespace {
int stuck_moves() { return stuck_move_count_hook ? stuck_move_count_hook() : 0; }

void take_undo_snapshot() {
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
}

// Both tests are needed before indexing: the cluster array may be empty, and callers read
// bead_clusters[i] straight after this returns true.
bool clusters_present() { return cluster_count >= 1 && !bead_clusters.empty(); }

// Any nonzero value counts, so the negative marks on the neighbours of a cluster are enough to
// report glue, not only the members' positive ids.
bool has_glued_beads() {
  if (!clusters_present()) return false;
  for (int i = 0; i < bead_count; ++i)
    if (bead_clusters[i] != 0) return true;
  return false;
}

// Edge i runs from bead i to its successor, so an edge is named by the bead it starts at; the
// marks in split_edges use the same numbering.
double edge_length(int i) { return compute_point_distance(bead_positions[bead_next[i]], bead_positions[i]); }

// The angle at bead b between the directions to its neighbours: 180 on a straight run, 0
// folded back, not a number when an edge has no length.
double angle_at_bead(int b) {
  Vec3 a, c;
  subtract_vector(a, bead_positions[bead_next[b]], bead_positions[b]);
  subtract_vector(c, bead_positions[bead_prev[b]], bead_positions[b]);
  // An edge of zero length makes this 0/0, which is not a number; collapse_edges relies on that to
  // find beads lying on top of a neighbour.
  double cosine = compute_dot_product(a, c) / (compute_length(a) * compute_length(c));
  if (std::isnan(cosine)) return cosine;
  // Rounding can carry the cosine just past 1 in size, where acos would give no number; the two
  // limits are therefore answered directly.
  if (cosine <= -1.0) return 180.0;
  if (cosine >= 1.0) return 0.0;
  return std::acos(cosine) * 180.0 / M_PI;
}

// Marks the chain neighbours of every cluster member with -id (a member's own value is never
// overwritten); open ends have no neighbour beyond them.
void remark_cluster_neighbours() {
  if (!clusters_present()) return;
  // Old neighbour marks go first, since a bead that was next to a cluster before may not be now.
  // For example 0 0 3 3 0 0 along a chain becomes 0 -3 3 3 -3 0.
  for (int i = 0; i < bead_count; ++i)
    if (bead_clusters[i] < 0) bead_clusters[i] = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    for (int i = r.first; i <= r.last; ++i) {
      const std::int8_t id = bead_clusters[i];
      if (id <= 0) continue;
      // Only values of zero or less are overwritten, which protects members of other clusters. A
      // bead between two clusters ends up with the mark written last.
      if ((r.closed || i != r.first) && bead_clusters[bead_prev[i]] <= 0)
        bead_clusters[bead_prev[i]] = static_cast<std::int8_t>(-id);
      if ((r.closed || i != r.last) && bead_clusters[bead_next[i]] <= 0)
        bead_clusters[bead_next[i]] = static_cast<std::int8_t>(-id);
    }
  }
}

// ---- Links rebuilt from polylines: resampling, merging and subdividing ----
// One point of a polyline and what it carries into the bead arrays.
struct CarriedPoint {
  Vec3 p, v;
  double rmass = 0.0;
};
// In a closed polyline the edge from the last point back to the first is implied; the first point
// is not repeated at the end.
struct Polyline {
  std::vector<CarriedPoint> points;
  bool closed = false;
};

// Position, velocity and mass all run linearly from a at t = 0 to b at t = 1.
CarriedPoint blend(const CarriedPoint& a, const CarriedPoint& b, double t) {
  CarriedPoint out;
  interpolate_vector(out.p, a.p, b.p, t);
  interpolate_vector(out.v, a.v, b.v, t);
  out.rmass = (1.0 - t) * a.rmass + t * b.rmass;
  return out;
}

// Polyline c comes from component c, and install_polylines counts on that order to reuse the
// records. Forces and cluster ids are not copied, as the installation resets both.
std::vector<Polyline> copy_store_to_polylines() {
  std::vector<Polyline> set(static_cast<std::size_t>(component_count));
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    set[c].closed = r.closed != 0;
    for (int i = r.first; i <= r.last; ++i) set[c].points.push_back({bead_positions[i], bead_velocities[i], bead_rmass[i]});
  }
  return set;
}

std::size_t total_points(const std::vector<Polyline>& set) {
  std::size_t n = 0;
  for (const auto& f : set) n += f.points.size();
  return n;
}

std::vector<Vec3> positions_of(const Polyline& f) {
  std::vector<Vec3> positions;
  positions.reserve(f.points.size());
  for (const CarriedPoint& q : f.points) positions.push_back(q.p);
  return positions;
}

// The polyline through the points of its rebuilt chain: each point carries the velocity and
// the mass of its place between the old edge's ends.
void take_rebuilt_chain(Polyline& f, const std::vector<ChainPoint>& chain) {
  // The result is built apart because the old points are read until the last blend is done.
  std::vector<CarriedPoint> out;
  out.reserve(chain.size());
  const std::size_t m = f.points.size();
  for (const ChainPoint& c : chain) {
    const std::size_t e = static_cast<std::size_t>(c.edge);
    // The remainder closes the ring: with 5 points, edge 4 blends points 4 and 0.
    CarriedPoint q = blend(f.points[e], f.points[(e + 1) % m], c.t);
    // The rebuilt chain decides the position; from the blend only velocity and mass are kept.
    q.p = c.position;
    out.push_back(q);
  }
  f.points = std::move(out);
}

// Points about `length` apart along the polyline. False (after a complaint) when the result
// could not be held by the store.
bool resample_polyline(Polyline& f, double length) {
  std::vector<ChainPoint> chain;
  const ChainRebuild done = resample_chain(positions_of(f), f.closed, length, bead_capacity, chain);
  if (done == ChainRebuild::kTooLarge) {
    complain("!not enough space to make refinement");
    return false;
  }
  // A result other than kDone or kTooLarge leaves the polyline as it was and still counts as
  // success.
  if (done == ChainRebuild::kDone) take_rebuilt_chain(f, chain);
  return true;
}

// Installs the polylines as the current link (one per component, in order); the records keep
// every field but first, last and closed. False after a complaint when they do not fit.
bool install_polylines(const std::vector<Polyline>& set) {
  // The total is checked before the first write, so a refusal leaves the store untouched.
  const std::size_t n = total_points(set);
  if (n > static_cast<std::size_t>(bead_capacity)) {
    complain("!not enough space to make refinement");
    return false;
  }
  int b = 0;
  for (std::size_t c = 0; c < set.size(); ++c) {
    ComponentRecord& r = component_table[c];
    r.first = b;
    for (const CarriedPoint& q : set[c].points) {
      bead_positions[b] = q.p;
      bead_velocities[b] = q.v;
      // Forces computed for the old beads mean nothing for the new ones, so they start at zero.
      // Cluster ids are cleared too, which is why callers turn away glued links first.
      bead_forces[b] = Vec3{};
      bead_rmass[b] = q.rmass;
      if (!bead_clusters.empty()) bead_clusters[b] = 0;
      ++b;
    }
    r.last = b - 1;
    r.closed = set[c].closed ? 1 : 0;
  }
  bead_count = b;
  component_count = static_cast<int>(set.size());
  // The rings are derived from the records, so this has to follow the loop that sets first, last
  // and closed.
  link_all_components();
  par::dirty = 1;
  knot_changed();
  return true;
}

// Rebuilding a link from polylines would drop the glue, so it is refused while beads are glued.
bool refuse_when_glued() {
  if (!has_glued_beads()) return false;
  complain("!the link has glued beads; free them with `glue initialize' first");
  return true;
}

// ---- Reordering ----
template <class T>
void permute_by_copy(OwnedArray<T>& a, const std::vector<int>& order) {
  // order[i] is the old number of the bead that moves to slot i: with order 0 3 1 2, slot 1
  // receives old bead 3. An optional array that is empty is skipped.
  if (a.empty()) return;
  std::vector<T> tmp(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) tmp[i] = a[order[i]];
  for (std::size_t i = 0; i < order.size(); ++i) a[i] = tmp[i];
}

void permute_through_scratch(OwnedArray<Vec3>& a, const std::vector<int>& order) {
  for (std::size_t i = 0; i < order.size(); ++i) bead_scratch[i] = a[order[i]];
  // Swapping saves the copy back, but whatever bead_scratch held is lost, and entries past the end
  // of order hold old scratch contents. The order must therefore cover every bead in use.
  a.swap(bead_scratch);
}

// ---- Bezier refinement ----
struct BeadCarry {
  // Entry i of each list belongs to the new bead at bead_scratch[i]. They stay apart from the
  // store because the old beads are still being read while new ones are made.
  std::vector<Vec3> v, f;
  std::vector<double> rmass;
  std::vector<std::int8_t> cluster;
};

// The index w runs on through all components, so successive calls fill one contiguous block.
// Velocity, force and mass are copied unchanged from the old bead `source`, not blended.
void write_point(int& w, const Vec3& p, int source, BeadCarry& carry, std::int8_t cluster) {
  bead_scratch[w] = p;
  carry.v[w] = bead_velocities[source];
  carry.f[w] = bead_forces[source];
  carry.rmass[w] = bead_rmass[source];
  carry.cluster[w] = cluster;
  ++w;
}

// Negative neighbour marks read as 0 here, because refinement changes who the neighbours are;
// remark_cluster_neighbours sets them afresh afterwards.
std::int8_t member_of(int bead) {
  if (!clusters_present()) return 0;
  return bead_clusters[bead] > 0 ? bead_clusters[bead] : 0;
}

// Replaces each bead by n points of a cubic running from the middle of the edge before it to the
// middle of the edge after it. An open component keeps its two end beads, so 5 beads with n = 2
// become 2 * 3 + 3 = 9, while a closed one gives exactly n per bead.
void refine_component_bezier(int c, int n, int& w, BeadCarry& carry) {
  ComponentRecord& r = component_table[c];
  // The old range is read before r.first is overwritten below; the loop still walks the old beads.
  const int first = r.first, last = r.last;
  const bool open = !r.closed;
  const double wt = par::bezcpp;
  r.first = w;
  if (open && last == first) {
    write_point(w, bead_positions[first], first, carry, member_of(first));
    r.last = w - 1;
    return;
  }
  int from = first, to = last;
  if (open) {
    write_point(w, bead_positions[first], first, carry, member_of(first));
    from = first + 1;
    to = last - 1;
  }
  const double ds = 1.0 / n;
  for (int i = from; i <= to; ++i) {
    const Vec3& p = bead_positions[i];
    Vec3 q0, q1, q2, q3;
    average_vectors(q0, bead_positions[bead_prev[i]], p);
    average_vectors(q3, p, bead_positions[bead_next[i]]);
    // The weight sets how closely the curve hugs the bead: at 1 both inner control points sit on
    // the bead, at 0 they fall on the edge middles and the curve is a straight chord.
    interpolate_vector(q1, p, q0, 1.0 - wt);
    interpolate_vector(q2, p, q3, 1.0 - wt);
    // A glued bead keeps its place (all members of a cluster share it) at the point of its run
    // nearest to it; its new neighbours are marked afterwards.
    const std::int8_t member = member_of(i);
    double s = 0.0;
    // The parameter stops short of 1, since that point is the start of the next bead's run. With n
    // = 4 it takes 0, 0.25, 0.5 and 0.75.
    for (int k = 0; k < n; ++k, s += ds) {
      if (member && k == n / 2) {
        write_point(w, p, i, carry, member);
        continue;
      }
      const double u = 1.0 - s;
      Vec3 pt;
      for (int a = 0; a < 3; ++a) pt[a] = u * u * u * q0[a] + 3 * s * u * u * q1[a] + 3 * s * s * u * q2[a] + s * s * s * q3[a];
      write_point(w, pt, i, carry, 0);
    }
  }
  // No further run follows the last inner bead, so the end point of its curve, the middle of the
  // final edge, has to be written here before the end bead.
  if (open) {
    Vec3 mid;
    average_vectors(mid, bead_positions[last - 1], bead_positions[last]);
    write_point(w, mid, last, carry, 0);
    write_point(w, bead_positions[last], last, carry, member_of(last));
  }
  r.last = w - 1;
}
}  // namespace

// ---- Splitting ----
void insert_split_beads(int a, int b, int m, int at) {
  // The new beads divide the edge evenly: m = 3 and at = 100 put beads 100, 101 and 102 at 0.25,
  // 0.5 and 0.75 of the way. Neither bead_count nor the component records change here, so the
  // caller must raise the count and then run montonize.
  bead_next[a] = at;
  const double dt = 1.0 / (m + 1);
  double t = 0.0;
  for (int j = 1; j <= m; ++j) {
    t += dt;
    const int nb = at + j - 1;
    interpolate_vector(bead_positions[nb], bead_positions[a], bead_positions[b], t);
    interpolate_vector(bead_velocities[nb], bead_velocities[a], bead_velocities[b], t);
    interpolate_vector(bead_forces[nb], bead_forces[a], bead_forces[b], t);
    bead_rmass[nb] = (1.0 - t) * bead_rmass[a] + t * bead_rmass[b];
    if (!bead_clusters.empty()) bead_clusters[nb] = 0;
    bead_prev[nb] = j == 1 ? a : nb - 1;
    bead_next[nb] = j == m ? b : nb + 1;
  }
  bead_prev[b] = at + m - 1;
}

bool montonize() {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(bead_count));
  // New ranges are collected in a copy, so the records stay valid until the whole walk has been
  // checked.
  std::vector<ComponentRecord> ranges(component_table.begin(), component_table.begin() + component_count);
  int picked_new = -1;
  bool consistent = true;
  for (int c = 0; c < component_count && consistent; ++c) {
    const int s = component_table[c].first;
    ranges[c].first = static_cast<int>(order.size());
    int b = s;
    // The walk ends only on coming back to s, so in an open component as well the last bead's
    // bead_next must lead to the first.
    do {
      // A walk that leaves the beads in use or outgrows them can't be a ring of this store.
      if (b < 0 || b >= bead_count || static_cast<int>(order.size()) >= bead_count) {
        consistent = false;
        break;
      }
      // The held bead's new number is only noted here and applied after the check, so a failed
      // call does not renumber it.
      if (b == picked_bead) picked_new = static_cast<int>(order.size());
      order.push_back(b);
      b = bead_next[b];
    } while (b != s);
    ranges[c].last = static_cast<int>(order.size()) - 1;
  }
  // A total that is too small means some beads in use belong to no ring; permuting then would drop
  // them.
  if (!consistent || static_cast<int>(order.size()) != bead_count) {
    complain_with_two("!montonize(): index (%d) != number_of_beads (%d)", static_cast<long long>(order.size()),
                      bead_count);
    return false;
  }
  if (picked_new >= 0) picked_bead = picked_new;
  permute_through_scratch(bead_positions, order);
  permute_through_scratch(bead_velocities, order);
  permute_through_scratch(bead_forces, order);
  permute_by_copy(bead_rmass, order);
  permute_by_copy(bead_clusters, order);
  for (int c = 0; c < component_count; ++c) {
    component_table[c].first = ranges[c].first;
    component_table[c].last = ranges[c].last;
  }
  link_all_components();
  return true;
}

void split_every_edge(int n) {
  if (n < 2) {
    complain("!provide a splitting value of at least 2");
    return;
  }
  if (refuse_when_glued()) return;
  long long edges = 0;
  for_each_edge([&](int, int) { ++edges; });
  // Cutting an edge into n pieces takes n - 1 new beads: 10 edges with n = 3 need 20.
  const long long extra = edges * (n - 1);
  // The size test comes first so that the cast to int is reached only by totals that fit.
  if (extra > 0x3fffffff || !make_room_for_construction(static_cast<int>(extra), 0, 0)) {
    if (extra > 0x3fffffff) complain_with_int("!too many beads (%d) to make construction", bead_count + extra);
    return;
  }
  take_undo_snapshot();
  std::vector<Polyline> set = copy_store_to_polylines();
  std::vector<ChainPoint> chain;
  for (auto& f : set)
    if (refine_chain(positions_of(f), f.closed, n, bead_capacity, chain) == ChainRebuild::kDone) take_rebuilt_chain(f, chain);
  install_polylines(set);
  par::locdirty = 1;
  par::dirty = 1;
}

// Works in stages: fill marks[i] with the number of new beads wanted on edge i, strike out edges
// that may not be split, make room for the sum, then insert and renumber. Nothing is inserted
// until the room is granted.
void split_edges(const std::string& word, int n, int k, int argc, double length) {
  if (match_option(word, "redux")) {
    split_every_edge(n);
    return;
  }
  if (component_count == 0 || bead_count > par::maxsplit) return;
  // The marks live apart from the bead arrays: a growth below would discard them.
  std::vector<long long> marks(static_cast<std::size_t>(bead_count), 0);

  if (match_option(word, "stuck")) {
    if (stuck_moves() < 1) return;
    if (par::itstuck >= 1) par::ittarget = par::iteration + par::itstuck;
    Vec3 cp, cq;
    for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
      const double d = compute_closest_approach(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                                                bead_positions[bead_next[j]], cp, cq);
      // Both edges of a pair closer than the threshold get one new bead; an edge in several such
      // pairs still gets only one.
      if (d <= par::stuthresh) marks[i] = marks[j] = 1;
    });
  } else if (match_option(word, "cylinder")) {
    if (n < 0 || argc < 2 || n >= bead_count) {
      print_usage("split cyl <<cylinder number>> [<<number new beads>>]");
      return;
    }
    marks[n] = argc < 3 ? 1 : k;
  } else if (match_option(word, "maxaccel") || (match_option(word, "smaxaccel") && stuck_moves() >= 1)) {
    const int repeats = argc > 1 ? n : 1;
    // Each pass picks the bead with the largest force and marks the edges on both sides of it.
    for (int r = 0; r < repeats; ++r) {
      int best = 0;
      double longest = -1.0;
      for (int i = 0; i < bead_count; ++i) {
        const double f = compute_length(bead_forces[i]);
        if (f > longest) {
          longest = f;
          best = i;
        }
      }
      marks[best] = 1;
      marks[bead_prev[best]] = 1;
      // Clearing the force keeps the next pass from choosing the same bead again.
      bead_forces[best] = Vec3{};
    }
  } else if (match_option(word, "smaxaccel")) {
    print_message("ignoring...\n");
    return;
  } else if (argc == 1) {
    // Written as a negation so that a value that is not a number is refused as well.
    if (!(length > 0.0)) {
      complain_with_double("!bad value (%f) for the length of the new edges", length);
      return;
    }
    for (int i = 0; i < bead_count; ++i) {
      // The whole number of lengths that fit becomes the count of new beads, so pieces come out
      // shorter than asked: an edge of 2.5 with length 1 gets 2 beads and pieces of about 0.83.
      const double pieces = std::floor(edge_length(i) / length);
      // The cap comes before the conversion, since a double too large for a long long has no
      // defined result.
      marks[i] = pieces > 1e9 ? 1000000000LL : static_cast<long long>(pieces);
    }
  } else {
    for (auto& m : marks) m = 1;
  }

  // The last bead of an open component starts no real edge; whatever mark it received above is
  // removed.
  for (int c = 0; c < component_count; ++c)
    if (!component_table[c].closed) marks[component_table[c].last] = 0;
  // Components that hold glued beads are never split.
  if (clusters_present()) {
    for (int i = 0; i < bead_count; ++i) {
      if (bead_clusters[i] == 0) continue;
      const ComponentRecord& r = component_table[component_of_bead(i)];
      for (int b = r.first; b <= r.last; ++b) marks[b] = 0;
    }
  }
  long long total = 0;
  for (long long m : marks) total += m;
  if (total < 1) return;
  if (total > 0x3fffffff) {
    complain_with_int("!too many beads (%d) to make construction", bead_count + total);
    return;
  }
  if (!make_room_for_construction(static_cast<int>(total), 0, 0)) return;
  take_undo_snapshot();

  // Kept so that the count can be put back if the renumbering fails.
  const int old_count = bead_count;
  const double limit = par::minsplitfactor * par::close;
  int next_free = bead_count;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    for (int i = r.first; i <= r.last; ++i) {
      const long long m = marks[i];
      // The successor is read first because insert_split_beads overwrites bead_next[i].
      const int b = bead_next[i];
      // An edge is split only if its pieces stay longer than the limit, otherwise it is left
      // whole: length 1 with m = 3 gives 0.25, which a limit of 0.3 rejects. The room made above
      // may thus exceed what is used.
      if (m >= 1 && compute_point_distance(bead_positions[b], bead_positions[i]) / (m + 1) > limit) {
        insert_split_beads(i, b, static_cast<int>(m), next_free);
        next_free += static_cast<int>(m);
      }
    }
  }
  // montonize compares its walk with bead_count, so the new beads must be counted before it is
  // called.
  bead_count = next_free;
  if (!montonize()) {
    // The new beads are dropped and the old rings rebuilt: the link is as it was.
    bead_count = old_count;
    link_all_components();
    return;
  }
  par::dirty = 1;
}

// ---- Collapsing ----
bool remove_marked_beads(const std::vector<int>& marks) {
  // Despite the name, a nonzero entry means the bead is removed; zero means it stays.
  std::vector<int> keep(marks.begin(), marks.end());
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    int kept = 0;
    for (int i = r.first; i <= r.last; ++i)
      if (!keep[i]) ++kept;
    // All components are examined before any bead moves, so this refusal leaves the store as it
    // was.
    if (!r.closed && kept < 2) {
      complain("!open component collapsed to less than 2 beads!!  this can't happen!!");
      return false;
    }
    // A closed component that would fall below 3 beads is not thinned at all: its marks are
    // dropped and the other components go ahead.
    if (r.closed && kept < 3)
      for (int i = r.first; i <= r.last; ++i) keep[i] = 0;
  }
  // The write index never passes the read index, so beads can be moved down in place. With marks 0
  // 1 0 1, beads 0 and 2 end up as 0 and 1.
  int w = 0;
  for (int c = 0; c < component_count; ++c) {
    ComponentRecord& r = component_table[c];
    const int first = r.first, last = r.last;
    r.first = w;
    for (int i = first; i <= last; ++i) {
      if (keep[i]) continue;
      bead_positions[w] = bead_positions[i];
      bead_velocities[w] = bead_velocities[i];
      bead_forces[w] = bead_forces[i];
      bead_rmass[w] = bead_rmass[i];
      if (!bead_clusters.empty()) bead_clusters[w] = bead_clusters[i];
      ++w;
    }
    r.last = w - 1;
  }
  bead_count = w;
  par::locdirty = 1;
  par::dirty = 1;
  link_all_components();
  return true;
}

void collapse_edges(int argc, double angle) {
  std::vector<int> marks(static_cast<std::size_t>(bead_count), 0);
  // The count includes the word `collapse` itself, so fewer than 2 means no angle was given.
  const double limit = argc < 2 ? 179.9 : angle;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    // Each edge k marks the bead at its far end; an open component has one edge fewer than beads,
    // so the walk stops one short.
    const int e = r.closed ? r.last : r.last - 1;
    for (int k = r.first; k <= e; ++k) {
      const int b = bead_next[k];
      const double a = angle_at_bead(b);
      if (std::isnan(a) || a > limit) marks[b] = 1;
    }
  }
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    // The ends of an open component have no angle to judge and must survive.
    if (!r.closed) marks[r.first] = marks[r.last] = 0;
  }
  int count = 0;
  for (int i = 0; i < bead_count; ++i) {
    // Only even-numbered beads may go, so of two beads numbered in sequence one always stays and a
    // long straight run is thinned, not wiped out. If beads 1 to 6 are all marked, 2, 4 and 6 are
    // removed.
    if (i % 2 == 1) marks[i] = 0;
    count += marks[i];
  }
  if (count < 1) {
    print_message("no edges collapsed\n");
    return;
  }
  print_message(format_text("collapsing edges by removing %d bead%s\n", count, count > 1 ? "s" : ""));
  if (remove_marked_beads(marks)) knot_changed();
}

// The move a Bezier refinement makes (the new beads in bead_scratch, the components' records
// already naming their new ranges, `old` their ranges before), as two lists per component of as
// many points: the old polygon with points added on its edges, where the new beads come from,
// and the new beads. A bead's run of n new beads comes from n points evenly along its two half
// edges, from halfway along the edge before it to just before halfway along the edge after it;
// with n odd the bead itself is added too, going to the middle of the new edge that passes it.
void bezier_move(int n, const std::vector<ComponentRecord>& old, std::vector<std::vector<Vec3>>& from,
                 std::vector<std::vector<Vec3>>& to) {
  from.assign(old.size(), {});
  to.assign(old.size(), {});
  for (std::size_t c = 0; c < old.size(); ++c) {
    const ComponentRecord& o = old[c];
    int w = component_table[c].first;
    // Takes the new beads in the very order refine_component_bezier wrote them, which keeps the
    // two lists in step; a change to the order there has to be repeated here.
    auto put = [&](const Vec3& was) {
      from[c].push_back(was);
      to[c].push_back(bead_scratch[w++]);
    };
    const bool open = !o.closed;
    int first = o.first, last = o.last;
    if (open) {
      put(bead_positions[o.first]);
      if (o.last == o.first) continue;
      ++first;
      --last;
    }
    for (int i = first; i <= last; ++i) {
      const Vec3& p = bead_positions[i];
      Vec3 q0, q3;
      average_vectors(q0, bead_positions[bead_prev[i]], p);
      average_vectors(q3, p, bead_positions[bead_next[i]]);
      for (int k = 0; k < n; ++k) {
        const double s = static_cast<double>(k) / n;
        // With n = 4 the points are the middle of the edge before, halfway from it to the bead,
        // the bead itself, and halfway on to the middle of the edge after.
        Vec3 was = p;
        if (2 * k < n) interpolate_vector(was, q0, p, 2 * s);
        if (2 * k > n) interpolate_vector(was, p, q3, 2 * s - 1);
        put(was);
        // With n = 3 no point lands on the bead, so it is added after k = 1. At that moment w
        // already names the following new bead, and the average lies on the new edge between k = 1
        // and k = 2.
        if (n % 2 == 1 && 2 * k + 1 == n) {
          from[c].push_back(p);
          Vec3 middle;
          average_vectors(middle, bead_scratch[w - 1], bead_scratch[w]);
          to[c].push_back(middle);
        }
      }
    }
    if (open) {
      Vec3 mid;
      average_vectors(mid, bead_positions[o.last - 1], bead_positions[o.last]);
      put(mid);
      put(bead_positions[o.last]);
    }
  }
}

// ---- Refining ----
// The check that the curves keep the knot type meets every pair of new edges that come near one
// another: where all of them do (edges scattered at random), 4000 new beads take about a second,
// 10,000 six. From untrusted lines a refinement makes at most so many.
constexpr long long kUntrustedRefineBeads = 4000;

void refine_bezier(int n, int explicit_count) {
  if (component_count == 0) return;
  if (explicit_count && n < 2) {
    complain("!refinement must be greater than 1");
    return;
  }
  if (!explicit_count) n = 2;
  // The limit is turned into one on the old beads: n = 4 allows 1000 of them. By now n is at least
  // 2, so the division is sound.
  if (untrusted_size_refused("refine", bead_count, kUntrustedRefineBeads / n)) return;
  // Multiplied as long long so that a large n cannot overflow. With n of 2 or more an open
  // component never yields more than n points per old bead, so this bound covers both kinds.
  if (static_cast<long long>(bead_count) * n >= bead_capacity) {
    complain("!not enough space to make refinement");
    return;
  }
  const std::size_t size = static_cast<std::size_t>(bead_count) * n + 3;
  BeadCarry carry{std::vector<Vec3>(size), std::vector<Vec3>(size), std::vector<double>(size),
                  std::vector<std::int8_t>(size, 0)};
  int w = 0;
  // refine_component_bezier overwrites the ranges in the records, while bezier_move and a refusal
  // both need the old ones.
  const std::vector<ComponentRecord> old(component_table.begin(), component_table.begin() + component_count);
  for (int c = 0; c < component_count; ++c) refine_component_bezier(c, n, w, carry);
  if (polygon_move_check_hook) {
    std::vector<std::vector<Vec3>> from, to;
    bezier_move(n, old, from, to);
    // The check moves the beads about and puts them back; the new ones are made again after it.
    std::copy(old.begin(), old.end(), component_table.begin());
    // Up to here only scratch space and the records have changed, and the records have just been
    // put back, so returning leaves the link as it was.
    if (!polygon_move_check_hook(from, to)) {
      complain("!refine would pass the link through itself (its curves cut across other strands): the link is left "
               "as it was");
      return;
    }
    // The second run reads the same old beads and records and so makes the same new beads again.
    w = 0;
    for (int c = 0; c < component_count; ++c) refine_component_bezier(c, n, w, carry);
  }
  for (int i = 0; i < w; ++i) {
    bead_positions[i] = bead_scratch[i];
    bead_velocities[i] = carry.v[i];
    bead_forces[i] = carry.f[i];
    bead_rmass[i] = carry.rmass[i];
    if (!bead_clusters.empty()) bead_clusters[i] = carry.cluster[i];
  }
  bead_count = w;
  link_all_components();
  // Needs the new ranges and rings, so it follows link_all_components; the copied cluster ids hold
  // members only.
  remark_cluster_neighbours();
  par::locdirty = 1;
  par::dirty = 1;
}

void refine_command(CommandArgs& a) {
  if (a.argc == 0) {
    refine_bezier(2, 0);
    return;
  }
  if (a.argc == 1 && a.kinds[0] == kWordInteger) {
    refine_bezier(a.ints[0], 1);
    return;
  }
  // The plain forms above carry glue through the curves; the options below rebuild from polylines
  // and cannot.
  if (refuse_when_glued()) return;
  // Options act on this working copy one after another, and the beads are replaced only after the
  // last of them, so a bad option midway leaves the beads alone.
  std::vector<Polyline> set = copy_store_to_polylines();
  auto number_at = [&](int k) { return k < a.argc && is_number_kind(a.kinds[k]); };
  auto resample_all = [&](double length) {
    if (length <= 0.0) {
      complain_with_double("!surprising value of %f for requested length of edges", length);
      return false;
    }
    for (auto& f : set)
      if (!resample_polyline(f, length)) return false;
    // resample_polyline limits each component by itself; their sum can still be too large.
    if (total_points(set) > static_cast<std::size_t>(bead_capacity)) {
      complain("!not enough space to make refinement");
      return false;
    }
    par::dirty = 1;
    return true;
  };
  for (int k = 0; k < a.argc; ++k) {
    // The command name is words[0], so the argument with kinds[k] has its text in words[k + 1].
    const std::string& option = a.words[k + 1];
    if (match_option(option, "equilateral")) {
      double length = 1.0;
      if (number_at(k + 1)) length = a.doubles[++k];
      if (!resample_all(length)) return;
    } else if (match_option(option, "nbeads")) {
      long long target = 0;
      if (k + 1 >= a.argc) {
        complain("!incorrect usage of command");
        return;
      }
      const std::string& next = a.words[k + 2];
      if (a.kinds[k + 1] == kWordInteger) {
        target = a.ints[++k];
      } else if (a.kinds[k + 1] == kWordReal) {
        // A fractional number is a factor on the present count: 1.5 with 100 beads asks for 150.
        // The count is the store's, even if an earlier option has already changed the working
        // copy.
        target = round_to_int(a.doubles[++k] * bead_count);
      } else if (number_at(k + 2)) {
        if (!match_option(next, "mult")) {
          complain_with_int("!bad value of %d for number of beads", 0);
          return;
        }
        // This is the form with `mult` followed by the factor, so two arguments are used up.
        target = round_to_int(a.doubles[k + 2] * bead_count);
        k += 2;
      } else {
        ++k;
        if (next.size() == 1) {
          complain("!Usage: refine nbeads xVALUE\n            where VALUE is a positive integer");
          return;
        }
        if (next[0] != 'x') {
          complain_with_int("!bad value of %d for number of beads", 0);
          return;
        }
        const long long m = std::atoll(next.c_str() + 1);
        if (m < 1) return;
        const long long low = bead_count / m * m, high = low + m;
        // Picks the multiple of m nearest to the present count, the higher one on a tie: 100 beads
        // with x30 give 90, 105 give 120. A large m can give 0, which the range check below turns
        // away.
        target = bead_count - low < high - bead_count ? low : high;
        if (par::verbose >= 2) print_message(format_text("refining to %lld beads\n", target));
      }
      if (target < 3 || target > bead_capacity) {
        complain_with_int("!bad value of %d for number of beads", target);
        return;
      }
      double total = 0.0;
      for (const auto& f : set) total += chain_length(positions_of(f), f.closed);
      // One edge length serves all components, so longer ones receive more beads: a total length
      // of 60 with target 30 gives edges of 2. The final count is only about the target.
      if (!resample_all(total / static_cast<double>(target))) return;
    } else if (match_option(option, "merge")) {
      double angle = 1.0;
      if (number_at(k + 1)) angle = a.doubles[++k];
      std::vector<ChainPoint> chain;
      for (auto& f : set)
        if (merge_chain(positions_of(f), f.closed, angle, chain) == ChainRebuild::kDone) {
          take_rebuilt_chain(f, chain);
          par::dirty = 1;
        }
    } else if (match_option(option, "bends")) {
      // accepted for old scripts; bends are kept as they are
    } else {
      complain_with_string("!unknown option `%s'", option.c_str());
      return;
    }
  }
  if (!set.empty()) {
    take_undo_snapshot();
    install_polylines(set);
  }
}

void split_command(CommandArgs& a) {
  constexpr const char* kForms =
      "split [LENGTH], split redux N, split stuck, split cyl EDGE [BEADS], split maxaccel [N] or split smaxaccel [N]";
  const std::string& w = a.words[1];
  // `taken` is how many arguments the chosen form accepts; anything beyond that is refused before
  // the split starts.
  int n = 0, k = 0, taken = 2;
  if (a.argc >= 1 && a.kinds[0] == kWordText) {
    if (match_option(w, "redux")) {
      if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a number of pieces per edge", &n)) return;
    } else if (match_option(w, "stuck")) {
      taken = 1;
    } else if (match_option(w, "cylinder")) {
      // A word or a fraction names no edge; a whole number past the link gets the usage.
      if (a.argc >= 2 && (!is_number_kind(a.kinds[1]) || a.doubles[1] != std::floor(a.doubles[1]) ||
                          std::fabs(a.doubles[1]) > INT_MAX)) {
        complain(format_text("!`%s' is not an edge of the link: split cyl EDGE [BEADS]", a.words[2].c_str()));
        return;
      }
      // If no edge was given, split_edges sees the short argument count and prints the usage
      // before using this value.
      n = a.ints[1];
      if (a.argc >= 3 && !integer_argument(a, 2, 1, INT_MAX, "a number of new beads", &k)) return;
      taken = 3;
    } else if (match_option(w, "maxaccel") || match_option(w, "smaxaccel")) {
      // Each pass marks the edges at one more bead: more passes than beads mark nothing new.
      if (a.argc >= 2 && !integer_argument(a, 1, 1, std::max(bead_count, 1), "a number of passes", &n)) return;
    } else {
      unknown_option(a, 0, kForms);
      return;
    }
    if (!no_more_arguments(a, taken, kForms)) return;
  } else if (!no_more_arguments(a, 1, kForms)) {
    return;
  }
  // The length matters only when the single argument is no option word, since split_edges tries
  // the words first.
  split_edges(w, n, k, a.argc, a.doubles[0]);
}

void rsplit_command(CommandArgs&) {}
