/*
 * Releases a particle at the first bead of each component, draws the living ones as unlit points
 * and drops them when their time is up. The command fills or empties one shared list; each draw
 * ages that list against the program clock before drawing from it. Registration gives the scene
 * the drawing function and a pointer to the shown flag.
 */
#include "extras/particles.h"

#include <GL/gl.h>

#include <cmath>

#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/knot_scene.h"

std::list<Particle> particles;
int particles_shown = 0;
double particle_lifespan = 22.0;

void age_particles(double now) {
  for (auto it = particles.begin(); it != particles.end();) {
    // Compared as an end time, so that a frame at exactly birth + lifespan ends the particle
    // however late in the run it was born.
    if (now < it->birth + it->lifespan) {
      it->last_update = now;
      ++it;
    } else {
      // erase returns the next element, so the loop must not step again here. A particle with
      // birth 10 and lifespan 22 ends at the first call from time 32 on.
      it = particles.erase(it);
    }
  }
}

void draw_particles() {
  // Aged before the graphics test, so that expired particles leave the list even when nothing is
  // drawn.
  age_particles(seconds_since_start());
  if (!graphics_on) return;
  glDisable(GL_LIGHTING);
  glBegin(GL_POINTS);
  for (const Particle& p : particles) glVertex3dv(p.position.data());
  glEnd();
  glEnable(GL_LIGHTING);
}

void particles_command(CommandArgs& a) {
  int option = 0;
  if (!option_argument(a, 0, {"init", "ends", "lifespan"}, &option)) return;
  if (option == 0 || option == 1) {
    if (!no_more_arguments(a, 1, option == 0 ? "particles init" : "particles ends")) return;
  }
  if (option == 0) {
    particles.clear();
    particles_shown = 0;
  } else if (option == 1) {
    const double now = seconds_since_start();
    for (int c = 0; c < component_count; ++c) {
      const int b = component_table[static_cast<std::size_t>(c)].first;
      Particle p;
      p.position = bead_positions[b];
      if (static_cast<std::size_t>(b) < bead_velocities.size()) p.velocity = bead_velocities[b];
      p.birth = now;
      // Copied into the particle, so a later lifespan command changes only particles released
      // after it.
      p.lifespan = particle_lifespan;
      particles.push_back(p);
    }
    particles_shown = 1;
  } else {
    // A lifespan of 0 ends every particle at the next frame; a negative one is no lifespan.
    double seconds = 0;
    if (!real_within(a, 1, 0, INFINITY, "a lifespan in seconds", &seconds) ||
        !no_more_arguments(a, 2, "particles lifespan SECONDS"))
      return;
    particle_lifespan = seconds;
  }
  par::dirty = 1;
}

void register_particles_commands() {
  scene_hooks.draw_particles = draw_particles;
  scene_hooks.particles_shown = &particles_shown;
  register_command("particles", particles_command);
}
