// The solver's arithmetic of rational tangles: inverses, expansions, convergents, closure
// tests, calculator programs and the error texts with their line and source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tangle/ravelix/rational_arithmetic.h"

using V = std::vector<RavInt>;

// The error text is the solver's one global: every test starts and ends without one.
class RavelixArithmetic : public testing::Test {
 protected:
  void SetUp() override { ravelix_error_text.clear(); }
  void TearDown() override { ravelix_error_text.clear(); }
};

TEST_F(RavelixArithmetic, ModularInverses) {
  // Results lie in 1 ... |m|, so modulus 1 gives 1, not 0; -9 means no inverse, as for 2 modulo 4.
  // With modulus 0, 1 and -1 are their own inverses.
  const struct {
    RavInt u, m, x;
  } cases[] = {{3, 7, 5}, {2, 4, -9}, {5, 1, 1}, {-1, 0, -1}, {1, 0, 1}, {2, 0, -9}, {3, -7, 5}, {-3, 7, 2}, {4, 9, 7}};
  for (const auto& c : cases) EXPECT_EQ(modular_inverse(c.u, c.m), c.x) << c.u << " mod " << c.m;
  // The extended Euclid gives the value of the linear scan over 1 ... |m|.
  for (RavInt m = -30; m <= 30; ++m)
    for (RavInt u = -20; u <= 20; ++u) {
      if (m == 0) continue;
      RavInt scan = -9;
      // No break is needed: among |m| consecutive numbers at most one x solves x*u = 1 modulo m.
      for (RavInt x = 1; x <= (m < 0 ? -m : m); ++x)
        if ((x * u - 1) % m == 0) scan = x;
      ASSERT_EQ(modular_inverse(u, m), scan) << u << " mod " << m;
    }
}

TEST_F(RavelixArithmetic, ExpansionsAndConvergents) {
  // Each expansion has an odd number of terms. An even one gets its last term split: 7/3 = [2, 3]
  // becomes [2, 2, 1]. A negative fraction negates each term, and 1/0 is [0, -1, 1] because -1 +
  // 1/1 = 0.
  const struct {
    RavInt a, b;
    V terms;
  } cases[] = {{7, 3, {2, 2, 1}},    {-7, 3, {-2, -2, -1}}, {7, -3, {-2, -2, -1}}, {-7, -3, {2, 2, 1}},
               {3, 7, {0, 2, 3}},    {1, 2, {0, 1, 1}},     {13, 5, {2, 1, 1, 1, 1}}, {5, 1, {5}},
               {0, 5, {0}},          {1, 0, {0, -1, 1}},    {-1, 0, {0, 1, -1}},    {2, 4, {0, 1, 1}},
               {2, 0, {0, -1, 1}}};
  for (const auto& c : cases) EXPECT_EQ(fraction_expand(c.a, c.b), c.terms) << c.a << "/" << c.b;
  EXPECT_TRUE(ravelix_error_text.empty());
  // Fibonacci ratios: F(n+1)/F(n) has n - 1 Euclidean terms. F(30)/F(29) has 28, split into
  // 29; F(32)/F(31) would need a 30th.
  std::vector<RavInt> fib = {0, 1};
  while (fib.size() < 33) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
  EXPECT_EQ(fraction_expand(fib[30], fib[29]).size(), 29u);
  EXPECT_TRUE(ravelix_error_text.empty());
  EXPECT_TRUE(fraction_expand(fib[32], fib[31]).empty());
  EXPECT_EQ(ravelix_error_text, "array length exceeded (line 341 file ravelix/Ravelix-util)");
  ravelix_error_text.clear();

  // Each row holds two neighbouring fractions: in {5, 2, 3, 7}, 5/2 is [2, 2] without the last
  // term and 7/3 the whole. Their cross products differ by one: 5*3 - 2*7 = 1.
  const struct {
    V terms;
    Convergents q;
  } abxy[] = {{{2, 2, 1}, {5, 2, 3, 7}}, {{0, 2, 3}, {1, 2, 7, 3}}, {{5}, {1, 0, 1, 5}}, {{0, -1, 1}, {1, -1, 0, 1}}};
  for (const auto& c : abxy) {
    Convergents q;
    ASSERT_TRUE(continued_fraction_abxy(c.terms, q));
    EXPECT_EQ((V{q.a, q.b, q.x, q.y}), (V{c.q.a, c.q.b, c.q.x, c.q.y}));
  }
  Convergents q;
  EXPECT_FALSE(continued_fraction_abxy({1, 2}, q));
  EXPECT_EQ(ravelix_error_text, "n must be odd \n (line 100 file ravelix/Ravelix-util)");
  ravelix_error_text.clear();
}

TEST_F(RavelixArithmetic, ClosureOfSums) {
  // The numerator alone does not decide: 1/2 + 1/3 gives 1*3 + 1*2 = 5, yet 5/1 is refused with
  // -8. The accepted 5/4, 5/-1 and -5/1 agree, since 4 = -1 modulo 5.
  const struct {
    RavInt p1, q1, p2, q2, P, Q, result;
  } cases[] = {{1, 1, 0, 1, 1, 1, 1},  {1, 1, 1, 1, 2, 1, 1},  {1, 1, 1, 1, 3, 1, -8}, {1, 2, 1, 3, 5, 4, 1},
               {1, 2, 1, 3, 5, -1, 1}, {1, 2, 1, 3, -5, 1, 1}, {1, 2, 1, 3, 5, 1, -8}};
  for (const auto& c : cases)
    EXPECT_EQ(check_addition(c.p1, c.q1, c.p2, c.q2, c.P, c.Q), c.result) << c.p1 << "/" << c.q1 << " + " << c.p2
                                                                            << "/" << c.q2;
  EXPECT_TRUE(ravelix_error_text.empty());
  // With 0/2 the equation p*d - q*j = -1 would need 2*j = 1, which no integer solves. That gives 0
  // and an error text, whereas a plain mismatch gives -8 and no text.
  EXPECT_EQ(check_addition(0, 2, 3, 1, 3, 1), 0);
  EXPECT_EQ(ravelix_error_text, "Ravelix mistake:  pd-qj != -1\n (line 52 file ravelix/Ravelix-util)");
  ravelix_error_text.clear();
  EXPECT_EQ(check_addition(0, -1, 3, 1, 3, 1), 1);
  // The solver's non-rational tangle with the continued fraction [1] and t = 0 reduces to a
  // sum: (1/1 + 1/1)*(0, -1) + 1/1 closes like 1/1 + (1 + a*y)/1.
  EXPECT_NE(check_nonrational_closure(1, 1, 1, 1, 0, {1}, 1, 1, 3, 1), 0);
}

TEST_F(RavelixArithmetic, CalculatorPrograms) {
  // The expansion's terms are written last first: 7/3 = [2, 2, 1] becomes "12*2*". A negative
  // value adds a final z, and a number of two digits is bracketed.
  const struct {
    RavInt p, q;
    const char* text;
  } cases[] = {{7, 3, "12*2*"}, {-7, 3, "12*2*z"}, {3, 7, "32*0*"}, {-2, 1, "2z"}, {-1, 2, "11*0*z"},
               {13, 5, "11*1*1*2*"}, {10, 3, "12*3*"}, {0, 1, "0"}, {0, -4, "0"}, {1, 0, "i"}, {15, 1, "(15)"}};
  for (const auto& c : cases) EXPECT_EQ(ravelix_tcalc_string(c.p, c.q).value_or("?"), c.text) << c.p << "/" << c.q;
  ravelix_zero_as_underscore = true;
  EXPECT_EQ(ravelix_tcalc_string(0, 1).value_or("?"), "_");
  EXPECT_EQ(ravelix_tcalc_string(1, 10).value_or("?"), "19*_*");
  EXPECT_EQ(ravelix_tcalc_string(10, 1).value_or("?"), "(10)");
  // The fixture resets only the error text, so this global flag must be put back here or later
  // tests would see "_" for 0.
  ravelix_zero_as_underscore = false;
  // The signs cancel in -2/-1, giving "2", but not in 1/-1, giving "1z"; s then joins the two.
  EXPECT_EQ(rational_sum_tcalc_string(-2, -1, 1, -1), "21zs");
  EXPECT_TRUE(ravelix_error_text.empty());
  EXPECT_FALSE(ravelix_tcalc_string(0, 0).has_value());
  EXPECT_EQ(ravelix_error_text, "rational_to_tcalc_string () called with arguments (0,0) (line 195 file ravelix/Ravelix-util)");
  ravelix_error_text.clear();
}
