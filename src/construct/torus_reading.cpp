#include "construct/torus_reading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {
constexpr double kTwoPi = 2.0 * M_PI;
// A step shorter than this (radians about the axis) means two strands, or a strand and the
// circle, too near each other to tell apart: the polygon is not read.
constexpr double kShortestStep = 1e-10;

// One edge, from bead a to the next bead b along its component, seen about the z axis.
struct Chord {
  Vec3 a, b;
  double start = 0.0;  // angle of a about the axis, in [0, 2 pi)
  double turn = 0.0;   // angle from a to b about the axis, in (0, pi)
  double speed = 0.0;  // a bound on how fast its point in the half-plane moves per radian
  int next = 0;        // the edge after it along its component
};

double wrapped(double a) {  // into [0, 2 pi)
  a = std::fmod(a, kTwoPi);
  return a < 0.0 ? a + kTwoPi : a;
}

// Where the edge meets the half-plane of direction (ux, uy), as (r - R, z): relative to the
// circle's point in that half-plane.
void point_at(const Chord& c, double ux, double uy, double R, double* qr, double* qz) {
  const double ca = c.a.x * uy - c.a.y * ux, cb = c.b.x * uy - c.b.y * ux;
  const double s = std::clamp(ca / (ca - cb), 0.0, 1.0);
  const double x = c.a.x + s * (c.b.x - c.a.x), y = c.a.y + s * (c.b.y - c.a.y);
  *qr = x * ux + y * uy - R;
  *qz = c.a.z + s * (c.b.z - c.a.z);
}

// How far a strand's angle about the circle may move in a step of h from a point at distance
// rho from it: the point moves at most speed h, so the angle at most that over the least
// distance on the way. Infinite when the step could reach the circle.
double angle_bound(double rho, double speed, double h) {
  const double moved = speed * h;
  return moved < rho ? moved / (rho - moved) : INFINITY;
}

// A strand followed about the axis: the edge it is on and the angle where that edge ends,
// which goes on growing past a whole turn.
struct Strand {
  int chord = 0;
  double to = 0.0;
};

class Follower {
 public:
  Follower(const std::vector<Chord>& chords, double R, std::size_t budget) : chords_(chords), R_(R), budget_(budget) {}

  // Follows the strand s, and t when given (its neighbour about the circle at `origin`),
  // through a whole turn about the axis: true when s never comes onto the circle and, with t,
  // the two never come onto one ray from it. Each step is as long as the bounds allow.
  bool follow(Strand s, Strand* t_given, double origin) {
    Strand t = t_given ? *t_given : s;
    const double end = origin + kTwoPi;
    double theta = origin, h = kTwoPi;
    while (theta < end) {
      while (s.to <= theta) advance(&s);
      while (t.to <= theta) advance(&t);
      const double piece = std::min({s.to, t.to, end});
      if (budget_ == 0 || --budget_ == 0 || h < kShortestStep) return false;
      const double step = std::min(h, piece - theta);
      const double ux = std::cos(theta), uy = std::sin(theta);
      const Chord &cs = chords_[static_cast<std::size_t>(s.chord)], &ct = chords_[static_cast<std::size_t>(t.chord)];
      double sr, sz;
      point_at(cs, ux, uy, R_, &sr, &sz);
      double moves = angle_bound(std::sqrt(sr * sr + sz * sz), cs.speed, step), room = 1.0;
      if (t_given) {
        double tr, tz;
        point_at(ct, ux, uy, R_, &tr, &tz);
        moves += angle_bound(std::sqrt(tr * tr + tz * tz), ct.speed, step);
        room = std::fabs(std::atan2(sr * tz - sz * tr, sr * tr + sz * tz));
      }
      if (!(moves < room)) {
        h = 0.5 * step;
        continue;
      }
      theta = step == piece - theta ? piece : theta + step;
      if (step == h) h *= 2.0;
    }
    return true;
  }

 private:
  void advance(Strand* s) const {
    s->chord = chords_[static_cast<std::size_t>(s->chord)].next;
    s->to += chords_[static_cast<std::size_t>(s->chord)].turn;
  }
  const std::vector<Chord>& chords_;
  double R_;
  std::size_t budget_;
};
}  // namespace

bool lies_as_torus_link(const std::vector<Vec3>& beads, const std::vector<int>& sizes, double core_radius,
                        const TorusWindings& each) {
  if (!(core_radius > 0.0) || !std::isfinite(core_radius) || sizes.empty()) return false;
  // Every edge must turn the same way about the axis, by less than half a turn and more than
  // nothing; a link that turns clockwise is read in its mirror in the x-z plane, which keeps
  // each point's place about the circle and turns the windings about the axis round.
  std::vector<Chord> chords;
  chords.reserve(beads.size());
  int sense = 0;
  std::size_t first = 0;
  for (int size : sizes) {
    if (size < 3 || first + static_cast<std::size_t>(size) > beads.size()) return false;
    double axis = 0.0;
    long long core = 0;
    for (int k = 0; k < size; ++k) {
      Chord c;
      c.a = beads[first + static_cast<std::size_t>(k)];
      c.b = beads[first + static_cast<std::size_t>((k + 1) % size)];
      c.next = static_cast<int>(first) + (k + 1) % size;
      const double cross = c.a.x * c.b.y - c.a.y * c.b.x, dot = c.a.x * c.b.x + c.a.y * c.b.y;
      const double la = std::hypot(c.a.x, c.a.y), lb = std::hypot(c.b.x, c.b.y);
      if (!(std::fabs(cross) > 1e-12 * la * lb) || !std::isfinite(cross) || !std::isfinite(c.a.z)) return false;
      const int here = cross > 0.0 ? 1 : -1;
      if (sense == 0) sense = here;
      if (here != sense) return false;
      axis += std::atan2(cross, dot);
      // The winding about the circle is its linking number with the link: the passes down
      // through the disc it bounds less those up through it.
      const bool above_a = c.a.z > 0.0, above_b = c.b.z > 0.0;
      if (above_a != above_b) {
        const double s = c.a.z / (c.a.z - c.b.z);
        const double x = c.a.x + s * (c.b.x - c.a.x), y = c.a.y + s * (c.b.y - c.a.y);
        if (x * x + y * y < core_radius * core_radius) core += above_a ? 1 : -1;
      }
      chords.push_back(c);
    }
    const double turns = std::round(axis / kTwoPi);
    if (std::fabs(axis / kTwoPi - turns) > 1e-6 || sense * static_cast<long long>(turns) != each.about_axis ||
        core != each.about_core)
      return false;
    first += static_cast<std::size_t>(size);
  }
  if (first != beads.size()) return false;
  for (Chord& c : chords) {
    if (sense < 0) {
      c.a.y = -c.a.y;
      c.b.y = -c.b.y;
    }
    const double cross = c.a.x * c.b.y - c.a.y * c.b.x, dot = c.a.x * c.b.x + c.a.y * c.b.y;
    c.turn = std::atan2(cross, dot);
    c.start = wrapped(std::atan2(c.a.y, c.a.x));
    // Along the edge, d theta / ds = cross / |p|^2 with p its point in the x-y plane, and |p|
    // is largest at an end: so the point moves at most |b - a| max |p|^2 / cross per radian.
    const double dx = c.b.x - c.a.x, dy = c.b.y - c.a.y, dz = c.b.z - c.a.z;
    const double reach = std::max(c.a.x * c.a.x + c.a.y * c.a.y, c.b.x * c.b.x + c.b.y * c.b.y);
    c.speed = std::sqrt(dx * dx + dy * dy + dz * dz) * reach / cross;
  }

  // The strands at an angle that no bead has, in their order about the circle; neighbours in
  // that order that never meet keep the order, so no two strands ever meet.
  std::vector<double> angles;
  angles.reserve(chords.size());
  for (const Chord& e : chords) angles.push_back(e.start);
  std::sort(angles.begin(), angles.end());
  double origin = 0.0, widest = -1.0;
  for (std::size_t k = 0; k < angles.size(); ++k) {
    const double next = k + 1 < angles.size() ? angles[k + 1] : angles[0] + kTwoPi;
    if (next - angles[k] > widest) {
      widest = next - angles[k];
      origin = angles[k] + 0.5 * widest;
    }
  }
  struct Placed {
    Strand strand;
    double angle;
  };
  std::vector<Placed> strands;
  const double ux = std::cos(origin), uy = std::sin(origin);
  for (std::size_t k = 0; k < chords.size(); ++k) {
    const double into = wrapped(origin - chords[k].start);
    if (!(into < chords[k].turn)) continue;
    double qr, qz;
    point_at(chords[k], ux, uy, core_radius, &qr, &qz);
    if (!(qr != 0.0 || qz != 0.0)) return false;
    strands.push_back(Placed{Strand{static_cast<int>(k), origin - into + chords[k].turn}, std::atan2(qz, qr)});
  }
  const long long expected =
      (each.about_axis < 0 ? -each.about_axis : each.about_axis) * static_cast<long long>(sizes.size());
  if (static_cast<long long>(strands.size()) != expected) return false;
  std::sort(strands.begin(), strands.end(), [](const Placed& x, const Placed& y) { return x.angle < y.angle; });
  Follower follower(chords, core_radius, 400 * beads.size() + 100000);
  const std::size_t count = strands.size();
  if (count == 1) return follower.follow(strands[0].strand, nullptr, origin);
  for (std::size_t k = 0; k < (count == 2 ? 1 : count); ++k)
    if (!follower.follow(strands[k].strand, &strands[(k + 1) % count].strand, origin)) return false;
  return true;
}
