// What the "4D knots" page of the control panel asks of the 4-D mode: the spin movie (an idle
// command turning the angles by the increment sliders), the latitude band, and rebuilding
// the shown object when a slider moved, unless the page is switched to "Noupdate".
#pragma once
#include <string>

extern double latitude_band_centre_4d;  // degrees, -90 ... 90
extern double latitude_band_range_4d;   // degrees, 0 ... 180
extern int update_switch_4d;            // 1 "Noupdate", 2 "Update"
// Installs (text) or clears (empty text) the idle command; the shell fills it at start-up.
extern void (*set_idle_command_hook)(const std::string& text);

void refresh_4d_from_panel();
void toggle_4d_spin();
// The movie's step failed (its complaint was shown once): the movie ends, its button shows
// "Start movie" again, and the idle command is cleared.
void end_4d_movie_after_failure();
void apply_4d_latitude_band();
