// Links for the tests of the measures and the crossing engine: torus knots and links from
// their parametrisation, the figure-eight knot, random polygons, and the minimal-stick polygons
// of the knot tables.
#pragma once
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/parameters.h"

namespace fixtures {

// A copy of the shared knot tables (README.md there says where they come from).
inline const std::string kKnotData = std::string(SKEINORA_TEST_DATA) + "/physics/fixtures/knots";

inline void clear_store() {
  if (component_count > 0) delete_component(0, "all", 1);
}

inline void add_component(const std::vector<Vec3>& points, bool closed = true) {
  const int n = static_cast<int>(points.size());
  make_room_for_construction(n, 1, 0);
  for (int k = 0; k < n; ++k) {
    bead_positions[bead_count + k] = points[k];
    bead_velocities[bead_count + k] = Vec3{};
    bead_forces[bead_count + k] = Vec3{};
    bead_rmass[bead_count + k] = 1.0;
  }
  finish_new_component(n, closed ? 1 : 0);
}

// The (p, q) torus link: p turns about z, q around the core; gcd(p, q) components.
inline void add_torus_link(int p, int q, int n, double big = 2.0, double small = 1.0) {
  int d = std::abs(p), e = std::abs(q);
  while (e) {
    const int t = d % e;
    d = e;
    e = t;
  }
  const int per = n / d;
  for (int k = 0; k < d; ++k) {
    std::vector<Vec3> points;
    for (int m = 0; m < per; ++m) {
      const double t = 2.0 * M_PI * (m + 0.25) / per;
      const double theta = (p / d) * t, phi = (q / d) * t + 2.0 * M_PI * k / d;
      const double r = big + small * std::cos(phi);
      points.push_back(Vec3{r * std::cos(theta), r * std::sin(theta), small * std::sin(phi)});
    }
    add_component(points);
  }
}

// A figure-eight knot whose z projection is the four-crossing diagram of the closed braid
// s1 s2^-1 s1 s2^-1.
inline void add_figure_eight(int n) {
  std::vector<Vec3> points;
  for (int m = 0; m < n; ++m) {
    const double t = 2.0 * M_PI * (m + 0.25) / n;
    const double r = 2.0 + std::cos(2.0 * t);
    points.push_back(Vec3{r * std::cos(3.0 * t), r * std::sin(3.0 * t), std::sin(4.0 * t)});
  }
  add_component(points);
}

inline void add_circle(int n, double radius, const Vec3& centre) {
  std::vector<Vec3> points;
  for (int m = 0; m < n; ++m) {
    const double t = 2.0 * M_PI * m / n;
    points.push_back(Vec3{centre.x + radius * std::cos(t), centre.y + radius * std::sin(t), centre.z});
  }
  add_component(points);
}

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

}  // namespace fixtures
