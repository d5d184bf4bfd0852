/*
 * Loads a named pair of GLSL sources, links them, sends the uniforms that belong to the name, and
 * lets the glsl command switch, tune or drop the result. A load runs from load_shader_program
 * through drop_program, read_shader_source and build_shader_program to set_program_uniforms, and
 * the new program must be in use before the last step. The program, its stages and the noise
 * texture are held in file-level variables that drop_program clears together. The macro on this
 * line has to come before the GL headers, which declare the shader functions only when it is
 * defined.
 */
#define GL_GLEXT_PROTOTYPES
#include "render/glsl_programs.h"

#include <GL/freeglut.h>
#include <GL/glext.h>

#include <cctype>
#include <cstdio>
#include <vector>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/colour_modes.h"
#include "render/image_readers.h"
#include "render/noise_texture.h"
#include "render/orbs.h"
#include "render/window_table.h"

unsigned int shader_program = 0;
unsigned int noise_texture = 0;

namespace {
// The stages of the current program, kept so that drop_program can detach them; 0 means there is
// none.
GLuint vertex_shader = 0, fragment_shader = 0;
// Fire: col1, col2; Cloud1: sky colour, cloud colour, light position. Kept between loads.
double colour_slots[3][3] = {{0.8, 0.7, 0.0}, {0.6, 0.1, 0.0}, {0, 0, 0}};
double position_offset_scale = 1.0;
int shader_use = 1;

// Row k here pairs with row k of kCool, and one set number picks both for Gooch.
constexpr float kWarm[4][3] = {{0.6f, 0.6f, 0.0f}, {1.0f, 0.7f, 0.1f}, {0.5f, 0.7f, 0.2f}, {1.0f, 0.0f, 0.0f}};
constexpr float kCool[4][3] = {{0.0f, 0.0f, 0.6f}, {0.3f, 0.1f, 0.5f}, {0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 1.0f}};

// GL's log of a shader or a program.
std::string info_log(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // The length GL reports includes the closing zero. With no log it is 0, and the buffer still
  // gets one zero character, so the return below yields an empty string.
  std::vector<char> text(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  if (program)
    glGetProgramInfoLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
  else
    glGetShaderInfoLog(object, static_cast<GLsizei>(text.size()), nullptr, text.data());
  return text.data();
}

// Returns a shader that the caller must delete, or 0 after a complaint, with the failed shader
// already deleted.
GLuint compile_stage(GLenum kind, const std::string& name, const std::string& source) {
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == GL_TRUE) return shader;
  // The log belongs to the shader, so it has to be read before the deletion below.
  complain(format_text("!the %s shader of `%s' does not compile:\n%s", kind == GL_VERTEX_SHADER ? "vertex" : "fragment",
                       name.c_str(), info_log(shader, false).c_str()));
  glDeleteShader(shader);
  return 0;
}

// Returns to fixed-function drawing and frees the program, its stages and the noise texture.
// Calling it with nothing loaded is fine, since each name is tested before use. The silhouette
// flag is cleared even without graphics, as that needs no GL.
void drop_program() {
  silhouette_on = false;
  if (!graphics_on) return;
  ViewContext in_view;
  // GL only marks a program for deletion while it is in use, so it is taken out of use first.
  glUseProgram(0);
  if (shader_program) {
    // build_shader_program has already flagged both stages for deletion, so detaching them is what
    // lets GL free them.
    if (fragment_shader) glDetachShader(shader_program, fragment_shader);
    if (vertex_shader) glDetachShader(shader_program, vertex_shader);
    glDeleteProgram(shader_program);
  }
  vertex_shader = fragment_shader = 0;
  shader_program = 0;
  // Zeroing the name matters: create_noise_texture overwrites it without deleting, and relies on
  // this having run before each load.
  if (noise_texture) {
    glDeleteTextures(1, &noise_texture);
    noise_texture = 0;
  }
}

// Leaves a new texture name in noise_texture. The bind comes before the upload because GL's
// texture image calls act on the bound texture.
void create_noise_texture() {
  ViewContext in_view;
  glGenTextures(1, &noise_texture);
  glBindTexture(GL_TEXTURE_3D, noise_texture);
  upload_noise_texture();
}

// The words after the shader name are scanned for a case-insensitive prefix of option; the
// word after it is a colour specification.
void take_named_colour_option(double out[3], const char* option, const CommandArgs& a, double r, double g, double b) {
  double c[3] = {r, g, b};
  for (int k = 3; k <= a.argc; ++k) {
    if (!match_option_nocase(a.words[static_cast<std::size_t>(k)], option)) continue;
    if (k < a.argc) {
      // Parsed into a temporary so that a failed parse cannot leave half a colour in c.
      double f[3];
      if (parse_colour_fractions(a.words[static_cast<std::size_t>(k + 1)], &f[0], &f[1], &f[2]))
        for (int i = 0; i < 3; ++i) c[i] = f[i];
    }
    break;
  }
  if (par::verbose >= 3) print_message(format_text("setting %s to %f %f %f\n", option, c[0], c[1], c[2]));
  for (int i = 0; i < 3; ++i) out[i] = c[i];
}

// Uniform senders: quiet ones leave a missing uniform to GL, reported ones complain.
struct Uniforms {
  GLuint program;
  bool reported = false;
  GLint at(const char* name) const {
    return reported ? checked_uniform_location(program, name) : glGetUniformLocation(program, name);
  }
  void f1(const char* n, double v) const { glUniform1f(at(n), static_cast<GLfloat>(v)); }
  void i1(const char* n, int v) const { glUniform1i(at(n), v); }
  void f2(const char* n, double x, double y) const {
    glUniform2f(at(n), static_cast<GLfloat>(x), static_cast<GLfloat>(y));
  }
  void f3(const char* n, double x, double y, double z) const {
    glUniform3f(at(n), static_cast<GLfloat>(x), static_cast<GLfloat>(y), static_cast<GLfloat>(z));
  }
  void f3(const char* n, const double* v) const { f3(n, v[0], v[1], v[2]); }
  void fv3(const char* n, const float* v) const { glUniform3fv(at(n), 1, v); }
};

// Expects the name with its first letter already upper case, since the comparisons are exact. A
// name outside this chain still loads but gets no uniforms.
void set_program_uniforms(const std::string& name, const CommandArgs& a) {
  Uniforms u{shader_program};
  // The words after the name: a.words[3] on.
  const bool one_more = a.argc >= 3;
  if (name == "Gooch") {
    // The number arrays run one behind the words, so ints[2] belongs to words[3]. `glsl shader
    // gooch 2` gives set 2: warm (0.5, 0.7, 0.2) with cool (0, 0, 0.5).
    int set = one_more ? a.ints[2] : 0;
    // set indexes tables of four rows, so a number outside 0 to 3 falls back to the first pair.
    if (set < 0 || set > 3) set = 0;
    u.fv3("WarmColor", kWarm[set]);
    u.fv3("CoolColor", kCool[set]);
    u.f3("SurfaceColor", 0.75, 0.75, 0.75);
    u.f3("LightPosition", 0, 10, 0);
    u.f1("DiffuseWarm", 0.4);
    u.f1("DiffuseCool", 0.4);
    // Stays on until drop_program clears it at the next load or reset.
    silhouette_on = true;
  } else if (name == "Orb") {
    allocate_orbs();
    u.reported = true;
    u.f3("OrbColour", 1.0, 0.3, 0.0);
  } else if (name == "Fire") {
    create_noise_texture();
    take_named_colour_option(colour_slots[0], "col1", a, 0.8, 0.7, 0.0);
    take_named_colour_option(colour_slots[1], "col2", a, 0.6, 0.1, 0.0);
    u.reported = true;
    u.f3("LightPosition", 0, 0, 4);
    u.f1("NoiseScale", 1.2);
    u.f1("Scale", 0.4);
    u.f3("Color1", colour_slots[0]);
    u.f3("Color2", colour_slots[1]);
    u.f3("Offset", 0, 0, 0);
    u.f1("Noise", 0.0);
  } else if (name == "Inferno") {
    create_noise_texture();
    // Each number has its own default: `glsl shader inferno 0.5` has argc 3, so scale is 0.5 and
    // extent stays 0.7.
    const double scale = a.argc >= 3 ? a.doubles[2] : 0.6;
    const double extent = a.argc >= 4 ? a.doubles[3] : 0.7;
    u.f1("Scale", scale);
    u.f1("Extent", extent);
    u.f3("FireColor1", 0.8, 0.7, 0.0);
    u.f3("FireColor2", 0.6, 0.1, 0.0);
    // A sampler uniform takes the number of a texture unit, not a texture name, so 0 means unit 0.
    u.i1("sampler3d", 0);
    const GLfloat offset[1] = {0.0f};
    glUniform1fv(u.at("Offset"), 1, offset);
  } else if (name == "Polkadot") {
    u.f3("LightPosition", 2, 1, 4);
    u.f1("SpecularContribution", 0.36);
    u.f3("Spacing", 0.6, 0.6, 0.5);
    u.f1("DotSize", 0.26);
    u.f3("ModelColor", 0.75, 0.2, 0.1);
    u.f3("PolkaDotColor", 1, 1, 1);
  } else if (name == "Eroded") {
    create_noise_texture();
    u.f3("LightPosition", 0, 0, 4);
    u.f1("Scale", 0.6);
    const float zero[3] = {0, 0, 0};
    u.fv3("Offset", zero);
    u.i1("sampler3d", 0);
  } else if (name == "Cloud1") {
    create_noise_texture();
    double sky[3], cloud[3];
    take_named_colour_option(sky, "skycolour", a, 0, 0, 0.8);
    take_named_colour_option(cloud, "cloudcolour", a, 0.8, 0.8, 0.8);
    take_named_colour_option(colour_slots[2], "lightpos", a, 0, 0, 4);
    for (int k = 0; k < 3; ++k) {
      colour_slots[0][k] = sky[k];
      colour_slots[1][k] = cloud[k];
    }
    u.f3("LightPos", colour_slots[2]);
    u.f1("Scale", 0.6);
    u.f3("SkyColor", sky);
    u.f3("CloudColor", cloud);
    u.i1("Noise", 0);
  } else if (name == "Brick") {
    u.reported = true;
    u.f3("BrickColor", 1.0, 0.3, 0.3);
    u.f3("MortarColor", 0.85, 1.0, 0.84);
    u.f2("BrickSize", 0.6, 0.3);
    u.f2("BrickPct", 0.9, 0.85);
    u.f3("LightPosition", 5, 5, 10);
  } else if (name == "Wood1") {
    u.f1("GrainSizeRecip", 1.0);
    u.f1("Scale", 1.0);
    u.f3("LightPosition", 0, 0, 4);
    u.f3("DarkColor", 0.6, 0.3, 0.1);
    u.f3("spread", 0.15, 0.075, 0.0);
  } else if (name == "Wood2") {
    create_noise_texture();
    u.f3("LightPos", 0, 0, 4);
    u.f1("Scale", 2.0);
    u.f3("LightWoodColor", 0.6, 0.3, 0.1);
    u.f3("DarkWoodColor", 0.4, 0.2, 0.07);
    u.f1("RingFreq", 4.0);
    u.f3("NoiseScale", 0.5, 0.1, 0.1);
    u.f1("Noisiness", 3.0);
    u.i1("Noise", 0);
    u.f1("GrainThreshold", 0.5);
    u.f1("LightGrains", 1.0);
    u.f1("GrainScale", 27.0);
  } else if (name == "Toon") {
    u.f1("Edge", 0.5);
    u.f1("Phong", 0.98);
    u.f3("DiffuseColor", 0.0, 0.25, 1.0);
    u.f3("PhongColor", 0.75, 0.75, 1.0);
  } else if (name == "Lattice") {
    u.f3("LightPosition", 4, 4, 4);
    u.f3("LightColor", 0.9, 0.8, 0.7);
    u.f3("EyePosition", 0, 0, 4);
    u.f3("Specular", 0.2, 0.2, 0.2);
    u.f3("Ambient", 0.2, 0.2, 0.2);
    u.f1("Kd", 0.8);
    u.f3("SurfaceColor", 0.9, 0.7, 0.25);
    u.f2("Scale", 10, 10);
    u.f2("Threshold", 0.13, 0.13);
    // Runs after the fixed uniforms, when shader_program already holds the new program.
    run_own_script("init-lattice-shader.sks");
  }
}

constexpr const char* kGlslForms =
    "glsl shader NAME [...] | colour COLOUR | moff X | off | use knots|scenery|all | brcl R G B";

// The option and its words, read before the shaders change.
bool glsl_words_valid(const CommandArgs& a) {
  // which is the position of the first matching option in the list: shader 0, colour 1, moff 2,
  // off 3, use 4, brcl 5. glsl_command tests the options in this same order, and the two must stay
  // in step so that the option checked is also the one carried out.
  int which = -1, use = 0, place = 0;
  for (const char* option : {"shader", "colour", "moff", "off", "use", "brcl"}) {
    if (which < 0 && match_option(a.words[1], option)) which = place;
    ++place;
  }
  if (which < 0) {
    complain_with_string("!unknown option `%s'", a.words[1].c_str());
    return false;
  }
  double v = 0;
  // In these checks argument k is words[k + 1], and the limit given to no_more_arguments counts
  // the option word as well. So brcl with its three numbers allows 4.
  switch (which) {
    case 0:
      if (!argument_given(a, 1, "a shader name")) return false;
      if (a.words[2] != "none" && !is_plain_shader_name(a.words[2])) {
        complain_with_string("!a shader name is a plain word (letters, digits, _ and -), not `%s'", a.words[2].c_str());
        return false;
      }
      return true;
    case 1: return argument_given(a, 1, "a colour") && no_more_arguments(a, 2, kGlslForms);
    case 2: return real_argument(a, 1, "a number", &v) && no_more_arguments(a, 2, kGlslForms);
    case 4: return option_argument(a, 1, {"knots", "scenery", "all"}, &use) && no_more_arguments(a, 2, kGlslForms);
    case 5: return number_arguments(a, 1, kGlslForms) && argument_given(a, 3, "a number") &&
                   no_more_arguments(a, 4, kGlslForms);
    default: return no_more_arguments(a, 1, kGlslForms);
  }
}

// The words are checked before anything changes, so a mistyped command leaves the current program
// in place.
void glsl_command(CommandArgs& a) {
  if (!glsl_words_valid(a) || !windows_needed("glsl")) return;
  ViewContext in_view;
  const std::string& w1 = a.words[1];
  if (match_option(w1, "shader")) {
    load_shader_program(a);
  } else if (match_option(w1, "colour")) {
    if (a.argc >= 3) {
      double c[3];
      parse_colour_fractions(a.words[2], &c[0], &c[1], &c[2]);
    }
  } else if (match_option(w1, "moff")) {
    position_offset_scale = a.doubles[1];
  } else if (match_option(w1, "off")) {
    reset_shaders();
  } else if (match_option(w1, "use")) {
    const std::string& w2 = a.words[2];
    if (match_option(w2, "knots")) {
      shader_use = 1;
    } else if (match_option(w2, "scenery")) {
      shader_use = 2;
    } else if (match_option(w2, "all")) {
      shader_use = 3;
    } else {
      complain_with_string("!unknown option `%s'", w2.c_str());
      return;
    }
  } else if (match_option(w1, "brcl")) {
    if (shader_program) {
      // glUniform3f writes to the program in use, which need not be this one when the command
      // runs.
      glUseProgram(shader_program);
      glUniform3f(checked_uniform_location(shader_program, "BrickColor"), static_cast<GLfloat>(a.doubles[1]),
                  static_cast<GLfloat>(a.doubles[2]), static_cast<GLfloat>(a.doubles[3]));
    } else {
      complain_with_string("no such uniform named `%s'", "BrickColor");
    }
  } else {
    complain_with_string("!unknown option `%s'", w1.c_str());
    return;
  }
  // Also reached when a load fails, because the previous program is gone by then and the view has
  // to be redrawn without it.
  par::dirty = 1;
  redisplay_view();
}
}  // namespace

// Neither a dot nor a slash passes, so a name put into shaders/NAME.EXT remains a single path
// component. The characters are taken as unsigned because isalnum is undefined for negative
// values.
bool is_plain_shader_name(const std::string& name) {
  if (name.empty()) return false;
  for (unsigned char c : name)
    if (!std::isalnum(c) && c != '_' && c != '-') return false;
  return true;
}

std::string read_shader_source(const std::string& name, const char* extension) {
  std::FILE* f = nullptr;
  if (!open_on_path(format_text("shaders/%s.%s", name.c_str(), extension), "r", &f)) return {};
  ImageFile file(f);
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  // The size is tested after each block of up to 4096 bytes, so the text passes the limit of
  // 1048576 by one block at most before the read is given up. The empty result then looks the same
  // to the caller as a missing file.
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    text.append(buffer, n);
    // A shader source is small; a huge file is no shader.
    if (text.size() > (1u << 20)) return {};
  }
  return text;
}

// The caller owns the program returned; shader_program is not touched here, nor is the new program
// put in use.
unsigned int build_shader_program(const std::string& name, const std::string& vertex_source,
                                  const std::string& fragment_source) {
  if (!graphics_on) return 0;
  ViewContext in_view;
  const GLuint vs = compile_stage(GL_VERTEX_SHADER, name, vertex_source);
  if (!vs) return 0;
  const GLuint fs = compile_stage(GL_FRAGMENT_SHADER, name, fragment_source);
  if (!fs) {
    // No program holds the vertex stage yet, so it must be deleted by hand.
    glDeleteShader(vs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, fs);
  glAttachShader(program, vs);
  // Flagged for deletion: they go with the program.
  glDeleteShader(fs);
  glDeleteShader(vs);
  glLinkProgram(program);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok != GL_TRUE) {
    // The log has to be read while the program still exists. Deleting the program then detaches
    // both stages, which frees them as they are already flagged.
    complain(format_text("!the shaders of `%s' do not link:\n%s", name.c_str(), info_log(program, true).c_str()));
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The old program goes first, so a bad name, a missing file or a failed build ends in
// fixed-function drawing, not in the previous shader. The name none stops right after that.
void load_shader_program(const CommandArgs& a) {
  drop_program();
  std::string name = a.words[2];
  if (name == "none") return;
  // Repeated here because this function can be called without glsl_words_valid. It also rejects an
  // empty name, which the access to name[0] below depends on.
  if (!is_plain_shader_name(name)) {
    complain_with_string("!a shader name is a plain word (letters, digits, _ and -), not `%s'", name.c_str());
    return;
  }
  // Only the first letter changes: fire becomes Fire, which then selects both the files Fire.vert
  // and Fire.frag and the branch in set_program_uniforms.
  name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  const std::string vertex = read_shader_source(name, "vert");
  const std::string fragment = read_shader_source(name, "frag");
  if (vertex.empty() || fragment.empty()) {
    complain("!one or more shaders not found");
    return;
  }
  const GLuint program = build_shader_program(name, vertex, fragment);
  if (!program) return;
  shader_program = program;
  // build_shader_program returns only the program, so the stage names are fetched back from GL.
  // drop_program detaches whatever is stored in either variable and skips a 0.
  GLuint attached[2] = {0, 0};
  GLsizei count = 0;
  glGetAttachedShaders(program, 2, &count, attached);
  // Attached fragment first, then vertex.
  fragment_shader = count > 0 ? attached[0] : 0;
  vertex_shader = count > 1 ? attached[1] : 0;
  // Must come before the uniforms, which go to the program in use.
  glUseProgram(program);
  set_program_uniforms(name, a);
}

void reset_shaders() { drop_program(); }

// With no program loaded shader_program is 0, so 1 and 2 then mean fixed function as well. Other
// values leave the current state as it is.
void use_shader_program(int which) {
  if (!graphics_on) return;
  if (which == 0)
    glUseProgram(0);
  else if (which == 1 || which == 2)
    glUseProgram(shader_program);
}

// Returns -1 after the complaint, which callers may pass straight on to glUniform. Program 0 is
// never asked, since it names no program.
int checked_uniform_location(unsigned int program, const char* name) {
  const GLint at = program ? glGetUniformLocation(program, name) : -1;
  if (at == -1) complain_with_string("no such uniform named `%s'", name);
  return at;
}

void register_glsl_orb_commands() {
  register_command("glsl", glsl_command);
  register_orb_commands();
  // A reset drops the program together with its noise texture and the silhouette.
  add_reset_step(ResetPlace::kView, [] {
    if (graphics_on) reset_shaders();
  });
}
