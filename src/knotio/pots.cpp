/*
 * Closes open arcs into rings by sorting their ends into named pots. An arc is copied into the pot
 * of its start and the pot of its end, so a pot with two members is a joint between two arc ends.
 * processPots checks that every pot is such a joint, then walks from pot to pot, adding one arc's
 * points per step to pot_chain, and hands the finished rings to the current knot. Table, chain and
 * target knot are shared globals, so one join must end before another begins, and the pots must be
 * filled before processPots runs. Arcs are matched by name, so names within the table must differ.
 */
#include "knotio/pots.h"

#include "core/complain.h"
#include "core/messages.h"
#include "core/utility_helpers.h"
#include "knotio/knot_saving.h"

std::map<std::string, Pot> pot_table;
Knot pot_target_knot;
std::vector<Vec3> pot_chain;
// Nonzero turns on the tracing; the walk itself does not depend on it. potInit, potAddArc and
// joinInOrder set it.
int pots_active = 0;
// One-shot request set by checkPots: the next processPots that finds a nonempty table of sound
// pots clears it and writes the dump.
int pot_dump_pending = 0;

namespace {
const char* const pot_end_names[2] = {"end", "start"};
const char* const pot_direction_names[2] = {"unchanged", "reversed"};

void trace(const std::string& text) {
  if (pots_active) print_message_string(text);
}

// Ends share a pot when all three coordinates round to the same integers: (0.9, 0.1, 2.8) and
// (1.2, 0, 3.4) both give "1:0:3". Nearness alone is not enough, as x = 1.4 and x = 1.6 fall into
// different pots.
std::string position_key(const Vec3& p) {
  return format_text("%d:%d:%d", round_to_int(p.x), round_to_int(p.y), round_to_int(p.z));
}

// An existing pot is left alone, so the members it already holds survive a second arc naming the
// same key.
void create_pot(const std::string& key) {
  if (pot_table.count(key)) return;
  trace(format_text("creating pot %s\n", key.c_str()));
  Pot& pot = pot_table[key];
  pot.name = key;
}

// members and isStart run in parallel: entry k of one describes entry k of the other. Call
// create_pot for both keys first, since the lookup here would add a missing pot without setting
// its name.
void add_member(const Filament& f) {
  Pot& s = pot_table[f.startKey];
  s.members.push_back(f);
  s.isStart.push_back(1);
  Pot& e = pot_table[f.endKey];
  e.members.push_back(f);
  e.isStart.push_back(0);
}

void print_pot_table() {
  std::string text = format_text("%zu pots:\n", pot_table.size());
  for (const auto& [key, pot] : pot_table) text += format_text("%s|%d   ", pot.name.c_str(), pot.done);
  trace(text + "\n");
}

// The members' edge starts, each member ended by the second vertex of its last edge and a
// blank line, so that every arc of the dump reads back as one component.
void write_pot_dump() {
  std::string text;
  // An arc sits in two pots, so the dump holds it twice.
  for (const auto& [key, pot] : pot_table)
    for (const Filament& f : pot.members) {
      for (const Edge& e : f.edges) text += format_text("%f %f %f\n", e.a.position.x, e.a.position.y, e.a.position.z);
      Vec3 last;
      f.lastPoint(last);
      text += format_text("%f %f %f\n\n", last.x, last.y, last.z);
    }
  write_file_replacing("_tmp.txt", text);
  write_file_replacing("_tmp.sks", "");
}

// Whether two ends that meet in a pot are one point of the joined ring (copies of one end, up
// to rounding): the ring keeps it once.
bool same_end(const Vec3& a, const Vec3& b) { return are_vectors_close(a, b); }

// False when the arc has no edges: a walk never reads a missing edge. An arc that starts where
// the chain ends adds that point once.
bool addFilamentToChain(const Filament& f, int reversed) {
  trace(format_text("adding filament %s %s\n", f.name.c_str(), pot_direction_names[reversed ? 1 : 0]));
  if (f.edges.empty()) {
    complain_with_string("!arc %s has no edges", f.name.c_str());
    return false;
  }
  std::vector<Vec3> points;
  if (!reversed) {
    points.push_back(f.edges.front().a.position);
    for (const Edge& e : f.edges) points.push_back(e.b.position);
  } else {
    // Walking the edges backwards by their second vertex and then adding the first vertex of the
    // first edge turns v0, v1, v2 into v2, v1, v0.
    for (auto e = f.edges.rbegin(); e != f.edges.rend(); ++e) points.push_back(e->b.position);
    points.push_back(f.edges.front().a.position);
  }
  // Ends in one pot agree only after rounding. If they coincide, a three-point arc adds two points
  // to the chain; if they lie apart, both stay and the ring gets a short edge between them.
  const bool shared = !pot_chain.empty() && same_end(pot_chain.back(), points.front());
  pot_chain.insert(pot_chain.end(), points.begin() + (shared ? 1 : 0), points.end());
  return true;
}

// The arc from pot A to pot B. Two arcs that both join A and B (two arcs closing into one
// ring) must not give the same arc twice: the arc the walk arrived by is taken only when no
// other joins the two pots.
bool appendArcBetweenPots(const std::string& a_name, const std::string& b_name, std::string& arrived_by) {
  // Both pots must already be in the table with exactly two members each, as processPots has
  // checked; the loop over k below relies on it.
  const Pot& a = pot_table[a_name];
  const Pot& b = pot_table[b_name];
  if (pots_active) {
    std::string text = "\nbegin\n";
    for (std::size_t k = 0; k < a.members.size(); ++k)
      text += format_text("filament %s isStart %d\n", a.members[k].name.c_str(), a.isStart[k]);
    text += "\nend\n";
    for (std::size_t k = 0; k < b.members.size(); ++k)
      text += format_text("filament %s isStart %d\n", b.members[k].name.c_str(), b.isStart[k]);
    trace(text + "\n");
  }
  auto joins = [&](const Filament& f) {
    for (const Filament& g : b.members)
      if (g.name == f.name) return true;
    return false;
  };
  // With arcs c0 and c1 both joining A and B, the first step takes member 0 of A, say c0, because
  // arrived_by is still empty. On the way back from B, c0 is found first but equals arrived_by, so
  // c1 replaces it if it comes second.
  int chosen = -1;
  for (int k = 0; k < 2; ++k)
    if (joins(a.members[static_cast<std::size_t>(k)]) &&
        (chosen < 0 || a.members[static_cast<std::size_t>(chosen)].name == arrived_by))
      chosen = k;
  if (chosen >= 0) {
    const std::size_t k = static_cast<std::size_t>(chosen);
    arrived_by = a.members[k].name;
    // If the copy in pot A is the arc's end, the walk leaves from that end and the points go in
    // reversed.
    return addFilamentToChain(a.members[k], a.isStart[k] == 0);
  }
  complain(format_text("!no arc joins pots %s and %s", a_name.c_str(), b_name.c_str()));
  return false;
}
}  // namespace

// Mode 0 empties the table and the target knot, mode 2 runs the join, and other modes do nothing
// but return 1.
int resetPots(int mode) {
  if (mode == 0) {
    pot_table.clear();
    pot_target_knot = Knot();
  } else if (mode == 2) {
    return processPots();
  }
  return 1;
}

int potInit() {
  resetPots(0);
  pots_active = 1;
  print_message("potInit\n");
  return 1;
}

int potAdd(const Knot& knot, const std::string& first, const std::string& second) {
  print_message(format_text("potAdd %s %s\n", first.c_str(), second.c_str()));
  return potAddArc(knot, first, second);
}

int potAddArc(const Knot& knot, const std::string& first, const std::string& second) {
  pots_active = 1;
  // Taken by value because the keys are written into the copy. Every filament of the knot gets the
  // same two pots.
  for (Filament f : knot.filaments) {
    f.startKey = first;
    f.endKey = second;
    potAddFilament(f);
  }
  return 1;
}

int potFinish() {
  print_message("potFinish\n");
  return processPots();
}

int checkPots() {
  print_message("\n\n *** Dovozi is checking the pots\n");
  pot_dump_pending = 1;
  return 1;
}

int potAddFilament(const Filament& f) {
  create_pot(f.startKey);
  create_pot(f.endKey);
  add_member(f);
  return 1;
}

// Names the arcs c0, c1 and so on, and writes names and keys into the caller's knot. The pots are
// made empty here; joinByEndpoints adds the members afterwards. An arc with both ends in one pot
// stops it with 0.
int buildPots(Knot& knot) {
  for (std::size_t i = 0; i < knot.filaments.size(); ++i) {
    Filament& f = knot.filaments[i];
    f.name = format_text("c%zu", i);
    Vec3 start, end;
    f.firstPoint(start);
    f.lastPoint(end);
    f.startKey = position_key(start);
    f.endKey = position_key(end);
    if (f.startKey == f.endKey) {
      complain("endpoints in same pot");
      print_message("\n\n *** endpoints in same pot!\n");
      return 0;
    }
    create_pot(f.startKey);
    create_pot(f.endKey);
  }
  print_pot_table();
  return 1;
}

int processPots() {
  for (const auto& [key, pot] : pot_table) {
    // Two ends per pot means the arcs form only closed rings, so the walk cannot branch or run
    // into a loose end. It also makes the fixed indices 0 and 1 below valid.
    if (pot.members.size() != 2 || pot.isStart.size() != 2) {
      std::string text = format_text("bad sizes! %zu %zu  %s\n", pot.members.size(), pot.isStart.size(), pot.name.c_str());
      for (std::size_t k = 0; k < pot.members.size(); ++k) text += format_text("%zu: %s\n", k, pot.members[k].name.c_str());
      print_message_string(text);
      complain("!bad sizes!!");
      return 0;
    }
    if (pots_active) {
      std::string text = format_text("pot %s: ", pot.name.c_str());
      for (std::size_t k = 0; k < 2; ++k)
        text += format_text("%s of %s  `%s'", pot_end_names[pot.isStart[k] ? 1 : 0], pot.members[k].name.c_str(),
                            pot.name.c_str());
      trace(text + "\n");
    }
  }
  if (!pot_table.empty() && pot_dump_pending) {
    pot_dump_pending = 0;
    write_pot_dump();
  }
  // The components are gathered aside: a refused walk leaves the table's pots and the link
  // as they were.
  Knot joined;
  for (int component = 0; !pot_table.empty(); ++component) {
    // Each pass starts at the lowest key left and follows one ring; the pots of finished rings
    // have been erased by then.
    std::string current = pot_table.begin()->first;
    const std::string first_name = current;
    trace(format_text("starting with pot %s\n", first_name.c_str()));
    pot_chain.clear();
    int arc = 1;
    std::string arrived_by;
    for (;;) {
      Pot& p = pot_table[current];
      trace(format_text("\n\nprocessing pot %s %d\n", p.name.c_str(), p.done));
      if (p.done) {
        complain_with_string("!pot %s already done!", p.name.c_str());
        return 0;
      }
      p.done = 1;
      if (pots_active) {
        std::string text = format_text("currentPot is %s %d\n", current.c_str(), 1);
        for (std::size_t k = 0; k < 2; ++k)
          text += format_text("filament %zu (%s) in pots %s and %s\n", k, p.members[k].name.c_str(),
                              p.members[k].startKey.c_str(), p.members[k].endKey.c_str());
        trace(text);
      }
      std::string next;
      bool chosen = false;
      // The current pot is already marked done, so its own key is passed over and the first undone
      // neighbour is taken.
      const std::string* keys[4] = {&p.members[0].startKey, &p.members[0].endKey, &p.members[1].startKey,
                                    &p.members[1].endKey};
      for (int k = 0; k < 4 && !chosen; ++k) {
        auto it = pot_table.find(*keys[k]);
        if (it != pot_table.end() && !it->second.done) {
          next = *keys[k];
          chosen = true;
          trace(format_text(k % 2 == 0 ? "first not done %s\n" : "second not done %s\n", next.c_str()));
        }
      }
      // No undone neighbour is left, so this last step goes back to the starting pot and the loop
      // ends after adding that arc.
      if (!chosen) next = first_name;
      trace(format_text("component %d, arc %d, moving from %s to %s, %d\n", component, arc, current.c_str(), next.c_str(), 0));
      ++arc;
      if (!appendArcBetweenPots(current, next, arrived_by)) return 0;
      if (!chosen) break;
      current = next;
    }
    // The ring closes on its first point: the last arc's end is that point again.
    if (pot_chain.size() > 1 && same_end(pot_chain.back(), pot_chain.front())) pot_chain.pop_back();
    // Counted after shared points are dropped: two arcs of three points that meet exactly give 3 +
    // 2 - 1 = 4. A ring below three points is left out and the walk goes on with the rest.
    if (pot_chain.size() < 3)
      print_message("\n\nnot enough points!!\n\n");
    else
      joined.filaments.emplace_back(pot_chain, 1);
    const std::size_t before = pot_table.size();
    std::string deleted;
    for (auto it = pot_table.begin(); it != pot_table.end();) {
      if (it->second.done) {
        deleted += it->first + "  ";
        it = pot_table.erase(it);
      } else {
        ++it;
      }
    }
    trace(format_text("%zu pots before\ndeleting: %s\n%zu pots after\n", before, deleted.c_str(), pot_table.size()));
    print_pot_table();
  }
  // Rings are added to what the target already holds, so a fresh join needs it reset beforehand,
  // as resetPots(0) and joinByEndpoints do.
  pot_target_knot.filaments.insert(pot_target_knot.filaments.end(), joined.filaments.begin(), joined.filaments.end());
  // Shared ends are counted once, so a ring of four beads is the least.
  if (pot_target_knot.numVertices() >= 4) return Knot::installAsCurrentKnot(pot_target_knot) ? 1 : 0;
  complain("!less than 4 beads");
  print_message("*** less than 4 beads\n");
  return 0;
}

int Knot::joinByEndpoints(Knot& knot) {
  if (pots_active)
    print_message(format_text("\n\n\n\n###############################\n\n%s %d filaments\n", knot.name.c_str(),
                              knot.numFilaments()));
  pot_table.clear();
  // A single arc is refused here without a complaint, after the table has been emptied.
  if (knot.numFilaments() < 2) return 0;
  // A closed component's ends always share a pot: it is named for what it is before binning.
  for (const Filament& f : knot.filaments)
    if (f.closed) {
      complain("!not expecting any closed components!");
      return 0;
    }
  if (!buildPots(knot)) return 0;
  pot_target_knot = Knot();
  for (const Filament& f : knot.filaments) {
    trace(format_text("%s: %s %s\n", f.name.c_str(), f.startKey.c_str(), f.endKey.c_str()));
    add_member(f);
  }
  return processPots();
}

// Joins each arc's end to the next arc's start, however far apart they lie. Three arcs get the
// keys 0 to 1, 1 to 2 and 2 to 0; a single arc gets 0 for both ends and closes on itself. The keys
// go into copies, so the given knot is unchanged.
int Knot::joinInOrder(Knot& knot) {
  pots_active = 1;
  resetPots(0);
  const std::size_t n = knot.filaments.size();
  for (std::size_t i = 0; i < n; ++i) {
    Filament f = knot.filaments[i];
    f.startKey = format_text("%zu", i);
    f.endKey = format_text("%zu", (i + 1) % n);
    potAddFilament(f);
  }
  return processPots();
}
