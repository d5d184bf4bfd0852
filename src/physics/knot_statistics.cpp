#include "physics/knot_statistics.h"

#include <array>
#include <cmath>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"

namespace {
constexpr double kPiercingTolerance = 1e-4;
// Far below any piece that can still straddle the sphere in doubles; only a guard.
constexpr int kMaxBisectionDepth = 2000;

double squared_norm(const Vec3& p) { return compute_length_squared(p); }

bool straddles(double a, double b, double r2) { return (a < r2 && r2 < b) || (a > r2 && r2 > b); }

// Both ends outside, some point of the segment inside.
bool dips_inside(const Vec3& a, const Vec3& b, double r2) {
  const double ra = squared_norm(a), rb = squared_norm(b);
  if (!(ra > r2 && rb > r2)) return false;
  const double d = compute_point_segment_distance(Vec3{}, a, b);
  return d * d < r2;
}

// A piece whose ends straddle the sphere is halved until its ends' squared distances differ
// by less than the tolerance; a piece with both ends outside that dips inside is halved until
// its halves straddle, however close its ends' distances are (an edge cut symmetrically by
// the sphere has equal ones).
void bisect(const Vec3& a, const Vec3& b, double r2, std::vector<Vec3>& out, int depth) {
  const double ra = squared_norm(a), rb = squared_norm(b);
  Vec3 m;
  average_vectors(m, a, b);
  if (straddles(ra, rb, r2)) {
    if (std::fabs(ra - rb) < kPiercingTolerance || depth >= kMaxBisectionDepth) {
      out.push_back(m);
      return;
    }
  } else if (!dips_inside(a, b, r2) || depth >= kMaxBisectionDepth) {
    return;
  }
  if (squared_norm(m) == r2) {
    out.push_back(m);
    return;
  }
  bisect(a, m, r2, out, depth + 1);
  bisect(m, b, r2, out, depth + 1);
}

void stats_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  constexpr const char* kForms = "stats pierce [RADIUS [FILE]] or stats octant [RADIUS]";
  // The radius is a number of 0 or more; words past the form are refused.
  const bool pierce = a.argc >= 1 && match_option(w, "pierce"), octant = a.argc >= 1 && match_option(w, "octant");
  double radius = 0.0;
  if ((pierce || octant) && ((a.argc >= 2 && !real_within(a, 1, 0.0, INFINITY, "a radius", &radius)) ||
                             !no_more_arguments(a, pierce ? 3 : 2, kForms)))
    return;
  if (a.argc >= 1 && match_option(w, "pierce")) {
    count_sphere_piercings(a.words[3], a.argc, a.doubles[1]);
  } else if (a.argc >= 1 && match_option(w, "octant")) {
    show_octant_counts(a.argc, a.doubles[1]);
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
  }
}
}  // namespace

void locate_sphere_piercing(const Vec3& a, const Vec3& b, double radius_squared, std::vector<Vec3>& out) {
  bisect(a, b, radius_squared, out, 0);
}

int count_sphere_piercings(const std::string& file_name, int count, double radius) {
  const double r = count >= 2 ? radius : 1.0;
  const double r2 = r * r;
  const bool to_file = count == 3;
  // The points go to a temporary file that replaces the target only when all is written.
  AtomicOutput out;
  if (to_file && (file_writes_refused("stats pierce") || !out.open(file_name))) return 0;
  int passages = 0;
  std::vector<Vec3> points;
  for_each_edge([&](int i, int) {
    const Vec3 &p = bead_positions[i], &q = bead_positions[bead_next[i]];
    const double da = squared_norm(p), db = squared_norm(q);
    int n = 0;
    if (straddles(da, db, r2))
      n = 1;
    else if (da > r2 && db > r2 && compute_point_segment_distance(Vec3{}, p, q) < r)
      n = 2;
    passages += n;
    if (to_file && n > 0) locate_sphere_piercing(p, q, r2, points);
  });
  post_data_int('P', passages);
  print_message(format_text("knot pierces a sphere of radius %f %d time%s\n", r, passages, passages == 1 ? "" : "s"));
  if (to_file) {
    for (const Vec3& p : points) std::fprintf(out.file(), "%f %f %f\n", p.x, p.y, p.z);
    if (!out.commit()) return passages;
    print_message_string("intersection locations written to `" + file_name + "'\n");
  }
  return passages;
}

void show_octant_counts(int count, double radius) {
  if (bead_count < 2) return;
  const double r = count >= 2 ? radius : 0.0;
  std::array<int, 8> counts{};
  int total = 0;
  for (int i = 0; i < bead_count; ++i) {
    const Vec3& p = bead_positions[i];
    if (std::sqrt(squared_norm(p)) < r) continue;
    ++counts[static_cast<std::size_t>((p.x < 0 ? 4 : 0) + (p.y < 0 ? 2 : 0) + (p.z < 0 ? 1 : 0))];
    ++total;
  }
  if (total == 0) {
    print_message(format_text("no points outside radius %f\n", r));
    return;
  }
  print_message("\n");
  // The labels in the view need the text objects and a window; the table is printed always.
  const bool labels = graphics_on && command_is_registered("txt");
  if (labels)
    for (const char* line : {"txt push", "txt font 4", "txt cent", "txt group 777", "txt delete group 777"})
      run_command_line(line);
  for (int k = 0; k < 8; ++k) {
    const int n = counts[static_cast<std::size_t>(k)];
    if (labels) {
      const double x = (k > 3 ? -0.32 : 0.32) + rand_real(-0.03, 0.03);
      const double y = (k & 2 ? -0.32 : 0.32) + rand_real(-0.03, 0.03);
      const double z = (k & 1 ? -0.32 : 0.32) + rand_real(-0.03, 0.03);
      run_command_line(format_text("txt %f %f %f %d", x, y, z, n));
    }
    print_message(format_text("%d: %d (%.2f%%)", k, n, n * 100.0 / total));
    print_message(k == 3 || k == 7 ? "\n" : "  ");
  }
  if (labels) run_command_line("txt pop");
  print_message(format_text("outside radius %f\n", r));
}

void register_stats_commands() { register_command("stats", stats_command); }
