// The lsys constructor: builds a lattice knot from an L-system and hands it to Skeinora.
//
//   SK-cons-lsys BASE PASS FLAGS CHECK N DELTA ALPHA [AXIOM [C RHS]...]
//     FLAGS bit 1: the L-system is not on the line; pass 0 asks the program to write it as a
//     rules file (BASE-rules.sks) and to run again, pass 1 reads it. Bit 2: comment lines
//     tell how the expansion went.
//   SK-cons-lsys BASE PASS 4 CHECK RULESFILE [N]   (N generations, 4 when not given)
//   SK-cons-lsys BASE PASS 8 CHECK N               (a random closed lattice polygon of N steps)
//
// The L-system is expanded N generations (the text stops growing at a bound) and walked as a
// turtle on the cubic lattice: F is a unit step, + and - turn by DELTA, & and ^ pitch by
// ALPHA, | turns about, all rounded to right angles. The path goes to BASE.txt as coordinate
// text, and the answer is the handshake line and the command that loads it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "../src/construct/lsystem_check_number.h"

namespace {
constexpr std::size_t kMaxText = 2000000;
constexpr long kMaxPolygon = 200000;

struct V {
  long x = 0, y = 0, z = 0;
  bool operator<(const V& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
  bool operator==(const V& o) const { return x == o.x && y == o.y && z == o.z; }
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a) { return {-a.x, -a.y, -a.z}; }

// Before the handshake a failure is a line of text that the program shows; after it, a
// message through echo and a failing exit.
bool answered = false;
int fail(const char* why) {
  std::printf(answered ? "echo *** lsys: %s\n" : "lsys: %s\n", why);
  return 2;
}

// Quarter turns of an angle in degrees, rounded to the nearest right angle.
int quarter_turns(double degrees) {
  long q = std::lround(degrees / 90.0) % 4;
  return static_cast<int>(q < 0 ? q + 4 : q);
}

// Turns a towards b a quarter at a time (b becomes -a): a rotation in the a-b plane.
void turn(V& a, V& b, int quarters) {
  for (int k = 0; k < quarters; ++k) {
    const V old = a;
    a = b;
    b = -old;
  }
}

struct LSystem {
  std::string axiom;
  std::map<char, std::string> rules;
};

std::string expand(const LSystem& ls, long generations, bool debug, long& done) {
  std::string text = ls.axiom;
  for (done = 0; done < generations; ++done) {
    std::string next;
    for (char c : text) {
      auto r = ls.rules.find(c);
      next += r == ls.rules.end() ? std::string(1, c) : r->second;
      if (next.size() > kMaxText) break;
    }
    if (next.size() > kMaxText) break;
    if (next == text) {
      done = generations;
      break;
    }
    text = std::move(next);
  }
  if (debug) std::printf("%% expanded %ld generations to %zu characters\n", done, text.size());
  return text;
}

std::vector<V> walk(const std::string& text, double delta, double alpha) {
  V p, h{1, 0, 0}, l{0, 1, 0}, u{0, 0, 1};
  const int yaw = quarter_turns(delta), pitch = quarter_turns(alpha);
  std::vector<V> points{p};
  for (char c : text) {
    switch (c) {
      case 'F': p = p + h; points.push_back(p); break;
      case '+': turn(h, l, yaw); break;
      case '-': turn(h, l, (4 - yaw) % 4); break;
      case '&': turn(h, u, (4 - pitch) % 4); break;
      case '^': turn(h, u, pitch); break;
      case '|': turn(h, l, 2); break;
      default: break;
    }
  }
  if (points.size() > 1 && points.back() == points.front()) points.pop_back();
  return points;
}

// A self-avoiding closed polygon: a unit square whose edges are pushed out at random, each push
// adding two steps, until it has n steps.
std::vector<V> random_polygon(long n) {
  std::vector<V> pts{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  std::set<V> used(pts.begin(), pts.end());
  std::srand(static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid()));
  const V dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (long tries = 0; static_cast<long>(pts.size()) < n && tries < 1000 * n; ++tries) {
    const std::size_t i = static_cast<std::size_t>(std::rand()) % pts.size();
    const V a = pts[i], b = pts[(i + 1) % pts.size()];
    const V d = dirs[std::rand() % 6];
    const V e{b.x - a.x, b.y - a.y, b.z - a.z};
    if (d.x * e.x + d.y * e.y + d.z * e.z != 0) continue;
    const V a2 = a + d, b2 = b + d;
    if (used.count(a2) || used.count(b2)) continue;
    used.insert(a2);
    used.insert(b2);
    pts.insert(pts.begin() + static_cast<long>(i) + 1, {a2, b2});
  }
  return pts;
}

bool read_rules(const std::string& path, LSystem& ls) {
  std::ifstream in(path);
  if (!in || !std::getline(in, ls.axiom)) return false;
  std::string line;
  while (std::getline(in, line))
    if (line.size() >= 3 && line[1] == ' ') ls.rules[line[0]] = line.substr(2);
  return true;
}

int answer(const std::string& base, const std::vector<V>& points) {
  if (points.size() < 2) {
    std::printf("echo *** the L-system draws no knot\n");
    return 0;
  }
  const std::string file = base + ".txt";
  FILE* f = std::fopen(file.c_str(), "w");
  if (!f) {
    return fail("can't write the knot's file");
  }
  for (const V& p : points) std::fprintf(f, "%ld %ld %ld\n", p.x, p.y, p.z);
  if (std::fclose(f) != 0) return fail("can't write the knot's file");
  std::printf("load \"%s\"\n", file.c_str());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return fail("too few arguments");
  const std::string base = argv[1];
  const long pass = std::strtol(argv[2], nullptr, 10);
  const long flags = std::strtol(argv[3], nullptr, 10);
  if (std::strtol(argv[4], nullptr, 10) != kLsystemCheckNumber) return fail("not started by Skeinora");
  std::printf("%% Skeinora lsys\n");
  answered = true;
  if (flags == 8) {
    if (argc < 6) return fail("anewsud needs a number of steps");
    long n = std::strtol(argv[5], nullptr, 10);
    if (n < 4 || n > kMaxPolygon) return fail("the number of steps must be from 4 to 200000");
    return answer(base, random_polygon(n));
  }
  LSystem ls;
  long generations = 4;
  double delta = 90, alpha = 90;
  bool debug = false;
  if (flags == 4) {
    if (argc < 6 || !read_rules(argv[5], ls)) return fail("can't read the rules file");
    if (argc >= 7) generations = std::strtol(argv[6], nullptr, 10);
  } else {
    if (flags < 0 || flags > 3 || argc < 8) return fail("bad arguments");
    debug = flags & 2;
    generations = std::strtol(argv[5], nullptr, 10);
    delta = std::strtod(argv[6], nullptr);
    alpha = std::strtod(argv[7], nullptr);
    if (flags & 1) {
      const std::string rules = base + "-rules.sks";
      if (pass == 0) {
        std::printf("lsys rules \"%s\"\n%% run again\n", rules.c_str());
        return 0;
      }
      if (!read_rules(rules, ls)) return fail("can't read the rules the program wrote");
    } else {
      if (argc < 9) return fail("no axiom");
      ls.axiom = argv[8];
      for (int k = 9; k + 1 < argc; k += 2)
        if (std::strlen(argv[k]) == 1) ls.rules[argv[k][0]] = argv[k + 1];
    }
  }
  if (generations < 0) return fail("a negative number of generations");
  long done = 0;
  const std::string text = expand(ls, generations, debug, done);
  if (done < generations) std::printf("%% stopped after %ld generations\n", done);
  const std::vector<V> points = walk(text, delta, alpha);
  if (debug) std::printf("%% %zu lattice points\n", points.size());
  const int status = answer(base, points);
  if (done < generations) std::printf("echo *** L-system too long: %ld of %ld generations built\n", done, generations);
  return status;
}
