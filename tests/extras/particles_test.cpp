// Particles: released at every component's first bead, expired at the first frame after their lifespan.
#include "extras/particles.h"

#include <gtest/gtest.h>

#include "../fresh_state.h"
#include "command/line_executor.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "shell/register_all.h"

namespace {
class Particles : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    if (!command_is_registered("particles")) register_all_commands();
    for (int c = 0; c < 3; ++c) {
      ComponentRecord& r = component_table[static_cast<std::size_t>(component_count)];
      r.first = bead_count;
      r.last = bead_count + 3;
      r.closed = 1;
      for (int k = 0; k < 4; ++k) bead_positions[bead_count++] = Vec3{double(c), double(k), 0};
      ++component_count;
      link_component(component_count - 1);
    }
    knot_changed();
    execute_command_line("particles init");
  }
  void TearDown() override {
    execute_command_line("particles init");
    execute_command_line("particles lifespan 22");
    FreshState::TearDown();
  }
};
}  // namespace

TEST_F(Particles, EndsReleaseOnePerComponentThatExpireAfterTheirLifespan) {
  EXPECT_EQ(particles_shown, 0);
  execute_command_line("particles ends");
  ASSERT_EQ(particles.size(), 3u);
  EXPECT_EQ(particles_shown, 1);
  EXPECT_EQ(particles.back().position.x, 2.0);
  EXPECT_EQ(particles.back().position.y, 0.0);
  EXPECT_EQ(particles.front().lifespan, 22.0);
  const double born = particles.front().birth;
  age_particles(born + 21.9);
  EXPECT_EQ(particles.size(), 3u);
  EXPECT_EQ(particles.front().last_update, born + 21.9);
  EXPECT_EQ(particles.front().position.x, 0.0);  // they keep their place
  age_particles(born + 22.0);
  EXPECT_TRUE(particles.empty());
  // A lifespan of 0 goes at the next frame; init hides the set.
  execute_command_line("particles lifespan 0");
  execute_command_line("particles ends");
  age_particles(particles.front().birth);
  EXPECT_TRUE(particles.empty());
  execute_command_line("particles init");
  EXPECT_EQ(particles_shown, 0);
}

// However late in the run a particle was born, the frame at birth + lifespan ends it (the
// difference of the two times would round below the lifespan here).
TEST_F(Particles, OneBornLateInTheRunEndsAtItsLifespanExactly) {
  Particle p;
  p.birth = 43.319879426122675;
  p.lifespan = 22.0;
  particles = {p};
  age_particles(p.birth + 21.9);
  EXPECT_EQ(particles.size(), 1u);
  age_particles(p.birth + 22.0);
  EXPECT_TRUE(particles.empty());
}
