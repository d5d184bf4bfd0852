// The polynomial invariants of every knot of the shared table, from its minimal-stick polygon
// refined to about 200 beads, through the real commands and our outside programs: `homfly`
// against the table's HOMFLY-PT polynomial or its mirror, `alex` against its Alexander
// polynomial, `det` and `alex 2` against their values.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../invariant_programs.h"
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

// A Laurent polynomial in two variables: (power of the second, power of the first) -> coefficient.
using Laurent = std::map<std::pair<int, int>, long long>;

Laurent times(const Laurent& a, const Laurent& b) {
  Laurent r;
  for (const auto& [ka, ca] : a)
    for (const auto& [kb, cb] : b) r[{ka.first + kb.first, ka.second + kb.second}] += ca * cb;
  std::erase_if(r, [](const auto& e) { return e.second == 0; });
  return r;
}

// Reads the table's forms: sums of products of integers, the variables first and second, their
// powers ("v^2", "v^(-2)") and bracketed sums.
struct Reader {
  std::string s;
  char first, second;
  std::size_t i = 0;
  bool ok = true;

  long long integer() {
    bool neg = false;
    const bool bracketed = i < s.size() && s[i] == '(';
    if (bracketed) {
      ++i;
      neg = s[i] == '-';
      if (neg) ++i;
    }
    long long v = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) v = v * 10 + (s[i++] - '0');
    if (bracketed && i < s.size() && s[i] == ')') ++i;
    return neg ? -v : v;
  }
  Laurent factor() {
    if (i >= s.size()) {
      ok = false;
      return {};
    }
    if (s[i] == '(') {
      ++i;
      Laurent inner = sum();
      if (i >= s.size() || s[i] != ')') ok = false;
      ++i;
      return inner;
    }
    if (s[i] == first || s[i] == second) {
      const bool is_first = s[i++] == first;
      int power = 1;
      if (i < s.size() && s[i] == '^') {
        ++i;
        power = static_cast<int>(integer());
      }
      return Laurent{{is_first ? std::pair{0, power} : std::pair{power, 0}, 1}};
    }
    if (std::isdigit(static_cast<unsigned char>(s[i]))) return Laurent{{{0, 0}, integer()}};
    ok = false;
    return {};
  }
  Laurent product() {
    Laurent p = factor();
    while (ok && i < s.size() && s[i] == '*') {
      ++i;
      p = times(p, factor());
    }
    return p;
  }
  Laurent sum() {
    Laurent total;
    bool first_term = true;
    while (ok && i < s.size() && s[i] != ')') {
      long long sign = 1;
      if (s[i] == '-') sign = -1;
      if (s[i] == '-' || s[i] == '+') ++i;
      else if (!first_term) {
        ok = false;
        break;
      }
      first_term = false;
      for (const auto& [k, c] : product()) total[k] += sign * c;
    }
    std::erase_if(total, [](const auto& e) { return e.second == 0; });
    return total;
  }
};

Laurent parse(const std::string& text, char first, char second = '#') {
  std::string compact;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) compact += c;
  Reader r{compact, first, second};
  Laurent p = r.sum();
  EXPECT_TRUE(r.ok && r.i == compact.size()) << text;
  return p;
}

// The mirror image: v -> 1/v, and z -> -z (which only links with odd powers of z notice).
Laurent mirror(const Laurent& p) {
  Laurent r;
  for (const auto& [k, c] : p) r[{k.first, -k.second}] = k.first % 2 ? -c : c;
  return r;
}

// "[c0, c1, ...]" as a polynomial in t.
Laurent parse_list(const std::string& text) {
  Laurent p;
  std::size_t at = text.find('[');
  int power = 0;
  while (at != std::string::npos && at + 1 < text.size()) {
    char* end = nullptr;
    const long long c = std::strtoll(text.c_str() + at + 1, &end, 10);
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
      at_two += c * power;
    }
    int value = 0;
    capture_output_of([&] { value = compute_alexander("2", "", "", 2, kWordInteger, 1); });
    EXPECT_EQ(value, std::llabs(at_two)) << name;
    ++checked;
  }
  EXPECT_EQ(checked, 249);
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
// The computation is bounded: a diagram that needs more memory than "homfly option memory"
// allows is refused with a complaint naming its size, the helper ends, and the next call, with
// the bound lifted, starts it again and answers (the (2, 41) torus knot needs about 10 MiB).
TEST_F(PolynomialInvariants, ADiagramBeyondTheMemoryBoundIsRefusedAndTheNextCallAnswers) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the helper is not bounded under AddressSanitizer, whose shadow takes the address space";
#endif
  construct_component(torus_knot(2, 41, 1200, 4.0, 1.5));
  homfly_legacy = true;
  capture_output_of([] { execute_command_line("homfly option memory 4"); });
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly"); })),
            " *** the HOMFLY computation ran out of memory (41 crossings)\n");
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly option memory 0"); })),
            "HOMFLY computations may use all memory\n");
  const Laurent answer = parse(joined(capture_output_of([] { execute_command_line("homfly"); })), 'v', 'z');
  // P(T(2, q)) at z^0 is (q + 1) / 2 v^(q - 1) - (q - 1) / 2 v^(q + 1), or its mirror.
  EXPECT_TRUE(answer.count({0, -40}) ? answer.at({0, -40}) == 21 : answer.at({0, 40}) == 21);
  EXPECT_EQ(joined(capture_output_of([] { execute_command_line("homfly option memory 1e3"); })),
            " *** bad memory bound `1e3' (MiB, 0 for none)\n");
}
}  // namespace
