// Two view commands that set GL state directly: `fog` switches and tunes the depth fog of
// the view, `cmask` sets the colour write mask. Their state lives in GL only; without
// graphics both are silent.
#pragma once
#include <string>

extern bool fog_initialised;
extern float fog_colour[4];
extern int fog_mode;

// fog's body: the option and value words, the argument count and the reals of words 2 to 5.
void set_fog(const std::string& option, const std::string& value, int argc, double a, double b, double c, double d);
// The fog off, when it is on (what reset does).
void disable_fog();

void register_fog_commands();
void register_cmask_commands();
