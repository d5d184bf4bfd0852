// Editing a Celtic grid: breaklines and cut-out cells by hand, by region or at random, the
// frame grid, and moving the grid as a whole. A breakline on a shared side lives in both cells.
#include <cmath>

#include "core/argument_values.h"
#include "core/display_requests.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "workspace/celtic/celtic.h"

// Edits work straight on the global celtic_cells. Breakline edits go through set_shared, which
// finds the far copy of a side by neighbour and iden; moves change the corners and rebuild the
// points derived from them. Clearing, randomizing, region edits and mirroring end in
// celtic_auto_retrace, while the toggles, the frame grid and the corner moves leave tracing to the
// caller. Cell and side arguments serve directly as indices, so they must be in range.
int celtic_auto_trace = 1;

void celtic_auto_retrace() {
  if (celtic_auto_trace) trace_celtic_knot(nullptr, nullptr);
}

namespace {

// Sets or clears one kind of breakline on side k of a cell and its neighbour's shared side.
void set_shared(int cell, int k, std::array<std::uint8_t, 4> CelticCell::*field, std::uint8_t value) {
  CelticCell& c = celtic_cells[cell];
  (c.*field)[k] = value;
  // iden[k] is the neighbour's own number for this side: in a rectangular grid side 0 here is side
  // 2 there. A side on the edge has no second copy.
  if (c.neighbour[k] >= 0) (celtic_cells[c.neighbour[k]].*field)[c.iden[k]] = value;
}

// Every corner moved by f, then the derived points; the grid is now a free mesh.
template <typename F>
void move_corners(F f) {
  for (CelticCell& c : celtic_cells) {
    for (Vec3& p : c.corner) f(p);
    compute_celtic_cell_geometry(c);
  }
  // The row and column layouts are saved without corners, so a moved grid would reload unmoved
  // under their types; a mesh stores every corner.
  celtic_grid_type = kCelticMesh;
}

}  // namespace

void toggle_celtic_sbreak(int cell, int k) {
  CelticCell& c = celtic_cells[cell];
  // A secondary break needs a cell on the far side, and a primary break must be cleared first.
  // toggle_celtic_pbreak has no neighbour test, so a primary break may sit on the edge.
  if (c.neighbour[k] < 0 || c.pbreak[k]) return;
  set_shared(cell, k, &CelticCell::sbreak, c.sbreak[k] ? 0 : 1);
  c.hovered = 0;
}

void toggle_celtic_pbreak(int cell, int k) {
  CelticCell& c = celtic_cells[cell];
  if (c.sbreak[k]) return;
  set_shared(cell, k, &CelticCell::pbreak, c.pbreak[k] ? 0 : 1);
  c.hovered = 0;
}

void toggle_celtic_cell(int cell) { celtic_cells[cell].active ^= 1; }

void clear_celtic_by_mask(int bits) {
  for (CelticCell& c : celtic_cells) {
    if (bits & 1) c.pbreak = {};
    if (bits & 2) c.sbreak = {};
    if (bits & 4) c.active = 1;
  }
  request_view_redisplay();
  celtic_auto_retrace();
}

void clear_celtic_by_word(const std::string& word) {
  // No word and an unknown word both clear everything, cut-out cells included, whereas "all"
  // clears only the two kinds of breakline.
  if (word.empty()) clear_celtic_by_mask(7);
  else if (match_option(word, "all")) clear_celtic_by_mask(3);
  else if (match_option(word, "secondary")) clear_celtic_by_mask(2);
  else if (match_option(word, "primary")) clear_celtic_by_mask(1);
  else if (match_option(word, "active")) clear_celtic_by_mask(4);
  else clear_celtic_by_mask(7);
}

void randomize_celtic_grid(const std::string& word, int nargs, double fraction) {
  const bool given = nargs >= 2;
  if (!word.empty() && match_option(word, "active")) {
    const double f = given ? fraction : 0.8;
    for (CelticCell& c : celtic_cells) c.active = rand_uniform() < f ? 1 : 0;
  } else if (!word.empty() && (match_option(word, "secondary") || match_option(word, "primary"))) {
    const bool secondary = match_option(word, "secondary");
    const double f = given ? fraction : 0.2;
    auto set = secondary ? &CelticCell::sbreak : &CelticCell::pbreak;
    auto other = secondary ? &CelticCell::pbreak : &CelticCell::sbreak;
    for (CelticCell& c : celtic_cells) {
      if (!c.active) continue;
      for (int k = 0; k < 4; ++k) {
        const int n = c.neighbour[k];
        if (n < 0 || !celtic_cells[n].active) continue;
        // A side between two active cells is drawn once from each, and the later draw decides. A
        // hit also removes the other kind, so the side does not carry both.
        if (rand_uniform() < f) {
          set_shared(c.index, k, set, 1);
          set_shared(c.index, k, other, 0);
        } else {
          set_shared(c.index, k, set, 0);
        }
      }
    }
  } else {
    return;
  }
  celtic_auto_retrace();
}

void set_celtic_ring_region(char which, int value, double rmin, double rmax, double cx, double cy) {
  for (CelticCell& c : celtic_cells) {
    const double r = std::hypot(c.centre.x - cx, c.centre.y - cy);
    const bool in = rmin < r && r < rmax;
    // Cells in the chosen part take the value and the rest keep theirs. The bounds are strict:
    // with radii 2 and 5, a centre at distance 5 is outside.
    if (in == (which == 'i')) c.active = value ? 1 : 0;
  }
  celtic_auto_retrace();
}

void set_celtic_halfplane_region(char which, int value, const Vec3& point, const Vec3& direction) {
  if (std::fabs(direction.x) < 1e-5 && std::fabs(direction.y) < 1e-5 && std::fabs(direction.z) < 1e-5) {
    complain("!direction can not be a null vector");
    return;
  }
  if (which != 'i' && which != 'o') {
    print_message("first argument should be `pinside' or `poutside'");
    return;
  }
  if (par::verbose)
    print_message(format_text("line at (%.1f, %.1f) angle %.1f\n", point.x, point.y,
                              std::atan2(direction.y, direction.x) * 180.0 / M_PI));
  for (CelticCell& c : celtic_cells) {
    Vec3 d;
    subtract_vector(d, c.centre, point);
    // The direction points to the outer side. With point (0, 0) and direction (1, 0), a centre at
    // x = -1 gives -1 and is inside, as is one exactly on the line.
    const bool behind = compute_dot_product(d, direction) <= 0.0;
    if (behind == (which == 'i')) c.active = value ? 1 : 0;
  }
  celtic_auto_retrace();
}

void make_celtic_border_grid(int cols, int rows, int width, int nargs) {
  if (nargs < 1) cols = 12;
  if (nargs < 2) rows = cols;
  if (nargs < 3) width = 2;
  if (!build_celtic_grid(cols, rows, kCelticRect, 4, 0.0, -1.0)) return;
  for (CelticCell& c : celtic_cells) {
    const int r = c.index / cols, col = c.index % cols;
    // With the defaults of 12, 12 and 2, rows and columns 2 to 9 are cut out: 64 cells go and 80
    // stay.
    if (width <= r && r < rows - width && width <= col && col < cols - width) c.active = 0;
  }
}

void rotate_celtic_grid(double degrees) {
  const double a = degrees * M_PI / 180.0, cs = std::cos(a), sn = std::sin(a);
  // Positive angles turn clockwise seen from +z: at 90 degrees (1, 0) goes to (0, -1).
  move_corners([&](Vec3& p) { set_vector(p, p.x * cs + p.y * sn, -p.x * sn + p.y * cs, p.z); });
}

void translate_celtic_grid(double dx, double dy) {
  move_corners([&](Vec3& p) { add_to_vector(p, dx, dy, 0.0); });
}

void scale_celtic_grid(double sx, double sy, double sz, int nfactors) {
  if (nfactors < 2) sy = sx;
  // Runs after sy is settled, so a single factor reaches all three axes.
  if (nfactors < 3) sz = sy;
  move_corners([&](Vec3& p) { set_vector(p, p.x * sx, p.y * sy, p.z * sz); });
}

void project_celtic_grid_on_sphere(double radius) {
  move_corners([&](Vec3& p) {
    const double len = compute_length(p);
    if (len > 0.0) mult_vector(p, p, radius / len);
  });
}

void mirror_celtic_grid(int coordinate) {
  for (CelticCell& c : celtic_cells) {
    for (Vec3& p : c.corner) p[coordinate] = -p[coordinate];
    compute_celtic_cell_geometry(c);
  }
  celtic_auto_retrace();
}

void rotate_celtic_cell(int cell) {
  print_message(format_text("rotating cell #%d\n", cell));
  CelticCell& c = celtic_cells[cell];
  for (int k = 0; k < 4; ++k) {
    const int n = c.neighbour[k];
    if (n < 0) continue;
    CelticCell& nb = celtic_cells[n];
    // The shifts below turn old side k into side k - 1, and side 0 into 3. The neighbours' records
    // are changed first, while c.neighbour still has the old numbering.
    for (int s = 0; s < 4; ++s)
      if (nb.neighbour[s] == cell && nb.iden[s] == k) nb.iden[s] = static_cast<std::int8_t>((k + 3) % 4);
  }
  auto shift = [](auto& a) {
    auto old = a;
    for (int k = 0; k < 4; ++k) a[k] = old[(k + 1) % 4];
  };
  shift(c.corner);
  shift(c.iden);
  shift(c.sbreak);
  shift(c.pbreak);
  shift(c.neighbour);
  compute_celtic_cell_geometry(c);
  // Path points refer to tertiary points by number, which the turn has changed, so the paths are
  // dropped before the diagonals are worked out again.
  clear_celtic_paths();
  check_celtic_neighbours();
}

void make_celtic_dual() { celtic_grid_type = kCelticMesh; }
