/*
 * Checks the vector library from plain arithmetic up to routines that use shared state. Most tests
 * call functions with literal vectors and compare the output, often reusing one output variable so
 * that a refused call can be seen to leave the earlier value in place. The bead test fills the
 * global knot store, and the random tests reseed the generator to replay the same draws. The
 * printing tests call initialize_parameters before they capture stdout.
 */
#include "core/vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/random_numbers.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// EXPECT_NEAR accepts a difference equal to the tolerance, so passing 0.0 asks for exact equality.
// A failure is reported at these lines, not at the caller's.
void expect_vec(const Vec3& v, double x, double y, double z, double tolerance = 1e-12) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST(Vectors, ZeroLengthsLeaveOutputsAlone) {
  Vec3 out{7, 8, 9};
  normalize_vector(out, Vec3{});
  expect_vec(out, 7, 8, 9);
  normalize_vector(out, Vec3{0, 3, 4});
  expect_vec(out, 0, 0.6, 0.8);
  // Collinear corners give a zero normal that is written out, unlike normalize_vector, which
  // leaves its output alone for a zero input.
  compute_triangle_normal(out, Vec3{1, 1, 1}, Vec3{2, 2, 2}, Vec3{3, 3, 3});
  expect_vec(out, 0, 0, 0);
  compute_triangle_normal(out, Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 5, 0});
  expect_vec(out, 0, 0, 1);
  point_toward(out, Vec3{1, 2, 3}, Vec3{1, 2, 3}, 5.0);
  expect_vec(out, 1, 2, 3);
  point_toward(out, Vec3{1, 0, 0}, Vec3{1, 10, 0}, 2.0);
  expect_vec(out, 1, 2, 0);
}

TEST(Vectors, OutputsMayBeInputs) {
  Vec3 a{1, 2, 3};
  // All three components must be computed before any is stored: y is 3 * 0 - 1 * 1 = -1, but with
  // x already overwritten by 2 it would become -2.
  compute_cross_product(a, a, Vec3{0, 0, 1});
  expect_vec(a, 2, -1, 0);
  Vec3 box_max{0, 0, 0};
  max_vector(box_max, box_max, Vec3{-1, 4, 2});
  expect_vec(box_max, 0, 4, 2);
  Frame3 f;
  f.w = Vec3{0, 0, 2};
  make_frame_from_direction(f.w, f.v, f.w);  // u written over w: w was read first
  expect_vec(f.w, 0, 1, 0);
  // The second output is the direction crossed with the first, (0, 0, 2) x (0, 1, 0), and keeps
  // the length 2 of the direction.
  expect_vec(f.v, -2, 0, 0);
  Vec3 c{1, 1, 1};
  combine_frame(c, c, kAxisY, kAxisZ, kAxisX);
  expect_vec(c, 1, 1, 1);
}

TEST(Vectors, PerpendicularsChooseTheirAxis) {
  Vec3 out;
  // The result is the direction crossed with X or Z: (0, 0, 1) x X = (0, 1, 0), and (1, 0, 0) x Z
  // = (0, -1, 0).
  expect_vec(make_perpendicular(out, Vec3{0, 0, 1}), 0, 1, 0);
  expect_vec(make_perpendicular(out, Vec3{1, 0, 0}), 0, -1, 0);
  expect_vec(make_perpendicular(out, Vec3{1, 0, 1}), 0, -1, 0);  // z^2 = x^2 + y^2 uses Z
  expect_vec(make_perpendicular_near_z(out, Vec3{1, 0, 1}), 0, -1, 0);
  // This variant changes to X only when the direction is almost along Z. At 0.01 off it has
  // switched; at 0.1 it still crosses with Z, and the result has length 0.1 because it is not
  // normalised.
  expect_vec(make_perpendicular_near_z(out, Vec3{0.01, 0, 1}), 0, 1, 0);
  expect_vec(make_perpendicular_near_z(out, Vec3{0.1, 0, 1}), 0, -0.1, 0);

  Frame3 f;
  f.w = Vec3{0.3, -0.4, 0.866};
  normalize_vector(f.w, f.w);
  complete_frame(f);
  EXPECT_TRUE(is_orthonormal_triad(f.u, f.v, f.w));
  complete_frame_plain(f);
  EXPECT_TRUE(is_orthonormal_triad(f.u, f.v, f.w));
  const Vec3 v_before = f.v;
  rotate_frame(f, kPi / 2);
  expect_vec(f.u, v_before.x, v_before.y, v_before.z, 1e-12);
  EXPECT_TRUE(is_orthonormal_triad(f.u, f.v, f.w));
  EXPECT_FALSE(is_orthonormal_triad(Vec3{2, 0, 0}, kAxisY, kAxisZ));

  Vec3 u{5, 5, 5}, v;
  make_frame_from_direction(u, v, Vec3{});
  expect_vec(u, 5, 5, 5);  // a zero direction has no perpendicular

  expect_vec(make_perpendicular_at_angle(out, kAxisX, kAxisY, 0.0), 0, 1, 0);
  // The angle turns from y towards -z, which is clockwise seen from the tip of x.
  expect_vec(make_perpendicular_at_angle(out, kAxisX, kAxisY, kPi / 2), 0, 0, -1);
}

TEST(Vectors, ToleranceTestsAtTheirEdges) {
  EXPECT_TRUE(is_parallel(Vec3{}, Vec3{1, 2, 3}));
  EXPECT_TRUE(are_vectors_parallel(Vec3{1, 2, 3}, Vec3{-2, -4, -6}));
  EXPECT_FALSE(is_parallel(kAxisX, kAxisY));
  // The tolerance of 1e-5 is inclusive, so 1.1e-5 already fails; are_vectors_equal has no
  // tolerance, and even 1e-300 makes a difference there.
  EXPECT_TRUE(are_vectors_close(Vec3{0, 0, 0}, Vec3{1e-5, 0, 0}));
  EXPECT_FALSE(are_vectors_close(Vec3{0, 0, 0}, Vec3{0, 0, 1.1e-5}));
  EXPECT_FALSE(are_vectors_equal(Vec3{0, 0, 0}, Vec3{0, 0, 1e-300}));
  EXPECT_TRUE(is_near_zero_vector(Vec3{1e-5, -1e-5, 0}));
  EXPECT_FALSE(is_near_zero_vector(Vec3{0, -2e-5, 0}));
  EXPECT_TRUE(is_unit_vector(Vec3{0, 1.000009, 0}));
  EXPECT_FALSE(is_unit_vector(Vec3{0, 0.99998, 0}));
  const Vec3 lo{0, 0, 0}, hi{1, 1, 1};
  EXPECT_TRUE(do_boxes_overlap(lo, hi, Vec3{1, 0, 0}, Vec3{2, 1, 1}));  // touching
  EXPECT_FALSE(do_boxes_overlap(lo, hi, Vec3{1 + 2e-5, 0, 0}, Vec3{2, 1, 1}));
  EXPECT_FALSE(do_boxes_overlap(Vec3{0, 0, -3}, Vec3{1, 1, -2}, lo, hi));
  EXPECT_TRUE(is_behind_plane(Vec3{0, 0, -1}, Vec3{}, kAxisZ));
  EXPECT_TRUE(is_above_plane(Vec3{0, 0, 2}, 0, 0, 1, -1));
  // The fourth number is added to the dot product: 1 - 1 = 0 lies on the plane and does not count
  // as above.
  EXPECT_FALSE(is_above_plane(Vec3{0, 0, 1}, Vec4{0, 0, 1, -1}));
}

TEST(Vectors, IntegerVectorsRoundHalvesAwayFromZero) {
  IVec3 out;
  average_ivectors(out, IVec3{1, 0, 0}, IVec3{});
  EXPECT_TRUE(are_ivectors_equal(out, IVec3{1, 0, 0}));
  average_ivectors(out, IVec3{-1, 0, 0}, IVec3{});
  EXPECT_TRUE(are_ivectors_equal(out, IVec3{-1, 0, 0}));
  average_ivectors(out, IVec3{2147483647, 0, 0}, IVec3{2147483647, 0, 0});
  EXPECT_EQ(out.x, 2147483647) << "no overflow in the sum";
  round_to_ivector(out, Vec3{2.5, -2.5, -0.4});
  EXPECT_TRUE(are_ivectors_equal(out, IVec3{3, -3, 0}));
  scale_ivector_rounded(out, IVec3{1, 3, -5}, 0.5);
  EXPECT_TRUE(are_ivectors_equal(out, IVec3{1, 2, -3}));
  Vec3 mid;
  expect_vec(average_ivectors_to_vector(mid, IVec3{1, 0, 0}, IVec3{}), 0.5, 0, 0);
  expect_vec(subtract_ivector_from_vector(mid, Vec3{1.5, 0, 0}, IVec3{1, 1, 1}), 0.5, -1, -1);
  EXPECT_TRUE(is_zero_ivector(subtract_ivector(out, IVec3{4, 5, 6}, IVec3{4, 5, 6})));
}

TEST(Vectors, CoordinateConversions) {
  double r = 9, theta = 9, phi = 9;
  cartesian_to_spherical(Vec3{}, r, theta, phi);
  EXPECT_EQ(r, 0.0);
  EXPECT_EQ(theta, 0.0);
  EXPECT_EQ(phi, 0.0);
  Vec3 p;
  convert_spherical_to_cartesian(p, 2.0, 1.1, -0.7);
  cartesian_to_spherical(p, r, theta, phi);
  EXPECT_NEAR(r, 2.0, 1e-12);
  EXPECT_NEAR(theta, 1.1, 1e-12);
  // A negative phi comes back negative, not shifted by a full turn into 0 to 2 pi.
  EXPECT_NEAR(phi, -0.7, 1e-12);
  double z;
  cylindrical_to_cartesian(p, 3.0, kPi / 2, -1.0);
  expect_vec(p, 0, 3, -1);
  cartesian_to_cylindrical(p, r, theta, z);
  EXPECT_NEAR(r, 3.0, 1e-12);
  EXPECT_NEAR(theta, kPi / 2, 1e-12);
  EXPECT_EQ(z, -1.0);
  Vec3 v{1, 2, 3};
  expect_vec(rotate_vector_components(v, 1), 2, 3, 1);
  expect_vec(rotate_vector_components(v, -1), 1, 2, 3);
  double xy[2] = {1, 0};
  rotate_vector_2d(xy, xy, kPi / 2);
  EXPECT_NEAR(xy[0], 0.0, 1e-15);
  EXPECT_NEAR(xy[1], 1.0, 1e-15);
}

TEST(Vectors, EulerAnglesAndTransforms) {
  const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  double rx, ry, rz;
  compute_euler_angles(rx, ry, rz, identity);
  EXPECT_EQ(rx, 0.0);
  EXPECT_EQ(rz, 0.0);
  EXPECT_EQ(ry, 0.0);
  EXPECT_TRUE(std::signbit(ry)) << "-0 about y";
  // Entry 2 of -1 puts the turn about y at 90 degrees, where the x and z turns share one axis; the
  // split is settled by setting rz to 0.
  double gimbal[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  compute_euler_angles(rx, ry, rz, gimbal);
  EXPECT_NEAR(ry, 90.0, 1e-12);
  EXPECT_EQ(rz, 0.0);
  gimbal[2] = -1.0000000001;  // rounding past 1 is still the gimbal case, not NaN
  compute_euler_angles(rx, ry, rz, gimbal);
  EXPECT_NEAR(ry, 90.0, 1e-12);
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  // Columns are stored one after another, so entries 12 to 14 hold the shift (5, 6, 7) and y maps
  // to (0, c, s) before it is added.
  const double about_x[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 5, 6, 7, 1};
  compute_euler_angles(rx, ry, rz, about_x);
  EXPECT_NEAR(rx, 30.0, 1e-12);
  EXPECT_NEAR(ry, 0.0, 1e-12);
  EXPECT_NEAR(rz, 0.0, 1e-12);
  Vec3 p;
  transform_point(p, about_x, Vec3{0, 1, 0});
  expect_vec(p, 5, 6 + c, 7 + s);
}

TEST(Vectors, PlanesAndCircumspheres) {
  Vec4 plane;
  // The normal is not scaled to length 1: the plane is x + y + z - 1 = 0.
  compute_plane_through_points(plane, kAxisX, kAxisY, kAxisZ);
  EXPECT_NEAR(plane.x, 1.0, 1e-15);
  EXPECT_NEAR(plane.y, 1.0, 1e-15);
  EXPECT_NEAR(plane.z, 1.0, 1e-15);
  EXPECT_NEAR(plane.w, -1.0, 1e-15);
  const double rows[9] = {1, 0, 2, 3, 0, 1, 0, 0, 5};  // all with y = 0
  compute_plane_from_rows(plane, rows);
  EXPECT_EQ(plane.x, 0.0);
  EXPECT_EQ(plane.z, 0.0);
  EXPECT_NEAR(plane.w, 0.0, 1e-15);
  EXPECT_FALSE(is_above_plane(Vec3{7, 0, 7}, plane));

  const Vec3 centre{1, 2, 3};
  Vec3 p[4];
  const Vec3 dirs[4] = {kAxisX, kAxisY, kAxisZ, Vec3{-0.6, 0, -0.8}};
  // The inner call stores the scaled direction in p[k] and its result is then an input to the
  // outer call, which writes p[k] again. Each direction has length 1 (0.36 + 0.64 for the last),
  // so all four points lie 2 from the centre.
  for (int k = 0; k < 4; ++k) add_vector(p[k], centre, mult_vector(p[k], dirs[k], 2.0));
  Vec3 found;
  double radius = 0;
  ASSERT_TRUE(compute_circumsphere(found, radius, p));
  expect_vec(found, 1, 2, 3, 1e-12);
  EXPECT_NEAR(radius, 2.0, 1e-12);
  const Vec3 flat[4] = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{1, 1, 0}};
  found = Vec3{9, 9, 9};
  EXPECT_FALSE(compute_circumsphere(found, radius, flat));
  expect_vec(found, 9, 9, 9);
}

TEST(Vectors, SegmentsAndLines) {
  Vec3 out;
  const Vec3 p{3, 4, 0};
  // A segment of zero length is treated as a point, so nothing may be divided by its length:
  // sqrt(9 + 16) = 5.
  EXPECT_DOUBLE_EQ(find_closest_point_on_segment(out, p, Vec3{}, Vec3{}), 5.0);
  expect_vec(out, 0, 0, 0);
  EXPECT_DOUBLE_EQ(find_closest_point_on_segment(out, p, Vec3{}, Vec3{10, 0, 0}), 4.0);
  expect_vec(out, 3, 0, 0);
  EXPECT_DOUBLE_EQ(find_closest_point_on_segment(out, p, Vec3{}, Vec3{1, 0, 0}), compute_point_distance(p, kAxisX));
  expect_vec(out, 1, 0, 0);
  EXPECT_DOUBLE_EQ(compute_point_segment_distance(Vec3{-3, 4, 0}, Vec3{}, Vec3{1, 0, 0}), 5.0);

  // The picking rectangle: the end through b and the side at -w count as inside.
  const Vec3 a{0, 0, 0}, b{2, 0, 0};
  EXPECT_TRUE(is_point_near_segment_2d(a, b, Vec3{1, 0.5, 0}, 1.0));
  // The end through a does not count, so a point shared by two joined segments belongs to the one
  // that ends there.
  EXPECT_FALSE(is_point_near_segment_2d(a, b, Vec3{0, 0, 0}, 1.0));
  EXPECT_TRUE(is_point_near_segment_2d(a, b, Vec3{2, 0, 0}, 1.0));
  EXPECT_TRUE(is_point_near_segment_2d(a, b, Vec3{1, -1, 0}, 1.0));
  EXPECT_FALSE(is_point_near_segment_2d(a, b, Vec3{1, 1, 0}, 1.0));

  EXPECT_TRUE(does_ray_cross_segment_2d(Vec3{}, kAxisX, Vec3{1, -1, 0}, Vec3{1, 1, 0}));
  EXPECT_FALSE(does_ray_cross_segment_2d(Vec3{}, kAxisX, Vec3{-1, -1, 0}, Vec3{-1, 1, 0}));
  EXPECT_FALSE(does_ray_cross_segment_2d(Vec3{}, kAxisX, Vec3{0, 1, 0}, Vec3{5, 1, 0}));

  out = Vec3{9, 9, 9};
  EXPECT_FALSE(intersect_lines_2d(out, Vec3{0, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, Vec3{1, 2, 0}));
  expect_vec(out, 9, 9, 9);
  EXPECT_FALSE(intersect_lines_2d(out, Vec3{1, 1, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}, Vec3{1, 2, 0}));
  expect_vec(out, 9, 9, 9);
  // Only x and y take part; the inputs at z = 5 give a result with z = 0.
  ASSERT_TRUE(intersect_lines_2d(out, Vec3{0, 0, 5}, Vec3{2, 2, 5}, Vec3{0, 2, 0}, Vec3{2, 0, 0}));
  expect_vec(out, 1, 1, 0);
  ASSERT_TRUE(intersect_lines_2d(out, Vec3{3, -1, 0}, Vec3{3, 4, 0}, Vec3{0, 2, 0}, Vec3{1, 2, 0}));
  expect_vec(out, 3, 2, 0);

  EXPECT_FALSE(compute_line_from_coordinates_2d(out, 1, 0, 1, 5));
  ASSERT_TRUE(compute_line_from_coordinates_2d(out, 0, 1, 2, 5));
  expect_vec(out, -2, 1, 0);  // -2 x + y = 1 through both points
  EXPECT_TRUE(is_right_of_line_2d(Vec3{1, -1, 0}, Vec3{}, kAxisX));
  EXPECT_FALSE(is_right_of_line_2d(Vec3{1, 1, 0}, Vec3{}, kAxisX));
  EXPECT_FALSE(is_right_of_line_2d(Vec3{1, 0, 0}, Vec3{}, kAxisX)) << "on the line";
  EXPECT_TRUE(is_right_of_line_2d(Vec3{1, 0, 0}, Vec3{}, kAxisY));
  // Points on the line belong to this test and not to is_right_of_line_2d, so the same point does
  // not pass both.
  EXPECT_TRUE(is_left_of_or_on_line_2d(Vec3{0, 5, 0}, Vec3{}, kAxisY));
}

TEST(Vectors, PointsBetweenBeads) {
  initialize_parameters();
  allocate_beads(200, 1);
  allocate_components(20, 1);
  delete_component(0, "all", 1);
  for (int k = 0; k < 6; ++k) bead_positions[k] = Vec3{double(k), 0, 0};
  component_table[0] = ComponentRecord{};
  component_table[0].last = 5;
  component_table[0].closed = 1;
  bead_count = 6;
  component_count = 1;
  // Linking has to follow the records and counts; the closed component then makes bead 0 follow
  // bead 5, as the 5.5 case needs.
  link_all_components();
  Vec3 out{7, 7, 7};
  EXPECT_FALSE(point_at_bead_parameter(out, -0.5));
  EXPECT_FALSE(point_at_bead_parameter(out, std::nan("")));
  // Converting 1e300 to an int is undefined, so the range has to be checked on the double first;
  // NaN fails ordinary comparisons and needs the same care.
  EXPECT_FALSE(point_at_bead_parameter(out, 1e300));
  EXPECT_FALSE(point_at_bead_parameter(out, bead_capacity + 1.0));
  expect_vec(out, 7, 7, 7);
  ASSERT_TRUE(point_at_bead_parameter(out, 3.25));
  expect_vec(out, 3.25, 0, 0);
  ASSERT_TRUE(point_at_bead_parameter(out, 5.5));  // across the closing link
  expect_vec(out, 2.5, 0, 0);
  bead_positions[bead_capacity] = Vec3{1, 2, 3};  // the spare bead is a valid slot
  EXPECT_TRUE(point_at_bead_parameter(out, bead_capacity));
  expect_vec(out, 1, 2, 3);
}

TEST(Vectors, RandomDirectionsDrawInAFixedOrder) {
  seed_rand(17);
  double x, y, z;
  // Replays the expected method: draw x, y, z from the cube and repeat until the point lies in the
  // unit ball, then divide by the length.
  do {
    x = -1 + 2 * rand_uniform();
    y = -1 + 2 * rand_uniform();
    z = -1 + 2 * rand_uniform();
  } while (x * x + y * y + z * z > 1);
  const double length = std::sqrt(x * x + y * y + z * z);
  const double after = rand_uniform();
  seed_rand(17);
  Vec3 v;
  random_unit_vector(v);
  expect_vec(v, x / length, y / length, z / length, 1e-15);
  EXPECT_EQ(rand_uniform(), after) << "no draw more than needed";

  seed_rand(3);
  // Separate declarators are evaluated left to right, while the order of function arguments is not
  // fixed, so the draws are not written inside a call.
  const double bx = rand_real(-2, 2), by = rand_real(-2, 2), bz = rand_real(-2, 2);
  seed_rand(3);
  random_vector_in_box(v, 2.0);
  expect_vec(v, bx, by, bz, 0.0);

  for (int k = 0; k < 200; ++k) {
    random_cone_direction(v, 0.5);
    EXPECT_TRUE(is_unit_vector(v));
    // 0.5 is the full opening of the cone, so a direction is at most 0.25 from z.
    EXPECT_GE(v.z, std::cos(0.25) - 1e-12);
    Vec3 u, w;
    random_frame(u, v, w);
    EXPECT_TRUE(is_orthonormal_triad(u, v, w));
    EXPECT_NEAR(compute_dot_product(u, w), 0.0, 1e-12);
  }
}

TEST(Vectors, DirectionTestFillsTwentyBins) {
  initialize_parameters();
  seed_rand(1);
  testing::internal::CaptureStdout();
  // A count of 0 stands for 1000 draws, as the total below shows.
  test_random_directions(0, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  int total = 0, bin, count;
  std::size_t at = 0;
  for (int d = 0; d < 20; ++d) {
    const std::size_t end = out.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(std::sscanf(out.substr(at, end - at).c_str(), "%d: %d", &bin, &count), 2);
    EXPECT_EQ(bin, d);
    EXPECT_GT(count, 0) << "20 distinct directions, each near about 50 of 1000 draws";
    total += count;
    at = end + 1;
  }
  EXPECT_EQ(total, 1000);
  EXPECT_EQ(out.substr(at), "   ----------\n   1000\n");
  testing::internal::CaptureStdout();
  test_random_directions(37, 1);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("   37\n"), std::string::npos);
}

TEST(Vectors, Printers) {
  initialize_parameters();
  testing::internal::CaptureStdout();
  print_labelled_vector("p: ", Vec3{1, 2, 3});
  print_vector_line(Vec3{1, 2, 3});
  print_vector_with_length(Vec3{3, 4, 0});
  print_labelled_vector4("q", 1, 2, 3, 4);
  print_triad(kAxisX, kAxisY, kAxisZ);
  // The first and third printers end without a newline, so the next text follows on the same line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "p: 1.00000, 2.00000, 3.00000"
            "1.000000 2.000000 3.000000\n"
            "(3.000000, 4.000000, 0.000000), len = 5.000000"
            "q: 1.000000 2.000000 3.000000 4.000000\n"
            "u = (1.000000, 0.000000, 0.000000) of length 1.000000\n"
            "v = (0.000000, 1.000000, 0.000000) of length 1.000000\n"
            "w = (0.000000, 0.000000, 1.000000) of length 1.000000\n"
            "mag (u X v) = 1.000000, mag (v X w) = 1.000000, mag (w X u) = 1.000000\n");
}
}  // namespace
