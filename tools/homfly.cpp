// homfly: the HOMFLY-PT program of the legacy route. Called as "homfly -stdin -quiet -sk", it
// reads the crossing data file on standard input:
//   the number of components; per component the number of its passes, then per pass the
//   crossing's id and 1 (over) or -1 (under); then per crossing its id and sign.
// It answers "The polynomial is:" and one line with P(v, z) in the knot table's convention:
// P(unknot) = 1 and v^-1 P(L+) - v P(L-) = z P(L0), grouped by powers of z, e.g.
// "(2*v^2-v^4)+v^2*z^2" for the positive trefoil.
//
// The skein computation is Debian's libhomfly (Jenkins' algorithm). It answers in its own
// variables L and M with l P(L+) + l^-1 P(L-) + m P(L0) = 0; l = i/v and m = -iz bring that to
// ours. It cannot take a component without crossings, so each such component is split off
// first: a split unknotted component multiplies P by (v^-1 - v) / z.
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <homfly.h>
}

namespace {

// (power of z, power of v) -> coefficient.
using VZ = std::map<std::pair<int, int>, long long>;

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

std::string power_text(char var, int e) {
  std::string s(1, var);
  if (e < 0) s += "^(" + std::to_string(e) + ")";
  else if (e != 1) s += "^" + std::to_string(e);
  return s;
}

// One monomial c v^e without its sign (the caller writes it); "1" for c = 1, e = 0.
std::string monomial_text(long long c, int e) {
  const long long m = c < 0 ? -c : c;
  if (e == 0) return std::to_string(m);
  return (m == 1 ? "" : std::to_string(m) + "*") + power_text('v', e);
}

std::string polynomial_text(const VZ& p) {
  if (p.empty()) return "0";
  std::map<int, std::vector<std::pair<int, long long>>> by_z;
  for (const auto& [k, c] : p) by_z[k.first].push_back({k.second, c});
  std::string out;
  for (const auto& [z, terms] : by_z) {
    std::string group;
    if (terms.size() == 1) {
      const auto [e, c] = terms[0];
      const bool bare = z != 0 && e == 0 && (c == 1 || c == -1);
      group = std::string(c < 0 ? "-" : (out.empty() ? "" : "+")) + (bare ? "" : monomial_text(c, e));
      if (z != 0) group += (bare ? "" : "*") + power_text('z', z);
    } else {
      std::string inner;
      for (const auto& [e, c] : terms) inner += std::string(c < 0 ? "-" : (inner.empty() ? "" : "+")) + monomial_text(c, e);
      group = std::string(out.empty() ? "" : "+") + "(" + inner + ")";
      if (z != 0) group += "*" + power_text('z', z);
    }
    out += group;
  }
  return out;
}

}  // namespace

int main() {
  std::vector<long long> in;
  long long x = 0;
  while (std::cin >> x) in.push_back(x);
  if (!std::cin.eof()) return fail("the crossing data holds something that is not a number");
  std::size_t at = 0;
  auto next = [&](long long& v) {
    if (at >= in.size()) return false;
    v = in[at++];
    return true;
  };
  long long components = 0;
  if (!next(components) || components < 1 || components > 100000) return fail("bad component count");
  std::vector<std::vector<std::pair<long long, int>>> passes;
  long long total = 0;
  for (long long c = 0; c < components; ++c) {
    long long n = 0;
    if (!next(n) || n < 0 || n > 1000000) return fail("bad pass count");
    std::vector<std::pair<long long, int>> comp;
    for (long long k = 0; k < n; ++k) {
      long long id = 0, over = 0;
      if (!next(id) || !next(over) || (over != 1 && over != -1)) return fail("bad pass");
      comp.push_back({id, static_cast<int>(over)});
    }
    total += n;
    passes.push_back(comp);
  }
  if (total % 2) return fail("every crossing must be passed twice");
  const long long crossings = total / 2;
  std::map<long long, int> number, sign;  // crossing id -> 0..n-1, and its sign
  for (long long k = 0; k < crossings; ++k) {
    long long id = 0, s = 0;
    if (!next(id) || !next(s) || (s != 1 && s != -1) || number.count(id)) return fail("bad crossing sign line");
    const int index = static_cast<int>(number.size());
    number[id] = index;
    sign[id] = static_cast<int>(s);
  }
  if (at != in.size()) return fail("extra numbers after the crossing signs");
  std::map<long long, std::pair<int, int>> seen;  // over and under passes of each id
  for (const auto& comp : passes)
    for (const auto& [id, over] : comp) {
      if (!number.count(id)) return fail("a pass through a crossing without a sign");
      (over == 1 ? seen[id].first : seen[id].second)++;
    }
  for (const auto& [id, s] : seen)
    if (s.first != 1 || s.second != 1) return fail("a crossing must be passed once over and once under");

  // Split unknotted components each contribute the factor (v^-1 - v) / z.
  const VZ delta{{{-1, -1}, 1}, {{-1, 1}, -1}};
  VZ result{{{0, 0}, 1}};
  std::string text;
  int kept = 0;
  for (const auto& comp : passes) {
    if (comp.empty()) continue;
    ++kept;
    text += " " + std::to_string(comp.size());
    for (const auto& [id, over] : comp) text += " " + std::to_string(number[id]) + " " + std::to_string(over);
  }
  const long long split = components - kept;
  if (kept == 0) {
    for (long long k = 1; k < split; ++k) result = multiply(result, delta);
  } else {
    for (long long k = 0; k < split; ++k) result = multiply(result, delta);
    text = std::to_string(kept) + text;
    for (const auto& [id, n] : number) text += " " + std::to_string(n) + " " + std::to_string(sign[id]);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    Poly* p = ::homfly(buffer.data());
    if (!p) return fail("the skein computation failed");
    VZ answer;
    for (sb4 k = 0; k < p->len; ++k) {
      const Term& t = p->term[k];
      const int a = t.l, b = t.m;
      if ((a + b) % 2) return fail("the skein computation gave a term of odd degree");
      // L^a M^b -> (i/v)^a (-iz)^b = (-1)^b i^(a+b) v^-a z^b.
      long long c = t.coef;
      if (b % 2) c = -c;
      if (((a + b) / 2) % 2) c = -c;
      answer[{b, -a}] += c;
    }
    std::erase_if(answer, [](const auto& e) { return e.second == 0; });
    result = multiply(result, answer);
  }
  std::printf("The polynomial is:\n%s\n", polynomial_text(result).c_str());
  return 0;
}
