// The Celtic knot as a real link: each traced path becomes a closed component with a bead at
// every path point and one at every midpoint, the crossing midpoints lifted along the cell
// normals so the link keeps the traced over/under pattern in 3-D.
#include "command/line_executor.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "workspace/celtic/celtic.h"

int celtic_smallest_allowed = 0, celtic_no_nugatories = 0;
int celtic_after_copy = 3;

namespace {
constexpr double kCrossingLift = 0.3;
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
  delete_component(0, "all", 1);
  int crossings = 0;
  std::vector<Vec3> beads;
  for (const CelticPath& path : celtic_paths) {
    beads.clear();
    for (std::uint32_t i = 0; i < path.count; ++i) {
      const CelticPathPoint& p = celtic_points[path.first + i];
      const CelticPathPoint& q = celtic_points[path.first + (i + 1) % path.count];
      beads.push_back(p.position);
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
      beads.push_back(m);
      if (p.sign == 1) ++crossings;
    }
    if (!append_new_component(beads.data(), static_cast<int>(beads.size()), 1)) return;
  }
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
