// The polynomial invariants of every knot of the shared table, from its minimal-stick polygon
// refined to about 200 beads, through the real commands and our outside programs: `homfly`
// against the table's HOMFLY-PT polynomial or its mirror, `alex` against its Alexander
// polynomial, `det` and `alex 2` against their values.
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../invariant_programs.h"
#include "../laurent_polynomials.h"
#include "command/line_executor.h"
#include "command/lua_engine.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "../link_builders.h"
#include "physics/alexander.h"
#include "physics/polynomial_invariants.h"
#include "shell/register_all.h"

namespace {
using namespace link_builders;
using namespace laurent;

// "[c0, c1, ...]" as a polynomial in t.
Laurent parse_list(const std::string& text) {
  Laurent p;
  std::size_t at = text.find('[');
  int power = 0;
  while (at != std::string::npos && at + 1 < text.size()) {
    char* end = nullptr;
    const long c = std::strtol(text.c_str() + at + 1, &end, 10);
    if (c) p[{0, power}] = c;
    ++power;
    at = text.find(',', at + 1);
  }
  return p;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l;
  return s;
}

using PolynomialInvariants = InvariantPrograms;

// Each edge of the polygon cut into equal pieces, about 200 beads in all.
std::vector<Vec3> refined(const std::vector<Vec3>& corners) {
  const int pieces = std::max(1, 200 / static_cast<int>(corners.size()));
  std::vector<Vec3> points;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const Vec3& a = corners[k];
    const Vec3& b = corners[(k + 1) % corners.size()];
    for (int m = 0; m < pieces; ++m) {
      const double f = static_cast<double>(m) / pieces;
      points.push_back(Vec3{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)});
    }
  }
  return points;
}

TEST_F(PolynomialInvariants, EveryStickPolygonGivesTheTablesPolynomialsAndValues) {
  int checked = 0;
  for (const auto& row : read_knot_table()) {
    const std::string& name = row.at("name");
    if (name == "0_1") continue;
    clear_store();
    construct_component(refined(read_stick_polygon(name)));
    const Laurent homfly = parse(joined(capture_output_of([] { execute_command_line("homfly"); })), 'v', 'z');
    const Laurent table = parse(row.at("homfly"), 'v', 'z');
    EXPECT_TRUE(homfly == table || homfly == mirror(table)) << name;

    const auto alex = capture_output_of([] { execute_command_line("alex"); });
    ASSERT_EQ(alex.size(), 2u) << name;
    EXPECT_EQ(parse_list(alex[0]), parse(row.at("alexander"), 't')) << name << ": " << alex[0];
    const long long det = std::stoll(row.at("determinant"));
    EXPECT_EQ(alex[1], " Det = " + std::to_string(det) + "\n") << name;
    EXPECT_EQ(joined(capture_output_of([] { execute_command_line("det"); })), std::to_string(det) + "\n") << name;

    long long at_two = 0, power = 1;
    for (const auto& [k, c] : parse(row.at("alexander"), 't')) {
      power = 1;
      for (int e = 0; e < k.second; ++e) power *= 2;
      at_two += c.get_si() * power;
    }
    int value = 0;
    capture_output_of([&] { value = compute_alexander("2", "", "", 2, kWordInteger, 1); });
    EXPECT_EQ(value, std::llabs(at_two)) << name;
    ++checked;
  }
  EXPECT_EQ(checked, 249);
}

// Two closed zigzags, one above the other, whose n long edges each cross all n of the other's:
// about n^2 crossings (10,182 for 101) from 2n + 6 beads.
void construct_crossed_combs(int n) {
  std::vector<Vec3> a, b;
  for (int k = 0; k <= n; ++k) {
    const double t = k + 0.37 * k / n;
    a.push_back(Vec3{t, k % 2 ? 100.0 + k * 0.01 : 0.0, 0.0});
    b.push_back(Vec3{k % 2 ? 103.0 + k * 0.01 : -2.0, t, 1.0});
  }
  a.push_back(Vec3{n + 1.0, -5.0, 0.0});
  a.push_back(Vec3{-1.0, -5.0, 0.0});
  b.push_back(Vec3{-6.0, n + 1.0, 1.0});
  b.push_back(Vec3{-6.0, -1.0, 1.0});
  construct_component(a);
  construct_component(b);
}

// The closed form itself against the table's torus knots, and then `homfly` of large torus knots
// against it, through both engines of the homfly program: the (2, n) and (3, n) knots by the exact
// engine, whose coefficients pass 2^63 (the largest of T(2, 101) is about 1.2e20); the (7, 8)
// knot, a closed braid of 7 strands, by libhomfly, which the braid's bound allows.
TEST_F(PolynomialInvariants, TorusKnotsAgreeWithTheClosedFormBeyondSixtyFourBits) {
  std::map<std::string, std::string> table;
  for (const auto& row : read_knot_table()) table[row.at("name")] = row.at("homfly");
  const struct {
    const char* name;
    int m, n;
  } small[] = {{"3_1", 2, 3}, {"5_1", 2, 5}, {"7_1", 2, 7}, {"8_19", 3, 4}, {"10_124", 3, 5}};
  for (const auto& k : small) EXPECT_TRUE(is_torus_polynomial(parse(table.at(k.name), 'v', 'z'), k.m, k.n)) << k.name;

  const struct {
    int m, n, beads;
    bool beyond_64_bits;
  } large[] = {{2, 101, 4000, true}, {3, 50, 4000, true}, {2, 151, 6000, true},
               {2, 301, 12000, true}, {2, 401, 16000, true}, {7, 8, 2000, false}};
  const mpz_class two_to_63 = mpz_class(1) << 63;
  for (const auto& k : large) {
    clear_store();
    construct_component(torus_knot(k.m, k.n, k.beads, 4.0, 1.5));
    const std::string answer = joined(capture_output_of([] { execute_command_line("homfly"); }));
    const Laurent p = parse(answer, 'v', 'z');
    EXPECT_TRUE(is_torus_polynomial(p, k.m, k.n)) << k.m << "," << k.n << ": " << answer.substr(0, 200);
    mpz_class largest = 0;
    for (const auto& [e, c] : p) largest = std::max<mpz_class>(largest, abs(c));
    EXPECT_EQ(largest >= two_to_63, k.beyond_64_bits) << k.m << "," << k.n << ": largest " << largest.get_str();
  }
  // Past the documented size (the diagram codes' 9,999 crossings) the call is refused, saying so.
  clear_store();
  construct_crossed_combs(101);
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly"); })), " *** too many crossings (10182)\n");
}

// The symmetric Alexander polynomial (Delta(t) = Delta(1/t), Delta(1) = 1) of a knot of the
// table, from its column, at t.
mpq_class symmetric_alexander(const std::string& text, const mpq_class& t) {
  const Laurent p = parse(text, 't');
  int low = 1 << 30, high = -(1 << 30);
  mpz_class at_one = 0;
  for (const auto& [k, c] : p) {
    low = std::min(low, k.second);
    high = std::max(high, k.second);
    at_one += c;
  }
  mpq_class value = 0;
  for (const auto& [k, c] : p) value += mpq_class(c) * power(t, k.second);
  // The middle power is a whole one for a knot (its polynomial has even degree).
  return value * power(t, -(low + high) / 2) / mpq_class(at_one);
}

// The (2, n) torus knot's symmetric Alexander polynomial (t^n + 1) / (t + 1) t^-(n-1)/2, n odd.
mpq_class torus_two_alexander(int n, const mpq_class& t) {
  const int m = std::abs(n);
  return (power(t, m) + 1) / (t + 1) * power(t, -(m - 1) / 2);
}

// Diagrams that the reduction before our engines left too wide, too large or in two pieces,
// refused or computed for minutes before: each built by the commands a user would type, each
// answer checked against the closed form of torus knots or against the knot table. Closed
// braids (the torus knots, along their axis or not, and the braid constructor's closures, which
// it sees about another axis) are read from the diagram whatever the beads; split links are
// the product of their pieces times (v^-1 - v) / z; a cable of a relaxed knot satisfies
// Seifert's formula at v = 1, where P is the Conway polynomial: the Alexander polynomial of the
// (2, n) cable of K is Delta_K(t^2) Delta_T(2, n)(t), for the n the cable's twist gives; a
// connected sum has the product of its summands' polynomials. The relaxed 10_31 # 10_31 is kept
// as beads (made by `knot 10_31; save |a; knot 10_31; load sum |a; refine 6; go 2000; about x
// 10; about y 65; refine equilateral 2`, written to two decimals): the lowering moves alone
// left it too wide for minutes, where the full simplification takes it to its 20 crossings.
TEST_F(PolynomialInvariants, DiagramsTheSimplificationReachesAreComputedExactly) {
  std::map<std::string, Laurent> table;
  std::map<std::string, std::string> alexander;
  for (const auto& row : read_knot_table()) {
    table[row.at("name")] = parse(row.at("homfly"), 'v', 'z');
    alexander[row.at("name")] = row.at("alexander");
  }
  const Laurent unlink = parse("(v^(-1)-v)*z^(-1)", 'v', 'z');
  auto torus = [](int m, int n, bool beyond_64_bits = false) {
    return [=](const Laurent& p) {
      mpz_class largest = 0;
      for (const auto& [e, c] : p) largest = std::max<mpz_class>(largest, abs(c));
      return is_torus_polynomial(p, m, n) && (!beyond_64_bits || largest >= (mpz_class(1) << 63));
    };
  };
  // The connected sum of two copies of T(m, n) (a closed braid that is no torus knot's, which
  // the Hecke algebra computes), past 64 bits: the closed form squared.
  auto torus_sum = [](int m, int n) {
    return [=](const Laurent& p) {
      mpz_class largest = 0;
      for (const auto& [e, c] : p) largest = std::max<mpz_class>(largest, abs(c));
      bool all = true;
      for (const auto& [a, q] : std::vector<std::pair<mpq_class, mpq_class>>{{3, 2}, {mpq_class(5, 2), mpq_class(7, 3)}}) {
        const mpq_class t = torus_formula(m, n, a, q), u = torus_formula(m, n, 1 / a, q);
        all = all && (value_at(p, a, q - 1 / q) == t * t || value_at(p, a, q - 1 / q) == u * u);
      }
      return all && largest >= (mpz_class(1) << 63);
    };
  };
  // Either piece in either chirality, times the split union's factor.
  auto split = [&](const std::string& a, const std::string& b) {
    return [&, a, b](const Laurent& p) {
      for (const Laurent& pa : {table.at(a), mirror(table.at(a))})
        for (const Laurent& pb : {table.at(b), mirror(table.at(b))})
          if (p == times(times(pa, pb), unlink)) return true;
      return false;
    };
  };
  // The connected sum: the product of the summands' polynomials, either in either chirality.
  auto sum_of = [&](const std::string& a, const std::string& b) {
    return [&, a, b](const Laurent& p) {
      for (const Laurent& pa : {table.at(a), mirror(table.at(a))})
        for (const Laurent& pb : {table.at(b), mirror(table.at(b))})
          if (p == times(pa, pb)) return true;
      return false;
    };
  };
  auto cable_of = [&](const std::string& knot) {
    return [&, knot](const Laurent& p) {
      // P(1, z) at z = q - 1/q is Delta(q^2).
      Laurent conway;
      for (const auto& [k, c] : p) conway[{k.first, 0}] += c;
      for (int n = -61; n <= 61; n += 2) {
        bool all = true;
        for (const mpq_class& q : {mpq_class(3), mpq_class(5, 2)}) {
          const mpq_class t = q * q;
          all = all && value_at(conway, 1, q - 1 / q) ==
                           symmetric_alexander(alexander.at(knot), t * t) * torus_two_alexander(n, t);
        }
        if (all) return true;
      }
      return false;
    };
  };
  const std::string abc27 = [] {
    std::string w;
    for (int k = 0; k < 27; ++k) w += "abc";
    return w;
  }();
  struct Case {
    const char* name;
    std::vector<std::string> commands;
    std::function<bool(const Laurent&)> holds;
  };
  const std::vector<Case> cases = {
      {"T(8, 9), a closed braid of 8 strands in 99 crossings", {"torus 8 9 0"}, torus(8, 9)},
      {"T(9, 10)", {"torus 9 10 0"}, torus(9, 10)},
      {"T(10, 11), coefficients near 2^63", {"torus 10 11 0"}, torus(10, 11)},
      {"T(10, 11) seen at a slant", {"torus 10 11 0", "about x 40"}, torus(10, 11)},
      {"T(7, 8) along its axis at 80 beads", {"torus 7 8 80"}, torus(7, 8)},
      {"T(7, 8) along its axis at 1,000 beads", {"torus 7 8 1000"}, torus(7, 8)},
      {"T(3, 40) # T(3, 40), the closure of (ab)^40 c (de)^40", {"braid -closed (ab)^40c(de)^40"}, torus_sum(3, 40)},
      {"10_31 # 10_31 relaxed, 163 crossings",
       {"load " + std::string(SKEINORA_SOURCE_DIR) + "/tests/physics/fixtures/sum_10_31_10_31.txt"},
       sum_of("10_31", "10_31")},
      {"T(7, 8) along its axis at 448 beads", {"torus 7 8 448"}, torus(7, 8)},
      {"T(3, 34) seen at a slant", {"torus 3 34 680", "about x 60"}, torus(3, 34)},
      {"T(5, 26)", {"torus 5 26 0"}, torus(5, 26)},
      {"T(5, 51), coefficients past 64 bits", {"torus 5 51 0"}, torus(5, 51, true)},
      {"T(4, 27), the braid constructor's closure of (abc)^27", {"braid -closed " + abc27}, torus(4, 27)},
      {"10_46 beside 10_89", {"knot 10_46", "trans 100 0 0", "save |a", "knot 10_89", "load combine |a"},
       split("10_46", "10_89")},
      {"two trefoils side by side", {"torus 2 3", "trans 30 0 0", "save |a", "torus 2 3", "load combine |a"},
       split("3_1", "3_1")},
      {"two combs of 1,600 crossings, one above the other", {}, [&](const Laurent& p) { return p == unlink; }},
      {"the cable of a relaxed 9_14", {"knot number 50", "go 200", "cable"}, cable_of("9_14")},
      // 45 and 42 crossings and treewidth 8 after simplification: the sum over their
      // smoothings bounds the coefficients, and libhomfly takes them.
      {"the cable of a relaxed 9_30", {"knot number 66", "go 200", "cable"}, cable_of("9_30")},
      {"the cable of a relaxed 10_101", {"knot number 186", "go 200", "cable"}, cable_of("10_101")},
      // 59 to 69 crossings from the first seeds, which the bound cannot prove; 49 from a later.
      {"the cable of a relaxed 10_91", {"knot number 176", "go 200", "cable"}, cable_of("10_91")},
  };
  for (const Case& c : cases) {
    clear_store();
    if (c.commands.empty()) construct_crossed_combs(40);
    for (const std::string& line : c.commands) capture_output_of([&] { execute_command_line(line); });
    const std::string answer = joined(capture_output_of([] { execute_command_line("homfly"); }));
    EXPECT_TRUE(c.holds(parse(answer, 'v', 'z'))) << c.name << ": " << answer.substr(0, 200);
  }
}

// Diagrams of fewer than three crossings answer 1 without any program, even when SK-alex and
// the homfly program cannot be found; a two-component link goes to the program.
TEST_F(PolynomialInvariants, TrivialDiagramsNeedNoProgramAndLinksReachIt) {
  construct_component(refined({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}));
  homfly_legacy = true;
  const std::string saved = homfly_executable;
  homfly_executable = "no-such-homfly-program";
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly"); })), "1\n");
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("alex"); })), " poly is [1]\n Det = 1\n");
  EXPECT_EQ(compute_alexander("-1", "", "", -1, kWordInteger, 1), 1);
  EXPECT_FALSE(determinant_is_not_one());
  clear_store();
  construct_torus_link(2, 2, 120);
  homfly_executable = saved;
  const std::string answer = joined(capture_output_of([] { execute_command_line("homfly"); }));
  const Laurent hopf = parse(answer, 'v', 'z');
  const Laurent positive = parse("(v-v^3)*z^(-1)+v*z", 'v', 'z');
  EXPECT_TRUE(hopf == positive || hopf == mirror(positive)) << answer;
}
// `homfly` answers as the shipped ktools scripts do without running them, in every form of
// the answer and on the roads that end without one (a complaint of the computation, a program
// that cannot be started). Scripts of the user's put along the read path run instead: copies of
// the shipped ones that say so at their end give the same lines and that end. They are put
// into a folder that the calls before have looked in, which is all that tells them apart.
TEST_F(PolynomialInvariants, TheShippedScriptsAnswerWithoutLuaAsThroughIt) {
  const std::string saved_executable = homfly_executable;
  const auto folder = std::filesystem::temp_directory_path() / ("skeinora-scripts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  add_search_paths(folder.string(), 'r');
  struct Case {
    const char* name;
    std::function<void()> build;
  };
  const std::vector<Case> cases = {
      {"trefoil", [] { construct_component(torus_knot(2, 3, 60)); }},
      {"Hopf link", [] { construct_torus_link(2, 2, 120); }},
      {"unknot", [] { construct_component(refined({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}})); }},
      {"no program", [] {
         construct_component(torus_knot(2, 5, 100));
         homfly_executable = "/no/such/homfly";
       }},
#if !defined(__SANITIZE_ADDRESS__)
      {"out of memory", [] {
         construct_component(torus_knot(2, 101, 4000, 4.0, 1.5));
         homfly_memory_mib = 4;
       }},
#endif
  };
  const std::vector<std::string> words = {"", " mm", " az", " other"};
  auto answers = [&] {
    std::vector<std::string> out;
    for (const Case& c : cases) {
      clear_store();
      c.build();
      for (const std::string& w : words) out.push_back(joined(capture_output_of([&] { execute_command_line("homfly" + w); })));
      homfly_executable = saved_executable;
      homfly_memory_mib = -1;
    }
    return out;
  };
  const std::vector<std::string> direct = answers();
  const std::string shipped = home_directory + "/basic/";
  for (const char* script : {"ktoolsSettings", "SK-flypmoth", "SK-flypmoth-mm", "SK-flypmoth-az"}) {
    std::filesystem::copy_file(shipped + script + ".lua", folder / (std::string(script) + ".lua"));
    if (std::string(script) != "ktoolsSettings")
      std::ofstream(folder / (std::string(script) + ".lua"), std::ios::app) << "echoSK(\"(the scripts)\")\n";
  }
  const std::vector<std::string> scripted = answers();
  std::filesystem::remove_all(folder);
  ASSERT_EQ(scripted.size(), direct.size());
  // A word the scripts do not take is refused on either road, and no script runs for it.
  const std::string refused =
      " *** `other' is not an option of homfly: homfly [mm|az], homfly projection NAME or homfly legacy (for the "
      "legacy route)\n";
  for (std::size_t k = 0; k < direct.size(); ++k)
    EXPECT_EQ(scripted[k], words[k % words.size()] == " other" ? refused : direct[k] + "(the scripts)\n")
        << cases[k / words.size()].name << ", homfly" << words[k % words.size()];
  EXPECT_EQ(direct[0], "(-v^(-4)+2*v^(-2))+v^(-2)*z^2\n");
  EXPECT_EQ(direct[1], "CForm [Factor [(-v^(-4)+2*v^(-2))+v^(-2)*z^2\n]]\n");
  EXPECT_EQ(direct[2], "@(-v^(-4)+2*v^(-2))+v^(-2)*z^2 @\n");
  EXPECT_EQ(direct[3], refused);
  EXPECT_EQ(direct[3 * words.size()], "*** can't open pipe!\n");
}

// The pid of our homfly helper, a child of this process; 0 when there is none.
int homfly_helper_pid() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    int parent = 0;
    if (stat >> pid >> name >> state >> parent && name == "(homfly)" && parent == ::getpid()) return std::stoi(pid);
  }
  return 0;
}

// A helper that is killed between calls is replaced at the next one, and one killed during a
// call leaves that call to a fresh helper: every call answers. (The closure of the 8-strand
// braid (sigma_1 ... sigma_7)^10 sigma_1^2 keeps the helper at work for a tenth of a second or
// more; the torus knots this test took before are now done in a few milliseconds.)
TEST_F(PolynomialInvariants, AKilledHelperIsReplacedAndTheCallAnswered) {
  capture_output_of([] { execute_command_line("braid -closed (abcdefg)^10aa"); });
  const std::string answer = joined(capture_output_of([] { execute_command_line("homfly"); }));
  // The braid is positive: its polynomial has no negative power of v.
  ASSERT_TRUE(answer.rfind("(", 0) == 0 && answer.find("v^(-") == std::string::npos) << answer.substr(0, 80);
  int pid = homfly_helper_pid();
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGKILL);
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly"); })), answer);
  pid = homfly_helper_pid();
  ASSERT_GT(pid, 0);
  std::thread killer([pid] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(pid, SIGKILL);
  });
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly"); })), answer);
  killer.join();
  const int fresh = homfly_helper_pid();
  EXPECT_TRUE(fresh > 0 && fresh != pid) << pid << " then " << fresh;
}

// A helper stopped between calls (a suspended job, a debugger) does no work on the next
// diagram: after a few seconds without any, the call ends it, says so, and a fresh helper
// answers. The stopped one is gone.
TEST_F(PolynomialInvariants, AStoppedHelperIsReplacedAndTheCallAnswered) {
  construct_component(torus_knot(2, 5, 400, 4.0, 1.5));
  const std::string answer = joined(capture_output_of([] { execute_command_line("homfly"); }));
  ASSERT_TRUE(is_torus_polynomial(parse(answer, 'v', 'z'), 2, 5)) << answer.substr(0, 80);
  const int stopped = homfly_helper_pid();
  ASSERT_GT(stopped, 0);
  ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
  // A call that waited for the stopped helper for ever would hold the test: it is continued
  // after a while, and the call answers without the notice.
  std::atomic<bool> answered{false};
  std::thread rescuer([&] {
    for (int k = 0; k < 400 && !answered; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!answered) ::kill(stopped, SIGCONT);
  });
  const std::string after = joined(capture_output_of([] { execute_command_line("homfly"); }));
  answered = true;
  rescuer.join();
  const std::string notice = "*** the homfly helper (process " + std::to_string(stopped) +
                             ") did no work for 3 seconds without answering (is it stopped?): it is ended, and a "
                             "fresh one is asked\n";
  // (The shipped scripts that answer `homfly' pass lines on without their leading blanks.)
  EXPECT_EQ(after, notice + answer);
  const int fresh = homfly_helper_pid();
  EXPECT_TRUE(fresh > 0 && fresh != stopped) << stopped << " then " << fresh;
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(stopped))) << "the stopped helper is still there";
  if (std::filesystem::exists("/proc/" + std::to_string(stopped))) ::kill(stopped, SIGKILL);
}

// The computation is bounded: a diagram that needs more memory than "homfly option memory"
// allows is refused with a complaint naming its size, the helper ends, and the next call, with
// the bound lifted, starts it again and answers (the (2, 101) torus knot needs a few MiB).
TEST_F(PolynomialInvariants, ADiagramBeyondTheMemoryBoundIsRefusedAndTheNextCallAnswers) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the helper is not bounded under AddressSanitizer, whose shadow takes the address space";
#endif
  construct_component(torus_knot(2, 101, 4000, 4.0, 1.5));
  homfly_legacy = true;
  capture_output_of([] { execute_command_line("homfly option memory 4"); });
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly"); })),
            " *** the HOMFLY computation ran out of memory (101 crossings)\n");
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly option memory 0"); })),
            "HOMFLY computations may use all memory\n");
  const std::string answer = joined(capture_output_of([] { execute_command_line("homfly"); }));
  // P(T(2, q)) at z^0 is (q + 1) / 2 v^(q - 1) - (q - 1) / 2 v^(q + 1), or its mirror (its other
  // coefficients pass 64 bits: the test of torus knots reads them).
  EXPECT_TRUE(answer.rfind("(-50*v^(-102)+51*v^(-100))+", 0) == 0 || answer.rfind("(51*v^100-50*v^102)+", 0) == 0)
      << answer.substr(0, 80);
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly option memory 1e3"); })),
            " *** bad memory bound `1e3' (MiB, 0 for none)\n");
}
}  // namespace
