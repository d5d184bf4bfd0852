// homfly: the HOMFLY-PT program of the legacy route. Called as "homfly -stdin -quiet -sk", it
// reads the crossing data file on standard input:
//   the number of components; per component the number of its passes, then per pass the
//   crossing's id and 1 (over) or -1 (under); then per crossing its id and sign.
// It answers "The polynomial is:" and one line with P(v, z) in the knot table's convention:
// P(unknot) = 1 and v^-1 P(L+) - v P(L-) = z P(L0), grouped by powers of z, e.g.
// "(2*v^2-v^4)+v^2*z^2" for the positive trefoil.
//
// With "-serve" it stays running and answers one diagram after another (see serve below), so
// that a session starts it once.
//
// Every coefficient is exact. A diagram is first taken apart into its pieces (components
// joined by crossings): a split link's P is the product of its pieces' times (v^-1 - v) / z
// for each piece beyond the first. A piece of more than a few crossings (a small one goes as it
// is, see kUnreducedCrossings) is simplified by Regina's greedy simplification (Reidemeister
// moves, from a few random seeds: lattice views and relaxed polygons lose most of their
// crossings that way, and come out as small as the knot allows), then computed by one of three
// engines:
// - for a closed braid (its Seifert circles nested, read from the crossing data whatever the
//   beads, see homfly_braid.h): the Hecke algebra, exactly, modulo primes, where its size
//   allows, or libhomfly on the braid where the braid's own bound proves its answer;
// - Regina's treewidth algorithm (exact integers), whose cost grows with the width of a tree
//   decomposition of the diagram rather than with its crossings: long twisted chains like the
//   (2, n) torus knots are cheap, diagrams of high width (a torus knot of many strands) are not;
// - libhomfly (Jenkins' algorithm), fast on those wide diagrams but with 64-bit coefficients.
//   Its arithmetic on coefficients is addition, subtraction and multiplication (its one
//   division sizes a hash table), so even where a sum wraps, what it returns is the true
//   polynomial modulo 2^64; that is the polynomial itself when every true coefficient is known
//   to lie below 2^63. It is used only where a bound proves that (see diagram_bound_log2 and
//   braid::coefficient_bound_log2).
// A diagram that no engine may take is refused, saying why (its width, its braid's bound); a
// request that runs past the time limit is stopped and refused, saying so. The simplification
// and Regina's engine live in a module of their own (homfly_exact/exact_engine.h), loaded the
// first time a diagram needs them.
//
// libhomfly answers in its own variables L and M with l P(L+) + l^-1 P(L-) + m P(L0) = 0;
// l = i/v and m = -iz bring that to ours. Regina answers in (a, z) with a P(L+) - a^-1 P(L-) =
// z P(L0), so a = 1/v. Neither is handed a component without crossings: each such component is
// split off first, and a split unknotted component multiplies P by (v^-1 - v) / z.
#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <gmpxx.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <charconv>
#include <csignal>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "homfly_braid.h"
#include "homfly_exact/exact_engine.h"
#include "homfly_smoothing_bound.h"
#include "homfly_torus.h"

extern "C" {
#include <homfly.h>
}

namespace {

// The blanks that separate numbers, as the C library's scanf and our stream reading take them.
bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// (power of z, power of v) -> coefficient.
using VZ = std::map<std::pair<int, int>, mpz_class>;

int fail(const char* why) {
  std::fprintf(stderr, "homfly: %s\n", why);
  return 1;
}

VZ multiply(const VZ& a, const VZ& b) {
  VZ r;
  for (const auto& [ka, ca] : a)
    for (const auto& [kb, cb] : b) r[{ka.first + kb.first, ka.second + kb.second}] += ca * cb;
  std::erase_if(r, [](const auto& e) { return e.second == 0; });
  return r;
}

// P of the split unlink of `count` + 1 components: ((v^-1 - v) / z)^count.
VZ split_unknots(long long count) {
  const VZ delta{{{-1, -1}, 1}, {{-1, 1}, -1}};
  VZ result{{{0, 0}, 1}};
  for (long long k = 0; k < count; ++k) result = multiply(result, delta);
  return result;
}

void append_number(std::string& out, long long x) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, x).ptr);
}

// The magnitude of a coefficient as text, whether it is one, and its sign: for the exact
// coefficients and for libhomfly's 64-bit ones (which its bound keeps below 2^63).
void append_magnitude(std::string& out, const mpz_class& c) { out += mpz_class(abs(c)).get_str(); }
void append_magnitude(std::string& out, long long c) {
  char digits[24];
  const unsigned long long m = c < 0 ? 0ULL - static_cast<unsigned long long>(c) : static_cast<unsigned long long>(c);
  out.append(digits, std::to_chars(digits, digits + sizeof digits, m).ptr);
}
bool is_unit(const mpz_class& c) { return abs(c) == 1; }
bool is_unit(long long c) { return c == 1 || c == -1; }

void append_power(std::string& out, char var, int e) {
  out += var;
  if (e < 0) {
    out += "^(";
    append_number(out, e);
    out += ')';
  } else if (e != 1) {
    out += '^';
    append_number(out, e);
  }
}

// One monomial c v^e without its sign (the caller writes it); "1" for c = 1, e = 0.
template <class C>
void append_monomial(std::string& out, const C& c, int e) {
  if (e != 0 && is_unit(c)) return append_power(out, 'v', e);
  append_magnitude(out, c);
  if (e == 0) return;
  out += '*';
  append_power(out, 'v', e);
}

// The answer line of a polynomial given as ((power of z, power of v), coefficient) in that
// order, without zero coefficients: grouped by powers of z, each group in ascending v.
template <class Terms>
std::string polynomial_text(const Terms& p) {
  if (p.empty()) return "0";
  std::string out;
  for (auto group = p.begin(); group != p.end();) {
    const int z = group->first.first;
    auto end = group;
    while (end != p.end() && end->first.first == z) ++end;
    const bool first = out.empty();
    if (std::next(group) == end) {
      const auto& [k, c] = *group;
      const bool bare = z != 0 && k.second == 0 && is_unit(c);
      if (c < 0)
        out += '-';
      else if (!first)
        out += '+';
      if (!bare) append_monomial(out, c, k.second);
      if (z != 0) {
        if (!bare) out += '*';
        append_power(out, 'z', z);
      }
    } else {
      if (!first) out += '+';
      out += '(';
      for (auto t = group; t != end; ++t) {
        if (t->second < 0)
          out += '-';
        else if (t != group)
          out += '+';
        append_monomial(out, t->second, t->first.second);
      }
      out += ')';
      if (z != 0) {
        out += '*';
        append_power(out, 'z', z);
      }
    }
    group = end;
  }
  return out;
}

// A diagram as the engines take it: per component its passes (crossing 0..n-1, 1 over or -1
// under), and per crossing its sign.
struct Diagram {
  std::vector<std::vector<std::pair<int, int>>> components;
  std::vector<int> signs;

  std::size_t crossing_free() const {
    std::size_t n = 0;
    for (const auto& c : components) n += c.empty();
    return n;
  }
  // Whether most crossings are negative.
  bool mostly_negative() const {
    long balance = 0;
    for (int s : signs) balance += s;
    return balance < 0;
  }
  // The crossing data text of the components that have crossings; with `mirror` that of the
  // mirror image (every crossing the other way over, its sign turned).
  std::string text_of_crossed(bool mirror = false) const {
    std::string text;
    text.reserve(16 * signs.size() + 8 * components.size() + 8);
    append_number(text, static_cast<long long>(components.size() - crossing_free()));
    for (const auto& comp : components) {
      if (comp.empty()) continue;
      text += '\n';
      append_number(text, static_cast<long long>(comp.size()));
      for (const auto& [id, over] : comp) {
        text += ' ';
        append_number(text, id);
        text += (over > 0) != mirror ? " 1" : " -1";
      }
    }
    text += '\n';
    for (std::size_t k = 0; k < signs.size(); ++k) {
      append_number(text, static_cast<long long>(k));
      text += (signs[k] > 0) != mirror ? " 1\n" : " -1\n";
    }
    return text;
  }
};

// The pieces of a diagram: its components grouped by the crossings between them, each group a
// diagram of its own (its crossings numbered afresh), a component without crossings alone.
// The link is the split union of its pieces.
// The components joined by crossings: root[k] leads to the same component for all of a piece.
std::vector<std::size_t> component_roots(const Diagram& d) {
  const std::size_t c = d.components.size();
  std::vector<std::size_t> root(c);
  for (std::size_t k = 0; k < c; ++k) root[k] = k;
  auto find = [&](std::size_t k) {
    while (root[k] != k) k = root[k] = root[root[k]];
    return k;
  };
  std::vector<std::size_t> first_seen(d.signs.size(), c);
  for (std::size_t k = 0; k < c; ++k)
    for (const auto& [x, over] : d.components[k]) {
      std::size_t& seen = first_seen[static_cast<std::size_t>(x)];
      if (seen == c)
        seen = k;
      else
        root[find(seen)] = find(k);
    }
  for (std::size_t k = 0; k < c; ++k) root[k] = find(k);
  return root;
}

// Whether the diagram is in one piece.
bool connected(const Diagram& d) {
  if (d.components.size() == 1) return true;
  const std::vector<std::size_t> root = component_roots(d);
  return std::all_of(root.begin(), root.end(), [&](std::size_t r) { return r == root[0]; });
}

std::vector<Diagram> pieces_of(const Diagram& d) {
  const std::size_t c = d.components.size();
  const std::vector<std::size_t> root = component_roots(d);
  auto find = [&](std::size_t k) { return root[k]; };
  std::vector<std::size_t> piece_of_root(c, c);
  std::vector<Diagram> pieces;
  std::vector<int> renumbered(d.signs.size(), -1);
  for (std::size_t k = 0; k < c; ++k) {
    std::size_t& piece = piece_of_root[find(k)];
    if (piece == c) {
      piece = pieces.size();
      pieces.emplace_back();
    }
    Diagram& p = pieces[piece];
    std::vector<std::pair<int, int>> comp;
    comp.reserve(d.components[k].size());
    for (const auto& [x, over] : d.components[k]) {
      int& id = renumbered[static_cast<std::size_t>(x)];
      if (id < 0) {
        id = static_cast<int>(p.signs.size());
        p.signs.push_back(d.signs[static_cast<std::size_t>(x)]);
      }
      comp.push_back({id, over});
    }
    p.components.push_back(std::move(comp));
  }
  return pieces;
}

// The diagram of one crossing data text's numbers, or false with the reason.
bool read_diagram(const std::vector<long long>& in, Diagram& out, std::string& why) {
  std::size_t at = 0;
  auto next = [&](long long& v) {
    if (at >= in.size()) return false;
    v = in[at++];
    return true;
  };
  auto fail_with = [&](const char* reason) {
    why = reason;
    return false;
  };
  long long components = 0;
  if (!next(components) || components < 1 || components > 100000) return fail_with("bad component count");
  std::vector<std::vector<std::pair<long long, int>>> passes;
  long long total = 0;
  for (long long c = 0; c < components; ++c) {
    long long n = 0;
    if (!next(n) || n < 0 || n > 1000000) return fail_with("bad pass count");
    std::vector<std::pair<long long, int>> comp;
    comp.reserve(static_cast<std::size_t>(n));
    for (long long k = 0; k < n; ++k) {
      long long id = 0, over = 0;
      if (!next(id) || !next(over) || (over != 1 && over != -1)) return fail_with("bad pass");
      comp.push_back({id, static_cast<int>(over)});
    }
    total += n;
    passes.push_back(std::move(comp));
  }
  if (total % 2) return fail_with("every crossing must be passed twice");
  const long long crossings = total / 2;
  std::vector<std::pair<long long, int>> number;  // (crossing id, 0..n-1), sorted by id
  number.reserve(static_cast<std::size_t>(crossings));
  out = Diagram{};
  for (long long k = 0; k < crossings; ++k) {
    long long id = 0, s = 0;
    if (!next(id) || !next(s) || (s != 1 && s != -1)) return fail_with("bad crossing sign line");
    number.push_back({id, static_cast<int>(k)});
    out.signs.push_back(static_cast<int>(s));
  }
  if (at != in.size()) return fail_with("extra numbers after the crossing signs");
  std::sort(number.begin(), number.end());
  for (std::size_t k = 1; k < number.size(); ++k)
    if (number[k].first == number[k - 1].first) return fail_with("bad crossing sign line");
  std::vector<std::pair<int, int>> seen(static_cast<std::size_t>(crossings));  // over and under passes
  for (const auto& comp : passes) {
    std::vector<std::pair<int, int>> renumbered;
    renumbered.reserve(comp.size());
    for (const auto& [id, over] : comp) {
      const auto found = std::lower_bound(number.begin(), number.end(), std::pair<long long, int>{id, -1});
      if (found == number.end() || found->first != id) return fail_with("a pass through a crossing without a sign");
      auto& s = seen[static_cast<std::size_t>(found->second)];
      (over == 1 ? s.first : s.second)++;
      renumbered.push_back({found->second, over});
    }
    out.components.push_back(std::move(renumbered));
  }
  for (const auto& s : seen)
    if (s.first != 1 || s.second != 1) return fail_with("a crossing must be passed once over and once under");
  return true;
}

// The numbers of a crossing data text that Regina wrote (whole numbers between blanks), up to the
// first word that is no number.
std::vector<long long> numbers_of(const std::string& text) {
  std::vector<long long> numbers;
  numbers.reserve(text.size() / 3);
  const char* at = text.data();
  const char* const end = at + text.size();
  for (;;) {
    while (at < end && is_blank(*at)) ++at;
    if (at == end) break;
    long long x = 0;
    const auto [stop, error] = std::from_chars(at, end, x);
    if (error != std::errc()) break;
    numbers.push_back(x);
    at = stop;
  }
  return numbers;
}

// ---- libhomfly's reading of its text ----
// libhomfly reads the crossing data text with sscanf, "%d%n" and "%d %d%n" a number at a time,
// and the C library's sscanf measures the whole rest of the text and sets up a stream on every
// call: on a small diagram that was a sixth of the helper's time (16.6 us a diagram, 14 without). This program's own
// sscanf (libhomfly's calls are bound to it, as a program's definitions come first) reads those
// two forms directly, as the C library would: blanks skipped before each number, an optional
// sign and digits, the count of numbers read (EOF when the text ends before the first), and
// with %n how far it read. Every other form goes to the C library's own.

// One %d at s (blanks first): 1 and the number, 0 on something else, -1 at the end of the text.
int scan_int(const char*& s, int& out) {
  while (is_blank(*s)) ++s;
  if (!*s) return -1;
  const char* p = s;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return 0;
  // As strtol: a value beyond long is held at its end, then stored as an int.
  unsigned long long magnitude = 0;
  const unsigned long long limit = negative ? 1ULL << 63 : (1ULL << 63) - 1;
  for (; *p >= '0' && *p <= '9'; ++p)
    magnitude = magnitude > (limit - static_cast<unsigned>(*p - '0')) / 10 ? limit : magnitude * 10 + (*p - '0');
  const long long value = negative ? static_cast<long long>(0ULL - magnitude) : static_cast<long long>(magnitude);
  out = static_cast<int>(value);
  s = p;
  return 1;
}
}  // namespace

// Outside the unnamed namespace: libhomfly's calls bind to these by their C names.
extern "C" int __isoc99_vsscanf(const char* s, const char* format, va_list args);

extern "C" int __isoc99_sscanf(const char* s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = 0;
  const bool one = std::strcmp(format, "%d%n") == 0, two = std::strcmp(format, "%d %d%n") == 0;
  if (one || two) {
    const char* at = s;
    int* first = va_arg(args, int*);
    int value = 0;
    result = scan_int(at, value);
    if (result == 1) {
      *first = value;
      if (two) {
        int* second = va_arg(args, int*);
        if (scan_int(at, value) == 1) {
          *second = value;
          result = 2;
        }
      }
      if (result == (two ? 2 : 1)) *va_arg(args, int*) = static_cast<int>(at - s);
    }
  } else {
    result = __isoc99_vsscanf(s, format, args);
  }
  va_end(args);
  return result;
}

namespace {

// ---- The engines ----

enum class Engine { kChosen, kRegina, kLibhomfly };
// The engine a diagram goes to when it is not chosen for it: -engine regina and -engine
// libhomfly (for the benchmarks' comparisons) send every diagram to that engine alone.
Engine engine = Engine::kChosen;

// Above this width of its tree decomposition Regina's engine takes minutes to hours and more
// memory than a session should give (measured: width 7 half a second and 100 MiB, width 10
// more than a minute, width 11 no answer in ten minutes); such a diagram goes to libhomfly
// when the bound allows, else is refused. Below it the time limit still holds (some diagrams
// of width 7 and 8 take longer).
constexpr int kWidestTreewidth = 8;

// A polynomial with libhomfly's 64-bit coefficients: ((power of z, power of v), coefficient),
// sorted, without zeros.
using Terms64 = std::vector<std::pair<std::pair<int, int>, long long>>;

// libhomfly of a diagram whose components all have crossings, converted to (v, z); its
// coefficients are the true ones modulo 2^64 only (see the head of this file). With `mirrored`
// the text is the mirror image's, whose polynomial P(1/v, -z) is turned back. libhomfly is
// several times faster on a diagram whose crossings are mostly positive (the 249 minimal
// diagrams of the knot table and 64 reduced cables and doubles: those mostly negative 0.92 s
// as they are, 0.29 s as their mirror images; those mostly positive 0.36 s and 0.54 s;
// T(7, 8) 84 ms and 11 ms), so such a diagram goes as its mirror image (mostly_negative).
bool libhomfly_terms(const std::string& text, Terms64& out, std::string& why, bool mirrored = false) {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  Poly* p = ::homfly(buffer.data());
  if (!p) {
    why = "the skein computation failed";
    return false;
  }
  out.clear();
  for (sb4 k = 0; k < p->len; ++k) {
    const Term& t = p->term[k];
    const int a = t.l, b = t.m;
    if ((a + b) % 2) {
      why = "the skein computation gave a term of odd degree";
      return false;
    }
    // L^a M^b -> (i/v)^a (-iz)^b = (-1)^b i^(a+b) v^-a z^b (signs turned modulo 2^64); of a
    // mirror image, v^-a z^b -> (-1)^b v^a z^b.
    unsigned long long c = static_cast<unsigned long long>(t.coef);
    if (b % 2 && !mirrored) c = 0ULL - c;
    if (((a + b) / 2) % 2) c = 0ULL - c;
    out.push_back({{b, mirrored ? a : -a}, static_cast<long long>(c)});
  }
  std::sort(out.begin(), out.end());
  // Equal powers summed modulo 2^64, which is exact where the bound holds.
  Terms64 summed;
  for (const auto& [k, c] : out) {
    if (!summed.empty() && summed.back().first == k)
      summed.back().second = static_cast<long long>(static_cast<unsigned long long>(summed.back().second) +
                                                    static_cast<unsigned long long>(c));
    else
      summed.push_back({k, c});
  }
  std::erase_if(summed, [](const auto& e) { return e.second == 0; });
  out = std::move(summed);
  return true;
}

bool libhomfly_polynomial(const std::string& text, VZ& out, std::string& why, bool mirrored = false) {
  Terms64 terms;
  if (!libhomfly_terms(text, terms, why, mirrored)) return false;
  out.clear();
  for (const auto& [k, c] : terms) out.emplace(k, mpz_class(static_cast<long>(c)));
  return true;
}

// Regina's polynomial, read from its text in a and z ("-3 a^-2 z + a z^-1 - 5"), in (v, z).
VZ from_regina(const char* text) {
  VZ out;
  std::istringstream in(text);
  std::string word;
  bool negative = false;
  mpz_class coefficient = 1;
  long a = 0, z = 0;
  bool open = false;
  auto close = [&] {
    if (open) out[{static_cast<int>(z), static_cast<int>(-a)}] += negative ? mpz_class(-coefficient) : coefficient;
    negative = false;
    coefficient = 1;
    a = z = 0;
    open = false;
  };
  while (in >> word) {
    if (word == "+" || word == "-") {
      close();
      negative = word == "-";
      continue;
    }
    if (word[0] == '-') {
      negative = !negative;
      word.erase(0, 1);
    }
    open = true;
    if (word[0] == 'a' || word[0] == 'z') {
      const long e = word.size() > 2 ? std::stol(word.substr(2)) : 1;
      (word[0] == 'a' ? a : z) = e;
    } else {
      coefficient = mpz_class(word);
    }
  }
  close();
  std::erase_if(out, [](const auto& e) { return e.second == 0; });
  return out;
}

// log2 of a bound on the coefficients of P from a diagram of n crossings and c components.
// Kauffman's skein templates write P as a sum over at most 2^n templates, each a monomial times
// P of an unlink of at most c + n components, ((v^-1 - v) / z)^(components - 1), whose
// coefficients sum in absolute value to 2^(components - 1): so |coefficient| <= 3^n 2^(c-1).
// For a closed braid the bound of homfly_braid.h is far closer.
double template_bound_log2(std::size_t n, std::size_t c) {
  return static_cast<double>(n) * std::log2(3.0) + static_cast<double>(c) - 1;
}

// libhomfly's answers are trusted below this (a margin under 63 for the rounding of the bound).
constexpr double kLibhomflyBoundLog2 = 62.5;

// log2 of a bound on the coefficients of P from the diagram itself: the templates' count, or
// where that is too large for libhomfly, the sum over its smoothings (homfly_smoothing_bound.h,
// a few milliseconds on 40 to 60 crossings, where it proves what the count cannot); with
// `sampled`, the smoothings' sampled figure where it was taken (else infinity).
double diagram_bound_log2(const std::vector<std::vector<std::pair<int, int>>>& components, std::size_t crossings,
                          double* sampled = nullptr) {
  if (sampled) *sampled = std::numeric_limits<double>::infinity();
  const double count = template_bound_log2(crossings, components.size());
  if (count < kLibhomflyBoundLog2) return count;
  return std::min(count, smoothing::bound_log2(components, crossings, kLibhomflyBoundLog2, sampled));
}

// The memory bound (RLIMIT_AS, soft: see serve), 0 while there is none.
rlim_t memory_bound = 0;

// Regina's side of the program, loaded from beside it the first time a diagram needs it; null
// with the reason when it cannot be. The memory bound is meant for the diagrams, not for the
// engine's code: it is lifted while the module and its libraries are mapped.
const HomflyExactEngine* exact_engine(std::string& why) {
  static const HomflyExactEngine* engine = nullptr;
  static std::string failure;
  if (engine || !failure.empty()) {
    why = failure;
    return engine;
  }
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
  path = path.substr(0, path.rfind('/') + 1) + "homfly-exact.so";
  struct rlimit limit{};
  const bool bounded = memory_bound > 0 && ::getrlimit(RLIMIT_AS, &limit) == 0;
  if (bounded) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_AS, &limit);
  }
  using EntryFn = const HomflyExactEngine* (*)();
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  const auto entry = module ? reinterpret_cast<EntryFn>(::dlsym(module, "homfly_exact_engine")) : nullptr;
  if (entry) engine = entry();
  if (bounded) {
    limit.rlim_cur = memory_bound;
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (!engine) {
    const char* error = ::dlerror();
    failure = "the exact engine could not be loaded (" + std::string(error ? error : path) + ")";
  }
  why = failure;
  return engine;
}

// Regina's engine is stopped when the helper holds this much memory: a GiB, or half the bound
// when that is less.
long regina_memory_mib() {
  const long gib = 1024;
  return memory_bound > 0 ? std::min<long>(gib, static_cast<long>(memory_bound >> 21)) : gib;
}

// Diagrams of at most this many crossings go to libhomfly as they are, not reduced first: its
// skein computation keeps few intermediate links on them (their count grows as k! for k about
// the square root of the crossings), so time and memory stay small, and the reduction (the
// text read into Regina and written back) was the larger part of the helper's time on a small
// diagram. Measured on the 249 minimal diagrams of the knot table: 33 us a diagram with the
// reduction, 17 without; on the stick-polygon views of the same knots (5 to 40 crossings) 60
// and 55 us. The coefficient bound is still checked.
constexpr std::size_t kUnreducedCrossings = 20;

// Whether a connected diagram goes to libhomfly unreduced.
bool unreduced_to_libhomfly(const Diagram& d) {
  return engine != Engine::kRegina && d.signs.size() <= kUnreducedCrossings &&
         template_bound_log2(d.signs.size(), d.components.size()) < kLibhomflyBoundLog2;
}

// ---- The time limit ----
// A request may take this long (0: as long as it needs), counted from its start. Our engines
// look at the clock as they go and Regina's is cancelled by a watch; libhomfly cannot be
// stopped, so an alarm ends the whole helper, which first says why (the line prepared before
// libhomfly starts, since a signal handler may only write) and then "ended".
//
// The alarm is set at most once for many requests: a system call on every libhomfly call cost
// the reduced table knots a tenth of their time (three calls each, a few microseconds apiece
// on a virtual machine). It is armed to a request's deadline when none is armed or the one
// armed would ring later; ringing before a deadline (a later request's), or outside libhomfly,
// it is armed again or left unarmed, and only past the deadline within libhomfly it ends the
// helper.
double request_seconds = 0;
std::chrono::steady_clock::time_point request_deadline;
constexpr int kOutOfTimeStatus = 4;
char alarm_words[600];
std::size_t alarm_length = 0;
volatile std::sig_atomic_t in_libhomfly = 0;
// When the armed alarm rings, in the steady clock's ticks (the largest when none is armed): an
// atomic, as the handler changes it.
std::atomic<std::chrono::steady_clock::rep> alarm_at{std::chrono::steady_clock::duration::max().count()};

double seconds_left() {
  if (request_seconds <= 0) return 0;
  const double left = std::chrono::duration<double>(request_deadline - std::chrono::steady_clock::now()).count();
  return std::max(left, 1e-3);
}
std::chrono::steady_clock::time_point deadline() {
  return request_seconds > 0 ? request_deadline : std::chrono::steady_clock::time_point::max();
}
bool out_of_time() { return request_seconds > 0 && std::chrono::steady_clock::now() >= request_deadline; }

// "7.5" for 7.5, "10" for 10.
std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", s);
  return text;
}
std::string stopped_reason(const std::string& what) {
  return "the HOMFLY computation was stopped after " + seconds_text(request_seconds) + " s (" + what + ")";
}

// Arms the alarm to ring at `when` (steady_clock and setitimer may be called in a handler).
void arm_alarm(std::chrono::steady_clock::time_point when) {
  const auto left = std::max<std::chrono::steady_clock::duration>(when - std::chrono::steady_clock::now(),
                                                                  std::chrono::microseconds(1));
  const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(left).count() + 1;
  itimerval timer{};
  timer.it_value.tv_sec = static_cast<time_t>(micro / 1000000);
  timer.it_value.tv_usec = static_cast<suseconds_t>(micro % 1000000);
  ::setitimer(ITIMER_REAL, &timer, nullptr);
  alarm_at = when.time_since_epoch().count();
}

extern "C" void alarm_rang(int) {
  if (in_libhomfly && std::chrono::steady_clock::now() >= request_deadline) {
    [[maybe_unused]] const ssize_t n = ::write(1, alarm_words, alarm_length);
    std::_Exit(kOutOfTimeStatus);
  }
  if (in_libhomfly)
    arm_alarm(request_deadline);
  else
    alarm_at = std::chrono::steady_clock::duration::max().count();
}

// Runs libhomfly under the alarm, which names `what` when it rings.
bool libhomfly_polynomial_in_time(const std::string& text, const std::string& what, VZ& out, std::string& why,
                                  bool mirrored = false) {
  if (request_seconds <= 0) return libhomfly_polynomial(text, out, why, mirrored);
  if (out_of_time()) {
    why = stopped_reason(what);
    return false;
  }
  static const bool installed = [] {
    struct sigaction ring{};
    ring.sa_handler = alarm_rang;
    return ::sigaction(SIGALRM, &ring, nullptr) == 0;
  }();
  if (!installed) return libhomfly_polynomial(text, out, why, mirrored);
  const std::string words = "homfly: " + stopped_reason(what) + "\nended\n";
  alarm_length = std::min(words.size(), sizeof alarm_words);
  std::memcpy(alarm_words, words.data(), alarm_length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  in_libhomfly = 1;
  if (alarm_at > request_deadline.time_since_epoch().count()) arm_alarm(request_deadline);
  const bool ok = libhomfly_polynomial(text, out, why, mirrored);
  in_libhomfly = 0;
  return ok;
}

// ---- Closed braids ----
// How much of a closed braid's exact computation a request takes on: the cells of its largest
// vectors (8 Mi, 64 MiB each, two of them at a time) and its steps over all its primes (about
// two seconds; a step is a few nanoseconds).
constexpr double kExactCells = 1 << 23, kExactSteps = 5e8;
// Of a braid that the exact computation may do at once, without simplifying the diagram first:
// its steps (a tenth of a second or so).
constexpr double kQuickExactSteps = 3e7;
// libhomfly takes a closed braid in braid form fast up to this many strands (measured on the
// torus knots T(s, s + 1): 7 strands 17 ms, 8 0.12 s, 9 1.1 s, 10 about ten seconds), and
// up to kQuickLibhomflyStrands at once, without simplifying the diagram first.
constexpr int kLibhomflyBraidStrands = 10, kQuickLibhomflyStrands = 7;
// The primes of an exact computation are just below 2^62.
constexpr double kPrimeBits = 61.99;

struct BraidChoice {
  braid::Word word;
  double bound = 0;  // log2 of the coefficients' bound
  int primes = 0;    // the primes the exact computation needs
  double steps = 0;  // its steps over all of them
  bool exact_fits = false;
};

// A candidate braid. Its bound takes the steps of one prime's run on one number a permutation:
// a second or so on ten strands, so it is left out (infinite) without `with_bound` where the
// exact computation could not take the braid anyway.
BraidChoice braid_choice(const braid::Word& w, bool with_bound) {
  BraidChoice c;
  c.word = w;
  const braid::Cost cost = braid::exact_cost(w);
  c.bound = with_bound || cost.cells <= kExactCells ? braid::coefficient_bound_log2(w)
                                                    : std::numeric_limits<double>::infinity();
  if (std::isfinite(c.bound)) {
    c.primes = static_cast<int>(std::ceil((c.bound + 1.01) / kPrimeBits));
    c.steps = cost.steps * c.primes;
    c.exact_fits = cost.cells <= kExactCells && c.steps <= kExactSteps;
  }
  return c;
}

// P of a closed braid, exactly: the residues modulo each prime put together, each coefficient
// the one of least absolute value (the bound is below half the primes' product).
bool exact_braid_polynomial(const BraidChoice& c, VZ& out, std::string& why) {
  mpz_class modulus = 1;
  out.clear();
  for (int k = 0; k < c.primes; ++k) {
    const std::uint64_t prime = braid::nth_prime(static_cast<std::size_t>(k));
    std::map<std::pair<int, int>, std::uint64_t> residues;
    if (!braid::polynomial_modulo(c.word, prime, deadline(), residues)) {
      why = stopped_reason("a closed braid of " + std::to_string(c.word.strands) + " strands and " +
                           std::to_string(c.word.letters.size()) + " crossings");
      return false;
    }
    const mpz_class p(std::to_string(prime));
    mpz_class inverse;
    mpz_invert(inverse.get_mpz_t(), modulus.get_mpz_t(), p.get_mpz_t());
    // Every power met so far or now: x = a + modulus * ((r - a) / modulus mod p).
    for (const auto& [key, r] : residues) out.emplace(key, 0);
    for (auto& [key, a] : out) {
      const auto found = residues.find(key);
      mpz_class r = found == residues.end() ? mpz_class(0) : mpz_class(std::to_string(found->second));
      mpz_class t = (r - a) % p;
      if (t < 0) t += p;
      t = t * inverse % p;
      a += modulus * t;
    }
    modulus *= p;
  }
  const mpz_class half = modulus / 2;
  for (auto& [key, a] : out)
    if (a > half) a -= modulus;
  std::erase_if(out, [](const auto& e) { return e.second == 0; });
  return true;
}

enum class Outcome { kDone, kFailed, kNotTaken };

// P of a closed braid whose word is a torus knot's, from the closed form (homfly_torus.h): the
// widest torus knots in milliseconds, exactly. False when the word is none.
bool torus_knot_polynomial(const braid::Word& w, VZ& out) {
  if (engine != Engine::kChosen) return false;
  const int n = torus::torus_exponent(w);
  return n != 0 && torus::polynomial(w.strands, n, out);
}

// P of a link that the candidate words all close to, when one of them suits: libhomfly on the
// braid diagram where the bound proves its answer and the strands are few (fewest strands,
// then fewest crossings, first), else the exact computation where its size allows (the fewest
// steps). With `quick` only what is cheap at once is taken. kNotTaken when none suits, with
// the reason in `why`.
Outcome braid_polynomial(const std::vector<BraidChoice>& choices, bool quick, VZ& out, std::string& why) {
  const BraidChoice* libhomfly = nullptr;
  const BraidChoice* exact = nullptr;
  for (const BraidChoice& c : choices) {
    const int strand_limit = quick ? kQuickLibhomflyStrands : kLibhomflyBraidStrands;
    if (engine != Engine::kRegina && c.bound < kLibhomflyBoundLog2 && c.word.strands <= strand_limit &&
        (!libhomfly || std::pair(c.word.strands, c.word.letters.size()) <
                           std::pair(libhomfly->word.strands, libhomfly->word.letters.size())))
      libhomfly = &c;
    if (engine == Engine::kChosen && c.exact_fits && (!quick || c.steps <= kQuickExactSteps) &&
        (!exact || c.steps < exact->steps))
      exact = &c;
  }
  if (libhomfly) {
    const std::string what = "a closed braid of " + std::to_string(libhomfly->word.strands) + " strands and " +
                             std::to_string(libhomfly->word.letters.size()) + " crossings";
    // As a mirror image where most letters are negative (see libhomfly_terms).
    braid::Word word = libhomfly->word;
    long balance = 0;
    for (int l : word.letters) balance += l > 0 ? 1 : -1;
    if (balance < 0)
      for (int& l : word.letters) l = -l;
    return libhomfly_polynomial_in_time(braid::crossing_data_of(word), what, out, why, balance < 0) ? Outcome::kDone
                                                                                                     : Outcome::kFailed;
  }
  if (exact) return exact_braid_polynomial(*exact, out, why) ? Outcome::kDone : Outcome::kFailed;
  if (!choices.empty()) {
    const BraidChoice& c = choices.back();
    char bound[32];
    std::snprintf(bound, sizeof bound, "%.1f", c.bound);
    why = "the diagram is a closed braid of " + std::to_string(c.word.strands) + " strands and " +
          std::to_string(c.word.letters.size()) + " crossings, whose coefficients may pass 64 bits" +
          (std::isfinite(c.bound) ? std::string(" (up to 2^") + bound + ")" : std::string()) +
          " and whose exact computation is beyond its limit";
  }
  return Outcome::kNotTaken;
}

// ---- Simplifying ----
// The simplification's random moves find different diagrams from different seeds: it is run
// from several and the diagram of least width (then fewest crossings) is kept, which on cables
// and doubles of relaxed knots lowers the width by one or two (Regina's time by a factor of ten
// or more for each), and at one width its time still varies tenfold with the crossings. The
// tries stop early on a diagram too small to gain from more or one that libhomfly or a closed
// braid's engine takes at once, and once they have taken a tenth of a second (four at least)
// while what they kept is of a width that Regina's engine takes at once (below kSlowWidth):
// where it would take seconds all the tries are made, so that which diagram is kept, and so
// whether the request is answered, does not hang on the machine's speed.
constexpr int kSimplifyTries = 16, kSimplifyTriesAtLeast = 4;
constexpr double kSimplifySeconds = 0.1;
constexpr int kSmallWidth = 3;
// Where what the tries kept would take Regina's engine seconds (this width and more) and the
// bound from the smoothings came near proving a diagram found (its sampled figure within
// kNearBoundLog2 of what libhomfly needs), more seeds are tried, up to kBoundTries whatever
// the time they take (within the request's limit), so that the answer does not hang on the
// machine's speed: the bound grows with the crossings, and one seed in a few dozen may leave a
// diagram that it proves (the cable of a relaxed 10_91: 59 to 69 crossings from most seeds, 49
// from one). 64 tries take about half a second.
constexpr int kBoundTries = 64, kSlowWidth = 7;
constexpr double kNearBoundLog2 = 2;

struct Simplified {
  std::string text;
  long crossings = 0, components = 0;
  int width = 0;
  // log2 of the diagram's own coefficient bound (diagram_bound_log2), infinite where it was not
  // computed.
  double bound = std::numeric_limits<double>::infinity();
};

// What a simplified diagram is worth to the engines: whether it is as good as more tries could
// make it (libhomfly may take it as it is, its bound holding, or it is a closed braid that
// libhomfly or the exact computation takes at once), its own coefficient bound, and the
// smoothings' sampled figure where that was taken (else infinity).
struct Tried {
  bool enough = false;
  double bound = std::numeric_limits<double>::infinity(), sampled = std::numeric_limits<double>::infinity();
};
Tried judge_try(const std::string& text, long crossings, long components) {
  Tried t;
  t.bound = template_bound_log2(static_cast<std::size_t>(crossings), static_cast<std::size_t>(components));
  t.enough = t.bound < kLibhomflyBoundLog2;
  if (t.enough) return t;
  Diagram d;
  std::string why;
  if (!read_diagram(numbers_of(text), d, why)) return t;
  t.bound = diagram_bound_log2(d.components, d.signs.size(), &t.sampled);
  t.enough = t.bound < kLibhomflyBoundLog2;
  if (t.enough) return t;
  braid::Word w;
  if (!braid::closed_braid_word(d.components, d.signs, w) || w.strands > kQuickLibhomflyStrands) return t;
  const BraidChoice c = braid_choice(w, true);
  t.enough = c.bound < kLibhomflyBoundLog2 || (c.exact_fits && c.steps <= kQuickExactSteps);
  return t;
}

// The diagram kept is the one of least width (then fewest crossings), or with `by_width` false
// the one of fewest crossings.
bool simplify(const HomflyExactEngine* exact, const std::string& text, Simplified& best, std::string& why,
              bool by_width = true) {
  const auto start = std::chrono::steady_clock::now();
  // The moves that only lower the crossings come first: where they leave what libhomfly takes,
  // that is all (most diagrams of relaxed knots), at a fraction of the cost of the rest.
  if (by_width) {
    if (!exact->reduce(text.c_str(), -2)) {
      why = "the crossing data is not a link diagram";
      return false;
    }
    if (exact->crossings() == 0) {
      best = {std::string(), 0, exact->components(), 0};
      return true;
    }
    const Tried t = judge_try(exact->text(), exact->crossings(), exact->components());
    if (t.enough) {
      best = {exact->text(), exact->crossings(), exact->components(), 0, t.bound};
      return true;
    }
  }
  double nearest = std::numeric_limits<double>::infinity();
  for (int seed = 0; seed < kBoundTries; ++seed) {
    if (!exact->reduce(text.c_str(), seed)) {
      why = "the crossing data is not a link diagram";
      return false;
    }
    const long n = exact->crossings();
    if (n == 0) {
      best = {"", 0, exact->components(), 0};
      return true;
    }
    const int width = by_width ? exact->width() : 0;
    // A diagram that libhomfly or a closed braid's engine takes at once is taken, whatever its
    // width.
    const Tried t = by_width ? judge_try(exact->text(), n, exact->components()) : Tried();
    if (t.enough) {
      best = {exact->text(), n, exact->components(), width, t.bound};
      break;
    }
    nearest = std::min(nearest, t.sampled);
    if (seed == 0 || width < best.width || (width == best.width && n < best.crossings))
      best = {exact->text(), n, exact->components(), width, by_width ? t.bound : std::numeric_limits<double>::infinity()};
    const bool for_the_bound =
        by_width && best.width >= kSlowWidth && nearest < kLibhomflyBoundLog2 + kNearBoundLog2;
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if ((by_width ? best.width <= kSmallWidth : best.crossings <= 3) || out_of_time() ||
        (!for_the_bound && (seed + 1 >= kSimplifyTries ||
                            (seed + 1 >= kSimplifyTriesAtLeast && spent > kSimplifySeconds && best.width < kSlowWidth))))
      break;
  }
  return true;
}

bool diagram_polynomial(const Diagram& d, VZ& out, std::string& why);
[[noreturn]] void out_of_memory();

// P of a connected diagram with crossings.
bool connected_polynomial(const Diagram& d, VZ& out, std::string& why) {
  if (unreduced_to_libhomfly(d)) return libhomfly_polynomial(d.text_of_crossed(d.mostly_negative()), out, why, d.mostly_negative());
  const std::string text = d.text_of_crossed();
  std::vector<braid::Word> words;
  braid::Word word;
  // A diagram that libhomfly may take once simplified needs no braid (its simplification only
  // lowers the crossings).
  const bool small = template_bound_log2(d.signs.size(), d.components.size()) < kLibhomflyBoundLog2;
  if (engine != Engine::kRegina && !small && braid::closed_braid_word(d.components, d.signs, word)) {
    words.push_back(word);
    // A torus knot's closed form takes milliseconds; on two and three strands the Hecke
    // algebra's vectors are so short that its computation is quicker still (T(3, 100): 1.4 ms
    // against 2.9), and the closed form is left for what the other engines refuse.
    if (word.strands > 3 && torus_knot_polynomial(word, out)) return true;
    const Outcome quick =
        braid_polynomial({braid_choice(word, word.strands <= kQuickLibhomflyStrands)}, true, out, why);
    if (quick != Outcome::kNotTaken) return quick == Outcome::kDone;
  }
  const HomflyExactEngine* exact = exact_engine(why);
  if (!exact) return false;
  Simplified best;
  if (!simplify(exact, text, best, why)) return false;
  if (best.crossings == 0) {
    out = split_unknots(best.components - 1);
    return true;
  }
  Diagram reduced;
  if (!read_diagram(numbers_of(best.text), reduced, why)) return false;
  // Moves that pull a component free leave a split diagram, taken apart.
  if (!connected(reduced)) return diagram_polynomial(reduced, out, why);
  // The simplification judged its diagram's bound already.
  const bool libhomfly_fits = best.bound < kLibhomflyBoundLog2;
  if (engine != Engine::kRegina && !libhomfly_fits && braid::closed_braid_word(reduced.components, reduced.signs, word)) {
    if (word.strands > 3 && torus_knot_polynomial(word, out)) return true;
    words.push_back(word);
  }
  // The bound of each braid that libhomfly might take, but only of the shortest when it takes long.
  std::vector<BraidChoice> braids;
  const braid::Word* shortest = nullptr;
  for (const braid::Word& w : words)
    if (!shortest || w.letters.size() < shortest->letters.size()) shortest = &w;
  for (const braid::Word& w : words)
    braids.push_back(braid_choice(w, w.strands <= kLibhomflyBraidStrands && (w.strands <= 8 || &w == shortest)));
  const Outcome braided = braid_polynomial(braids, false, out, why);
  if (braided != Outcome::kNotTaken) return braided == Outcome::kDone;
  for (const braid::Word& w : words)
    if (w.strands <= 3 && torus_knot_polynomial(w, out)) return true;
  const std::string braid_why = why;
  const std::string size = std::to_string(reduced.signs.size()) + " crossings after reduction";
  if (engine == Engine::kLibhomfly && !libhomfly_fits) {
    why = "libhomfly cannot be trusted with this diagram: its coefficients may pass 64 bits";
    return false;
  }
  // Where libhomfly may answer it is the faster engine, as measured on the knot table's
  // diagrams (80 us a diagram against 520 us), on torus knots of many strands (milliseconds
  // against minutes) and on reduced lattice views (both well under a millisecond): Regina's
  // engine takes the diagrams whose coefficients may pass 64 bits.
  if (engine != Engine::kRegina && libhomfly_fits)
    return libhomfly_polynomial_in_time(reduced.text_of_crossed(reduced.mostly_negative()), "the diagram keeps " + size,
                                        out, why, reduced.mostly_negative());
  if (engine == Engine::kChosen && best.width > kWidestTreewidth) {
    why = braid_why.empty() ? "the HOMFLY computation is beyond its limit: the diagram keeps " + size +
                                  ", its treewidth is " + std::to_string(best.width) + " (at most " +
                                  std::to_string(kWidestTreewidth) + "), and its coefficients may pass 64 bits"
                            : "the HOMFLY computation is beyond its limit: " + braid_why + "; its treewidth is " +
                                  std::to_string(best.width) + " (at most " + std::to_string(kWidestTreewidth) + ")";
    return false;
  }
  if (!exact->reduce(best.text.c_str(), -1)) {
    why = "the crossing data is not a link diagram";
    return false;
  }
  if (out_of_time()) {
    why = stopped_reason("the diagram keeps " + size + ", treewidth " + std::to_string(best.width));
    return false;
  }
  int stopped = 0;
  const char* p = exact->polynomial(seconds_left(), regina_memory_mib(), &stopped);
  if (!p && stopped == 3) out_of_memory();
  if (!p) {
    const std::string what = "the diagram keeps " + size + ", treewidth " + std::to_string(best.width);
    why = stopped == 2 ? "the HOMFLY computation was stopped at " + std::to_string(regina_memory_mib()) +
                             " MiB (" + what + ")"
                       : stopped_reason(what);
    return false;
  }
  out = from_regina(p);
  return true;
}

// P of a diagram: of each piece, times (v^-1 - v) / z for each piece beyond the first.
bool diagram_polynomial(const Diagram& d, VZ& out, std::string& why) {
  const std::vector<Diagram> pieces = pieces_of(d);
  out = {{{0, 0}, 1}};
  for (const Diagram& piece : pieces) {
    if (piece.signs.empty()) continue;
    VZ p;
    if (!connected_polynomial(piece, p, why)) return false;
    out = multiply(out, p);
  }
  out = multiply(out, split_unknots(static_cast<long long>(pieces.size()) - 1));
  return true;
}

// The polynomial of one crossing data text's numbers: the answer line, or false with the reason.
bool polynomial_of(const std::vector<long long>& in, std::string& answer, std::string& why) {
  Diagram d;
  if (!read_diagram(in, d, why)) return false;
  // The common case of a small diagram in one piece, with libhomfly's coefficients as they are.
  if (d.crossing_free() == 0 && unreduced_to_libhomfly(d) && connected(d)) {
    Terms64 terms;
    if (!libhomfly_terms(d.text_of_crossed(d.mostly_negative()), terms, why, d.mostly_negative())) return false;
    answer = polynomial_text(terms);
    return true;
  }
  VZ result;
  if (!diagram_polynomial(d, result, why)) return false;
  answer = polynomial_text(result);
  return true;
}

// The diagram of one crossing data text's numbers simplified, as crossing data on one line: the
// fewest crossings the simplification reached (a diagram that it leaves small is given as it
// is). False with the reason.
bool simplified_text(const std::vector<long long>& in, std::string& answer, std::string& why) {
  Diagram d;
  if (!read_diagram(in, d, why)) return false;
  std::string text = d.text_of_crossed();
  if (d.signs.size() > kUnreducedCrossings) {
    const HomflyExactEngine* exact = exact_engine(why);
    if (!exact) return false;
    Simplified best;
    if (!simplify(exact, text, best, why, false)) return false;
    // Components that lost every crossing are written with no passes, as the simplification
    // writes them beside the others.
    text = best.text;
    if (best.crossings == 0) {
      text = std::to_string(best.components);
      for (long k = 0; k < best.components; ++k) text += " 0";
    }
  }
  for (char& c : text)
    if (c == '\n') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  answer = text;
  return true;
}

// ---- Serving: one process for many diagrams ----
// "homfly -serve [-memory MIB] [-time SECONDS]" answers request after request: it says "homfly
// serve 1" once, then reads crossing data texts, each closed by the word "end", and answers
// each with "The polynomial is:" and its line, or "homfly: " and the reason, then "done". A
// text that begins with the word "reduce" asks for the diagram simplified instead: "The
// diagram is:" and its crossing data on one line. With a memory bound it holds its address
// space to that many MiB; a diagram that needs more makes it say "out of memory" and end
// (status 3), rather than take the machine's memory. With a time limit a request that takes
// longer is refused saying so; where libhomfly was at work the helper then says "ended" in
// place of "done" and ends (status 4), since libhomfly cannot be stopped otherwise.
constexpr int kOutOfMemoryStatus = 3;

void say(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(1, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(1);
    done += static_cast<std::size_t>(n);
  }
}

[[noreturn]] void out_of_memory() {
  static const char message[] = "out of memory\n";
  [[maybe_unused]] const ssize_t n = ::write(1, message, sizeof message - 1);
  std::_Exit(kOutOfMemoryStatus);
}

// libhomfly allocates from the Boehm collector, which calls this when the heap cannot grow.
extern "C" void* collector_out_of_memory(std::size_t) { out_of_memory(); }

// The collector's warnings (a heap that failed to grow) would only repeat what we report.
extern "C" void collector_quiet(char*, unsigned long) {}

// GMP's allocation, which would abort on failure, reports it as the others do.
void* gmp_allocate(std::size_t n) {
  void* p = std::malloc(n);
  if (!p) out_of_memory();
  return p;
}
void* gmp_reallocate(void* p, std::size_t, std::size_t n) {
  void* q = std::realloc(p, n);
  if (!q) out_of_memory();
  return q;
}
void gmp_free(void* p, std::size_t) { std::free(p); }

void catch_out_of_memory() {
  std::set_new_handler([] { out_of_memory(); });
  mp_set_memory_functions(gmp_allocate, gmp_reallocate, gmp_free);
  using SetOomFn = void (*)(void* (*)(std::size_t));
  if (auto set = reinterpret_cast<SetOomFn>(::dlsym(RTLD_DEFAULT, "GC_set_oom_fn"))) set(collector_out_of_memory);
  using SetWarnFn = void (*)(void (*)(char*, unsigned long));
  if (auto set = reinterpret_cast<SetWarnFn>(::dlsym(RTLD_DEFAULT, "GC_set_warn_proc"))) set(collector_quiet);
}

// How long the helper looks for the next request after an answer before it sleeps. A script
// of `homfly` calls sends the next within about a hundred microseconds, and a process that
// sleeps for that long takes tens of microseconds to be woken (an idle processor halts, and a
// virtual machine's halted processor is woken through its host). The look gives the processor
// to any other process that wants it. Measured on the 249 minimal diagrams of the knot table
// in one script (15 rounds of whole runs): 84 us a call (the median; the best 65) with the
// look, 90 (79) without.
constexpr auto kRequestLook = std::chrono::microseconds(300);

// Standard input word by word, from a buffer of its own: the stream library's cost per word was
// a fifth of the helper's time on a small diagram. Standard input from the caller does not
// block (serve).
// The collector between requests. After an answer the helper collects libhomfly's garbage once
// while it waits for the next request, when none has come yet: the next diagram then takes its
// memory from what was just freed, still in the processor's caches, and no collection falls
// inside a computation. Its roots are this program's own data, the stack and libhomfly's data
// (libhomfly allocates from the collector alone, and no other library holds a pointer into its
// heap), not every library's: a collection then takes 15 us instead of 47. Measured on the 249
// minimal diagrams of the knot table in one script (bench/homfly_script, 21 rounds): 62 to 65 us
// a call against 75 (medians); 41 alternating runs of the script: 36.3 ms against 37.8; the
// same diagram asked for again and again at once takes as long as before.
void collect_garbage() {
  using CollectFn = void (*)();
  static const auto collect = reinterpret_cast<CollectFn>(::dlsym(RTLD_DEFAULT, "GC_gcollect"));
  if (collect) collect();
}

// libhomfly's writable segments as roots of the collector.
int add_libhomfly_roots(dl_phdr_info* info, std::size_t, void* found) {
  if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libhomfly")) return 0;
  using AddRootsFn = void (*)(void*, void*);
  const auto add = reinterpret_cast<AddRootsFn>(::dlsym(RTLD_DEFAULT, "GC_add_roots"));
  if (!add) return 1;
  for (int k = 0; k < info->dlpi_phnum; ++k) {
    const ElfW(Phdr)& segment = info->dlpi_phdr[k];
    if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
    char* begin = reinterpret_cast<char*>(info->dlpi_addr + segment.p_vaddr);
    add(begin, begin + segment.p_memsz);
    *static_cast<bool*>(found) = true;
  }
  return 1;
}

// Narrows the collector's roots as above; false (and the roots as they were) when the collector
// or libhomfly cannot be found, and then nothing is collected between requests.
bool narrow_collector_roots() {
  using SetNoDlsFn = void (*)(int);
  const auto set_no_dls = reinterpret_cast<SetNoDlsFn>(::dlsym(RTLD_DEFAULT, "GC_set_no_dls"));
  if (!set_no_dls || !::dlsym(RTLD_DEFAULT, "GC_gcollect")) return false;
  bool found = false;
  ::dl_iterate_phdr(add_libhomfly_roots, &found);
  if (found) set_no_dls(1);
  return found;
}

class InputWords {
 public:
  // Set after an answer when the collector may run between requests (see collect_garbage).
  bool collect_when_idle = false;
  // The next word (valid until the next call); false at the end of the input.
  bool next(std::string_view& word) {
    for (;;) {
      while (at_ < end_ && is_blank(buffer_[at_])) ++at_;
      std::size_t stop = at_;
      while (stop < end_ && !is_blank(buffer_[stop])) ++stop;
      // A word is whole when a blank follows it, the input has ended, or it fills the buffer
      // (no number is that long: it spoils its request).
      if ((stop < end_ || ended_ || (at_ == 0 && end_ == kBufferSize)) && stop > at_) {
        word = std::string_view(buffer_.get() + at_, stop - at_);
        at_ = stop;
        return true;
      }
      if (ended_) return false;
      std::memmove(buffer_.get(), buffer_.get() + at_, end_ - at_);
      end_ -= at_;
      at_ = 0;
      read_more();
    }
  }

 private:
  // Reads what has come, looking for it for a while and then waiting.
  void read_more() {
    const auto start = std::chrono::steady_clock::now();
    for (bool looking = true;;) {
      const ssize_t n = ::read(0, buffer_.get() + end_, kBufferSize - end_);
      if (n > 0) {
        end_ += static_cast<std::size_t>(n);
        return;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        ended_ = true;
        return;
      }
      if (errno == EINTR) continue;
      if (collect_when_idle) {
        // Nothing has come yet: the collection runs now, out of the way of the next request.
        collect_when_idle = false;
        collect_garbage();
        continue;
      }
      if (looking && std::chrono::steady_clock::now() - start < kRequestLook) {
        ::sched_yield();
        continue;
      }
      looking = false;
      pollfd p{0, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) {
        ended_ = true;
        return;
      }
    }
  }
  // Outside the program's static data, which the collector scans at every collection.
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;
  std::unique_ptr<char[]> buffer_{new char[kBufferSize]};
  std::size_t at_ = 0, end_ = 0;
  bool ended_ = false;
};

int serve(long long memory_mib, double seconds) {
  catch_out_of_memory();
  // The collector's first heap is made before the bound, so that the bound only stops diagrams;
  // one MiB more of it cut its collections on small diagrams to a third and the helper's time
  // on them by a tenth (a larger heap gained a little more in a long run and lost it again in
  // the page faults of a short one).
  std::string answer, why;
  Terms64 warm;
  libhomfly_terms("1\n6 0 1 1 -1 2 1 0 -1 1 1 2 -1\n0 1\n1 1\n2 1\n", warm, why);
  using ExpandFn = int (*)(std::size_t);
  if (auto expand = reinterpret_cast<ExpandFn>(::dlsym(RTLD_DEFAULT, "GC_expand_hp"))) expand(std::size_t{1} << 20);
  const bool collect_between = narrow_collector_roots();
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's shadow takes terabytes of address space: a build with it is not bounded.
  memory_mib = 0;
#endif
  // The bound is the soft limit (the hard one stays), so that loading the exact engine can lift
  // it for a moment (see exact_engine).
  struct rlimit limit{};
  if (memory_mib > 0 && ::getrlimit(RLIMIT_AS, &limit) == 0) {
    memory_bound = static_cast<rlim_t>(memory_mib) << 20;
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < memory_bound) memory_bound = limit.rlim_max;
    limit.rlim_cur = memory_bound;
    ::setrlimit(RLIMIT_AS, &limit);
  }
  // A pipe from the caller is read without blocking (see InputWords); a terminal or a file as
  // they are, as the open description of a terminal is the shell's too.
  struct stat input_kind{};
  if (::fstat(0, &input_kind) == 0 && (S_ISFIFO(input_kind.st_mode) || S_ISSOCK(input_kind.st_mode)))
    ::fcntl(0, F_SETFL, ::fcntl(0, F_GETFL) | O_NONBLOCK);
  say("homfly serve 1\n");
  static InputWords input;
  std::vector<long long> in;
  std::string_view word;
  bool spoiled = false;  // a word that is no number, reported when "end" comes
  bool reduce = false;   // the request asks for the simplified diagram
  while (input.next(word)) {
    if (word == "reduce" && in.empty() && !reduce && !spoiled) {
      reduce = true;
      continue;
    }
    if (word != "end") {
      long long x = 0;
      const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), x);
      if (error != std::errc() || end != word.data() + word.size())
        spoiled = true;
      else
        in.push_back(x);
      continue;
    }
    request_seconds = seconds;
    request_deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                              std::chrono::duration<double>(std::max(seconds, 0.0)));
    try {
      if (spoiled)
        say("homfly: the crossing data holds something that is not a number\ndone\n");
      else if (reduce ? simplified_text(in, answer, why) : polynomial_of(in, answer, why))
        say((reduce ? "The diagram is:\n" : "The polynomial is:\n") + answer + "\ndone\n");
      else
        say("homfly: " + why + "\ndone\n");
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    in.clear();
    spoiled = reduce = false;
    input.collect_when_idle = collect_between;
  }
  return 0;
}

}  // namespace

// "-engine regina" or "-engine libhomfly" takes that engine for every diagram instead of the
// chosen one (the benchmarks compare them so); libhomfly still refuses where it may wrap.
int main(int argc, char** argv) {
  bool serving = false;
  long long memory_mib = 0;
  double seconds = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "-serve") serving = true;
    if (a == "-memory" && k + 1 < argc) memory_mib = std::atoll(argv[++k]);
    if (a == "-time" && k + 1 < argc) seconds = std::atof(argv[++k]);
    if (a == "-engine" && k + 1 < argc) {
      const std::string name = argv[++k];
      engine = name == "regina" ? Engine::kRegina : name == "libhomfly" ? Engine::kLibhomfly : Engine::kChosen;
    }
  }
  if (serving) return serve(memory_mib, seconds);
  std::vector<long long> in;
  long long x = 0;
  while (std::cin >> x) in.push_back(x);
  if (!std::cin.eof()) return fail("the crossing data holds something that is not a number");
  std::string answer, why;
  if (!polynomial_of(in, answer, why)) return fail(why.c_str());
  std::printf("The polynomial is:\n%s\n", answer.c_str());
  return 0;
}
