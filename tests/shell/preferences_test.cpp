// www starts the desktop's opener with one argument and no shell; the preferences folder's
// escaped form keeps it one word.
#include "shell/preferences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "command/command_files.h"
#include "core/program_mode.h"

namespace {
namespace fs = std::filesystem;

// Puts a script named xdg-open at the front of PATH, so that open_www_target finds it before the
// desktop's own opener. The script appends its arguments to log_ and then a line of three dashes,
// so the log shows both the arguments and where one call ends.
class Www : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/www-test-XXXXXX";
    dir_ = mkdtemp(pattern);
    log_ = dir_ / "opened.log";
    const fs::path opener = dir_ / "xdg-open";
    // Each argument on a line of its own, so that one argument with blanks shows as one line.
    std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> " << log_.string() << "\necho --- >> "
                          << log_.string() << "\n";
    fs::permissions(opener, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (dir_.string() + ":" + saved_path_).c_str(), 1);
    // The nowarn target switches the notice off for the whole program, so the flag is cleared here
    // and again in TearDown. Otherwise the order of the tests would decide whether the notice
    // shows.
    www_warning_off = 0;
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    secure_mode = 0;
    www_warning_off = 0;
    fs::remove_all(dir_);
  }
  std::string opened() const {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_, log_;
  std::string saved_path_;
};

TEST_F(Www, AddressesFilesAndTheNotice) {
  testing::internal::CaptureStdout();
  open_www_target("www.example.org/a b", "", 1);
  const std::string notice = testing::internal::GetCapturedStdout();
  EXPECT_NE(notice.find("Starting your default web browser and going to `www.example.org/a b'"), std::string::npos);
  open_www_target("file:/tmp/page.html", "", 1);
  // A file name that starts with a dash gets ./ in front, so the opener cannot read it as an
  // option.
  open_www_target("file", "-notes.txt", 2);
  EXPECT_EQ(opened(), "http://www.example.org/a b\n---\nfile:/tmp/page.html\n---\n./-notes.txt\n---\n");
  testing::internal::CaptureStdout();
  open_www_target("nowarn", "", 1);
  open_www_target("example.org", "", 1);
  const std::string quiet = testing::internal::GetCapturedStdout();
  EXPECT_NE(quiet.find("Not showing this warning ever again"), std::string::npos);
  EXPECT_EQ(quiet.find("Starting your default web browser"), std::string::npos);
}

TEST_F(Www, SecureModeStartsNoProgram) {
  secure_mode = 1;
  testing::internal::CaptureStdout();
  open_www_target("www.example.org", "", 1);
  testing::internal::GetCapturedStdout();
  // The script creates the log on its first run, so a missing file shows that it was not started.
  EXPECT_FALSE(fs::exists(log_));
}

// A fresh HOME gets its preferences folder, readable by its owner only.
TEST(PreferencesFolder, AFreshHomeGetsAPrivateFolder) {
  char pattern[] = "/tmp/prefs-home-XXXXXX";
  const fs::path home = mkdtemp(pattern);
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  const std::string saved_folder = preferences_folder;
  preferences_folder.clear();
  setenv("HOME", home.c_str(), 1);
  ASSERT_TRUE(open_preferences_folder());
  EXPECT_EQ(preferences_folder, (home / ".Skeinora").string());
  // After the mask the mode must equal 0700 exactly, so a single group or other bit fails the
  // test.
  EXPECT_EQ(fs::status(home / ".Skeinora").permissions() & fs::perms::all, fs::perms::owner_all);
  setenv("HOME", saved_home.c_str(), 1);
  preferences_folder = saved_folder;
  fs::remove_all(home);
}

TEST(PreferencesFolder, EscapedFormIsOneWord) {
  // Blank, # and % become # with their two hex digits: 20, 23 and 25. The # needs escaping too, or
  // a folder really named a#20b would look like the escaped form of "a b".
  EXPECT_EQ(escape_path_chars("/home/a b/#1 100%/.Skeinora"), "/home/a#20b/#231#20100#25/.Skeinora");
}
}  // namespace
