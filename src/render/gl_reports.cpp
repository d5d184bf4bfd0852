/*
 * Prints what GL reports about its context and matrices, and keeps the non-proportional scale that
 * a reset hands to the view. The queries make the view current first, because glGet calls answer
 * for the current context. NONPROP only stores its three numbers in permanent_nonprop_scale; the
 * reset step registered at the end copies them into nonprop_scale, so a new value reaches the view
 * at the next reset.
 */
#include "render/gl_reports.h"

#include <GL/freeglut.h>

#include <string>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "render/camera.h"
#include "render/window_table.h"

int hardware_accumulation_buffer = 0;
double permanent_nonprop_scale[3] = {1.0, 1.0, 1.0};

namespace {
// glGetString returns null when the query fails, and a std::string must not be built from null, so
// a failure becomes empty text.
std::string gl_text(GLenum what) {
  const GLubyte* s = glGetString(what);
  return s ? reinterpret_cast<const char*>(s) : "";
}

int gl_int(GLenum what) {
  GLint v = 0;
  glGetIntegerv(what, &v);
  return v;
}
}  // namespace

void print_gl_info(int argc, const char* word) {
  if (!graphics_on) {
    print_message("Not running in graphics mode.\n");
    return;
  }
  make_view_current();
  print_message_string("OpenGL version: " + gl_text(GL_VERSION) + "\n");
  print_message_string("Vendor: " + gl_text(GL_VENDOR) + "\n");
  print_message_string("Renderer: " + gl_text(GL_RENDERER) + "\n");
  // Stands before the argument test so that a bare GLinfo sets the flag too. 8 bits of green give
  // 1, 7 bits or fewer give 0.
  hardware_accumulation_buffer = gl_int(GL_ACCUM_GREEN_BITS) > 7;
  // A bare GLinfo ends after the three lines above, and word is not read in that case. The word
  // ext prints the extensions instead of the limits; another word prints the limits.
  if (argc < 1) return;
  if (match_option(word, "ext")) {
    print_message_string("Extensions: " + gl_text(GL_EXTENSIONS) + "\n");
    return;
  }
  GLfloat range[2] = {0, 0}, granularity = 0;
  glGetFloatv(GL_POINT_SIZE_RANGE, range);
  glGetFloatv(GL_POINT_SIZE_GRANULARITY, &granularity);
  print_message(format_text("Point sizes from %f to %f with granularity %f.\n", range[0], range[1], granularity));
  glGetFloatv(GL_LINE_WIDTH_RANGE, range);
  glGetFloatv(GL_LINE_WIDTH_GRANULARITY, &granularity);
  print_message(format_text("Line widths from %f to %f with granularity %f.\n", range[0], range[1], granularity));
  print_message(format_text("draw buffer: %d %d %d %d (bits in red, green, blue, alpha channels)\n", gl_int(GL_RED_BITS),
                            gl_int(GL_GREEN_BITS), gl_int(GL_BLUE_BITS), gl_int(GL_ALPHA_BITS)));
  print_message(format_text("depth buffer: %d bits,  ", gl_int(GL_DEPTH_BITS)));
  print_message(format_text("stencil buffer: %d bits\n", gl_int(GL_STENCIL_BITS)));
  print_message(format_text("accumulation buffer: %d %d %d %d (bits in red, green, blue, alpha channels)\n",
                            gl_int(GL_ACCUM_RED_BITS), gl_int(GL_ACCUM_GREEN_BITS), gl_int(GL_ACCUM_BLUE_BITS),
                            gl_int(GL_ACCUM_ALPHA_BITS)));
  print_message(format_text("max texture size: %d,  ", gl_int(GL_MAX_TEXTURE_SIZE)));
  print_message(format_text("max hardware lights: %d,  ", gl_int(GL_MAX_LIGHTS)));
  print_message(format_text("number aux buffers: %d\n", gl_int(GL_AUX_BUFFERS)));
  print_message("use the command `GLinfo ext' to see supported extensions\n");
}

namespace {
void glmatrix_command(CommandArgs& a) {
  // The checks run left to right and the first failure ends the command, so the context is
  // switched only once the arguments and the window are known to be good.
  if (!no_more_arguments(a, 0, "glmatrix") || !windows_needed("glmatrix") || !make_view_current()) return;
  double m[16];
  print_message("Projection matrix:\n");
  glGetDoublev(GL_PROJECTION_MATRIX, m);
  print_matrix4(m);
  print_message("Viewing matrix:\n");
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  print_matrix4(m);
  print_message("Rotation matrix:\n");
  // The first two matrices are read back from GL, while this one is the program's own view_matrix,
  // so the printout lets the two be compared.
  print_matrix4(view_matrix.data());
}

void GLinfo_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "GLinfo [ext | WORD]")) return;
  print_gl_info(a.argc, a.words[1].c_str());
}

void NONPROP_command(CommandArgs& a) {
  if (a.argc != 3) {
    print_message("usage: NONPROP x y z\n");
    return;
  }
  if (!number_arguments(a, 0, "NONPROP x y z")) return;
  // doubles[0] to doubles[2] are the three words after the command name. nonprop_scale itself is
  // left alone here.
  for (int k = 0; k < 3; ++k) permanent_nonprop_scale[k] = a.doubles[static_cast<std::size_t>(k)];
  print_message(format_text("PERMANENT non-proportional scaling set to %f, %f, %f\n", permanent_nonprop_scale[0],
                            permanent_nonprop_scale[1], permanent_nonprop_scale[2]));
}

// Accepts the command with whatever words follow it and does nothing.
void chkmouse_command(CommandArgs&) {}
}  // namespace

void register_gl_report_commands() {
  register_command("glmatrix", glmatrix_command);
  register_command("GLinfo", GLinfo_command);
  register_command("NONPROP", NONPROP_command);
  register_command("chkmouse", chkmouse_command);
  // A reset gives the view the permanent non-proportional scale.
  add_reset_step(ResetPlace::kViewScale, [] {
    for (int k = 0; k < 3; ++k) nonprop_scale[k] = permanent_nonprop_scale[k];
  });
}
