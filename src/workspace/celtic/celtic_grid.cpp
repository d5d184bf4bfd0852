// The Celtic grid: building rectangular and circular grids, each cell's derived points, and
// the neighbour check that also finds the diagonal neighbours.
#include <cmath>

#include "core/complain.h"
#include "core/messages.h"
#include "workspace/celtic/celtic.h"

// Holds the shared grid state and fills it. build_celtic_grid checks its arguments, replaces the
// cells, gives each one corners and links, and then has the list numbered and the diagonals found.
// Cells lie row by row, so a cell's number is row * cols + column, and links are such numbers with
// -1 for none.
std::vector<CelticCell> celtic_cells;
std::uint32_t celtic_grid_type = kCelticShapedGrid;
int celtic_rows = 0, celtic_cols = 0;
std::uint32_t celtic_shape = 0;
double celtic_inner_radius = 0.0, celtic_radius_increment = 2.0;
std::array<double, 6> celtic_affine{1, 0, 0, 0, 1, 0};
int celtic_grid_present = 0;
int celtic_hovered_cell = -1;
int celtic_primary_hover = 0, celtic_secondary_hover = 0;

void clear_celtic_hover() {
  celtic_hovered_cell = -1;
  celtic_primary_hover = celtic_secondary_hover = 0;
}

void link_celtic_cell_list() {
  const int n = static_cast<int>(celtic_cells.size());
  for (int i = 0; i < n; ++i) {
    celtic_cells[i].index = i;
    celtic_cells[i].prev = i - 1;
    celtic_cells[i].next = i + 1 < n ? i + 1 : -1;
  }
}

// Side k runs from corner k to corner k + 1. For corners (0,0), (2,0), (2,2), (0,2) the centre is
// (1,1), mid[0] is (1,0), tert[0] is (0.5,0.5) and size is (2 + 2) / 10 = 0.4. Must run again
// whenever a corner changes.
void compute_celtic_cell_geometry(CelticCell& c) {
  Vec3 sum{};
  for (const Vec3& p : c.corner) add_vector(sum, sum, p);
  mult_vector(c.centre, sum, 0.25);
  for (int k = 0; k < 4; ++k) {
    average_vectors(c.mid[k], c.corner[k], c.corner[(k + 1) % 4]);
    average_vectors(c.tert[k], c.centre, c.corner[k]);
  }
  Vec3 a, b, n;
  subtract_vector(a, c.corner[1], c.corner[0]);
  subtract_vector(b, c.corner[3], c.corner[0]);
  compute_cross_product(n, a, b);
  const double len = compute_length(n);
  // A cell without area has no direction to normalise and gets a zero normal instead of a division
  // by zero.
  if (len > 0.0) mult_vector(c.normal, n, 1.0 / len);
  else zero_vector(c.normal);
  c.size = (compute_length(a) + compute_length(b)) / 10.0;
}

namespace {

// The cell across side `side` of the neighbour across side k, or none.
int across(int cell, int k, int turn) {
  const CelticCell& c = celtic_cells[cell];
  const int n = c.neighbour[k];
  if (n < 0) return -1;
  // A turn of 1 is the side after the shared one and 3 the side before it; adding 3 avoids a
  // negative remainder.
  return celtic_cells[n].neighbour[(c.iden[k] + turn) % 4];
}

}  // namespace

void check_celtic_neighbours() {
  for (CelticCell& c : celtic_cells) {
    // Corner k sits between sides k - 1 and k: walking round it through either side must
    // reach the same diagonal cell.
    for (int k = 0; k < 4; ++k) {
      const int before = (k + 3) % 4;
      if (c.neighbour[k] < 0 || c.neighbour[before] < 0) continue;
      // In a 3 by 3 grid, corner 0 of cell 4 is reached by way of cell 7 below and cell 3 on the
      // left, and both lead to cell 6.
      const int a = across(c.index, k, 1), b = across(c.index, before, 3);
      if (a != b) {
        complain("!Error, inconsistent neighbour information!!");
        return;
      }
      c.diagonal[k] = a;
    }
  }
}

int build_celtic_grid(int cols, int rows, std::uint32_t shape, int nargs, double inner, double incr) {
  if (nargs < 3) rows = cols;
  // A ring of fewer than three columns would make the left and right neighbours the same cell. The
  // product is taken in 64 bits so that it cannot overflow before the comparison.
  if (cols < 1 || rows < 1 || (shape == kCelticCirc && cols < 3) ||
      static_cast<long long>(cols) * rows > kMaxCelticCells) {
    complain("!bad value for parameter");
    return 0;
  }
  celtic_grid_present = 1;
  celtic_rows = rows;
  celtic_cols = cols;
  celtic_shape = shape;
  if (nargs >= 4) celtic_inner_radius = inner;
  if (nargs == 5 && incr > 0.0) celtic_radius_increment = incr;
  if (shape == kCelticRect) celtic_grid_type = kCelticGrid;
  else if (shape == kCelticCirc) celtic_grid_type = kCelticShapedGrid;
  celtic_cells.assign(static_cast<std::size_t>(rows) * cols, CelticCell{});
  clear_celtic_hover();
  forget_celtic_tracing_position();
  const double step = 2.0 * M_PI / cols, dr = celtic_radius_increment;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      CelticCell& c = celtic_cells[static_cast<std::size_t>(i) * cols + j];
      if (shape == kCelticRect) {
        // Cells are 2 units wide and the grid is centred on the origin, with row 0 on top: 4
        // columns start at x = -4, -2, 0 and 2.
        const double x = -cols + 2.0 * j, lo = rows - 2.0 * i - 2, hi = rows - 2.0 * i;
        set_vector(c.corner[0], x, lo, 0);
        set_vector(c.corner[1], x + 2, lo, 0);
        set_vector(c.corner[2], x + 2, hi, 0);
        set_vector(c.corner[3], x, hi, 0);
      } else if (shape == kCelticCirc) {
        // Row 0 is the outermost ring and columns run clockwise from straight down. With 3 rows,
        // inner radius 1 and increment 2, row 0 spans radii 5 to 7 and row 2 spans 1 to 3.
        const double t = -M_PI / 2 - j * step, r = celtic_inner_radius + dr * (rows - i);
        auto at = [](Vec3& p, double rad, double th) { set_vector(p, rad * std::cos(th), rad * std::sin(th), 0); };
        at(c.corner[0], r - dr, t);
        at(c.corner[1], r - dr, t - step);
        at(c.corner[2], r, t - step);
        at(c.corner[3], r, t);
      }
      const bool wrap = shape == kCelticCirc;
      auto id = [&](int ii, int jj) { return ii * cols + jj; };
      c.neighbour[0] = i + 1 < rows ? id(i + 1, j) : -1;
      c.neighbour[2] = i > 0 ? id(i - 1, j) : -1;
      c.neighbour[3] = j > 0 ? id(i, j - 1) : (wrap ? id(i, cols - 1) : -1);
      c.neighbour[1] = j + 1 < cols ? id(i, j + 1) : (wrap ? id(i, 0) : -1);
      // Opposite sides meet: 0 with 2 and 1 with 3.
      c.iden = {2, 3, 0, 1};
      c.active = 1;
      compute_celtic_cell_geometry(c);
    }
  }
  // The check looks cells up by index, so the numbering has to come first.
  link_celtic_cell_list();
  check_celtic_neighbours();
  return 1;
}
