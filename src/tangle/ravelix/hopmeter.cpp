/*
 * Answers questions about knots one crossing change apart from a table of flags: shortest paths
 * between two knots, and the neighbours of one knot, which can be written to a pair file.
 * run_hopmeter prepares the shared state, first the knot table and then the flags, and both stay
 * for later runs. An error set through set_hopmeter_error also drops the flags, so they have to be
 * loaded again before the next query. Output text is gathered in pending_text and reaches the
 * output lines only as full lines.
 */
#include "tangle/ravelix/hopmeter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/atomic_output.h"
#include "core/complain.h"
#include "core/plane_geometry.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "tangle/lzw/lzwe_container.h"
#include "tangle/ravelix/reaction_path_script.h"

std::string hopmeter_error_text;
std::vector<std::string> hopmeter_output_lines;
std::string hopmeter_scratch_directory;

namespace {
constexpr int kSlots = kRationalKnotSlots;
std::vector<std::uint8_t> knot_distance_bits;  // one flag per ordered pair, a * 1504 + b
bool universe_built = false;
bool verbose = false;
std::string pending_text;  // text written since the last full line
}  // namespace

// Text may arrive in pieces: "ab\ncd" adds the line "ab" and keeps "cd" until a later call brings
// its line end.
void write_hopmeter_text(const std::string& text) {
  pending_text += text;
  std::size_t start = 0;
  for (std::size_t nl; (nl = pending_text.find('\n', start)) != std::string::npos; start = nl + 1)
    hopmeter_output_lines.push_back(pending_text.substr(start, nl - start));
  pending_text.erase(0, start);
}

void set_hopmeter_error(const std::string& text) {
  hopmeter_error_text = text;
  knot_distance_bits.clear();
  // clear alone would keep the memory allocated.
  knot_distance_bits.shrink_to_fit();
}

bool distance_table_loaded() { return !knot_distance_bits.empty(); }

bool knot_distance_flag(int a, int b) {
  // Neither number is checked here; both must lie in 0 ... kSlots - 1.
  return knot_distance_bits[static_cast<std::size_t>(a) * kSlots + static_cast<std::size_t>(b)] != 0;
}

int load_distance_bits(const std::string& file_name) {
  std::vector<std::uint8_t> bytes;
  // How the table unpacked is a developer's trace.
  read_lzwe_file(file_name, bytes, par::Debug != 0);
  // This also catches a failed read, which leaves bytes empty, and it keeps bytes[k / 8] in range
  // below.
  if (static_cast<long>(bytes.size()) != kDistanceTableBytes) {
    complain(format_text("!oh no! %d != %d!!\n", static_cast<int>(bytes.size()), kDistanceTableBytes));
    knot_distance_bits.clear();
    return 0;
  }
  knot_distance_bits.assign(static_cast<std::size_t>(kSlots) * kSlots, 0);
  // Bits are taken lowest first: flag 10 is bit 2 of byte 1.
  for (std::size_t k = 0; k < knot_distance_bits.size(); ++k) knot_distance_bits[k] = (bytes[k / 8] >> (k % 8)) & 1;
  if (par::Debug) write_hopmeter_text(format_text("echo data unpacked (bindex = %d)\n", kDistanceTableBytes));
  return 1;
}

int run_hopmeter(const std::vector<int>& args, const std::string& distance_file) {
  hopmeter_output_lines.clear();
  hopmeter_error_text.clear();
  pending_text.clear();
  if (args.size() < 2) {
    set_hopmeter_error("needs at least two arguments");
    return 0;
  }
  if (!universe_built) {
    build_rational_knot_table();
    universe_built = true;
  }
  const int flags = args.size() >= 3 ? args[2] : 0;
  verbose = (flags & 2) != 0;
  // A table kept from an earlier run is used as it is; distance_file matters only when none is
  // loaded.
  if (!distance_table_loaded() && !load_distance_bits(distance_file)) {
    if (hopmeter_error_text.empty()) hopmeter_error_text = "can't read the knot distances";
    return 0;
  }
  int result = 1;
  if (flags & 8) {
    // The two values count only as a pair: with four arguments args[3] is ignored and both are 0.
    const int a3 = args.size() >= 5 ? args[3] : 0, a4 = args.size() >= 5 ? args[4] : 0;
    const int file_number = args.size() >= 6 ? args[5] : 0;
    result = write_reaction_path_script(args[0], args[1], rational_knot_p, rational_knot_q, flags, a3, a4,
                                        hopmeter_scratch_directory, file_number);
  }
  // An unfinished last line would otherwise stay in pending_text and be cleared by the next run.
  if (!pending_text.empty()) write_hopmeter_text("\n");
  return result;
}

namespace {
// Breadth first from start over the pairs one crossing change apart.
bool search_from(std::vector<DistanceNode>& nodes, int start, const char* guard_text) {
  // The queue is threaded through the nodes' own next pointers, so the vector must not be resized
  // during the search. The start's dist must be 0 on entry, because all other levels are counted
  // from it.
  DistanceNode* head = &nodes[static_cast<std::size_t>(start)];
  DistanceNode* tail = head;
  head->next = nullptr;
  long rounds = 0;
  while (head) {
    // A node is queued at most once, so a sound list ends after at most kSlots rounds; the limit
    // only stops a list that loops.
    if (++rounds > static_cast<long>(kSlots) * kSlots + 1) {
      set_hopmeter_error(guard_text);
      return false;
    }
    head->visited = 1;
    const std::size_t h = static_cast<std::size_t>(head->index);
    for (std::size_t j = 0; j < nodes.size(); ++j) {
      DistanceNode& n = nodes[j];
      if (n.visited || !n.valid || !knot_distance_bits[h + kSlots * j]) continue;
      n.parent = head;
      n.dist = head->dist + 1;
      // Marked when queued, not when its turn comes, so that a second neighbour cannot queue it
      // again and change its level.
      n.visited = 1;
      n.next = nullptr;
      tail->next = &n;
      tail = &n;
    }
    head = head->next;
  }
  return true;
}
}  // namespace

std::vector<DistanceNode> build_distance_graph(int& distance, int& count, int a, int b, std::vector<int>& adjacency) {
  std::vector<DistanceNode> nodes(kSlots);
  for (int k = 0; k < kSlots; ++k) {
    DistanceNode& n = nodes[static_cast<std::size_t>(k)];
    n.p = rational_knot_p[k], n.q = rational_knot_q[k], n.index = k;
    // Slots with p = q = 0 or the marker in q are passed over by both searches.
    n.valid = (n.p != 0 || n.q != 0) && n.q != kNonRationalMarker;
  }
  for (int end : {a, b}) {
    const DistanceNode& n = nodes[static_cast<std::size_t>(end)];
    if (!n.valid) {
      set_hopmeter_error(format_text("Knot %d/%d with index %d is non-rational!", n.p, n.q, end));
      return {};
    }
  }
  write_hopmeter_text("echo -f\n");
  if (!search_from(nodes, a, "knotA: Infinite loop?")) return {};
  for (DistanceNode& n : nodes) {
    n.visited = (n.p == 0 || n.q == 0) ? 1 : 0;
    // The levels counted from a move to distA before dist returns to 0, since the second search
    // uses the same nodes.
    n.distA = n.dist;
    n.dist = 0;
    n.next = n.parent = nullptr;
  }
  write_hopmeter_text("echo -f\n");
  if (!search_from(nodes, b, "knotB: Infinite loop?")) return {};
  for (DistanceNode& n : nodes) {
    n.distB = n.dist;
    // A knot lies on a shortest path when this sum equals the distance of the ends: for distance
    // 3, levels 1 and 2 qualify, 2 and 2 do not.
    n.dist = n.distA + n.distB;
    n.visited = 0;
  }
  const DistanceNode &A = nodes[static_cast<std::size_t>(a)], &B = nodes[static_cast<std::size_t>(b)];
  if (verbose)
    write_hopmeter_text(format_text("echo \"distances are %d/%d: %u %u %u   %d/%d: %u %u %u\"\n", A.p, A.q, A.distA,
                                    A.distB, A.dist, B.p, B.q, B.distA, B.distB, B.dist));
  write_hopmeter_text("echo -f\n");
  if (A.dist != B.dist) {
    set_hopmeter_error("Distances don't match!");
    return {};
  }
  const std::uint32_t d = A.dist;
  adjacency.assign(static_cast<std::size_t>(kSlots) * kSlots, 0);
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    DistanceNode& nk = nodes[k];
    if (nk.dist != d || !nk.valid) continue;
    // The distance is 0 when a equals b, and also when no path joins them, because unreached nodes
    // keep level 0. Both cases end in this error.
    if (d == 0) {
      set_hopmeter_error("non rat r found");
      return {};
    }
    for (std::size_t m = k + 1; m < nodes.size(); ++m) {
      DistanceNode& nm = nodes[m];
      if (nm.dist != d || !nm.valid || !knot_distance_bits[m + kSlots * k]) continue;
      // A step must lead from one level to the next; two knots both at distA 1 can be one change
      // apart, but no shortest path uses that step.
      if (nm.distA != nk.distA + 1 && nm.distA + 1 != nk.distA) continue;
      adjacency[k + kSlots * m] = adjacency[m + kSlots * k] = 1;
      // From here on visited means "has a kept step", which is what count adds up.
      nk.visited = nm.visited = 1;
    }
  }
  count = 0;
  for (const DistanceNode& n : nodes) count += n.visited ? 1 : 0;
  distance = static_cast<int>(d);
  // next and parent point into this vector's storage. They survive a move, but in a copy they
  // would still lead to the original nodes.
  return nodes;
}

bool distance_one_knots(int p, int q, int limit, std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
  pairs.clear();
  if (!distance_table_loaded()) {
    set_hopmeter_error("the knot distances are not loaded");
    return false;
  }
  bool ok = false;
  const int slot = find_rational_knot(p, q, ok);
  if (!ok) return false;
  for (int k = 0; k < kSlots; ++k) {
    // The sign tests come before Nxings, which therefore sees only positive p and q.
    if (k == slot || rational_knot_p[k] <= 0 || rational_knot_q[k] <= 0 || !knot_distance_flag(slot, k)) continue;
    if (Nxings(rational_knot_p[k], rational_knot_q[k]) >= limit) continue;
    pairs.emplace_back(rational_knot_p[k], rational_knot_q[k]);
  }
  return true;
}

bool write_knot_pairs(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs, const std::string& file) {
  std::vector<std::int32_t> flat;
  for (const auto& [p, q] : pairs) flat.push_back(p), flat.push_back(q);
  // Absolute: the constructor program that also writes these has no write list.
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  AtomicOutput out;
  bool written = !ec && out.open(absolute.string(), AtomicOutput::Mode::kReplace, false, true);
  // The pairs 3/1 and 5/2 are written as 3 1 5 2. A short write marks the output as failed before
  // commit is asked for its result.
  if (written && std::fwrite(flat.data(), sizeof(std::int32_t), flat.size(), out.file()) != flat.size()) out.fail();
  if (written) written = out.commit();
  // This releases the distance table as well, although only the file failed.
  if (!written) set_hopmeter_error(format_text("can't write the knot pairs to `%s'", file.c_str()));
  return written;
}

bool write_reaction_children(int p, int q, int limit, const std::string& file, std::string& line) {
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
  // The line is set only once the file is written, so it does not name a file that failed.
  if (!distance_one_knots(p, q, limit, pairs) || !write_knot_pairs(pairs, file)) return false;
  line = format_text("tsolver rpdata %d %d %d %s", p, q, static_cast<int>(pairs.size()), file.c_str());
  return true;
}
