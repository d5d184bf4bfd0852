#include "construct/lorenz_orbits.h"

#include <climits>
#include <cmath>
#include <vector>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
// A buffer this large is refused: it would hold more points than any orbit a user can look at.
constexpr int kMaxTracePoints = 10000000;
// A search tries at most this many pieces of the orbit: each costs its beads times the skip in
// steps, and a count of trials near the largest int would never end.
constexpr int kMaxLorenzTrials = 1000000;

struct LorenzState {
  double x = 1.0, y = 0.0, z = 0.0;
  double sigma = 10.0, b = 2.666666666, r = 28.0;
  double dt = 0.001;
  int skip = 20;
  Vec3 offset;
  OwnedArray<Vec3> trace;       // ring buffer of visited points; empty when there is none
  std::size_t trace_next = 0;   // next slot written
  std::size_t trace_filled = 0;  // slots written so far, at most the buffer's size
  long long trials = 0;          // trials of all searches
};
LorenzState lorenz;

void record_visited(const std::vector<Vec3>& visited) {
  if (lorenz.trace.empty()) return;
  const std::size_t size = lorenz.trace.size();
  for (const Vec3& p : visited) {
    lorenz.trace[lorenz.trace_next] = p;
    lorenz.trace_next = (lorenz.trace_next + 1) % size;
    if (lorenz.trace_filled < size) ++lorenz.trace_filled;
  }
}

// One piece of n beads continuing the orbit; the state moves on only when it stayed finite.
bool run_orbit_piece(int n, std::vector<Vec3>& beads, std::vector<Vec3>& visited) {
  beads.resize(static_cast<std::size_t>(n));
  visited.resize(static_cast<std::size_t>(n));
  if (!lorenz_orbit(n, lorenz.skip, &lorenz.x, &lorenz.y, &lorenz.z, lorenz.sigma, lorenz.r, lorenz.b, lorenz.dt,
                    beads.data(), visited.data())) {
    complain("!the orbit left the finite range");
    return false;
  }
  record_visited(visited);
  return true;
}

void build_orbit(int n) {
  if (n < 5) return;
  if (!make_room_for_construction(n, 1, par::new_)) return;
  std::vector<Vec3> beads, visited;
  if (!run_orbit_piece(n, beads, visited)) return;
  install_new_component(beads, 0, false, "the orbit");
}

void print_lorenz_state() {
  const LorenzState& s = lorenz;
  print_message_string(format_text("Lorenz attractor:\n             initial: (%f, %f, %f)\n"
                                   "             par: sigma = %f, b = %f, r = %f\n"
                                   "             iter: skip = %d, dt = %f\n"
                                   "             offset: (%f, %f, %f)\n",
                                   s.x, s.y, s.z, s.sigma, s.b, s.r, s.skip, s.dt, s.offset.x, s.offset.y,
                                   s.offset.z));
}

void set_trace_buffer(int n) {
  if (n < 2) {
    complain("buffer size too small");
    return;
  }
  lorenz.trace.reset();
  lorenz.trace_next = lorenz.trace_filled = 0;
  if (n <= kMaxTracePoints) lorenz.trace = OwnedArray<Vec3>::zeroed(static_cast<std::size_t>(n));
  if (lorenz.trace.empty()) complain("couldn't get memory for buffer");
}

// Only recorded points are offered: the slots not yet written hold the origin, a fixed point
// of the flow, which would stop the orbit for good.
void set_back(int k) {
  if (lorenz.trace.empty()) {
    complain("!no buffer allocated");
    return;
  }
  if (k < 1 || static_cast<std::size_t>(k) > lorenz.trace_filled) {
    complain("!parameter too large");
    return;
  }
  const std::size_t size = lorenz.trace.size();
  const Vec3& p = lorenz.trace[(size - static_cast<std::size_t>(k) + lorenz.trace_next) % size];
  lorenz.x = p.x;
  lorenz.y = p.y;
  lorenz.z = p.z;
}

bool set_point_from(int argc, double a, double b, double c, Vec3& out, const char* what) {
  if (argc < 4) {
    complain("!incorrect use of command");
    return false;
  }
  const Vec3 p{a, b, c};
  if (!check_storable_points(&p, 1, what)) return false;
  out = p;
  return true;
}
}  // namespace

bool lorenz_orbit(int N, int skip, double* x, double* y, double* z, double sigma, double r, double b, double dt,
                  Vec3* out, Vec3* visited) {
  const Vec3& offset = lorenz.offset;
  double px = *x, py = *y, pz = *z;
  for (int k = 0; k < N; ++k) {
    const Vec3 p{px, py, pz}, bead{px - offset.x, py - offset.y, pz - offset.z};
    if (!is_storable_point(p) || !is_storable_point(bead)) return false;
    out[k] = bead;
    if (visited) visited[k] = p;
    for (int s = 0; s < skip; ++s) {
      const double dx = sigma * (py - px) * dt, dy = (px * (r - pz) - py) * dt, dz = (px * py - b * pz) * dt;
      px += dx;
      py += dy;
      pz += dz;
    }
  }
  // The point where the next piece starts must be finite too.
  if (!is_storable_point(Vec3{px, py, pz})) return false;
  *x = px;
  *y = py;
  *z = pz;
  return true;
}

void lorenz_search(int ntrials, int nbeads, double tolerance) {
  if (!make_room_for_construction(nbeads, 1, 1) || ntrials < 1) return;
  const int n = nbeads >= 1 ? nbeads : bead_count;
  if (n < 5) {
    complain("!too few beads");
    return;
  }
  print_message(format_text("ntrials = %d, nbeads = %d, tolerance = %f, skip = %d\n", ntrials, n, tolerance,
                            lorenz.skip));
  // The trials run in a buffer of their own: the link stays until an orbit closes.
  std::vector<Vec3> beads, visited;
  bool closed = false;
  for (int t = ntrials; t >= 1 && !closed; --t) {
    if (!run_orbit_piece(n, beads, visited)) return;
    const double gap = compute_point_distance(beads.front(), beads.back());
    if (t % 10000 == 0)
      print_message(format_text("%d", t / 1000));
    else if (t % 1000 == 0)
      print_message("*\t");
    ++lorenz.trials;
    closed = gap < tolerance;
  }
  print_message("\n");
  if (!closed) {
    print_message(format_text("can't find a closed orbit after %d trials with tolerance %f\n", ntrials, tolerance));
    return;
  }
  // The room was asked for a replacement, so the orbit always replaces the link.
  delete_component(0, "all", 1);
  append_new_component(beads.data(), n, 0);
}

void lorenz_command_worker(const std::string& word, int i1, int i2, int i3, int argc, double r2, double r3,
                           double r4) {
  LorenzState& s = lorenz;
  if (argc == 0) {
    print_lorenz_state();
  } else if (word == "par") {
    if (argc >= 4) {
      s.sigma = r2;
      s.b = r3;
      s.r = r4;
    } else {
      print_message(format_text("sigma = %f, b = %f, r = %f\n", s.sigma, s.b, s.r));
    }
  } else if (word == "initial") {
    Vec3 p;
    if (set_point_from(argc, r2, r3, r4, p, "the initial point")) {
      s.x = p.x;
      s.y = p.y;
      s.z = p.z;
    }
  } else if (word == "offset") {
    set_point_from(argc, r2, r3, r4, s.offset, "the offset");
  } else if (word == "iter") {
    if (i2 < 1 || r3 == 0.0) {
      complain("!bad values for skip (must be > 0) or dt (must be != 0)");
      return;
    }
    s.skip = i2;
    s.dt = r3;
  } else if (word == "search") {
    lorenz_search(i2, i3, r4);
  } else if (word == "buffer") {
    set_trace_buffer(i2);
  } else if (word == "setback") {
    set_back(i2);
  } else if (word == "count") {
    if (argc == 2) s.trials = i2;
    print_formatted_int("%d\n", s.trials);
  } else {
    build_orbit(i1);
  }
}

constexpr const char* kLorenzForms =
    "nlorenz [N], nlorenz par SIGMA B R, nlorenz initial|offset X Y Z, nlorenz iter SKIP DT, "
    "nlorenz search TRIALS BEADS TOLERANCE, nlorenz buffer N, nlorenz setback K, nlorenz count [N]";

// Every form's words are read before anything is set or built: a word used to read as 0 (so
// that `nlorenz abc' built nothing without a word), a count below 5 built nothing silently, and
// words past a form were dropped.
bool lorenz_arguments(const CommandArgs& a) {
  const std::string& w = a.words[1];
  int whole = 0;
  double real = 0.0;
  auto numbers = [&](int count) {
    return reals_given(a, 1, count, "a number") && no_more_arguments(a, count + 1, kLorenzForms);
  };
  if (a.argc == 0) return true;
  if (is_number_kind(a.kinds[0]))
    return integer_argument(a, 0, 5, INT_MAX, "a number of beads", &whole) && no_more_arguments(a, 1, kLorenzForms);
  if (w == "par") {
    if (a.argc > 1 && a.argc < 4) {
      complain("!nlorenz par needs three numbers: sigma, b and r");
      return false;
    }
    return numbers(3);
  }
  if (w == "initial" || w == "offset") return numbers(3);
  if (w == "iter")
    return count_within_int(a, 1, "steps") && integer_argument(a, 1, INT_MIN, INT_MAX, "a number of steps", &whole) &&
           real_argument(a, 2, "a time step", &real) && no_more_arguments(a, 3, kLorenzForms);
  if (w == "search")
    return count_within_int(a, 1, "trials") && count_within_int(a, 2, "beads") &&
           integer_argument(a, 1, 1, kMaxLorenzTrials, "a number of trials", &whole) &&
           integer_argument(a, 2, INT_MIN, INT_MAX, "a number of beads", &whole) &&
           real_within(a, 3, 0.0, INFINITY, "a tolerance", &real) && no_more_arguments(a, 4, kLorenzForms);
  if (w == "buffer" || w == "setback")
    return integer_argument(a, 1, INT_MIN, INT_MAX, w == "buffer" ? "a number of points" : "a number of points back",
                            &whole) &&
           no_more_arguments(a, 2, kLorenzForms);
  if (w == "count")
    return (a.argc < 2 || integer_argument(a, 1, INT_MIN, INT_MAX, "a number of trials", &whole)) &&
           no_more_arguments(a, 2, kLorenzForms);
  return unknown_option(a, 0, kLorenzForms);
}

void nlorenz_command(CommandArgs& a) {
  if (!lorenz_arguments(a)) return;
  lorenz_command_worker(a.words[1], a.ints[0], a.ints[1], a.ints[2], a.argc, a.doubles[1], a.doubles[2],
                        a.doubles[3]);
}

double* lorenz_slider_target(int k) {
  double* const targets[] = {&lorenz.x, &lorenz.y, &lorenz.z, &lorenz.sigma, &lorenz.b, &lorenz.r};
  return k >= 0 && k < 6 ? targets[k] : nullptr;
}

void register_lorenz_commands() { register_command("nlorenz,nlor", nlorenz_command); }
