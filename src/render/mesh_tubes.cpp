/*
 * Builds tubes as rings of points swept along a smoothed path through the beads, and manages the
 * named cross-sections that may replace the circle. generate_tube_mesh sets up the shared mesh
 * state, then feeds path points one by one to add_mesh_tube_point, which places a ring and joins
 * it to the previous one with quads. Output goes through tube_mesh_callbacks, so these must be set
 * before generating; draw_mesh_tubes points them at GL. Because one mesh state is shared, a tube
 * must be finished before the next is begun. The xsection command fills the section tables and
 * writes a section's name into a component.
 */
#include "render/mesh_tubes.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/construction_protocol.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/vector_ops.h"

TubeMeshCallbacks tube_mesh_callbacks;
std::map<std::string, std::vector<Vec3>> cross_section_points;
// Under the same key as the points: triples of indices into them, used to fill the end caps. An
// empty list means the cap is one polygon.
std::map<std::string, std::vector<int>> cross_section_triangles;
int cross_section_counter = 0;

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr std::size_t kMaxSectionName = 8;

using namespace vops;

// The tube being built.
struct MeshState {
  // Section points use x and y only, on a scale where 10 stands for one tube radius.
  std::vector<Vec3> section;
  int ring_points = 0, rings_per_edge = 2;
  // theta is the twist angle gathered along the path, in radians; arc is the phase of the
  // thickness wave, moved on by arc_step per ring.
  double radius = 0.9, twist = 0, theta = 0, arc = 0, arc_step = 0;
  bool starting = false, first_frame = false, first_ring_pending = false;
  // first and second are the first two distinct path points, kept to close a loop; frame_b carries
  // the ring's orientation from one point to the next.
  Vec3 previous{}, first{}, second{}, frame_b{};
  std::vector<Vec3> prev_points, prev_normals, points, normals, first_ring;
} mesh;

// The first point after starting is set is merely remembered, since a direction needs two points.
// Each later distinct point gets a ring perpendicular to the line from the previous point, and
// from the second ring on, quads back to the ring before.
void add_mesh_tube_point(const Vec3& p) {
  MeshState& m = mesh;
  if (m.starting) {
    m.previous = m.first = p;
    m.starting = false;
    m.first_frame = m.first_ring_pending = true;
    m.theta = 0;
    return;
  }
  Vec3 t = sub(m.previous, p);
  const double length = std::sqrt(dot(t, t));
  // A repeated point has no direction and would divide by zero; it is dropped with the state
  // unchanged.
  if (length == 0) return;
  t = scaled(1 / length, t);
  Vec3 n, b;
  if (m.first_frame) {
    // The helper axis must not be parallel to t, or the cross product vanishes: a path along z
    // takes the x axis, one lying in the xy plane takes z.
    const Vec3 a = t.z * t.z > t.x * t.x + t.y * t.y ? Vec3{1, 0, 0} : Vec3{0, 0, 1};
    n = unit(cross(t, a));
    b = cross(n, t);
    m.second = p;
  } else {
    // Rebuilding the frame from the previous b, instead of a fixed axis, turns it no more than the
    // bend asks for, so the rings do not spin suddenly along the path.
    n = unit(cross(t, m.frame_b));
    b = unit(cross(n, t));
  }
  const Vec3 x = sub(scaled(std::cos(m.theta), n), scaled(std::sin(m.theta), b));
  const Vec3 y = add(scaled(std::sin(m.theta), n), scaled(std::cos(m.theta), b));
  double r = m.radius;
  // The wave multiplies the radius by 1 plus or minus vcA: with radius 0.9 and vcA 0.2 it runs
  // between 0.72 and 1.08.
  if (par::vcn != 0) r *= par::vcA * std::cos(par::vcn * m.arc + par::vcphi) + 1;
  for (int k = 0; k < m.ring_points; ++k) {
    const Vec3& q = m.section[static_cast<std::size_t>(k)];
    // The factor 0.1 brings a section coordinate of 10 to 1, so a circle of 10 ends up exactly r
    // from p.
    const Vec3 s = add(scaled(0.1 * q.x, x), scaled(0.1 * q.y, y));
    m.normals[static_cast<std::size_t>(k)] = unit(s);
    m.points[static_cast<std::size_t>(k)] = add(p, scaled(r, s));
  }
  // The twist grows with path length, not ring count: a step of length 2 at twist 100 adds 0.1
  // radian, first seen in the next ring.
  m.theta += length * m.twist * 0.0005;
  const TubeMeshCallbacks& cb = tube_mesh_callbacks;
  if (m.first_frame) {
    m.first_frame = false;
  } else {
    for (int j = 0; j < m.ring_points; ++j) {
      const auto uj = static_cast<std::size_t>(j), uj1 = static_cast<std::size_t>((j + 1) % m.ring_points);
      cb.begin_quads();
      // One normal per quad gives flat facets. The modulo above joins the last ring point to the
      // first.
      const Vec3 f = unit(cross(sub(m.points[uj], m.points[uj1]), sub(m.prev_points[uj1], m.points[uj1])));
      cb.normal(f.data());
      cb.vertex(m.prev_points[uj].data());
      cb.vertex(m.prev_points[uj1].data());
      cb.vertex(m.points[uj1].data());
      cb.vertex(m.points[uj].data());
      cb.end();
    }
  }
  if (m.first_ring_pending) {
    m.first_ring = m.points;
    m.first_ring_pending = false;
  }
  m.prev_points = m.points;
  m.prev_normals = m.normals;
  m.previous = p;
  m.frame_b = b;
  m.arc += m.arc_step;
}

// Draws the outer half of an end edge and its closing face: which is 0 for the first bead and 1
// for the last. The start must come before the inner beads and the end after them, as both add to
// the same run of rings.
void draw_mesh_end_cap(int which, const ComponentRecord& r, const std::vector<int>& triangles) {
  MeshState& m = mesh;
  const int steps = m.rings_per_edge < 4 ? 2 : m.rings_per_edge / 2;
  Vec3 direction;
  std::vector<Vec3> ring;
  if (which == 1) {
    const Vec3& e = bead_positions[r.last];
    const Vec3 mid = scaled(0.5, add(bead_positions[bead_prev[r.last]], e));
    const Vec3 d = scaled(1.0 / steps, sub(e, mid));
    // The inner curve stops just short of this edge's midpoint, so s = 0 supplies it; the last
    // ring, at the bead itself, is kept for the cap.
    for (int s = 0; s <= steps; ++s) add_mesh_tube_point(add(mid, scaled(s, d)));
    ring = m.points;
    direction = d;
  } else {
    const Vec3& s0 = bead_positions[r.first];
    const Vec3 mid = scaled(0.5, add(s0, bead_positions[bead_next[r.first]]));
    const Vec3 d = scaled(1.0 / steps, sub(mid, s0));
    // The point at s = -1 lies outside the tube and only gives the direction, so that s = 0 yields
    // a ring at the bead. The loop stops before the midpoint, which the next curve or the end cap
    // adds.
    for (int s = -1; s < steps; ++s) {
      add_mesh_tube_point(add(s0, scaled(s, d)));
      if (s == 0) ring = m.points;
    }
    direction = scaled(-1, d);
  }
  const int n = m.ring_points;
  if (n < 3) return;
  const TubeMeshCallbacks& cb = tube_mesh_callbacks;
  const Vec3 normal = unit(direction);
  cb.normal(normal.data());
  // A custom cap callback replaces both fill methods and is called for the start cap alone.
  if (cb.end_cap) {
    if (which == 0) cb.end_cap(triangles, ring);
  } else if (triangles.empty()) {
    cb.begin_polygon();
    // The start cap runs through the ring backwards, because it faces the other way along the tube
    // and the winding must agree with its outward normal.
    for (int k = 0; k < n; ++k) cb.vertex(ring[static_cast<std::size_t>(which == 1 ? k : n - 1 - k)].data());
    cb.end();
  } else if (cb.begin_triangles) {
    cb.begin_triangles();
    const int count = static_cast<int>(triangles.size());
    for (int k = 0; k < count; ++k) {
      const int index = triangles[static_cast<std::size_t>(which == 1 ? k : count - 1 - k)];
      if (index >= 0 && index < n) cb.vertex(ring[static_cast<std::size_t>(index)].data());
    }
    cb.end();
  }
}

void gl_triangles() {
  if (graphics_on) glBegin(GL_TRIANGLES);
}

std::string section_name(const ComponentRecord& r) {
  // strnlen stops at the end of the array, so a name that fills the field without a terminating
  // zero is still read correctly.
  return std::string(r.cross_section.data(), strnlen(r.cross_section.data(), r.cross_section.size()));
}

void print_triangle_count(std::size_t indices) {
  const std::size_t t = indices / 3;
  if (t >= 1) print_message_string(format_text(", %d triangle%s", static_cast<int>(t), t > 1 ? "s" : ""));
  print_message("\n");
}

// Makes a section out of the bead positions of the single closed component. The tables are written
// only after every check has passed, and an existing section of the same name is replaced.
void install_section(CommandArgs& a) {
  if (bead_count <= 2) return complain("!too few beads");
  if (bead_count > maxnseg) return complain("!too many beads");
  if (component_count != 1) return complain("!must have one component");
  if (!component_table[0].closed) return complain("!component must be closed");
  std::string name;
  if (a.argc >= 2) {
    name = a.words[2];
  } else {
    name = format_text("xsect%d", cross_section_counter++);
  }
  if (name.size() > kMaxSectionName)
    return complain(format_text("!name `%s' longer than maximum length allowed (%d)", name.c_str(),
                                static_cast<int>(kMaxSectionName))
                        .c_str());
  std::vector<int> indices;
  // Argument 0 is `install' and 1 the name, so indices start at 2: `install tri 0 1 2' has five
  // arguments and three indices.
  const int count = a.argc >= 2 ? a.argc - 2 : 0;
  if (count % 3 != 0) return complain("!number of indices must be a multiple of three");
  for (int k = 0; k < count; ++k) {
    int v = 0;
    if (!integer_argument(a, k + 2, INT_MIN, INT_MAX, "a bead index", &v)) return;
    if (v < 0 || v >= bead_count)
      return complain(format_text("!illegal value of %d for index, must be from 0 to %d\n", v, bead_count - 1).c_str());
    indices.push_back(v);
  }
  std::vector<Vec3> points;
  for (int b = 0; b < bead_count; ++b) points.push_back(bead_positions[b]);
  cross_section_points[name] = points;
  cross_section_triangles[name] = indices;
  print_message_string(format_text("xsection `%s' installed with %d points", name.c_str(), bead_count));
  print_triangle_count(indices.size());
}

void xsection_command(CommandArgs& a) {
  static const char* const kOptions[] = {"init", "install", "print", "list", "use", "get"};
  int option = -1;
  for (int k = 0; k < 6 && a.argc >= 1; ++k)
    if (match_option(a.words[1], kOptions[k])) {
      option = k;
      break;
    }
  static const char* const forms = "xsect init | install [NAME [I J K ...]] | print NAME | list | use NAME C | get NAME";
  // init and list take no further argument, print and get take a name, use takes a name and a
  // component, and install may use as many as a command can hold.
  const int most = option == 0 || option == 3 ? 1 : option == 2 || option == 5 ? 2 : option == 4 ? 3 : kMaxArguments;
  if (option >= 0 && !no_more_arguments(a, most, forms)) return;
  if (option == 4 && a.argc == 3 && is_number_kind(a.kinds[2])) {
    int c = 0;
    if (!integer_argument(a, 2, INT_MIN, INT_MAX, "a component number", &c)) return;
  }
  switch (option) {
    case 0:
      cross_section_points.clear();
      cross_section_triangles.clear();
      cross_section_counter = 0;
      return;
    case 1: return install_section(a);
    case 2: {
      const auto found = cross_section_points.find(a.words[2]);
      if (found == cross_section_points.end())
        return complain_with_string("!xsect `%s' not found\n", a.words[2].c_str());
      int k = 0;
      for (const Vec3& p : found->second) print_message_string(format_text("%d: %f %f %f\n", k++, p.x, p.y, p.z));
      const auto& t = cross_section_triangles[a.words[2]];
      if (!t.empty()) {
        print_message("triangle info: ");
        for (int i : t) print_message_string(format_text(" %d", i));
        print_message("\n");
      }
      return;
    }
    case 3:
      for (const auto& [name, points] : cross_section_points) {
        print_message_string(format_text("%s: %d points", name.c_str(), static_cast<int>(points.size())));
        print_triangle_count(cross_section_triangles[name].size());
      }
      return;
    case 4: {
      if (a.argc < 3) {
        print_message("Usage: xsect use XSECT_NAME COMPONENT\n");
        print_message("       COMPONENT can be the name or the number\n");
        return;
      }
      int c = 0;
      if (!is_number_kind(a.kinds[2])) {
        if (!find_component_by_name(a.words[3], &c)) return;
      } else {
        c = a.ints[2];
        if (c < 0 || c >= component_count) return complain_with_int("!bad value of %d for component number", c);
      }
      auto& field = component_table[static_cast<std::size_t>(c)].cross_section;
      // Clearing the field first leaves no tail of a longer old name. The section need not be
      // installed yet: while the name is not found, generate_tube_mesh draws a circle.
      field.fill(0);
      std::strncpy(field.data(), a.words[2].c_str(), kMaxSectionName);
      par::dirty = 1;
      return;
    }
    case 5: {
      if (a.argc < 2) return print_message("Usage: xsect get XSECT_NAME\n");
      const auto found = cross_section_points.find(a.words[2]);
      if (found == cross_section_points.end())
        return complain_with_string("!xsect `%s' not found", a.words[2].c_str());
      const std::vector<Vec3> points = found->second;
      if (!make_room_for_construction(static_cast<int>(points.size()), 1, 1)) return;
      if (install_new_component(points, 1, true, "xsection")) par::dirty = 1;
      return;
    }
    default:
      complain_with_string("!unknown option `%s', use one of: init install list use get",
                           a.argc >= 1 ? a.words[1].c_str() : "");
  }
}
}  // namespace

// The end cap callback is not touched here; one set through set_tube_end_cap_callback stays in
// force until that function is called again.
void set_tube_output_callbacks(void (*component_start)(const ComponentRecord&, int, int, double),
                               void (*begin_quads)(), void (*begin_polygon)(), void (*begin_triangles)(),
                               void (*end)(), void (*vertex)(const double*), void (*normal)(const double*)) {
  TubeMeshCallbacks& cb = tube_mesh_callbacks;
  cb.component_start = component_start;
  cb.begin_quads = begin_quads;
  cb.begin_polygon = begin_polygon;
  cb.begin_triangles = begin_triangles;
  cb.end = end;
  cb.vertex = vertex;
  cb.normal = normal;
}

void set_tube_end_cap_callback(void (*end_cap)(const std::vector<int>&, const std::vector<Vec3>&)) {
  tube_mesh_callbacks.end_cap = end_cap;
}

void generate_tube_mesh(const ComponentRecord& r) {
  if (r.flags & kComponentHidden) return;
  MeshState& m = mesh;
  // Zero radius, nseg below 2 or ncur below 1 in the record means that the global parameter is
  // used.
  m.radius = r.radius != 0 ? r.radius : par::sradius;
  static const std::vector<int> kNoTriangles;
  const std::vector<int>* triangles = &kNoTriangles;
  const auto found = cross_section_points.find(section_name(r));
  if (found != cross_section_points.end()) {
    m.section = found->second;
    triangles = &cross_section_triangles[found->first];
  } else {
    const int n = r.nseg >= 2 ? r.nseg : par::nsegments;
    m.section.clear();
    for (int k = 0; k < n; ++k) m.section.push_back({10 * std::cos(kTwoPi * k / n), 10 * std::sin(kTwoPi * k / n), 0});
  }
  m.ring_points = static_cast<int>(m.section.size());
  for (auto* ring : {&m.prev_points, &m.prev_normals, &m.points, &m.normals}) ring->assign(m.section.size(), Vec3{});
  m.rings_per_edge = r.ncur >= 1 ? r.ncur : par::ncurve;
  // An even count lets the half edges at the ends use half as many steps: 7 becomes 8, and a cap
  // then takes 4.
  if (m.rings_per_edge % 2) ++m.rings_per_edge;
  m.twist = r.twist;
  const TubeMeshCallbacks& cb = tube_mesh_callbacks;
  // These five callbacks are required. component_start, begin_triangles and end_cap may be null
  // and are tested where they are used.
  if (!cb.begin_quads || !cb.end || !cb.vertex || !cb.normal || !cb.begin_polygon) return;
  if (cb.component_start) cb.component_start(r, m.ring_points, m.rings_per_edge, m.twist);
  m.starting = true;
  int from = r.first, to = r.last;
  if (!r.closed) {
    if (r.last <= r.first) return;
    draw_mesh_end_cap(0, r, *triangles);
    // The caps cover the outer half edges, so the curves run over the inner beads. With two beads
    // the range is empty and the caps meet at the midpoint.
    from = bead_next[r.first];
    to = bead_prev[r.last];
  }
  const int beads = r.last - r.first + 1;
  // With ncurve 8 and 10 beads a ring adds 2 pi / 80, so 80 rings make one full turn of the phase.
  m.arc_step = par::ncurve > 0 && beads > 0 ? kTwoPi / (par::ncurve * beads) : 0;
  m.arc = 0;
  const double c = par::bezcpp;
  for (int b = from; b <= to; ++b) {
    const Vec3& x = bead_positions[b];
    const Vec3 pa = scaled(0.5, add(bead_positions[bead_prev[b]], x));
    const Vec3 pd = scaled(0.5, add(x, bead_positions[bead_next[b]]));
    // Each bead gets a cubic Bezier curve between the midpoints of its two edges. The control
    // points lie on those edges, so neighbouring curves meet in the same direction. A bezcpp of 1
    // puts both on the bead; 0 leaves a straight chord.
    const Vec3 c1 = add(scaled(c, x), scaled(1 - c, pa)), c2 = add(scaled(c, x), scaled(1 - c, pd));
    // s stops short of 1, because the next bead's curve begins at that very midpoint.
    for (int i = 0; i < m.rings_per_edge; ++i) {
      const double s = static_cast<double>(i) / m.rings_per_edge, u = 1 - s;
      const double w0 = u * u * u, w1 = 3 * s * u * u, w2 = 3 * s * s * u, w3 = s * s * s;
      add_mesh_tube_point(add(add(scaled(w0, pa), scaled(w1, c1)), add(scaled(w2, c2), scaled(w3, pd))));
    }
  }
  if (r.closed) {
    const Vec3 first = m.first, second = m.second;
    // The first point had no ring when the path began. Passing it again makes that ring, and the
    // second point then closes the remaining gap.
    add_mesh_tube_point(first);
    add_mesh_tube_point(second);
  } else {
    draw_mesh_end_cap(1, r, *triangles);
  }
}

void draw_mesh_tubes() {
  flush_quad_batch();
  if (!gl_primitives.normal) fill_gl_primitives();
  const PrimitiveTable& gl = gl_primitives;
  // end_quads also ends the polygons and triangles here, since one end callback serves the three
  // kinds of primitive.
  set_tube_output_callbacks(nullptr, gl.begin_quads, gl.begin_polygon, gl_triangles, gl.end_quads, gl.vertex,
                            gl.normal);
  for (int c = 0; c < component_count; ++c) {
    current_component = c;
    generate_tube_mesh(component_table[static_cast<std::size_t>(c)]);
  }
  if (graphics_on) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
      print_message_string(format_text("\n\n *** OpenGL Error: %s\n\n",
                                       reinterpret_cast<const char*>(gluErrorString(error))));
  }
}

void register_xsection_commands() { register_command("xsection,xsect", xsection_command); }
