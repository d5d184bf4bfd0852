/*
 * Keeps the clip, even-odd clip and frame shapes of a PostScript picture, and the look of the
 * discs drawn for placed tangles, and writes both as PostScript text. The option commands only
 * change this shared state; the write functions read it later, when a picture is made.
 * Coordinates, radii and line widths are stored in knot units and turned into page units by toPS
 * and psScale inside the PostScript, so the definitions of those two must come earlier in the
 * output.
 */
#include "export/postscript_clips.h"

#include <algorithm>
#include <cmath>

#include "core/argument_values.h"
#include "core/colours.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "tangle/placed_tangles.h"

// One record each for clip, eoclip and frame, indexed by the k...Record constants.
std::array<ClipRecord, 3> clip_records;

namespace {
using Colour = std::array<double, 3>;

// The holder-disc output: disc i takes entry i modulo the length of every list.
struct HolderDiscOutput {
  bool on = false;
  std::vector<double> line_widths{0.22};
  std::vector<Colour> colours{Colour{0, 0, 0}};
  std::vector<Colour> fill_colours{Colour{2, 0, 0}};  // a red above 1.1: not filled
  std::vector<double> dashes{0};
  std::vector<double> scales{1.0};
  // Set once a fill colour has been understood, and cleared only by init; until then no fills are
  // written.
  bool fill_given = false;
};
HolderDiscOutput holders;

bool number_of(std::string word, double* value) {
  int i = 0;
  return is_number_kind(parse_word_value(word, &i, value));
}

std::string word_at(const std::vector<std::string>& w, std::size_t k) { return k < w.size() ? w[k] : ""; }

// Repeats a short list over many items: with two entries, items 0, 2 and 4 take the first and
// items 1 and 3 the second. The list must not be empty, since the index is taken modulo its size.
template <typename T>
const T& cycled(const std::vector<T>& list, std::size_t i) {
  return list[i % list.size()];
}

void print_holder_state() { print_message(holders.on ? "tholder output is ... on\n" : "tholder output is ... off\n"); }

void report_list(const char* what, std::size_t n) {
  print_message_string(format_text("using %d %s%s\n", static_cast<int>(n), what, n >= 2 ? "s" : ""));
}

// A colour word of the holder lists; `missing` when the word is no colour.
Colour colour_or(const std::string& word, const Colour& missing, bool* parsed) {
  // silent is raised only for this parse and then put back, because a word that is no colour is
  // accepted here and stands for `missing`.
  const int saved = par::silent;
  par::silent = 1;
  double r = 0, g = 0, b = 0;
  const int ok = parse_colour_fractions(word, &r, &g, &b);
  par::silent = saved;
  *parsed = ok != 0;
  return ok ? Colour{r, g, b} : missing;
}
}  // namespace

void reset_clip_record(int index) { clip_records[static_cast<std::size_t>(index)] = ClipRecord{}; }

// Stores a circle as one path with one point, its centre, so the writer's loop over the paths runs
// once. The reset drops any width and colour set before.
void set_clip_circle(const Vec3& centre, int index, double radius) {
  reset_clip_record(index);
  ClipRecord& r = clip_records[static_cast<std::size_t>(index)];
  r.shape = kClipCircle;
  r.radius = radius;
  r.centre = centre;
  r.points = {centre};
  r.point_counts = {1};
  // The writer takes a colour and a width for each framed path, so these lists may not stay empty.
  // A width of 0 is PostScript's thinnest line.
  if (index == kFrameRecord) {
    r.colours = {Colour{0, 0, 0}};
    r.line_widths = {0};
  }
}

// Copies the bead positions, so later changes to the knot leave the path as it was. A refused knot
// leaves the old record untouched, as the check comes before the reset.
bool set_clip_path_from_knot(int index) {
  if (component_count < 1 || bead_count <= 2) {
    complain("!current knot not suitable");
    return false;
  }
  reset_clip_record(index);
  ClipRecord& r = clip_records[static_cast<std::size_t>(index)];
  r.shape = kClipPath;
  r.points.assign(bead_positions.data(), bead_positions.data() + bead_count);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& comp = component_table[static_cast<std::size_t>(c)];
    // The points of all components lie in one list and the counts divide it: components of 40 and
    // 25 beads give counts 40 and 25, and the second path starts at point 40.
    r.point_counts.push_back(std::max(comp.last - comp.first + 1, 0));
    // Each component's colour and tube radius become the colour and line width of its part of the
    // frame.
    if (index == kFrameRecord) {
      r.colours.push_back(comp.colour);
      r.line_widths.push_back(comp.radius);
    }
  }
  return true;
}

// Word 1 picks the record, with the frame as the fallback, and word 2 the shape or setting. A
// shape replaces the whole record, so linewidth and colour have to be given after it.
void psoption_clip(const std::vector<std::string>& w) {
  const std::string kind = word_at(w, 1);
  const int index = match_option(kind, "clip") ? kClipRecord : match_option(kind, "eoclip") ? kEoclipRecord : kFrameRecord;
  const std::string shape = word_at(w, 2);
  const int argc = static_cast<int>(w.size()) - 1;
  double a = 1, b = 0;
  const bool have_a = argc >= 3 && number_of(w[3], &a);
  const bool have_b = argc >= 4 && number_of(w[4], &b);
  // The optional numbers are a factor and then an addition: a radius of 10 with words 1.1 and 0.5
  // becomes 10 * 1.1 + 0.5 = 11.5. The addition counts only when the factor is a number.
  auto scaled = [&](double r0) { return have_a ? r0 * a + (have_b ? b : 0) : r0; };
  ClipRecord& frame = clip_records[kFrameRecord];
  if (!shape.empty() && match_option(shape, "circle")) {
    double rmax = 0, rmin = 0;
    cylindrical_radius_range(rmax, rmin);
    set_clip_circle(Vec3{0, 0, 0}, index, scaled(rmax));
  } else if (!shape.empty() && match_option(shape, "sphere")) {
    set_clip_circle(utility_sphere_centre, index, scaled(utility_sphere_radius));
  } else if (!shape.empty() && (match_option(shape, "path") || match_option(shape, "plpath"))) {
    set_clip_path_from_knot(index);
  } else if (!shape.empty() && match_option(shape, "off")) {
    reset_clip_record(index);
  } else if (!shape.empty() && match_option(shape, "linewidth")) {
    double width = 0;
    number_of(word_at(w, 3), &width);
    // Overwrites the entries that exist and adds none, so without a frame shape this changes
    // nothing. It acts on the frame whichever record word 1 named.
    for (double& lw : frame.line_widths) lw = width;
  } else if (!shape.empty() && (match_option(shape, "colour") || match_option(shape, "color"))) {
    Colour c{0, 0, 0};
    // One word is a colour name and three are red, green and blue. The condition of the second
    // branch reads the three numbers itself, which is why its body is empty.
    if (argc == 3) {
      int ri = 0, gi = 0, bi = 0;
      if (!parse_colour_rgb(w[3], &ri, &gi, &bi, &c[0], &c[1], &c[2])) return;
    } else if (argc == 5 && number_of(w[3], &c[0]) && number_of(w[4], &c[1]) && number_of(w[5], &c[2])) {
    } else {
      complain("!badly formed colour, use either a colour name or a RGB triple");
      return;
    }
    for (Colour& fc : frame.colours) fc = c;
  } else {
    complain_with_string("!unknown option `%s', use one of: circle path plpath sphere colour linewidth", shape.c_str());
  }
}

void init_holder_disc_output() { holders = HolderDiscOutput{}; }

// Changes one setting of the holder discs per call and then prints whether the output is on.
// Setting a list does not switch the output on.
void psoption_tholders(const std::vector<std::string>& w) {
  const std::string sub = word_at(w, 2);
  if (sub.empty()) {
    print_holder_state();
    return;
  }
  const std::vector<std::string> values(w.begin() + std::min<std::ptrdiff_t>(3, static_cast<std::ptrdiff_t>(w.size())),
                                        w.end());
  auto numbers = [&](std::vector<double>& list) {
    list.clear();
    for (const std::string& v : values) {
      double x = 0;
      number_of(v, &x);
      list.push_back(x);
    }
  };
  auto is = [&](const char* k) { return match_option(sub, k); };
  // The list words are gathered here so that one test can refuse an empty list before any branch
  // clears the old one.
  const bool is_list = is("colour") || is("color") || is("fillcolour") || is("fillcolor") || is("linewidth") ||
                       is("width") || is("scale") || is("linedash") || is("dash");
  if (is("init")) {
    init_holder_disc_output();
    return;
  }
  if (is("none") || is("no") || is("off")) {
    holders.on = false;
  } else if (is("yes") || is("on")) {
    holders.on = true;
  } else if (is_list && values.empty()) {
    // An empty list would leave the discs without a value to take.
    complain_with_string("!tholders %s needs at least one value", sub.c_str());
    return;
  } else if (is("colour") || is("color")) {
    holders.colours.clear();
    for (const std::string& v : values) {
      bool parsed = false;
      holders.colours.push_back(colour_or(v, Colour{0, 0, 0}, &parsed));
    }
    report_list("colour", holders.colours.size());
  } else if (is("fillcolour") || is("fillcolor")) {
    holders.fill_colours.clear();
    for (const std::string& v : values) {
      bool parsed = false;
      // A word that is no colour still takes its place in the list, as an entry that means no
      // fill. A colour followed by such a word therefore fills every second disc.
      holders.fill_colours.push_back(colour_or(v, Colour{2, 0, 0}, &parsed));
      if (parsed) holders.fill_given = true;
    }
    report_list("colour", holders.fill_colours.size());
  } else if (is("linewidth") || is("width")) {
    numbers(holders.line_widths);
    report_list("line width", holders.line_widths.size());
  } else if (is("scale")) {
    numbers(holders.scales);
    report_list("scale", holders.scales.size());
  } else if (is("linedash") || is("dash")) {
    numbers(holders.dashes);
    report_list("line dash", holders.dashes.size());
  } else {
    complain_with_string("!unknown option `%s', choose from:\n     init|on|off\n     colour COLOUR1 COLOUR2 ...\n"
                         "     linewidth|width LINEWIDTH1 LINEWIDTH2 ...\n     linedash|dash LINEDASH1 LINEDASH2 ...\n"
                         "     scale SCALE1 SCALE2 ...\n     fillcolour COLOUR1 COLOUR2 ...",
                         sub.c_str());
    return;
  }
  print_holder_state();
}

// Writes one record as a path. For the two clips all parts join a single path and one operator at
// the end applies it; a frame strokes each part by itself, in its own colour and width.
void write_clip_path(std::FILE* f, int index) {
  const ClipRecord& r = clip_records[static_cast<std::size_t>(index)];
  if (r.shape == kClipNone || r.point_counts.empty()) return;
  if (index == kClipRecord) std::fputs("\n\n% clip begin\n\n\nnewpath\n\n", f);
  if (index == kEoclipRecord) std::fputs("\n\n% eoclip begin\n\n\nnewpath\n\n", f);
  if (index == kFrameRecord) std::fputs("\n\n% frame begin\n\ngsave\n\n", f);
  // Runs on through all parts and is not reset per part, since the parts share one point list.
  std::size_t point = 0;
  for (std::size_t p = 0; p < r.point_counts.size(); ++p) {
    if (index == kFrameRecord) {
      const Colour& c = cycled(r.colours, p);
      std::fprintf(f, "%f psScale mul setlinewidth %f %f %f setrgbcolor\n\nnewpath\n", cycled(r.line_widths, p), c[0],
                   c[1], c[2]);
    }
    if (r.shape == kClipCircle) {
      std::fprintf(f, "%f %f toPS %f psScale mul 0 360 arc\n", r.centre.x, r.centre.y, r.radius);
    } else {
      const int n = r.point_counts[p];
      for (int k = 0; k < n && point < r.points.size(); ++k, ++point)
        std::fprintf(f, "%f %f toPS %s", r.points[point].x, r.points[point].y, k == 0 ? "moveto\n" : "lineto\n");
      // Joins the last point to the first, for open components as well.
      std::fputs("closepath\n", f);
    }
    if (index == kFrameRecord) std::fputs("\nstroke\n\n", f);
  }
  // The frame has its own gsave and grestore, while a clip stays in force after this function
  // until the caller restores the graphics state.
  if (index == kClipRecord) std::fputs("\nclip\n\n% clip end\n\n", f);
  if (index == kFrameRecord) std::fputs("grestore\n\n% frame end\n\n", f);
  if (index == kEoclipRecord) std::fputs("\neoclip\n\n% eoclip end\n\n", f);
}

// The procedure uses its operands from the top of the stack: colour, then centre, then radius.
// After the translate only the radius is left, and "0 0 3 2 roll" turns r 0 0 into 0 0 r, the
// order arc needs around the new origin.
void write_holder_disc_fills(std::FILE* f) {
  if (!holders.on || placed_tangles.empty() || !holders.fill_given) return;
  std::fputs("\n\n% Tangle holders\n\n/tholderFill {\n  gsave\n  setrgbcolor\n  0 setlinewidth\n  toPS translate\n"
             "  psScale mul 0 0 3 2 roll 0 360 arc closepath fill\n  grestore\n} def\n\n", f);
  for (std::size_t i = 0; i < placed_tangles.size(); ++i) {
    const PlacedTangle& t = placed_tangles[i];
    const Colour& c = cycled(holders.fill_colours, i);
    // Real colour parts end at 1, so a red of 2 marks a disc without fill. The index still counts
    // that disc, so the following ones keep their colours.
    if (c[0] > 1.1) continue;
    std::fprintf(f, "%f  %f %f  %f %f %f tholderFill\n", t.radius * cycled(holders.scales, i), t.centre.x, t.centre.y,
                 c[0], c[1], c[2]);
  }
  std::fputs("\n\n", f);
}

// Works like the fills, with line width and dash length on top of the stack. A dash of 0 skips
// setdash and leaves the line solid; a larger one is used for both dashes and gaps.
void write_holder_disc_outlines(std::FILE* f) {
  if (!holders.on || placed_tangles.empty()) return;
  std::fputs("\n\n% Tangle holders\n\n/tholder {\n  gsave\n  dup /tholderDash exch def\n"
             "  0 gt {[tholderDash psScale mul] 0 setdash} if\n  psScale mul setlinewidth\n  setrgbcolor\n"
             "  toPS translate\n  psScale mul 0 0 3 2 roll 0 360 arc closepath stroke\n  grestore\n} def\n\n", f);
  for (std::size_t i = 0; i < placed_tangles.size(); ++i) {
    const PlacedTangle& t = placed_tangles[i];
    const Colour& c = cycled(holders.colours, i);
    // Each list repeats at its own length: with two colours and three widths the combinations
    // start again at the seventh disc.
    std::fprintf(f, "%f  %f %f  %f %f %f  %f %f tholder\n", t.radius * cycled(holders.scales, i), t.centre.x, t.centre.y,
                 c[0], c[1], c[2], cycled(holders.line_widths, i), cycled(holders.dashes, i));
  }
  std::fputs("\n\n", f);
}
