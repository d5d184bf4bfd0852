// The links the tests build, for every subsystem: closed curves walked into beads (torus knots
// and links, the figure-eight knot, circles) and straight chains, put into the knot store in one
// of three ways; the knot tables the crossing tests compare with; the quiet relaxation settings
// and their gtest fixture.
//
// The three ways differ on purpose, and reference images and expected numbers depend on each:
// - place_component (kPlaced): the tube, view, image, PostScript and 4-D tests write records and
//   positions straight into a store that empty_store made room in. Velocities, forces and
//   reciprocal masses keep whatever the arrays held, and a record keeps the styles, colour and
//   resolutions that earlier components left in the table, as the store itself keeps them.
// - construct_component (kConstructed): the measures and the crossing engine take their links as
//   a constructor command makes them, through the construction protocol (room made, record
//   named, hue increment set), the beads at rest with reciprocal mass 1.
// - build_link (kAtRest): the relaxation tests replace the whole link with a single notice, from
//   default records, the beads at rest with reciprocal mass 0.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fresh_state.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/vectors.h"
#include "physics/dynamics_settings.h"
#include "physics/force_terms.h"
#include "physics/relaxation_step.h"

namespace link_builders {

// ---- Curves ----

// Where the n beads of a closed curve fall: at t = 2 pi (m + phase) / n, m = 0 .. n - 1.
// On the grid bead 0 sits at t = 0. A quarter step along, no bead of a torus link or of the
// figure-eight knot sits on a crossing of their z projection, which the crossing engine needs.
inline constexpr double kOnGrid = 0.0;
inline constexpr double kQuarterStep = 0.25;

template <class Curve>
std::vector<Vec3> walk_closed_curve(int n, double phase, Curve&& point_at) {
  std::vector<Vec3> points;
  for (int m = 0; m < n; ++m) points.push_back(point_at(2.0 * M_PI * (m + phase) / n));
  return points;
}

// The point at angle theta about the z axis and phi around the core of the torus of radii big
// (core) and small (tube).
inline Vec3 torus_point(double theta, double phi, double big, double small) {
  const double r = big + small * std::cos(phi);
  return Vec3{r * std::cos(theta), r * std::sin(theta), small * std::sin(phi)};
}

// The (p, q) torus knot as one component of n beads: p turns about z, q around the core. With
// gcd(p, q) > 1 the one component runs over its strands in turn.
inline std::vector<Vec3> torus_knot(int p, int q, int n, double big = 2.0, double small = 1.0,
                                    double phase = kOnGrid) {
  return walk_closed_curve(n, phase, [&](double t) { return torus_point(p * t, q * t, big, small); });
}

// The (p, q) torus link: gcd(p, q) components of n / gcd beads, each a (p, q) / gcd torus knot
// turned around the core by its share of the full turn.
inline std::vector<std::vector<Vec3>> torus_link(int p, int q, int n, double big = 2.0, double small = 1.0,
                                                 double phase = kOnGrid) {
  int d = std::abs(p), e = std::abs(q);
  while (e) {
    const int t = d % e;
    d = e;
    e = t;
  }
  std::vector<std::vector<Vec3>> strands;
  for (int k = 0; k < d; ++k) {
    const double turn = 2.0 * M_PI * k / d;
    strands.push_back(walk_closed_curve(
        n / d, phase, [&](double t) { return torus_point((p / d) * t, (q / d) * t + turn, big, small); }));
  }
  return strands;
}

// A figure-eight knot whose z projection is the four-crossing diagram of the closed braid
// s1 s2^-1 s1 s2^-1.
inline std::vector<Vec3> figure_eight(int n, double phase = kOnGrid) {
  return walk_closed_curve(n, phase, [](double t) {
    const double r = 2.0 + std::cos(2.0 * t);
    return Vec3{r * std::cos(3.0 * t), r * std::sin(3.0 * t), std::sin(4.0 * t)};
  });
}

// A circle of n beads in the plane z = centre.z.
inline std::vector<Vec3> circle(int n, double radius, const Vec3& centre = Vec3{}, double phase = kOnGrid) {
  return walk_closed_curve(n, phase, [&](double t) {
    return Vec3{centre.x + radius * std::cos(t), centre.y + radius * std::sin(t), centre.z};
  });
}

// One component to build: its beads and whether it closes. A closed curve converts to a closed
// component.
struct ComponentSpec {
  ComponentSpec() = default;
  ComponentSpec(std::vector<Vec3> points, bool is_closed = true)
      : beads(std::move(points)), closed(is_closed) {}
  std::vector<Vec3> beads;
  bool closed = true;
};

// A straight chain of n beads along x with the given spacing, starting at start; open unless
// closed says otherwise.
inline ComponentSpec straight_chain(int n, double spacing, Vec3 start = Vec3{}, bool closed = false) {
  ComponentSpec c;
  c.closed = closed;
  for (int k = 0; k < n; ++k) c.beads.push_back(Vec3{start.x + k * spacing, start.y, start.z});
  return c;
}

// ---- Into the store ----

enum class Entry {
  // Record and beads written in place after the last component, ringed; the store must have
  // room already. Of the record only first, last, closed and the cleared flags change, unless
  // default_record starts it afresh.
  kInPlace,
  // make_room_for_construction, the beads, finish_new_component: the store grows when it must,
  // the record is named and the hue increment follows the component count.
  kConstruction,
};

struct BuildOptions {
  Entry entry = Entry::kConstruction;
  // Velocities and forces zeroed and reciprocal masses set to rmass; otherwise a bead keeps what
  // its entries held.
  bool at_rest = true;
  double rmass = 1.0;
  // The record starts as a default one; otherwise it keeps the styles left in the table.
  bool default_record = false;
};

inline constexpr BuildOptions kPlaced{Entry::kInPlace, false, 0.0, false};
inline constexpr BuildOptions kConstructed{Entry::kConstruction, true, 1.0, false};
inline constexpr BuildOptions kAtRest{Entry::kInPlace, true, 0.0, true};

namespace detail {
inline void write_beads(int first, const std::vector<Vec3>& points, const BuildOptions& options) {
  for (std::size_t k = 0; k < points.size(); ++k) {
    const int b = first + static_cast<int>(k);
    bead_positions[b] = points[k];
    if (options.at_rest) {
      bead_velocities[b] = Vec3{};
      bead_forces[b] = Vec3{};
      bead_rmass[b] = options.rmass;
    }
  }
}

// The component after the last one, without the notice that ends a change of the store.
inline int place_without_notice(const std::vector<Vec3>& points, bool closed, const BuildOptions& options) {
  const int c = component_count;
  const int n = static_cast<int>(points.size());
  ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  if (options.default_record) r = ComponentRecord{};
  r.first = bead_count;
  r.last = bead_count + n - 1;
  r.closed = closed ? 1 : 0;
  r.flags = 0;
  write_beads(bead_count, points, options);
  bead_count += n;
  ++component_count;
  link_component(c);
  return c;
}
}  // namespace detail

// The one builder: appends one component through the given points and returns its index.
inline int add_component(const std::vector<Vec3>& points, bool closed, const BuildOptions& options) {
  if (options.entry == Entry::kInPlace) {
    const int c = detail::place_without_notice(points, closed, options);
    knot_changed();
    return c;
  }
  const int n = static_cast<int>(points.size());
  make_room_for_construction(n, 1, 0);
  if (options.default_record) component_table[static_cast<std::size_t>(component_count)] = ComponentRecord{};
  detail::write_beads(bead_count, points, options);
  finish_new_component(n, closed ? 1 : 0);
  return component_count - 1;
}

// ---- The tube, view, image, PostScript and 4-D tests ----

// An empty store with room for n beads in 20 components; the store-cleared hooks always run.
inline void empty_store(int n = 2000) {
  if (bead_capacity < n) allocate_beads(n, 1);
  if (component_capacity < 22) allocate_components(20, 1);
  delete_component(0, "all", 1);
}

inline int place_component(const std::vector<Vec3>& points, bool closed) {
  return add_component(points, closed, kPlaced);
}

// ---- The measures and the crossing engine ----

// Deletes the present link, when there is one.
inline void clear_store() {
  if (component_count > 0) delete_component(0, "all", 1);
}

inline int construct_component(const std::vector<Vec3>& points, bool closed = true) {
  return add_component(points, closed, kConstructed);
}

// The (p, q) torus link on the torus of radii 2 and 1, a quarter step off the grid.
inline void construct_torus_link(int p, int q, int n) {
  for (const std::vector<Vec3>& strand : torus_link(p, q, n, 2.0, 1.0, kQuarterStep))
    construct_component(strand);
}

// A copy of the shared knot tables (README.md there says where they come from).
inline const std::string kKnotData = std::string(SKEINORA_TEST_DATA) + "/physics/fixtures/knots";

// The vertices of a minimal-stick polygon (closing edge implied).
inline std::vector<Vec3> read_stick_polygon(const std::string& name) {
  std::ifstream in(kKnotData + "/stick/" + name + ".txt");
  std::vector<Vec3> points;
  Vec3 p;
  while (in >> p.x >> p.y >> p.z) points.push_back(p);
  return points;
}

// One row of knots_upto10.csv: the columns by name (RFC 4180 quoting).
inline std::vector<std::map<std::string, std::string>> read_knot_table() {
  std::ifstream in(kKnotData + "/knots_upto10.csv");
  std::vector<std::map<std::string, std::string>> rows;
  std::vector<std::string> header;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::string cell;
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
      const char c = line[k];
      if (c == '"') {
        if (quoted && k + 1 < line.size() && line[k + 1] == '"') {
          cell += '"';
          ++k;
        } else {
          quoted = !quoted;
        }
      } else if (c == ',' && !quoted) {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += c;
      }
    }
    cells.push_back(cell);
    if (header.empty()) {
      header = cells;
      continue;
    }
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < header.size() && k < cells.size(); ++k) row[header[k]] = cells[k];
    rows.push_back(row);
  }
  return rows;
}

// "[4,8,-12]" as numbers.
inline std::vector<int> parse_int_list(const std::string& text) {
  std::vector<int> out;
  std::string t = text;
  for (char& c : t)
    if (c == '[' || c == ']' || c == ',') c = ' ';
  std::istringstream in(t);
  int v;
  while (in >> v) out.push_back(v);
  return out;
}

// ---- Relaxation ----

// Replaces the link by the given components, written in place (growing the store when it is
// short) and announced once.
inline void build_link(const std::vector<ComponentSpec>& comps) {
  int total = 0;
  for (const ComponentSpec& c : comps) total += static_cast<int>(c.beads.size());
  const int ncomps = static_cast<int>(comps.size());
  if (bead_capacity < total) allocate_beads(std::max(total, 1000), 1);
  if (component_capacity < ncomps + 2) allocate_components(ncomps + 8, 1);
  bead_count = 0;
  component_count = 0;
  for (const ComponentSpec& c : comps) detail::place_without_notice(c.beads, c.closed, kAtRest);
  knot_changed();
}

inline void clear_link() { build_link({}); }

// The bits of every bead position, folded into one number (FNV-1a): two runs that end on the
// same digest placed every bead alike.
inline std::uint64_t positions_digest() {
  std::uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < bead_count; ++i) {
    std::uint64_t bits[3];
    std::memcpy(bits, &bead_positions[i], sizeof bits);
    for (std::uint64_t b : bits) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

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

// Each test starts from the fresh global state with quiet dynamics and leaves an empty store
// and no run behind.
class RelaxationFixture : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    quiet_dynamics();
  }
  void TearDown() override {
    clear_link();
    quiet_dynamics();
    relax_running = 0;
    FreshState::TearDown();
  }
};

}  // namespace link_builders
