#include "physics/average_crossing_number.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "physics/crossing_engine.h"
#include "physics/dowker_codes.h"
#include "physics/safe_move.h"

double acn_absolute_sum = 0.0;
double acn_signed_sum = 0.0;
std::vector<double> acn_component_matrix;
int acn_threads = 0;
int abn_default_views = 1022;

namespace {
constexpr double kTwoPi = 2.0 * M_PI;
// Below this many edges the crossing count tests every pair; above, a grid finds the pairs.

inline Vec3 sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 unit_or_zero(const Vec3& a) {
  const double l = std::sqrt(dot(a, a));
  return l > 0.0 ? Vec3{a.x / l, a.y / l, a.z / l} : Vec3{};
}

void reset_sums() {
  acn_absolute_sum = 0.0;
  acn_signed_sum = 0.0;
}
double finish_sums() {
  acn_absolute_sum /= kTwoPi;
  acn_signed_sum /= kTwoPi;
  return acn_absolute_sum;
}

// The Gauss integrand of two small pieces d1 at m1 and d2 at m2.
inline double gauss_term(const Vec3& d1, const Vec3& d2, const Vec3& m1, const Vec3& m2) {
  const Vec3 r = sub(m1, m2);
  const double len = std::sqrt(dot(r, r));
  return dot(cross(d1, d2), r) / (len * len * len);
}

void add_split_pair(int i, int j, int pieces) {
  const Vec3 &p1 = bead_positions[i], &p2 = bead_positions[bead_next[i]];
  const Vec3 &p3 = bead_positions[j], &p4 = bead_positions[bead_next[j]];
  const double f = 1.0 / pieces;
  const Vec3 d1{(p2.x - p1.x) * f, (p2.y - p1.y) * f, (p2.z - p1.z) * f};
  const Vec3 d2{(p4.x - p3.x) * f, (p4.y - p3.y) * f, (p4.z - p3.z) * f};
  Vec3 m1{p1.x + d1.x / 2, p1.y + d1.y / 2, p1.z + d1.z / 2};
  for (int a = 0; a < pieces; ++a) {
    Vec3 m2{p3.x + d2.x / 2, p3.y + d2.y / 2, p3.z + d2.z / 2};
    for (int b = 0; b < pieces; ++b) {
      const double t = gauss_term(d1, d2, m1, m2);
      acn_absolute_sum += std::fabs(t);
      acn_signed_sum += t;
      m2 = Vec3{m2.x + d2.x, m2.y + d2.y, m2.z + d2.z};
    }
    m1 = Vec3{m1.x + d1.x, m1.y + d1.y, m1.z + d1.z};
  }
}

// ---- The exact sum, split into a fixed set of row chunks ----

// The edges as flat arrays (start and end coordinates), in bead order.
struct EdgeArrays {
  std::vector<double> px, py, pz, qx, qy, qz;
  std::vector<int> component;
  std::vector<int> skip_last;  // per edge: the index of the edge it may not pair with, or -1
  int count = 0;
};

EdgeArrays gather_edges() {
  EdgeArrays e;
  for_each_edge([&](int i, int c) {
    const Vec3 &p = bead_positions[i], &q = bead_positions[bead_next[i]];
    e.px.push_back(p.x);
    e.py.push_back(p.y);
    e.pz.push_back(p.z);
    e.qx.push_back(q.x);
    e.qy.push_back(q.y);
    e.qz.push_back(q.z);
    e.component.push_back(c);
    e.skip_last.push_back(-1);
  });
  e.count = static_cast<int>(e.px.size());
  // The first edge of a closed ring meets its last edge at the first bead.
  int index = 0;
  for (int c = 0; c < component_count; ++c) {
    const int n = last_edge_of_component(c) - component_table[c].first + 1;
    if (n > 0 && component_table[c].closed) e.skip_last[index] = index + n - 1;
    index += std::max(n, 0);
  }
  return e;
}

struct ChunkSums {
  double absolute = 0.0, signed_sum = 0.0;
  std::vector<double> matrix;  // component pairs, when wanted
};

// The arcsines of a row, four (AVX2) or two (SSE2) at a time through the C library's vector
// arcsine (within 4 units in the last place, like its scalar one; NaN outside [-1, 1]). The
// unit is chosen once from the processor, so a machine always gives the same sums.
#pragma GCC push_options
#pragma GCC target("avx2")
extern "C" __m256d _ZGVdN4v_asin(__m256d);
void asin_in_place_avx2(double* v, std::size_t n) {
  std::size_t k = 0;
  for (; k + 4 <= n; k += 4) _mm256_storeu_pd(v + k, _ZGVdN4v_asin(_mm256_loadu_pd(v + k)));
  if (k == n) return;
  double tail[4] = {0.0, 0.0, 0.0, 0.0};
  for (std::size_t i = k; i < n; ++i) tail[i - k] = v[i];
  _mm256_storeu_pd(tail, _ZGVdN4v_asin(_mm256_loadu_pd(tail)));
  for (std::size_t i = k; i < n; ++i) v[i] = tail[i - k];
}
#pragma GCC pop_options

extern "C" __m128d _ZGVbN2v_asin(__m128d);
void asin_in_place_sse2(double* v, std::size_t n) {
  std::size_t k = 0;
  for (; k + 2 <= n; k += 2) _mm_storeu_pd(v + k, _ZGVbN2v_asin(_mm_loadu_pd(v + k)));
  if (k == n) return;
  double tail[2] = {v[k], 0.0};
  _mm_storeu_pd(tail, _ZGVbN2v_asin(_mm_loadu_pd(tail)));
  v[k] = tail[0];
}

void asin_in_place(double* v, std::size_t n) {
  static const auto fn = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? asin_in_place_avx2 : asin_in_place_sse2;
  }();
  fn(v, n);
}

// Adds the terms of row a against the edges b0 .. b1 - 1, in ascending order.
void add_row_range(const EdgeArrays& e, int a, int b0, int b1, ChunkSums& out, std::vector<double>& work) {
  if (b1 <= b0) return;
  const int n = b1 - b0;
  work.resize(5 * static_cast<std::size_t>(n));
  double* d12 = work.data();
  double* d23 = d12 + n;
  double* d34 = d23 + n;
  double* d41 = d34 + n;
  double* orient = d41 + n;
  const double x1 = e.px[a], y1 = e.py[a], z1 = e.pz[a], x2 = e.qx[a], y2 = e.qy[a], z2 = e.qz[a];
  const double r12x = x2 - x1, r12y = y2 - y1, r12z = z2 - z1;
  const double* px = e.px.data() + b0;
  const double* py = e.py.data() + b0;
  const double* pz = e.pz.data() + b0;
  const double* qx = e.qx.data() + b0;
  const double* qy = e.qy.data() + b0;
  const double* qz = e.qz.data() + b0;
  // The geometry of every pair of the row: straight-line arithmetic the compiler vectorises.
  for (int k = 0; k < n; ++k) {
    const double r13x = px[k] - x1, r13y = py[k] - y1, r13z = pz[k] - z1;
    const double r14x = qx[k] - x1, r14y = qy[k] - y1, r14z = qz[k] - z1;
    const double r24x = qx[k] - x2, r24y = qy[k] - y2, r24z = qz[k] - z2;
    const double r23x = px[k] - x2, r23y = py[k] - y2, r23z = pz[k] - z2;
    const double r34x = qx[k] - px[k], r34y = qy[k] - py[k], r34z = qz[k] - pz[k];
    double n1x = r13y * r14z - r13z * r14y, n1y = r13z * r14x - r13x * r14z, n1z = r13x * r14y - r13y * r14x;
    double n2x = r14y * r24z - r14z * r24y, n2y = r14z * r24x - r14x * r24z, n2z = r14x * r24y - r14y * r24x;
    double n3x = r24y * r23z - r24z * r23y, n3y = r24z * r23x - r24x * r23z, n3z = r24x * r23y - r24y * r23x;
    double n4x = r23y * r13z - r23z * r13y, n4y = r23z * r13x - r23x * r13z, n4z = r23x * r13y - r23y * r13x;
    const double l1 = std::sqrt(n1x * n1x + n1y * n1y + n1z * n1z);
    const double l2 = std::sqrt(n2x * n2x + n2y * n2y + n2z * n2z);
    const double l3 = std::sqrt(n3x * n3x + n3y * n3y + n3z * n3z);
    const double l4 = std::sqrt(n4x * n4x + n4y * n4y + n4z * n4z);
    const double s1 = l1 > 0.0 ? l1 : 1.0, s2 = l2 > 0.0 ? l2 : 1.0, s3 = l3 > 0.0 ? l3 : 1.0, s4 = l4 > 0.0 ? l4 : 1.0;
    const double k1 = l1 > 0.0 ? 1.0 : 0.0, k2 = l2 > 0.0 ? 1.0 : 0.0, k3 = l3 > 0.0 ? 1.0 : 0.0,
                 k4 = l4 > 0.0 ? 1.0 : 0.0;
    n1x = k1 * (n1x / s1), n1y = k1 * (n1y / s1), n1z = k1 * (n1z / s1);
    n2x = k2 * (n2x / s2), n2y = k2 * (n2y / s2), n2z = k2 * (n2z / s2);
    n3x = k3 * (n3x / s3), n3y = k3 * (n3y / s3), n3z = k3 * (n3z / s3);
    n4x = k4 * (n4x / s4), n4y = k4 * (n4y / s4), n4z = k4 * (n4z / s4);
    d12[k] = n1x * n2x + n1y * n2y + n1z * n2z;
    d23[k] = n2x * n3x + n2y * n3y + n2z * n3z;
    d34[k] = n3x * n4x + n3y * n4y + n3z * n4z;
    d41[k] = n4x * n1x + n4y * n1y + n4z * n1z;
    const double cx = r34y * r12z - r34z * r12y, cy = r34z * r12x - r34x * r12z, cz = r34x * r12y - r34y * r12x;
    orient[k] = cx * r13x + cy * r13y + cz * r13z;
  }
  const bool with_matrix = !out.matrix.empty();
  const int ca = e.component[a];
  // d12, d23, d34 and d41 lie one after another: one pass takes every arcsine of the row.
  asin_in_place(d12, 4 * static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    const double omega = d12[k] + d23[k] + d34[k] + d41[k];
    if (std::isnan(omega)) continue;
    out.absolute += omega;
    const double term = orient[k] > 0.0 ? omega : orient[k] < 0.0 ? -omega : 0.0;
    out.signed_sum += term;
    if (with_matrix && term != 0.0) {
      const int cb = e.component[b0 + k];
      if (cb != ca) out.matrix[ca * component_count + cb] += term;
    }
  }
}

// Row a pairs with every later edge except its ring neighbour and, for the first edge of a
// closed ring, the ring's last edge.
void add_row(const EdgeArrays& e, int a, ChunkSums& out, std::vector<double>& work) {
  int b0 = a + 1;
  if (b0 < e.count && e.component[b0] == e.component[a]) ++b0;
  const int skip = e.skip_last[a];
  if (skip >= b0) {
    add_row_range(e, a, b0, skip, out, work);
    add_row_range(e, a, skip + 1, e.count, out, work);
  } else {
    add_row_range(e, a, b0, e.count, out, work);
  }
}

// The exact sums into the accumulators (raw, not yet divided), chunked and threaded. The rows
// are cut into a fixed number of chunks of about equal work, each summed in row order; the
// chunks are then added in order, so the result does not depend on the threads.
void exact_sums(bool with_matrix) {
  const EdgeArrays e = gather_edges();
  const int rows = e.count;
  constexpr int kChunks = 64;
  std::vector<int> bounds{0};
  const double total = 0.5 * static_cast<double>(rows) * rows;
  double done = 0.0;
  for (int a = 0; a < rows; ++a) {
    done += rows - a;
    if (done >= total * static_cast<double>(bounds.size()) / kChunks && static_cast<int>(bounds.size()) < kChunks)
      bounds.push_back(a + 1);
  }
  if (bounds.back() != rows) bounds.push_back(rows);
  const int chunks = static_cast<int>(bounds.size()) - 1;
  std::vector<ChunkSums> sums(std::max(chunks, 0));
  if (with_matrix)
    for (ChunkSums& s : sums) s.matrix.assign(static_cast<std::size_t>(component_count) * component_count, 0.0);
  std::atomic<int> next_chunk{0};
  auto worker = [&]() {
    std::vector<double> work;
    for (int c = next_chunk++; c < chunks; c = next_chunk++)
      for (int a = bounds[c]; a < bounds[c + 1]; ++a) add_row(e, a, sums[c], work);
  };
  int threads = acn_threads > 0 ? acn_threads : static_cast<int>(std::min(8u, std::thread::hardware_concurrency()));
  if (rows < 256) threads = 1;
  threads = std::clamp(threads, 1, std::max(chunks, 1));
  std::vector<std::thread> pool;
  // Workers pull chunks until none are left, so fewer threads than asked (when the system
  // refuses more) still cover every chunk; the sums do not depend on who computed them.
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  } catch (const std::system_error&) {
  }
  worker();
  for (std::thread& t : pool) t.join();
  for (const ChunkSums& s : sums) {
    acn_absolute_sum += s.absolute;
    acn_signed_sum += s.signed_sum;
    for (std::size_t k = 0; k < s.matrix.size(); ++k) acn_component_matrix[k] += s.matrix[k];
  }
}

Vec3 random_direction() {
  Vec3 d;
  return random_unit_vector(d);
}

void post_acn_report(const char* format, double acn) { print_message(format_text(format, acn, acn_signed_sum)); }

// ---- Commands ----
void xing_command(CommandArgs&) {
  print_formatted_int("%d\n", count_projection_crossings(kAxisZ));
  label_crossings_in_view();
}

void acn_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  if (a.argc < 1 || match_option(w, "exact")) {
    if (!link_loaded_or_complain()) return;
    const double acn = compute_exact_acn();
    post_acn_report("Average xing # = %f (exact), space writhe = %f\n", acn);
  } else if (match_option(w, "bf")) {
    if (!link_loaded_or_complain()) return;
    brute_force_acn(a.argc >= 2 ? a.ints[1] : 0, true);
  } else if (match_option(w, "gauss")) {
    const double acn = compute_gauss_acn();
    complain("!Option is deprecated, simply enter `acn'");
    post_acn_report("Average xing # (Gauss approx) = %f, space writhe = %f\n", acn);
  } else if (match_option(w, "sgauss")) {
    const double acn = compute_acn_split(a.ints[1]);
    complain("!Option is deprecated, simply enter `acn'");
    post_acn_report("Average xing # (Gauss approx, splitting) = %f, space writhe = %f\n", acn);
  } else if (match_option(w, "isgauss")) {
    const double acn = compute_link_acn_split(a.ints[1]);
    post_acn_report("Average xing # (Gauss approx, splitting) = %f, space writhe = %f, interdomainal\n", acn);
  } else if (match_option(w, "check")) {
    int pieces = a.argc >= 2 ? a.ints[1] : 0;
    if (pieces < 1) pieces = 7;
    const double all = compute_acn_split(pieces), all_writhe = acn_signed_sum;
    const double between = compute_link_acn_split(pieces), between_writhe = acn_signed_sum;
    print_message(format_text("%f %f %f %f\n", all, between, all_writhe, between_writhe));
  } else if (match_option(w, "test")) {
    make_random_test_link();
  } else {
    complain("!Unknown option (choose from: bf #-of-views | gauss | sgauss #-of-splits | abn).");
  }
}

void abn_command(CommandArgs& a) {
  if (a.argc >= 1 && match_option(a.words[1], "nviews")) {
    abn_default_views = a.ints[1];
    print_formatted_int("Default number of views set to %d.\n", abn_default_views);
    return;
  }
  if (!check_crossing_preconditions()) return;
  if (component_count != 1) {
    complain("!Must be a proper knot");
    return;
  }
  const int views = a.argc >= 1 ? a.ints[0] : abn_default_views;
  const int quiet = a.argc >= 2 ? a.ints[1] : 10;
  const double abn = average_bridge_number(views, quiet);
  print_message(format_text("Average bridge number (%d views) is %f\n", views, abn));
}
}  // namespace

int exact_pair_term(const Vec3& p1, const Vec3& p2, const Vec3& p3, const Vec3& p4, double* omega) {
  const Vec3 r13 = sub(p3, p1), r14 = sub(p4, p1), r24 = sub(p4, p2), r23 = sub(p3, p2);
  const Vec3 r12 = sub(p2, p1), r34 = sub(p4, p3);
  const Vec3 e1 = unit_or_zero(cross(r13, r14)), e2 = unit_or_zero(cross(r14, r24));
  const Vec3 e3 = unit_or_zero(cross(r24, r23)), e4 = unit_or_zero(cross(r23, r13));
  double w = std::asin(dot(e1, e2)) + std::asin(dot(e2, e3)) + std::asin(dot(e3, e4)) + std::asin(dot(e4, e1));
  if (std::isnan(w)) w = 0.0;
  *omega = w;
  const double s = dot(cross(r34, r12), r13);
  return s > 0.0 ? 1 : s < 0.0 ? -1 : 0;
}

int count_projection_crossings(const Vec3& direction) {
  Vec3 u, w;
  make_perpendicular(u, direction);
  normalize_vector(u, u);
  compute_cross_product(w, u, direction);
  const std::size_t n = static_cast<std::size_t>(std::max(bead_count, 0));
  CrossingDiagram d;
  d.projected_beads.resize(n);
  d.bead_depths.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    bead_scratch[i] = Vec3{dot(bead_positions[i], u), dot(bead_positions[i], w), 0.0};
    d.projected_beads[i] = bead_scratch[i];
    d.bead_depths[i] = dot(bead_positions[i], direction);
  }
  if (par::Debug)
    for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
      std::printf("%d %d\n", i, j);
      std::fflush(stdout);
    });
  // The crossing engine counts: a projection through a bead still counts each crossing once.
  build_crossing_diagram(d, current_link_source());
  return static_cast<int>(d.crossing_count());
}

double compute_exact_acn() {
  reset_sums();
  exact_sums(false);
  return finish_sums();
}

double compute_space_writhe() {
  compute_exact_acn();
  return acn_signed_sum;
}

void compute_acn_and_writhe(double* acn, double* writhe) {
  *acn = compute_exact_acn();
  *writhe = acn_signed_sum;
}

double compute_gauss_acn() {
  reset_sums();
  for_each_nonadjacent_edge_pair([](int i, int, int j, int) {
    const Vec3 &p1 = bead_positions[i], &p2 = bead_positions[bead_next[i]];
    const Vec3 &p3 = bead_positions[j], &p4 = bead_positions[bead_next[j]];
    const Vec3 m1{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, (p1.z + p2.z) / 2};
    const Vec3 m2{(p3.x + p4.x) / 2, (p3.y + p4.y) / 2, (p3.z + p4.z) / 2};
    const double t = gauss_term(sub(p2, p1), sub(p4, p3), m1, m2);
    acn_absolute_sum += std::fabs(t);
    acn_signed_sum += t;
  });
  return finish_sums();
}

namespace {
// The split form over all non-adjacent pairs, or only over pairs between components.
double split_acn(int pieces, bool between_components) {
  reset_sums();
  if (pieces < 1 || pieces > 16) {
    complain("!Bad value for number of splits.");
    return 0.0;
  }
  auto add = [&](int i, int, int j, int) { add_split_pair(i, j, pieces); };
  if (between_components)
    for_each_edge_pair_between_components(add);
  else
    for_each_nonadjacent_edge_pair(add);
  return finish_sums();
}
}  // namespace

double compute_acn_split(int pieces) { return split_acn(pieces, false); }

double compute_link_acn_split(int pieces) { return split_acn(pieces, true); }

void print_gauss_linking_integrals() {
  if (component_count < 2) return;
  acn_component_matrix.assign(static_cast<std::size_t>(component_count) * component_count, 0.0);
  reset_sums();
  exact_sums(true);
  finish_sums();
  for (int i = 0; i < component_count; ++i)
    for (int j = i + 1; j < component_count; ++j)
      print_message(format_text("%d, %d: %f\n", i, j, acn_component_matrix[i * component_count + j] / (2.0 * kTwoPi)));
  acn_component_matrix.clear();
}

double brute_force_acn(int views, bool print) {
  if (views < 1) views = 500;
  Vec3 best = kAxisZ;
  int minimum = count_projection_crossings(best);
  double sum = 0.0;
  for (int v = 0; v < views; ++v) {
    const Vec3 d = random_direction();
    const int n = count_projection_crossings(d);
    sum += n;
    if (n < minimum) {
      minimum = n;
      best = d;
    }
  }
  const double mean = sum / views;
  if (print) {
    print_message(format_text("Average xing # (bf: %d views) = %f +- %f   (min = %d, dir %f %f %f)\n", views, mean,
                              mean * std::sqrt(1.0 / views), minimum, best.x, best.y, best.z));
    // Leaves the best projection, with depth, in the scratch array.
    count_projection_crossings(best);
    for (int i = 0; i < bead_count; ++i) bead_scratch[i].z = dot(bead_positions[i], best);
  }
  return mean;
}

double average_bridge_number(int views, int quiet_above) {
  if (views < 1) return 0.0;
  const int saved_projection = xing_projection, saved_index = xing_projection_index, saved_silent = par::silent;
  reset_xing_projection();
  const bool quiet = views > quiet_above;
  if (quiet) par::silent = 1;
  std::vector<Vec3> saved(bead_positions.data(), bead_positions.data() + bead_count);
  double sum = 0.0;
  for (int v = 0; v < views; ++v) {
    const Vec3 d = random_direction();
    Vec3 u, w;
    make_frame_from_direction(u, w, d);
    if (!quiet) print_message(format_text("Projection direction: %f %f %f\n", d.x, d.y, d.z));
    for (int i = 0; i < bead_count; ++i) bead_positions[i] = Vec3{dot(saved[i], u), dot(saved[i], w), dot(saved[i], d)};
    compute_projection_bridge_number();
    sum += projection_bridge_count;
    if (!quiet) {
      // Showing each view only means something on a screen.
      if (graphics_on) {
        execute_command_line("disp t");
        execute_command_line("nap .2");
      }
      print_message("\n");
    }
  }
  std::copy(saved.begin(), saved.end(), bead_positions.data());
  xing_projection = saved_projection;
  xing_projection_index = saved_index;
  par::silent = saved_silent;
  par::dirty = 1;
  return sum / views;
}

int max_plane_crossings(const Vec3& direction) {
  if (bead_count < 1) return 0;
  std::vector<double> h(bead_count);
  for (int i = 0; i < bead_count; ++i) h[i] = dot(bead_positions[i], direction);
  const double lo = *std::min_element(h.begin(), h.end()) - 0.1, hi = *std::max_element(h.begin(), h.end()) + 0.1;
  int best = 0;
  for (int k = 0; k < 108; ++k) {
    const double level = lo + k * (hi - lo) / 107.0;
    int n = 0;
    for_each_edge([&](int i, int) { n += (h[i] - level) * (h[bead_next[i]] - level) < 0.0; });
    best = std::max(best, n);
  }
  return best;
}

void make_random_test_link() {
  for (;;) {
    if (component_count > 0) delete_component(0, "all", 1);
    const int comps = 1 + static_cast<int>(std::floor(3.0 * rand_uniform()));
    for (int c = 0; c < comps; ++c) {
      const int n = 2 + static_cast<int>(std::floor(4.0 * rand_uniform()));
      const bool open = rand_uniform() < 0.666;
      if (!make_room_for_construction(n, 1, 0)) return;
      for (int k = 0; k < n; ++k) {
        Vec3 p;
        do {
          p = Vec3{-6.0 + 12.0 * rand_uniform(), -6.0 + 12.0 * rand_uniform(), -6.0 + 12.0 * rand_uniform()};
        } while (dot(p, p) > 36.0);
        bead_positions[bead_count + k] = p;
      }
      finish_new_component(n, !open && n > 2 ? 1 : 0);
    }
    link_all_components();
    par::locdirty = 1;
    par::dirty = 1;
    if (bead_count >= 3 && is_position_safe()) return;
  }
}

void register_acn_commands() {
  register_command("abn", abn_command);
  register_command("acn", acn_command);
  register_command("xing", xing_command);
}
