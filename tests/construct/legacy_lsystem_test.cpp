// The legacy L-system's size check, its construct line and the build from a rules file.
#include "construct/legacy_lsystem.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/command_registry.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "../knotio/knot_file_test_support.h"
#include "shell/register_all.h"

namespace {
using LegacyLsystem = KnotFileTest;

TEST_F(LegacyLsystem, FiveHundredCharactersIsTheLimit) {
  reset_legacy_lsystem();
  legacy_axiom = std::string(400, 'F');
  // Rules are indexed by symbol code minus 33. G does not occur in the axiom, yet its rule text
  // still counts towards the size.
  legacy_rules['G' - 33] = std::string(97, 'G');
  EXPECT_FALSE(legacy_lsystem_too_big());  // 400 + 97 + 3 = 500
  legacy_rules['G' - 33] += "G";
  EXPECT_TRUE(legacy_lsystem_too_big());
  reset_legacy_lsystem();
  // With so short an axiom, each true result below comes from the character in the rule, not from
  // the length.
  legacy_axiom = "F";
  EXPECT_FALSE(legacy_lsystem_too_big());
  for (const char* bad : {"F%", "F&F", "\\F"}) {
    legacy_rules['F' - 33] = bad;
    EXPECT_TRUE(legacy_lsystem_too_big()) << bad;
  }
  legacy_rules['F' - 33] = "F+F";
  const std::string line = legacy_lsystem_build_line(3);
  // The line ends with the axiom F, then the symbol F and its rule F+F.
  EXPECT_EQ(line.substr(line.size() - 8), " F F F+F");
  EXPECT_EQ(line.substr(0, 22), "construct lsys 0 81910");
  reset_legacy_lsystem();
}

TEST_F(LegacyLsystem, ARulesFileBuildsACentredLatticeKnot) {
  if (!command_is_registered("construct")) register_all_commands();
  std::ofstream("square.sks") << "F+F+F+F\nF FF\n";
  const auto saved = execute_path_list;
  execute_path_list = {{SKEINORA_TOOLS_DIR}};
  build_lsystem_from_file("square.sks");
  // Put back before the first ASSERT, which would leave the test early on failure.
  execute_path_list = saved;
  // Four generations of F -> FF: a square of side 16.
  ASSERT_EQ(component_count, 1);
  // Each side doubles four times, 1 to 16, and four sides of unit steps give 64 beads.
  EXPECT_EQ(bead_count, 64);
  double lo = 1e9, hi = -1e9;
  for (int b = 0; b < bead_count; ++b) {
    lo = std::min(lo, bead_positions[b].x);
    hi = std::max(hi, bead_positions[b].x);
    EXPECT_EQ(bead_positions[b].x, std::round(bead_positions[b].x));
  }
  EXPECT_EQ(hi - lo, 16.0);
  // hi + lo is twice the middle, so rounding may shift the square by half a unit at most.
  EXPECT_LE(std::abs(hi + lo), 1.0);  // centred, then on the lattice
}
}  // namespace
