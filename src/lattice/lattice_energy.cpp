/*
 * Computes energies of lattice polygons from three adjustable parameters, and looks up critical z
 * values by polygon length and knot name. The parameters are plain globals, so a change through a
 * setter affects the next energy computed. The z values sit in a table built on first use, where a
 * filler above 1 marks gaps; lookup_critical_z turns that filler into a false result, and
 * known_z_lengths relies on it to list the lengths that have a value.
 */
#include "lattice/lattice_energy.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"

double lattice_energy_A = 0.01;
double lattice_energy_kappa = 0.32;
double lattice_energy_nu = -0.26;
double lattice_corner_stiffness = 0.0;

namespace {
constexpr int kZLengths[32] = {56,  60,  65,  70,  75,  80,  85,  90,  95,  100, 105, 110, 115, 120, 124, 125,
                               130, 135, 140, 145, 150, 155, 160, 165, 170, 175, 180, 185, 190, 195, 200, 300};
// Must equal the number of names the constructor generates: 1 + 1 + 1 + 2 + 3 + 7 + 21 + 49 + 2 +
// 1 + 5 = 93.
constexpr int kZNames = 93;
// An entry above 1 is unknown.
constexpr double kUnknownZ = 108.0;

struct FugacityTable {
  std::array<std::string, kZNames> names;
  std::array<std::array<double, kZNames>, 32> z;

  int name_index(const std::string& name) const {
    for (int i = 0; i < kZNames; ++i)
      if (names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
  }
  // A length missing from kZLengths changes nothing, but the name must be in the table: name_index
  // would give -1, which is no valid column.
  void set(int length, const char* name, double value) {
    for (int row = 0; row < 32; ++row)
      if (kZLengths[row] == length) z[static_cast<std::size_t>(row)][static_cast<std::size_t>(name_index(name))] = value;
  }

  // The order matters: the names come first because set() searches them, then the filler, which
  // would wipe out values stored before it.
  FugacityTable() {
    std::size_t k = 0;
    auto family = [&](const char* prefix, int count) {
      for (int i = 1; i <= count; ++i) names[k++] = format_text("%s%d", prefix, i);
    };
    names[k++] = "0_1";
    family("3_", 1);
    family("4_", 1);
    family("5_", 2);
    family("6_", 3);
    family("7_", 7);
    family("8_", 21);
    family("9_", 49);
    family("6c_", 2);
    family("7c_", 1);
    family("8c_", 5);
    for (auto& row : z) row.fill(kUnknownZ);
    // The values measured so far; every other entry stays unknown.
    set(56, "3_1", 0.196565332031);
    set(56, "4_1", 0.183241210937);
    set(56, "5_1", 0.173507421875);
    set(56, "5_2", 0.167922460937);
    set(56, "8_21", 0.1176578125);
    set(100, "3_1", 0.20799753418);
    set(100, "4_1", 0.204489135742);
    set(200, "3_1", 0.211841619444);
    set(300, "3_1", 0.21258205671);
    set(300, "4_1", 0.212185642961);
    set(300, "5_1", 0.211782493672);
  }
};

const FugacityTable& fugacity_table() {
  static const FugacityTable table;
  return table;
}

int taxicab(const LatticeIVec3& a, const LatticeIVec3& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
}
}  // namespace

void set_energy_A(double value) { lattice_energy_A = value; }
void set_energy_kappa(double value) { lattice_energy_kappa = value; }
void set_energy_nu(double value) { lattice_energy_nu = value; }

std::string format_energy_parameters() {
  return format_text("A = %f, kappa = %f, nu = %f", lattice_energy_A, lattice_energy_kappa, lattice_energy_nu);
}

double lattice_pair_energy(const LatticeIVec3* p, int n) {
  if (n < 2) return 0.0;
  double e = 0.0;
  for (int i = 0; i < n; ++i) {
    // Starting at i + 2 skips the neighbour along the polygon, and the test below skips the pair
    // joined by the closing edge. For a unit square that leaves the two diagonals, both with d =
    // 2.
    for (int j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const int d = taxicab(p[i], p[j]);
      if (d == 0) continue;  // a self-avoiding polygon has none; a bad list must not divide by zero
      e += lattice_energy_A * std::exp(-lattice_energy_kappa * d) / d;
      // Two vertices one step apart but not joined by an edge are a contact and add nu on top; the
      // default of -0.26 favours contacts.
      if (d == 1) e += lattice_energy_nu;
    }
  }
  return e;
}

// Covers the first component; further ones do not enter the energy. A null engine gives an empty
// string, an engine without components an E of 0.
std::string describe_lattice_energy(const LatticeKnot* engine) {
  if (!engine) return std::string();
  std::vector<LatticeIVec3> points;
  if (const LatticeComponent* c = engine->first_component) {
    const LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count; ++k, e = e->next) points.push_back(e->start);
  }
  return format_text("A = %f, kappa = %f, nu = %f, E = %f\n", lattice_energy_A, lattice_energy_kappa,
                     lattice_energy_nu, lattice_pair_energy(points));
}

// A straight passage costs nothing and a turn costs the stiffness, wherever it lies, as the engine
// and the site are ignored.
double lattice_corner_energy(const LatticeKnot*, const LatticeIVec3&, int in_direction, int out_direction) {
  return in_direction != out_direction ? lattice_corner_stiffness : 0.0;
}

bool lookup_critical_z(int length, const char* knot_name, double* z) {
  // Five characters fit the longest names with the optional ending, such as "8_21s"; one trailing
  // s is dropped, so "3_1s" finds "3_1".
  if (!knot_name || std::strlen(knot_name) > 5) return false;
  std::string name = knot_name;
  if (!name.empty() && name.back() == 's') name.pop_back();
  int row = -1;
  for (int i = 0; i < 32; ++i)
    if (kZLengths[i] == length) row = i;
  if (row < 0) return false;
  const FugacityTable& t = fugacity_table();
  const int col = t.name_index(name);
  if (col < 0) return false;
  *z = t.z[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
  // For a gap the filler has been stored in *z, so the caller must go by the result. When the
  // length or name is not found, *z is left alone.
  return *z <= 1.0;
}

// For "4_1" this gives "56 100 300 ", with the trailing blank; an unknown name gives an empty
// string.
std::string known_z_lengths(const char* knot_name) {
  std::string out;
  double z = 0.0;
  for (int length : kZLengths)
    if (lookup_critical_z(length, knot_name, &z)) out += format_text("%d ", length);
  return out;
}
