/*
 * Places the camera at each moment of a flight. The `fly` command picks a method and starts the
 * clock; the relaxation hooks lead to fly_step, which turns the elapsed time into a phase, has
 * flight_camera make an eye, a direction and an up vector from it, and loads them through the
 * stereo camera, the checked look-at or plain GL. Method, period, start time and path copy are
 * shared globals, so a method's points must be in place before its flight starts. When
 * flight_camera finds no points, fly_step ends the flight.
 */
#include "render/camera_flight.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/relaxation_step.h"
#include "render/camera.h"
#include "render/stereo_display.h"
#include "render/view_display.h"
#include "render/window_table.h"

int fly_method = 1;
int fly_lmethod = 1;
double fly_period = 10.2;
double fly_start_time = 0;
int fly_follow_component = 0;
Vec3 fly_follow_offset{0, 0, 3};
WarpingLink fly_warping_link;

namespace {
// The copy of every bead taken by `fly paths`, and where components 0, 1 and 2 lie in it.
std::vector<Vec3> fly_path_copy;
int fly_path_start[3] = {0, 0, 0};
int fly_path_length[3] = {0, 0, 0};

Vec3 lerp(const Vec3& a, const Vec3& b, double f) {
  return Vec3{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.z + f * (b.z - a.z)};
}
Vec3 sub(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 add(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 mid(const Vec3& a, const Vec3& b) { return lerp(a, b, 0.5); }
Vec3 unit(const Vec3& a) {
  const double n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return n > 0 ? Vec3{a.x / n, a.y / n, a.z / n} : a;
}

// Stands the eye on the ray from the origin through the component's centroid, one and a half
// bounding-box diagonals beyond the centroid, adds the fixed offset, and looks back at the origin.
// With centroid (2,0,0), diagonal 4 and offset (0,0,3) the eye is (8,0,3).
bool follow_camera(FlightCamera& out) {
  if (component_count <= 0) return false;
  // The clamp keeps the index valid when the link now has fewer components than when the number
  // was chosen.
  const ComponentRecord& c = component_table[static_cast<std::size_t>(std::clamp(fly_follow_component, 0, component_count - 1))];
  Vec3 sum, lo = bead_positions[c.first], hi = lo;
  for (int i = c.first; i <= c.last; ++i) {
    const Vec3& p = bead_positions[i];
    sum = add(sum, p);
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], p[k]);
      hi[k] = std::max(hi[k], p[k]);
    }
  }
  const double n = c.last - c.first + 1;
  const Vec3 centroid{sum.x / n, sum.y / n, sum.z / n};
  const Vec3 d = sub(hi, lo);
  const double size = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  const Vec3 out_dir = unit(centroid);
  out.eye = add(add(centroid, Vec3{out_dir.x * 1.5 * size, out_dir.y * 1.5 * size, out_dir.z * 1.5 * size}),
                fly_follow_offset);
  out.direction = unit(Vec3{-out.eye.x, -out.eye.y, -out.eye.z});
  out.up = Vec3{0, 0, 1};
  out.centre = add(out.eye, out.direction);
  return true;
}

// The point of path k at the phase, with the paths' own wrap-around.
Vec3 path_point(int k, double phase) {
  const int m = fly_path_length[k];
  const double u = phase * m;
  // Phase 0.995 on 100 points gives u = 99.5, so i = 99 and the result lies halfway between the
  // last point and the first, which closes the path.
  const int i = std::clamp(static_cast<int>(std::floor(u)), 0, m - 1);
  const Vec3* path = fly_path_copy.data() + fly_path_start[k];
  return lerp(path[i], path[(i + 1) % m], u - i);
}
}  // namespace

double flight_phase(double now, double start, double period) {
  double t = std::fmod(now - start, period);
  // fmod keeps the sign of the elapsed time, so a start later than now needs one period added:
  // -2.55 in a period of 10.2 becomes 7.65, phase 0.75.
  if (t < 0) t += period;
  // A tiny negative remainder plus the period can round to the period itself; the cap keeps the
  // phase below 1.
  return std::min(t / period, std::nextafter(1.0, 0.0));
}

bool flight_camera(int method, double phase, FlightCamera& out) {
  switch (method) {
    case 1: {
      const WarpingLink& w = fly_warping_link;
      if (w.n <= 0 || !w.a || !w.b) return false;
      // The factor holds u below n despite rounding, so i is at most n - 1. With 4 points, phase
      // 0.3 gives u near 1.2: the eye is a fifth of the way from midpoint 1 to midpoint 2.
      const double u = phase * w.n * 0.9999999;
      const int i = static_cast<int>(std::floor(u));
      const int j = (i + 1) % w.n;
      const double f = u - i;
      out.eye = lerp(mid(w.a[i], w.b[i]), mid(w.a[j], w.b[j]), f);
      out.up = lerp(sub(w.b[i], w.a[i]), sub(w.b[j], w.a[j]), f);
      // Blending this segment with the next lets the direction turn gradually: at f = 1 it equals
      // the one the next segment starts with.
      out.direction = lerp(sub(w.a[j], w.a[i]), sub(w.a[(j + 1) % w.n], w.a[j]), f);
      out.centre = add(out.eye, out.direction);
      return true;
    }
    case 2:
      return follow_camera(out);
    case 3: {
      for (int k = 0; k < 3; ++k)
        if (fly_path_length[k] <= 0) return false;
      out.eye = path_point(0, phase);
      out.centre = path_point(1, phase);
      // The third path holds points, not vectors: up is the offset from the point looked at.
      out.up = sub(path_point(2, phase), out.centre);
      out.direction = sub(out.centre, out.eye);
      return true;
    }
    default:
      return false;
  }
}

void fly_step() {
  if (graphics_on) make_view_current();
  par::vscale = 1.0;
  FlightCamera cam;
  if (!flight_camera(fly_method, flight_phase(seconds_since_start(), fly_start_time, fly_period), cam)) {
    // A warp flight whose warping link went away stops instead of dividing by nothing.
    fly_active = 0;
    if (fly_method == 1) complain("!Nothing installed as warping link.");
    return;
  }
  if (quad_stereo || anaglyph_on || sidebyside_stereo) {
    // Eye and view scale take the same factor, so their proportion is kept; fly_lmethod plays no
    // part in stereo.
    par::vscale = par::aastereo;
    Vec3 eye;
    mult_vector(eye, cam.eye, par::aastereo);
    set_stereo_camera(eye, cam.direction, cam.up);
    return;
  }
  if (fly_lmethod == 1) {
    if (!graphics_on) return;
    const double v[9] = {cam.eye.x, cam.eye.y, cam.eye.z, cam.centre.x, cam.centre.y, cam.centre.z,
                         cam.up.x,  cam.up.y,  cam.up.z};
    set_camera_lookat_up(9, v);
  } else if (fly_lmethod == 2) {
    if (!graphics_on) return;
    glLoadIdentity();
    gluLookAt(cam.eye.x, cam.eye.y, cam.eye.z, cam.centre.x, cam.centre.y, cam.centre.z, cam.up.x, cam.up.y, cam.up.z);
  } else {
    complain_with_int("unknown flying method `%d'", fly_lmethod);
  }
}

namespace {
// Copies the beads, so later relaxation leaves the flight paths as they were. Components 0, 1 and
// 2 become the eye, the point looked at and the up direction. This sets the method but does not
// start a flight; a plain `fly` does that.
void take_flight_paths() {
  if (component_count != 3) {
    complain("!must have 3 components in current link");
    return;
  }
  fly_path_copy.assign(bead_positions.data(), bead_positions.data() + bead_count);
  for (int k = 0; k < 3; ++k) {
    fly_path_start[k] = component_table[static_cast<std::size_t>(k)].first;
    fly_path_length[k] = component_table[static_cast<std::size_t>(k)].last - fly_path_start[k] + 1;
  }
  fly_method = 3;
}

constexpr const char* kFlyForms = "fly [PERIOD] | lmethod 1|2 | paths | follow [N] | warp";

void fly_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  if (a.argc >= 1 && a.kinds[0] == kWordText && match_option(w1, "lmethod")) {
    int method = 0;
    if (!integer_argument(a, 1, 1, 2, "a way of loading the camera", &method) || !no_more_arguments(a, 2, kFlyForms))
      return;
    fly_lmethod = method;
    return;
  }
  if (a.argc >= 1 && a.kinds[0] == kWordText && match_option(w1, "paths")) {
    if (!no_more_arguments(a, 1, kFlyForms)) return;
    take_flight_paths();
    return;
  }
  if (a.argc >= 1 && a.kinds[0] == kWordText && match_option(w1, "follow")) {
    if (!no_more_arguments(a, 2, kFlyForms)) return;
    // A negative number stops the flight; any other must be a component of the link.
    if (a.argc >= 2 && is_number_kind(a.kinds[1]) && a.doubles[1] < 0) {
      fly_active = 0;
      return;
    }
    if (component_count <= 0) {
      complain("!no components to follow");
      return;
    }
    if (a.argc >= 2 && !component_argument(a, 1, &fly_follow_component)) return;
    print_message(format_text("Flying following component #%d\n", fly_follow_component));
    fly_method = 2;
    fly_active = 1;
    return;
  }
  if (a.argc >= 1 && a.kinds[0] == kWordText && match_option(w1, "warp")) {
    if (!no_more_arguments(a, 1, kFlyForms)) return;
    fly_method = 1;
    return;
  }
  double period = 10.2;
  if (a.argc >= 1 && a.kinds[0] == kWordText) {
    unknown_option(a, 0, kFlyForms);
    return;
  }
  if (a.argc >= 1 && !positive_real(a, 0, "a flight period in seconds", &period)) return;
  if (!no_more_arguments(a, 1, kFlyForms)) return;
  if (!windows_needed("fly")) return;
  // Stopping first means that a start refused below leaves no earlier flight running.
  fly_active = 0;
  if (fly_method == 1 && fly_warping_link.n <= 0) {
    complain("!Nothing installed as warping link.");
    return;
  }
  fly_period = period;
  fly_start_time = seconds_since_start();
  make_view_current();
  fly_active = 1;
}
}  // namespace

void register_fly_commands() {
  register_command("fly", fly_command);
  relax_hooks.camera_flying = [] { return fly_active != 0; };
  relax_hooks.fly_step = fly_step;
  add_reset_step(ResetPlace::kSession, [] { fly_method = 1; });
}
