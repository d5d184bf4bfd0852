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
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue_build.h"
#include "csv_table.h"

using namespace catalogue_build;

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
  const GeneratorStart started("make_catalogue");
  if (!started.ok) return 1;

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
      Ring polygon;
      if (!read_stick(data + "/stick/" + name + ".txt", polygon) || !mirror.count(name)) {
        std::cerr << "make_catalogue: no polygon for " << name << "\n";
        return 1;
      }
      if (relax_knot(name, refine(polygon, false), plain) != 0) return 1;
      table_chirality = mirror[name] ? mirrored(plain) : plain;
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
