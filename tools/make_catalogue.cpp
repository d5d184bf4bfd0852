// make_catalogue: builds the knot catalogue's files from the reference knot tables. Run by
// hand, not in the build:
//   make_catalogue DATA-FOLDER KNOT-FOLDER TABLE-FILE [MIRROR-LIST]
// DATA-FOLDER holds knots_upto10.csv and stick/ (one equilateral stick polygon per knot and
// chirality.csv). For every knot it writes two knot files: "3.1" with the polygon as it comes
// and "3_1" with the chirality of the table's PD code (the polygon mirrored where
// chirality.csv says so). Each stick is cut into beads so that the crossing engine and the
// relaxation see a ring of even beads. The unknot and the unlinks are separated round rings.
// MIRROR-LIST (tools/catalogue_mirrors.txt) names the polygons whose handedness the signature
// left open and our HOMFLY-PT program showed to be the table's mirror; they are mirrored too.
// TABLE-FILE gets the identification table (name, crossing number,
// HOMFLY-PT polynomial, determinant) that SK-identify looks the link's polynomial up in.
//
// The files are knot-object records (header, NAME, comp, Attr, COLR, LOCF, endf), which the
// native knot file reader reads as well.
#include "csv_table.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kBeadsPerStick = 8;
constexpr double kStickLength = 4.0;
constexpr int kRingBeads = 40;
constexpr double kRingRadius = 5.0;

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: make_catalogue DATA-FOLDER KNOT-FOLDER TABLE-FILE [MIRROR-LIST]\n";
    return 2;
  }
  const std::string data = argv[1], out = argv[2];
  const auto knots = read_csv(data + "/knots_upto10.csv");
  const auto chirality_rows = read_csv(data + "/stick/chirality.csv");
  if (knots.size() != 250) {
    std::cerr << "make_catalogue: expected 250 knots in knots_upto10.csv\n";
    return 1;
  }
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
           "-- name, crossing number, HOMFLY-PT polynomial (v, z; P(unknot) = 1), determinant.\n"
           "ktools = ktools or {}\nktools.knotTable = {\n";
  for (const auto& row : knots) {
    const std::string name = row.at("name");
    table << "  {\"" << name << "\", " << row.at("crossing_number") << ", \"" << row.at("homfly") << "\", "
          << row.at("determinant") << "},\n";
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
      plain = {refine(polygon, false)};
      table_chirality = {refine(polygon, mirror[name])};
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
    table << "  {\"" << name << "\", 0, \"" << homfly << "\", 0},\n";
    if (!write_knot(out + "/" + dotted(name), dotted(name), unlink(c)) || !write_knot(out + "/" + name, name, unlink(c)))
      return 1;
    written += 2;
  }
  table << "}\n";
  std::ofstream lua(argv[3]);
  lua << table.str();
  if (!lua) return 1;
  std::cout << written << " knot files written to " << out << "\n";
  return 0;
}
