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
// Every coefficient is exact. A diagram of more than a few crossings is first reduced by
// Reidemeister moves that lower its crossing count (lattice views and relaxed polygons lose
// most of their crossings that way; a small one goes as it is, see kUnreducedCrossings), then
// computed by one of two engines:
// - Regina's treewidth algorithm (exact integers), whose cost grows with the width of a tree
//   decomposition of the diagram rather than with its crossings: long twisted chains like the
//   (2, n) torus knots are cheap, diagrams of high width (a torus knot of many strands) are not;
// - libhomfly (Jenkins' algorithm), fast on those wide diagrams but with 64-bit coefficients.
//   Its arithmetic on coefficients is addition, subtraction and multiplication (its one
//   division sizes a hash table), so even where a sum wraps, what it returns is the true
//   polynomial modulo 2^64; that is the polynomial itself when every true coefficient is known
//   to lie below 2^63. It is used only where a bound proves that (see coefficient_bound_log2).
// A diagram too wide for Regina's engine that libhomfly may not take is refused, naming the
// width (see kWidestTreewidth). The reduction and Regina's engine live in a module of their own
// (homfly_exact/exact_engine.h), loaded the first time a diagram needs them.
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
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "homfly_exact/exact_engine.h"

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
  // The crossing data text of the components that have crossings.
  std::string text_of_crossed() const {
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
        text += over > 0 ? " 1" : " -1";
      }
    }
    text += '\n';
    for (std::size_t k = 0; k < signs.size(); ++k) {
      append_number(text, static_cast<long long>(k));
      text += signs[k] > 0 ? " 1\n" : " -1\n";
    }
    return text;
  }
};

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

std::vector<long long> numbers_of(const std::string& text) {
  std::vector<long long> numbers;
  std::istringstream in(text);
  long long x = 0;
  while (in >> x) numbers.push_back(x);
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

// Above this width of its tree decomposition Regina's engine takes minutes to hours and more
// memory than a session should give (measured: width 7 half a second and 100 MiB, width 10
// more than a minute, width 11 no answer in ten minutes); such a diagram goes to libhomfly
// when the bound allows, else is refused.
constexpr int kWidestTreewidth = 8;

// A polynomial with libhomfly's 64-bit coefficients: ((power of z, power of v), coefficient),
// sorted, without zeros.
using Terms64 = std::vector<std::pair<std::pair<int, int>, long long>>;

// libhomfly of a diagram whose components all have crossings, converted to (v, z); its
// coefficients are the true ones modulo 2^64 only (see the head of this file).
bool libhomfly_terms(const std::string& text, Terms64& out, std::string& why) {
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
    // L^a M^b -> (i/v)^a (-iz)^b = (-1)^b i^(a+b) v^-a z^b (signs turned modulo 2^64).
    unsigned long long c = static_cast<unsigned long long>(t.coef);
    if (b % 2) c = 0ULL - c;
    if (((a + b) / 2) % 2) c = 0ULL - c;
    out.push_back({{b, -a}, static_cast<long long>(c)});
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

bool libhomfly_polynomial(const std::string& text, VZ& out, std::string& why) {
  Terms64 terms;
  if (!libhomfly_terms(text, terms, why)) return false;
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

// log2 of a bound on the coefficients of P, from the diagram that libhomfly would be handed
// (n crossings, c components) and, when the view was a closed braid on `strands` strands,
// from that braid (k_plus and k_minus crossings of each sign); a huge value when none holds.
//
// Kauffman's skein templates write P as a sum over at most 2^n templates, each a monomial
// times P of an unlink of at most c + n components, ((v^-1 - v) / z)^(components - 1), whose
// coefficients sum in absolute value to 2^(components - 1): so |coefficient| <= 3^n 2^(c-1).
//
// For a closed braid, P is v^writhe times a trace of the product of its letters in the Hecke
// algebra with h^2 = 1 + z h. In the basis of positive permutation braids every letter h maps
// a basis element to one or two with coefficients 1 and z, so a product of nonnegative terms
// stays nonnegative, and the homomorphism h -> phi = (1 + sqrt 5) / 2 (at z = 1) bounds the
// sum of its coefficients by phi^k. An inverse letter is h - z, bounded by h + 1 = phi^2. The
// trace of a basis element, followed down the strands (one factor (v^-1 - v) / z or v^-1 per
// strand), adds at most 2^(strands - 1). The mirror image has the same coefficients up to
// sign, so the majority sign may take the role of h.
double coefficient_bound_log2(std::size_t n, std::size_t c, int strands, long k_plus, long k_minus) {
  double bound = static_cast<double>(n) * std::log2(3.0) + static_cast<double>(c) - 1;
  if (strands > 0) {
    const long more = std::max(k_plus, k_minus), fewer = std::min(k_plus, k_minus);
    const double phi = (1 + std::sqrt(5.0)) / 2;
    bound = std::min(bound, (strands - 1) + static_cast<double>(more + 2 * fewer) * std::log2(phi));
  }
  return bound;
}

// libhomfly's answers are trusted below this (a margin under 63 for the rounding of the bound).
constexpr double kLibhomflyBoundLog2 = 62.5;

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

// Diagrams of at most this many crossings go to libhomfly as they are, not reduced first: its
// skein computation keeps few intermediate links on them (their count grows as k! for k about
// the square root of the crossings), so time and memory stay small, and the reduction (the
// text read into Regina and written back) was the larger part of the helper's time on a small
// diagram. Measured on the 249 minimal diagrams of the knot table: 33 us a diagram with the
// reduction, 17 without; on the stick-polygon views of the same knots (5 to 40 crossings) 60
// and 55 us. The coefficient bound is still checked.
constexpr std::size_t kUnreducedCrossings = 20;

// The crossings of each sign.
std::pair<long, long> sign_counts(const Diagram& d) {
  long k_plus = 0, k_minus = 0;
  for (int s : d.signs) (s > 0 ? k_plus : k_minus)++;
  return {k_plus, k_minus};
}

// Whether a diagram whose components all have crossings goes to libhomfly unreduced.
bool unreduced_to_libhomfly(const Diagram& d, Engine engine, int strands) {
  const auto [k_plus, k_minus] = sign_counts(d);
  return engine != Engine::kRegina && d.signs.size() <= kUnreducedCrossings &&
         coefficient_bound_log2(d.signs.size(), d.components.size(), strands, k_plus, k_minus) < kLibhomflyBoundLog2;
}

// P of a diagram whose components all have crossings.
bool crossed_polynomial(const Diagram& d, Engine engine, int strands, VZ& out, std::string& why) {
  const std::string text = d.text_of_crossed();
  if (unreduced_to_libhomfly(d, engine, strands)) return libhomfly_polynomial(text, out, why);
  const auto [k_plus, k_minus] = sign_counts(d);
  const HomflyExactEngine* exact = exact_engine(why);
  if (!exact) return false;
  if (!exact->reduce(text.c_str())) {
    why = "the crossing data is not a link diagram";
    return false;
  }
  if (exact->crossings() == 0) {
    out = split_unknots(static_cast<long long>(exact->components()) - 1);
    return true;
  }
  Diagram reduced;
  if (!read_diagram(numbers_of(exact->text()), reduced, why)) return false;
  const std::size_t free_after = reduced.crossing_free();
  // A braid bound speaks of the whole link; it holds for what libhomfly is handed only when the
  // reduction split off no unknot.
  const double bound = coefficient_bound_log2(reduced.signs.size(), reduced.components.size() - free_after,
                                              free_after == 0 ? strands : 0, k_plus, k_minus);
  const bool libhomfly_fits = bound < kLibhomflyBoundLog2;
  if (engine == Engine::kLibhomfly && !libhomfly_fits) {
    why = "libhomfly cannot be trusted with this diagram: its coefficients may pass 64 bits";
    return false;
  }
  // Where libhomfly may answer it is the faster engine, as measured on the knot table's
  // diagrams (80 us a diagram against 520 us), on torus knots of many strands (milliseconds
  // against minutes) and on reduced lattice views (both well under a millisecond): Regina's
  // engine takes the diagrams whose coefficients may pass 64 bits.
  if (engine == Engine::kLibhomfly || (engine == Engine::kChosen && libhomfly_fits)) {
    VZ p;
    if (!libhomfly_polynomial(reduced.text_of_crossed(), p, why)) return false;
    out = multiply(split_unknots(static_cast<long long>(free_after)), p);
    return true;
  }
  const int width = exact->width();
  if (engine == Engine::kChosen && width > kWidestTreewidth) {
    why = "the HOMFLY computation is beyond its limit: the diagram keeps " + std::to_string(reduced.signs.size()) +
          " crossings after reduction, its treewidth is " + std::to_string(width) + " (at most " +
          std::to_string(kWidestTreewidth) + "), and its coefficients may pass 64 bits";
    return false;
  }
  out = from_regina(exact->polynomial());
  return true;
}

// The polynomial of one crossing data text's numbers: the answer line, or false with the reason.
bool polynomial_of(const std::vector<long long>& in, Engine engine, int strands, std::string& answer,
                   std::string& why) {
  Diagram d;
  if (!read_diagram(in, d, why)) return false;
  const std::size_t free = d.crossing_free();
  // The common case of a small diagram in one piece, with libhomfly's coefficients as they are.
  if (free == 0 && unreduced_to_libhomfly(d, engine, strands)) {
    Terms64 terms;
    if (!libhomfly_terms(d.text_of_crossed(), terms, why)) return false;
    answer = polynomial_text(terms);
    return true;
  }
  VZ result;
  if (free == d.components.size()) {
    result = split_unknots(static_cast<long long>(free) - 1);
  } else {
    if (!crossed_polynomial(d, engine, strands, result, why)) return false;
    if (free > 0) result = multiply(split_unknots(static_cast<long long>(free)), result);
  }
  answer = polynomial_text(result);
  return true;
}

// ---- Serving: one process for many diagrams ----
// "homfly -serve [-memory MIB]" answers diagram after diagram: it says "homfly serve 1" once,
// then reads crossing data texts, each closed by the word "end", and answers each with "The
// polynomial is:" and its line, or "homfly: " and the reason, then "done". A text may begin
// with "braid S": the caller saw the diagram as a closed braid on S strands (every component
// turning the same way about one point), which lets the coefficient bound use the braid. With a
// memory bound it holds its address space to that many MiB; a diagram that needs more makes it
// say "out of memory" and end (status 3), rather than take the machine's memory.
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

int serve(long long memory_mib, Engine engine) {
  catch_out_of_memory();
  // The collector's first heap is made before the bound, so that the bound only stops diagrams;
  // one MiB more of it cut its collections on small diagrams to a third and the helper's time
  // on them by a tenth (a larger heap gained a little more in a long run and lost it again in
  // the page faults of a short one).
  std::string answer, why;
  polynomial_of({1, 6, 1, 1, 2, -1, 3, 1, 1, -1, 2, 1, 3, -1, 1, 1, 2, 1, 3, 1}, Engine::kLibhomfly, 0, answer, why);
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
  bool want_strands = false;
  int strands = 0;
  while (input.next(word)) {
    if (want_strands) {
      want_strands = false;
      const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), strands);
      const bool read = error == std::errc() && end == word.data() + word.size();
      if (!read || strands < 1) spoiled = true;
      if (word != "end") continue;
    }
    if (word == "braid" && in.empty() && strands == 0 && !spoiled) {
      want_strands = true;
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
    try {
      if (spoiled)
        say("homfly: the crossing data holds something that is not a number\ndone\n");
      else if (polynomial_of(in, engine, strands, answer, why))
        say("The polynomial is:\n" + answer + "\ndone\n");
      else
        say("homfly: " + why + "\ndone\n");
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    in.clear();
    spoiled = false;
    strands = 0;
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
  Engine engine = Engine::kChosen;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "-serve") serving = true;
    if (a == "-memory" && k + 1 < argc) memory_mib = std::atoll(argv[++k]);
    if (a == "-engine" && k + 1 < argc) {
      const std::string name = argv[++k];
      engine = name == "regina" ? Engine::kRegina : name == "libhomfly" ? Engine::kLibhomfly : Engine::kChosen;
    }
  }
  if (serving) return serve(memory_mib, engine);
  std::vector<long long> in;
  long long x = 0;
  while (std::cin >> x) in.push_back(x);
  if (!std::cin.eof()) return fail("the crossing data holds something that is not a number");
  std::string answer, why;
  if (!polynomial_of(in, engine, 0, answer, why)) return fail(why.c_str());
  std::printf("The polynomial is:\n%s\n", answer.c_str());
  return 0;
}
