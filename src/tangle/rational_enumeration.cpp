#include "tangle/rational_enumeration.h"

#include <numeric>

namespace {
std::vector<RationalPair> result;
std::string error_text;

struct Walk {
  long long produced = 0, limit = 0, to_skip = 0;
  bool done() const { return produced >= limit; }
};

// Offers the four tangles of one composition (parts read from the last back to the first).
void offer_composition(const std::vector<int>& parts, Walk& w) {
  if (w.to_skip >= 4) {
    w.to_skip -= 4;
    return;
  }
  long long p = parts[0], prev = 1;
  for (std::size_t k = 1; k < parts.size(); ++k) {
    const long long next = parts[k] * p + prev;
    prev = p;
    p = next;
  }
  long long q = prev;
  const long long g = std::gcd(p, q);
  if (g > 1) p /= g, q /= g;
  if (q == 0) p = 1;
  const RationalPair four[4] = {{static_cast<std::int32_t>(p), static_cast<std::int32_t>(q)},
                                {static_cast<std::int32_t>(-p), static_cast<std::int32_t>(q)},
                                {static_cast<std::int32_t>(q), static_cast<std::int32_t>(p)},
                                {static_cast<std::int32_t>(-q), static_cast<std::int32_t>(p)}};
  for (const RationalPair& t : four) {
    if (w.to_skip >= 1) {
      --w.to_skip;
    } else if (!w.done()) {
      result.push_back(t);
      ++w.produced;
    }
  }
}

// The compositions of c in the enumeration's order ([c] first, then the part k = c-1 .. 1
// followed by each composition of c - k), those beginning with 1 left out at the top level.
bool walk_compositions(std::vector<int>& prefix, int rest, bool top, Walk& w) {
  prefix.push_back(rest);
  if (!(top && rest == 1)) offer_composition(prefix, w);
  prefix.pop_back();
  if (w.done()) return true;
  for (int k = rest - 1; k >= 1; --k) {
    if (top && k == 1) break;
    prefix.push_back(k);
    const bool stop = walk_compositions(prefix, rest - k, false, w);
    prefix.pop_back();
    if (stop) return true;
  }
  return false;
}
}  // namespace

std::vector<RationalPair> enumerate_rational_tangles(int count, int skip, int& ok) {
  result.clear();
  ok = 1;
  if (skip < 0 || count < 1 || count > 102) {
    error_text = "invalid arguments";
    ok = 0;
    return {};
  }
  Walk w{0, count, skip};
  for (int c = 0; !w.done(); ++c) {
    // 2^c tangles of c crossings (2 for c < 2); c stays far below 63 for any int skip.
    const long long size = c < 2 ? 2 : (1LL << c);
    if (w.to_skip >= size) {
      w.to_skip -= size;
      continue;
    }
    if (c < 2) {
      const RationalPair two[2] = {c == 0 ? RationalPair{0, 1} : RationalPair{1, 1},
                                   c == 0 ? RationalPair{1, 0} : RationalPair{-1, 1}};
      for (const RationalPair& t : two) {
        if (w.to_skip >= 1)
          --w.to_skip;
        else if (!w.done())
          result.push_back(t), ++w.produced;
      }
      continue;
    }
    std::vector<int> prefix;
    walk_compositions(prefix, c, true, w);
  }
  return result;
}

std::string rational_enumeration_error() { return error_text; }
