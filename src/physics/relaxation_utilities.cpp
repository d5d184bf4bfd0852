/*
 * Answers a few typed commands from the shared bead and component arrays: distances between
 * components, lengths beside a bead, the largest force, and the exchange of two bead arrays. Each
 * handler checks its words first and returns early on a bad line, so the measuring or swapping
 * code runs only for accepted input. Nearly all of it only reads the store; the exceptions are the
 * force report, which can set a parameter, and the array exchange, which also raises the dirty
 * flags. The handlers are private to this file and become commands through the register functions
 * at the end.
 */
#include "physics/relaxation_utilities.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "command/if_until.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
// For each bead of `from`, finds the nearest bead of `to`, and returns the largest of those
// distances. Only beads are measured, not the edges between them. Comparing squares gives the same
// winner, so one square root at the end is enough.
double directed_hausdorff(int from, int to) {
  const ComponentRecord &a = component_table[static_cast<std::size_t>(from)],
                        &b = component_table[static_cast<std::size_t>(to)];
  double largest = 0.0;
  for (int i = a.first; i <= a.last; ++i) {
    double smallest = 1e300;
    for (int j = b.first; j <= b.last; ++j)
      smallest = std::min(smallest, compute_squared_distance(bead_positions[i], bead_positions[j]));
    largest = std::max(largest, smallest);
  }
  return std::sqrt(largest);
}

void hausdorff_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "hausdorff")) return;
  if (component_count < 2) {
    complain("must be a proper link");
    return;
  }
  // From here `a` is a component index that hides the command arguments. Starting `b` at a + 1
  // gives each unordered pair once: three components print 0 1, 0 2 and 1 2.
  for (int a = 0; a < component_count; ++a)
    for (int b = a + 1; b < component_count; ++b)
      print_message(format_text("distance between component %d and %d is %f\n", a, b, hausdorff_distance(a, b)));
}

double distance_between(int i, int j) { return std::sqrt(compute_squared_distance(bead_positions[i], bead_positions[j])); }

void edge_command(CommandArgs& a) {
  constexpr const char* kForms = "edge incident BEAD or edge last";
  const std::string& w = a.words[1];
  // Every wrong line is said to be wrong: a form edge does not have, a bead that is not there,
  // words past the form, and a link that is not one component.
  int n = 0;
  if (w != "incident" && w != "last") {
    if (a.argc >= 1)
      unknown_option(a, 0, kForms);
    else
      complain(format_text("!edge needs incident BEAD or last: %s", kForms));
    return;
  }
  if (component_count != 1) {
    complain(format_text("!edge %s needs a link of one component (this one has %d)", w.c_str(), component_count));
    return;
  }
  // The helpers count arguments from 0 after the command word, so index 1 is the bead, which
  // stands in words[2]. `incident` takes two arguments and `last` one.
  if ((w == "incident" && !bead_argument(a, 1, &n)) || !no_more_arguments(a, w == "incident" ? 2 : 1, kForms)) return;
  if (w == "incident") {
    print_message(format_text("%f %f\n", distance_between(bead_prev[n], n), distance_between(bead_next[n], n)));
  } else if (w == "last") {
    // With a single component, record 0 describes the whole link; its last bead is printed before
    // bead 0.
    const Vec3 &p = bead_positions[component_table[0].last], &q = bead_positions[0];
    print_message(format_text("%f %f %f %f %f %f\n", p.x, p.y, p.z, q.x, q.y, q.z));
  }
}

void fmax_command(CommandArgs& a) {
  // A word that does not match `set` ends the command only when unknown_option returns false.
  // Otherwise it is passed on, and the report leaves the parameter alone.
  if ((a.argc >= 1 && !match_option(a.words[1], "set") && !unknown_option(a, 0, "fmax [set]")) ||
      !no_more_arguments(a, 1, "fmax [set]"))
    return;
  report_max_force(a.argc >= 1 ? a.words[1] : std::string());
}

void bswap_command(CommandArgs& a) {
  if (a.argc < 2) {
    complain("!Unknown or bad arguments.");
    return;
  }
  if (!no_more_arguments(a, 2, "bswap X Y (two of location, velocity, acceleration and scratch)")) return;
  swap_bead_arrays(a.words[1], a.words[2]);
}

void triv_command(CommandArgs& a) {
  if (no_more_arguments(a, 1, "triv WORD")) print_message_string("trivalent: " + a.words[1] + "!\n");
}
}  // namespace

double hausdorff_distance(int a, int b) { return std::max(directed_hausdorff(a, b), directed_hausdorff(b, a)); }

double report_max_force(const std::string& word) {
  // Starting below zero lets bead 0 win even when every force is zero. The strict comparison below
  // keeps the lowest-numbered bead on a tie.
  double largest = -1.0;
  int bead = -102;
  for (int i = 0; i < bead_count; ++i) {
    const double f = compute_length(bead_forces[i]);
    if (f > largest) {
      largest = f;
      bead = i;
    }
  }
  std::string line = format_text("Maximum force of %f on bead %d", largest, bead);
  // A plain `fmax` arrives here with an empty word and must not change the parameter.
  if (!word.empty() && match_option(word, "set")) {
    par::fmax = largest;
    line += " (`fmax' set)";
  }
  print_message_string(line + ".\n");
  return largest;
}

// A result of 0 does not prove that components touch, only that their spheres overlap. A result of
// 1 covers the edges too, since a straight edge stays inside a sphere that holds both its ends.
int components_are_separated() {
  if (component_count < 2) return 1;
  std::vector<Vec3> centres(static_cast<std::size_t>(component_count));
  std::vector<double> radii(static_cast<std::size_t>(component_count), 0.0);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    Vec3& centre = centres[static_cast<std::size_t>(c)];
    for (int i = r.first; i <= r.last; ++i) add_vector(centre, centre, bead_positions[i]);
    mult_vector(centre, centre, 1.0 / (r.last - r.first + 1));
    // This needs a second pass, because the radius is measured from the finished mean.
    for (int i = r.first; i <= r.last; ++i)
      radii[static_cast<std::size_t>(c)] =
          std::max(radii[static_cast<std::size_t>(c)], std::sqrt(compute_squared_distance(centre, bead_positions[i])));
  }
  for (int a = 0; a < component_count; ++a)
    for (int b = a + 1; b < component_count; ++b) {
      const std::size_t ia = static_cast<std::size_t>(a), ib = static_cast<std::size_t>(b);
      // Spheres that just touch count as separate: with radii 3 and 2, centres 5 apart pass and
      // centres 4.9 apart return 0.
      if (std::sqrt(compute_squared_distance(centres[ia], centres[ib])) < radii[ia] + radii[ib]) return 0;
    }
  return 1;
}

bool swap_bead_arrays(const std::string& first, const std::string& second) {
  char x = first.empty() ? '\0' : first[0], y = second.empty() ? '\0' : second[0];
  // Putting the letters in order lets one test serve both argument orders: `velocity location`
  // gives v and l, swapped to l and v. Only first letters count.
  if (x > y) std::swap(x, y);
  OwnedArray<Vec3>* pair[2] = {nullptr, nullptr};
  bool positions = true;
  if (x == 'l' && y == 'v') {
    pair[0] = &bead_positions, pair[1] = &bead_velocities;
  } else if (x == 'a' && y == 'l') {
    pair[0] = &bead_forces, pair[1] = &bead_positions;
  } else if (x == 'l' && y == 's') {
    pair[0] = &bead_positions, pair[1] = &bead_scratch;
  } else {
    positions = false;
    if (x == 'a' && y == 'v')
      pair[0] = &bead_forces, pair[1] = &bead_velocities;
    else if (x == 'a' && y == 's')
      pair[0] = &bead_forces, pair[1] = &bead_scratch;
    else if (x == 's' && y == 'v')
      pair[0] = &bead_velocities, pair[1] = &bead_scratch;
  }
  // Reached with no pair for an unknown letter, an empty word or the same letter twice.
  if (!pair[0]) {
    complain("!Unknown or bad arguments.");
    return false;
  }
  // Every bead array holds bead_capacity + 5 entries; two that differ would leave one shorter
  // than the store after the exchange.
  if (pair[0]->size() != pair[1]->size()) {
    complain_with_two("!bead arrays of different sizes (%d and %d), not swapped", static_cast<long long>(pair[0]->size()),
                      static_cast<long long>(pair[1]->size()));
    return false;
  }
  pair[0]->swap(*pair[1]);
  // Only an exchange that involves the positions marks the locations as changed; every successful
  // one sets the general flag. The refusals above return before either is touched.
  if (positions) par::locdirty = 1;
  par::dirty = 1;
  return true;
}

void register_hausdorff_commands() { register_command("hausdorff", hausdorff_command); }
void register_edge_commands() { register_command("edge", edge_command); }
void register_relaxation_utility_commands() {
  provide_if_condition("compsep", [] { return components_are_separated() != 0; });
  register_command("bswap", bswap_command);
  register_command("fmax", fmax_command);
}
void register_triv_commands() { register_command("triv,trivalent", triv_command); }
