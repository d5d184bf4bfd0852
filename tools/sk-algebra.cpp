// sk-algebra: our stand-in for the computer-algebra program of the Alexander route. It reads,
// on standard input, exactly the Maple or Mathematica scripts that SK-alex writes, takes the
// determinant of their matrix over Z[t] exactly, normalises it (lowest power t^0, positive
// constant term) and prints what the script would print:
//   Skeinora poly is [c0, c1, ...]      ({...} for a Mathematica script)
//   Skeinora Det = N
#include <cctype>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "alexander_math.h"

namespace {

struct Parser {
  const std::string& s;
  std::size_t i = 0;
  char open, close;
  bool ok = true;

  void blanks() {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
  bool take(char c) {
    blanks();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  long long number() {
    blanks();
    long long v = 0;
    bool any = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
      v = v * 10 + (s[i++] - '0');
      any = true;
      if (v > 1000000000LL) ok = false;
    }
    if (!any) ok = false;
    return v;
  }
  // A sum of terms [sign] [integer] [*] [t [^ power]].
  skalg::Poly entry() {
    skalg::Poly p{0};
    bool first = true;
    for (;;) {
      blanks();
      int sign = 1;
      if (take('-')) sign = -1;
      else if (!take('+') && !first) break;
      first = false;
      blanks();
      long long coef = 1;
      bool has_number = i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));
      if (has_number) coef = number();
      int power = 0;
      // A number stands alone or multiplies t; without a number the term is t itself.
      const bool wants_t = !has_number || take('*');
      blanks();
      if (wants_t) {
        if (i >= s.size() || s[i] != 't') {
          ok = false;
          return p;
        }
        ++i;
        power = 1;
        if (take('^')) power = static_cast<int>(number());
      }
      if (power > 1000) {
        ok = false;
        return p;
      }
      if (static_cast<int>(p.size()) <= power) p.resize(static_cast<std::size_t>(power) + 1, 0);
      p[static_cast<std::size_t>(power)] += sign * coef;
      blanks();
      if (i >= s.size() || (s[i] != '+' && s[i] != '-')) break;
    }
    return p;
  }
  std::vector<std::vector<skalg::Poly>> matrix() {
    std::vector<std::vector<skalg::Poly>> rows;
    if (!take(open)) {
      ok = false;
      return rows;
    }
    if (take(close)) return rows;
    do {
      std::vector<skalg::Poly> row;
      if (!take(open)) {
        ok = false;
        return rows;
      }
      do row.push_back(entry());
      while (ok && take(','));
      if (!take(close)) ok = false;
      rows.push_back(row);
    } while (ok && take(','));
    if (!take(close)) ok = false;
    return rows;
  }
};

}  // namespace

int main() {
  const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  const std::size_t maple = text.find("Matrix(");
  const std::size_t mathematica = text.find("m = {");
  bool is_mathematica = false;
  std::size_t start = 0;
  if (maple != std::string::npos) {
    start = maple + 7;
  } else if (mathematica != std::string::npos) {
    start = mathematica + 4;
    is_mathematica = true;
  } else {
    std::printf("Error, no Alexander matrix in the input\n");
    return 1;
  }
  Parser parser{text, start, is_mathematica ? '{' : '[', is_mathematica ? '}' : ']'};
  const auto rows = parser.matrix();
  const int n = static_cast<int>(rows.size());
  bool square = parser.ok;
  for (const auto& r : rows) square = square && static_cast<int>(r.size()) == n;
  if (!square) {
    std::printf("Error, the matrix is not a square matrix of polynomials in t\n");
    return 1;
  }
  std::vector<skalg::Poly> m;
  for (const auto& r : rows) m.insert(m.end(), r.begin(), r.end());
  const auto poly = skalg::normalise_alexander(skalg::polynomial_determinant(m, n));
  std::string list = is_mathematica ? "{" : "[";
  for (std::size_t k = 0; k < poly.size(); ++k) list += (k ? ", " : "") + skalg::to_decimal(poly[k]);
  list += is_mathematica ? "}" : "]";
  skalg::BigInt det = skalg::evaluate(poly, -1);
  det.negative = false;
  std::printf("Skeinora poly is %s\n", list.c_str());
  std::printf("Skeinora Det = %s\n", skalg::to_decimal(det).c_str());
  return 0;
}
