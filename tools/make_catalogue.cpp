// make_catalogue: builds the knot catalogue's files from the reference knot tables. Run by
// hand, not in the build:
//   make_catalogue DATA-FOLDER KNOT-FOLDER TABLE-FILE [MIRROR-LIST]
// DATA-FOLDER holds knots_upto10.csv, stick/ (one equilateral stick polygon per knot and
// chirality.csv) and links_upto9_rolfsen.csv.
//
// Knots: for every knot it writes two knot files, "3.1" with the polygon as it comes and "3_1"
// with the chirality of the table's PD code (the polygon mirrored where chirality.csv says
// so). MIRROR-LIST (tools/catalogue_mirrors.txt) names the polygons whose handedness the
// signature left open and our HOMFLY-PT program showed to be the table's mirror; they are
// mirrored too. Each stick is cut into beads and the ring relaxed by the program's own
// relaxation into a smooth ring of even edges (the mirrored file is the relaxed ring
// mirrored); the HOMFLY-PT polynomial of its projection must stay that of the polygon, or the
// build stops. The unknot and the unlinks are separated round rings.
//
// Links: every link of the table is built from its PD code (tools/pd_layout.h lays the
// diagram out in the plane and lifts the over-passes), relaxed by the program's own relaxation
// (whose safe moves keep the link type) and checked before it is written: its component count,
// its pairwise linking numbers, and the HOMFLY-PT polynomial of its projection, computed by our
// homfly program (found beside this program), must equal those of the PD code. The build stops
// at the first mismatch. Both file names ("2.2.1" and "2_2_1") hold the PD code's chirality.
//
// TABLE-FILE gets the identification table that SK-identify looks the link's polynomial up in:
// name, crossing number, HOMFLY-PT polynomial, determinant, components, and for links the
// Thistlethwaite name and the polynomials of the other orientations of the components.
//
// The files are knot-object records (header, NAME, comp, Attr, COLR, LOCF, endf), which the
// native knot file reader reads as well.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/bead_splitting.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_exit.h"
#include "csv_table.h"
#include "pd_layout.h"
#include "physics/crossing_engine.h"
#include "physics/dynamics_settings.h"
#include "physics/polynomial_invariants.h"
#include "physics/relaxation_step.h"

namespace {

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

void put_u32(std::string& s, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) s += static_cast<char>((v >> (8 * k)) & 0xFF);
}
void put_f32(std::string& s, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t u;
  static_assert(sizeof u == sizeof f);
  std::memcpy(&u, &f, sizeof u);
  put_u32(s, u);
}

bool write_knot(const std::string& path, const std::string& name, const std::vector<Ring>& rings) {
  static const double colours[5][3] = {{0.9, 0.2, 0.2}, {0.2, 0.4, 0.9}, {0.2, 0.8, 0.3}, {0.9, 0.8, 0.2}, {0.7, 0.3, 0.8}};
  std::string s = "Skeinora 1.0  \x0c\n";
  s += "NAME";
  put_u32(s, static_cast<std::uint32_t>(name.size()));
  s += name;
  for (std::size_t c = 0; c < rings.size(); ++c) {
    s += "compAttr";
    put_u32(s, 1);
    s += "COLR";
    put_u32(s, 12);
    for (double v : colours[c % 5]) put_f32(s, v);
    s += "LOCF";
    put_u32(s, static_cast<std::uint32_t>(12 * rings[c].size()));
    for (const P3& p : rings[c]) put_f32(s, p.x), put_f32(s, p.y), put_f32(s, p.z);
  }
  s += "endf\n\n\n\n";
  const std::string temporary = path + ".tmp";
  std::ofstream out(temporary, std::ios::binary);
  out.write(s.data(), static_cast<std::streamsize>(s.size()));
  out.close();
  if (!out || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::cerr << "make_catalogue: can't write " << path << "\n";
    return false;
  }
  return true;
}

// The polygon's vertices, centred, scaled to sticks of kStickLength, each stick cut evenly.
Ring refine(const std::vector<P3>& polygon, bool mirror) {
  P3 centre{0, 0, 0};
  for (const P3& p : polygon) centre.x += p.x, centre.y += p.y, centre.z += p.z;
  const double n = static_cast<double>(polygon.size());
  centre = {centre.x / n, centre.y / n, centre.z / n};
  Ring ring;
  for (std::size_t k = 0; k < polygon.size(); ++k) {
    const P3& a = polygon[k];
    const P3& b = polygon[(k + 1) % polygon.size()];
    for (int j = 0; j < kBeadsPerStick; ++j) {
      const double t = static_cast<double>(j) / kBeadsPerStick;
      const double z = (a.z + t * (b.z - a.z) - centre.z) * kStickLength;
      ring.push_back({(a.x + t * (b.x - a.x) - centre.x) * kStickLength, (a.y + t * (b.y - a.y) - centre.y) * kStickLength,
                      mirror ? -z : z});
    }
  }
  return ring;
}

std::vector<Ring> unlink(int components) {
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

std::string dotted(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '_') c = '.';
  return s;
}


// ---- Links from PD codes ----

using pd::CrossingData;

// The scratch folder for the homfly program's files, and the program beside this one.
std::string scratch_folder, homfly_path;

std::string homfly_of(const CrossingData& data) {
  const std::string in = scratch_folder + "/crossings.txt", out = scratch_folder + "/answer.txt";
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
std::vector<std::string> orientation_polynomials(const CrossingData& data) {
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
bool current_crossing_data(CrossingData& data) {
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

void put_link(const std::vector<Ring>& rings) {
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

std::vector<Ring> current_rings() {
  std::vector<Ring> rings;
  P3 centre{0, 0, 0};
  for (int i = 0; i < bead_count; ++i) centre.x += bead_positions[i].x, centre.y += bead_positions[i].y, centre.z += bead_positions[i].z;
  const double n = std::max(bead_count, 1);
  centre = {centre.x / n, centre.y / n, centre.z / n};
  for (int c = 0; c < component_count; ++c) {
    Ring ring;
    for (int i = component_table[c].first; i <= component_table[c].last; ++i)
      ring.push_back({bead_positions[i].x - centre.x, bead_positions[i].y - centre.y, bead_positions[i].z - centre.z});
    rings.push_back(ring);
  }
  return rings;
}

// Shortest and longest edge over all components.
std::pair<double, double> edge_range(const std::vector<Ring>& rings) {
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
double least_edge_gap() {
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
void relax(int steps) {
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

int link_failure(const std::string& name, const std::string& why) {
  std::cerr << "make_catalogue: " << name << ": " << why << "\n";
  return 1;
}

std::string matrix_text(const std::vector<std::vector<int>>& m) {
  std::string s;
  for (std::size_t i = 0; i < m.size(); ++i)
    for (std::size_t j = i + 1; j < m.size(); ++j) s += " " + std::to_string(i + 1) + "-" + std::to_string(j + 1) + ":" + std::to_string(m[i][j]);
  return s;
}

// Builds, relaxes and checks one link; 0 on success.
int build_link_from_pd(const std::string& name, const std::string& code, int crossings, int components, BuiltLink& out) {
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
  std::cout << name << ": " << bead_count << " beads, " << (got.sign.size()) << " crossings in the projection, edges "
            << shortest << " to " << longest << "\n";
  return 0;
}

// A knot's ring relaxed like the links; the HOMFLY-PT polynomial of its projection must be that
// of the polygon it came from. 0 on success.
int relax_knot(const std::string& name, const Ring& ring, std::vector<Ring>& out) {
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
  std::cout << name << ": " << bead_count << " beads, " << after.sign.size() << " crossings in the projection, edges "
            << shortest << " to " << longest << "\n";
  return 0;
}

// "9^3_21" -> "9_3_21"
std::string link_file_name(const std::string& rolfsen) {
  std::string s = rolfsen;
  for (char& c : s)
    if (c == '^') c = '_';
  return s;
}

bool safe_table_name(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '^' || c == '_'; });
}

// Where this program lies: the homfly program is built beside it.
std::string own_folder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: make_catalogue DATA-FOLDER KNOT-FOLDER TABLE-FILE [MIRROR-LIST]\n";
    return 2;
  }
  const std::string data = argv[1], out = argv[2];
  const auto knots = read_csv(data + "/knots_upto10.csv");
  const auto chirality_rows = read_csv(data + "/stick/chirality.csv");
  const auto links = read_csv(data + "/links_upto9_rolfsen.csv");
  if (knots.size() != 250) {
    std::cerr << "make_catalogue: expected 250 knots in knots_upto10.csv\n";
    return 1;
  }
  if (links.size() != 130) {
    std::cerr << "make_catalogue: expected 130 links in links_upto9_rolfsen.csv\n";
    return 1;
  }
  homfly_path = own_folder() + "/homfly";
  if (::access(homfly_path.c_str(), X_OK) != 0) {
    std::cerr << "make_catalogue: no homfly program at " << homfly_path << "\n";
    return 1;
  }
  char scratch[] = "/tmp/make_catalogue.XXXXXX";
  if (!::mkdtemp(scratch)) {
    std::cerr << "make_catalogue: can't make a scratch folder\n";
    return 1;
  }
  scratch_folder = scratch;
  struct RemoveScratch {
    ~RemoveScratch() {
      std::error_code ec;
      std::filesystem::remove_all(scratch_folder, ec);
    }
  } remove_scratch;

  // The program's relaxation, as a run without windows starts it.
  initialize_parameters();
  par::verbose = 0;
  allocate_beads(20000, 1);
  allocate_components(64, 1);
  start_dynamics();

  std::map<std::string, bool> mirror;
  for (const auto& row : chirality_rows) mirror[row.at("name")] = row.at("chirality_vs_knots_upto10_pd") == "mirror";
  if (argc == 5) {
    std::ifstream list(argv[4]);
    std::string line;
    while (std::getline(list, line))
      if (!line.empty() && line[0] != '#') mirror[line] = true;
  }
  int written = 0;
  std::ostringstream table;
  table << "-- The knot table of identification, made by make_catalogue from the reference tables:\n"
           "-- name, crossing number, HOMFLY-PT polynomial (v, z; P(unknot) = 1), determinant,\n"
           "-- components; for links the Thistlethwaite name and the polynomials of the other\n"
           "-- orientations of the components.\n"
           "ktools = ktools or {}\nktools.knotTable = {\n";
  for (const auto& row : knots) {
    const std::string name = row.at("name");
    table << "  {\"" << name << "\", " << row.at("crossing_number") << ", \"" << row.at("homfly") << "\", "
          << row.at("determinant") << ", 1},\n";
    std::vector<Ring> plain, table_chirality;
    if (name == "0_1") {
      plain = table_chirality = unlink(1);
    } else {
      std::ifstream in(data + "/stick/" + name + ".txt");
      std::vector<P3> polygon;
      P3 p;
      while (in >> p.x >> p.y >> p.z) polygon.push_back(p);
      if (polygon.size() < 6 || !mirror.count(name)) {
        std::cerr << "make_catalogue: no polygon for " << name << "\n";
        return 1;
      }
      if (relax_knot(name, refine(polygon, false), plain) != 0) return 1;
      table_chirality = plain;
      if (mirror[name])
        for (P3& p : table_chirality[0]) p.z = -p.z;
    }
    if (!write_knot(out + "/" + dotted(name), dotted(name), plain) || !write_knot(out + "/" + name, name, table_chirality))
      return 1;
    written += 2;
  }
  for (int c = 2; c <= 5; ++c) {
    const std::string name = "0_" + std::to_string(c) + "_1";
    // Each split unknotted component multiplies P by (v^-1 - v) / z.
    std::string homfly = "(v^(-1)-v)*z^(-1)";
    for (int k = 3; k <= c; ++k) homfly += "*(v^(-1)-v)*z^(-1)";
    table << "  {\"" << name << "\", 0, \"" << homfly << "\", 0, " << c << "},\n";
    if (!write_knot(out + "/" + dotted(name), dotted(name), unlink(c)) || !write_knot(out + "/" + name, name, unlink(c)))
      return 1;
    written += 2;
    // The links of c components follow their unlink, in the table's (Rolfsen's) order.
    for (const auto& row : links) {
      if (std::stoi(row.at("components")) != c) continue;
      const std::string rolfsen = row.at("rolfsen_name"), thistlethwaite = row.at("thistlethwaite_name");
      if (!safe_table_name(rolfsen) || !safe_table_name(thistlethwaite)) return link_failure(rolfsen, "unusable name");
      BuiltLink link;
      if (build_link_from_pd(rolfsen, row.at("pd_code"), std::stoi(row.at("crossing_number")), c, link) != 0) return 1;
      table << "  {\"" << rolfsen << "\", " << row.at("crossing_number") << ", \"" << link.polynomials.front() << "\", "
            << link.determinant << ", " << c << ", \"" << thistlethwaite << "\", {";
      for (std::size_t k = 1; k < link.polynomials.size(); ++k) table << (k > 1 ? ", " : "") << "\"" << link.polynomials[k] << "\"";
      table << "}},\n";
      const std::string file = link_file_name(rolfsen);
      if (!write_knot(out + "/" + dotted(file), dotted(file), link.rings) || !write_knot(out + "/" + file, file, link.rings))
        return 1;
      written += 2;
    }
  }
  table << "}\n";
  std::ofstream lua(argv[3]);
  lua << table.str();
  if (!lua) return 1;
  std::cout << written << " knot files written to " << out << "\n";
  return 0;
}
