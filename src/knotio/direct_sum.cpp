#include "knotio/direct_sum.h"

#include <algorithm>
#include <vector>

#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_objects.h"
#include "physics/knot_placement.h"

namespace {
// The smallest reach met while choosing a cut edge: reported when every edge is refused.
double summand_minmaxh = 1e19;

// A summand's cut must lie outside the link: an edge with more of the link than this beyond
// it, along its outward direction, is refused.
constexpr double kMaxReach = 1.02;

// How far the link reaches beyond the edge p-q along d (never below 0).
double summand_edge_reach(const Vec3& d, const Vec3& p, const Vec3& q) {
  const double edge = std::max(compute_dot_product(d, p), compute_dot_product(d, q));
  double reach = 0;
  for (int b = 0; b < bead_count; ++b) reach = std::max(reach, compute_dot_product(d, bead_positions[b]) - edge);
  return reach;
}

// Component c starts at bead `start`, its ring order kept.
void shift_component_start(int c, int start) {
  const ComponentRecord& r = component_table[c];
  for (Vec3* a : {static_cast<Vec3*>(bead_positions), static_cast<Vec3*>(bead_velocities),
                  static_cast<Vec3*>(bead_forces)})
    std::rotate(a + r.first, a + start, a + r.last + 1);
  double* m = bead_rmass;
  std::rotate(m + r.first, m + start, m + r.last + 1);
}

void restore_first_link() { recall_knot(".L", 0, 0, 0); }

// Component a (the left arc) and component b (the right arc, appended after it) become one
// closed component: the right arc, then the left one.
bool join_arcs(int a, int b) {
  Knot k;
  Knot::copyFromCurrentKnot(k);
  if (a < 0 || b <= a || b >= k.numFilaments()) return false;
  std::vector<Vec3> points;
  for (const Filament* f : {&k.filaments[static_cast<std::size_t>(b)], &k.filaments[static_cast<std::size_t>(a)]})
    for (const Vertex& v : f->vertices) points.push_back(v.position);
  Filament joined(points, 1);
  const Filament& left = k.filaments[static_cast<std::size_t>(a)];
  joined.name = left.name;
  std::copy(left.colour, left.colour + 3, joined.colour);
  k.filaments[static_cast<std::size_t>(a)] = joined;
  k.deleteFilament(b);
  return Knot::installAsCurrentKnot(k);
}
}  // namespace

int open_summand(int c, int side) {
  if (!component_table[c].closed) {
    complain("!can only do direct sum on closed components");
    restore_first_link();
    return 0;
  }
  centre_knot_by("mass");
  const ComponentRecord r = component_table[c];
  const int n = r.last - r.first + 1;
  Vec3 centroid{};
  for (int b = r.first; b <= r.last; ++b) add_vector(centroid, centroid, bead_positions[b]);
  mult_vector(centroid, centroid, 1.0 / n);
  auto midpoint = [](int i) {
    Vec3 m;
    average_vectors(m, bead_positions[i], bead_positions[bead_next[i]]);
    return m;
  };
  int edge = r.first;
  for (int i = r.first; i <= r.last; ++i) {
    const double x = midpoint(i).x, best = midpoint(edge).x;
    if (side == 0 ? x > best : x < best) edge = i;
  }
  Vec3 d{}, ei{}, es{};
  bool found = false;
  for (int tries = 0; tries < n + 2 && !found; ++tries, edge = bead_next[edge]) {
    const Vec3 m = midpoint(edge);
    subtract_vector(d, m, centroid);
    // An edge whose midpoint is the centroid gives no outward direction: no frame can be made.
    if (compute_length(d) == 0) continue;
    normalize_vector(d, d);
    const Vec3 &p = bead_positions[edge], &q = bead_positions[bead_next[edge]];
    const double reach = summand_edge_reach(d, p, q);
    summand_minmaxh = std::min(summand_minmaxh, reach);
    if (reach > kMaxReach) continue;
    const double out = 4 * par::close + reach;
    ei = Vec3{p.x + out * d.x, p.y + out * d.y, p.z + out * d.z};
    es = Vec3{q.x + out * d.x, q.y + out * d.y, q.z + out * d.z};
    found = true;
    break;
  }
  if (!found) {
    restore_first_link();
    return 0;
  }
  const int succ = bead_next[edge];
  const Vec3 anchor = side == 0 ? ei : es;
  translate_knot_by(Vec3{-anchor.x, -anchor.y, -anchor.z});
  Vec3 e, u0 = d, w, u;
  subtract_vector(e, side == 0 ? ei : es, side == 0 ? es : ei);
  normalize_vector(e, e);
  if (side == 1) negate_vector_in_place(u0);
  compute_cross_product(w, u0, e);
  normalize_vector(w, w);
  compute_cross_product(u, e, w);
  for (int b = 0; b < bead_count; ++b) {
    const Vec3 p = bead_positions[b];
    bead_positions[b] = Vec3{compute_dot_product(p, u), compute_dot_product(p, e), compute_dot_product(p, w)};
  }
  // The component now runs from the bead after the cut to the bead before it.
  if (succ != r.first) shift_component_start(c, succ);
  component_table[c].closed = 0;
  link_component(c);
  return 1;
}

int direct_sum(const std::string& file, int a, int b, int count) {
  if (count <= 0) {
    complain("!needs something to sum");
    return 0;
  }
  if (component_count < 1) return load_knot_file(file, std::string(), 1);
  if (count == 2) {
    b = component_count == 1 ? a : 0;
    a = component_count == 1 ? 0 : a;
  } else if (count != 3) {
    a = b = 0;
  }
  if (a < 0) a = rand_integer(0, component_count);
  if (a >= component_count) {
    complain_with_int("!bad value of %d for component number", a);
    return 0;
  }
  // One snapshot for the whole sum: the loads and recalls on the way take none.
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  store_knot(".L");
  summand_minmaxh = 1e19;
  if (!open_summand(a, 0)) {
    // An open component was refused already; only a failed search for a cut has a reach.
    if (summand_minmaxh < 1e19)
      complain_with_double("!direct sum fails with a minmaxh of %f for left summand", summand_minmaxh);
    return 0;
  }
  store_knot(".l");
  const int left_components = component_count;
  if (load_knot_file(file, std::string(), 1) != 1) {
    restore_first_link();
    return 0;
  }
  if (b < 0) b = rand_integer(0, component_count);
  if (b >= component_count) {
    complain_with_int("!bad value of %d for component number", b);
    restore_first_link();
    return 0;
  }
  store_knot(".R");
  summand_minmaxh = 1e18;
  if (!open_summand(b, 1)) {
    if (summand_minmaxh < 1e18)
      complain_with_double("!direct sum fails with a minmaxh of %f for right summand", summand_minmaxh);
    restore_first_link();
    return 0;
  }
  store_knot(".r");
  if (par::verbose)
    print_message(format_text("direct sum of component #%d in first link to component #%d in second link\n", a, b));
  recall_knot(".l", 0, 0, 0);
  recall_knot(".r", 1, 0, 0);
  const int right = b + left_components;
  if (par::Debug) print_message(format_text("Join %d and %d\n", a, right));
  if (!join_arcs(a, right)) {
    complain("!direct sum fails: the arcs could not be joined");
    restore_first_link();
    return 0;
  }
  centre_knot_by("");
  if (par::auto_colour)
    set_hue_increment_from_components();
  else if (recolour_components_hook)
    recolour_components_hook();
  knot_changed();
  return 1;
}

void register_direct_sum() { direct_sum_hook = direct_sum; }
