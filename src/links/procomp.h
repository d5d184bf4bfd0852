// The biofeedback link: eight channels A..H of a ProComp monitor, each scaled by a gain and an
// offset, steer the twist, the tube radius and the first hue while the simulator is enabled.
// Only channels A and B have a source here (the two device values); C..H read 0.
#pragma once

#include <array>
#include <string>

extern int procomp_enabled;

// The settings the panel page's sliders move: a gain and an offset per channel A..H, and the
// ranges the tube radius and the first hue are mapped onto.
constexpr int kProcompChannels = 8;
extern std::array<double, kProcompChannels> procomp_gain, procomp_offset;
extern double procomp_cyl_min, procomp_cyl_max, procomp_hstart_min, procomp_hstart_max;

// "ProComp simulator is enabled." (or disabled) and how to disable it.
void print_procomp_status();
// `PCcom channels W X Y Z`: the panel adds its page when missing and binds its four slider pairs
// to the channels the words name; filled in by the panel at start-up.
extern void (*procomp_channels_hook)(const std::array<std::string, 4>& words);
// Lets the panel's sliders follow a new mapping's gain and offset.
extern void (*procomp_panel_refresh)();

// The per-frame mapping: the view's drawing calls it before each frame while enabled.
void update_procomp_mapping();
// `reset` disables the simulator when "enable" was given a non-zero value.
void reset_procomp();
// The two raw device values; this build has no such device, so both are 0 (a test fixture can
// set them).
void read_abcd_values(double* a, double* b);

void register_procomp_commands();
