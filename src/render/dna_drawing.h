// The pictures of the DNA features over the view: the base-pair triads (knot drawing mode
// `T`), and the DNA looping model over the utility sphere (its cones, fans, end vectors,
// zones, points and labels by the model's draw mode). Both draw into the view's frame only,
// after the scene, inside the model transform.
#pragma once
#include "core/vectors.h"

// A flat fan at the point between the directions a and b, of the radius, in max(2,
// floor(10.2 x angle)) segments for the angle in radians between them. The angle marks of
// selection mode use it too.
void draw_fan(const Vec3& point, const Vec3& a, const Vec3& b, double radius);
void draw_base_pairs();
void draw_dna_looping();
// Labels of the looping picture: the shell's bitmap text (with its "`H" font switches).
extern void (*dna_label_drawer)(const char* text, const double point[3]);

// Puts the two pictures into every frame of the view.
void register_dna_drawing();
