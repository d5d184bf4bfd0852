// Reaping, joining and pots: `reap` removes whole components by openness or size, `join`
// joins open components end to end (or closes one) by bead numbers or by ends it chooses, and
// `pot` drives the endpoint pots of the knot-object layer.
#pragma once
#include <string>
#include <vector>

// Recolours after the component list changed: the hue step from the count, and with
// auto-colour off the renderer's colouring by hue.
void recolour_link_components();

// word "open", "closed", "large"/"long" N, "small"/"short" N, "all", or (kind integer, argc 1)
// fewer than v1 vertices.
void reap_components(const std::string& word, int v1, int v2, int kind1, int argc);

// One flag per bead: 1 on an open end with another open end nearer than jthresh.
std::vector<char> compute_joinable_ends();
// Joins the open components that end at the two beads; false after a complaint.
bool join_open_ends(int bead_a, int bead_b);

void register_joining_commands();
