/*
 * Keeps a table of light settings and copies it to the fixed-function GL lights, and carries out
 * the `light` and `glop` commands. The command functions check the words first and then hand over
 * to run_light_command and set_gl_option, which make the view current before touching GL. Setting
 * changes go into the table first; switch_light then loads the record into GL, so a light that is
 * off simply keeps its new values until it is switched on. init_lights must have filled the table
 * before `light` has an effect.
 */
#include "render/lights.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cstdio>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/colour_modes.h"
#include "render/filled_faces.h"
#include "render/window_table.h"

// Empty until init_lights runs with graphics; from then on its size equals light_count.
std::vector<Light> lights;
int light_count = 0;
// The light that colour and position options change. `light define` moves it after a range check,
// which keeps it a valid index.
int current_light = 0;
int twosided_workaround = 0;

namespace {
// Keeps `light reset`, which calls init_lights again, from reading the file a second time.
bool preferences_read = false;
const char* const kPreferenceFolder = "Skeinora.app/Contents/Resources";
const char* const kPreferenceFile = "macOS_OpenGL_Rendering_Problem_Twosided_Lighting_Workaround";

// The initialiser follows the field order of Light. As a GL position, {0, 0, 1, 0} has w = 0 and
// so gives a directional light from +z.
Light default_light() { return Light{{0, 0, 0, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 0}, 0}; }

void set4(float dst[4], const double v[4]) {
  for (int k = 0; k < 4; ++k) dst[k] = static_cast<float>(v[k]);
}

// GL transforms the position by the modelview matrix in force at this call, so the same record
// loaded under another matrix lights the scene differently. The index is not checked here.
void load_light(int index) {
  const Light& l = lights[static_cast<std::size_t>(index)];
  GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
  glLightfv(id, GL_DIFFUSE, l.diffuse);
  glLightfv(id, GL_POSITION, l.position);
  glLightfv(id, GL_AMBIENT, l.ambient);
  glLightfv(id, GL_SPECULAR, l.specular);
}

void reload_if_on(int index) {
  if (lights[static_cast<std::size_t>(index)].on) switch_light(index, 1);
}

// on, off: no number the current light, a prefix of "all" every light, else light N.
void switch_lights_by_word(const std::string& word, int n, int argc, int on) {
  // argc includes the option word itself, so below 2 means that no light was named.
  if (argc < 2) {
    switch_light(current_light, on);
  } else if (match_option(word, "all")) {
    for (int k = 0; k < light_count; ++k) switch_light(k, on);
  } else {
    switch_light(n, on);
  }
}

void read_lighting_preferences() {
  std::string path = format_text("%s/%s", kPreferenceFolder, kPreferenceFile);
  if (par::Debug) std::printf("Looking for lighting preferences in file `%s'.\n", path.c_str());
  if (FILE* f = open_regular_file(path)) {
    int v = 0;
    // A file that does not start with a number leaves the default of 0.
    if (std::fscanf(f, "%d", &v) == 1) twosided_workaround = v;
    std::fclose(f);
    if (par::Debug) std::printf("Reading lighting preferences.\n");
  } else if (par::Debug) {
    std::printf("File not found, using default.\n");
  }
}

constexpr const char* kLightForms =
    "light [ambient|colour|diffuse|specular R G B [A] | hcolour H S V | position X Y Z [W] | model "
    "local|infinite|twosided|onesided | define N | on|off [N|all] | bind N M | unsat | brighten X | info | reset]";

// Every word of the line, read before any light changes.
bool light_words_valid(const CommandArgs& a) {
  if (a.argc == 0) return true;
  int which = 0, whole = 0;
  if (!option_argument(a, 0,
                       {"ambient", "info", "colour", "color", "diffuse", "specular", "hcolour", "hcolor", "position",
                        "attenuation", "spotlight", "spotdirection", "model", "define", "on", "bind", "off", "unbind",
                        "unsat", "brighten", "reset"},
                       &which))
    return false;
  double v = 0;
  // Checks that the words after the option are numbers, that at least `least` of them are there
  // and that nothing follows number `most`. With (3, 4), three colour values pass with or without
  // a fourth.
  auto numbers = [&](int least, int most) {
    for (int k = 1; k < a.argc && k <= most; ++k)
      if (!real_argument(a, k, "a number", &v)) return false;
    return (least < 1 || argument_given(a, least, "a number")) && no_more_arguments(a, most + 1, kLightForms);
  };
  switch (which) {
    case 0: case 2: case 3: case 4: case 5: return numbers(3, 4);
    case 6: case 7: return numbers(3, 3);
    case 8: return numbers(3, 4);
    case 12: {
      int model = 0;
      return option_argument(a, 1, {"local", "infinite", "twosided", "onesided"}, &model) &&
             no_more_arguments(a, 2, kLightForms);
    }
    // A light's number is a whole number; which lights there are the GL lights say.
    case 13:
      // The full int range checks only that the word is a whole number; run_light_command compares
      // it with the number of lights.
      return integer_argument(a, 1, INT_MIN, INT_MAX, "a light", &whole) && no_more_arguments(a, 2, kLightForms);
    case 14: case 16: case 17:
      if (a.argc >= 2 && !match_option(a.words[2], "all") &&
          !integer_argument(a, 1, INT_MIN, INT_MAX, "a light", &whole))
        return false;
      return no_more_arguments(a, 2, kLightForms);
    case 15:
      if (a.argc == 3 && !integer_argument(a, 2, INT_MIN, INT_MAX, "a light", &whole)) return false;
      return no_more_arguments(a, 3, kLightForms);
    case 19: return numbers(1, 1);
    default: return no_more_arguments(a, 1, kLightForms);
  }
}

void light_command(CommandArgs& a) {
  if (!light_words_valid(a) || !windows_needed("light")) return;
  // Index 0 belongs to the option word, so its numbers start at 1. The words are offset by one
  // more: words[2] is the text of ints[1].
  double reals[4] = {a.doubles[1], a.doubles[2], a.doubles[3], a.doubles[4]};
  run_light_command(a.words[1], a.words[2], a.ints[1], a.ints[2], a.argc, reals);
}

void glop_command(CommandArgs& a) {
  static const char* const forms =
      "glop polygonmode fill|line|point | shademodel [smooth|gouraud|flat] | backface on|off | silhouette on|off | "
      "tess RULE | swapbuffers | reset";
  int which = -1, whole = 0, place = 0;
  bool on = false;
  // The first option that matches wins, and set_gl_option tests in the same order. Keep the two
  // orders alike, or a shortened word could be checked as one option and run as another.
  for (const char* option : {"polygonmode", "shademodel", "reset", "backface", "swapbuffers", "silhouette", "tess"}) {
    if (which < 0 && match_option(a.words[1], option)) which = place;
    ++place;
  }
  if (which < 0) {
    complain("!Unknown option, choose from: polygonmode  shademodel  backface\nsilhouette  tess  reset");
    return;
  }
  bool read = true;
  switch (which) {
    case 0: read = option_argument(a, 1, {"fill", "line", "point"}, &whole); break;
    case 1: read = a.argc < 2 || option_argument(a, 1, {"gouraud", "smooth", "flat"}, &whole); break;
    case 3: case 5: read = switch_argument(a, 1, which == 3 ? "backface on|off" : "silhouette on|off", &on); break;
    case 6: read = integer_argument(a, 1, INT_MIN, INT_MAX, "a winding rule", &whole); break;
    default: break;
  }
  // The word checks come first, so a malformed line is refused before windows_needed is asked.
  // Options 2 and 4, reset and swapbuffers, take no further word.
  if (!read || !no_more_arguments(a, which == 2 || which == 4 ? 1 : 2, forms) || !windows_needed("glop")) return;
  set_gl_option(a.words[1], a.words[2], a.ints[1], a.argc);
}
}  // namespace

// Serves both the first setup and `light reset`. The table is sized once, on the first call; later
// calls put the records back to their defaults, switch the GL lights off and leave light 0 on.
// current_light keeps its value.
void init_lights() {
  if (!graphics_on) return;
  make_view_current();
  bool first = lights.empty();
  if (first) {
    // GL guarantees at least 8 lights, so 8 is a valid count should the query leave n unchanged.
    GLint n = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &n);
    light_count = std::max(1, static_cast<int>(n));
    lights.resize(static_cast<std::size_t>(light_count));
  }
  for (int k = 0; k < light_count; ++k) {
    lights[static_cast<std::size_t>(k)] = default_light();
    // Disabled directly, because the fresh record already says off and switch_light(k, 0) would
    // then do nothing.
    glDisable(static_cast<GLenum>(GL_LIGHT0 + k));
  }
  glEnable(GL_LIGHTING);
  if (!preferences_read) {
    preferences_read = true;
    read_lighting_preferences();
    if (par::Debug)
      std::printf(twosided_workaround ? " *** Enabling twosided lighting to get around rendering bug!\n"
                                      : " *** Not using twosided lighting.\n");
  }
  // Also undoes an earlier `light model twosided` or `onesided`, going back to the preference.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, twosided_workaround != 0);
  switch_light(0, 1);
  par::dirty = 1;
}

// Switching on reloads the record even if the light is already on, which is how edits of a lit
// light reach GL. Switching off an unlit light does nothing and asks for no redraw.
void switch_light(int index, int on) {
  if (index < 0 || index >= light_count) {
    complain_with_two("!Odious value of %d for parameter (should be from 0 to %d)", index, light_count - 1);
    return;
  }
  Light& l = lights[static_cast<std::size_t>(index)];
  GLenum id = static_cast<GLenum>(GL_LIGHT0 + index);
  if (on) {
    load_light(index);
    glEnable(id);
    l.on = 1;
    par::dirty = 1;
  } else if (l.on) {
    glDisable(id);
    l.on = 0;
    par::dirty = 1;
  }
}

// Prints the record in the form of `light` commands with notes after a percent sign. An index out
// of range prints nothing.
void print_light_definition(int index) {
  if (index < 0 || index >= light_count) return;
  const Light& l = lights[static_cast<std::size_t>(index)];
  print_message(format_text("light define %d %% currently ", index) + (l.on ? "on\n" : "off\n"));
  print_message(format_text(
      "light ambient %.2f %.2f %.2f %.2f  %% R G B A\nlight colour %.2f %.2f %.2f %.2f  %% R G B A\n"
      "light specular %.2f %.2f %.2f %.2f  %% R G B A\nlight position %.2f %.2f %.2f %.2f  %% x y z w\n",
      l.ambient[0], l.ambient[1], l.ambient[2], l.ambient[3], l.diffuse[0], l.diffuse[1], l.diffuse[2], l.diffuse[3],
      l.specular[0], l.specular[1], l.specular[2], l.specular[3], l.position[0], l.position[1], l.position[2],
      l.position[3]));
}

// The model is GL state outside the lights table, so print_light_definition does not show it. An
// unknown word returns before the redraw request.
void set_light_model(const std::string& word) {
  if (match_option(word, "local")) {
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    print_message("Lighting model set to local viewer.\n");
  } else if (match_option(word, "infinite")) {
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_FALSE);
    print_message("Lighting model set to infinite viewer.\n");
  } else if (match_option(word, "twosided")) {
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    print_message("Lighting model set to twosided.\n");
  } else if (match_option(word, "onesided")) {
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    print_message("Lighting model set to onesided.\n");
  } else {
    print_message(
        format_text("Unknown option: `%s' (choose from: local infinite twosided onesided)\n", word.c_str()));
    return;
  }
  glutPostRedisplay();
}

// Makes the diffuse colour of each lit light grey at the mean of its channels: (1, 0.5, 0) becomes
// 0.5 three times. Ambient and specular stay as they are.
void desaturate_lights() {
  for (int k = 0; k < light_count; ++k) {
    Light& l = lights[static_cast<std::size_t>(k)];
    if (!l.on) continue;
    float mean = (l.diffuse[0] + l.diffuse[1] + l.diffuse[2]) / 3;
    l.diffuse[0] = l.diffuse[1] = l.diffuse[2] = mean;
    switch_light(k, 1);
  }
}

void brighten_lights(double amount) {
  for (int k = 0; k < light_count; ++k) {
    Light& l = lights[static_cast<std::size_t>(k)];
    if (!l.on) continue;
    // Clamping loses information: 0.9 brightened by 0.3 stops at 1, and brightening by -0.3 then
    // gives 0.7, not 0.9. Alpha is left out.
    for (int c = 0; c < 3; ++c) l.diffuse[c] = std::clamp(static_cast<float>(l.diffuse[c] + amount), 0.0f, 1.0f);
    switch_light(k, 1);
  }
}

// int2 is the number form of word2, and int3 that of the word after it. The tests run from top to
// bottom and the first match wins, so their order decides what a shortened option means.
void run_light_command(const std::string& option, const std::string& word2, int int2, int int3, int argc,
                       const double reals[4]) {
  if (!graphics_on || !make_view_current() || lights.empty()) return;
  auto m = [&](const char* name) { return match_option(option, name); };
  // Stays valid through the reset branch, because init_lights does not resize a table that is
  // already filled.
  Light& cur = lights[static_cast<std::size_t>(current_light)];
  if (argc == 0) {
    print_light_definition(current_light);
  } else if (m("ambient")) {
    set4(cur.ambient, reals);
    reload_if_on(current_light);
  } else if (m("info")) {
    // Starting with "light off all" and ending each block with "light on", the listing describes
    // the lit lights as a sequence of commands.
    print_message("light off all\n");
    for (int k = 0; k < light_count; ++k)
      if (lights[static_cast<std::size_t>(k)].on) {
        print_light_definition(k);
        print_message(format_text("light on %d\n", k));
      }
  } else if (m("colour") || m("color") || m("diffuse")) {
    set4(cur.diffuse, reals);
    reload_if_on(current_light);
  } else if (m("specular")) {
    set4(cur.specular, reals);
    reload_if_on(current_light);
  } else if (m("hcolour") || m("hcolor")) {
    double r = 0, g = 0, b = 0;
    colour_function(reals[0], reals[1], reals[2], &r, &g, &b);
    double c[4] = {r, g, b, 1};
    set4(cur.diffuse, c);
    reload_if_on(current_light);
  } else if (m("position")) {
    // Without a fourth number w is 1, a light at a point: `position 0 0 5` has argc 4. Giving 0 as
    // the fourth makes it directional.
    double p[4] = {reals[0], reals[1], reals[2], argc - 1 < 4 ? 1.0 : reals[3]};
    set4(cur.position, p);
    reload_if_on(current_light);
  } else if (m("attenuation") || m("spotlight") || m("spotdirection")) {
    complain("!Not implemented yet.");
  } else if (m("model")) {
    set_light_model(word2);
  } else if (m("define")) {
    // Accepts 0 to 7 even if GL offers more lights, and fewer if light_count is smaller.
    if (int2 >= 0 && int2 < 8 && int2 < light_count) {
      current_light = int2;
      if (par::verbose >= 2) print_message(format_text("defining light %d\n", int2));
    } else {
      complain("!Out of range error for parameter.");
    }
  } else if (m("on")) {
    switch_lights_by_word(word2, int2, argc, 1);
  } else if (m("bind")) {
    // With two numbers the second names the light to switch on; the bare word changes nothing.
    if (argc == 3)
      switch_light(int3, 1);
    else if (argc != 1)
      complain_with_int("!wrong number (%d) of parameters", argc);
  } else if (m("off") || m("unbind")) {
    switch_lights_by_word(word2, int2, argc, 0);
  } else if (m("unsat")) {
    desaturate_lights();
  } else if (m("brighten")) {
    brighten_lights(reals[0]);
  } else if (m("reset")) {
    init_lights();
  }
}

// Applies one GL drawing option to the current view. Branches that run to the end mark the scene
// dirty, while an unknown option or a winding rule outside 0 to 4 returns first.
void set_gl_option(const std::string& option, const std::string& word2, int int2, int argc) {
  if (!graphics_on || !make_view_current()) return;
  auto m = [&](const char* name) { return match_option(option, name); };
  if (m("polygonmode")) {
    // Only the first letter decides, so shortened words work; an empty word or another letter
    // leaves the polygon mode unchanged.
    switch (word2.empty() ? '\0' : word2[0]) {
      case 'f': glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
      case 'l': glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
      case 'p': glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
      default: break;
    }
  } else if (m("shademodel")) {
    // argc counts the option word, so argc - 1 is the number of words after it; 0 stands for a
    // bare `shademodel`.
    set_shade_model(word2, argc - 1);
  } else if (m("reset")) {
    // Reset covers the polygon mode and the shade model; culling, silhouette and winding rule keep
    // their settings.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    set_shade_model("smooth", 1);
  } else if (m("backface")) {
    set_backface_culling(int2);
  } else if (m("swapbuffers")) {
    glutSwapBuffers();
  } else if (m("silhouette")) {
    set_silhouette(int2);
  } else if (m("tess")) {
    if (int2 < 0 || int2 > 4) {
      complain("!Out of range error for parameter.");
      return;
    }
    set_tess_winding_rule(int2);
  } else {
    complain("!Unknown option, choose from: polygonmode  shademodel  backface\nsilhouette  tess  reset");
    return;
  }
  par::dirty = 1;
}

void register_light_commands() {
  register_command("light", light_command);
  register_command("glop,gloption", glop_command);
}
