// Wavefronts: the knot seems to send out sound waves. Every drawn frame a new ring is born at
// a bead, successive rings a fixed stride of beads apart, and every ring grows with its age;
// the rings live in a fixed ring buffer, the newest replacing the oldest.
#pragma once
#include <array>
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"

struct Wave {
  Vec3 position;                   // the bead's position at birth
  std::array<double, 3> colour{};  // r, g, b
  double birth = 0.0;              // seconds since start
  int active = 0;                  // used since the last restart
};

struct WavefrontState {
  std::vector<Wave> waves;  // wave_count slots
  int wave_nsegments = 102;
  double wave_start_angle = 90.0;
  double wave_speed = 5.0;
  int wave_skip = 1;
  int wave_start_bead = 0;
  std::array<double, 3> wave_rgb{1.0, 0.5, 0.0};
  int wave_rotate = 1;
  int wave_blending = 0;
  int wave_colour_mode = 0;
  std::array<double, 4> wave_cmode{33.33, 1.0, 1.0, 0.0};
  int next_wave = 0;
  int next_bead = 0;
  int last_bead_count = 0, last_wave_count = 0;
  int wave_started = 0;
  int ring_list_valid = 0;
};
extern WavefrontState wavefronts;

// One birth: restarts the buffer when the beads or the slots changed; no ring is born while
// the store holds no bead or there is no slot.
void emit_wave(double now);
// The radius of a ring at now: speed x age.
double wave_ring_radius(const Wave& wave, double now);
void reset_wavefront();
void draw_wavefronts();
void wavefront_command(CommandArgs& args);
void register_wavefront_commands();
