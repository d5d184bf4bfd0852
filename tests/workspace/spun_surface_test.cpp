// Twist spinning, the spun-surface files and exports, and the latitude and slice choices.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "four_d_fixture.h"
#include "../link_builders.h"
#include "core/clock.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "render/knot_drawing_mode.h"
#include "render/output_functions.h"
#include "workspace/four_d.h"
#include "workspace/four_d_panel.h"
#include "workspace/four_d_projection.h"
#include "workspace/spin_plane.h"
#include "workspace/spun_slicing.h"
#include "workspace/spun_surface_exports.h"
#include "workspace/spun_surface_files.h"
#include "workspace/twist_spin.h"

namespace fs = std::filesystem;

namespace {
constexpr double kPi = 3.14159265358979323846;

// The time in seconds that fake_clock reports. SetUp installs fake_clock as twist_check_clock, so
// a test moves through a twist check by assigning to this variable instead of waiting.
double fake_now = 0.0;
double fake_clock() { return fake_now; }

// Binary mode keeps zero bytes and line ends as they are on disk. A file that cannot be opened
// gives an empty string, so the caller's own comparison is what fails.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The code under test works on globals and writes to relative file names. Each test therefore
// starts from a reset 4-D workspace inside its own temporary folder, and TearDown puts the drawing
// mode, clock, twist parameters and bead store back for the next one.
class SpunSurface : public testing::Test {
 protected:
  void SetUp() override {
    saved_graphics = graphics_on;
    reset_4d_workspace_for_test();
    resource_directory = std::string(SKEINORA_SOURCE_DIR) + "/resources/resource";
    // TearDown leaves the search paths alone, so "." is added only when it is absent; otherwise
    // every test in the process would add it again.
    for (char mode : {'r', 'w'})
      if (!search_path_contains(".", mode)) add_search_paths(".", mode);
    par::tsn = par::tsba = par::tsbb = 0;
    par::Debug = 0;
    twist_check_clock = fake_clock;
    // The process number keeps test processes that run at the same time out of each other's files.
    dir = fs::temp_directory_path() / ("skeinora-spun-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    old_cwd = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    // The process has to step out of the folder before the folder is deleted, or it would be left
    // with a working directory that no longer exists.
    fs::current_path(old_cwd);
    fs::remove_all(dir);
    graphics_on = saved_graphics;
    knot_drawing_mode = drawing_bits::kSmoothTubes;
    twist_check_clock = seconds_since_start;
    par::tsn = par::tsba = par::tsbb = 0;
    par::Debug = 0;
    surface_loaded_from_file = 0;
    link_builders::empty_store();
  }
  // A circle of n beads spun over the arc from bead 0 to bead n/2 (n/2 edges).
  void spin_circle(int n, int second = -1) {
    // The surface gets one segment per arc edge and spin step: 24 beads give 12 edges, and at 30
    // steps that is 360 segments. A non-negative second replaces n/2 as the other bead on the
    // axis. Whatever the build prints ends up in said.
    link_builders::place_component(link_builders::circle(n, 5.0), true);
    set_spin_plane(0, second < 0 ? n / 2 : second, 2, 0);
    capture();
    ASSERT_EQ(build_spun_surface(), 1);
    said = capture_end();
  }
  // Googletest allows one capturer per stream at a time, so each call must be matched by
  // capture_end before the next.
  void capture() {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
  }
  // Standard output comes first and standard error after it, whatever order the two were written
  // in. Exact comparisons of the result depend on this.
  std::string capture_end() {
    return testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  }
  // Follows bead_next from the start of the arc to its end and includes both ends, so the list is
  // one longer than the number of edges. The end must be reachable from the start, or the walk
  // does not stop.
  std::vector<int> arc_beads() const {
    std::vector<int> beads{spin_arc_start};
    for (int b = spin_arc_start; b != spin_arc_end; b = bead_next[b]) beads.push_back(bead_next[b]);
    return beads;
  }
  int saved_graphics = 1;
  fs::path dir, old_cwd;
  std::string said;
};

// Adds up the absolute differences of the four coordinates at each corner and allows 1e-9, so
// rounding in a rebuild does not count as a change.
bool same_corners(const SpinSegment4d& a, const SpinSegment4d& b) {
  for (int m = 0; m < 4; ++m)
    if (std::fabs(a.corners[m].x - b.corners[m].x) + std::fabs(a.corners[m].y - b.corners[m].y) +
            std::fabs(a.corners[m].z - b.corners[m].z) + std::fabs(a.corners[m].w - b.corners[m].w) >
        1e-9)
      return false;
  return true;
}

TEST_F(SpunSurface, TwistTurnsTheEdgesInsideTheBallOnlyAndClosesAfterAFullTurn) {
  par::p4dspangle = 180;  // turned over, the plane leaves the long side of the circle as the arc
  spin_circle(40, 30);
  const std::vector<int> arc = arc_beads();
  // With the axis through beads 0 and 30 of 40, the long side has 31 beads and the short side 11,
  // so this bound tells which one was spun.
  ASSERT_GE(arc.size(), 22u);
  // The arc must run through beads 9 ... 21 in order for the ball to lie on it.
  int at = -1;
  for (std::size_t i = 0; i < arc.size(); ++i)
    if (arc[i] == 9) at = static_cast<int>(i);
  ASSERT_GE(at, 0);
  // Twelve places after bead 9 must come bead 21; an arc walked the other way would fail here.
  ASSERT_EQ(arc[static_cast<std::size_t>(at) + 12], 21);
  // A copy is needed because each later build overwrites spin_segments.
  const std::vector<SpinSegment4d> plain(spin_segments.data(), spin_segments.data() + spin_segment_count);

  // tsn 0 spins as before whatever the ball.
  par::tsba = 10;
  par::tsbb = 20;
  ASSERT_EQ(build_spun_surface(), 1);
  for (int i = 0; i < spin_segment_count; ++i) ASSERT_TRUE(same_corners(spin_segments[i], plain[i])) << i;

  par::tsn = 1;
  ASSERT_EQ(build_spun_surface(), 1);
  ASSERT_EQ(spin_segment_count, static_cast<int>(plain.size()));
  const int n = par::p4dss;
  // Segments are stored edge by edge, with n spin steps for each, so step k of edge e is at e * n
  // + k.
  for (std::size_t e = 0; e + 1 < arc.size(); ++e) {
    const int b = arc[e], c = arc[e + 1];
    // Beads 10 and 20 lie on the twist axis and stay put, so an edge changes only if at least one
    // of its ends lies strictly between them. Edge (10, 11) changes, edge (9, 10) does not.
    const bool inside = (b > 10 && b < 20) || (c > 10 && c < 20);
    bool differs = false;
    for (int k = 0; k < n; ++k)
      differs |= !same_corners(spin_segments[static_cast<int>(e) * n + k], plain[e * static_cast<std::size_t>(n) + k]);
    EXPECT_EQ(differs, inside) << "edge (" << b << ", " << c << ")";
    if (inside) {
      // After the whole turn the edge is back at w = 0 where it started.
      const SpinSegment4d& last = spin_segments[static_cast<int>(e) * n + n - 1];
      const SpinSegment4d& first = spin_segments[static_cast<int>(e) * n];
      for (int m : {0, 1}) {
        const Vec4& start = first.corners[m];
        // Corners 0 and 1 are the edge at the start of a step; corners 3 and 2 are the same two
        // ends at its finish. The finish of the last step is compared with the start of the first.
        const Vec4& end = last.corners[m == 0 ? 3 : 2];
        EXPECT_NEAR(end.x, start.x, 1e-9);
        EXPECT_NEAR(end.y, start.y, 1e-9);
        EXPECT_NEAR(end.z, start.z, 1e-9);
        EXPECT_NEAR(end.w, 0, 1e-9);
      }
    }
  }
}

TEST_F(SpunSurface, BadBallBeadsGiveOrdinarySpinningWithAComplaint) {
  spin_circle(40);
  const std::vector<SpinSegment4d> plain(spin_segments.data(), spin_segments.data() + spin_segment_count);
  struct Case {
    int a, b;
    const char* complaint;
  };
  // The cases are a reversed pair, a bead beyond the 40 in the store and a negative bead. In each
  // the build still returns 1 and must give the untwisted surface, although tsn is not zero.
  for (const Case& c : {Case{20, 10, "Bad order for tsba and tsbb.  You'll get ordinary spinning."},
                        Case{10, 400, "tsba and tsbb must be beads of the knot."},
                        Case{-4, 10, "tsba and tsbb must be beads of the knot."}}) {
    par::tsn = 2;
    par::tsba = c.a;
    par::tsbb = c.b;
    capture();
    ASSERT_EQ(build_spun_surface(), 1);
    EXPECT_NE(capture_end().find(c.complaint), std::string::npos) << c.a << " " << c.b;
    for (int i = 0; i < spin_segment_count; ++i) ASSERT_TRUE(same_corners(spin_segments[i], plain[i])) << i;
  }
}

TEST_F(SpunSurface, TwistCheckLastsItsDurationAndPutsTheBeadsBack) {
  spin_circle(40);
  par::tsn = 1;
  par::tsba = 10;
  par::tsbb = 20;
  const std::vector<Vec3> before(bead_positions.data(), bead_positions.data() + bead_count);
  struct Case {
    int argc;
    double seconds, lasts;
  };
  // A missing, zero or negative duration falls back to 2 seconds; a positive one, here 5, is used
  // as given.
  for (const Case& c : {Case{0, 0, 2}, Case{1, 0, 2}, Case{1, -3, 2}, Case{1, 5, 5}}) {
    fake_now = 100.0;
    ASSERT_TRUE(arm_twist_check(c.argc, c.seconds));
    EXPECT_EQ(twist_check_duration, c.lasts);
    fake_now = 100.0 + c.lasts / 4;  // a quarter turn: the inner beads have moved
    ASSERT_TRUE(twist_check_step());
    double moved = 0;
    for (int i = 11; i < 20; ++i) {
      Vec3 d;
      subtract_vector(d, bead_positions[i], before[static_cast<std::size_t>(i)]);
      // This is the largest squared distance, so the bound of 0.01 below means that some bead
      // moved by more than 0.1.
      moved = std::max(moved, compute_dot_product(d, d));
    }
    EXPECT_GT(moved, 0.01);
    EXPECT_NEAR(bead_positions[10].x, before[10].x, 1e-12);  // on the axis
    EXPECT_NEAR(bead_positions[10].y, before[10].y, 1e-12);
    // The two times lie just before and just after the end, so the test does not depend on what
    // happens at the exact instant.
    fake_now = 100.0 + c.lasts * 0.999;
    ASSERT_TRUE(twist_check_step());
    fake_now = 100.0 + c.lasts * 1.001;
    EXPECT_FALSE(twist_check_step());
    // The comparison is exact on purpose: the beads must return to their stored values, and
    // turning them back by computation could leave rounding errors.
    for (int i = 0; i < bead_count; ++i) {
      EXPECT_EQ(bead_positions[i].x, before[static_cast<std::size_t>(i)].x) << i;
      EXPECT_EQ(bead_positions[i].y, before[static_cast<std::size_t>(i)].y) << i;
      EXPECT_EQ(bead_positions[i].z, before[static_cast<std::size_t>(i)].z) << i;
    }
  }
  link_builders::empty_store(2000);
  capture();
  EXPECT_FALSE(arm_twist_check(0, 0));
  EXPECT_NE(capture_end().find("Nothing to twist spin check!"), std::string::npos);
}

TEST_F(SpunSurface, SavedSurfaceHasItsSizeAndLoadsBackToSinglePrecision) {
  spin_circle(24);
  ASSERT_EQ(spin_segment_count, 360);
  const std::vector<SpinSegment4d> spun(spin_segments.data(), spin_segments.data() + spin_segment_count);
  // A hidden segment is still written, as the full file size shows, and it comes back visible: the
  // active flag is not kept in the file.
  spin_segments[3].active = 0;
  capture();
  save_spun_surface("", 0);
  save_spun_surface("knot", 1);
  save_spun_surface("other.4ds", 1);
  said = capture_end();
  EXPECT_NE(said.find("Data saved to file `surface.4ds'."), std::string::npos) << said;
  // The size is 8 header bytes plus 360 segments of 16 four-byte floats: 8 + 360 * 64 = 23048.
  for (const char* name : {"surface.4ds", "knot.4ds", "other.4ds"}) EXPECT_EQ(fs::file_size(name), 23048u) << name;
  EXPECT_FALSE(fs::exists("other.4ds.4ds"));
  // The count follows the magic with its high byte first: 1 * 256 + 0x68 (104) = 360. The explicit
  // length 8 is needed because the literal contains zero bytes.
  EXPECT_EQ(read_file("knot.4ds").substr(0, 8), std::string("SK4D\0\0\1\x68", 8));

  link_builders::empty_store(2000);
  capture();
  load_spun_surface("knot", 1);  // no extension is added on reading
  EXPECT_TRUE(surface_loaded_from_file == 0);
  load_spun_surface((dir / "knot.4ds").string(), 1);
  said = capture_end();
  EXPECT_NE(said.find("can't open file `knot'"), std::string::npos) << said;
  EXPECT_NE(said.find("knot.4ds'!!!!!!!!**!!"), std::string::npos);
  ASSERT_EQ(spin_segment_count, 360);
  EXPECT_EQ(surface_loaded_from_file, 1);
  EXPECT_EQ(shown_object_4d, 2);
  EXPECT_EQ(knot_drawing_mode, drawing_bits::kFourD);
  for (int i = 0; i < 360; ++i) {
    for (int m = 0; m < 4; ++m)
      for (int k = 0; k < 4; ++k) {
        // The file holds single-precision floats, so the expected value is rounded the same way
        // first and the comparison can then be exact.
        const double want = static_cast<float>(spun[static_cast<std::size_t>(i)].corners[m][k]);
        ASSERT_EQ(spin_segments[i].corners[m][k], want);
      }
    ASSERT_EQ(spin_segments[i].active, 1);
    ASSERT_EQ(spin_segments[i].colour, kLoadedSurfaceColour);
  }
  // The loaded surface spins without a knot.
  capture();
  spin_knot_4d("spin", "30", '3', ' ', ' ', 1, 30, 0, 0, 0);
  capture_end();
  EXPECT_EQ(spin_segment_count, 360);
}

// A .4ds file from parts: the count, then the records' floats.
std::string surface_bytes(std::uint32_t count, const std::vector<float>& values, const char* magic = "SK4D") {
  std::string s(magic, 4);
  // Shifting puts the high byte first on any machine. The count is independent of the number of
  // values, which lets a test write a header that does not match its data.
  for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>((count >> (8 * k)) & 0xFF));
  for (float v : values) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int k = 3; k >= 0; --k) s.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
  }
  return s;
}

TEST_F(SpunSurface, MarkerRecordsCarryTheirCode) {
  std::vector<float> v(32, 1.0f);
  // Values 16 to 18 are x, y and z of the second record's first corner. The first two lie on
  // either side of 12345, so the marker must be recognised with a tolerance; the third, 2.4,
  // becomes the code 2 in active.
  v[16] = 12345.2f;
  v[17] = 12344.6f;
  v[18] = 2.4f;
  std::ofstream("m.4ds", std::ios::binary) << surface_bytes(2, v);
  capture();
  load_spun_surface((dir / "m.4ds").string(), 1);
  capture_end();
  ASSERT_EQ(spin_segment_count, 2);
  EXPECT_EQ(spin_segments[0].active, 1);
  EXPECT_EQ(spin_segments[1].active, 2);
}

TEST_F(SpunSurface, DamagedFilesAreRefusedAndKeepTheSurface) {
  spin_circle(24);
  std::vector<float> one(16, 0.5f);
  struct Case {
    const char* name;
    std::string bytes;
    const char* complaint;
  };
  std::string line16, line15, line11, word;
  for (int k = 0; k < 16; ++k) line16 += std::to_string(k) + " ";
  for (int k = 0; k < 15; ++k) line15 += std::to_string(k) + " ";
  for (int k = 0; k < 11; ++k) line11 += std::to_string(k) + " ";
  word = line16;
  word.replace(0, 1, "x");
  // The binary cases break the magic, the length or the count itself; 0xFFFFFFF0 would be -16 if
  // read as a signed 32-bit number. In t15.txt the first line is good, so a bad later line must
  // refuse the whole file. The capitals in word.TXT show that the text reader is chosen whatever
  // the case of the extension.
  const std::vector<Case> cases = {
      {"magic.4ds", surface_bytes(1, one, "SK3D"), "bad magic number"},
      {"short.4ds", surface_bytes(2, one), "too short for its 2 spin segments"},
      {"huge.4ds", surface_bytes(0xFFFFFFF0u, one), "too short"},
      {"empty.4ds", "", "bad magic number"},
      {"count.4ds", std::string("SK4D\0\0", 6), "too short"},
      {"t15.txt", line16 + "\n" + line15 + "\n", "inappropriate number of coordinates (15)"},
      {"t11.txt", line11 + "\n", "expecting at least 12 coordinates, found 11"},
      {"word.TXT", word + "\n", "is not a coordinate"},
      {"long.txt", std::string(600, '1') + "\n", "longer than 554"},
  };
  for (const Case& c : cases) {
    std::ofstream(c.name, std::ios::binary) << c.bytes;
    capture();
    load_spun_surface((dir / c.name).string(), 1);
    said = capture_end();
    EXPECT_NE(said.find(c.complaint), std::string::npos) << c.name << ": " << said;
    // The spun surface of 360 segments must survive each refusal, so a loader may not replace it
    // before the whole input has been accepted.
    EXPECT_EQ(spin_segment_count, 360) << c.name;
    EXPECT_EQ(surface_loaded_from_file, 0) << c.name;
  }
  capture();
  load_spun_surface("", 0);
  EXPECT_NE(capture_end().find("needs a file name"), std::string::npos);
  // A good text file: 16 numbers a line, blanks or tabs between.
  std::ofstream("good.txt") << line16 << "\n" << "0\t1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n";
  capture();
  load_spun_surface((dir / "good.txt").string(), 1);
  capture_end();
  ASSERT_EQ(spin_segment_count, 2);
  // The numbers fill the corners in order, four to each: number 15 is w of corner 3 and number 4
  // is x of corner 1.
  EXPECT_EQ(spin_segments[1].corners[3].w, 15.0);
  EXPECT_EQ(spin_segments[1].corners[1].x, 4.0);
}

TEST_F(SpunSurface, SdlPatchRowsRunAlongTheArcAtEachSpinStep) {
  spin_circle(24);
  capture();
  ASSERT_EQ(write_spun_sdl_patch("", "", "", 0), 1);
  ASSERT_EQ(write_spun_sdl_patch("a", "b", "", 2), 1);
  // Unlike the .4ds writer, this one adds its extension even when the name already has it, hence
  // a.sdl.sdl below.
  ASSERT_EQ(write_spun_sdl_patch("a.sdl", "", "", 1), 1);
  said = capture_end();
  EXPECT_NE(said.find("Data written to file `a.sdl'."), std::string::npos);
  const std::string sdl = read_file("spun-knot.sdl");
  EXPECT_NE(sdl.find("SpunKnot"), std::string::npos);
  EXPECT_NE(sdl.find("SpunKnotShader"), std::string::npos);
  EXPECT_NE(read_file("a.sdl").find("patch b"), std::string::npos);
  EXPECT_TRUE(fs::exists("a.sdl.sdl"));
  // 13 rows along the arc by 30 spin steps; the spin closes, so each row repeats its first
  // three points after the last.
  std::size_t count = 0, at = 0;
  while ((at = sdl.find("cv(", at)) != std::string::npos) {
    ++count;
    // Stepping past the start of the hit keeps find from returning the same one for ever.
    ++at;
  }
  EXPECT_EQ(count, 13u * (30u + 3u)) << sdl.substr(0, 400);
  // A changed step count spins again before the grid is laid out by it.
  par::p4dss = 10;
  capture();
  ASSERT_EQ(write_spun_sdl_patch("ten", "", "", 1), 1);
  capture_end();
  const std::string ten = read_file("ten.sdl");
  count = at = 0;
  while ((at = ten.find("cv(", at)) != std::string::npos) {
    ++count;
    ++at;
  }
  EXPECT_EQ(count, 13u * (10u + 3u));
}

// DXF as group-code and value lines: the number of entities with the given name.
int dxf_entities(const std::string& text, const std::string& entity) {
  std::istringstream in(text);
  std::string code, value;
  int count = 0;
  while (std::getline(in, code) && std::getline(in, value)) {
    // Only a value under group code 0 starts an entity, so the same word used as a layer name or
    // other text is not counted. stoi skips the blanks that may pad a code.
    if (std::stoi(code) == 0 && value == entity) ++count;
  }
  return count;
}

TEST_F(SpunSurface, DxfExportsNeedDebugAndWriteOneFacePerActiveSegment) {
  spin_circle(24);
  capture();
  write_spun_3dface_dxf("", 0);
  write_spun_dxf_mesh("", 0, 0);
  said = capture_end();
  EXPECT_EQ(said, " *** command no longer supported, turn debugging on to use this command\n"
                  " *** command no longer supported, turn debugging on to use this command\n");
  EXPECT_FALSE(fs::exists("spface.dxf"));
  par::Debug = 1;
  capture();
  // Hides part of the surface first, leaving 210 of 360 segments, so the face count below cannot
  // match by writing them all. The mesh export keeps its full grid of 30 by 13 vertices
  // regardless.
  slice_spun_surface(1, 2, 1);
  write_spun_3dface_dxf("", 0);
  write_spun_dxf_mesh("", 0, 0);
  said = capture_end();
  int active = 0;
  for (int i = 0; i < spin_segment_count; ++i) active += spin_segments[i].active != 0;
  EXPECT_EQ(dxf_entities(read_file("spface.dxf"), "3DFACE"), active);
  EXPECT_EQ(dxf_entities(read_file("spface.dxf"), "EOF"), 1);
  const std::string mesh = read_file("spun-knot.dxf");
  EXPECT_EQ(dxf_entities(mesh, "VERTEX"), 30 * 13) << said;
}

TEST_F(SpunSurface, LatitudesAndSlicesChooseTheShownSegments) {
  spin_circle(24);
  capture();
  // The 12 edges of the arc cover 180 degrees of latitude, 15 each, so -90 to 0 takes the first 6
  // edges, which are 6 * 30 = 180 segments. The third parameter present here makes the call hide
  // instead of show.
  activate_spun_latitudes(0, 0, 3, -90, 0);
  said = capture_end();
  EXPECT_EQ(said, "Deactivating from 0 to 180 of 360 segments.\n");
  for (int i = 0; i < 360; ++i) ASSERT_EQ(spin_segments[i].active, i < 180 ? 0 : 1) << i;
  capture();
  // Limits in falling order select the same half as -90 to 0, and with only two parameters the
  // call shows it again.
  activate_spun_latitudes(0, 0, 2, 0, -90);
  activate_spun_latitudes(0, 0, 1, 10, 0);
  activate_spun_latitudes(0, 1, 4, -900, 900);  // clamped, quiet
  said = capture_end();
  EXPECT_EQ(said, "Activating from 0 to 180 of 360 segments.\n"
                  " *** Command needs at least two parameters (start and stop in                   degrees latitude.\n");
  for (int i = 0; i < 360; ++i) ASSERT_EQ(spin_segments[i].active, 0) << i;

  capture();
  slice_spun_surface(1, 2, 1);
  said = capture_end();
  EXPECT_EQ(said, "pole = 1, slice = 2, gap = 1\n");
  for (int i = 0; i < 360; ++i) {
    // One ring of 30 segments is hidden at each pole. Between them the pattern repeats every (2 +
    // 1) * 30 = 90 segments, of which the first 60 are shown.
    const bool shown = i >= 30 && i < 330 && (i - 30) % 90 < 60;
    ASSERT_EQ(spin_segments[i].active, shown ? 1 : 0) << i;
  }
  // A zero slice or gap and negative numbers are refused with a message, and the pattern from the
  // last good call must stay.
  for (const auto& [p, s, g] : {std::tuple{0, 1, 0}, std::tuple{0, 0, 3}, std::tuple{-1, 1, 1}, std::tuple{1, -2, 1}}) {
    capture();
    slice_spun_surface(p, s, g);
    said = capture_end();
    EXPECT_NE(said.find("***"), std::string::npos) << said;
    for (int i = 0; i < 360; ++i) ASSERT_EQ(spin_segments[i].active, (i >= 30 && i < 330 && (i - 30) % 90 < 60) ? 1 : 0);
  }
  // A pole past the middle hides everything.
  capture();
  slice_spun_surface(9, 1, 1);
  capture_end();
  for (int i = 0; i < 360; ++i) ASSERT_EQ(spin_segments[i].active, 0);
}

TEST_F(SpunSurface, WireFrameSortsTwoLinesPerVisibleSegmentAndRendersInGhostscript) {
  spin_circle(24);
  spin_segments[5].active = 0;
  // Segment 5 is hidden, so 359 remain and give 718 lines. Their keys must not decrease, since the
  // lines are drawn in this order.
  const std::vector<WireFrameLine> lines = spun_wire_frame_lines();
  EXPECT_EQ(lines.size(), 2u * 359u);
  for (std::size_t i = 1; i < lines.size(); ++i) ASSERT_LE(lines[i - 1].key, lines[i].key);
  capture();
  ASSERT_TRUE(write_spun_wire_frame());
  said = capture_end();
  EXPECT_EQ(said, "Sorting ... Done.\nCopying prologue files ... Done.\nCopying data file ... Done.\n"
                  "Data written to file `spun-knot.ps'.\n");
  const std::string ps = read_file("spun-knot.ps");
  EXPECT_TRUE(ps.ends_with("\n\ngrestore\n\nshowpage\n\n"));
  std::size_t count = 0, at = 0;
  // Each drawn line ends in this operator, so the count shows that none was lost on the way into
  // the file.
  while ((at = ps.find("   P\n", at)) != std::string::npos) {
    ++count;
    ++at;
  }
  EXPECT_EQ(count, lines.size());
  capture();
  // The nullpage device discards the picture, so this only checks that the interpreter gets
  // through the file. The test needs gs to be installed.
  const int status = run_program({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage", "spun-knot.ps"});
  said = capture_end();
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(said.find("Error"), std::string::npos) << said;
}
// Starts with a value the panel does not install, so that the empty command expected at the end
// can be told from a hook that was never called.
std::string idle_installed = "unset";

TEST_F(SpunSurface, PanelBandShowsTheLatitudesAroundItsCentreAndTheMovieInstallsTheIdleSpin) {
  spin_circle(24);
  latitude_band_centre_4d = 0;
  latitude_band_range_4d = 45;
  apply_4d_latitude_band();
  // A range of 45 about latitude 0 leaves out 45 degrees at each pole, which is 3 edges or 90
  // segments, so 90 to 269 are shown.
  for (int i = 0; i < 360; ++i) ASSERT_EQ(spin_segments[i].active, i >= 90 && i < 270 ? 1 : 0) << i;
  latitude_band_range_4d = 90;
  apply_4d_latitude_band();
  for (int i = 0; i < 360; ++i) ASSERT_EQ(spin_segments[i].active, 1) << i;

  set_idle_command_hook = [](const std::string& text) { idle_installed = text; };
  for (double& inc : spin_increments_4d) inc = 0;
  spin_movie_on = 1;
  capture();
  // With all increments at zero the panel prints advice but still installs the idle command.
  toggle_4d_spin();
  said = capture_end();
  EXPECT_NE(said.find("Adjust the three `inc' sliders to non-zero values."), std::string::npos);
  EXPECT_EQ(idle_installed, "spin tincr 0.000000 0.000000 0.000000");
  spin_increments_4d[1] = 12.5;
  capture();
  toggle_4d_spin();
  capture_end();
  EXPECT_EQ(idle_installed, "spin tincr 0.000000 12.500000 0.000000");
  // The call acts on the flag as it stands and does not flip it: with the flag off it installs an
  // empty command, which ends the idle spin.
  spin_movie_on = 0;
  toggle_4d_spin();
  EXPECT_EQ(idle_installed, "");
  // TearDown does not touch the hook or the increments, so the test clears them itself.
  set_idle_command_hook = nullptr;
  spin_increments_4d[1] = 0;
}
}  // namespace
