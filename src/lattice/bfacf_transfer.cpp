/*
 * Carries knots between the bead store and the lattice engine, in both directions. Loading rounds
 * the beads to lattice sites, checks that they fit, builds a new LatticeKnot and writes it back to
 * the store, so that the beads match the engine. NEWS words and the combining of two knots are
 * first laid out in the store and then take the same path through the `bfacf load` command. The
 * handlers share the global engine, the front end's settings and the store's bead and component
 * tables, and a load frees the old engine before it builds the next. The remaining options report
 * on the engine, check it or set limits on it.
 */
#include "lattice/bfacf_transfer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/bfacf_moves.h"
#include "lattice/bfacf_probabilities.h"
#include "lattice/lattice_obstacle_options.h"
#include "lattice/cube_record.h"
#include "lattice/lattice_checks.h"
#include "lattice/news_words.h"
#include "physics/geometric_measures.h"
#include "physics/knot_placement.h"

// While this is null, a load by name fails with a complaint; loading straight from the store does
// not need it.
bool (*bfacf_load_knot_file_hook)(const std::string& path) = nullptr;
// Supplies the open sequence that the write option appends to. The file is not closed here, so it
// stays with whoever set the hook.
std::FILE* (*bfacf_sequence_file_hook)() = nullptr;

namespace {
// Every component is built in one pool of this many edge records.
constexpr int kPoolSize = 108000;

LatticeIVec3 rounded(const Vec3& p, const Vec3& delta) {
  return {round_to_int(p.x + delta.x), round_to_int(p.y + delta.y), round_to_int(p.z + delta.z)};
}

// After a load or a copy the store follows the front end's display settings.
void after_showing() {
  if (bfacf_settings.jitter > 0) jitter_beads(bfacf_settings.jitter);
  if (bfacf_settings.auto_centering) centre_knot();
  show_engine_iterations(bfacf_engine);
}

// The lattice sites of the store's components, rounded after bead 0 is shifted onto the
// lattice. False after a complaint when a step is not a unit step.
bool store_lattice_points(std::vector<std::vector<LatticeIVec3>>& components) {
  const Vec3 b0 = bead_positions[0];
  // Rounding beads one by one could tear a knot that lies between sites: x values 0.4999 and
  // 1.5001 would become 0 and 2. The shift that takes bead 0 to 0 turns the second into 1.0002,
  // which rounds to 1. One shift serves all components, which keeps their places relative to each
  // other.
  const Vec3 delta{round_to_int(b0.x) - b0.x, round_to_int(b0.y) - b0.y, round_to_int(b0.z) - b0.z};
  for (int c = 0; c < component_count; ++c) {
    const int f = component_table[c].first, l = component_table[c].last;
    // An empty component is left out, so the lists handed on are never empty, but their numbering
    // can differ from the store's.
    if (f > l) continue;
    std::vector<LatticeIVec3>& pts = components.emplace_back();
    pts.push_back(rounded(bead_positions[f], delta));
    for (int i = f + 1; i <= l; ++i) {
      const LatticeIVec3 p = rounded(bead_positions[i], delta);
      const LatticeIVec3 step = p - pts.back();
      // Only steps between neighbouring beads are tested. The step from the last bead back to the
      // first is not, since it decides later whether the component is a ring or an open path.
      if (!is_unit_step(step)) {
        complain(format_text("!bad increment of (%d, %d, %d) seen at bead #%d: the link is not on the lattice, "
                             "`embed clk' puts it there first",
                             step.x, step.y, step.z, i));
        return false;
      }
      pts.push_back(p);
    }
  }
  return true;
}

// What the engine cannot hold: a site visited twice (the grid has one byte per site), a closed
// ring of fewer than four edges, a site on the lattice's outer layer, or more edges than the
// pool. Each is refused here rather than corrupting the grid or ending the program later.
bool lattice_points_fit(const std::vector<std::vector<LatticeIVec3>>& components) {
  std::size_t total = 0;
  std::vector<LatticeIVec3> sites;
  const int dims[3] = {lattice_size.x, lattice_size.y, lattice_size.z};
  for (std::size_t c = 0; c < components.size(); ++c) {
    const auto& pts = components[c];
    // Ring or path is read from the end points, not from the record's closed flag. Two points one
    // step apart count as a ring of 2 and are refused; three in a straight line have ends two
    // steps apart and pass as a path.
    const bool ring = is_unit_step(pts.front() - pts.back());
    if (ring && pts.size() < 4) {
      complain(format_text("!component #%d is a ring of %d edges, too short for the lattice", static_cast<int>(c),
                           static_cast<int>(pts.size())));
      return false;
    }
    for (const LatticeIVec3& p : pts) {
      const int v[3] = {p.x, p.y, p.z};
      for (int k = 0; k < 3; ++k)
        if (v[k] + dims[k] / 2 < 1 || v[k] + dims[k] / 2 > dims[k] - 2) {
          complain(format_text("!the knot reaches the edge of the lattice in the %c-direction", "xyz"[k]));
          return false;
        }
    }
    total += pts.size();
    sites.insert(sites.end(), pts.begin(), pts.end());
  }
  if (total > static_cast<std::size_t>(kPoolSize)) {
    complain(format_text("!too many edges (%d) for the lattice engine, maximum is %d", static_cast<int>(total),
                         kPoolSize));
    return false;
  }
  auto key = [](const LatticeIVec3& a) { return std::tuple(a.x, a.y, a.z); };
  // Sorting the sites of all components together puts equal ones side by side, so a single pass
  // finds a component that meets itself as well as two components that meet each other.
  std::sort(sites.begin(), sites.end(), [&](const LatticeIVec3& a, const LatticeIVec3& b) { return key(a) < key(b); });
  const auto twice = std::adjacent_find(sites.begin(), sites.end());
  if (twice != sites.end()) {
    complain(format_text("!the knot visits the lattice site (%d, %d, %d) twice", twice->x, twice->y, twice->z));
    return false;
  }
  return true;
}

// A fresh engine gets what the chosen method needs of it (the q table, the projected bonds).
void prepare_engine_for_method() {
  if (!bfacf_engine) return;
  if (bfacf_settings.method == kMethodBfacfq) refresh_q_probs();
  if (bfacf_settings.method == kMethodXbfacf) build_projected_bond_table(bfacf_engine);
}

void print_line(const char* text) { print_message(text); }

// The knot type that a file's name stands for, as the table of critical fugacities names it:
// a catalogue name in either naming ("3_1", or "3.1" with its dots), else the name without
// its folder and extension.
std::string knot_type_of_file_name(const std::string& name) {
  // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, which keeps the whole
  // name.
  std::string type = name.substr(name.find_last_of('/') + 1);
  // A dot may belong to the name or begin an extension, and the last character tells which. "3.1"
  // ends in a digit and becomes "3_1"; "3_1.txt" does not, so it is cut at the dot to "3_1".
  const bool catalogue_name = !type.empty() && std::isdigit(static_cast<unsigned char>(type.front())) &&
                              std::isdigit(static_cast<unsigned char>(type.back())) &&
                              type.find_first_not_of("0123456789._") == std::string::npos;
  if (!catalogue_name) return type.substr(0, type.find('.'));
  std::replace(type.begin(), type.end(), '.', '_');
  return type;
}

// A name without a folder is a knot of the lattice collection "mscl". False after a complaint.
bool load_named_knot_file(const std::string& name) {
  // Thus "3_1" is looked up as "mscl/3_1", while "mine/3_1" is used as given.
  const std::string path = name.find('/') != std::string::npos ? name : "mscl/" + name;
  if (bfacf_load_knot_file_hook && bfacf_load_knot_file_hook(path)) return true;
  complain_with_string("!couldn't load from file `%s'", path.c_str());
  return false;
}
}  // namespace

// Builds an engine from the store's beads and returns it, or null after a complaint. The caller
// owns the result and has to free it. The store may have been centred even when the load then
// fails.
LatticeKnot* load_knot_into_bfacf() {
  if (bead_count < 4 || component_count < 1) {
    complain("!can't do it for one reason or another");
    return nullptr;
  }
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  const int dims[3] = {lattice_size.x, lattice_size.y, lattice_size.z};
  for (int k = 0; k < 3; ++k) {
    const double extent = hi[k] - lo[k];
    // Refuses only what centring cannot cure, a knot wider than the grid allows. The exact limits
    // are applied to the rounded sites by lattice_points_fit.
    if (extent > dims[k] - 2) {
      complain(format_text("!too big (%.0f) in the %c-direction, maximum is %d!", extent, "xyz"[k], dims[k] - 2));
      return nullptr;
    }
  }
  for (int k = 0; k < 3; ++k) {
    // With size 100 a knot reaching beyond -48 or 48 is centred first. One pass is enough because
    // centre_knot handles all directions, hence the break.
    if (lo[k] < -(dims[k] / 2 - 2) || hi[k] > dims[k] / 2 - 2) {
      print_message("centering knot before loading it into BFACF engine\n");
      centre_knot();
      break;
    }
  }
  std::vector<std::vector<LatticeIVec3>> components;
  // The order matters: lattice_points_fit reads the first and last point of each list, and the box
  // below starts from the first point of the first list.
  if (!store_lattice_points(components) || components.empty() || !lattice_points_fit(components)) return nullptr;

  auto engine = std::make_unique<LatticeKnot>();
  // Starting from a real site instead of the origin keeps the box tight around a knot that lies
  // away from the origin.
  LatticeIVec3 box_min = components.front().front(), box_max = box_min;
  for (const auto& pts : components) {
    LatticeComponent* c = add_lattice_component(engine.get());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const LatticeIVec3& p = pts[i];
      box_min = {std::min(box_min.x, p.x), std::min(box_min.y, p.y), std::min(box_min.z, p.z)};
      box_max = {std::max(box_max.x, p.x), std::max(box_max.y, p.y), std::max(box_max.z, p.z)};
      // The closing step back to the first point: when it is not a unit step the pool
      // builder makes the component an open path.
      append_lattice_edge(engine.get(), c, p, pts[(i + 1) % pts.size()]);
    }
  }
  // Called once, after the last append, because the box must by then cover the sites of all
  // components.
  build_lattice_edge_pool(engine.get(), true, kPoolSize, box_min, box_max);
  // Until this point the unique_ptr owns the engine; from here the caller does.
  return engine.release();
}

// Appends one component of the engine to the end of the store, with a bead per site or, when
// equilateral is off, a bead per corner. It does no capacity check of its own: install_bfacf_knot
// makes sure of the room and empties the store first.
void show_bfacf_knot(const LatticeKnot* engine, const LatticeComponent* c) {
  if (!c->first || c->edge_count < 1) return;
  bool corners_only = !bfacf_settings.equilateral;
  if (corners_only && c->is_open()) {
    complain("!can't handle open-ended nonequilateral!");
    // This changes the shared setting, so components shown after this one also get a bead per
    // site.
    bfacf_settings.equilateral = true;
    corners_only = false;
  }
  // An open path has one more site than edges: 5 edges need 6 beads, while a ring of 6 edges needs
  // 6.
  int n = c->edge_count + (c->is_open() ? 1 : 0);
  const LatticeEdge* start = c->first;
  if (corners_only) {
    // Counts the edges that turn away from the one before. A 2 by 1 rectangle has 6 edges but 4
    // such turns, so it gets 4 beads. The walk has to start at a turn, or the first bead would lie
    // in the middle of a straight stick.
    n = 0;
    const LatticeEdge* e = c->first;
    for (int k = 0; k < c->edge_count; ++k, e = e->next)
      if (e->direction != e->prev->direction) {
        ++n;
        start = e;
      }
  }
  const int first = bead_count;
  // Engine sites carry the lattice offset; taking it off gives the store's coordinates.
  LatticeIVec3 p = start->start - engine->offset;
  const LatticeEdge* e = start;
  for (int k = 0; k < n; ++k) {
    bead_positions[first + k] = Vec3{static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z)};
    bead_velocities[first + k] = Vec3{};
    bead_forces[first + k] = Vec3{};
    if (corners_only) {
      // Follows one straight stick to its end: at least one step, then on until the direction
      // changes. A closed ring has to turn somewhere, so the loop ends.
      do {
        p = p + e->step;
        e = e->next;
      } while (e->direction == e->prev->direction);
    } else {
      p = p + e->step;
      e = e->next;
    }
  }
  ComponentRecord& r = component_table[component_count];
  r.closed = c->is_open() ? 0 : 1;
  r.first = first;
  // The last index is inclusive: a component of 4 beads starting at 10 ends at 13.
  r.last = first + n - 1;
  bead_count += n;
  // The record counts once it is in use: linking an index past component_count does nothing.
  ++component_count;
  link_component(component_count - 1);
}

// Replaces the contents of the store with the engine's components. The refusals come before the
// counts are cleared, so a knot that is too big leaves the store as it was.
bool install_bfacf_knot(LatticeKnot* engine) {
  if (check_bfacf_loaded()) return false;
  // Open paths add a bead each; the store must hold every bead and every component record.
  int open = 0;
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) open += c->is_open() ? 1 : 0;
  // Uses one bead per edge, plus one per open path, plus two spare. Showing corners only takes no
  // more beads than that, so the test covers both forms. With 100 edges and one open path the
  // capacity must be at least 104.
  if (engine->edges_in_use + open + 2 >= bead_capacity) {
    complain_with_int("too many edges (%d) to show!", engine->edges_in_use);
    return false;
  }
  if (engine->component_count >= component_capacity) {
    complain_with_int("too many components (%d) to show!", engine->component_count);
    return false;
  }
  bead_count = 0;
  component_count = 0;
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) show_bfacf_knot(engine, c);
  par::locdirty = 1;
  par::dirty = 1;
  knot_changed();
  show_engine_iterations(engine);
  if (par::auto_colour) set_hue_increment_from_components();
  return true;
}

// Turns a NEWS word into sites, writes them to the store as a single closed component and has the
// load command build the engine from there. A word that is refused, or a lack of room, leaves the
// store untouched.
void load_news_string(const std::string& word) {
  std::vector<LatticeIVec3> points;
  switch (news_word_points(word, points)) {
    case kNewsNotNews: complain("!not a NEWS string"); return;
    case kNewsDoesNotClose: complain("!knot doesn't close up"); return;
    case kNewsTooShort: complain("!too short of a NEWS string"); return;
    case kNewsPathOk: break;
  }
  const int n = static_cast<int>(points.size());
  if (!make_room_for_construction(n, 1, 1)) return;
  bead_count = 0;
  component_count = 0;
  for (int k = 0; k < n; ++k)
    bead_positions[k] = Vec3{static_cast<double>(points[k].x), static_cast<double>(points[k].y),
                             static_cast<double>(points[k].z)};
  ComponentRecord& r = component_table[0];
  r.first = 0;
  r.last = n - 1;
  r.closed = 1;
  bead_count = n;
  component_count = 1;
  link_all_components();
  knot_changed();
  centre_knot();
  // Comes after the centring because the middle of a knot one step wide lies half way between two
  // sites.
  shift_knot_onto_lattice();
  execute_command_line("bfacf load");
}

// Returns 0 with an empty word when there is no engine, otherwise 1. The word "unknown" also comes
// back with 1 and is not put into canonical form, so callers have to look for it.
int engine_news_word(std::string& word, bool canonical, bool achiral) {
  word.clear();
  if (!bfacf_engine) return 0;
  word = lattice_news_word(bfacf_engine);
  if (canonical && word != "unknown") canonical_news_word(word, achiral);
  return 1;
}

void show_engine_iterations(const LatticeKnot* engine) {
  if (!engine) return;
  // The parameter is 32-bit; a run of more than 2^31 moves shows the largest value it holds.
  par::iteration = static_cast<int>(std::min<int64_t>(engine->iteration_count, INT_MAX));
}

void report_bfacf_info(const LatticeKnot* engine) {
  if (check_bfacf_loaded()) return;
  const long long iterations = engine->iteration_count;
  const std::string count = format_byte_size(static_cast<double>(iterations));
  print_message(format_text("number of filled lattice sites is %d, lattice offset is (%d, %d, %d), %s iterations (%lld)\n",
                            count_occupied_sites(engine), engine->offset.x, engine->offset.y, engine->offset.z,
                            count.c_str(), iterations));
  for (const LatticeComponent* c = engine->first_component; c; c = c->next)
    print_message(format_text("comp #%d: %d edges, min %d max %d\n", c->index, c->edge_count, c->min_edges,
                              c->max_edges));
}

// load [NAME]
void bfacf_load_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  s.target_edges = 0;
  // The old engine goes before the new knot is known to be good, so a load that fails leaves no
  // engine.
  free_bfacf_engine();
  // Polygonal data: smooth tubes would hide the lattice steps.
  if (knot_drawing_mode & drawing_bits::kSmoothTubes)
    knot_drawing_mode = drawing_bits::kCylinders | drawing_bits::kBeads;
  if (a.argc == 2) {
    const std::string& name = a.words[2];
    if (!load_named_knot_file(name)) return;
    // Set only after a successful load by name; a load from the store keeps the earlier name.
    s.last_knot_name = knot_type_of_file_name(name);
  }
  free_bfacf_engine();  // a loader that drove the engine itself leaves nothing behind
  bfacf_engine = load_knot_into_bfacf();
  if (!bfacf_engine) {
    complain("!couldn't load from arena");
    return;
  }
  if (!install_bfacf_knot(bfacf_engine)) return;
  after_showing();
  prepare_engine_for_method();
  // The components of this engine are new and have not yet been given the front end's z, so all of
  // them are set here.
  set_bfacf_probabilities(bfacf_engine, true, true);
}

// combine [FILE]: the engine's knot and the arena's knot together in one new engine.
void bfacf_combine_option(CommandArgs& a) {
  if (!bfacf_engine) {
    complain("!nothing in the BFACF engine to combine");
    return;
  }
  if (a.argc == 2) {
    const std::string& name = a.words[2];
    // The file goes into the arena and takes the place of what was there, before the arena is
    // saved below.
    if (!load_named_knot_file(name)) return;
  }
  if (bead_count < 1 || component_count < 1) {
    complain("!nothing in the arena to combine");
    return;
  }
  // The arena's knot waits aside while the engine's knot is shown; then both are loaded.
  struct Saved {
    std::vector<Vec3> beads;
    ComponentRecord record;
  };
  std::vector<Saved> arena;
  for (int c = 0; c < component_count; ++c) {
    Saved& s = arena.emplace_back();
    s.record = component_table[c];
    for (int i = component_table[c].first; i <= component_table[c].last; ++i) s.beads.push_back(bead_positions[i]);
  }
  BfacfSettings& s = bfacf_settings;
  const bool centring = s.auto_centering;
  // Centring the engine's knot on its own would move it relative to the saved knot, and the two
  // would be joined in the wrong position. The user's setting comes back at the end.
  s.auto_centering = false;
  execute_command_line("bfacf copy");
  int extra = 0;
  for (const Saved& part : arena) extra += static_cast<int>(part.beads.size());
  if (make_room_for_construction(extra, static_cast<int>(arena.size()), 0)) {
    for (const Saved& part : arena) {
      const int first = bead_count;
      for (std::size_t k = 0; k < part.beads.size(); ++k) bead_positions[first + static_cast<int>(k)] = part.beads[k];
      ComponentRecord& r = component_table[component_count];
      // Copies the saved record for its other fields, then replaces the bead range, which still
      // refers to the place the component had before the store was overwritten.
      r = part.record;
      r.first = first;
      r.last = first + static_cast<int>(part.beads.size()) - 1;
      bead_count += static_cast<int>(part.beads.size());
      link_component(component_count);
      ++component_count;
    }
    knot_changed();
    execute_command_line("bfacf load");
  }
  s.auto_centering = centring;
}

// Unlike a load, a copy does not jitter, so the beads stay whole steps apart when each site is
// shown.
void bfacf_copy_option(CommandArgs& a) {
  refill_knot_sites();
  if (!install_bfacf_knot(bfacf_engine)) return;
  if (bfacf_settings.auto_centering) centre_knot();
  show_engine_iterations(bfacf_engine);
}

// news [FORM] [load]
void bfacf_news_option(CommandArgs& a) {
  const std::string form = a.argc >= 2 ? a.words[2] : std::string();
  // A capital first letter marks a word to load; the names of the forms are in lower case. So
  // `news NESW` loads, while `news canonical` prints.
  if (!form.empty() && form[0] >= 'A' && form[0] <= 'Z') {
    load_news_string(form);
    return;
  }
  if (check_bfacf_loaded()) return;
  std::string word = lattice_news_word(bfacf_engine);
  if (word != "unknown" && !form.empty()) {
    if (match_option(form, "canonical") || match_option(form, "standard"))
      canonical_news_word(word, false);
    else if (match_option(form, "acanonical") || match_option(form, "astandard"))
      canonical_news_word(word, true);
  }
  print_message_string(word + "\n");
  // Loads the word in the form just printed, so `news canonical load` replaces the engine's knot
  // with its canonical version.
  if (a.argc >= 3 && match_option(a.words[3], "load")) load_news_string(word);
}

void bfacf_write_option(CommandArgs& a) {
  std::FILE* f = bfacf_sequence_file_hook ? bfacf_sequence_file_hook() : nullptr;
  if (!f) {
    complain("!no sequence open for writing");
    return;
  }
  // The record is put together in memory first, so a knot that cannot be encoded adds nothing to
  // the sequence.
  std::vector<uint8_t> bytes;
  if (!write_cube_bfacf_knot(bytes, bfacf_engine)) {
    complain("!couldn't write the lattice knot");
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) complain("!couldn't write to the sequence");
}

void bfacf_info_option(CommandArgs& a) { report_bfacf_info(bfacf_engine); }

void bfacf_check_option(CommandArgs& a) {
  // The scan looks for two kinds of damage: a filled site that should be empty, and sites of the
  // knot that are not filled. When both occur, only the stray site is reported.
  const OccupancyScan r = scan_lattice_occupancy(bfacf_engine, print_line);
  if (r.ok()) {
    print_message("lattice checks out!\n");
    print_message("lattice checks out\n");
    execute_command_line("bfacf fill");
    return;
  }
  // A corrupt grid stops the run; the knot's own sites go back in before any further move.
  if (r.stray_found)
    complain(format_text("!lattice location %d %d %d is not EMPTY as it should be!", r.stray.x, r.stray.y,
                         r.stray.z));
  else
    complain_with_int("!%d sites of the knot were not occupied", r.empty);
  print_message("oh oh\n");
  // Asks for the grid to be filled again from the knot, which matters even when no run is active
  // to be stopped.
  bfacf_settings.refill_needed = true;
  if (bfacf_settings.run_flag) execute_command_line("bfacf stop");
}

void bfacf_recentre_option(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "clk recentre")) return;
  recentre_lattice_knot(bfacf_engine);
  par::dirty = 1;
}

void bfacf_edgecsv_option(CommandArgs& a) {
  if (a.argc < 2) {
    complain("!needs a filename");
    return;
  }
  const std::string& file = a.words[2];
  if (write_lattice_csv(bfacf_engine, file.c_str()))
    print_message_string(format_text("detailed knot path information written to file `%s'\n", file.c_str()));
  else
    complain_with_string("!couldn't write to file `%s'", file.c_str());
}

// distance X1 Y1 Z1 X2 Y2 Z2
void bfacf_distance_option(CommandArgs& a) {
  // The option's own name counts in argc, so six coordinates make 7.
  if (a.argc != 7) {
    complain("!requires six coordinate values");
    return;
  }
  if (!bfacf_engine) {
    complain_bfacf_engine_empty();
    return;
  }
  const LatticeIVec3 p{a.ints[1], a.ints[2], a.ints[3]}, q{a.ints[4], a.ints[5], a.ints[6]};
  // Failures come back in the result: -1 means no edge starts at the first point, -2 none at the
  // second. The value 1000000000 stands for no distance and prints as inf; it is far above the
  // 108000 edges a pool here can hold.
  const int r = arc_distance_between_points(bfacf_engine, p, q);
  if (r == -1 || r == -2) {
    const LatticeIVec3& bad = r == -1 ? p : q;
    complain(format_text("!no edge starting at (%d, %d, %d)", bad.x, bad.y, bad.z));
  } else if (r == 1000000000) {
    print_message("inf\n");
  } else {
    print_message(format_text("%d\n", r));
  }
}

// minedges COMP N
void bfacf_minedges_option(CommandArgs& a) {
  if (!bfacf_engine || a.argc < 3) return;
  for (LatticeComponent* c = bfacf_engine->first_component; c; c = c->next)
    if (c->index == a.ints[1]) c->min_edges = a.ints[2] + 2;
}

// nedges MIN MAX [COMP]
void bfacf_nedges_option(CommandArgs& a) {
  // Both limits are whole numbers, and a component too when one is named: a word used to read
  // as 0, and fewer than two limits did nothing without a word.
  int whole = 0;
  if (!no_more_arguments(a, 4, "clk nedges MIN MAX [COMP]")) return;
  // Each given word is tested before the count is, so a word that is not a number gets its own
  // complaint.
  for (int k = 1; k < a.argc; ++k)
    if (!integer_argument(a, k, INT_MIN, INT_MAX, k == 3 ? "a component" : "a number of edges", &whole)) return;
  if (!argument_given(a, 2, "two limits: clk nedges MIN MAX [COMP]")) return;
  const int lo = a.ints[1], hi = a.ints[2];
  // A value of -1 stands for all components, which is also the case when no component is named.
  const int index = a.argc >= 4 ? a.ints[3] : -1;
  set_component_edge_limits(bfacf_engine, lo, hi, index);
  if (index >= 0)
    print_message(format_text("limiting component #%d", index));
  else
    print_message("limiting all components");
  print_message(format_text(" to %d <= nedges <= %d\n", lo, hi));
  // The limits also become the defaults, even when only one component was named above.
  bfacf_settings.default_min_edges = lo;
  bfacf_settings.default_max_edges = hi;
  set_default_edge_limits(lo, hi);
}

void bfacf_freeze_option(CommandArgs& a) {
  if (freeze_component(bfacf_engine, a.ints[1], 1)) print_message(format_text("Component #%d frozen\n", a.ints[1]));
}

void bfacf_thaw_option(CommandArgs& a) {
  if (freeze_component(bfacf_engine, a.ints[1], 0)) print_message(format_text("Component #%d thawed\n", a.ints[1]));
}

// efreeze BEAD | X Y Z
void bfacf_efreeze_option(CommandArgs& a) {
  LatticeIVec3 point;
  // Four or more words mean the option and three coordinates; fewer mean a bead number.
  if (a.argc >= 4) {
    int v[3];
    if (!lattice_coordinates_from(a, 2, 3, v)) return;
    point = {v[0], v[1], v[2]};
  } else {
    const int bead = a.ints[1];
    // The number indexes the store, so it is checked against bead_count before the position is
    // read.
    if (bead < 0 || bead >= bead_count) {
      complain_with_int("!hilarious choice of `%d' for bead number, ignoring", bead);
      return;
    }
    const Vec3& p = bead_positions[bead];
    // The bead leads to an engine edge through its rounded position, so the store has to show the
    // engine's knot in place. A small jitter does no harm: 3.2 still rounds to 3.
    point = {round_to_int(p.x), round_to_int(p.y), round_to_int(p.z)};
  }
  if (!freeze_edge_at_point(bfacf_engine, point))
    complain(format_text("!no edge found starting at (%d, %d, %d)", point.x, point.y, point.z));
}

void bfacf_equilateral_option(CommandArgs& a) { bfacf_switch(&bfacf_settings.equilateral, a, "equilateral"); }
