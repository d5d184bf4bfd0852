#include "workspace/celtic/celtic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "../../fresh_state.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "knotio/native_knot_file.h"

namespace {

// The files a test writes hold the store too: it starts empty.
class Celtic : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    register_celtic_file_sections();
    par::verbose = 0;
    par::silent = 1;
    celtic_radius_increment = 2.0;
    celtic_inner_radius = 0.0;
    celtic_auto_trace = 1;
  }
};

int crossing_signs_alternate() {
  for (const CelticPath& p : celtic_paths) {
    int last = 0;
    for (std::uint32_t i = 0; i < p.count; ++i) {
      const int s = celtic_points[p.first + i].sign;
      if (s == 0) continue;
      if (last == s) return 0;
      last = s;
    }
  }
  return 1;
}

// Regular grids trace to gcd(cols, rows) paths with one crossing per shared side, signs
// alternating along each path (the first one over) and turns that close.
TEST_F(Celtic, RegularGridsTraceAlternatingPaths) {
  for (auto [cols, rows] : {std::pair{4, 2}, {3, 3}, {6, 4}, {5, 3}, {1, 1}, {7, 1}}) {
    ASSERT_EQ(build_celtic_grid(cols, rows, kCelticRect, 3, 0, -1), 1);
    int segments = 0, components = 0;
    ASSERT_EQ(trace_celtic_knot(&segments, &components), 1) << cols << "x" << rows;
    EXPECT_EQ(components, std::gcd(cols, rows)) << cols << "x" << rows;
    EXPECT_EQ(segments, 4 * cols * rows);
    EXPECT_EQ(celtic_crossings, (cols - 1) * rows + cols * (rows - 1));
    // A single row or column closes in kinks at its two ends.
    EXPECT_EQ(celtic_nugatory, rows > 1 && cols > 1 ? 0 : (cols + rows > 3 ? 2 : cols + rows - 2));
    EXPECT_TRUE(crossing_signs_alternate());
    const CelticPath& first = celtic_paths.front();
    for (std::uint32_t i = 0; i < first.count; ++i)
      if (celtic_points[first.first + i].sign != 0) {
        EXPECT_EQ(celtic_points[first.first + i].sign, 1);
        break;
      }
    for (const CelticPath& p : celtic_paths) {
      EXPECT_EQ(p.closed, 1u);
      int sum = 0;
      for (std::uint32_t i = 0; i < p.count; ++i) sum += celtic_points[p.first + i].turn;
      EXPECT_EQ(((sum % 8) + 8) % 8, 0) << cols << "x" << rows;
    }
  }
}

TEST_F(Celtic, GridBuilderRulesAndRefusals) {
  ASSERT_EQ(build_celtic_grid(3, 0, kCelticRect, 2, 0, -1), 1);  // rows taken from cols
  EXPECT_EQ(celtic_cells.size(), 9u);
  EXPECT_EQ(celtic_cells[4].size, 0.4);
  int two = 0, three = 0, four = 0;
  for (const CelticCell& c : celtic_cells) {
    const int n = (c.neighbour[0] >= 0) + (c.neighbour[1] >= 0) + (c.neighbour[2] >= 0) + (c.neighbour[3] >= 0);
    two += n == 2, three += n == 3, four += n == 4;
  }
  EXPECT_EQ(two, 4);
  EXPECT_EQ(three, 4);
  EXPECT_EQ(four, 1);
  EXPECT_EQ(celtic_cells[4].diagonal[0], 6);  // bottom-left of the centre cell
  // Refusals keep the old grid: too few columns for a ring, no rows, more than a million cells.
  EXPECT_EQ(build_celtic_grid(2, 3, kCelticCirc, 3, 0, -1), 0);
  EXPECT_EQ(build_celtic_grid(3, 0, kCelticRect, 3, 0, -1), 0);
  EXPECT_EQ(build_celtic_grid(65536, 65536, kCelticRect, 3, 0, -1), 0);
  EXPECT_EQ(celtic_cells.size(), 9u);
  // The increment changes only with five arguments and a positive value.
  ASSERT_EQ(build_celtic_grid(12, 3, kCelticCirc, 5, 1.0, 1.5), 1);
  EXPECT_EQ(celtic_radius_increment, 1.5);
  ASSERT_EQ(build_celtic_grid(12, 3, kCelticCirc, 5, 1.0, -3), 1);
  EXPECT_EQ(celtic_radius_increment, 1.5);
  for (const CelticCell& c : celtic_cells) EXPECT_TRUE(c.neighbour[1] >= 0 && c.neighbour[3] >= 0);
  int segments = 0, components = 0;
  EXPECT_EQ(trace_celtic_knot(&segments, &components), 1);
  EXPECT_TRUE(crossing_signs_alternate());
  // Inner radius 0: the innermost cells are triangles with no normal.
  ASSERT_EQ(build_celtic_grid(6, 2, kCelticCirc, 4, 0.0, -1), 1);
  EXPECT_EQ(compute_length(celtic_cells.back().normal), 0.0);
}

TEST_F(Celtic, BreaklinesSteerThePath) {
  ASSERT_EQ(build_celtic_grid(4, 2, kCelticRect, 3, 0, -1), 1);
  // A secondary breakline on a shared side takes away that side's crossing.
  toggle_celtic_sbreak(0, 1);
  EXPECT_EQ(celtic_cells[1].sbreak[3], 1);
  int segments = 0, components = 0;
  ASSERT_EQ(trace_celtic_knot(&segments, &components), 1);
  EXPECT_EQ(celtic_crossings, 9);
  // No primary breakline on a side that holds a secondary one; a border half-line takes none.
  toggle_celtic_pbreak(0, 1);
  EXPECT_EQ(celtic_cells[0].pbreak[1], 0);
  toggle_celtic_sbreak(0, 3);
  EXPECT_EQ(celtic_cells[0].sbreak[3], 0);
  // A single cell with a secondary breakline... the one-cell grid loops round its four points;
  // a primary breakline between the two cells of a 2 x 1 grid blocks crossing it.
  ASSERT_EQ(build_celtic_grid(2, 1, kCelticRect, 3, 0, -1), 1);
  toggle_celtic_pbreak(0, 1);
  EXPECT_EQ(celtic_cells[1].pbreak[3], 1);
  ASSERT_EQ(trace_celtic_knot(&segments, &components), 1);
  EXPECT_EQ(components, 2);
  EXPECT_EQ(celtic_crossings, 0);
}

TEST_F(Celtic, KinkCountsNugatory) {
  // Cutting the top-left cell of a 4 x 4 grid with a diagonal half-plane leaves kinks.
  ASSERT_EQ(build_celtic_grid(4, 4, kCelticRect, 3, 0, -1), 1);
  Vec3 point{}, dir{1, 1, 0};
  set_celtic_halfplane_region('i', 0, point, dir);
  EXPECT_EQ(celtic_nugatory, 2);
  celtic_no_nugatories = 1;
  const int beads = bead_count;
  copy_celtic_to_arena();
  EXPECT_EQ(bead_count, beads);  // not copied
  celtic_no_nugatories = 0;
}

TEST_F(Celtic, FailuresAreReported) {
  celtic_cells.clear();
  EXPECT_EQ(trace_celtic_knot(nullptr, nullptr), 0);  // no cells
  // Four secondary breaklines round a cell's centre leave its points no move.
  ASSERT_EQ(build_celtic_grid(3, 3, kCelticRect, 3, 0, -1), 1);
  for (int k = 0; k < 4; ++k) celtic_cells[4].pbreak[k] = celtic_cells[4].sbreak[k] = 1;
  EXPECT_EQ(trace_celtic_knot(nullptr, nullptr), 0);
}

TEST_F(Celtic, BoxMeshLinksEveryFace) {
  build_celtic_box_mesh(4, 2, 2, 2, 0);
  ASSERT_EQ(celtic_cells.size(), 24u);
  EXPECT_EQ(celtic_grid_type, kCelticMesh);
  for (const CelticCell& c : celtic_cells)
    for (int k = 0; k < 4; ++k) {
      ASSERT_GE(c.neighbour[k], 0);
      const CelticCell& n = celtic_cells[c.neighbour[k]];
      EXPECT_EQ(n.neighbour[c.iden[k]], c.index);
    }
  int segments = 0, components = 0;
  ASSERT_EQ(trace_celtic_knot(&segments, &components), 1);
  EXPECT_EQ(celtic_crossings, 48);
  // One face: a flat sheet with a border; two x faces: two separate sheets.
  build_celtic_box_mesh(4, 3, 2, 1, 16);
  EXPECT_EQ(celtic_cells.size(), 6u);
  build_celtic_box_mesh(4, 1, 1, 1, 3);
  ASSERT_EQ(celtic_cells.size(), 2u);
  EXPECT_EQ(celtic_cells[0].neighbour[0], -1);
  // No face bit and bad sizes keep the old cells.
  build_celtic_box_mesh(4, 1, 1, 1, 64);
  EXPECT_EQ(celtic_cells.size(), 2u);
  build_celtic_box_mesh(4, 0, 1, 1, 0);
  build_celtic_box_mesh(3, 1, 1, 1, 0);
  EXPECT_EQ(celtic_cells.size(), 2u);
}

// The copy lifts each crossing midpoint 0.3 along the cell normals, over above and under below.
TEST_F(Celtic, CopyLiftsCrossingsAlongNormals) {
  allocate_beads(2000, 1);
  allocate_components(50, 1);
  celtic_after_copy = 0;
  for (int mirrored = 0; mirrored < 2; ++mirrored) {
    ASSERT_EQ(build_celtic_grid(4, 2, kCelticRect, 3, 0, -1), 1);
    if (mirrored) mirror_celtic_grid(0);
    copy_celtic_to_arena();
    ASSERT_EQ(bead_count, 64);
    ASSERT_EQ(component_count, 2);
    int over = 0, under = 0, flat = 0;
    for (int b = 1; b < bead_count; b += 2) {
      const double z = bead_positions[b].z;
      const double expect_over = mirrored ? -0.3 : 0.3;
      if (std::abs(z - expect_over) < 1e-12) ++over;
      else if (std::abs(z + expect_over) < 1e-12) ++under;
      else if (z == 0.0) ++flat;
    }
    EXPECT_EQ(over, 10);
    EXPECT_EQ(under, 10);
    EXPECT_EQ(flat, 12);
  }
  celtic_after_copy = 3;
}

std::vector<std::uint8_t> write_section() {
  std::FILE* f = std::tmpfile();
  celtic_grid_present = 1;
  (void)write_native_knot_file(f, 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::ftell(f)));
  std::rewind(f);
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

std::size_t find_celt(const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 0; i + 4 <= b.size(); ++i)
    if (b[i] == 'C' && b[i + 1] == 'E' && b[i + 2] == 'L' && b[i + 3] == 'T') return i;
  return std::string::npos;
}

bool load(const std::vector<std::uint8_t>& bytes) {
  LoadedKnot knot;
  if (!read_native_knot_file(bytes.data(), bytes.size(), 0, knot)) return false;
  for (auto& step : knot.install_steps) step();
  return true;
}

TEST_F(Celtic, CeltSectionsRoundTrip) {
  ASSERT_EQ(build_celtic_grid(4, 2, kCelticRect, 3, 0, -1), 1);
  toggle_celtic_pbreak(1, 0);
  toggle_celtic_sbreak(2, 1);
  celtic_cells[6].active = 0;
  std::vector<std::uint8_t> bytes = write_section();
  const std::size_t at = find_celt(bytes);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes[at + 7], 20);  // length of a 4 x 2 "grid" section: 28 bytes in all
  EXPECT_EQ(std::string(bytes.begin() + at + 8, bytes.begin() + at + 12), "grid");
  auto same = [](const std::vector<CelticCell>& a) {
    if (a.size() != celtic_cells.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].pbreak != celtic_cells[i].pbreak || a[i].sbreak != celtic_cells[i].sbreak ||
          a[i].active != celtic_cells[i].active || a[i].neighbour != celtic_cells[i].neighbour)
        return false;
    return true;
  };
  std::vector<CelticCell> saved = celtic_cells;
  ASSERT_EQ(build_celtic_grid(3, 3, kCelticRect, 3, 0, -1), 1);
  ASSERT_TRUE(load(bytes));
  EXPECT_TRUE(same(saved));
  // Circular "Grid": rebuilt with the increment current when read.
  ASSERT_EQ(build_celtic_grid(12, 3, kCelticCirc, 5, 1.0, 1.5), 1);
  bytes = write_section();
  celtic_radius_increment = 2.0;
  ASSERT_TRUE(load(bytes));
  EXPECT_EQ(celtic_grid_type, kCelticShapedGrid);
  EXPECT_NEAR(compute_length(celtic_cells[0].corner[3]), 7.0, 1e-9);
  // "AGrd" keeps its six numbers.
  celtic_grid_type = kCelticAffineGrid;
  celtic_affine = {2, 0.5, 0, 0, 1, 3};
  bytes = write_section();
  celtic_affine = {1, 0, 0, 0, 1, 0};
  ASSERT_TRUE(load(bytes));
  EXPECT_EQ(celtic_affine[5], 3.0);
  EXPECT_EQ(celtic_grid_type, kCelticAffineGrid);
  // "Mesh": a turned grid, cells renumbered, links kept.
  ASSERT_EQ(build_celtic_grid(4, 2, kCelticRect, 3, 0, -1), 1);
  toggle_celtic_pbreak(1, 0);
  rotate_celtic_grid(90);
  saved = celtic_cells;
  bytes = write_section();
  ASSERT_EQ(build_celtic_grid(2, 2, kCelticRect, 3, 0, -1), 1);
  ASSERT_TRUE(load(bytes));
  EXPECT_EQ(celtic_grid_type, kCelticMesh);
  EXPECT_TRUE(same(saved));
  EXPECT_NEAR(celtic_cells[0].corner[0].x, saved[0].corner[0].x, 1e-5);
}

// Malformed sections leave the grid as it was.
TEST_F(Celtic, MalformedSectionsKeepTheGrid) {
  ASSERT_EQ(build_celtic_grid(4, 2, kCelticRect, 3, 0, -1), 1);
  const std::vector<std::uint8_t> good = write_section();
  const std::size_t at = find_celt(good);
  struct Case {
    const char* what;
    std::size_t offset;  // from the tag
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"rows do not match the length", 15, {3}},
      {"columns overflow", 16, {0xff, 0xff, 0xff, 0xff}},
      {"rows times columns beyond 64 signed bits", 12, {0xff, 0, 0, 0, 0xff, 0xff, 0, 0}},
      {"unknown type", 8, {'X'}},
      {"length too short", 7, {2}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(build_celtic_grid(3, 3, kCelticRect, 3, 0, -1), 1);
    std::vector<std::uint8_t> bad = good;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) bad[at + c.offset + i] = c.bytes[i];
    load(bad);
    EXPECT_EQ(celtic_cells.size(), 9u) << c.what;
  }
  // A mesh whose neighbour index points past its cells, or whose iden is out of range.
  ASSERT_EQ(build_celtic_grid(2, 1, kCelticRect, 3, 0, -1), 1);
  make_celtic_dual();
  const std::vector<std::uint8_t> mesh = write_section();
  const std::size_t m = find_celt(mesh);
  for (std::size_t off : {m + 16 + 12 + 3, m + 16 + 64}) {
    ASSERT_EQ(build_celtic_grid(3, 3, kCelticRect, 3, 0, -1), 1);
    std::vector<std::uint8_t> bad = mesh;
    bad[off] = 9;
    load(bad);
    EXPECT_EQ(celtic_cells.size(), 9u) << off;
  }
}

}  // namespace
