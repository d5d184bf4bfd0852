/*
 * Finds a fraction p/q in a fixed list of two-bridge knots and gives knots their printed names.
 * build_rational_knot_table has to run before find_rational_knot, because until then the working
 * arrays hold zeros, and the search skips slots whose q is 0. The naming functions need no such
 * step: they read the constant name table through find_name_row, which wants exactly the p and q
 * stored there.
 */
#include "tangle/ravelix/rational_knot_table.h"

#include <algorithm>

#include "core/messages.h"
#include "tangle/ravelix/hopmeter.h"

std::int32_t rational_knot_p[kRationalKnotSlots];
std::int32_t rational_knot_q[kRationalKnotSlots];

void build_rational_knot_table() {
  std::copy(kRationalKnotUniverseP, kRationalKnotUniverseP + kRationalKnotSlots, rational_knot_p);
  std::copy(kRationalKnotUniverseQ, kRationalKnotUniverseQ + kRationalKnotSlots, rational_knot_q);
}

int find_rational_knot(int p, int& q, bool& ok) {
  long long pp = p, qq = q;
  // -5/3 is searched as 5/-3. Since p is passed by value, a caller that goes on with the returned
  // q must make its own p positive.
  if (pp < 0) pp = -pp, qq = -qq;
  ok = true;
  for (int k = 0; k < kRationalKnotSlots; ++k) {
    const long long P = rational_knot_p[k], Q = rational_knot_q[k];
    if (Q == kNonRationalMarker || Q == 0) continue;
    if (P * qq == pp * Q) {
      q = static_cast<int>(qq);
      return k;
    }
    // The same two-bridge knot: q congruent to Q or to its inverse modulo p.
    if (P == pp && pp != 0 && ((qq - Q) % pp == 0 || (qq * Q - 1) % pp == 0)) {
      // For 5/3 against a slot 5/2, 3 * 2 - 1 = 5 is divisible by 5, so q comes back as 2.
      q = static_cast<int>(Q);
      return k;
    }
  }
  set_hopmeter_error(format_text("rational knot %d/%d not found in database", p, q));
  ok = false;
  return 0;
}

namespace {
const RationalKnotName* find_name_row(int p, int q) {
  if (p == 0) return nullptr;
  int bucket = (q % p) % kRationalNameBuckets;
  // The remainder keeps the sign of q: p = 5, q = -3 gives -3, which becomes bucket 44.
  if (bucket < 0) bucket += kRationalNameBuckets;
  // Only the row with p = 0 stops the scan, so a miss runs on through the later buckets to the end
  // of the table.
  for (const RationalKnotName* row = kRationalKnotNames + kRationalNameBucketStarts[bucket]; row->p != 0; ++row)
    if (row->p == p && row->q == q) return row;
  return nullptr;
}
}  // namespace

bool name_rational_knot(std::string& name, std::string* command, int flags, int p, int q) {
  const RationalKnotName* row = find_name_row(p, q);
  if (!row) return false;
  // A byte of 135 is 128 + 7: seven crossings, mirrored.
  const int crossings = row->crossings_mirror & 127;
  const bool mirror = (row->crossings_mirror & 128) != 0;
  if (row->index == 0)
    name = format_text("S(%d,%d)", p, q);
  else
    name = format_text("%d/%d  %d.%d%s", p, q, crossings, row->index, mirror ? "*" : "");
  if (command) {
    if ((flags & 256) && row->index != 0)
      *command = format_text("load %d.%d%s", crossings, row->index, mirror ? ";refl z" : "");
    else
      *command = format_text("tangle (%d/%d)", p, q);
  }
  return true;
}

bool name_rational_knot_bracketed(std::string& name, int p, int q) {
  const RationalKnotName* row = find_name_row(p, q);
  if (!row) return false;
  if (row->index == 0)
    name = format_text("S(%d,%d)", p, q);
  else
    name = format_text("%d/%d (%d.%d%s)", p, q, row->crossings_mirror & 127, row->index,
                       (row->crossings_mirror & 128) ? "*" : "");
  return true;
}
