// The geodesic spheres: the icosahedron's twenty faces, each split in four per level with the
// new corners pushed out onto the unit sphere. Every final triangle (20 x 4^level of them)
// goes to a callback, so the one recursion serves the utility sphere's drawing and vertex
// file, the scenery's crossing-number sphere and the icosahedron files of `test`. The count
// grows fourfold per level, so a run may carry a time limit; the policy says what happens at
// that limit and at the level limit.
#pragma once
#include <functional>
#include <limits>

#include "core/vectors.h"

using IcosTriangleSink = std::function<void(const Vec3&, const Vec3&, const Vec3&)>;

// Deeper levels are refused under IcosLimitPolicy::kRefuseAndComplain: 20 x 4^10 triangles is
// already more than anyone draws.
constexpr int kMaxIcosLevel = 10;

enum class IcosLimitPolicy {
  // Levels outside 0 to kMaxIcosLevel are refused with a complaint; the clock is read before
  // every triangle and the first timeout says "icosahedron subdivision timeout" once; the
  // estimate is the fixed 108.0.
  kRefuseAndComplain,
  // Any level (below 0 taken as 0); the clock is read every 64 triangles and a timeout stops
  // the run without a word; the estimate is the time taken, doubled when the run was cut short.
  kStopQuietly,
};

enum class IcosOrder {
  // Faces first to last, corners as the table lists them.
  kTable,
  // Faces last to first with the second and third corners swapped (the table winds the other
  // way round from GL's front faces), each middle triangle begun at its third corner.
  kOutward,
};

inline constexpr double kNoIcosTimeLimit = std::numeric_limits<double>::infinity();

struct IcosSubdivision {
  int level = 0;
  IcosLimitPolicy policy = IcosLimitPolicy::kStopQuietly;
  double seconds = kNoIcosTimeLimit;
  IcosOrder order = IcosOrder::kTable;
};

// True when every triangle was produced; false after a timeout or a refused level. The
// estimate, when asked for, is the policy's.
bool subdivide_icosahedron(const IcosSubdivision& run, const IcosTriangleSink& sink, double* estimate = nullptr);
