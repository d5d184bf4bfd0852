/*
 * A bench for trying knot operations on a private copy before they reach the current link. `copy`
 * runs one-character actions on arena_knot and arena_filament, which keep their state from one
 * command to the next; the link changes when an action installs the arena. The largest part grows
 * a medial axis inside an outline: extend_axis adds one point chosen by find_axis_step,
 * trace_axis_short makes a seed, and trace_axis extends it at both ends. build_knot_from_script is
 * separate and collects points in builder_knot over many calls.
 */
#include "knotio/test_bed.h"

#include <cmath>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "knotio/knot_memory.h"

Knot arena_knot;
// The axis grown so far. find_axis_step also reads it, to keep new points away from old ones, so
// it must be reset before another outline is traced.
Filament arena_filament;
Knot builder_knot;
int builder_knot_counter = 1;
// Progress messages are printed when this is 1.
int arena_trace_flag = 0;

namespace {
// A medial axis of any outline the store can hold ends long before this; a trace that has not
// ended by then is going round in circles.
constexpr int kMaxAxisSteps = 10000;
constexpr double kAxisStep = 0.2;

void say(const std::string& text) {
  if (arena_trace_flag == 1) print_message_string(text);
}

// Picks the point 0.2 from A, inside the outline, farthest from the outline and from the axis
// grown so far. 0 when no candidate lies inside with room to spare, or the turn is too sharp,
// or when the outline is out of reach: every candidate is a step from A, so when all of them
// lie farther than a step from the outline, only the axis bounds their scores and the chain
// would wander the inside of a wide outline (a square, a disc) until the step bound.
int find_axis_step(const Filament& outline, Vec3& out, const Vec3& a, const Vec3& b, bool hasPrevious, bool checkTurn) {
  const double s = 3.14159 / 180;
  double best = 0.0;
  bool found = false, steered = false;
  // Tries 360 directions a degree apart, all in the plane of A's z.
  for (int k = 0; k < 360; ++k) {
    const double t = k * s;
    const Vec3 q{a.x + kAxisStep * std::cos(t), a.y + kAxisStep * std::sin(t), a.z};
    if (!outline.encloses(q)) continue;
    const double to_outline = outline.pointDistance(q);
    steered = steered || to_outline <= kAxisStep;
    // The nearer of outline and axis counts. A candidate 0.5 from the outline but 0.2 from the
    // axis scores 0.2, and one 0.1 from the outline scores at most 0.1. So the axis keeps to the
    // middle and does not fold back on itself.
    const double score = std::min(to_outline, arena_filament.pointDistance(q));
    // Strictly greater, so a score of zero is never taken and the first angle wins a tie.
    if (score > best) {
      best = score;
      out = q;
      found = true;
    }
  }
  if (!found) return 0;
  if (!steered && arena_filament.numEdges() > 0) {
    say("the outline is out of reach: the axis ends here\n");
    return 0;
  }
  if (!hasPrevious) return 1;
  Vec3 u, v;
  subtract_vector(u, a, b);
  subtract_vector(v, out, a);
  const double lu = compute_length(u), lv = compute_length(v);
  // Guards the division below against a step of almost no length.
  if (lu < 1e-5 || lv < 1e-5) return 0;
  // Rounding can push the quotient just past 1, where acos would return NaN.
  const double cosine = std::max(-1.0, std::min(1.0, compute_dot_product(u, v) / (lu * lv)));
  const double angle = std::acos(cosine) * 180.0 / M_PI;
  say(format_text("turning angle is %.1f degrees\n", angle));
  // The angle is 0 for going straight on and 180 for turning back.
  return checkTurn && angle > 102.2 ? 0 : 1;
}

void install_arena(Knot& k) {
  make_undo_snapshot();
  Knot::installAsCurrentKnot(k);
}

void check_sanity(const Filament& f) {
  const int code = f.sanityCheck();
  if (code != 0) print_message(format_text("*** filament %s is insane with error code %d!\n", f.name.c_str(), code));
}

void trace_all_axes() {
  if (arena_knot.filaments.empty()) {
    print_message("Nothing to trace\n");
    return;
  }
  arena_trace_flag = 0;
  std::vector<Filament> axes;
  for (std::size_t k = 0; k < arena_knot.filaments.size(); ++k) {
    // The seed must come before the full trace: it gives the axis an edge, and with it a direction
    // for the turn test.
    medial_axis_init();
    const Filament outline = arena_knot.filaments[k];
    trace_axis_short(outline);
    trace_axis(outline);
    arena_filament.name = format_text("%zu", k);
    arena_filament.liftEnds(-0.5);
    axes.push_back(arena_filament);
  }
  medial_axis_init();
  // Replaced after the loop, because the loop still reads its outlines from arena_knot.
  arena_knot.filaments = std::move(axes);
  arena_trace_flag = 1;
}

// An action is one character: a longer word used to run the action of its first letter
// (`copy nosuch' counted edge pairs).
void copy_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "copy ACTION (one character)")) return;
  static const std::string kActions = "+,/.?ABCFIMNRSTXZcodfijnrstvz";
  const std::string& w = a.words[1];
  // A longer word whose first letter is no action passes through, and run_arena_action reports it
  // as unknown.
  if (a.argc >= 1 && w.size() > 1 && kActions.find(w[0]) != std::string::npos) {
    complain(format_text("!`%s' is not an action of copy: one character of + , / . ? A B C F I M N R S T X Z c o d f i "
                         "j n r s t v z",
                         w.c_str()));
    return;
  }
  run_arena_action(a.argc >= 1 ? a.words[1] : std::string());
}

void iquery_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "iquery (no arguments)")) return;
  for (std::size_t k = 0; k < arena_knot.filaments.size(); ++k)
    print_message(format_text("%zu: %u\n", k, arena_knot.filaments[k].serial));
}

// ijoin does nothing, but a word after it is said to be too much.
void ijoin_command(CommandArgs& a) { no_more_arguments(a, 0, "ijoin (no arguments: it does nothing)"); }
}  // namespace

void medial_axis_init() {
  arena_filament = Filament();
  arena_filament.name = "medial axis";
  say("axis init\n");
}

// Grows the axis by one point at the chosen end and returns 0, with the axis unchanged, when there
// is no acceptable point. Here a is the tip and b its neighbour, which together give the current
// direction. An empty axis takes the outline's first vertex as a, but that vertex itself is not
// added.
int extend_axis(const Filament& outline, bool atEnd, bool checkTurn) {
  Vec3 a, b, p;
  bool hasPrevious = false;
  if (arena_filament.edges.empty()) {
    if (!arena_filament.vertices.empty()) {
      // One vertex and no edge yet: the axis grows from it.
      a = arena_filament.vertices.front().position;
    } else if (!outline.edges.empty()) {
      a = outline.edges.front().a.position;
    } else {
      return 0;
    }
  } else if (atEnd) {
    a = arena_filament.edges.back().b.position;
    b = arena_filament.edges.back().a.position;
    hasPrevious = true;
  } else {
    a = arena_filament.edges.front().a.position;
    b = arena_filament.edges.front().b.position;
    hasPrevious = true;
  }
  const Filament copy = outline;
  const int accepted = find_axis_step(copy, p, a, b, hasPrevious, checkTurn);
  if (accepted) {
    arena_filament.addVertex(Vertex(p), atEnd);
    say(format_text("numVertices = %d, numEdges = %d\n", arena_filament.numVertices(), arena_filament.numEdges()));
  }
  return accepted;
}

// Makes a seed that no longer hangs on the arbitrary start on the outline. From an empty axis four
// accepted steps give four vertices and three edges; two edges are then cut off. The turn test is
// off because the first directions mean little.
void trace_axis_short(const Filament& outline) {
  for (int k = 0; k < 4; ++k) extend_axis(outline, true, false);
  arena_filament.removeEndEdge(0);
  arena_filament.removeEndEdge(0);
  arena_filament.rebuildVertices();
}

// Grows at the end until no step is accepted, then at the start. The result counts attempts,
// including the failed one that ends each phase: five points at the end and three at the start
// give 6 + 4 = 10.
int trace_axis(const Filament& outline) {
  int steps = 0;
  for (int phase = 0; phase < 2; ++phase) {
    const bool atEnd = phase == 0;
    for (;;) {
      if (steps >= kMaxAxisSteps) {
        complain_with_int("!axis trace stopped after %d steps", kMaxAxisSteps);
        return steps;
      }
      // A warning and not a stop: it is printed for each attempt from the 1024th on, until the
      // trace ends or reaches kMaxAxisSteps.
      if (++steps >= 1024) print_message("PANIC!\n");
      if (!extend_axis(outline, atEnd, true)) break;
    }
  }
  return steps;
}

void run_arena_action(const std::string& word) {
  const char c = word.empty() ? '\0' : word[0];
  // A copy of the first filament serves as the outline, so the axis actions can't alter arena_knot
  // through it. Without filaments it is empty, and extend_axis then has nowhere to start.
  Filament f = arena_knot.filaments.empty() ? Filament() : arena_knot.filaments.front();
  bool ran = true;
  switch (c) {
    case '+': Knot::copyFromCurrentKnot(arena_knot); break;
    case ',': extend_axis(f, false, false); break;
    case '/': extend_axis(f, true, false); break;
    case '.': medial_axis_init(); break;
    case '?': {
      std::string text = "\n\n";
      for (const Vertex& v : arena_filament.vertices) text += format_text("%f\n", f.pointDistance(v.position));
      print_message_string(text);
      break;
    }
    case 'A': trace_all_axes(); break;
    case 'B': arena_filament.removeEndEdge(1); break;
    case 'C': trace_axis(f); break;
    case 'F': arena_filament.removeEndEdge(0); break;
    case 'I': arena_knot.traceSingleFilament(); break;
    case 'M': arena_knot.sortFilaments(3); break;
    case 'N': arena_knot.name = "Test Name"; break;
    case 'R': arena_knot.reverseOrder(); break;
    case 'S': arena_knot.sortFilaments(0); break;
    case 'T':
      arena_knot.filaments.assign(1, arena_filament);
      install_arena(arena_knot);
      break;
    case 'X': trace_axis_short(f); break;
    case 'Z': arena_knot.sortFilaments(1); break;
    case 'c':
      for (Filament& g : arena_knot.filaments) g.close();
      break;
    case 'o':
      for (Filament& g : arena_knot.filaments) g.open();
      break;
    case 'd': arena_knot.deleteFilament(2); break;
    case 'f':
      // Starts from a fresh Knot, whereas `+` copies into arena_knot as it stands.
      arena_knot = Knot();
      Knot::copyFromCurrentKnot(arena_knot);
      medial_axis_init();
      break;
    case 'i':
      arena_knot.numberVertices();
      print_message_string(arena_knot.describe());
      break;
    case 'j': break;
    case 'n': {
      const int pairs = arena_knot.forEachEdgePair([](Edge e, Edge h) {
        print_message(format_text("edges %u and %u\n", e.a.index, h.a.index));
      });
      print_message(format_text("kount is %d\n", pairs));
      break;
    }
    case 'r': arena_knot.reverseFilaments(); break;
    case 's': arena_knot.swapFilaments(2, 4); break;
    case 't': install_arena(arena_knot); break;
    case 'v': arena_knot.resample(1.0); break;
    case 'z': {
      const int shift = round_to_int(par::par1);
      print_message(format_text("par1 is %d\n", shift));
      if (arena_knot.filaments.empty())
        print_message("nothing to shift\n");
      else
        arena_knot.filaments.front().shiftStart(shift);
      break;
    }
    default: ran = false; break;
  }
  if (!ran) {
    print_message(word.empty() ? std::string("unknown option `'\n") : format_text("unknown option `%c'\n", c));
    return;
  }
  // Runs after every known action, so damage shows up right after the action that did it. An
  // unknown action has returned already and does not set par::dirty.
  for (const Filament& g : arena_knot.filaments) check_sanity(g);
  check_sanity(arena_filament);
  par::dirty = 1;
}

// One knot takes several calls. Flags of exactly 1 begin it, flags without bit 4 add a point, and
// bit 4 installs it, closing the last filament first if bit 8 is set. A closed triangle is 1, then
// 0 three times with coordinates, then 12. The coordinates of the first and last call are ignored.
void build_knot_from_script(double x, double y, double z, unsigned flags) {
  if (flags == 1) {
    builder_knot = Knot();
    builder_knot.name = format_text("Knot #%d", builder_knot_counter++);
    // The existing components are copied in first, so the new filament joins the link instead of
    // replacing it.
    if (component_count > 0) Knot::copyFromCurrentKnot(builder_knot);
    builder_knot.beginFilament();
    return;
  }
  if (!(flags & 4u)) {
    builder_knot.addPoint(x, y, z);
    return;
  }
  if ((flags & 8u) && !builder_knot.filaments.empty()) builder_knot.filaments.back().close();
  make_undo_snapshot();
  Knot::installAsCurrentKnot(builder_knot);
}

void register_copy_commands() {
  register_command("copy", copy_command);
  register_command("iquery,iq", iquery_command);
  register_command("ijoin,ij", ijoin_command);
}
