#include "construct/chains_hedgehogs.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"

namespace {
bool half_twist_warning_given = false;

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

void chain_command(CommandArgs& a) {
  construct_chain(a.ints[0], a.ints[1], a.argc, a.doubles[2], a.doubles[3]);
}

void hedgehog_command(CommandArgs& a) { construct_hedgehog(a.ints[0], a.argc, a.doubles[1]); }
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
  std::vector<std::vector<Vec3>> rings;
  std::vector<Vec3> all;
  all.reserve(static_cast<std::size_t>(total));
  double phi = 0.0, tau = tau0;
  for (int k = 0; k < M; ++k, phi += delta, tau += turn) {
    const Vec3 e{std::cos(phi), std::sin(phi), 0.0};
    const Vec3 centre{D * e.x, D * e.y, 0.0};
    const Vec3 axis{std::cos(tau) * e.x, std::cos(tau) * e.y, std::sin(tau)};
    rings.push_back(ring_points(centre, axis, B, r));
    all.insert(all.end(), rings.back().begin(), rings.back().end());
  }
  if (!clear_for_new_points(all, false, "the chain")) return;
  for (const auto& ring : rings) append_ring(ring);
  par::locdirty = 1;
  par::dirty = 1;
  if (par::auto_colour) set_hue_increment_from_components();
  knot_changed();
}

void build_hedgehog_polygon(Vec3* out, int pairs, double step) {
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
  std::stable_sort(steps.begin(), steps.end(), [](const KeyedStep& a, const KeyedStep& b) { return a.key > b.key; });
  if (steps.empty()) return;
  // The first step is the closing edge from the last vertex back to the origin: the steps sum
  // to zero, so it need not be laid down.
  out[0] = Vec3{};
  for (std::size_t k = 1; k < steps.size(); ++k) add_vector(out[k], out[k - 1], steps[k].step);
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
  build_hedgehog_polygon(beads.data(), V / 2, step);
  install_new_component(beads, 1, false, "the hedgehog");
}

void register_chain_commands() {
  register_command("hedgehog", hedgehog_command);
  register_command("chain", chain_command);
}
