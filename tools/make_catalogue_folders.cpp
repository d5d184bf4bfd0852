// make_catalogue_folders: the folders that the knot catalogue keeps beside its table, made from
// the table at build time:
//   make_catalogue_folders SPECIAL-FOLDER STICK-FOLDER KNOT-TABLE [KEY-FILE...]
// SPECIAL-FOLDER is the home's catalogue folder (resources/special): its table entries ("3.1",
// "3_1", ...) are read and the folders are written into it. STICK-FOLDER holds the knots'
// minimal stick polygons ("3_1.txt": the vertices of a closed polygon with unit edges, the
// polygons the table's knots were relaxed from), KNOT-TABLE the knots' PD codes
// (knots_upto10.csv). The KEY-FILEs (this generator's sources) join every input in a key: when
// SPECIAL-FOLDER/.catalogue-folders holds the key of the present inputs nothing is made again,
// so a second build tree finds the folders made. kFormat changes when what they hold should.
//
// The table folders hold every entry in both naming styles ("3_1" is the mirror image of "3.1"
// exactly where the table's two files are):
// - ms: stick polygons. A knot's minimal stick polygon (sticks kStickLength long, as the table
//   ring was cut from it); for the unknot, the unlinks and the links a polygon of few sticks of
//   our own: the table ring with beads taken away one at a time wherever the triangle that the
//   two neighbours close passes no other edge.
// - mseq: the ms polygons made equilateral, every edge kEquilateralEdge long: a walk of chords
//   of that length along each component, closed by two chords that meet at a hinge.
// - mscl: lattice polygons: the table ring put on the lattice (`embed clk`) and shrunk by the
//   lattice minimum search (BFACF moves at a low fugacity), the shortest one seen.
// Each polygon is checked against its table entry before it is written: the same components,
// linking numbers and HOMFLY-PT polynomial (our homfly program, on the z projection). The
// first mismatch stops the build.
//
// The decorative folders, which `knot cd` and the Catalogue page's buttons load:
// - dN (N = 3 to 8): the table's N-crossing knots, each file one of them in turn: its relaxed
//   ring turned to an orientation of its own, in either chirality and a colour of its own.
// - cN: the same knots drawn from their diagrams: the PD code laid out in the plane, lifted at
//   the over-passes and relaxed (checked like the table's links), turned in its plane, in
//   either chirality and a colour of its own. Seen from above (the page's `ortho` view) each
//   shows its minimal diagram.
// - newcd: every knot of nine and ten crossings and every prime link, one file each in an
//   orientation and colours of its own, listed in newcd/Manifest.txt.
// The work is shared among worker processes (the knot store is one a process); every file is
// made from a seed of its own, so the files do not depend on how many there are.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_build.h"
#include "command/line_executor.h"
#include "core/messages.h"
#include "core/random_numbers.h"
#include "core/vectors.h"
#include "csv_table.h"
#include "knotio/native_knot_file.h"
#include "lattice/bfacf_front_end.h"
#include "physics/catalogue.h"
#include "shell/register_all.h"

using namespace catalogue_build;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFormat = "catalogue folders 1";
constexpr const char* kStampName = ".catalogue-folders";
constexpr double kEquilateralEdge = 1.0;
// A bead is taken away only where its triangle stays this far from every other edge.
// (Beyond half the equilateral edge, so that the chords that cut its corners pass nothing.)
constexpr double kStickMargin = 0.6;
// The lattice search: batches of moves, first at a fugacity that only shrinks, then at one
// that lets the polygon grow now and then out of a tight corner, each until so many batches
// in a row bring no shorter polygon (or a budget of batches is spent).
struct LatticePhase {
  double z;
  int quiet_batches;
};
constexpr LatticePhase kLatticePhases[] = {{0.05, 10}, {0.18, 40}};
constexpr int kLatticeBatch = 20000;
constexpr int kLatticeBatchBudget = 2000;
constexpr int kMaxWorkers = 8;

// The decorative catalogues' sizes by crossing number 3 to 8 (what `knot cd` draws from).
constexpr std::array<int, 6> kCCounts = {160, 162, 160, 134, 160, 63};
constexpr std::array<int, 6> kDCounts = {160, 160, 160, 160, 160, 64};

const std::vector<Colour> kPalette = {
    {0.86, 0.20, 0.18}, {0.95, 0.55, 0.10}, {0.93, 0.80, 0.22}, {0.45, 0.75, 0.25}, {0.10, 0.60, 0.45},
    {0.15, 0.65, 0.80}, {0.20, 0.40, 0.85}, {0.45, 0.30, 0.80}, {0.72, 0.28, 0.70}, {0.90, 0.40, 0.60},
    {0.80, 0.75, 0.65}, {0.55, 0.60, 0.68}};

std::string special_folder;

// ---- Inputs and the key ----

bool read_bytes(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// FNV-1a over the bytes given, in order.
struct Key {
  std::uint64_t h = 1469598103934665603ull;
  void add(const std::string& bytes) {
    for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
    h = (h ^ 0xff) * 1099511628211ull;  // ends each piece, so that pieces do not run together
  }
  std::string text() const {
    char s[17];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(h));
    return s;
  }
};

struct Entry {
  int number = 0, crossings = 0, index = 0, components = 0;
  std::string dotted, writhe;  // "3.1" and "3_1"
};

std::vector<Entry> table_entries() {
  std::vector<Entry> out;
  const bool was = writhe_catalogue;
  const int folder = catalogue_folder;
  writhe_catalogue = true;
  catalogue_folder = 1;
  for (int k = 1; k <= kCatalogueEntries; ++k) {
    Entry e;
    e.number = k;
    get_knot_table_name(k, &e.crossings, &e.index, &e.components, &e.writhe);
    e.dotted = dotted(e.writhe);
    out.push_back(e);
  }
  writhe_catalogue = was;
  catalogue_folder = folder;
  return out;
}

bool read_rings(const std::string& path, std::vector<Ring>& rings) {
  std::string bytes;
  if (!read_bytes(path, bytes)) return false;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  LoadedKnot knot;
  if (!has_native_knot_magic(data, bytes.size()) || !read_native_knot_file(data, bytes.size(), 0, knot)) return false;
  rings.clear();
  for (const LoadedComponent& c : knot.components) {
    Ring r;
    for (const Vec3& p : c.points) r.push_back({p.x, p.y, p.z});
    rings.push_back(r);
  }
  return !rings.empty();
}

// ---- Small geometry ----

P3 operator+(P3 a, P3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
P3 operator-(P3 a, P3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 operator*(double s, P3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(P3 a, P3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P3 cross(P3 a, P3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(P3 a) { return std::sqrt(dot(a, a)); }

double segment_distance(P3 a0, P3 a1, P3 b0, P3 b1) {
  Vec3 cp, cq;
  return compute_closest_approach({a0.x, a0.y, a0.z}, {a1.x, a1.y, a1.z}, {b0.x, b0.y, b0.z}, {b1.x, b1.y, b1.z}, cp,
                                  cq);
}

// Distance from point p to the triangle abc.
double point_triangle_distance(P3 p, P3 a, P3 b, P3 c) {
  const P3 n = cross(b - a, c - a);
  const double area2 = norm(n);
  if (area2 > 1e-12) {
    const P3 u = (1.0 / area2) * n;
    const double h = dot(p - a, u);
    const P3 q = p - h * u;
    // Inside when q lies on the inner side of all three edges.
    if (dot(cross(b - a, q - a), n) >= 0 && dot(cross(c - b, q - b), n) >= 0 && dot(cross(a - c, q - c), n) >= 0)
      return std::fabs(h);
  }
  auto edge = [&](P3 s, P3 t) {
    return compute_point_segment_distance({p.x, p.y, p.z}, {s.x, s.y, s.z}, {t.x, t.y, t.z});
  };
  return std::min({edge(a, b), edge(b, c), edge(c, a)});
}

// Distance from the segment pq to the triangle abc (0 when it passes through).
double segment_triangle_distance(P3 p, P3 q, P3 a, P3 b, P3 c) {
  const P3 n = cross(b - a, c - a);
  const double dp = dot(p - a, n), dq = dot(q - a, n);
  if ((dp < 0) != (dq < 0) && dp != dq) {
    const P3 x = p + (dp / (dp - dq)) * (q - p);
    if (point_triangle_distance(x, a, b, c) < 1e-12) return 0.0;
  }
  return std::min({segment_distance(p, q, a, b), segment_distance(p, q, b, c), segment_distance(p, q, c, a),
                   point_triangle_distance(p, a, b, c), point_triangle_distance(q, a, b, c)});
}

bool same_rings(const std::vector<Ring>& a, const std::vector<Ring>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t c = 0; c < a.size(); ++c) {
    if (a[c].size() != b[c].size()) return false;
    for (std::size_t k = 0; k < a[c].size(); ++k)
      if (norm(a[c][k] - b[c][k]) > 1e-5) return false;
  }
  return true;
}

// ---- The type of a link ----

struct LinkType {
  std::size_t components = 0;
  std::vector<std::vector<int>> linking;
  std::string homfly;
};

bool type_of(const std::vector<Ring>& rings, LinkType& t) {
  put_link(rings);
  pd::CrossingData d;
  if (!current_crossing_data(d)) return false;
  t.components = d.passes.size();
  t.linking = d.linking_numbers();
  t.homfly = homfly_of(d);
  return !t.homfly.empty();
}

// How the rings differ from the entry's type; empty when they have it.
std::string type_difference(const std::vector<Ring>& rings, const LinkType& want) {
  LinkType got;
  if (!type_of(rings, got)) return "can't read its crossings";
  if (got.components != want.components) return "the wrong number of components";
  if (got.linking != want.linking) return "other linking numbers";
  if (got.homfly != want.homfly) return "HOMFLY-PT " + got.homfly + " instead of " + want.homfly;
  return "";
}

// 0 when the rings have the entry's type.
int check_type(const std::string& what, const std::vector<Ring>& rings, const LinkType& want) {
  const std::string why = type_difference(rings, want);
  return why.empty() ? 0 : link_failure(what, why);
}

// ---- ms: few sticks ----

// Beads of the rings taken away while the triangle of a bead and its two neighbours stays
// kStickMargin from every other edge: the edge that replaces two sweeps through nothing.
std::vector<Ring> fewer_sticks(std::vector<Ring> rings) {
  auto removable = [&](std::size_t c, std::size_t i) {
    const Ring& r = rings[c];
    const std::size_t n = r.size();
    const std::size_t ia = (i + n - 1) % n, ib = (i + 1) % n;
    const P3 a = r[ia], v = r[i], b = r[ib];
    for (std::size_t d = 0; d < rings.size(); ++d) {
      const Ring& s = rings[d];
      for (std::size_t k = 0; k < s.size(); ++k) {
        const std::size_t k1 = (k + 1) % s.size();
        if (d == c && (k == ia || k == i)) continue;  // the two edges that go
        P3 p = s[k], q = s[k1];
        double margin = kStickMargin;
        // An edge that meets the triangle at a or b: only its far part counts, and only for
        // passing through.
        if (d == c && (k1 == ia || k == ib)) {
          const P3 shared = k1 == ia ? q : p, other = k1 == ia ? p : q;
          p = shared + 0.02 * (other - shared);
          q = other;
          margin = 1e-9;
        }
        if (segment_triangle_distance(p, q, a, v, b) < margin) return false;
      }
    }
    return true;
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t c = 0; c < rings.size(); ++c)
      for (std::size_t i = 0; i < rings[c].size() && rings[c].size() > 3;) {
        if (removable(c, i)) {
          rings[c].erase(rings[c].begin() + static_cast<std::ptrdiff_t>(i));
          changed = true;
        } else {
          ++i;
        }
      }
  }
  return rings;
}

// ---- mseq: equal edges ----

// The least distance from the segment pq to the edges of the rings, the edges of component c
// from its bead first to its bead last (the walk made so far) left out where they touch.
double clearance(P3 p, P3 q, const std::vector<Ring>& others, const Ring& walk) {
  double least = 1e300;
  for (const Ring& r : others)
    for (std::size_t k = 0; k < r.size(); ++k) least = std::min(least, segment_distance(p, q, r[k], r[(k + 1) % r.size()]));
  for (std::size_t k = 1; k + 2 < walk.size(); ++k) least = std::min(least, segment_distance(p, q, walk[k], walk[k + 1]));
  return least;
}

// One closed component walked in chords of length L, starting at the middle of its longest
// edge; the last stretch is closed by two chords meeting at a hinge, turned to where it keeps
// furthest from the other edges. Empty when the component is too short for it.
Ring equilateral_ring(const Ring& r, double L, const std::vector<Ring>& others) {
  const std::size_t n = r.size();
  std::size_t longest = 0;
  for (std::size_t k = 0; k < n; ++k)
    if (norm(r[(k + 1) % n] - r[k]) > norm(r[(longest + 1) % n] - r[longest])) longest = k;
  const P3 start = 0.5 * (r[longest] + r[(longest + 1) % n]);
  std::vector<P3> path = {start};
  for (std::size_t k = 1; k <= n; ++k) path.push_back(r[(longest + k) % n]);
  path.push_back(start);
  std::vector<double> arc(path.size(), 0.0);
  for (std::size_t k = 1; k < path.size(); ++k) arc[k] = arc[k - 1] + norm(path[k] - path[k - 1]);
  const double total = arc.back();

  Ring out = {start};
  std::size_t seg = 0;
  double t = 0.0;
  auto arc_at = [&](std::size_t s, double u) { return arc[s] + u * (arc[s + 1] - arc[s]); };
  while (total - arc_at(seg, t) >= 2 * L) {
    // The first point ahead where the path leaves the ball of radius L about the last point.
    const P3 p = out.back();
    bool found = false;
    for (std::size_t s = seg; s + 1 < path.size() && !found; ++s) {
      const P3 a = path[s], d = path[s + 1] - path[s];
      const double qa = dot(d, d), qb = 2 * dot(a - p, d), qc = dot(a - p, a - p) - L * L;
      const double disc = qb * qb - 4 * qa * qc;
      if (qa <= 0 || disc < 0) continue;
      const double u = (-qb + std::sqrt(disc)) / (2 * qa);
      if (u < (s == seg ? t : 0.0) - 1e-12 || u > 1.0 + 1e-12) continue;
      seg = s;
      t = std::clamp(u, 0.0, 1.0);
      out.push_back(a + t * d);
      found = true;
    }
    if (!found) return {};
  }
  double d = norm(out.back() - start);
  if (d < 1e-9 * L) {
    out.pop_back();  // the walk came back to its start exactly
    return out.size() >= 3 ? out : Ring{};
  }
  if (d < 0.5 * L && out.size() > 2) {
    out.pop_back();
    d = norm(out.back() - start);
  }
  if (d > 2 * L || out.size() < 2) return {};
  const P3 p = out.back(), axis = (1.0 / d) * (start - p), mid = 0.5 * (p + start);
  const double h = std::sqrt(std::max(0.0, L * L - d * d / 4));
  P3 e1 = cross(axis, std::fabs(axis.x) < 0.9 ? P3{1, 0, 0} : P3{0, 1, 0});
  e1 = (1.0 / norm(e1)) * e1;
  const P3 e2 = cross(axis, e1);
  P3 best{};
  double best_clearance = -1;
  for (int k = 0; k < 12; ++k) {
    const double angle = 2 * M_PI * k / 12;
    const P3 q = mid + h * (std::cos(angle) * e1 + std::sin(angle) * e2);
    const double c = std::min(clearance(p, q, others, out), clearance(q, start, others, out));
    if (c > best_clearance) best_clearance = c, best = q;
  }
  out.push_back(best);
  return out;
}

std::vector<Ring> equilateral(const std::vector<Ring>& rings, double L) {
  std::vector<Ring> out;
  for (std::size_t c = 0; c < rings.size(); ++c) {
    std::vector<Ring> others;
    for (std::size_t d = 0; d < rings.size(); ++d)
      if (d != c) others.push_back(d < c ? out[d] : rings[d]);
    Ring walked = equilateral_ring(rings[c], L, others);
    if (walked.empty()) return {};
    out.push_back(walked);
  }
  return out;
}

bool is_equilateral(const std::vector<Ring>& rings, double L) {
  for (const Ring& r : rings)
    for (std::size_t k = 0; k < r.size(); ++k)
      if (std::fabs(norm(r[(k + 1) % r.size()] - r[k]) - L) > 1e-6 * L) return false;
  return true;
}

// ---- mscl: the lattice ----

bool lattice_polygon(const std::vector<Ring>& rings, int seed, std::vector<Ring>& out) {
  put_link(rings);
  seed_rand(seed);
  execute_command_line("embed clk");
  execute_command_line("clk load");
  if (!bfacf_engine) return false;
  // Each batch ends early at a new shortest polygon, which the search keeps as "min".
  execute_command_line("clk search 1");
  execute_command_line("clk target 1000000000");
  for (const LatticePhase& phase : kLatticePhases) {
    execute_command_line(format_text("clk z %.6f", phase.z));
    for (int batch = 0, quiet = 0; batch < kLatticeBatchBudget && quiet < phase.quiet_batches; ++batch) {
      const int before = bfacf_settings.best_beads;
      execute_command_line(format_text("clk step %d", kLatticeBatch));
      quiet = bfacf_settings.best_beads < before ? 0 : quiet + 1;
    }
  }
  execute_command_line("clk search 0");
  execute_command_line("load |min");
  execute_command_line("centre");
  execute_command_line("trans to lattice");
  out = current_rings(false);
  // Every bead a lattice point, every edge one lattice step.
  for (const Ring& r : out)
    for (std::size_t k = 0; k < r.size(); ++k) {
      const P3 p = r[k], q = r[(k + 1) % r.size()];
      for (double v : {p.x, p.y, p.z})
        if (v != std::round(v)) return false;
      if (std::fabs(p.x - q.x) + std::fabs(p.y - q.y) + std::fabs(p.z - q.z) != 1.0) return false;
    }
  return !out.empty();
}

// ---- The table folders ----

bool write_pair(const std::string& folder, const Entry& e, const std::vector<Ring>& rings, bool mirror_pair) {
  const std::string base = special_folder + "/" + folder + "/";
  return write_knot(base + e.dotted, e.dotted, rings) &&
         write_knot(base + e.writhe, e.writhe, mirror_pair ? mirrored(rings) : rings);
}

int table_entry(const Entry& e, const std::string& stick_folder) {
  std::vector<Ring> plain, table;
  if (!read_rings(special_folder + "/" + e.dotted, plain) || !read_rings(special_folder + "/" + e.writhe, table))
    return link_failure(e.dotted, "can't read the table entry");
  const bool mirror_pair = !same_rings(plain, table);
  if (mirror_pair && !same_rings(mirrored(plain), table))
    return link_failure(e.dotted, "its two files are neither the same nor mirror images");
  LinkType want;
  if (!type_of(plain, want)) return link_failure(e.dotted, "can't read the table entry's crossings");

  std::vector<Ring> sticks, even;
  Ring polygon;
  const bool from_stick = e.components == 1 && read_stick(stick_folder + "/" + e.writhe + ".txt", polygon);
  if (from_stick) {
    // Equal sticks already, as the table ring was cut from them: each cut into equal edges.
    sticks = {refine(polygon, false, 1)};
    even = {refine(polygon, false, static_cast<int>(std::lround(kStickLength / kEquilateralEdge)))};
  } else {
    // Only an equilateral polygon of the entry's type is kept.
    sticks = fewer_sticks(plain);
    for (double L = kEquilateralEdge; L > kEquilateralEdge / 8 && even.empty(); L /= 2) {
      even = equilateral(sticks, L);
      if (even.empty() || !is_equilateral(even, L) || !type_difference(even, want).empty()) even.clear();
    }
    if (even.empty()) return link_failure("mseq/" + e.dotted, "no equilateral polygon kept its type");
  }
  if (check_type("ms/" + e.dotted, sticks, want) != 0) return 1;
  if (!write_pair("ms", e, sticks, mirror_pair)) return 1;
  if (from_stick && check_type("mseq/" + e.dotted, even, want) != 0) return 1;
  if (!write_pair("mseq", e, even, mirror_pair)) return 1;

  std::vector<Ring> lattice;
  if (!lattice_polygon(plain, 1000 + e.number, lattice))
    return link_failure("mscl/" + e.dotted, "not put on the lattice");
  if (check_type("mscl/" + e.dotted, lattice, want) != 0) return 1;
  if (!write_pair("mscl", e, lattice, mirror_pair)) return 1;
  return 0;
}

// ---- The decorative folders ----

// A generator of its own for every file, from its name.
struct Draws {
  std::uint64_t s;
  explicit Draws(const std::string& name) {
    Key k;
    k.add(name);
    s = k.h;
  }
  double uniform() {
    s ^= s >> 12, s ^= s << 25, s ^= s >> 27;
    return static_cast<double>((s * 2685821657736338717ull) >> 11) / 9007199254740992.0;
  }
};

std::vector<Ring> rotated(const std::vector<Ring>& rings, Draws& draw, bool in_plane) {
  // A uniform rotation from a unit quaternion (or one about z alone).
  double w, x, y, z;
  if (in_plane) {
    const double a = M_PI * draw.uniform();
    w = std::cos(a), x = 0, y = 0, z = std::sin(a);
  } else {
    const double u1 = draw.uniform(), u2 = 2 * M_PI * draw.uniform(), u3 = 2 * M_PI * draw.uniform();
    w = std::sqrt(1 - u1) * std::sin(u2), x = std::sqrt(1 - u1) * std::cos(u2);
    y = std::sqrt(u1) * std::sin(u3), z = std::sqrt(u1) * std::cos(u3);
  }
  const double m[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  std::vector<Ring> out = rings;
  for (Ring& r : out)
    for (P3& p : r) {
      const P3 q = p;
      p = {m[0][0] * q.x + m[0][1] * q.y + m[0][2] * q.z, m[1][0] * q.x + m[1][1] * q.y + m[1][2] * q.z,
           m[2][0] * q.x + m[2][1] * q.y + m[2][2] * q.z};
    }
  return out;
}

std::vector<Colour> colours_for(std::size_t components, Draws& draw) {
  std::vector<Colour> out;
  const std::size_t first = static_cast<std::size_t>(draw.uniform() * static_cast<double>(kPalette.size()));
  for (std::size_t c = 0; c < components; ++c) out.push_back(kPalette[(first + 5 * c) % kPalette.size()]);
  return out;
}

// One decorative file: the rings in a chirality, orientation and colour of the file's own.
bool write_decorative(const std::string& file, const std::string& name, const std::vector<Ring>& rings,
                      bool may_mirror, bool in_plane) {
  Draws draw(file);
  const bool mirror = may_mirror && draw.uniform() < 0.5;
  const std::vector<Ring> turned = rotated(mirror ? mirrored(rings) : rings, draw, in_plane);
  return write_knot(special_folder + "/" + file, mirror ? name + "-mirror" : name, turned,
                    colours_for(rings.size(), draw));
}

std::vector<Entry> knots_of(const std::vector<Entry>& entries, int crossings) {
  std::vector<Entry> out;
  for (const Entry& e : entries)
    if (e.components == 1 && e.crossings == crossings) out.push_back(e);
  return out;
}

// The files dN/i.k for knots[j], one of the K knots of N crossings (i = j mod K).
int decorative_d(const std::vector<Entry>& knots, int n, std::size_t j) {
  std::vector<Ring> rings;
  if (!read_rings(special_folder + "/" + knots[j].writhe, rings)) return link_failure(knots[j].writhe, "can't read it");
  for (int i = static_cast<int>(j); i < kDCounts[static_cast<std::size_t>(n - 3)]; i += static_cast<int>(knots.size()))
    if (!write_decorative(format_text("d%d/%d.k", n, i), knots[j].writhe, rings, true, false)) return 1;
  return 0;
}

// The same for cN, from the knot's diagram.
int decorative_c(const std::vector<Entry>& knots, const std::map<std::string, std::string>& pd_codes, int n,
                 std::size_t j) {
  const Entry& e = knots[j];
  const auto code = pd_codes.find(e.writhe);
  if (code == pd_codes.end()) return link_failure(e.writhe, "no PD code");
  BuiltLink drawn;
  if (build_link_from_pd(e.writhe, code->second, n, 1, drawn) != 0) return 1;
  for (int i = static_cast<int>(j); i < kCCounts[static_cast<std::size_t>(n - 3)]; i += static_cast<int>(knots.size()))
    if (!write_decorative(format_text("c%d/%d.k", n, i), e.writhe, drawn.rings, true, true)) return 1;
  return 0;
}

bool in_newcd(const Entry& e) {
  return e.components == 1 ? e.crossings >= 9 : e.crossings > 0;
}

int decorative_newcd(const Entry& e) {
  std::vector<Ring> rings;
  if (!read_rings(special_folder + "/" + e.writhe, rings)) return link_failure(e.writhe, "can't read it");
  return write_decorative("newcd/" + e.writhe + ".k", e.writhe, rings, false, false) ? 0 : 1;
}

const std::vector<std::string> kFolders = {"ms",   "mseq", "mscl", "c3", "c4", "c5", "c6", "c7", "c8",
                                           "d3",   "d4",   "d5",   "d6", "d7", "d8", "newcd"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: make_catalogue_folders SPECIAL-FOLDER STICK-FOLDER KNOT-TABLE [KEY-FILE...]\n";
    return 2;
  }
  const GeneratorStart started("make_catalogue_folders");
  if (!started.ok) return 1;
  special_folder = argv[1];
  const std::string stick_folder = argv[2];
  const std::vector<Entry> entries = table_entries();

  Key key;
  key.add(kFormat);
  std::string bytes;
  for (const Entry& e : entries)
    for (const std::string& name : {e.dotted, e.writhe}) {
      if (!read_bytes(special_folder + "/" + name, bytes)) return link_failure(name, "the table entry is missing");
      key.add(bytes);
    }
  for (const Entry& e : entries)
    if (read_bytes(stick_folder + "/" + e.writhe + ".txt", bytes)) key.add(bytes);
  for (int k = 3; k < argc; ++k) {
    if (!read_bytes(argv[k], bytes)) return link_failure(argv[k], "can't read it");
    key.add(bytes);
  }
  const fs::path stamp = fs::path(special_folder) / kStampName;
  std::string made;
  if (read_bytes(stamp, made) && made == key.text() + "\n") {
    std::cout << "make_catalogue_folders: the catalogue's folders are up to date\n";
    return 0;
  }

  std::map<std::string, std::string> pd_codes;
  for (const auto& row : read_csv(argv[3])) pd_codes[row.at("name")] = row.at("pd_code");
  std::error_code ec;
  fs::remove(stamp, ec);
  for (const std::string& folder : kFolders) {
    fs::remove_all(fs::path(special_folder) / folder, ec);
    fs::create_directories(fs::path(special_folder) / folder, ec);
    if (ec) return link_failure(folder, "can't make the folder");
  }

  report_built = false;
  register_all_commands();
  supersilent = 1;

  // The jobs, the slow ones first.
  std::vector<std::function<int()>> jobs;
  for (const Entry& e : entries) jobs.push_back([&e, &stick_folder] { return table_entry(e, stick_folder); });
  std::array<std::vector<Entry>, 6> knots;  // of 3 to 8 crossings
  for (int n = 3; n <= 8; ++n) {
    const std::vector<Entry>& of_n = knots[static_cast<std::size_t>(n - 3)] = knots_of(entries, n);
    for (std::size_t j = 0; j < of_n.size(); ++j) {
      jobs.push_back([&of_n, &pd_codes, n, j] { return decorative_c(of_n, pd_codes, n, j); });
      jobs.push_back([&of_n, n, j] { return decorative_d(of_n, n, j); });
    }
  }
  for (const Entry& e : entries)
    if (in_newcd(e)) jobs.push_back([&e] { return decorative_newcd(e); });

  const int workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxWorkers);
  std::vector<pid_t> children;
  for (int w = 0; w < workers; ++w) {
    const pid_t pid = ::fork();
    if (pid < 0) return link_failure("workers", "can't start one");
    if (pid == 0) {
      int status = 0;
      for (std::size_t j = static_cast<std::size_t>(w); j < jobs.size() && status == 0; j += static_cast<std::size_t>(workers))
        status = jobs[j]();
      std::cout.flush();
      ::_exit(status);
    }
    children.push_back(pid);
  }
  bool ok = true;
  for (pid_t pid : children) {
    int status = 0;
    ok = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
  }
  if (!ok) return link_failure("the catalogue's folders", "not made");

  std::ofstream manifest(fs::path(special_folder) / "newcd" / "Manifest.txt");
  for (const Entry& e : entries)
    if (in_newcd(e)) manifest << e.writhe << ".k\n";
  manifest.close();
  std::ofstream out(stamp);
  out << key.text() << "\n";
  out.close();
  if (!manifest || !out) return link_failure(special_folder, "can't write the manifest or the key");
  std::cout << "make_catalogue_folders: the catalogue's folders made\n";
  return 0;
}
