// The biofeedback link: eight channels A..H of a ProComp monitor, each scaled by a gain and an
// offset, steer the twist, the tube radius and the first hue while the simulator is enabled.
// Only channels A and B have a source here (the two device values); C..H read 0.
#pragma once

extern int procomp_enabled;

// The per-frame mapping: the view's drawing calls it before each frame while enabled.
void update_procomp_mapping();
// `reset` disables the simulator when "enable" was given a non-zero value.
void reset_procomp();
// The two raw device values; this build has no such device, so both are 0 (a test fixture can
// set them).
void read_abcd_values(double* a, double* b);

void register_procomp_commands();
