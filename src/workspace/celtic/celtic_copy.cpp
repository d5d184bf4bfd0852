// The Celtic knot as a real link: each traced path becomes a closed component with a bead at
// every path point and one at every midpoint, the crossing midpoints lifted along the cell
// normals so the link keeps the traced over/under pattern in 3-D.
#include "command/line_executor.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/vectors.h"
#include "workspace/celtic/celtic.h"

int celtic_smallest_allowed = 0, celtic_no_nugatories = 0;
int celtic_after_copy = 3;

namespace {
constexpr double kCrossingLift = 0.3;
// Beads closer than this are one bead.
constexpr double kSameBead = 1e-9;
}

void copy_celtic_to_arena() {
  int steps = 0, paths = 0;
  if (!trace_celtic_knot(&steps, &paths)) return;
  if (celtic_no_nugatories && celtic_nugatory > 0) return;
  if (celtic_smallest_component < celtic_smallest_allowed) return;
  long long points = 0;
  for (const CelticPath& p : celtic_paths) points += p.count;
  // Room first: a refused capacity must leave the present link in place. A grid holds at
  // most a million cells of four points each, so the count fits.
  if (!make_room_for_construction(static_cast<int>(2 * points), paths, 1))
    return;
  // A bead where the one before it lies (a path that turns back on itself, as circular grids
  // give) would be an edge of no length: it is left out, also where the ring closes.
  auto add_bead = [](std::vector<Vec3>& beads, const Vec3& b) {
    if (beads.empty() || compute_point_distance(beads.back(), b) > kSameBead) beads.push_back(b);
  };
  int crossings = 0;
  std::vector<std::vector<Vec3>> rings;
  for (const CelticPath& path : celtic_paths) {
    std::vector<Vec3>& beads = rings.emplace_back();
    for (std::uint32_t i = 0; i < path.count; ++i) {
      const CelticPathPoint& p = celtic_points[path.first + i];
      const CelticPathPoint& q = celtic_points[path.first + (i + 1) % path.count];
      add_bead(beads, p.position);
      Vec3 m;
      average_vectors(m, p.position, q.position);
      if (p.sign != 0) {
        Vec3 n;
        add_vector(n, p.normal, q.normal);
        const double len = compute_length(n);
        if (len > 0.0) {
          mult_vector(n, n, kCrossingLift * p.sign / len);
          add_vector(m, m, n);
        }
      }
      add_bead(beads, m);
      if (p.sign == 1) ++crossings;
    }
    while (beads.size() > 1 && compute_point_distance(beads.back(), beads.front()) <= kSameBead) beads.pop_back();
    if (!check_storable_points(beads.data(), beads.size(), "celtic copy")) return;
  }
  delete_component(0, "all", 1);
  for (const std::vector<Vec3>& beads : rings)
    if (!append_new_component(beads.data(), static_cast<int>(beads.size()), 1)) return;
  link_all_components();
  if (par::verbose)
    print_message(format_text("Celtic knot copied to Skeinora arena, %d beads, %d component%s, %d crossings.\n",
                              bead_count, component_count, component_count >= 2 ? "s" : "", crossings));
  if (crossings != celtic_crossings) complain("!WARNING: crossing miscount!!");
  if (celtic_after_copy & 4) {
    execute_command_line("Drawing = false");
    execute_command_line("ago 15");
    execute_command_line("Drawing = true");
  }
  if (celtic_after_copy & 1) {
    par::sradius = 0.3;
    execute_command_line("panel update main");
  }
  if (celtic_after_copy & 2) execute_command_line("scale 2");
}
