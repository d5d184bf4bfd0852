/*
 * Pins the byte layout of the CUBE polygon record by writing polygons, comparing bytes and reading
 * them back. A record holds a tag, a length, a point count, a start point and one three-bit code
 * per step, packed low bit first and filled up with ones. A reader keeps its place in the buffer,
 * so records can follow one another. The refusal cases mostly spoil one good record in a single
 * place.
 */
#include "lattice/cube_record.h"

#include <gtest/gtest.h>

#include "lattice/bfacf_methods.h"
#include "lattice_test_support.h"

namespace {
using lattice_test::knot_of;
using lattice_test::points_of;
using CubeRecord = lattice_test::LatticeTest;

// Starts from an empty buffer, so byte offsets in the tests count from the tag. The check is
// non-fatal: after a failed write the partial bytes are still returned.
std::vector<uint8_t> record_of(const std::vector<LatticeIVec3>& pts) {
  std::vector<uint8_t> out;
  EXPECT_TRUE(write_cube_points(out, pts));
  return out;
}

TEST_F(CubeRecord, TheUnitSquareHasItsKnownBytes) {
  // The length 18 counts what follows it: 4 bytes of point count, 12 of start and 2 of codes. N,
  // E, S, W have codes 0, 1, 3, 2, so the low-bit-first stream is 000 100 110 010 and four padding
  // ones, which packs to 0xC8, 0xF4.
  const std::vector<uint8_t> expected = {'C', 'U', 'B', 'E', 0, 0, 0, 18, 0, 0, 0, 4, 0, 0, 0, 0,
                                         0,   0,   0,   0,   0, 0, 0, 0,  0xC8, 0xF4};
  EXPECT_EQ(record_of(points_of("NESW")), expected);
  CubeReader in(expected);
  std::vector<LatticeIVec3> pts;
  EXPECT_EQ(read_cube_points(in, pts, 100), kCubeReadOk);
  EXPECT_EQ(pts, points_of("NESW"));
  EXPECT_EQ(in.remaining(), 0u);
}

TEST_F(CubeRecord, RoundTripsPolygonsOfEveryPaddingAndNegativeStarts) {
  // 4, 6, 8 (no padding: 24 bits), 10 and 88 steps.
  for (const char* w : {"NESW", "NNESSW", "NNEESSWW", "NNEEUSSWWD",
                        "EDEENDENENUNNUUNWUWWWSWDWSDSWSDSWSDSSESUESEUEUNEUNENNDNWNDNWNDNWDWNWWWUWSUUSSUSESEDSEEDE"}) {
    const auto pts = points_of(w, {-70000, 5, -3});
    const auto bytes = record_of(pts);
    const std::size_t n = pts.size();
    EXPECT_EQ(bytes.size(), 24 + (3 * n + 7) / 8) << w;
    // Byte 7 is the low byte of the length, enough here because the longest case gives 16 + 33 =
    // 49.
    EXPECT_EQ(bytes[7], 16 + (3 * n + 7) / 8) << w;
    // Three bits per step end on a byte boundary just when n is a multiple of 8. The last code
    // then fills the top three bits, and no step has code 7, so 0xFF could only be surplus
    // padding.
    if (n % 8 == 0) {
      EXPECT_NE(bytes.back(), 0xFF) << w;  // the last code fills the last byte
    }
    CubeReader in(bytes);
    std::vector<LatticeIVec3> back;
    ASSERT_EQ(read_cube_points(in, back, 1000), kCubeReadOk) << w;
    EXPECT_EQ(back, pts) << w;
  }
}

TEST_F(CubeRecord, RecordsFollowOneAnotherAndComeFromTheEngine) {
  auto k = make_lattice_knot({points_of("NNEESSWW", {2, 2, 2}), points_of("NESW", {-5, 0, 1})});
  ASSERT_TRUE(k);
  for (auto& c : k->component_records) set_component_fugacity(c.get(), 0.25);
  for (int i = 0; i < 5000; ++i) bfacf_step(k.get());
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(write_cube_bfacf_knot(bytes, k.get()));
  CubeReader in(bytes);
  std::vector<LatticeIVec3> all, one;
  // The second read must replace the contents of one, not add to them, or the first polygon would
  // appear twice in the comparison below.
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(read_cube_points(in, one, 100000), kCubeReadOk);
    all.insert(all.end(), one.begin(), one.end());
  }
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(all, lattice_point_list(k.get()));
  std::vector<uint8_t> nothing;
  EXPECT_TRUE(write_cube_bfacf_knot(nothing, nullptr));
  EXPECT_TRUE(nothing.empty());
}

TEST_F(CubeRecord, RefusesBadRecords) {
  std::vector<LatticeIVec3> pts;
  testing::internal::CaptureStderr();
  // A step of length 2 cannot be written; the incomplete record stays in the buffer.
  std::vector<uint8_t> out;
  EXPECT_FALSE(write_cube_points(out, {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}));
  EXPECT_EQ(out.size(), 24u);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad increment (40) (2 0 0)\n");

  const auto good = record_of(points_of("NESW"));
  auto spoiled = good;
  spoiled.back() &= 0x7F;  // a 0 in the padding
  testing::internal::CaptureStderr();
  CubeReader a(spoiled);
  EXPECT_EQ(read_cube_points(a, pts, 100), kCubeReadFailed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad bit seen!\n");
  EXPECT_TRUE(pts.empty());

  spoiled = good;
  spoiled[24] = 0xCF;  // first code 7
  CubeReader b(spoiled);
  EXPECT_EQ(read_cube_points(b, pts, 100), kCubeReadFailed);

  spoiled = good;
  spoiled[0] = 'X';
  testing::internal::CaptureStderr();
  CubeReader c(spoiled);
  EXPECT_EQ(read_cube_points(c, pts, 100), kCubeReadFailed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "bad tag >XUBE<\n");

  CubeReader d(good);
  EXPECT_EQ(read_cube_points(d, pts, 3), kCubeTooManyPoints);

  spoiled = good;
  spoiled[11] = 0;  // a count of 0
  CubeReader e(spoiled);
  EXPECT_EQ(read_cube_points(e, pts, 100), kCubeReadFailed);

  spoiled = good;
  // The count becomes 0x7F000004, still under the limit passed, so the read has to fail on the
  // absent codes and not on the limit.
  spoiled[8] = 0x7F;  // a huge count with no codes behind it
  CubeReader f(spoiled);
  EXPECT_EQ(read_cube_points(f, pts, 2147483647), kCubeReadFailed);

  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    CubeReader g(good.data(), cut);
    EXPECT_EQ(read_cube_points(g, pts, 100), kCubeReadFailed) << cut;
  }

  // The body reader starts after the tag, as the native file's section reader hands it over.
  CubeReader h(good.data() + 4, good.size() - 4);
  EXPECT_EQ(read_cube_body(h, pts, 100), kCubeReadOk);
  EXPECT_EQ(pts.size(), 4u);
}

TEST_F(CubeRecord, BitStreamPacksFromTheLowBitUp) {
  std::vector<uint8_t> out;
  CubeBitWriter w{out};
  write_direction_code(w, 5);
  write_direction_code(w, 3);
  write_direction_code(w, 6);  // spans two bytes
  // Nine bits are written, but a byte is stored only once full; the ninth waits in the writer
  // until the flush.
  EXPECT_EQ(out.size(), 1u);
  flush_cube_bits(w);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], 0x9D);  // 101 110 01: bits 0..7 = 1,0,1,1,1,0,0,1
  EXPECT_EQ(out[1], 0xFF);  // the last bit of the 6, then padding ones
  EXPECT_FALSE(write_lattice_step(w, {1, 1, 0}));
  CubeReader r(out);
  EXPECT_EQ(read_direction_code(r), 5);
  LatticeIVec3 s;
  EXPECT_TRUE(read_lattice_step(r, &s));
  EXPECT_EQ(s, kLatticeSteps[kSouth]);
  EXPECT_FALSE(read_lattice_step(r, &s));
  std::vector<uint8_t> v;
  write_ivector_be(v, {-1, 2, 0x01020304});
  CubeReader rv(v);
  EXPECT_EQ(read_ivector_be(rv), (LatticeIVec3{-1, 2, 0x01020304}));
  EXPECT_EQ(v[8], 1);
}

}  // namespace
