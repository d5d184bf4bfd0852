/*
 * Loads a four-dimensional wireframe from a text file chosen by number and draws its edges through
 * the 4D projection. The text is read whole, split into lines and parsed into a local polytope;
 * only a text that passes replaces the shared polytope_4d. Drawing starts the loading itself, and
 * loaded_polytope_number keeps a repeated number from being read again.
 */
#include "workspace/polytopes.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "workspace/four_d_projection.h"

// Holds the valid number last asked for, whether or not its file could be read; -1 matches no
// valid number, so the first request is tried.
int loaded_polytope_number = -1;
bool polytope_loaded = false;
Polytope4d polytope_4d;

namespace {
constexpr std::size_t kLongestLine = 101;
constexpr long kLargestFile = 64L << 20;

// The white-space separated words of a line.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // Carriage returns count as white space, so a file with CR LF line ends splits into the same
  // words.
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
    if (j > i) out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

bool whole_integer(const std::string& w, long& v) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it, so an old error would otherwise reject a
  // good number.
  errno = 0;
  v = std::strtol(w.c_str(), &end, 10);
  return errno == 0 && end != w.c_str() && *end == '\0';
}

bool finite_real(const std::string& w, double& v) {
  char* end = nullptr;
  v = std::strtod(w.c_str(), &end);
  // strtod accepts inf and nan and returns infinity on overflow; isfinite refuses them all.
  return end != w.c_str() && *end == '\0' && std::isfinite(v);
}

// A count line: one integer from 0 up to the number of lines left after it.
bool read_count(const std::vector<std::string>& lines, std::size_t at, long& count) {
  if (at >= lines.size()) return false;
  const std::vector<std::string> w = words_of(lines[at]);
  // The bound keeps the callers' loops inside lines and limits what they reserve: with 10 lines
  // and the count at index 6, at most 3 is accepted.
  return w.size() == 1 && whole_integer(w[0], count) && count >= 0 &&
         static_cast<unsigned long>(count) <= lines.size() - at - 1;
}

bool read_file(FILE* f, std::string& text) {
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    if (static_cast<long>(text.size()) > kLargestFile) return false;
  }
  return !std::ferror(f);
}
}  // namespace

bool parse_polytope_text(const std::string& text, const std::string& name, Polytope4d& out) {
  std::vector<std::string> lines;
  for (std::size_t from = 0; from < text.size();) {
    std::size_t to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    lines.push_back(text.substr(from, to - from));
    if (lines.back().size() > kLongestLine) {
      complain(format_text("!line %zu of `%s' is too long.", lines.size(), name.c_str()));
      return false;
    }
    from = to + 1;
  }
  auto bad_counts = [&name] {
    complain(format_text("!`%s': the counts do not fit the lines, not loaded.", name.c_str()));
    return false;
  };
  auto bad_line = [&name](std::size_t at) {
    complain(format_text("!`%s': bad line %zu, not loaded.", name.c_str(), at + 1));
    return false;
  };
  long v_count = 0, e_count = 0;
  if (!read_count(lines, 0, v_count)) return bad_counts();
  Polytope4d p;
  p.vertices.reserve(static_cast<std::size_t>(v_count));
  std::size_t at = 1;
  for (long i = 0; i < v_count; ++i, ++at) {
    const std::vector<std::string> w = words_of(lines[at]);
    Vec4 q;
    if (w.size() != 4) return bad_line(at);
    for (int k = 0; k < 4; ++k)
      if (!finite_real(w[static_cast<std::size_t>(k)], q[k])) return bad_line(at);
    p.vertices.push_back(q);
  }
  // An edge needs a vertex to fall back on.
  if (!read_count(lines, at, e_count) || (v_count == 0 && e_count > 0)) return bad_counts();
  // With 5 vertices, these take indices 1 to 5, the edge count is at index 6 and the edges start
  // at 7.
  ++at;
  p.edges.reserve(static_cast<std::size_t>(e_count));
  for (long i = 0; i < e_count; ++i, ++at) {
    const std::vector<std::string> w = words_of(lines[at]);
    long ends[2] = {0, 0};
    if (w.size() != 2 || !whole_integer(w[0], ends[0]) || !whole_integer(w[1], ends[1])) return bad_line(at);
    // An end outside the vertices is reported and replaced by 0, and loading goes on: with 5
    // vertices, the line "2 5" becomes edge (2, 0).
    for (int k = 0; k < 2; ++k)
      if (ends[k] < 0 || ends[k] >= v_count) {
        complain_with_int(k == 0 ? "!bad value of %d found for a!" : "!bad value of %d found for b!", ends[k]);
        ends[k] = 0;
      }
    p.edges.emplace_back(static_cast<int>(ends[0]), static_cast<int>(ends[1]));
  }
  // Blank lines may follow the last edge; anything else is refused as a wrong count.
  for (; at < lines.size(); ++at)
    if (!words_of(lines[at]).empty()) return bad_counts();
  out = std::move(p);
  return true;
}

void load_polytope(int n) {
  if (n < 0 || n > 7 || n == loaded_polytope_number) return;
  // Set before the file is opened, so a number that failed is not tried again until another valid
  // one has been asked for.
  loaded_polytope_number = n;
  const std::string name = format_text("%dcell.ascii", n);
  FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return;
  std::string text;
  const bool read = read_file(f, text);
  std::fclose(f);
  if (!read) {
    complain_with_string("!can't read `%s'.", name.c_str());
    return;
  }
  Polytope4d p;
  if (!parse_polytope_text(text, name, p)) return;
  polytope_4d = std::move(p);
  if (par::Debug) {
    Vec4 c;
    for (const Vec4& q : polytope_4d.vertices)
      for (int k = 0; k < 4; ++k) c[k] += q[k];
    const double count = polytope_4d.vertices.empty() ? 1.0 : static_cast<double>(polytope_4d.vertices.size());
    print_message(format_text("loaded %d-cell, centre of mass is (%f, %f, %f, %f)\n", n, c.x / count, c.y / count,
                              c.z / count, c.w / count));
  }
  polytope_loaded = true;
}

void draw_polytope(int n) {
  // load_polytope returns silently for a number outside 0 to 7, so without this test a polytope
  // loaded earlier would be drawn.
  if (n < 0 || n > 7) return;
  load_polytope(n);
  if (!polytope_loaded || !graphics_on) return;
  for (const auto& [a, b] : polytope_4d.edges)
    draw_4d_edge(polytope_4d.vertices[static_cast<std::size_t>(a)], polytope_4d.vertices[static_cast<std::size_t>(b)]);
}
