// The lattice energy of a polygon (a pair energy with parameters A, kappa and nu), a bending
// energy for energy-weighted moves, and the table of critical fugacities: the z at which BFACF
// runs of a knot type settle around a length.
#pragma once

#include <string>
#include <vector>

#include "lattice/lattice_engine.h"

extern double lattice_energy_A;      // 0.01
extern double lattice_energy_kappa;  // 0.32
extern double lattice_energy_nu;     // -0.26

void set_energy_A(double value);
void set_energy_kappa(double value);
void set_energy_nu(double value);
// "A = %f, kappa = %f, nu = %f"
std::string format_energy_parameters();
// "A = %f, kappa = %f, nu = %f, E = %f\n" for the engine's first component; empty for no engine.
std::string describe_lattice_energy(const LatticeKnot* engine);
// Sum over vertex pairs i < j, j >= i + 2, except (0, n - 1), of A exp(-kappa d)/d, plus nu
// for every pair at taxicab distance d = 1. 0 for fewer than 2 points.
double lattice_pair_energy(const LatticeIVec3* points, int count);
inline double lattice_pair_energy(const std::vector<LatticeIVec3>& points) {
  return lattice_pair_energy(points.data(), static_cast<int>(points.size()));
}

// A bending energy: lattice_corner_stiffness at every site where the direction changes. It is
// a sum of site terms, so it can serve as lattice_site_energy for energy-weighted moves.
extern double lattice_corner_stiffness;
double lattice_corner_energy(const LatticeKnot* engine, const LatticeIVec3& site, int in_direction, int out_direction);

// Critical fugacity of a knot type ("3_1"; a trailing "s" is ignored) at a tabulated length.
bool lookup_critical_z(int length, const char* knot_name, double* z);
// "%d " for every length whose value for the name is known, in table order.
std::string known_z_lengths(const char* knot_name);
