#include "core/test_fixture_commands.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"

namespace {
void append_component(const std::vector<Vec3>& points, bool closed) {
  const int n = static_cast<int>(points.size());
  if (n < 1 || !make_room_for_construction(n, 1, 0)) return;
  for (int k = 0; k < n; ++k) {
    bead_positions[bead_count + k] = points[k];
    bead_velocities[bead_count + k] = Vec3{};
    bead_forces[bead_count + k] = Vec3{};
    bead_rmass[bead_count + k] = 0.0;
    if (!bead_clusters.empty()) bead_clusters[bead_count + k] = 0;
  }
  finish_new_component(n, closed ? 1 : 0);
}

// testlink ring N R [CX CY CZ] | line N [STEP] | torus P Q N [R r] | closed|open X Y Z ...
void testlink_command(CommandArgs& a) {
  constexpr const char* kUsage =
      "testlink ring N R [CX CY CZ] | line N [STEP] | torus P Q N [R r] | closed|open X Y Z ... | report";
  const std::string& form = a.words[1];
  std::vector<Vec3> points;
  if (form != "report" && !number_arguments(a, 1, kUsage)) return;
  if (form == "ring" && a.argc >= 3) {
    const int n = a.ints[1];
    const double r = a.doubles[2];
    const Vec3 centre{a.doubles[3], a.doubles[4], a.doubles[5]};
    for (int k = 0; k < n && n < 100000; ++k) {
      const double t = 2.0 * M_PI * k / n;
      points.push_back(Vec3{centre.x + r * std::cos(t), centre.y + r * std::sin(t), centre.z});
    }
    append_component(points, true);
  } else if (form == "line" && a.argc >= 2) {
    const double step = a.argc >= 3 ? a.doubles[2] : 1.0;
    for (int k = 0; k < a.ints[1] && a.ints[1] < 100000; ++k) points.push_back(Vec3{k * step, 0.0, 0.0});
    append_component(points, false);
  } else if (form == "torus" && a.argc >= 4) {
    // The (p, q) torus link on a torus of radii R and r (default 2 and 1): p turns about the z
    // axis, q around the core; gcd(p, q) components of n / gcd beads each, shifted around the core.
    const int p = a.ints[1], q = a.ints[2], n = a.ints[3];
    const double big = a.argc >= 5 ? a.doubles[4] : 2.0, small = a.argc >= 6 ? a.doubles[5] : 1.0;
    int d = std::abs(p), e = std::abs(q);
    while (e) {
      const int t = d % e;
      d = e;
      e = t;
    }
    if (d < 1 || n < 3 * d || n >= 100000) {
      complain("!usage: testlink torus P Q N [R r]");
      return;
    }
    const int per = n / d;
    for (int k = 0; k < d; ++k) {
      points.clear();
      for (int m = 0; m < per; ++m) {
        const double t = 2.0 * M_PI * (m + 0.25) / per;  // no bead sits on a crossing
        const double theta = (p / d) * t, phi = (q / d) * t + 2.0 * M_PI * k / d;
        const double rr = big + small * std::cos(phi);
        points.push_back(Vec3{rr * std::cos(theta), rr * std::sin(theta), small * std::sin(phi)});
      }
      append_component(points, true);
    }
  } else if ((form == "closed" || form == "open") && a.argc >= 4 && (a.argc - 1) % 3 == 0) {
    for (int k = 1; k + 2 < a.argc + 1; k += 3)
      points.push_back(Vec3{a.doubles[k], a.doubles[k + 1], a.doubles[k + 2]});
    append_component(points, form == "closed");
  } else if (form == "report") {
    // One line per component: its bead range, closed or open, and its name.
    for (int c = 0; c < component_count; ++c) {
      const ComponentRecord& r = component_table[c];
      print_message(format_text("%d: %d..%d %s %s\n", c, r.first, r.last, r.closed ? "closed" : "open",
                                std::string(record_text(r.name)).c_str()));
    }
  } else {
    complain(format_text("!usage: %s", kUsage));
  }
}

// testframes mark | since: the view's frames shown since the last mark, for the tests that
// count redraws through the real main loop.
void testframes_command(CommandArgs& a) {
  static long long mark = 0;
  if (a.argc >= 1 && a.words[1] != "mark" && a.words[1] != "since") {
    unknown_option(a, 0, "testframes mark or testframes since");
    return;
  }
  if (!no_more_arguments(a, 1, "testframes mark or testframes since")) return;
  if (a.words[1] == "mark") mark = view_frames_shown;
  else print_message(format_text("frames shown since mark: %lld\n", view_frames_shown - mark));
}
}  // namespace

void register_test_fixture_commands() {
  if (!std::getenv("SKEINORA_TEST_FIXTURES")) return;
  register_command("testlink", testlink_command);
  register_command("testframes", testframes_command);
}
