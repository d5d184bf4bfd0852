// The METAFONT characters of `mf`, read back: for the two-strand torus knots and the stock
// catalogue knots every crossing of the diagram gets its two passages, its midpoints and one
// over-strand erased and drawn again, and every stroke names points the character defines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../link_builders.h"
#include "command/line_executor.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/crossing_engine.h"
#include "physics/metafont_chars.h"
#include "shell/register_all.h"

namespace {
namespace fs = std::filesystem;
using link_builders::clear_store;

class MetafontChars : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool ready = false;
    graphics_on = 0;
    if (!ready) {
      initialize_parameters();
      register_all_commands();
      ASSERT_TRUE(find_Skeinora_home());
      ready = true;
    }
    initialize_parameters();
    par::verbose = 0;
    allocate_beads(25000, 1);
    allocate_components(40, 1);
    clear_store();
    last_metafont_char = -1;
    folder = fs::temp_directory_path() / ("skeinora-mf-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override {
    clear_store();
    last_metafont_char = -1;
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
};

// What one character of the file holds.
struct Character {
  int points = 0;               // labelled pen positions (passages and midpoints)
  int erased = 0, drawn = 0;    // erase statements, plain stroke statements
  bool strokes_known = true;    // every stroke names defined points
  bool erase_redrawn = true;    // every erase is followed by the same stroke again
};

Character read_character(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  Character c;
  std::set<int> defined;
  const std::regex point(R"(p(\d+) = \(.*w, .*h\);)"), stroke(R"((erase)?stringdraw \(([-0-9, ]+)\);)");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::smatch m;
    if (std::regex_match(lines[k], m, point)) defined.insert(std::stoi(m[1]));
    if (lines[k].rfind("labels (", 0) == 0) ++c.points;
    if (!std::regex_match(lines[k], m, stroke)) continue;
    std::istringstream numbers(m[2].str());
    for (std::string n; std::getline(numbers, n, ',');)
      if (!defined.count(std::stoi(n))) c.strokes_known = false;
    if (m[1].matched) {
      ++c.erased;
      if (k + 1 >= lines.size() || lines[k + 1] != lines[k].substr(5)) c.erase_redrawn = false;
    } else {
      ++c.drawn;
    }
  }
  return c;
}

TEST_F(MetafontChars, EveryCrossingIsTracedOnTorusKnotsAndTheStockKnots) {
  struct Case {
    const char* build;  // a command, or the name of a minimal-stick polygon taken as it is
    int crossings;      // -1: as many as the diagram has
  };
  // The bare stick polygons carry several crossings on one edge, and crossings on neighbouring
  // edges: the character needs beads the knot does not have (the trefoil's polygon has but six).
  const Case cases[] = {{"torus 2 3", 3},      {"torus 2 5", 5}, {"torus 2 7", 7}, {"knot number 2", -1},
                        {"knot number 3", -1}, {"3_1", -1},      {"4_1", -1},      {"5_2", -1},
                        {"8_19", -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.build);
    if (std::isdigit(static_cast<unsigned char>(k.build[0]))) {
      clear_store();
      link_builders::construct_component(link_builders::read_stick_polygon(k.build));
    } else {
      execute_command_line(k.build);
    }
    ASSERT_EQ(component_count, 1);
    const int crossings = k.crossings >= 0 ? k.crossings : count_crossings();
    ASSERT_GT(crossings, 2);
    const fs::path base = folder / "font";
    write_metafont_char(65, "A", kWordText, base.string(), "w", 3);
    ASSERT_EQ(last_metafont_char, 65);
    const Character c = read_character(base.string() + ".mf");
    EXPECT_EQ(c.points, 4 * crossings);  // two passages and their two midpoints per crossing
    EXPECT_EQ(c.erased, crossings);
    EXPECT_EQ(c.drawn, 2 * crossings);  // the under-strands, and each erased over-strand again
    EXPECT_TRUE(c.strokes_known);
    EXPECT_TRUE(c.erase_redrawn);
  }
}
}  // namespace
