/*
 * Checks the global table of rational knots, in which a slot number indexes the parallel arrays of
 * p and q. The fixture builds the table first, since both the lookup from a fraction to its slot
 * and the naming are tested against it. Crossing numbers computed from the fractions confirm which
 * block a slot belongs to. The last test needs no table, as it works on the fraction alone.
 */
#include "tangle/ravelix/rational_knot_table.h"

#include <gtest/gtest.h>

#include <map>

#include "core/plane_geometry.h"
#include "tangle/ravelix/hopmeter.h"

namespace {

class RationalKnotTable : public testing::Test {
 protected:
  // Runs before each test, so a repeated build in one process must leave the same table.
  void SetUp() override { build_rational_knot_table(); }
};

TEST_F(RationalKnotTable, CountsPerCrossingNumberAndLayout) {
  std::map<int, int> per_crossings;
  int rational = 0;
  for (int k = 0; k < kRationalKnotSlots; ++k) {
    const int p = rational_knot_p[k], q = rational_knot_q[k];
    if (p == 0 && q == 0) continue;
    if (q == kNonRationalMarker) {
      EXPECT_TRUE(k >= 32 && k <= 70) << k;
      continue;
    }
    ++rational;
    EXPECT_EQ(compute_gcd(p, q), 1) << k;
    // An odd p means a knot, an even one a link of two components. Slot 0 holds 1/1, where q < p
    // fails, hence the separate case.
    EXPECT_TRUE(p == 1 || (p % 2 == 1 && q > 0 && q < p)) << k;
    ++per_crossings[Nxings(p, q)];
  }
  EXPECT_EQ(rational, 1408);
  const std::map<int, int> expected = {{0, 1},   {3, 2},   {4, 1},   {5, 4},   {6, 5},   {7, 14},
                                       {8, 21},  {9, 48},  {10, 85}, {11, 182}, {12, 341}, {13, 704}};
  EXPECT_EQ(per_crossings, expected);
  // The blocks: each crossing number starts where the layout says and empty slots fill the gaps.
  const std::map<int, std::pair<int, int>> blocks = {{3, {1, 2}},     {4, {3, 3}},     {5, {4, 7}},
                                                     {6, {8, 12}},    {7, {16, 29}},   {8, {32, 70}},
                                                     {9, {80, 127}},  {10, {146, 230}}, {11, {277, 458}},
                                                     {12, {459, 799}}, {13, {800, 1503}}};
  // A block may hold entries that are not rational: the one for 8 crossings spans 39 slots but has
  // 21 rational knots. Only a positive q is therefore measured.
  for (const auto& [c, range] : blocks)
    for (int k = range.first; k <= range.second; ++k) {
      if (rational_knot_q[k] > 0) {
        EXPECT_EQ(Nxings(rational_knot_p[k], rational_knot_q[k]), c) << k;
      }
    }
  for (int k : {13, 14, 15, 30, 31, 71, 79, 128, 145, 231, 276}) EXPECT_EQ(rational_knot_p[k], 0) << k;
  const std::map<int, std::pair<int, int>> rows = {
      {0, {1, 1}},     {1, {3, 1}},     {2, {3, 2}},     {3, {5, 3}},     {4, {5, 1}},      {5, {5, 4}},
      {12, {13, 8}},   {39, {21, -3}},  {40, {21, -3}},  {48, {27, -3}},  {69, {15, -3}},   {80, {9, 1}},
      {81, {9, 8}},    {146, {17, 15}}, {230, {89, 55}}, {277, {11, 1}},  {278, {19, 10}},  {459, {21, 11}},
      {800, {13, 1}},  {1503, {377, 233}}};
  for (const auto& [k, pq] : rows) {
    EXPECT_EQ(rational_knot_p[k], pq.first) << k;
    EXPECT_EQ(rational_knot_q[k], pq.second) << k;
  }
}

TEST_F(RationalKnotTable, FindingFractions) {
  struct Case {
    int p, q, slot, q_after;
  };
  // Fractions of the same knot share a slot, and q may be rewritten to the stored one: 7/3 is
  // found as 7/5, since 3*5 = 15 = 1 modulo 7. -5/2 is 5/-2, which is 5/3 modulo 5.
  for (const Case& c : {Case{3, 4, 1, 1}, Case{-3, -1, 1, 1}, Case{6, 2, 1, 2}, Case{7, 3, 6, 5}, Case{7, 2, 7, 4},
                        Case{5, 2, 3, 3}, Case{-5, 2, 3, 3}, Case{1, 0, 0, 1}}) {
    int q = c.q;
    bool ok = false;
    EXPECT_EQ(find_rational_knot(c.p, q, ok), c.slot) << c.p << "/" << c.q;
    EXPECT_TRUE(ok);
    EXPECT_EQ(q, c.q_after) << c.p << "/" << c.q;
  }
  int q = 2;
  bool ok = true;
  // Slot 0 is also the valid answer for the unknot, so only the flag tells a failed search apart.
  // It starts as true to prove that the call clears it.
  EXPECT_EQ(find_rational_knot(1001, q, ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(hopmeter_error_text, "rational knot 1001/2 not found in database");
}

TEST_F(RationalKnotTable, NamesAndCommands) {
  struct Case {
    int p, q;
    const char *name, *bracketed, *with_catalogue, *without;
  };
  // A star marks the mirror image, whose load command needs the extra "refl z". A knot without an
  // index, such as 61/47, falls back to the tangle command even when the catalogue is allowed.
  for (const Case& c : {Case{3, 1, "3/1  3.1", "3/1 (3.1)", "load 3.1", "tangle (3/1)"},
                        Case{3, 2, "3/2  3.1*", "3/2 (3.1*)", "load 3.1;refl z", "tangle (3/2)"},
                        Case{1, 1, "1/1  0.1", "1/1 (0.1)", "load 0.1", "tangle (1/1)"},
                        Case{61, 47, "S(61,47)", "S(61,47)", "tangle (61/47)", "tangle (61/47)"},
                        Case{11, 10, "11/10  11.1*", "11/10 (11.1*)", "load 11.1;refl z", "tangle (11/10)"},
                        Case{19, 17, "19/17  11.2", "19/17 (11.2)", "load 11.2", "tangle (19/17)"},
                        Case{23, 21, "23/21  13.2", "23/21 (13.2)", "load 13.2", "tangle (23/21)"}}) {
    std::string name, command;
    ASSERT_TRUE(name_rational_knot(name, &command, 256, c.p, c.q)) << c.p << "/" << c.q;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(command, c.with_catalogue);
    ASSERT_TRUE(name_rational_knot(name, &command, 0, c.p, c.q));
    EXPECT_EQ(command, c.without);
    ASSERT_TRUE(name_rational_knot_bracketed(name, c.p, c.q));
    EXPECT_EQ(name, c.bracketed);
  }
  // Every rational slot is named, the 1220 beyond the standard table without an index.
  int unnamed = 0;
  for (int k = 0; k < kRationalKnotSlots; ++k) {
    if (rational_knot_q[k] <= 0) continue;
    std::string name;
    ASSERT_TRUE(name_rational_knot(name, nullptr, 0, rational_knot_p[k], rational_knot_q[k])) << k;
    // Names with an index start with the digits of p, the others with "S(", so the first letter
    // suffices. Of the 1408 rational slots, 188 have an index.
    unnamed += name[0] == 'S' ? 1 : 0;
  }
  EXPECT_EQ(unnamed, 1220);
  std::string name = "unchanged";
  EXPECT_FALSE(name_rational_knot(name, nullptr, 0, 6, 2));
  EXPECT_FALSE(name_rational_knot_bracketed(name, 6, 2));
  EXPECT_EQ(name, "unchanged");
}

TEST(Nxings, SumsOfPartialQuotients) {
  // The partial quotients are added: 5/2 = [2, 2] gives 4, and -7/3 counts like 7/3 = [2, 3],
  // giving 5. The unknot 1/1 is an exception with 0, as is a zero q. 377/233 has eleven ones and a
  // final 2, so 13.
  EXPECT_EQ(Nxings(5, 2), 4);
  EXPECT_EQ(Nxings(3, 1), 3);
  EXPECT_EQ(Nxings(1, 1), 0);
  EXPECT_EQ(Nxings(-7, 3), 5);
  EXPECT_EQ(Nxings(5, 0), 0);
  EXPECT_EQ(Nxings(377, 233), 13);
}

}  // namespace
