#include "construct/worm.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"
#include "knotio/knot_bytes.h"
#include "knotio/knot_memory.h"
#include "knotio/native_knot_file.h"

std::list<Worm> worm_list;
bool worms_present = false;

namespace {
constexpr double kDegree = M_PI / 180.0;

struct Setting {
  double mean, sigma;
};
// number, edge, theta, phi, tau; the angles in degrees.
Setting number_setting{20, 0}, edge_setting{1.0, 0}, theta_setting{30, 0}, phi_setting{30, 0}, tau_setting{30, 0};

// The rows of the segment's rotation: the transpose of the rotations about x by theta, about y
// by phi and about z by tau, in that order.
void segment_rotation(const WormSegment& s, double R[9]) {
  const double st = std::sin(s.theta), ct = std::cos(s.theta);
  const double sp = std::sin(s.phi), cp = std::cos(s.phi);
  const double sa = std::sin(s.tau), ca = std::cos(s.tau);
  const double rows[9] = {cp * ca,  st * sp * ca + ct * sa, st * sa - ct * sp * ca,
                          -cp * sa, ct * ca - st * sp * sa, ct * sp * sa + st * ca,
                          sp,       -st * cp,               ct * cp};
  for (int k = 0; k < 9; ++k) R[k] = rows[k];
}

// The beads of every worm together, as the store would hold them after an embedding.
long long worm_beads_total(long long extra_segments) {
  long long total = extra_segments > 0 ? extra_segments + 1 : 0;
  for (const Worm& w : worm_list) total += static_cast<long long>(w.segments.size()) + 1;
  return total;
}

// The count a new worm takes, as the generator draws it.
long long draw_worm_count(long long count) {
  if (count < 1) count = round_to_int(rand_gaussian(number_setting.mean, number_setting.sigma));
  if (count > 2000000000LL) count = 2000000000LL;
  return count < 1 ? 1 : count;
}

// A worm the store could never hold is refused before its segments are allocated: the
// beads of all worms must fit where the loaded knots must fit.
bool worm_count_fits(long long count) {
  const long long total = worm_beads_total(count);
  if (total > kMaxLoadedBeads || static_cast<long long>(worm_list.size()) + 1 > kMaxLoadedComponents) {
    complain_with_int("!not enough memory for a worm of %d segments", count);
    return false;
  }
  return true;
}

Worm* append_worm(const Vec3& start, long long count) {
  Worm w;
  w.start = start;
  w.segments.resize(static_cast<std::size_t>(count));
  for (WormSegment& s : w.segments) {
    s.edge = rand_gaussian(edge_setting.mean, edge_setting.sigma);
    s.theta = rand_gaussian(theta_setting.mean, theta_setting.sigma) * kDegree;
    s.phi = rand_gaussian(phi_setting.mean, phi_setting.sigma) * kDegree;
    s.tau = rand_gaussian(tau_setting.mean, tau_setting.sigma) * kDegree;
  }
  worm_list.push_back(std::move(w));
  worms_present = true;
  return &worm_list.back();
}

void print_worm_settings() {
  print_message(format_text("number: (%.1f, %.1f), edge: (%.3f, %.3f),\n", number_setting.mean, number_setting.sigma,
                            edge_setting.mean, edge_setting.sigma));
  print_message(format_text("theta: (%.1f, %.1f), phi (%.1f, %.1f), tau (%.1f, %.1f)\n", theta_setting.mean,
                            theta_setting.sigma, phi_setting.mean, phi_setting.sigma, tau_setting.mean,
                            tau_setting.sigma));
}

void set_angles(WormSegment& s, double theta, double phi, double tau) {
  s.theta = theta * kDegree;
  s.phi = phi * kDegree;
  s.tau = tau * kDegree;
}

// The worm that holds the segment, and its index there.
bool locate_segment(const WormSegment* target, Worm** worm, std::size_t* index) {
  for (Worm& w : worm_list)
    for (std::size_t i = 0; i < w.segments.size(); ++i)
      if (&w.segments[i] == target) {
        *worm = &w;
        *index = i;
        return true;
      }
  return false;
}

void set_worm_segment_angles(const CommandArgs& a) {
  // Words after `set`: the command word and `set` are words 0 and 1.
  const int n = a.argc - 1;
  if (n != 1 && n != 4 && n != 5) {
    complain("!usage: worm set ID | set ID|all THETA PHI TAU | set FIRST LAST THETA PHI TAU");
    return;
  }
  const bool all = n == 4 && match_option(a.words[2], "all");
  const long long id = all ? 0 : a.ints[1];
  WormSegment* s = find_worm_segment(id);
  if (!s) {
    complain_with_int("!No worm segment with ID `%d'.", id);
    return;
  }
  if (n == 1) {
    print_message(format_text("worm segment #%d: theta = %f, phi = %f, tau = %f\n", static_cast<int>(id),
                              s->theta / kDegree, s->phi / kDegree, s->tau / kDegree));
    return;
  }
  Worm* w = nullptr;
  std::size_t i = 0;
  locate_segment(s, &w, &i);
  if (n == 4) {
    const std::size_t end = all ? w->segments.size() : i + 1;
    for (std::size_t k = i; k < end; ++k) set_angles(w->segments[k], a.doubles[2], a.doubles[3], a.doubles[4]);
  } else {
    const long long last = a.ints[2];
    set_angles(w->segments[i], a.doubles[3], a.doubles[4], a.doubles[5]);
    for (std::size_t k = i + 1; k < w->segments.size() && static_cast<std::int32_t>(w->segments[k].id) <= last; ++k)
      set_angles(w->segments[k], a.doubles[3], a.doubles[4], a.doubles[5]);
  }
  make_undo_snapshot();
  embed_all_worms();
  request_window_redisplay(0);
}

constexpr const char* kWormForms = "worm [X Y Z], worm edge|length|number|theta|phi|tau [MEAN [SIGMA]], worm squish, "
                                   "worm current, worm set ID [THETA PHI TAU], worm set FIRST LAST THETA PHI TAU";

// The numbers of a form are read before anything is set or built: a word used to read as 0.
bool worm_arguments_valid(const CommandArgs& a) {
  const std::string& w = a.words[1];
  double real = 0.0;
  int whole = 0;
  if (a.argc == 0 || is_number_kind(a.kinds[0])) return true;  // the point form says what it needs
  for (const char* setting : {"edge", "length", "number", "theta", "phi", "tau"})
    if (match_option(w, setting)) {
      if (!no_more_arguments(a, 3, kWormForms)) return false;
      for (int k = 1; k < a.argc; ++k)
        if (!real_argument(a, k, k == 1 ? "a mean" : "a spread", &real)) return false;
      return true;
    }
  if (match_option(w, "squish") || match_option(w, "delete") || match_option(w, "current"))
    return no_more_arguments(a, 1, kWormForms);
  if (match_option(w, "set")) {
    const bool all = a.argc == 5 && match_option(a.words[2], "all");
    const int ids = a.argc == 6 ? 2 : 1;  // FIRST LAST, or one ID
    for (int k = 1; k < a.argc; ++k) {
      if (k == 1 && all) continue;
      if (!(k <= ids ? integer_argument(a, k, INT_MIN, INT_MAX, "a segment ID", &whole)
                     : real_argument(a, k, "an angle in degrees", &real)))
        return false;
    }
  }
  return true;
}

void worm_command(CommandArgs& a) {
  if (!worm_arguments_valid(a)) return;
  const int argc = a.argc;
  const std::string w = argc >= 1 ? a.words[1] : std::string();
  const double mean = argc >= 2 ? a.doubles[1] : 0.0, sigma = argc >= 3 ? a.doubles[2] : 0.0;
  auto set = [&](Setting& s) {
    s = Setting{mean, sigma};
    print_worm_settings();
  };
  if (argc >= 1 && (match_option(w, "edge") || match_option(w, "length"))) {
    set(edge_setting);
  } else if (argc >= 1 && match_option(w, "number")) {
    set(number_setting);
  } else if (argc >= 1 && match_option(w, "theta")) {
    set(theta_setting);
  } else if (argc >= 1 && match_option(w, "phi")) {
    set(phi_setting);
  } else if (argc >= 1 && match_option(w, "tau")) {
    set(tau_setting);
  } else if (argc >= 1 && (match_option(w, "squish") || match_option(w, "delete"))) {
    make_undo_snapshot();
    free_worms();
    execute_command_line("delete all");
  } else if (argc >= 1 && match_option(w, "set")) {
    set_worm_segment_angles(a);
  } else if (argc >= 1 && match_option(w, "current")) {
    worms_from_knot();
  } else if (argc == 0 || (argc == 3 && is_number_kind(a.kinds[0]) && is_number_kind(a.kinds[1]) &&
                           is_number_kind(a.kinds[2]))) {
    const Vec3 start = argc == 3 ? Vec3{a.doubles[0], a.doubles[1], a.doubles[2]} : Vec3{};
    const long long count = draw_worm_count(0);
    if (!worm_count_fits(count)) return;
    // The store is rebuilt from every worm: room for all of them first, so that a refused
    // count leaves neither a worm without beads nor a changed link.
    if (!make_room_for_construction(static_cast<int>(worm_beads_total(count)), static_cast<int>(worm_list.size()) + 1, 1))
      return;
    make_undo_snapshot();
    new_worm(start, true, count);
  } else {
    complain("!Inappropriate use of `worm' command!");
  }
}

// ---- The WORM section ----
int read_worm_section(KnotFileInput& in) {
  std::uint32_t length = 0, version = 0;
  if (!read_u32_be(in.in, &length)) {
    complain("!end of data before end of file");
    return 0;
  }
  if (length < kWormSectionMinLength) {
    complain_with_int("!WORM section of length %d holds no segment", length);
    return 0;
  }
  // The count is checked against the bytes left before anything is allocated.
  const long long n = worm_section_segments(length);
  if (worm_section_bytes(length) > in.remaining()) {
    complain(format_text("!WORM section of %lld segments runs past the end of the file", n));
    return 0;
  }
  if (!read_u32_be(in.in, &version)) return 0;
  if (version != 0) {
    complain("!Illegal version code found.");
    return 0;
  }
  auto worm = std::make_shared<Worm>();
  worm->segments.resize(static_cast<std::size_t>(n));
  bool ok = read_vec3_f32_be(in.in, &worm->start);
  for (WormSegment& s : worm->segments)
    ok = ok && read_f32_be_as_f64(in.in, &s.edge) && read_f32_be_as_f64(in.in, &s.theta) &&
         read_f32_be_as_f64(in.in, &s.phi) && read_f32_be_as_f64(in.in, &s.tau);
  if (!ok) {
    complain("!end of data before end of file");
    return 0;
  }
  in.knot->install_steps.push_back([worm] {
    worm_list.push_back(*worm);
    worms_present = true;
  });
  return 1;
}
}  // namespace

int write_worm_sections(std::FILE* out, int) {
  if (!worms_present) return 1;
  bool ok = true;
  for (const Worm& w : worm_list) {
    const std::size_t n = w.segments.size();
    if (16 * n + 4 > std::numeric_limits<std::uint32_t>::max()) {
      complain("!worm too long for a WORM section");
      return 0;
    }
    ok = ok && write_bytes(out, "WORM", 4) && write_u32_be(out, static_cast<std::uint32_t>(16 * n + 4)) &&
         write_u32_be(out, 0) && write_vec3_f32_be(out, w.start);
    for (const WormSegment& s : w.segments)
      ok = ok && write_f64_as_f32_be(out, s.edge) && write_f64_as_f32_be(out, s.theta) &&
           write_f64_as_f32_be(out, s.phi) && write_f64_as_f32_be(out, s.tau);
  }
  return ok ? 1 : 0;
}

Worm* new_worm(const Vec3& start, bool embed, long long count) {
  count = draw_worm_count(count);
  if (!worm_count_fits(count)) return nullptr;
  Worm* w = append_worm(start, count);
  if (embed) {
    embed_all_worms();
    request_window_redisplay(0);
  }
  return w;
}

void embed_worm(Worm& worm) {
  const int n = static_cast<int>(worm.segments.size());
  if (!make_room_for_construction(n + 1, 1, 0)) {
    complain_with_int("!Failed to embed worm #%d", worm.number);
    return;
  }
  const int b0 = bead_count;
  bead_positions[b0] = worm.start;
  double M[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < n; ++i) {
    WormSegment& s = worm.segments[static_cast<std::size_t>(i)];
    double R[9], P[9];
    segment_rotation(s, R);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) P[3 * r + c] = R[3 * r] * M[c] + R[3 * r + 1] * M[3 + c] + R[3 * r + 2] * M[6 + c];
    for (int k = 0; k < 9; ++k) M[k] = P[k];
    s.u = Vec3{M[0], M[1], M[2]};
    s.v = Vec3{M[3], M[4], M[5]};
    s.w = Vec3{M[6], M[7], M[8]};
    if (!is_orthonormal_triad(s.u, s.v, s.w)) {
      print_triad(s.u, s.v, s.w);
      return;
    }
    s.position = bead_positions[b0 + i];
    s.id = static_cast<std::uint32_t>(b0 + i);
    const Vec3& p = bead_positions[b0 + i];
    bead_positions[b0 + i + 1] = Vec3{p.x + s.edge * s.w.x, p.y + s.edge * s.w.y, p.z + s.edge * s.w.z};
  }
  finish_new_component(n + 1, 0);
}

void embed_all_worms() {
  if (component_count > 0) delete_component(0, "all", 1);
  bead_count = 0;
  component_count = 0;
  for (Worm& w : worm_list) embed_worm(w);
  knot_changed();
}

void free_worms() {
  worm_list.clear();
  worms_present = false;
}

WormSegment* find_worm_segment(long long bead) {
  for (Worm& w : worm_list)
    for (WormSegment& s : w.segments)
      if (static_cast<long long>(s.id) == bead) return &s;
  return nullptr;
}

// The angles that rebuild each frame from the one before it. With n the step projected off the
// previous U axis, w = sin(phi) U + cos(phi) n; taking phi from both components and measuring
// tau from m = n x U (rather than from acos alone and n x w, whose sign follows phi) keeps
// every step's angles in the quadrants the rotation needs, so the embedding gives back the
// very beads the angles were read from.
void compute_worm_angles(Worm& worm) {
  Vec3 U{1, 0, 0}, V{0, 1, 0}, W{0, 0, 1};
  for (WormSegment& s : worm.segments) {
    Vec3 n;
    mult_vector(n, U, compute_dot_product(s.w, U));
    subtract_vector(n, s.w, n);
    // A step along U leaves no projection: any direction across U will do.
    if (compute_length(n) < 1e-12) n = W;
    normalize_vector_at_line(n, n, __LINE__, __FILE__);
    s.theta = compute_floor_mod(std::atan2(compute_dot_product(n, W), compute_dot_product(n, V)) + 1.5 * M_PI, 2 * M_PI);
    s.phi = std::atan2(compute_dot_product(s.w, U), compute_dot_product(n, s.w));
    Vec3 m, k;
    compute_cross_product(m, n, U);
    compute_cross_product(k, m, s.w);
    s.tau = compute_floor_mod(std::atan2(compute_dot_product(m, s.u), compute_dot_product(k, s.u)), 2 * M_PI);
    U = s.u;
    V = s.v;
    W = s.w;
  }
}

void worms_from_knot() {
  if (component_count < 1) {
    complain("!No current knot or link.");
    return;
  }
  // Every component's edges are counted first, so that a link the worms could not hold is
  // refused before the old worms are given up.
  long long total = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    const long long E = r.closed ? r.last - r.first + 1 : r.last - r.first;
    if (E >= 1) total += E + 1;
  }
  if (total > kMaxLoadedBeads) {
    complain_with_int("!not enough memory for worms of %d beads", total);
    return;
  }
  make_undo_snapshot();
  free_worms();
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    const int E = r.closed ? r.last - r.first + 1 : r.last - r.first;
    if (E < 1) {
      complain("!Inappropriate number of edges in component.");
      continue;
    }
    Worm* w = new_worm(bead_positions[r.first], false, E);
    if (!w) {
      complain("!Something bad happened!");
      continue;
    }
    for (int i = 0; i < E; ++i) {
      const int b = r.first + i;
      WormSegment& s = w->segments[static_cast<std::size_t>(i)];
      Vec3 d;
      subtract_vector(d, bead_positions[bead_next[b]], bead_positions[b]);
      s.edge = compute_length(d);
      normalize_vector_at_line(s.w, d, __LINE__, __FILE__);
      make_frame_from_direction(s.u, s.v, s.w);
    }
    compute_worm_angles(*w);
  }
  embed_all_worms();
  request_window_redisplay(0);
}

void register_worm_commands() {
  add_knot_section_reader("WORM", read_worm_section);
  add_knot_section_writer(KnotSectionPlace::BeforeComponents, 10, write_worm_sections);
  // Every load that replaces the link gives up the worms of the old one.
  add_knot_install_hook([](bool) { free_worms(); });
  register_command("worm", worm_command);
}
