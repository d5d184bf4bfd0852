/*
 * Fills one shared grid of tube points from a drawn frame and writes it as a DXF polygon mesh.
 * write_dxf_mesh_file runs the checks, writes the header text and calls draw_nurbs_grid, which
 * sizes the grid, installs the sink and runs one frame in which each quad adds a point. A mesh
 * writer then reads the globals nurbs_grid and geometry_output_file and releases the grid. The
 * grid has to be prepared before the frame runs, because the sink ignores quads while none is
 * present.
 */
#include "export/nurbs_grid.h"

#include <climits>
#include <new>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/view_state.h"
#include "export/dxf_output.h"
#include "export/knot_paths.h"
#include "export/povray_patches.h"
#include "export/sdl_patches.h"
#include "export/twist_fixing.h"
#include "render/output_functions.h"

ControlVertexGrid nurbs_grid;

namespace {
// Zeroed arrays of `count` points, or false when the memory is not there.
bool allocate_points(std::vector<Vec3>& points, std::int64_t count) {
  // The count must have passed grid_size_sound: a negative one would turn into a huge size_t and
  // raise length_error, which is not caught here.
  try {
    points.assign(static_cast<std::size_t>(count), Vec3{});
  } catch (const std::bad_alloc&) {
    points = {};
    return false;
  }
  return true;
}

// The limit itself is allowed: 4096 by 4096 is exactly 2^24 and passes, 4097 by 4096 does not.
bool grid_size_sound(std::int64_t nu, std::int64_t nv) { return nu >= 1 && nv >= 1 && nu * nv <= kMaxGridPoints; }

void write_mesh_vertex(std::FILE* f, const Vec3& p) {
  // Ends with group code 0, whose value is the next record's name, so another VERTEX or the SEQEND
  // of the trailer must follow directly.
  std::fprintf(f, "VERTEX\n  8\n0\n 10\n%f\n 20\n%f\n 30\n%f\n 70\n80\n  0\n", p.x, p.y, p.z);
}
// Starts with a bare value, so the header text before it has to end with the group code that
// belongs to it.
void write_mesh_counts(std::FILE* f, int m, int n) { std::fprintf(f, "%d\n 72\n%d\n 73\n%d\n 74\n%d\n  0\n", m, n, m, n); }
void write_mesh_trailer(std::FILE* f) { std::fputs("SEQEND\n  8\n0\n  0\nENDSEC\n  0\nEOF\n", f); }

void dxf_command(CommandArgs& a) {
  if (no_more_arguments(a, 1, "dxf [FILE]")) write_dxf_mesh_file(a.words[1], 0, 0, a.argc);
}
void sdxf_command(CommandArgs& a) {
  int widening = 0;
  // ints[k] goes with word k + 1: in `sdxf tube 1 2`, ints[1] is 1 and ints[2] is 2.
  for (int k = 1; k < a.argc && k <= 2; ++k)
    if (!integer_argument(a, k, INT_MIN, INT_MAX, "a widening count", &widening)) return;
  if (!no_more_arguments(a, 3, "sdxf [FILE [UF [VF]]]")) return;
  write_dxf_mesh_file(a.words[1], a.argc >= 2 ? a.ints[1] : 0, a.argc >= 3 ? a.ints[2] : 0, a.argc);
}
}  // namespace

bool prepare_nurbs_grid() {
  // The old arrays go first, so two grids are not held at once. With 8 segments, ncurve 6 and 50
  // beads the new grid is 8 by 300, or 2400 points and 57600 bytes per array.
  release_nurbs_grid();
  const std::int64_t nu = par::nsegments, nv = std::int64_t{par::ncurve} * bead_count;
  print_message_string(format_text("Number of CVs in U is %lld, in V is %lld.\n", static_cast<long long>(nu),
                                   static_cast<long long>(nv)));
  bool ok = grid_size_sound(nu, nv);
  if (ok && par::Debug)
    print_message_string(format_text("Trying to get %lld bytes for control vertex buffer... ",
                                     static_cast<long long>(nu * nv * 24)));
  ok = ok && allocate_points(nurbs_grid.cvs, nu * nv);
  if (ok && par::Debug)
    print_message_string(format_text("Got it!\nTrying to get %lld bytes for normals buffer... ",
                                     static_cast<long long>(nu * nv * 24)));
  ok = ok && allocate_points(nurbs_grid.normals, nu * nv);
  if (!ok) {
    release_nurbs_grid();
    complain("Can't allocate memory for control vertices.");
    set_draw_method("nothing");
    return false;
  }
  if (par::Debug) print_message("Got it!\n");
  // Set only after both arrays exist, since the sink and the mesh writers take it as leave to
  // index them.
  nurbs_grid.present = true;
  nurbs_grid.open = false;
  nurbs_grid.nu = static_cast<int>(nu);
  nurbs_grid.nv = static_cast<int>(nv);
  nurbs_grid.fill = 0;
  return true;
}

bool allocate_control_vertices(int nu, int nv, Vec3** grid, std::FILE* out) {
  release_nurbs_grid();
  geometry_output_file = out;
  if (par::Debug) print_message_string(format_text("Number of CVs in U is %d, in V is %d.\n", nu, nv));
  if (!grid_size_sound(nu, nv) || !allocate_points(nurbs_grid.cvs, std::int64_t{nu} * nv)) {
    release_nurbs_grid();
    complain("!Can't allocate memory for control vertices.");
    return false;
  }
  nurbs_grid.present = true;
  nurbs_grid.open = true;
  nurbs_grid.nu = nu;
  nurbs_grid.nv = nv;
  nurbs_grid.fill = 0;
  // The pointer leads into nurbs_grid's own storage and dangles once the grid is released or
  // prepared again.
  if (grid) *grid = nurbs_grid.cvs.data();
  return true;
}

void release_nurbs_grid() { nurbs_grid = ControlVertexGrid{}; }

void add_nurbs_grid_point() {
  ControlVertexGrid& g = nurbs_grid;
  if (!g.present) return;
  // Surplus quads are dropped but still counted, so fill can end above the array size. An open
  // grid has no normals, hence the separate size test.
  if (g.fill < static_cast<std::int64_t>(g.cvs.size())) {
    const auto at = static_cast<std::size_t>(g.fill);
    g.cvs[at] = surface_quad.corners[0];
    if (at < g.normals.size()) g.normals[at] = surface_quad.normals[0];
  }
  ++g.fill;
}

bool draw_nurbs_grid(std::FILE* out) {
  DrawMethodKeeper keeper;
  install_file_sink(FileSink::Nurbs, add_nurbs_grid_point);
  set_draw_method("NURBS");
  if (!prepare_nurbs_grid()) return false;
  geometry_output_file = out;
  run_sink_frame();
  // A drawing mode without tubes leaves the grid all zeros: no file is better than that.
  if (nurbs_grid.fill == 0) {
    release_nurbs_grid();
    complain("!no tube surface was drawn: choose a drawing mode with tubes");
    return false;
  }
  return true;
}

bool write_dxf_cv_mesh() {
  ControlVertexGrid& g = nurbs_grid;
  if (!g.present) {
    complain("!Memory for control vertices not allocated.");
    return false;
  }
  std::FILE* f = geometry_output_file;
  write_mesh_counts(f, g.nv, g.nu);
  const std::int64_t total = std::int64_t{g.nu} * g.nv;
  for (std::int64_t i = 0; i < total; ++i) {
    if (i % g.nv == 0 && (i / g.nv) % 3 == 0) print_progress_percent(static_cast<int>(i), static_cast<int>(total));
    write_mesh_vertex(f, g.cvs[static_cast<std::size_t>(i)]);
  }
  print_message("-\n");
  write_mesh_trailer(f);
  release_nurbs_grid();
  return true;
}

bool write_dxf_cv_mesh_widened(int uf, int vf) {
  print_message_string(format_text("ufudge = %d, vfudge = %d.\n", uf, vf));
  ControlVertexGrid& g = nurbs_grid;
  if (!g.present) {
    complain("!Memory for control vertices not allocated.");
    return false;
  }
  std::FILE* f = geometry_output_file;
  const int m_count = g.nv + vf, n_count = g.nu + uf;
  write_mesh_counts(f, m_count, n_count);
  // The remainders wrap the extra rows and columns to the start: with nu = 8 and nv = 300, m = 300
  // and n = 8 read point 0, which closes the mesh. Negative counts must be refused before this.
  for (int m = 0; m < m_count; ++m)
    for (int n = 0; n < n_count; ++n)
      write_mesh_vertex(f, g.cvs[static_cast<std::size_t>(n % g.nu + std::int64_t{g.nu} * (m % g.nv))]);
  write_mesh_trailer(f);
  release_nurbs_grid();
  return true;
}

bool tube_grid_fits(int uf, int vf) {
  const std::int64_t m = std::int64_t{par::ncurve} * bead_count + vf, n = std::int64_t{par::nsegments} + uf;
  if (grid_size_sound(n, m)) return true;
  complain_with_int("!a grid of %lld points is more than the exporters make", m * n);
  return false;
}

bool one_component_for_export(const char* complaint) {
  // An empty link is refused as well, with the same complaint.
  if (component_count != 1) {
    complain(complaint);
    return false;
  }
  return true;
}

void write_dxf_mesh_file(const std::string& word, int uf, int vf, int argc) {
  // The cylinder branch comes before the component test, so that test does not apply to it, and it
  // ignores both widening counts.
  if (knot_drawing_mode & drawing_bits::kCylinders) {
    print_message("Writing DXF 3DFACEs.\n");
    write_3dface_dxf_file(word, std::string(), argc);
    return;
  }
  if (!one_component_for_export("!This commands only works for one component knots.")) return;
  // Everything that can refuse the export is settled before the twist or any file changes.
  if (uf < 0 || vf < 0) return complain("!the widening counts must not be negative");
  if (!tube_grid_fits(uf, vf)) return;
  const std::string header = read_text_file(resource_directory, "Header.dxf");
  if (header.empty()) return complain("!can't find file Header.dxf");
  // Has to precede the drawing, because the grid is taken from the quads of that frame.
  fix_twist_for_export(1);
  const std::string name = argc == 0 ? "knot.dxf" : word + ".dxf";
  AtomicOutput out;
  if (!out.open(name)) return;
  std::fputs(header.c_str(), out.file());
  bool written = false;
  if (draw_nurbs_grid(out.file()))
    written = uf == 0 && vf == 0 ? write_dxf_cv_mesh() : write_dxf_cv_mesh_widened(uf, vf);
  // The stream belongs to `out` and ends with this call, so the global must not keep it, even when
  // the drawing failed.
  geometry_output_file = nullptr;
  release_nurbs_grid();
  if (!written || !out.commit()) return;
  print_message_string(format_text("Data written to file `%s'.\n", name.c_str()));
}

void register_nurbs_commands() {
  register_command("dxf", dxf_command);
  register_command("sdxf", sdxf_command);
  register_knot_path_commands();
  register_povray_commands();
  register_sdl_patch_commands();
}
