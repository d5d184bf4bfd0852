// The control panel's proximity-map page: sliders for the map window's offsets, zoom and
// turn and for the heat colours, the map's kind and heat map as radio groups, and buttons
// that paint the knot or switch its drawing mode.
#pragma once

// Builds the page once, and only with graphics (every `map` command and entering the page
// call it).
void build_map_panel();
// The radio groups' callbacks: the kind runs "map mode %d", the heat map "map heatmap %d".
void map_mode_radio_changed(int old_value, int* target);
void map_heatmap_radio_changed(int old_value, int* target);
// 0 "paint", 1 "no paint", 2 "untran", 3 "toggle drawing mode".
void map_panel_button(int id);
// The heat-map group follows `map_heatmap` (it keeps the one-bit form of the number).
void sync_map_panel();
// Lets the page be built again (tests start from an empty panel).
void forget_map_panel();
