#include "knotio/knot_memory.h"

#include <gtest/gtest.h>

#include "command/line_executor.h"
#include "construct/torus_knots.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "../construct/fresh_store.h"
#include "knotio/internal_files.h"
#include "knotio/knot_objects.h"

namespace {
class KnotMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    start_with_fresh_store();
    clear_knot_memory();
    make_undo_snapshot_hook = [] { make_undo_snapshot(); };
  }
  void TearDown() override {
    make_undo_snapshot_hook = nullptr;
    clear_knot_memory();
  }

  // One user action that builds the torus (p, q).
  static void build(int p, int q) {
    undo_armed = 1;
    construct_torus("", p, q, 0, 2, 0, 0, 0, 0);
  }
};

TEST_F(KnotMemory, UndoStepsBackInABurstAndStartsAgainAfterAPause) {
  build(2, 2);  // nothing to snapshot yet
  build(2, 3);
  build(2, 4);
  build(2, 5);
  ASSERT_EQ(undo_counter, 3u);  // undo0 (2, 2), undo1 (2, 3), undo2 (2, 4)
  perform_undo("");
  EXPECT_EQ(knot_name, "2-component torus link (2, 4)");
  perform_undo("");
  EXPECT_EQ(knot_name, "torus knot (2, 3)");
  perform_undo("");
  EXPECT_EQ(knot_name, "2-component torus link (2, 2)");
  perform_undo("");  // nothing further back
  EXPECT_EQ(knot_name, "2-component torus link (2, 2)");
  last_undo_time -= 2.0;  // as after a pause of two seconds
  perform_undo("");
  EXPECT_EQ(knot_name, "2-component torus link (2, 4)");
  // The link the step replaced is kept as "redo".
  ASSERT_TRUE(recall_knot("redo", 0, 1, 0));
  EXPECT_EQ(knot_name, "2-component torus link (2, 2)");
}

TEST_F(KnotMemory, AnArmedSnapshotWaitsForALink) {
  undo_armed = 1;
  EXPECT_EQ(make_undo_snapshot(), 0);
  EXPECT_EQ(undo_armed, 1);  // still armed while the store is empty
  construct_torus("", 2, 3, 0, 2, 0, 0, 0, 0);
  EXPECT_EQ(undo_counter, 0u);  // the construction into an empty store had nothing to keep
  EXPECT_EQ(make_undo_snapshot(), 1);
  EXPECT_EQ(undo_armed, 0);
  EXPECT_EQ(make_undo_snapshot(), 0);  // once per action
  EXPECT_TRUE(knot_memory_has("undo0"));
}

TEST_F(KnotMemory, RecallKeepsPositionsExactlyAndCombinesAfterThePresentLink) {
  construct_torus("", 2, 3, 0, 2, 0, 0, 0, 0);
  std::vector<Vec3> saved(bead_positions + 0, bead_positions + bead_count);
  store_knot("t");
  // Combining into an empty store is a plain recall.
  delete_component(0, "all", 1);
  ASSERT_TRUE(recall_knot("t", 1, 1, 0));
  ASSERT_EQ(component_count, 1);
  ASSERT_TRUE(recall_knot("t", 1, 1, 0));
  ASSERT_EQ(component_count, 2);
  ASSERT_EQ(bead_count, 160);
  for (int i = 0; i < 160; ++i) {
    EXPECT_EQ(bead_positions[i].x, saved[i % 80].x) << i;
    EXPECT_EQ(bead_positions[i].z, saved[i % 80].z) << i;
  }
  EXPECT_EQ(component_table[1].first, 80);
  EXPECT_EQ(bead_next[159], 80);  // the appended ring is linked on itself
  EXPECT_DOUBLE_EQ(par::hincr, 180.0);  // recoloured for two components
  const long long before = complaint_count;
  par::verbose = 1;
  EXPECT_FALSE(recall_knot("missing", 0, 1, 0));
  EXPECT_EQ(complaint_count, before + 1);
  EXPECT_FALSE(recall_knot("missing", 0, 0, 0));
  EXPECT_EQ(complaint_count, before + 1);
}

TEST_F(KnotMemory, InternalFilesRunTheirLinesAndAreClearedWithTheMemory) {
  std::int32_t first = open_internal_file("f");
  write_internal_line(first, "dofx = 1.5");
  std::int32_t second = open_internal_file("f");  // a new, empty file under the same name
  EXPECT_GT(second, first);
  write_internal_line_by_name("f", "dofy = 2.5");
  close_internal_file_by_name("f");
  const long long before = complaint_count;
  write_internal_line(second, "dofz = 9");  // closed: refused
  write_internal_line(12345, "dofz = 9");   // never opened
  EXPECT_EQ(complaint_count, before + 2);
  par::dofx = par::dofy = par::dofz = 0.0;
  EXPECT_EQ(run_internal_file("f"), 1);  // a closed file still runs
  EXPECT_EQ(par::dofx, 0.0);
  EXPECT_EQ(par::dofy, 2.5);
  EXPECT_EQ(par::dofz, 0.0);
  perform_undo("init");
  EXPECT_EQ(run_internal_file("f"), 0);
  EXPECT_EQ(open_internal_file("g"), second + 1);  // handles keep counting up
}
}  // namespace
