#include "construct/chains_hedgehogs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"
#include "physics/average_crossing_number.h"

namespace {
bool half_twist_warning_given = false;
// Orders of its steps a hedgehog tries before it gives up.
constexpr int kHedgehogOrders = 1000;

std::vector<Vec3> ring_points(const Vec3& centre, const Vec3& axis, int B, double radius) {
  Vec3 u, v;
  make_perpendicular(u, axis);
  normalize_vector(u, u);
  compute_cross_product(v, u, axis);
  normalize_vector(v, v);
  mult_vector(u, u, radius);
  mult_vector(v, v, radius);
  std::vector<Vec3> beads(static_cast<std::size_t>(B));
  const double step = 2.0 * M_PI / B;
  double angle = 0.0;
  for (int j = 0; j < B; ++j, angle += step) {
    const double c = std::cos(angle), s = std::sin(angle);
    beads[j] = Vec3{centre.x + c * u.x + s * v.x, centre.y + c * u.y + s * v.y, centre.z + c * u.z + s * v.z};
  }
  return beads;
}

// The ring's record and links without the change notice (the caller sends it once).
void append_ring(const std::vector<Vec3>& beads) {
  const int n = static_cast<int>(beads.size()), first = bead_count;
  for (int j = 0; j < n; ++j) {
    bead_positions[first + j] = beads[j];
    if (j > 0 && compute_point_distance(beads[j], beads[j - 1]) == 0.0)
      complain("zero length cylinder in `construct_ring'!!!");
  }
  ComponentRecord& r = component_table[component_count];
  r.first = first;
  r.last = first + n - 1;
  r.closed = 1;
  set_component_name(r, "");
  give_automatic_colour(r, component_count);
  bead_count += n;
  ++component_count;
  link_component(component_count - 1);
}

// The first two rings (in order) whose polygons meet, coming within a millionth of the ring
// radius of each other; {-1, -1} when none do. Rings whose centres lie farther apart than two
// radii are never compared.
std::pair<int, int> meeting_rings(const std::vector<std::vector<Vec3>>& rings, const std::vector<Vec3>& centres,
                                  double radius) {
  const double touch = 1e-6 * radius;
  for (std::size_t i = 0; i < rings.size(); ++i)
    for (std::size_t j = i + 1; j < rings.size(); ++j) {
      if (compute_point_distance(centres[i], centres[j]) > 2.0 * radius + touch) continue;
      const std::vector<Vec3>&a = rings[i], &b = rings[j];
      for (std::size_t p = 0; p < a.size(); ++p)
        for (std::size_t q = 0; q < b.size(); ++q) {
          Vec3 cp, cq;
          if (compute_closest_approach(a[p], a[(p + 1) % a.size()], b[q], b[(q + 1) % b.size()], cp, cq) < touch)
            return {static_cast<int>(i), static_cast<int>(j)};
        }
    }
  return {-1, -1};
}

// The linking number of two closed polygons: the Gauss integral, exact for polygons.
int polygon_linking_number(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  double sum = 0.0;
  for (std::size_t p = 0; p < a.size(); ++p)
    for (std::size_t q = 0; q < b.size(); ++q) {
      double omega = 0.0;
      const int sign = exact_pair_term(a[p], a[(p + 1) % a.size()], b[q], b[(q + 1) % b.size()], &omega);
      sum += sign * omega;
    }
  return static_cast<int>(std::lround(sum / (4.0 * M_PI)));
}

// The counts are whole numbers and the twists and the tilt numbers, read before anything is
// built: a word used to read as 0 and be reported as "0 components".
void chain_command(CommandArgs& a) {
  int m = 0, b = 0;
  double twists = 0.0, tilt = 0.0;
  if (!no_more_arguments(a, 4, "chain [RINGS [BEADS [HALF_TWISTS [TILT]]]]") ||
      (a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a number of rings", &m)) ||
      (a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a number of beads", &b)) ||
      (a.argc >= 3 && !real_argument(a, 2, "a number of half-twists", &twists)) ||
      (a.argc >= 4 && !real_argument(a, 3, "a tilt in degrees", &tilt)))
    return;
  construct_chain(m, b, a.argc, twists, tilt);
}

void hedgehog_command(CommandArgs& a) {
  int v = 0;
  double step = 1.0;
  if (!no_more_arguments(a, 2, "hedgehog [VERTICES [STEP]]") ||
      (a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a number of vertices", &v)) ||
      (a.argc >= 2 && !positive_real(a, 1, "a step length", &step)))
    return;
  construct_hedgehog(v, a.argc, step);
}
}  // namespace

void construct_ring(Vec3 centre, Vec3 axis, int B, double radius) {
  append_ring(ring_points(centre, axis, B, radius));
}

void construct_chain(int M, int B, int argc, double half_twists, double tilt_degrees) {
  if (argc == 0) M = 12;
  if (argc <= 1) B = 9;
  if (M < 4) {
    complain_with_int("!can't make a chain with %d components", M);
    return;
  }
  if (B < 4) {
    complain_with_int("!can't make chains with %d beads in each ring", B);
    return;
  }
  const double tau0 = M_PI / 2.0 + (argc >= 4 ? tilt_degrees * M_PI / 180.0 : 0.0);
  double H = half_twists;
  if (H != std::floor(H) && !half_twist_warning_given) {
    print_message("non-integral number of half-twists may cause weirdness!\n");
    half_twist_warning_given = true;
  }
  if (M % 2 != 0) H += 0.5;
  const long long total = static_cast<long long>(M) * B;
  if (total > INT_MAX) {
    complain_with_int("!too many beads (%d) to make construction", total);
    return;
  }
  if (!make_room_for_construction(static_cast<int>(total), M, par::new_)) return;
  const double D = par::D_chain, r = D * 2.0 * par::d_chain * std::sin(M_PI / M);
  const double delta = 2.0 * M_PI / M, turn = M_PI * H / M + M_PI / 2.0;
  // Rings of no size are points, not rings: the chain would be a link that meets itself.
  if (r == 0.0) {
    complain("zero length cylinder in `construct_ring'!!!");
    return;
  }
  std::vector<std::vector<Vec3>> rings;
  std::vector<Vec3> centres;
  auto build = [&](double radius, double lift) {
    rings.clear();
    centres.clear();
    double phi = 0.0, tau = tau0;
    for (int k = 0; k < M; ++k, phi += delta, tau += turn) {
      const Vec3 e{std::cos(phi), std::sin(phi), 0.0};
      const Vec3 axis{std::cos(tau) * e.x, std::cos(tau) * e.y, std::sin(tau)};
      centres.push_back(Vec3{D * e.x, D * e.y, lift * std::fabs(radius) * axis.z});
      rings.push_back(ring_points(centres.back(), axis, B, radius));
    }
  };
  build(r, 0.0);
  std::vector<Vec3> all;
  all.reserve(static_cast<std::size_t>(total));
  for (const auto& ring : rings) all.insert(all.end(), ring.begin(), ring.end());
  if (!check_storable_points(all.data(), all.size(), "the chain")) return;
  // A chain never passes through itself, and with d-chain above a half each ring links its
  // two neighbours. Where the rings as given would meet, those lying flat are lifted out of
  // the circle's plane by a tenth of their radius, up or down as their axis points (with four
  // rings of the usual size the two flat ones would overlap in one plane); where polygons of
  // few beads fall short of linking their neighbours, the rings grow a little, by 5% at a time
  // up to half as large again.
  const bool linked = par::d_chain > 0.5;
  auto neighbours_link = [&]() {
    for (int k = 0; k < M; ++k)
      if (polygon_linking_number(rings[k], rings[(k + 1) % M]) == 0) return false;
    return true;
  };
  std::pair<int, int> meeting{-1, -1};
  bool found = false;
  for (int step = 0; step <= 10 && !found; ++step) {
    for (double lift : {0.0, 0.1}) {
      build(r * (1.0 + 0.05 * step), lift);
      meeting = meeting_rings(rings, centres, std::fabs(r) * (1.0 + 0.05 * step));
      if (meeting.first >= 0) continue;
      if (!linked || neighbours_link()) {
        found = true;
        break;
      }
    }
    if (!linked) break;
  }
  if (!found) {
    if (meeting.first >= 0)
      complain(format_text("!rings %d and %d of the chain would pass through each other (a smaller d-chain keeps them apart)",
                           meeting.first, meeting.second));
    else
      complain("!the rings of the chain would not link their neighbours (a larger d-chain links them)");
    return;
  }
  all.clear();
  for (const auto& ring : rings) all.insert(all.end(), ring.begin(), ring.end());
  if (!clear_for_new_points(all, false, "the chain")) return;
  for (const auto& ring : rings) append_ring(ring);
  par::locdirty = 1;
  par::dirty = 1;
  if (par::auto_colour) set_hue_increment_from_components();
  knot_changed();
}

namespace {
// Whether two of the n vertices lie on one point (within a billionth of a step): the steps
// between them are whole pairs, which sum to nothing.
bool repeats_a_vertex(const Vec3* v, int n, double step) {
  const double touch = 1e-9 * std::fabs(step);
  std::vector<int> order(static_cast<std::size_t>(std::max(n, 0)));
  for (int k = 0; k < n; ++k) order[static_cast<std::size_t>(k)] = k;
  std::sort(order.begin(), order.end(), [&](int a, int b) { return v[a].x < v[b].x; });
  for (std::size_t i = 0; i < order.size(); ++i)
    for (std::size_t j = i + 1; j < order.size() && v[order[j]].x - v[order[i]].x <= touch; ++j)
      if (compute_point_distance(v[order[i]], v[order[j]]) <= touch) return true;
  return false;
}
}  // namespace

bool build_hedgehog_polygon(Vec3* out, int pairs, double step) {
  struct KeyedStep {
    double key;
    Vec3 step;
  };
  std::vector<KeyedStep> steps;
  steps.reserve(2 * static_cast<std::size_t>(std::max(pairs, 0)));
  for (int k = 0; k < pairs; ++k) {
    Vec3 d;
    random_unit_vector(d);
    const double first_key = rand_uniform();
    steps.push_back(KeyedStep{first_key, Vec3{step * d.x, step * d.y, step * d.z}});
    const double second_key = rand_uniform();
    steps.push_back(KeyedStep{second_key, Vec3{-step * d.x, -step * d.y, -step * d.z}});
  }
  if (steps.empty()) return true;
  const int n = static_cast<int>(steps.size());
  // An order in which a run of steps is made of whole pairs brings the polygon back to a
  // vertex it has passed (a step straight back is the shortest such run): the polygon would
  // meet itself, so the steps are ordered afresh until no vertex repeats.
  for (int attempt = 0; attempt < kHedgehogOrders; ++attempt) {
    if (attempt > 0)
      for (KeyedStep& s : steps) s.key = rand_uniform();
    std::stable_sort(steps.begin(), steps.end(), [](const KeyedStep& a, const KeyedStep& b) { return a.key > b.key; });
    // The first step is the closing edge from the last vertex back to the origin: the steps
    // sum to zero, so it need not be laid down.
    out[0] = Vec3{};
    for (int k = 1; k < n; ++k) add_vector(out[k], out[k - 1], steps[static_cast<std::size_t>(k)].step);
    if (!repeats_a_vertex(out, n, step)) return true;
  }
  return false;
}

void construct_hedgehog(int V, int argc, double step) {
  if (par::Debug) print_message(format_text("hh: %d %f %d\n", V, step, argc));
  if (argc == 0) V = par::N_torus;
  if (argc <= 1) step = 1.0;
  if (V <= 5) {
    complain_with_int("alarming number (%d) of vertices requested", V);
    return;
  }
  const int n = V - V % 2;
  if (!make_room_for_construction(n, 1, par::new_)) return;
  std::vector<Vec3> beads(static_cast<std::size_t>(n));
  if (!build_hedgehog_polygon(beads.data(), V / 2, step)) {
    complain_with_int("!no order of the hedgehog's %d steps kept it from meeting itself", n);
    return;
  }
  install_new_component(beads, 1, false, "the hedgehog");
}

void register_chain_commands() {
  register_command("hedgehog", hedgehog_command);
  register_command("chain", chain_command);
}
