/*
 * Sums the inertia tensor of a run of beads, then turns it by plane rotations until its
 * off-diagonal part vanishes. The rotations, gathered in a second matrix, become the axes, and
 * what is left on the diagonal becomes the moments. The caller ranks those moments, copies out two
 * of the three axes and returns a ratio. The solver works in its caller's buffers and keeps
 * nothing between calls.
 */
#include "physics/principal_axes.h"

#include <cmath>
#include <vector>

#include "core/complain.h"
#include "core/knot_store.h"

bool jacobi_eigensystem(double* a, int n, double* d, double* v, int* rotations) {
  auto A = [&](int r, int c) -> double& { return a[r * n + c]; };
  auto V = [&](int r, int c) -> double& { return v[r * n + c]; };
  // b holds the diagonal as the sweep began and z gathers its changes, so d is rebuilt once per
  // sweep with less rounding drift.
  std::vector<double> b(n), z(n, 0.0);
  for (int p = 0; p < n; ++p) {
    for (int q = 0; q < n; ++q) V(p, q) = p == q ? 1.0 : 0.0;
    b[p] = d[p] = A(p, p);
  }
  *rotations = 0;
  // Since s * tau equals 1 - c, this yields c*g - s*h and s*g + c*h as small corrections to the
  // old values.
  auto rotate = [](double& x_ij, double& x_kl, double s, double tau) {
    const double g = x_ij, h = x_kl;
    x_ij = g - s * (h + g * tau);
    x_kl = h + s * (g - h * tau);
  };
  for (int sweep = 1; sweep <= 50; ++sweep) {
    double sum = 0.0;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) sum += std::fabs(A(p, q));
    if (sum == 0.0) return true;
    // Early sweeps spend rotations on large elements only. Later the threshold is 0, so the test
    // below skips just exact zeros, which also keeps theta from dividing by zero.
    const double threshold = sweep < 4 ? 0.2 * sum / (n * n) : 0.0;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) {
        const double g = 100.0 * std::fabs(A(p, q));
        if (sweep > 4 && std::fabs(d[p]) + g == std::fabs(d[p]) && std::fabs(d[q]) + g == std::fabs(d[q])) {
          A(p, q) = 0.0;
          continue;
        }
        if (std::fabs(A(p, q)) <= threshold) continue;
        double h = d[q] - d[p];
        double t;
        // For a huge h, theta squared could overflow; t then equals 1 / (2 * theta) to working
        // precision.
        if (std::fabs(h) + g == std::fabs(h)) {
          t = A(p, q) / h;
        } else {
          const double theta = 0.5 * h / A(p, q);
          // The smaller root keeps the turn within 45 degrees: diagonal 2, 2 with off-diagonal 1
          // gives theta 0, t 1 and new values 1 and 3.
          t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
          if (theta < 0.0) t = -t;
        }
        const double c = 1.0 / std::sqrt(1 + t * t), s = t * c, tau = s / (1.0 + c);
        h = t * A(p, q);
        z[p] -= h;
        z[q] += h;
        d[p] -= h;
        d[q] += h;
        A(p, q) = 0.0;
        // Three ranges of j keep each access above the diagonal, the only half kept current.
        for (int j = 0; j < p; ++j) rotate(A(j, p), A(j, q), s, tau);
        for (int j = p + 1; j < q; ++j) rotate(A(p, j), A(j, q), s, tau);
        for (int j = q + 1; j < n; ++j) rotate(A(p, j), A(q, j), s, tau);
        for (int j = 0; j < n; ++j) rotate(V(j, p), V(j, q), s, tau);
        ++*rotations;
      }
    for (int p = 0; p < n; ++p) {
      b[p] += z[p];
      d[p] = b[p];
      z[p] = 0.0;
    }
  }
  return false;
}

double find_principal_axes(Vec3& first_axis, Vec3& second_axis, int first, int last, const Vec3& centre) {
  double xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
  for (int k = first; k <= last; ++k) {
    const double dx = bead_positions[k].x - centre.x, dy = bead_positions[k].y - centre.y,
                 dz = bead_positions[k].z - centre.z;
    xx += dy * dy + dz * dz;
    yy += dx * dx + dz * dz;
    zz += dx * dx + dy * dy;
    xy -= dx * dy;
    xz -= dx * dz;
    yz -= dy * dz;
  }
  double tensor[9] = {xx, xy, xz, xy, yy, yz, xz, yz, zz};
  double values[3], vectors[9];
  int rotations = 0;
  if (!jacobi_eigensystem(tensor, 3, values, vectors, &rotations)) {
    complain("!align failed for some reason");
    return 1.0;
  }
  // Rank by moment; strict comparisons keep the lower index first among equals.
  int order[3] = {0, 1, 2};
  // A swap can carry a lower index backwards, hence the tie test: moments 2, 2, 5 go through order
  // 2, 1, 0 to 2, 0, 1.
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (values[order[j]] > values[order[i]] ||
          (values[order[j]] == values[order[i]] && order[j] < order[i])) {
        const int t = order[i];
        order[i] = order[j];
        order[j] = t;
      }
  first_axis = Vec3{vectors[0 * 3 + order[0]], vectors[1 * 3 + order[0]], vectors[2 * 3 + order[0]]};
  second_axis = Vec3{vectors[0 * 3 + order[1]], vectors[1 * 3 + order[1]], vectors[2 * 3 + order[1]]};
  return values[order[0]] / values[order[2]];
}

double find_knot_principal_axes(Vec3& first_axis, Vec3& second_axis) {
  return find_principal_axes(first_axis, second_axis, 0, bead_count - 1, Vec3{});
}
