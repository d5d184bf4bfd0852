/*
 * Checks saving and loading of the native knot file against the global store. Files come either
 * from save_with_format or from hand-built sections framed by knot_file, and go through
 * load_knot_file, which must install the whole link or leave the old one untouched. Tests of
 * refusal therefore take a snapshot first and compare it after each load. Further tests compare
 * block and single-value coordinate coding byte for byte, and feed the reader thousands of damaged
 * files. Registered commands, section writers and hooks outlast a test, so some tests guard them
 * with static flags.
 */
#include "knotio/native_knot_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/parameters.h"
#include "knot_file_test_support.h"
#include "knotio/knot_bytes.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_saving.h"
#include "workspace/celtic/celtic.h"

// Declared here by hand; the COMM test needs the real commands in place before a file can run any.
void register_all_commands();

namespace {
using NativeKnotFile = KnotFileTest;

struct Encoding {
  const char* word;
  int sformat;
  // Selects the lattice form of the sample link; the two encodings that use it must give back
  // exact coordinates.
  bool lattice;
  // EXPECT_NEAR with a bound of 0 accepts only equal values, so 0 asks for an exact round trip.
  double tolerance;  // largest coordinate error expected
};

// The parameter interface is added to the shared fixture, so the parameterised test has the same
// file and store helpers as the plain ones.
class NativeEncodings : public KnotFileTest, public ::testing::WithParamInterface<Encoding> {};

// Every attribute the file carries comes back; positions within the encoding's precision.
TEST_P(NativeEncodings, RoundTripKeepsTheLink) {
  const Encoding e = GetParam();
  make_sample_link(e.lattice);
  par::str_vm = 1;
  par::itsave = 1;
  par::iteration = 321;
  // Both elements are 0 in the identity matrix that is put back before loading, so finding these
  // values again shows that they came from the file. They are exact binary fractions and can be
  // compared with ==.
  view_matrix[1] = 0.5;
  view_matrix[13] = -2.25;
  const Snapshot before = snapshot();
  ASSERT_EQ(save_with_format("t.k", e.word, 0, kWordText, 2), 1);

  // Name, metadata, fraction, view and clusters are all set to something else, so that nothing
  // left from before the save can pass for a loaded value. The component records are blanked as
  // well, since names, radii and colours are compared below.
  delete_component(0, "all", 1);
  knot_name = "other";
  knot_metadata.clear();
  knot_fraction = KnotFraction{};
  view_matrix = mat_identity();
  for (int c = 0; c < 3; ++c) component_table[static_cast<std::size_t>(c)] = ComponentRecord{};
  cluster_count = 0;
  allocate_cluster_array();
  testing::internal::CaptureStdout();
  ASSERT_EQ(load_knot_file("t.k", "", 1), 1);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Rational knot with fraction 7/3."), std::string::npos);

  // The counts are asserted first because the loops below use them to index the snapshot.
  ASSERT_EQ(component_count, static_cast<int>(before.records.size()));
  ASSERT_EQ(bead_count, static_cast<int>(before.beads.size()));
  for (int i = 0; i < bead_count; ++i) {
    const Vec3 &a = bead_positions[i], &b = before.beads[static_cast<std::size_t>(i)];
    EXPECT_NEAR(a.x, b.x, e.tolerance) << "bead " << i;
    EXPECT_NEAR(a.y, b.y, e.tolerance) << "bead " << i;
    EXPECT_NEAR(a.z, b.z, e.tolerance) << "bead " << i;
  }
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord &r = component_table[static_cast<std::size_t>(c)], &o = before.records[static_cast<std::size_t>(c)];
    EXPECT_EQ(r.first, o.first);
    EXPECT_EQ(r.last, o.last);
    EXPECT_EQ(r.closed, o.closed);
    EXPECT_EQ(record_text(r.name), record_text(o.name));
    // Radius and colours are compared as floats, a few units in the last place apart at most,
    // whatever the encoding of the coordinates.
    EXPECT_FLOAT_EQ(float(r.radius), float(o.radius));
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(float(r.colour[k]), float(o.colour[k]));
  }
  EXPECT_EQ(knot_name, "sample");
  ASSERT_EQ(knot_metadata.pairs().size(), 2u);
  EXPECT_EQ(knot_metadata.pairs()[1].second, "two words");
  EXPECT_EQ(knot_fraction.p, 7);
  EXPECT_EQ(knot_fraction.q, 3);
  EXPECT_EQ(cluster_count, 2);
  EXPECT_EQ(bead_clusters[1], 2);
  EXPECT_EQ(bead_clusters[4], -2);
  EXPECT_EQ(bead_clusters[2], 0);
  EXPECT_EQ(view_matrix[1], 0.5);
  EXPECT_EQ(view_matrix[13], -2.25);
  EXPECT_EQ(par::iteration, 321);
}

// The bound for short is 14/64000, about 0.00022, and char may be off by 0.1. The last argument
// names a test after its word, so words have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Encodings, NativeEncodings,
                         ::testing::Values(Encoding{"LOCD", 14, false, 0.0}, Encoding{"float", 0, false, 2e-6},
                                           Encoding{"short", 1, false, 14.0 / 64000}, Encoding{"char", 2, false, 0.1},
                                           Encoding{"LOCI", 4, true, 0.0}, Encoding{"cube", 21, true, 0.0}),
                         [](const auto& info) { return std::string(info.param.word); });

// The coordinate sections are written and read a block of points at a time: the bytes are the
// one-value routines' (floats rounded alike, -0, subnormals and overflow to infinity among them),
// over several blocks and a part block, and they read back as the one-value routines read them.
TEST(KnotBytes, BlocksOfPointsAreTheOneValueRoutinesBytes) {
  std::vector<Vec3> points;
  // 1e-40 is subnormal as a float, and -3e-310 is subnormal even as a double. 1.0000000596046448
  // lies halfway between 1 and the next float, so it tests rounding, while 3.5e38 and -1e39 are
  // beyond the float range.
  const double odd[] = {0.0, -0.0, 1e-40, -3e-310, 1.0000000596046448, 3.5e38, -1e39, 123456.789, 0.1};
  for (int k = 0; k < 5000; ++k) {
    // The factor 1 + k % 5 and the index k % 9 have no common period below 45, so the odd values
    // meet each factor. The second coordinate spans sizes from about 2^-20 to 2^19.
    const double a = odd[k % 9] * (1 + k % 5), b = std::ldexp(std::sin(k * 0.37), (k % 40) - 20), c = -0.5 * k;
    points.push_back(Vec3{a, b, c});
  }
  for (bool doubles : {false, true}) {
    char *one_data = nullptr, *block_data = nullptr;
    std::size_t one_size = 0, block_size = 0;
    std::FILE* one = open_memstream(&one_data, &one_size);
    std::FILE* block = open_memstream(&block_data, &block_size);
    for (const Vec3& p : points) {
      const double v[3] = {p.x, p.y, p.z};
      ASSERT_TRUE(doubles ? write_3f64_be(one, v) : write_vec3_f32_be(one, p));
    }
    ASSERT_TRUE(doubles ? write_vec3s_f64_be(block, points.data(), points.size())
                        : write_vec3s_f32_be(block, points.data(), points.size()));
    // A memory stream sets its pointer and size for good only when it is flushed or closed, so
    // both are closed before the strings are made. The buffers then belong to the caller and are
    // freed.
    std::fclose(one);
    std::fclose(block);
    const std::string a(one_data, one_size), b(block_data, block_size);
    std::free(one_data);
    std::free(block_data);
    // Three numbers a point, of 8 or 4 bytes.
    ASSERT_EQ(a.size(), points.size() * (doubles ? 24 : 12));
    EXPECT_EQ(a, b) << (doubles ? "doubles" : "floats");
    std::vector<Vec3> read;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(b.data());
    if (doubles)
      decode_vec3s_f64_be(bytes, points.size(), read);
    else
      decode_vec3s_f32_be(bytes, points.size(), read);
    // The stream is opened for reading only, so dropping const from the string's data does not let
    // it be changed.
    std::FILE* in = fmemopen(const_cast<char*>(a.data()), a.size(), "rb");
    for (std::size_t k = 0; k < points.size(); ++k) {
      Vec3 p;
      double v[3];
      ASSERT_TRUE(doubles ? read_3f64_be(in, v) : read_vec3_f32_be(in, &p));
      if (doubles) p = Vec3{v[0], v[1], v[2]};
      // Comparing bytes tells -0 from 0, which == would take as equal.
      ASSERT_EQ(std::memcmp(&p, &read[k], sizeof p), 0) << k << (doubles ? " doubles" : " floats");
    }
    std::fclose(in);
  }
}

TEST_F(NativeKnotFile, DoubleEncodingRewritesTheSameBytes) {
  make_sample_link();
  ASSERT_EQ(save_with_format("a.k", "double", 0, kWordText, 2), 1);
  ASSERT_EQ(load_knot_file("a.k", "", 1), 1);
  ASSERT_EQ(save_with_format("b.k", "double", 0, kWordText, 2), 1);
  // Loading in between must not disturb anything the file holds, or the second save would differ.
  EXPECT_EQ(read_file("a.k"), read_file("b.k"));
}

TEST_F(NativeKnotFile, CompactEncodingsOfDegenerateComponents) {
  // All beads at one point: LOCS writes scale 0 and reads every bead back at the corner.
  add_component({Vec3{2, 3, 4}, Vec3{2, 3, 4}, Vec3{2, 3, 4}}, true);
  ASSERT_EQ(save_with_format("s.k", "short", 0, kWordText, 2), 1);
  ASSERT_EQ(load_knot_file("s.k", "", 1), 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bead_positions[i].y, 3.0);
  // One bead in LOCC: 24 bytes of payload and no differences.
  delete_component(0, "all", 1);
  add_component({Vec3{1.5, -2, 0.25}}, false);
  ASSERT_EQ(save_with_format("c.k", "char", 0, kWordText, 2), 1);
  const std::string bytes = read_file("c.k");
  const std::size_t at = bytes.find("LOCC");
  ASSERT_NE(at, std::string::npos);
  // The 24 bytes are six floats, three scales and three offsets. Further beads would add three
  // bytes of differences each.
  EXPECT_EQ(bytes.substr(at + 4, 4), be32(24));
  ASSERT_EQ(load_knot_file("c.k", "", 1), 1);
  // 1.5 is exact in a float, so the offset alone gives the bead back without error.
  EXPECT_EQ(bead_positions[0].x, 1.5);
}

TEST_F(NativeKnotFile, FractionFormsAndCombiningLoadsShiftClusters) {
  add_component({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}, true);
  // The four-byte form reaches to 32000 either way, not to the limit of a 16-bit number; 32001
  // already takes the eight-byte form.
  knot_fraction = KnotFraction{32000, -32000};
  save_with_format("f4.k", "", 0, kWordText, 1);
  EXPECT_NE(read_file("f4.k").find("FRAC" + be32(4)), std::string::npos);
  knot_fraction = KnotFraction{1, 32001};
  save_with_format("f8.k", "", 0, kWordText, 1);
  EXPECT_NE(read_file("f8.k").find("FRAC" + be32(8)), std::string::npos);

  // Cluster numbers of the file name its own beads: combined after 3 beads they move by 3.
  write_file("g.k", knot_file(section("IDEN", be32(1) + be16(1) + std::string(1, '\x01')) + "comp" + triangle()));
  // The file puts its own bead 1 in cluster 1. With three beads in front that becomes bead 3 + 1 =
  // 4, and bead 1 of the link already there stays in no cluster.
  ASSERT_EQ(load_knot_file("combine", "g.k", 2), 1);
  EXPECT_EQ(bead_count, 6);
  EXPECT_EQ(bead_clusters[4], 1);
  EXPECT_EQ(bead_clusters[1], 0);
}

TEST_F(NativeKnotFile, UnknownSectionsAreSkippedByTheirShape) {
  // Small letters carry no data, a capital followed by other characters carries four bytes, and
  // capitals carry a length and a payload. A tag that starts with a digit is passed over with no
  // data, here in the middle of a component.
  const std::string sections = "xtra" + std::string("Zq12") + be32(77) + section("ZZZZ", std::string(1000, 'x')) +
                               "comp" + "7abc" + triangle();
  write_file("u.k", knot_file(sections));
  ASSERT_EQ(load_knot_file("u.k", "", 1), 1);
  EXPECT_EQ(bead_count, 3);
  // Exactly 1000000 bytes is still skipped.
  write_file("m.k", knot_file("comp" + triangle() + section("QQQQ", std::string(1000000, '\0'))));
  EXPECT_EQ(load_knot_file("m.k", "", 1), 1);
}

// A feature registered a second time (as a test process may register everything again) still
// writes its section once, and its install hook runs once.
bool extra_section_on = false;
int extra_installs = 0;
// The writer stays registered after its test, so the flag keeps the section out of files that
// other tests save. Writing nothing counts as success. The eight bytes are the tag and a length of
// zero, which this loader skips without complaint.
int write_extra_section(std::FILE* out, int) {
  return !extra_section_on || std::fwrite("XTRA\0\0\0\0", 1, 8, out) == 8;
}
void count_extra_install(bool) { ++extra_installs; }

TEST_F(NativeKnotFile, ASectionWriterOrInstallHookAddedTwiceActsOnce) {
  for (int k = 0; k < 2; ++k) {
    add_knot_section_writer(KnotSectionPlace::AfterComponents, 30, write_extra_section);
    add_knot_install_hook(count_extra_install);
  }
  add_component({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}}, true);
  extra_section_on = true;
  ASSERT_EQ(save_with_format("x.k", "", 0, kWordText, 1), 1);
  extra_section_on = false;
  const std::string bytes = read_file("x.k");
  const std::size_t at = bytes.find("XTRA");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(bytes.find("XTRA", at + 1), std::string::npos);
  // The hook may have run for loads in between, so the count starts again right before the load
  // that is measured.
  extra_installs = 0;
  ASSERT_EQ(load_knot_file("x.k", "", 1), 1);
  EXPECT_EQ(extra_installs, 1);
}

// A COMM line runs once the link is in place, in secure mode: files may not be written.
TEST_F(NativeKnotFile, CommandSectionRunsSecurely) {
  // The commands are registered once in the process, even if this test is repeated.
  static bool registered = false;
  if (!registered) register_all_commands();
  registered = true;
  const std::string comm = "dstep = 3; save evil.txt; record x";
  write_file("c.k", knot_file("comp" + triangle() + section("COMM", comm)));
  testing::internal::CaptureStdout();
  ASSERT_EQ(load_knot_file("c.k", "", 1), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("secure mode"), std::string::npos) << out;
  // The assignment took effect while the save on the same line was refused, so the secure mode
  // blocks file writing and not the whole line.
  EXPECT_EQ(par::dstep, 3);
  EXPECT_FALSE(std::filesystem::exists("evil.txt"));
  // The depth must be back at zero after the load, or commands given later would still count as
  // untrusted.
  EXPECT_EQ(untrusted_command_depth, 0);
  // A file that loads itself from its command line stops.
  write_file("self.k", knot_file("comp" + triangle() + section("COMM", "load combine self.k")));
  testing::internal::CaptureStdout();
  // The outer load still succeeds: its link was in place before the command line ran, and only the
  // nested loading is stopped.
  ASSERT_EQ(load_knot_file("self.k", "", 1), 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("too deeply"), std::string::npos);
  // 11 characters and 169 blanks make exactly 180, the longest line accepted; the table of
  // malformed files holds the refusal of 181.
  const std::string line180 = "par dstep 3" + std::string(169, ' ');
  write_file("180.k", knot_file("comp" + triangle() + section("COMM", line180)));
  EXPECT_EQ(load_knot_file("180.k", "", 1), 1);
}

struct Malformed {
  const char* label;
  std::string bytes;
  // Text looked for in the output. A leading ! is not part of it and is cut off before the search.
  const char* complaint;
};

// Each bad file gets its complaint and leaves the link exactly as it was.
TEST_F(NativeKnotFile, MalformedFilesLeaveTheLinkAlone) {
  const std::string ok = "comp" + triangle();
  // Cases built on header() lack the end tag that knot_file adds. In the count case 1200 bytes
  // announce 100 points and 24 bytes are there. A FRAC section may have 4 or 8 bytes, so 6 is
  // refused. The triangle has beads 0 to 2, so a cluster entry for bead 3 is one too far. The
  // unknown section of 1000001 bytes is one over the length that is still skipped.
  const std::vector<Malformed> cases = {
      {"short header", "Skeinora 1.", "!error reading file header"},
      {"no end tag", header() + ok, "!end of data before end of file"},
      {"bad tag", knot_file("co-p" + ok), "!found non-alphanumeric character in section name!"},
      {"absurd length", knot_file("comp" + std::string("LOCD") + be32(0xfffffff0u)), "runs past the end of the file"},
      {"count past the end", knot_file("comp" + std::string("LOCF") + be32(1200) + std::string(24, '\0')),
       "runs past the end of the file"},
      {"truncated payload", header() + "comp" + triangle().substr(0, 20), "runs past the end"},
      {"unknown length", knot_file(ok + "QQQQ" + be32(1000001)), "anomolous length of 1000001 bytes"},
      {"colour size", knot_file("comp" + section("COLR", std::string(8, '\0')) + triangle()), "!COLR section wrong size"},
      {"fraction size", knot_file(section("FRAC", std::string(6, '\0')) + ok), "!unknown size of 6 for FRAC chunk"},
      {"cluster count", knot_file(section("IDEN", be32(1000001)) + ok), "!absurd value of 1000001"},
      {"cluster bead", knot_file(section("IDEN", be32(1) + be16(3) + "\x01") + ok), "offset (3) greater than maximum allowed (2)"},
      {"command length", knot_file(ok + section("COMM", std::string(181, 'x'))), "!Command line too long in COMM section."},
      {"twist first", knot_file("Twst" + f32(1) + ok), "handle_Twst_section ()"},
      {"coordinates first", knot_file(triangle() + "comp"), "before the first component"},
      {"null component", knot_file(ok + "comp"), "!null component found (no beads)"},
      {"short LOCS", knot_file("comp" + section("LOCS", std::string(10, '\0'))), "is too short"},
      {"view cut", header() + "VIEW" + be32(128) + std::string(40, '\0'), "!Read error."},
      {"bad cube", knot_file("comp" + section("CUBE", be32(4) + std::string(12, '\0') + "\xff\xff")), "!bad CUBE section"},
  };
  // The link to be kept has four beads, unlike the triangle in the files, so a partial install
  // would show in the counts.
  add_component({Vec3{5, 5, 5}, Vec3{6, 5, 5}, Vec3{6, 6, 5}, Vec3{5, 6, 5}}, true, "kept");
  knot_name = "current";
  const Snapshot before = snapshot();
  for (const Malformed& m : cases) {
    write_file("bad.k", m.bytes);
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_knot_file("bad.k", "", 1), 0) << m.label;
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string wanted = m.complaint[0] == '!' ? m.complaint + 1 : m.complaint;
    EXPECT_NE(out.find(wanted), std::string::npos) << m.label << ": " << out;
    // Compared after each file rather than once at the end, so the failure is reported next to the
    // file that caused it.
    expect_same_link(before);
    EXPECT_EQ(record_text(component_table[0].name), "kept") << m.label;
  }
}

// A coordinate the store cannot take (NaN, an infinity, or beyond 1e150) in any encoding and
// any place refuses the whole file: the link stays as it was.
TEST_F(NativeKnotFile, CoordinatesThatAreNoFiniteNumbersRefuseTheFile) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  auto f64 = [](double v) {
    std::uint64_t u;
    std::memcpy(&u, &v, 8);
    // The double is written as two big-endian words, the high one first.
    return be32(static_cast<std::uint32_t>(u >> 32)) + be32(static_cast<std::uint32_t>(u));
  };
  // Three beads with value v as coordinate `axis` of bead 1, in each encoding.
  auto locf = [](double v, int axis) {
    std::string out;
    for (int b = 0; b < 3; ++b)
      for (int a = 0; a < 3; ++a) out += f32(b == 1 && a == axis ? static_cast<float>(v) : float(b + a));
    return section("LOCF", out);
  };
  auto locd = [&](double v, int axis) {
    std::string out;
    for (int b = 0; b < 3; ++b)
      for (int a = 0; a < 3; ++a) out += f64(b == 1 && a == axis ? v : double(b + a));
    return section("LOCD", out);
  };
  // The short and char encodings hold their reals in the scale and the offset.
  auto locs = [](double v, int axis) {
    // Axis 0 is the scale and 1 to 3 are the origin, which is why the caller counts to 4 for this
    // encoding.
    std::string out = f32(axis == 0 ? static_cast<float>(v) : 0.01f);
    for (int a = 0; a < 3; ++a) out += f32(axis == a + 1 ? static_cast<float>(v) : 0.0f);
    for (int b = 0; b < 3; ++b) out += be16(0) + be16(static_cast<std::uint16_t>(b)) + be16(1);
    return section("LOCS", out);
  };
  auto locc = [](double v, int axis) {
    std::string out;
    // Axes 0 to 2 are the scales and 3 to 5 the offsets of the first bead, so the caller counts to
    // 6.
    for (int a = 0; a < 3; ++a) out += f32(axis == a ? static_cast<float>(v) : 0.1f);
    for (int a = 0; a < 3; ++a) out += f32(axis == a + 3 ? static_cast<float>(v) : 0.0f);
    // Two beads follow the first, with three difference bytes each.
    out += std::string("\x01\x00\x00\x00\x01\x00", 6);
    return section("LOCC", out);
  };
  add_component({Vec3{5, 5, 5}, Vec3{6, 5, 5}, Vec3{6, 6, 5}, Vec3{5, 6, 5}}, true, "kept");
  const Snapshot before = snapshot();
  int refused = 0;
  // 1e300 is finite as a double and is refused by the 1e150 limit; in the float encodings it has
  // already become infinite.
  for (double v : {nan, inf, -inf, 1e300}) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int axis = 0; axis < 3; ++axis) {
      files.push_back({"LOCF", locf(v, axis)});
      files.push_back({"LOCD", locd(v, axis)});
    }
    for (int axis = 0; axis < 4; ++axis) files.push_back({"LOCS", locs(v, axis)});
    for (int axis = 0; axis < 6; ++axis) files.push_back({"LOCC", locc(v, axis)});
    for (const auto& [encoding, payload] : files) {
      write_file("bad.k", knot_file("comp" + payload));
      testing::internal::CaptureStdout();
      EXPECT_EQ(load_knot_file("bad.k", "", 1), 0) << encoding << " " << v;
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_NE(out.find("bad coordinate"), std::string::npos) << encoding << " " << v << ": " << out;
      expect_same_link(before);
      ++refused;
    }
  }
  // Each value makes 3 LOCF, 3 LOCD, 4 LOCS and 6 LOCC files, 16 in all. The count shows that the
  // loops really ran.
  EXPECT_EQ(refused, 4 * 16);
  // The same payloads with ordinary values load.
  write_file("good.k", knot_file("comp" + locd(7.5, 1)));
  // Shows that the payload builder itself is sound, so the refusals above come from the values and
  // not from the framing.
  EXPECT_EQ(load_knot_file("good.k", "", 1), 1);
  EXPECT_EQ(bead_positions[1].y, 7.5);
}

// What is not a regular file is refused before it is opened, and one too large is not read.
TEST_F(NativeKnotFile, OnlyRegularFilesAreRead) {
  add_component({Vec3{5, 5, 5}, Vec3{6, 5, 5}, Vec3{6, 6, 5}, Vec3{5, 6, 5}}, true, "kept");
  const Snapshot before = snapshot();
  // Opening a pipe that nobody writes to would block, and /dev/zero never ends, so the check has
  // to come before the open.
  ASSERT_EQ(::mkfifo("pipe.k", 0600), 0);
  std::filesystem::create_directory("folder.k");
  const std::pair<const char*, const char*> cases[] = {
      {"/dev/zero", "`/dev/zero' is not a regular file"},
      {"pipe.k", "`pipe.k' is not a regular file"},
      {"folder.k", "`folder.k' is a folder, not a file"},
  };
  for (const auto& [name, complaint] : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(load_knot_file(name, "", 1), 0) << name;
    // A command file is opened the same way.
    execute_command_line(std::string("<") + name);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::size_t first = out.find(complaint);
    EXPECT_NE(first, std::string::npos) << out;
    // The complaint has to appear twice, once from the load and once from running the same name as
    // a command file.
    EXPECT_NE(out.find(complaint, first + 1), std::string::npos) << out;
    expect_same_link(before);
  }
}

// Every prefix of a valid file fails cleanly and changes nothing.
TEST_F(NativeKnotFile, EveryTruncationIsRefused) {
  make_sample_link();
  ASSERT_EQ(save_with_format("full.k", "", 0, kWordText, 1), 1);
  const std::string full = read_file("full.k");
  const Snapshot before = snapshot();
  par::silent = 1;
  // The four line feeds after the end tag are not needed.
  for (std::size_t n = 0; n + 4 < full.size(); ++n) {
    // The longest cut lacks the line feeds and the last letter of the end tag. One byte more would
    // complete the tag and the file would load.
    write_file("cut.k", full.substr(0, n));
    EXPECT_EQ(load_knot_file("cut.k", "", 1), 0) << n;
  }
  par::silent = 0;
  expect_same_link(before);
}

// Deterministic mutation fuzzing of the reader: thousands of corrupted versions of valid
// files, each read (and installed when it read) without a crash or a broken store.
TEST_F(NativeKnotFile, MutatedFilesNeverBreakTheReader) {
  std::vector<std::string> seeds;
  make_sample_link();
  par::str_vm = 1;
  par::itsave = 1;
  for (const char* word : {"LOCD", "float", "short", "char"}) {
    // With the two flags set above, the view and the iteration number are saved too, so the
    // mutations can reach those sections as well.
    save_with_format("seed.k", word, 0, kWordText, 2);
    seeds.push_back(read_file("seed.k"));
  }
  seeds.push_back(knot_file("comp" + section("CUBE", be32(4) + be32(0) + be32(0) + be32(0) + "\x88\xfe") +
                            section("COMM", "par dstep 2") + section("THOL", std::string(16, '\x01'))));
  // The designer's grid in its row-and-column and its free-cell layouts.
  seeds.push_back(knot_file("comp" + locf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                            section("CELT", "grid" + be32(2) + be32(4) + std::string("\x01\x10\xff\0\0\0\0\x80", 8))));
  {
    std::string mesh = "Mesh" + be32(2);
    for (int c = 0; c < 2; ++c) {
      // Corner 1 of each cell names the other cell as its neighbour, 1 - c, and the other corners
      // hold 0xffffffff, which is no cell. Edits to these words test the range check on
      // neighbours.
      for (int k = 0; k < 4; ++k) mesh += f32(float(k + c)) + f32(float(k)) + f32(0) + be32(k == 1 ? 1 - c : 0xffffffffu);
      mesh += std::string("\3\3\3\3\x11", 5);
    }
    seeds.push_back(knot_file("comp" + locf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + section("CELT", mesh)));
  }
  // A float payload read under the short encoding's tag, holding a NaN: once a crash.
  std::string floats;
  // Under the LOCS tag the first float is the scale, so the NaN would spread to the beads.
  for (float v : {std::nanf(""), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) floats += f32(v);
  seeds.push_back(knot_file("comp" + section("LOCS", floats)));
  // A fixed start gives the same sequence in each run of the same build, so a round named in a
  // failure can be repeated. It must not be zero, since shifts and exclusive ors would then yield
  // zero for ever.
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Values at the edges of length and count checks: zero, the largest signed number, the sign bit
  // alone, all ones, the longest section still skipped, and the sizes of one point in floats and
  // doubles. The list has nine entries, and the modulus that picks from it has to match.
  const std::uint32_t words[] = {0, 1, 3, 0x7fffffffu, 0x80000000u, 0xffffffffu, 1000000, 12, 24};
  par::silent = 1;
  int installed = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string bytes = seeds[next() % seeds.size()];
    const int edits = 1 + static_cast<int>(next() % 4);
    // An edit may cut the file down to nothing, and the position is taken modulo the size, so the
    // loop stops at an empty string.
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const std::size_t at = next() % bytes.size();
      switch (next() % 5) {
        case 0: bytes[at] = static_cast<char>(next()); break;
        case 1: bytes.resize(at); break;
        // Near the end fewer than four bytes are left to replace; the word is still written whole
        // and the file grows.
        case 2: bytes.replace(at, std::min<std::size_t>(4, bytes.size() - at), be32(words[next() % 9])); break;
        case 3: bytes.insert(at, bytes.substr(next() % bytes.size(), 1 + next() % 32)); break;
        default: bytes.erase(at, 1 + next() % 8); break;
      }
    }
    LoadedKnot knot;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // A file whose opening bytes were hit is passed over, since it would not be taken for a native
    // file.
    if (!has_native_knot_magic(data, bytes.size())) continue;
    // What the reader accepts and has no empty component must also install; a refusal at that
    // point fails the test.
    if (read_native_knot_file(data, bytes.size(), 0, knot) && !find_null_component(knot)) {
      ASSERT_TRUE(install_loaded_knot(knot, false));
      ++installed;
      for (int i = 0; i < bead_count; ++i) ASSERT_TRUE(is_storable_point(bead_positions[i])) << round;
      if (component_count > 0) {
        // The components have to cover the beads to the very last one. With no component there is
        // no record to look at.
        ASSERT_EQ(component_table[static_cast<std::size_t>(component_count - 1)].last, bead_count - 1);
      }
      // A signed count, so that a negative neighbour also passes the comparison below instead of
      // turning into a huge number.
      const int cells = static_cast<int>(celtic_cells.size());
      for (const CelticCell& c : celtic_cells)
        for (int k = 0; k < 4; ++k) {
          ASSERT_LT(c.neighbour[k], cells) << round;
          ASSERT_GE(c.iden[k], 0) << round;
          ASSERT_LE(c.iden[k], 3) << round;
        }
      if (!celtic_cells.empty()) {
        // Walks the installed cells once, so that a bad link the checks above did not catch would
        // show as a crash.
        trace_celtic_knot(nullptr, nullptr);
      }
    }
  }
  par::silent = 0;
  // If the mutations had made each file unreadable, the checks on the store would never have run
  // and the test would pass for nothing.
  EXPECT_GT(installed, 0);
}
}  // namespace
