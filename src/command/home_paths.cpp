/*
 * Goes through an ordered list of candidate directories, from the environment to the source tree,
 * and stores the first that exists in both globals. When none exists, the globals keep their
 * values.
 */
#include "command/home_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

std::string home_directory;
std::string resource_directory;

namespace {
bool is_directory(const std::string& p) {
  struct stat st{};
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string executable_directory() {
  std::vector<char> buf(4096);
  // readlink adds no terminating zero, so the string takes its length from n. On failure the empty
  // path leaves out the three candidates around the executable.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return std::string();
  std::string p(buf.data(), static_cast<std::size_t>(n));
  return p.substr(0, p.find_last_of('/'));
}
}  // namespace

bool find_Skeinora_home() {
  std::vector<std::string> candidates;
  if (const char* env = std::getenv("SKEINORA_HOME")) candidates.emplace_back(env);
  std::string exe = executable_directory();
  if (!exe.empty()) {
    candidates.push_back(exe + "/resources");
    candidates.push_back(exe + "/../resources");
    candidates.push_back(exe + "/../share/skeinora");
  }
  candidates.emplace_back(SKEINORA_SOURCE_DIR "/resources");
  for (const auto& c : candidates)
    if (is_directory(c)) {
      home_directory = c;
      resource_directory = c;
      return true;
    }
  return false;
}
