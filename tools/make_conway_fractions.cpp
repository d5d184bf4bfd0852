// Generator of the solver's fraction files: the two-bridge knots to 10 crossings in the order
// of the knot-distance universe under their catalogue names, each chiral knot followed by its
// mirror image marked "^"; and the two-bridge links to 7 crossings, named by the link table
// where determinant and Jones polynomial (from the Kauffman bracket of the rational tangle)
// identify them, else S(p,q).
//
//   make_conway_fractions knots OUT.txt
//   make_conway_fractions links links_upto7_katlas.csv ROLFSEN-NAMES.csv OUT.txt
// (the names file: the columns rolfsen_name and thistlethwaite_name of the link table)
#include "csv_table.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/plane_geometry.h"
#include "tangle/ravelix/rational_knot_table.h"

namespace {

// Laurent polynomials: exponent -> coefficient.
using Poly = std::map<int, long long>;

Poly mul(const Poly& a, const Poly& b) {
  Poly r;
  for (const auto& [e, c] : a)
    for (const auto& [f, d] : b) r[e + f] += c * d;
  std::erase_if(r, [](const auto& t) { return t.second == 0; });
  return r;
}
Poly add(const Poly& a, const Poly& b) {
  Poly r = a;
  for (const auto& [e, c] : b) r[e] += c;
  std::erase_if(r, [](const auto& t) { return t.second == 0; });
  return r;
}

// A tangle's bracket a<0> + b<inf>, in the variable A.
struct Bracket {
  Poly a, b;
};
const Poly kDelta = {{2, -1}, {-2, -1}};

// T + [s], s = +1 or -1: [1] = A<0> + A^-1<inf>, and <inf> + <inf> = delta <inf>.
Bracket add_twist(const Bracket& t, int s) {
  const Poly x = {{s, 1}}, y = {{-s, 1}};
  return {mul(t.a, x), add(add(mul(t.a, y), mul(t.b, x)), mul(mul(t.b, y), kDelta))};
}

// N(p/q) through p/q = a1 - 1/(a2 - 1/(...)): T_k = [a_k] + rot(T_k+1), rot swapping 0 and inf.
Poly numerator_bracket(long long p, long long q) {
  std::vector<long long> terms;
  while (q != 0) {
    long long a = p / q;
    if (a * q != p) ++a;  // p, q > 0: the remainder a q - p lies in 0 .. q - 1
    terms.push_back(a);
    const long long r = a * q - p;
    p = q, q = r;
  }
  Bracket t{{{0, 1}}, {}};  // the tangle 0
  for (auto it = terms.rbegin(); it != terms.rend(); ++it) {
    if (it != terms.rbegin()) t = {t.b, t.a};
    for (long long k = 0; k < *it; ++k) t = add_twist(t, 1);
  }
  return add(mul(t.a, kDelta), t.b);
}

// The polynomial in steps of `step` from its lowest power, sign of the first term positive.
std::vector<long long> normalise(const Poly& p, int step, bool reverse) {
  std::vector<long long> v;
  if (p.empty()) return v;
  const int lo = p.begin()->first, hi = p.rbegin()->first;
  for (int e = lo; e <= hi; e += step) {
    auto it = p.find(e);
    v.push_back(it == p.end() ? 0 : it->second);
  }
  if (reverse) std::reverse(v.begin(), v.end());
  if (!v.empty() && v[0] < 0)
    for (long long& c : v) c = -c;
  return v;
}

// Jones in t from the bracket: A^m stands for t^(-m/4).
std::vector<long long> jones_of(long long p, long long q, bool mirror) {
  return normalise(numerator_bracket(p, q), 4, !mirror);
}

std::string fraction_line(const std::string& name, int p, int q) {
  return name + " " + std::to_string(p) + " " + std::to_string(q);
}

// A Mathematica polynomial in q with half-integer powers, as coefficients in steps of q^(1/2)
// would be; the powers of one link differ by whole numbers, so steps of 2 in half-units.
long long read_int(const std::string& s) { return s.empty() ? 1 : std::stoll(s); }
int half_exponent(const std::string& m) {
  if (m == "q") return 2;
  if (m == "Sqrt[q]") return 1;
  std::string e = m.substr(2);
  e.erase(std::remove_if(e.begin(), e.end(), [](char c) { return c == '(' || c == ')'; }), e.end());
  const auto slash = e.find('/');
  if (slash == std::string::npos) return 2 * std::stoi(e);
  return 2 * std::stoi(e.substr(0, slash)) / std::stoi(e.substr(slash + 1));
}
Poly read_katlas_jones(const std::string& text) {
  Poly r;
  std::vector<std::string> terms;
  std::string cur;
  int depth = 0;
  for (char c : text) {
    if ((c == '+' || c == '-') && depth == 0 && !cur.empty()) terms.push_back(cur), cur.clear();
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    cur += c;
  }
  if (!cur.empty()) terms.push_back(cur);
  for (std::string t : terms) {
    long long sign = 1;
    if (t[0] == '+' || t[0] == '-') sign = t[0] == '-' ? -1 : 1, t = t.substr(1);
    if (t.front() == '(' && t.back() == ')') t = t.substr(1, t.size() - 2);
    std::size_t slash = std::string::npos;
    depth = 0;
    for (std::size_t k = 0; k < t.size() && slash == std::string::npos; ++k) {
      if (t[k] == '(' || t[k] == '[') ++depth;
      if (t[k] == ')' || t[k] == ']') --depth;
      if (t[k] == '/' && depth == 0) slash = k;
    }
    long long c = 1;
    int e = 0;
    if (slash != std::string::npos) {
      c = read_int(t.substr(0, slash));
      e = -half_exponent(t.substr(slash + 1));
    } else if (auto star = t.find('*'); star != std::string::npos) {
      c = read_int(t.substr(0, star));
      e = half_exponent(t.substr(star + 1));
    } else if (t.find('q') != std::string::npos) {
      e = half_exponent(t);
    } else {
      c = read_int(t);
    }
    r[e] += sign * c;
  }
  std::erase_if(r, [](const auto& x) { return x.second == 0; });
  return r;
}

bool write_file(const char* path, const std::vector<std::string>& lines) {
  std::FILE* f = std::fopen(path, "w");
  if (!f) return false;
  std::fprintf(f, "%zu\n", lines.size());
  for (const std::string& l : lines) std::fprintf(f, "%s\n", l.c_str());
  return std::fclose(f) == 0;
}

int knots(const char* out) {
  std::vector<std::string> lines;
  for (int k = 0; k < kRationalKnotSlots; ++k) {
    const int p = kRationalKnotUniverseP[k], q = kRationalKnotUniverseQ[k];
    if (p <= 1 || q <= 0) continue;
    const int c = Nxings(p, q);
    if (c < 3 || c > 10) continue;
    std::string name;
    if (!name_rational_knot(name, nullptr, 0, p, q) || name.find('S') == 0) {
      std::fprintf(stderr, "no catalogue name for %d/%d\n", p, q);
      return 1;
    }
    name = name.substr(name.rfind(' ') + 1);
    if (name.back() == '*') name.back() = '^';
    lines.push_back(name + " " + std::to_string(p) + " " + std::to_string(q));
  }
  return write_file(out, lines) ? 0 : 1;
}

int links(const char* katlas, const char* rolfsen, const char* out) {
  std::map<std::string, std::string> rolfsen_of;
  for (auto& r : read_csv(rolfsen)) {
    std::string n = r["rolfsen_name"];
    std::replace(n.begin(), n.end(), '^', '.');
    std::replace(n.begin(), n.end(), '_', '.');
    rolfsen_of[r["thistlethwaite_name"]] = n;
  }
  struct Known {
    std::string name;
    int det;
    std::vector<long long> jones;
  };
  std::vector<Known> known;
  for (auto& r : read_csv(katlas)) {
    if (r["components"] != "2") continue;
    known.push_back({rolfsen_of.count(r["name"]) ? rolfsen_of[r["name"]] : r["name"], std::stoi(r["determinant"]),
                     normalise(read_katlas_jones(r["jones_katlas_q"]), 2, false)});
  }
  // One representative per link up to the choice of q (q, its inverse mod p); mirrors -q.
  struct Entry {
    int c, p, q;
  };
  std::vector<Entry> entries;
  std::set<std::pair<int, int>> seen;
  for (int p = 2; p <= 200; p += 2)
    for (int q = 1; q < p; q += 2) {
      if (std::gcd(p, q) != 1 || seen.count({p, q})) continue;
      const int c = Nxings(p, q);
      if (c > 7) continue;
      int inv = 1;
      while ((inv * q) % p != 1) ++inv;
      for (int r : {q, inv, p - q, p - inv}) seen.insert({p, r});
      entries.push_back({c, p, q});
    }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.c < b.c; });
  std::vector<std::string> lines;
  for (const Entry& e : entries) {
    const std::vector<long long> j = jones_of(e.p, e.q, false), m = jones_of(e.p, e.q, true);
    std::string name;
    bool mirrored = false;
    for (const Known& k : known) {
      if (k.det != e.p) continue;
      if (k.jones == j) name = k.name;
      else if (k.jones == m) name = k.name, mirrored = true;
    }
    int inv = 1;
    while ((inv * e.q) % e.p != 1) ++inv;
    const bool amphichiral = (e.q + e.q) % e.p == 0 || (e.q + inv) % e.p == 0 || j == m;
    const std::string sname = "S(" + std::to_string(e.p) + "," + std::to_string(e.q) + ")";
    const int plain = name.empty() || !mirrored ? e.q : e.p - e.q;
    if (name.empty()) name = sname;
    lines.push_back(fraction_line(name, e.p, plain));
    if (!amphichiral) lines.push_back(fraction_line(name + "^", e.p, e.p - plain));
  }
  return write_file(out, lines) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (what == "knots" && argc == 3) return knots(argv[2]);
  if (what == "links" && argc == 5) return links(argv[2], argv[3], argv[4]);
  std::fprintf(stderr, "usage: make_conway_fractions knots OUT | links KATLAS.csv ROLFSEN.csv OUT\n");
  return 2;
}
