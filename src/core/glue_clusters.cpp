/*
 * Glues beads together so that they share one place and one cluster number. The shared state is
 * bead_clusters, where 0 means free, a positive number is the cluster a bead belongs to, and a
 * negative one marks a chain neighbour of that cluster. A typed command is checked word by word
 * and then dispatched; bead pairs, typed or found by the threshold search, end up in glue_beads,
 * which writes no id until its checks have passed. At a cluster_count of zero the array's contents
 * may be left over and must not be read as clusters.
 */
#include "core/glue_clusters.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/argument_values.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "core/vectors.h"

GlueMoveCheck glue_move_check_hook = nullptr;

namespace {
bool clusters_exist() { return cluster_count >= 1 && !bead_clusters.empty(); }

// glue_auto sets verbose to 0, so its refused attempts stay silent through this test.
void refuse(const std::string& text) {
  if (par::verbose != 0) complain(text);
}

// The links wrap round even in an open component, so only the record can tell that a bead is an
// end.
bool is_first_of_open(int b) {
  const ComponentRecord& r = component_table[component_of_bead(b)];
  return !r.closed && b == r.first;
}
bool is_last_of_open(int b) {
  const ComponentRecord& r = component_table[component_of_bead(b)];
  return !r.closed && b == r.last;
}
}  // namespace

// An end of an open component has one real neighbour, and its wrapped link is skipped; otherwise
// closing a component on itself would overwrite the partner's new id with the mark.
void mark_cluster_neighbours(int b, int value) {
  if (par::verbose >= 2) print_message(format_text("bead #%d in component #%d\n", b, component_of_bead(b)));
  auto set = [&](int n) {
    bead_clusters[n] = static_cast<std::int8_t>(value);
    if (par::verbose >= 2) print_message(format_text("setting bead #%d to %d\n", n, value));
  };
  if (!is_first_of_open(b)) set(bead_prev[b]);
  if (!is_last_of_open(b)) set(bead_next[b]);
}

void show_clusters() {
  if (!clusters_exist()) {
    print_message("Identity clusters not enabled.\n");
    return;
  }
  int entries = 0;
  for (int i = 0; i < bead_count; ++i) {
    if (bead_clusters[i] == 0) continue;
    print_message(format_text("Bead #%d in cluster %d. ", i, bead_clusters[i]));
    if (++entries % 4 == 0) print_message("\n");
  }
  if (entries % 4 != 0) print_message("\n");
}

bool glue_beads(const std::string& word, int b1, int b2, int argc) {
  if (match_option(word, "initialize")) {
    cluster_count = 0;
    if (par::verbose >= 2) print_message("freeing clusters...\n");
    return true;
  }
  if (match_option(word, "show")) {
    show_clusters();
    return true;
  }
  if (b1 < 0) b1 = rand_integer(0, bead_count);
  if (b2 < 0) b2 = rand_integer(0, bead_count);
  if (argc < 2 || b1 == b2 || b1 >= bead_count || b2 >= bead_count || b2 < 0) {
    refuse(format_text("!invalid arguments (2): %d %d", b1, b2));
    return false;
  }
  // The two ends of an open component look adjacent through the wrapped links, so they are let
  // through as the one exception.
  const bool adjacent = bead_next[b1] == b2 || bead_prev[b1] == b2;
  if (adjacent) {
    const ComponentRecord& r = component_table[component_of_bead(b1)];
    const bool ends = !r.closed && ((b1 == r.first && b2 == r.last) || (b1 == r.last && b2 == r.first));
    if (!ends) {
      refuse("!beads can't be adjacent");
      return false;
    }
  }
  // A fresh array when no cluster exists (the old values are stale after initialize).
  if (cluster_count < 1 && !allocate_cluster_array()) return false;
  // Ids are stored as int8, whose largest value is 127.
  if (cluster_count >= kMaxClusters) {
    refuse("!too many clusters");
    return false;
  }
  // An entry holds either an id or a neighbour mark, so a marked bead cannot become a member as
  // well.
  const int c1 = bead_clusters[b1], c2 = bead_clusters[b2];
  if (c1 < 0 || c2 < 0) {
    refuse("!one of those beads is already adjacent to a cluster");
    return false;
  }
  if (c1 != 0 && c2 != 0) {
    refuse("!union of clusters not yet implemented");
    return false;
  }
  // The beads are brought together only along a way on which no edge passes through another,
  // so that the knot stays what it was: b2 onto b1, or else (when b1 is in no cluster yet) b1
  // onto b2. The ends of one open component close it along the straight way between them, the
  // edge that closes it for the invariants; the end's last edge sweeps past whatever strand
  // threads that gap, so they are tested as any two beads are.
  int moving = b2, onto = b1;
  if (glue_move_check_hook && !glue_move_check_hook(b2, b1)) {
    if (c1 != 0 || !glue_move_check_hook(b1, b2)) {
      refuse(format_text("!beads %d and %d cannot be brought together without the link passing through itself: "
                         "they are not glued, the link is as it was",
                         b1, b2));
      return false;
    }
    moving = b1;
    onto = b2;
  }
  // With two clusters counted, two free beads get id 3; if one of them is already in cluster 2,
  // the other joins it and the count stays.
  const int id = (c1 == 0 && c2 == 0) ? ++cluster_count : (c1 != 0 ? c1 : c2);
  bead_clusters[b1] = bead_clusters[b2] = static_cast<std::int8_t>(id);
  // Gluing beads 10 and 20 inside their chains as cluster 3 writes 3 at both and -3 at 9, 11, 19
  // and 21.
  mark_cluster_neighbours(b1, -id);
  mark_cluster_neighbours(b2, -id);
  bead_positions[moving] = bead_positions[onto];
  par::dirty = 1;
  return true;
}

// Unlike initialize, this also zeroes the entries, while the array stays allocated.
void drop_clusters() {
  cluster_count = 0;
  std::fill(bead_clusters.begin(), bead_clusters.end(), static_cast<std::int8_t>(0));
}

void glue_auto(const std::string& text) {
  // Stays 0 when the text holds no number; the strict comparison below then accepts no pair.
  float threshold = 0.0f;
  std::sscanf(text.c_str(), "%f", &threshold);
  const float t2 = threshold * threshold;
  // Taken once, before the first glue, so that it holds the link as it was before the whole batch.
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  const int saved_verbose = par::verbose;
  par::verbose = 0;
  int count = 0;
  for (int a = 0; a < component_count; ++a) {
    if (component_table[a].closed) continue;
    // Starting at a lets a component's own ends meet. Then p = 0 pairs a bead with itself, which
    // glue_beads refuses, and once first and last are glued the reverse pair is refused because
    // both already have an id.
    for (int b = a; b < component_count; ++b) {
      if (component_table[b].closed) continue;
      const int ends_a[2] = {component_table[a].first, component_table[a].last};
      const int ends_b[2] = {component_table[b].first, component_table[b].last};
      static const char* const formats[4] = {"glue f%d f%d\n", "glue f%d l%d\n", "glue l%d f%d\n", "glue l%d l%d\n"};
      for (int p = 0; p < 4; ++p) {
        const int x = ends_a[p / 2], y = ends_b[p % 2];
        if (compute_squared_distance(bead_positions[x], bead_positions[y]) < t2 && glue_beads("", x, y, 2)) {
          print_message(format_text(formats[p], a, b));
          ++count;
        }
      }
    }
  }
  print_message(format_text("glue count was %d\n", count));
  par::verbose = saved_verbose;
}

void run_glue_command(const std::string& word1, const std::string& word2, int i1, int i2, int argc) {
  // At least three characters, so a designator such as f0 cannot be taken for this option.
  if (word1.size() >= 3 && match_option(word1, "fixclusters")) {
    if (!clusters_exist()) return;
    // Each member goes to the place of its cluster's first member along a way the gluing
    // allows, one after another; if one cannot, every bead goes back and nothing is fixed.
    const std::vector<Vec3> before(bead_positions.data(), bead_positions.data() + bead_count);
    for (int i = 0; i < bead_count; ++i) {
      if (bead_clusters[i] <= 0) continue;
      for (int j = i + 1; j < bead_count; ++j) {
        if (bead_clusters[j] != bead_clusters[i]) continue;
        // Each check sees the beads moved so far, which is why a failure must restore all
        // positions and not just this pair's.
        if (glue_move_check_hook && !glue_move_check_hook(j, i)) {
          std::copy(before.begin(), before.end(), bead_positions.data());
          refuse(format_text("!beads %d and %d cannot be brought together without the link passing through itself: "
                             "the clusters are not fixed, the link is as it was",
                             i, j));
          return;
        }
        bead_positions[j] = bead_positions[i];
      }
    }
    par::dirty = 1;
    return;
  }
  if (word1 == "auto") {
    if (argc == 2)
      glue_auto(word2);
    else
      print_message("Usage: glue auto THRESHOLD-DISTANCE\n");
    return;
  }
  if (word1 == "list") {
    if (!clusters_exist()) return;
    // One slot more than the highest id, since ids start at 1 and index this directly.
    bool seen[kMaxClusters + 1] = {};
    for (int i = 0; i < bead_count; ++i) {
      const int id = bead_clusters[i];
      if (id <= 0 || seen[id]) continue;
      seen[id] = true;
      const Vec3& p = bead_positions[i];
      print_message(format_text("%f %f %f\n", p.x, p.y, p.z));
    }
    return;
  }
  // Plain numbers arrive already parsed; a designator replaces them, and other words, initialize
  // and show among them, pass through unchanged.
  int b1 = i1, b2 = i2;
  if (!parse_bead_designator(&b1, word1)) return;
  if (!parse_bead_designator(&b2, word2)) return;
  glue_beads(word1, b1, b2, argc);
}

namespace {
constexpr const char* kGlueForms =
    "glue BEAD BEAD (a number, -1 for a random bead, or F, L or M and a component), glue auto DISTANCE, "
    "glue list, glue show, glue initialize or glue fixclusters";

// A bead word of glue: a whole number (a negative one picks a bead at random) or a designator
// F<n>, L<n>, M<n> (which the gluing reads itself).
bool glue_bead_word(const CommandArgs& a, int k) {
  // The command itself is words[0], so argument k is words[k + 1] but kinds[k] and doubles[k].
  const std::string& w = a.words[static_cast<std::size_t>(k) + 1];
  const bool designator = w.size() >= 2 && std::isdigit(static_cast<unsigned char>(w[1])) &&
                          std::strchr("fFlLmM", w[0]) != nullptr;
  // 2.5 fails the floor test and an infinite value the INT_MAX test, so an accepted number fits an
  // int.
  const double v = a.doubles[static_cast<std::size_t>(k)];
  if (designator || (is_number_kind(a.kinds[static_cast<std::size_t>(k)]) && v == std::floor(v) &&
                     std::fabs(v) <= INT_MAX))
    return true;
  complain(format_text("!`%s' is not a bead: %s", w.c_str(), kGlueForms));
  return false;
}
}  // namespace

void glue_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  const bool option = (w.size() >= 3 && match_option(w, "fixclusters")) || w == "list" ||
                      match_option(w, "initialize") || match_option(w, "show");
  if (option) {
    if (!no_more_arguments(a, 1, kGlueForms)) return;
  } else if (w == "auto") {
    // The value is only range-checked here; glue_auto reads it again from the text. With the
    // distance absent, run_glue_command prints the usage.
    double distance = 0.0;
    if (a.argc == 2 && !real_within(a, 1, 0.0, INFINITY, "a distance", &distance)) return;
    if (!no_more_arguments(a, 2, kGlueForms)) return;
  } else if (a.argc >= 1) {
    for (int k = 0; k < a.argc && k < 2; ++k)
      if (!glue_bead_word(a, k)) return;
    if (!no_more_arguments(a, 2, kGlueForms)) return;
  }
  run_glue_command(a.words[1], a.words[2], a.ints[0], a.ints[1], a.argc);
}
