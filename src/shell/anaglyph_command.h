// The command `anaglyph` (`anag`): red/cyan anaglyph stereo on and off, the grey levels and
// colour masks of the two eyes, the eye spacing and the frustum choice.
#pragma once

extern double anaglyph_eye_spacing;
// Only reported: znear, zscreen, zfar.
extern double anaglyph_z_settings[3];

void register_anaglyph_commands();
