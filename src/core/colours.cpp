/*
 * Turns colour text into numbers and keeps the table of named colours behind it. A specification
 * is sorted by its first character or its prefix into a decimal, hexadecimal, numeric or name
 * form, and the result is then given both as bytes and as fractions. Names are looked up in a
 * database loaded at first need; one file reader fills its three tables together, so they must be
 * changed together. Reading another colour file replaces the tables instead of adding to them. The
 * HSV conversions at the end also serve the parser.
 */
#include "core/colours.h"
#include "core/random_numbers.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"

// Global state shared by the lookups, the random choice and the nearest-colour search;
// read_colour_file clears it together with the two tables below.
std::unordered_map<std::string, ColourRecord> colour_database;
std::vector<std::string> colour_name_list;
std::unordered_map<PackedColour, std::vector<std::string>> colour_aliases;
// Multiplies the saturation of every HSV to RGB conversion, so at values other than 1 the two
// conversions are no longer inverses.
double hsv_saturation_factor = 1.0;

namespace {
// Tried without loaded means that the default file failed; load_colour_database then answers 0
// without reading it again.
bool colour_database_tried = false;
bool colour_database_loaded = false;
constexpr double kByteFraction = 0.00392156862745098;  // 1/255

// Random digits and random colour names come from the program's one generator, so that a
// seeded run repeats them.
double colour_random_draw() { return rand_uniform(); }

// Makes the database key: "Light Blue" and "lightblue" both give "lightblue". Only the space
// character is dropped, not tabs.
std::string lower_without_blanks(const std::string& text) {
  std::string key;
  for (char c : text)
    if (c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// The masks keep a component from spilling into its neighbours, and the casts come before the
// shifts so that 255 << 24 does not overflow an int. Red 255, green 128, blue 0 and alpha 255 pack
// to 0xFF0080FF.
PackedColour pack(int r, int g, int b, int a) {
  return (static_cast<PackedColour>(a & 255) << 24) | (static_cast<PackedColour>(b & 255) << 16) |
         (static_cast<PackedColour>(g & 255) << 8) | static_cast<PackedColour>(r & 255);
}

// The "#" and "x" forms. With "x" the digit groups are blue, green, red, so the digits read
// like a packed colour written in hexadecimal.
bool parse_hex_form(const std::string& t, int v[4]) {
  // The length includes the leading mark, so 4 and 5 mean one digit per component, 7 and 9 two
  // digits; the longer of each pair starts with alpha.
  std::size_t n = t.size();
  int alpha = 255, g1 = 0, g2 = 0, g3 = 0;
  auto pair = [&](std::size_t at) { return hex_digit_value(t[at]) * 16 + hex_digit_value(t[at + 1]); };
  if (n == 4) {
    // Times 17 repeats the digit, as 8 becomes 0x88 = 136, so that f reaches the full 255.
    g1 = hex_digit_value(t[1]) * 17;
    g2 = hex_digit_value(t[2]) * 17;
    g3 = hex_digit_value(t[3]) * 17;
  } else if (n == 5) {
    alpha = hex_digit_value(t[1]) * 17;
    g1 = hex_digit_value(t[2]) * 17;
    g2 = hex_digit_value(t[3]) * 17;
    g3 = hex_digit_value(t[4]) * 17;
  } else if (n == 7) {
    g1 = pair(1);
    g2 = pair(3);
    g3 = pair(5);
  } else if (n == 9) {
    alpha = pair(1);
    g1 = pair(3);
    g2 = pair(5);
    g3 = pair(7);
  } else {
    complain("!invalid colour specification");
    return false;
  }
  // "#ff8000" is red 255, green 128, blue 0, while "0xff8000" is blue 255, green 128, red 0. Alpha
  // stays in front in both.
  bool rgb_order = t[0] == '#';
  v[0] = rgb_order ? g1 : g3;
  v[1] = g2;
  v[2] = rgb_order ? g3 : g1;
  v[3] = alpha;
  return true;
}

// "rgb:", "rgba:", "hsv:" and "rgbi:" followed by numbers separated by "/".
bool parse_numeric_form(const std::string& t, std::size_t prefix_length, double f[4]) {
  const char* numbers = t.c_str() + prefix_length;
  double n[4] = {0, 0, 0, 1.0};
  // The fourth character tells "rgba:" from the rest, which take three numbers. The caller has
  // checked that the text has at least 9 characters, so the index is valid.
  if (t[3] == 'a') {
    if (std::sscanf(numbers, "%lf/%lf/%lf/%lf", &n[0], &n[1], &n[2], &n[3]) < 4) {
      complain("!invalid quad colour specification!");
      return false;
    }
  } else if (std::sscanf(numbers, "%lf/%lf/%lf", &n[0], &n[1], &n[2]) < 3) {
    complain("!invalid triplet colour specification!");
    return false;
  }
  std::string prefix = t.substr(0, prefix_length);
  bool trace = par::verbose >= 2;
  f[3] = 1.0;
  if (prefix == "rgb:") {
    f[0] = n[0], f[1] = n[1], f[2] = n[2];
    if (trace) print_message(format_text("r = %f, g = %f, b = %f\n", n[0], n[1], n[2]));
  } else if (prefix == "rgba:") {
    f[0] = n[0], f[1] = n[1], f[2] = n[2], f[3] = n[3];
    if (trace) print_message(format_text("r = %f, g = %f, b = %f, a = %f\n", n[0], n[1], n[2], n[3]));
  } else if (prefix == "hsv:") {
    convert_hsv_to_rgb(&f[0], &f[1], &f[2], n[0], n[1], n[2]);
    if (trace) print_message(format_text("h = %f, s = %f, v = %f\n", n[0], n[1], n[2]));
  } else if (prefix == "rgbi:") {
    // Rounded to whole numbers before the division, so the caller's scaling by 255 gives the same
    // integers back.
    int r = round_to_int(n[0]), g = round_to_int(n[1]), b = round_to_int(n[2]);
    f[0] = r / 255.0, f[1] = g / 255.0, f[2] = b / 255.0;
    if (trace) print_message(format_text("R = %d, G = %d, B = %d\n", r, g, b));
  } else {
    complain_with_string("!invalid colour spec `%s', use one of: rgb:  hsv:  rgbi:  rgba:", t.c_str());
    return false;
  }
  return true;
}

// One line of a colour file; false when the reading must end.
bool read_colour_line(const std::string& line, int stored, const std::string& path) {
  std::vector<std::string> words;
  std::size_t p = 0;
  // Cuts the line at spaces; a run of several makes no empty words.
  while (p < line.size()) {
    std::size_t blank = line.find(' ', p);
    if (blank == std::string::npos) blank = line.size();
    if (blank > p) words.push_back(line.substr(p, blank - p));
    p = blank + 1;
  }
  // A lone word or a line starting with "%" is passed over without ending the reading.
  if (words.size() < 2 || words[0][0] == '%') return true;
  ColourRecord rec;
  std::size_t first_name_word = 3;
  if (words[0][0] == '#') {
    // A text starting with "#" goes to the hexadecimal parser and never to the name lookup, so the
    // tables being filled here are not consulted. The alpha it yields is not kept.
    int v[4];
    // A bad specification has been reported by the parser; the line is skipped.
    if (!parse_colour_spec(words[0], &v[0], &v[1], &v[2], &v[3], nullptr, nullptr, nullptr, nullptr)) return true;
    rec = ColourRecord(v[0], v[1], v[2]);
    first_name_word = 1;
  } else {
    if (words.size() < 4) return false;
    int v[3];
    for (int k = 0; k < 3; ++k) {
      char* end = nullptr;
      long n = std::strtol(words[static_cast<std::size_t>(k)].c_str(), &end, 10);
      // The whole word must be a number: "12a" stops at the "a" and ends the reading.
      if (*end != '\0') {
        complain(format_text("bad colour line %d in `%s'", stored + 1, path.c_str()));
        return false;
      }
      v[k] = static_cast<int>(n);
    }
    rec = ColourRecord(v[0], v[1], v[2]);
  }
  // Joins the words without blanks, so "light blue" is stored as "lightblue".
  for (std::size_t w = first_name_word; w < words.size(); ++w) rec.name += words[w];
  std::string key = lower_without_blanks(rec.name);
  // Names that differ only in case or blanks count as the same; the second one ends the reading as
  // a failure.
  if (colour_database.count(key)) {
    complain(format_text("colour `%s' already seen (line %d)", rec.name.c_str(), stored + 1));
    return false;
  }
  colour_database[key] = rec;
  PackedColour value = pack(rec.red, rec.green, rec.blue, 255);
  auto it = colour_aliases.find(value);
  // Only the first name of a value enters the name list. If "gray" and "grey" have the same
  // numbers, both can be looked up, but random choice and nearest search see just the first.
  if (it == colour_aliases.end()) {
    it = colour_aliases.emplace(value, std::vector<std::string>{}).first;
    colour_name_list.push_back(rec.name);
  }
  it->second.push_back(rec.name);
  return true;
}
}  // namespace

// The letter "a" is 97, so subtracting 87 gives 10. Each "r" makes its own random draw, so the
// three digits of "#rrr" are chosen separately. That letter must be tested before the general
// case.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == 'r') return static_cast<int>(colour_random_draw() * 16);
  return std::tolower(static_cast<unsigned char>(c)) - 87;
}

int parse_colour_spec(std::string& text, int* red, int* green, int* blue, int* alpha, double* red_f,
                      double* green_f, double* blue_f, PackedColour* packed) {
  // Without its zero, "0xff8000" starts with "x"; otherwise the digit test below would take it for
  // a decimal number.
  std::string t = text.rfind("0x", 0) == 0 ? text.substr(1) : text;
  std::size_t prefix = 0;
  // Nine characters is the shortest complete form, as in "rgb:1/0/0". Anything shorter with a
  // colon is not treated as a numeric form and goes on to the remaining tests.
  if (t.size() >= 9 && t[3] == ':')
    prefix = 4;
  else if (t.size() >= 9 && t[4] == ':')
    prefix = 5;
  int v[4] = {0, 0, 0, 255};
  double f[4] = {0, 0, 0, 1.0};
  bool from_fractions = false;
  char first = t.empty() ? '\0' : t[0];
  if (std::isdigit(static_cast<unsigned char>(first))) {
    // The low byte is red, so 255 is pure red and 16711680 pure blue. Bits above the low 24 are
    // ignored and alpha stays 255.
    unsigned long long n = std::strtoull(t.c_str(), nullptr, 10);
    v[0] = static_cast<int>(n & 255);
    v[1] = static_cast<int>((n >> 8) & 255);
    v[2] = static_cast<int>((n >> 16) & 255);
  } else if (first == 'x' || first == '#') {
    if (!parse_hex_form(t, v)) return 0;
  } else if (prefix) {
    if (!parse_numeric_form(t, prefix, f)) return 0;
    from_fractions = true;
  } else {
    // Given `text` and not the local copy, so that the name chosen for "random" reaches the
    // caller.
    if (!lookup_colour_name(text, &v[0], &v[1], &v[2])) return 0;
  }
  // Whichever form was parsed, the other is derived from it: a fraction of 0.2 gives 51, and a
  // byte of 51 gives 0.2. The outputs are written only after this point, when nothing can fail any
  // more.
  if (from_fractions) {
    for (int k = 0; k < 3; ++k) v[k] = round_to_int(f[k] * 255);
    v[3] = round_to_int(f[3] * 255);
  } else {
    for (int k = 0; k < 3; ++k) f[k] = v[k] / 255.0;
  }
  if (red) *red = v[0];
  if (green) *green = v[1];
  if (blue) *blue = v[2];
  if (alpha) *alpha = v[3];
  if (red_f) *red_f = f[0];
  if (green_f) *green_f = f[1];
  if (blue_f) *blue_f = f[2];
  if (packed)
    *packed = (static_cast<PackedColour>(v[3]) << 24) | (static_cast<PackedColour>(v[2]) << 16) |
              (static_cast<PackedColour>(v[1]) << 8) | static_cast<PackedColour>(v[0]);
  return 1;
}

int parse_colour_spec(const std::string& text, int* red, int* green, int* blue, int* alpha, double* red_f,
                      double* green_f, double* blue_f, PackedColour* packed) {
  // The name chosen for "random" stays in this copy, so a caller that wants it must pass a string
  // that can be changed.
  std::string copy = text;
  return parse_colour_spec(copy, red, green, blue, alpha, red_f, green_f, blue_f, packed);
}

int parse_colour_fractions(const std::string& text, double* red, double* green, double* blue) {
  return parse_colour_spec(text, nullptr, nullptr, nullptr, nullptr, red, green, blue, nullptr);
}

int parse_colour_rgb(const std::string& text, int* red, int* green, int* blue, double* red_f, double* green_f,
                     double* blue_f) {
  return parse_colour_spec(text, red, green, blue, nullptr, red_f, green_f, blue_f, nullptr);
}

int parse_colour_ints(const std::string& text, int* red, int* green, int* blue) {
  return parse_colour_spec(text, red, green, blue, nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool lookup_colour_name(std::string& text, int* red, int* green, int* blue) {
  if (!load_colour_database()) return false;
  int r = 0, g = 0, b = 0;
  if (!find_colour(text, &r, &g, &b)) {
    complain_with_string("!colour `%s' not found", text.c_str());
    return false;
  }
  *red = r, *green = g, *blue = b;
  if (par::verbose >= 2)
    print_message_string(format_text(
        "colour `%s' can also be specified as `rgbi:%d/%d/%d',\n`#%02x%02x%02x' or `rgb:%.2f/%.2f/%.2f'\n",
        text.c_str(), r, g, b, r, g, b, r * kByteFraction, g * kByteFraction, b * kByteFraction));
  return true;
}

// Neither loads the database nor complains; lookup_colour_name does both around it. False leaves
// the three outputs unwritten.
bool find_colour(std::string& text, int* red, int* green, int* blue) {
  if (text == "random") {
    if (colour_name_list.empty()) return false;
    auto at = static_cast<std::size_t>(static_cast<double>(colour_name_list.size()) * colour_random_draw());
    // A draw of exactly 1 would index one past the end.
    if (at >= colour_name_list.size()) at = colour_name_list.size() - 1;
    text = colour_name_list[at];
  }
  auto it = colour_database.find(lower_without_blanks(text));
  if (it == colour_database.end()) return false;
  *red = it->second.red, *green = it->second.green, *blue = it->second.blue;
  return true;
}

int read_colour_file(const std::string& given) {
  std::string path = given;
  if (path.size() < 4 || path.compare(path.size() - 4, 4, ".txt") != 0) path += ".txt";
  FILE* f = open_regular_file(path);
  if (!f) {
    complain_with_string("couldn't open file `%s'", path.c_str());
    return 0;
  }
  // Cleared only once the file is open, so a missing file leaves the old tables in place. A bad
  // line further on leaves the entries read before it.
  colour_database.clear();
  colour_name_list.clear();
  colour_aliases.clear();
  int result = 1;
  std::string line;
  // The end of the file is handled like a newline, so a last line without one is still read before
  // the loop ends.
  for (int c = std::fgetc(f);; c = std::fgetc(f)) {
    if (c != EOF && c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && !read_colour_line(line, static_cast<int>(colour_database.size()), path)) {
      result = 0;
      break;
    }
    line.clear();
    if (c == EOF) break;
  }
  std::fclose(f);
  if (par::verbose >= 4) {
    for (const auto& [value, names] : colour_aliases) {
      std::printf("%x\n", value);
      for (const auto& n : names) std::printf("%s ", n.c_str());
      std::printf("\n");
    }
    std::printf("size is %zu\n", colour_aliases.size());
  }
  // A whole file read is the database, however it was asked for: names look up in it from now on.
  if (result == 1) colour_database_tried = colour_database_loaded = true;
  return result;
}

int load_colour_database() {
  if (colour_database_tried) return colour_database_loaded ? 1 : 0;
  // Set before the reading, so a missing or bad file is reported once and not again at each
  // lookup.
  colour_database_tried = true;
  if (read_colour_file(resource_directory + "/colours.txt") <= 0) {
    complain("!colours database is missing or corrupted");
    return 0;
  }
  colour_database_loaded = true;
  return 1;
}

void load_colour_file(const std::string& name) {
  // The file lies in the resource folder: a line from a file's data may not climb out of it.
  if (read_off_path_refused(name, "colour set " + name)) return;
  // The default tables go in first, so they remain in use if the named file cannot be opened.
  if (!colour_database_loaded) load_colour_database();
  if (read_colour_file(resource_directory + "/" + name) > 0) colour_database_loaded = true;
}

// The hint and the count appear only in the trace message and do not narrow the choice. An empty
// name list gives "none".
std::string pick_random_colour_name(const std::string& hint, int count) {
  if (!colour_database_loaded) load_colour_database();
  if (par::verbose >= 3) std::printf("`%s', %d\n", hint.c_str(), count);
  if (colour_name_list.empty()) return "none";
  auto at = static_cast<std::size_t>(static_cast<double>(colour_name_list.size()) * colour_random_draw());
  if (at >= colour_name_list.size()) at = colour_name_list.size() - 1;
  return colour_name_list[at];
}

// Compares squared distances between red, green and blue fractions, so the arguments are expected
// from 0 to 1. The square root is not needed to find the smallest. Returns "unknown" without a
// database and "none" when the name list is empty.
std::string find_nearest_colour_name(double r, double g, double b) {
  if (!load_colour_database()) return "unknown";
  std::string best = "none";
  double best_distance = 1e9;
  // Walk the names in file order, so that of equally near colours the first listed wins.
  for (const auto& name : colour_name_list) {
    // operator[] would insert a missing key, but read_colour_line stores a record under this key
    // before listing the name.
    const ColourRecord& rec = colour_database[lower_without_blanks(name)];
    double dr = rec.red / 255.0 - r, dg = rec.green / 255.0 - g, db = rec.blue / 255.0 - b;
    double d = dr * dr + dg * dg + db * db;
    if (d < best_distance) {
      best_distance = d;
      best = rec.name;
    }
  }
  return best;
}

void print_colour_list() {
  load_colour_database();
  for (const auto& name : colour_name_list) {
    const ColourRecord& rec = colour_database[lower_without_blanks(name)];
    print_message_string(format_text("%d %d %d %s\n", rec.red, rec.green, rec.blue, rec.name.c_str()));
  }
}

PackedColour convert_hsv_to_rgb(double* red, double* green, double* blue, double hue, double saturation,
                                double value) {
  // Saturation is capped at 1 after scaling; zero or less is caught below as a grey, where hue
  // plays no part.
  double s = saturation * hsv_saturation_factor;
  if (s > 1) s = 1;
  double v = value < 0 ? 0 : (value > 1 ? 1 : value);
  double r, g, b;
  if (s <= 0) {
    r = g = b = v;
  } else {
    // Hue in degrees becomes a sector number of 60 degrees each. Twenty turns are added to a
    // negative hue, so -30 becomes 7170, which falls in sector 5 like 330.
    double h = (hue < 0 ? hue + 7200 : hue) * 0.01666666;
    int i = static_cast<int>(h);
    double f = h - i;
    // The fraction f slides between neighbouring corners of the colour wheel. Hue 30 at full
    // saturation and value has f near 0.5 in sector 0, giving red 1, green about 0.5 and blue 0.
    double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    // The double remainder keeps the sector from 0 to 5 even when a hue below -7200 leaves i
    // negative.
    switch (((i % 6) + 6) % 6) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  if (red) *red = r;
  if (green) *green = g;
  if (blue) *blue = b;
  // The packed result is opaque and cuts its bytes off instead of rounding: 0.5 gives 127. The
  // fractions written above keep their precision.
  return 0xFF000000u | (static_cast<PackedColour>(b * 255) << 16) | (static_cast<PackedColour>(g * 255) << 8) |
         static_cast<PackedColour>(r * 255);
}

void convert_rgb_to_hsv(double* hue, double* saturation, double* value, double r, double g, double b) {
  double mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
  double mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
  *value = mx;
  *saturation = mx == 0 ? 0 : (mx - mn) / mx;
  // Without a largest component there is no hue, and the divisions below would be by zero.
  if (mx == mn) {
    *hue = 0;
    return;
  }
  // The largest component picks the base angle and the other two shift it by at most 60 degrees.
  // Red 1, green 0, blue 0.5 gives 60 * -0.5 + 360 = 330; the 360 keeps such hues from going
  // negative, and fmod brings the rest below 360.
  double d = mx - mn, h;
  if (mx == r)
    h = 60 * (g - b) / d + 360;
  else if (mx == g)
    h = 60 * (b - r) / d + 120;
  else
    h = 60 * (r - g) / d + 240;
  h = std::fmod(h, 360.0);
  if (h < 0) h += 360;
  *hue = h;
}

// Red is the lowest byte, as in pack; the alpha byte is ignored.
void unpack_colour(PackedColour colour, double* red, double* green, double* blue) {
  *red = (colour & 255) * kByteFraction;
  *green = ((colour >> 8) & 255) * kByteFraction;
  *blue = ((colour >> 16) & 255) * kByteFraction;
}
