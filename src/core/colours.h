// Colours: the one parser of every colour a user types, the colour-name database read from
// "colours.txt" in the resource directory, and the HSV and RGB conversions.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "core/parameters.h"  // PackedColour: a<<24 | b<<16 | g<<8 | r

struct ColourRecord {
  std::string name;  // as written in the colour file, blanks between its words removed
  int red = 0, green = 0, blue = 0;
  ColourRecord() = default;
  ColourRecord(int r, int g, int b) : red(r), green(g), blue(b) {}
};

// Keyed by the name in lower case without blanks.
extern std::unordered_map<std::string, ColourRecord> colour_database;
// For each distinct colour value the first name the file gives it, in file order.
extern std::vector<std::string> colour_name_list;
// Every name of each colour value (alpha 255), in file order.
extern std::unordered_map<PackedColour, std::vector<std::string>> colour_aliases;
extern double hsv_saturation_factor;

// Reads a colour specification: "#rgb", "#argb", "#rrggbb", "#aarrggbb", "0xbgr"..., a
// decimal packed value, "rgb:r/g/b", "rgba:r/g/b/a", "hsv:h/s/v", "rgbi:R/G/B" or a name.
// Every output may be null. Returns 1, or 0 after a complaint with the outputs untouched.
// The word "random" is replaced in text by the name chosen.
int parse_colour_spec(std::string& text, int* red, int* green, int* blue, int* alpha, double* red_f, double* green_f,
                      double* blue_f, PackedColour* packed);
int parse_colour_spec(const std::string& text, int* red, int* green, int* blue, int* alpha, double* red_f,
                      double* green_f, double* blue_f, PackedColour* packed);
int parse_colour_fractions(const std::string& text, double* red, double* green, double* blue);
int parse_colour_rgb(const std::string& text, int* red, int* green, int* blue, double* red_f, double* green_f,
                     double* blue_f);
int parse_colour_ints(const std::string& text, int* red, int* green, int* blue);

bool lookup_colour_name(std::string& text, int* red, int* green, int* blue);
bool find_colour(std::string& text, int* red, int* green, int* blue);
int read_colour_file(const std::string& path);
int load_colour_database();
void load_colour_file(const std::string& name);
std::string pick_random_colour_name(const std::string& hint, int count);
std::string find_nearest_colour_name(double red, double green, double blue);
void print_colour_list();

PackedColour convert_hsv_to_rgb(double* red, double* green, double* blue, double hue, double saturation,
                                double value);
void convert_rgb_to_hsv(double* hue, double* saturation, double* value, double red, double green, double blue);
void unpack_colour(PackedColour colour, double* red, double* green, double* blue);
int hex_digit_value(char c);
