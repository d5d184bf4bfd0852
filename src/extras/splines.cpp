/*
 * Keeps a list of B-spline curves that are read from OBJ files or offered by other code, checked,
 * drawn with OpenGL and sampled into bead components of the link. A file passes line by line into
 * the shared reader tables, and its "end" statement hands them to add_bspline, which refuses
 * inconsistent data and appends the curve to spline_list. Drawing, measuring and sampling rest on
 * the same recursive basis functions, which are zero at the last knot, so their walks stop short
 * of tMax. The reader tables outlive a load and are emptied once spline_max_size has changed. The
 * "spline" command works only after register_spline_commands has run.
 */
#include "extras/splines.h"

#include <climits>
#include <GL/gl.h>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"

// A std::list leaves its elements in place when others come or go, so the pointers that
// add_bspline returns and load_spline_file collects stay valid until that very curve is deleted.
std::list<BSpline> spline_list;
int spline_name_counter = 1;
int spline_centering = 1;
// One limit for vertices, control points and knots alike. Changing it does not resize the reader
// tables at once; fit_reader_tables does that at their next use.
int spline_max_size = 300;
double control_polygon_colour[3] = {1, 0, 0};
double spline_colour[3] = {0, 1, 0};

namespace {

// The longest line the file reader takes, and the steps of the drawn and measured curves.
constexpr std::size_t kMaxReaderLine = 199;
constexpr int kDrawSteps = 400;
constexpr int kMinSampleBeads = 4;
// The room a sampled component must leave in the bead store.
constexpr long long kSampleSpareBeads = 22;

// What the file reader keeps between lines (and, for -v, -c and -p, after it).
struct SplineReader {
  int made_for = -1;  // spline_max_size the tables were made for
  std::vector<Vec3> vertices;
  int vertex_count = 1;  // OBJ indices start at 1: slot 0 stays the zero point
  std::vector<int> entries;
  int entry_count = -2;  // the first two numbers of a curve statement are its range
  double range_min = 0, range_max = 0;
  std::vector<double> knots;
  int knot_count = 0;
  int degree = 0;
  int line_number = 1;
  bool seen_vertex = false, seen_cstype = false, seen_degree = false, seen_parm = false, seen_curv = false;
} reader;

// Remakes the three tables when the limit differs from the one they were made for; the initial -1
// matches no limit and forces the first allocation. The counts must be reset together with the
// contents, since a count kept from a larger table would index past the end of a smaller one.
void fit_reader_tables() {
  if (reader.made_for == spline_max_size) return;
  // The loaders refuse a number only when its index is greater than spline_max_size, so an index
  // equal to the limit is still written. The tables therefore need at least one slot more than the
  // limit, which the 5 extra provide.
  const auto size = static_cast<std::size_t>(spline_max_size) + 5;
  reader.vertices.assign(size, Vec3{});
  reader.entries.assign(size, 0);
  reader.knots.assign(size, 0.0);
  reader.vertex_count = 1;
  reader.entry_count = -2;
  reader.knot_count = 0;
  reader.made_for = spline_max_size;
}

// Ready for the next curve of a file: its vertices (and that they were seen) stay.
void clear_curve_statement() {
  // Only flags and counts are reset. Old numbers remain in the tables beyond the counts, so
  // readers must stay below entry_count and knot_count.
  reader.seen_cstype = reader.seen_degree = reader.seen_parm = reader.seen_curv = false;
  reader.degree = 0;
  reader.entry_count = -2;
  reader.knot_count = 0;
}

const char* shape_word(const BSpline& c) { return c.closed ? "closed" : "open"; }

void print_summary(const BSpline& c) {
  print_message(format_text("%s: deg %d, tMin %f, tMax %f, #cps %d, #knots %d, %s\n", c.name.c_str(), c.degree, c.tMin,
                            c.tMax, c.last_control_index + 1, c.last_knot_index + 1, shape_word(c)));
}

// Returns the first match in list order, or null. Names are not checked for duplicates when curves
// are added, so a later curve of the same name is reached only after the earlier one is gone.
BSpline* find_spline(const std::string& name) {
  for (BSpline& c : spline_list)
    if (c.name == name) return &c;
  return nullptr;
}

// The shift that bead_point takes off each sampled point. draw_splines applies the same shift as a
// translation, so beads and drawn curve coincide; change both together.
Vec3 drawn_offset(const BSpline& c) { return spline_centering ? c.centre : Vec3{}; }

Vec3 bead_point(const BSpline& c, double t) {
  Vec3 p;
  evaluate_bspline(p, c, t);
  const Vec3 o = drawn_offset(c);
  return Vec3{p.x - o.x, p.y - o.y, p.z - o.z};
}

// The beads of one curve at equal parameter steps, or at equal chord spacing.
std::vector<Vec3> parameter_beads(const BSpline& c, int n) {
  // An open curve gets n - 1 beads and a closed one n. With n = 5 an open curve is taken at 0,
  // 1/4, 1/2 and 3/4 of its range, a closed one at 0, 1/5, 2/5, 3/5 and 4/5. Neither takes tMax
  // itself.
  const int count = n - 1 + c.closed;
  std::vector<Vec3> beads;
  beads.reserve(static_cast<std::size_t>(count));
  for (int j = 0; j < count; ++j) beads.push_back(bead_point(c, c.tMin + j * (c.tMax - c.tMin) / count));
  return beads;
}

std::vector<Vec3> spaced_beads(const BSpline& c, int n) {
  const double spacing_length = spline_arc_length(c);
  const int count = c.closed ? n : n - 1;
  // The same step counts as in spline_arc_length, so this walk visits the very points whose chords
  // were summed there. With other steps the spacing would no longer belong to the polygon being
  // walked.
  const int steps = c.closed ? 10000 : 9999;
  const double dt = (c.tMax - c.tMin) / steps;
  const double spacing = spacing_length / count;
  std::vector<Vec3> beads{bead_point(c, c.tMin)};
  // The walk stops short of tMax: there every basis function of a clamped curve is 0, and the
  // point there would be the origin, not the curve's end.
  for (int j = 1; j < steps && static_cast<int>(beads.size()) < count + 1; ++j) {
    const Vec3 p = bead_point(c, c.tMin + j * dt);
    // The chord from the last bead must exceed the spacing, so neighbours are slightly further
    // apart than asked. An open curve of length 12 with n = 5 has spacing 3: a straight one gets
    // beads at 0 and just past 3, 6 and 9. Where the curve bends, chords are shorter than the path
    // and fewer beads may come out.
    if (compute_point_distance(beads.back(), p) > spacing) beads.push_back(p);
  }
  return beads;
}

// A number of a curve or knot statement; false for a word that is none.
bool reader_number(const std::string& text, int* integer, double* value) {
  // Both readings of the word are handed back because the callers differ: vertex indices use the
  // integer, range ends and knots the double. On failure the caller's variables stay untouched.
  std::string word = text;
  int iv = 0;
  double dv = 0;
  if (!is_number_kind(parse_word_value(word, &iv, &dv))) return false;
  *integer = iv;
  *value = dv;
  return true;
}

// Feeds the words of one "parm u" or "curv" line to its loader; false (after a complaint) on
// a word that is no number. The words go straight to the loader: nothing in the file is ever
// run as a command line.
bool feed_loader_words(const std::string& text, bool knots) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t b = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (b == i) break;
    const std::string word = text.substr(b, i - b);
    // The backslash that announces a continuation line is no number, so it has to be skipped
    // before reader_number would complain about it.
    if (word[0] == '\\') continue;
    int integer = 0;
    double value = 0;
    if (!reader_number(word, &integer, &value)) {
      complain(format_text("bad data on line %d", reader.line_number));
      return false;
    }
    // A file past the size limit stops at its first refused number: a curve cut short could
    // still pass the checks as a different curve.
    if (!(knots ? add_loader_knot(word, value) : add_loader_curve_entry(integer, word, value))) return false;
  }
  return true;
}

// One line of a file (without its line end); false for a line longer than the reader takes.
bool read_reader_line(FILE* f, std::string& line, bool* too_long) {
  line.clear();
  *too_long = false;
  int ch;
  // Tells an empty line from the end of the file: reading just a line end sets it, and so does a
  // last line without one. An overlong line also returns true and is reported through *too_long
  // alone, so callers must look at both.
  bool any = false;
  while ((ch = std::fgetc(f)) != EOF) {
    any = true;
    if (ch == '\n') break;
    line.push_back(static_cast<char>(ch));
  }
  // Files with CR LF line ends leave a carriage return here, which would otherwise count towards
  // the line length.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxReaderLine) *too_long = true;
  return any;
}

bool starts_with(const std::string& line, const char* prefix) { return line.rfind(prefix, 0) == 0; }

// The statement that closes a curve; false when the reading must stop.
bool finish_curve(const std::string& file, const std::optional<std::string>& base, std::vector<BSpline*>& made) {
  // The flags say only that each statement occurred, not that it carried enough numbers; the count
  // checks below settle that.
  if (!(reader.seen_vertex && reader.seen_cstype && reader.seen_degree && reader.seen_parm && reader.seen_curv)) {
    complain(format_text("something missing from file `%s'", file.c_str()));
    return false;
  }
  const int n = reader.degree;
  // entry_count started at -2 for the two range numbers, so by now it equals the number of control
  // points, and K and q are the last indices. A cubic with 4 control points has K = 3 and needs q
  // = 7, that is 8 knots.
  const int K = reader.entry_count - 1;
  const int q = reader.knot_count - 1;
  if (K != q - n - 1) {
    complain("!K != q - n - 1");
    return false;
  }
  if (reader.entry_count < 4) {
    complain(format_text("!too few control points (%d)", reader.entry_count));
    return false;
  }
  std::vector<Vec3> points;
  for (int k = 0; k <= K; ++k) {
    const int v = reader.entries[static_cast<std::size_t>(k)];
    // Only vertices read so far can be used, so a curve must follow its vertices in the file. The
    // negative, relative indices that OBJ allows are refused.
    if (v < 0 || v > reader.vertex_count - 1) {
      complain(format_text("vertex index (%d) out of range", v));
      return false;
    }
    points.push_back(reader.vertices[static_cast<std::size_t>(v)]);
  }
  // The table is longer than its used part, so just the q + 1 knots of this curve are copied out.
  const std::vector<double> knots(reader.knots.begin(), reader.knots.begin() + q + 1);
  const BSpline* c = add_bspline(base, n, points, K, knots, q, reader.range_min, reader.range_max);
  if (!c) return false;
  // add_bspline returns a pointer to const, while load_spline_file may still rename the curve; the
  // new curve is the last in the list.
  made.push_back(&spline_list.back());
  print_message(format_text("bspline read from `%s' (n = %d, K = %d, q = %d)\n", file.c_str(), n, K, q));
  par::dirty = 1;
  // Without this the next curve's numbers would be appended to those of this one. The vertices
  // stay, so later curves may refer to them again.
  clear_curve_statement();
  return true;
}

// One statement line (with its continuation lines read as needed); false to stop.
bool read_statement(FILE* f, const std::string& line, const std::string& file, const std::optional<std::string>& base,
                    std::vector<BSpline*>& made) {
  // The space in the prefix keeps other OBJ statements such as "vn" and "vt" from being taken for
  // vertices.
  if (starts_with(line, "v ")) {
    // vertex_count includes the reserved slot 0, so a limit of 300 admits exactly 300 vertices, at
    // indices 1 to 300.
    if (reader.vertex_count > spline_max_size) {
      complain(format_text("!maximum number of vertices (%d) exceeded", spline_max_size));
      return false;
    }
    Vec3 v;
    // sscanf accepts words such as "inf" and "nan", hence the separate test for finite values.
    // Anything after the third number is ignored.
    if (std::sscanf(line.c_str() + 2, "%lf %lf %lf", &v.x, &v.y, &v.z) != 3 || !std::isfinite(v.x) ||
        !std::isfinite(v.y) || !std::isfinite(v.z)) {
      complain(format_text("bad vertex data on line %d", reader.line_number));
      return false;
    }
    reader.vertices[static_cast<std::size_t>(reader.vertex_count++)] = v;
    reader.seen_vertex = true;
  } else if (starts_with(line, "cstype ")) {
    // Compares the seven characters right after "cstype ", so "cstype rat bspline" is refused.
    if (line.compare(7, 7, "bspline") != 0) {
      complain("unknown curve type, must be bspline");
      return false;
    }
    reader.seen_cstype = true;
  } else if (starts_with(line, "deg ")) {
    int d = 0;
    if (std::sscanf(line.c_str() + 4, "%d", &d) != 1) {
      complain(format_text("bad data on line %d", reader.line_number));
      return false;
    }
    if (d < 1 || d > 5) {
      complain(format_text("can't handle degree %d curves", d));
      return false;
    }
    reader.degree = d;
    reader.seen_degree = true;
  } else if (starts_with(line, "parm u ") || starts_with(line, "curv ")) {
    const bool knots = line[0] == 'p';
    (knots ? reader.seen_parm : reader.seen_curv) = true;
    std::string text = line.substr(knots ? 7 : 5);
    // Each round feeds one physical line. A backslash anywhere in it means that the next line
    // holds more numbers without a keyword, so that line is read here and counted here too, to
    // keep the line numbers in complaints right. A file that ends after a backslash simply ends
    // the statement.
    for (;;) {
      if (!feed_loader_words(text, knots)) return false;
      if (text.find('\\') == std::string::npos) break;
      bool too_long = false;
      if (!read_reader_line(f, text, &too_long)) break;
      ++reader.line_number;
      if (too_long) {
        complain(format_text("!line %d of `%s' is longer than %d characters", reader.line_number, file.c_str(),
                             static_cast<int>(kMaxReaderLine)));
        return false;
      }
    }
  } else if (starts_with(line, "end")) {
    return finish_curve(file, base, made);
  }
  // Statements not recognised above, comments and blank lines among them, are passed over without
  // a message.
  return true;
}

void print_load_usage() {
  print_message("usage: spline load BSPLINE-OBJ-FILE\n");
  print_message("       spline load BSPLINE-OBJ-FILE NAME\n");
}

}  // namespace

// The Cox-de Boor recursion for basis function i of degree k over the knots x; index i + k + 1
// must exist. Each level calls itself up to twice, so degree 5 can take 32 calls at the bottom.
double bspline_basis(int i, int k, const std::vector<double>& x, double t) {
  const auto at = [&x](int j) { return x[static_cast<std::size_t>(j)]; };
  // Half-open spans let exactly one of two neighbouring spans own the knot between them, so the
  // weights do not count it twice. It also makes every function zero at the last knot.
  if (k == 0) return at(i) <= t && t < at(i + 1) ? 1.0 : 0.0;
  double a = 0, b = 0;
  const double left = at(i + k) - at(i), right = at(i + k + 1) - at(i + 1);
  // A term over repeated knots has width 0 and is dropped instead of divided. With knots 0, 0, 1,
  // 1, degree 1 and t = 0.25, function 0 loses its left term and gives 0.75, function 1 loses its
  // right term and gives 0.25; together they make 1.
  if (left != 0) a = (t - at(i)) * bspline_basis(i, k - 1, x, t) / left;
  if (right != 0) b = (at(i + k + 1) - t) * bspline_basis(i + 1, k - 1, x, t) / right;
  return a + b;
}

// Sums the control points weighted by their basis functions. The highest knot index used is K + n
// + 1, which add_bspline guarantees to be q, the last knot. Where no function reaches t the result
// is the zero point.
void evaluate_bspline(Vec3& out, const BSpline& c, double t) {
  out = Vec3{};
  const int n = c.degree;
  for (int i = 0; i <= c.last_control_index; ++i) {
    // N(i, n) vanishes outside [x[i], x[i + n + 1]): no need to recurse there.
    if (t < c.knots[static_cast<std::size_t>(i)] || t >= c.knots[static_cast<std::size_t>(i + n + 1)]) continue;
    const double w = bspline_basis(i, n, c.knots, t);
    const Vec3& p = c.control_points[static_cast<std::size_t>(i)];
    out.x += w * p.x;
    out.y += w * p.y;
    out.z += w * p.z;
  }
}

// Checks the data in an order that matters: the index relation and table sizes come first, because
// the later tests index x freely up to q. Returns null after a complaint, with list and name
// counter unchanged. The arguments are copied, so the caller's tables may be reused.
const BSpline* add_bspline(const std::optional<std::string>& name, int n, const std::vector<Vec3>& points, int K,
                           const std::vector<double>& x, int q, double tMin, double tMax) {
  if (K != q - n - 1) {
    complain(format_text("!bad data: K (%d) != q (%d) - n (%d) - 1", K, q, n));
    return nullptr;
  }
  // The tables must hold what K and q promise.
  if (n < 0 || K < 0 || points.size() < static_cast<std::size_t>(K) + 1 || x.size() < static_cast<std::size_t>(q) + 1) {
    complain(format_text("!bad data: %d control points and %d knots for K (%d), q (%d)", static_cast<int>(points.size()),
                         static_cast<int>(x.size()), K, q));
    return nullptr;
  }
  const auto at = [&x](int j) { return x[static_cast<std::size_t>(j)]; };
  // Written as a negated comparison so that a NaN in the range is refused as well.
  if (!(tMin < tMax)) {
    complain(format_text("!tMin (%f) not less than tMax (%f)", tMin, tMax));
    return nullptr;
  }
  for (int i = 0; i < q; ++i)
    if (at(i) > at(i + 1)) {
      complain(format_text("!x [%d] (%f) > x [%d] (%f)", i, at(i), i + 1, at(i + 1)));
      return nullptr;
    }
  // The first basis function lives on x[0] to x[n + 1] and the last on x[K] to x[q]. Were either
  // stretch empty, its control point would never have an effect.
  if (!(at(0) < at(n + 1))) {
    complain(format_text("!x [0] (%f) >= x [%d] (%f)", at(0), n + 1, at(n + 1)));
    return nullptr;
  }
  if (!(at(K) < at(q))) {
    complain(format_text("!x [%d] (%f) >= x [%d] (%f)", K, at(K), q, at(q)));
    return nullptr;
  }
  // Inner control points are held to a stricter rule: no inner knot value may fill n + 1 places in
  // a row. For a cubic, inner knots 1, 1, 1 pass and 1, 1, 1, 1 do not.
  for (int i = 1; i <= K - 1; ++i)
    if (!(at(i) < at(i + n))) {
      complain(format_text("!x [%d] (%f) >= x [%d] (%f)", i, at(i), i + n, at(i + n)));
      return nullptr;
    }
  // Between x[n] and x[K + 1] the basis functions add up to 1. Outside it the weights fall short
  // and the curve would be pulled towards the origin, so the range must lie within.
  if (!(at(n) <= tMin)) {
    complain(format_text("!x [%d] (%f) > tMin (%f)", n, at(n), tMin));
    return nullptr;
  }
  if (!(tMax <= at(K + 1))) {
    complain(format_text("!tMax (%f) > x [%d] (%f)", tMax, K + 1, at(K + 1)));
    return nullptr;
  }
  BSpline c;
  // The counter advances only for an unnamed curve that passed the checks, so refused ones leave
  // no gap in the numbering.
  c.name = name ? *name : format_text("spline %d", spline_name_counter++);
  c.tMin = tMin;
  c.tMax = tMax;
  c.degree = n;
  c.control_points.assign(points.begin(), points.begin() + K + 1);
  c.last_control_index = K;
  c.knots.assign(x.begin(), x.begin() + q + 1);
  c.last_knot_index = q;
  for (const Vec3& p : c.control_points) {
    c.centre.x += p.x / (K + 1);
    c.centre.y += p.y / (K + 1);
    c.centre.z += p.z / (K + 1);
  }
  // Open means that the first n + 1 knots are equal and the last n + 1 are equal; one differing
  // pair at either end makes the curve closed. For a cubic, 0 0 0 0 1 1 1 1 is open and 0 1 2 3 4
  // 5 6 7 is closed. Only the knots decide; the end points are not compared.
  for (int i = 0; i < n; ++i) {
    const bool start = at(i) != at(i + 1), end = at(q - 1 - i) != at(q - i);
    if (start || end) c.closed = 1;
    if (par::verbose >= 2)
      print_message(format_text("%c %d %d ... %d %d %c\n", start ? '*' : ' ', i, i + 1, q - 1 - i, q - i, end ? '*' : ' '));
  }
  spline_list.push_back(std::move(c));
  const BSpline& made = spline_list.back();
  print_message(format_text("%s degree %d bspline `%s' with %d control points added\n", shape_word(made), n,
                            made.name.c_str(), K + 1));
  return &made;
}

void free_all_splines() {
  spline_list.clear();
  spline_name_counter = 1;
}

// Adds up the chords between closely spaced points. The last step, up to tMax, is left out because
// a clamped curve evaluates to the origin there, and the jump would be added to the length.
double spline_arc_length(const BSpline& c) {
  const int m = c.closed ? 10000 : 9999;
  const double dt = (c.tMax - c.tMin) / m;
  double length = 0;
  Vec3 last;
  evaluate_bspline(last, c, c.tMin);
  for (int j = 1; j < m; ++j) {
    Vec3 p;
    evaluate_bspline(p, c, c.tMin + j * dt);
    length += compute_point_distance(last, p);
    last = p;
  }
  return length;
}

void print_spline_info(const BSpline& c) {
  print_summary(c);
  for (int k = 0; k <= c.last_control_index; ++k) {
    const Vec3& p = c.control_points[static_cast<std::size_t>(k)];
    print_message(format_text("v [%d] = %f, %f, %f\n", k, p.x, p.y, p.z));
  }
  for (int k = 0; k <= c.last_knot_index; ++k)
    print_message(format_text("p [%d] = %f\n", k, c.knots[static_cast<std::size_t>(k)]));
  print_message(format_text("length = %f\n", spline_arc_length(c)));
}

// Also reached directly by the "_p" option, so it skips continuation marks and fits the tables
// itself instead of relying on the file reader.
bool add_loader_knot(const std::string& word, double value) {
  if (!word.empty() && word[0] == '\\') return true;
  fit_reader_tables();
  if (reader.knot_count > spline_max_size) {
    complain(format_text("!maximum number of bspline knots (%d) exceeded", spline_max_size));
    return false;
  }
  reader.knots[static_cast<std::size_t>(reader.knot_count++)] = value;
  return true;
}

bool add_loader_curve_entry(int integer, const std::string& word, double value) {
  if (!word.empty() && word[0] == '\\') return true;
  fit_reader_tables();
  if (reader.entry_count > spline_max_size) {
    complain(format_text("!maximum number of control points (%d) exceeded", spline_max_size));
    return false;
  }
  // For "curv 0 1 5 6 7 8" the first two numbers become the range 0 to 1 and the rest fill entries
  // 0 to 3, leaving entry_count at 4.
  if (reader.entry_count == -2)
    reader.range_min = value;
  else if (reader.entry_count == -1)
    reader.range_max = value;
  else
    reader.entries[static_cast<std::size_t>(reader.entry_count)] = integer;
  ++reader.entry_count;
  return true;
}

// Resets the reader, then adds a curve at each "end" statement. Curves finished before an error
// stay in the list. name_words counts the words typed after the file name.
void load_spline_file(const std::string& typed, const std::string* name, int name_words) {
  fit_reader_tables();
  clear_curve_statement();
  reader.seen_vertex = false;
  reader.vertex_count = 1;
  reader.line_number = 1;
  std::string file = typed;
  ensure_extension(".obj", file);
  std::string stem = typed;
  if (ends_with_ignore_case(".obj", stem)) stem.resize(stem.size() - 4);
  // The curves' own names: the one given, or the file's for a file named alone. With more
  // words there is none, and the file's name numbers the curves of a file that holds several.
  std::optional<std::string> base;
  if (name_words == 1 && name)
    base = *name;
  else if (name_words == 0)
    base = stem;
  // Used when a file yields several curves: "knot.obj" with two of them gives "knot-1" and
  // "knot-2", replacing the names they got on being added.
  const std::string numbered = base ? *base : stem;
  FILE* f = nullptr;
  if (!open_on_path(file, "r", &f) || !f) return;
  std::vector<BSpline*> made;
  std::string line;
  bool too_long = false;
  while (read_reader_line(f, line, &too_long)) {
    if (too_long) {
      complain(format_text("!line %d of `%s' is longer than %d characters", reader.line_number, file.c_str(),
                           static_cast<int>(kMaxReaderLine)));
      break;
    }
    // Leaves the loop instead of the function, so the file is still closed and the curves already
    // made still get their numbers.
    if (!read_statement(f, line, file, base, made)) break;
    ++reader.line_number;
  }
  std::fclose(f);
  if (made.size() > 1)
    for (std::size_t k = 0; k < made.size(); ++k)
      made[k]->name = format_text("%s-%d", numbered.c_str(), static_cast<int>(k + 1));
}

// Replaces the whole link by one component per curve.
void sample_splines(int n, bool equal_spacing) {
  if (n < kMinSampleBeads) {
    complain("!too few beads");
    return;
  }
  // Nothing to sample, or no room even for the first curve: the link stays as it is.
  if (spline_list.empty()) return;
  if (static_cast<long long>(n) + kSampleSpareBeads > bead_capacity) {
    complain("not enough room to create component");
    return;
  }
  // Every curve is sampled before the link is touched: a curve whose points the store cannot
  // take (a control point far out makes them infinite) leaves the link as it was.
  std::vector<std::vector<Vec3>> sampled;
  long long total = 0;
  for (const BSpline& c : spline_list) {
    sampled.push_back(equal_spacing ? spaced_beads(c, n) : parameter_beads(c, n));
    // Counts the beads really made plus the spare room for each curve: 200 beads reserve 222
    // places. The test above covered a single curve only; this one covers their sum.
    total += static_cast<long long>(sampled.back().size()) + kSampleSpareBeads;
    if (total > bead_capacity) {
      complain("not enough room to create component");
      return;
    }
    if (!check_storable_points(sampled.back().data(), sampled.back().size(), "spline eval")) return;
  }
  // Taken after the checks, so a refused sampling adds no undo step, and before the deletion, so
  // the step holds the old link.
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  execute_command_line("delete all");
  // The samples were made in list order, so this iterator moves along with them to supply each
  // curve's closed flag.
  auto curve = spline_list.begin();
  for (const std::vector<Vec3>& beads : sampled) {
    // The beads fit; the component table may have to grow.
    if (!make_room_for_construction(static_cast<int>(beads.size()), 1, 0)) return;
    if (!append_new_component(beads.data(), static_cast<int>(beads.size()), (curve++)->closed)) return;
  }
}

void draw_splines() {
  if (!graphics_on || spline_list.empty()) return;
  // Saves the lighting switch and the current colour, both changed below, for whatever is drawn
  // afterwards.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  for (const BSpline& c : spline_list) {
    glPushMatrix();
    if (spline_centering) glTranslated(-c.centre.x, -c.centre.y, -c.centre.z);
    glColor3dv(control_polygon_colour);
    glBegin(GL_LINE_STRIP);
    for (const Vec3& p : c.control_points) glVertex3d(p.x, p.y, p.z);
    glEnd();
    glColor3dv(spline_colour);
    glBegin(GL_LINE_STRIP);
    const double dt = (c.tMax - c.tMin) / kDrawSteps;
    // 400 points at j = 0 to 399; tMax is left out, as a clamped curve would end in a line to the
    // origin.
    for (int j = 0; j < kDrawSteps; ++j) {
      Vec3 p;
      evaluate_bspline(p, c, c.tMin + j * dt);
      glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
    glPopMatrix();
  }
  glPopAttrib();
}

namespace {

void set_spline_colour(CommandArgs& a, double* colour, const char* usage) {
  if (a.argc != 2) {
    print_message(usage);
    return;
  }
  // Parsed into locals first, so an unknown colour leaves the old one whole.
  double r, g, b;
  if (!parse_colour_fractions(a.words[2], &r, &g, &b)) return;
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  par::dirty = 1;
}

void print_centering(bool hint) {
  print_message(spline_centering ? "spline centering is turned on\n" : "spline centering is turned off\n");
  if (hint)
    print_message(spline_centering ? "use `spline centre off' to turn it off\n" : "use `spline centre on' to turn it on\n");
}

// argc counts the words after "spline", so words[argc] is the last one and an option with one
// argument has argc 2.
void spline_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  if (w == "init") {
    free_all_splines();
  } else if (w == "delete") {
    if (a.argc < 2) return complain("!specify name of spline to delete");
    for (auto it = spline_list.begin(); it != spline_list.end(); ++it)
      if (it->name == a.words[2]) {
        // Printed before the erase, which destroys the name. The return right after it matters
        // too, since the iterator is no longer valid for the loop.
        print_message(format_text("spline `%s' deleted\n", it->name.c_str()));
        spline_list.erase(it);
        par::dirty = 1;
        return;
      }
    complain(format_text("!no spline with name `%s' found", a.words[2].c_str()));
  } else if (w == "info") {
    if (a.argc < 2) return complain("!specify name of spline or -all for complete info");
    if (a.words[2] == "-all") {
      for (const BSpline& c : spline_list) print_spline_info(c);
    } else if (const BSpline* c = find_spline(a.words[2])) {
      print_spline_info(*c);
    } else {
      complain(format_text("!no spline with name `%s' found", a.words[2].c_str()));
    }
  } else if (w == "list") {
    for (const BSpline& c : spline_list) print_summary(c);
  } else if (w == "eval" || w == "eqeval") {
    int samples = 200;
    if ((a.argc >= 2 && !integer_argument(a, 1, 1, INT_MAX, "a number of samples", &samples)) ||
        !no_more_arguments(a, 2, ("spline " + w + " [N]").c_str()))
      return;
    sample_splines(samples, w == "eqeval");
  } else if (w == "centre" || w == "center") {
    int on = 0;
    if ((a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "an on or off switch (1 or 0)", &on)) ||
        !no_more_arguments(a, 2, "spline centre [0|1]"))
      return;
    if (a.argc >= 2) spline_centering = on != 0;
    print_centering(a.argc < 2);
  } else if (w == "maxsize") {
    int size = 0;
    if ((a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a maximum size", &size)) ||
        !no_more_arguments(a, 2, "spline maxsize [N]"))
      return;
    if (a.argc == 2) {
      // A changed limit empties the reader tables at their next use, so vertices kept from an
      // earlier file are then gone.
      if (a.ints[1] < 10 || a.ints[1] > 100000)
        return complain(format_text("!absurd value of %d for maximum size", a.ints[1]));
      spline_max_size = a.ints[1];
    }
    // Matching the beginning only lets both "cpcolour" and "cpcolor" through; "scol" below works
    // the same way.
    print_message(format_text("maximum size of vertices, control points or knots set to %d\n", spline_max_size));
  } else if (w.rfind("cpcol", 0) == 0) {
    set_spline_colour(a, control_polygon_colour, "usage: spline cpcolour COLOUR-NAME\n");
  } else if (w.rfind("scol", 0) == 0) {
    set_spline_colour(a, spline_colour, "usage: spline scolour COLOUR-NAME\n");
  } else if (w == "-cp") {
    for (const BSpline& c : spline_list) {
      print_message(format_text("\nspline `%s', %d control points\n", c.name.c_str(), c.last_control_index + 1));
      for (int k = 0; k <= c.last_control_index; ++k) {
        const Vec3& p = c.control_points[static_cast<std::size_t>(k)];
        print_message(format_text("%d: %f %f %f\n", k, p.x, p.y, p.z));
      }
    }
  } else if (w == "-k") {
    for (const BSpline& c : spline_list) {
      print_message(format_text("\nbspline `%s', %d knots, tMin = %f, tMax = %f\n", c.name.c_str(), c.last_knot_index + 1,
                                c.tMin, c.tMax));
      for (int k = 0; k <= c.last_knot_index; ++k)
        print_message(format_text("%d: %f\n", k, c.knots[static_cast<std::size_t>(k)]));
    }
  } else if (w == "-v") {
    fit_reader_tables();
    for (int k = 0; k < reader.vertex_count; ++k) {
      const Vec3& p = reader.vertices[static_cast<std::size_t>(k)];
      print_message(format_text("v [%d] = (%f, %f, %f)\n", k, p.x, p.y, p.z));
    }
  } else if (w == "-c") {
    fit_reader_tables();
    // After a completed curve the count is back at -2 and nothing is printed; what shows here was
    // entered with "_c" or left by a curve that did not finish.
    for (int k = 0; k < reader.entry_count; ++k)
      print_message(format_text("curv [%d] = %d\n", k, reader.entries[static_cast<std::size_t>(k)]));
  } else if (w == "-p") {
    fit_reader_tables();
    for (int k = 0; k < reader.knot_count; ++k)
      print_message(format_text("parm [%d] = %f\n", k, reader.knots[static_cast<std::size_t>(k)]));
  } else if (w == "_p") {
    // The number arrays run one behind the words: words[2] has its value in doubles[1].
    for (int k = 2; k <= a.argc; ++k) add_loader_knot(a.words[static_cast<std::size_t>(k)], a.doubles[static_cast<std::size_t>(k - 1)]);
  } else if (w == "_c") {
    for (int k = 2; k <= a.argc; ++k)
      add_loader_curve_entry(a.ints[static_cast<std::size_t>(k - 1)], a.words[static_cast<std::size_t>(k)],
                             a.doubles[static_cast<std::size_t>(k - 1)]);
  } else if (w == "load") {
    if (a.argc < 2) return print_load_usage();
    load_spline_file(a.words[2], a.argc >= 3 ? &a.words[3] : nullptr, a.argc - 2);
  } else if (w == "length") {
    for (const BSpline& c : spline_list) print_message(format_text("%s: %f\n", c.name.c_str(), spline_arc_length(c)));
  } else {
    complain(format_text("!unknown option `%s'", w.c_str()));
  }
}

}  // namespace

void register_spline_commands() { register_command("spline", spline_command); }
