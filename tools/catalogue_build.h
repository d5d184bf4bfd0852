// The pieces that the generators of the knot catalogue share: rings of points, the knot files
// they write, the program's relaxation driven on the knot store, and the check of a link's
// type by our homfly program (found beside the generator).
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/bead_splitting.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_exit.h"
#include "pd_layout.h"
#include "physics/crossing_engine.h"
#include "physics/dynamics_settings.h"
#include "physics/polynomial_invariants.h"
#include "physics/relaxation_step.h"

namespace catalogue_build {

constexpr int kBeadsPerStick = 8;
constexpr double kStickLength = 4.0;
constexpr int kRingBeads = 40;
constexpr double kRingRadius = 5.0;
// Links: the nearest two crossings of the plane layout are this far apart, beads about
// kLinkBeadSpacing apart along it, over-passes kLinkLift above the plane and under-passes below.
constexpr double kLinkCrossingGap = 3.0;
constexpr double kLinkBeadSpacing = 0.7;
constexpr double kLinkLift = 0.7;
constexpr int kLinkRelaxSteps = 3000;
constexpr int kLinkLayoutRounds = 30;
// Knots: the stick polygons cut into beads are relaxed into smooth rings.
constexpr int kKnotRelaxSteps = 3000;
// Edges longer than this are split after the relaxation, in a few rounds of more relaxing.
constexpr double kLongestEdge = 1.6;
constexpr int kEvenEdgeRounds = 4;
constexpr int kEvenEdgeSteps = 2000;
// Rings that start tighter than the relaxation's `close` are widened first, in phases.
constexpr int kMaxWideningPhases = 400;
constexpr int kWideningSteps = 25;

struct P3 {
  double x, y, z;
};
using Ring = std::vector<P3>;

inline void put_u32(std::string& s, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}
inline void put_f32(std::string& s, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t u;
  static_assert(sizeof u == sizeof f);
  std::memcpy(&u, &f, sizeof u);
  put_u32(s, u);
}

// The generator's name, which its messages begin with (GeneratorStart sets it).
inline std::string generator_name;

using Colour = std::array<double, 3>;
// The catalogue's colours of the components, in order.
inline const std::vector<Colour> kTableColours = {
    {0.9, 0.2, 0.2}, {0.2, 0.4, 0.9}, {0.2, 0.8, 0.3}, {0.9, 0.8, 0.2}, {0.7, 0.3, 0.8}};

// Written whole under a temporary name, then renamed: a reader never meets half a file.
inline bool write_knot(const std::string& path, const std::string& name, const std::vector<Ring>& rings,
                       const std::vector<Colour>& colours = kTableColours) {
  std::string s = "Skeinora 1.0  \x0c\n";
  s += "NAME";
  put_u32(s, static_cast<std::uint32_t>(name.size()));
  s += name;
  for (std::size_t c = 0; c < rings.size(); ++c) {
    s += "compAttr";
    put_u32(s, 1);
    s += "COLR";
    put_u32(s, 12);
    for (double v : colours[c % colours.size()]) put_f32(s, v);
    s += "LOCF";
    put_u32(s, static_cast<std::uint32_t>(12 * rings[c].size()));
    for (const P3& p : rings[c]) put_f32(s, p.x), put_f32(s, p.y), put_f32(s, p.z);
  }
  s += "endf\n\n\n\n";
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  std::ofstream out(temporary, std::ios::binary);
  out.write(s.data(), static_cast<std::streamsize>(s.size()));
  out.close();
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << generator_name << ": can't write " << path << "\n";
    return false;
  }
  return true;
}

// The polygon's vertices, centred, scaled to sticks of kStickLength, each stick cut evenly into
// beads_per_stick edges.
inline Ring refine(const std::vector<P3>& polygon, bool mirror, int beads_per_stick = kBeadsPerStick) {
  P3 centre{0, 0, 0};
  for (const P3& p : polygon) centre.x += p.x, centre.y += p.y, centre.z += p.z;
  const double n = static_cast<double>(polygon.size());
  centre = {centre.x / n, centre.y / n, centre.z / n};
  Ring ring;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const P3& a = polygon[k];
    const P3& b = polygon[(k + 1) % polygon.size()];
    for (int j = 0; j < beads_per_stick; ++j) {
      const double t = static_cast<double>(j) / beads_per_stick;
      const double z = (a.z + t * (b.z - a.z) - centre.z) * kStickLength;
      ring.push_back({(a.x + t * (b.x - a.x) - centre.x) * kStickLength, (a.y + t * (b.y - a.y) - centre.y) * kStickLength,
                      mirror ? -z : z});
    }
  }
  return ring;
}

// A knot's minimal stick polygon, its vertices read from a file of their coordinates; false
// when it holds fewer than six.
inline bool read_stick(const std::string& path, Ring& polygon) {
  std::ifstream in(path);
  P3 p;
  while (in >> p.x >> p.y >> p.z) polygon.push_back(p);
  return polygon.size() >= 6;
}

// The rings' mirror image in the x-y plane.
inline std::vector<Ring> mirrored(std::vector<Ring> rings) {
  for (Ring& r : rings)
    for (P3& p : r) p.z = -p.z;
  return rings;
}

inline std::vector<Ring> unlink(int components) {
  std::vector<Ring> rings;
  const double spacing = 2.5 * kRingRadius;
  for (int c = 0; c < components; ++c) {
    Ring r;
    const double cx = (c - (components - 1) / 2.0) * spacing;
    for (int k = 0; k < kRingBeads; ++k) {
      const double a = 2.0 * M_PI * k / kRingBeads;
      r.push_back({cx + kRingRadius * std::cos(a), kRingRadius * std::sin(a), 0.0});
    }
    rings.push_back(r);
  }
  return rings;
}

inline std::string dotted(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '_') c = '.';
  return s;
}


// ---- Links from PD codes ----

using pd::CrossingData;

// The scratch folder for the homfly program's files, and the program beside this one.
inline std::string scratch_folder, homfly_path;
// Each ring built from a table row says how it came out.
inline bool report_built = true;

inline std::string homfly_of(const CrossingData& data) {
  // Workers of one generator share the folder: each has files of its own.
  const std::string own = scratch_folder + "/" + std::to_string(::getpid());
  const std::string in = own + "-crossings.txt", out = own + "-answer.txt";
  {
    std::ofstream f(in);
    f << data.text();
  }
  const int status = run_program_with_files({homfly_path, "-stdin", "-quiet", "-sk"}, in, out);
  std::ifstream answer(out);
  std::string first, poly;
  std::getline(answer, first);
  std::getline(answer, poly);
  if (status != 0 || first.rfind("The poly", 0) != 0 || poly.empty()) return "";
  return poly;
}

// The polynomial of every orientation of the components up to reversing them all (which
// leaves it as it is): the first is that of the code's own orientation; no text twice.
inline std::vector<std::string> orientation_polynomials(const CrossingData& data) {
  std::vector<std::string> out;
  const int c = static_cast<int>(data.passes.size());
  for (int mask = 0; mask < (1 << (c - 1)); ++mask) {
    CrossingData d = data;
    for (int k = 1; k < c; ++k)
      if (mask & (1 << (k - 1))) d = d.reversed(k);
    const std::string p = homfly_of(d);
    if (p.empty()) return {};
    if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  }
  return out;
}

// The current link's crossing data (z projection), read back from the program's own text.
inline bool current_crossing_data(CrossingData& data) {
  find_crossings();
  std::istringstream in(crossing_data_text());
  free_crossing_list();
  data = CrossingData{};
  int components = 0;
  if (!(in >> components) || components < 1) return false;
  std::vector<std::vector<std::pair<int, int>>> passes(static_cast<std::size_t>(components));
  for (auto& comp : passes) {
    int n = 0;
    if (!(in >> n)) return false;
    for (int k = 0; k < n; ++k) {
      int id = 0, over = 0;
      if (!(in >> id >> over)) return false;
      comp.push_back({id, over});
    }
  }
  std::map<int, int> index;
  std::vector<int> sign;
  int id = 0, s = 0;
  while (in >> id >> s) {
    index[id] = static_cast<int>(sign.size());
    sign.push_back(s);
  }
  for (auto& comp : passes)
    for (auto& p : comp) {
      if (!index.count(p.first)) return false;
      p.first = index[p.first];
    }
  data.passes = passes;
  data.sign = sign;
  return true;
}

inline void put_link(const std::vector<Ring>& rings) {
  int total = 0;
  for (const Ring& r : rings) total += static_cast<int>(r.size());
  if (bead_capacity < total) allocate_beads(total + 1000, 1);
  if (component_capacity < static_cast<int>(rings.size()) + 2) allocate_components(static_cast<int>(rings.size()) + 8, 1);
  bead_count = 0;
  component_count = 0;
  for (const Ring& ring : rings) {
    ComponentRecord& r = component_table[static_cast<std::size_t>(component_count)];
    r = ComponentRecord{};
    r.first = bead_count;
    r.last = bead_count + static_cast<int>(ring.size()) - 1;
    r.closed = 1;
    for (const P3& p : ring) {
      bead_positions[bead_count] = Vec3{p.x, p.y, p.z};
      bead_velocities[bead_count] = Vec3{};
      bead_forces[bead_count] = Vec3{};
      bead_rmass[bead_count] = 1.0;
      ++bead_count;
    }
    link_component(component_count++);
  }
  knot_changed();
}

// The store's rings, centred unless `centred` is false (lattice points stay lattice points).
inline std::vector<Ring> current_rings(bool centred = true) {
  std::vector<Ring> rings;
  P3 centre{0, 0, 0};
  if (centred) {
    for (int i = 0; i < bead_count; ++i)
      centre.x += bead_positions[i].x, centre.y += bead_positions[i].y, centre.z += bead_positions[i].z;
    const double n = std::max(bead_count, 1);
    centre = {centre.x / n, centre.y / n, centre.z / n};
  }
  for (int c = 0; c < component_count; ++c) {
    Ring ring;
    for (int i = component_table[c].first; i <= component_table[c].last; ++i)
      ring.push_back({bead_positions[i].x - centre.x, bead_positions[i].y - centre.y, bead_positions[i].z - centre.z});
    rings.push_back(ring);
  }
  return rings;
}

// Shortest and longest edge over all components.
inline std::pair<double, double> edge_range(const std::vector<Ring>& rings) {
  double lo = 1e300, hi = 0;
  for (const Ring& r : rings)
    for (std::size_t k = 0; k < r.size(); ++k) {
      const P3 &a = r[k], &b = r[(k + 1) % r.size()];
      const double l = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
      lo = std::min(lo, l), hi = std::max(hi, l);
    }
  return {lo, hi};
}

// The least distance between two edges that share no bead: what the safe-move test keeps
// at least `close`.
inline double least_edge_gap() {
  double least = 1e300;
  for (int i = 0; i < bead_count; ++i)
    for (int k = i + 1; k < bead_count; ++k) {
      const int ni = bead_next[i], nk = bead_next[k];
      if (k == ni || nk == i || nk == ni || k == i) continue;
      Vec3 cp, cq;
      least = std::min(least, compute_closest_approach(bead_positions[i], bead_positions[ni], bead_positions[k],
                                                       bead_positions[nk], cp, cq));
    }
  return least;
}

// The program's relaxation. Its safe moves keep every two edges at least `close` apart and
// move a bead at most max-dr, which keeps the link type. A ring whose edges start closer (the
// minimal stick polygons pass within a thousandth of a stick) would be stuck there: it first
// runs with both scaled down to half its least gap, raised as the gap widens (never lowered,
// so that no two edges are let nearer than they started).
inline void relax(int steps) {
  const double close = par::close, max_dr = par::max_dr;
  relax_running = 1;
  double widened = 0;
  for (int phase = 0; phase < kMaxWideningPhases; ++phase) {
    const double gap = least_edge_gap();
    if (gap >= 2 * close) break;
    widened = std::max(widened, 0.5 * gap);
    par::close = widened;
    par::max_dr = widened * (max_dr / close);
    for (int k = 0; k < kWideningSteps; ++k) relax_step();
  }
  par::close = close;
  par::max_dr = max_dr;
  for (int k = 0; k < steps; ++k) relax_step();
  // Even edges: an edge held long across a tight clasp gets a bead in its middle (a bead on
  // a straight edge changes nothing) and the relaxation goes on.
  for (int round = 0; round < kEvenEdgeRounds && edge_range(current_rings()).second > kLongestEdge; ++round) {
    split_edges("", 0, 0, 1, kLongestEdge);
    relax_running = 1;
    for (int k = 0; k < kEvenEdgeSteps; ++k) relax_step();
  }
  relax_running = 0;
}

struct BuiltLink {
  std::vector<Ring> rings;
  std::vector<std::string> polynomials;  // the code's orientation first
  long long determinant = 0;
};

// A failure's message, "generator: name: why"; 1.
inline int link_failure(const std::string& name, const std::string& why) {
  std::cerr << generator_name << ": " << name << ": " << why << "\n";
  return 1;
}

inline std::string matrix_text(const std::vector<std::vector<int>>& m) {
  std::string s;
  for (std::size_t i = 0; i < m.size(); ++i)
    for (std::size_t j = i + 1; j < m.size(); ++j) s += " " + std::to_string(i + 1) + "-" + std::to_string(j + 1) + ":" + std::to_string(m[i][j]);
  return s;
}

// Builds, relaxes and checks one link; 0 on success.
inline int build_link_from_pd(const std::string& name, const std::string& code, int crossings, int components, BuiltLink& out) {
  pd::Diagram g;
  std::string why;
  if (!pd::read_pd_code(code, g, why)) return link_failure(name, why);
  if (g.n != crossings || g.components() != components) return link_failure(name, "the code's crossings or components differ from the table's");
  pd::Layout layout;
  if (!pd::lay_out(g, layout, 1.0, kLinkLayoutRounds, why)) return link_failure(name, why);
  // The layout is scaled until no two crossings' squares come closer than a few beads.
  double least = 1e300;
  for (int a = 0; a < g.n; ++a)
    for (int b = a + 1; b < g.n; ++b) least = std::min(least, pd::norm(layout.pos[layout.centre(a)] - layout.pos[layout.centre(b)]));
  const double scale = kLinkCrossingGap / std::max(least, 1e-9);
  std::vector<pd::Ring> plane;
  if (!pd::build_rings(g, layout, scale, kLinkBeadSpacing, kLinkLift, plane)) return link_failure(name, "the layout's shadow does not have the code's crossings");
  std::vector<Ring> rings;
  for (const pd::Ring& r : plane) {
    Ring ring;
    for (const pd::Bead& b : r) ring.push_back({b.x, b.y, b.z});
    rings.push_back(ring);
  }
  put_link(rings);
  relax(kLinkRelaxSteps);
  out.rings = current_rings();

  const CrossingData want = pd::crossing_data(g);
  CrossingData got;
  if (!current_crossing_data(got)) return link_failure(name, "can't read the built link's crossings");
  if (got.passes.size() != want.passes.size()) return link_failure(name, "the built link has the wrong number of components");
  if (got.linking_numbers() != want.linking_numbers())
    return link_failure(name, "linking numbers" + matrix_text(got.linking_numbers()) + " instead of" + matrix_text(want.linking_numbers()));
  const std::string built = homfly_of(got);
  out.polynomials = orientation_polynomials(want);
  if (built.empty() || out.polynomials.empty()) return link_failure(name, "the homfly program gave no answer");
  if (built != out.polynomials.front()) return link_failure(name, "HOMFLY-PT " + built + " instead of " + out.polynomials.front());
  out.determinant = pd::determinant(g);
  const auto [shortest, longest] = edge_range(out.rings);
  if (report_built)
    std::cout << name << ": " << bead_count << " beads, " << (got.sign.size()) << " crossings in the projection, edges "
            << shortest << " to " << longest << "\n";
  return 0;
}

// A knot's ring relaxed like the links; the HOMFLY-PT polynomial of its projection must be that
// of the polygon it came from. 0 on success.
inline int relax_knot(const std::string& name, const Ring& ring, std::vector<Ring>& out) {
  put_link({ring});
  CrossingData before, after;
  if (!current_crossing_data(before)) return link_failure(name, "can't read the polygon's crossings");
  relax(kKnotRelaxSteps);
  out = current_rings();
  if (!current_crossing_data(after)) return link_failure(name, "can't read the relaxed ring's crossings");
  // Fewer than three crossings: the unknot, which no table knot is.
  if (after.sign.size() < 3) return link_failure(name, "the relaxed ring is unknotted");
  const std::string was = homfly_of(before), is = homfly_of(after);
  if (was.empty() || was != is) return link_failure(name, "HOMFLY-PT " + is + " after relaxing, " + was + " before");
  const auto [shortest, longest] = edge_range(out);
  if (report_built)
    std::cout << name << ": " << bead_count << " beads, " << after.sign.size() << " crossings in the projection, edges "
            << shortest << " to " << longest << "\n";
  return 0;
}

// "9^3_21" -> "9_3_21"
inline std::string link_file_name(const std::string& rolfsen) {
  std::string s = rolfsen;
  for (char& c : s)
    if (c == '^') c = '_';
  return s;
}

inline bool safe_table_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '^' || c == '_'; });
}

// Where this program lies: the homfly program is built beside it.
inline std::string own_folder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

// What every generator needs first: its name for its messages, the homfly program beside it, a
// scratch folder (removed at the end) and the knot store with the program's relaxation, as a
// run without windows starts them. ok is false after a message.
struct GeneratorStart {
  bool ok = false;
  explicit GeneratorStart(const std::string& who) {
    generator_name = who;
    homfly_path = own_folder() + "/homfly";
    if (::access(homfly_path.c_str(), X_OK) != 0) {
      std::cerr << who << ": no homfly program at " << homfly_path << "\n";
      return;
    }
    std::string pattern = "/tmp/" + who + ".XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      std::cerr << who << ": can't make a scratch folder\n";
      return;
    }
    scratch_folder = pattern;
    initialize_parameters();
    par::verbose = 0;
    allocate_beads(20000, 1);
    allocate_components(64, 1);
    start_dynamics();
    ok = true;
  }
  ~GeneratorStart() {
    if (scratch_folder.empty() || !ok) return;
    std::error_code ec;
    std::filesystem::remove_all(scratch_folder, ec);
  }
  GeneratorStart(const GeneratorStart&) = delete;
  GeneratorStart& operator=(const GeneratorStart&) = delete;
};

}  // namespace catalogue_build
