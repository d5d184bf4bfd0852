/*
 * Turns straight segments between lattice points into unit steps, going along x, then y, then z.
 * The lattice path command prints such a walk, and translate_knot_to_lattice replaces the stored
 * knot with one made of them. Pieces leave out their end point, so that consecutive ones join
 * without doubling a corner. Lengths are computed before paths are built, so an oversized request
 * is refused early.
 */
#include "lattice/lattice_paths.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"

namespace {
// Equals the number of points append_axis_path adds for the same ends. Widening before the
// subtraction keeps far-apart coordinates from overflowing int.
long long path_steps(const LatticeIVec3& a, const LatticeIVec3& b) {
  return std::llabs(static_cast<long long>(b.x) - a.x) + std::llabs(static_cast<long long>(b.y) - a.y) +
         std::llabs(static_cast<long long>(b.z) - a.z);
}

// Each point is stored before the step, so target itself is left out; c ends on it and the next
// axis starts there.
void step_towards(std::vector<LatticeIVec3>& out, LatticeIVec3& c, int LatticeIVec3::*axis, int target) {
  while (c.*axis != target) {
    out.push_back(c);
    c.*axis += c.*axis < target ? 1 : -1;
  }
}

LatticeIVec3 rounded_bead(int b) {
  const Vec3& p = bead_positions[b];
  return LatticeIVec3{round_to_int(p.x), round_to_int(p.y), round_to_int(p.z)};
}

// The lattice polygon of component c: axis paths between consecutive rounded vertices, the
// closing path for a closed component, the last vertex itself for an open one.
std::vector<LatticeIVec3> component_lattice_path(int c) {
  const ComponentRecord& r = component_table[c];
  std::vector<LatticeIVec3> out;
  const int m = r.last - r.first + 1;
  if (m == 1) {
    // A single bead has no path to follow: it stays one bead on its lattice point.
    out.push_back(rounded_bead(r.first));
    return out;
  }
  // Neighbouring beads that round to the same site add no points.
  for (int i = 1; i < m; ++i) append_axis_path(out, rounded_bead(r.first + i - 1), rounded_bead(r.first + i));
  if (r.closed)
    append_axis_path(out, rounded_bead(r.last), rounded_bead(r.first));
  else
    out.push_back(rounded_bead(r.last));
  return out;
}

// Must count exactly what component_lattice_path produces, because the bead store is sized from
// it. An open path of 3 steps has 4 points, hence the extra 1.
long long component_path_length(int c) {
  const ComponentRecord& r = component_table[c];
  const int m = r.last - r.first + 1;
  if (m == 1) return 1;
  long long n = 0;
  for (int i = 1; i < m; ++i) n += path_steps(rounded_bead(r.first + i - 1), rounded_bead(r.first + i));
  n += r.closed ? path_steps(rounded_bead(r.last), rounded_bead(r.first)) : 1;
  return n;
}

bool coordinates_fit_integers() {
  for (int i = 0; i < bead_count; ++i)
    for (int k = 0; k < 3; ++k)
      if (!(std::abs(bead_positions[i][k]) < 2147483647.0)) return false;
  return true;
}

void print_lattice_path(const LatticeIVec3& start, const LatticeIVec3& end, long long count) {
  // The count is checked before the path is built, so a huge request allocates nothing.
  if (count > kMaxLatticePathPoints) {
    complain(format_text("!a path of %lld points is too long (at most %lld)", count, kMaxLatticePathPoints));
    return;
  }
  for (const LatticeIVec3& p : manhattan_lattice_path(start, end))
    print_message(format_text("%d %d %d\n", p.x, p.y, p.z));
}

void lattice_command(CommandArgs& a) {
  // The one form is lattice path: another word used to do nothing without a word.
  if (!argument_given(a, 0, "path: lattice path XSTART YSTART ZSTART XEND YEND ZEND")) return;
  if (a.words[1] != "path") {
    unknown_option(a, 0, "lattice path XSTART YSTART ZSTART XEND YEND ZEND");
    return;
  }
  bool ok = a.argc == 7;
  // kinds[k] belongs to word k + 1, so this checks the six coordinates after path.
  for (int k = 1; ok && k <= 6; ++k) ok = a.kinds[k] == kWordInteger;
  if (!ok) {
    print_message("Usage:\n  lattice path XSTART YSTART ZSTART XEND YEND ZEND\n");
    return;
  }
  const LatticeIVec3 start{a.ints[1], a.ints[2], a.ints[3]}, end{a.ints[4], a.ints[5], a.ints[6]};
  print_lattice_path(start, end, path_steps(start, end) + 1);
}
}  // namespace

std::vector<LatticeIVec3> manhattan_lattice_path(const LatticeIVec3& start, const LatticeIVec3& end) {
  std::vector<LatticeIVec3> out;
  append_axis_path(out, start, end);
  out.push_back(end);
  return out;
}

// From (0,0,0) to (2,1,0) this adds (0,0,0), (1,0,0) and (2,0,0), stopping short of the end. The
// caller supplies the end point or the next piece that starts there.
void append_axis_path(std::vector<LatticeIVec3>& out, const LatticeIVec3& a, const LatticeIVec3& b) {
  LatticeIVec3 c = a;
  step_towards(out, c, &LatticeIVec3::x, b.x);
  step_towards(out, c, &LatticeIVec3::y, b.y);
  step_towards(out, c, &LatticeIVec3::z, b.z);
}

int translate_knot_to_lattice() {
  if (bead_count <= 0 || component_count <= 0) return 0;
  if (!coordinates_fit_integers()) {
    complain("!the knot lies too far out to be snapped onto the lattice");
    return 0;
  }
  // The length comes first: a knot whose path does not fit is left as it was.
  long long total = 0;
  for (int c = 0; c < component_count; ++c) total += component_path_length(c);
  // The store may grow past its present capacity, but not past kMaxSnappedBeads.
  if (total > kMaxSnappedBeads || total > static_cast<long long>(bead_capacity)) {
    const bool grows = total <= kMaxSnappedBeads && allocate_beads(static_cast<int>(total), 1);
    // The recall comes before the failure return and before the beads are read, so the knot is
    // back in either case.
    if (alloc_reload_pending) recall_parked_knot();
    if (!grows) {
      complain(format_text("!the lattice knot would take %lld beads, more than the bead store holds", total));
      return 0;
    }
  }
  // The paths are copied out first, because the rebuild below overwrites the beads and component
  // records they come from.
  std::vector<std::vector<LatticeIVec3>> paths;
  std::vector<int> closed;
  for (int c = 0; c < component_count; ++c) {
    paths.push_back(component_lattice_path(c));
    closed.push_back(component_table[c].closed);
  }
  // Snapping first keeps the undo snapshot of the rounded knot, as the snap command takes it.
  execute_command_line("snap");
  // Automatic colouring is held off while components are appended one by one; colours are set once
  // at the end, when there is more than one.
  const int saved_auto_colour = par::auto_colour;
  par::auto_colour = 0;
  // Zeroing the counts empties the store, so the appended components replace the old knot instead
  // of joining it.
  bead_count = 0;
  component_count = 0;
  for (std::size_t c = 0; c < paths.size(); ++c) {
    std::vector<Vec3> points;
    points.reserve(paths[c].size());
    for (const LatticeIVec3& p : paths[c]) points.push_back(Vec3{double(p.x), double(p.y), double(p.z)});
    append_new_component(points.data(), static_cast<int>(points.size()), closed[c]);
  }
  par::auto_colour = saved_auto_colour;
  if (paths.size() > 1) {
    if (par::auto_colour)
      set_hue_increment_from_components();
    else if (recolour_components_hook)
      recolour_components_hook();
  }
  execute_command_line("bfacf init knotmode");
  execute_command_line("safe");
  execute_command_line("length");
  return 1;
}

void register_lattice_commands() { register_command("lattice", lattice_command); }
