// The DNA looping model: the arcs a search builds, the end masses, and the DNAL section.
#include "construct/dna_looping.h"

#include <gtest/gtest.h>

#include <fstream>

#include "../knotio/knot_file_test_support.h"
#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/random_numbers.h"
#include "knotio/knot_memory.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "shell/register_all.h"

namespace {
class DnaLooping : public KnotFileTest {
 protected:
  void SetUp() override {
    KnotFileTest::SetUp();
    if (!command_is_registered("ldna")) register_all_commands();
    dna_loop = DnaLoopModel{};
    utility_sphere_radius = 6.0;
    utility_sphere_centre = Vec3{};
  }
  void TearDown() override {
    dna_loop = DnaLoopModel{};
    utility_sphere_radius = 6.0;
    KnotFileTest::TearDown();
  }
  static std::string point(const Vec3& p) { return f32(float(p.x)) + f32(float(p.y)) + f32(float(p.z)); }
  // The payload after the length: optional measures and loop type, the points, the
  // directions and the two target lengths.
  static std::string dnal(std::uint32_t length, const std::string& head) {
    std::string s = head;
    for (const Vec3& p : {Vec3{0, 0, 1}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, -1, 0}}) s += point(p);
    for (const Vec3& p : {Vec3{0, 0.6, 0.8}, Vec3{0.8, 0.6, 0}, Vec3{0, 0.8, 0.6}, Vec3{0.6, -0.8, 0}}) s += point(p);
    s += f32(5.5f) + f32(11.0f);
    return std::string("DNAL") + be32(length) + s;
  }
};
}  // namespace

// A seeded search succeeds: its arcs meet their target lengths within the tolerance, stay
// outside the sphere between their ends and end on the four points.
TEST_F(DnaLooping, ASeededSearchBuildsArcsOfTheTargetLengthsOutsideTheSphere) {
  seed_rand(7);
  testing::internal::CaptureStdout();
  execute_command_line("ldna 2000");
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_NE(out.find("Success after "), std::string::npos) << out;
  ASSERT_EQ(dna_loop.solution, 1);
  EXPECT_EQ(dna_loop.loop_type, 1);
  ASSERT_EQ(component_count, 2);
  EXPECT_EQ(component_table[0].closed, 0);
  EXPECT_EQ(component_table[1].closed, 0);
  const double R = utility_sphere_radius;
  for (int c = 0; c < 2; ++c) {
    double total = 0;
    edge_length_stats(false, c, nullptr, nullptr, &total);
    EXPECT_NEAR(total / R, dna_loop.lengths[c], 0.0025 * dna_loop.lengths[c]) << c;
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    for (int b = r.first + 1; b < r.last; ++b) EXPECT_GE(compute_length(bead_positions[b]), R - 1e-9) << b;
  }
  EXPECT_EQ(component_table[0].last - component_table[0].first, 10);
  EXPECT_EQ(component_table[1].last - component_table[1].first, 20);
  // The direct arcs: u0 to v0 and w0 to t0.
  const DnaLoopModel& m = dna_loop;
  EXPECT_NEAR(bead_positions[component_table[0].first].x, R * m.u0.x, 1e-9);
  EXPECT_NEAR(bead_positions[component_table[0].last].z, R * m.v0.z, 1e-9);
  EXPECT_NEAR(bead_positions[component_table[1].first].y, R * m.w0.y, 1e-9);
  EXPECT_NEAR(bead_positions[component_table[1].last].z, R * m.t0.z, 1e-9);
  EXPECT_GE(m.acnd, m.acnd_range[0]);
  EXPECT_LE(m.acnd, m.acnd_range[1]);
  EXPECT_LE(m.acni, m.acni_range[1]);

  // Both configurations are memorised.
  EXPECT_TRUE(knot_memory_has("inv"));
  EXPECT_TRUE(knot_memory_has("dir"));
}

TEST_F(DnaLooping, EndMassesGrowFromTheEndsInward) {
  std::vector<Vec3> line;
  for (int k = 0; k < 10; ++k) line.push_back(Vec3{double(k), 0, 0});
  add_component(line, false);
  testing::internal::CaptureStdout();
  execute_command_line("ldna mass 0.5");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Setting masses of beads #0 and #9 to 0.000000\nSetting masses of beads #1 and #8 to 0.500000\n"),
            std::string::npos)
      << out;
  const double want[10] = {0, 0.5, 1, 1, 1, 1, 1, 1, 0.5, 0};
  for (int b = 0; b < 10; ++b) EXPECT_EQ(bead_rmass[b], want[b]) << b;
}

// The three known lengths of the section load; any other is skipped within the bytes left.
TEST_F(DnaLooping, DnalSectionsOfEveryLength) {
  const std::string comp = "compAttr" + be32(0) + triangle();
  struct Case {
    std::uint32_t length;
    std::string head;
    int type;
    double radius;
  };
  const std::string measures = f32(1.25f) + f32(-0.5f) + f32(7.0f) + f32(14.0f);
  const std::vector<Case> cases = {
      {104, "", 0, 6.0}, {108, be32(2), 2, 6.0}, {128, measures + f32(3.0f) + be32(1), 1, 3.0}};
  for (const Case& c : cases) {
    dna_loop = DnaLoopModel{};
    dna_loop.loop_type = 5;
    utility_sphere_radius = 6.0;
    write_file("l.k", knot_file(dnal(c.length, c.head) + comp));
    testing::internal::CaptureStdout();
    ASSERT_EQ(load_knot_file("l.k", "", 1), 1) << c.length;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(dna_loop.loop_type, c.type) << c.length;
    EXPECT_EQ(utility_sphere_radius, c.radius) << c.length;
    EXPECT_EQ(dna_loop.v0.y, 1.0) << c.length;
    EXPECT_NEAR(dna_loop.dir_w.y, -0.8, 1e-6) << c.length;
    EXPECT_EQ(dna_loop.lengths[1], 11.0) << c.length;
    if (c.length == 128) {
      EXPECT_EQ(dna_loop.acnd, 1.25);
      EXPECT_EQ(dna_loop.len1d, 14.0);
    }
  }
  // Unknown lengths: skipped, and the file goes on after them.
  dna_loop = DnaLoopModel{};
  write_file("u.k", knot_file(std::string("DNAL") + be32(12) + std::string(12, 'x') + comp));
  testing::internal::CaptureStdout();
  ASSERT_EQ(load_knot_file("u.k", "", 1), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Don't know how to handle DNAL section of length 12."),
            std::string::npos);
  EXPECT_EQ(bead_count, 3);
  EXPECT_EQ(dna_loop.v0.z, -1.0) << "the model is untouched";
  // One longer than the file: skipped to the end, the file then lacks its end.
  const Snapshot before = snapshot();
  write_file("v.k", knot_file(comp + std::string("DNAL") + be32(0x7ffffff0)));
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_knot_file("v.k", "", 1), 0);
  testing::internal::GetCapturedStdout();
  expect_same_link(before);
  // A known length cut short refuses the file.
  write_file("w.k", header() + comp + dnal(128, measures + f32(3.0f) + be32(1)).substr(0, 60));
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_knot_file("w.k", "", 1), 0);
  testing::internal::GetCapturedStdout();
  expect_same_link(before);
}

// The section the writer leaves reads back to the same model.
TEST_F(DnaLooping, TheModelTravelsInTheFilesItWrites) {
  seed_rand(7);
  testing::internal::CaptureStdout();
  execute_command_line("ldna 2000");
  execute_command_line("ldna svlevel 1");
  ASSERT_EQ(dna_loop.solution, 1);
  const DnaLoopModel saved = dna_loop;
  execute_command_line("ldna write run1");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Data written to files `run1.txt', `run1I.k', and `run1D.k'."), std::string::npos) << out;
  // The user's link (the direct knot) is back.
  EXPECT_EQ(component_count, 2);
  EXPECT_EQ(dna_loop.loop_type, 1);
  for (const char* name : {"run1I.k", "run1D.k"}) {
    const std::string bytes = read_file(name);
    const std::size_t at = bytes.find("DNAL");
    ASSERT_NE(at, std::string::npos) << name;
    EXPECT_EQ(bytes.compare(at + 4, 4, be32(128)), 0) << name;
  }
  dna_loop = DnaLoopModel{};
  testing::internal::CaptureStdout();
  execute_command_line("ldna read run1");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(dna_loop.solution, 1);
  EXPECT_EQ(dna_loop.loop_type, 1);
  EXPECT_EQ(dna_loop.w0.x, double(float(saved.w0.x)));
  EXPECT_EQ(dna_loop.dir_v.z, double(float(saved.dir_v.z)));
  EXPECT_EQ(component_count, 2);
  EXPECT_NEAR(dna_loop.acnd, saved.acnd, 0.05) << "measured again with 7 pieces an edge";
}

// The junction: refused without a solution; with one, the memorised knot of the loop type
// and four three-bead arms between the points.
TEST_F(DnaLooping, HollidayJunctionAddsFourArmsToTheFetchedKnot) {
  add_component({Vec3{0, 0, 0}, Vec3{1, 0, 0}}, false);
  const Snapshot before = snapshot();
  testing::internal::CaptureStdout();
  dna_make_holliday_junction();
  EXPECT_NE(testing::internal::GetCapturedStdout().find("No solution found."), std::string::npos);
  expect_same_link(before);

  seed_rand(7);
  testing::internal::CaptureStdout();
  execute_command_line("ldna 2000");
  execute_command_line("ldna post");
  dna_make_holliday_junction();
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(component_count, 6);
  EXPECT_EQ(dna_loop.loop_type, 1 + 16);
  const DnaLoopModel& m = dna_loop;
  const double R = utility_sphere_radius;
  const Vec3 ends[4][2] = {{m.t0, m.u0}, {m.v0, m.w0}, {m.u0, m.v0}, {m.t0, m.w0}};
  for (int k = 0; k < 4; ++k) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(2 + k)];
    ASSERT_EQ(r.last - r.first, 2) << k;
    EXPECT_NEAR(bead_positions[r.first].x, R * ends[k][0].x, 1e-9) << k;
    EXPECT_NEAR(bead_positions[r.last].y, R * ends[k][1].y, 1e-9) << k;
    EXPECT_NEAR(bead_positions[r.first + 1].z, 0.5 * R * (ends[k][0].z + ends[k][1].z), 1e-9) << k;
  }
}

// The default AFM grid of 256 x 256 heights loads whole: the store grows to 65,536 beads, one
// open string on a 0.1 grid centred at the origin.
TEST_F(DnaLooping, TheDefaultAfmGridLoadsAsSixtyFiveThousandBeads) {
  {
    std::ofstream f("scan.afm");
    for (int j = 0; j < 256; ++j) {
      for (int i = 0; i < 256; ++i) f << (i + j) % 7 << ' ';
      f << '\n';
    }
  }
  testing::internal::CaptureStdout();
  execute_command_line("load scan.afm");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Read 65536 points from file `scan.afm'."), std::string::npos) << out;
  ASSERT_EQ(bead_count, 65536);
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(component_table[0].last, 65535);
  EXPECT_EQ(par::nbeads, 65536);
  EXPECT_DOUBLE_EQ(bead_positions[0].x, -12.8);
  EXPECT_DOUBLE_EQ(bead_positions[65535].y, -12.8 + 0.1 * 255);
  EXPECT_EQ(bead_positions[65535].z, (255 + 255) % 7);
}
