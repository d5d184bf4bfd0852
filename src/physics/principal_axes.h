// Principal axes of inertia of a run of beads (unit masses at the bead positions): the inertia
// tensor is built directly and diagonalised by the cyclic Jacobi method.
#pragma once
#include "core/vectors.h"

// The axis of the largest moment and that of the second largest for beads first..last about
// centre; the result is the largest moment over the smallest. Among equal moments the lower
// index ranks first. When the solver fails: "!align failed for some reason", result 1, axes
// untouched.
double find_principal_axes(Vec3& first_axis, Vec3& second_axis, int first, int last, const Vec3& centre);
// The same for every bead about the origin.
double find_knot_principal_axes(Vec3& first_axis, Vec3& second_axis);
// The symmetric n x n matrix a (row-major, destroyed above the diagonal) diagonalised:
// eigenvalues d[0..n-1], eigenvectors in the columns of v (row-major), the rotation count.
// False after 50 sweeps without convergence.
bool jacobi_eigensystem(double* a, int n, double* d, double* v, int* rotations);
