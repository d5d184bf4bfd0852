// The knot drawing mode: one bit mask choosing what the scene draws of the link (smooth
// tubes, cylinders, beads, lines, points, arrows and extras), set by `mode`.
#pragma once
#include <cstdint>
#include <string>

#include "core/command_args.h"

extern std::uint32_t knot_drawing_mode;

namespace drawing_bits {
constexpr std::uint32_t kSmoothTubes = 0x1, kCylinders = 0x2, kJoinedCylinders = 0x4, kLines = 0x8, kBeads = 0x10,
                        kPoints = 0x20, kForces = 0x40, kClusters = 0x80, kTestShapes = 0x100,
                        kBezierTubes = 0x200, kFourD = 0x800, kAnchors = 0x4000, kNothing = 0x8000,
                        kQmapPreview = 0x10000, kFaces = 0x20000, kOrientationArrows = 0x40000,
                        kFieldLines = 0x80000, kWavefronts = 0x100000, kOpenEnds = 0x200000, kTriads = 0x400000,
                        kMeshTubes = 0x800000, kVelocities = 0x1000000, kVelocities2 = 0x2000000,
                        kQmapPreview2 = 0x4000000, kTestbed = 0x10000000, kDelaunay = 0x20000000,
                        kShadow = 0x40000000;
}

// The body of `mode` with at most one argument.
void set_knot_drawing_mode(int value, const std::string& text, int kind, int nargs);
// The report letters of the set bits, in the order s c b p l C D S E q.
std::string describe_knot_drawing_mode();
void mode_command(CommandArgs& a);
void register_knot_drawing_mode_commands();
