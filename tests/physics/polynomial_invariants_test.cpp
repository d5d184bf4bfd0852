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
  // Past the documented size the call is refused, saying so.
  clear_store();
  construct_component(torus_knot(2, 1001, 16000, 4.0, 1.5));
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly"); })), " *** too many crossings (1001)\n");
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
// call leaves that call to a fresh helper: every call answers. (The (7, 8) torus knot keeps
// the helper at work for some tens of milliseconds.)
TEST_F(PolynomialInvariants, AKilledHelperIsReplacedAndTheCallAnswered) {
  construct_component(torus_knot(7, 8, 2000, 4.0, 1.5));
  const std::string answer = joined(capture_output_of([] { execute_command_line("homfly"); }));
  ASSERT_TRUE(is_torus_polynomial(parse(answer, 'v', 'z'), 7, 8)) << answer.substr(0, 80);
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
