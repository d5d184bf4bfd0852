/*
 * Sets OpenGL's fog and colour mask from two commands. The fog command is checked word by word,
 * then set_fog makes the view current, gives the fog its starting values on first use, applies one
 * option and asks for a redraw. The fog state proper lives in GL; fog_colour and fog_mode are
 * copies that showing the fog refreshes from there. The reset step only switches the fog off.
 */
#include "render/fog_colour_mask.h"

#include <GL/freeglut.h>

#include <climits>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "render/window_table.h"

bool fog_initialised = false;
float fog_colour[4] = {0, 0, 0, 0};
int fog_mode = GL_LINEAR;

namespace {
// Runs once, before the first option is applied, so that the user's value is not overwritten by
// these. It sets the parameters but does not enable the fog.
void first_fog_values() {
  fog_initialised = true;
  // Taking the background colour makes distant parts fade into the background.
  glGetFloatv(GL_COLOR_CLEAR_VALUE, fog_colour);
  glFogfv(GL_FOG_COLOR, fog_colour);
  fog_mode = GL_LINEAR;
  glFogi(GL_FOG_MODE, fog_mode);
  // Linear fog uses start and end: at distance 8.5, halfway from 7 to 10, half of the object's own
  // colour is left. The density matters only in the exp and exp2 modes.
  glFogf(GL_FOG_START, 7.0f);
  glFogf(GL_FOG_END, 10.0f);
  glFogf(GL_FOG_DENSITY, 0.2f);
}

void show_fog() {
  glGetFloatv(GL_FOG_COLOR, fog_colour);
  GLfloat density = 0, start = 0, end = 0;
  glGetFloatv(GL_FOG_DENSITY, &density);
  glGetFloatv(GL_FOG_START, &start);
  glGetFloatv(GL_FOG_END, &end);
  // The text ends without a newline because the mode name printed below completes the line.
  print_message_string(format_text("density = %f, start = %f, end = %f\ncolour = (%f, %f, %f, %f), mode = ",
                                   static_cast<double>(density), static_cast<double>(start),
                                   static_cast<double>(end), static_cast<double>(fog_colour[0]),
                                   static_cast<double>(fog_colour[1]), static_cast<double>(fog_colour[2]),
                                   static_cast<double>(fog_colour[3])));
  GLint mode = 0;
  glGetIntegerv(GL_FOG_MODE, &mode);
  fog_mode = mode;
  if (mode == GL_LINEAR)
    print_message("linear\n");
  else if (mode == GL_EXP)
    print_message("exp\n");
  else if (mode == GL_EXP2)
    print_message("exp2\n");
  print_message(glIsEnabled(GL_FOG) ? "fog is currently enabled\n" : "fog is currently disabled\n");
}
}  // namespace

// argc counts the option word as well, and a to d are the numbers after it. Showing the fog, an
// unknown word, or `off' when the fog is off already returns early without asking for a redraw.
void set_fog(const std::string& option, const std::string& value, int argc, double a, double b, double c, double d) {
  // Without a view window there is no GL context to set.
  if (!graphics_on || !make_view_current()) return;
  if (!fog_initialised) first_fog_values();
  if (argc == 0) return show_fog();
  if (match_option(option, "on")) {
    glEnable(GL_FOG);
  } else if (match_option(option, "off")) {
    if (!glIsEnabled(GL_FOG)) return;
    glDisable(GL_FOG);
  } else if (match_option(option, "mode")) {
    if (match_option(value, "linear"))
      fog_mode = GL_LINEAR;
    else if (match_option(value, "exp"))
      fog_mode = GL_EXP;
    else if (match_option(value, "exp2"))
      fog_mode = GL_EXP2;
    else
      return complain_with_string("!unknown option `%s', choose from (linear, exp, exp2)", value.c_str());
    glFogi(GL_FOG_MODE, fog_mode);
  } else if (match_option(option, "range")) {
    glFogf(GL_FOG_START, static_cast<float>(a));
    glFogf(GL_FOG_END, static_cast<float>(b));
  } else if (match_option(option, "density")) {
    glFogf(GL_FOG_DENSITY, static_cast<float>(a));
  } else if (match_option(option, "start")) {
    glFogf(GL_FOG_START, static_cast<float>(a));
  } else if (match_option(option, "end")) {
    glFogf(GL_FOG_END, static_cast<float>(a));
  } else if (match_option(option, "colour") || match_option(option, "color")) {
    // `colour' alone has argc 1 and goes back to the present background colour; otherwise all four
    // channels are taken from a to d.
    if (argc > 1) {
      const double v[4] = {a, b, c, d};
      for (int k = 0; k < 4; ++k) fog_colour[k] = static_cast<float>(v[k]);
    } else {
      glGetFloatv(GL_COLOR_CLEAR_VALUE, fog_colour);
    }
    glFogfv(GL_FOG_COLOR, fog_colour);
  } else {
    return complain_with_string("!unknown option `%s'", option.c_str());
  }
  glutPostRedisplay();
}

// Leaves mode, range, density and colour alone, so a later `fog on' brings back the same fog. As a
// reset step it has to do nothing when there is no view to act on.
void disable_fog() {
  if (!graphics_on || !make_view_current()) return;
  if (glIsEnabled(GL_FOG)) glDisable(GL_FOG);
}

namespace {
constexpr const char* kFogForms =
    "fog on | off | mode linear|exp|exp2 | range START END | density D | start S | end E | colour [R G B A]";

// The option and its words, read before the fog changes.
bool fog_words_valid(const CommandArgs& a) {
  if (a.argc == 0) return true;
  int which = -1, place = 0;
  for (const char* option : {"on", "off", "mode", "range", "density", "start", "end", "colour", "color"}) {
    // The first match wins. The list has the same order as the tests in set_fog, and both must
    // stay so for a word to mean the same option in each. The places are used as numbers below: 2
    // is mode, 3 range, 4 to 6 the single values, 7 and 8 the two spellings of colour.
    if (which < 0 && match_option(a.words[1], option)) which = place;
    ++place;
  }
  if (which < 0) {
    complain_with_string("!unknown option `%s'", a.words[1].c_str());
    return false;
  }
  if (which <= 1) return no_more_arguments(a, 1, kFogForms);
  if (which == 2) {
    const std::string& mode = a.words[2];
    if (!match_option(mode, "linear") && !match_option(mode, "exp") && !match_option(mode, "exp2")) {
      complain_with_string("!unknown option `%s', choose from (linear, exp, exp2)", mode.c_str());
      return false;
    }
    return no_more_arguments(a, 2, kFogForms);
  }
  // How many numbers must follow: two for range, one for density, start and end, none for a bare
  // colour and four for a colour with values. For `range 7 10' arguments 1 and 2 are read and a
  // further one is refused.
  const int numbers = which == 3 ? 2 : which <= 6 ? 1 : a.argc == 1 ? 0 : 4;
  // Only receives the checked value; fog_command passes on a.doubles instead.
  double v = 0;
  for (int k = 1; k <= numbers; ++k)
    if (!real_argument(a, k, which >= 7 ? "a colour value" : "a number", &v)) return false;
  return no_more_arguments(a, numbers + 1, kFogForms);
}

void fog_command(CommandArgs& a) {
  if (!fog_words_valid(a) || !windows_needed("fog")) return;
  // Argument 0 is the option, so the numbers begin at doubles[1]: `fog range 7 10' arrives as a =
  // 7, b = 10.
  set_fog(a.words[1], a.words[2], a.argc, a.doubles[1], a.doubles[2], a.doubles[3], a.doubles[4]);
}

// Each channel is written while the low byte of its number is not zero; alpha is written
// when only red, green and blue are given, every channel when nothing is.
void cmask_command(CommandArgs& a) {
  if (a.argc == 1 || a.argc == 2) {
    complain("!cmask needs three or four numbers: cmask R G B [A]");
    return;
  }
  int channel_value = 0;
  for (int k = 0; k < a.argc && k < 4; ++k)
    if (!integer_argument(a, k, INT_MIN, INT_MAX, "a channel switch", &channel_value)) return;
  // The words are checked before the window, and the view must be current before glColorMask
  // because the mask belongs to the GL context.
  if (!no_more_arguments(a, 4, "cmask R G B [A]") || !windows_needed("cmask") || !make_view_current()) return;
  // Only the low eight bits decide: 256 switches a channel off, while 257 and -1 leave it on.
  auto channel = [&a](int k) -> GLboolean { return (a.ints[k] & 0xff) != 0 ? GL_TRUE : GL_FALSE; };
  if (a.argc == 0)
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  else if (a.argc == 3)
    glColorMask(channel(0), channel(1), channel(2), GL_TRUE);
  else
    glColorMask(channel(0), channel(1), channel(2), channel(3));
}
}  // namespace

void register_fog_commands() {
  add_reset_step(ResetPlace::kView, disable_fog);
  register_command("fog", fog_command);
}

void register_cmask_commands() { register_command("cmask", cmask_command); }
