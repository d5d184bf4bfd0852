#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// The whole of a file as it lies on disk; empty when it cannot be read.
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
