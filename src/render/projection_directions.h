// Re-expressing the link along a projection direction: the beads are written in a frame
// whose third axis is the direction, so that it becomes the view's z axis; and the random
// search for the direction that shows the fewest or the most crossings.
#pragma once
#include "core/vectors.h"

// Every bead p of components first..last becomes (p . u, p . v, p . w).
void project_components(int first, int last, const Vec3& u, const Vec3& v, const Vec3& w);
// The crossings the link shows seen along w (the frame's own in-plane axes).
int crossings_along(const Vec3& w);
void register_project_commands();
