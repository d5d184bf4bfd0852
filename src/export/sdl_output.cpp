/*
 * Writes the knot in three forms: surface quads as SDL faces, beads and sticks as SDL instances,
 * and a random sample of surface points as text. The faces and the sample come from the renderer:
 * run_sink_into installs a callback, which reads surface_quad and writes to geometry_output_file
 * for each quad it is handed. These callbacks take no arguments, so their options and counters are
 * file-level variables that must be set before the frame runs. The bead and stick files are
 * written straight from the knot's arrays.
 */
#include "export/sdl_output.h"

#include <cmath>
#include <cstdio>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/vectors.h"
#include "export/twist_fixing.h"
#include "render/output_functions.h"

std::string sdl_shader_name = "KnotShader";
int sdl_broken = 0;
// The generator's share stays below 1, so 1.02 keeps every vertex.
double vertex_keep_fraction = 1.02;
int vertex_sample_count = 0;
// Must not be 0: the generator would go to 2147483647 and stay there.
int vertex_sample_seed = 1;

namespace {
constexpr int kModulus = 2147483647;
// Numbers the faces in the definition file and then sets how many instances the model file lists,
// so the two must come from the same run.
int sdl_face_count = 0;

void write_sdl_face() {
  if (sdl_broken) quad_transform();
  std::FILE* f = geometry_output_file;
  std::fprintf(f, "\n\nface KnotFace%d (active = TRUE, divisions = 4,\n     shader = (%s),\n", sdl_face_count++,
               sdl_shader_name.c_str());
  std::fputs(par::shadows ? "     casts_shadow = TRUE,\n " : "     casts_shadow = FALSE,\n ", f);
  std::fputs("    boundaries = (\n         (degree = 1,\n             knots = (0.0, 1.0, 2.0, 3.0, 4.0),\n"
             "             cvs = ( \n",
             f);
  bool first = true;
  // The first corner comes again at the end to close the outline, giving five vertices for the
  // five knots.
  for (int k : {0, 1, 2, 3, 0}) {
    const Vec3& c = surface_quad.corners[k];
    if (!first) std::fputs(",\n", f);
    first = false;
    std::fprintf(f, "                cv((%f, %f, %f), 1.0)", c.x, c.y, c.z);
  }
  std::fputs(")\n        )\n));\n", f);
}

// Only corner 0 is considered, so a quad offers one vertex and not four. The generator steps on
// for rejected vertices too. From seed 1 the first draw is 16807 / 2147483647, about 0.0000078.
void write_vertex_sample() {
  vertex_sample_seed = next_minimal_standard(vertex_sample_seed);
  if (static_cast<double>(vertex_sample_seed) / kModulus < vertex_keep_fraction) {
    const Vec3& c = surface_quad.corners[0];
    std::fprintf(geometry_output_file, "%f %f %f\n", c.x, c.y, c.z);
    ++vertex_sample_count;
  }
}

// One frame of the scene through the named sink into the open file.
void run_sink_into(std::FILE* f, FileSink sink, void (*write)(), const char* method) {
  DrawMethodKeeper keeper;
  install_file_sink(sink, write);
  geometry_output_file = f;
  set_draw_method(method);
  run_sink_frame();
  geometry_output_file = nullptr;
}
}  // namespace

// Splitting the seed by q keeps both products within int, where a * seed would overflow. For seed
// 127773 the remainder is 0 and the quotient 1, so next is -2836 and adding the modulus gives
// 2147480811. The seed must lie between 1 and 2147483646.
int next_minimal_standard(int seed) {
  constexpr int a = 16807, q = kModulus / a, r = kModulus % a;  // 127773 and 2836
  const int next = a * (seed % q) - r * (seed / q);
  return next > 0 ? next : next + kModulus;
}

void write_sdl_shader_model(const std::string& word, const std::string& shader, const std::string& option, int n) {
  complain("!command no longer supported, turn debugging on to use this command");
  if (!par::Debug) return;
  const std::string name = n < 1 ? "knot" : word;
  sdl_shader_name = n >= 2 ? shader : "KnotShader";
  const std::string definition = name + "D.sdl", model = name + "M.sdl";
  AtomicOutput out;
  if (!out.open(definition)) return;
  fix_twist_for_export(1);
  sdl_broken = (n >= 3 && match_option(option, "broken")) || broken_surface;
  if (sdl_broken) print_message("Outputing broken surface.\n");
  sdl_face_count = 0;
  run_sink_into(out.file(), FileSink::Alias, write_sdl_face, "alias");
  if (!out.commit()) return;
  print_message_string(format_text("SDL DEFINITION written to file `%s'.\n", definition.c_str()));
  // The definition file is already committed here, so a failure from now on leaves it without its
  // model file.
  AtomicOutput instances;
  if (!instances.open(model)) return;
  for (int k = 0; k < sdl_face_count; ++k) std::fprintf(instances.file(), "   instance KnotFace%d();\n", k);
  if (!instances.commit()) return;
  print_message_string(format_text("SDL MODEL written to file `%s'.\n", model.c_str()));
}

void write_bead_stick_sdl(const std::string& bead_word, const std::string& stick_word, int n) {
  if (bead_count == 0) return complain("!Nothing to output.");
  const std::string bead = n < 1 ? "knot" : bead_word;
  // With one name both files share it: `bssdl a` makes a-b.sdl and a-s.sdl, while `bssdl a c`
  // makes a-b.sdl and c-s.sdl.
  const std::string stick = (n < 2 ? bead : stick_word) + "-s.sdl";
  const std::string beads = bead + "-b.sdl";
  AtomicOutput out;
  if (!out.open(beads)) return;
  const double d = 2 * par::bead_radius;
  for (int b = 0; b < bead_count; ++b) {
    const Vec3& p = bead_positions[b];
    std::fprintf(out.file(), "{\n   trn (%f, %f, %f);\n   scale (%f, %f, %f);\n   inst SKbead ();\n}\n", p.x, p.y,
                 p.z, d, d, d);
  }
  if (!out.commit()) return;
  print_message_string(format_text("Bead data written to file `%s'.\n", beads.c_str()));
  AtomicOutput sticks;
  if (!sticks.open(stick)) return;
  constexpr double kDegrees = 57.29577951308232;
  const double w = 2 * par::cyl_rad;
  for_each_edge([&](int i, int) {
    const Vec3& a = bead_positions[i];
    const Vec3& b = bead_positions[bead_next[i]];
    const Vec3 e{b.x - a.x, b.y - a.y, b.z - a.z};
    double length, polar, azimuth;
    cartesian_to_spherical(e, length, polar, azimuth);
    // Read from the last transform up: a stick along z is stretched to the edge's length, tilted
    // by the polar angle, turned about z by the azimuth and moved to the midpoint. An edge from
    // the origin to (2,0,0) gives length 2, polar 90, azimuth 0 and midpoint (1,0,0).
    std::fprintf(sticks.file(),
                 "{\n   trn (%f, %f, %f);\n   rot (zaxis, %f);\n   rot (yaxis, %f);\n   scale (%f, %f, %f);\n"
                 "   inst SKstick ();\n}\n",
                 (a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2, azimuth * kDegrees, polar * kDegrees, w, w,
                 length);
  });
  if (!sticks.commit()) return;
  print_message_string(format_text("\nStick data written to file `%s'.\n", stick.c_str()));
}

void write_vertex_sample_file(const std::string& word, int n, double fraction) {
  const std::string name = n == 0 ? "knot.vert" : word + ".vert";
  vertex_keep_fraction = n > 1 ? fraction : 1.02;
  vertex_sample_count = 0;
  AtomicOutput out;
  if (!out.open(name)) return;
  run_sink_into(out.file(), FileSink::Vertex, write_vertex_sample, "vertex");
  if (!out.commit()) return;
  print_message_string(format_text("Data written to file `%s'.\n", name.c_str()));
  // Worked out from the parameters, not counted: ncurve 8, nsegments 4 and 100 beads make 3200, so
  // 800 vertices written are reported as 25.00%.
  const long total = static_cast<long>(par::ncurve) * par::nsegments * bead_count;
  const double share = total > 0 ? 100.0 * vertex_sample_count / static_cast<double>(total) : 0.0;
  print_message_string(format_text("%d of %ld vertices output (%.2f%%).\n", vertex_sample_count, total, share));
}

namespace {
void psdl_command(CommandArgs& a) { write_sdl_shader_model(a.words[1], a.words[2], a.words[3], a.argc); }
void bssdl_command(CommandArgs& a) {
  if (no_more_arguments(a, 2, "bssdl [BEADS [STICKS]]")) write_bead_stick_sdl(a.words[1], a.words[2], a.argc);
}
void vertex_command(CommandArgs& a) {
  double fraction = 0;
  // A share above 1 is accepted and keeps everything; 0 keeps nothing, since the draws are above
  // 0.
  if (a.argc >= 2 && !real_within(a, 1, 0, INFINITY, "a share of the vertices to keep", &fraction)) return;
  if (!no_more_arguments(a, 2, "vertex [FILE [FRACTION]]")) return;
  write_vertex_sample_file(a.words[1], a.argc, a.doubles[1]);
}
}  // namespace

void register_sdl_commands() {
  register_command("psdl", psdl_command);
  register_command("vertex", vertex_command);
}

// bssdl is one of the extras commands.
void register_bead_stick_commands() { register_command("bssdl", bssdl_command); }
