// The PostScript writer on torus knots, headless: the header and bounding box, the depth
// order of the fragments, both roads, the string sub-modes, the options that shape the file,
// escaping of user text, and refusals that leave no file behind.
#include "export/postscript_output.h"

#include <gtest/gtest.h>

#include "knotio/knot_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "../link_builders.h"
#include "core/component_commands.h"
#include "core/home_paths.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "export/postscript_options.h"
#include "render/knot_drawing_mode.h"
#include "render/output_functions.h"
#include "render/view_rotation.h"

namespace {
namespace fs = std::filesystem;

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int count_prefix(const std::vector<std::string>& lines, const std::string& prefix) {
  int n = 0;
  for (const auto& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

// The lines of the data section that draw the link (ending in a procedure name P<c>,
// Patch<c> or S<c>, optionally with the depth comment).
std::vector<std::string> fragment_lines(const std::vector<std::string>& lines) {
  static const std::regex piece(R"(^[-0-9].* (P|Patch|S)\d+( % Zpos .*)?$)");
  std::vector<std::string> out;
  bool data = false;
  for (const auto& l : lines) {
    if (l == "% Begin data") data = true;
    if (l == "% End data") data = false;
    if (data && std::regex_match(l, piece)) out.push_back(l);
  }
  return out;
}

std::string line_starting(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

class PostscriptOutput : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    resource_directory = std::string(SKEINORA_SOURCE_DIR) + "/resources/resource";
    dir = fs::temp_directory_path() / ("skeinora-ps-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    FreshState::TearDown();
  }
  // Writes NAME.eps in the test folder and returns its lines (empty when nothing was written).
  std::vector<std::string> write(const std::string& base, int argc = 1) {
    std::string name = (dir / base).string();
    testing::internal::CaptureStdout();
    write_postscript_file(name, "", "", argc, 0.0);
    output = testing::internal::GetCapturedStdout();
    path = name;
    return read_lines(name);
  }
  fs::path dir;
  std::string path, output;
};

TEST_F(PostscriptOutput, PlainWriteOfATrefoilFitsTheLetterSquareAndIsWellFormed) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 90), true);
  auto lines = write("trefoil");
  ASSERT_FALSE(lines.empty()) << output;
  EXPECT_TRUE(path.ends_with("trefoil.eps"));
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-2.0");
  EXPECT_EQ(lines[1], "%%Title: (trefoil.eps)");
  EXPECT_EQ(lines[2], "%%Creator: Skeinora");
  EXPECT_TRUE(std::regex_match(lines[3], std::regex(R"(%%CreationDate: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)")));
  EXPECT_EQ(lines[4], "%%BoundingBox: 36 126 576 666");
  EXPECT_EQ(lines[5], "%%Pages: 1");
  EXPECT_EQ(lines[6], "%%EndComments");
  EXPECT_EQ(line_starting(lines, "% psmode"), "% psmode = 40");
  EXPECT_EQ(count_prefix(lines, "/stringto {"), 1);
  EXPECT_EQ(count_prefix(lines, "/P0 {thinC0 stringto} def"), 1);
  EXPECT_EQ(count_prefix(lines, "/thinC0 {/thinC {0.000000 0.000000 0.000000 setrgbcolor} def} def"), 1);
  EXPECT_EQ(count_prefix(lines, "/thickC {1 1 1 setrgbcolor} def"), 1);
  // One piece per bead of the closed component, each with four points.
  auto pieces = fragment_lines(lines);
  ASSERT_EQ(pieces.size(), 90u);
  std::istringstream first(pieces[0]);
  std::vector<std::string> words{std::istream_iterator<std::string>(first), {}};
  EXPECT_EQ(words.size(), 9u);
  EXPECT_EQ(count_prefix(lines, "% z="), 21);
  auto end_data = std::find(lines.begin(), lines.end(), "% End data");
  EXPECT_LT(end_data, std::find(lines.begin(), lines.end(), "showpage"));
  EXPECT_EQ(count_prefix(lines, "showpage"), 1);
  EXPECT_EQ(lines[lines.size() - 2], "grestore");
  EXPECT_NE(output.find("PostScript written to file `"), std::string::npos);
}

TEST_F(PostscriptOutput, FragmentsAreWrittenFromFarToNear) {
  link_builders::place_component(link_builders::torus_knot(2, 5, 120), true);
  link_builders::place_component(link_builders::circle(40, 1.2), true);
  par::pszinfo = 1;
  view_matrix = mat_rotation(35, 1, 0.4, 0);
  for (int mode : {40, 1}) {
    par::psmode = mode;
    auto lines = write("depth" + std::to_string(mode));
    ASSERT_FALSE(lines.empty()) << output;
    // Keys of fragments and of depth markers (400 (k + 1)) in file order never decrease.
    double last = -1e300;
    int keyed = 0;
    static const std::regex zpos(R"(.* % Zpos (-?[0-9.]+)$)"), marker(R"(^% z=(-?\d+)$)");
    for (const auto& l : lines) {
      std::smatch m;
      double key;
      if (std::regex_match(l, m, zpos))
        key = std::stod(m[1]);
      else if (std::regex_match(l, m, marker))
        key = 400.0 * (std::stod(m[1]) + 1);
      else
        continue;
      EXPECT_GE(key, last) << l;
      last = key;
      ++keyed;
    }
    EXPECT_GT(keyed, 21) << "psmode " << mode;
    EXPECT_EQ(count_prefix(lines, "% Begin mergeinclude"), 1);
  }
}

TEST_F(PostscriptOutput, WithoutSortingTheMarkersComeFirstInAscendingDepth) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 60), true);
  par::pssort = 0;
  auto lines = write("unsorted");
  std::vector<std::string> markers;
  for (const auto& l : lines)
    if (l.rfind("% z=", 0) == 0) markers.push_back(l);
  ASSERT_EQ(markers.size(), 21u);
  EXPECT_EQ(markers.front(), "% z=-10");
  EXPECT_EQ(markers.back(), "% z=10");
  // All 21 come before the first piece.
  auto begin = std::find(lines.begin(), lines.end(), "% z=-10");
  auto first_piece = std::find(lines.begin(), lines.end(), fragment_lines(lines).front());
  EXPECT_LT(begin, first_piece);
  EXPECT_LT(std::find(lines.begin(), lines.end(), "% z=10"), first_piece);
  EXPECT_NE(output.find("*** NOT sorting ***"), std::string::npos);
}

TEST_F(PostscriptOutput, TubeRoadDropsBackFacesUnlessAskedAndRestoresTheDrawMethod) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 40), true);
  par::psmode = 1;
  par::ncurve = 2;
  par::nsegments = 8;
  set_draw_method("nothing");
  auto front = fragment_lines(write("front"));
  par::psbackface = 0;
  auto all = fragment_lines(write("all"));
  EXPECT_EQ(all.size(), 40u * 2 * 8);
  EXPECT_LT(front.size(), all.size());
  EXPECT_GT(front.size(), all.size() / 4);
  EXPECT_EQ(draw_method_name, "nothing");
  // Patch lines: four points and the component's procedure.
  std::istringstream in(all[0]);
  std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
  ASSERT_EQ(words.size(), 9u);
  EXPECT_EQ(words.back(), "Patch0");
}

TEST_F(PostscriptOutput, TriangleModesCarryShadeImages) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 30), true);
  par::psmode = 0;
  par::psM = par::psN = 1;
  auto lines = write("triangles");
  auto pieces = fragment_lines(lines);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(count_prefix(lines, "/m 1 def"), 1);
  EXPECT_EQ(count_prefix(lines, "/S0 {S} def"), 1);
  // A one-cell image is a single byte of two hex digits.
  int images = 0;
  for (const auto& l : lines) images += std::regex_match(l, std::regex(R"(^[-0-9. ]+\{<[0-9a-f]{2}>\}$)")) ? 1 : 0;
  EXPECT_EQ(images, 2 * static_cast<int>(pieces.size()));  // two triangles a quad
}

TEST_F(PostscriptOutput, StringSubModesAndOpenComponents) {
  link_builders::place_component(link_builders::circle(12, 2.0), true);
  link_builders::place_component({{0, 0, 1}, {1, 0.5, 1}, {2, 0, 1}}, false);  // three beads: no piece
  link_builders::place_component({{0, 3, 0}, {1, 3.2, 0}, {2, 3, 0}, {3, 3.3, 0}, {4, 3, 0}}, false);
  auto pieces = fragment_lines(write("submode1"));
  // 12 of the ring, none of the three-bead string, 2 of the five-bead one (second and third bead).
  EXPECT_EQ(pieces.size(), 14u);
  par::psmode = 42;
  auto lines = write("submode2");
  pieces = fragment_lines(lines);
  ASSERT_EQ(pieces.size(), 14u);
  std::istringstream in(pieces[0]);
  std::vector<std::string> words{std::istream_iterator<std::string>(in), {}};
  EXPECT_EQ(words.size(), 7u);  // three points and P<c>
  EXPECT_EQ(count_prefix(lines, "/P0 {P} def"), 1);
  EXPECT_EQ(count_prefix(lines, "/P {"), 1);
}

TEST_F(PostscriptOutput, ColourModesDefineComponentColours) {
  link_builders::place_component(link_builders::circle(12, 2.0), true);
  link_builders::place_component(link_builders::circle(12, 1.0), true);
  component_table[0].colour = {1, 0, 0};
  component_table[1].colour = {0, 0, 1};
  par::psmode = 44;
  auto lines = write("colours");
  EXPECT_EQ(count_prefix(lines, "/thinC0 {/thinC {1.000000 0.000000 0.000000 setrgbcolor} def} def"), 1);
  EXPECT_EQ(count_prefix(lines, "/thinC1 {/thinC {0.000000 0.000000 1.000000 setrgbcolor} def} def"), 1);
  par::psmode = 40;
  lines = write("black");
  EXPECT_EQ(count_prefix(lines, "/thinC1 {/thinC {0.000000 0.000000 0.000000 setrgbcolor} def} def"), 1);
  // Own radii per component, all equal: no second border rule, a thin value per component.
  multi_valued_cylinders = 1;
  par::psterase = 0.5;
  lines = write("radii");
  EXPECT_EQ(count_prefix(lines, "/thick {"), 1);
  EXPECT_EQ(count_prefix(lines, "  /thin "), 2);
}

TEST_F(PostscriptOutput, OptionsShapeTheFile) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 60), true);
  psoption_body({"psop", "format", "%.4f"}, {});
  psoption_body({"psop", "bbox", "fullpage"}, {});
  par::badEPSF = 1;
  auto lines = write("options");
  EXPECT_EQ(lines[4], "%%BoundingBox: 0 0 612 792");
  EXPECT_TRUE(std::regex_match(fragment_lines(lines)[0], std::regex(R"(^(-?\d+\.\d{4} ){8}P0$)")));
  EXPECT_EQ(count_prefix(lines, "% showpage"), 1);
  EXPECT_EQ(count_prefix(lines, "showpage"), 0);
  // The smallest box is tight and centred on the square box's middle.
  psoption_body({"psop", "bbox", "smallest"}, {});
  lines = write("smallest");
  int llx, lly, urx, ury;
  ASSERT_EQ(std::sscanf(lines[4].c_str(), "%%%%BoundingBox: %d %d %d %d", &llx, &lly, &urx, &ury), 4);
  EXPECT_NEAR((llx + urx) / 2.0, 306, 1);
  EXPECT_NEAR((lly + ury) / 2.0, 396, 1);
  EXPECT_LT(std::min(urx - llx, ury - lly), 540);
  // A phantom extent fixes scale and offsets whatever the link.
  psoption_body({"psop", "phantom", "-5", "-5", "5", "5"}, {});
  const std::string scale = line_starting(write("phantom1"), "/psScale");
  link_builders::empty_store();
  link_builders::place_component(link_builders::circle(30, 1.0), true);
  EXPECT_EQ(line_starting(write("phantom2"), "/psScale"), scale);
  EXPECT_NE(output.find("using phantom knot with extent (-5.000, -5.000) to (5.000, 5.000)"), std::string::npos);
}

TEST_F(PostscriptOutput, FancyBackgroundAndEscapedLabel) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 60), true);
  knot_name = "3_1 (left\\) \n%!";
  psoption_body({"psop", "name"}, {});
  ps_options.fancy_bits = 3 | kFancyCircle;
  auto lines = write("fancy");
  EXPECT_EQ(count_prefix(lines, "% Begin background"), 1);
  EXPECT_EQ(count_prefix(lines, " gsave"), 0);  // fill alone: the gsave pair is commented out
  EXPECT_EQ(count_prefix(lines, "  1.000000 0.000000 0.000000 setrgbcolor fill"), 1);
  EXPECT_EQ(count_prefix(lines, "% 0.000000 1.000000 0.000000 setrgbcolor eofill"), 1);
  EXPECT_EQ(count_prefix(lines, "SK_xcofm SK_ycofm toPS SK_linkrad"), 1);
  // The name is one PostScript string wherever it appears: no line of it escapes a comment.
  const std::string escaped = "(3_1 \\(left\\\\\\) \\012%!)";
  EXPECT_EQ(count_prefix(lines, "% " + escaped), 1);
  bool label = false;
  for (const auto& l : lines) label = label || l.find(escaped + " dup") != std::string::npos;
  EXPECT_TRUE(label);
  EXPECT_EQ(count_prefix(lines, "%!"), 1);  // only the header's first line
}

// The crossing lines of the data section: point, over and under directions, sign, number.
struct CrossingLine {
  double x, y, over, under, sign, number;
};
std::vector<CrossingLine> crossing_lines(const std::vector<std::string>& lines) {
  std::vector<CrossingLine> out;
  for (const auto& l : lines) {
    CrossingLine c{};
    if (std::sscanf(l.c_str(), "%lf %lf toPS %lf %lf %lf crossing  %% crossing %lf", &c.x, &c.y, &c.over, &c.under,
                    &c.sign, &c.number) == 6)
      out.push_back(c);
  }
  return out;
}

TEST_F(PostscriptOutput, CrossingsOfTheViewAreWrittenWithTheirSigns) {
  auto trefoil = link_builders::torus_knot(2, 3, 90);
  link_builders::place_component(trefoil, true);
  auto none = write("noxing");
  EXPECT_TRUE(crossing_lines(none).empty());
  EXPECT_EQ(count_prefix(none, "/crossing"), 0);
  par::psxing = 1;
  par::pssort = 0;
  auto lines = write("xing");
  EXPECT_EQ(count_prefix(lines, "/crossing {pop pop pop pop pop} def"), 1);
  auto xs = crossing_lines(lines);
  ASSERT_EQ(xs.size(), 3u) << output;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(xs[k].number, k);
    EXPECT_EQ(xs[k].sign, xs[0].sign);
    EXPECT_NE(xs[k].over, xs[k].under);
    // In the standard projection the two strands meet over the torus's core circle.
    EXPECT_NEAR(std::hypot(xs[k].x, xs[k].y), 2.0, 0.05);
  }
  // Written in view coordinates, mapped by toPS: unsorted they follow the depth markers.
  auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find(" crossing  %") != std::string::npos; });
  EXPECT_LT(std::find(lines.begin(), lines.end(), "% z=10"), first);
  EXPECT_LT(first, std::find(lines.begin(), lines.end(), fragment_lines(lines).front()));
  // The mirror image has the other sign; the tube road writes the same crossings.
  for (auto& p : trefoil) p.z = -p.z;
  link_builders::empty_store();
  link_builders::place_component(trefoil, true);
  par::psmode = 1;
  auto mirror = crossing_lines(write("mirror"));
  ASSERT_EQ(mirror.size(), 3u);
  for (const auto& c : mirror) EXPECT_EQ(c.sign, -xs[0].sign);
  // Seen from the side the trefoil's view has other crossings, found along that view.
  view_matrix = mat_rotation(90, 1, 0, 0);
  EXPECT_NE(crossing_lines(write("side")).size(), 0u);
}

TEST_F(PostscriptOutput, CrossingMarksSortAtTheirOwnDepth) {
  link_builders::place_component(link_builders::torus_knot(2, 3, 90), true);
  par::psxing = 2;
  par::psxpos = 5;
  auto lines = write("xpos");
  EXPECT_EQ(count_prefix(lines, "/crossing {"), 1);  // the prolog file's definition
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(" crossing  %") != std::string::npos) at.push_back(i);
  ASSERT_EQ(at.size(), 3u);
  // Every mark sorts at depth 5: after its marker, so after every piece of the link.
  const auto marker = static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "% z=5") - lines.begin());
  const auto next_marker = static_cast<std::size_t>(std::find(lines.begin(), lines.end(), "% z=6") - lines.begin());
  for (std::size_t i : at) {
    EXPECT_GT(i, marker);
    EXPECT_LT(i, next_marker);
  }
}

TEST_F(PostscriptOutput, RefusalsLeaveNoFile) {
  std::string name = (dir / "empty").string();
  testing::internal::CaptureStdout();
  write_postscript_file(name, "", "", 1, 0.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "nothing to output\n");
  EXPECT_FALSE(fs::exists(dir / "empty.eps"));
  // All beads on one vertical line of the view: no x range.
  link_builders::place_component({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}, true);
  par::sradius = 0;
  auto lines = write("line");
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(fs::exists(dir / "line.eps"));
  EXPECT_TRUE(fs::is_empty(dir));  // no temporary file left either
  // An existing file is replaced only by a complete one: a failed write keeps it.
  { std::ofstream(dir / "keep.eps") << "old\n"; }
  write("keep");
  EXPECT_EQ(read_lines((dir / "keep.eps").string()), std::vector<std::string>{"old"});
  par::psmode = 20;  // a tube mode without definitions
  par::sradius = 0.9;
  link_builders::empty_store();
  link_builders::place_component(link_builders::torus_knot(2, 3, 30), true);
  testing::internal::CaptureStderr();
  lines = write("unknown");
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fragment_lines(lines).empty());
  EXPECT_NE(output.find("Unknown psmode."), std::string::npos);
}
}  // namespace
