// Satellites of the current link: `cable` (one curve twice along each component, on opposite
// sides of its tube, joined after a half turn), `double` (two parallel copies) and `companion`
// (one curve along one side, looping about the tube near the start and back along the other).
// The curves are points picked off the tube surface: one frame of the scene runs through the
// draw method "companion", whose sink is sample_companion_quad.
#pragma once
#include <array>
#include <vector>

#include "core/vectors.h"

// The sampling state, reset before each construction.
struct CompanionSampling {
  int segment = 0;      // quad counter within the current ring
  int quarter = 0;      // nseg' / 4: the spacing of the sampled quads around a ring
  int segments = 0;     // nseg', quads per ring
  bool skipping = false;  // the other rings of the current edge are being passed over
  int skip_count = 0, skip_length = 0;
  bool phase = true;    // strand sample (true) or cap sample
  bool flip = false;    // the "v" strand next (true) or the "a" strand
  int index = 0;        // rings sampled
  int a_count = 0, v_count = 0;
  std::vector<Vec3> a, v;  // the two strands, by ring
  std::array<Vec3, 20> caps{};
  int cap_count = 0;
};
extern CompanionSampling companion_sampling;

// The per-quad work of the draw method "companion", handed the first corner of each quad the
// tube generator emits (the renderer's sink passes it on).
void sample_companion_quad(const Vec3& corner);
// Links every bead of the store as one closed ring in component 0 (the count is not changed).
void make_single_component();

// Filled by the renderer at start-up: straightens the frame twists of the closed tubes, runs
// one frame of the scene through the draw method "companion" (whose sink hands every quad's
// first corner to sample_companion_quad) and gives the view its draw method back. While it is missing no satellite can be
// sampled.
extern void (*run_companion_frame_hook)();

// Kind 0 companion, 1 double, 2 cable; radius used when given, else `sradius`.
void build_satellites(int kind, bool radius_given, double radius);

void register_satellite_commands();
