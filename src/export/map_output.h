// Game-level maps (`qmap`, `qmop`): the link written as a level for a brush-based game editor
// (a worldspawn entity of convex brushes, a player start and a light) in one of three
// renderings (beads and sticks, slabs, spans), or its x-y projection as 2-D wall segments.
#pragma once
#include <string>

// Every map setting back to its default; the current texture becomes the unseen texture.
void reset_qmap_options();
// `qmap MODE [NAME]` with argc arguments.
void write_qmap(const std::string& mode, std::string name, int argc);

void register_qmap_commands();
