// Three small surface writers: `psdl` writes the tube surface as SDL face definitions and a
// model file that instances them (a debugging aid: only with `Debug` on), `bssdl` a
// bead-and-stick model as two SDL files of transformed bead and stick instances, and `vertex`
// a random sample of tube surface points as plain text.
#pragma once
#include <string>

extern std::string sdl_shader_name;
extern int sdl_broken;
extern double vertex_keep_fraction;
extern int vertex_sample_count;
// The state of the vertex sink's own minimal standard generator: never reseeded, so that
// successive exports go on with the same sequence.
extern int vertex_sample_seed;

// One step of the minimal standard generator (16807 x seed mod 2^31 - 1, by Schrage's method).
int next_minimal_standard(int seed);

void write_sdl_shader_model(const std::string& name, const std::string& shader, const std::string& option, int n);
void write_bead_stick_sdl(const std::string& bead, const std::string& stick, int n);
void write_vertex_sample_file(const std::string& name, int n, double fraction);

// psdl and vertex (of the stuff commands); bssdl (of the extras commands).
void register_sdl_commands();
void register_bead_stick_commands();
