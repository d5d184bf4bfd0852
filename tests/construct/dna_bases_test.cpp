// DNA base pairs and sequences: the shapes a sequence gives, the transported and twisted frames,
// and the TRIA and ATGC sections of native knot files.
#include "construct/dna_bases.h"

#include <gtest/gtest.h>

#include "../knotio/knot_file_test_support.h"
#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/program_mode.h"
#include "shell/register_all.h"

namespace {
// Fixture for the base pair tests. The tables are globals that outlive a test, so SetUp empties
// them after the base class has prepared the store.
class DnaBases : public KnotFileTest {
 protected:
  void SetUp() override {
    KnotFileTest::SetUp();
    // The command registry is shared by the whole process, so registration runs only when "dna" is
    // not there yet.
    if (!command_is_registered("dna")) register_all_commands();
    // Only the counts and the texts are reset here. Entries of base_pair_triads keep old values
    // until a dna command or a load fills them, so read them only after that.
    base_pair_triad_count = 0;
    base_sequence_count = 0;
    base_sequences.clear();
  }
  // n points around a circle of radius r, each 0.1 higher than the one before. The rise keeps the
  // ring out of a plane, so successive step directions do not share one plane either.
  static std::vector<Vec3> ring(int n, double r) {
    std::vector<Vec3> p;
    for (int k = 0; k < n; ++k) p.push_back(Vec3{r * std::cos(2 * M_PI * k / n), r * std::sin(2 * M_PI * k / n), 0.1 * k});
    return p;
  }
  // Shape codes of the beads from "from" up to but not including "to", counted through the whole
  // link: after a first component of 5 beads, shapes(5, 9) is the second one.
  static std::vector<int> shapes(int from, int to) {
    std::vector<int> s;
    for (int b = from; b < to; ++b) s.push_back(base_pair_triads[static_cast<std::size_t>(b)].shape);
    return s;
  }
};
}  // namespace

TEST_F(DnaBases, SequenceWordRunsOnAcrossComponentsInEitherCase) {
  add_component(ring(5, 2), false);
  add_component(ring(4, 1), true);
  // The same seven bases in capitals, small letters and digits (A 0, T 1, G 2, C 3). Nine beads
  // need more than seven letters: the first component takes GATTA, the second goes on with CA and
  // wraps round to GA.
  for (const char* word : {"GATTACA", "gattaca", "2011030"}) {
    testing::internal::CaptureStdout();
    execute_command_line(std::string("dna sequence ") + word);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "#0: GATTA\n#1: CAGA\n") << word;
    EXPECT_EQ(base_sequences[0], "GATTA");
    EXPECT_EQ(base_sequences[1], "CAGA");
    EXPECT_EQ(shapes(0, 5), (std::vector<int>{2, 0, 1, 1, 0})) << word;
    EXPECT_EQ(shapes(5, 9), (std::vector<int>{3, 0, 2, 0})) << word;
    EXPECT_EQ(base_sequence_count, 2);
    EXPECT_EQ(base_pair_triad_count, 9);
  }
  // A word with other letters is refused and changes nothing.
  testing::internal::CaptureStdout();
  execute_command_line("dna sequence GATXACA");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("only A, C, G, T"), std::string::npos);
  EXPECT_EQ(base_sequences[0], "GATTA");
}

// twist turns each frame about its step by the angle more than the transported one.
TEST_F(DnaBases, TwistTurnsEachTriadBeyondTheTransportedFrame) {
  add_component(ring(10, 3), true);
  execute_command_line("dna standard");
  // A copy, since the twist command below rewrites the same table.
  std::vector<BasePairTriad> plain(base_pair_triads.begin(), base_pair_triads.begin() + 10);
  execute_command_line("dna twist 36");
  ASSERT_EQ(base_pair_triad_count, 10);
  for (int b = 0; b < 10; ++b) {
    const BasePairTriad& t = base_pair_triads[static_cast<std::size_t>(b)];
    EXPECT_TRUE(is_orthonormal_triad(t.u, t.v, t.w)) << b;
    // The step direction is the same; only the turn about it differs.
    EXPECT_NEAR(compute_dot_product(t.w, plain[static_cast<std::size_t>(b)].w), 1.0, 1e-9) << b;
  }
  // The first triad has no predecessor to be transported from, so it stays as "dna standard" made
  // it.
  EXPECT_NEAR(compute_dot_product(base_pair_triads[0].u, plain[0].u), 1.0, 1e-12) << "the first is not turned";
  for (int b = 1; b < 10; ++b) {
    // The transported frame of the twisted previous triad, turned by 36 degrees.
    const BasePairTriad& prev = base_pair_triads[static_cast<std::size_t>(b - 1)];
    const BasePairTriad& t = base_pair_triads[static_cast<std::size_t>(b)];
    // In a right-handed triad u = v x w. Crossing the previous v with the new step direction
    // therefore gives the u that transport alone would leave. Both it and t.u are perpendicular to
    // t.w, so their dot product is the cosine of the twist, about 0.809 for 36 degrees.
    Vec3 u0;
    compute_cross_product(u0, prev.v, t.w);
    normalize_vector(u0, u0);
    EXPECT_NEAR(compute_dot_product(t.u, u0), std::cos(36 * M_PI / 180), 1e-9) << b;
  }
}

TEST_F(DnaBases, SetRefusalsLeaveTheTriadAsItWas) {
  add_component(ring(6, 2), true);
  execute_command_line("dna world 0 0 1");
  const BasePairTriad before = base_pair_triads[2];
  // In turn: a bead one past the last of six, a negative bead, parallel u and v, a zero u, and
  // three numbers where six are needed.
  for (const char* line : {"dna set 6", "dna set -1", "dna set 2 1 0 0 2 0 0", "dna set 2 0 0 0 1 0 0", "dna set 2 1 0"}) {
    testing::internal::CaptureStdout();
    execute_command_line(line);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("***"), std::string::npos) << line;
    EXPECT_EQ(base_pair_triads[2].u.x, before.u.x) << line;
    EXPECT_EQ(base_pair_triads[2].v.y, before.v.y) << line;
  }
  // The vectors given are u and v, of lengths 2 and 5. They come back as unit vectors, and w is u
  // x v: y x z = x.
  execute_command_line("dna set 2 0 2 0 0 0 5");
  EXPECT_NEAR(base_pair_triads[2].u.y, 1.0, 1e-12);
  EXPECT_NEAR(base_pair_triads[2].w.x, 1.0, 1e-12);
  EXPECT_NEAR(base_pair_triads[2].v.z, 1.0, 1e-12);
}

TEST_F(DnaBases, TriadsAndSequencesTravelWithTheirComponents) {
  add_component(ring(7, 2), true);
  add_component(ring(5, 1), false);
  execute_command_line("seed 3");
  execute_command_line("dna randomize");
  std::vector<BasePairTriad> triads(base_pair_triads.begin(), base_pair_triads.begin() + 12);
  const std::string s0 = base_sequences[0], s1 = base_sequences[1];
  ASSERT_EQ(execute_command_line("save dna.k"), 1);
  // Overwrites the triads and texts in memory, so the values compared after the load can only have
  // come from the file.
  execute_command_line("dna world");
  execute_command_line("dna sequence A");
  ASSERT_EQ(load_knot_file("dna.k", "", 1), 1);
  EXPECT_EQ(base_pair_triad_count, 12);
  EXPECT_EQ(base_sequence_count, 2);
  EXPECT_EQ(base_sequences[0], s0);
  EXPECT_EQ(base_sequences[1], s1);
  for (int b = 0; b < 12; ++b) {
    const BasePairTriad& t = base_pair_triads[static_cast<std::size_t>(b)];
    EXPECT_NEAR(t.u.x, triads[static_cast<std::size_t>(b)].u.x, 1e-6) << b;
    EXPECT_NEAR(t.v.z, triads[static_cast<std::size_t>(b)].v.z, 1e-6) << b;
    EXPECT_NEAR(t.w.y, triads[static_cast<std::size_t>(b)].w.y, 1e-6) << b;
  }
  // A combining load puts the file's triads and texts on the loaded components.
  ASSERT_EQ(load_knot_file("dna.k", "", 1), 1);
  // The two components already loaded keep numbers 0 and 1 and the file's pair becomes 2 and 3.
  // Its beads start at 12, so the file's bead 3 is now bead 15.
  ASSERT_EQ(execute_command_line("load combine dna.k"), 1);
  ASSERT_EQ(component_count, 4);
  EXPECT_EQ(base_sequences[3], s1);
  EXPECT_NEAR(base_pair_triads[12 + 3].u.x, triads[3].u.x, 1e-6);
}

TEST_F(DnaBases, TextsOfAnotherLengthAreRefusedOnWritingAndReading) {
  add_component(ring(4, 2), true);
  add_component(ring(3, 1), true);
  execute_command_line("dna sequence ACGT");
  base_sequences[1] = "ACGTACGT";  // as if the component had changed under its text
  testing::internal::CaptureStdout();
  // The save itself still succeeds; only the text that does not fit is left out.
  ASSERT_EQ(execute_command_line("save m.k"), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("length mismatch (8 != 3) for component #1"), std::string::npos) << out;
  EXPECT_EQ(out.find("length mismatch", out.find("length mismatch") + 1), std::string::npos) << "one complaint";
  const std::string bytes = read_file("m.k");
  // Looks for the section tag. The text kept for component 0, ACGT, does not contain ATGC, so a
  // second match would mean a second section.
  const std::size_t first = bytes.find("ATGC");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(bytes.find("ATGC", first + 1), std::string::npos);

  // Reading: a text whose length differs from its component's beads refuses the file.
  const Snapshot before = snapshot();
  const std::string comp = "compAttr" + be32(1) + triangle();
  // The component has three beads. The last case has a text of the right length, but it comes
  // before the component it would belong to.
  for (const std::string& bad : {comp + section("ATGC", "ACGT"), comp + section("ATGC", "AC"),
                                 comp + section("TRIA", std::string(24 * 4, '\0')),
                                 section("ATGC", "ACG") + comp}) {
    write_file("bad.k", knot_file(bad));
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_knot_file("bad.k", "", 1), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("***"), std::string::npos) << said;
    expect_same_link(before);
  }
  // The same component with a three-letter text loads, so the refusals above are due to the
  // sections.
  write_file("good.k", knot_file(comp + section("ATGC", "GGC")));
  ASSERT_EQ(load_knot_file("good.k", "", 1), 1);
  EXPECT_EQ(base_sequences[0], "GGC");
  EXPECT_EQ(base_sequence_count, 1);
}

// A sequence read from a file is data: shown as text it stays one value, so quotes and ";" in
// it never end the text and run what follows.
TEST_F(DnaBases, SequenceTextFromAFileNeverBecomesACommandLine) {
  add_component(ring(6, 2.0), true);
  // SetUp emptied base_sequences; the tables must follow the new component before entry 0 can be
  // assigned.
  dna_tables_follow_store();
  // Pasted into a quoted command line, this text would close the quote after AC and run the save,
  // leaving ran.k behind. The missing file is what the test checks.
  base_sequences[0] = "AC\"; save ran.k; echo \"";
  base_sequence_count = 1;
  // graphics_on is global, so its value is put back after the one command that needs it off.
  const int had_graphics = graphics_on;
  graphics_on = 0;
  execute_command_line("dna txt");
  graphics_on = had_graphics;
  EXPECT_FALSE(std::filesystem::exists("ran.k"));
  EXPECT_EQ(bead_count, 6);
}
