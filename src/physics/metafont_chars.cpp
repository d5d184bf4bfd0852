#include "physics/metafont_chars.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/vectors.h"
#include "physics/crossing_engine.h"

int last_metafont_char = -1;

namespace {

struct BridgeRecord {
  int other = -102;  // the bead whose segment crosses this bead's segment
  short label = 0;   // the crossing-passage number
  signed char type = 0;  // 0 none, 1 over, 2 under, 3 bridge midpoint
  signed char sign = 0;  // 1 or 2
};

// The knot as the tracer draws it: the store's rings with beads added on the edges where the
// diagram needs them, so that every segment carries at most one crossing, two crossings are
// never on neighbouring segments (each bridge has its own midpoint bead), and the first ring
// has four crossing-free segments in a row to start from. Positions are the store's, the
// added beads lying on its edges, so the drawing is the knot's own.
struct TraceRing {
  std::vector<Vec3> pos;
  std::vector<int> next, prev;
  // Per crossing of the diagram (within one component): the segment of each pass.
  struct Crossing {
    int over, under, sign;
  };
  std::vector<Crossing> crossings;
};

// One pass of a crossing on an edge of the store: its parameter and the crossing.
struct EdgePass {
  double t;
  int crossing;
  bool over;
};

// The ring of the current knot and its diagram along z (the crossing engine's, as every
// crossing command sees it); false after a complaint when the knot has no diagram.
bool build_trace_ring(TraceRing& ring) {
  ring = TraceRing{};
  const CrossingDiagram& d = projection_diagram(projection_frame_for_direction(kAxisZ));
  if (!projection_is_a_diagram(d)) return false;
  const int n = bead_count;
  std::vector<int> component(static_cast<std::size_t>(n), 0);
  for (int c = 0; c < component_count; ++c)
    for (int b = component_table[c].first; b <= component_table[c].last; ++b) component[b] = c;
  std::vector<std::vector<EdgePass>> passes(static_cast<std::size_t>(n));
  int kept = 0;
  for (const CrossingRecord& r : d.crossing_list) {
    // Each ring is traced on its own: crossings between components are not the tracer's.
    if (component[r.over_segment] != component[r.under_segment]) continue;
    passes[r.over_segment].push_back({r.over_t, kept, true});
    passes[r.under_segment].push_back({r.under_t, kept, false});
    ring.crossings.push_back({-1, -1, r.sign});
    ++kept;
  }
  // The breaks (beads) of every edge in ascending parameter: 0 is the edge's own bead.
  std::vector<std::vector<double>> breaks(static_cast<std::size_t>(n), std::vector<double>{0.0});
  for (int b = 0; b < n; ++b) {
    auto& p = passes[b];
    std::sort(p.begin(), p.end(), [](const EdgePass& x, const EdgePass& y) { return x.t < y.t; });
    // Two crossings on one edge: a crossing-free segment between them.
    for (std::size_t k = 1; k < p.size(); ++k) {
      const double gap = p[k].t - p[k - 1].t;
      breaks[b].push_back(p[k - 1].t + gap / 3);
      breaks[b].push_back(p[k - 1].t + 2 * gap / 3);
    }
  }
  // The segments of a ring in order: (edge, index of its first break).
  auto segment_has_crossing = [&](int b, std::size_t k) {
    const double lo = breaks[b][k], hi = k + 1 < breaks[b].size() ? breaks[b][k + 1] : 1.0;
    for (const EdgePass& e : passes[b])
      if (e.t > lo && e.t < hi) return true;
    return false;
  };
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    // A crossing right after another on the next edge: a crossing-free segment before it.
    for (int b = r.first; b <= r.last; ++b) {
      const int a = bead_prev[b];
      if (!passes[b].empty() && segment_has_crossing(a, breaks[a].size() - 1)) {
        const double t = passes[b].front().t;
        breaks[b].insert(breaks[b].begin() + 1, t / 2);
      }
    }
    if (c != 0) continue;
    // The first ring needs four crossing-free segments in a row somewhere; the longest
    // crossing-free edge is cut into enough of them.
    std::vector<std::pair<int, std::size_t>> order;
    for (int b = r.first; b <= r.last; ++b)
      for (std::size_t k = 0; k < breaks[b].size(); ++k) order.emplace_back(b, k);
    const std::size_t m = order.size();
    std::size_t run = 0, best = 0;
    for (std::size_t k = 0; k < 2 * m && best < 4; ++k) {
      run = segment_has_crossing(order[k % m].first, order[k % m].second) ? 0 : run + 1;
      best = std::max(best, run);
    }
    if (best < 4) {
      // The longest crossing-free segment is cut into four.
      int edge = -1;
      std::size_t at = 0;
      double length = -1;
      for (const auto& [b, k] : order) {
        if (segment_has_crossing(b, k)) continue;
        const double hi = k + 1 < breaks[b].size() ? breaks[b][k + 1] : 1.0;
        const double l = (hi - breaks[b][k]) * compute_point_distance(bead_positions[b], bead_positions[bead_next[b]]);
        if (l > length) {
          length = l;
          edge = b;
          at = k;
        }
      }
      if (edge < 0) return false;
      const double lo = breaks[edge][at], hi = at + 1 < breaks[edge].size() ? breaks[edge][at + 1] : 1.0;
      breaks[edge].insert(breaks[edge].begin() + static_cast<std::ptrdiff_t>(at) + 1,
                          {lo + (hi - lo) / 4, lo + (hi - lo) / 2, lo + 3 * (hi - lo) / 4});
    }
  }
  // The beads, ring by ring, and each crossing's segments.
  std::vector<int> first_of(static_cast<std::size_t>(n), 0);
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    const int ring_first = static_cast<int>(ring.pos.size());
    for (int b = r.first; b <= r.last; ++b) {
      first_of[b] = static_cast<int>(ring.pos.size());
      const Vec3 &p = bead_positions[b], &q = bead_positions[bead_next[b]];
      for (double t : breaks[b]) ring.pos.push_back(Vec3{p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z)});
    }
    const int ring_last = static_cast<int>(ring.pos.size()) - 1;
    for (int k = ring_first; k <= ring_last; ++k) {
      ring.next.push_back(k == ring_last ? ring_first : k + 1);
      ring.prev.push_back(k == ring_first ? ring_last : k - 1);
    }
  }
  for (int b = 0; b < n; ++b)
    for (const EdgePass& e : passes[b]) {
      const int k = static_cast<int>(std::upper_bound(breaks[b].begin(), breaks[b].end(), e.t) - breaks[b].begin()) - 1;
      (e.over ? ring.crossings[e.crossing].over : ring.crossings[e.crossing].under) = first_of[b] + k;
    }
  return true;
}

// One run of the tracer: the records, the ring and the text written so far.
struct Tracer {
  std::vector<BridgeRecord> bridge;
  TraceRing ring;
  std::string out;
  bool failed = false;

  int count() const { return static_cast<int>(ring.pos.size()); }
  int next(int b) const { return ring.next[b]; }
  int prev(int b) const { return ring.prev[b]; }

  bool record(int bead, int type, int other, int sign, int error, int i, int j, int itype, int jtype) {
    BridgeRecord& r = bridge[bead];
    if (r.type != 0 && (r.type != type || r.other != other)) {
      complain("!Catastrophic failure of mechanism.");
      print_message(format_text("Error #%d: i = %d, j = %d\n", error, i, j));
      print_message(format_text("bridge [%d].type = %d, bridge [%d].type = %d,   itype = %d, jtype = %d.\n", i,
                                bridge[i].type, j, bridge[j].type, itype, jtype));
      print_message(format_text("bridge [%d].other = %d, bridge [%d].other = %d.\n", i, bridge[i].other, j,
                                bridge[j].other));
      return false;
    }
    r.type = static_cast<signed char>(type);
    r.other = other;
    r.sign = static_cast<signed char>(sign);
    return true;
  }

  // A crossing of the diagram on the segments of beads i and j: i over (1) or under (2), and
  // the sign 1 for a negative crossing, 2 for a positive one.
  bool classify(const TraceRing::Crossing& c) {
    const int i = std::min(c.over, c.under), j = std::max(c.over, c.under);
    const bool i_over = i == c.over;
    const int sign = c.sign > 0 ? 2 : 1;
    const int itype = i_over ? 1 : 2, jtype = i_over ? 2 : 1;
    return record(i, itype, j, sign, 1, i, j, itype, jtype) && record(j, jtype, i, sign, 2, i, j, itype, jtype);
  }

  void pen_position(int k) {
    for (int b : {k, prev(k), next(k)})
      out += format_text("p%d = (%fw, %fh);\n", b, (ring.pos[b].x + 10) / 20, (ring.pos[b].y + 10) / 20);
    out += format_text("theta%d := angle (p%d - p%d);\n", k, next(k), prev(k));
    out += format_text("skpenpos%d (thin, thick, theta%d + 90);\n", k, k);
    out += format_text("labels (%d, %dl, %dr);\n", k, k, k);
  }

  void string_draw(int mode, int b) {
    int a = b, c = b;
    for (int steps = 0; steps < count() && bridge[a].type != 3; ++steps) a = prev(a);
    for (int steps = 0; steps < count() && bridge[c].type != 3; ++steps) c = next(c);
    print_message(mode == 1 ? "ERASE: " : "DRAW:  ");
    print_message(format_text("from %d via %d to %d.\n", a, b, c));
    const std::string line = format_text("stringdraw (%d, %d, %d, %d, %d, %d, %d, %d, %d);\n", a, b, c, next(a), prev(a),
                                         next(b), prev(b), next(c), prev(c));
    out += mode == 1 ? "erase" + line + line : line;
  }

  void trace() {
    print_message("Finding crossings ... ");
    if (!build_trace_ring(ring)) {
      failed = true;
      return;
    }
    bridge.assign(ring.pos.size(), BridgeRecord{});
    for (const TraceRing::Crossing& c : ring.crossings)
      if (!classify(c)) {
        failed = true;
        return;
      }
    print_message("done.\nFinding bridges ");
    int start = 0;
    auto free_of_crossings = [&](int b) {
      return !bridge[b].type && !bridge[prev(b)].type && !bridge[next(b)].type && !bridge[next(next(b))].type;
    };
    while (!free_of_crossings(start)) {
      start = next(start);
      if (start == 0) {
        complain("!Hideous data.  Total failure of computation.");
        failed = true;
        return;
      }
    }
    if (par::Debug) {
      print_message("\n");
      for (int k = count() - 6; k < count(); ++k)
        if (k >= 0) print_message(format_text("%4d:  %d\n", k, bridge[k].type));
      for (int k = 0; k < 6 && k < count(); ++k) print_message(format_text("%4d:  %d\n", k, bridge[k].type));
    }
    int labelled = 0;
    const int before_start = prev(start);
    for (int b = start, steps = 0; b != before_start && steps < count(); b = next(b), ++steps) {
      if (!bridge[b].type) continue;
      bridge[b].label = static_cast<short>(++labelled);
      print_message(format_text(" %d:%d:%d:", labelled, b, bridge[b].other));
      print_message(bridge[b].type == 1 ? "over " : bridge[b].type == 2 ? "under " : "***?*** ");
    }
    print_message(format_text(" done.\nFound %d crossings.\n", labelled));
    for (int i = 0; i < count(); ++i) {
      if (bridge[i].type != 1 && bridge[i].type != 2) continue;
      int d = 1, b = next(i);
      while (b != i && !bridge[b].type) {
        b = next(b);
        ++d;
      }
      int m = i;
      for (int k = 0; k < d / 2; ++k) m = next(m);
      bridge[m].type = 3;
    }
    for (int k = 0; k < count(); ++k) {
      const int t = bridge[k].type;
      if (!t) continue;
      print_message(format_text(t == 1 ? "%d:o " : t == 2 ? "%d:u " : t == 3 ? "%d:m " : "%d:****** ", k));
      pen_position(k);
    }
    print_message("\n");
    for (int k = 0; k < count(); ++k)
      if (bridge[k].type == 1) {
        string_draw(2, bridge[k].other);
        string_draw(1, k);
      }
  }
};

void mf_command(CommandArgs& a) {
  // A number is the character's code, one a font holds; a word stands for its first letter.
  int code = 0;
  if ((a.argc >= 1 && is_number_kind(a.kinds[0]) && !integer_argument(a, 0, 0, 255, "a character code", &code)) ||
      !no_more_arguments(a, 3, "mf [CODE|CHARACTER [FILE [a|w]]]"))
    return;
  write_metafont_char(a.ints[0], a.words[1], a.kinds[0], a.words[2], a.words[3], a.argc);
}

}  // namespace

void write_metafont_char(int int1, const std::string& word1, WordKind kind1, const std::string& word2,
                         const std::string& word3, int count) {
  // The tracer adds the beads a small polygon lacks, but it needs a ring to trace.
  if (!link_loaded_or_complain()) return;
  if (component_table[0].last - component_table[0].first < 2) {
    complain("!a knot character needs a ring of at least 3 beads");
    return;
  }
  const std::string mode = count >= 3 ? word3 : "a";
  // Only appending or a whole new file: any other open mode could read or corrupt the font.
  if (mode != "a" && mode != "w") {
    complain_with_string("!open mode `%s' refused (use a or w)", mode.c_str());
    return;
  }
  int code = 0;
  bool as_char = false;
  if (count == 0) {
    code = last_metafont_char + 1;
    as_char = code >= 32 && code <= 126 && code != 34;
  } else if (!is_number_kind(kind1) && !word1.empty()) {
    code = static_cast<unsigned char>(word1[0]);
    as_char = true;
  } else {
    code = int1;
  }
  const std::string name = (count >= 2 ? word2 : std::string("knotchar")) + ".mf";
  std::string head;
  if (as_char) {
    head = format_text("\nbeginknotchar (\"%c\");  ", code);
    const int c = code;
    if (std::isalpha(c)) head += format_text("\"The letter %c\";\n", c);
    else if (std::isdigit(c)) head += format_text("\"The numeral %c\";\n", c);
    else if (c == '"') head += "\n";
    else if (std::ispunct(c)) head += format_text("\"The punctuation %c\";\n", c);
    else head += "\n";
  } else {
    head = format_text("\nbeginknotchar (%d);  \n", code);
  }
  Tracer tracer;
  tracer.out = head;
  tracer.trace();
  if (tracer.failed) {
    complain_with_string("!the knot's diagram could not be traced: nothing written to `%s'", name.c_str());
    return;
  }
  tracer.out += "endchar;\n\n";
  if (!write_whole_file_on_path(name, tracer.out, mode == "a")) return;
  print_message(format_text("Data written to file `%s' as character [%d].\n", name.c_str(), code));
  last_metafont_char = code;
}

void register_metafont_commands() { register_command("mf", mf_command); }
