// SK-alex: the converter of the Alexander route. It reads the crossing input of one knot on
// standard input (an empty line, the crossing count N, then per crossing, numbered by the order
// in which the walk passes under them, the number of the next under pass along its over strand
// and its sign) and builds the Alexander matrix of the diagram: arc k ends at under pass k, and
// crossing k ties its incoming arc k, outgoing arc k + 1 and over arc.
//   -numeric N   one line: the exact |Alexander(N)|
//   -maple       a Maple script that prints the polynomial and the determinant
//   -mathm       the same for Mathematica
// Every script line the algebra program prints for us begins with "Skeinora".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "alexander_math.h"

namespace {

int fail(const char* why) {
  std::fprintf(stderr, "SK-alex: %s\n", why);
  return 1;
}

// One row per crossing, N columns; entries a + b t as {a, b}. The last row and column are
// dropped: any first minor gives the polynomial up to a unit.
bool read_alexander_minor(int& n, std::vector<skalg::Poly>& minor) {
  long long count = 0;
  if (!(std::cin >> count) || count < 0 || count > 100000) return false;
  n = static_cast<int>(count);
  std::vector<skalg::Poly> full(static_cast<std::size_t>(n) * n, skalg::Poly{0, 0});
  for (int k = 0; k < n; ++k) {
    long long over = 0, sign = 0;
    if (!(std::cin >> over >> sign) || over < 1 || over > n || (sign != 1 && sign != -1)) return false;
    const int in = k, out = (k + 1) % n, o = static_cast<int>(over) - 1;
    auto at = [&](int c) -> skalg::Poly& { return full[static_cast<std::size_t>(k) * n + c]; };
    // Fox derivatives of the Wirtinger relation at the crossing.
    at(o)[0] += 1;
    at(o)[1] -= 1;
    if (sign == 1) {
      at(in)[1] += 1;
      at(out)[0] -= 1;
    } else {
      at(in)[0] -= 1;
      at(out)[1] += 1;
    }
  }
  std::string rest;
  if (std::cin >> rest) return false;
  const int m = n > 0 ? n - 1 : 0;
  minor.assign(static_cast<std::size_t>(m) * m, skalg::Poly{0, 0});
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < m; ++c) minor[static_cast<std::size_t>(r) * m + c] = full[static_cast<std::size_t>(r) * n + c];
  n = m;
  return true;
}

std::string entry_text(const skalg::Poly& e) {
  const long long a = e[0], b = e[1];
  std::ostringstream s;
  if (b == 0) {
    s << a;
    return s.str();
  }
  if (a != 0) s << a << (b > 0 ? "+" : "-");
  else if (b < 0) s << "-";
  const long long mb = b < 0 ? -b : b;
  if (mb != 1) s << mb << "*";
  s << "t";
  return s.str();
}

void write_matrix(const std::vector<skalg::Poly>& m, int n, const char* open, const char* close) {
  std::printf("%s", open);
  for (int r = 0; r < n; ++r) {
    std::printf("%s%s", r ? ",\n  " : "", open);
    for (int c = 0; c < n; ++c) std::printf("%s%s", c ? ", " : "", entry_text(m[static_cast<std::size_t>(r) * n + c]).c_str());
    std::printf("%s", close);
  }
  std::printf("%s", close);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "-numeric" && mode != "-maple" && mode != "-mathm")
    return fail("usage: SK-alex -numeric N | -maple | -mathm  < crossing-input");
  long long value = 0;
  if (mode == "-numeric") {
    if (argc < 3) return fail("-numeric needs a value");
    char* end = nullptr;
    value = std::strtoll(argv[2], &end, 10);
    if (!*argv[2] || *end || value == 0) return fail("-numeric needs a non-zero integer");
  }
  int n = 0;
  std::vector<skalg::Poly> m;
  if (!read_alexander_minor(n, m)) return fail("malformed crossing input");
  if (mode == "-numeric") {
    skalg::BigInt result;
    if (value == 1 || value == -1) {
      // A unit factor t^k has absolute value 1 here, so the minor's value is the answer.
      std::vector<long long> a(m.size());
      for (std::size_t k = 0; k < m.size(); ++k) a[k] = m[k][0] + m[k][1] * value;
      result = skalg::integer_determinant(a, n);
    } else {
      result = skalg::evaluate(skalg::normalise_alexander(skalg::polynomial_determinant(m, n)), value);
    }
    result.negative = false;
    std::printf("%s\n", skalg::to_decimal(result).c_str());
    return 0;
  }
  if (mode == "-maple") {
    std::printf("# Alexander matrix of a knot diagram (a first minor), written by SK-alex\n");
    std::printf("M := Matrix(");
    write_matrix(m, n, "[", "]");
    std::printf("):\n");
    std::printf("d := expand(LinearAlgebra:-Determinant(M)):\n");
    std::printf("d := expand(d / t^ldegree(d, t)):\n");
    std::printf("if coeff(d, t, 0) < 0 then d := -d fi:\n");
    std::printf("printf(\"Skeinora poly is %%a\\n\", [seq(coeff(d, t, i), i = 0 .. degree(d, t))]);\n");
    std::printf("printf(\"Skeinora Det = %%d\\n\", abs(eval(d, t = -1)));\n");
    std::printf("quit;\n");
  } else {
    std::printf("(* Alexander matrix of a knot diagram (a first minor), written by SK-alex *)\n");
    std::printf("m = ");
    write_matrix(m, n, "{", "}");
    std::printf(";\n");
    std::printf("d = Expand[Det[m]];\n");
    std::printf("d = Expand[d / t^Exponent[d, t, Min]];\n");
    std::printf("If[Coefficient[d, t, 0] < 0, d = -d];\n");
    std::printf("Print[\"Skeinora poly is \", CoefficientList[d, t]];\n");
    std::printf("Print[\"Skeinora Det = \", Abs[d /. t -> -1]];\n");
    std::printf("Quit[];\n");
  }
  return 0;
}
