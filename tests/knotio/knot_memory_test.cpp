#include "knotio/knot_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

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

// The snapshots are kept within the budget `undomem`, the oldest dropped first and the latest
// always kept; undo then reaches back exactly as far as they go, over the dropped ones silently.
TEST_F(KnotMemory, SnapshotsBeyondTheBudgetAreDroppedOldestFirst) {
  const double budget_before = par::undomem;
  build(2, 3);
  build(3, 4);  // undo0: the (2, 3) torus of 80 beads
  const std::size_t one = undo_memory_in_use();
  ASSERT_GT(one, 80 * sizeof(Vec3));
  par::undomem = 3.5 * static_cast<double>(one) / 1048576.0;
  for (int q = 5; q <= 23; q += 2) {  // each (2, q) of 80 beads, left by the next build
    build(2, q);
    EXPECT_LE(undo_memory_in_use(), 3.5 * one) << q;
  }
  ASSERT_EQ(undo_counter, 11u);
  // The three newest are kept: undo8 (2, 17), undo9 (2, 19), undo10 (2, 21).
  for (int k = 0; k < 11; ++k) EXPECT_EQ(knot_memory_has("undo" + std::to_string(k)), k >= 8) << k;
  for (const char* name : {"torus knot (2, 21)", "torus knot (2, 19)", "torus knot (2, 17)"}) {
    perform_undo("");
    EXPECT_EQ(knot_name, name);
  }
  perform_undo("");  // beyond what the budget kept: nothing changes
  EXPECT_EQ(knot_name, "torus knot (2, 17)");
  // However small the budget, the latest stays.
  par::undomem = 0.0;
  build(3, 7);
  EXPECT_TRUE(knot_memory_has("undo11"));
  EXPECT_FALSE(knot_memory_has("undo10"));
  // A link the user stores under a snapshot's name is no snapshot: it neither counts nor goes,
  // and taking the name over takes the snapshot's bytes out of the count.
  const std::size_t latest = undo_memory_in_use();
  ASSERT_GT(latest, 0u);
  store_knot("undo11");
  EXPECT_EQ(undo_memory_in_use(), 0u);
  build(2, 9);
  EXPECT_TRUE(knot_memory_has("undo11"));
  EXPECT_TRUE(knot_memory_has("undo12"));
  forget_knot("undo12");
  EXPECT_EQ(undo_memory_in_use(), 0u);
  par::undomem = budget_before;
}

// A snapshot is kept compactly and comes back as the link was: every place bit for bit, open and
// closed components, the link's name and metadata. (Its colours are the recall's own.)
TEST_F(KnotMemory, AnUndoSnapshotBringsTheLinkBackExactly) {
  build(2, 4);
  component_table[1].closed = 0;
  link_all_components();
  bead_positions[3].x += 1e-13;
  knot_name = "two strands";
  knot_metadata.set("author", "me");
  const std::vector<Vec3> places(bead_positions + 0, bead_positions + bead_count);
  const int beads = bead_count;
  build(2, 7);
  clear_knot_metadata();
  perform_undo("");
  ASSERT_EQ(bead_count, beads);
  ASSERT_EQ(component_count, 2);
  EXPECT_EQ(std::memcmp(places.data(), bead_positions + 0, sizeof(Vec3) * places.size()), 0);
  EXPECT_EQ(component_table[0].closed, 1);
  EXPECT_EQ(component_table[1].closed, 0);
  EXPECT_EQ(knot_name, "two strands");
  EXPECT_EQ(knot_metadata.get("author"), "me");
  // The same knot as the store gave it when kept by name.
  store_knot("kept");
  testing::internal::CaptureStdout();
  par::verbose = 2;
  list_knot_memory();
  par::verbose = 0;
  const std::string listing = testing::internal::GetCapturedStdout();
  EXPECT_NE(listing.find("kept: 40c:39o"), std::string::npos) << listing;
  EXPECT_NE(listing.find("undo0: 40c:39o"), std::string::npos) << listing;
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
