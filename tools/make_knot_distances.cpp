// Generator of the knot-distance data: "universe" writes the source file of the knot universe
// and its name table from the two-bridge knot table; "table" computes the crossing-change
// flags of every pair of the universe with the solver core and writes the compressed table.
//
//   make_knot_distances universe two_bridge_knots_upto10.csv knots_upto10.csv OUT.cpp
//   make_knot_distances table OUT.lzwe [jobs]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/plane_geometry.h"
#include "tangle/lzw/lzwe_container.h"
#include "tangle/ravelix/rational_knot_table.h"
#include "tangle/ravelix/solver_core.h"
#include "tangle/ravelix/solver_solutions.h"

namespace {

std::vector<std::string> split_csv(const std::string& line) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    else if (c == ',' && !quoted)
      out.emplace_back();
    else if (c != '\r')
      out.back() += c;
  }
  return out;
}

std::vector<std::vector<std::string>> read_csv(const char* path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line))
    if (!line.empty()) rows.push_back(split_csv(line));
  return rows;
}

int inverse_mod(int q, int p) {
  for (int x = 1; x < p; ++x)
    if ((q * x) % p == 1) return x;
  return 1;
}

// The class {q, q^-1} of one chirality, and of its mirror image {-q, -q^-1}.
std::set<int> chirality_class(int p, int q) {
  if (p == 1) return {1};
  return {q % p, inverse_mod(q % p, p)};
}
std::set<int> mirror_class(int p, const std::set<int>& c) {
  std::set<int> m;
  for (int x : c) m.insert(p == 1 ? 1 : p - x);
  return m;
}

struct Slot {
  int p = 0, q = 0;
  int crossings = 0, index = 0;
  bool mirror = false, named = false;
};

struct Universe {
  std::vector<Slot> slots = std::vector<Slot>(kRationalKnotSlots);
  int next = 0;
  void start(int at) {
    if (next > at) {
      std::fprintf(stderr, "crossing-number block overflows into slot %d\n", at);
      std::exit(1);
    }
    next = at;
  }
  void put(const Slot& s) { slots[static_cast<std::size_t>(next++)] = s; }
  // A knot in the chirality of c with q the largest of its class, then its mirror.
  void put_knot(int p, const std::set<int>& c, int crossings, int index) {
    const std::set<int> m = mirror_class(p, c);
    put({p, *c.rbegin(), crossings, index, false, index > 0});
    if (m != c) put({p, *m.rbegin(), crossings, index, true, index > 0});
  }
};

int write_universe(const char* two_bridge_csv, const char* knots_csv, const char* out_path) {
  const auto two_bridge = read_csv(two_bridge_csv);
  const auto knots = read_csv(knots_csv);
  std::map<std::string, std::vector<std::string>> rational;
  for (const auto& r : two_bridge) rational[r[0]] = r;
  Universe u;
  u.put({1, 1, 0, 1, false, true});
  const int block_start[14] = {0, 0, 0, 1, 3, 4, 8, 16, 32, 80, 146, 277, 459, 800};
  for (int c = 3; c <= 10; ++c) {
    u.start(block_start[c]);
    for (const auto& k : knots) {
      if (std::atoi(k[1].c_str()) != c) continue;
      const int index = std::atoi(k[0].c_str() + k[0].find('_') + 1);
      const auto it = rational.find(k[0]);
      if (it == rational.end()) {
        // 8-crossing knots that are not two-bridge keep their two places; later ones do not.
        if (c == 8) {
          const int det = std::atoi(k[7].c_str());
          u.put({det, kNonRationalMarker, c, index, false, false});
          u.put({det, kNonRationalMarker, c, index, true, false});
        }
        continue;
      }
      const int p = std::atoi(it->second[1].c_str());
      std::set<int> c_same;
      std::istringstream qs(it->second[5]);
      for (int q; qs >> q;) c_same.insert(q);
      u.put_knot(p, c_same, c, index);
    }
  }
  const std::map<std::pair<int, int>, std::pair<int, bool>> named_beyond_ten = {
      {{11, 1}, {1, false}}, {{11, 10}, {1, true}},  {{19, 17}, {2, false}}, {{21, 19}, {2, false}},
      {{13, 1}, {1, false}}, {{13, 12}, {1, true}}, {{23, 21}, {2, false}}};
  for (int c = 11; c <= 13; ++c) {
    u.start(block_start[c]);
    // Each knot type once, in the chirality whose class holds the smallest q.
    std::map<std::pair<int, int>, std::set<int>> types;  // (p, smallest q) -> class
    for (int p = 3; p < 1000; p += 2)
      for (int q = 1; q < p; ++q) {
        if (compute_gcd(p, q) != 1 || Nxings(p, q) != c) continue;
        const std::set<int> cl = chirality_class(p, q), m = mirror_class(p, cl);
        const int smallest = std::min(*cl.begin(), *m.begin());
        types[{p, smallest}] = cl.count(smallest) ? cl : m;
      }
    auto add = [&](int p, int q, bool mirror) {
      const auto n = named_beyond_ten.find({p, q});
      Slot s{p, q, c, 0, mirror, false};
      if (n != named_beyond_ten.end()) s.index = n->second.first, s.mirror = n->second.second, s.named = true;
      u.put(s);
    };
    for (const auto& [key, cl] : types) add(key.first, *cl.rbegin(), false);
    for (const auto& [key, cl] : types) {
      const std::set<int> m = mirror_class(key.first, cl);
      if (m != cl) add(key.first, *m.rbegin(), true);
    }
  }
  if (u.next != kRationalKnotSlots) {
    std::fprintf(stderr, "universe ends at slot %d\n", u.next);
    return 1;
  }
  // The name rows of the rational slots, grouped by q mod 47.
  std::vector<std::vector<const Slot*>> buckets(kRationalNameBuckets);
  for (const Slot& s : u.slots)
    if (s.p > 0 && s.q > 0) buckets[static_cast<std::size_t>((s.q % s.p) % kRationalNameBuckets)].push_back(&s);
  std::ostringstream o;
  o << "// Generated by tools/make_knot_distances.cpp (mode universe); do not edit.\n"
       "#include \"tangle/ravelix/rational_knot_table.h\"\n\n";
  for (const char* which : {"P", "Q"}) {
    o << "const std::int32_t kRationalKnotUniverse" << which << "[kRationalKnotSlots] = {";
    for (int k = 0; k < kRationalKnotSlots; ++k) {
      const Slot& s = u.slots[static_cast<std::size_t>(k)];
      o << (k % 16 == 0 ? "\n    " : " ") << (which[0] == 'P' ? s.p : s.q) << ",";
    }
    o << "\n};\n\n";
  }
  o << "const RationalKnotName kRationalKnotNames[kRationalNameRows + 1] = {\n";
  std::vector<int> starts;
  int rows = 0;
  for (const auto& b : buckets) {
    starts.push_back(rows);
    for (const Slot* s : b) {
      o << "    {" << s->p << ", " << s->q << ", " << (s->crossings | (s->mirror && s->named ? 128 : 0)) << ", "
        << (s->named ? s->index : 0) << "},\n";
      ++rows;
    }
  }
  o << "    {0, 0, 0, 0},\n};\n\nconst std::uint16_t kRationalNameBucketStarts[kRationalNameBuckets] = {";
  for (std::size_t k = 0; k < starts.size(); ++k) o << (k % 16 == 0 ? "\n    " : " ") << starts[k] << ",";
  o << "\n};\n";
  if (rows != kRationalNameRows) {
    std::fprintf(stderr, "%d name rows\n", rows);
    return 1;
  }
  std::ofstream out(out_path);
  out << o.str();
  return out ? 0 : 1;
}

// Flag (a, b) of one row: the solver in crossing mode finds a crossing change between the two.
bool solver_finds_crossing_change(int pa, int qa, int pb, int qb) {
  ravelix_solve({pa, qa, pb, qb, 0, 1, 0, 1, 0, 0, 0, 4});
  return !ravelix_solutions.empty();
}

void compute_rows(int from, int step, std::vector<std::uint8_t>& flags) {
  for (int a = from; a < kRationalKnotSlots; a += step) {
    if (rational_knot_p[a] <= 0 || rational_knot_q[a] <= 0) continue;
    for (int b = a + 1; b < kRationalKnotSlots; ++b) {
      if (rational_knot_p[b] <= 0 || rational_knot_q[b] <= 0) continue;
      const int pa = rational_knot_p[a], qa = rational_knot_q[a], pb = rational_knot_p[b], qb = rational_knot_q[b];
      if (solver_finds_crossing_change(pa, qa, pb, qb) || solver_finds_crossing_change(pb, qb, pa, qa))
        flags[static_cast<std::size_t>(a) * kRationalKnotSlots + static_cast<std::size_t>(b)] = 1;
    }
  }
}

int write_table(const char* out_path, int jobs) {
  build_rational_knot_table();
  const std::size_t n = kRationalKnotSlots;
  std::vector<std::uint8_t> flags(n * n, 0);
  // The solver keeps its state in globals, so the work is shared among processes, each
  // taking every jobs-th row and handing its upper triangle back through a pipe.
  std::vector<int> fds;
  std::vector<pid_t> pids;
  for (int w = 0; w < jobs; ++w) {
    int fd[2];
    if (pipe(fd) != 0) return 1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fd[0]);
      std::vector<std::uint8_t> mine(n * n, 0);
      compute_rows(w, jobs, mine);
      for (std::size_t a = static_cast<std::size_t>(w); a < n; a += static_cast<std::size_t>(jobs)) {
        const std::uint8_t* row = mine.data() + a * n;
        std::size_t done = 0;
        while (done < n) {
          const ssize_t k = write(fd[1], row + done, n - done);
          if (k <= 0) _exit(1);
          done += static_cast<std::size_t>(k);
        }
      }
      _exit(0);
    }
    close(fd[1]);
    fds.push_back(fd[0]);
    pids.push_back(pid);
  }
  for (int w = 0; w < jobs; ++w) {
    for (std::size_t a = static_cast<std::size_t>(w); a < n; a += static_cast<std::size_t>(jobs)) {
      std::size_t done = 0;
      while (done < n) {
        const ssize_t k = read(fds[static_cast<std::size_t>(w)], flags.data() + a * n + done, n - done);
        if (k <= 0) return 1;
        done += static_cast<std::size_t>(k);
      }
    }
    close(fds[static_cast<std::size_t>(w)]);
    int status = 0;
    waitpid(pids[static_cast<std::size_t>(w)], &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  std::vector<std::uint8_t> bits(n * n / 8, 0);
  std::size_t set = 0;
  for (std::size_t a = 0; a < n; ++a)
    for (std::size_t b = a + 1; b < n; ++b)
      if (flags[a * n + b]) {
        ++set;
        for (const std::size_t k : {a * n + b, b * n + a}) bits[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
      }
  std::vector<std::uint8_t> file;
  if (!make_lzwe_container(bits, file)) return 1;
  const std::string tmp = std::string(out_path) + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) return 1;
  if (std::rename(tmp.c_str(), out_path) != 0) return 1;
  std::printf("%zu pairs at distance 1, %zu bytes\n", set, file.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "universe" && argc == 5) return write_universe(argv[2], argv[3], argv[4]);
  if (mode == "table" && argc >= 3) return write_table(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 6);
  std::fprintf(stderr,
               "usage: make_knot_distances universe TWO_BRIDGE.csv KNOTS.csv OUT.cpp\n"
               "       make_knot_distances table OUT.lzwe [jobs]\n");
  return 2;
}
