#include "extras/segment_components.h"

#include <cmath>

#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"
#include "physics/force_terms.h"
#include "render/knot_scene.h"

namespace {

// Kept across "fan" calls so that a run of them shares one anchor; relative to the sphere
// centre.
Vec3 fan_axis{0, 0, 0};
Vec3 fan_anchor{0, 0, 0};

constexpr double kDegree = M_PI / 180.0;

Vec3 sum(const Vec3& a, const Vec3& b) {
  Vec3 out;
  return add_vector(out, a, b);
}

}  // namespace

void add_segment_component(const Vec3& a, const Vec3& b) {
  if (bead_count + 2 > bead_capacity || component_count + 1 > component_capacity) return;
  const int first = bead_count;
  bead_positions[first] = a;
  bead_positions[first + 1] = b;
  ComponentRecord& r = component_table[static_cast<std::size_t>(component_count)];
  r.first = first;
  r.last = first + 1;
  r.closed = 0;
  bead_count += 2;
  ++component_count;
  if (par::auto_colour)
    set_hue_increment_from_components();
  else
    colour_components_by_hue(0);
  link_all_components();
  par::dirty = 1;
}

void fan_segment_test(double angle) {
  Vec3 end;
  if (component_count == 0) {
    random_unit_vector(fan_axis);
    random_unit_vector(fan_anchor);
    fan_anchor = {fan_anchor.x * utility_sphere_radius, fan_anchor.y * utility_sphere_radius,
                  fan_anchor.z * utility_sphere_radius};
    end = sum(fan_anchor, fan_axis);
  } else {
    const double u = rand_real(-angle, angle);
    Vec3 d;
    make_perpendicular_at_angle(d, fan_axis, fan_anchor, u / 2 * kDegree);
    end = sum(d, fan_anchor);
  }
  add_segment_component(sum(end, utility_sphere_centre), sum(fan_anchor, utility_sphere_centre));
}

void cone_segment_test(double angle) {
  const Vec3 pole{0, 0, utility_sphere_radius};
  Vec3 d;
  random_cone_direction(d, angle * kDegree);
  add_segment_component(sum(sum(d, pole), utility_sphere_centre), sum(pole, utility_sphere_centre));
}

void nxings_test(int p, int q) {
  const int g = compute_gcd(p, q);
  const int a = g == 0 ? 0 : p / g;
  const int b = g == 0 ? 0 : q / g;
  // The rational tangle builder is a command of its own; without it the count still stands.
  // 0/0 is no fraction: Nxings says so, the builder has nothing to build.
  if (g != 0 && command_is_registered("tangle")) execute_command_line(format_text("tangle (%d/%d)", a, b));
  const int n = Nxings(a, b);
  print_message(format_text("%d/%d:  nxings is %d\n", a, b, n));
}
