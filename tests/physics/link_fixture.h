// Builds links straight into the knot store for the relaxation tests, and puts the relaxation
// settings back to their defaults.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/vectors.h"
#include "physics/dynamics_settings.h"
#include "physics/force_terms.h"
#include "physics/relaxation_step.h"

struct ComponentSpec {
  std::vector<Vec3> beads;
  bool closed = true;
};

inline void build_link(const std::vector<ComponentSpec>& comps) {
  int total = 0;
  for (const ComponentSpec& c : comps) total += static_cast<int>(c.beads.size());
  if (bead_capacity < total) allocate_beads(std::max(total, 1000), 1);
  if (component_capacity < static_cast<int>(comps.size()) + 2) allocate_components(static_cast<int>(comps.size()) + 8, 1);
  int b = 0;
  component_count = 0;
  for (const ComponentSpec& c : comps) {
    ComponentRecord& r = component_table[component_count++];
    r = ComponentRecord{};
    r.first = b;
    for (const Vec3& p : c.beads) {
      bead_positions[b] = p;
      bead_velocities[b] = Vec3{};
      bead_forces[b] = Vec3{};
      bead_rmass[b] = 0.0;
      ++b;
    }
    r.last = b - 1;
    r.closed = c.closed ? 1 : 0;
  }
  bead_count = b;
  link_all_components();
  knot_changed();
}

inline void clear_link() { build_link({}); }

// Every force switch off, the step's settings at their defaults, a run in progress.
inline void quiet_dynamics() {
  par::anchor = par::mechforce = par::amechforce = par::thermalforce = par::elecforce = par::aelecforce = 0;
  par::gravity = par::bendforce = par::extforce = par::endforce = par::tanforce = par::symmforce = 0;
  par::velforce = par::drag = par::wall = par::fixcofm = par::stusplit = 0;
  par::max_dr = 0.1;
  par::close = 0.12;
  par::iteration = 0;
  par::ittarget = 2000000000;
  par::dstep = 1;
  par::spring_length = 1.4;
  par::amfpower = 2.0;
  par::bencon = 1.0;
  par::par0 = 0.0;
  par::walindex = 1;
  par::walvalue = -10.0;
  par::aelmag = 0.1;
  par::verbose = 0;
  reset_dynamics();
  bead_rmass_on = 0;
  cluster_count = 0;
  bead_pull_state = 0;
  update_force_constants();
  relax_running = 1;
}

// The (p, q) torus knot on a torus of radii R and r, as n beads.
inline ComponentSpec torus_knot(int p, int q, int n, double R, double r) {
  ComponentSpec c;
  for (int k = 0; k < n; ++k) {
    const double t = 2.0 * M_PI * k / n;
    const double rho = R + r * std::cos(q * t);
    c.beads.push_back(Vec3{rho * std::cos(p * t), rho * std::sin(p * t), r * std::sin(q * t)});
  }
  return c;
}

// A straight open chain of n beads along x with the given spacing, starting at start.
inline ComponentSpec straight_chain(int n, double spacing, Vec3 start = Vec3{}, bool closed = false) {
  ComponentSpec c;
  c.closed = closed;
  for (int k = 0; k < n; ++k) c.beads.push_back(Vec3{start.x + k * spacing, start.y, start.z});
  return c;
}

// Each test starts from quiet dynamics and leaves an empty store and no run behind.
class RelaxationFixture : public ::testing::Test {
 protected:
  void SetUp() override { quiet_dynamics(); }
  void TearDown() override {
    clear_link();
    quiet_dynamics();
    relax_running = 0;
  }
};
