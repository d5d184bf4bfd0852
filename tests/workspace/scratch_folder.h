// A fresh working folder for tests that write files: the write path is the folder itself
// while the test runs; the folder, the path and the old working folder are put back after.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/home_paths.h"

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag)
      : dir_(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(getpid()))),
        old_dir_(std::filesystem::current_path()),
        saved_write_(write_path_list) {
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    write_path_list = {{"."}};
  }
  ~ScratchFolder() {
    write_path_list = saved_write_;
    std::filesystem::current_path(old_dir_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::filesystem::path dir_, old_dir_;
  SearchPathList saved_write_;
};
