#include "construct/modifications.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "command/lua_engine.h"
#include "command/reset.h"
#include "construct/constructors.h"
#include "construct/bead_edits.h"
#include "construct/isotopy_steps.h"
#include "construct/diagram_check_number.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_memory.h"
#include "core/string_utilities.h"
#include "physics/crossing_engine.h"
#include "physics/dowker_codes.h"

namespace {
// Below this many edges testing every pair costs less than building the grid.
constexpr int kGridEdges = 100;

// The sequence is read whole first: a letter other than o and u used to be taken as under.
void alternate_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "alternate [SEQUENCE of o (over) and u (under)]")) return;
  const std::string sequence = a.argc >= 1 ? a.words[1] : std::string();
  if (sequence.find_first_not_of("ou") != std::string::npos) {
    complain(format_text("!`%s' is not a sequence of crossings: o (over) and u (under), one letter a crossing",
                         sequence.c_str()));
    return;
  }
  make_alternating(sequence);
}

#ifndef SKEINORA_ARCHITECTURE
#define SKEINORA_ARCHITECTURE "unknown"
#endif

void print_diagram_usage() {
  print_message("Usage: diagram DOWKER_CODE\n");
  print_message("       for example one of\n");
  print_message("       diagram 4 6 2\n");
  print_message("       diagram bca\n");
  print_message("       for the trefoil\n");
  print_message("       or\n");
  print_message("       diagram .\n");
  print_message("       to use the currently loaded knot\n");
}

void show_diagram_credit() {
  if (par::verbose == 0 || diagram_credit_shown) return;
  diagram_credit_shown = 1;
  print_message("diagram: the knot is drawn by the diagram constructor SK-cons-diagram, which\n");
  print_message("         realises the Dowker code as a planar diagram (from the way its\n");
  print_message("         crossings interlace), lays it out by a barycentric embedding\n");
  print_message("         (or on a grid) and lifts the over-passes.\n");
}

// A signed decimal integer: the only words a numeric code may hand on to the constructor.
bool is_integer_text(const std::string& w) {
  std::size_t i = w.size() > 1 && (w[0] == '-' || w[0] == '+') ? 1 : 0;
  if (i >= w.size() || w.size() > 9) return false;
  for (; i < w.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(w[i]))) return false;
  return true;
}

bool code_fits(std::size_t crossings) {
  if (crossings <= static_cast<std::size_t>(kDiagramMaxCrossings)) return true;
  complain_with_two("!a DT code of %d crossings is more than the diagram constructor takes (%d)",
                    static_cast<long long>(crossings), kDiagramMaxCrossings);
  return false;
}

void run_numeric_code(const std::vector<std::string>& code) {
  if (!code_fits(code.size())) return;
  for (const std::string& w : code) {
    // An entry may carry its crossing's sign (":+" or ":-"), as diagram . hands them on.
    const bool signed_entry = w.size() > 2 && w[w.size() - 2] == ':' && (w.back() == '+' || w.back() == '-');
    if (!is_integer_text(signed_entry ? w.substr(0, w.size() - 2) : w)) {
      complain_with_string("!bad value of `%s' in DT code", w.c_str());
      return;
    }
  }
  // The code goes to the constructor as its own words, however long: never read again as
  // part of a command line.
  const std::vector<std::string> call = diagram_construct_words(code);
  if (par::Debug) {
    std::string shown;
    for (const std::string& w : call) shown += (shown.empty() ? "" : " ") + w;
    std::printf("comment: >>> %s <<<\n", shown.c_str());
  }
  const int was = dt_mode;
  dt_mode = 1;
  run_constructor_words(call[1], std::vector<std::string>(call.begin() + 2, call.end()));
  dt_mode = was;
}

// The numbers as the numeric form takes them: handed on whole, however many there are (a
// command line would hold only the first fifty-odd), each with its crossing's sign (":+" or
// ":-") when signs are given.
void run_diagram_of(const std::vector<int>& numbers, const std::vector<int>& signs = {}) {
  if (!code_fits(numbers.size())) return;
  std::string line = "diagram";
  std::vector<std::string> code;
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    line += format_text(" %d", numbers[k]);
    code.push_back(format_text("%d", numbers[k]));
    if (signs.size() == numbers.size()) code.back() += signs[k] > 0 ? ":+" : ":-";
  }
  if (par::verbose > 1) print_message_string(line + "\n");
  run_numeric_code(code);
}

// A file of a DT code is read whole up to this size: far more than the longest code the
// constructor takes.
constexpr std::size_t kMaxCodeFileBytes = 1 << 16;

// The code held in a file, its entries separated by blanks or line ends; a file that `dowker
// FILE` wrote is read past its header (the bead and component counts, then the line "found N
// crossings ...").
void run_code_file(const std::string& name) {
  FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return;
  std::string text;
  char chunk[4096];
  std::size_t got = 0;
  while (text.size() <= kMaxCodeFileBytes && (got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
  std::fclose(f);
  if (text.size() > kMaxCodeFileBytes) {
    complain_with_string("!file `%s' is too long for a DT code", name.c_str());
    return;
  }
  std::replace(text.begin(), text.end(), '\t', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::vector<std::string> code;
  for (const std::string& line : split_string("\n", text)) {
    if (line.rfind("found ", 0) == 0) {
      code.clear();
      continue;
    }
    for (const std::string& w : split_string(" ", line, true)) code.push_back(w);
  }
  if (code.empty()) {
    complain_with_string("!no DT code in file `%s'", name.c_str());
    return;
  }
  run_numeric_code(code);
}

void run_letter_code(const std::string& word) {
  for (char c : word)
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      complain(format_text("!bad value of `%c' in DT code", c));
      return;
    }
  if (word.size() < 3) {
    complain_with_string("DT code `%s' is too short", word.c_str());
    return;
  }
  std::vector<int> numbers;
  for (char c : word) {
    const auto u = static_cast<unsigned char>(c);
    const int k = std::tolower(u) - 'a' + 1;
    numbers.push_back(std::isupper(u) ? -2 * k : 2 * k);
  }
  run_diagram_of(numbers);
}

// The signs of the crossings in the order of their odd labels along the knot from bead 0 (the
// order of the entries of its DT code).
std::vector<int> odd_label_signs() {
  std::vector<int> signs;
  find_crossings();
  const CrossingDiagram& d = current_diagram;
  int visit = 0;
  for (int b = component_table[0].first; b <= last_edge_of_component(0); ++b)
    for (int r = d.segment_first_crossing[b]; r >= 0; r = d.next_on_segment(r, b))
      if (++visit % 2 == 1) signs.push_back(d.crossing_list[r].sign);
  free_crossing_list();
  return signs;
}

void run_current_knot_code() {
  if (component_count == 0) {
    complain("!nothing loaded");
    return;
  }
  if (component_count > 1) {
    complain("!only works for proper knots");
    return;
  }
  if (!component_table[0].closed) {
    complain("!component must be closed");
    return;
  }
  if (!check_crossing_preconditions(kLongCodeCrossingLimit)) return;
  const std::vector<int> signs = odd_label_signs();
  const bool alphabetic = dt_alphabetic;
  dt_alphabetic = false;
  const std::string text = capture_command_output("dowker");
  dt_alphabetic = alphabetic;
  std::vector<int> numbers;
  for (const std::string& piece : split_string(" ", text, true)) {
    const std::string w = trim_chars(piece, " \t\r\n");
    if (w.empty()) continue;
    if (!is_integer_text(w)) {
      complain_with_string("!bad value of `%s' in DT code", w.c_str());
      return;
    }
    numbers.push_back(std::atoi(w.c_str()));
  }
  // Without crossings there is no code to draw: the usage lines would only confuse.
  if (numbers.empty()) {
    complain("!the knot's diagram has no crossings");
    return;
  }
  // A DT code does not say which hand the knot has, nor (for a composite) how its parts turn:
  // the signs of its crossings go with it, so the drawing is the same diagram.
  run_diagram_of(numbers, signs);
}

void diagram_setting(CommandArgs& a, const char* on, const char* off, int* flag) {
  int value = 0;
  if (a.argc == 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a setting (0 off, 1 on)", &value)) return;
  if (a.argc == 2) *flag = value != 0;
  print_message(*flag ? on : off);
}

void diagram_command(CommandArgs& a) {
  show_diagram_credit();
  const std::string& w = a.words[1];
  if (a.argc == 0) {
    print_diagram_usage();
  } else if (a.argc == 1 && w == ".") {
    run_current_knot_code();
  } else if (w == "check" && a.argc <= 2) {
    if (a.argc == 2 && a.kinds[1] != kWordInteger) return complain("!the caller check must be a whole number");
    if (a.argc == 2) diagram_check_number = a.ints[1];
    print_message(format_text("caller check set to %d\n", diagram_check_number));
  } else if (a.argc == 1 && !is_number_kind(a.kinds[0])) {
    run_letter_code(w);
  } else if (w == "refine" && a.argc >= 2) {
    if (a.argc == 2) {
      int level = 0;
      if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a refinement level", &level)) return;
      if (level < 2) {
        complain("!Absurd value for refinement, ignoring request...");
        return;
      }
      if (level > kDiagramMaxRefine) {
        complain_with_int("!refinement above %d refused", kDiagramMaxRefine);
        return;
      }
      diagram_refine_level = level;
    }
    print_message(format_text("refine level set to %d\n", diagram_refine_level));
  } else if (w == "relax" && a.argc >= 2) {
    diagram_setting(a, "relaxing on\n", "relaxing off\n", &diagram_relax);
  } else if (w == "align" && a.argc >= 2) {
    diagram_setting(a, "aligning on\n", "aligning off\n", &diagram_align);
  } else if (w == "file" && a.argc == 2) {
    run_code_file(a.words[2]);
  } else {
    std::vector<std::string> code;
    for (int k = 1; k <= a.argc; ++k) code.push_back(a.words[static_cast<std::size_t>(k)]);
    run_numeric_code(code);
  }
}
}  // namespace

int diagram_refine_level = 2;
int diagram_relax = 0;
int diagram_align = 0;
int diagram_credit_shown = 0;
int diagram_check_number = kDiagramCheckNumber;

std::vector<std::string> diagram_construct_words(const std::vector<std::string>& code) {
  std::vector<std::string> words{"construct", format_text("diagram-%s", SKEINORA_ARCHITECTURE),
                                 format_text("%d", diagram_check_number),
                                 format_text("%d", diagram_relax + 2 * diagram_align),
                                 format_text("%d", diagram_refine_level)};
  words.insert(words.end(), code.begin(), code.end());
  return words;
}

namespace {
// Parameters closer than this to an end of an edge, or to each other, are taken to meet.
constexpr double kShadowTolerance = 1e-9;

double cross_2d(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Calls f(i, j) for every pair of edges that share no bead and whose x-y shadows may meet.
// Above about a hundred edges the candidates come from the crossing engine's grid.
template <class F>
void each_shadow_pair(F&& f) {
  int edges = 0;
  for (int c = 0; c < component_count; ++c) edges += last_edge_of_component(c) - component_table[c].first + 1;
  std::vector<std::pair<int, int>> pairs;
  if (edges > kGridEdges && collect_overlapping_edge_pairs(bead_positions, bead_next, component_table.data(),
                                                           component_count, false, pairs)) {
    for (const auto& [i, j] : pairs) f(i, j);
  } else {
    for_each_nonadjacent_edge_pair([&f](int i, int, int j, int) { f(i, j); });
  }
}
}  // namespace

std::vector<ShadowCrossing> shadow_crossings(bool* generic) {
  std::vector<ShadowCrossing> out;
  bool ok = true;
  const Vec3* p = &bead_positions[0];
  each_shadow_pair([&](int i, int j) {
    const Vec3 &a0 = p[i], &a1 = p[bead_next[i]], &b0 = p[j], &b1 = p[bead_next[j]];
    const double rx = a1.x - a0.x, ry = a1.y - a0.y, qx = b1.x - b0.x, qy = b1.y - b0.y;
    const double dx = b0.x - a0.x, dy = b0.y - a0.y;
    const double lr = std::hypot(rx, ry), lq = std::hypot(qx, qy);
    const double den = cross_2d(rx, ry, qx, qy);
    if (!(lr > 0.0) || !(lq > 0.0)) return;  // an edge seen end on: its neighbours tell
    if (std::fabs(den) <= kShadowTolerance * lr * lq) {
      // Parallel: the shadows meet only when they lie along one line and overlap.
      if (std::fabs(cross_2d(rx, ry, dx, dy)) > kShadowTolerance * lr * (lr + std::hypot(dx, dy))) return;
      const double t0 = (dx * rx + dy * ry) / (lr * lr), t1 = t0 + (qx * rx + qy * ry) / (lr * lr);
      if (std::max(t0, t1) >= -kShadowTolerance && std::min(t0, t1) <= 1 + kShadowTolerance) ok = false;
      return;
    }
    const double s = cross_2d(dx, dy, qx, qy) / den, t = cross_2d(dx, dy, rx, ry) / den;
    if (s < -kShadowTolerance || s > 1 + kShadowTolerance || t < -kShadowTolerance || t > 1 + kShadowTolerance) return;
    if (s <= kShadowTolerance || s >= 1 - kShadowTolerance || t <= kShadowTolerance || t >= 1 - kShadowTolerance) {
      ok = false;  // the shadows meet at a bead
      return;
    }
    out.push_back(ShadowCrossing{i, j, s, t});
  });
  // Two edges at a bead whose shadows fold onto each other, or an edge whose shadow is a
  // point, make no diagram either.
  for (int c = 0; c < component_count && ok; ++c) {
    const ComponentRecord& r = component_table[c];
    for (int b = r.first; b <= r.last && ok; ++b) {
      const bool inner = r.closed || (b != r.first && b != r.last);
      const Vec3 &x = p[b], &n = p[bead_next[b]], &v = p[bead_prev[b]];
      if (b <= last_edge_of_component(c) && !(std::hypot(n.x - x.x, n.y - x.y) > 0.0)) ok = false;
      if (!inner) continue;
      const double ux = n.x - x.x, uy = n.y - x.y, wx = v.x - x.x, wy = v.y - x.y;
      if (std::fabs(cross_2d(ux, uy, wx, wy)) <= kShadowTolerance * std::hypot(ux, uy) * std::hypot(wx, wy) &&
          ux * wx + uy * wy > 0)
        ok = false;
    }
  }
  if (generic) *generic = ok;
  return out;
}

namespace {
// One pass of a strand through a crossing, in the order of the walk along the link.
struct CrossingVisit {
  int crossing, edge, component, index;  // index: the visit's place along its component
  double along;                          // where on the edge
};

// The visits component by component, each edge's in order along it.
std::vector<CrossingVisit> walk_visits(const std::vector<ShadowCrossing>& crossings) {
  std::vector<std::vector<CrossingVisit>> on_edge(static_cast<std::size_t>(bead_count));
  for (std::size_t k = 0; k < crossings.size(); ++k) {
    const ShadowCrossing& x = crossings[k];
    on_edge[x.edge_a].push_back({static_cast<int>(k), x.edge_a, 0, 0, x.along_a});
    on_edge[x.edge_b].push_back({static_cast<int>(k), x.edge_b, 0, 0, x.along_b});
  }
  std::vector<CrossingVisit> walk;
  for (int c = 0; c < component_count; ++c) {
    int index = 0;
    for (int e = component_table[c].first; e <= last_edge_of_component(c); ++e) {
      std::vector<CrossingVisit>& v = on_edge[e];
      std::sort(v.begin(), v.end(), [](const CrossingVisit& a, const CrossingVisit& b) { return a.along < b.along; });
      for (CrossingVisit& x : v) {
        x.component = c;
        x.index = index++;
        walk.push_back(x);
      }
    }
  }
  return walk;
}

// For the plain alternation: the phase of each component (its visits alternate from over at
// index 0 for phase 0), chosen so that the two passes of every crossing are one over and one
// under; a component that meets no earlier one goes on from the last visit before it.
std::vector<int> alternation_phases(const std::vector<CrossingVisit>& walk, std::size_t crossings) {
  std::vector<std::vector<std::size_t>> passes(crossings);
  for (std::size_t v = 0; v < walk.size(); ++v) passes[walk[v].crossing].push_back(v);
  std::vector<std::vector<std::size_t>> of_component(static_cast<std::size_t>(component_count));
  for (std::size_t v = 0; v < walk.size(); ++v) of_component[walk[v].component].push_back(v);
  std::vector<int> phase(static_cast<std::size_t>(component_count), -1);
  bool last_over = false;
  for (int c = 0; c < component_count; ++c) {
    if (of_component[c].empty()) continue;
    if (phase[c] < 0) {
      phase[c] = last_over ? 1 : 0;
      std::vector<int> queue{c};
      for (std::size_t q = 0; q < queue.size(); ++q)
        for (std::size_t v : of_component[queue[q]]) {
          const std::vector<std::size_t>& two = passes[walk[v].crossing];
          const CrossingVisit& other = walk[two[0] == v ? two[1] : two[0]];
          if (phase[other.component] >= 0) continue;
          phase[other.component] = (walk[v].index + other.index + 1 + phase[queue[q]]) % 2;
          queue.push_back(other.component);
        }
    }
    last_over = (of_component[c].size() - 1 + phase[c]) % 2 == 0;
  }
  return phase;
}
}  // namespace

namespace {
// The least distance, as a part of its edge, of a crossing of the shadow from a bead.
double crossing_margin(const std::vector<ShadowCrossing>& crossings) {
  double least = 0.5;
  for (const ShadowCrossing& x : crossings)
    least = std::min({least, x.along_a, 1.0 - x.along_a, x.along_b, 1.0 - x.along_b});
  return least;
}

// Turns for a shadow that is no diagram: a thousandth of a radian (a sixteenth of a degree),
// which no picture shows, about axes in the x-y plane through the middle of the link.
constexpr double kShadowTurn = 1e-3;
constexpr int kShadowTurnAxes = 16;

// A shadow that meets itself at a bead is often an accident of a symmetric link seen exactly
// along its axis (the program's own torus knots): the link is turned by kShadowTurn about the
// axis, of those tried, whose shadow keeps its crossings farthest from the beads. True with the
// beads turned and *crossings their shadow's; false, the beads as they were, when no such turn
// gives a diagram (an edge of no length, two edges along one line).
bool turn_to_a_diagram(std::vector<ShadowCrossing>* crossings, double* axis_degrees) {
  const std::vector<Vec3> before(&bead_positions[0], &bead_positions[0] + bead_count);
  Vec3 lo = before[0], hi = before[0];
  for (const Vec3& p : before) {
    min_vector(lo, lo, p);
    max_vector(hi, hi, p);
  }
  const Vec3 middle{0.5 * (lo.x + hi.x), 0.5 * (lo.y + hi.y), 0.5 * (lo.z + hi.z)};
  const double c = std::cos(kShadowTurn), s = std::sin(kShadowTurn);
  auto turn = [&](double alpha) {
    // Rodrigues' turn by kShadowTurn about the unit axis (ux, uy, 0).
    const double ux = std::cos(alpha), uy = std::sin(alpha);
    for (int b = 0; b < bead_count; ++b) {
      const Vec3 d{before[b].x - middle.x, before[b].y - middle.y, before[b].z - middle.z};
      const double along = ux * d.x + uy * d.y;
      const Vec3 across{uy * d.z, -ux * d.z, ux * d.y - uy * d.x};  // axis x d
      bead_positions[b] = Vec3{middle.x + d.x * c + across.x * s + ux * along * (1 - c),
                               middle.y + d.y * c + across.y * s + uy * along * (1 - c),
                               middle.z + d.z * c + across.z * s};
    }
  };
  double best = -1.0, best_alpha = 0.0;
  for (int k = 0; k < kShadowTurnAxes; ++k) {
    // Axes off the link's own symmetry lines: not a simple fraction of a turn.
    const double alpha = M_PI * (k + 0.3819660112501051) / kShadowTurnAxes;
    turn(alpha);
    bool generic = true;
    const double margin = crossing_margin(shadow_crossings(&generic));
    if (generic && margin > best) {
      best = margin;
      best_alpha = alpha;
    }
  }
  if (best < 0.0) {
    std::copy(before.begin(), before.end(), &bead_positions[0]);
    return false;
  }
  turn(best_alpha);
  bool generic = true;
  *crossings = shadow_crossings(&generic);
  *axis_degrees = best_alpha * 180.0 / M_PI;
  return true;
}
}  // namespace

void make_alternating(const std::string& sequence) {
  if (component_count == 0) {
    complain("!nothing to make alternating!");
    return;
  }
  bool generic = true;
  std::vector<ShadowCrossing> crossings = shadow_crossings(&generic);
  // The link as it is, kept when its shadow must be read turned: the undo snapshot is of it.
  std::vector<Vec3> untouched;
  if (!generic) {
    untouched.assign(&bead_positions[0], &bead_positions[0] + bead_count);
    double axis = 0.0;
    if (!turn_to_a_diagram(&crossings, &axis)) {
      complain("!the link's shadow on the x-y plane is no diagram, nor is that of the link turned a little (an edge "
               "of no length, or two edges along one line): the link is as it was");
      return;
    }
    print_message(format_text("the shadow on the x-y plane meets itself at a bead: the link is read turned by "
                              "%.3g degrees about the axis at %.3g degrees in that plane\n",
                              kShadowTurn * 180.0 / M_PI, axis));
  }
  const std::vector<CrossingVisit> walk = walk_visits(crossings);
  const std::vector<int> phase = alternation_phases(walk, crossings.size());
  const std::size_t length = sequence.size();
  if (par::verbose > 1) print_message(format_text("sequence length is %d\n", static_cast<int>(length)));
  // Which edge passes over at each crossing: decided at the crossing's first pass (by the
  // sequence while it lasts, then by going on alternating), the second pass the other way.
  std::vector<int> over(crossings.size(), -1);
  std::size_t k = 0;
  bool last_over = false;
  for (const CrossingVisit& v : walk) {
    if (over[v.crossing] < 0) {
      bool up;
      if (k < length)
        up = sequence[k++] == 'o';
      else if (length > 0)
        up = !last_over;
      else
        up = (v.index + phase[v.component]) % 2 == 0;
      const ShadowCrossing& x = crossings[v.crossing];
      over[v.crossing] = up ? v.edge : (v.edge == x.edge_a ? x.edge_b : x.edge_a);
    }
    last_over = over[v.crossing] == v.edge;
  }
  // The link flat, each strand level a unit over or under the plane where it crosses: two
  // beads on each side of the crossing, closer to it than to anything else along the edge, so
  // that the shadow stays the same and its crossings lie between beads.
  std::vector<std::vector<Vec3>> rings(static_cast<std::size_t>(component_count));
  std::size_t w = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    for (int b = r.first; b <= r.last; ++b) {
      const Vec3 &p = bead_positions[b], &q = bead_positions[bead_next[b]];
      rings[c].push_back(Vec3{p.x, p.y, 0.0});
      const std::size_t start = w;
      while (w < walk.size() && walk[w].edge == b) ++w;
      for (std::size_t v = start; v < w; ++v) {
        const double at = walk[v].along, before = v > start ? walk[v - 1].along : 0.0;
        const double after = v + 1 < w ? walk[v + 1].along : 1.0;
        const double d = 0.25 * std::min(at - before, after - at);
        const double h = over[walk[v].crossing] == b ? 1.0 : -1.0;
        for (double t : {at - d, at + d}) rings[c].push_back(Vec3{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), h});
      }
    }
  }
  if (!untouched.empty()) std::copy(untouched.begin(), untouched.end(), &bead_positions[0]);
  make_undo_snapshot();
  replace_rings(rings);
  par::locdirty = 1;
  par::dirty = 1;
}

void run_alternate_command() { run_command_line("alter"); }

void register_modify_commands() {
  register_command("addbead", addbead_command);
  register_command("alternate,alter", alternate_command);
  register_command("bend", bend_command);
  register_command("diagram,diag", diagram_command);
  register_command("flex", flex_command);
  register_command("mbead", mbead_command);
  register_command("moebius,moeb", moebius_command);
  register_command("mangle,mang", mangle_command);
  register_command("snap", snap_command);
  register_command("jitter,jit,jitt", jitter_command);
  register_command("embed", embed_command);
  add_reset_step(ResetPlace::kShapes, [] {
    reset_mangle();
    addbead_new_component = 0;
  });
}
