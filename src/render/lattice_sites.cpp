/*
 * Draws a box of lattice sites as GL points, one pass for occupied and one for empty sites. The
 * box is given in knot coordinates and shifted by the engine's offset before a site is looked up.
 */
#include "render/lattice_sites.h"

#include <GL/freeglut.h>

#include "core/program_mode.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/lattice_engine.h"
#include "render/output_functions.h"

namespace {
bool inside_lattice(const LatticeIVec3& p) {
  return p.x >= 0 && p.x < lattice_size.x && p.y >= 0 && p.y < lattice_size.y && p.z >= 0 && p.z < lattice_size.z;
}
}  // namespace

// Call between glBegin and glEnd, with an engine present and the box already checked.
void draw_lattice_site_values(int value) {
  const LatticeKnot* engine = bfacf_engine;
  const BfacfSettings& s = bfacf_settings;
  for (int z = s.display_min.z; z <= s.display_max.z; ++z)
    for (int y = s.display_min.y; y <= s.display_max.y; ++y)
      for (int x = s.display_min.x; x <= s.display_max.x; ++x)
        if (engine->site(LatticeIVec3{x, y, z} + engine->offset) == value) glVertex3i(x, y, z);
}

void draw_lattice_sites() {
  const LatticeKnot* engine = bfacf_engine;
  if (!graphics_on || !engine || engine->occupancy.empty()) return;
  const BfacfSettings& s = bfacf_settings;
  // Checking two opposite corners is enough, because the lattice is itself a box.
  if (!inside_lattice(s.display_min + engine->offset) || !inside_lattice(s.display_max + engine->offset)) return;
  flush_quad_batch();
  glBegin(GL_POINTS);
  if (s.show_bits & 2) {
    glColor3dv(s.occupied_colour);
    draw_lattice_site_values(1);
  }
  if (s.show_bits & 4) {
    glColor3dv(s.empty_colour);
    draw_lattice_site_values(0);
  }
  glEnd();
}
