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
// The skein computation is Debian's libhomfly (Jenkins' algorithm). It answers in its own
// variables L and M with l P(L+) + l^-1 P(L-) + m P(L0) = 0; l = i/v and m = -iz bring that to
// ours. It cannot take a component without crossings, so each such component is split off
// first: a split unknotted component multiplies P by (v^-1 - v) / z.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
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

// The polynomial of one crossing data text's numbers: the answer line, or false with the reason.
bool polynomial_of(const std::vector<long long>& in, std::string& answer, std::string& why) {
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
    for (long long k = 0; k < n; ++k) {
      long long id = 0, over = 0;
      if (!next(id) || !next(over) || (over != 1 && over != -1)) return fail_with("bad pass");
      comp.push_back({id, static_cast<int>(over)});
    }
    total += n;
    passes.push_back(comp);
  }
  if (total % 2) return fail_with("every crossing must be passed twice");
  const long long crossings = total / 2;
  std::map<long long, int> number, sign;  // crossing id -> 0..n-1, and its sign
  for (long long k = 0; k < crossings; ++k) {
    long long id = 0, s = 0;
    if (!next(id) || !next(s) || (s != 1 && s != -1) || number.count(id)) return fail_with("bad crossing sign line");
    const int index = static_cast<int>(number.size());
    number[id] = index;
    sign[id] = static_cast<int>(s);
  }
  if (at != in.size()) return fail_with("extra numbers after the crossing signs");
  std::map<long long, std::pair<int, int>> seen;  // over and under passes of each id
  for (const auto& comp : passes)
    for (const auto& [id, over] : comp) {
      if (!number.count(id)) return fail_with("a pass through a crossing without a sign");
      (over == 1 ? seen[id].first : seen[id].second)++;
    }
  for (const auto& [id, s] : seen)
    if (s.first != 1 || s.second != 1) return fail_with("a crossing must be passed once over and once under");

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
    if (!p) return fail_with("the skein computation failed");
    VZ answer_terms;
    for (sb4 k = 0; k < p->len; ++k) {
      const Term& t = p->term[k];
      const int a = t.l, b = t.m;
      if ((a + b) % 2) return fail_with("the skein computation gave a term of odd degree");
      // L^a M^b -> (i/v)^a (-iz)^b = (-1)^b i^(a+b) v^-a z^b.
      long long c = t.coef;
      if (b % 2) c = -c;
      if (((a + b) / 2) % 2) c = -c;
      answer_terms[{b, -a}] += c;
    }
    std::erase_if(answer_terms, [](const auto& e) { return e.second == 0; });
    result = multiply(result, answer_terms);
  }
  answer = polynomial_text(result);
  return true;
}

// ---- Serving: one process for many diagrams ----
// "homfly -serve [-memory MIB]" answers diagram after diagram: it says "homfly serve 1" once,
// then reads crossing data texts, each closed by the word "end", and answers each with "The
// polynomial is:" and its line, or "homfly: " and the reason, then "done". With a memory bound
// it holds its address space to that many MiB; a diagram that needs more makes it say "out of
// memory" and end (status 3), rather than take the machine's memory.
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

void catch_out_of_memory() {
  std::set_new_handler([] { out_of_memory(); });
  using SetOomFn = void (*)(void* (*)(std::size_t));
  if (auto set = reinterpret_cast<SetOomFn>(::dlsym(RTLD_DEFAULT, "GC_set_oom_fn"))) set(collector_out_of_memory);
  using SetWarnFn = void (*)(void (*)(char*, unsigned long));
  if (auto set = reinterpret_cast<SetWarnFn>(::dlsym(RTLD_DEFAULT, "GC_set_warn_proc"))) set(collector_quiet);
}

int serve(long long memory_mib) {
  catch_out_of_memory();
  // The collector's first heap is made before the bound, so that the bound only stops diagrams.
  std::string answer, why;
  polynomial_of({1, 6, 1, 1, 2, -1, 3, 1, 1, -1, 2, 1, 3, -1, 1, 1, 2, 1, 3, 1}, answer, why);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer's shadow takes terabytes of address space: a build with it is not bounded.
  memory_mib = 0;
#endif
  if (memory_mib > 0) {
    const rlim_t bytes = static_cast<rlim_t>(memory_mib) << 20;
    const struct rlimit bound{bytes, bytes};
    ::setrlimit(RLIMIT_AS, &bound);
  }
  say("homfly serve 1\n");
  std::vector<long long> in;
  std::string word;
  bool spoiled = false;  // a word that is no number, reported when "end" comes
  while (std::cin >> word) {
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
      else if (polynomial_of(in, answer, why))
        say("The polynomial is:\n" + answer + "\ndone\n");
      else
        say("homfly: " + why + "\ndone\n");
    } catch (const std::bad_alloc&) {
      out_of_memory();
    }
    in.clear();
    spoiled = false;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool serving = false;
  long long memory_mib = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    if (a == "-serve") serving = true;
    if (a == "-memory" && k + 1 < argc) memory_mib = std::atoll(argv[++k]);
  }
  if (serving) return serve(memory_mib);
  std::vector<long long> in;
  long long x = 0;
  while (std::cin >> x) in.push_back(x);
  if (!std::cin.eof()) return fail("the crossing data holds something that is not a number");
  std::string answer, why;
  if (!polynomial_of(in, answer, why)) return fail(why.c_str());
  std::printf("The polynomial is:\n%s\n", answer.c_str());
  return 0;
}
