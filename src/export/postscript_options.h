// The options of the PostScript writers (`psoption`): page size and its square box, the
// bounding-box mode, file extension, phantom extent, number format, label font and flag,
// patch and texture names, and the background ("fancy") decorations; the page-size list read
// from "psout_pagesizes.txt"; and the two decorations written into the data section.
#pragma once
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

struct PageSize {
  std::string name;
  std::string width_text, height_text;  // as written in the file
  double width = 0, height = 0;         // PostScript points
};

enum PsBboxMode { kBboxSquare = 0, kBboxFullpage = 1, kBboxSmallest = 2 };

// Fancy drawing bits.
constexpr int kFancyKnot = 1, kFancyFill = 2, kFancyEofill = 4, kFancyCircle = 8, kFancyBbox = 16;

struct PsOptions {
  std::string page_name = "letter";
  double page_width = 612, page_height = 792;
  std::array<int, 4> square_box{36, 126, 576, 666};  // sx0, sy0, sx1, sy1
  int bbox_mode = kBboxSquare;
  std::string extension = ".eps";
  std::optional<std::string> phantom;  // "xmin ymin xmax ymax"
  std::string number_format = "%.2f";  // one conversion of a real
  std::string format_pair = "%.2f %.2f ";
  std::string font = "/Helvetica";
  std::string patch_name = "Patch";
  std::string texture = "psout.pgm";
  std::optional<std::string> arrows;
  std::string xxx = "c fc bd";
  int label = 0;
  int fancy_bits = kFancyKnot;
  std::array<double, 3> fill{1, 0, 0}, eofill{0, 1, 0}, circle{0, 0, 0};
  std::array<double, 3> bbox_fill{-1, 0, 0}, bbox_outline{0, 0, 0};
  double bbox_outline_width = 2.0;
  double circle_a = 1.02, circle_b = 1.02;
  int note_counter = 0;
};
extern PsOptions ps_options;
extern std::vector<PageSize> page_sizes;

// The defaults; the first call also reads the page sizes (start-up, then `reset`).
void init_psout_options();
void set_page_size(double width, double height);
// The largest page side in PostScript points (some 350 m): the boxes made from it stay far
// inside the integers PostScript bounding boxes are written in.
constexpr double kLargestPageDimension = 1000000.0;
// Points of a dimension text: a plain number is points, else the last two characters are
// the unit (mm, in, cm, ft, any case). Bad texts complain and give 0, and so does a size that
// is not finite, not positive or beyond kLargestPageDimension.
double parse_page_dimension(const std::string& text);
// Adds a named page size; false (nothing added) when a dimension is bad.
bool add_page_size(const std::string& name, const std::string& width, const std::string& height);
// One line of the page-size list "NAME WIDTH HEIGHT" ("%" starts a comment line).
bool add_page_size_line(const std::string& line);
// Whether text is exactly one printf conversion of a real (flags, width, precision, then f,
// e or g): the fragment writers hand it real arguments only.
bool is_real_conversion(const std::string& text);
// text as a PostScript string literal, brackets included: backslashes and parentheses
// escaped, control and non-ASCII bytes as octal escapes.
std::string postscript_string(const std::string& text);

// The four numbers of the phantom extent (xmin, ymin, xmax, ymax); false after a complaint
// when its text is not four numbers.
bool read_phantom_extent(double extent[4]);

void write_background(std::FILE* file);
void write_knot_name_label(std::FILE* file, const std::string& name, double llx, double lly, double urx);

void psoption_body(const std::vector<std::string>& words, const std::vector<double>& values);
void register_psoption_commands();
