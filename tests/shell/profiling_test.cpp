#include "shell/profiling.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <string>

// The kernel's version is the start of its release text ("6.1.0-18-amd64" is 6.1).
TEST(SystemEnvironment, VersionIsTheStartOfTheRelease) {
  int major = -1, minor = -1;
  print_system_environment(&major, &minor);
  struct utsname u {};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_GE(major, 2);
  EXPECT_GE(minor, 0);
  EXPECT_EQ(std::string(u.release).rfind(std::to_string(major) + "." + std::to_string(minor), 0), 0u) << u.release;
}
