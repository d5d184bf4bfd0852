// The turtle: planar and spatial headings, the stack, lattice steps, and the limits whose
// failures travel as the knot's name.
#include "construct/turtle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
Knot walk(const std::string& commands, double delta = 60, double alpha = 0) {
  Turtle turtle;
  return run_turtle(turtle, delta, alpha, commands);
}

void expect_point(const Vertex& v, double x, double y, double z) {
  EXPECT_NEAR(v.position.x, x, 1e-9);
  EXPECT_NEAR(v.position.y, y, 1e-9);
  EXPECT_NEAR(v.position.z, z, 1e-9);
}

TEST(Turtle, AHexagonClosesIntoARing) {
  const Knot k = walk("F+F+F+F+F+F");
  ASSERT_EQ(k.numFilaments(), 1);
  EXPECT_EQ(k.filaments[0].closed, 1u);
  EXPECT_EQ(k.numEdges(), 6);
  EXPECT_TRUE(k.name.empty());
  // Clockwise: the first turn goes right, towards -y.
  expect_point(k.filaments[0].edges[1].b, 1.5, -std::sqrt(3.0) / 2, 0);
}

TEST(Turtle, HeadingsInThePlaneAndInSpace) {
  Knot k = walk("F", 60, 90);
  ASSERT_EQ(k.numEdges(), 1);
  expect_point(k.filaments[0].edges[0].b, 0, 1, 0);
  // The first spatial turn takes the heading from the matrix, whatever alpha was.
  k = walk("F&F", 30, 90);
  ASSERT_EQ(k.numEdges(), 2);
  expect_point(k.filaments[0].edges[1].b, std::cos(M_PI / 6), 1, std::sin(M_PI / 6));
  k = walk("fF");
  ASSERT_EQ(k.numEdges(), 1);
  expect_point(k.filaments[0].edges[0].a, 1, 0, 0);
}

TEST(Turtle, TheStackRestoresAndLiftsThePen) {
  const Knot k = walk("F[+F]F", 90);
  ASSERT_EQ(k.numFilaments(), 3);
  expect_point(k.filaments[1].edges[0].b, 1, -1, 0);
  expect_point(k.filaments[2].edges[0].a, 1, 0, 0);
  expect_point(k.filaments[2].edges[0].b, 2, 0, 0);
  const Knot under = walk("]F");
  EXPECT_EQ(under.name, "stack underflow");
  EXPECT_EQ(under.numFilaments(), 0);
}

TEST(Turtle, LatticeLettersStepOnlyInThePlane) {
  Knot k = walk("NEEESWWW");
  ASSERT_EQ(k.numFilaments(), 1);
  EXPECT_EQ(k.numEdges(), 8);
  EXPECT_EQ(k.filaments[0].closed, 1u);
  k = walk("'NEEESWWW");
  EXPECT_EQ(k.numFilaments(), 0);
  k = walk("EnE");
  EXPECT_EQ(k.numFilaments(), 2);
  expect_point(k.filaments[1].edges[0].b, 2, 1, 0);
}

TEST(Turtle, PastTheLimitsTheWalkFailsWithItsCounts) {
  Knot k = walk(std::string(1022, 'E'));
  EXPECT_EQ(k.numEdges(), 1022);
  k = walk(std::string(1023, 'E'));
  EXPECT_EQ(k.name, "too many edges (1023)");
  EXPECT_EQ(k.numFilaments(), 0);
  std::string many;
  for (int i = 0; i < 103; ++i) many += "Ff";
  k = walk(many);
  EXPECT_EQ(k.name, "too many filaments (103)");
  EXPECT_EQ(k.numFilaments(), 0);
  // The count goes on past the limit, though nothing more is stored.
  k = walk(std::string(100000, 'F'));
  EXPECT_EQ(k.name, "too many edges (100000)");
}
}  // namespace
