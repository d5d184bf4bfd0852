/*
 * Turns closed polylines into extended Gauss code text. The points are copied into a link held in
 * `store`, projected along z with z kept as depth, and handed to build_crossing_diagram; two walks
 * along the components then number the crossings and write the passes. `store` is overwritten by
 * each computation, so two must not overlap. Callers may pass all polylines at once or collect
 * them point by point and then ask for the code.
 */
#include "physics/gauss_code_builder.h"

#include "core/component_commands.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "physics/crossing_engine.h"

namespace {
// The builder's own link and diagram, kept between calls so their storage is reused.
struct BuilderStore {
  std::vector<Vec3> positions;
  std::vector<std::int32_t> next;
  std::vector<ComponentRecord> components;
  CrossingDiagram diagram;
} store;

std::vector<std::vector<Vec3>> gauss_polyline_list;
std::vector<Vec3> polyline_in_progress;

void load_polylines(const std::vector<std::vector<Vec3>>& polylines) {
  store.positions.clear();
  store.next.clear();
  store.components.clear();
  for (const std::vector<Vec3>& line : polylines) {
    ComponentRecord r;
    r.first = static_cast<int>(store.positions.size());
    r.last = r.first + static_cast<int>(line.size()) - 1;  // an empty polyline has no beads
    r.closed = 1;
    for (std::size_t k = 0; k < line.size(); ++k) {
      store.positions.push_back(line[k]);
      // The last point links back to the first, which closes the component: three points loaded
      // after four earlier beads get the successors 5, 6 and 4.
      store.next.push_back(k + 1 < line.size() ? r.first + static_cast<int>(k) + 1 : r.first);
    }
    store.components.push_back(r);
  }
}

std::string gauss_code_of(const std::vector<std::vector<Vec3>>& polylines) {
  std::string out;
  compute_gauss_code(out, polylines);
  return out;
}
}  // namespace

void compute_gauss_code(std::string& out, const std::vector<std::vector<Vec3>>& polylines) {
  out.clear();
  load_polylines(polylines);
  CrossingDiagram& d = store.diagram;
  const int n = static_cast<int>(store.positions.size());
  d.projected_beads.resize(n);
  d.bead_depths.resize(n);
  // The plain z projection: depth is z.
  for (int i = 0; i < n; ++i) {
    d.projected_beads[i] = Vec3{store.positions[i].x, store.positions[i].y, 0.0};
    d.bead_depths[i] = store.positions[i].z;
  }
  DiagramSource src;
  src.positions = store.positions.data();
  src.next = store.next.data();
  src.bead_count = n;
  src.components = store.components.data();
  src.component_count = static_cast<int>(store.components.size());
  src.box_margin = 0.12;
  build_crossing_diagram(d, src);
  // Visits the passes in travel order, bead by bead and then along each segment's crossing chain.
  // A call with b = -1 announces every component after the first, even one without crossings.
  auto walk = [&](auto&& f) {
    for (int c = 0; c < src.component_count; ++c) {
      if (c > 0) f(c, -1, -1);
      const ComponentRecord& r = store.components[c];
      for (int b = r.first; b <= r.last; ++b)
        for (int k = d.segment_first_crossing[b]; k >= 0; k = d.next_on_segment(k, b)) f(c, b, k);
    }
  };
  // Zero marks a crossing without a number. Each is met on both of its strands, and the test keeps
  // the number from the first meeting.
  int next_number = 1;
  walk([&](int, int b, int k) {
    if (b >= 0 && d.crossing_list[k].visit_number == 0) d.crossing_list[k].visit_number = next_number++;
  });
  walk([&](int, int b, int k) {
    if (b < 0) {
      out += "|";
      return;
    }
    const CrossingRecord& x = d.crossing_list[k];
    // The strand being walked decides the letter: a positive crossing numbered 3 gives "a3+" on
    // its upper strand and "b3+" on its lower one.
    out += format_text("%c%d%c", x.over_segment == b ? 'a' : 'b', x.visit_number, x.sign > 0 ? '+' : '-');
  });
  d.crossing_list.clear();
}

void clear_gauss_polylines() {
  gauss_polyline_list.clear();
  polyline_in_progress.clear();
}

void add_gauss_polyline_point(double x, double y, double z) {
  polyline_in_progress.push_back(Vec3{x, y, z});
}

// Finishing without any points still appends a polyline, which takes a component's place in the
// code.
void finish_gauss_polyline() {
  gauss_polyline_list.push_back(polyline_in_progress);
  polyline_in_progress.clear();
}

// Points added since the last finish_gauss_polyline are not part of the result. The collected list
// stays, so a new set has to start with clear_gauss_polylines.
void get_gauss_code(std::string& out) {
  const std::vector<std::vector<Vec3>> copy = gauss_polyline_list;
  compute_gauss_code(out, copy);
}

void install_gauss_code_builder() { gauss_code_hook = gauss_code_of; }
