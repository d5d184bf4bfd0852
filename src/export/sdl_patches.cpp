/*
 * Writes the tube of a one-component knot as a single cubic SDL patch. write_sdl_file has
 * draw_nurbs_grid fill the shared nurbs_grid, then calls the header writer and the vertex writer
 * in that order, both writing to geometry_output_file. The order matters because the vertex writer
 * closes the patch and releases the grid. The two must also agree on sizes: in each direction the
 * knot values number two more than the control vertices.
 */
#include "export/sdl_patches.h"

#include <algorithm>
#include <cstdio>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "export/nurbs_grid.h"
#include "export/twist_fixing.h"
#include "render/output_functions.h"

namespace {
// Knot values as integers with ".0", eight to a line.
void write_knot_values(std::FILE* f, int count, int (*value)(int, int), int n) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      std::fputs(",", f);
      // The break falls before values 7, 15 and so on, so the first line, which also carries the
      // label, holds seven.
      if (i % 8 == 7) std::fputs("\n               ", f);
    }
    std::fprintf(f, " %d.0", value(i, n));
  }
}
int uniform_knot(int i, int) { return i; }
// Clamped: 2, then min(i, n - 1) raised to 2 when below 3.
int clamped_knot(int i, int n) {
  // For n = 6 the eight values are 2, 2, 2, 3, 4, 5, 5, 5: each end value stands three times,
  // which makes a cubic start and finish at its end vertices.
  if (i == 0) return 2;
  const int v = std::min(i, n - 1);
  return v < 3 ? 2 : v;
}

void write_cv(std::FILE* f, const Vec3& p) { std::fprintf(f, "cv(( %f, %f, %f), %f)", p.x, p.y, p.z, par::weight); }

void sdl_command(CommandArgs& a) {
  if (no_more_arguments(a, 3, "sdl [FILE [PATCH [SHADER]]]")) write_sdl_file(a.words[1], a.words[2], a.words[3], a.argc);
}
}  // namespace

void write_sdl_patch_header(const std::string& patch, const std::string& shader) {
  std::FILE* f = geometry_output_file;
  const ControlVertexGrid& g = nurbs_grid;
  std::fprintf(f, "patch %s (\n", patch.c_str());
  std::fputs(
      "     udegree = 3, vdegree = 3,\n     doublesided = TRUE, opposite = FALSE,\n     subdivide = adaptive,\n"
      "     divisions = (2, 4),\n     curvature = 0.960000,\n",
      f);
  if (!g.open) std::fputs("     uclosed = TRUE, vclosed = TRUE,\n", f);
  std::fprintf(f, "     shader = ( %s ),\n     casts_shadow = TRUE,\n     active = TRUE,\n", shader.c_str());
  std::fputs("     uknots = (", f);
  if (g.open)
    write_knot_values(f, g.nu + 2, clamped_knot, g.nu);
  else
    write_knot_values(f, g.nu + 5, uniform_knot, g.nu);
  std::fputs(" ),\n     vknots = (", f);
  write_knot_values(f, g.nv + 5, uniform_knot, g.nv);
  std::fputs(" ),\n     cvs = (\n", f);
}

bool write_sdl_patch_cvs(const std::string& patch) {
  const ControlVertexGrid& g = nurbs_grid;
  if (!g.present) return false;
  std::FILE* f = geometry_output_file;
  // A closed grid repeats its first three rows, as a periodic cubic needs: with nu = 10 there are
  // 13 rows, and the last three take u = 0, 1 and 2.
  const int rows = g.open ? g.nu : g.nu + 3;
  for (int r = 0; r < rows; ++r) {
    if (r % 3 == 0) print_progress_percent(r, rows);
    const int u = r % g.nu;
    std::fputs("          (", f);
    write_cv(f, g.cvs[static_cast<std::size_t>(u)]);
    // Going to nv + 2 repeats the first three vertices of the row in the same way, for open grids
    // too. Vertex 0 is written before the loop so that a comma can lead each later one.
    for (int k = 1; k <= g.nv + 2; ++k) {
      std::fputs(",\n           ", f);
      write_cv(f, g.cvs[static_cast<std::size_t>(u + std::int64_t{g.nu} * (k % g.nv))]);
    }
    std::fputs(r + 1 < rows ? " ),\n\n" : " )\n", f);
  }
  std::fprintf(f, "    )\n);  /* End of patch %s */\n\n", patch.c_str());
  release_nurbs_grid();
  print_message("-\n");
  return true;
}

void write_sdl_file(const std::string& file, const std::string& patch_word, const std::string& shader_word,
                    int argc) {
  if (!one_component_for_export("This commands only works for one component knots.")) return;
  if (!tube_grid_fits(0, 0)) return;
  fix_twist_for_export(1);
  const std::string name = argc == 0 ? "knot.sdl" : file + ".sdl";
  const std::string patch = argc >= 2 ? patch_word : "KnotPatch";
  const std::string shader = argc >= 3 ? shader_word : "KnotShader";
  AtomicOutput out;
  if (!out.open(name)) return;
  bool written = false;
  if (draw_nurbs_grid(out.file())) {
    write_sdl_patch_header(patch, shader);
    written = write_sdl_patch_cvs(patch);
  }
  geometry_output_file = nullptr;
  // Covers the case where no patch was written; otherwise write_sdl_patch_cvs has released the
  // grid already.
  release_nurbs_grid();
  if (!written || !out.commit()) return;
  print_message_string(format_text("Data written to file `%s'.\n", name.c_str()));
}

void register_sdl_patch_commands() { register_command("sdl", sdl_command); }
