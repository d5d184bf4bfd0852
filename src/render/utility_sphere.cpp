/*
 * Draws the utility sphere as unit-size geometry held in GL display lists, one each for the grid,
 * the icosahedral wire and the solid ball. The draw functions shift and scale the model matrix to
 * the region's centre and radius, then call a builder, which replays its list or compiles it
 * afresh. A new centre, radius or colour therefore needs no rebuild, while a change of refinement,
 * margin or circle counts must be followed by the matching invalidate call to become visible.
 */
#include "render/utility_sphere.h"

#include <GL/freeglut.h>

#include <cmath>

#include "core/atomic_output.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/force_terms.h"
#include "render/icosphere.h"
#include "render/materials.h"
#include "render/output_functions.h"

UtilitySphere utility_sphere;
int write_icos_vertices = 0;
const char* const kIcosVertexFileName = "__icos-tmp.txt";

namespace {
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// The name outlives an invalidation: only the flag is cleared, and the next compile replaces the
// contents under the same name.
struct DisplayList {
  GLuint name = 0;
  bool valid = false;
};
DisplayList grid_list, icos_list, solid_list;

// False when the list was valid and has been called; true when the caller compiles it now.
bool begin_list(DisplayList& list) {
  if (list.valid && list.name != 0) {
    glCallList(list.name);
    return false;
  }
  // After a true return the caller must finish with glEndList. GL_COMPILE_AND_EXECUTE draws while
  // compiling, so the sphere also appears in the frame that builds it.
  list.valid = true;
  if (list.name == 0) list.name = glGenLists(1);
  glNewList(list.name, GL_COMPILE_AND_EXECUTE);
  return true;
}
}  // namespace

void draw_sphere_grid_lines(int nlat, int nmer, double c0, double dc, double l0, double dl,
                            const SphereLineSink& sink) {
  if (nmer < 1) {
    for (int i = 0; i < nlat; ++i) {
      sink.begin(true);
      sink.end();
    }
    return;
  }
  double lambda = l0;
  for (int j = 0; j < nmer; ++j, lambda += dl) {
    sink.begin(false);
    double theta = c0;
    for (int i = 0; i < nlat; ++i, theta += dc)
      sink.vertex({std::cos(lambda * kDegrees) * std::sin(theta * kDegrees),
                   std::sin(lambda * kDegrees) * std::sin(theta * kDegrees), std::cos(theta * kDegrees)});
    sink.end();
  }
  double theta = c0;
  for (int i = 0; i < nlat; ++i, theta += dc) {
    sink.begin(true);
    double l = l0;
    for (int j = 0; j < nmer; ++j, l += dl)
      sink.vertex({std::sin(theta * kDegrees) * std::cos(l * kDegrees),
                   std::sin(theta * kDegrees) * std::sin(l * kDegrees), std::cos(theta * kDegrees)});
    sink.end();
  }
}

// The defaults give (180 - 20) / 8 = 20 degrees between circles, at 10, 30 and so on to 170, and
// 360 / 20 = 18 degrees between meridians. With one latitude the step is a division by zero, but
// it is added only after the single vertex has gone out.
void sphere_grid_angles(double* c0, double* dc, double* dl) {
  const UtilitySphere& s = utility_sphere;
  *c0 = s.margin;
  *dc = (180.0 - 2 * s.margin) / (s.latitudes - 1);
  *dl = 360.0 / s.meridians;
}

void reset_utility_sphere() {
  const UtilitySphere old = utility_sphere;
  utility_sphere = UtilitySphere{};
  utility_sphere_centre = Vec3{};
  utility_sphere_radius = 6.0;
  const UtilitySphere& s = utility_sphere;
  // Only the fields compiled into a list are compared; the display bits and the wire choice are
  // read at each draw.
  if (old.latitudes != s.latitudes || old.meridians != s.meridians || old.margin != s.margin)
    invalidate_sphere_grid_list();
  if (old.refine != s.refine) invalidate_sphere_icos_lists();
}

void invalidate_sphere_grid_list() { grid_list.valid = false; }

void invalidate_sphere_icos_lists() {
  icos_list.valid = false;
  solid_list.valid = false;
}

void build_sphere_grid_list() {
  if (!graphics_on || !begin_list(grid_list)) return;
  double c0, dc, dl;
  sphere_grid_angles(&c0, &dc, &dl);
  if (par::verbose >= 2)
    print_message(format_text("colatitude / longitude increment = %f / %f, colatitude start = %f\n", dc, dl, c0));
  const SphereLineSink gl_lines{[](bool loop) { glBegin(loop ? GL_LINE_LOOP : GL_LINE_STRIP); },
                                [](const Vec3& p) { glVertex3dv(p.data()); }, [] { glEnd(); }};
  draw_sphere_grid_lines(utility_sphere.latitudes, utility_sphere.meridians, c0, dc, 0, dl, gl_lines);
  glEndList();
}

void build_icos_wire_list() {
  if (!graphics_on || !begin_list(icos_list)) return;
  AtomicOutput out;
  const bool writing = write_icos_vertices && out.open(kIcosVertexFileName);
  if (writing) icos_vertex_file = out.file();
  glPushAttrib(GL_POLYGON_BIT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glBegin(GL_TRIANGLES);
  draw_icosphere(utility_sphere.refine, 0);
  glEnd();
  glPopAttrib();
  glEndList();
  // The pointer must not outlive the local AtomicOutput. The request is used up even if the file
  // could not be opened; a mere replay of the list returns earlier and leaves it pending.
  if (write_icos_vertices) {
    icos_vertex_file = nullptr;
    write_icos_vertices = 0;
    // A file that could not be opened or written has been complained about.
    if (writing && out.commit())
      print_message(format_text("vertices written to file `%s'\n", kIcosVertexFileName));
  }
}

void build_solid_sphere_list() {
  if (!graphics_on) return;
  // Set outside the list, so the material is also applied when the list is only replayed.
  call_material(11);
  if (!begin_list(solid_list)) return;
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_CULL_FACE);
  glBegin(GL_TRIANGLES);
  draw_icosphere(utility_sphere.refine, 1);
  glEnd();
  glPopAttrib();
  glEndList();
}

void draw_utility_sphere_solid() {
  const UtilitySphere& s = utility_sphere;
  if (!graphics_on || !(s.display_bits & 1)) return;
  flush_quad_batch();
  glPushMatrix();
  glTranslated(utility_sphere_centre.x, utility_sphere_centre.y, utility_sphere_centre.z);
  glScaled(utility_sphere_radius, utility_sphere_radius, utility_sphere_radius);
  build_solid_sphere_list();
  glPopMatrix();
}

void draw_utility_sphere_wire(unsigned int c) {
  const UtilitySphere& s = utility_sphere;
  if (!graphics_on || !(s.display_bits & 6)) return;
  // Red is the lowest byte: 0xFF0000FF is opaque red.
  glColor4ub(static_cast<GLubyte>(c & 0xFF), static_cast<GLubyte>((c >> 8) & 0xFF),
             static_cast<GLubyte>((c >> 16) & 0xFF), static_cast<GLubyte>((c >> 24) & 0xFF));
  glPushMatrix();
  glTranslated(utility_sphere_centre.x, utility_sphere_centre.y, utility_sphere_centre.z);
  glScaled(utility_sphere_radius, utility_sphere_radius, utility_sphere_radius);
  // Bits 2 and 4 only decide that a wire is drawn; this flag picks which one.
  if (s.icos_wire)
    build_icos_wire_list();
  else
    build_sphere_grid_list();
  glPopMatrix();
}
