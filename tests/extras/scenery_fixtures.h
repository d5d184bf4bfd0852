// What the scenery tests share: captured standard output and a cube mesh.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace scenery_fixtures {

inline std::string captured(const std::function<void()>& f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// A cube from (-1,-1,-1) to (1,1,1), faces wound so that their normals point outward, one
// colour per pair of opposite faces.
inline const char* const kCube =
    "# cube\n8\n"
    "-1 -1 -1\n1 -1 -1\n1 1 -1\n-1 1 -1\n-1 -1 1\n1 -1 1\n1 1 1\n-1 1 1\n"
    "c 1 0 0\nf 0 3 2 1\nf 4 5 6 7\nc 0 1 0\nf 0 1 5 4\nf 2 3 7 6\nc 0 0 1\nf 1 2 6 5\nf 0 4 7 3\n";

}  // namespace scenery_fixtures
