// Positional sound attached to the knot: looping mono WAV samples placed in the scene through
// OpenAL, standing still or riding on beads, so that a relaxing knot is heard in 3-D with its
// Doppler shift. Driven by `oal`.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/command_args.h"

// Set while OpenAL has a device and a current context.
extern int openal_on;

// Reads a mono 16-bit PCM WAV file along the read path. False after a complaint; otherwise
// data holds the samples' bytes and frequency the sample rate.
bool read_wav_file(const std::string& name, std::vector<std::uint8_t>& data, int& frequency);

// The gain a source has at time now while it fades in from fade_start to fade_end.
float fade_in_gain(double now, double fade_start, double fade_end, float target);

// Moves the attached sources to their beads and the listener with the view; each display step
// of the relaxation.
void update_sound_sources();

// The options of `oal`, read from left to right; the command itself runs them only with
// graphics (the sources ride on a knot that is shown).
void run_oal_options(CommandArgs& args);

// What the sources' settings are now (for the tests and reports).
double sound_velocity_multiplier();
int sound_source_slots();
// The gain last handed to OpenAL for a source, -1 for none.
float sound_source_gain(int index);

// The built-in test's entry for the sound sources, kept for its message.
void openal_test_stub();

void register_oal_commands();
