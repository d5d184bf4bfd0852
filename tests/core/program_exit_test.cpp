// Outside programs: how a program's name becomes the path that is started, and what the started
// program inherits.
#include "core/program_exit.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "../file_text.h"

namespace {
namespace fs = std::filesystem;

// A working folder with a planted program, a folder of programs for PATH, and PATH as the test
// sets it; the old PATH and working folder come back afterwards.
class OutsidePrograms : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    root_ = fs::temp_directory_path() / ("sk-programs-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "bin");
    fs::current_path(root_ / "work");
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
  }
  void TearDown() override {
    ::setenv("PATH", saved_path_.c_str(), 1);
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root_);
    FreshState::TearDown();
  }
  void program(const fs::path& p, const std::string& body) {
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  fs::path root_;
  std::string saved_path_;
};

TEST(PathEntries, OnlyAbsoluteEntriesAreKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin:/bin", "/usr/bin:/bin"},
      {":/usr/bin", "/usr/bin"},
      {"/usr/bin:", "/usr/bin"},
      {"/usr/bin::/bin", "/usr/bin:/bin"},
      {".:/usr/bin:bin:./x:../y:~/z", "/usr/bin"},
      {"", ""},
      {":", ""},
      {".", ""},
  };
  for (const auto& [path, kept] : cases) EXPECT_EQ(absolute_path_entries(path), kept) << path;
}

// A bare name is found in an absolute folder of PATH only; a name with a "/" stands for itself.
TEST_F(OutsidePrograms, ABareNameIsFoundInTheAbsoluteFoldersOfPathOnly) {
  program(root_ / "work" / "sk-tool", "exit 0");
  program(root_ / "bin" / "sk-tool", "exit 0");
  std::ofstream(root_ / "bin" / "sk-data") << "not a program\n";
  ::setenv("PATH", (":.:work::" + (root_ / "bin").string() + ":").c_str(), 1);
  EXPECT_EQ(find_program("sk-tool"), (root_ / "bin" / "sk-tool").string());
  EXPECT_EQ(find_program("sk-data"), "");
  EXPECT_EQ(find_program("sk-missing"), "");
  EXPECT_EQ(find_program("./sk-tool"), (root_ / "work" / "sk-tool").string());
  EXPECT_EQ(find_program((root_ / "bin" / "sk-tool").string()), (root_ / "bin" / "sk-tool").string());
  ::setenv("PATH", ":.", 1);
  EXPECT_EQ(find_program("sk-tool"), "");
}

// Whichever road starts it, a program named by its bare name never runs from the working
// folder, however PATH names that folder (an empty entry, "."), and nothing else runs instead.
TEST_F(OutsidePrograms, NoRoadStartsAProgramOfTheWorkingFolderByItsBareName) {
  program(root_ / "work" / "sk-planted", "touch ran");
  std::ofstream(root_ / "work" / "input.txt") << "input\n";
  const std::vector<std::string> argv{"sk-planted"};
  const std::pair<const char*, std::function<bool()>> roads[] = {
      {"run_program", [&] { return run_program(argv) >= 0; }},
      {"run_program_with_files", [&] { return run_program_with_files(argv, "input.txt", "output.txt") >= 0; }},
      {"start_program_in_background",
       [&] {
         const int pid = start_program_in_background(argv);
         if (pid > 0) ::waitpid(pid, nullptr, 0);
         return pid > 0;
       }},
      {"start_program_with_pipes",
       [&] {
         int to = -1, from = -1;
         const int pid = start_program_with_pipes(argv, &to, &from);
         if (pid <= 0) return false;
         ::close(to);
         ::close(from);
         ::waitpid(pid, nullptr, 0);
         return true;
       }},
      {"run_program_reading_lines",
       [&] { return run_program_reading_lines(argv, 100, [](const std::string&, bool) { return true; }).started; }},
  };
  for (const char* path : {":/nonexistent", ".:/nonexistent", "/nonexistent:", "/nonexistent::/nonexistent2"}) {
    ::setenv("PATH", path, 1);
    for (const auto& [road, start] : roads) {
      testing::internal::CaptureStdout();
      EXPECT_FALSE(start()) << road << " with PATH " << path;
      testing::internal::GetCapturedStdout();
      EXPECT_FALSE(fs::exists(root_ / "work" / "ran")) << road << " with PATH " << path;
      fs::remove(root_ / "work" / "ran");
    }
  }
}

// A started program inherits PATH without its empty and relative entries, so that what it
// starts by a bare name in turn passes the working folder by too; settings given for it replace
// ours in its environment only.
TEST_F(OutsidePrograms, TheStartedProgramInheritsOnlyTheAbsoluteFoldersOfPath) {
  program(root_ / "bin" / "sk-show", "echo \"$PATH|$LC_ALL\" > shown.txt");
  const std::string bin = (root_ / "bin").string();
  ::setenv("PATH", (".::" + bin + ":rel:").c_str(), 1);
  EXPECT_EQ(run_program({"sk-show"}, {"LC_ALL=C"}), 0);
  EXPECT_EQ(file_text(root_ / "work" / "shown.txt"), bin + "|C\n");
  EXPECT_EQ(std::string(std::getenv("PATH")), ".::" + bin + ":rel:");
  drop_relative_path_entries();
  EXPECT_EQ(std::string(std::getenv("PATH")), bin);
}

}  // namespace
