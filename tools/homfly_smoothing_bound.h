// A bound on the coefficients of P from a diagram's smoothings, for libhomfly's 64-bit answers.
//
// Kauffman's skein templates resolve a diagram in one walk: from a base point, each crossing is
// decided when the walk first comes to it. Met along its over strand it is kept; met along the
// under strand it is either switched or smoothed (v^-1 P+ - v P- = z P0 gives P+ = v^2 P- +
// v z P0 and P- = v^-2 P+ - v^-1 z P0), and the walk goes on along the diagram so changed; when
// it closes, it starts again on a part not yet walked. Every leaf of that tree is a descending
// diagram, an unlink, and every branch a monomial whose coefficient is 1 in size. Two leaves
// differ in the first crossing where their branches part, one smoothing it and the other not,
// so each leaf has a set S of smoothed crossings of its own. The unlink of k components has
// P = ((v^-1 - v) / z)^(k - 1) = z^(1-k) sum_t C(k-1, t) (-1)^t v^(2t+1-k), whose largest
// coefficient is g(k) = C(k - 1, floor((k - 1) / 2)) in size, and k is the number of curves of
// the diagram with the crossings of S smoothed (switches do not change it). A coefficient of P
// is a sum of one coefficient of each leaf's, so
//   |coefficient| <= B = sum over all S of g(k(S)),
// a loop model on the diagram: at each crossing either the strands go straight on or are
// smoothed as oriented, and each choice of all is weighed by g of its count of curves.
//
// B is computed exactly (in doubles, rounded up at the end) by a sweep over the crossings: the
// crossings taken so far are joined to the rest by frontier edges, as many entering them as
// leaving, and the taken part's curves pair each entering edge with the leaving edge its curve
// comes out at. A state is that pairing and the count of curves closed so far; its weight the
// number of choices that give it. The sweep takes the crossings in an order that keeps the frontier
// short (most edges into the taken part first). It gives up where the bound cannot come out
// below what the caller needs (`enough_log2`): where a sample of the sets S puts it well above,
// and once what the states so far must give (each of their completions at least g of the curves
// closed already) passes it; and past `kSmoothingStates` states or 16 edges entering.
// On the cables and doubles of relaxed ten-crossing knots (40 to 56 crossings after
// simplification) B is 2^42 to 2^59, where the templates' count 3^n is 2^63 to 2^89.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace smoothing {

// The states a step may hold (each a pairing, a count and a double): some tens of MiB.
constexpr std::size_t kSmoothingStates = std::size_t{1} << 19;
// A state is the place among the leaving edges of each entering one, four bits each, beside a
// byte for the curves closed.
constexpr std::size_t kWidestFrontier = 14;
// The bound is at least 2^n: it is not computed from this many crossings on.
constexpr std::size_t kWidestCrossings = 64;

// The diagram as the sweep and the sample walk it: edge (c, k) leaves pass k of component c for
// pass k + 1; each crossing has two slots, one a pass, with the edges into and out of each.
struct Edges {
  struct End {
    int crossing = -1, slot = 0;
  };
  struct Crossing {
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    int passes = 0;
  };
  std::vector<End> tail, head;
  std::vector<Crossing> at;
  int free_curves = 0;
};

// The edges of the diagram given as its components' passes (crossing id, over) and its
// crossings' count; false unless each crossing is passed twice. Components without passes
// count as closed curves of their own.
inline bool edges_of(const std::vector<std::vector<std::pair<int, int>>>& components, std::size_t crossings,
                     Edges& d) {
  d = Edges();
  d.at.resize(crossings);
  for (const auto& comp : components) {
    if (comp.empty()) {
      ++d.free_curves;
      continue;
    }
    const int first = static_cast<int>(d.tail.size());
    const int len = static_cast<int>(comp.size());
    for (int k = 0; k < len; ++k) {
      const int x = comp[static_cast<std::size_t>(k)].first;
      if (x < 0 || static_cast<std::size_t>(x) >= crossings) return false;
      Edges::Crossing& c = d.at[static_cast<std::size_t>(x)];
      if (c.passes >= 2) return false;
      const int slot = c.passes++;
      c.out[slot] = first + k;
      c.in[slot] = first + (k + len - 1) % len;
      d.tail.push_back({x, slot});
    }
    for (int k = 0; k < len; ++k) d.head.push_back(d.tail[static_cast<std::size_t>(first + (k + 1) % len)]);
  }
  for (const Edges::Crossing& c : d.at)
    if (c.passes != 2) return false;
  return true;
}

// The largest coefficient of ((v^-1 - v) / z)^(k - 1) in size: C(k - 1, floor((k - 1) / 2)).
inline double leaf_size(int k) {
  const int m = std::max(k - 1, 0);
  double c = 1;
  for (int i = 1; i <= m / 2; ++i) c = c * static_cast<double>(m - m / 2 + i) / i;
  return c;
}

// log2 of B as a sample of 64 sets S puts it (B is 2^n times the mean of g(k(S))), in
// microseconds: no bound, but where it is well past what is needed the sweep is not worth
// running. The sample is the same on every call.
inline double sampled_log2(const Edges& d) {
  const std::size_t crossings = d.at.size();
  const int edges = static_cast<int>(d.tail.size());
  std::uint64_t random = 0x9e3779b97f4a7c15ULL;
  std::vector<char> smoothed(crossings), seen(static_cast<std::size_t>(edges));
  double mean = 0;
  constexpr int kSamples = 64;
  for (int sample = 0; sample < kSamples; ++sample) {
    for (char& b : smoothed) {
      random ^= random << 13;
      random ^= random >> 7;
      random ^= random << 17;
      b = static_cast<char>(random >> 63);
    }
    std::fill(seen.begin(), seen.end(), 0);
    int curves = d.free_curves;
    for (int first = 0; first < edges; ++first) {
      if (seen[static_cast<std::size_t>(first)]) continue;
      ++curves;
      for (int e = first; !seen[static_cast<std::size_t>(e)];) {
        seen[static_cast<std::size_t>(e)] = 1;
        const Edges::End& h = d.head[static_cast<std::size_t>(e)];
        e = d.at[static_cast<std::size_t>(h.crossing)].out[smoothed[static_cast<std::size_t>(h.crossing)] ? 1 - h.slot : h.slot];
      }
    }
    mean += leaf_size(curves) / kSamples;
  }
  return static_cast<double>(crossings) + std::log2(mean);
}

// log2 of B for the diagram given by its passes; infinity where it is no diagram, where
// the sweep would hold too many states, or where the bound could not be below `enough_log2`
// (judged first from the sample, whose figure goes to `sampled` where it is taken).
inline double bound_log2(const std::vector<std::vector<std::pair<int, int>>>& components, std::size_t crossings,
                         double enough_log2 = std::numeric_limits<double>::infinity(), double* sampled = nullptr) {
  constexpr double kInfinite = std::numeric_limits<double>::infinity();
  if (sampled) *sampled = kInfinite;
  // B is at least 2^n (every S gives 1 at least).
  if (crossings >= kWidestCrossings || static_cast<double>(crossings) >= enough_log2) return kInfinite;
  Edges d;
  if (!edges_of(components, crossings, d)) return kInfinite;
  if (std::isfinite(enough_log2)) {
    const double figure = sampled_log2(d);
    if (sampled) *sampled = figure;
    if (figure > enough_log2 + 1) return kInfinite;
  }
  const auto& tail = d.tail;
  const auto& head = d.head;
  const auto& at = d.at;
  const int free_curves = d.free_curves;
  const int edges = static_cast<int>(tail.size());
  using End = Edges::End;
  using Crossing = Edges::Crossing;

  // The order: each next crossing the one with most edges into those taken, the first chosen
  // from every start for the shortest frontier.
  auto order_from = [&](int start, std::size_t& widest) {
    std::vector<int> order;
    std::vector<char> taken(crossings, 0);
    std::vector<int> into(crossings, 0);
    widest = 0;
    std::size_t frontier = 0;
    for (int next = start; next >= 0;) {
      order.push_back(next);
      taken[static_cast<std::size_t>(next)] = 1;
      const Crossing& c = at[static_cast<std::size_t>(next)];
      for (int e : {c.in[0], c.in[1], c.out[0], c.out[1]}) {
        const int other = (tail[static_cast<std::size_t>(e)].crossing == next ? head : tail)[static_cast<std::size_t>(e)].crossing;
        const bool loop = tail[static_cast<std::size_t>(e)].crossing == head[static_cast<std::size_t>(e)].crossing;
        if (loop) continue;
        if (taken[static_cast<std::size_t>(other)])
          --frontier;
        else {
          ++frontier;
          ++into[static_cast<std::size_t>(other)];
        }
      }
      widest = std::max(widest, frontier);
      next = -1;
      for (std::size_t y = 0; y < crossings; ++y)
        if (!taken[y] && (next < 0 || into[y] > into[static_cast<std::size_t>(next)])) next = static_cast<int>(y);
    }
    return order;
  };
  std::vector<int> order;
  std::size_t narrowest = std::numeric_limits<std::size_t>::max();
  for (std::size_t s = 0; s < crossings; ++s) {
    std::size_t widest = 0;
    std::vector<int> o = order_from(static_cast<int>(s), widest);
    if (widest < narrowest) {
      narrowest = widest;
      order = std::move(o);
    }
  }
  // Half the frontier enters the taken part.
  if (crossings > 0 && narrowest / 2 > kWidestFrontier) return kInfinite;

  // The sweep. Counted, a state carries its closed curves and the sum is B; else a state's
  // weight is the sum of 2^(closed curves) and the sum is Z / 2, with Z = sum over all S of
  // 2^k(S), a coarser bound (g(k) <= 2^(k - 1)) that needs no counts and so far fewer states:
  // it is tried first.
  auto sweep = [&](bool counted) {
    std::vector<char> taken(crossings, 0);
    std::vector<int> entering, leaving;  // the frontier, each in the order of edge numbers
    std::vector<int> place_in(static_cast<std::size_t>(edges), -1);
    // A state: the pairing, four bits an entering edge, and in the top byte the curves closed.
    std::unordered_map<std::uint64_t, double> states{{0, 1.0}}, next_states;
    constexpr int kCountShift = 4 * kWidestFrontier;
    auto closed_of = [](std::uint64_t key) { return static_cast<int>(key >> kCountShift); };
    std::size_t still = crossings;
    for (const int x : order) {
      --still;
      const Crossing& c = at[static_cast<std::size_t>(x)];
      taken[static_cast<std::size_t>(x)] = 1;
      auto is_taken = [&](int crossing) { return taken[static_cast<std::size_t>(crossing)] != 0; };
      // The new frontier.
      std::vector<int> new_entering, new_leaving;
      for (int e = 0; e < edges; ++e) {
        const bool t = is_taken(tail[static_cast<std::size_t>(e)].crossing), h = is_taken(head[static_cast<std::size_t>(e)].crossing);
        if (h && !t) new_entering.push_back(e);
        if (t && !h) new_leaving.push_back(e);
      }
      std::vector<int> new_place_out(static_cast<std::size_t>(edges), -1);
      for (std::size_t k = 0; k < new_leaving.size(); ++k) new_place_out[static_cast<std::size_t>(new_leaving[k])] = static_cast<int>(k);
      next_states.clear();
      for (const auto& [key, weight] : states) {
        for (int smoothed = 0; smoothed < 2; ++smoothed) {
          // Where a curve goes on from an edge whose head is taken: through x by the choice, or
          // through the old part by the state.
          auto onward = [&](int e) {
            const End& h = head[static_cast<std::size_t>(e)];
            if (h.crossing == x) return c.out[smoothed ? 1 - h.slot : h.slot];
            return leaving[key >> (4 * place_in[static_cast<std::size_t>(e)]) & 15];
          };
          std::uint64_t result = 0;
          bool used_out[2] = {false, false};
          auto mark = [&](int e) {
            if (tail[static_cast<std::size_t>(e)].crossing == x) used_out[tail[static_cast<std::size_t>(e)].slot] = true;
          };
          for (std::size_t k = 0; k < new_entering.size(); ++k) {
            int e = onward(new_entering[k]);
            mark(e);
            while (is_taken(head[static_cast<std::size_t>(e)].crossing)) {
              e = onward(e);
              mark(e);
            }
            result |= static_cast<std::uint64_t>(new_place_out[static_cast<std::size_t>(e)]) << (4 * k);
          }
          // The curves through x that no frontier edge reaches are closed.
          int closed = counted ? closed_of(key) : 0;
          for (int slot = 0; slot < 2; ++slot) {
            if (used_out[slot]) continue;
            int e = c.out[slot];
            mark(e);
            for (;;) {
              e = onward(e);
              if (e == c.out[slot]) break;
              mark(e);
            }
            ++closed;
          }
          if (counted)
            next_states[result | static_cast<std::uint64_t>(closed) << kCountShift] += weight;
          else
            next_states[result] += std::ldexp(weight, closed);
        }
      }
      if (next_states.size() > kSmoothingStates) return kInfinite;
      // Each state's completions number 2^still, and each has at least the curves closed, the
      // free ones and one more where curves are open.
      double least = 0;
      const int open = new_entering.empty() ? 0 : 1;
      for (const auto& [k, weight] : next_states)
        least += counted ? weight * leaf_size(closed_of(k) + free_curves + open) : weight;
      const double more = counted ? 0.0 : free_curves + open - 1.0;
      if (std::log2(least) + static_cast<double>(still) + more >= enough_log2) return kInfinite;
      states.swap(next_states);
      entering = std::move(new_entering);
      leaving = std::move(new_leaving);
      std::fill(place_in.begin(), place_in.end(), -1);
      for (std::size_t k = 0; k < entering.size(); ++k) place_in[static_cast<std::size_t>(entering[k])] = static_cast<int>(k);
    }
    double b = 0;
    for (const auto& [key, weight] : states) b += counted ? weight * leaf_size(closed_of(key) + free_curves) : weight;
    // Each sum and product of positive doubles is off by at most a relative 2^-53 a step: a
    // millionth covers them.
    return std::log2(b) + std::log2(1.0 + 1e-6) + (counted ? 0.0 : free_curves - 1.0);
  };
  // Asked whether the bound comes below a figure, the coarse one may say so; the counted one is
  // the answer otherwise.
  if (std::isfinite(enough_log2)) {
    const double coarse = sweep(false);
    if (coarse < enough_log2) return coarse;
  }
  return sweep(true);
}

}  // namespace smoothing
