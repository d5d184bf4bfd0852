// `glsl`: the knot shaded by one of twelve named GLSL programs instead of the fixed-function
// pipeline. The sources are the resource files shaders/NAME.vert and shaders/NAME.frag; each
// program gets the fixed uniforms of its name, five of them the 3-D noise texture. At most one
// program exists; the scene switches it on around the geometry it shades.
#pragma once
#include <string>

#include "core/command_args.h"

extern unsigned int shader_program;  // 0: fixed-function drawing
extern unsigned int noise_texture;

// Compiles and links a vertex and a fragment source: the program name, or 0 after a
// complaint with GL's log (nothing is left behind then).
unsigned int build_shader_program(const std::string& name, const std::string& vertex_source,
                                  const std::string& fragment_source);
// The whole of "shaders/NAME.EXT" along the read path; empty when missing or empty.
std::string read_shader_source(const std::string& name, const char* extension);
// A shader name is a plain word: letters, digits, "_" and "-".
bool is_plain_shader_name(const std::string& name);
// The body of `glsl shader NAME ...`.
void load_shader_program(const CommandArgs& a);
void reset_shaders();
// 0 fixed function; 1 or 2 the current program.
void use_shader_program(int which);
int checked_uniform_location(unsigned int program, const char* name);

void register_glsl_orb_commands();
