// Spun surfaces in files: the binary ".4ds" form that `ssave` writes (magic "SK4D", a count,
// then the four 4-D corners of each segment as big-endian singles) and a text form of 16
// numbers a line that other programs can produce. A loaded surface is shown without a knot.
#pragma once
#include <string>

#include "core/parameters.h"

// The colour every loaded segment gets.
inline constexpr PackedColour kLoadedSurfaceColour = 0xFFAA8844u;  // red 0x44, green 0x88, blue 0xAA
// The longest text line the text reader takes (without its line end).
inline constexpr int kLongestSurfaceLine = 554;

// ssave [NAME]: NAME (default "surface") with ".4ds" unless it ends so.
void save_spun_surface(const std::string& name, int argc);
// sload NAME: binary, or text when the name ends in ".txt". A bad file leaves the surface.
void load_spun_surface(const std::string& name, int argc);
void load_spun_surface_text(const std::string& name);

void register_spun_surface_file_commands();
