/*
 * Drives the entangling command with hand-built arguments and checks three results: the password
 * file it writes, the construction line it derives from a step, and the masking of the password in
 * command lines. The file tests change the global password, which their fixture puts back, while
 * the step test sets the global entangling state and resets it by hand. The masking tests only
 * compare strings, but need the commands registered first.
 */
#include "extras/entangling.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "command/line_executor.h"
#include "core/entangling_password.h"

namespace {

namespace fs = std::filesystem;

// Builds the arguments with the words counted from 1 and the numbers from 0: for ".step", "7" argc
// ends at 2, words[2] is "7" and ints[1] is 7. The list must fit the fixed arrays, as nothing here
// checks its length.
CommandArgs words(std::initializer_list<const char*> list) {
  CommandArgs a;
  for (const char* w : list) {
    ++a.argc;
    a.words[static_cast<std::size_t>(a.argc)] = w;
    // A word that is no number becomes 0 here, so an option name still takes up a slot and the
    // numbers after it keep their places.
    a.ints[static_cast<std::size_t>(a.argc - 1)] = std::atoi(w);
    a.doubles[static_cast<std::size_t>(a.argc - 1)] = std::atof(w);
  }
  return a;
}

class EntanglingFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("entangling_test_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    saved_ = entangling_password;
  }
  void TearDown() override {
    entangling_password = saved_;
    fs::remove_all(dir_);
  }
  fs::path dir_;
  std::string saved_;
};

TEST_F(EntanglingFiles, PinfoFileIsPrivateAndNeverFollowsALink) {
  entangling_password = "Wolfsbane";
  const fs::path file = dir_ / "pinfo";
  {
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // mode changes. The file exists beforehand with mode 0644, so a mode given only at creation
    // would not make it private.
    std::ofstream(file) << "old text that is longer than the new\n";
    ::chmod(file.c_str(), 0644);
  }
  CommandArgs a = words({"-pinfo", file.c_str()});
  entangling_command(a);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  // An exact match also proves truncation, since the old text was longer and its tail would show
  // up here.
  EXPECT_EQ(text.str(), "0 0\nWolfsbane\n");

  const fs::path target = dir_ / "target", link = dir_ / "link";
  std::ofstream(target) << "keep\n";
  fs::create_symlink(target, link);
  CommandArgs b = words({"-pinfo", link.c_str()});
  entangling_command(b);
  std::stringstream kept;
  kept << std::ifstream(target).rdbuf();
  // The unchanged text shows that the link's target was neither truncated nor written through.
  EXPECT_EQ(kept.str(), "keep\n");
}

TEST(EntanglingLine, StepUsesTheFlooredModuloAndRandomSizesRound) {
  entangling.nvalid = 5;
  entangling.segmentation_index = 4;
  // 4 + 7 = 11 is 1 modulo 5, printed from 1 as 2. The call also moves the index to 1, so the next
  // one computes 1 - 23 = -22, which floors to 3 and prints 4; a plain % would give -2.
  EXPECT_EQ(entangling_constructor_line(words({".step", "7"}), 1), "construct carc 4711 2");
  EXPECT_EQ(entangling_constructor_line(words({".step", "-23"}), 1), "construct carc 4711 4");
  EXPECT_EQ(entangling_random_size(1), 102);
  EXPECT_EQ(entangling_random_size(0), 83);
  // There is no fixture here to restore the shared state.
  entangling.nvalid = 0;
  entangling.segmentation_index = 0;
}

// The password is masked after every word the option accepts, wherever the executor finds the
// command: after a ';', after a repeat count, in quotes; nothing else is masked.
TEST(SecretWords, MaskedAfterEveryFormOfTheOptionOnly) {
  register_entangling_commands();
  const std::pair<std::string, std::string> cases[] = {
      {"entangling -password Secret", "entangling -password ******"},
      {"entangling -pas Secret", "entangling -pas ******"},
      {"entangling -p Secret", "entangling -p ******"},
      {"entangling - Secret", "entangling - ******"},
      {"entan -pas x;entangling -p y", "entan -pas *;entangling -p *"},
      {"#3 entangling -pa Secret", "#3 entangling -pa ******"},
      {"#  3 entangling -pa Secret", "#  3 entangling -pa ******"},
      {"entangling -p \"two words\" ; echo x", "entangling -p \"*********\" ; echo x"},
      {"entangling -p", "entangling -p"},
      {"echo -password Secret", "echo -password Secret"},
      {"entangling -pinfo Secret", "entangling -pinfo Secret"},
      {"entangling -tmax 3", "entangling -tmax 3"},
  };
  // Each character becomes one asterisk, spaces included, so "two words" turns into nine, and the
  // quotes stay.
  for (const auto& [line, masked] : cases) EXPECT_EQ(masked_command_line(line), masked) << line;
}

// A command line that a line holds (quoted, in braces, or as its last words) is masked as one:
// the body of an alias, a timed function, a function key, a key binding, a history entry or a
// Lua string; the line around it goes on after it.
TEST(SecretWords, MaskedInTheCommandLinesALineHolds) {
  register_entangling_commands();
  // The last five cases mark the limits: a quoted option does not end the outer command, and an
  // inner command ends at its closing quote, so a word after that quote is not its password.
  const std::pair<std::string, std::string> cases[] = {
      {"tfunction 1000 \"entangling -p Secret\"", "tfunction 1000 \"entangling -p ******\""},
      {"tfunction 1000 \"noop; #3 entangling -pa Secret\" 40", "tfunction 1000 \"noop; #3 entangling -pa ******\" 40"},
      {"alias pw \"entangling -password Secret\"", "alias pw \"entangling -password ******\""},
      {"alias pw {entangling -p Secret}", "alias pw {entangling -p ******}"},
      {"func 3 entangling -p Secret", "func 3 entangling -p ******"},
      {"func s 4 {entangling -p Secret}", "func s 4 {entangling -p ******}"},
      {"bindkey k \"echo x; entangling -p Secret\"", "bindkey k \"echo x; entangling -p ******\""},
      {"history save \"entangling -p Secret\"", "history save \"entangling -p ******\""},
      {"lua . executeSK(\"entangling -p Secret\")", "lua . executeSK(\"entangling -p ******\")"},
      {"tfunction 9 \"alias a {entangling -p Secret}\"", "tfunction 9 \"alias a {entangling -p ******}\""},
      {"entangling \"-tmax\" -p Secret", "entangling \"-tmax\" -p ******"},
      {"alias e \"entangling -p\" Secret", "alias e \"entangling -p\" Secret"},
      {"alias e \"entangling -tmax 3\"; echo -p Secret", "alias e \"entangling -tmax 3\"; echo -p Secret"},
      {"echo \"-password Secret\"", "echo \"-password Secret\""},
      {"tfunction 9 \"entangling -pinfo Secret\"", "tfunction 9 \"entangling -pinfo Secret\""},
  };
  for (const auto& [line, masked] : cases) EXPECT_EQ(masked_command_line(line), masked) << line;
}

}  // namespace
