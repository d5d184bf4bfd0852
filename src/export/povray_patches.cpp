/*
 * Turns the tube of a one-component knot into POV-Ray bicubic patches, or stores and reports the
 * `skip` numbers. write_povray_file makes its checks, opens the output and has draw_nurbs_grid
 * fill the shared nurbs_grid. write_pov_patches then reads that grid and writes to
 * geometry_output_file, so it must run after the drawing and before the commit. The Bezier helpers
 * supply the twelve points of a patch that are not grid vertices.
 */
#include "export/povray_patches.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "export/nurbs_grid.h"
#include "export/twist_fixing.h"
#include "render/output_functions.h"
#include "render/vector_ops.h"

PovPatchSettings pov_patch_settings;

namespace {
using namespace vops;

double length(const Vec3& a) { return std::sqrt(dot(a, a)); }

// Negative indices come round too: with n = 8, -1 % 8 is -1, and adding 8 gives 7. n must be
// positive.
int wrap(std::int64_t i, int n) { return static_cast<int>(((i % n) + n) % n); }

void write_transform(std::FILE* f) {
  const double s = par::vscale;
  std::fprintf(f, "//#declare SK_transform = transform {scale <%f, %f, %f>}\n\n", s, s, s);
  double rx = 0, ry = 0, rz = 0;
  compute_euler_angles(rx, ry, rz, view_matrix);
  std::fprintf(f, "#declare SK_transform = transform {\n   rotate <%f,0,0>\n   rotate <0,%f,0>\n   rotate <0,0,%f>\n",
               rx, ry, rz);
  std::fprintf(f, "   scale <%f, %f, %f>\n   translate <%f, %f, %f>\n}\n\n", s, s, s, par::trx, par::try_, par::trz);
}

void povray_command(CommandArgs& a) {
  if (a.argc >= 1 && match_option(a.words[1], "skip")) {
    PovPatchSettings& s = pov_patch_settings;
    int whole = 0;
    // The numbers are checked before any is stored, so a refused one leaves the settings as they
    // were.
    for (int k = 1; k < a.argc && k <= 4; ++k)
      if (!integer_argument(a, k, 0, INT_MAX, k <= 2 ? "a patch size" : "a number to skip", &whole)) return;
    if (!no_more_arguments(a, 5, "povray skip [HSIZE [VSIZE [HSKIP [VSKIP]]]]")) return;
    // Numbers sit one index below their words: `povray skip 4 2` has 4 in ints[1] and 2 in
    // ints[2], and both skips become 0.
    if (a.argc >= 2) {
      s.hsize = a.ints[1];
      s.vsize = a.argc >= 3 ? a.ints[2] : 0;
      s.hskip = a.argc >= 4 ? a.ints[3] : 0;
      s.vskip = a.argc >= 5 ? a.ints[4] : 0;
    }
    print_message_string(format_text("Bezier patch hsize = %d, vsize = %d, hskip = %d, vskip = %d.\n", s.hsize,
                                     s.vsize, s.hskip, s.vskip));
    return;
  }
  if (!no_more_arguments(a, 1, "povray [FILE] | skip [HSIZE [VSIZE [HSKIP [VSKIP]]]]")) return;
  write_povray_file(a.words[1], a.argc);
}
}  // namespace

// Both directions are made unit length first, so a long edge does not outweigh a short one. With
// previous (-1,0,0), p at the origin and next (0,3,0), the tangent is (0.707,0.707,0) and the
// length 3/3, so the handle is about (0.707,0.707,0). Swapping next and previous reverses the
// tangent, which lines up the handles of two patches meeting at p.
Vec3 bezier_handle(const Vec3& p, const Vec3& next, const Vec3& previous) {
  const Vec3 t = unit(add(unit(sub(p, previous)), unit(sub(next, p))));
  return add(p, scaled(length(sub(next, p)) * 0.33333333, t));
}

// Takes away each handle's component along n: with the corner at the origin and n = (0,0,1),
// (1,0,0.2) becomes (1,0,0). A zero normal leaves the handles unchanged.
void project_handles_to_tangent_plane(const Vec3& corner, const Vec3& n, Vec3& h1, Vec3& h2) {
  h1 = sub(h1, scaled(dot(sub(h1, corner), n), n));
  h2 = sub(h2, scaled(dot(sub(h2, corner), n), n));
}

Vec3 bezier_interior_point(const Vec3& corner, const Vec3& h1, const Vec3& h2) { return sub(add(h1, h2), corner); }

bool write_pov_patches(int limit) {
  const ControlVertexGrid& g = nurbs_grid;
  if (!g.present || g.nu < 1 || g.nv < 1) return false;
  std::FILE* f = geometry_output_file;
  auto P = [&g](std::int64_t u, std::int64_t v) -> const Vec3& {
    return g.cvs[static_cast<std::size_t>(wrap(u, g.nu) + std::int64_t{g.nu} * wrap(v, g.nv))];
  };
  auto N = [&g](std::int64_t u, std::int64_t v) -> Vec3 {
    const auto at = static_cast<std::size_t>(wrap(u, g.nu) + std::int64_t{g.nu} * wrap(v, g.nv));
    return at < g.normals.size() ? g.normals[at] : Vec3{};
  };
  // The counter names every cell, written or not; the view's cycle of cells along the tube
  // is bead_count x ncurve.
  const std::int64_t cycle = std::int64_t{bead_count} * par::ncurve;
  std::int64_t counter = 0;
  write_transform(f);
  for (std::int64_t u = 0; u < g.nu; ++u)
    for (std::int64_t v = 0; v < g.nv; ++v, ++counter) {
      const std::int64_t k = cycle > 0 ? counter % cycle : counter;
      // For an open tube of 10 beads with ncurve 4, the cycle is 40 and the limit 28: cells 0 to
      // 28 of each cycle are written and 29 to 39 left out.
      if (limit >= 0 && k > limit) continue;
      const Vec3 &p00 = P(u, v), &p10 = P(u + 1, v), &p01 = P(u, v + 1), &p11 = P(u + 1, v + 1);
      // The handle b runs back from p10 to p00, so the vertex behind it is the one at u + 2.
      Vec3 a = bezier_handle(p00, p10, P(u - 1, v)), b = bezier_handle(p10, p00, P(u + 2, v));
      Vec3 c = bezier_handle(p01, p11, P(u - 1, v + 1)), d = bezier_handle(p11, p01, P(u + 2, v + 1));
      Vec3 e = bezier_handle(p00, p01, P(u, v - 1)), ff = bezier_handle(p10, p11, P(u + 1, v - 1));
      Vec3 gg = bezier_handle(p01, p00, P(u, v + 2)), h = bezier_handle(p11, p10, P(u + 1, v + 2));
      // This comes before the interior points, which are built from the moved handles.
      if (par::bezplane) {
        project_handles_to_tangent_plane(p00, N(u, v), a, e);
        project_handles_to_tangent_plane(p10, N(u + 1, v), b, ff);
        project_handles_to_tangent_plane(p01, N(u, v + 1), gg, c);
        project_handles_to_tangent_plane(p11, N(u + 1, v + 1), h, d);
      }
      const Vec3 i00 = bezier_interior_point(p00, a, e), i10 = bezier_interior_point(p10, ff, b);
      const Vec3 i01 = bezier_interior_point(p01, gg, c), i11 = bezier_interior_point(p11, h, d);
      // Four rows of four: u advances within a row, v from row to row, with the grid vertices at
      // the four corners.
      const Vec3* points[16] = {&p00, &a, &b, &p10, &e, &i00, &i10, &ff, &gg, &i01, &i11, &h, &p01, &c, &d, &p11};
      std::fprintf(f, "#declare knot%lld = bicubic_patch {\n   type 1 flatness 0.01 u_steps 3 v_steps 3,",
                   static_cast<long long>(counter));
      for (int q = 0; q < 16; ++q)
        std::fprintf(f, "%s   <%f, %f, %f>", q ? ",\n" : "", points[q]->x, points[q]->y, points[q]->z);
      std::fprintf(f, "\n   texture {ksurf}\n}\nobject {knot%lld transform SK_transform}\n",
                   static_cast<long long>(counter));
    }
  release_nurbs_grid();
  return true;
}

void write_povray_file(const std::string& word, int argc) {
  if (component_count < 1 || bead_count <= 2) return complain("!nothing to output");
  if (par::ncurve < 1) return complain_with_int("!bad value (%d) for ncur", par::ncurve);
  if (!one_component_for_export("!this commands only works for one component knots")) return;
  if (!tube_grid_fits(0, 0)) return;
  const ComponentRecord& r = component_table[0];
  // More than two beads are certain here, so an open component's limit is at least 0 and cannot be
  // taken for the -1 that means every cell.
  const int limit = r.closed ? -1 : par::ncurve * (bead_count - 3);
  fix_twist_for_export(1);
  std::string name = argc == 1 ? word : "knot";
  ensure_extension(".pov", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  bool written = false;
  if (draw_nurbs_grid(out.file())) written = write_pov_patches(limit);
  // Cleared on failure as well, so that the global does not outlive the file that `out` holds.
  geometry_output_file = nullptr;
  release_nurbs_grid();
  if (!written || !out.commit()) return;
  print_message_string(format_text("data written to file `%s'\n", name.c_str()));
}

void register_povray_commands() { register_command("povray", povray_command); }
