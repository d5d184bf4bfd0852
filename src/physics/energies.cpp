#include "physics/energies.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "command/if_until.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/string_utilities.h"
#include "core/utility_helpers.h"
#include "physics/average_crossing_number.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "physics/pair_sums.h"
#include "physics/safe_move.h"

double (*energy_model_fn)() = md_energy;
std::string energy_format = "E = %f";
double energy_coefficients[4] = {0.0, 0.0, 0.0, 0.0};
int turn_notice_given = 0;
int min_distance_pair[2] = {-1, -1};

namespace {
constexpr double kNoPairs = 1e18;

double edge_distance(int i, int j) {
  Vec3 cp, cq;
  return compute_closest_approach(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                                  bead_positions[bead_next[j]], cp, cq);
}
double edge_length(int i) { return std::sqrt(compute_squared_distance(bead_positions[i], bead_positions[bead_next[i]])); }

// ---- The quadratic sums in fixed chunks ----
// The rows of a pair sum are cut into chunks of about equal work, the cut fixed by the rows'
// weights alone; each chunk runs its rows in order into an accumulator of its own, and the
// accumulators are combined in chunk order. So the result is the same bit for bit for every
// thread count.
constexpr int kChunks = 64;
// Below this many pair terms one thread does it all (the answer is the same).
constexpr double kThreadedWork = 20000.0;

std::vector<int> cut_rows(const std::vector<double>& weight, double* total_out) {
  double total = 0.0;
  for (double w : weight) total += w;
  std::vector<int> bounds{0};
  double done = 0.0;
  const int rows = static_cast<int>(weight.size());
  for (int r = 0; r < rows; ++r) {
    done += weight[static_cast<std::size_t>(r)];
    if (static_cast<int>(bounds.size()) < kChunks && done >= total * static_cast<double>(bounds.size()) / kChunks &&
        r + 1 < rows)
      bounds.push_back(r + 1);
  }
  bounds.push_back(rows);
  *total_out = total;
  return bounds;
}

template <class Acc, class Row>
std::vector<Acc> run_rows_in_chunks(const std::vector<double>& weight, Row& row) {
  double total = 0.0;
  const std::vector<int> bounds = cut_rows(weight, &total);
  const int chunks = static_cast<int>(bounds.size()) - 1;
  std::vector<Acc> acc(static_cast<std::size_t>(chunks));
  struct Context {
    const std::vector<int>* bounds;
    Row* row;
    std::vector<Acc>* acc;
  } context{&bounds, &row, &acc};
  auto run_chunk = [](int c, void* p) {
    Context& x = *static_cast<Context*>(p);
    // A local accumulator: neighbouring chunks' entries share cache lines.
    Acc a{};
    for (int r = (*x.bounds)[static_cast<std::size_t>(c)]; r < (*x.bounds)[static_cast<std::size_t>(c) + 1]; ++r)
      (*x.row)(r, a);
    (*x.acc)[static_cast<std::size_t>(c)] = a;
  };
  run_parallel_chunks(chunks, total >= kThreadedWork ? relax_thread_count : 1, run_chunk, &context);
  return acc;
}

// The rows of the non-adjacent edge-pair walk (for_each_nonadjacent_edge_pair): row r is edge
// edges[r]; its partners are the edges edges[r + inner_from - i .. r + inner_to - i] of its own
// component (beads inner_from..inner_to, contiguous) and every edge from later_from on.
struct PairRows {
  std::vector<int> edges, inner_from, inner_to, later_from;
  std::vector<double> weight;
};

PairRows nonadjacent_pair_rows() {
  PairRows rows;
  int flat = 0;
  for (int a = 0; a < component_count; ++a) {
    const ComponentRecord& ra = component_table[static_cast<std::size_t>(a)];
    const int ea = last_edge_of_component(a);
    const int later = flat + (ea >= ra.first ? ea - ra.first + 1 : 0);
    const bool long_enough = ra.last - ra.first >= 3;
    for (int i = ra.first; i <= ea; ++i, ++flat) {
      int from = 0, to = -1;
      if (long_enough) {
        const int j0 = bead_next[bead_next[i]];
        if (i < j0) {
          from = j0;
          to = bead_prev[i] == ea ? bead_prev[ea] : ea;
        }
      }
      rows.edges.push_back(i);
      rows.inner_from.push_back(from);
      rows.inner_to.push_back(to);
      rows.later_from.push_back(later);
    }
  }
  const int total = static_cast<int>(rows.edges.size());
  for (int r = 0; r < total; ++r) {
    const std::size_t k = static_cast<std::size_t>(r);
    rows.weight.push_back(std::max(0, rows.inner_to[k] - rows.inner_from[k] + 1) + (total - rows.later_from[k]));
  }
  return rows;
}

// f(i, j) for every partner j of row r, in the walk's order.
template <class F>
void for_each_partner(const PairRows& rows, int r, F&& f) {
  const std::size_t k = static_cast<std::size_t>(r);
  const int i = rows.edges[k];
  for (int j = rows.inner_from[k]; j <= rows.inner_to[k]; ++j) f(i, j);
  const int total = static_cast<int>(rows.edges.size());
  for (int s = rows.later_from[k]; s < total; ++s) f(i, rows.edges[static_cast<std::size_t>(s)]);
}

double clamp01(double x) { return x < 0.0 ? 0.0 : (x > 1.0 ? 1.0 : x); }

// The squared distance of closest approach of edges i and j, by the clamped parameters of the
// two segments: the same exact distance as compute_closest_approach (to rounding), at a
// fraction of its cost and without a square root, for the MD sums that take millions of
// pairs.
double edge_distance_squared(int i, int j) {
  const Vec3 &p = bead_positions[i], &q = bead_positions[j];
  const Vec3 &p1 = bead_positions[bead_next[i]], &q1 = bead_positions[bead_next[j]];
  const double ux = p1.x - p.x, uy = p1.y - p.y, uz = p1.z - p.z;
  const double vx = q1.x - q.x, vy = q1.y - q.y, vz = q1.z - q.z;
  const double wx = p.x - q.x, wy = p.y - q.y, wz = p.z - q.z;
  const double a = ux * ux + uy * uy + uz * uz, e = vx * vx + vy * vy + vz * vz;
  const double f = vx * wx + vy * wy + vz * wz;
  constexpr double kTiny = 1e-300;
  double s = 0.0, t = 0.0;
  if (a <= kTiny && e <= kTiny) {
    // two points
  } else if (a <= kTiny) {
    t = clamp01(f / e);
  } else {
    const double c = ux * wx + uy * wy + uz * wz;
    if (e <= kTiny) {
      s = clamp01(-c / a);
    } else {
      const double b = ux * vx + uy * vy + uz * vz;
      const double denom = a * e - b * b;
      // Parallel edges: every point of the first has its nearest partner; start from s = 0.
      s = denom > 1e-14 * a * e ? clamp01((b * f - c * e) / denom) : 0.0;
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        s = clamp01(-c / a);
      } else if (t > 1.0) {
        t = 1.0;
        s = clamp01((b - c) / a);
      }
    }
  }
  const double dx = wx + s * ux - t * vx, dy = wy + s * uy - t * vy, dz = wz + s * uz - t * vz;
  return dx * dx + dy * dy + dz * dz;
}

double md_term(int i, int j, double li, double lj) { return li * lj / edge_distance_squared(i, j); }

struct Nearest {
  double best = kNoPairs;
  int i = -1, j = -1;
};

// ---- The models ----
double md_old_energy() {
  double sum = 0.0;
  for (int i = 0; i < bead_count; ++i)
    for (int j = i + 1; j < bead_count; ++j)
      if (i != bead_next[j] && i != bead_prev[j]) sum += md_term(i, j, edge_length(i), edge_length(j));
  return sum;
}

double md_between_components() {
  double sum = 0.0;
  for_each_edge_pair_between_components(
      [&](int i, int, int j, int) { sum += md_term(i, j, edge_length(i), edge_length(j)); });
  return sum;
}

double md_norm_energy() { return md_energy() - regular_polygon_md(bead_count); }

double shortest_energy() { return par::close / min_cylinder_distance() * 100.0; }

double size_energy() {
  Vec3 max, min;
  knot_bounding_box(max, min);
  return std::sqrt(compute_squared_distance(max, min));
}

double bead_count_energy() { return bead_count; }
double component_count_energy() { return component_count; }

// The symmetric energy with a trace of the pairs (5, 0) and (0, 5) on standard output, where
// the kernel writes its own trace.
double traced_symmetric_energy() {
  double sum = 0.0;
  Vec3 fE, fF;
  for (int i = 0; i < bead_count; ++i)
    for (int j = 0; j < bead_count; ++j) {
      if (i == j) continue;
      const bool traced = (i == 5 && j == 0) || (i == 0 && j == 5);
      if (traced) {
        std::fputs(i == 5 ? "\n5 0:" : "\n\n0 5:", stdout);
        par::Debug = 1022;
      } else {
        par::Debug = 0;
      }
      const double v = symm_force_kernel(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                                         bead_positions[bead_next[j]], fE, fF, true);
      if (traced) std::printf("value is %f\n", v);
      sum += v;
    }
  std::fflush(stdout);
  return sum;
}

// The largest over the beads of one component of the smallest distance from its edge to the
// edges of the other (every bead counts, the closing link of an open component too).
double directed_maxmin(int from, int to) {
  const ComponentRecord &a = component_table[static_cast<std::size_t>(from)],
                        &b = component_table[static_cast<std::size_t>(to)];
  double largest = 0.0;
  for (int i = a.first; i <= a.last; ++i) {
    double smallest = kNoPairs;
    for (int j = b.first; j <= b.last; ++j) smallest = std::min(smallest, edge_distance(i, j));
    largest = std::max(largest, smallest);
  }
  return largest;
}

double maxmin_energy() {
  if (component_count != 2) return 0.0;
  return std::max(directed_maxmin(0, 1), directed_maxmin(1, 0));
}

double angle_energy() {
  double sum = 0.0;
  for_each_edge_with_ends([&](int, int, int second, int) { sum += std::fabs(bead_angle(second) - par::bangle); });
  return sum;
}

double turn_energy() {
  if (!turn_notice_given) {
    print_message("setting parameter `bangle' to 180.0\n");
    turn_notice_given = 1;
  }
  par::bangle = 180.0;
  return round_to_int(angle_energy() / 90.0);
}

double length_energy() {
  double sum = 0.0;
  for (int i = 0; i < bead_count; ++i) sum += std::fabs(edge_length(i) - par::spring_length);
  return sum;
}

double thickness_energy() {
  print_message("energy is total length / knot thickness\n");
  return total_length() / compute_thickness();
}
double absolute_thickness_energy() {
  print_message("energy is absolute knot thickness\n");
  return compute_thickness();
}
double inverse_thickness_energy() {
  print_message("energy is 1.0 / absolute knot thickness\n");
  return compute_inverse_thickness();
}

// The spread of edge lengths times the spread of the angles at the beads; 0 for a regular
// polygon, about -1000 for an empty link.
double eek_energy() {
  double l_min = 1e7, l_max = -1.022, t_min = 1e7, t_max = -1.022;
  for (int i = 0; i < bead_count; ++i) {
    Vec3 a, b;
    subtract_vector(a, bead_positions[bead_next[i]], bead_positions[i]);
    subtract_vector(b, bead_positions[bead_prev[i]], bead_positions[i]);
    const double la = compute_length(a), lb = compute_length(b);
    l_min = std::min(l_min, la);
    l_max = std::max(l_max, la);
    double c = la > 0 && lb > 0 ? compute_dot_product(a, b) / (la * lb) : 1.0;
    c = std::max(-1.0, std::min(1.0, c));
    const double theta = std::acos(c);
    t_min = std::min(t_min, theta);
    t_max = std::max(t_max, theta);
  }
  return (t_max / t_min * l_max / l_min - 1.0) * 1000.0;
}

double acn_energy() { return compute_exact_acn(); }

// The distance of every bead from the integer lattice, with edges of whole length.
double cubic_energy() {
  double sum = 0.0;
  for (int i = 0; i < bead_count; ++i) {
    const Vec3& p = bead_positions[i];
    for (int k = 0; k < 3; ++k) {
      const double c = p[k] - round_to_int(p[k]);
      sum += c * c;
    }
    const double l = edge_length(i);
    const double lambda = l < 0.5 ? 1.0 : l - round_to_int(l);
    sum += lambda * lambda;
  }
  return sum;
}

double combined_energy(double first) {
  const double md = md_energy();
  const double* k = energy_coefficients;
  return k[0] * first * first + k[1] * md * md + k[2] * first + k[3] * md;
}
double angle_md_energy() { return combined_energy(angle_energy()); }
double length_md_energy() { return combined_energy(length_energy()); }

struct EnergyModel {
  const char* name;
  double (*fn)();
};
// Matched by prefix in this order: "M" is MD, "a" angle.
const EnergyModel kModels[] = {
    {"MD", md_energy},
    {"MDnorm", md_norm_energy},
    {"MDold", md_old_energy},
    {"MDhu", md_between_components},
    {"shortest", shortest_energy},
    {"size", size_energy},
    {"nbeads", bead_count_energy},
    {"ncomps", component_count_energy},
    {"symm", symmetric_energy},
    {"se", symmetric_energy},
    {"dsymm", symmetric_energy},
    {"dse", symmetric_energy},
    {"tsymm", traced_symmetric_energy},
    {"tse", traced_symmetric_energy},
    {"maxmin", maxmin_energy},
    {"angle", angle_energy},
    {"turn", turn_energy},
    {"length", length_energy},
    {"thickness", thickness_energy},
    {"athickness", absolute_thickness_energy},
    {"ithickness", inverse_thickness_energy},
    {"eek", eek_energy},
    {"avxingnum", acn_energy},
    {"cubic", cubic_energy},
    {"angMD", angle_md_energy},
    {"lengthMD", length_md_energy},
};

// The values of MDnorm's regular polygons of 4 to 18 beads.
constexpr double kRegularPolygonMd[] = {2.0,       5.0,       7.0,       9.155849,  11.029436,
                                        12.9518,   14.750776, 16.570953, 18.325663, 20.091496,
                                        21.81831,  23.548096, 25.259939, 26.968111, 28.667725};

void print_energy_value(double e, bool tex) {
  post_data_double('e', e);
  print_message(format_text(tex ? "E_{MD} = %.1f" : energy_format.c_str(), e));
  print_message("\n");
}

void energy_command(CommandArgs& a) {
  constexpr const char* kForms = "energy [print], energy model NAME [K1 K2 K3 K4], energy format [FORMAT] or energy -TeX";
  const std::string& w = a.words[1];
  // The words of a form are read before anything is chosen or printed.
  if (a.argc >= 1) {
    const bool model = match_option(w, "model"), format = match_option(w, "format");
    if (!model && !format && !match_option(w, "-TeX") && !match_option(w, "print")) {
      unknown_option(a, 0, kForms);
      return;
    }
    if ((model && !number_arguments(a, 2, kForms)) || !no_more_arguments(a, model ? 6 : format ? 2 : 1, kForms))
      return;
  }
  if (a.argc >= 1 && match_option(w, "model")) {
    double k[4];
    for (int m = 0; m < 4; ++m) k[m] = a.doubles[static_cast<std::size_t>(m) + 2];
    if (!choose_energy_model(a.words[2], k, a.argc - 2)) return;
  } else if (a.argc >= 1 && match_option(w, "format")) {
    if (a.argc >= 2) {
      if (!is_single_conversion_format(a.words[2], "feg")) {
        complain_with_string("!bad energy format `%s', one f, e or g conversion wanted", a.words[2].c_str());
        return;
      }
      energy_format = a.words[2];
    }
    print_message_string("energy format string set to >" + energy_format + "<\n");
    return;
  } else if (a.argc >= 1 && match_option(w, "-TeX")) {
    print_energy_value(energy_function(), true);
    return;
  }
  print_energy_value(energy_function(), false);
}

void distance_command(CommandArgs& a) {
  // Any one word asks for the distance between edges of different components.
  if (!no_more_arguments(a, 1, "distance, or distance WORD for edges of different components")) return;
  if (a.argc == 0) {
    const double d = min_cylinder_distance();
    print_message(format_text("minimum distance is %f between cylinder %d and cylinder %d\n", d, min_distance_pair[0],
                              min_distance_pair[1]));
    return;
  }
  if (component_count < 2) {
    complain(format_text("!distance %s measures between components: the link has %s", a.words[1].c_str(),
                         component_count == 1 ? "only one" : "none"));
    return;
  }
  Nearest n;
  for_each_edge_pair_between_components([&](int i, int, int j, int) {
    const double d = edge_distance(i, j);
    if (d < n.best) n = Nearest{d, i, j};
  });
  min_distance_pair[0] = n.i;
  min_distance_pair[1] = n.j;
  print_message(format_text("minimum distance is %f between cylinder %d and cylinder %d (different components)\n",
                            n.best, n.i, n.j));
}
}  // namespace

double energy_function() { return energy_model_fn(); }

double md_energy() {
  const PairRows rows = nonadjacent_pair_rows();
  std::vector<double> lengths(static_cast<std::size_t>(bead_count));
  for (int i = 0; i < bead_count; ++i) lengths[static_cast<std::size_t>(i)] = edge_length(i);
  auto row = [&](int r, double& acc) {
    for_each_partner(rows, r, [&](int i, int j) {
      acc += md_term(i, j, lengths[static_cast<std::size_t>(i)], lengths[static_cast<std::size_t>(j)]);
    });
  };
  double sum = 0.0;
  for (double s : run_rows_in_chunks<double>(rows.weight, row)) sum += s;
  return sum;
}

double min_cylinder_distance() {
  const PairRows rows = nonadjacent_pair_rows();
  auto row = [&](int r, Nearest& acc) {
    for_each_partner(rows, r, [&](int i, int j) {
      const double d = edge_distance(i, j);
      if (d < acc.best) acc = Nearest{d, i, j};
    });
  };
  // The chunks run in walk order, so a strictly smaller value keeps the first pair found.
  Nearest n;
  for (const Nearest& c : run_rows_in_chunks<Nearest>(rows.weight, row))
    if (c.best < n.best) n = c;
  min_distance_pair[0] = n.i;
  min_distance_pair[1] = n.j;
  return n.best;
}

double nearest_edge_distance_below(double limit) {
  if (!(limit > 0.0)) return limit;
  // The nearest pair lies no farther apart than any pair that shares no bead, such as an edge
  // and the one after next: a grid that reaches that far, and no farther than the limit, finds
  // it among few others.
  const Vec3* const pos = &bead_positions[0];
  const auto shares_bead = [](int i, int j) {
    const int ni = bead_next[i], nj = bead_next[j];
    return i == j || ni == j || nj == i || ni == nj;
  };
  double reach = limit;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    const int ea = last_edge_of_component(c);
    for (int i = r.first; i <= ea; ++i) {
      const int j = r.closed ? bead_next[bead_next[i]] : i + 2;
      if (j > ea || shares_bead(i, j)) continue;
      reach = std::min(reach, edge_distance(i, j));
    }
  }
  SafeMoveIndex grid;
  if (!(reach >= 0.0) || !grid.build_reaching(reach)) return min_cylinder_distance();
  SafeMoveIndex::Scratch scratch;
  grid.ready(scratch);
  // Each pair is taken from its earlier edge in the walk of min_cylinder_distance (components
  // in order, then beads), measured as that walk measures it; ties keep its first pair: a row's
  // partners in walk order, the first row's least.
  Nearest best;
  for (int c = 0; c < component_count; ++c)
    for (int i = component_table[c].first; i <= last_edge_of_component(c); ++i) {
      Nearest row;
      grid.any_near(grid.cells_of(pos[i], pos[bead_next[i]]), scratch, [&](int j) {
        const int cj = grid.edge_component(j);
        if (cj < c || (cj == c && j < i) || shares_bead(i, j)) return false;
        const double d = edge_distance(i, j);
        const int cr = row.j < 0 ? -1 : grid.edge_component(row.j);
        const bool first = row.j < 0 || cj < cr || (cj == cr && j < row.j);
        if (d < row.best || (d == row.best && first)) row = Nearest{d, i, j};
        return false;
      });
      if (row.best < best.best) best = row;
    }
  if (best.best < limit) {
    min_distance_pair[0] = best.i;
    min_distance_pair[1] = best.j;
  }
  return best.best;
}

double symmetric_energy() {
  const int n = bead_count;
  std::vector<double> weight(static_cast<std::size_t>(n), n - 1.0);
  auto row = [&](int i, double& acc) {
    Vec3 fE, fF;
    const Vec3 &a = bead_positions[i], &b = bead_positions[bead_next[i]];
    for (int j = 0; j < n; ++j)
      if (j != i) acc += symm_force_kernel(a, b, bead_positions[j], bead_positions[bead_next[j]], fE, fF, true);
  };
  double sum = 0.0;
  for (double s : run_rows_in_chunks<double>(weight, row)) sum += s;
  return sum;
}

double regular_polygon_md(int n) {
  if (n < 4) return 0.0;
  if (n <= 18) return kRegularPolygonMd[n - 4];
  const double x = n;
  if (n <= 200) return -5.88831e-9 * x * x * x * x + 3.00773e-6 * x * x * x - 0.000556206 * x * x + 1.69009 * x - 1.54393;
  return 1.6450707307 * x - 0.10798721548;
}

bool choose_energy_model(const std::string& name, const double* coefficients, int count) {
  for (const EnergyModel& m : kModels) {
    if (!match_option(name, m.name)) continue;
    const bool combined = m.fn == angle_md_energy || m.fn == length_md_energy;
    if (!combined && count > 0) {
      complain(format_text("!the energy model %s takes no values", m.name));
      return false;
    }
    if (combined) {
      if (count < 4) complain("!needs four values");
      for (int k = 0; k < 4; ++k) energy_coefficients[k] = coefficients[k];
      print_message(format_text(m.fn == angle_md_energy
                                    ? "E = (%f) * E_a ^2 + (%f) * E_MD ^2 + (%f) * E_a + (%f) * E_MD\n"
                                    : "E = (%f) * E_L ^2 + (%f) * E_MD ^2 + (%f) * E_L + (%f) * E_MD\n",
                                energy_coefficients[0], energy_coefficients[1], energy_coefficients[2],
                                energy_coefficients[3]));
    }
    energy_model_fn = m.fn;
    return true;
  }
  complain(
      "!Unknown energy model (choose from: MD MDnorm MDhu shortest thickness athickness ithickness size symm maxmin "
      "nbeads ncomps angle turn length angMD lengthMD avxingnum eek cubic).");
  return false;
}

void register_energy_commands() {
  provide_if_measure("mindist", min_cylinder_distance);
  provide_until_condition("degenerate", [](double) { return min_cylinder_distance() != 0.0; });
  provide_until_condition("energy", [](double e) { return energy_function() > e; });
  register_command("energy", energy_command);
  register_command("distance,dist", distance_command);
}
