/*
 * Keeps the material table and its GL display lists in step, and handles the commands that edit
 * them. A command checks its words and numbers first, then asks for the windows, and then calls a
 * setter, which changes the record and recompiles its list in the view's context. Drawing code
 * afterwards replays the list through call_material without reading the table. The lists must have
 * been built by init_materials, or by a later edit, before call_material has any effect. The
 * anaglyph switch works on the same records and also changes the colour mode and saturation
 * factor.
 */
#include "render/materials.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstring>

#include "core/argument_values.h"
#include "core/colours.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/camera.h"
#include "render/colour_modes.h"
#include "render/window_table.h"

// specular, diffuse, ambient, shininess, emission, alpha
std::array<Material, kMaterialCount> materials = {{
    {{0.5f, 0.5f, 0.5f}, {0.2f, 0.5f, 1.0f}, {0.0f, 0.2f, 0.2f}, 30, {0, 0, 0}, 1.0f},        // 0 s L: tubes
    {{1, 1, 1}, {0.9f, 0.5f, 0.0f}, {0.3f, 0.3f, 0.0f}, 30, {0.4f, 0.2f, 0.0f}, 1.0f},        // 1 b: beads
    {{0.3f, 0.4f, 0.2f}, {0.9f, 0.7f, 0.5f}, {0.3f, 0.1f, 0.0f}, 20, {0, 0, 0}, 1.0f},        // 2 a: arrows
    {{1, 1, 1}, {0.9f, 0.7f, 0.5f}, {0.3f, 0.1f, 0.0f}, 102.2f, {0, 0, 0}, 1.0f},             // 3 m: scenery
    {{1, 1, 1}, {0.9f, 0.0f, 0.0f}, {0.3f, 0.3f, 0.0f}, 30, {0.4f, 0.0f, 0.0f}, 1.0f},        // 4 h: anchors
    {{0, 0, 0}, {0.3f, 0.1f, 0.0f}, {0.06f, 0.04f, 0.0f}, 30, {0, 0, 0}, 0.5f},               // 5 4: 4-D
    {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 30, {0, 0, 0}, 1.0f},                                   // 6
    {{0.5f, 0.5f, 0.5f}, {0.2f, 0.5f, 1.0f}, {0.0f, 0.2f, 0.2f}, 30, {0, 0, 0}, 1.0f},        // 7 c k: cylinders
    {{0.5f, 0.27f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.3f, 0.3f, 0.3f}, 20, {0.15f, 0.08f, 0}, 1},  // 8 C: clusters
    {{0.5f, 0.5f, 0.5f}, {0.2f, 0.5f, 1.0f}, {0.0f, 0.2f, 0.2f}, 30, {0, 0, 0}, 1.0f},        // 9 R: right eye
    {{1, 1, 1}, {1.0f, 0.5f, 0.0f}, {0.2f, 0.2f, 0.2f}, 20, {0, 0, 0}, 1.0f},                 // 10 DNA looping
    {{1, 1, 1}, {0.6f, 1.0f, 0.2f}, {0.2f, 0.2f, 0.2f}, 22, {0, 0, 0}, 1.0f},                 // 11 S: sphere
    {{0.3f, 0.4f, 0.2f}, {0.9f, 0.7f, 0.5f}, {0.3f, 0.1f, 0.0f}, 20, {0, 0, 0}, 1.0f},        // 12 q: previews
    {{0.3f, 0.4f, 0.2f}, {0.9f, 0.7f, 0.5f}, {0.3f, 0.1f, 0.0f}, 20, {0, 0, 0}, 1.0f},        // 13
}};
// Zero means that no list exists yet; glGenLists does not return zero for a list it has made.
std::array<unsigned int, kMaterialCount> material_lists{};
double anaglyph_left_grey = 1.0, anaglyph_right_grey = 1.0, anaglyph_saturation = 0.29;
// The colour mode in force before anaglyph drawing, put back when that is switched off.
int saved_scmode = 1;

namespace {
// Starts as the front face and becomes both faces partway through init_materials; a list keeps the
// face that was set when it was compiled.
GLenum material_face = GL_FRONT;

enum class Target { Diffuse, Specular, Ambient, Emission };

void store(float dst[3], double r, double g, double b) {
  dst[0] = static_cast<float>(r);
  dst[1] = static_cast<float>(g);
  dst[2] = static_cast<float>(b);
}

// The material lists live in the view's GL context: compile them there, whichever window
// the command came from.
void rebuild_and_use(int index, bool execute) {
  ViewContext in_view;
  build_material_list(index);
  // Running the list at once makes the edited material the current one in the view, not merely
  // ready for the next call_material.
  if (execute) glCallList(material_lists[static_cast<std::size_t>(index)]);
  par::dirty = 1;
}

}  // namespace

void build_material_list(int index) {
  if (!graphics_on || index < 0 || index >= kMaterialCount) return;
  auto i = static_cast<std::size_t>(index);
  const Material& m = materials[i];
  // The list name is made once and then reused: glNewList on an existing name replaces its
  // contents, so later calls with that name get the new colours.
  if (material_lists[i] == 0) material_lists[i] = glGenLists(1);
  glNewList(material_lists[i], GL_COMPILE);
  // The one alpha goes into the four colours, but under GL lighting the diffuse alpha decides the
  // opacity of the lit result.
  float a[4] = {m.ambient[0], m.ambient[1], m.ambient[2], m.alpha};
  float d[4] = {m.diffuse[0], m.diffuse[1], m.diffuse[2], m.alpha};
  float s[4] = {m.specular[0], m.specular[1], m.specular[2], m.alpha};
  float e[4] = {m.emission[0], m.emission[1], m.emission[2], m.alpha};
  glMaterialfv(material_face, GL_AMBIENT, a);
  glMaterialfv(material_face, GL_DIFFUSE, d);
  glMaterialfv(material_face, GL_SPECULAR, s);
  glMaterialfv(material_face, GL_EMISSION, e);
  glMaterialf(material_face, GL_SHININESS, m.shininess);
  glEndList();
}

void init_materials() {
  if (!graphics_on) return;
  ViewContext in_view;
  for (int index : {0, 7, 5, 2, 1, 8, 6, 4, 3, 9, 11, 12, 13}) build_material_list(index);
  // The order matters: the thirteen lists above are compiled for front faces, and material 10 for
  // both. A list recompiled later, after any colour or alpha change, also covers both faces.
  material_face = GL_FRONT_AND_BACK;
  build_material_list(10);
}

void call_material(int index) {
  if (!graphics_on || index < 0 || index >= kMaterialCount) return;
  unsigned int list = material_lists[static_cast<std::size_t>(index)];
  if (list) glCallList(list);
}

// Just the first character counts, and case matters: `sphere' gives material 0, `Sphere' gives 11.
// Materials 6, 10 and 13 have no letter and cannot be reached by name. Either output pointer may
// be null when the caller only wants the name checked.
bool find_material(const std::string& name, int* index, Material** record) {
  int i = -1;
  switch (name.empty() ? '\0' : name[0]) {
    case 's': case 'L': i = 0; break;
    case 'b': i = 1; break;
    case 'a': i = 2; break;
    case 'm': i = 3; break;
    case 'h': i = 4; break;
    case '4': i = 5; break;
    case 'c': case 'k': i = 7; break;
    case 'C': i = 8; break;
    case 'R': i = 9; break;
    case 'S': i = 11; break;
    case 'q': i = 12; break;
    default:
      complain_with_string("unknown material `%s', choose from s b c a S C 4 q", name.c_str());
      return false;
  }
  if (index) *index = i;
  if (record) *record = &materials[static_cast<std::size_t>(i)];
  return true;
}

// Here nargs follows the command's argument count, material word included, and selects what is
// written. With 2 to 4 the colour goes to diffuse and a fifth of it to ambient; with 2 green is
// also forced to zero. With 5 one component is written, diffuse if the component word is empty.
// Other counts are refused before the record is touched.
void set_material_colour(const std::string& which, const std::string& component, int nargs, double r, double g,
                         double b) {
  if (!graphics_on) return;
  Target target = Target::Diffuse;
  bool paired_ambient = false;
  if (nargs == 3 || nargs == 4) {
    paired_ambient = true;
  } else if (nargs == 2) {
    paired_ambient = true;
    g = 0;
  } else if (nargs == 5 && component.empty()) {
  } else if (nargs == 5) {
    switch (component[0]) {
      case 'd': target = Target::Diffuse; break;
      case 's': target = Target::Specular; break;
      case 'a': target = Target::Ambient; break;
      case 'e': target = Target::Emission; break;
      default:
        complain(format_text("unknown material component `%c', choose from: d e s a\n", component[0]));
        return;
    }
  } else {
    complain("Incorrect number of arguments.");
    return;
  }
  int index;
  Material* m;
  if (!find_material(which, &index, &m)) return;
  // Clamping comes before the ambient is derived, so that follows the stored diffuse: 1.5, 0.5, 0
  // is kept as 1, 0.5, 0 with ambient 0.2, 0.1, 0.
  r = std::clamp(r, 0.0, 1.0);
  g = std::clamp(g, 0.0, 1.0);
  b = std::clamp(b, 0.0, 1.0);
  switch (target) {
    case Target::Diffuse: store(m->diffuse, r, g, b); break;
    case Target::Specular: store(m->specular, r, g, b); break;
    case Target::Ambient: store(m->ambient, r, g, b); break;
    case Target::Emission: store(m->emission, r, g, b); break;
  }
  if (paired_ambient) store(m->ambient, 0.2 * r, 0.2 * g, 0.2 * b);
  rebuild_and_use(index, true);
}

void set_material_colour_default(const std::string& which, int nargs, double r, double g, double b) {
  set_material_colour(which, "", nargs, r, g, b);
}

void set_material_component_hsv(const std::string& which, const std::string& component, int nargs, double hue,
                                double saturation, double value) {
  if (nargs < 2 || nargs > 5) {
    complain("incorrect number of arguments");
    return;
  }
  double r = 0, g = 0, b = 0;
  colour_function(hue, saturation, value, &r, &g, &b);
  set_material_colour(which, component, nargs, r, g, b);
}

void set_material_colour_hsv(const std::string& which, int nargs, double hue, double saturation, double value) {
  set_material_component_hsv(which, "", nargs, hue, saturation, value);
}

void apply_anaglyph_materials() {
  Material& bead = materials[1];
  Material& arrow = materials[2];
  if (anaglyph_on) {
    if (graphics_on) {
      store(bead.diffuse, 1, 1, 1);
      store(bead.ambient, 0.2, 0.2, 0.2);
      rebuild_and_use(1, true);
    }
    // A count of 4 makes the ambient a fifth of the grey, matching the 1 and 0.2 written straight
    // into the bead and arrow records.
    set_material_colour("L", "", 4, anaglyph_left_grey, anaglyph_left_grey, anaglyph_left_grey);
    set_material_colour("R", "", 4, anaglyph_right_grey, anaglyph_right_grey, anaglyph_right_grey);
    set_material_colour("c", "", 4, anaglyph_right_grey, anaglyph_right_grey, anaglyph_right_grey);
    if (graphics_on) {
      store(arrow.diffuse, 1, 1, 1);
      store(arrow.ambient, 0.2, 0.2, 0.2);
      rebuild_and_use(2, true);
    }
    // The mode has to be saved before the next line overwrites it, since the other branch restores
    // it from here.
    saved_scmode = par::scmode;
    par::scmode = 1;
    hsv_saturation_factor = anaglyph_saturation;
  } else {
    hsv_saturation_factor = 1.0;
    par::scmode = saved_scmode;
    // A count of 5 writes just the named component, so setting a diffuse colour here leaves the
    // ambient alone.
    set_material_colour("c", "s", 5, 0.5, 0.5, 0.5);
    set_material_colour("c", "d", 5, 0.2, 0.5, 1.0);
    set_material_colour("s", "s", 5, 0.5, 0.5, 0.5);
    set_material_colour("s", "d", 5, 0.2, 0.5, 1.0);
    set_material_colour("b", "d", 5, 0.9, 0.5, 0.0);
    set_material_colour("b", "e", 5, 0.4, 0.2, 0.0);
    set_material_colour("b", "a", 5, 0.3, 0.3, 0.0);
  }
}

void print_material(const std::string& which, int nargs) {
  Material* m;
  // With no argument the tube material, `s', is printed.
  if (!find_material(nargs >= 1 ? which : std::string("s"), nullptr, &m)) return;
  print_message(format_text("SPECULAR  %.2f %.2f %.2f\n", m->specular[0], m->specular[1], m->specular[2]));
  print_message(format_text("DIFFUSE   %.2f %.2f %.2f\n", m->diffuse[0], m->diffuse[1], m->diffuse[2]));
  print_message(format_text("AMBIENT   %.2f %.2f %.2f\n", m->ambient[0], m->ambient[1], m->ambient[2]));
  print_message(format_text("SHININESS %.2f\n", m->shininess));
  print_message(format_text("EMISSION  %.2f %.2f %.2f\n", m->emission[0], m->emission[1], m->emission[2]));
  print_message(format_text("ALPHA     %.2f\n", m->alpha));
}

void set_material_alpha(const std::string& which, double value) {
  if (!graphics_on) return;
  make_view_current();
  // Blending is a state of the view's context and stays on after this call, also when a bad name
  // or value is refused below.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  int index;
  Material* m;
  if (!find_material(which, &index, &m)) return;
  if (value < 0 || value > 1) {
    complain_with_double("!bad value (%f) for alpha", value);
    return;
  }
  m->alpha = static_cast<float>(value);
  // The list is recompiled without being run, so the new opacity takes effect the next time the
  // material is called.
  rebuild_and_use(index, false);
}

namespace {
bool material_component_valid(const std::string& word) {
  // The empty test is needed because strchr also finds the terminating zero, which is what word[0]
  // gives for an empty string.
  if (!word.empty() && std::strchr("dsae", word[0])) return true;
  complain(format_text("!unknown material component `%c', choose from: d e s a\n", word.empty() ? ' ' : word[0]));
  return false;
}

// The material word, the numbers from argument 1 on (up to three) and the optional component
// word of argument 4, checked before anything changes.
bool material_words_valid(const CommandArgs& a, const char* count_complaint) {
  if (a.argc < 2 || a.argc > 5) {
    complain(count_complaint);
    return false;
  }
  if (!find_material(a.words[1], nullptr, nullptr)) return false;
  for (int k = 1; k < a.argc && k <= 3; ++k) {
    double v = 0;
    if (!real_argument(a, k, "a colour value", &v)) return false;
  }
  // Words count from 1 but numbers from 0: the fifth argument is words[5], while doubles[1] to
  // doubles[3] belong to words[2] to words[4].
  return a.argc < 5 || material_component_valid(a.words[5]);
}
}  // namespace

void matrgb_command(CommandArgs& a) {
  if (!material_words_valid(a, "!Incorrect number of arguments.") || !windows_needed("matrgb")) return;
  set_material_colour(a.words[1], a.words[5], a.argc, a.doubles[1], a.doubles[2], a.doubles[3]);
}

void mathsv_command(CommandArgs& a) {
  if (!material_words_valid(a, "!incorrect number of arguments") || !windows_needed("mathsv")) return;
  double h = a.doubles[1], s = a.doubles[2], v = a.doubles[3];
  // Omitted trailing values count as 1, so a hue alone gives the fully saturated, bright colour.
  if (a.argc == 3) {
    v = 1;
  } else if (a.argc == 2) {
    s = v = 1;
  }
  double r = 0, g = 0, b = 0;
  colour_function(h, s, v, &r, &g, &b);
  // The converted colour is complete whatever was typed, so at least 4 is passed on; a count of 2
  // would make the setter zero the green.
  set_material_colour(a.words[1], a.words[5], std::max(a.argc, 4), r, g, b);
}

void material_command(CommandArgs& a) {
  if (a.argc != 2 && a.argc != 3) {
    for (const char* line : {"Usage: material WHICH COLOUR [MATCOMP]\n", "       where WHICH is one of: s b c a S C 4 q\n",
                             "       and the optional MATCOMP is one of: d s a e\n", "Examples:\n",
                             "       material b green\n", "       material c rgb:1.0/0.4/0.7\n"})
      print_message(line);
    return;
  }
  double r, g, b;
  if (!find_material(a.words[1], nullptr, nullptr)) return;
  if (!parse_colour_spec(a.words[2], nullptr, nullptr, nullptr, nullptr, &r, &g, &b, nullptr)) return;
  if (a.argc == 3 && !material_component_valid(a.words[3])) return;
  if (!windows_needed("material")) return;
  // Without a component word the count of 4 sets diffuse and ambient together, and the setter does
  // not look at the "d". With a word, 5 limits the change to that component.
  if (a.argc == 2)
    set_material_colour(a.words[1], "d", 4, r, g, b);
  else
    set_material_colour(a.words[1], a.words[3], 5, r, g, b);
}

void smat_command(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "smat [WHICH]")) return;
  print_material(a.words[1], a.argc);
}

void alpha_command(CommandArgs& a) {
  // An opacity outside 0 to 1 is refused by the setter, after it has switched blending on.
  double value = 0;
  if (!argument_given(a, 0, "a material and an opacity: alpha WHICH VALUE")) return;
  if (!find_material(a.words[1], nullptr, nullptr) || !real_argument(a, 1, "an opacity from 0 to 1", &value) ||
      !no_more_arguments(a, 2, "alpha WHICH VALUE"))
    return;
  // Without graphics the setter returns before its own range check, so the range is checked here
  // for that case.
  if (!graphics_on && !real_within(a, 1, 0, 1, "an opacity", &value)) return;
  if (!windows_needed("alpha")) return;
  set_material_alpha(a.words[1], value);
}

void lmcolour_command(CommandArgs&) { complain("!Not implemented yet."); }
