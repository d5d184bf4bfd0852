// Single straight segments as open two-bead components, and the `test` sub-tests built on
// them ("fan", "cone") and on the crossing number of a fraction ("nxings").
#pragma once
#include "core/vectors.h"

// Appends the open component a-b when the store has room for two beads and one component;
// otherwise changes nothing and says nothing. No undo snapshot, no knot_changed: callers add
// many segments in a row and finish themselves.
void add_segment_component(const Vec3& a, const Vec3& b);

// One unit segment ending at the fan anchor on the utility sphere, turned by a random angle
// within +-angle/2 degrees about the fan axis; the first call on an empty store picks anchor
// and axis.
void fan_segment_test(double angle);
// One unit segment ending at the sphere's north pole, its direction uniform in the cap of
// half-angle angle/2 degrees.
void cone_segment_test(double angle);
// Reduces p/q, builds that rational tangle when the tangle command exists and prints its
// crossing number.
void nxings_test(int p, int q);
