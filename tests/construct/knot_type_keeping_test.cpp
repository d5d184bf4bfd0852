// The constructions that promise the knot type, on knots of the table and torus knots, through
// the real commands: each either keeps the HOMFLY polynomial (a satellite shows its companion: each
// strand of a double is the knot, a cable's Alexander polynomial is the knot's in t^2 times a
// two-strand torus knot's) or is refused with the link as it was. `alternate` gives a link that
// meets itself nowhere, whose shadow keeps its crossings and alternates along the walk. The
// knots are those whose polygons (the minimal sticks, the sticks cut into tenths and scaled up,
// the catalogue's entries) these constructions once took to other knots, and a few small ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "../invariant_programs.h"
#include "../laurent_polynomials.h"
#include "command/line_executor.h"
#include "construct/modifications.h"
#include "core/complain.h"
#include "core/glue_clusters.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "physics/crossing_engine.h"
#include "physics/energies.h"

namespace {
using namespace link_builders;

enum class Polygon { kStick, kCutAndScaled, kCatalogue };

const char* polygon_name(Polygon p) {
  return p == Polygon::kStick ? "stick" : p == Polygon::kCutAndScaled ? "stick cut and scaled" : "catalogue";
}

// The beads of component c but those named: a glued knot's polygon without the spike (or loop)
// whose two edges lie on one another, drawn in where two glued beads stand at one place.
std::vector<Vec3> beads_of_component_but(int c, std::initializer_list<int> left_out) {
  std::vector<Vec3> points;
  for (int b = component_table[c].first; b <= component_table[c].last; ++b)
    if (std::find(left_out.begin(), left_out.end(), b) == left_out.end()) points.push_back(bead_positions[b]);
  return points;
}

class KnotTypeKeeping : public InvariantPrograms {
 protected:
  void SetUp() override {
    InvariantPrograms::SetUp();
    par::verbose = 0;
  }

  static void put(const std::string& name, Polygon p) {
    clear_store();
    if (p == Polygon::kCatalogue) {
      execute_command_line("load " + name);
      return;
    }
    construct_component(read_stick_polygon(name));
    if (p == Polygon::kCutAndScaled) {
      execute_command_line("refine equilateral 0.1");
      execute_command_line("scale 10");
    }
  }
  static std::string homfly() { return capture_command_output("homfly"); }

  // Runs the command on the link in the store: true when it was made, false when it was
  // refused (a complaint) and the link is as it was.
  static bool made(const std::string& command, const std::string& what) {
    const std::uint64_t before = positions_digest();
    const int beads = bead_count, components = component_count;
    const long long complaints = complaint_count;
    execute_command_line(command);
    if (complaint_count == complaints) return true;
    EXPECT_TRUE(positions_digest() == before && bead_count == beads && component_count == components)
        << what << ": refused, but changed";
    return false;
  }

  // The command keeps the knot's HOMFLY polynomial or is refused; counts both.
  void expect_kept(const std::string& command, const std::string& what) {
    const std::string before = homfly();
    if (made(command, what)) {
      EXPECT_EQ(homfly(), before) << what;
      ++kept_;
    } else {
      ++refused_;
    }
  }
  // `glue 0 2` on the catalogue's knot, then `after` when it glued: the glue is refused with the
  // link as it was, or beads 0 and 2 stand at one place in the end and the glued knot, drawn
  // without the spike (or loop) of bead 1 between them whose two edges lie on one another, keeps
  // the HOMFLY polynomial. Counts both.
  void expect_glue_0_2_kept(const std::string& name, const std::string& after) {
    put(name, Polygon::kCatalogue);
    const std::string before = homfly();
    par::verbose = 1;  // glue refuses in silence otherwise
    const bool glued = made("glue 0 2", name);
    par::verbose = 0;
    if (!glued) {
      ++refused_;
      return;
    }
    ++kept_;
    if (!after.empty()) execute_command_line(after);
    EXPECT_EQ(compute_point_distance(bead_positions[0], bead_positions[2]), 0.0) << name;
    const std::vector<Vec3> knot = beads_of_component_but(0, {1, 2});
    clear_store();
    construct_component(knot);
    EXPECT_EQ(homfly(), before) << name;
  }
  int kept_ = 0, refused_ = 0;
};

std::string label(const std::string& name, Polygon p, const std::string& command) {
  return name + " (" + polygon_name(p) + "): " + command;
}

TEST_F(KnotTypeKeeping, SafeManglingKeepsTheKnotWhateverTheSeed) {
  for (const char* name : {"3_1", "8_5", "9_3", "10_18", "10_115", "10_152"})
    for (int seed : {2, 9}) {
      put(name, Polygon::kCutAndScaled);
      execute_command_line("seed " + std::to_string(seed));
      expect_kept("mangle 300 180 0 0 1", label(name, Polygon::kCutAndScaled, "mangle, seed " + std::to_string(seed)));
    }
  EXPECT_EQ(refused_, 0);
}

TEST_F(KnotTypeKeeping, BezierRefinementKeepsTheKnotOrIsRefused) {
  for (const char* name : {"3_1", "9_3", "9_18", "10_35", "10_100"})
    for (Polygon p : {Polygon::kStick, Polygon::kCutAndScaled, Polygon::kCatalogue}) {
      put(name, p);
      expect_kept("refine", label(name, p, "refine"));
    }
  // The minimal sticks' corners cut across their strands; most of the others refine.
  EXPECT_GT(refused_, 4);
  EXPECT_GT(kept_, 6);
}

TEST_F(KnotTypeKeeping, RadialMapKeepsTheKnotOrIsRefused) {
  for (const char* name : {"10_18", "10_23", "10_152", "9_2", "9_18", "10_24", "10_68", "10_83"})
    for (Polygon p : {Polygon::kCutAndScaled, Polygon::kCatalogue}) {
      put(name, p);
      expect_kept("trform radcyl 2 1", label(name, p, "trform radcyl 2 1"));
    }
  EXPECT_GT(kept_, 12);
}

// A polynomial in t as `alex` prints it, "[c0, c1, ...]", with its leading and trailing zeros
// and its sign taken off.
std::vector<long long> alexander() {
  const std::string text = capture_command_output("alex");
  std::vector<long long> p;
  for (std::size_t at = text.find('['); at != std::string::npos && at + 1 < text.size(); at = text.find(',', at + 1))
    p.push_back(std::strtoll(text.c_str() + at + 1, nullptr, 10));
  while (!p.empty() && p.back() == 0) p.pop_back();
  while (!p.empty() && p.front() == 0) p.erase(p.begin());
  if (!p.empty() && p.front() < 0)
    for (long long& c : p) c = -c;
  return p;
}

// The Alexander polynomial of a cable with the companion's given: the companion's in t^2 times
// 1 - t + t^2 - ... + t^(q-1) for an odd q.
bool is_two_strand_cable_of(const std::vector<long long>& cable, const std::vector<long long>& companion) {
  if (companion.empty()) return false;
  const std::size_t d = 2 * (companion.size() - 1);
  if (cable.size() <= d || (cable.size() - d) % 2 != 1) return false;
  const std::size_t q = cable.size() - d;
  std::vector<long long> want(cable.size(), 0);
  for (std::size_t i = 0; i < companion.size(); ++i)
    for (std::size_t k = 0; k < q; ++k) want[2 * i + k] += companion[i] * (k % 2 ? -1 : 1);
  return want == cable;
}

TEST_F(KnotTypeKeeping, SatellitesShowTheirCompanionOrAreRefused) {
  struct Knot {
    const char* name;
    Polygon polygon;
    bool relax;
  };
  // Relaxed knots thin and thick for the tube of the default radius, and some whose tube's core
  // is another knot.
  const Knot knots[] = {{"3_1", Polygon::kCutAndScaled, true},   {"4_1", Polygon::kCutAndScaled, true},
                        {"10_1", Polygon::kCutAndScaled, true},  {"9_3", Polygon::kCutAndScaled, true},
                        {"9_7", Polygon::kCatalogue, false},     {"10_2", Polygon::kCatalogue, false},
                        {"10_56", Polygon::kCatalogue, false},   {"9_18", Polygon::kCatalogue, false}};
  int doubles = 0, cables = 0;
  for (const Knot& k : knots) {
    put(k.name, k.polygon);
    if (k.relax) execute_command_line("go 200");
    execute_command_line("save |knot");
    const std::string knot = homfly();
    const std::vector<long long> companion = alexander();
    if (made("double", label(k.name, k.polygon, "double"))) {
      ++doubles;
      ASSERT_EQ(component_count, 2) << k.name;
      execute_command_line("save |double");
      for (int c : {0, 1}) {
        execute_command_line("load |double");
        execute_command_line("keep " + std::to_string(c));
        EXPECT_EQ(homfly(), knot) << label(k.name, k.polygon, "double, strand " + std::to_string(c));
      }
    }
    execute_command_line("load |knot");
    if (made("cable", label(k.name, k.polygon, "cable"))) {
      ++cables;
      EXPECT_TRUE(is_two_strand_cable_of(alexander(), companion)) << label(k.name, k.polygon, "cable");
    }
  }
  EXPECT_GT(doubles, 4);
  EXPECT_GT(cables, 4);
}

// Whether the crossings of the z shadow alternate over and under along every closed component.
bool alternates() {
  find_crossings();
  const CrossingDiagram& d = current_diagram;
  bool ok = true;
  for (int c = 0; c < component_count; ++c) {
    std::vector<bool> over;
    for (int b = component_table[c].first; b <= last_edge_of_component(c); ++b)
      for (int r = d.segment_first_crossing[b]; r >= 0; r = d.next_on_segment(r, b))
        over.push_back(d.crossing_list[r].over_segment == b);
    for (std::size_t k = 0; k < over.size(); ++k) ok = ok && over[k] != over[(k + 1) % over.size()];
  }
  free_crossing_list();
  return ok;
}

TEST_F(KnotTypeKeeping, AlternateGivesAnEmbeddedLinkWhoseDiagramAlternates) {
  for (const char* name : {"3_1", "8_5", "10_15", "10_115", "10_100"})
    for (Polygon p : {Polygon::kStick, Polygon::kCatalogue}) {
      put(name, p);
      const std::string what = label(name, p, "alternate");
      bool generic = false;
      const std::size_t crossings = shadow_crossings(&generic).size();
      ASSERT_TRUE(generic) << what;
      ASSERT_TRUE(made("alternate", what));
      EXPECT_GT(min_cylinder_distance(), 1e-9) << what;
      EXPECT_EQ(count_crossings(), static_cast<int>(crossings)) << what;
      EXPECT_TRUE(alternates()) << what;
    }
  // The program's own torus knots, whose shadows meet at beads by their symmetry: read turned a
  // little, the standard picture's crossings alternate, and the knot is the torus knot of that
  // picture, of one hand or the other.
  const struct {
    const char* command;
    int q;
  } torus_knots[] = {{"torus 2 3", 3}, {"torus 2 5", 5}, {"torus -2 3", 3}};
  for (const auto& k : torus_knots) {
    execute_command_line(k.command);
    bool generic = true;
    shadow_crossings(&generic);
    ASSERT_FALSE(generic) << k.command;
    ASSERT_TRUE(made("alternate", k.command));
    EXPECT_GT(min_cylinder_distance(), 1e-9) << k.command;
    EXPECT_EQ(count_crossings(), k.q) << k.command;
    EXPECT_TRUE(alternates()) << k.command;
    EXPECT_NE(laurent::torus_polynomial_hand(laurent::parse(homfly(), 'v', 'z'), 2, k.q), 0) << k.command;
  }
}

// `glue 0 2` on catalogue knots: bead 2 is brought onto bead 0 (or bead 0 onto bead 2) only
// where no edge passes through another, or the glue is refused with the link as it was.
// Unchecked, bead 2 passed a strand on 9_18, 10_2 (which became 5_1), 10_22, 10_27, 10_38, 10_66
// and 10_112; on 10_27 bead 0 can go to bead 2 instead.
TEST_F(KnotTypeKeeping, GlueKeepsTheKnotOrIsRefused) {
  for (const char* name : {"3_1", "8_5", "9_18", "10_2", "10_27", "10_112"}) expect_glue_0_2_kept(name, "");
  EXPECT_GE(refused_, 2);
  EXPECT_GE(kept_, 3);
}

// `glue 0 2` and `go 200` on every knot of the catalogue: the glued beads move as one, and only
// where the safe-move test lets every edge at them go, as every other bead does; so beads 0 and
// 2 still stand at one place after the run and the knot keeps its HOMFLY polynomial. Before, the
// glued beads and the beads next to them moved with no test, drifted some 0.004 apart and let
// strands through the loop: 9_2 became the unknot, 10_68 7_7, 10_76 8_5, and 10_47 and 10_58
// other knots.
TEST_F(KnotTypeKeeping, GluedBeadsRelaxTogetherAndKeepTheKnot) {
  for (const auto& row : read_knot_table())
    if (row.at("name") != "0_1") expect_glue_0_2_kept(row.at("name"), "go 200");
  EXPECT_GE(kept_, 200);
}

// A polygon dented below the x axis, beads 0 (0, 0) to 3 (3, 0) round a square above it, 4
// the dent's tip (1.5, -1) and 5 a bead of its way back, and a ring in the plane x = 1.5 that
// passes the plane z = 0 at (1.5, -0.5), inside the dent, or at y_in = 4 and clear of it; it
// comes back up at y = -3. The polygon's component is closed, or open and ending at bead 4.
void dented_polygon_and_ring(bool closed, double y_in) {
  clear_store();
  std::vector<Vec3> dented{{0, 0, 0}, {0, 3, 0}, {3, 3, 0}, {3, 0, 0}, {1.5, -1, 0}};
  if (closed) dented.push_back(Vec3{0.3, -0.6, 0});
  construct_component(dented, closed);
  construct_component({{1.5, y_in, -1}, {1.5, y_in, 1}, {1.5, -3, 1}, {1.5, -3, -1}});
}

// The HOMFLY polynomial of the link with the polygon drawn without the beads named (closed).
std::string homfly_without(std::initializer_list<int> left_out) {
  const std::vector<Vec3> polygon = beads_of_component_but(0, left_out);
  const std::vector<Vec3> ring = beads_of_component_but(1, {});
  clear_store();
  construct_component(polygon);
  construct_component(ring);
  return capture_command_output("homfly");
}

// `glue auto` on the open polygon (its ends 0 and 4 1.8 apart) and `glue fixclusters` on the
// closed one with beads 0 and 4 in a cluster at two places (as a file may hold them) bring the
// two beads together only along a way on which no edge passes through another, or are refused
// with the link as it was; the glued link is the polygon closed straight across, without bead
// 4 (and 5). With the ring through the dent, bead 4 cannot go to bead 0 without unlinking the
// ring: `glue auto` brings bead 0 to bead 4 instead, and `glue fixclusters`, which brings each
// member to its cluster's first, is refused. Before, both moved bead 4 with no test.
TEST_F(KnotTypeKeeping, GlueAutoAndFixclustersKeepTheLinkOrAreRefused) {
  const struct {
    bool fix;
    double y_in;
    bool glued;
  } cases[] = {{false, -0.5, true}, {false, 4.0, true}, {true, -0.5, false}, {true, 4.0, true}};
  for (const auto& c : cases) {
    const std::string command = c.fix ? "glue fixclusters" : "glue auto 2";
    const std::string what = command + ", ring at y = " + std::to_string(c.y_in);
    dented_polygon_and_ring(c.fix, c.y_in);
    const std::string before = homfly_without({});
    dented_polygon_and_ring(c.fix, c.y_in);
    if (c.fix) {
      ASSERT_TRUE(allocate_cluster_array());
      bead_clusters[0] = bead_clusters[4] = 1;
      for (int b : {1, 3, 5}) bead_clusters[b] = -1;
      cluster_count = 1;
    }
    const std::uint64_t digest = positions_digest();
    par::verbose = 1;
    execute_command_line(command);
    par::verbose = 0;
    drop_clusters();
    if (!c.glued) {
      EXPECT_EQ(positions_digest(), digest) << what;
      continue;
    }
    ASSERT_EQ(compute_point_distance(bead_positions[0], bead_positions[4]), 0.0) << what;
    EXPECT_EQ(c.fix ? homfly_without({4, 5}) : homfly_without({4}), before) << what;
  }
}

// `torus P Q [N]` builds the torus knot it is named for, of the hand its signs give, or is
// refused with the link as it was: the polygon's HOMFLY polynomial against the closed form.
// Without N, 80 beads cut across the torus for these and made T(2, 39), T(2, 19), T(3, 20) and
// the unknot; an odd count from 53 carries T(2, 41) as a star polygon, an even one below 82
// does not; 54 beads make another knot of T(11, 2) (55 and 56 do not).
TEST_F(KnotTypeKeeping, TorusBuildsTheTorusKnotItIsNamedForOrRefuses) {
  const struct {
    const char* command;
    int p, q;
    bool built;
  } cases[] = {{"torus 2 41", 2, 41, true},     {"torus 2 61", 2, 61, true},     {"torus 3 100", 3, 100, true},
               {"torus 2 81", 2, 81, true},     {"torus 2 401", 2, 401, true},   {"torus 2 401 0", 2, 401, true},
               {"torus -2 41", -2, 41, true},   {"torus 2 -61", 2, -61, true},   {"torus 2 41 53", 2, 41, true},
               {"torus 2 41 81", 2, 41, true},  {"torus 2 41 80", 2, 41, false}, {"torus 2 41 54", 2, 41, false},
               {"torus 11 2 54", 11, 2, false}, {"torus 11 2 55", 11, 2, true},  {"torus 3 40 80", 3, 40, false},
               {"torus 2 3 5", 2, 3, false}};
  // The hand of `torus 2 3` against the closed form; the mirror has the other.
  execute_command_line("torus 2 3");
  const int hand = laurent::torus_polynomial_hand(laurent::parse(homfly(), 'v', 'z'), 2, 3);
  ASSERT_NE(hand, 0);
  for (const auto& c : cases) {
    execute_command_line("torus 2 5 0");
    EXPECT_EQ(made(c.command, c.command), c.built) << c.command;
    if (!c.built) continue;
    const std::string answer = homfly();
    const int p = std::abs(c.p), q = std::abs(c.q), sign = (c.p > 0) == (c.q > 0) ? 1 : -1;
    EXPECT_EQ(laurent::torus_polynomial_hand(laurent::parse(answer, 'v', 'z'), p, q), sign * hand)
        << c.command << ": " << answer.substr(0, 120);
  }
}

// The Alexander polynomial of the (p, q) torus knot: (t^pq - 1)(t - 1) / ((t^p - 1)(t^q - 1)).
std::vector<long long> torus_alexander(int p, int q) {
  std::vector<long long> top(static_cast<std::size_t>(p * q + 2), 0);
  top[0] = 1;  // (t^pq - 1)(t - 1) = t^(pq+1) - t^pq - t + 1
  top[1] = -1;
  top[static_cast<std::size_t>(p * q)] = -1;
  top[static_cast<std::size_t>(p * q + 1)] = 1;
  for (int d : {p, q}) {  // divided by t^d - 1: top(t) = (t^d - 1) r(t), from the bottom up
    std::vector<long long> r(top.size() - static_cast<std::size_t>(d), 0);
    for (std::size_t k = 0; k < r.size(); ++k) {
      r[k] = -top[k];
      top[k + static_cast<std::size_t>(d)] -= r[k];
    }
    top = r;
  }
  return top;
}

// The torus knots of the program with few beads, where its symmetric polygon puts edges all
// but upright in the picture and crossings close to beads: every `torus P Q N` that is built
// reads as T(P, Q), in HOMFLY polynomial and Alexander polynomial alike, at every bead count
// (or the invariant is refused, saying why). Before, a crossing on an edge whose x barely
// changes along it was placed far along it, the crossings of that edge came in another order,
// and T(5, 2) at 21 beads had HOMFLY polynomial 0, T(9, 2) at 41 and T(5, 4) at 23 too, and
// T(11, 2) at 61 read as another knot. (The longer knots' smaller bead counts make diagrams of
// hundreds of crossings, slow to refuse.)
TEST_F(KnotTypeKeeping, TorusKnotsOfFewBeadsReadAsTheirClosedForms) {
  execute_command_line("torus 2 3");
  const int hand = laurent::torus_polynomial_hand(laurent::parse(homfly(), 'v', 'z'), 2, 3);
  ASSERT_NE(hand, 0);
  const struct {
    int p, q, fewest, most;
  } types[] = {{2, 3, 6, 64}, {3, 2, 6, 64}, {2, 5, 6, 64}, {5, 2, 6, 64}, {3, 4, 6, 64},
               {4, 3, 6, 64}, {2, 7, 6, 64}, {7, 2, 6, 64}, {5, 4, 6, 64}, {3, 5, 6, 64},
               {5, 3, 6, 64}, {9, 2, 41, 41}, {11, 2, 61, 61}};
  int built = 0, refused = 0;
  for (const auto& t : types) {
    const std::vector<long long> alexander_form = torus_alexander(t.p, t.q);
    for (int beads = t.fewest; beads <= t.most; ++beads) {
      const std::string command = format_text("torus %d %d %d", t.p, t.q, beads);
      if (!made(command, command)) continue;
      ++built;
      long long complaints = complaint_count;
      const std::string answer = homfly();
      if (complaint_count != complaints) {
        ++refused;
      } else {
        EXPECT_EQ(laurent::torus_polynomial_hand(laurent::parse(answer, 'v', 'z'), t.p, t.q), hand)
            << command << ": " << answer.substr(0, 120);
      }
      // The Alexander polynomial, which costs more, of the knots of fewest beads but diagrams
      // of a hundred crossings.
      if (beads > 31 || count_crossings() > 60) continue;
      complaints = complaint_count;
      const std::vector<long long> alexander_answer = alexander();
      if (complaint_count != complaints) {
        ++refused;
      } else {
        EXPECT_EQ(alexander_answer, alexander_form) << command;
      }
    }
  }
  EXPECT_GT(built, 500);
  EXPECT_LT(refused, 10);
}
}  // namespace
