#include "knotio/text_knot_readers.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "knotio/knot_loading.h"
#include "physics/knot_placement.h"

std::array<double, 4> walk_weights{1.0, 1.0, 1.0, 1.0};

namespace {
// The longest line of a text knot file: a VECT file's line of component sizes holds a number
// for each of up to a million components; a bead's line is far shorter.
constexpr std::size_t kMaxTextKnotLine = std::size_t{1} << 24;

}  // namespace

// The lines of a text read from a stream, one at a time, without the line feed: the file is
// never held whole. A line longer than kMaxTextKnotLine ends the reading (too_long set), with
// a complaint, so that a file of one endless line is refused once that much was seen.
class TextKnotLines {
 public:
  explicit TextKnotLines(std::FILE* f) : f_(f) {}
  bool next(std::string& line) {
    line.clear();
    if (too_long_) return false;
    int c = 0;
    bool any = false;
    while ((c = getc_unlocked(f_)) != EOF) {
      any = true;
      if (c == '\n') break;
      if (line.size() >= kMaxTextKnotLine) {
        too_long_ = true;
        complain_with_int("!line #%d of the file is too long to be part of a knot", number_ + 1);
        line.clear();
        return false;
      }
      line.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    ++number_;
    return true;
  }
  int number() const { return number_; }
  bool too_long() const { return too_long_; }

 private:
  std::FILE* f_;
  int number_ = 0;
  bool too_long_ = false;
};

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

// Brackets, commas and tabs become blanks: "(1, 2, 3)" and "[1 2 3]" are bead lines alike.
void clean_coordinate_line(std::string& line) {
  for (char& c : line)
    if (std::strchr("(),<>[]{}\t", c) && c != 0) c = ' ';
}

// A line of one unsigned integer and blanks only: the bead count; -1 when it is not one.
long long count_line_value(const std::string& line) {
  std::size_t p = 0;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\r')) ++p;
  const std::size_t digits = p;
  long long n = 0;
  while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) {
    n = std::min(n * 10 + (line[p] - '0'), kMaxLoadedBeads + 1);
    ++p;
  }
  if (p == digits) return -1;
  while (p < line.size() && (line[p] == ' ' || line[p] == '\r')) ++p;
  return p == line.size() ? n : -1;
}

// A text line: a letter, "%" or the line's end comes before any digit.
bool is_text_line(const std::string& line) {
  for (char c : line) {
    if (std::isdigit(static_cast<unsigned char>(c))) return false;
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '%') return true;
  }
  return true;
}

bool ends_with_open(const std::string& line) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\r' || line[end - 1] == ' ')) --end;
  if (end < 4) return false;
  std::string tail = line.substr(end - 4, 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == "open";
}

// Three numbers of a cleaned bead line; false when fewer were there.
bool scan_three(const std::string& line, Vec3& p) {
  return std::sscanf(line.c_str(), "%lf %lf %lf", &p.x, &p.y, &p.z) == 3;
}

// The next VECT line that holds a digit before any "#", tabs made blanks and cut at a line
// end or "#"; false at the end of the text.
bool read_vect_line(TextKnotLines& in, std::string& line) {
  std::string raw;
  while (in.next(raw)) {
    const std::size_t hash = raw.find('#');
    std::string body = raw.substr(0, hash);
    const std::size_t cr = body.find('\r');
    if (cr != std::string::npos) body.resize(cr);
    bool digit = false;
    for (char& c : body) {
      if (c == '\t') c = ' ';
      if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
    }
    if (digit) {
      line = body;
      return true;
    }
  }
  return false;
}

// Whitespace-separated integers of a line (as many as are there, up to want); false when a
// word is no integer or does not fit.
bool read_integers(const std::string& line, std::size_t want, std::vector<long long>& out) {
  out.clear();
  const char* p = line.c_str();
  while (out.size() < want) {
    while (*p == ' ') ++p;
    if (!*p) break;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &end, 10);
    if (end == p || errno == ERANGE || (*end && *end != ' ')) return false;
    out.push_back(v);
    p = end;
  }
  return true;
}

// Settings read from a file take effect only once the whole file has read.
void install_cyl_rad(LoadedKnot& knot, double value) {
  knot.install_steps.push_back([value] {
    par::cyl_rad = value;
    par::cradius = value;
    par::sradius = value;
  });
}

void install_file_colours(LoadedKnot& knot, bool given) {
  knot.install_steps.push_back([given] { file_colours_given = given ? 1 : 0; });
}

// A file that gave no coordinates and no complaint of its own (a password file, a picture,
// an empty file) is said to be no knot file, not only that the load was aborted.
bool read_text_knot(std::FILE* f, const std::string& name, LoadedKnot& knot) {
  const long long complaints = complaint_count;
  if (read_coordinate_text(f, load_bead_offset, knot)) return true;
  if (complaint_count == complaints)
    complain_with_string("!`%s' is not a knot file: it holds no line of three coordinates", name.c_str());
  return false;
}

// The four corners of the tetrahedron the walk steps toward, for a, c, g and t.
const Vec3 kWalkSteps[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
bool walk_directions_shown = false;

int letter_index(int ch) {
  switch (ch) {
    case 'a': case 'A': return 0;
    case 'c': case 'C': return 1;
    case 'g': case 'G': return 2;
    case 't': case 'T': return 3;
    default: return -1;
  }
}
}  // namespace

bool read_coordinate_text(std::FILE* f, int bead_offset, LoadedKnot& knot) {
  knot = LoadedKnot{};
  TextKnotLines lines(f);
  std::string line;
  if (!lines.next(line)) return false;
  if (starts_with(line, "VECT")) return read_vect_text(lines, bead_offset, knot);
  std::string first = line;
  clean_coordinate_line(first);
  long long wanted = -1;
  const long long n = count_line_value(first);
  // The first line is a bead's unless it is the count.
  bool line_in_hand = true;
  if (n >= 0) {
    if (n < 2 || n > loaded_bead_limit()) {
      complain_with_int("!bad value (%d) for number of vertices in file", n);
      return false;
    }
    wanted = n;
    line_in_hand = false;
  }
  const long long bead_room = loaded_bead_limit() - bead_offset;
  bool new_component = true, closed = true;
  long long beads = 0;
  while ((wanted < 0 || beads < wanted) && (line_in_hand || lines.next(line))) {
    line_in_hand = false;
    clean_coordinate_line(line);
    if (is_text_line(line)) {
      new_component = true;
      if (starts_with(line, "Comp")) {
        std::string shown = line;
        while (!shown.empty() && shown.back() == '\r') shown.pop_back();
        print_message_string(shown + "\n");
        closed = !ends_with_open(line);
      } else if (starts_with(line, "% open")) {
        closed = false;
      } else if (starts_with(line, "% closed")) {
        closed = true;
      } else if (starts_with(line, "% cyl-rad")) {
        double r = 0;
        if (std::sscanf(line.c_str() + 9, "%lf", &r) == 1 && std::isfinite(r)) install_cyl_rad(knot, r);
      }
      continue;
    }
    if (new_component) {
      if (static_cast<long long>(knot.components.size()) >= loaded_component_limit() - 2) {
        complain_with_int("!too many components (%d)", static_cast<long long>(knot.components.size()));
        return false;
      }
      knot.components.emplace_back();
      new_component = false;
    }
    Vec3 p;
    if (!scan_three(line, p)) {
      complain_with_int("!file has deeply inappropriate data on line #%d, expecting three numbers", lines.number());
      return false;
    }
    if (beads >= bead_room) {
      complain_with_int("!too many beads (%d) in file", beads + 1);
      return false;
    }
    if (!check_storable_points(&p, 1, format_text("line #%d", lines.number()))) return false;
    LoadedComponent& c = knot.components.back();
    c.points.push_back(p);
    c.has_coordinates = true;
    c.closed = closed ? 1 : 0;
    ++beads;
  }
  if (lines.too_long()) return false;
  if (wanted >= 0 && beads < wanted) complain_with_two("!warning: read %d beads, expected %d", beads, wanted);
  if (beads == 0) return false;
  knot.bead_total = static_cast<std::size_t>(beads);
  install_file_colours(knot, false);
  return true;
}

bool read_vect_text(TextKnotLines& in, int bead_offset, LoadedKnot& knot) {
  knot = LoadedKnot{};
  std::string line;
  std::vector<long long> v;
  if (!read_vect_line(in, line) || !read_integers(line, 3, v) || v.size() < 3) {
    complain("!wrong number of items on line #2 of file, expecting three integers");
    return false;
  }
  const long long polylines = v[0], vertices = v[1], colours = v[2];
  if (polylines < 1 || polylines > loaded_component_limit() - 2) {
    complain_with_int("!detestable value of %d for number of components", polylines);
    return false;
  }
  if (vertices < 1 || vertices > loaded_bead_limit() - bead_offset) {
    complain_with_int("!ridiculous value of %d for number of vertices", vertices);
    return false;
  }
  if (colours < 0 || colours > vertices) {
    complain_with_int("!appalling value of %d for number of colours", colours);
    return false;
  }
  const std::size_t count = static_cast<std::size_t>(polylines);
  std::vector<long long> sizes, colour_counts;
  if (!read_vect_line(in, line) || !read_integers(line, count, sizes) || sizes.size() < count) {
    complain("!error reading number of beads in component");
    return false;
  }
  // Every count is checked before anything is made: the magnitudes must fill the vertices.
  long long total = 0;
  for (long long s : sizes) {
    if (s == 0) {
      complain("!can't have 0 beads in component");
      return false;
    }
    if (s < -vertices || s > vertices) {
      complain_with_int("!ridiculous value of %d for number of vertices", s);
      return false;
    }
    total += std::llabs(s);
  }
  if (total != vertices) {
    complain_with_two("!the polylines hold %d vertices, not the %d the file promised", total, vertices);
    return false;
  }
  const bool coloured = colours != 0;
  if (!read_vect_line(in, line)) {
    complain("!error reading number of colours in component");
    return false;
  }
  if (coloured && (!read_integers(line, count, colour_counts) || colour_counts.size() < count)) {
    complain("!error reading number of colours in component");
    return false;
  }
  for (std::size_t k = 0; k < count; ++k) {
    const long long n = std::llabs(sizes[k]);
    if (coloured) {
      const long long cc = colour_counts[k];
      if (cc == n && n > 1) {
        print_message("multiple colours per component not supported\n");
      } else if (cc != 0 && cc != 1 && cc != n) {
        complain_with_int("!hideous value of %d seen for number of colours", cc);
        return false;
      }
    }
    LoadedComponent& c = knot.components.emplace_back();
    c.closed = sizes[k] < 0 ? 1 : 0;
    c.has_coordinates = true;
    c.points.reserve(static_cast<std::size_t>(n));
    for (long long i = 0; i < n; ++i) {
      Vec3 p;
      if (!read_vect_line(in, line) || !scan_three(line, p)) {
        complain("!error reading coordinate line, expecting three numbers");
        return false;
      }
      if (!check_storable_points(&p, 1, "a VECT vertex line")) return false;
      c.points.push_back(p);
    }
  }
  if (coloured) {
    std::array<double, 3> previous{0.6, 0.6, 0.6};
    for (std::size_t k = 0; k < count; ++k) {
      LoadedComponent& c = knot.components[k];
      const long long lines = colour_counts[k];
      for (long long i = 0; i < lines; ++i) {
        if (!read_vect_line(in, line)) {
          complain("!error reading colour line, possible end of file");
          return false;
        }
        double r, g, b, alpha;
        if (std::sscanf(line.c_str(), "%lf %lf %lf %lf", &r, &g, &b, &alpha) != 4) {
          complain("!error reading colour line, expecting four numbers");
          return false;
        }
        if (r > 2.0 || g > 2.0 || b > 2.0) print_message("warning: colour value outside of acceptible range of [0, 1]\n");
        previous = {r, g, b};
      }
      c.has_colour = true;
      c.colour = previous;
    }
    knot.colour_seen = true;
  }
  knot.bead_total = static_cast<std::size_t>(vertices);
  install_file_colours(knot, coloured);
  return true;
}

void set_walk_weights(double total, const std::array<long long, 4>& counts) {
  std::string line = "Weights: ";
  for (int k = 0; k < 4; ++k) {
    // A letter the file never had would get an infinite step; it keeps a plain one.
    walk_weights[static_cast<std::size_t>(k)] = counts[static_cast<std::size_t>(k)] > 0 ? total / counts[static_cast<std::size_t>(k)] : 1.0;
    line += format_text("%lld %f  ", counts[static_cast<std::size_t>(k)], walk_weights[static_cast<std::size_t>(k)]);
  }
  print_message_string(line + "\n");
}

int read_chromosome_walk(const std::string& name, const int* ints, int argc) {
  const long long every = argc >= 3 ? ints[2] : 102200;
  long long most = argc >= 4 ? ints[3] : 0;
  const bool most_given = most > 0;
  if (most <= 0) most = 1000000000;
  if (every < 1) {
    complain_with_int("!bad sampling interval (%d), it must be at least 1", every);
    return 0;
  }
  std::FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return 0;
  const bool counted = argc >= 8;
  long long expected = 0;
  if (counted) {
    print_message("Setting weights.\n");
    std::array<long long, 4> given{};
    for (int k = 0; k < 4; ++k) {
      given[static_cast<std::size_t>(k)] = ints[4 + k];
      expected += ints[4 + k];
    }
    set_walk_weights(static_cast<double>(expected), given);
  } else {
    print_message("Using weights previously set.\n");
  }
  Vec3 step[4];
  Vec3 mean{};
  for (int k = 0; k < 4; ++k) {
    mult_vector(step[k], kWalkSteps[k], walk_weights[static_cast<std::size_t>(k)] / std::sqrt(3.0));
    add_vector(mean, mean, step[k]);
  }
  if (!walk_directions_shown) {
    walk_directions_shown = true;
    for (int k = 0; k < 4; ++k) print_message(format_text("fa %d: %f\n", k, compute_length(step[k])));
    print_message(format_text("fa: %f %f %f \n", mean.x, mean.y, mean.z));
  }
  mult_vector(mean, mean, 0.25);
  print_message(format_text("centre check: %f %f %f \n", mean.x, mean.y, mean.z));
  print_message(format_text("Reading data, sampling every %lld letters to a maximum of %lld letters.\n", every, most));
  LoadedKnot knot;
  LoadedComponent& c = knot.components.emplace_back();
  c.closed = 0;
  c.has_coordinates = true;
  Vec3 walker{};
  std::array<long long, 4> counts{};
  long long letters = 0;
  const long long progress_every = expected >= 102 ? expected / 102 : 0;
  bool full = false;
  int ch;
  // A line that begins with ">" is a header ("> chromosome 1 ..."): its letters are no bases.
  bool line_start = true, header = false;
  while (letters < most && (ch = std::fgetc(f)) != EOF) {
    if (line_start) header = ch == '>';
    line_start = ch == '\n';
    const int k = header ? -1 : letter_index(ch);
    if (k < 0) continue;
    add_vector(walker, walker, step[k]);
    ++counts[static_cast<std::size_t>(k)];
    if (letters % every == 0) {
      if (static_cast<long long>(c.points.size()) >= loaded_bead_limit()) {
        complain("!Too many beads.");
        full = true;
        break;
      }
      c.points.push_back(walker);
    }
    ++letters;
    if (progress_every && letters % progress_every == 0)
      print_progress_percent(static_cast<int>(std::min<long long>(letters, INT_MAX)), static_cast<int>(std::min<long long>(expected, INT_MAX)));
  }
  const bool at_end = !full && letters < most;
  std::fclose(f);
  if (at_end) print_message("End of data reached.\n");
  if (counted && !most_given && letters != expected)
    complain_with_two("!Warning: number read (%d) does not equal number expected (%d).", letters, expected);
  if (!counted) {
    print_message("Setting weights for next load.\n");
    set_walk_weights(static_cast<double>(letters), counts);
  }
  if (c.points.empty()) {
    complain_with_string("!no letters a, c, g or t in `%s', nothing loaded", name.c_str());
    return 0;
  }
  knot.bead_total = c.points.size();
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  if (!install_loaded_knot(knot, false)) return 0;
  // The walk starts at the origin.
  const Vec3 start = bead_positions[0];
  translate_knot_by(Vec3{-start.x, -start.y, -start.z});
  knot_changed();
  return 1;
}

void register_text_knot_readers() {
  read_text_knot_hook = read_text_knot;
  read_chromosome_walk_hook = read_chromosome_walk;
}
