#include "command/echo_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/messages.h"

namespace {
bool print_as_the_program_ends = false;
// Registered while the program starts, before the objects of the program's own files are made,
// so that it runs after they would be destroyed: as a message printed while the program ends.
const int exit_printer = (std::atexit([] {
                            if (print_as_the_program_ends) print_message("printed as the program ends\n");
                          }),
                          0);

// The record file stays whole until the program has ended: what is printed as it ends is
// recorded too.
TEST(RecordFileDeathTest, TextPrintedAsTheProgramEndsIsRecorded) {
  (void)exit_printer;
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string folder = (std::filesystem::temp_directory_path() / "record-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const std::string base = folder + "/session";
  EXPECT_EXIT(
      {
        open_record_file(base);
        print_message("printed while it runs\n");
        print_as_the_program_ends = true;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  std::ifstream in(base + ".txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("printed while it runs\nprinted as the program ends\n"), std::string::npos) << text.str();
  std::filesystem::remove_all(folder);
}
}  // namespace
