// The shipped catalogue: every one of the 384 entries loads in both naming styles with the
// components its number says, and every link has the pairwise linking numbers of its PD code
// in the reference table. The folders the build makes beside it hold every entry again as a
// stick, an equilateral and a lattice polygon, and the decorative catalogues hold knots of
// their crossing numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../link_builders.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "knotio/native_knot_file.h"
#include "physics/catalogue.h"
#include "physics/crossing_engine.h"

namespace {

const std::string kSpecial = std::string(SKEINORA_SOURCE_DIR) + "/resources/special/";

class CatalogueEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    par::verbose = 0;
    writhe_catalogue = false;
    catalogue_folder = 1;
    if (bead_capacity < 2000) allocate_beads(2000, 1);
    if (component_capacity < 10) allocate_components(10, 1);
    reset_xing_projection();
  }
  void TearDown() override {
    free_crossing_list();
    link_builders::clear_store();
    writhe_catalogue = false;
  }

  // Reads and installs a catalogue file; false when it would not.
  static bool load(const std::string& name) {
    std::ifstream in(kSpecial + name, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    LoadedKnot knot;
    return has_native_knot_magic(data, bytes.size()) && read_native_knot_file(data, bytes.size(), 0, knot) &&
           install_loaded_knot(knot, false);
  }
};

// Linking numbers of the current link's z projection, "i-j:n" for every pair i < j.
std::string linking_numbers_of_current_link() {
  find_crossings();
  std::map<std::pair<int, int>, int> twice;
  for (const CrossingRecord& r : current_diagram.crossing_list) {
    const int a = component_of_bead(r.under_segment), b = component_of_bead(r.over_segment);
    if (a != b) twice[{std::min(a, b), std::max(a, b)}] += r.sign;
  }
  free_crossing_list();
  std::string out;
  for (int i = 0; i < component_count; ++i)
    for (int j = i + 1; j < component_count; ++j) out += std::to_string(i + 1) + "-" + std::to_string(j + 1) + ":" + std::to_string(twice[{i, j}] / 2) + " ";
  return out;
}

// The same from a PD code, by the table's rule: at X[a,b,c,d] the over-strand runs d to b
// (positive) when b follows d along its component, the components being runs of labels.
std::string linking_numbers_of_pd(const std::vector<int>& x, int components) {
  const int n = static_cast<int>(x.size() / 4), edges = 2 * n;
  std::vector<int> parent(static_cast<std::size_t>(edges + 1));
  for (int e = 0; e <= edges; ++e) parent[e] = e;
  auto find = [&](int e) {
    while (parent[e] != e) e = parent[e];
    return e;
  };
  for (int k = 0; k < n; ++k)
    for (int p = 0; p < 2; ++p) parent[find(x[4 * k + p])] = find(x[4 * k + p + 2]);
  std::vector<int> component(static_cast<std::size_t>(edges + 1), -1), lo, hi;
  for (int e = 1; e <= edges; ++e) {
    if (e > 1 && find(e) == find(e - 1)) {
      component[e] = component[e - 1];
      hi.back() = e;
    } else {
      component[e] = static_cast<int>(lo.size());
      lo.push_back(e);
      hi.push_back(e);
    }
  }
  EXPECT_EQ(static_cast<int>(lo.size()), components);
  std::map<std::pair<int, int>, int> twice;
  for (int k = 0; k < n; ++k) {
    const int a = x[4 * k], b = x[4 * k + 1], d = x[4 * k + 3];
    const int ca = component[a], cb = component[b];
    if (ca == cb) continue;
    const int l = lo[cb], h = hi[cb];
    // b follows d: d + 1 = b, or d the last label and b the first (a run of two labels reads
    // as running up, as the tables write it).
    const bool positive = (b == d + 1) || (d == h && b == l && h - l > 1);
    twice[{std::min(ca, cb), std::max(ca, cb)}] += positive ? 1 : -1;
  }
  std::string out;
  for (int i = 0; i < components; ++i)
    for (int j = i + 1; j < components; ++j) out += std::to_string(i + 1) + "-" + std::to_string(j + 1) + ":" + std::to_string(twice[{i, j}] / 2) + " ";
  return out;
}

TEST_F(CatalogueEntries, EveryEntryLoadsWithItsComponents) {
  for (const bool writhe : {false, true}) {
    writhe_catalogue = writhe;
    for (int k = 1; k <= kCatalogueEntries; ++k) {
      int crossings = 0, index = 0, components = 0;
      std::string name;
      ASSERT_TRUE(get_knot_table_name(k, &crossings, &index, &components, &name));
      ASSERT_TRUE(load(name)) << name;
      EXPECT_EQ(component_count, components) << name;
      for (int c = 0; c < component_count; ++c) EXPECT_TRUE(component_table[c].closed) << name;
    }
  }
}

TEST_F(CatalogueEntries, LinksHaveTheLinkingNumbersOfTheirPdCodes) {
  std::ifstream table(link_builders::kKnotData + "/links_upto9_rolfsen.csv");
  std::string line;
  std::getline(table, line);
  int links = 0;
  while (std::getline(table, line)) {
    // rolfsen_name,crossing_number,components,thistlethwaite_name,"[[...]]",...
    std::istringstream in(line);
    std::string rolfsen, crossings, components;
    std::getline(in, rolfsen, ',');
    std::getline(in, crossings, ',');
    std::getline(in, components, ',');
    const std::size_t open = line.find("\"[["), close = line.find("]]\"");
    ASSERT_NE(open, std::string::npos) << line;
    const std::vector<int> pd = link_builders::parse_int_list(line.substr(open + 1, close + 1 - open));
    ASSERT_EQ(pd.size(), 4 * std::stoul(crossings)) << rolfsen;
    std::string file = rolfsen;
    for (char& ch : file)
      if (ch == '^') ch = '_';
    for (const std::string& name : {file, std::string(file).replace(file.find('_'), 1, ".").replace(file.rfind('_'), 1, ".")}) {
      ASSERT_TRUE(load(name)) << name;
      EXPECT_EQ(component_count, std::stoi(components)) << name;
      EXPECT_EQ(linking_numbers_of_current_link(), linking_numbers_of_pd(pd, std::stoi(components))) << name;
    }
    ++links;
  }
  EXPECT_EQ(links, 130);
}

// The current link's beads, component by component.
std::vector<std::vector<Vec3>> current_rings() {
  std::vector<std::vector<Vec3>> rings;
  for (int c = 0; c < component_count; ++c)
    rings.emplace_back(bead_positions + component_table[c].first, bead_positions + component_table[c].last + 1);
  return rings;
}

bool same_rings(const std::vector<std::vector<Vec3>>& a, const std::vector<std::vector<Vec3>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t c = 0; c < a.size(); ++c) {
    if (a[c].size() != b[c].size()) return false;
    for (std::size_t k = 0; k < a[c].size(); ++k)
      if (a[c][k].x != b[c][k].x || a[c][k].y != b[c][k].y || a[c][k].z != b[c][k].z) return false;
  }
  return true;
}

double distance(const Vec3& a, const Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

int crossings_of_current_link() {
  find_crossings();
  const int n = static_cast<int>(current_diagram.crossing_list.size());
  free_crossing_list();
  return n;
}

TEST_F(CatalogueEntries, TheFoldersHoldEveryEntryAsSticksEqualEdgesAndLatticeSteps) {
  for (int k = 1; k <= kCatalogueEntries; ++k) {
    int crossings = 0, index = 0, components = 0;
    std::string plain, table;
    ASSERT_TRUE(get_knot_table_name(k, &crossings, &index, &components, &plain));
    writhe_catalogue = true;
    get_knot_table_name(k, nullptr, nullptr, nullptr, &table);
    writhe_catalogue = false;
    // The two namings are mirror images where the entry's two files are.
    ASSERT_TRUE(load(plain));
    const std::string linking = linking_numbers_of_current_link();
    const std::vector<std::vector<Vec3>> entry = current_rings();
    ASSERT_TRUE(load(table));
    const bool mirror_pair = !same_rings(current_rings(), entry);
    for (const std::string folder : {"ms/", "mseq/", "mscl/"}) {
      ASSERT_TRUE(load(folder + plain)) << folder + plain;
      const std::vector<std::vector<Vec3>> rings = current_rings();
      EXPECT_EQ(component_count, components) << folder + plain;
      EXPECT_EQ(linking_numbers_of_current_link(), linking) << folder + plain;
      ASSERT_TRUE(load(folder + table)) << folder + table;
      std::vector<std::vector<Vec3>> other = current_rings();
      if (mirror_pair) {
        for (auto& r : other)
          for (Vec3& p : r) p.z = -p.z;
      }
      EXPECT_TRUE(same_rings(other, rings)) << folder + table << " is not " << (mirror_pair ? "the mirror image of " : "") << plain;
      const double first_edge = distance(rings[0][0], rings[0][1]);
      for (const auto& r : rings)
        for (std::size_t b = 0; b < r.size(); ++b) {
          const Vec3 &p = r[b], &q = r[(b + 1) % r.size()];
          if (folder == "mseq/") {
            EXPECT_NEAR(distance(p, q), first_edge, 2e-5 * first_edge) << folder + plain;
          } else if (folder == "mscl/") {
            EXPECT_TRUE(p.x == std::round(p.x) && p.y == std::round(p.y) && p.z == std::round(p.z)) << folder + plain;
            EXPECT_EQ(std::fabs(p.x - q.x) + std::fabs(p.y - q.y) + std::fabs(p.z - q.z), 1.0) << folder + plain;
          }
        }
    }
    // A knot's stick polygon is its minimal one from the reference tables.
    if (components == 1 && crossings > 0) {
      ASSERT_TRUE(load("ms/" + plain));
      EXPECT_EQ(static_cast<std::size_t>(bead_count), link_builders::read_stick_polygon(table).size()) << plain;
    }
  }
}

TEST_F(CatalogueEntries, TheDecorativeCataloguesHoldKnotsOfTheirCrossingNumbers) {
  const int c_counts[] = {160, 162, 160, 134, 160, 63}, d_counts[] = {160, 160, 160, 160, 160, 64};
  for (int n = 3; n <= 8; ++n)
    for (const char* family : {"c", "d"}) {
      const int count = (*family == 'c' ? c_counts : d_counts)[n - 3];
      for (int i = 0; i < count; ++i) {
        const std::string name = family + std::to_string(n) + "/" + std::to_string(i) + ".k";
        ASSERT_TRUE(load(name)) << name;
        EXPECT_EQ(component_count, 1) << name;
        EXPECT_TRUE(component_table[0].closed) << name;
        // No projection of a knot of n crossings has fewer.
        EXPECT_GE(crossings_of_current_link(), n) << name;
      }
      EXPECT_FALSE(load(family + std::to_string(n) + "/" + std::to_string(count) + ".k"));
    }
  std::ifstream manifest(kSpecial + "newcd/Manifest.txt");
  int listed = 0;
  for (std::string line; std::getline(manifest, line); ++listed) {
    ASSERT_TRUE(load("newcd/" + line)) << line;
    EXPECT_GE(crossings_of_current_link(), 2) << line;
  }
  EXPECT_EQ(listed, 344);
}

}  // namespace
