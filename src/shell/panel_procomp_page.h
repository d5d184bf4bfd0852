// The control panel's PCOMP page: a gain and an offset slider for each of four biofeedback
// channels, the ranges of the tube radius and the first hue, and the simulator's enable button.
#pragma once
#include <array>
#include <string>

constexpr int kProcompPage = 1 << 17;

// Adds the page's widgets once (entering the page and `PCcom channels` call it).
void add_procomp_panel_objects();
// Binds slider pair `slot` (0..3) to the channel the word's first letter names (a..h, either
// case): its sliders move that channel's gain and offset and are labelled " m%c" and " b%c".
void bind_slider_pair(const std::string& word, int slot);
// `PCcom channels W X Y Z`: the page added when missing, the four pairs bound, the panel refreshed.
void bind_procomp_channels(const std::array<std::string, 4>& words);
// Lets the page be built again (tests start from an empty panel).
void forget_procomp_panel();
