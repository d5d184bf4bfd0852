/*
 * Answers the `random` command: the words are checked first, then an undo snapshot is taken and
 * the method word picks a builder. The uniform knot and the chain are made in a local vector and
 * installed in one go, while the Gaussian walk grows directly in the bead store because each new
 * bead is tested against those already there. Braids and tangles are only composed here as text,
 * which goes to the command interpreter or to the tangle evaluator. Adding, dropping or reordering
 * a draw changes what a given seed produces.
 */
#include "construct/random_knots.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <vector>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/bead_splitting.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/vectors.h"
#include "core/view_state.h"
#include "knotio/knot_memory.h"
#include "physics/safe_move.h"

// Tested before it is called, since calling an empty std::function throws.
std::function<void(const std::string&)> random_tangle_evaluator;

namespace {
constexpr const char* kHelpRandom = "!inappropriate use of this function, enter the command `help random'";
constexpr const char* kTubeNote =
    "Note: You might want to click on `beads & cyls' on the Skeinora Main control panel.\n"
    "      These kinds of knots look funny in this mode.\n";
// How often the tube note has been shown in this run: once at most for uniform knots, three times
// for chains.
int uniform_notes = 0;
int chain_notes = 0;

Vec3 along(const Vec3& p, const Vec3& d, double s) { return Vec3{p.x + s * d.x, p.y + s * d.y, p.z + s * d.z}; }

bool drawn_as_smooth_tubes() { return (knot_drawing_mode & 0x1) != 0 && graphics_on; }

// The words of the command by their place: argument 1 is the method word.
struct Args {
  // The number arrays leave out the command's name, which `words` holds at 0, so integer(2) is
  // ints[1] and belongs to words[2], the first word after the method.
  const CommandArgs& a;
  int integer(int k) const { return a.ints[static_cast<std::size_t>(k - 1)]; }
  double real(int k) const { return a.doubles[static_cast<std::size_t>(k - 1)]; }
};

// The bead count (0 meaning `N-torus`) checked and room made for it; false after a complaint.
bool room_for_random_beads(int& n) {
  // Done before the size test, so that a typed 0 becomes the default instead of being refused; n
  // is changed for the caller too.
  if (n == 0) n = par::N_torus;
  if (n <= 2) {
    complain("!too few beads");
    return false;
  }
  return make_room_for_construction(n, 1, par::new_) != 0;
}

// m, the number of words after the method, decides how they are read. Six numbers are a box alone
// and seven a count followed by a box, the limits running low, high for x, then y, then z. With m
// = 2, `uniform 50 5` gives 50 beads in the cube from -5 to 5.
void random_uniform_knot(char mode, const Args& w, int m) {
  int n = par::N_torus;
  double lo[3] = {-10, -10, -10}, hi[3] = {10, 10, 10};
  auto cube = [&](double l, double h) {
    for (int k = 0; k < 3; ++k) lo[k] = l, hi[k] = h;
  };
  switch (m) {
    case 0: break;
    case 1: n = w.integer(2); break;
    case 2: n = w.integer(2), cube(-w.real(3), w.real(3)); break;
    case 3: n = w.integer(2), cube(w.real(3), w.real(4)); break;
    case 6:
      for (int k = 0; k < 3; ++k) lo[k] = w.real(2 + 2 * k), hi[k] = w.real(3 + 2 * k);
      break;
    case 7:
      n = w.integer(2);
      for (int k = 0; k < 3; ++k) lo[k] = w.real(3 + 2 * k), hi[k] = w.real(4 + 2 * k);
      break;
    default: complain(kHelpRandom); return;
  }
  // A box without room inside would leave the ellipsoid's rejection drawing for ever.
  for (int k = 0; k < 3; ++k)
    if (!(hi[k] - lo[k] > 0) || !std::isfinite(hi[k] - lo[k])) {
      // The test is written as !(difference > 0) so that a NaN limit is refused along with empty
      // and reversed boxes; a negative half-width for the cube ends here as well.
      complain(kHelpRandom);
      return;
    }
  if (!room_for_random_beads(n)) return;
  if (par::verbose != 0)
    print_message_string(format_text("uniform random knot with %d beads and coords: x in (%.2f, %.2f), "
                                     "y in (%.2f, %.2f), z in (%.2f, %.2f)\n",
                                     n, lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]));
  std::vector<Vec3> beads(static_cast<std::size_t>(n));
  const Vec3 centre{(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
  const Vec3 axes{(hi[0] - lo[0]) / 2, (hi[1] - lo[1]) / 2, (hi[2] - lo[2]) / 2};
  for (Vec3& p : beads) {
    // Mode 'e' draws whole points again until one falls inside the ellipsoid. That fills about
    // pi/6 of its box, so a bead takes about two tries on average; other modes keep the first
    // point.
    for (;;) {
      for (int k = 0; k < 3; ++k) p[k] = lo[k] + (hi[k] - lo[k]) * rand_uniform();
      if (mode != 'e') break;
      double s = 0;
      for (int k = 0; k < 3; ++k) s += std::pow((p[k] - centre[k]) / axes[k], 2);
      if (s <= 1.0) break;
    }
  }
  if (!install_new_component(beads, 1, false, "the random knot")) return;
  // The counter comes last in the condition, so it moves only when the note is really due.
  if (drawn_as_smooth_tubes() && par::verbose != 0 && uniform_notes++ == 0) print_message(kTubeNote);
}

void random_chain(const Args& w, int m) {
  int n = par::N_torus;
  double length = 1.0;
  if (m == 1) {
    n = w.integer(2);
  } else if (m == 2) {
    n = w.integer(2), length = w.real(3);
  } else if (m != 0) {
    complain(kHelpRandom);
    return;
  }
  if (!room_for_random_beads(n)) return;
  if (par::verbose != 0)
    print_message_string(format_text("freely jointed chain with %d beads and segment length %.2f\n", n, length));
  std::vector<Vec3> beads(static_cast<std::size_t>(n));
  Vec3 p{}, d{};
  // Each bead is stored before the step is drawn, which puts the first at the origin. The step
  // drawn after the last bead is used by no bead but still advances the generator.
  for (Vec3& b : beads) {
    b = p;
    random_unit_vector(d);
    p = along(p, d, length);
  }
  if (!install_new_component(beads, 0, false, "the chain")) return;
  if (drawn_as_smooth_tubes() && chain_notes++ < 3) print_message(kTubeNote);
}

// Needed after every change of the walk's length, growing or shrinking, so that the links agree
// with the component's last bead.
void relink_walk(int last) {
  component_table[0].last = last;
  link_all_components();
}

// One step of the Gaussian walk: a new last bead of component 0, at a safe place.
bool place_random_bead(int attempts, double mean, double sigma) {
  const int b = bead_count;
  const Vec3 from = bead_positions[b - 1];
  // The bead joins the store, the count and the links before any candidate is tested; if no place
  // is found, the count and links are taken back at the end.
  bead_positions[b] = from;
  bead_velocities[b] = bead_forces[b] = Vec3{};
  bead_rmass[b] = 1.0;
  ++bead_count;
  relink_walk(b);
  // `attempts` counts the retries after the first try, so 2000 allows 2001 candidates and 0 allows
  // one. A negative value means a single try that is accepted untested.
  const int tries = attempts < 0 ? 1 : attempts + 1;
  for (int t = 0; t < tries; ++t) {
    Vec3 d{};
    random_unit_vector(d);
    const double g = rand_normal();
    // With mean 3 and sigma 1, a draw of -0.5 gives a step of 2.5. A negative length simply steps
    // the opposite way along d.
    const Vec3 candidate = along(from, d, mean + sigma * g);
    if (par::animal >= 2) {
      // At this animation level rejected candidates are shown too; the next try overwrites them,
      // or the bead is dropped.
      bead_positions[b] = candidate;
      par::dirty = 1;
      if (graphics_on) draw_view_now();
    }
    if (attempts < 0 || (is_storable_point(candidate) && is_safe_move(candidate, b, b - 1, 0))) {
      bead_positions[b] = candidate;
      par::dirty = 1;
      if (par::animal != 0 && graphics_on) draw_view_now();
      return true;
    }
  }
  complain_with_int("!can't place bead after %d attempts", attempts);
  // Drops the unplaced bead and makes its predecessor the end again, leaving a valid shorter walk.
  --bead_count;
  relink_walk(b - 1);
  return false;
}

// Missing words take their defaults from the right: `gaussian 100 4` keeps sigma 1 and 2000
// attempts. A typed count of 0 is refused here, not replaced by the default.
void random_gaussian_walk(const Args& w, int m) {
  const int n = m >= 1 ? w.integer(2) : par::N_torus;
  const double mean = m >= 2 ? w.real(3) : 3.0;
  const double sigma = m >= 3 ? w.real(4) : 1.0;
  const int attempts = m >= 4 ? w.integer(5) : 2000;
  if (n <= 2) {
    complain("!too few beads");
    return;
  }
  if (!std::isfinite(mean) || !std::isfinite(sigma)) {
    complain(kHelpRandom);
    return;
  }
  if (!make_room_for_construction(n, 1, 1)) return;
  // A fresh record: the walk keeps nothing of the component that was there before.
  component_table[0] = ComponentRecord{};
  component_table[0].first = 0;
  component_table[0].closed = 0;
  component_count = 1;
  // The first edge is not random: it lies along x with exactly the mean length, and gives the
  // first step a bead to start from.
  bead_count = 2;
  bead_positions[0] = Vec3{};
  bead_positions[1] = Vec3{mean, 0, 0};
  for (int b = 0; b < 2; ++b) {
    bead_velocities[b] = bead_forces[b] = Vec3{};
    bead_rmass[b] = 1.0;
  }
  relink_walk(1);
  // Stops at the first bead that finds no place; the beads laid so far stay as the result.
  for (int b = 2; b < n; ++b)
    if (!place_random_bead(attempts, mean, sigma)) break;
  knot_changed();
}

char draw_braid_letter(int strings) {
  const int index = static_cast<int>((strings - 1) * rand_uniform());
  const bool upper = rand_uniform() < 0.5;
  return static_cast<char>((upper ? 'A' : 'a') + index);
}

char swapped_case(char c) {
  // The character functions are undefined for negative char values, hence the cast.
  const unsigned char u = static_cast<unsigned char>(c);
  return static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
}

// One letter of a tangle string: k = trunc(8 u) picks 0, i, 3, 2, 2, 1, 1, 1.
char tangle_digit() {
  // The repeats in the table are the weights: 1 comes three times in eight, 2 twice, and 0, i and
  // 3 once each. A draw of 0.6 gives index 4, a '2'; the mask keeps the index inside the table.
  static constexpr char kDigits[8] = {'0', 'i', '3', '2', '2', '1', '1', '1'};
  return kDigits[static_cast<int>(8 * rand_uniform()) & 7];
}

// The numbers after the method word are read before anything is drawn: a word used to read as 0
// (the default count), a fraction was rounded, and words past a method were dropped.
bool random_arguments_valid(const CommandArgs& a) {
  const std::string& w = a.words[1];
  const char* const usage = "random tangle | braid [S [G]] | gaussian [N [MEAN [SIGMA [ATTEMPTS]]]] | "
                            "uniform|euniform [N] [BOX...] | chain [N [L]] | test N";
  // Only receives the checked values; the builders read the numbers again from the command's
  // arrays.
  int whole = 0;
  if (!number_arguments(a, 1, usage)) return false;
  if (match_option(w, "braid") && a.argc >= 2 &&
      (!count_within_int(a, 1, "strings") || (a.argc >= 3 && !count_within_int(a, 2, "generators"))))
    return false;
  if (match_option(w, "test") && a.argc >= 2 && !count_within_int(a, 1, "directions")) return false;
  // With argc 7 a uniform method has six numbers, the first of them a box limit that may be a
  // fraction, so it must not be held to a whole count.
  const bool counted = match_option(w, "braid") || match_option(w, "gaussian") || match_option(w, "test") ||
                       match_option(w, "chain") ||
                       ((match_option(w, "uniform") || match_option(w, "euniform")) && a.argc != 7);
  const char* const count = match_option(w, "braid")  ? "a number of strings"
                            : match_option(w, "test") ? "a number of directions"
                                                      : "a number of beads";
  if (counted && a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, count, &whole)) return false;
  if (match_option(w, "tangle")) return no_more_arguments(a, 1, usage);
  if (match_option(w, "braid")) {
    if (!no_more_arguments(a, 3, usage) || (a.argc >= 3 && !integer_argument(a, 2, INT_MIN, INT_MAX, "a number of generators", &whole)))
      return false;
    if ((a.argc >= 2 && a.ints[1] < 2) || (a.argc >= 3 && a.ints[2] < 1)) {
      complain("!a random braid needs 2 strings or more and 1 generator or more");
      return false;
    }
    return true;
  }
  if (match_option(w, "gaussian"))
    return no_more_arguments(a, 5, usage) &&
           (a.argc < 5 || integer_argument(a, 4, INT_MIN, INT_MAX, "a number of attempts", &whole));
  if (match_option(w, "test")) return no_more_arguments(a, 2, usage);
  return true;  // the box forms and the method word are answered by the method
}

void random_command(CommandArgs& a) {
  if (a.argc >= 1 && !random_arguments_valid(a)) return;
  // Comes after the checks, so a command refused by them takes no snapshot.
  make_undo_snapshot();
  const std::string& w = a.words[1];
  const Args args{a};
  const int m = a.argc - 1;
  if (match_option(w, "tangle")) {
    const std::string text = random_tangle_string();
    if (par::verbose != 0) print_message_string("constructing `tangle " + text + "'\n");
    if (!random_tangle_evaluator) {
      complain("!the tangle calculator is not available in this build");
      return;
    }
    random_tangle_evaluator(text);
    split_edges("", 0, 0, 1, 2.0);
  } else if (match_option(w, "braid")) {
    int s = 0, g = 0;
    if (m == 0) {
      // The ranges are 2 to 14 strings and 5 to 20 generators, both under the limits of
      // random_braid_line.
      s = 2 + static_cast<int>(13 * rand_uniform());
      g = 5 + static_cast<int>(16 * rand_uniform());
    } else if (m == 1) {
      if (!count_within_int(a, 1, "strings")) return;
      s = args.integer(2);
      g = 5 + static_cast<int>(16 * rand_uniform());
    } else {
      if (!count_within_int(a, 1, "strings") || !count_within_int(a, 2, "generators")) return;
      s = args.integer(2), g = args.integer(3);
    }
    const std::string line = random_braid_line(s, g);
    // An empty line must not be run; for too many strings or generators the complaint has already
    // been made.
    if (line.empty()) return;
    print_message_string(line + "\n");
    // Runs the same text that was just printed, so typing that line again asks for the same braid.
    execute_command_line(line);
  } else if (match_option(w, "gaussian")) {
    random_gaussian_walk(args, m);
  } else if (match_option(w, "test")) {
    if (!count_within_int(a, 1, "directions")) return;
    test_random_directions(args.integer(2), m);
  } else if (match_option(w, "uniform") || match_option(w, "euniform")) {
    // The first letter of the typed method is the mode, 'e' selecting the ellipsoid.
    random_uniform_knot(w[0], args, m);
  } else if (match_option(w, "chain")) {
    random_chain(args, m);
  } else {
    complain_with_string("!unknown option `%s', choose from: tangle  braid  gaussian  uniform  chain", w.c_str());
  }
}
}  // namespace

std::string random_braid_line(int strings, int generators) {
  if (strings < 2 || generators < 1) return "";
  if (generators >= 261) {
    complain_with_int("!too many generators (%d)", generators);
    return "";
  }
  // Keeps the letters within the alphabet: 26 strings, the most allowed, reach 'y'.
  if (strings >= 27) {
    complain_with_int("!too many strings (%d)", strings);
    return "";
  }
  std::string text = format_text("braid -str %d ", strings);
  char previous = 0;
  // A letter is never followed by its other case; such a draw is repeated. With 2 strings only 'a'
  // and 'A' exist, so the whole word repeats its first letter. The space after every 50 letters
  // does not reset `previous`, so the rule holds across it.
  for (int k = 1; k <= generators; ++k) {
    char c = draw_braid_letter(strings);
    while (previous != 0 && c == swapped_case(previous)) c = draw_braid_letter(strings);
    text += c;
    previous = c;
    if (k % 50 == 0) text += ' ';
  }
  return text;
}

std::string random_tangle_string() {
  std::string s;
  for (int round = 0; round < 6; ++round) {
    // Drawn before the digit although it is used after it; swapping the two would change seeded
    // strings.
    const double u1 = rand_uniform();
    s += tangle_digit();
    if (u1 < 0.1) {
      s += tangle_digit();
      // A second digit always comes with an operator, '*' three times in four. A round adds 1 to 5
      // characters, so the string has 7 to 31 with its final "c".
      s += rand_uniform() < 0.75 ? '*' : '#';
    }
    if (rand_uniform() < 0.1) s += 'r';
    if (rand_uniform() < 0.4) s += 'Z';
  }
  return s + "c";
}

void register_random_knot_commands() { register_command("random,rand", random_command); }
