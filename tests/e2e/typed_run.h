// The fixture of the tests that type into the real program: a run through the normal start-up
// with the view ("Skeinora Arena") and the Command Window found and the start-up finished, and
// pictures of the view written by imgout and read back.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../export/image_decoders.h"
#include "e2e_harness.h"

namespace e2e {
class TypedRun : public testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<Skeinora>(std::vector<std::string>{"-start", "<started.sks"},
                                     std::map<std::string, std::string>{
                                         {"started.sks", "tfunction 1.1 \"echo e2e started\"\n"}});
    arena = run->window("Skeinora Arena");
    command = run->window("Skeinora Command Window");
    ASSERT_NE(arena, 0u);
    ASSERT_NE(command, 0u);
    ASSERT_TRUE(run->wait_for_output("e2e started\n", 15)) << run->output();
  }
  // Types the lines, writes the view with imgout under a fresh name (given back in name) and
  // reads the file back.
  RgbPicture typed_picture(const std::vector<std::string>& lines, std::string* name_out = nullptr) {
    for (const std::string& line : lines) run->type_line(command, line);
    const std::string name = "m" + std::to_string(++shots) + ".png";
    run->type_line(command, "imgout " + name);
    EXPECT_TRUE(run->wait_for_output("image written to file `" + name + "'", 30)) << run->output();
    RgbPicture file;
    EXPECT_TRUE(test_images::read_png((run->work() / name).string(), file)) << name;
    if (name_out) *name_out = name;
    return file;
  }
  std::unique_ptr<Skeinora> run;
  Window arena = 0, command = 0;
  int shots = 0;
};
}  // namespace e2e
