// The hooks of the on-screen draw methods: per-ring colouring of the tube (hue along the tube,
// position, distance from the origin, angle, circulation, force), flat and half-flat
// shading, self-emission ("SE"), the gate of "skipping", and the broken surfaces whose quads
// are moved apart or transformed before they are drawn (`breakup`).
#pragma once
#include "core/view_math.h"
#include "core/vectors.h"

struct BreakupVectors {
  Vec3 x_hat{1.5, 0, 0}, y_hat{0, 0.2, 0}, origin{-5, -5, 0};
};
struct BreakupPose {
  Vec3 translation{0, 0, 0}, angles{0, 0, 0}, scale{1, 1, 1};  // angles in degrees
};
struct RenderParameters {
  double linear = 0, quadratic = 1, ambient = 0;
  int clamp = 0;
  double max_distance_squared = 1e6;  // kept, not used
};
extern BreakupVectors breakup_vectors;
extern BreakupPose breakup_pose;
extern Mat4 breakup_matrix;
extern RenderParameters render_parameters;

// 2 the grid morph, 3 the pose matrix (composed by set_breakup_matrix), 4 the squeeze, any
// other value the plain offset along the normals.
void select_quad_transform(int mode);
// Composes the pose with the home view on the CPU (the same product the GL stack would make),
// selects the matrix transform and redraws.
void set_breakup_matrix();
void set_render_parameters(int clamp, int count, double linear, double quadratic, double ambient, double distance);
// The colour a self-emitting link gives the surface point c with normal n.
Vec3 self_emission_colour(const Vec3& n, const Vec3& c);

void register_draw_method_hook_commands();
