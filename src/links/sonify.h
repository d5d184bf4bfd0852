// The knot as a waveform: `sound` traces the closed knot once per cycle of a tone and writes
// the samples as a Sun audio (.au) or RIFF WAVE (.wav) file.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

// The 44-byte header of a 16-bit PCM WAVE file.
void write_wave_header(std::FILE* f, int channels, int rate, std::uint32_t data_bytes);
void write_le16_samples(std::FILE* f, const std::vector<std::int16_t>& samples);
// A value of -1..+1 as a 16-bit sample: times 32766, rounded half away from zero, clipped.
std::int16_t sample_value(double v);
// Samples per cycle at a base frequency for the fixed rate of 44100 per second.
int samples_per_cycle_for(double base_frequency);

void register_sound_commands();
