#include "command/plugins.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "core/home_paths.h"

namespace {
namespace fs = std::filesystem;

// A library that someone else may change is never loaded: its code could be anything by the
// time it runs. The same file, once only its owner may write it, loads.
TEST(Plugins, LibrariesOthersMayChangeAreRefused) {
  const fs::path dir = fs::temp_directory_path() / ("sk-plugins-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path lib = dir / "libhello.so";
  fs::copy_file(fs::path(SKEINORA_TOOLS_DIR) / "libhello.so", lib, fs::copy_options::overwrite_existing);
  const SearchPathList saved = execute_path_list;
  execute_path_list = {{dir.string()}};
  fs::permissions(lib, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(load_plugin("hello"), 0);
  fs::permissions(lib, fs::perms::owner_all | fs::perms::others_all);
  EXPECT_EQ(load_plugin("hello"), 0);
  fs::permissions(lib, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                           fs::perms::others_exec);
  EXPECT_EQ(load_plugin("hello"), 1);
  execute_path_list = saved;
  fs::remove_all(dir);
}
}  // namespace
