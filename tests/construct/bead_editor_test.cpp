// The bead editor's drag step (region of influence, move modes, constraints), the `edit`
// switches and the constraint report.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "construct/edit_page.h"
#include "construct/edit_services.h"
#include "core/command_registry.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "fresh_store.h"

namespace {
// Bead k sits at angle 2 pi k / n, so neighbouring indexes are neighbours on the ring and bead 0
// lies on the positive x axis.
std::vector<Vec3> ring_points(int n, double r) {
  std::vector<Vec3> p;
  for (int k = 0; k < n; ++k) p.push_back(Vec3{r * std::cos(2 * M_PI * k / n), r * std::sin(2 * M_PI * k / n), 0});
  return p;
}

class BeadEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    start_with_fresh_store();
    reset_edit_settings();
    // The region's size and decay are globals that the cases overwrite, so they are set again
    // here, or one case's region would leak into the next.
    par::roisize = 0;
    par::roidecay = 0.7;
  }
  // How far each bead moved from where it was.
  std::vector<Vec3> moves(const std::vector<Vec3>& before) const {
    // The snapshot must be taken after the last bead is added: the loop runs to the present
    // bead_count and would read past the end of a shorter one.
    std::vector<Vec3> m;
    for (int i = 0; i < bead_count; ++i) {
      const Vec3& b = before[static_cast<std::size_t>(i)];
      m.push_back(Vec3{bead_positions[i].x - b.x, bead_positions[i].y - b.y, bead_positions[i].z - b.z});
    }
    return m;
  }
  // A copy, not a view, because the moves change bead_positions in place.
  std::vector<Vec3> snapshot() const { return std::vector<Vec3>(bead_positions.data(), bead_positions.data() + bead_count); }
};

void expect_moved(const Vec3& m, double x, double y, double z) {
  EXPECT_NEAR(m.x, x, 1e-12);
  EXPECT_NEAR(m.y, y, 1e-12);
  EXPECT_NEAR(m.z, z, 1e-12);
}

TEST_F(BeadEditor, RegionOfInfluenceHalvesPerRingAndStopsAtRoisize) {
  add_component(ring_points(20, 5), true);
  par::roisize = 2;
  par::roidecay = 0.5;
  const auto before = snapshot();
  move_with_influence(10, false, Vec3{0.8, -0.4, 0.2});
  const auto m = moves(before);
  for (int i = 0; i < 20; ++i) {
    // The plain index distance is enough here, since the region around bead 10 spans beads 8 to 12
    // and never crosses the ring's closing point. Bead 8 is at distance 2 and moves by 0.25 of the
    // drag, (0.2, -0.1, 0.05); bead 7 stays.
    const int ring = std::abs(i - 10);
    const double f = ring == 0 ? 1 : ring == 1 ? 0.5 : ring == 2 ? 0.25 : 0;
    SCOPED_TRACE(i);
    expect_moved(m[static_cast<std::size_t>(i)], 0.8 * f, -0.4 * f, 0.2 * f);
  }
}

TEST_F(BeadEditor, RoisizeZeroMovesOnlyTheBeadOrTheCylinder) {
  add_component(ring_points(8, 3), true);
  auto before = snapshot();
  move_with_influence(3, false, Vec3{1, 0, 0});
  auto m = moves(before);
  for (int i = 0; i < 8; ++i) expect_moved(m[static_cast<std::size_t>(i)], i == 3 ? 1 : 0, 0, 0);
  // Taken afresh, or the shift of bead 3 would count again in the second check.
  before = snapshot();
  move_with_influence(7, true, Vec3{0, 1, 0});  // the cylinder from 7 to 0
  m = moves(before);
  for (int i = 0; i < 8; ++i) expect_moved(m[static_cast<std::size_t>(i)], 0, i == 7 || i == 0 ? 1 : 0, 0);
}

TEST_F(BeadEditor, MoveComponentsMovesEveryBeadOnceOnRingsAndStrings) {
  edit_settings.move_mode = 1;
  add_component(ring_points(9, 3), true);
  add_component(ring_points(5, 1), false);
  // Grabbing a cylinder touches two beads of the same component, and neither may be shifted twice.
  for (bool cylinder : {false, true}) {
    const auto before = snapshot();
    move_with_influence(4, cylinder, Vec3{0.5, 0.25, -1});
    const auto m = moves(before);
    for (int i = 0; i < 9; ++i) expect_moved(m[static_cast<std::size_t>(i)], 0.5, 0.25, -1);
    for (int i = 9; i < 14; ++i) expect_moved(m[static_cast<std::size_t>(i)], 0, 0, 0);
  }
  const auto before = snapshot();
  move_with_influence(11, false, Vec3{1, 1, 1});
  const auto m = moves(before);
  for (int i = 9; i < 14; ++i) expect_moved(m[static_cast<std::size_t>(i)], 1, 1, 1);
}

TEST_F(BeadEditor, AnOpenStringGrabbedAtItsFirstBeadPullsOnlyForward) {
  add_component({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}}, false);
  par::roisize = 3;
  par::roidecay = 0.5;
  const auto before = snapshot();
  move_with_influence(0, false, Vec3{0, 0, 1});
  const auto m = moves(before);
  // The factor is 0.5 to the power of the distance, up to distance 3. On a closed ring bead 5
  // would be a direct neighbour of bead 0 and move by 0.5; on a string it stays.
  const double want[6] = {1, 0.5, 0.25, 0.125, 0, 0};
  for (int i = 0; i < 6; ++i) expect_moved(m[static_cast<std::size_t>(i)], 0, 0, want[i]);
}

TEST_F(BeadEditor, ConstraintsBlockDirectionsAndTheRadiusHoldsOnlyTheGrabbedBead) {
  add_component(ring_points(12, 4), true);
  par::roisize = 1;
  // With a decay of 1 the neighbours take the whole move, so the checks see the constraint alone.
  par::roidecay = 1.0;
  edit_settings.movement_constraint = kConstraintXY;
  auto before = snapshot();
  move_with_influence(0, false, Vec3{1, 2, 3});
  auto m = moves(before);
  // Bead 11 is a neighbour of bead 0 across the closing point of the ring.
  for (int i : {11, 0, 1}) expect_moved(m[static_cast<std::size_t>(i)], 0, 0, 3);
  edit_settings.movement_constraint = kConstraintRadius;
  before = snapshot();
  // Bead 3 starts at (0, 4, 0). The free move would take it to (0.5, 4.5, 0), about 4.53 from the
  // origin, yet it must end at distance 4, while beads 2 and 4 follow the drag unchanged.
  move_with_influence(3, false, Vec3{0.5, 0.5, 0});
  EXPECT_NEAR(compute_length(bead_positions[3]), 4.0, 1e-12);
  m = moves(before);
  expect_moved(m[2], 0.5, 0.5, 0);
  expect_moved(m[4], 0.5, 0.5, 0);
  // The cylinder case ignores the radius rule.
  before = snapshot();
  par::roisize = 0;
  // Bead 6 is at (-4, 0, 0), so this move is purely radial and would be lost if the radius rule
  // applied.
  move_with_influence(6, true, Vec3{1, 0, 0});
  m = moves(before);
  expect_moved(m[6], 1, 0, 0);
  expect_moved(m[7], 1, 0, 0);
}

TEST_F(BeadEditor, EditSwitchesAndTheConstraintReport) {
  // The registration outlasts the fixture, so a repeated run in the same process must not do it
  // again.
  static bool registered = false;
  if (!registered) {
    register_edit_page_commands();
    command_line_executor = execute_command_line;
    registered = true;
  }
  run_command_line("edit prohibit 0 join 0");
  EXPECT_EQ(edit_settings.prohibit_unsafe, 0);
  EXPECT_EQ(edit_settings.join_ends, 0);
  // Shortened words in either case are accepted; going from 0 back to 1 shows that both values
  // really change.
  run_command_line("edit PRO 1 j 1");
  EXPECT_EQ(edit_settings.prohibit_unsafe, 1);
  EXPECT_EQ(edit_settings.join_ends, 1);

  // The first report of the run is silent; later ones speak. The radios follow the value.
  testing::internal::CaptureStdout();
  report_movement_constraints();
  choose_high_constraint(1);  // xy
  EXPECT_EQ(edit_settings.movement_constraint, kConstraintXY);
  EXPECT_EQ(constraint_radio_low, 0);
  EXPECT_EQ(constraint_radio_high, 1);
  // Value 16 of the low group selects the radius constraint and value 1 switches constraints off,
  // which gives the last two messages expected below.
  choose_low_constraint(16);
  choose_low_constraint(1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\nmovement constraints on, no movement in: x direction  y direction  \n"
            "\nmovement constraints on, no movement in: r direction (radius)  \n"
            "\nmovement constraints off\n");
}
}  // namespace
