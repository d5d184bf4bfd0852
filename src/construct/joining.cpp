/*
 * Edits the global component table in three ways: dropping whole components, joining open ends and
 * passing work to the pots. Joining first flags the ends that lie near another end, then turns
 * words or numbers into two bead numbers, and join_open_ends rearranges the components until those
 * beads are neighbours in the store and one record can cover both. Reaping marks filaments on a
 * Knot copy and installs that copy once the removal has succeeded. Bead numbers change with each
 * merge, swap or reversal, so flags and numbers found earlier must not be reused afterwards.
 */
#include "construct/joining.h"

#include <cctype>
#include <climits>

#include <algorithm>
#include <cmath>

#include "command/line_executor.h"
#include "construct/bead_order.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_objects.h"
#include "knotio/pots.h"

void recolour_link_components() {
  set_hue_increment_from_components();
  // The hook may be unset, so it is tested before the call.
  if (!par::auto_colour && recolour_components_hook) recolour_components_hook();
}

void reap_components(const std::string& word, int v1, int v2, int kind1, int argc) {
  if (component_count == 0) {
    print_message("nothing to reap\n");
    return;
  }
  make_undo_snapshot();
  if (argc == 1 && word == "all") {
    execute_command_line("delete all");
    return;
  }
  // The selection runs on a copy in which each filament starts with mark 0 and the chosen branch
  // sets 1 on those to go. The store changes only at installAsCurrentKnot, so the incorrect-usage
  // return leaves the beads alone.
  Knot k;
  Knot::copyFromCurrentKnot(k);
  k.numberVertices();
  k.markFilaments(0);
  auto mark_if = [&k](auto test) {
    for (Filament& f : k.filaments)
      if (test(f)) f.mark = 1;
  };
  if (argc == 1 && word == "open") {
    mark_if([](const Filament& f) { return !f.closed; });
  } else if (argc == 1 && word == "closed") {
    mark_if([](const Filament& f) { return f.closed != 0; });
  } else if (argc == 2 && (word == "large" || word == "long")) {
    // The size tests are strict: with N = 10, large removes 11 beads and up, small removes 9 and
    // down, and a component of exactly 10 survives both.
    mark_if([v2](const Filament& f) { return f.numVertices() > v2; });
  } else if (argc == 2 && (word == "small" || word == "short")) {
    mark_if([v2](const Filament& f) { return f.numVertices() < v2; });
  } else if (argc == 1 && kind1 == kWordInteger) {
    // A bare number acts as small does, but its value arrives in v1 because it is the first
    // argument.
    mark_if([v1](const Filament& f) { return f.numVertices() < v1; });
  } else {
    complain("!incorrect usage");
    return;
  }
  // A zero result from either call ends the reap before the colours and the dirty flag are
  // touched.
  if (!k.removeMarkedFilaments(1)) return;
  if (!Knot::installAsCurrentKnot(k)) return;
  recolour_link_components();
  par::dirty = 1;
}

// Gathers the ends of the open components and compares them pairwise, so the cost grows with the
// square of the number of ends and not of beads. Closed components contribute nothing and their
// beads keep 0.
std::vector<char> compute_joinable_ends() {
  std::vector<char> flags(static_cast<std::size_t>(bead_count), 0);
  std::vector<int> ends;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.closed) continue;
    ends.push_back(r.first);
    // A one-bead open component has the same bead at both ends and is listed once.
    if (r.last != r.first) ends.push_back(r.last);
  }
  // Squared distances are compared to avoid a root: a jthresh of 1.5 becomes 2.25, and a pair at
  // exactly the threshold does not count.
  const double t2 = par::jthresh * par::jthresh;
  for (int e : ends)
    for (int f : ends) {
      // Only the bead itself is skipped. The other end of the same component does count, which is
      // how a component can be picked for closing on itself.
      if (e == f) continue;
      const Vec3 &p = bead_positions[e], &q = bead_positions[f];
      const double d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
      if (d < t2) {
        flags[static_cast<std::size_t>(e)] = 1;
        break;
      }
    }
  return flags;
}

// Aims for one simple layout: the two components adjacent in the table, the first ending at one
// chosen bead and the second starting at the other. A pass that has to swap or reverse recomputes
// a and b for the new numbering and starts over, so the range, end and openness checks run again
// on the new numbers.
bool join_open_ends(int a, int b) {
  // Each pass either closes, merges, reverses one or two components, or swaps one into place;
  // a handful of passes always suffices.
  for (int pass = 0; pass < 8; ++pass) {
    // The pair is sorted, so callers may pass the ends in either order, and the lower bead is
    // taken to lie in the earlier component.
    int lo = std::min(a, b), hi = std::max(a, b);
    if (lo == hi || lo < 0 || hi >= bead_count) {
      complain_with_two("!one or more bad values for bead numbers (%d and %d)", lo, hi);
      return false;
    }
    const int ca = component_of_bead(lo), cb = component_of_bead(hi);
    ComponentRecord &ra = component_table[static_cast<std::size_t>(ca)], &rb = component_table[static_cast<std::size_t>(cb)];
    if ((lo != ra.first && lo != ra.last) || (hi != rb.first && hi != rb.last)) {
      complain("!inappropriate selection of beads");
      return false;
    }
    if (ra.closed || rb.closed) {
      complain("!can only join open components");
      return false;
    }
    // Both beads end the same open component, so closing it needs only the flag and new links; no
    // bead moves.
    if (ca == cb) {
      ra.closed = 1;
      link_component(ca);
      par::dirty = 1;
      return true;
    }
    if (cb != ca + 1) {
      // These are read before the swap because it renumbers beads and rewrites the records behind
      // ra and rb. With components 0-4, 5-9 and 10-14, joining 4 to 14 swaps components 1 and 2;
      // last_a is 4 and size_b is 4, so bead 14 becomes 4 + 1 + 4 = 9.
      const int last_a = ra.last, size_b = rb.last - rb.first;
      const bool was_first = hi == rb.first;
      if (par::Debug) print_message(format_text("case 3, swapping %d and %d\n", ca + 1, cb));
      execute_command_line(format_text("swap %d %d", ca + 1, cb));
      a = lo;
      b = was_first ? last_a + 1 : last_a + 1 + size_b;
      continue;
    }
    if (par::Debug) print_message(format_text("%d:%d %d:%d\n", ra.first, ra.last, rb.first, rb.last));
    // A one-bead component has first equal to last and so passes on its side without a reversal.
    if (lo == ra.last && hi == rb.first) {
      if (par::Debug) print_message("base\n");
      // The beads already lie in joined order, so records 0-4 and 5-9 merge by widening the first
      // to 0-9. The later records then move down one place over the absorbed one, and the links
      // are rebuilt after the count drops.
      ra.last = rb.last;
      for (int c = cb; c + 1 < component_count; ++c) {
        ComponentRecord& to = component_table[static_cast<std::size_t>(c)];
        const ComponentRecord& from = component_table[static_cast<std::size_t>(c + 1)];
        to.first = from.first;
        to.last = from.last;
        to.closed = from.closed;
      }
      --component_count;
      link_all_components();
      par::dirty = 1;
      return true;
    }
    // The chosen bead is the last of the second component; reversing that component brings it to
    // the front, so b becomes rb.first.
    if (lo == ra.last) {
      if (par::Debug) print_message(format_text("reverse b %d\n", cb));
      reverse_component_beads(cb);
      a = lo;
      b = rb.first;
    } else if (hi == rb.first) {
      if (par::Debug) print_message(format_text("reverse a %d\n", ca));
      reverse_component_beads(ca);
      a = ra.last;
      b = hi;
    } else {
      if (par::Debug) print_message("reverse both\n");
      reverse_component_beads(ca);
      reverse_component_beads(cb);
      a = ra.last;
      b = rb.first;
    }
  }
  complain("!joining did not finish");
  return false;
}

namespace {
// Searches in table order and tries a component's first bead before its last; -1 means that no
// open end is flagged.
int first_flagged(const std::vector<char>& flags) {
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.closed) continue;
    if (flags[static_cast<std::size_t>(r.first)]) return r.first;
    if (flags[static_cast<std::size_t>(r.last)]) return r.last;
  }
  return -1;
}

// The mirror of first_flagged: components from the back, and the last bead before the first.
int last_flagged(const std::vector<char>& flags) {
  for (int c = component_count - 1; c >= 0; --c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.closed) continue;
    if (flags[static_cast<std::size_t>(r.last)]) return r.last;
    if (flags[static_cast<std::size_t>(r.first)]) return r.first;
  }
  return -1;
}

// Finds the flagged end nearest to a bead, which may be the other end of the same component.
// Nearness is mutual, so if `to` is itself flagged its near neighbour is flagged too and the
// result lies within jthresh; for an unflagged bead the result can be farther away. On a tie the
// end met first wins.
int closest_flagged(const std::vector<char>& flags, int to) {
  // A failed search can be passed straight in: -1 comes back as -1.
  if (to < 0 || to >= bead_count) return -1;
  int best = -1;
  double best_d = 1e300;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.closed) continue;
    for (int e : {r.first, r.last}) {
      if (e == to || !flags[static_cast<std::size_t>(e)]) continue;
      const Vec3 &p = bead_positions[e], &q = bead_positions[to];
      const double d = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z);
      if (d < best_d) {
        best_d = d;
        best = e;
      }
    }
  }
  return best;
}

int count_open_ends() {
  int n = 0;
  for (int c = 0; c < component_count; ++c) n += component_table[static_cast<std::size_t>(c)].closed ? 0 : 2;
  return n;
}

// Resolves a word that names an end by rule ("first", "last"); -2 when it is a designator
// or "closest", -1 when the rule finds no flagged end.
int end_by_rule(const std::string& w, const std::vector<char>& flags) {
  if (w == "first") return first_flagged(flags);
  if (w == "last") return last_flagged(flags);
  return -2;
}

// True tells join_command to recolour. The whole-link words also return true when there was
// nothing to join.
bool join_worker(const std::string& wa, const std::string& wb, int ia, int ib, int argc) {
  std::vector<char> flags = compute_joinable_ends();
  make_undo_snapshot();
  if (par::verbose >= 5) print_message(format_text(">%s<  >%s<   %d  %d\n", wa.c_str(), wb.c_str(), ia, ib));
  (void)argc;
  if (wa == "all" || wa == "fcall" || wa == "lcall" || wa == "clall" || wa == "cfall") {
    // Every join closes or merges, so the open ends bound the passes.
    for (int bound = count_open_ends(); bound > 0; --bound) {
      // The previous join may have renumbered beads and used up ends, so the flags are computed
      // afresh on each round.
      flags = compute_joinable_ends();
      int x = -1, y = -1;
      if (wa == "all" || wa == "fcall") {
        x = first_flagged(flags);
        y = closest_flagged(flags, x);
      } else if (wa == "lcall") {
        x = last_flagged(flags);
        y = closest_flagged(flags, x);
      } else {
        // These two words look for the anchor end first and pass it second. As join_open_ends
        // sorts its pair, clall joins the same ends as lcall, and cfall the same as fcall.
        y = wa == "clall" ? last_flagged(flags) : first_flagged(flags);
        x = closest_flagged(flags, y);
      }
      // The normal way out: no end has a partner within the threshold any more.
      if (x < 0 || y < 0) break;
      if (!join_open_ends(x, y)) return false;
    }
    return true;
  }
  if (wa == "grid" || wa == "test") {
    Knot k;
    Knot::copyFromCurrentKnot(k);
    k.numberVertices();
    // The pots install the joined link themselves and answer 1 when they did.
    const int r = wa == "grid" ? Knot::joinByEndpoints(k) : Knot::joinInOrder(k);
    if (r) par::dirty = 1;
    return r != 0;
  }
  int a = end_by_rule(wa, flags), b = end_by_rule(wb, flags);
  if (a == -1 || b == -1) return false;
  // The comma expression loads the word's integer reading into a before parse_bead_designator gets
  // its address. The word closest is skipped here because it depends on the other bead.
  if (a == -2 && wa != "closest" && !(a = ia, parse_bead_designator(&a, wa))) return false;
  if (b == -2 && wb != "closest" && !(b = ib, parse_bead_designator(&b, wb))) return false;
  // Closest needs the other bead as its reference, so two of them select nothing.
  if (wa == "closest" && wb == "closest") return false;
  if (wa == "closest") a = closest_flagged(flags, b);
  if (wb == "closest") b = closest_flagged(flags, a);
  if (a < 0 && (wa == "closest" || wb == "closest")) return false;
  if (b < 0 && (wa == "closest" || wb == "closest")) return false;
  return join_open_ends(a, b);
}

// A bead of join: a whole number, first, last or closest, or F, L or M with a component number
// (F0, L2): another word used to read as bead 0.
bool join_bead_word(const CommandArgs& a, int index) {
  // words[0] is the command itself while kinds starts at the first argument, hence the offset of
  // one.
  const std::string& w = a.words[static_cast<std::size_t>(index) + 1];
  int whole = 0;
  if (is_number_kind(a.kinds[static_cast<std::size_t>(index)]))
    return integer_argument(a, index, INT_MIN, INT_MAX, "a bead", &whole);
  if (w == "first" || w == "last" || w == "closest") return true;
  const char letter = w.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(w[0])));
  // F0 and l12 pass; a lone F or F1x does not. Whether the component exists is not tested here.
  if ((letter == 'f' || letter == 'l' || letter == 'm') && w.size() >= 2 &&
      w.find_first_not_of("0123456789", 1) == std::string::npos)
    return true;
  complain(format_text("!`%s' is not a bead: a number, first, last, closest, or F, L or M and a component (F0)",
                       w.c_str()));
  return false;
}

void join_command(CommandArgs& a) {
  constexpr const char* kForms = "join A B | first|last|closest ... | all | fcall | lcall | clall | cfall | grid | test";
  const std::string& w = a.words[1];
  const bool whole_link = w == "all" || w == "fcall" || w == "lcall" || w == "clall" || w == "cfall" || w == "grid" ||
                          w == "test";
  if (a.argc < 1 || (a.argc < 2 && !whole_link)) {
    complain("!usage: join A B | first|last|closest ... | all | grid | test");
    return;
  }
  if (!no_more_arguments(a, whole_link ? 1 : 2, kForms) || (!whole_link && (!join_bead_word(a, 0) || !join_bead_word(a, 1))))
    return;
  if (join_worker(a.words[1], a.words[2], a.ints[0], a.ints[1], a.argc)) recolour_link_components();
}

// A size is a whole number of 0 or more: a word used to read as 0 (`reap large abc' removed every
// component) and a negative size reaped nothing without a word.
void reap_command(CommandArgs& a) {
  int size = 0;
  const std::string& w = a.words[1];
  const bool sized = a.argc == 2 && (w == "large" || w == "long" || w == "small" || w == "short");
  if (!no_more_arguments(a, 2, "reap all|open|closed, reap large|long|small|short N, reap N")) return;
  if (sized && !integer_argument(a, 1, 0, INT_MAX, "a number of beads", &size)) return;
  // The value in size serves only the range check; reap_components takes its numbers from a.ints.
  if (a.argc == 1 && a.kinds[0] == kWordInteger && !integer_argument(a, 0, 0, INT_MAX, "a number of beads", &size))
    return;
  reap_components(a.words[1], a.ints[0], a.ints[1], a.kinds[0], a.argc);
}

// The pots' words are known before anything is collected: another word used to do nothing
// without a word.
bool pot_words_valid(const CommandArgs& a) {
  constexpr const char* kForms = "pot init|copy|finish, pot add A B";
  const std::string& w = a.words[1];
  if (w == "add") return no_more_arguments(a, 3, kForms);
  if (w == "init" || w == "copy" || w == "finish") return no_more_arguments(a, 1, kForms);
  return unknown_option(a, 0, kForms);
}

void pot_command(CommandArgs& a) {
  if (!pot_words_valid(a)) return;
  const std::string& w = a.words[1];
  if (w == "init") {
    potInit();
  } else if (w == "add") {
    // Only add reads the current link, so only this branch makes a numbered copy.
    Knot k;
    Knot::copyFromCurrentKnot(k);
    k.numberVertices();
    potAdd(k, a.words[2], a.words[3]);
  } else if (w == "copy") {
    checkPots();
  } else if (w == "finish") {
    potFinish();
  }
}
}  // namespace

void register_joining_commands() {
  register_command("reap", reap_command);
  register_command("join", join_command);
  register_command("pot", pot_command);
}
