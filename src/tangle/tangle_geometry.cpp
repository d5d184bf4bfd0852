/*
 * Builds and edits tangles as chains of linked beads and turns them into a link in the knot store.
 * Pieces are joined at the four corner beads in ends, so a routine that turns or extends a tangle
 * also has to update which bead is which corner. Sums and products merge the top tangle into the
 * one below, while templates and the cube link several tangles that stay separate. The copy to the
 * store then follows the links, collects the chains and pops the tangles it used. Sizes and
 * heights come from tangle_working, which has to be filled beforehand.
 */
#include "tangle/tangle_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/bead_splitting.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_memory.h"
#include "physics/geometric_measures.h"
#include "physics/knot_placement.h"
#include "tangle/tangle_holders.h"
#include "tangle/tangle_templates.h"

// The back of the vector is the top of the stack. It owns the tangles and they own their beads, so
// a raw Tangle pointer is valid only until that tangle is popped or merged.
std::vector<std::unique_ptr<Tangle>> tangle_stack;
TangleWorkingValues tangle_working;
std::vector<PlacedTangle> placed_tangles;
double tangle_ball_radius = 0.0;
Vec3 tangle_ball_centre{};
int tangle_template_copy = 0;
int tangle_calc_window_shown = 0;
int tangle_padding = 0;

namespace {
int tangle_serial_counter = 1;

Vec3 v3(double x, double y, double z = 0.0) { return Vec3{x, y, z}; }

TangleBead* add_bead(Tangle* t, double x, double y, double z = 0.0) {
  TangleBead* b = new_tangle_bead(t);
  b->position = v3(x, y, z);
  return b;
}

int stack_index_of(const Tangle* t) {
  for (std::size_t i = 0; i < tangle_stack.size(); ++i)
    if (tangle_stack[i].get() == t) return static_cast<int>(i);
  return -1;
}

// Moves every bead of `from` to the end of `to`'s list.
void give_beads(Tangle* from, Tangle* to) {
  // Only the owning pointers move and the beads keep their addresses, so neighbour links and
  // corner pointers stay valid.
  for (auto& b : from->beads) to->beads.push_back(std::move(b));
  from->beads.clear();
}

TangleBead* copy_tangle_bead(TangleBead* b, Tangle* t) {
  TangleBead* c = new_tangle_bead(t);
  c->position = b->position;
  // Unmarking the source records that it has been copied; the duplication looks for beads that are
  // still marked.
  b->mark = 0;
  c->mark = 0;
  return c;
}
}  // namespace

Tangle* tangle_from_top(int i) {
  if (i < 0 || i >= tangle_stack_size()) return nullptr;
  return tangle_stack[tangle_stack.size() - 1 - static_cast<std::size_t>(i)].get();
}

int tangle_bead_count(const Tangle* t) { return t ? static_cast<int>(t->beads.size()) : 0; }

Tangle* new_tangle() {
  auto t = std::make_unique<Tangle>();
  t->serial = tangle_serial_counter++;
  t->free_ends = 4;
  tangle_stack.push_back(std::move(t));
  return tangle_stack.back().get();
}

TangleBead* new_tangle_bead(Tangle* t) {
  t->beads.push_back(std::make_unique<TangleBead>());
  return t->beads.back().get();
}

// Joins two beads both ways, each in its first empty slot, so a bead with a single link has it in
// slot 0. When either bead already has two links nothing changes on either side, and no message is
// given.
void link_tangle_beads(TangleBead* a, TangleBead* b) {
  if (!a || !b) return;
  int sa = a->neighbour[0] ? (a->neighbour[1] ? -1 : 1) : 0;
  int sb = b->neighbour[0] ? (b->neighbour[1] ? -1 : 1) : 0;
  if (sa < 0 || sb < 0) return;
  a->neighbour[sa] = b;
  b->neighbour[sb] = a;
}

// Returns the link that does not lead back. A null previous starts the walk through slot 0, and
// the far end of an open chain yields null. On a loop of two beads both slots hold the previous
// bead, which is then the right next one.
TangleBead* next_tangle_bead(TangleBead* bead, TangleBead* previous) {
  if (!bead) return nullptr;
  if (bead->neighbour[0] != previous) return bead->neighbour[0];
  return bead->neighbour[1];
}

// Lays out a square of side 3s with four corner beads, each linked to an inner bead at s or 2s;
// the type decides how the inner beads pair up. Types 0 and 3 join them across the top and bottom,
// 2 down the sides, 1 and 4 diagonally. Type 3 also moves them onto the edges, and type 4 leaves
// both diagonals at one height where type 1 puts the NW to SE strand at zlow.
Tangle* new_basic_tangle(int type) {
  const double s = tangle_working.s;
  Tangle* t = new_tangle();
  TangleBead* nw = add_bead(t, 0, 3 * s);
  TangleBead* ne = add_bead(t, 3 * s, 3 * s);
  TangleBead* se = add_bead(t, 3 * s, 0);
  TangleBead* sw = add_bead(t, 0, 0);
  TangleBead* ine = add_bead(t, 2 * s, 2 * s);
  TangleBead* ise = add_bead(t, 2 * s, s);
  TangleBead* isw = add_bead(t, s, s);
  TangleBead* inw = add_bead(t, s, 2 * s);
  t->ends[kNW] = nw;
  t->ends[kNE] = ne;
  t->ends[kSE] = se;
  t->ends[kSW] = sw;
  link_tangle_beads(nw, inw);
  link_tangle_beads(se, ise);
  link_tangle_beads(isw, sw);
  link_tangle_beads(ne, ine);
  switch (type) {
    case 0:
    case 3:
      link_tangle_beads(ine, inw);
      link_tangle_beads(ise, isw);
      if (type == 3) {
        ine->position.y = inw->position.y = 3 * s;
        ise->position.y = isw->position.y = 0;
      }
      break;
    case 1:
    case 4:
      link_tangle_beads(ise, inw);
      link_tangle_beads(ine, isw);
      if (type == 1) ise->position.z = inw->position.z = tangle_working.zlow;
      break;
    case 2:
      link_tangle_beads(ine, ise);
      link_tangle_beads(isw, inw);
      break;
    default:
      break;
  }
  return t;
}

// Adds a crossing on the right: the NE strand runs at zlow to the new SE corner, as in basic type
// 1, so repeated twists turn the same way. The y values are fixed at 0 to 3s, so it has to run
// before the tangle is centred or turned. With s = 1 a basic tangle ending at x = 3 grows to x =
// 6.
void add_horizontal_twist(Tangle* t) {
  const double s = tangle_working.s, zl = tangle_working.zlow;
  const double X = std::max(t->ends[kNE]->position.x, t->ends[kSE]->position.x);
  TangleBead* b1 = add_bead(t, X + 3 * s, 3 * s);
  TangleBead* b2 = add_bead(t, X + 3 * s, 0);
  TangleBead* b3 = add_bead(t, X + 2 * s, 2 * s);
  TangleBead* b4 = add_bead(t, X + 2 * s, s, zl);
  TangleBead* b5 = add_bead(t, X + s, s);
  TangleBead* b6 = add_bead(t, X + s, 2 * s, zl);
  link_tangle_beads(t->ends[kNE], b6);
  link_tangle_beads(b6, b4);
  link_tangle_beads(b4, b2);
  link_tangle_beads(t->ends[kSE], b5);
  link_tangle_beads(b5, b3);
  link_tangle_beads(b3, b1);
  t->ends[kNE] = b1;
  t->ends[kSE] = b2;
  t->box_valid = 0;
}

// Adds a crossing below the tangle. The left strand starts a third of the way from SW to SE, the
// right one s beside it, and they change sides on the way down. For '+' the strand from SW goes to
// zlow, otherwise the one from SE.
void add_vertical_twist(char sign, Tangle* t) {
  const double s = tangle_working.s, zl = tangle_working.zlow;
  const Vec3 sw = t->ends[kSW]->position, se = t->ends[kSE]->position;
  const double xm = 0.667 * sw.x + 0.333 * se.x, ym = std::min(se.y, sw.y);
  TangleBead* b1 = add_bead(t, xm, ym - s);
  TangleBead* b2 = add_bead(t, xm + s, ym - s);
  TangleBead* b3 = add_bead(t, xm, ym - 2 * s);
  TangleBead* b4 = add_bead(t, xm + s, ym - 2 * s);
  TangleBead* b5 = add_bead(t, xm - s, ym - 3 * s);
  TangleBead* b6 = add_bead(t, xm + 2 * s, ym - 3 * s);
  link_tangle_beads(t->ends[kSW], b1);
  link_tangle_beads(t->ends[kSE], b2);
  link_tangle_beads(b1, b4);
  link_tangle_beads(b2, b3);
  link_tangle_beads(b4, b6);
  link_tangle_beads(b3, b5);
  if (sign == '+')
    b1->position.z = b4->position.z = zl;
  else
    b2->position.z = b3->position.z = zl;
  t->ends[kSE] = b6;
  t->ends[kSW] = b5;
  t->box_valid = 0;
}

// Centres the bounding box in x and y and returns the shifted box, so that max.x and max.y are
// half the width and height. z is measured but not moved, which keeps the levels 0 and zlow where
// the crossings need them. A null or empty tangle gives a zero box.
void centre_tangle(Vec3& min, Vec3& max, Tangle* t) {
  if (!t || t->beads.empty()) {
    min = max = Vec3{};
    return;
  }
  min = max = t->beads.front()->position;
  for (const auto& b : t->beads) {
    const Vec3& p = b->position;
    min.x = std::min(min.x, p.x), min.y = std::min(min.y, p.y), min.z = std::min(min.z, p.z);
    max.x = std::max(max.x, p.x), max.y = std::max(max.y, p.y), max.z = std::max(max.z, p.z);
  }
  const double cx = 0.5 * (min.x + max.x), cy = 0.5 * (min.y + max.y);
  for (auto& b : t->beads) {
    b->position.x -= cx;
    b->position.y -= cy;
  }
  min.x -= cx, max.x -= cx, min.y -= cy, max.y -= cy;
}

void reflect_tangle_diagonal(Tangle* t) {
  const double s = tangle_working.s;
  for (auto& b : t->beads) {
    const double x = b->position.x, y = b->position.y;
    b->position.x = -y;
    b->position.y = -x;
  }
  Vec3 min, max;
  centre_tangle(min, max, t);
  std::swap(t->ends[kNE], t->ends[kSW]);
  // After the reflection the two right-hand ends can lie at different x, so both are led out to
  // the same x beyond the box, where the next tangle of a sum is attached.
  TangleBead* a = add_bead(t, max.x + s, t->ends[kNE]->position.y);
  link_tangle_beads(t->ends[kNE], a);
  TangleBead* b = add_bead(t, max.x + s, t->ends[kSE]->position.y);
  link_tangle_beads(t->ends[kSE], b);
  t->ends[kNE] = a;
  t->ends[kSE] = b;
  t->box_valid = 0;
}

void turn_top_tangle(char op) {
  Tangle* t = tangle_from_top(0);
  if (!t) return;
  // The old corners are saved because the assignments below overwrite entries that later ones
  // still need.
  TangleBead* e[4] = {t->ends[0], t->ends[1], t->ends[2], t->ends[3]};
  switch (op) {
    // A quarter turn anticlockwise: a corner at (1, 1) moves to (-1, 1), so the old NE bead
    // becomes NW.
    case '@':
      for (auto& b : t->beads) {
        const double x = b->position.x, y = b->position.y;
        b->position.x = -y;
        b->position.y = x;
      }
      t->ends[kNW] = e[kNE], t->ends[kNE] = e[kSE], t->ends[kSE] = e[kSW], t->ends[kSW] = e[kNW];
      break;
    case 'x':
      for (auto& b : t->beads) b->position.x = -b->position.x;
      t->ends[kNW] = e[kNE], t->ends[kNE] = e[kNW], t->ends[kSE] = e[kSW], t->ends[kSW] = e[kSE];
      break;
    case 'y':
      for (auto& b : t->beads) b->position.y = -b->position.y;
      t->ends[kNW] = e[kSW], t->ends[kNE] = e[kSE], t->ends[kSE] = e[kNE], t->ends[kSW] = e[kNW];
      break;
    case 'r':
      reflect_tangle_diagonal(t);
      break;
    default:
      break;
  }
  t->box_valid = 0;
}

// The result depends on zshift. With zlow = -2, a shift of -2 sends the levels 0 and -2 to 0 and
// 2, while a shift of 0 sends them to -2 and 0.
void reflect_tangle_z(Tangle* t) {
  if (!t) return;
  for (auto& b : t->beads) b->position.z = tangle_working.zlow - b->position.z - tangle_working.zshift;
  t->box_valid = 0;
}

namespace {
// The sum: right is the top tangle, left the one below it; right is freed into left.
void add_tangles(Tangle* right, Tangle* left) {
  const double s = tangle_working.s;
  Vec3 lmin, lmax, rmin, rmax;
  centre_tangle(lmin, lmax, left);
  centre_tangle(rmin, rmax, right);
  // Puts the right box one s beyond the left one. With half-widths 3 and 2 and s = 1 the shift is
  // 3 + 1 + 2 = 6, and the right tangle spans 4 to 8.
  const double dx = lmax.x + s - rmin.x;
  for (auto& b : right->beads) b->position.x += dx;
  link_tangle_beads(left->ends[kNE], right->ends[kNW]);
  link_tangle_beads(left->ends[kSE], right->ends[kSW]);
  left->ends[kNE] = right->ends[kNE];
  left->ends[kSE] = right->ends[kSE];
  // The beads have to change owner before the erase below destroys the right tangle.
  give_beads(right, left);
  const int ri = stack_index_of(right);
  if (ri >= 0) tangle_stack.erase(tangle_stack.begin() + ri);
  left->box_valid = 0;
  if (!tangle_padding) return;
  const double hl = lmax.y - lmin.y, hr = rmax.y - rmin.y;
  Vec3 min, max;
  centre_tangle(min, max, left);
  // Both tangles were centred on y = 0, so h is the larger of their heights, and the shorter one
  // gets two beads that bring its outer ends to full height. Heights 9 and 3 pad the side of the
  // 3.
  const double h = max.y - min.y;
  bool right_pad = false, left_pad = false;
  if (h - hr > 0.1 * s) {
    TangleBead* a = add_bead(left, max.x + s, max.y);
    TangleBead* b = add_bead(left, max.x + s, min.y);
    link_tangle_beads(left->ends[kNE], a);
    link_tangle_beads(left->ends[kSE], b);
    left->ends[kNE] = a;
    left->ends[kSE] = b;
    right_pad = true;
  }
  if (h - hl > 0.1 * s) {
    TangleBead* a = add_bead(left, min.x - s, max.y);
    TangleBead* b = add_bead(left, min.x - s, min.y);
    link_tangle_beads(left->ends[kNW], a);
    link_tangle_beads(left->ends[kSW], b);
    left->ends[kNW] = a;
    left->ends[kSW] = b;
    left_pad = true;
  }
  if (right_pad && left_pad) print_message("padded left and right\n");
}
}  // namespace

void combine_top_tangles(char op) {
  Tangle* top = tangle_from_top(0);
  Tangle* second = tangle_from_top(1);
  if (!top || !second) {
    print_message("Null pointer in tangle binary operation.\n");
    return;
  }
  // The product is a sum whose left operand is first reflected in the diagonal.
  if (op == '*') reflect_tangle_diagonal(second);
  add_tangles(top, second);
}

void close_tangle_numerator(Tangle* t) {
  if (!t) {
    print_message("No tangles on tangle stack.\n");
    return;
  }
  if (t->free_ends != 4) {
    complain_with_int("!Tangle has %d free ends, expecting 4.", t->free_ends);
    return;
  }
  // Marks the tangle as closed, so that a second closure is refused. The arcs NW to NE and SW to
  // SE then pass outside the corners by offset, at height zhigh.
  t->free_ends = 0;
  const double off = tangle_working.offset, zh = tangle_working.zhigh;
  const Vec3 nw = t->ends[kNW]->position, ne = t->ends[kNE]->position;
  const Vec3 se = t->ends[kSE]->position, sw = t->ends[kSW]->position;
  TangleBead* b1 = add_bead(t, nw.x, nw.y + off, zh);
  TangleBead* b2 = add_bead(t, ne.x, ne.y + off, zh);
  TangleBead* b3 = add_bead(t, se.x, se.y - off, zh);
  TangleBead* b4 = add_bead(t, sw.x, sw.y - off, zh);
  link_tangle_beads(t->ends[kNW], b1);
  link_tangle_beads(b1, b2);
  link_tangle_beads(b2, t->ends[kNE]);
  link_tangle_beads(t->ends[kSW], b4);
  link_tangle_beads(b4, b3);
  link_tangle_beads(b3, t->ends[kSE]);
  t->box_valid = 0;
}

namespace {
bool is_end_of(const Tangle* t, const TangleBead* b, int* which) {
  for (int k = 0; k < 4; ++k)
    if (t->ends[k] == b) {
      *which = k;
      return true;
    }
  return false;
}

// Walks the source's chain from cur (reached from prev), copying every bead into the copy and
// linking it after last_new, until a bead for which `arrived` holds: that bead, or null after
// "!Null bead." when the chain breaks or leaves the unvisited beads first.
template <class Arrived>
TangleBead* copy_chain(Tangle* copy, TangleBead* prev, TangleBead* cur, TangleBead*& last_new, Arrived arrived) {
  // Arrival is tested before the mark, because the target bead was copied beforehand and is
  // already unmarked; another unmarked bead would mean copying the same beads again.
  while (!cur || !arrived(cur)) {
    if (!cur || cur->mark == 0) {
      complain("!Null bead.");
      return nullptr;
    }
    TangleBead* nb = copy_tangle_bead(cur, copy);
    link_tangle_beads(last_new, nb);
    last_new = nb;
    TangleBead* next = next_tangle_bead(cur, prev);
    prev = cur;
    cur = next;
  }
  return cur;
}

// Copies the strand from the source's end `from` into the copy; the end it reaches, or -1
// after "!Null bead.".
int copy_strand(Tangle* src, Tangle* copy, int from) {
  TangleBead* last_new = copy->ends[from];
  int reached = -1;
  // An end bead has its link in slot 0, so the walk starts there. Both end beads already exist in
  // the copy, and only those between them are added.
  if (!copy_chain(copy, src->ends[from], src->ends[from]->neighbour[0], last_new,
                  [&](const TangleBead* b) { return is_end_of(src, b, &reached); }))
    return -1;
  link_tangle_beads(last_new, copy->ends[reached]);
  return reached;
}

// Copies the closed loop through start (a bead not yet copied); false after "!Null bead.".
bool copy_loop(Tangle* copy, TangleBead* start) {
  TangleBead* first_new = copy_tangle_bead(start, copy);
  TangleBead* last_new = first_new;
  if (!copy_chain(copy, start, start->neighbour[1], last_new, [&](const TangleBead* b) { return b == start; }))
    return false;
  link_tangle_beads(last_new, first_new);
  return true;
}
}  // namespace

// Copies the top tangle in three stages: the four ends, the two strands between them, then closed
// loops for as long as a marked bead is left. The marks on the source are what the stages share.
void duplicate_top_tangle() {
  Tangle* src = tangle_from_top(0);
  if (!src) {
    complain("!No tangle to duplicate.");
    return;
  }
  for (auto& b : src->beads) b->mark = 1;
  Tangle* copy = new_tangle();
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    if (!src->ends[k]) {
      complain("!Null bead.");
      ok = false;
      break;
    }
    copy->ends[k] = copy_tangle_bead(src->ends[k], copy);
  }
  int first_end = ok ? copy_strand(src, copy, kNW) : -1;
  if (first_end < 0) ok = false;
  if (ok) {
    // NW and the end it reached are used up: after SE or SW the free strand starts at NE, after NE
    // it starts at SE.
    const int second_start = (first_end == kSE || first_end == kSW) ? kNE : kSE;
    if (copy_strand(src, copy, second_start) < 0) ok = false;
  }
  while (ok) {
    TangleBead* start = nullptr;
    for (auto& b : src->beads)
      if (b->mark) {
        start = b.get();
        break;
      }
    if (!start) break;
    ok = copy_loop(copy, start);
  }
  for (auto& b : src->beads) b->mark = 0;
  // A duplication that met a broken chain drops its half-made copy: the stack stays as it was.
  if (!ok) tangle_stack.pop_back();
}

int pop_tangle() {
  if (!tangle_stack.empty()) tangle_stack.pop_back();
  return tangle_stack_size();
}

void clear_tangle_stack() { tangle_stack.clear(); }

// The two directions undo each other: a, b, c from bottom to top becomes c, a, b with '>' and goes
// back with '<'.
void rotate_tangle_stack(char op) {
  if (tangle_stack.size() < 2) return;
  if (op == '<') {
    // The bottom tangle comes to the top.
    auto bottom = std::move(tangle_stack.front());
    tangle_stack.erase(tangle_stack.begin());
    tangle_stack.push_back(std::move(bottom));
  } else {
    auto top = std::move(tangle_stack.back());
    tangle_stack.pop_back();
    tangle_stack.insert(tangle_stack.begin(), std::move(top));
  }
}

void exchange_top_tangles() {
  const std::size_t n = tangle_stack.size();
  if (n >= 2) std::swap(tangle_stack[n - 1], tangle_stack[n - 2]);
}

// Replaces the link in the knot store by the top n tangles and pops them. Capacity and point
// checks come before the first write, and a refusal leaves the tangles on the stack.
bool copy_tangles_to_arena(int n) {
  if (tangle_stack.empty()) {
    complain("!no tangles on tangle stack\n");
    return false;
  }
  if (tangle_stack_size() < n) {
    complain("!too few tangles to perform operation");
    return false;
  }
  long long total = 0;
  for (int i = 0; i < n; ++i) {
    Tangle* t = tangle_from_top(i);
    // The tangles are marked before the first walk, because a chain can run from one into another
    // once a template or the cube has linked them.
    for (auto& b : t->beads) b->mark = 1;
    total += static_cast<long long>(t->beads.size());
  }
  auto clear_marks = [&] {
    for (int i = 0; i < n; ++i)
      for (auto& b : tangle_from_top(i)->beads) b->mark = 0;
  };
  if (total > bead_capacity) {
    clear_marks();
    complain_with_int("!too many beads (%d) in tangle", total);
    return false;
  }
  // The chains are collected first, so that a store that cannot take them stays as it was.
  struct Chain {
    std::vector<Vec3> points;
    std::vector<int> holders;
    int closed = 0;
  };
  std::vector<Chain> chains;
  for (int i = 0; i < n; ++i) {
    for (auto& bp : tangle_from_top(i)->beads) {
      TangleBead* b = bp.get();
      if (!b->mark) continue;
      // The start of its chain: an end bead, or the bead itself on a closed loop.
      TangleBead* start = b;
      if (!b->neighbour[0] && !b->neighbour[1]) {
        complain("!Bead has no neighbours!");
      } else if (b->neighbour[0] && b->neighbour[1]) {
        TangleBead* prev = b;
        TangleBead* cur = b->neighbour[0];
        // Looks for a free end, since an open strand started in its middle would be split into two
        // components. Coming back to b means a closed loop.
        while (cur && cur != b) {
          if (!cur->neighbour[0] || !cur->neighbour[1]) {
            start = cur;
            break;
          }
          TangleBead* next = next_tangle_bead(cur, prev);
          prev = cur;
          cur = next;
        }
      }
      Chain c;
      TangleBead* prev = nullptr;
      TangleBead* cur = start;
      // Clearing marks on the way puts each bead into one chain. The walk ends at null on an open
      // chain and at the unmarked start on a loop, which tells the two apart.
      while (cur && cur->mark) {
        c.points.push_back(cur->position);
        c.holders.push_back(cur->holder);
        cur->mark = 0;
        TangleBead* next = next_tangle_bead(cur, prev);
        prev = cur;
        cur = next;
      }
      c.closed = cur == start && c.points.size() > 1 ? 1 : 0;
      chains.push_back(std::move(c));
    }
  }
  if (static_cast<long long>(chains.size()) + 2 > component_capacity) {
    complain_with_int("!too many components (%d) in tangle", static_cast<long long>(chains.size()));
    return false;
  }
  for (const Chain& c : chains)
    if (!check_storable_points(c.points.data(), c.points.size(), "tangle")) return false;
  // The old link goes into the undo memory before it is replaced.
  make_undo_snapshot();
  // Centres set by the template placement are dropped here and rebuilt from the beads that carry
  // each holder number.
  for (PlacedTangle& p : placed_tangles) p.centre = Vec3{}, p.count = 0;
  component_count = 0;
  bead_count = 0;
  for (const Chain& c : chains) {
    ComponentRecord& r = component_table[static_cast<std::size_t>(component_count)];
    r.first = bead_count;
    for (std::size_t k = 0; k < c.points.size(); ++k) {
      bead_positions[bead_count] = c.points[k];
      bead_velocities[bead_count] = Vec3{};
      bead_forces[bead_count] = Vec3{};
      bead_rmass[bead_count] = 1.0;
      const int h = c.holders[k];
      if (h > 0 && h <= static_cast<int>(placed_tangles.size())) {
        PlacedTangle& p = placed_tangles[static_cast<std::size_t>(h - 1)];
        p.centre = vadd(p.centre, c.points[k]);
        ++p.count;
      }
      ++bead_count;
    }
    r.last = bead_count - 1;
    r.closed = c.closed;
    r.flags = 0;
    ++component_count;
  }
  for (int i = 0; i < n; ++i) tangle_stack.pop_back();
  link_all_components();
  Vec3 max_before, min_before, max_after, min_after;
  knot_bounding_box(max_before, min_before);
  if (!tangle_template_copy) centre_knot_by("");
  knot_bounding_box(max_after, min_after);
  // Sums become means and follow the shift made by centring. A sum of 8 over 4 beads gives 2, and
  // a box minimum going from -3 to -5 moves that to 0.
  for (PlacedTangle& p : placed_tangles)
    if (p.count >= 1) p.centre = vadd(vscale(p.centre, 1.0 / p.count), vsub(min_after, min_before));
  if (par::auto_colour) set_hue_increment_from_components();
  knot_changed();
  clear_tangle_holders();
  if (par::tgas) split_edges("", 0, 0, 1, par::tgvas);
  if (par::tgfuzz > 0) jitter_beads(par::tgfuzz);
  if (tangle_calc_window_shown) {
    print_message(format_text("copied to Arena: %d component%s, %d bead%s\n", component_count,
                              component_count == 1 ? "" : "s", bead_count, bead_count == 1 ? "" : "s"));
  }
  return true;
}

// Joins the top n tangles to a template's strands, the top one in the first holder. The tangles
// keep their size and the template grows by a common factor S. The top tangle ends up owning the
// template's beads, so the n tangles have to be copied together.
bool put_tangles_in_template(TangleTemplate& tpl) {
  const int n = static_cast<int>(tpl.holders.size());
  const double s = tangle_working.s;
  double S = 0.0;
  for (int i = 0; i < n; ++i) {
    Tangle* t = tangle_from_top(i);
    if (!t) {
      complain("!put_tangles_in_template (): null TanglePtr");
      return false;
    }
    Vec3 min, max;
    centre_tangle(min, max, t);
    // The factor that makes the holder large enough for the corner of the box plus a margin. With
    // max at (3, 4), s = 1, close = 0.8 and holder radius 2 it is (0.8 + 5 + 0.2) / 2 = 3. The
    // largest factor serves for the whole template.
    t->placement_scale = (par::close + std::sqrt(max.x * max.x + max.y * max.y) + 0.2 * s) / tpl.holders[i].radius;
    S = std::max(S, t->placement_scale);
  }
  for (int i = 0; i < n; ++i) {
    Tangle* t = tangle_from_top(i);
    const TangleHolder& h = tpl.holders[static_cast<std::size_t>(i)];
    for (auto& b : t->beads) {
      const Vec3 p = b->position;
      // Dividing by S here and multiplying below cancel for the tangle's own coordinates, so only
      // the holder's centre is scaled.
      const Vec3 q = vadd(vscale(vadd(vadd(vscale(h.u, p.x), vscale(h.v, p.y)), vscale(h.w, p.z)), 1.0 / S), h.centre);
      b->position = vscale(q, S);
      b->holder = i + 1;
    }
  }
  Tangle* top = tangle_from_top(0);
  tpl.placed_beads.assign(tpl.positions.size(), nullptr);
  for (std::size_t j = 0; j < tpl.positions.size(); ++j) {
    // Added after the loop above, so that the template's beads are not turned into the holder's
    // frame or given its number.
    TangleBead* b = new_tangle_bead(top);
    b->position = vscale(tpl.positions[j], S);
    tpl.placed_beads[j] = b;
  }
  for (const ComponentRecord& c : tpl.components) {
    for (int j = c.first; j < c.last; ++j) link_tangle_beads(tpl.placed_beads[j], tpl.placed_beads[j + 1]);
    if (c.closed) link_tangle_beads(tpl.placed_beads[c.last], tpl.placed_beads[c.first]);
  }
  for (int i = 0; i < n; ++i) {
    Tangle* t = tangle_from_top(i);
    const TangleHolder& h = tpl.holders[static_cast<std::size_t>(i)];
    // The holder's beads 0 to 3 stand for NE, NW, SW and SE. Each needs an empty slot, since
    // linking to a full bead does nothing.
    link_tangle_beads(t->ends[kNW], tpl.placed_beads[h.bead[1]]);
    link_tangle_beads(t->ends[kNE], tpl.placed_beads[h.bead[0]]);
    link_tangle_beads(t->ends[kSE], tpl.placed_beads[h.bead[3]]);
    link_tangle_beads(t->ends[kSW], tpl.placed_beads[h.bead[2]]);
  }
  if (n > 0) {
    tangle_ball_radius = S * tpl.holders[0].radius;
    tangle_ball_centre = vscale(tpl.holders[0].centre, S);
  }
  placed_tangles.assign(static_cast<std::size_t>(n), PlacedTangle{});
  for (int i = 0; i < n; ++i) {
    const TangleHolder& h = tpl.holders[static_cast<std::size_t>(i)];
    PlacedTangle& p = placed_tangles[static_cast<std::size_t>(i)];
    // Uses the tangle's own factor instead of S, so the radius fits this tangle even when another
    // one needed a larger template.
    p.radius = h.radius * tangle_from_top(i)->placement_scale;
    p.centre = h.centre;
    p.u = h.u, p.v = h.v, p.w = h.w;
  }
  return true;
}

// Puts six tangles on the faces of a cube and links their corners, which leaves no free end. They
// remain six stack entries and have to be copied together.
void place_tangles_on_cube() {
  for (int k = 0; k < 6; ++k)
    if (!tangle_from_top(k)) {
      print_message("This can't happen!!\n");
      return;
    }
  print_message("Centering tangles ... ");
  for (int k = 0; k < 6; ++k) {
    Vec3 min, max;
    centre_tangle(min, max, tangle_from_top(k));
  }
  print_message("Done.\n");
  print_message("Rotating beads ... ");
  // Cosine and sine of 45 degrees. The turn points each corner at a neighbouring face: NE at (1,
  // 1) goes to about (0, 1.414).
  const double c = 0.7071067811865475;
  double r = 0.0;
  for (int k = 0; k < 6; ++k)
    for (auto& b : tangle_from_top(k)->beads) {
      const double x = b->position.x, y = b->position.y;
      b->position.x = x * c - y * c;
      b->position.y = x * c + y * c;
      r = std::max(r, std::sqrt(b->position.x * b->position.x + b->position.y * b->position.y));
    }
  print_message("Done.\n");
  const double d = 1.2 * r;
  print_message("Placing beads ... ");
  const Vec3 axes[6] = {v3(1, 0, 0), v3(-1, 0, 0), v3(0, 1, 0), v3(0, -1, 0), v3(0, 0, 1), v3(0, 0, -1)};
  for (int k = 0; k < 6; ++k)
    for (auto& b : tangle_from_top(k)->beads) {
      const Vec3 p = v3(b->position.x, b->position.y, d + b->position.z);
      // The dot products permute the coordinates and, for odd k, flip their signs. Tangles 0, 2
      // and 4 land on the +z, +y and +x faces, and 1, 3 and 5 on the opposite ones.
      b->position = v3(compute_dot_product(p, axes[k]), compute_dot_product(p, axes[(k + 2) % 6]), compute_dot_product(p, axes[(k + 4) % 6]));
    }
  print_message("Done.\n");
  // Each row joins a corner of one tangle to a corner of its neighbour, and the 24 corners occur
  // once each. The second row joins NE of tangle 0, which points to +y, to SE of tangle 2 on that
  // face.
  static const int links[12][4] = {{0, kNW, 5, kSW}, {0, kNE, 2, kSE}, {0, kSE, 4, kNE}, {0, kSW, 3, kNW},
                                   {1, kNW, 4, kSW}, {1, kNE, 3, kSE}, {1, kSE, 5, kNE}, {1, kSW, 2, kNW},
                                   {2, kNE, 4, kSE}, {2, kSW, 5, kNW}, {3, kNE, 5, kSE}, {3, kSW, 4, kNW}};
  for (const auto& l : links)
    link_tangle_beads(tangle_from_top(l[0])->ends[l[1]], tangle_from_top(l[2])->ends[l[3]]);
}
