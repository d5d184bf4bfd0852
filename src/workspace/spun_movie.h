// Movies of a spinning surface: every frame the surface is turned, written as an SDL patch
// into a copy of an SDL template (the patch of that name replaced) and rendered by an outside
// renderer started with its arguments as a vector. `asmsetup` chooses the renderer and names.
#pragma once
#include <string>

struct SpunMovieSettings {
  int renderer = 1;  // 0 the program "renderer", 1 the program "raytracer"
  std::string shader, patch, sdl;  // empty until the first set-up
};
extern SpunMovieSettings spun_movie_settings;

// asmsetup OPTION VALUE; with no option it fills the defaults and prints the set-up.
void set_spun_movie_options(const std::string& option, const std::string& value);
// asmovie FRAMES D0 D1 D2 (degrees per frame): 1 when every frame was rendered.
int make_spun_movie(int frames, double d0, double d1, double d2);

void register_spun_movie_commands();
