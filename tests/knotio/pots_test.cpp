// Joining open arcs into closed components through pots: by rounded end positions, in list
// order, and by pot names given by hand; and every way a joining is refused.
#include "knotio/pots.h"

#include <gtest/gtest.h>

#include "core/complain.h"
#include "knot_file_test_support.h"

namespace {
class Pots : public KnotFileTest {
 protected:
  void SetUp() override {
    KnotFileTest::SetUp();
    resetPots(0);
    pots_active = 0;
    pot_dump_pending = 0;
    add_component({Vec3{9, 9, 9}, Vec3{9, 8, 9}, Vec3{8, 8, 9}}, true, "old");
  }
  // Runs f with standard output captured; returns what it printed.
  static std::string quietly(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
  static Filament arc(std::vector<Vec3> pts) { return Filament(pts, 0); }
  // The store's link is still the one SetUp made.
  static void expect_old_link() {
    ASSERT_EQ(component_count, 1);
    EXPECT_EQ(bead_count, 3);
    EXPECT_EQ(bead_positions[0].x, 9.0);
  }
};

TEST_F(Pots, TwoArcsWhoseEndsMeetCloseIntoOneRing) {
  Knot k;
  k.filaments.push_back(arc({Vec3{0, 0, 0}, Vec3{1, 1, 0}, Vec3{2, 0, 0}}));
  k.filaments.push_back(arc({Vec3{2.2, 0.1, 0}, Vec3{1, -1, 0}, Vec3{0.1, -0.3, 0}}));
  ASSERT_EQ(quietly([&] { EXPECT_EQ(Knot::joinByEndpoints(k), 1); }), "");
  ASSERT_EQ(component_count, 1);
  EXPECT_TRUE(component_table[0].closed);
  // Both arcs, each meeting point twice: 3 + 3 points.
  EXPECT_EQ(bead_count, 6);
  std::vector<double> xs;
  for (int b = 0; b < bead_count; ++b) xs.push_back(bead_positions[b].x);
  EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 2.2, 1, 0.1}));
}

TEST_F(Pots, ATriangleOfPotsIsWalkedInOneComponent) {
  Knot k;
  k.filaments.push_back(arc({Vec3{0, 0, 0}, Vec3{5, -1, 0}, Vec3{10, 0, 0}}));
  k.filaments.push_back(arc({Vec3{5, 10, 0}, Vec3{3, 5, 0}, Vec3{0, 0, 0}}));   // runs backwards
  k.filaments.push_back(arc({Vec3{10, 0, 0}, Vec3{8, 5, 0}, Vec3{5, 10, 0}}));
  quietly([&] { EXPECT_EQ(Knot::joinByEndpoints(k), 1); });
  ASSERT_EQ(component_count, 1);
  // Every arc enters whole, each shared end once: the three ends and the three middles.
  EXPECT_EQ(bead_count, 6);
  for (int b = 0; b < 6; b += 2) EXPECT_TRUE(bead_positions[b].y == 0 || bead_positions[b].y == 10) << b;
  for (int b = 1; b < 6; b += 2) EXPECT_TRUE(bead_positions[b].x == 5 || bead_positions[b].x == 3 || bead_positions[b].x == 8);
}

TEST_F(Pots, HalvesRoundAwayFromZero) {
  Knot k;
  k.filaments.push_back(arc({Vec3{2.5, -2.5, 0}, Vec3{5, 5, 0}}));
  quietly([&] { buildPots(k); });
  EXPECT_EQ(k.filaments[0].startKey, "3:-3:0");
  EXPECT_EQ(k.filaments[0].endKey, "5:5:0");
  EXPECT_EQ(k.filaments[0].name, "c0");
  EXPECT_EQ(pot_table.size(), 2u);
}

TEST_F(Pots, InListOrderASingleArcClosesThroughPotZero) {
  Knot k;
  k.filaments.push_back(arc({Vec3{0, 0, 0}, Vec3{3, 0, 0}, Vec3{3, 3, 0}, Vec3{0, 3, 0}, Vec3{0, 1, 0}}));
  const std::string out = quietly([&] { EXPECT_EQ(Knot::joinInOrder(k), 1); });
  EXPECT_NE(out.find("creating pot 0"), std::string::npos);
  ASSERT_EQ(component_count, 1);
  EXPECT_TRUE(component_table[0].closed);
  EXPECT_EQ(bead_count, 5);
}

TEST_F(Pots, PotsGivenByHand) {
  Knot a, b;
  a.filaments.push_back(arc({Vec3{0, 0, 0}, Vec3{1, 2, 0}, Vec3{2, 0, 0}}));
  b.filaments.push_back(arc({Vec3{7, 7, 7}, Vec3{1, -2, 0}, Vec3{6, 6, 6}}));
  const std::string out = quietly([&] {
    potInit();
    potAdd(a, "left", "right");
    potAdd(b, "right", "left");
    EXPECT_EQ(potFinish(), 1);
  });
  EXPECT_EQ(out.substr(0, 8), "potInit\n");
  EXPECT_NE(out.find("potAdd left right\n"), std::string::npos);
  EXPECT_NE(out.find("potFinish\n"), std::string::npos);
  EXPECT_EQ(bead_count, 6);
  EXPECT_TRUE(pot_table.empty());
}

TEST_F(Pots, EveryRefusalLeavesTheLinkAsItWas) {
  const long long before = complaint_count;
  Knot one;
  one.filaments.push_back(arc({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}}));
  EXPECT_EQ(Knot::joinByEndpoints(one), 0);  // one filament: nothing to join, no complaint
  EXPECT_EQ(complaint_count, before);

  struct Case {
    const char* name;
    std::vector<Filament> arcs;
    const char* complaint;
  };
  const std::vector<Case> cases{
      {"ends in one pot", {arc({Vec3{0, 0, 0}, Vec3{3, 3, 0}, Vec3{0.2, 0, 0}}), arc({Vec3{5, 5, 5}, Vec3{6, 6, 6}})},
       "endpoints in same pot"},
      {"a closed component", {arc({Vec3{0, 0, 0}, Vec3{1, 0, 0}}), Filament({Vec3{5, 0, 0}, Vec3{6, 0, 0}, Vec3{6, 1, 0}}, 1)},
       "not expecting any closed components"},
      {"three ends in a pot",
       {arc({Vec3{0, 0, 0}, Vec3{1, 0, 0}}), arc({Vec3{0, 0, 0}, Vec3{0, 1, 0}}), arc({Vec3{0, 0, 0}, Vec3{1, 1, 0}})},
       "bad sizes"},
      {"a ring too small", {arc({Vec3{0, 0, 0}, Vec3{1, 0, 0}}), arc({Vec3{1, 0, 0}, Vec3{0, 0, 0}})},
       "less than 4 beads"},
  };
  for (const Case& c : cases) {
    Knot k;
    k.filaments = c.arcs;
    const long long was = complaint_count;
    const std::string out = quietly([&] { EXPECT_EQ(Knot::joinByEndpoints(k), 0) << c.name; });
    EXPECT_EQ(complaint_count, was + 1) << c.name;
    EXPECT_NE(out.find(c.complaint), std::string::npos) << c.name << ": " << out;
    expect_old_link();
  }

  // An empty table walks nothing.
  resetPots(0);
  std::string out = quietly([] { EXPECT_EQ(processPots(), 0); });
  EXPECT_NE(out.find("less than 4 beads"), std::string::npos);
  expect_old_link();

  // Pots named by hand that no arc joins, and an arc without edges.
  Knot a, b;
  a.filaments.push_back(arc({Vec3{0, 0, 0}, Vec3{1, 2, 0}, Vec3{2, 0, 0}}));
  b.filaments.push_back(arc({Vec3{0, 0, 0}, Vec3{1, 2, 0}, Vec3{2, 0, 0}}));
  out = quietly([&] {
    potInit();
    potAddArc(a, "p", "q");
    potAddArc(b, "r", "s");
    EXPECT_EQ(processPots(), 0);
  });
  EXPECT_NE(out.find("bad sizes"), std::string::npos);
  Filament bare;
  bare.startKey = "x";
  bare.endKey = "y";
  Filament other = a.filaments[0];
  other.startKey = "y";
  other.endKey = "x";
  out = quietly([&] {
    resetPots(0);
    potAddFilament(bare);
    potAddFilament(other);
    EXPECT_EQ(processPots(), 0);
  });
  EXPECT_NE(out.find("has no edges"), std::string::npos) << out;
  expect_old_link();
}

// Two arcs joined by hand through pots L and R, with the pots checked first.
void check_and_join(const Knot& a, const Knot& b) {
  testing::internal::CaptureStdout();
  potInit();
  potAddArc(a, "L", "R");
  potAddArc(b, "R", "L");
  checkPots();
  EXPECT_EQ(potFinish(), 1);
  testing::internal::GetCapturedStdout();
}

TEST_F(Pots, CheckingThePotsDumpsThemOnce) {
  Knot a, b;
  a.filaments.push_back(arc({Vec3{0, 0, 0}, Vec3{1, 2, 0}, Vec3{2, 0, 0}}));
  b.filaments.push_back(arc({Vec3{2, 0, 0}, Vec3{1, -2, 0}, Vec3{0, 0, 0}}));
  check_and_join(a, b);
  std::ifstream dump("_tmp.txt");
  std::string text((std::istreambuf_iterator<char>(dump)), std::istreambuf_iterator<char>());
  // Four members (each arc in two pots), each of three lines and a blank.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
  EXPECT_EQ(text.substr(0, 27), "0.000000 0.000000 0.000000\n");
  EXPECT_TRUE(std::filesystem::exists("_tmp.sks"));
  EXPECT_EQ(pot_dump_pending, 0);
  // With noclobber the dump is refused and the join still goes on.
  par::noclobber = 1;
  check_and_join(a, b);
  std::ifstream again("_tmp.txt");
  std::string kept((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, text);
}
}  // namespace
