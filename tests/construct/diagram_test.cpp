// Knots drawn from their Dowker codes by the diagram constructor: every knot of the table up
// to ten crossings comes back as one closed component with the table's code (read off the
// drawn knot's own projection) and the table's determinant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "command/line_executor.h"
#include "command/lua_engine.h"
#include "construct/diagram_check_number.h"
#include "construct/modifications.h"
#include "core/command_registry.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "physics/dowker_codes.h"
#include "physics/linking_number.h"
#include "shell/register_all.h"
#include "../knotio/knot_file_test_support.h"
#include "../link_builders.h"

namespace {
using Diagram = KnotFileTest;
using link_builders::parse_int_list;
using link_builders::read_knot_table;

// The least form of a DT code over every starting passage, both directions and the mirror:
// two codes of one diagram (up to mirror) share it. Over-passes follow the sign: a positive
// entry has its even passage over.
std::vector<int> least_dt_code(const std::vector<int>& code) {
  const int n = static_cast<int>(code.size()), len = 2 * n;
  std::vector<int> crossing(static_cast<std::size_t>(len + 1));
  std::vector<bool> over(static_cast<std::size_t>(len + 1));
  for (int i = 0; i < n; ++i) {
    const int o = 2 * i + 1, e = std::abs(code[i]);
    crossing[o] = crossing[e] = i;
    over[o] = code[i] < 0;
    over[e] = code[i] > 0;
  }
  std::vector<int> best;
  for (int start = 1; start <= len; ++start)
    for (int dir : {1, -1})
      for (int mirror : {1, -1}) {
        std::vector<int> label(static_cast<std::size_t>(len + 1)), at(static_cast<std::size_t>(n * 2 + 1));
        for (int q = 1; q <= len; ++q) label[q] = ((dir * (q - start)) % len + len) % len + 1;
        std::vector<int> out(static_cast<std::size_t>(n));
        std::vector<std::vector<int>> passes(static_cast<std::size_t>(n));
        for (int q = 1; q <= len; ++q) passes[crossing[q]].push_back(q);
        for (const auto& p : passes) {
          int odd = p[0], even = p[1];
          if (label[odd] % 2 == 0) std::swap(odd, even);
          out[static_cast<std::size_t>((label[odd] - 1) / 2)] = mirror * (over[odd] ? label[even] : -label[even]);
        }
        if (best.empty() || out < best) best = out;
      }
  return best;
}

std::vector<int> numbers_in(const std::string& text) {
  std::istringstream in(text);
  std::vector<int> out;
  int v = 0;
  while (in >> v) out.push_back(v);
  return out;
}

class DiagramTest : public Diagram {
 protected:
  void SetUp() override {
    Diagram::SetUp();
    if (!command_is_registered("diagram")) register_all_commands();
    saved_path = execute_path_list;
    execute_path_list = {{SKEINORA_TOOLS_DIR}};
    find_scratch_directory();
    capture_output_text = append_captured_text;
  }
  void TearDown() override {
    execute_path_list = saved_path;
    Diagram::TearDown();
  }
  SearchPathList saved_path;
};

// The drawn knot's own projection gives the code back as it was typed, the table's determinant,
// and the writhe of the table's diagram (so the table's hand), but for the six knots whose
// table code is that of the mirror diagram (a DT code does not say which hand a knot has).
// Where the writhe is 0 it cannot show the hand: there the knot's type tells it.
TEST_F(DiagramTest, EveryTableKnotComesBackWithItsCodeDeterminantAndHand) {
  ASSERT_TRUE(find_Skeinora_home());
  const std::vector<std::string> mirrored{"8_20", "9_46", "10_137", "10_143", "10_151", "10_164"};
  int drawn = 0;
  for (const auto& row : read_knot_table()) {
    const std::vector<int> code = parse_int_list(row.at("dt_code"));
    if (code.empty()) continue;
    std::string line = "diagram";
    for (int v : code) line += " " + std::to_string(v);
    execute_command_line(line);
    const std::string& name = row.at("name");
    ASSERT_EQ(component_count, 1) << name;
    EXPECT_EQ(component_table[0].closed, 1) << name;
    std::string buffer, summary;
    get_dowker_code_string(&buffer, &summary);
    EXPECT_EQ(numbers_in(buffer), code) << name << ": " << buffer;
    const int writhe = std::stoi(row.at("writhe"));
    const bool mirror = std::find(mirrored.begin(), mirrored.end(), name) != mirrored.end();
    EXPECT_EQ(compute_linking_numbers(0, 1, 0, 0, "", "", 0), mirror ? -writhe : writhe) << name;
    if (writhe == 0) {
      // "the knot is the mirror image of N", or N among the candidates, "N (mirror image)".
      const std::string type = capture_command_output("id");
      ASSERT_NE(type.find(name), std::string::npos) << name << ": " << type;
      const bool shown_mirrored = type.find("mirror image of " + name) != std::string::npos ||
                                  type.find(name + " (mirror image)") != std::string::npos;
      EXPECT_EQ(shown_mirrored, mirror) << name << ": " << type;
    }
    const std::vector<int> det = numbers_in(capture_command_output("det"));
    ASSERT_FALSE(det.empty()) << name;
    EXPECT_EQ(det.back(), std::stoi(row.at("determinant"))) << name;
    ++drawn;
  }
  EXPECT_EQ(drawn, 249);
}

// Diagrams that are not reduced (kinks, a face meeting a crossing twice, composites), as the
// projections of random knots give them, are drawn as they are.
TEST_F(DiagramTest, UnreducedDiagramsKeepTheirCode) {
  for (const char* code : {"6 4 2", "8 6 4 2", "4 -2 8 10 -6", "14 -10 -8 12 4 2 -6", "16 6 -12 -14 8 2 4 -10",
                           "4 6 2 10 12 8", "-10 -16 14 20 8 6 18 -2 4 -12"}) {
    execute_command_line(std::string("diagram ") + code);
    ASSERT_EQ(component_count, 1) << code;
    std::string buffer;
    get_dowker_code_string(&buffer, nullptr);
    EXPECT_EQ(least_dt_code(numbers_in(buffer)), least_dt_code(numbers_in(code))) << code << ": " << buffer;
    execute_command_line("delete all");
  }
}

TEST_F(DiagramTest, TheCurrentKnotIsDrawnAgainFromItsOwnCode) {
  execute_command_line("diagram 4 8 10 2 6");  // 5_2
  const int beads = bead_count;
  std::string before;
  get_dowker_code_string(&before, nullptr);
  execute_command_line("diagram refine 5");
  execute_command_line("diagram .");
  std::string after;
  get_dowker_code_string(&after, nullptr);
  EXPECT_EQ(least_dt_code(numbers_in(after)), least_dt_code(numbers_in(before)));
  EXPECT_GT(bead_count, beads);  // more beads per arc
  execute_command_line("diagram refine 2");
}

// The current knot's code and writhe, then the same of the knot diagram . draws from it (and
// whether it drew one: a refusal leaves the knot, its code and its writhe as they were).
struct Redrawn {
  std::vector<int> code, again;
  int writhe = 0, writhe_again = 0;
  bool drawn = false;
};
// The beads of the link: their count and the digest of their positions.
std::pair<int, std::uint64_t> beads_placed() { return {bead_count, link_builders::positions_digest()}; }
Redrawn draw_again() {
  Redrawn r;
  std::string text;
  get_dowker_code_string(&text, nullptr);
  r.code = numbers_in(text);
  r.writhe = compute_linking_numbers(0, 1, 0, 0, "", "", 0);
  const std::pair<int, std::uint64_t> before = beads_placed();
  execute_command_line("diagram .");
  r.drawn = beads_placed() != before;
  get_dowker_code_string(&text, nullptr);
  r.again = numbers_in(text);
  r.writhe_again = compute_linking_numbers(0, 1, 0, 0, "", "", 0);
  return r;
}

// The catalogue's own knots seen along z (smooth rings, with up to some thirty crossings): diagram
// . draws each again with the same code and the same hand (the sign of every crossing, so the
// writhe).
TEST_F(DiagramTest, EveryCatalogueKnotIsDrawnAgainFromItsOwnProjection) {
  ASSERT_TRUE(find_Skeinora_home());
  int long_codes = 0;
  for (int entry = 2; entry <= 250; ++entry) {
    execute_command_line("knot number " + std::to_string(entry));
    ASSERT_EQ(component_count, 1) << entry;
    const Redrawn r = draw_again();
    EXPECT_TRUE(r.drawn) << entry;
    EXPECT_EQ(r.again, r.code) << entry;
    EXPECT_EQ(r.writhe_again, r.writhe) << entry;
    long_codes += r.code.size() > 22;
  }
  EXPECT_GE(long_codes, 15);
}

// Long codes: lattice knots (whose edges line up along the view, so the view is turned a
// little), torus knots of some forty to three hundred and twenty crossings, and the views of
// lattice knots grown by BFACF moves near the critical fugacity (deeply nested diagrams full of
// kinks, of a hundred to a thousand crossings) come back the same way.
TEST_F(DiagramTest, LongCodesOfLatticeAndTorusKnotsAreDrawnAgain) {
  ASSERT_TRUE(find_Skeinora_home());
  auto grown = [](const char* seed, const char* fugacity) {
    return std::string("seed ") + seed + "; knot number 5; embed clk; clk load; clk z " + fugacity + "; clk step 300000";
  };
  const struct {
    std::string lines;
    std::size_t crossings;  // at least
  } cases[] = {{"knot number 180; embed clk", 26},
               {"knot number 250; embed clk", 29},
               {"torus 2 41", 39},
               {"torus 5 24", 98},
               {"torus 7 43", 234},
               {"torus 9 40", 320},
               {grown("1", "0.205"), 100},
               {grown("5", "0.215"), 100},
               {grown("2", "0.22"), 200},
               {grown("4", "0.22"), 300},
               {grown("3", "0.23"), 900}};
  for (const auto& c : cases) {
    execute_command_line(c.lines);
    const Redrawn r = draw_again();
    EXPECT_GE(r.code.size(), c.crossings) << c.lines;
    EXPECT_LE(r.code.size(), static_cast<std::size_t>(kDiagramMaxCrossings)) << c.lines;
    EXPECT_TRUE(r.drawn) << c.lines;
    EXPECT_EQ(r.again, r.code) << c.lines;
    EXPECT_EQ(r.writhe_again, r.writhe) << c.lines;
  }
}

// Codes far longer than a command line holds, read from a file: the torus knots T(2, n) of 335
// and 999 crossings (their codes pair each odd label with the one n further on) come back
// with their codes and a writhe of n; a code beyond the constructor's thousand crossings is
// refused and leaves the knot as it was.
TEST_F(DiagramTest, CodesOfUpToAThousandCrossingsAreReadFromAFile) {
  auto torus_code = [](int n) {
    std::vector<int> code;
    for (int odd = 1; odd < 2 * n; odd += 2) code.push_back((odd + n - 1) % (2 * n) + 1);
    return code;
  };
  for (int n : {335, 999, 1001}) {
    const std::vector<int> code = torus_code(n);
    std::string text;
    for (int v : code) text += std::to_string(v) + (text.size() % 7 == 0 ? "\n" : " ");
    ASSERT_TRUE(write_whole_file_on_path("code.txt", text, false));
    execute_command_line("unknot");
    const std::pair<int, std::uint64_t> before = beads_placed();
    execute_command_line("diagram file code.txt");
    if (n > kDiagramMaxCrossings) {
      EXPECT_EQ(beads_placed(), before);
      continue;
    }
    ASSERT_EQ(component_count, 1) << n;
    std::string buffer;
    get_dowker_code_string(&buffer, nullptr);
    EXPECT_EQ(numbers_in(buffer), code) << n;
    EXPECT_EQ(std::abs(compute_linking_numbers(0, 1, 0, 0, "", "", 0)), n);
  }
}

TEST_F(DiagramTest, TheConstructorRefusesCodesThatAreNotKnotDiagrams) {
  execute_command_line("diagram 4 6 2");
  const int beads = bead_count;
  // Odd, repeated, out of range, and a permutation no planar diagram realises.
  for (const char* line : {"diagram 4 6 3", "diagram 4 4 2", "diagram 4 6 8", "diagram 6 8 10 12 2 4"}) {
    execute_command_line(line);
    EXPECT_EQ(bead_count, beads) << line;
    EXPECT_EQ(component_count, 1) << line;
  }
}

TEST(DiagramLine, TheSettingsAndTheCodeGoToTheConstructorAsWords) {
  diagram_refine_level = 3;
  diagram_relax = 1;
  diagram_align = 1;
  const std::vector<std::string> words = diagram_construct_words({"4", "-6", "2"});
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words[0], "construct");
  EXPECT_EQ(words[1].substr(0, 8), "diagram-");
  EXPECT_EQ(std::vector<std::string>(words.begin() + 2, words.end()),
            (std::vector<std::string>{std::to_string(kDiagramCheckNumber), "3", "3", "4", "-6", "2"}));
  diagram_check_number = 99;
  // A word with a blank and a ";" stays one word: the words are never read as a line again.
  const std::vector<std::string> changed = diagram_construct_words({"@/tmp/a b;c"});
  EXPECT_EQ(std::vector<std::string>(changed.begin() + 2, changed.end()),
            (std::vector<std::string>{"99", "3", "3", "@/tmp/a b;c"}));
  diagram_check_number = kDiagramCheckNumber;
  diagram_refine_level = 2;
  diagram_relax = diagram_align = 0;
}
}  // namespace
