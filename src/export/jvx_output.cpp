/*
 * Writes the scene as an XML document with one geometry element for each tube, cylinder or bead
 * that the drawing mode shows. write_jvx_file opens the output, switches the shared OBJ settings
 * to XML tags, lets write_jvx_geometries emit the elements, then restores the settings and closes
 * the document. Tube text comes ready made from make_obj_surface. Cylinders are caught by putting
 * functions of this code into surface_primitives, so that the normal drawing routines fill
 * cylinder_edges instead of drawing. An element is written in a fixed order: point set head,
 * points, points tail, face set head, faces, geometry tail.
 */
#include "export/jvx_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "core/version.h"
#include "core/view_state.h"
#include "export/obj_output.h"
#include "export/twist_fixing.h"
#include "export/icosahedron.h"
#include "physics/geometric_measures.h"
#include "render/bead_primitives.h"
#include "render/output_functions.h"

std::string jvx_dtd_address = "http://www.javaview.de/rsrc/jvx.dtd";

namespace {
// Corner numbers count from 0 into kIcosahedronVertices, so the two tables must keep the same
// vertex order.
constexpr int kIcosahedronFaces[20][3] = {{9, 10, 11}, {10, 4, 8}, {9, 11, 7}, {11, 8, 6}, {9, 7, 3},
                                          {7, 6, 1},   {9, 3, 5},  {3, 1, 0},  {9, 5, 10}, {5, 0, 4},
                                          {8, 11, 10}, {2, 8, 4},  {6, 7, 11}, {2, 6, 8},  {1, 3, 7},
                                          {2, 1, 6},   {0, 5, 3},  {2, 0, 1},  {4, 10, 5}, {2, 4, 0}};
// The length aimed at for one section of a cylinder; the real length varies because the number of
// sections is rounded.
constexpr double kCylinderSection = 0.9;

// Leaves the jvx-model and geometries elements open; write_jvx_file closes them after the last
// geometry.
void write_jvx_header(std::FILE* f, const std::string& title) {
  std::fputs("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>\n", f);
  // The address can be set by the user and stands inside a quoted attribute, so it must be
  // escaped.
  std::fprintf(f, "<!DOCTYPE jvx-model SYSTEM \"%s\">\n", escape_xml_text(jvx_dtd_address).c_str());
  std::fputs("<jvx-model>\n", f);
  std::fprintf(f, "  <meta generator=\"Skeinora %.4f (build %d%s)\"/>\n", static_cast<double>(version_number),
               build_number, escape_xml_text(build_suffix).c_str());
  std::fprintf(f, "  <meta date=\"%s\"/>\n", escape_xml_text(format_utc_timestamp()).c_str());
  std::fputs("  <version type=\"dump\">0.10</version>\n", f);
  std::fprintf(f, "  <title>%s</title>\n", escape_xml_text(title).c_str());
  std::fputs("  <geometries>\n", f);
}

// The count is written ahead of the points, so the caller must know it first and then write
// exactly that many.
void write_point_set_head(std::FILE* f, long points) {
  std::fprintf(f, "      <pointSet point=\"hide\" dim=\"3\">\n        <points num=\"%ld\">\n", points);
}
void write_points_tail(std::FILE* f) {
  std::fputs("          <thickness>2.0</thickness>\n          <color type=\"rgb\">255 0 0</color>\n"
             "          <colorTag type=\"rgb\">255 0 255</colorTag>\n        </points>\n      </pointSet>\n",
             f);
}
// Opens the face set and its faces element; both are closed by write_jvx_geometry_tail, not by a
// tail of their own.
void write_face_set_head(std::FILE* f, long faces) {
  std::fprintf(f, "      <faceSet edge=\"show\" face=\"show\">\n        <faces num=\"%ld\">\n", faces);
}

// Values outside 0 to 1 are clamped first. 0.5 gives 127.5, which rounds away from zero to 128.
int byte_of(double fraction) { return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255)); }

void write_jvx_geometry_tail(std::FILE* f, double r, double g, double b, const Vec3& min, const Vec3& max) {
  std::fprintf(f, "          <color type=\"rgb\">%d %d %d</color>\n", byte_of(r), byte_of(g), byte_of(b));
  std::fputs("          <colorTag type=\"rgb\">255 0 255</colorTag>\n        </faces>\n        <edges>\n"
             "          <thickness>1.0</thickness>\n",
             f);
  // Edges are grey, and darker the brighter the face colour, to stand out from it. Yellow (1, 1,
  // 0) gets black edges; (0.2, 0.2, 0.4) gets 0.6, which is 153.
  const int e = byte_of(1 - std::max({r, g, b}));
  std::fprintf(f, "          <color type=\"rgb\">%d %d %d</color>\n", e, e, e);
  std::fputs("          <colorTag type=\"rgb\">255 0 0</colorTag>\n        </edges>\n      </faceSet>\n", f);
  std::fprintf(f, "      <bndbox visible=\"hide\">\n        <p>%f %f %f</p>\n        <p>%f %f %f</p>\n      </bndbox>\n",
               min.x, min.y, min.z, max.x, max.y, max.z);
  std::fputs("      <center visible=\"hide\">\n        <p>0.0 0.0 0.0</p>\n      </center>\n", f);
}

const std::array<double, 3>& colour_of(int c) { return component_table[static_cast<std::size_t>(c)].colour; }

// Needs obj_line_format to hold the XML tags already, because the vertex and face lines are copied
// into the file as they come.
bool write_jvx_tube(std::FILE* f, int c, const Vec3& min, const Vec3& max) {
  ObjSurface surface;
  // Fails before anything of this element is written.
  if (!make_obj_surface(c, c, false, surface)) return false;
  std::fprintf(f, "    <geometry name=\"Component #%d\">\n", c);
  // Point 0 is a dummy, so that the 1-based numbers of the OBJ faces address the right points.
  write_point_set_head(f, surface.vertex_count + 1);
  std::fputs("<p>0.0 0.0 0.0</p>\n", f);
  std::fwrite(surface.vertices.data(), 1, surface.vertices.size(), f);
  write_points_tail(f);
  write_face_set_head(f, surface.face_count);
  std::fwrite(surface.faces.data(), 1, surface.faces.size(), f);
  const auto& colour = colour_of(c);
  write_jvx_geometry_tail(f, colour[0], colour[1], colour[2], min, max);
  std::fputs("    </geometry>\n", f);
  return true;
}

// The cylinder's quads, each kept as one straight edge: C3, then C0.
std::vector<Vec3> cylinder_edges;
// Installed as end_quads, so it runs once a quad has its corners in surface_quad. It adds two
// entries each time: even places hold one end of an edge, odd places the other.
void capture_cylinder_edge() {
  cylinder_edges.push_back(surface_quad.corners[3]);
  cylinder_edges.push_back(surface_quad.corners[0]);
}
void ignore_point(const double*) {}
void ignore() {}

void write_jvx_cylinder(std::FILE* f, int i, int c) {
  const Vec3& a = bead_positions[i];
  const Vec3& b = bead_positions[bead_next[i]];
  const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
  // At least one section, since m divides below and a very short edge would round to 0. A length
  // of 2.0 gives 2.22, so 2 sections.
  const long m = std::max(1L, std::lround(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / kCylinderSection));
  // The list is shared by all cylinders, so it is emptied for each one; its memory is kept for the
  // next.
  cylinder_edges.clear();
  // Joined cylinders also need the beads before and after the edge. If both cylinder bits are set,
  // the plain form is written.
  if ((knot_drawing_mode & drawing_bits::kJoinedCylinders) && !(knot_drawing_mode & drawing_bits::kCylinders))
    draw_joined_cylinder(bead_positions[bead_prev[i]], a, b, bead_positions[bead_next[bead_next[i]]], par::cradius);
  else
    draw_cylinder(b, a, par::cradius);
  // Two captured corners make one column of m + 1 points running the length of the cylinder.
  const long columns = static_cast<long>(cylinder_edges.size() / 2);
  const long n = columns * (m + 1);
  std::fprintf(f, "    <geometry name=\"Cylinder #%d\">\n", i);
  write_point_set_head(f, n);
  for (long k = 0; k < columns; ++k) {
    const Vec3& p = cylinder_edges[static_cast<std::size_t>(2 * k)];
    const Vec3& q = cylinder_edges[static_cast<std::size_t>(2 * k + 1)];
    for (long t = 0; t <= m; ++t) {
      // Runs from 0 to 1 inclusive, so both ends of the captured edge are among the points.
      const double s = static_cast<double>(t) / static_cast<double>(m);
      std::fprintf(f, "<p>%.3f %.3f %.3f</p>\n", (1 - s) * p.x + s * q.x, (1 - s) * p.y + s * q.y,
                   (1 - s) * p.z + s * q.z);
    }
  }
  write_points_tail(f);
  write_face_set_head(f, columns * m);
  for (long k = 0; k < columns; ++k) {
    // Point numbers go column by column. The remainder joins the last column to the first: with 4
    // columns and m = 2, n is 12 and the first face of column 3 is 9 10 1 0. With no columns the
    // loop is not entered, so there is no remainder by 0.
    const long base = k * (m + 1);
    for (long s = 0; s < m; ++s)
      std::fprintf(f, "<f>%ld %ld %ld %ld</f>\n", base + s, base + s + 1, (base + s + m + 2) % n,
                   (base + s + m + 1) % n);
  }
  const Vec3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  const Vec3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  const auto& colour = colour_of(c);
  write_jvx_geometry_tail(f, colour[0], colour[1], colour[2], lo, hi);
  std::fputs("    </geometry>\n", f);
}

// Each bead is the same icosahedron, scaled by the bead radius and moved to the bead. The counts
// 12 and 20 given to the heads must match the two tables. Every bead carries the bounding box of
// the whole scene.
void write_jvx_beads(std::FILE* f, const Vec3& min, const Vec3& max) {
  const double r = par::bead_radius;
  for (int b = 0; b < bead_count; ++b) {
    const Vec3& p = bead_positions[b];
    std::fprintf(f, "    <geometry name=\"Bead #%d\">\n", b);
    write_point_set_head(f, 12);
    for (const auto& d : kIcosahedronVertices)
      std::fprintf(f, "<p>%f %f %f</p>\n", p.x + r * d[0], p.y + r * d[1], p.z + r * d[2]);
    write_points_tail(f);
    write_face_set_head(f, 20);
    for (const auto& t : kIcosahedronFaces) std::fprintf(f, "<f>%d %d %d</f>\n", t[0], t[1], t[2]);
    write_jvx_geometry_tail(f, 1, 1, 0, min, max);
    std::fputs("    </geometry>\n", f);
  }
}

// The geometries of the scene; false when a tube could not be written.
bool write_jvx_geometries(std::FILE* f) {
  Vec3 max, min;
  // The maximum is the first argument here, while the writers below take the minimum first.
  knot_bounding_box(max, min);
  // The bits are tested independently, so a scene showing tubes and beads gets both sets of
  // elements.
  const std::uint32_t m = knot_drawing_mode;
  if (m & drawing_bits::kSmoothTubes)
    for (int c = 0; c < component_count; ++c)
      if (!write_jvx_tube(f, c, min, max)) return false;
  if (m & (drawing_bits::kCylinders | drawing_bits::kJoinedCylinders)) {
    // The whole table is saved and put back after the last edge; until then anything drawn through
    // it would be swallowed, so no return may be added in between.
    const PrimitiveTable table = surface_primitives;
    surface_primitives.begin_quads = ignore;
    surface_primitives.normal = ignore_point;
    surface_primitives.vertex = ignore_point;
    surface_primitives.end_quads = capture_cylinder_edge;
    // Room for two corners per segment; the maximum with 1 keeps a negative setting from becoming
    // a huge size.
    cylinder_edges.reserve(2 * static_cast<std::size_t>(std::max(par::nsegments, 1)));
    for_each_edge([f](int i, int c) { write_jvx_cylinder(f, i, c); });
    surface_primitives = table;
    // Assigning a new vector gives the memory back, which clear would not do.
    cylinder_edges = std::vector<Vec3>();
  }
  if (m & drawing_bits::kBeads) write_jvx_beads(f, min, max);
  return true;
}
}  // namespace

std::string escape_xml_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // The input is read once and the result is not scanned again, so the ampersands of the entities
  // added here are not escaped a second time.
  for (char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters other than tab and line breaks are not allowed in XML 1.0.
        if (static_cast<unsigned char>(ch) < 0x20 && ch != '\t' && ch != '\n' && ch != '\r')
          out += ' ';
        else
          out += ch;
    }
  }
  return out;
}

void write_jvx_file(const std::string& word, int argc) {
  if (component_count == 0 || bead_count == 0) return complain("!Nothing to output!");
  std::string name = argc >= 1 ? word : "knot";
  ensure_extension(".jvx", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  // Done after the file is open, so a name that cannot be opened leaves the twist alone.
  fix_twist_for_export(1);
  std::FILE* f = out.file();
  write_jvx_header(f, name);
  // These globals also steer the OBJ export, so they are saved here and restored by hand below. A
  // return added in between would leave later OBJ files with XML tags and the program silent.
  const ObjLineFormat format = obj_line_format;
  const int normals = obj_normals;
  obj_line_format = ObjLineFormat{"<p>", "</p>", "<f>", "</f>"};
  // The point and face sets written here carry no normals.
  obj_normals = 0;
  const int silent = par::silent;
  par::silent = 1;
  bool written;
  {
    // The inner block ends the keeper's life before the settings are restored.
    DrawMethodKeeper keeper;
    written = write_jvx_geometries(f);
  }
  par::silent = silent;
  obj_line_format = format;
  obj_normals = normals;
  if (!written) return;
  // Closes the two elements that write_jvx_header left open.
  std::fputs("  </geometries>\n</jvx-model>\n", f);
  if (!out.commit()) return;
  print_message_string(format_text("Data written to file `%s'.\n", name.c_str()));
}

namespace {
void jvxout_command(CommandArgs& a) {
  // A second word is accepted only after -dtd, as the address; otherwise one file name is the
  // limit.
  if (!no_more_arguments(a, a.argc >= 1 && a.words[1] == "-dtd" ? 2 : 1, "jvxout [FILE] | -dtd [ADDRESS]")) return;
  // When the first word is not -dtd, the setting helper gives false and the export runs.
  if (!text_setting_option(a, 1, "-dtd", jvx_dtd_address, "JVX DTD address")) write_jvx_file(a.words[1], a.argc);
}
}  // namespace

void register_jvx_commands() { register_command("jvxout", jvxout_command); }
