// Movie playback driven by calling the idle routine, as the window system would: the three
// kinds of playback run to the end and then the at-end command, tween playback needs a
// positive frame time, and the playing movie's name is kept from loading and from `new`.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../construct/fresh_store.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "knotio/movies.h"

namespace {
std::vector<std::string> ran;

class Movies : public ::testing::Test {
 protected:
  void SetUp() override {
    start_with_fresh_store();
    clear_movies();
    ran.clear();
    saved_executor = command_line_executor;
    command_line_executor = [](const std::string& line) {
      ran.push_back(line);
      return 1;
    };
    static bool registered = false;
    if (!registered) {
      register_movie_commands();
      registered = true;
    }
  }
  void TearDown() override {
    clear_movies();
    command_line_executor = saved_executor;
  }
  // A movie of frames whose single component is a square of side 1, 2, ... n.
  void make_movie(const std::string& name, int n, double seconds, bool tween) {
    movies[name] = Movie{};
    movies[name].name = name;
    movies[name].seconds = seconds;
    movies[name].tween = tween;
    select_movie(name);
    for (int k = 1; k <= n; ++k) {
      delete_component(0, "all", 1);
      const double s = k;
      add_component({{0, 0, 0}, {s, 0, 0}, {s, s, 0}, {0, s, 0}}, true);
      add_movie_frame();
    }
  }
  // Runs the idle routine until playback ends (at most two seconds).
  static void play_out() {
    const double end = seconds_since_start() + 2.0;
    while (!playing_movie_name.empty() && seconds_since_start() < end) run_movie_idle();
  }
  int (*saved_executor)(const std::string&) = nullptr;
};

TEST_F(Movies, ForwardReverseAndTweenPlaybackEndInTheAtEndCommand) {
  make_movie("m", 3, 0.03, false);
  movies["m"].atEnd = "echo done";
  play_movie("m", false);
  EXPECT_EQ(playing_movie_name, "m");
  play_out();
  EXPECT_TRUE(playing_movie_name.empty());
  EXPECT_EQ(ran, std::vector<std::string>({"echo done"}));
  EXPECT_NEAR(bead_positions[1].x, 3.0, 1e-6);  // the last frame shown
  play_movie("m", true);
  play_out();
  EXPECT_NEAR(bead_positions[1].x, 1.0, 1e-6);  // backwards to the first
  movies["m"].tween = true;
  play_movie("m", false);
  play_out();
  EXPECT_EQ(ran.size(), 3u);
  // Tweening never shows the last frame itself: it ends between the last two.
  EXPECT_GE(bead_positions[1].x, 2.0 - 1e-6);
  EXPECT_LT(bead_positions[1].x, 3.0);
}

TEST_F(Movies, TweenWithoutTimeIsRefusedAndThePlayingNameIsKept) {
  make_movie("t", 2, 0.0, true);
  play_movie("t", false);
  EXPECT_TRUE(playing_movie_name.empty());
  make_movie("p", 2, 100.0, false);
  play_movie("p", false);
  ASSERT_EQ(playing_movie_name, "p");
  // The files go to a folder of the test's own, as the working folder.
  const std::filesystem::path here = std::filesystem::current_path();
  char pattern[] = "/tmp/skeinora-movies-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::filesystem::current_path(pattern);
  const auto saved_read = read_path_list, saved_write = write_path_list;
  read_path_list = {{"."}};
  write_path_list = {{"."}};
  const std::string file = "p.mov";
  save_movie(file, "p");
  load_movie(file, "p");  // refused while it plays
  EXPECT_EQ(movies["p"].seconds, 100.0);
  run_command_with_words("movie", {"stop"});
  load_movie(file, "p");
  EXPECT_EQ(movies["p"].seconds, 5.0);
  EXPECT_EQ(movies["p"].frames.size(), 2u);
  read_path_list = saved_read;
  write_path_list = saved_write;
  std::filesystem::current_path(here);
  std::filesystem::remove_all(pattern);
  // `new` with the playing movie's name ends the playback first.
  play_movie("p", false);
  run_command_with_words("movie", {"new", "p"});
  EXPECT_TRUE(playing_movie_name.empty());
  EXPECT_TRUE(movies["p"].frames.empty());
}
}  // namespace
