/*
 * Carries out the lattice engine's recombination, clasp and parallel-site options: a search or
 * count over `bfacf_engine` hands each site to a callback here, which lists it, marks it, adds it
 * to a histogram or takes it as a frame for turning the knot. Histogram counts build up in
 * `record` over successive searches until a line is written, a file is opened or the range
 * changes, each of which clears them. Options that change the engine first ask for room in the
 * knot store and afterwards copy the engine's knot back into it. Markers are drawn through
 * `site_marker_hooks`, so the searches also work without graphics.
 */
#include "lattice/recombination_options.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/bfacf_moves.h"
#include "lattice/bfacf_transfer.h"
#include "lattice/lattice_recombination.h"
#include "lattice/strand_passage.h"
#include "physics/knot_placement.h"

// The hooks start null, and `markers_placeable` tests the five that placing a marker needs before
// any marker code runs.
SiteMarkerHooks site_marker_hooks;

namespace {
// The largest distance the histogram may cover: the longest arc a sound engine holds.
constexpr int kMaxRecordDistance = 16008;

// The histogram and its file belong together: `bins` holds one counter per distance from
// `counts.min` to `counts.max`, so a distance d is counted in `bins[d - counts.min]`. Whoever
// changes the range must call `reset_counts` to resize `bins`.
struct RecordFile {
  RecomboRecord counts;
  // 109 bins match the starting range 0 to 108, both ends included.
  std::vector<int> bins = std::vector<int>(109, 0);
  // Filled line by line while the run goes on, so in place from the start.
  AtomicOutput output;
  std::string name;
  // Numbers the lines written without a label; it is not set back when another file is opened, so
  // the numbering runs on.
  int next_label = 0;
};
RecordFile record;

// Command lines that `mark` runs when it finds enough sites, kept from one command to the next; no
// value means nothing is run.
std::optional<std::string> clasp_whenfound, parsite_whenfound;

// The last site seen by `list_recombo_site`: `a` and `b` are the starts of its two edges in knot
// coordinates, and `u`, `v`, `w` the axes later used to turn the knot. `quiet` suppresses the
// printed line while the site is still stored.
struct Orientation {
  LatticeIVec3 a, b;
  Vec3 u, v, w;
  bool not_found = true;
  bool quiet = false;
};
Orientation orientation;

// Runs at exit, so a file still being recorded is committed even if the user never closed it.
void close_record_file_at_exit() {
  if (record.output.is_open()) record.output.commit();
}

// Each line reaches the file as it is written; a failed write is reported once per line.
void write_record_text(const std::string& text) {
  std::FILE* f = record.output.file();
  if (!f) return;
  if (std::fputs(text.c_str(), f) < 0 || std::fflush(f) != 0)
    complain_with_string("!could not write to recombo record file `%s'", record.name.c_str());
}

// Sizes `bins` from the current range as well as clearing it: a range of 5 to 20 gives 16 bins.
void reset_counts() {
  RecomboRecord& c = record.counts;
  c.below = c.within = c.above = 0;
  record.bins.assign(static_cast<std::size_t>(c.max - c.min + 1), 0);
}

// Search callback for the histogram. Distances outside the range are only tallied in `below` or
// `above`, which keeps the bin index within bounds; with a range of 5 to 20, a distance of 7 goes
// to bin 2 and 21 to `above`.
void recombo_record_values(LatticeEdge* e1, LatticeEdge* e2, int) {
  if (!e1 || !e2) {
    const char* which = e1 ? "ep2" : "ep1";
    complain(format_text("!recombo_record_values(): %s NULL POINTER!", which));
    std::fprintf(stderr, " *** recombo_record_values(): %s NULL POINTER!", which);
    return;
  }
  RecomboRecord& c = record.counts;
  const int d = arc_distance(e1, e2);
  if (d < c.min) {
    ++c.below;
  } else if (d <= c.max) {
    ++c.within;
    ++record.bins[static_cast<std::size_t>(d - c.min)];
  } else {
    ++c.above;
  }
}

void list_recombo_site(LatticeEdge* e, LatticeEdge* g, int) {
  if (!e || !g) {
    complain("!null pointer");
    return;
  }
  const LatticeKnot* k = e->component->owner;
  if (!k) {
    complain("!no clkp");
    return;
  }
  Orientation& o = orientation;
  // The engine's offset is taken off so that the points are in the same coordinates as the beads
  // in the store.
  o.a = e->start - k->offset;
  o.b = g->start - k->offset;
  // `u` runs from the start of `e` to the end of `g`, and `v` is the step of `e`; `w` below is
  // their cross product u × v.
  const LatticeIVec3 u = g->next->start - e->start, v = e->step;
  o.u = Vec3{double(u.x), double(u.y), double(u.z)};
  o.v = Vec3{double(v.x), double(v.y), double(v.z)};
  o.w = Vec3{o.u.y * o.v.z - o.u.z * o.v.y, o.u.z * o.v.x - o.u.x * o.v.z, o.u.x * o.v.y - o.u.y * o.v.x};
  o.not_found = false;
  if (o.quiet) return;
  // The repeat is direct when the two edges run in opposite directions and inverted when they run
  // the same way.
  const char* kind = directions_opposite(g->direction, e->direction) ? "direct"
                     : g->direction == e->direction                 ? "inverted"
                                                                    : "erroneous";
  print_message(format_text("edge (%d, %d, %d) --> (%d, %d, %d) in %s repeat\n", o.a.x, o.a.y, o.a.z, o.b.x, o.b.y,
                            o.b.z, kind));
}

// Keeps the first site of a search: `list_recombo_site` clears `not_found`, and later sites are
// then passed over.
void orient_on_first_site(LatticeEdge* e, LatticeEdge* g, int step) {
  if (orientation.not_found) list_recombo_site(e, g, step);
}

void apply_site_orientation() {
  const Orientation& o = orientation;
  if (o.not_found) {
    print_message("can't find a suitable site\n");
    return;
  }
  if (!install_bfacf_knot(bfacf_engine)) return;
  // Moves the start of the site's first edge to the origin, which has to come before the turn
  // because the frame is taken about that point.
  translate_all_beads(-o.a.x, -o.a.y, -o.a.z);
  // The frame is left as the site gives it, unnormalised.
  for (int i = 0; i < bead_count; ++i) {
    const Vec3 p = bead_positions[i];
    // The new coordinates are the dot products with u, v and w. With u = (0,1,0) and v = (1,0,0),
    // w is (0,0,-1), and a bead at (2,3,4) goes to (3,2,-4).
    bead_positions[i] = Vec3{p.x * o.u.x + p.y * o.u.y + p.z * o.u.z, p.x * o.v.x + p.y * o.v.y + p.z * o.v.z,
                             p.x * o.w.x + p.y * o.w.y + p.z * o.w.z};
  }
  knot_changed();
  par::dirty = 1;
}

bool markers_placeable() {
  const SiteMarkerHooks& h = site_marker_hooks;
  return graphics_on && h.add_scenery_at_point && h.delete_scenery_group && h.delete_text_group &&
         h.push_or_pop_text_state && h.marker_scenery_settings;
}

// The knot-coordinate midpoint of two lattice points (the engine's offset taken off).
Vec3 site_midpoint(const LatticeKnot* k, const LatticeIVec3& p, const LatticeIVec3& q) {
  const LatticeIVec3 o = k ? k->offset : LatticeIVec3{};
  return Vec3{(p.x + q.x) / 2.0 - o.x, (p.y + q.y) / 2.0 - o.y, (p.z + q.z) / 2.0 - o.z};
}

// Marks the site between e and g with a scenery marker labelled by their arc distance.
void mark_recombo_site(LatticeEdge* e, LatticeEdge* g, int) {
  if (!e || !g || !markers_placeable()) return;
  // The midpoint of both edges' midpoints: a quarter of the four ends' sum.
  const LatticeIVec3 sum = e->start + e->next->start + g->start + g->next->start;
  const LatticeKnot* k = e->component->owner;
  const LatticeIVec3 o = k ? k->offset : LatticeIVec3{};
  // For edges (0,0,0)-(1,0,0) and (1,1,0)-(0,1,0) the sum is (2,2,0), which puts the marker at
  // (0.5, 0.5, 0) before the offset is taken off.
  const Vec3 m{sum.x / 4.0 - o.x, sum.y / 4.0 - o.y, sum.z / 4.0 - o.z};
  site_marker_hooks.add_scenery_at_point("|1", m);
  // The `txt` line below changes the text offset, group and font; the push here and the pop after
  // it keep the user's own text settings.
  site_marker_hooks.push_or_pop_text_state(true);
  const int d = arc_distance(e, g);
  const std::string label = d == 1000000000 ? std::string("inf") : format_text("%d", d);
  execute_command_line(format_text("txt voffset 0 0 1;txt group %d;txt font 4;txt cent;txt %f %f %f %s", kSiteMarkerGroup,
                                   m.x, m.y, m.z, label.c_str()));
  site_marker_hooks.push_or_pop_text_state(false);
}

// The clasp callback receives points and no edges, so the offset has to come from `bfacf_engine`.
void mark_clasp(const LatticeIVec3& p, const LatticeIVec3& q) {
  if (markers_placeable()) site_marker_hooks.add_scenery_at_point("|0", site_midpoint(bfacf_engine, p, q));
}

// The edge id is printed even when no marker can be placed.
void mark_parallel_site(LatticeEdge* e, LatticeEdge* f) {
  print_message(format_text("%d\n", e->id));
  if (!f || !markers_placeable()) return;
  site_marker_hooks.add_scenery_at_point("|0", site_midpoint(e->component->owner, e->start, f->start));
}

// New scenery objects go to the marker group for the life of one of these.
struct MarkerSettings {
  // Decided once at construction, so the destructor undoes exactly what the constructor did even
  // if graphics or hooks change in between.
  const bool on = markers_placeable();
  MarkerSettings() {
    if (on) site_marker_hooks.marker_scenery_settings(true);
  }
  ~MarkerSettings() {
    if (on) site_marker_hooks.marker_scenery_settings(false);
  }
  MarkerSettings(const MarkerSettings&) = delete;
  MarkerSettings& operator=(const MarkerSettings&) = delete;
};

// The markers just placed are seen without a further command.
void show_placed_markers(int n, bool labels) {
  if (n >= 1 && markers_placeable() && site_marker_hooks.show_markers) site_marker_hooks.show_markers(labels);
}

void report_count(int n) {
  if (n >= 1 && par::verbose) print_message(format_text("kount is %d\n", n));
}

void stats_option(CommandArgs& a) {
  RecomboRecord& c = record.counts;
  if (a.argc == 2) {
    find_recombination_sites(bfacf_engine, recombo_record_values);
    return;
  }
  // Words are numbered one higher than their parsed values: `words[4]` is the same argument as
  // `kinds[3]` and `ints[3]`.
  const std::string& w = a.words[3];
  if (match_option(w, "close")) {
    open_recombo_record_file(nullptr);
  } else if (match_option(w, "open")) {
    if (a.argc < 4) {
      complain("!invalid usage");
      return;
    }
    open_recombo_record_file(a.words[4].c_str());
  } else if (match_option(w, "write")) {
    write_recombo_record(a.argc >= 4 ? a.words[4] : std::string(), a.argc >= 4);
  } else if (match_option(w, "range")) {
    if (a.argc >= 5) {
      // The header of an open file names one column per distance, so the range must stay fixed
      // until the file is closed.
      if (record.output.is_open()) {
        complain("!operation not permitted whilst data recording!");
      } else if (!is_number_kind(a.kinds[3]) || !is_number_kind(a.kinds[4])) {
        complain("!invalid usage");
      } else {
        // The two ends may come in either order: `range 20 5` records 5 to 20.
        const int lo = std::min(a.ints[3], a.ints[4]), hi = std::max(a.ints[3], a.ints[4]);
        if (lo < 0 || hi > kMaxRecordDistance) {
          complain_with_two("!one or both of the values `%d' or `%d' are absurd", a.ints[3], a.ints[4]);
        } else {
          c.min = lo;
          c.max = hi;
          reset_counts();
        }
      }
    }
    print_message(format_text("recording recombo sites at distances from %d to %d\n", c.min, c.max));
  } else {
    complain("!invalid usage");
  }
}

bool switch_option(bool* flag, CommandArgs& a, const char* label) {
  if (set_switch_from_word(flag, a.words[3], a.ints[2], a.argc - 1, label)) return true;
  complain_with_string("!unknown option `%s'", a.words[3].c_str());
  return false;
}

// Room in the store for every component a split may give, asked for before the engine changes.
bool room_for_one_more_component() {
  if (!bfacf_engine) return false;
  return make_room_for_construction(bfacf_engine->edges_in_use + 2, bfacf_engine->component_count + 1, 1) != 0;
}

// A recombination or passage moves edges: the xBFACF bond table follows them, then the store.
void show_changed_engine() {
  // Needs a non-null engine; the callers have checked it through `room_for_one_more_component`.
  if (!bfacf_engine->projected_bonds.empty()) build_projected_bond_table(bfacf_engine);
  install_bfacf_knot(bfacf_engine);
}

// mark [N], whenfound CMD, strpass, or a count.
template <typename Count, typename Pass>
void passage_option(CommandArgs& a, std::optional<std::string>& whenfound, Count count, Pass pass) {
  const std::string& w = a.words[2];
  int n = 0;
  if (a.argc >= 2 && match_option(w, "mark")) {
    const MarkerSettings settings;
    if (settings.on) site_marker_hooks.delete_scenery_group(kSiteMarkerGroup);
    n = count(true);
    show_placed_markers(n, false);
    // `mark 3` runs the stored command only from three sites up; without a number one site is
    // enough.
    const int threshold = a.argc >= 3 ? a.ints[2] : 1;
    // Runs a copy, because the command may itself set or clear `whenfound` while it is being
    // executed.
    if (n >= threshold && whenfound) execute_command_line(std::string(*whenfound));
  } else if (a.argc >= 2 && match_option(w, "whenfound")) {
    if (a.argc < 3) {
      whenfound.reset();
      return;
    }
    std::string line = a.words[3];
    // The command was split into words, so it is put together again with single spaces between
    // them.
    for (int k = 4; k <= a.argc; ++k) line += " " + a.words[k];
    whenfound = line;
    return;
  } else if (a.argc >= 2 && match_option(w, "strpass")) {
    if (!bfacf_engine || !room_for_one_more_component()) return;
    if (pass(bfacf_engine)) {
      show_changed_engine();
      if (par::verbose) print_message("strand passage made\n");
    }
    return;
  } else {
    const MarkerSettings settings;
    n = count(false);
  }
  report_count(n);
}
}  // namespace

const RecomboRecord& recombo_record() { return record.counts; }
bool recombo_record_file_open() { return record.output.is_open(); }

// An open file is committed before another is opened, so at most one is recorded at a time. If the
// new one can't be opened, nothing is being recorded afterwards.
void open_recombo_record_file(const char* name) {
  static bool exit_routine_added = false;
  if (!exit_routine_added) {
    add_exit_routine(close_record_file_at_exit);
    exit_routine_added = true;
  }
  if (!record.output.is_open()) {
    if (!name) complain("!nothing open that can be closed");
  } else {
    print_message_string(format_text("closing recombo record file `%s'\n", record.name.c_str()));
    if (!record.output.commit())
      complain_with_string("!could not write to recombo record file `%s'", record.name.c_str());
  }
  if (!name) return;
  if (!record.output.open(name, AtomicOutput::Mode::kPublish)) return;
  record.name = name;
  print_message_string(format_text("writing recombo data to file `%s'\n", name));
  const RecomboRecord& c = record.counts;
  std::string header = format_text("ID, d < %d,  <= d <= , %d < d, total", c.min, c.max);
  for (int d = c.min; d <= c.max; ++d) header += format_text(", d = %d", d);
  write_record_text(header + "\n");
  // Sites counted before the file was opened are dropped, so its first line covers only later
  // searches.
  reset_counts();
}

// Writes one line in the header's column order: label, below, within, above, total, then the bins.
// Without an open file it returns early and the counts are kept.
void write_recombo_record(const std::string& label, bool labelled) {
  if (!record.output.is_open()) return;
  RecomboRecord& c = record.counts;
  std::string line = labelled ? label : format_text("thing %d", record.next_label++);
  line += format_text(", %d, %d, %d, %d", c.below, c.within, c.above, c.below + c.within + c.above);
  for (int v : record.bins) line += format_text(", %d", v);
  write_record_text(line + "\n");
  print_message(format_text("%d sites < distance %d, %d sites within range, %d sites > distance %d\n", c.below, c.min,
                            c.within, c.above, c.max));
  reset_counts();
}

void lattice_recombo_option(CommandArgs& a) {
  RecombinationSettings& s = recombination_settings;
  if (a.argc == 1) {
    if (!bfacf_engine || !room_for_one_more_component()) return;
    const int n = perform_random_recombination(bfacf_engine);
    if (par::verbose) print_message(format_text("number of sites is: %d\n", n));
    show_changed_engine();
    return;
  }
  const std::string& w = a.words[2];
  if (match_option(w, "showsites")) {
    const MarkerSettings settings;
    if (settings.on) {
      site_marker_hooks.delete_scenery_group(kSiteMarkerGroup);
      site_marker_hooks.delete_text_group(kSiteMarkerGroup);
    }
    const int n = find_recombination_sites(bfacf_engine, mark_recombo_site);
    show_placed_markers(n, true);
    if (n >= 1) {
      report_count(n);
      if (a.argc >= 3) run_bfacf_line_if_available("idle");
    }
  } else if (match_option(w, "orient")) {
    // A site left over from an earlier `list` or `orient` must not be used, so the search starts
    // as if none were known.
    orientation.not_found = true;
    orientation.quiet = true;
    find_recombination_sites(bfacf_engine, orient_on_first_site);
    // Must be switched back, or a later `list` would print nothing.
    orientation.quiet = false;
    apply_site_orientation();
  } else if (match_option(w, "stats")) {
    stats_option(a);
  } else if (match_option(w, "limit")) {
    switch_option(&s.limiting, a, "recombo limiting");
  } else if (match_option(w, "direct")) {
    switch_option(&s.direct, a, "recombo direct");
  } else if (match_option(w, "distance")) {
    if (a.argc >= 3) {
      s.min_distance = a.ints[2];
      // A single number drops any earlier maximum: 0 is shown as no upper limit, so `distance 5`
      // prints `5 <= arc length distance`.
      s.max_distance = a.argc >= 4 ? a.ints[3] : 0;
    }
    std::string line = format_text("%d <= arc length distance", s.min_distance);
    if (s.max_distance != 0) line += format_text(" <= %d", s.max_distance);
    print_message_string(line + "\n");
  } else if (match_option(w, "list")) {
    find_recombination_sites(bfacf_engine, list_recombo_site);
  } else {
    complain("!unknown option");
  }
}

void lattice_tclasp_option(CommandArgs& a) {
  passage_option(
      a, clasp_whenfound, [](bool marking) { return for_each_clasp(bfacf_engine, marking ? mark_clasp : nullptr); },
      random_clasp_pass);
}

void lattice_parsites_option(CommandArgs& a) {
  passage_option(
      a, parsite_whenfound,
      [](bool marking) { return for_each_parallel_site(bfacf_engine, marking ? mark_parallel_site : nullptr); },
      random_parsite_pass);
}
