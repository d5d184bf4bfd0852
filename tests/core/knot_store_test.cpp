/*
 * Checks the knot store, the global tables that hold a link as beads and component records,
 * through the calls the rest of the program uses on it. The tests build small links by hand, run
 * one store operation and compare counts, links and moved data with values worked out beforehand.
 * Since the tables outlive a test, the fixture empties them before each one, and a shared check of
 * the layout follows most operations that move beads. Refused requests are measured as a
 * difference in complaint_count, so complaints from earlier tests do not matter.
 */
#include "core/knot_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../fresh_state.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
using EdgePair = std::tuple<int, int, int, int>;

class KnotStore : public ::testing::Test {
 protected:
  // Room for 200 beads and 20 components is made first and the link of the previous test dropped
  // afterwards. Deleting everything keeps the radius and colour in the records, so a test that
  // reads one of these has to set it first.
  void SetUp() override {
    initialize_parameters();
    allocate_beads(200, 1);
    allocate_components(20, 1);
    delete_component(0, "all", 1);
    // knot_changed takes the iteration number from here, so a leftover value would show up in
    // par::iteration at the first component added.
    loaded_iteration = 0;
  }

  // Appends a component of n beads, bead k at (offset + k, k * k, 0), by the construction
  // protocol: beads at bead_count, the record, the links, the notice.
  static int add_component(int n, bool closed, double offset = 0.0) {
    // The new component takes the first free record and the beads from bead_count on; last is
    // inclusive. With 4 beads stored, n = 3 gives first = 4 and last = 6. There is no check of
    // capacity here, so a test must stay within the room made in SetUp, and n must be at least 1
    // or last falls below first.
    const int c = component_count;
    ComponentRecord& r = component_table[c];
    r.first = bead_count;
    r.last = bead_count + n - 1;
    r.closed = closed ? 1 : 0;
    for (int k = 0; k < n; ++k) bead_positions[bead_count + k] = Vec3{offset + k, double(k * k), 0.0};
    bead_count += n;
    ++component_count;
    // The record and both counts are complete before the links are made and the change is
    // announced, so whatever reacts to knot_changed finds the new component already in the store.
    link_component(c);
    knot_changed();
    return c;
  }

  // The store's invariants: contiguous components from bead 0, ring links within each.
  static void expect_invariants() {
    // Each component must begin one past the end of the one before it. A failed ASSERT leaves just
    // this helper; the calling test goes on.
    int expected_first = 0;
    for (int c = 0; c < component_count; ++c) {
      const ComponentRecord& r = component_table[c];
      ASSERT_EQ(r.first, expected_first) << "component " << c;
      ASSERT_GE(r.last, r.first) << "component " << c;
      for (int i = r.first; i <= r.last; ++i) {
        // The links form a ring in open components too: the last bead points back to the first.
        // Whether that closing step is a real edge is told by the record's closed field alone, so
        // code that follows bead_next must look there as well.
        EXPECT_EQ(bead_next[i], i == r.last ? r.first : i + 1) << "bead " << i;
        EXPECT_EQ(bead_prev[i], i == r.first ? r.last : i - 1) << "bead " << i;
      }
      expected_first = r.last + 1;
    }
    // The beads of the components must add up to bead_count exactly; an empty table therefore
    // demands a count of 0.
    EXPECT_EQ(expected_first, bead_count);
  }

  // An edge is named by its starting bead i and runs from i to bead_next[i]; the second number is
  // its component.
  static std::vector<std::pair<int, int>> edges() {
    std::vector<std::pair<int, int>> out;
    for_each_edge([&](int i, int c) { out.emplace_back(i, c); });
    return out;
  }
};

TEST_F(KnotStore, RingLinksCloseOpenAndClosedComponentsAndCountTheirEdges) {
  struct Shape {
    int beads;
    bool closed;
    int edges;
  };
  // A closed component has as many edges as beads, an open one has one fewer. At the small end, a
  // closed single bead has one edge from itself to itself and an open one has none. The position
  // in this array is also the component's index, which the count below relies on.
  const Shape shapes[] = {{1, true, 1}, {1, false, 0}, {2, false, 1}, {2, true, 2}, {5, false, 4}, {5, true, 5}};
  for (const Shape& s : shapes) add_component(s.beads, s.closed);
  expect_invariants();
  // A one-bead component is its own neighbour both ways.
  EXPECT_EQ(bead_next[0], 0);
  EXPECT_EQ(bead_prev[0], 0);
  EXPECT_EQ(bead_next[1], 1);
  std::vector<int> per_component(component_count, 0);
  std::vector<std::pair<int, int>> seen = edges();
  for (auto [i, c] : seen) ++per_component[c];
  for (int c = 0; c < component_count; ++c) EXPECT_EQ(per_component[c], shapes[c].edges) << "component " << c;
  // Sorted pairs mean that the edges come in rising bead order.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  for_each_edge_with_ends([](int i, int c, int j, int d) {
    EXPECT_EQ(j, bead_next[i]);
    EXPECT_EQ(c, d);
  });
}

// The six components have 6, 4, 4, 3, 3 and 1 edges, 21 in all and so 210 pairs. Neighbouring
// edges account for 6 + 3 + 4 + 2 + 3 + 0 = 18 of them, which leaves 192 pairs to be visited. The
// closed triangle gives no pair of its own, as its three edges all touch one another.
TEST_F(KnotStore, NonadjacentPairsAreExactlyTheEdgePairsSharingNoBead) {
  add_component(6, true);
  add_component(5, false);
  add_component(4, true);
  add_component(4, false);
  add_component(3, true);
  add_component(1, true);
  // Brute force over all edges, each edge as its two beads.
  struct Edge {
    int i, c, a, b;
  };
  std::vector<Edge> all;
  for_each_edge([&](int i, int c) { all.push_back({i, c, i, bead_next[i]}); });
  // A multiset ignores the order of the visits but notices a pair visited twice. The earlier edge
  // comes first in each expected tuple, so a pair reported the other way round would fail too.
  std::multiset<EdgePair> expected;
  for (std::size_t p = 0; p < all.size(); ++p)
    for (std::size_t q = p + 1; q < all.size(); ++q) {
      const Edge &e = all[p], &f = all[q];
      // Comparing both ends of both edges also covers the closing edge of a ring and the one-bead
      // ring, where a and b are the same bead.
      if (e.a == f.a || e.a == f.b || e.b == f.a || e.b == f.b) continue;
      expected.insert({e.i, e.c, f.i, f.c});
    }
  std::multiset<EdgePair> visited;
  for_each_nonadjacent_edge_pair([&](int i, int a, int j, int b) { visited.insert({i, a, j, b}); });
  EXPECT_EQ(visited, expected);
}

// The components end up with 3, 2 and 1 edges, on beads 0..2, 3..5 and 6..7. The collector only
// appends, so the list is cleared between the iterators.
TEST_F(KnotStore, PairIteratorsBetweenComponents) {
  std::vector<EdgePair> pairs;
  auto collect = [&](int i, int a, int j, int b) { pairs.emplace_back(i, a, j, b); };
  add_component(3, true);
  for_each_edge_pair_with_last_component(collect);
  EXPECT_TRUE(pairs.empty()) << "one component has no pairs with the last";

  add_component(3, false, 100.0);  // far away from the first
  add_component(2, false, 1.0);    // overlaps the first
  pairs.clear();
  for_each_edge_pair_between_components(collect);
  // The products of the edge counts give 6 + 3 + 2 = 11 pairs, each with the lower component
  // first.
  EXPECT_EQ(pairs.size(), 3u * 2 + 3u * 1 + 2u * 1);
  for (auto [i, a, j, b] : pairs) EXPECT_LT(a, b);

  pairs.clear();
  for_each_edge_pair_with_last_component(collect);
  ASSERT_EQ(pairs.size(), 1u * 3 + 1u * 2);
  // Here the last component's edge leads the tuple, the reverse of the iterator above. Its one
  // edge starts at bead 6 and meets the edges 0, 1, 2 and then 3, 4; bead 5 is an open end and
  // starts none.
  EXPECT_EQ(pairs.front(), EdgePair(6, 2, 0, 0));
  EXPECT_EQ(pairs.back(), EdgePair(6, 2, 4, 1));

  pairs.clear();
  // Component 2 has x from 1 to 2 and y from 0 to 1, within the reach of component 0 (x 0 to 2, y
  // 0 to 4). Component 1 starts at x = 100 and meets neither.
  for_each_edge_pair_of_overlapping_components(collect);
  EXPECT_EQ(pairs.size(), 3u * 1) << "only components 0 and 2 overlap";
  for (auto [i, a, j, b] : pairs) {
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
  }
}

TEST_F(KnotStore, LookupsOfBeadsAndComponents) {
  // A bead that belongs to no component also gives 0, so the answer cannot be told from component
  // 0; a caller has to know that the bead exists.
  EXPECT_EQ(component_of_bead(0), 0) << "empty store";
  EXPECT_TRUE(all_components_closed()) << "no components";
  EXPECT_FALSE(is_open_end(0));
  add_component(4, true);   // 0..3
  add_component(3, false);  // 4..6
  add_component(3, true);   // 7..9
  add_component(6, false);  // 10..15
  EXPECT_EQ(component_of_bead(5), 1);
  EXPECT_EQ(component_of_bead(15), 3);
  EXPECT_EQ(component_of_bead(16), 0) << "past the last bead";
  EXPECT_TRUE(is_open_end(4));
  EXPECT_TRUE(is_open_end(6));
  EXPECT_FALSE(is_open_end(5));
  EXPECT_FALSE(is_open_end(0)) << "ends of closed components are no open ends";
  EXPECT_FALSE(all_components_closed());

  // With four components the words for the last give 3 and "ntlast" gives 2. Any other word hands
  // back the number passed in, and that number is not checked against the count: 7 comes back
  // although no component 7 exists.
  EXPECT_EQ(resolve_last_component("last", 7), 3);
  EXPECT_EQ(resolve_last_component("l", 7), 3);
  EXPECT_EQ(resolve_last_component("ntlast", 7), 2);
  EXPECT_EQ(resolve_last_component("lastx", 7), 7);
  EXPECT_EQ(resolve_last_component("", 7), 7);
}

TEST_F(KnotStore, BeadDesignators) {
  add_component(4, true);
  add_component(3, false);
  add_component(3, true);
  add_component(6, false);  // beads 10..15
  struct Case {
    const char* word;
    bool ok;
    int bead;
  };
  // A letter f, l or m in either case, followed by a component number, names its first, last or
  // middle bead; the middle of 10..15 is (10 + 15) / 2, rounded down to 12. There are three
  // outcomes: a bead is found; the word has another form, which is success with the bead
  // untouched; or the component does not exist, which is a failure with one complaint. The preset
  // -7 shows when nothing was written.
  const Case cases[] = {{"m3", true, 12}, {"M3", true, 12}, {"F3", true, 10}, {"l1", true, 6},
                        {"f0", true, 0},  {"x3", true, -7}, {"Lx", true, -7}, {"L", true, -7},
                        {"17", true, -7}, {"L4", false, -7}, {"m99999999999", false, -7}};
  for (const Case& c : cases) {
    int bead = -7;
    const long long complaints = complaint_count;
    EXPECT_EQ(parse_bead_designator(&bead, c.word), c.ok) << c.word;
    EXPECT_EQ(bead, c.bead) << c.word;
    EXPECT_EQ(complaint_count - complaints, c.ok ? 0 : 1) << c.word;
  }
}

TEST_F(KnotStore, BeadRangesWalkForwardBackwardAndSingle) {
  add_component(2, false);
  add_component(4, true);  // beads 2..5, x = 0..3
  // Collects the x values of the beads walked. A refused range gives the single value -1, which no
  // bead of these components has.
  auto walk = [](int c, int from, int to) {
    std::vector<double> xs;
    if (!begin_bead_range(c, from, to)) return std::vector<double>{-1};
    Vec3 p;
    while (next_bead_in_range(&p)) xs.push_back(p.x);
    return xs;
  };
  // Positions count from 1, and negative ones from the end, with -1 the last bead. The walk runs
  // backward when the start lies after the end: of four beads, -2 is position 3, so -2 to 2 visits
  // positions 3 and 2, at x = 2 and 1.
  EXPECT_EQ(walk(1, 1, -1), (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(walk(1, -1, 1), (std::vector<double>{3, 2, 1, 0}));
  EXPECT_EQ(walk(1, 2, 2), (std::vector<double>{1}));
  EXPECT_EQ(walk(1, -2, 2), (std::vector<double>{2, 1}));
  const long long complaints = complaint_count;
  // Position 0, positions beyond the four beads on either side and a component that does not exist
  // are each refused with one complaint.
  EXPECT_EQ(walk(1, 0, 2), (std::vector<double>{-1}));
  EXPECT_EQ(walk(1, 1, 5), (std::vector<double>{-1}));
  EXPECT_EQ(walk(1, -5, 1), (std::vector<double>{-1}));
  EXPECT_EQ(walk(2, 1, 1), (std::vector<double>{-1}));
  EXPECT_EQ(complaint_count - complaints, 4);
  // A refused range leaves nothing armed, not the previous walk.
  ASSERT_TRUE(begin_bead_range(1, 1, -1));
  EXPECT_FALSE(begin_bead_range(1, 0, 1));
  Vec3 p;
  EXPECT_FALSE(next_bead_in_range(&p));
}

TEST_F(KnotStore, GrowthParksTheLinkAndAllocateBringsItBack) {
  add_component(5, true);
  add_component(3, false, 10.0);
  component_table[1].radius = 0.25;
  set_component_name(component_table[1], "strand");
  bead_velocities[2] = Vec3{1, 2, 3};
  // With zvareset on, knot_changed zeroes the velocities, and the one set above could not be
  // followed through the growth.
  par::zvareset = 0;

  testing::internal::CaptureStdout();
  // A request that the present capacity already covers succeeds without touching the link or
  // printing a report.
  EXPECT_TRUE(allocate_beads(bead_capacity, 1));
  EXPECT_TRUE(allocate_beads(10, 1));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no growth, no report";
  EXPECT_EQ(bead_count, 8);

  const int target = bead_capacity + 1000;
  testing::internal::CaptureStdout();
  // Unlike a bare allocate_beads that grows, this call also brings the parked link back, so
  // nothing is pending afterwards.
  allocate_storage("", target, 0, 1);  // allocate N
  const std::string report = testing::internal::GetCapturedStdout();
  EXPECT_NE(report.find("freeing bead memory\n"), std::string::npos);
  EXPECT_NE(report.find(format_text("got memory for %d beads: ", target)), std::string::npos);
  EXPECT_EQ(bead_capacity, target);
  EXPECT_EQ(alloc_reload_pending, 0);
  ASSERT_EQ(component_count, 2);
  ASSERT_EQ(bead_count, 8);
  expect_invariants();
  // Bead 6 is the second bead of the second component, which starts at bead 5 with x = 10.
  EXPECT_EQ(bead_positions[6].x, 11.0);
  EXPECT_EQ(bead_velocities[2].z, 3.0);
  EXPECT_EQ(component_table[1].radius, 0.25);
  EXPECT_EQ(record_text(component_table[1].name), "strand");
  EXPECT_EQ(par::nbeads, 8);
  EXPECT_EQ(bead_positions.size(), static_cast<std::size_t>(target) + 5) << "spare bead and margin";

  // A bare growth leaves the store empty with the link parked, ready to be recalled.
  allocate_beads(bead_capacity + 10, 1);
  EXPECT_EQ(component_count, 0);
  EXPECT_EQ(bead_count, 0);
  EXPECT_EQ(alloc_reload_pending, 1);
  EXPECT_TRUE(recall_parked_knot());
  EXPECT_EQ(component_count, 2);
  expect_invariants();
  EXPECT_FALSE(recall_parked_knot()) << "nothing parked any more";
}

TEST_F(KnotStore, RefusedGrowthLeavesTheStoreAsItWas) {
  add_component(4, true);
  const int capacity = bead_capacity, records = component_capacity;
  // The address is kept to show that a refusal comes before the old memory is given up: had the
  // array been freed and made anew, the equal counts alone would not tell.
  Vec3* positions = bead_positions;
  const long long complaints = complaint_count;
  EXPECT_FALSE(allocate_beads(INT_MAX, 1));
  EXPECT_FALSE(allocate_components(INT_MAX, 1));
  EXPECT_EQ(complaint_count - complaints, 2);
  EXPECT_EQ(bead_capacity, capacity);
  EXPECT_EQ(component_capacity, records);
  EXPECT_EQ(static_cast<Vec3*>(bead_positions), positions);
  EXPECT_EQ(bead_count, 4);
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(alloc_reload_pending, 0);
  expect_invariants();
}

TEST_F(KnotStore, RecordTableGrowsWithDefaultsAndKeepsRecordsInUse) {
  add_component(3, true);
  component_table[0].colour = {1.0, 0.5, 0.0};
  const std::size_t old_size = component_table.size();
  testing::internal::CaptureStdout();
  // The capacity becomes the number asked for plus 2, and the table holds 2 records more than the
  // capacity. From a capacity of 22, asking for 25 gives 27 and a table of 29, which is 5 more
  // than the former 24. The report names the number asked for, hence the capacity less 2. The
  // request for 0 that follows changes no size.
  allocate_components(component_capacity + 3, 1);
  allocate_components(0, 1);
  const std::string report = testing::internal::GetCapturedStdout();
  ASSERT_EQ(component_table.size(), old_size + 5);
  EXPECT_EQ(static_cast<int>(component_table.size()), component_capacity + 2);
  EXPECT_NE(report.find("got memory for"), std::string::npos);
  EXPECT_NE(report.find(format_text("Current maximum number of components is %d.\n", component_capacity - 2)),
            std::string::npos);
  // Every new record, the last ones included, holds the defaults.
  for (std::size_t k = old_size; k < component_table.size(); ++k) {
    EXPECT_EQ(component_table[k].radius, 0.9);
    EXPECT_EQ(component_table[k].ncur, 3);
    EXPECT_EQ(component_table[k].nseg, 12);
    EXPECT_EQ(component_table[k].twist, 0.0);
  }
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(component_table[0].colour[1], 0.5);
  expect_invariants();
}

// Radius and colour stay in the emptied record and pass to the next component built in it, unless
// the code that builds it sets them. The name, the flags and the cluster count are cleared.
TEST_F(KnotStore, DeleteAllKeepsRadiusAndColourButNotNamesOrFlags) {
  add_component(3, true);
  component_table[0].radius = 0.3;
  component_table[0].colour = {0.0, 1.0, 0.0};
  component_table[0].flags = kComponentSelected | kComponentHidden;
  set_component_name(component_table[0], "a-very-long-component-name");
  EXPECT_EQ(record_text(component_table[0].name), "a-very-long-componen") << "20 characters at most";
  cluster_count = 3;
  delete_component(0, "all", 1);
  EXPECT_EQ(component_count, 0);
  EXPECT_EQ(bead_count, 0);
  EXPECT_EQ(cluster_count, 0);
  EXPECT_EQ(component_table[0].radius, 0.3);
  EXPECT_EQ(component_table[0].colour[1], 1.0);
  EXPECT_EQ(component_table[0].flags, 0u);
  EXPECT_EQ(record_text(component_table[0].name), "");
}

TEST_F(KnotStore, DeletingOneComponentClosesTheGap) {
  add_component(3, true);
  add_component(4, false, 10.0);
  add_component(2, true, 20.0);
  set_component_name(component_table[2], "third");
  component_table[2].radius = 0.4;
  bead_rmass[8] = 2.0;
  int undo_snapshots = 0;
  // The hook is a lambda without captures, so it reaches the local counter through a static
  // pointer.
  static int* counter = nullptr;
  counter = &undo_snapshots;
  make_undo_snapshot_hook = [] { ++*counter; };

  testing::internal::CaptureStdout();
  delete_component(7, "7", 1);  // names no component: nothing at all
  delete_component(-1, "-1", 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(component_count, 3);
  EXPECT_EQ(undo_snapshots, 0);

  // Beads 3..6 go and the later ones move down by 4: bead 7 at x = 20 becomes bead 3, and the mass
  // of bead 8 is found at bead 4. One deletion takes one undo snapshot, while the two calls above
  // that named no component took none.
  delete_component(1, "1", 1);
  EXPECT_EQ(undo_snapshots, 1);
  ASSERT_EQ(component_count, 2);
  EXPECT_EQ(bead_count, 5);
  expect_invariants();
  // The third component moved down whole: beads, masses and its own record.
  EXPECT_EQ(bead_positions[3].x, 20.0);
  EXPECT_EQ(bead_rmass[4], 2.0);
  EXPECT_EQ(record_text(component_table[1].name), "third");
  EXPECT_EQ(component_table[1].radius, 0.4);
  EXPECT_EQ(component_table[1].closed, 1);
  EXPECT_EQ(par::ncomps, 2);

  // The word "last" wins over the number 0: the two-bead component goes and the three beads of
  // component 0 stay.
  delete_component(0, "last", 1);
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 3);
  expect_invariants();

  const long long complaints = complaint_count;
  // An empty word with a final 0 is refused with a complaint and deletes nothing, although the
  // number 0 would name a component.
  delete_component(0, "", 0);
  EXPECT_EQ(complaint_count - complaints, 1);
  EXPECT_EQ(component_count, 1);
  // The counter behind the hook is a local of this test, so the hook must not outlive it.
  make_undo_snapshot_hook = nullptr;
}

TEST_F(KnotStore, KeepingAndDeletingBySelection) {
  for (int c = 0; c < 4; ++c) add_component(c + 2, c % 2 == 0, 10.0 * c);
  component_table[1].flags = kComponentSelected;
  component_table[3].flags = kComponentSelected;
  // The components have 2, 3, 4 and 5 beads at x = 0, 10, 20 and 30, and numbers 1 and 3 stay.
  // Their flags move down with their records, which is why the call with 0 then finds both
  // selected and empties the store.
  delete_selected_components(1);  // keep the selected ones
  ASSERT_EQ(component_count, 2);
  expect_invariants();
  EXPECT_EQ(bead_positions[0].x, 10.0);
  EXPECT_EQ(component_table[1].last - component_table[1].first + 1, 5);

  delete_selected_components(0);  // both are selected
  EXPECT_EQ(component_count, 0);

  for (int c = 0; c < 3; ++c) add_component(3, true, 10.0 * c);
  const long long complaints = complaint_count;
  // A component that does not exist and a second argument of 0 are both refused with one complaint
  // each, and all three components stay.
  keep_component(5, 1);
  keep_component(1, 0);
  EXPECT_EQ(complaint_count - complaints, 2);
  EXPECT_EQ(component_count, 3);
  keep_component(2, 1);
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 3);
  EXPECT_EQ(bead_positions[0].x, 20.0);
  expect_invariants();
}

TEST_F(KnotStore, KnotChangedZeroesVelocitiesOnlyWithZvaresetAndRestartsIterations) {
  add_component(3, true);
  static int hook_calls = 0;
  hook_calls = 0;
  // The hook is added after the component, so the notice sent by add_component is not counted.
  // Nothing here takes the hook out again, so its counter is static and stays valid for later
  // tests.
  add_knot_changed_hook([] { ++hook_calls; });
  bead_velocities[1] = Vec3{1, 1, 1};
  bead_forces[1] = Vec3{2, 2, 2};
  par::zvareset = 0;
  par::iteration = 55;
  par::dirty = par::locdirty = 0;
  knot_changed();
  EXPECT_EQ(bead_velocities[1].x, 1.0);
  EXPECT_EQ(par::iteration, 0);
  EXPECT_EQ(par::dirty, 1);
  EXPECT_EQ(par::locdirty, 1);
  EXPECT_EQ(hook_calls, 1);

  // The loaded iteration number is used once: the next knot_changed moves it to par::iteration and
  // clears it, and the one after that starts again from 0.
  loaded_iteration = 1234;  // a file was just loaded
  par::zvareset = 1;
  knot_changed();
  EXPECT_EQ(bead_velocities[1].x, 0.0);
  EXPECT_EQ(bead_forces[1].y, 0.0);
  EXPECT_EQ(par::iteration, 1234);
  EXPECT_EQ(loaded_iteration, 0);
  knot_changed();
  EXPECT_EQ(par::iteration, 0);
}

TEST_F(KnotStore, ClusterArrayFollowsTheCapacity) {
  add_component(4, true);
  ASSERT_TRUE(allocate_cluster_array());
  EXPECT_EQ(bead_clusters.size(), static_cast<std::size_t>(bead_capacity));
  bead_clusters[2] = 5;
  cluster_count = 1;
  // With the word "beads" the new size comes from the third argument, where the empty word took it
  // from the second.
  allocate_storage("beads", 0, bead_capacity + 7, 2);
  EXPECT_EQ(bead_clusters.size(), static_cast<std::size_t>(bead_capacity));
  EXPECT_EQ(bead_clusters[2], 5) << "the recalled link keeps its glue";
  EXPECT_EQ(cluster_count, 1);
  // Glue travels with its beads when a component before them goes.
  add_component(3, true);  // beads 4..6
  // Bead 5 is the second bead of the later component; when the four beads before it go, its value
  // moves to bead 1. Bead 5 then lies past the three remaining beads and has to read 0, or a
  // component added later would start out glued.
  bead_clusters[5] = -5;
  delete_component(0, "0", 1);
  EXPECT_EQ(bead_clusters[1], -5);
  EXPECT_EQ(bead_clusters[2], 0);
  EXPECT_EQ(bead_clusters[5], 0) << "freed beads start free";
}

// A construction from a file's data may make the link as large as the bounds allow: the store's
// margin above what is needed stops at the bound and is never refused for it.
class ConstructionRoom : public FreshState {};

TEST_F(ConstructionRoom, UntrustedGrowthReachesTheBoundsExactly) {
  par::silent = 1;  // the growths' reports
  // Room that a growth to the bounds may double.
  ASSERT_TRUE(allocate_beads(600000, 1));
  ASSERT_TRUE(allocate_components(6000, 1));
  {
    // The bounds apply while this object lives, so the enclosing block decides which requests
    // count as untrusted.
    UntrustedOrigin untrusted(UntrustedOrigin::kFileData);
    const long long complaints = complaint_count;
    EXPECT_TRUE(make_room_for_construction(static_cast<int>(kMaxUntrustedBeads), 1, 1));
    EXPECT_EQ(bead_capacity, kMaxUntrustedBeads);
    EXPECT_TRUE(make_room_for_construction(10, static_cast<int>(kMaxUntrustedComponents), 1));
    // The two records that the capacity adds to a request come on top of the bound as well.
    EXPECT_EQ(component_capacity, kMaxUntrustedComponents + 2);
    EXPECT_EQ(complaint_count, complaints);
    // One more is refused, as before.
    EXPECT_FALSE(make_room_for_construction(static_cast<int>(kMaxUntrustedBeads) + 1, 1, 1));
    EXPECT_FALSE(make_room_for_construction(10, static_cast<int>(kMaxUntrustedComponents) + 1, 1));
    EXPECT_EQ(complaint_count, complaints + 2);
  }
  // Trusted, the margin is whole.
  EXPECT_TRUE(make_room_for_construction(static_cast<int>(kMaxUntrustedBeads) + 1, 1, 1));
  // The request is one bead over the bound, and the store adds its full margin of 1022 beads to
  // it.
  EXPECT_EQ(bead_capacity, kMaxUntrustedBeads + 1 + 1022);
}

TEST(MemorySize, Texts) {
  // Units are steps of 1000, and the number of decimals shrinks as the value grows: 2.24, 56.0,
  // 224. Both are chosen before rounding, so 999999 stays in kilobytes and reads 1000, and
  // 99999999 keeps its one decimal and reads 100.0.
  EXPECT_EQ(format_memory_size(2240000), "2.24 megabytes");
  EXPECT_EQ(format_memory_size(999999), "1000 kilobytes");
  EXPECT_EQ(format_memory_size(12000), "12 kilobytes");
  EXPECT_EQ(format_memory_size(56000000), "56.0 megabytes");
  EXPECT_EQ(format_memory_size(99999999), "100.0 megabytes");
  EXPECT_EQ(format_memory_size(224000000), "224 megabytes");
}

TEST_F(KnotStore, ConstantFormReadsTheCounts) {
  register_knot_store_commands();
  add_component(4, true);
  add_component(3, false);
  struct Case {
    const char* word;
    int value;
  };
  // The store holds 4 + 3 = 7 beads in 2 components, and the ending m1 gives one less. An unknown
  // or empty name after \c still counts as an integer, with the value 0; the preset 99 shows that
  // the 0 was really written to both outputs.
  const Case cases[] = {{"\\cnb", 7}, {"\\cnbm1", 6}, {"\\cnc", 2}, {"\\cncm1", 1}, {"\\cfoo", 0}, {"\\c", 0}};
  for (const Case& c : cases) {
    std::string w = c.word;
    int iv = 99;
    double dv = 99.0;
    EXPECT_EQ(parse_word_value(w, &iv, &dv), kWordInteger) << c.word;
    EXPECT_EQ(iv, c.value) << c.word;
    EXPECT_EQ(dv, c.value) << c.word;
  }
}
}  // namespace
