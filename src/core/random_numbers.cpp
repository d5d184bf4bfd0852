/*
 * Turns one integer state into uniform, integer, real and Gaussian numbers. Each draw advances the
 * state through step(), so the order and number of draws decide what comes next. The backslash
 * forms read a range or a mean and sigma from the text after their letter and then call these
 * draws. Seeding sets the state and drops the Gaussian held back from the last pair, while the
 * seed command can also save the state and put it back.
 */
#include "core/random_numbers.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"

std::int32_t rand_state = 1;
std::int32_t saved_rand_state = 2;
int rand_seed_trace = 0;

namespace {
constexpr std::int32_t kMultiplier = 16807;
constexpr std::int32_t kModulus = 2147483647;  // 2^31 - 1
constexpr std::int32_t kQuotient = 127773;     // kModulus / kMultiplier
constexpr std::int32_t kRemainder = 2836;      // kModulus % kMultiplier
constexpr double kModulusReal = 2147483647.0;

// The polar method makes two deviates at once, and the second waits here for the next Gaussian
// call. It is kept before mean and sigma are applied, so that call can use its own.
bool gaussian_cached = false;
double gaussian_cache = 0.0;

// state = a * state mod m without leaving 32-bit signed arithmetic (Schrage).
inline std::int32_t step() {
  std::int32_t hi = rand_state / kQuotient;
  std::int32_t lo = rand_state - hi * kQuotient;
  // With the state in 1 .. m-1, lo is at most 127772 and hi at most 16807, so the products stay
  // below 2147464005 and 47664653 and neither they nor their difference overflow.
  std::int32_t test = kMultiplier * lo - kRemainder * hi;
  // The modulus is prime, so a state in 1 .. m-1 never gives 0 here. A state of 0 would become m
  // and stay there for good. From state 1, hi is 0 and lo is 1, and the next state is 16807.
  rand_state = test > 0 ? test : test + kModulus;
  return rand_state;
}

// One pair of the polar method: returns v2 f and leaves v1 f in the cache.
double polar_pair() {
  double v1, v2, w;
  // Points outside the unit circle are drawn again, so a pair takes two steps or more. A w of 0 is
  // refused too, because the logarithm and the division below need a positive value.
  do {
    v1 = 2.0 * step() / kModulusReal - 1.0;
    v2 = 2.0 * step() / kModulusReal - 1.0;
    w = v1 * v1 + v2 * v2;
  } while (w >= 1.0 || w == 0.0);
  double f = std::sqrt(-2.0 * std::log(w) / w);
  gaussian_cache = v1 * f;
  gaussian_cached = true;
  return v2 * f;
}

// \ri: +-N, +N, N or [a/b]; an integer drawn from the closed range.
WordKind random_integer_form(const std::string& spec, int* iv, double* dv) {
  // Text that holds no number leaves both ends at 0, and the result is then 0 without a complaint.
  int lo = 0, hi = 0;
  if (spec.rfind("+-", 0) == 0) {
    int n = 0;
    std::sscanf(spec.c_str() + 2, "%d", &n);
    lo = -n;
    hi = n;
  } else if (!spec.empty() && spec[0] == '[') {
    std::sscanf(spec.c_str(), "[%d/%d]", &lo, &hi);
  } else {
    std::sscanf(spec.c_str(), "%d", &hi);
  }
  // Ends may come in either order: [7/3] draws from 3 to 7, and a plain -4 gives the range -4 to
  // 0.
  if (lo > hi) std::swap(lo, hi);
  int v = rand_integer(lo, hi + 1);
  if (par::Debug) print_message(format_text("random integer in range [%d, %d] is %d\n", lo, hi, v));
  *iv = v;
  *dv = v;
  return kWordInteger;
}

// \rr: +-X, +X, X, [a/b], {a/b} (random sign) or mMEANsSIGMA (Gaussian).
WordKind random_real_form(const std::string& spec, int* iv, double* dv) {
  double a = 0.0, b = 0.0, value = 0.0;
  bool ok = false;
  bool gaussian = false;
  double sign = 1.0;
  const char* s = spec.c_str();
  if (spec.rfind("+-", 0) == 0) {
    ok = std::sscanf(s + 2, "%lf", &b) == 1;
    a = -b;
  } else if (spec[0] == '[') {
    ok = std::sscanf(s, "[%lf/%lf]", &a, &b) == 2;
  } else if (spec[0] == '{') {
    // The sign is drawn first, so the sequence does not depend on whether the numbers parse.
    sign = rand_uniform() < 0.5 ? -1.0 : 1.0;
    ok = std::sscanf(s, "{%lf/%lf}", &a, &b) == 2;
  } else if (spec[0] == 'm') {
    // For example, m2s0.5 asks for mean 2 and sigma 0.5.
    ok = std::sscanf(s, "m%lfs%lf", &a, &b) == 2;
    gaussian = true;
  } else {
    ok = std::sscanf(s, "%lf", &b) == 1;
    a = 0.0;
  }
  if (!ok) {
    complain("!badly formed random number specification");
    return kWordMalformed;
  }
  if (gaussian) {
    value = rand_gaussian(a, b);
    if (par::Debug) print_message(format_text("random gaussian with mean = %f, sigma = %f is %f\n", a, b, value));
  } else {
    // For {1/3} the draw lies between 1 and 3, and the sign chosen earlier moves it to -3 .. -1
    // half of the time. The other forms keep the sign at 1.
    value = sign * rand_real(a, b);
    if (par::Debug) print_message(format_text("random real in range [%f, %f] is %f\n", a, b, value));
  }
  *dv = value;
  *iv = round_to_int(value);
  return kWordReal;
}

// \rl[a/b]: log-uniform between two positive ends.
WordKind random_log_form(const std::string& spec, int* iv, double* dv) {
  double a = 0.0, b = 0.0;
  if (spec.empty() || spec[0] != '[' || std::sscanf(spec.c_str(), "[%lf/%lf]", &a, &b) != 2) {
    complain("!error setting parameter");
    return kWordMalformed;
  }
  if (a <= 0.0 || b <= 0.0) {
    complain("!values must be positive");
    return kWordMalformed;
  }
  // The draw is uniform in the logarithm, so equal ratios are equally likely: for [1/100], a
  // uniform number of 0.5 gives 10.
  double la = std::log(a);
  *dv = std::exp(la + (std::log(b) - la) * rand_uniform());
  if (par::Debug) print_message(format_text("random real in range [%f, %f] is %f\n", a, b, *dv));
  *iv = round_to_int(*dv);
  return kWordReal;
}

// The word still has its backslash and the r, so the letter that picks the form is at index 2 and
// its specification starts at index 3. An unknown letter returns kWordText and leaves both numbers
// unset.
WordKind random_backslash_form(std::string& word, int* iv, double* dv) {
  char which = word.size() > 2 ? word[2] : '\0';
  std::string spec = word.size() > 3 ? word.substr(3) : std::string();
  switch (which) {
    case 'b':
    case 'c':
      // A bead or a component of the link, numbered from 0; 0 when the store is empty.
      *iv = rand_integer(0, which == 'b' ? bead_count : component_count);
      *dv = *iv;
      return kWordInteger;
    case 'i':
      return random_integer_form(spec, iv, dv);
    case 'r':
      if (spec.empty()) {
        complain("!badly formed random number specification");
        return kWordMalformed;
      }
      return random_real_form(spec, iv, dv);
    case 'l':
      return random_log_form(spec, iv, dv);
    default:
      return kWordText;
  }
}
}  // namespace

double rand_uniform() { return step() / kModulusReal; }

// The width is computed in double, since hi - lo could overflow an int. When both ends are equal
// the result is lo, but the state still advances by one step.
int rand_integer(int lo, int hi) {
  double u = step() / kModulusReal;
  return static_cast<int>(lo + (static_cast<double>(hi) - lo) * u);
}

double rand_real(double lo, double hi) { return lo + (hi - lo) * (step() / kModulusReal); }

// A waiting deviate is used up without a step, so calls that follow each other alternate between
// drawing a pair and drawing nothing.
double rand_gaussian(double mean, double sigma) {
  if (gaussian_cached) {
    gaussian_cached = false;
    return mean + sigma * gaussian_cache;
  }
  return mean + sigma * polar_pair();
}

double rand_normal() {
  if (gaussian_cached) {
    gaussian_cached = false;
    return gaussian_cache;
  }
  return polar_pair();
}

// The cache is emptied first, so that the next Gaussian comes from the new seed. A seed and its
// negative give the same sequence.
void seed_rand(std::int32_t seed) {
  gaussian_cached = false;
  gaussian_cache = 0.0;
  // Seeds whose magnitude plus 2 would leave 1 .. m-1 are folded back into it.
  long long s = std::llabs(static_cast<long long>(seed)) + 2;
  // The largest seed, 2147483647, becomes 2147483649 and folds to 2; 2147483645 becomes the
  // modulus itself, folds to 0 and is raised to 1.
  if (s >= kModulus) s %= kModulus;
  if (s == 0) s = 1;
  rand_state = static_cast<std::int32_t>(s);
  // Small seeds give small first states: seed 0 starts at 2 and one step gives only 33614. These
  // steps carry the state away from that.
  for (int k = 0; k < 51; ++k) step();
  if (rand_seed_trace)
    for (int k = 0; k < 6; ++k) step();
}

void seed_rand_from_clock(int trace) {
  // Has to be set before seed_rand, which reads it to decide on the six extra steps.
  rand_seed_trace = trace;
  std::uint32_t t = static_cast<std::uint32_t>(std::time(nullptr));
  std::uint32_t pid = static_cast<std::uint32_t>(getpid()) << 16;
  seed_rand(static_cast<std::int32_t>(t ^ pid));
}

void seed_command(CommandArgs& args) {
  if (args.argc == 1 && args.words[1] == "push") {
    // There is one slot, not a stack: a second push overwrites the first, and pop leaves the value
    // in place, so it can be popped again.
    saved_rand_state = rand_state;
    if (par::verbose >= 2) print_message("random number seed pushed\n");
  } else if (args.argc == 1 && args.words[1] == "pop") {
    rand_state = saved_rand_state;
    if (par::verbose >= 2) print_message("random number seed popped\n");
  } else if (args.argc == 1 && args.kinds[0] == kWordInteger) {
    seed_rand(args.ints[0]);
  } else {
    print_usage(
        "\nsets the seed for the random number generator\n\nusage:\n  seed INTEGER\n    to set the seed to "
        "INTEGER\n  seed push|pop\n    to push or pop the value of the seed\n");
  }
}

void register_random_commands() {
  register_backslash_form('r', random_backslash_form);
  register_command("seed", seed_command);
}
