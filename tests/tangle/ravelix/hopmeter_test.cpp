/*
 * Checks the table of knots one crossing change apart and what is built on it: shortest path
 * graphs, neighbourhoods, and the scripts that draw them. A run leaves its script lines and its
 * error text in globals, which the tests read afterwards; longer scripts go to files in a scratch
 * folder. The table stays in memory between runs until an error is set, and the next run then
 * reads it again. Tests that query the table directly therefore do a run of {0, 0} after a
 * refusal.
 */
#include "tangle/ravelix/hopmeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "core/parameters.h"
#include "tangle/ravelix/reaction_path_script.h"
#include "tangle/ravelix/solver_core.h"
#include "tangle/ravelix/solver_solutions.h"
#include "../../file_text.h"

namespace {

const std::string kTable = SKEINORA_SOURCE_DIR "/resources/basic/tDistvalues3.lzwe";

// Runs the entry quietly (the loader talks on the console).
int run(const std::vector<int>& args, const std::string& file = kTable) {
  // Both captures must be closed before anyone captures again, since GoogleTest allows one capture
  // per stream at a time. Tests that want the console text call run_hopmeter themselves, because
  // it is thrown away here.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int r = run_hopmeter(args, file);
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  return r;
}

bool has_line(const std::string& line) {
  return std::find(hopmeter_output_lines.begin(), hopmeter_output_lines.end(), line) != hopmeter_output_lines.end();
}

// Keeps the order in which the lines were put out, which the tests rely on when they index the
// result. Searching backwards from position 0 can match only at the start of a line, so this is a
// prefix test.
std::vector<std::string> lines_starting(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : hopmeter_output_lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The flag is dropped, so callers must pass a p/q that is known to have a slot.
int slot_of(int p, int q) {
  bool ok = false;
  return find_rational_knot(p, q, ok);
}

// Gives each test an empty error, a freshly read table and a scratch folder that is removed
// afterwards. The folder setting is a global, so it is set again for every test, even after one
// that changed it.
class Hopmeter : public testing::Test {
 protected:
  // The process id keeps test processes that run side by side from deleting each other's folder.
  std::filesystem::path scratch = std::filesystem::temp_directory_path() / ("hopmeter_test_" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::create_directories(scratch);
    hopmeter_scratch_directory = scratch.string();
    // The table stays loaded once read: every test reads it afresh.
    set_hopmeter_error("");
    // A fatal failure here makes GoogleTest skip the test body, so no test queries a table that
    // failed to load.
    ASSERT_EQ(run({0, 0}), 1);
  }
  void TearDown() override { std::filesystem::remove_all(scratch); }
};

TEST_F(Hopmeter, ShippedTableIsSymmetricAndKnowsTheSmallKnots) {
  // How the table unpacked is a developer's trace: there only with Debug.
  EXPECT_FALSE(has_line("echo data unpacked (bindex = 282752)"));
  // The debug switch is global and has to go back to 0 whatever the run returns, hence EXPECT and
  // not ASSERT in between. Clearing the error forces the table to be unpacked again; otherwise the
  // run would keep the loaded one and print no trace.
  par::Debug = 1;
  set_hopmeter_error("");
  EXPECT_EQ(run({0, 0}), 1);
  par::Debug = 0;
  EXPECT_TRUE(has_line("echo data unpacked (bindex = 282752)"));
  for (int a = 0; a < kRationalKnotSlots; ++a)
    for (int b = 0; b < kRationalKnotSlots; ++b) ASSERT_EQ(knot_distance_flag(a, b), knot_distance_flag(b, a));
  // The mirror of p/q is p/(p - q), so 3/1 has the mirror 3/2. Slot 0 is the unknot, 1/1.
  const int unknot = 0, trefoil = slot_of(3, 1), mirror = slot_of(3, 2), eight = slot_of(5, 3), c51 = slot_of(5, 1),
            c52 = slot_of(7, 5);
  EXPECT_TRUE(knot_distance_flag(trefoil, unknot));
  EXPECT_TRUE(knot_distance_flag(eight, unknot));
  EXPECT_TRUE(knot_distance_flag(c52, unknot));
  EXPECT_TRUE(knot_distance_flag(c51, trefoil));
  // The two trefoils have signatures 2 and -2, which are 4 apart, and 5/1 has a signature of size
  // 4 against 0 for the unknot. One crossing change moves it by at most 2, so neither flag may be
  // set.
  EXPECT_FALSE(knot_distance_flag(trefoil, mirror));
  EXPECT_FALSE(knot_distance_flag(c51, unknot));
}

// A crossing change moves the signature by at most 2: every set pair of the knots to 10
// crossings must respect that (signatures of the reference table, negated for mirrors).
TEST_F(Hopmeter, SetPairsToTenCrossingsChangeTheSignatureByAtMostTwo) {
  std::ifstream in(SKEINORA_TEST_DATA "/tangle/fixtures/two_bridge_knots_upto10.csv");
  ASSERT_TRUE(in);
  std::string line;
  // The header line is dropped, as its cells are not numbers for stoi.
  std::getline(in, line);
  std::map<std::pair<int, int>, int> signature;  // (p, q of every class member) -> signature
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string cell;
    // Commas inside double quotes belong to the cell, and the quotes themselves are left out of
    // it.
    bool quoted = false;
    for (char c : line) {
      if (c == '"') quoted = !quoted;
      else if (c == ',' && !quoted) f.push_back(cell), cell.clear();
      else cell += c;
    }
    // The last cell has no comma after it, so it is added here.
    f.push_back(cell);
    const int p = std::stoi(f[1]), sig = std::stoi(f[8]);
    std::istringstream qs(f[5]);
    // The cell lists the q values of one class, separated by blanks. A row with p = 3 and q = 1
    // fills 3/1 with its signature and 3/2 with the negated one. For a knot equal to its mirror,
    // such as 5/2, both writes meet on the same keys and agree only because the signature is 0.
    for (int q; qs >> q;) {
      signature[{p, q}] = sig;
      signature[{p, p - q}] = -sig;
    }
  }
  // The unknot is entered by hand, so that flagged pairs with slot 0 find an entry.
  signature[{1, 1}] = 0;
  int checked = 0;
  for (int a = 0; a < 231; ++a)
    for (int b = a + 1; b < 231; ++b) {
      // Slots with q of 0 or less hold no rational knot and are left out. Starting b above a
      // visits each pair once, which is enough for a symmetric table.
      if (rational_knot_q[a] <= 0 || rational_knot_q[b] <= 0 || !knot_distance_flag(a, b)) continue;
      const auto sa = signature.find({rational_knot_p[a], rational_knot_q[a]});
      const auto sb = signature.find({rational_knot_p[b], rational_knot_q[b]});
      // Fatal, because the iterators are dereferenced below.
      ASSERT_NE(sa, signature.end()) << a;
      ASSERT_NE(sb, signature.end()) << b;
      EXPECT_LE(std::abs(sa->second - sb->second), 2) << a << " " << b;
      ++checked;
    }
  // Without a lower bound the test would also pass on a table with no flags set.
  EXPECT_GT(checked, 100);
}

// The table holds what the solver in crossing mode finds, in either order.
TEST_F(Hopmeter, RandomPairsAgreeWithTheSolver) {
  std::vector<int> slots;
  for (int k = 0; k < kRationalKnotSlots; ++k)
    if (rational_knot_q[k] > 0) slots.push_back(k);
  // A fixed seed and a plain remainder give the same pairs on every platform, which the standard
  // distributions do not promise.
  std::mt19937 gen(56);
  // Solves for one order of the two knots only, so the caller has to try both. An empty list of
  // solutions counts as not found.
  auto finds = [](int a, int b) {
    ravelix_solve({rational_knot_p[a], rational_knot_q[a], rational_knot_p[b], rational_knot_q[b], 0, 1, 0, 1, 0, 0, 0, 4});
    return !ravelix_solutions.empty();
  };
  int set = 0;
  for (int t = 0; t < 400; ++t) {
    const int a = slots[gen() % slots.size()];
    // Half of the pairs from a knot's own neighbourhood, so that set flags are met too.
    int b = slots[gen() % slots.size()];
    // There is no break, so the last flagged slot above a is taken; if a has none, the random b
    // stays.
    if (t % 2 == 0)
      for (int k : slots)
        if (k > a && knot_distance_flag(a, k)) b = k;
    if (a == b) continue;
    const bool solver = finds(a, b) || finds(b, a);
    EXPECT_EQ(knot_distance_flag(a, b), solver) << a << " " << b;
    set += solver;
  }
  // Makes sure that enough pairs with a set flag were met, and not only pairs where both sides say
  // no.
  EXPECT_GT(set, 50);
  // The solver's state is shared with the other tests of this binary.
  ravelix_error_text.clear();
  ravelix_output_lines.clear();
  free_ravelix_solutions();
}

TEST_F(Hopmeter, ShortestPathGraphs) {
  std::vector<int> adjacency;
  int d = 0, count = 0;
  // Distance, node count and adjacency come back through the arguments; an empty result means
  // refusal. Two neighbours give distance 1 and just themselves as nodes.
  std::vector<DistanceNode> nodes = build_distance_graph(d, count, slot_of(3, 1), 0, adjacency);
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(d, 1);
  EXPECT_EQ(count, 2);
  nodes = build_distance_graph(d, count, slot_of(3, 1), slot_of(3, 2), adjacency);
  ASSERT_FALSE(nodes.empty());
  EXPECT_EQ(d, 2);
  // Every edge joins consecutive levels of knots on shortest paths.
  for (int k = 0; k < kRationalKnotSlots; ++k)
    for (int m = 0; m < kRationalKnotSlots; ++m)
      if (adjacency[static_cast<std::size_t>(k) + kRationalKnotSlots * static_cast<std::size_t>(m)]) {
        // The matrix is flat, with the edge from k to m at k + slots * m. A knot with an edge must
        // lie on a path of the full length 2, and distA must differ by one across the edge. The
        // casts to int let the difference go below zero before abs.
        EXPECT_EQ(nodes[static_cast<std::size_t>(k)].dist, 2u);
        EXPECT_EQ(std::abs(static_cast<int>(nodes[static_cast<std::size_t>(k)].distA) -
                           static_cast<int>(nodes[static_cast<std::size_t>(m)].distA)),
                  1);
      }
  EXPECT_TRUE(build_distance_graph(d, count, 1, 1, adjacency).empty());
  EXPECT_EQ(hopmeter_error_text, "non rat r found");
  // The refusal has set an error, so the table is read again before the next graph is asked for.
  ASSERT_EQ(run({0, 0}), 1);
  // Slots 39 and 13 show the two kinds without a rational knot: a negative q, and 0/0.
  EXPECT_TRUE(build_distance_graph(d, count, 39, 0, adjacency).empty());
  EXPECT_EQ(hopmeter_error_text, "Knot 21/-3 with index 39 is non-rational!");
  ASSERT_EQ(run({0, 0}), 1);
  EXPECT_TRUE(build_distance_graph(d, count, 13, 0, adjacency).empty());
  EXPECT_EQ(hopmeter_error_text, "Knot 0/0 with index 13 is non-rational!");
}

TEST_F(Hopmeter, AnotherSizeFailsAndTheNextRunReadsTheFileAgain) {
  const std::string bad = (scratch / "small.lzwe").string();
  std::vector<std::uint8_t> file = {'L', 'Z', 'W', 'E', 1, 0, 0, 0, 9, 0, 0, 0, 'a', 0};
  std::ofstream(bad, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
  // Drops the table read by SetUp; otherwise the run would keep it and never open the small file.
  set_hopmeter_error("released");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_hopmeter({1, 0}, bad), 0);
  // Both streams are joined, so the check does not depend on which one carries the message.
  const std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("oh no! 1 != 282752!!"), std::string::npos) << said;
  EXPECT_FALSE(distance_table_loaded());
  // The failed load must not stick: the same arguments succeed once the right file is named.
  EXPECT_EQ(run({1, 0}), 1);
  EXPECT_TRUE(distance_table_loaded());
  EXPECT_EQ(run({1}), 0);
  EXPECT_EQ(hopmeter_error_text, "needs at least two arguments");
}

TEST_F(Hopmeter, ShortestPathScript) {
  // With 8 + 32 the knots are given as p/q, the first in arguments 0 and 1 and the second in 3 and
  // 4.
  ASSERT_EQ(run({3, 1, 8 + 32, 1, 1, 0}), 1);
  EXPECT_TRUE(has_line("echo \"Finding paths between 3/1 (3.1) and 1/1 (0.1) (knots #1 and #0 in table)\""));
  EXPECT_TRUE(has_line("txt c -50 \"Distance is 1\""));
  EXPECT_TRUE(has_line("txt c -68 \"Graph has 2 nodes and 1 edge\""));
  EXPECT_EQ(lines_starting("colour "), (std::vector<std::string>{"colour 0 0 red", "colour 0 0 SlateGray", "colour all SwedishBlue"}));
  EXPECT_TRUE(has_line("txt bcomp 0 \"3/1  3.1\""));
  EXPECT_TRUE(has_line("txt ecomp 0 \"1/1  0.1\""));
  EXPECT_TRUE(has_line("ravelix action memo 3 1 1 1"));
  EXPECT_EQ(hopmeter_output_lines.back(), "history update");
  // The companion scripts are in the scratch folder.
  const std::string images = file_text(scratch / "__3drpImages00.sks");
  EXPECT_NE(images.find("tangle (3/1)\nfitto 10\nscenery snapshot bcomp 0\n"), std::string::npos);
  EXPECT_NE(images.find("% spath\n% 3 1 1 1\n% 1 2 1\n"), std::string::npos);
  // Compared as a whole, blank lines included, so a change to the wording or layout of this script
  // has to be made here too.
  EXPECT_EQ(file_text(scratch / "__3drpAnnote00.sks"),
            "% Hopmeter Version Mar 17 2025\ntxt init\ntxt font 2\ntxt centre\n\ntxt voff 0.0 0.6 .6\nselect init\n"
            "select action 0 \"set A/B to 3/1 and Z/V to 1/1 and solve\" \"txt init;scenery off;select off;mode s;colour "
            "off;ravelix 3 1 1 1\"\ntxt bcomp 0 \"3/1  3.1\"\ntxt ecomp 0 \"1/1  0.1\"\ntxt fill off\ncolour all "
            "SwedishBlue\ntxt font 4\ntxt centre\ntxt c -20 \"Shortest paths between knots 3/1 and 1/1\"\ntxt font 3\n"
            "txt c -50 \"Distance is 1\"\ntxt c -68 \"Graph has 2 nodes and 1 edge\"\n\ntxt on\nselect on\n");
  // The script names its companions and its saved link by their paths in the scratch folder.
  const std::string images_path = (scratch / "__3drpImages00.sks").string();
  EXPECT_TRUE(has_line("txt 20 20 \"load images\" \"<" + images_path + "\""));
  EXPECT_TRUE(has_line("save " + (scratch / "__3drpTemp00.k").string() + " LOCC"));
  EXPECT_NE(images.find("load " + (scratch / "__3drpTemp00.k").string() + "\n"), std::string::npos);
  for (const std::string& l : hopmeter_output_lines) EXPECT_EQ(l.find('&'), std::string::npos) << l;

  // 3/1 to its mirror: distance 2, every edge class 3, so red for edge 0 and grey for all.
  ASSERT_EQ(run({3, 1, 8 + 32 + 256, 3, 2, 0}), 1);
  EXPECT_TRUE(has_line("txt c -50 \"Distance is 2\""));
  // One line is made and copied, so that there is a component for every edge.
  EXPECT_TRUE(has_line("#11 dupl last"));
  const std::vector<std::string> colours = lines_starting("colour ");
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours[0], "colour 0 0 red");
  // With a single edge this line was "colour 0 0 SlateGray"; here the second number is left open
  // and only the start and the colour are checked.
  EXPECT_EQ(colours[1].rfind("colour 0 ", 0), 0u);
  EXPECT_NE(colours[1].find("SlateGray"), std::string::npos);
  EXPECT_TRUE(has_line("txt bcomp 0 \"3/1  3.1\""));
  // A knot met again is glued to where it was first placed, not labelled twice.
  EXPECT_FALSE(lines_starting("glue ").empty());
  const std::string graph = lines_starting("txt c -68 \"Graph has ").at(0);
  // stoi stops at the first character that is no digit, so "2 nodes and 1 edge" would give 2.
  const int nodes = std::stoi(graph.substr(std::string("txt c -68 \"Graph has ").size()));
  // Each node carries exactly one label, at the beginning or the end of a component. The graph of
  // 3/1 and 1/1 above has 2 nodes, with one bcomp and one ecomp line.
  EXPECT_EQ(static_cast<int>(lines_starting("txt bcomp ").size() + lines_starting("txt ecomp ").size()), nodes);
  EXPECT_TRUE(has_line("ravelix action memo 3 1 3 2"));
  EXPECT_TRUE(has_line("txt centre"));
  EXPECT_TRUE(has_line(";txt c 20 \"show in rat mode\" \"ravelix option rat;pars;ravelix 3dr short 3 1 3 2;parr;<" +
                       (scratch / "__3drpImages00.sks").string() + "\""));
}

TEST_F(Hopmeter, TheOutsideProgramAnswersANeighboursQueryWithAPairFileForTheDistancesLine) {
  const std::string tool = std::string(SKEINORA_TOOLS_DIR) + "/SK-cons-Hopmeter";
  const std::string out = (scratch / "answer.txt").string();
  ASSERT_EQ(std::system((tool + " base pass 46118 3 1 " + kTable + " " + scratch.string() + " 0 > " + out + " 2>/dev/null").c_str()), 0);
  std::ifstream answer(out);
  std::string line, last;
  while (std::getline(answer, line)) last = line;
  // The same query is made inside the test, against the table SetUp loaded, to learn how many
  // pairs to expect. Only the last line of the program's output has to be the command. The file is
  // bare pairs of two 32-bit numbers, 8 bytes each, so 10 pairs would take 80 bytes.
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  ASSERT_TRUE(distance_one_knots(3, 1, 1 << 20, pairs));
  const std::string file = (scratch / "__distances00.bin").string();
  EXPECT_EQ(last, "tsolver distances " + file + " " + std::to_string(pairs.size()));
  EXPECT_EQ(std::filesystem::file_size(file), 8 * pairs.size());
}

TEST_F(Hopmeter, AScratchFolderThatCannotBeOneWordIsRefused) {
  // The folder's path is written into script lines such as "save <path> LOCC". There a blank ends
  // a word, a semicolon separates commands, a double quote bounds a text and a percent sign opens
  // a comment. The folders need not exist, and TearDown removes only the fixture's own.
  for (const char* folder : {"", "/tmp/two words", "/tmp/semi;colon", "/tmp/quote\"d", "/tmp/per%cent"}) {
    hopmeter_scratch_directory = folder;
    EXPECT_EQ(run({3, 1, 8 + 32, 1, 1, 0}), 0) << folder;
    EXPECT_EQ(hopmeter_error_text.find("the scratch folder `"), 0u) << hopmeter_error_text;
  }
}

TEST_F(Hopmeter, PlaneLayoutOfAPathOfLengthTwo) {
  // The first pair of small knots at distance 2 with a single knot between them.
  std::vector<int> adjacency;
  // A negative a means that no pair has been found yet; both loops test it, so the first match
  // ends the search.
  int a = -1, b = -1;
  for (int i = 0; i < 30 && a < 0; ++i)
    for (int j = i + 1; j < 30 && a < 0; ++j) {
      if (rational_knot_q[i] <= 0 || rational_knot_q[j] <= 0) continue;
      int d = 0, count = 0;
      // A count of 3 is the two ends and one knot between them, so there is a single shortest
      // path.
      if (!build_distance_graph(d, count, i, j, adjacency).empty() && d == 2 && count == 3) a = i, b = j;
      // An attempt may have been refused and have set an error, so the table is made ready for the
      // next one.
      ASSERT_EQ(run({0, 0}), 1);
    }
  ASSERT_GE(a, 0);
  // With these flags the first two arguments are slots, not a p/q.
  ASSERT_EQ(run({a, b, 8 + 32 + 64 + 128, 0, 0, 0}), 1);
  EXPECT_TRUE(has_line("mode ck"));
  const std::vector<std::string> lines = lines_starting("line ");
  ASSERT_EQ(lines.size(), 3u);  // "line num 2" and the two edges
  // The three knots stand on the y axis at 9, 0 and -9, and the second edge starts where the first
  // one ends. No knot is met twice, so nothing is glued.
  EXPECT_EQ(lines[0], "line num 2");
  EXPECT_EQ(lines[1], "line 0.000000 9.000000 0.000000 0.000000 0.000000 0.000000");
  EXPECT_EQ(lines[2], "line 0.000000 0.000000 0.000000 0.000000 -9.000000 0.000000");
  EXPECT_TRUE(lines_starting("glue ").empty());
  EXPECT_EQ(lines_starting("nop ").size(), 1u);
}

TEST_F(Hopmeter, FirstKnotsAndNeighbourhoods) {
  // With 8 alone the arguments are nknots and nbeads, as the usage line below calls them. 0 beads
  // is accepted and 3 is refused, and nknots has an upper limit of its own.
  ASSERT_EQ(run({2, 0, 8, 0, 0, 0}), 1);
  EXPECT_TRUE(has_line("line num 5"));
  EXPECT_TRUE(has_line("txt -20 45 \"reverse\" \"pars;ravelix 3dr short  0 0 -3 -3;parr\""));
  ASSERT_EQ(run({11, 3, 8, 0, 0, 0}), 0);
  EXPECT_TRUE(has_line("echo;echo Usage: ravelix 3drpath nknots nbeads"));
  ASSERT_EQ(run({200, 0, 8, 0, 0, 0}), 0);
  EXPECT_TRUE(has_line("echo *** nknots should be less than 127"));
  ASSERT_EQ(run({11, 0, 8, 0, 0, 0}), 1);
  const std::vector<std::string> colours = lines_starting("colour ");
  ASSERT_GE(colours.size(), 2u);
  EXPECT_EQ(colours[0].rfind("colour 0 ", 0), 0u);
  EXPECT_NE(colours[0].find(" red"), std::string::npos);
  EXPECT_NE(colours.back().find(" SlateGray"), std::string::npos);
  // The text on stderr is what is checked, so run(), which discards it, cannot be used. Slot 1 is
  // 3/1, listed at distance 0 from itself, with the unknot at 1.
  testing::internal::CaptureStderr();
  run_hopmeter({1, 3, 8 + 16, 0, 0, 0}, kTable);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "1/1:1 3/1:0 ");
  EXPECT_TRUE(has_line("txt bcomp 0 \"1/1  0.1\""));
  // A distance far beyond the table takes the whole table as the neighbourhood.
  testing::internal::CaptureStderr();
  // The largest 32-bit int: adding to it would overflow, yet the run must accept it.
  EXPECT_EQ(run_hopmeter({1, 2147483647, 8 + 16, 0, 0, 0}, kTable), 1);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(run({1504, 3, 8 + 16}), 0);
  EXPECT_EQ(hopmeter_error_text, "bad value of 1504 for knot index");
  ASSERT_EQ(run({0, 0}), 1);
  EXPECT_EQ(run({1, 0, 8 + 16}), 0);
  EXPECT_EQ(hopmeter_error_text, "bad value of 0 for distance");
  ASSERT_EQ(run({0, 0}), 1);
  // 6/2 reduces to 3/1, so the two knots count as one although their numbers differ.
  EXPECT_EQ(run({3, 1, 8 + 32, 6, 2, 0}), 0);
  EXPECT_EQ(hopmeter_error_text, "Knot 3/1 is the same as knot 6/2\n");
  ASSERT_EQ(run({0, 0}), 1);
  EXPECT_EQ(run({3, 0, 8 + 32, 1, 1, 0}), 0);
  EXPECT_EQ(hopmeter_error_text, "Illegal value of 0 for one or more parameters");
}

}  // namespace
