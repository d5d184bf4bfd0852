// Wavefronts: births along the knot, restarts of the ring buffer and the rings' growth.
#include "extras/wavefronts.h"

#include <gtest/gtest.h>

#include "core/knot_store.h"
#include "core/parameters.h"

namespace {
class Wavefronts : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize_parameters();
    allocate_beads(200, 1);
    allocate_components(10, 1);
    delete_component(0, "all", 1);
    wavefronts = WavefrontState{};
  }
  void TearDown() override {
    wavefronts = WavefrontState{};
    delete_component(0, "all", 1);
  }
  static void add_line(int n) {
    ComponentRecord& rec = component_table[static_cast<std::size_t>(component_count)];
    rec.first = bead_count;
    rec.last = bead_count + n - 1;
    rec.closed = 1;
    for (int k = 0; k < n; ++k) bead_positions[bead_count++] = Vec3{double(k), 0, 0};
    ++component_count;
    link_component(component_count - 1);
    knot_changed();
  }
};
}  // namespace

TEST_F(Wavefronts, BirthsStrideAlongTheKnotAndWrapTheBuffer) {
  WavefrontState& w = wavefronts;
  // No slot or no bead: nothing is born and nothing is taken modulo an empty store.
  emit_wave(0);
  w.waves.assign(3, Wave{});
  emit_wave(0);
  EXPECT_EQ(w.wave_started, 0);
  add_line(5);
  w.wave_start_bead = 12;  // 12 mod 5 = 2
  w.wave_skip = -1;        // taken as 4
  for (int k = 0; k < 4; ++k) emit_wave(k);
  // Beads 2, 1, 0, 4: the fourth birth replaced the first.
  EXPECT_EQ(w.waves[0].position.x, 4.0);
  EXPECT_EQ(w.waves[1].position.x, 1.0);
  EXPECT_EQ(w.waves[2].position.x, 0.0);
  EXPECT_EQ(w.next_wave, 1);
  for (const Wave& s : w.waves) EXPECT_EQ(s.active, 1);
  // A change of the bead count restarts the buffer from the start bead.
  add_line(2);
  emit_wave(5);
  EXPECT_EQ(w.waves[0].position.y, 0.0);
  EXPECT_EQ(w.waves[0].position.x, 0.0);  // bead 12 mod 7 = 5, the second line's first
  EXPECT_EQ(w.next_bead, (5 + 6) % 7);
  EXPECT_EQ(w.waves[1].active, 0);
  EXPECT_EQ(w.next_wave, 1);
  // One slot: reborn every frame.
  w.waves.assign(1, Wave{});
  emit_wave(6);
  emit_wave(7);
  EXPECT_EQ(w.next_wave, 0);
  EXPECT_EQ(w.waves[0].active, 1);
}

TEST_F(Wavefronts, RingsGrowAsSpeedTimesAgeAndResetKeepsTheBuffer) {
  WavefrontState& w = wavefronts;
  Wave ring;
  ring.birth = 10.0;
  w.wave_speed = 2.5;
  EXPECT_DOUBLE_EQ(wave_ring_radius(ring, 14.0), 10.0);
  EXPECT_DOUBLE_EQ(wave_ring_radius(ring, 10.0), 0.0);
  w.waves.assign(7, Wave{});
  w.wave_nsegments = 30;
  w.ring_list_valid = 1;
  w.wave_blending = 1;
  w.wave_started = 1;
  reset_wavefront();
  EXPECT_EQ(w.waves.size(), 7u);
  EXPECT_EQ(w.wave_nsegments, 102);
  EXPECT_EQ(w.ring_list_valid, 0);
  EXPECT_EQ(w.wave_blending, 0);
  EXPECT_EQ(w.wave_started, 0);
  EXPECT_EQ(w.wave_speed, 5.0);
}
