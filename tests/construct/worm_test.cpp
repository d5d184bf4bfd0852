// Worm chains: the frames an embedding builds, and the WORM sections of native knot files.
#include "construct/worm.h"

#include <gtest/gtest.h>

#include "../knotio/knot_file_test_support.h"
#include "command/line_executor.h"
#include "core/command_registry.h"
#include "knotio/knot_bytes.h"
#include "shell/register_all.h"

namespace {
class Worms : public KnotFileTest {
 protected:
  void SetUp() override {
    KnotFileTest::SetUp();
    if (!command_is_registered("worm")) register_all_commands();
    free_worms();
    // The generation settings outlive a test: every test starts from those at start-up.
    testing::internal::CaptureStdout();
    for (const char* line : {"worm number 20 0", "worm edge 1 0", "worm theta 30 0", "worm phi 30 0", "worm tau 30 0"})
      execute_command_line(line);
    testing::internal::GetCapturedStdout();
  }
  void TearDown() override {
    free_worms();
    KnotFileTest::TearDown();
  }
  // One WORM section of the given length field, with payload bytes after it.
  static std::string worm_section(std::uint32_t length, std::uint32_t version, const std::string& body) {
    return std::string("WORM") + be32(length) + be32(version) + body;
  }
  static std::string segments(int n) {
    std::string s = f32(1) + f32(2) + f32(3);  // the start point
    for (int i = 0; i < n; ++i) s += f32(0.5f) + f32(0.25f) + f32(0.125f) + f32(1.0f);
    return s;
  }
};
}  // namespace

TEST_F(Worms, EmbeddedFramesAreOrthonormalAndStepAlongW) {
  execute_command_line("worm theta 10 40");
  execute_command_line("worm tau 200 90");
  execute_command_line("worm 0.5 -1 2");
  ASSERT_EQ(worm_list.size(), 1u);
  const Worm& w = worm_list.front();
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, static_cast<int>(w.segments.size()) + 1);
  EXPECT_EQ(bead_positions[0].x, 0.5);
  EXPECT_EQ(bead_positions[0].z, 2.0);
  for (std::size_t i = 0; i < w.segments.size(); ++i) {
    const WormSegment& s = w.segments[i];
    EXPECT_TRUE(is_orthonormal_triad(s.u, s.v, s.w)) << i;
    Vec3 c;
    compute_cross_product(c, s.u, s.v);
    EXPECT_NEAR(compute_dot_product(c, s.w), 1.0, 1e-9) << "right-handed at " << i;
    EXPECT_EQ(s.id, i);
    const Vec3& a = bead_positions[static_cast<int>(i)];
    const Vec3& b = bead_positions[static_cast<int>(i) + 1];
    EXPECT_NEAR(b.x - a.x, s.edge * s.w.x, 1e-12);
    EXPECT_NEAR(b.y - a.y, s.edge * s.w.y, 1e-12);
    EXPECT_NEAR(b.z - a.z, s.edge * s.w.z, 1e-12);
  }
}

// worm current reads the angles back from a link: the chain it embeds has the link's beads.
TEST_F(Worms, CurrentRebuildsTheSameBeads) {
  std::vector<Vec3> helix;
  for (int k = 0; k < 12; ++k) helix.push_back(Vec3{std::cos(0.6 * k) * 2, std::sin(0.6 * k) * 2, 0.3 * k});
  add_component(helix, false);
  execute_command_line("worm current");
  ASSERT_EQ(bead_count, 12);
  for (int k = 0; k < 12; ++k) {
    EXPECT_NEAR(bead_positions[k].x, helix[static_cast<std::size_t>(k)].x, 1e-9) << k;
    EXPECT_NEAR(bead_positions[k].y, helix[static_cast<std::size_t>(k)].y, 1e-9) << k;
    EXPECT_NEAR(bead_positions[k].z, helix[static_cast<std::size_t>(k)].z, 1e-9) << k;
  }
}

TEST_F(Worms, SaveAndLoadKeepTheWormsAndTheLengthFieldCountsSegments) {
  execute_command_line("worm number 7 0");
  execute_command_line("worm");
  execute_command_line("worm number 3 0");
  execute_command_line("worm phi 12.3 4");
  execute_command_line("worm 1 2 3");
  std::vector<Worm> before(worm_list.begin(), worm_list.end());
  ASSERT_EQ(execute_command_line("save w.k"), 1);
  const std::string bytes = read_file("w.k");
  // Both sections, their length fields 16n + 4 and 16n + 16 bytes after each.
  const std::size_t first = bytes.find("WORM");
  ASSERT_NE(first, std::string::npos);
  auto length_at = [&](std::size_t at) {
    return (std::uint32_t(std::uint8_t(bytes[at + 4])) << 24) | (std::uint32_t(std::uint8_t(bytes[at + 5])) << 16) |
           (std::uint32_t(std::uint8_t(bytes[at + 6])) << 8) | std::uint32_t(std::uint8_t(bytes[at + 7]));
  };
  EXPECT_EQ(length_at(first), 16u * 7 + 4);
  const std::size_t second = first + 8 + 16 * 7 + 16;
  EXPECT_EQ(bytes.compare(second, 4, "WORM"), 0);
  EXPECT_EQ(length_at(second), 16u * 3 + 4);
  EXPECT_EQ(bytes.compare(second + 8 + 16 * 3 + 16, 4, "comp"), 0);

  execute_command_line("worm delete");
  EXPECT_TRUE(worm_list.empty());
  ASSERT_EQ(load_knot_file("w.k", "", 1), 1);
  ASSERT_EQ(worm_list.size(), 2u);
  EXPECT_TRUE(worms_present);
  auto it = worm_list.begin();
  for (const Worm& w : before) {
    ASSERT_EQ(it->segments.size(), w.segments.size());
    EXPECT_EQ(it->start.x, double(float(w.start.x)));
    for (std::size_t i = 0; i < w.segments.size(); ++i) {
      EXPECT_EQ(it->segments[i].edge, double(float(w.segments[i].edge)));
      EXPECT_EQ(it->segments[i].theta, double(float(w.segments[i].theta)));
      EXPECT_EQ(it->segments[i].phi, double(float(w.segments[i].phi)));
      EXPECT_EQ(it->segments[i].tau, double(float(w.segments[i].tau)));
    }
    ++it;
  }
  // The components come from the file's own sections.
  EXPECT_EQ(component_count, 2);
  EXPECT_EQ(bead_count, 8 + 4);
}

// A malformed WORM section refuses the file before anything is allocated: the link and the
// worms stay as they were.
TEST_F(Worms, MalformedSectionsLeaveLinkAndWormsAlone) {
  struct Case {
    const char* label;
    std::string sections;
    const char* complaint;
  };
  const std::string ok = "comp" + triangle();
  const std::vector<Case> cases = {
      {"length below one segment", worm_section(19, 0, segments(0)) + ok, "holds no segment"},
      {"length of zero", worm_section(0, 0, "") + ok, "holds no segment"},
      {"count past the end", worm_section(16 * 1000000 + 4, 0, segments(2)) + ok, "runs past the end of the file"},
      {"huge count", worm_section(0xfffffff4u, 0, segments(1)) + ok, "runs past the end of the file"},
      // The length field is 12 less than the bytes that follow: a section cut at the length
      // field's own count is short by those 12.
      {"cut by twelve", worm_section(16 * 2 + 4, 0, segments(2).substr(0, 12 + 16 * 2 - 12)), "runs past the end"},
      {"version", worm_section(16 * 2 + 4, 1, segments(2)) + ok, "!Illegal version code found."},
  };
  execute_command_line("worm");
  const Snapshot before = snapshot();
  for (const Case& c : cases) {
    write_file("bad.k", knot_file(c.sections));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_knot_file("bad.k", "", 1), 0) << c.label;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string wanted = c.complaint[0] == '!' ? c.complaint + 1 : c.complaint;
    EXPECT_NE(out.find(wanted), std::string::npos) << c.label << ": " << out;
    expect_same_link(before);
    ASSERT_EQ(worm_list.size(), 1u) << c.label;
    EXPECT_EQ(worm_list.front().segments.size(), 20u) << c.label;
  }
  // A hand-made file with the right framing loads, its worm read from the bytes.
  write_file("good.k", knot_file(worm_section(16 * 2 + 4, 0, segments(2)) + ok));
  ASSERT_EQ(load_knot_file("good.k", "", 1), 1);
  ASSERT_EQ(worm_list.size(), 1u);
  EXPECT_EQ(worm_list.front().segments.size(), 2u);
  EXPECT_EQ(worm_list.front().start.z, 3.0);
  EXPECT_EQ(worm_list.front().segments[1].tau, 1.0);
  EXPECT_EQ(bead_count, 3);
}
