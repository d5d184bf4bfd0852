// Particles: short-lived points released at the first bead of every component and removed
// at the first frame drawn after their lifespan (they keep their place while they live).
#pragma once
#include <list>

#include "core/command_args.h"
#include "core/vectors.h"

struct Particle {
  Vec3 position;
  Vec3 velocity;      // the bead's relaxation velocity at release
  double birth = 0.0;     // seconds since start
  double lifespan = 0.0;  // seconds
  double spare = 0.0;
  double last_update = 0.0;
};

extern std::list<Particle> particles;
extern int particles_shown;
extern double particle_lifespan;

// Removes every particle whose lifespan has passed at now and stamps the rest.
void age_particles(double now);
void draw_particles();
void particles_command(CommandArgs& args);
void register_particles_commands();
