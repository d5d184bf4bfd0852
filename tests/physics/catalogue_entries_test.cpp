// The shipped catalogue: every one of the 384 entries loads in both naming styles with the
// components its number says, and every link has the pairwise linking numbers of its PD code
// in the reference table.
#include <gtest/gtest.h>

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

}  // namespace
