// Movies: named sequences of knot frames, read from files of knot-object records, built from
// the current knot frame by frame, saved, listed and played in the view (frame by frame or with
// tweened frames between), with a command run at the end; and `anout`, which writes the link
// as an animation scene of nested sticks.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "knotio/knot_objects.h"

struct Movie {
  std::vector<Knot> frames;
  std::size_t position = 0, next = 0, reversePosition = 0;
  std::string atEnd;
  double seconds = 5.0;
  bool tween = false;
  std::string name;
};

extern std::map<std::string, Movie> movies;
extern std::string playing_movie_name;
extern int movie_counter;

bool select_movie(const std::string& name);
void clear_movies();
void play_movie(const std::string& name, bool reverse);
void load_movie(const std::string& file, const std::string& name);
void show_movie_frame(int n);
void add_movie_frame();
void save_movie(const std::string& file, const std::string& name);
void list_movies(bool compact);
void write_anim_file(const std::string& name, int count);
// One step of playback as the idle callback would run it (tests drive it with a clock).
void run_movie_idle();

void register_movie_commands();
