/*
 * Reorders or resamples the beads and components of the current link in response to typed
 * commands. Bead moves within the arrays build a table saying which old bead lands at each place
 * and hand it to permute_beads, which carries positions, velocities, masses and cluster marks
 * along and leaves the component ranges as they are. Reordering whole components instead edits a
 * Knot copy and installs it back, while changing the bead count interpolates fresh positions and
 * rebuilds the single component's record. Command handlers check their words first, so a refused
 * command leaves the link untouched, and the dirty flags are raised once the beads have changed.
 */
#include "construct/bead_order.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_objects.h"

// Entry k of old_of_new names the old bead that lands at place k, so {2, 0, 1} puts old bead 2
// first. The table must hold each bead exactly once, since a repeated entry would duplicate one
// bead and lose another. Everything is copied out before anything is written back, because writing
// in place would overwrite beads still to be read. Raising the dirty flags is left to the caller.
void permute_beads(const std::vector<int>& old_of_new) {
  const std::size_t n = old_of_new.size();
  std::vector<Vec3> p(n), v(n);
  std::vector<double> m(n);
  std::vector<std::int8_t> g(n);
  // The cluster array may be empty, and it is then neither read nor written.
  const bool clusters = !bead_clusters.empty();
  for (std::size_t k = 0; k < n; ++k) {
    const int o = old_of_new[k];
    p[k] = bead_positions[o];
    v[k] = bead_velocities[o];
    m[k] = bead_rmass[o];
    if (clusters) g[k] = bead_clusters[o];
  }
  for (std::size_t k = 0; k < n; ++k) {
    const int i = static_cast<int>(k);
    bead_positions[i] = p[k];
    bead_velocities[i] = v[k];
    bead_rmass[i] = m[k];
    if (clusters) bead_clusters[i] = g[k];
  }
  if (!clusters) return;
  // Negative entries mark the chain neighbours of glued beads; the neighbours are those of the
  // new numbering.
  for (std::size_t k = 0; k < n; ++k)
    if (bead_clusters[static_cast<int>(k)] < 0) bead_clusters[static_cast<int>(k)] = 0;
  // Rebuilds the negative marks from the positive ids, which moved with their beads. If beads 3
  // and 4 of a ring carry id 2, beads 2 and 5 get -2, while 3 and 4 keep their own id although
  // they neighbour each other.
  for (std::size_t k = 0; k < n; ++k) {
    const int b = static_cast<int>(k);
    const std::int8_t id = bead_clusters[b];
    if (id <= 0) continue;
    const ComponentRecord& r = component_table[static_cast<std::size_t>(component_of_bead(b))];
    // A positive id is kept, but a zero or an earlier negative mark is overwritten, so a bead
    // between two clusters ends with the mark written last.
    auto mark = [id](int m) {
      if (bead_clusters[m] <= 0) bead_clusters[m] = static_cast<std::int8_t>(-id);
    };
    // The first bead of an open component has no chain neighbour before it and the last has none
    // after it, so those sides are skipped; a ring marks both.
    if (r.closed || b != r.first) mark(bead_prev[b]);
    if (r.closed || b != r.last) mark(bead_next[b]);
  }
}

namespace {
// Starts each table from "every bead stays", so callers fill in only the components they move.
std::vector<int> identity_order() {
  std::vector<int> order(static_cast<std::size_t>(bead_count));
  for (int k = 0; k < bead_count; ++k) order[static_cast<std::size_t>(k)] = k;
  return order;
}

// The hue step follows the component table, so this runs after a new link is installed. The hook
// is optional and is called only when automatic colouring is off.
void recolour_components() {
  set_hue_increment_from_components();
  if (!par::auto_colour && recolour_components_hook) recolour_components_hook();
}

constexpr const char* kSwapForms = "swap [A [B]], swap up|down [N], swap rand|size|nedges|znew|zold|rev|length, "
                                   "swap dir X Y Z, swap dir +x|-x|+y|-y|+z|-z";

// The words are read before the count of components is looked at, so that `swap 0 9' on a
// knot names the component that is not there instead of saying there is nothing to swap.
bool swap_arguments_valid(const CommandArgs& a) {
  if (a.argc == 0) return true;
  const std::string& w = a.words[1];
  int n = 0;
  if (a.kinds[0] == kWordInteger) {
    if (!no_more_arguments(a, 2, kSwapForms) || (a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a component", &n)))
      return false;
    // Both numbers are tested together so that the message can name the pair as typed.
    if (a.argc >= 2 && (a.ints[0] < 0 || a.ints[1] < 0 || a.ints[0] >= component_count || a.ints[1] >= component_count)) {
      complain_with_two("!no components %d and %d", a.ints[0], a.ints[1]);
      return false;
    }
    // With no components at all a lone number passes here, and swap_command then answers that
    // there is nothing to swap.
    return a.argc >= 2 || component_count < 1 || component_argument(a, 0, &n);
  }
  if (w == "up" || w == "down")
    return no_more_arguments(a, 2, kSwapForms) &&
           (a.argc < 2 || integer_argument(a, 1, INT_MIN, INT_MAX, "a number of places", &n));
  if (w == "dir") return no_more_arguments(a, 4, kSwapForms);
  for (const char* word : {"size", "nedges", "znew", "zold", "rev", "length"})
    if (w == word) return no_more_arguments(a, 1, kSwapForms);
  if (w.rfind("rand", 0) == 0) return no_more_arguments(a, 1, kSwapForms);
  complain_with_string("!unknown option `%s'", w.c_str());
  return false;
}

// All the work is done on the copy k, so each early return below, such as the one for a bad
// direction, leaves the current link as it was. The undo snapshot is taken just before the
// install, while the old link is still in place.
void swap_command(CommandArgs& a) {
  if (!swap_arguments_valid(a)) return;
  if (component_count < 2) {
    print_message("nothing to swap\n");
    return;
  }
  Knot k;
  Knot::copyFromCurrentKnot(k);
  const std::string& w = a.words[1];
  if (a.argc == 0 || a.kinds[0] == kWordInteger) {
    const int count = component_count;
    int i = a.argc >= 1 ? a.ints[0] : static_cast<int>(count * rand_uniform());
    int j = 0;
    if (a.argc >= 2 && a.kinds[1] == kWordInteger) {
      j = a.ints[1];
    } else {
      // Draws again until the partner differs from i. The loop can end because fewer than two
      // components were turned away above.
      do j = static_cast<int>(count * rand_uniform());
      while (j == i && count > 1);
    }
    if (i < 0 || j < 0 || i >= count || j >= count) {
      complain_with_two("!no components %d and %d", i, j);
      return;
    }
    if (par::verbose >= 2) print_message(format_text("%d and %d\n", i, j));
    k.swapFilaments(i, j);
  } else if (w == "up" || w == "down") {
    const int n = a.argc >= 2 ? a.ints[1] : 1;  // read whole above
    k.rotateOrder(w == "up" ? n : -n);
  } else if (w.rfind("rand", 0) == 0) {
    k.sortFilaments(3);
  } else if (w == "size" || w == "nedges") {
    k.sortFilaments(0);
  } else if (w == "znew") {
    k.sortFilaments(1);
  } else if (w == "zold") {
    k.sortFilaments(2);
  } else if (w == "rev") {
    k.sortFilaments(5);
  } else if (w == "length") {
    k.sortFilaments(6);
  } else if (w == "dir") {
    Vec3 d{};
    if (a.argc >= 4 && is_number_kind(a.kinds[1]) && is_number_kind(a.kinds[2]) && is_number_kind(a.kinds[3])) {
      d = Vec3{a.doubles[1], a.doubles[2], a.doubles[3]};
    } else if (a.argc == 2 && a.words[2].size() == 2 && (a.words[2][0] == '+' || a.words[2][0] == '-')) {
      // The sign and letter become a unit vector along an axis, so "-y" gives (0, -1, 0).
      const double s = a.words[2][0] == '+' ? 1.0 : -1.0;
      switch (a.words[2][1]) {
        case 'x': d.x = s; break;
        case 'y': d.y = s; break;
        case 'z': d.z = s; break;
        default: {
          const char letter[2] = {a.words[2][1], 0};
          complain_with_string("!unknown direction `%s'", letter);
          return;
        }
      }
    } else {
      complain("!incorrect usage of command");
      return;
    }
    k.sortByDirection(d);
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
    return;
  }
  k.numberVertices();
  // The installed knot takes fresh beads; masses and clusters belong to the old numbering.
  make_undo_snapshot();
  if (!Knot::installAsCurrentKnot(k)) return;
  recolour_components();
  par::locdirty = 1;
  par::dirty = 1;
}

// Finds the bead lying furthest along the axis named by the word's fourth letter and returns its
// offset from the first bead of its own component. The second letter tells max from min, and min
// is searched as the maximum of the negated coordinate. Without a component (argc other than 2)
// the whole link is searched. In a component of beads 10 to 19 with the extreme at 13, the result
// is 3.
int extreme_offset(const std::string& word, int component, int argc) {
  const double s = word[1] == 'a' ? 1.0 : -1.0;
  const int axis = word[3] - 'x';
  const int from = argc == 2 ? component_table[component].first : 0;
  const int to = argc == 2 ? component_table[component].last : bead_count - 1;
  int best = to;
  double value = -1e300;
  // Scanning from the end with a strict comparison means that, among equal coordinates, the
  // highest-numbered bead wins.
  for (int b = to; b >= from; --b) {
    const Vec3& p = bead_positions[b];
    const double c = s * (axis == 0 ? p.x : axis == 1 ? p.y : p.z);
    if (c > value) {
      value = c;
      best = b;
    }
  }
  return best - component_table[component_of_bead(best)].first;
}
}  // namespace

// Turns the numbering of closed components; open ones are skipped, since their ends cannot move
// round. An argc of 2 limits the shift to the given component, and a smaller one applies it to
// every ring. The kind decides whether n is a number of places or fraction is a share of each
// ring's own size.
void shift_beads(int n, int kind, int component, const std::string& word, int argc, double fraction) {
  if (!word.empty() && match_option(word, "random")) {
    // Each component gets its own random shift through a recursive call with an empty word and an
    // argc of 2, which takes the plain integer path for that component alone.
    for (int c = 0; c < component_count; ++c) {
      const int size = component_table[c].last - component_table[c].first + 1;
      shift_beads(static_cast<int>(size * rand_uniform()), kWordInteger, c, "", 2, 0.0);
    }
    return;
  }
  if (argc == 2 && (component < 0 || component >= component_count)) {
    if (par::verbose) complain("!no component with that number");
    return;
  }
  int extreme = -1;
  const bool extreme_word = !word.empty() && (word.rfind("min", 0) == 0 || word.rfind("max", 0) == 0);
  if (extreme_word) {
    // The length and letter are checked before extreme_offset, which reads word[3] and takes its
    // distance from 'x' as the axis.
    if (word.size() != 4 || word[3] < 'x' || word[3] > 'z') {
      complain_with_string("!bad parameter (%s) with wrong length", word.c_str());
      return;
    }
    extreme = extreme_offset(word, argc == 2 ? component : 0, argc);
    // An offset of 0 means the extreme bead already comes first in its component, so nothing is
    // permuted or marked dirty.
    if (extreme == 0) return;
  } else if (kind != kWordReal && n == 0) {
    return;
  }
  std::vector<int> order = identity_order();
  for (int c = 0; c < component_count; ++c) {
    if (argc >= 2 && c != component) continue;
    const ComponentRecord& r = component_table[c];
    if (!r.closed) continue;
    const int size = r.last - r.first + 1;
    int shift = n;
    // The shift is negated because the extreme bead has to move back to the first place, while a
    // positive shift moves beads forward.
    if (extreme_word) shift = -extreme;
    else if (kind == kWordReal) shift = static_cast<int>(std::lround(size * fraction));
    // The C++ remainder keeps the sign of the dividend, so adding size brings a negative shift
    // into 0 to size - 1. With 10 beads, a shift of -3 becomes 7, and old bead 3 of the ring lands
    // at place (3 + 7) % 10 = 0.
    const int m = ((shift % size) + size) % size;
    for (int j = 0; j < size; ++j) order[static_cast<std::size_t>(r.first + (j + m) % size)] = r.first + j;
  }
  permute_beads(order);
  par::dirty = 1;
}

void shift_component_beads(int n, int component, const std::string& word, int argc) {
  shift_beads(n, kWordInteger, component, word, argc, 0.0);
}

// Mirrors the numbering within the component's range: for beads 4 to 8, place 4 takes bead 8,
// place 5 takes bead 7 and bead 6 stays. The index must be valid, and the caller raises the dirty
// flag.
void reverse_component_beads(int component) {
  std::vector<int> order = identity_order();
  const ComponentRecord& r = component_table[component];
  for (int b = r.first; b <= r.last; ++b) order[static_cast<std::size_t>(b)] = r.first + r.last - b;
  permute_beads(order);
}

void reverse_beads(const std::string& word, int index, int argc) {
  const bool every = argc < 1 || match_option(word, "random");
  // The limit for random gives each component an even chance. The other limit lies above 1, so the
  // draw below always passes and the chosen components are all reversed.
  const double p = argc >= 1 && match_option(word, "random") ? 0.5 : 1.02;
  if (!every && (index < 0 || index >= component_count)) {
    complain("!no component with that number");
    return;
  }
  for (int c = 0; c < component_count; ++c) {
    if (!every && c != index) continue;
    if (rand_uniform() <= p) reverse_component_beads(c);
  }
  par::dirty = 1;
}

// Replaces the only component by n beads spaced evenly in bead number, not in length, along the
// old ring. A word starting with + or - overrides n with a change relative to the present count,
// and a bare sign means one bead. Returns false, with the link unchanged, when the count is the
// same or out of range.
bool resample_knot(const std::string& word, int n) {
  if (component_count != 1) {
    complain("!command only works for proper knots");
    return false;
  }
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    const long long d = word.size() == 1 ? 1 : std::strtoll(word.c_str() + 1, nullptr, 10);
    const long long v = bead_count + (word[0] == '-' ? -d : d);
    // Clamping keeps the value within int before the cast: "+3000000000" becomes 2000000000, which
    // the range check below then judges.
    n = v > 2000000000LL ? 2000000000 : v < -2000000000LL ? -2000000000 : static_cast<int>(v);
  }
  if (n == bead_count) {
    if (par::verbose) complain("!knot already has that many beads");
    return false;
  }
  if (n < 2 || n > bead_capacity) {
    complain_with_int("!bad value (%d) for new number of beads", n);
    return false;
  }
  make_undo_snapshot();
  const int m = bead_count;
  std::vector<Vec3> fresh(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    // Place k maps to the fractional old index t. Going from 4 beads to 6, k = 5 gives t = 3.33, a
    // third of the way from bead 3 to bead 0, the wrap coming from the remainder by m. Multiplying
    // as double avoids integer overflow.
    const double t = static_cast<double>(k) * m / n;
    const int i = static_cast<int>(t);
    const double f = t - i;
    const Vec3& p = bead_positions[i];
    const Vec3& q = bead_positions[(i + 1) % m];
    fresh[static_cast<std::size_t>(k)] = Vec3{(1 - f) * p.x + f * q.x, (1 - f) * p.y + f * q.y, (1 - f) * p.z + f * q.z};
  }
  // The new positions are written only now, since the interpolation reads the old ones throughout.
  // Velocities are zeroed because the new beads do not correspond to the old.
  for (int k = 0; k < n; ++k) {
    bead_positions[k] = fresh[static_cast<std::size_t>(k)];
    bead_velocities[k] = Vec3{};
  }
  bead_count = n;
  component_table[0].first = 0;
  component_table[0].last = n - 1;
  component_table[0].closed = 1;
  // The chain links are rebuilt after the count and the component record are set, as they must
  // describe the new range.
  link_all_components();
  knot_changed();
  return true;
}

namespace {
int nbeads_notes = 0;

// A number of places (a whole number), a fraction of a ring (any other number), random, or an
// extreme (minx ... maxz), then a component: a word that is none of these used to shift nothing
// without a word, and a component past the end was said only when verbose.
void shift_command(CommandArgs& a) {
  constexpr const char* kForms = "shift N|FRACTION|minx|maxx|miny|maxy|minz|maxz [COMP|last], shift random";
  const std::string& w = a.words[1];
  int c = 0;
  double fraction = 0.0;
  if (!no_more_arguments(a, 2, kForms)) return;
  if (a.argc >= 1 && !is_number_kind(a.kinds[0])) {
    const bool known = match_option(w, "random") || w.rfind("min", 0) == 0 || w.rfind("max", 0) == 0;
    if (!known) {
      unknown_option(a, 0, kForms);
      return;
    }
    // The random form shifts every component, so a component after it is refused.
    if (match_option(w, "random") && !no_more_arguments(a, 1, kForms)) return;
  } else if (a.argc >= 1 && a.kinds[0] == kWordReal &&
             !real_within(a, 0, -1e6, 1e6, "a fraction of a ring", &fraction)) {
    return;
  }
  // When no component is typed c stays 0, and shift_beads tells that apart from a typed 0 by argc.
  if (a.argc >= 2 && !component_index(a, 1, "!no component with that number", &c)) return;
  shift_beads(a.ints[0], a.argc >= 1 ? a.kinds[0] : 0, c, w, a.argc, a.doubles[0]);
}

void revbeads_command(CommandArgs& a) {
  int c = 0;
  if (!no_more_arguments(a, 1, "revbeads [COMP|last|random]")) return;
  // The word is tested for random before it is read as a component, so that random is not refused
  // as a bad component number.
  const bool random = a.argc >= 1 && !is_number_kind(a.kinds[0]) && match_option(a.words[1], "random");
  if (a.argc >= 1 && !random && !component_index(a, 0, "!no component with that number", &c)) return;
  reverse_beads(a.words[1], c, a.argc);
}

// Works out either an absolute count in n, with the word cleared, or leaves a signed word for
// resample_knot to apply to the present count. The notice is printed for the first four uses only.
void nbeads_command(CommandArgs& a) {
  if (nbeads_notes < 4) {
    ++nbeads_notes;
    print_message("*** this command is obsolete, use `refine nbeads' instead as\n");
    print_message("    (it works with links)\n");
  }
  std::string word = a.argc >= 1 ? a.words[1] : std::string();
  int n = a.ints[0];
  if (a.argc >= 1 && match_option(word, "mult")) {
    if (a.argc < 2 || !is_number_kind(a.kinds[1])) {
      complain("!bad usage of command");
      return;
    }
    // The product is capped before rounding so that a large factor still fits an int; 10 beads
    // with a factor of 1.5 give 15.
    n = static_cast<int>(std::lround(std::fmin(bead_count * a.doubles[1], 2e9)));
    word.clear();
  } else if (word.find(':') != std::string::npos) {
    int k = 0, m = 0, r = 0, d = 0, used = 0;
    // The %n count must equal the word's length, so trailing characters as in "7:3:1:5x" are
    // refused.
    if (std::sscanf(word.c_str(), "%d:%d:%d:%d%n", &k, &m, &r, &d, &used) != 4 ||
        used != static_cast<int>(word.size())) {
      complain("!bad usage of command");
      return;
    }
    if (m < 1) {
      complain_with_int("!bad value (%d) for B!", m);
      return;
    }
    print_message(format_text("%d %d %d %d\n", k, m, r, d));
    // The change applies only when k leaves remainder r on division by m: 7:3:1:5 adds 5 beads
    // because 7 % 3 is 1, while 8:3:1:5 ends here and changes nothing.
    if (k % m != r) return;
    n = bead_count + d;
    word.clear();
  } else if (a.argc >= 1 && a.kinds[0] != kWordInteger && word[0] != '+' && word[0] != '-') {
    complain("!bad usage of command");
    return;
  } else if (a.argc < 1) {
    complain("!bad usage of command");
    return;
  }
  if (!no_more_arguments(a, match_option(a.words[1], "mult") ? 2 : 1, "nbeads N|+D|-D|K:B:R:D, nbeads mult F")) return;
  // A plain number is already in n, so its word is dropped. A signed word such as "+5" is kept,
  // because resample_knot reads the sign as a relative change.
  if (!word.empty() && word[0] != '+' && word[0] != '-') word.clear();
  resample_knot(word, n);
}

// Builds a greedy path: starting at bead 0, it goes each time to the nearest bead not yet taken,
// comparing squared distances, with the lowest number winning a tie. All beads form one pool while
// the component ranges stay fixed, so in a link a bead may end up in another component. The time
// grows with the square of the bead count.
void tsp_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "tsp (no arguments)")) return;
  if (bead_count <= 5) {
    print_message("need more beads\n");
    return;
  }
  std::vector<int> order(static_cast<std::size_t>(bead_count));
  std::vector<char> taken(static_cast<std::size_t>(bead_count), 0);
  order[0] = 0;
  taken[0] = 1;
  for (int k = 1; k < bead_count; ++k) {
    const Vec3& last = bead_positions[order[static_cast<std::size_t>(k - 1)]];
    double best = 1e19;
    int pick = -1;
    for (int b = 0; b < bead_count; ++b) {
      if (taken[static_cast<std::size_t>(b)]) continue;
      const Vec3& p = bead_positions[b];
      const double d = (p.x - last.x) * (p.x - last.x) + (p.y - last.y) * (p.y - last.y) + (p.z - last.z) * (p.z - last.z);
      if (d < best) {
        best = d;
        pick = b;
      }
    }
    // If no distance came out below the starting bound, the first untaken bead is used, which
    // keeps the table a complete permutation for permute_beads.
    if (pick < 0) pick = [&] { int b = 0; while (taken[static_cast<std::size_t>(b)]) ++b; return b; }();
    order[static_cast<std::size_t>(k)] = pick;
    taken[static_cast<std::size_t>(pick)] = 1;
  }
  permute_beads(order);
  par::locdirty = 1;
  par::dirty = 1;
}
}  // namespace

void register_bead_order_commands() {
  register_command("swap", swap_command);
  register_command("shift", shift_command);
  register_command("revbeads,revb", revbeads_command);
  register_command("nbeads,nbead", nbeads_command);
  register_command("tsp", tsp_command);
}
