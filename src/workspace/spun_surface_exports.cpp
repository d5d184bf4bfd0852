/*
 * Writes the projected corners of the spun surface as an SDL patch, a DXF mesh, DXF faces or a
 * PostScript wire frame. Segments lie edge after edge with par::p4dss spin steps each, so edge e
 * at step s has index e * p4dss + s, and the patch and mesh writers rearrange them into a grid of
 * control vertices. Each writer commits its output only after the earlier steps have succeeded.
 * The export routines share a global file pointer, which is cleared before the output object goes
 * away.
 */
#include "workspace/spun_surface_exports.h"

#include <algorithm>
#include <cstdio>

#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "export/dxf_output.h"
#include "export/nurbs_grid.h"
#include "export/sdl_patches.h"
#include "render/output_functions.h"
#include "workspace/four_d.h"

namespace {
constexpr const char* kRetired = "!command no longer supported, turn debugging on to use this command";

// The shown surface, spun again when it is not the one of the present knot; false when no
// surface can be had.
bool current_surface() {
  // A surface that is still current is used as it is; only otherwise is it built again.
  if (!spun_surface_current() && !build_spun_surface()) return false;
  // Guards the divisions by p4dss in the callers and makes sure that there is at least one whole
  // edge.
  if (par::p4dss < 1 || spin_segment_count < par::p4dss) {
    complain("!nothing to output");
    return false;
  }
  return true;
}

void spsdl_command(CommandArgs& a) { write_spun_sdl_patch(a.words[1], a.words[2], a.words[3], a.argc); }
void spdxf_command(CommandArgs& a) { write_spun_dxf_mesh(a.words[1], a.ints[1], a.argc); }
void spface_command(CommandArgs& a) { write_spun_3dface_dxf(a.words[1], a.argc); }
}  // namespace

// The word count decides between given and default names, so a caller must pass it to match the
// words. The name gets ".sdl" added even if it already ends so.
int write_spun_sdl_patch(const std::string& word, const std::string& patch_word, const std::string& shader_word,
                         int argc) {
  if (!current_surface()) return 0;
  const std::string name = argc == 0 ? "spun-knot.sdl" : word + ".sdl";
  const std::string patch = argc >= 2 ? patch_word : "SpunKnot";
  const std::string shader = argc >= 3 ? shader_word : "SpunKnotShader";
  const int n = par::p4dss, m = spin_segment_count / n;
  AtomicOutput out;
  if (!out.open(name)) return 0;
  // Points into the grid held by the export code, so it must not be used after release_nurbs_grid.
  Vec3* cv = nullptr;
  if (!allocate_control_vertices(m + 1, n, &cv, out.file())) {
    geometry_output_file = nullptr;
    return 0;
  }
  // Row s runs along the arc at spin step s, from its start bead to its end bead.
  for (int s = 0; s < n; ++s) {
    // An arc of m edges has m + 1 points: the start of the first edge, then the end of each edge.
    // With n = 4, m = 3 and s = 1, cv[4] and cv[5] come from segment 1, cv[6] from segment 5 and
    // cv[7] from segment 9.
    cv[s * (m + 1)] = spin_segments[s].projected[0];
    for (int e = 1; e <= m; ++e) cv[s * (m + 1) + e] = spin_segments[(e - 1) * n + s].projected[1];
  }
  write_sdl_patch_header(patch, shader);
  const bool written = write_sdl_patch_cvs(patch);
  geometry_output_file = nullptr;
  release_nurbs_grid();
  // The grid is released above whether or not the writing succeeded.
  if (!written || !out.commit()) return 0;
  print_message(format_text("Data written to file `%s'.\n", name.c_str()));
  return 1;
}

// The notice is shown in either case; without Debug nothing else happens.
void write_spun_dxf_mesh(const std::string& word, int plain, int argc) {
  complain(kRetired);
  if (!par::Debug) return;
  if (!current_surface()) return;
  const std::string name = argc == 0 ? "spun-knot.dxf" : word + ".dxf";
  // The header is copied by the program itself: no command line is made of the names.
  const std::string header = read_text_file(resource_directory, "SphereHeader.dxf");
  if (header.empty()) return complain("!can't find file SphereHeader.dxf");
  const int n = par::p4dss, m = spin_segment_count / n;
  AtomicOutput out;
  if (!out.open(name)) return;
  std::fputs(header.c_str(), out.file());
  print_message(plain ? "Not using option.\n" : "Using option.\n");
  Vec3* cv = nullptr;
  // The grid here runs along the spin first, the other way round from the SDL patch. With n = 4
  // and m = 3 it holds 16 vertices, or 12 when plain is set.
  if (!allocate_control_vertices(n, plain ? m : m + 1, &cv, out.file())) {
    geometry_output_file = nullptr;
    return;
  }
  int k = 0;
  // Adds the ring of start corners, which the loop below cannot supply because it takes only end
  // corners. In the plain case k stays 0 and the rings begin at the end of the first edge.
  if (!plain)
    for (; k < n; ++k) cv[k] = spin_segments[0].projected[0];
  for (int i = 0; i < n * m; ++i) cv[k + i] = spin_segments[i].projected[1];
  const bool written = write_dxf_cv_mesh();
  geometry_output_file = nullptr;
  release_nurbs_grid();
  if (!written || !out.commit()) return;
  print_message(format_text("Data written to file `%s'.\n", name.c_str()));
}

// Takes the segments as they are in memory, without spinning again for a changed knot.
void write_spun_3dface_dxf(const std::string& word, int argc) {
  complain(kRetired);
  if (!par::Debug) return;
  if (spin_segment_count <= 0) return complain("!nothing to output");
  std::string name = argc == 0 ? "spface.dxf" : word;
  ensure_extension(".dxf", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  std::FILE* f = out.file();
  expected_quad_count = spin_segment_count;
  par::npoly = 0;
  print_message(format_text("number of faces is %d\n", spin_segment_count));
  // DXF goes in pairs of a group code and a value. The text ends with the code 0, so the next
  // thing written must be an entity name or the ENDSEC below, and each face has to leave a 0
  // behind in turn.
  std::fprintf(f, "0\nSECTION\n2\nENTITIES\n999\nOriginal 4D surface from Skeinora. Creation date: %s\n0\n",
               format_utc_timestamp().c_str());
  geometry_output_file = f;
  const int saved_index = quad_index;
  for (int i = 0; i < spin_segment_count; ++i) {
    const SpinSegment4d& g = spin_segments[i];
    if (!g.active) continue;
    // write_dxf_3dface has no parameters; the index, the corners and the file reach it through
    // globals. The index is put back after the loop.
    quad_index = i;
    for (int c = 0; c < 4; ++c) surface_quad.corners[c] = g.projected[c];
    write_dxf_3dface();
  }
  quad_index = saved_index;
  geometry_output_file = nullptr;
  std::fputs("ENDSEC\n0\nEOF\n", f);
  if (!out.commit()) return;
  print_message(format_text("-\ndata written to file `%s'\n", name.c_str()));
}

std::vector<WireFrameLine> spun_wire_frame_lines() {
  std::vector<WireFrameLine> lines;
  for (int i = 0; i < spin_segment_count; ++i) {
    const SpinSegment4d& g = spin_segments[i];
    if (!g.active) continue;
    const Vec3 &a = g.projected[0], &b = g.projected[1], &b2 = g.projected[2];
    // The key is the mean depth of the two end points. Only two of the four sides are listed, so
    // that a side shared with a neighbour is not drawn twice.
    lines.push_back({(a.z + b.z) / 2, a.x, a.y, b.x, b.y});
    lines.push_back({(b2.z + b.z) / 2, b2.x, b2.y, b.x, b.y});
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [](const WireFrameLine& p, const WireFrameLine& q) { return p.key < q.key; });
  return lines;
}

bool write_spun_wire_frame() {
  print_message("Sorting ... ");
  const std::vector<WireFrameLine> lines = spun_wire_frame_lines();
  // Both prologues are read before the output is opened, so a missing one stops the export before
  // any file is begun.
  const std::string adjust = read_text_file(resource_directory, "ps/adjbbox.ps");
  const std::string prologue = read_text_file(resource_directory, "ps/spun-knot-wire-frame.pro");
  if (adjust.empty() || prologue.empty()) {
    complain("!can't find the wire-frame prologue files");
    return false;
  }
  AtomicOutput out;
  if (!out.open("spun-knot.ps")) return false;
  std::FILE* f = out.file();
  print_message("Done.\nCopying prologue files ... ");
  std::fputs(adjust.c_str(), f);
  std::fputs(prologue.c_str(), f);
  print_message("Done.\nCopying data file ... ");
  // P is no standard PostScript operator; the files copied in before must define it.
  for (const WireFrameLine& l : lines) std::fprintf(f, "%f %f %f %f   P\n", l.x1, l.y1, l.x2, l.y2);
  print_message("Done.\n");
  std::fputs("\n\ngrestore\n\nshowpage\n\n", f);
  if (!out.commit()) return false;
  print_message("Data written to file `spun-knot.ps'.\n");
  return true;
}

void register_spun_surface_export_commands() {
  register_command("spdxf", spdxf_command);
  register_command("spsdl", spsdl_command);
  register_command("spface", spface_command);
}
