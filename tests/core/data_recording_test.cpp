#include "core/data_recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/home_paths.h"

namespace {
namespace fs = std::filesystem;

// A data file of its own for each test, closed (and averaging off) again afterwards.
class DataRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    path = fs::temp_directory_path() / ("sk-data-" + std::to_string(::getpid()) + ".txt");
    fs::remove(path);
    saved_write = write_path_list;
    write_path_list = {{"."}};
    run_data_command("open", path.string(), 0, 2);
    ASSERT_EQ(data_recording, 1);
  }
  void TearDown() override {
    run_data_command("average", "no", 0, 2);
    if (data_recording) run_data_command("close", "", 0, 1);
    fs::remove(path);
    write_path_list = saved_write;
  }
  // Writes one record of the format and returns the file so far.
  std::string record(const std::string& format) {
    run_data_command("format", format, 0, 2);
    run_data_command("", "", 0, 0);
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
  fs::path path;
  SearchPathList saved_write;
};

// E is filled alternately (A, B, A): the record shows the last A and the B, and the next
// record starts again at A.
TEST_F(DataRecording, AlexanderValuesAlternate) {
  post_data_int('E', 1);
  post_data_int('E', 2);
  post_data_int('E', 3);
  EXPECT_EQ(record("/E"), "3, 2\n");
  post_data_int('E', 9);
  EXPECT_EQ(record("/E"), "3, 2\n9, 2\n");
}

// B takes the move kinds -2, 0 and +2; other kinds, codes without a slot and e for a text
// are ignored; every other double code goes to M.
TEST_F(DataRecording, MoveCountsAndUnlistedCodes) {
  post_data_int_at('B', 5, -2);
  post_data_int_at('B', 6, 0);
  post_data_int_at('B', 7, 2);
  post_data_int_at('B', 99, 1);
  post_data_int('Z', 4);
  post_data_double('Z', 2.5);
  post_data_string('e', "ignored");
  EXPECT_EQ(record("/B|/M"), "5, 6, 7|2.5\n");
}

// The linking matrix of three components on one line: the diagonal entries as they are, the
// entries above it halved (they hold twice the linking number).
TEST_F(DataRecording, LinkingMatrixLine) {
  const int m[9] = {1, 4, -2, 4, 0, 6, -2, 6, 3};
  post_data_matrix('F', m, 3);
  EXPECT_EQ(record("/F"), " 1  2  -1  0  3  3\n");
}

// The DT code and the HOMFLY text keep at most 1007 characters: a text that no longer fits
// is dropped, "!" empties the buffer, and a newline ending the polynomial becomes a space.
TEST_F(DataRecording, TextsAreHeldToTheirLimit) {
  const std::string chunk(500, 'x');
  post_data_string('d', chunk);
  post_data_string('d', chunk);
  post_data_string('d', "yyyyyyyy");  // 1008 characters: dropped
  post_data_string('d', "z");         // still past the limit: dropped too
  EXPECT_EQ(record("/d"), std::string(1000, 'x') + "\n");
  post_data_string('d', "!");
  post_data_string('d', "1 2 3");
  post_data_string('h', "v^2 - z\n");
  EXPECT_EQ(record("[/d][/h]").substr(1001), "[1 2 3][v^2 - z ]\n");
}

// Nothing is kept while no file is open.
TEST_F(DataRecording, PostsNeedAnOpenFile) {
  run_data_command("close", "", 0, 1);
  post_data_double('l', 42.0);
  run_data_command("open", path.string(), 0, 2);
  post_data_double('g', 1.5);
  EXPECT_EQ(record("/g /l"), "1.5 0\n");
}
}  // namespace
