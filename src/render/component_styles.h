// Per-component drawing styles: each component's own letters (set by `mode` with component
// numbers) choose beads, cylinders, a smooth tube or a trough swept from a cross-section the
// user made of a knot with `trough xsect`. The display function "new" of `dfunc` draws the
// scene with draw_components_by_style.
#pragma once
#include <vector>

#include "core/vectors.h"

// The cross-section of the trough: 3 to 1000 points (x and y used), none at start-up.
extern std::vector<Vec3> trough_section;
extern bool trough_section_open;
constexpr int kMaxTroughPoints = 1000;

void draw_components_by_style();
void draw_component_by_style(int component);
void draw_component_cylinders(int component);
// Style 1 the smooth tube, style 2 the trough sweep, for current_component.
void draw_component_tube(int style);
// The knot store (all components) becomes the cross-section, scaled by 0.1.
void install_trough_cross_section();
void register_trough_commands();
