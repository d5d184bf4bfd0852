/*
 * Checks how fraction files and distance-one lists are read, shown as numbered cells, paged and
 * picked from. The fixture gives each test an empty working folder, and the tests write or copy
 * their input there before calling the readers. Results land in program-wide state: the fraction
 * file table, the distance-one list and solver_settings. A loaded table is not read again, so a
 * test has to forget it before it can read a second file. State that the fixture does not reset is
 * put back by the test that changes it.
 */
#include "tangle/fraction_zoos.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "command/line_executor.h"
#include "core/complain.h"
#include "core/home_paths.h"
#include "core/parameters.h"
#include "tangle/ravelix/hopmeter.h"
#include "tangle/reaction_paths.h"
#include "tangle/tsolver.h"

namespace {
using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A fresh working folder (the first place files are looked for) holding the knots file.
class FractionFiles : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/fraction-zoo-XXXXXX";
    folder_ = mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    saved_path_ = read_path_list;
    // With the current folder as the only search place, a reader finds just what the test has put
    // there.
    read_path_list = {{"."}};
    fraction_file_index = 0;
    zoo_kind = 0;
    fraction_target = 0;
    for (int& s : zoo_window_start) s = 0;
    forget();
  }
  void TearDown() override {
    read_path_list = saved_path_;
    // The working folder is left before it is deleted, so the process does not stay in a folder
    // that is gone.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(folder_);
    forget();
  }
  // An already loaded file makes read_fraction_file answer 1 at once, so both the count and the
  // entries are dropped to force a real read. Only slot 0 is emptied, the one SetUp selects with
  // fraction_file_index.
  static void forget() {
    fraction_files[0].count = 0;
    fraction_files[0].entries.clear();
  }
  static void write(const std::string& text) { std::ofstream("ConwayFractions.txt") << text; }
  // Gives a count line and then n lines of name, numerator and denominator. Entry k has the
  // fraction (2k + 3)/1, so entry 2 is "k2 7 1" and a test can tell from a numerator which entry
  // it got.
  static std::string entries(int n) {
    std::string text = std::to_string(n) + "\n";
    for (int k = 0; k < n; ++k) text += "k" + std::to_string(k) + " " + std::to_string(2 * k + 3) + " 1\n";
    return text;
  }
  std::filesystem::path folder_, old_;
  SearchPathList saved_path_;
};

TEST_F(FractionFiles, CountsOutsideOneTo10220AreRefused) {
  for (int n : {0, 10221, -4}) {
    forget();
    write(entries(n > 0 ? n : 0).replace(0, 1, std::to_string(n)));
    // The complaint counter runs on through the whole program, so only its growth says something
    // about this read.
    const long long before = complaint_count;
    EXPECT_EQ(read_fraction_file(), 0) << n;
    EXPECT_EQ(fraction_files[0].count, 0);
    EXPECT_EQ(complaint_count, before + 1);
  }
  forget();
  write(entries(10220));
  EXPECT_EQ(read_fraction_file(), 10220);
  EXPECT_EQ(fraction_files[0].entries[10219].name, "k10219");
  // Read once: a second call answers 1 without reading.
  EXPECT_EQ(read_fraction_file(), 1);
}

TEST_F(FractionFiles, MarkedNamesLoseTheirMarkersAndShowAStar) {
  // The markers ^ and * are taken out wherever they stand in the name: *8^_3 becomes 8_3. One star
  // is then added at the end, in the display name only.
  write("3\n3_1^ 3 1\n4_1 5 2\n*8^_3 17 4\n");
  ASSERT_EQ(read_fraction_file(), 3);
  const FractionZooEntry& e = fraction_files[0].entries[0];
  EXPECT_EQ(e.name, "3_1");
  EXPECT_EQ(e.display_name, "3_1*");
  EXPECT_EQ(e.marked, 1);
  EXPECT_EQ(fraction_files[0].entries[1].display_name, "4_1");
  EXPECT_EQ(fraction_files[0].entries[1].marked, 0);
  EXPECT_EQ(fraction_files[0].entries[2].name, "8_3");
  EXPECT_EQ(fraction_display_name(17, 4), "8_3*");
  EXPECT_EQ(fraction_display_name(7, 2), "");
}

TEST_F(FractionFiles, ShortAndOverlongLinesAreAnomalies) {
  // The second entry has no denominator. One bad line refuses the whole file, including the good
  // entry before it.
  write("2\n3_1 3 1\n4_1 5\n");
  EXPECT_EQ(read_fraction_file(), 0);
  forget();
  // 101 characters are a line; 102 are refused, not read as two.
  const std::string name(97, 'a');
  write("2\n" + name + " 3 1\n" + name + "b 5 2\n");
  EXPECT_EQ(read_fraction_file(), 0);
  EXPECT_EQ(fraction_files[0].count, 0);
  forget();
  write("1\n" + name + " 3 1\n");
  EXPECT_EQ(read_fraction_file(), 1);
}

TEST_F(FractionFiles, CellNumbersWrapAndPagingStaysInsideTheFile) {
  write(entries(12));
  solver_settings.zoo_mode = 2;
  // Cell 13 shows entry 0 again.
  EXPECT_EQ(show_fraction_zoo_cell(13, 0), "0: k0   3/1\n");
  // Cells count from 1, so cell 12 is entry 11, whose numerator is 2 * 11 + 3 = 25. Cell 0 has no
  // entry and gives an empty text.
  EXPECT_EQ(show_fraction_zoo_cell(12, 0), "11: k11   25/1\n");
  EXPECT_EQ(show_fraction_zoo_cell(0, 0), "");
  const int size = zoo_size;
  // A zoo of size 3 shows 3 * 3 = 9 cells. Paging forward stops at 3, where the window holds
  // entries 3 to 11; paging back from there would give -6 and stops at 0.
  zoo_size = 3;
  page_solver_zoo(1);
  EXPECT_EQ(zoo_window_start[0], 3);  // the smaller of 9 and 12 - 9
  page_solver_zoo(0);
  page_solver_zoo(0);
  EXPECT_EQ(zoo_window_start[0], 0);
  // A pick sets A/B and restores the view's saved pair.
  saved_view_scale = 0.6;
  show_fraction_zoo_cell(2, 1);
  EXPECT_EQ(solver_settings.A, 5);
  EXPECT_EQ(solver_settings.B, 1);
  EXPECT_EQ(par::vscale, 0.6);
  zoo_size = size;
  saved_view_scale = 0.35;
  solver_settings.zoo_mode = 1;
}

TEST_F(FractionFiles, DistanceOneZooBoundsAndStepping) {
  make_fraction_lists();
  FractionList* r1 = fraction_list(0);
  tsolver_read_fractions(Pairs{{3, 1}, {5, 1}, {7, 1}, {9, 1}, {11, 1}}, 5, r1);
  ASSERT_EQ(r1->count, 5);
  zoo_kind = 4;
  const long long before = complaint_count;
  // Unlike the cells of a fraction file, these do not wrap: the sixth cell of five pairs shows
  // dashes and complains.
  EXPECT_EQ(ctsfrz(6, 0), "---");
  EXPECT_GT(complaint_count, before);
  EXPECT_EQ(ctsfrz(2, 0), "2:  5/1");
  // "prev" on the first entry picks the fifth (A/B not in lowest terms: nothing is solved).
  r1->picked = 0;
  solver_settings.A = 2, solver_settings.B = 4;
  step_distance_one_zoo(-1);
  EXPECT_EQ(r1->picked, 4);
  EXPECT_EQ(solver_settings.Z, 11);
  EXPECT_EQ(solver_settings.V, 1);
  // A pair count the list refuses leaves it as it was.
  tsolver_read_fractions(Pairs{{3, 1}}, 2, r1);
  EXPECT_EQ(r1->count, 5);
  zoo_kind = 0;
}

TEST_F(FractionFiles, TheBuiltInNeighboursGoToTheDistanceOneListDirectly) {
  std::filesystem::copy_file(SKEINORA_SOURCE_DIR "/resources/basic/tDistvalues3.lzwe", "tDistvalues3.lzwe");
  // The table and the last pair outlive a test. Both are cleared so that the first call below has
  // to make its own query, and cleared again at the end for later tests.
  release_legacy_distance_file();
  last_distance_pair[0] = last_distance_pair[1] = 0;
  SolverSettings& s = solver_settings;
  const SolverSettings saved = s;
  s.A = 3, s.B = 1, s.use_legacy_method = 0, s.distance_file_mode = 4;
  testing::internal::CaptureStdout();
  // The solver command finds the table for the routine; here it is loaded at once.
  if (!distance_table_loaded()) load_distance_bits("tDistvalues3.lzwe");
  const int found = find_distance_one_knots();
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_EQ(found, 1) << said;
  Pairs expected;
  // The same query is made directly, and the list must hold its pairs in the same order.
  ASSERT_TRUE(distance_one_knots(3, 1, 1 << 20, expected));
  const FractionList* r1 = fraction_list(0);
  ASSERT_EQ(r1->count, static_cast<int>(expected.size()));
  EXPECT_EQ(r1->window_start, 0);
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(std::make_pair(r1->p[k], r1->q[k]), expected[k]);
  // The unknot is one crossing change from the trefoil.
  EXPECT_NE(std::find(expected.begin(), expected.end(), std::make_pair(1, 1)), expected.end());
  const std::string count = std::to_string(expected.size());
  EXPECT_NE(said.find("reading " + count + " tangles (new method)\n" + count + " fractions read (new method)"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("old method"), std::string::npos) << said;
  // A/B asked again: the list is kept, no second query.
  testing::internal::CaptureStdout();
  EXPECT_EQ(find_distance_one_knots(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("A: construct Hopmeter"), std::string::npos);
  s = saved;
  release_legacy_distance_file();
  last_distance_pair[0] = last_distance_pair[1] = 0;
}

TEST_F(FractionFiles, PairFilesAreCheckedAgainstTheirSize) {
  make_fraction_lists();
  FractionList* r1 = fraction_list(0);
  // The file is raw 32-bit numbers with p and q in turn: three pairs of 8 bytes make 24 bytes. So
  // p[2] is the fifth number, 7, and q[1] the fourth, 2.
  const std::int32_t pairs[6] = {3, 1, 5, 2, 7, 3};
  std::ofstream("pairs.bin", std::ios::binary).write(reinterpret_cast<const char*>(pairs), sizeof pairs);
  read_distance_one_list("pairs.bin", 3);
  ASSERT_EQ(r1->count, 3);
  EXPECT_EQ(r1->p[2], 7);
  EXPECT_EQ(r1->q[1], 2);
  // Four pairs would need 32 bytes, and 1 << 30 pairs need 2^33, more than a 32-bit size can hold.
  // A refused file empties the list, whereas a refused pair count in tsolver_read_fractions keeps
  // the old one.
  for (int count : {4, -1, 1 << 30}) {
    read_distance_one_list("pairs.bin", count);
    EXPECT_EQ(r1->count, 0) << count;
  }
}

}  // namespace
