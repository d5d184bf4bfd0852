// The lattice front end through its command: knots go onto the lattice and come back as
// beads, long runs keep the knot type, and a corrupt grid is reported without ending the
// program.
#include "lattice/bfacf_front_end.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "command/line_executor.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "knot_determinant.h"
#include "lattice/bfacf_probabilities.h"
#include "lattice/bfacf_transfer.h"
#include "lattice/lattice_checks.h"
#include "lattice_test_support.h"
#include "lattice/news_words.h"
#include "physics/average_crossing_number.h"
#include "physics/crossing_engine.h"
#include "physics/dowker_codes.h"
#include "physics/linking_number.h"

namespace {
// A trefoil traced on the lattice: 88 steps, self-avoiding.
const char* const kTrefoil = "EDEENDENENUNNUUNWUWWWSWDWSDSWSDSWSDSSESUESEUEUNEUNENNDNWNDNWNDNWDWNWWWUWSUUSSUSESEDSEEDE";

class BfacfFrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    lattice_test::start_front_end(0);
    execute_command_line("clk jitter 0");
    seed_rand(12345);
  }
  void TearDown() override {
    execute_command_line("clk init");
    bead_count = 0;
    component_count = 0;
    par::verbose = 1;
  }

  static std::vector<Vec3> store_component(int c) {
    std::vector<Vec3> pts;
    for (int i = component_table[c].first; i <= component_table[c].last; ++i) pts.push_back(bead_positions[i]);
    return pts;
  }
};

// The store's single component is a closed lattice polygon that visits no site twice.
void expect_self_avoiding_lattice_polygon(const std::vector<Vec3>& pts) {
  std::set<std::tuple<double, double, double>> sites;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const Vec3 &a = pts[i], &b = pts[(i + 1) % pts.size()];
    const double step = std::abs(a.x - b.x) + std::abs(a.y - b.y) + std::abs(a.z - b.z);
    ASSERT_DOUBLE_EQ(step, 1.0) << "edge " << i;
    sites.insert({a.x, a.y, a.z});
  }
  EXPECT_EQ(sites.size(), pts.size());
}

TEST_F(BfacfFrontEnd, ATrefoilKeepsItsTypeAndNeverMeetsItselfOverAMillionMoves) {
  std::vector<LatticeIVec3> start;
  ASSERT_EQ(news_word_points(kTrefoil, start), kNewsPathOk);
  execute_command_line(std::string("clk news ") + kTrefoil);
  ASSERT_NE(bfacf_engine, nullptr);
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(lattice_test::knot_determinant(store_component(0)), 3);

  std::set<int> lengths;
  for (int batch = 0; batch < 10; ++batch) {
    execute_command_line("clk step 100000");
    ASSERT_EQ(check_lattice_knot(bfacf_engine), 0) << "batch " << batch;
    // The grid holds exactly the knot's sites, and the store shows exactly the engine's knot.
    ASSERT_EQ(count_occupied_sites(bfacf_engine), bfacf_engine->edges_in_use);
    ASSERT_EQ(bead_count, bfacf_engine->edges_in_use);
    const std::vector<Vec3> pts = store_component(0);
    expect_self_avoiding_lattice_polygon(pts);
    ASSERT_EQ(lattice_test::knot_determinant(pts), 3) << "batch " << batch << ", " << pts.size() << " edges";
    lengths.insert(bfacf_engine->edges_in_use);
  }
  EXPECT_EQ(bfacf_engine->iteration_count, 1000000);
  EXPECT_EQ(par::iteration, 1000000);
  EXPECT_GT(lengths.size(), 1u);  // the length changed: the moves really ran
}

// Lattice knots seen along a lattice axis line up beads and edges everywhere; the crossing
// engine still gives one sound diagram of the knot: a DT code with one entry per crossing,
// whose determinant is the trefoil's, and a writhe of the crossings' parity.
TEST_F(BfacfFrontEnd, LatticeKnotsSeenAlongAnAxisGiveSoundDiagrams) {
  execute_command_line(std::string("clk news ") + kTrefoil);
  ASSERT_NE(bfacf_engine, nullptr);
  for (int batch = 0; batch < 8; ++batch) {
    if (batch > 0) execute_command_line("clk step 20000");
    ASSERT_EQ(check_crossing_preconditions(), 1);
    const int n = static_cast<int>(find_crossings());
    const int writhe = current_diagram.crossing_writhe;
    EXPECT_LE(std::abs(writhe), n) << "batch " << batch;
    EXPECT_EQ((n - writhe) % 2, 0) << "batch " << batch;
    std::string text;
    get_dowker_code_string(&text, nullptr);
    std::vector<int> code;
    std::istringstream in(text);
    for (int v; in >> v;) code.push_back(v);
    EXPECT_EQ(static_cast<int>(code.size()), n) << "batch " << batch;
    EXPECT_EQ(lattice_test::dt_code_determinant(code), 3) << "batch " << batch << ", " << bead_count << " edges";
  }
}

// Every crossing command reads one projection: on BFACF knots of many seeds near the critical
// fugacity (whose edges line up along the view everywhere), `xing`, the z estimate, `writhe`
// and the DT code count the same crossings, the writhe has their parity and no more than
// their number, and the diagram is the trefoil's.
TEST_F(BfacfFrontEnd, LatticeKnotsOfFortySeedsGiveOneDiagramToEveryCrossingCommand) {
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    seed_rand(seed);
    execute_command_line(std::string("clk news ") + kTrefoil);
    ASSERT_NE(bfacf_engine, nullptr);
    execute_command_line(format_text("clk z %.4f", kCriticalFugacity));
    execute_command_line(format_text("clk step %d", 1500 + 100 * seed));
    ASSERT_EQ(check_crossing_preconditions(), 1);
    const int xing = count_crossings();
    EXPECT_EQ(count_projection_crossings(kAxisZ), xing);
    const int n = static_cast<int>(find_crossings());
    EXPECT_EQ(n, xing);
    const int writhe = current_diagram.crossing_writhe;
    EXPECT_LE(std::abs(writhe), n);
    EXPECT_EQ((n - writhe) % 2, 0);
    EXPECT_EQ(compute_linking_numbers(0, 1, 0, 0, "", "", 0), writhe);
    std::string text;
    get_dowker_code_string(&text, nullptr);
    std::vector<int> code;
    std::istringstream in(text);
    for (int v; in >> v;) code.push_back(v);
    ASSERT_EQ(static_cast<int>(code.size()), n);
    EXPECT_EQ(lattice_test::dt_code_determinant(code), 3) << bead_count << " edges";
  }
}

TEST_F(BfacfFrontEnd, AtZeroFugacityAnUnknotShrinksToTheUnitSquareAndStaysThere) {
  execute_command_line("clk news NNNNUUEEEEDDSSSSWWDWWU");
  ASSERT_NE(bfacf_engine, nullptr);
  EXPECT_EQ(lattice_test::knot_determinant(store_component(0)), 1);
  execute_command_line("clk z 0");
  for (int batch = 0; batch < 100 && bfacf_engine->edges_in_use > 4; ++batch) execute_command_line("clk step 1000");
  ASSERT_EQ(bfacf_engine->edges_in_use, 4);
  execute_command_line("clk step 10000");
  EXPECT_EQ(bfacf_engine->edges_in_use, 4);
  EXPECT_EQ(check_lattice_knot(bfacf_engine), 0);
  std::string word;
  ASSERT_EQ(engine_news_word(word, true, false), 1);
  EXPECT_EQ(word, "DEUW");
  expect_self_avoiding_lattice_polygon(store_component(0));
}

TEST_F(BfacfFrontEnd, TheEngineKnotComesBackAsTheSameBeadsInRingOrder) {
  execute_command_line(std::string("clk news ") + kTrefoil);
  ASSERT_NE(bfacf_engine, nullptr);
  const std::vector<LatticeIVec3> engine_points = lattice_point_list(bfacf_engine);
  ASSERT_EQ(bead_count, static_cast<int>(engine_points.size()));
  for (int i = 0; i < bead_count; ++i) {
    EXPECT_EQ(bead_positions[i].x, engine_points[i].x) << i;
    EXPECT_EQ(bead_positions[i].y, engine_points[i].y) << i;
    EXPECT_EQ(bead_positions[i].z, engine_points[i].z) << i;
  }
  // Loading the shown knot again gives the same NEWS word: the round trip loses nothing.
  const std::string before = lattice_news_word(bfacf_engine);
  execute_command_line("clk load");
  EXPECT_EQ(lattice_news_word(bfacf_engine), before);
  EXPECT_EQ(before.size(), 88u);
}

TEST_F(BfacfFrontEnd, ZForOneComponentLeavesTheOthersAndSetsTheSliders) {
  for (int k = 0; k < 4; ++k) {
    const int first = bead_count;
    const double x = 3.0 * k;
    const Vec3 square[4] = {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}};
    for (int i = 0; i < 4; ++i) bead_positions[first + i] = square[i];
    component_table[k].first = first;
    component_table[k].last = first + 3;
    component_table[k].closed = 1;
    bead_count += 4;
    ++component_count;
  }
  link_all_components();
  execute_command_line("clk load");
  ASSERT_NE(bfacf_engine, nullptr);
  ASSERT_EQ(bfacf_engine->component_count, 4);
  execute_command_line("clk z 0.21 3");
  const double d = 1.0 + 3.0 * 0.21 * 0.21;
  for (const LatticeComponent* c = bfacf_engine->first_component; c; c = c->next) {
    EXPECT_DOUBLE_EQ(c->z, c->index == 3 ? 0.21 : 0.20815) << c->index;
    if (c->index == 3) {
      EXPECT_DOUBLE_EQ(c->p_plus2, 0.21 * 0.21 / d);
    }
  }
  EXPECT_DOUBLE_EQ(bfacf_settings.p_minus2, 1.0 / d);
  EXPECT_DOUBLE_EQ(bfacf_settings.p_zero, (1.0 + 0.21 * 0.21) / (2.0 * d));
}

TEST_F(BfacfFrontEnd, ACorruptGridIsReportedAndTheKnotsSitesGoBackBeforeTheNextMove) {
  execute_command_line("clk news NNEESSWW");
  ASSERT_NE(bfacf_engine, nullptr);
  bfacf_engine->site({3, 4, 5}) = 1;  // a site outside the knot
  testing::internal::CaptureStdout();
  execute_command_line("clk check");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("lattice location 3 4 5 is not EMPTY as it should be!"), std::string::npos) << out;
  EXPECT_NE(out.find("oh oh\n"), std::string::npos) << out;
  EXPECT_TRUE(bfacf_settings.refill_needed);
  execute_command_line("clk step 2000");
  EXPECT_FALSE(bfacf_settings.refill_needed);
  EXPECT_EQ(check_lattice_knot(bfacf_engine), 0);
  EXPECT_EQ(count_knot_sites_with_value(bfacf_engine, 1), bfacf_engine->edges_in_use);
}

TEST_F(BfacfFrontEnd, TheProjectedBondMethodWorksOnAKnotLoadedAfterItWasChosen) {
  execute_command_line("clk method BFACFx");
  execute_command_line("clk news NNEESSWW");
  ASSERT_NE(bfacf_engine, nullptr);
  ASSERT_FALSE(bfacf_engine->projected_bonds.empty());
  execute_command_line("clk step 20000");
  EXPECT_EQ(check_lattice_knot(bfacf_engine), 0);
}

TEST_F(BfacfFrontEnd, ATooLongKnotIsNotShownAndTheStoreKeepsItsKnot) {
  execute_command_line("clk news NNEESSWW");
  ASSERT_NE(bfacf_engine, nullptr);
  const int capacity = bead_capacity;
  bead_capacity = 8;  // the store as if it were full
  EXPECT_FALSE(install_bfacf_knot(bfacf_engine));
  bead_capacity = capacity;
  EXPECT_EQ(bead_count, 8);
  EXPECT_EQ(component_count, 1);
}

TEST_F(BfacfFrontEnd, AKnotLoadedByNameRecordsItsTypeForTheCriticalZTable) {
  bfacf_load_knot_file_hook = [](const std::string& path) {
    if (path != "mscl/3_1.knot") return false;
    execute_command_line(std::string("clk news ") + kTrefoil);
    return true;
  };
  execute_command_line("clk load 3_1.knot");
  ASSERT_NE(bfacf_engine, nullptr);
  par::verbose = 1;
  testing::internal::CaptureStdout();
  execute_command_line("clk zlen 100");
  execute_command_line("clk zlen 90");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("trying to find a z-value for 3_1 at length 100... found it!\nsetting z to 0.207997534180\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("couldn't do it!!\nthis knot has known z-values for the lengths: 56 "), std::string::npos) << out;
  EXPECT_DOUBLE_EQ(bfacf_settings.z, 0.20799753418);
  // A failed load by name still frees the engine it replaces.
  execute_command_line("clk load 4_1.knot");
  EXPECT_EQ(bfacf_engine, nullptr);
  bfacf_load_knot_file_hook = nullptr;
}

}  // namespace
