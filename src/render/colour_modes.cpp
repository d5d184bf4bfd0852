/*
 * Computes colours from hue, saturation and value, and sets the view's blending, depth, culling
 * and shading state. colour_function points at the colouring in use: the ordinary HSV conversion
 * or three sine waves tuned by `cmode`. The command handlers check their words and numbers before
 * they call the GL setters, which do nothing without graphics and make the view current before
 * touching GL. Blending, shading and silhouette settings are mirrored in globals, so a direct GL
 * change elsewhere would leave those out of step.
 */
#include "render/colour_modes.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "render/camera.h"
#include "render/materials.h"
#include "render/view_display.h"
#include "render/window_table.h"

// The `cmode` report compares this pointer with hsv_colour to tell which colouring is in use, so
// the plain colouring must be selected by that very function.
ColourFunction colour_function = hsv_colour;
// Phases are in degrees; the entries stand for red, green and blue, as in the two triples below.
double cmode_phase[3] = {0, 60, 120};
double cmode_frequency[3] = {1, 1, 1};
double cmode_amplitude[3] = {1, 1, 1};
bool blend_on = false;
unsigned int blend_factors[2] = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
bool flat_shading = false;
bool silhouette_on = false;
double line_width_factor = 1.0;

namespace {
// Red goes to the lowest byte, blue to the third, and the top byte is full. Components must lie in
// 0 to 1 and are truncated, not rounded: (1, 0.5, 0) gives the bytes 255, 127 and 0, packed as
// 0xFF007FFF.
PackedColour pack(double r, double g, double b) {
  auto byte = [](double x) { return static_cast<PackedColour>(static_cast<int>(255 * x)); };
  return 0xFF000000u + byte(b) * 65536u + byte(g) * 256u + byte(r);
}

struct BlendFactor {
  const char* name;
  unsigned int factor;
  // The sides of the blend on which the factor may stand; set_blend_function refuses a pair that
  // breaks this, such as sc as a source.
  bool source, destination;
};
const BlendFactor blend_table[] = {
    {"zero", GL_ZERO, true, true},
    {"one", GL_ONE, true, true},
    {"dc", GL_DST_COLOR, true, false},
    {"mdc", GL_ONE_MINUS_DST_COLOR, true, false},
    {"sa", GL_SRC_ALPHA, true, true},
    {"msa", GL_ONE_MINUS_SRC_ALPHA, true, true},
    {"da", GL_DST_ALPHA, true, true},
    {"mda", GL_ONE_MINUS_DST_ALPHA, true, true},
    {"min-sa-mda", GL_SRC_ALPHA_SATURATE, true, false},
    {"min_sa_mda", GL_SRC_ALPHA_SATURATE, true, false},
    {"sc", GL_SRC_COLOR, false, true},
    {"msc", GL_ONE_MINUS_SRC_COLOR, false, true},
};

const BlendFactor* find_blend_factor(const std::string& name) {
  for (const auto& f : blend_table)
    if (name == f.name) return &f;
  return nullptr;
}

constexpr const char* kCmodeForms = "cmode -1 | 0 | 1 R [G [B]] | 2 R [G [B]] | 3 R [G [B]] | 102, or a word";

void cmode_command(CommandArgs& a) {
  // Any word asks for the report; a number must be one of the modes, with its numbers.
  if (a.argc >= 1 && a.kinds[0] != kWordText) {
    int n = 0;
    if (!integer_argument(a, 0, INT_MIN, INT_MAX, "a colour mode", &n)) return;
    if (n != -1 && n != 0 && n != 1 && n != 2 && n != 3 && n != 102) {
      complain("!Unknown option.");
      return;
    }
    // Modes 1 to 3 take up to three numbers after the mode, hence four arguments; the others take
    // the mode alone.
    const bool takes_values = n >= 1 && n <= 3;
    if (!no_more_arguments(a, takes_values ? 4 : 1, kCmodeForms)) return;
    for (int k = 1; k < a.argc; ++k) {
      double v = 0;
      if (!real_argument(a, k, "a number", &v)) return;
    }
  }
  run_cmode_command(a.kinds[0], a.ints[0], a.argc, a.doubles[1], a.doubles[2], a.doubles[3]);
}

void blend_command(CommandArgs& a) {
  if (a.argc >= 1 && match_option(a.words[1], "off")) {
    if (!no_more_arguments(a, 1, "blend off")) return;
  } else if (a.argc == 2) {
    // Names are checked before windows_needed, so a misspelt factor is reported as such even
    // without a window. Argument k is word k + 1, word 0 being the command itself.
    for (int k = 0; k < 2; ++k)
      if (!find_blend_factor(a.words[static_cast<std::size_t>(k) + 1])) {
        complain("!unknown blending functions");
        return;
      }
  } else {
    complain("!needs two parameters");
    return;
  }
  if (!windows_needed(a.words[0].c_str())) return;
  set_blend_function(a.words[1], a.words[2], a.argc);
}

const std::pair<const char*, GLenum> depth_functions[] = {{"less", GL_LESS},         {"lequal", GL_LEQUAL},
                                                          {"equal", GL_EQUAL},       {"greater", GL_GREATER},
                                                          {"notequal", GL_NOTEQUAL}, {"gequal", GL_GEQUAL},
                                                          {"never", GL_NEVER},       {"always", GL_ALWAYS}};

void zfunction_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "zfunction [less|lequal|equal|greater|notequal|gequal|never|always]")) return;
  if (a.argc == 1) {
    bool known = false;
    for (const auto& [name, func] : depth_functions) known = known || match_option(a.words[1], name);
    if (!known) {
      complain("!Unknown option.");
      return;
    }
  }
  if (!windows_needed(a.words[0].c_str())) return;
  set_depth_function(a.words[1], a.argc);
}

void zbuffer_command(CommandArgs& a) {
  bool on = false;
  if (!switch_argument(a, 0, "on|off", &on) || !no_more_arguments(a, 1, "zbuffer on|off")) return;
  if (!windows_needed(a.words[0].c_str())) return;
  set_depth_test(on ? 1 : 0);
}

void backface_command(CommandArgs& a) {
  bool on = false;
  if (!switch_argument(a, 0, "on|off", &on) || !no_more_arguments(a, 1, "backface on|off")) return;
  if (!windows_needed("backface")) return;
  set_backface_culling(on ? 1 : 0);
}
}  // namespace

// Adapts the HSV conversion to the argument order of ColourFunction, with the outputs last.
PackedColour hsv_colour(double hue, double saturation, double value, double* r, double* g, double* b) {
  return convert_hsv_to_rgb(r, g, b, hue, saturation, value);
}

// Makes each channel a sine of the hue, centred on half the value and swinging by half the
// saturation, then scaled and clamped. With the initial settings, hue 30 and saturation and value
// 1, the angles are 30, 90 and 150 degrees and the channels 0.75, 1 and 0.75.
PackedColour cmode_colour(double hue, double saturation, double value, double* r, double* g, double* b) {
  // Twenty full turns are added to a negative hue, which leaves the sine unchanged for
  // whole-number frequencies: -30 becomes 7170.
  double h = hue < 0 ? hue + 7200 : hue;
  double c[3];
  for (int k = 0; k < 3; ++k) {
    double angle = cmode_frequency[k] * (h + cmode_phase[k]) * 0.017453292519943295;
    c[k] = std::clamp((saturation / 2 * std::sin(angle) + value / 2) * cmode_amplitude[k], 0.0, 1.0);
  }
  // Anaglyph uses the colour channels to separate the two eyes, so all three get the mean: 0.75, 1
  // and 0.75 become about 0.833 each.
  if (anaglyph_on) c[0] = c[1] = c[2] = (c[0] + c[1] + c[2]) / 3;
  // Null pointers are allowed for callers that want just the packed colour.
  if (r) *r = c[0];
  if (g) *g = c[1];
  if (b) *b = c[2];
  return pack(c[0], c[1], c[2]);
}

void run_cmode_command(int kind, int n, int argc, double a, double b, double c) {
  if (argc >= 1 && kind == kWordText) {
    // The report is worded as cmode commands, so entering its lines again restores the settings,
    // up to the printed precision.
    if (colour_function == hsv_colour)
      print_message("cmode 0\n");
    else
      print_message(format_text("cmode 1 %f %f %f\ncmode 2 %f %f %f\ncmode 3 %f %f %f\n", cmode_phase[0],
                                cmode_phase[1], cmode_phase[2], cmode_frequency[0], cmode_frequency[1],
                                cmode_frequency[2], cmode_amplitude[0], cmode_amplitude[1], cmode_amplitude[2]));
    return;
  }
  static const char* const labels[3] = {"phases", "frequencies", "amplitudes"};
  double* triples[3] = {cmode_phase, cmode_frequency, cmode_amplitude};
  switch (n) {
    case -1:
      colour_function = cmode_colour;
      for (double& p : cmode_phase) p = rand_real(0, 360);
      for (double& p : cmode_amplitude) p = rand_real(0, 1);
      for (double& p : cmode_frequency) p = rand_integer(2, 6);
      break;
    case 0: colour_function = hsv_colour; break;
    case 1:
    case 2:
    case 3: {
      colour_function = cmode_colour;
      // Numbers given replace entries from red onwards: `cmode 2 3` has argc 2, sets the red
      // frequency to 3 and leaves green and blue alone. Without numbers the sine colouring is
      // still switched on.
      double* t = triples[n - 1];
      double given[3] = {a, b, c};
      if (argc >= 2 && argc <= 4)
        for (int k = 0; k < argc - 1; ++k) t[k] = given[k];
      if (par::verbose)
        print_message(format_text("%s = (%.3f, %.3f, %.3f).\n", labels[n - 1], t[0], t[1], t[2]));
      break;
    }
    case 102:
      // Each triple is shuffled by itself, so a phase can end up beside another channel's
      // amplitude. The colour function in use is left as it is.
      shuffle_three_values(cmode_phase[0], cmode_phase[1], cmode_phase[2]);
      shuffle_three_values(cmode_amplitude[0], cmode_amplitude[1], cmode_amplitude[2]);
      shuffle_three_values(cmode_frequency[0], cmode_frequency[1], cmode_frequency[2]);
      break;
    default: complain("!Unknown option."); break;
  }
  par::dirty = 1;
}

// Does 22 random swaps, so the three values are reordered but none is lost or repeated; equal
// indexes change nothing. The indexes must stay below 3, so this relies on rand_integer leaving
// out its upper bound.
void shuffle_three_values(double& a, double& b, double& c) {
  double v[3] = {a, b, c};
  for (int k = 0; k < 22; ++k) {
    int i = rand_integer(0, 3);
    int j = rand_integer(0, 3);
    std::swap(v[i], v[j]);
  }
  a = v[0];
  b = v[1];
  c = v[2];
}

void set_blend_function(const std::string& source, const std::string& destination, int argc) {
  if (!graphics_on || !make_view_current()) return;
  if (match_option(source, "off")) {
    if (blend_on) par::dirty = 1;
    blend_on = false;
    glDisable(GL_BLEND);
    blend_factors[0] = GL_SRC_ALPHA;
    blend_factors[1] = GL_ONE_MINUS_SRC_ALPHA;
    glBlendFunc(blend_factors[0], blend_factors[1]);
    return;
  }
  if (argc != 2) {
    complain("!needs two parameters");
    return;
  }
  const BlendFactor* s = find_blend_factor(source);
  const BlendFactor* d = find_blend_factor(destination);
  if (!s || !d) {
    complain("!unknown blending functions");
    return;
  }
  if (!d->destination || !s->source) {
    complain("!illegal blending function");
    glDisable(GL_BLEND);
    return;
  }
  if (s->factor == blend_factors[0] && d->factor == blend_factors[1]) return;
  blend_factors[0] = s->factor;
  blend_factors[1] = d->factor;
  if (par::verbose >= 2)
    print_message(format_text("blending functions set to %d, %d\n", static_cast<int>(s->factor),
                              static_cast<int>(d->factor)));
  glBlendFunc(s->factor, d->factor);
  glEnable(GL_BLEND);
  blend_on = true;
  par::dirty = 1;
}

void set_depth_function(const std::string& word, int argc) {
  // The comparison belongs to the view's context, whichever window the command came from.
  if (!graphics_on || !make_view_current()) return;
  if (argc < 1) {
    glDepthFunc(GL_LESS);
    return;
  }
  for (const auto& [name, func] : depth_functions)
    if (match_option(word, name)) {
      glDepthFunc(func);
      par::dirty = 1;
      return;
    }
  complain("!Unknown option.");
}

// glutPostRedisplay marks the current window, so the view has to be made current before it is
// called.
void set_depth_test(int on) {
  if (!graphics_on || !make_view_current()) return;
  glutPostRedisplay();
  if (on)
    glEnable(GL_DEPTH_TEST);
  else
    glDisable(GL_DEPTH_TEST);
  par::dirty = 1;
}

void set_backface_culling(int on) {
  if (!graphics_on || !make_view_current()) return;
  glutPostRedisplay();
  if (on)
    glEnable(GL_CULL_FACE);
  else
    glDisable(GL_CULL_FACE);
}

// A missing word selects smooth shading, while an unknown word changes nothing. par::dirty is set
// only when the model really changes, not when a choice is repeated.
void set_shade_model(const std::string& word, int count) {
  if (!graphics_on || !make_view_current()) return;
  bool was = flat_shading;
  if (count < 1 || match_option(word, "gouraud") || match_option(word, "smooth")) {
    if (flat_shading) glShadeModel(GL_SMOOTH);
    flat_shading = false;
  } else if (match_option(word, "flat")) {
    glShadeModel(GL_FLAT);
    flat_shading = true;
  }
  if (was != flat_shading) par::dirty = 1;
}

void set_silhouette(int on) {
  if (!graphics_on || !make_view_current()) return;
  glutPostRedisplay();
  silhouette_on = on != 0;
}

void draw_silhouette_pass() {
  if (!graphics_on) return;
  // These groups cover the colour, line, polygon and blending state changed below, so the pop
  // brings back what the setters chose. A further kind of state changed in this pass would need
  // its own bit here.
  glPushAttrib(GL_CURRENT_BIT | GL_LINE_BIT | GL_POLYGON_BIT | GL_COLOR_BUFFER_BIT);
  glLineWidth(static_cast<float>(4 * line_width_factor));
  glColor3f(0, 0, 0);
  // With front faces culled, the back faces are drawn as lines. Under the usual depth test the
  // front surface hides them except round the outline, where about half the line width sticks out:
  // 2 pixels at factor 1.
  glCullFace(GL_FRONT);
  glEnable(GL_CULL_FACE);
  glEnable(GL_LINE_SMOOTH);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  scene_draw_function();
  glPopAttrib();
}

void register_material_commands() {
  register_command("cmode", cmode_command);
  register_command("lmcolour,lmcolor", lmcolour_command);
  register_command("alpha", alpha_command);
  register_command("blendfunction,blend", blend_command);
  register_command("backface", backface_command);
  register_command("matrgb", matrgb_command);
  register_command("mathsv", mathsv_command);
  register_command("material", material_command);
  // `mode' (the knot drawing mode) registers with the drawing-mode feature.
  register_command("smat", smat_command);
  register_command("zfunction,zfunc", zfunction_command);
  register_command("zbuffer,zbuff", zbuffer_command);
}
