/*
 * Switches two-colour stereo on and off and sets its masks, eye spacing, depths and saturation
 * from the anaglyph command. anaglyph_values_read checks the words of the chosen form first; only
 * then does anaglyph_command change state and branch on the option. Going on saves the camera and
 * saturation and going off gives them back, with anaglyph_on keeping the two paired. Option names
 * are tried before mask words, and a mask is recognised by its dot.
 */
#include "shell/anaglyph_command.h"

#include <cctype>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/materials.h"
#include "render/stereo_display.h"
#include "render/window_table.h"
#include "shell/three_d_options.h"

double anaglyph_eye_spacing = 3.0;
double anaglyph_z_settings[3] = {4, 10, 15};

namespace {
double saved_saturation = 0;

void anaglyph_on_command(CommandArgs& a) {
  // argc counts the option itself, so 3 means both grey levels were given; one alone has already
  // been refused.
  if (a.argc == 3) {
    anaglyph_left_grey = a.doubles[1];
    anaglyph_right_grey = a.doubles[2];
  }
  if (!anaglyph_on) {
    // Saved only on the way in: a second `anaglyph on` must not save the forced values.
    saved_saturation = par::saturation;
    save_mono_camera();
    recompute_stereo_camera();
  } else {
    // Already on: the camera saved on entry must survive, so only scmode is put back.
    par::scmode = saved_scmode;
  }
  // Done on a repeated `on' too, so a saturation changed in the meantime is forced to 0 again.
  par::saturation = 0;
  anaglyph_on = 1;
  apply_anaglyph_materials();
  reset_3d_options(1);
  // The wording follows the masks: r.gb sets red for the left eye and blue for the right, giving
  // red left and blue (or cyan) right.
  print_message(format_text("\n\n *** Anaglyph stereo mode. Use %sfilter over left eye, %sover right eye.\n",
                            anaglyph_masks[0][0] ? "red " : "blue (or cyan) ",
                            anaglyph_masks[1][2] ? "blue (or cyan) " : "red "));
  print_message("     To exit anaglyph mode, enter the command `anag off' or\n");
  print_message("     click on the `disable anaglyph stereo' button on the `Disp' panel.\n");
}

void anaglyph_off_command() {
  // Off while off: nothing was saved, so nothing is given back.
  if (!anaglyph_on) return;
  anaglyph_on = 0;
  // The saturation is back before the materials are applied, mirroring the way in; the saved mono
  // camera comes last.
  par::saturation = saved_saturation;
  apply_anaglyph_materials();
  reset_3d_options(0);
  restore_mono_camera();
}

void set_anaglyph_masks(const std::string& w) {
  // All six are cleared first, since the loop below only sets: r.gb gives {1,0,0} and {0,1,1}, and
  // a colour left from the last mask would otherwise stay on.
  for (auto& eye : anaglyph_masks)
    for (auto& m : eye) m = 0;
  int eye = 0;
  for (char ch : w) {
    if (ch == '.') {
      eye = 1;
      continue;
    }
    switch (std::tolower(static_cast<unsigned char>(ch))) {
      case 'r': anaglyph_masks[eye][0] = 1; break;
      case 'g': anaglyph_masks[eye][1] = 1; break;
      case 'b': anaglyph_masks[eye][2] = 1; break;
      default: break;
    }
  }
}

// The values of each form, read before anything changes; a number is no mask word.
bool anaglyph_values_read(const CommandArgs& a) {
  const std::string& w = a.words[1];
  auto m = [&](const char* k) { return match_option(w, k); };
  double v = 0;
  // v is scratch: this only checks the words, and the command later takes the numbers from
  // a.doubles. The loop stops at argc, so trailing values may be left out.
  auto reals = [&](int from, int to, const char* what) {
    for (int k = from; k <= to && k < a.argc; ++k)
      if (!real_argument(a, k, what, &v)) return false;
    return true;
  };
  if (!argument_given(a, 0, "an option: on, off, z, eye, left, right, new, old, sat or a mask such as r.gb")) return false;
  if (m("init") || m("on"))
    return (a.argc < 2 || (argument_given(a, 2, "a right grey level") && reals(1, 2, "a grey level"))) &&
           no_more_arguments(a, 3, "anaglyph on [LEFT RIGHT]");
  if (m("z")) return reals(1, 3, "a distance") && no_more_arguments(a, 4, "anaglyph z [ZNEAR [ZSCREEN [ZFAR]]]");
  if (m("eye")) return reals(1, 1, "an eye spacing") && no_more_arguments(a, 2, "anaglyph eye [SPACING]");
  if (m("sat")) return reals(1, 1, "a saturation") && no_more_arguments(a, 2, "anaglyph sat [VALUE]");
  const bool option = m("left") || m("right") || m("new") || m("old") || m("stayon") || m("off");
  // A number is no mask, though "3.5" has the mask's dot.
  if (!option && w.find_first_of("0123456789") != std::string::npos) {
    complain(format_text("!`%s' is not an option of anaglyph: on, off, z, eye, left, right, new, old, sat or a mask "
                         "such as r.gb",
                         w.c_str()));
    return false;
  }
  return no_more_arguments(a, 1, ("anaglyph " + w).c_str());
}

void anaglyph_command(CommandArgs& a) {
  if (!anaglyph_values_read(a)) return;
  make_view_current();
  par::dirty = 1;
  const std::string& w = a.words[1];
  auto m = [&](const char* k) { return match_option(w, k); };
  if (m("init") || m("on")) {
    anaglyph_on_command(a);
  } else if (m("z")) {
    // A value of zero or less keeps the old setting: from 4, 10, 15, `anaglyph z 5 0 20' gives 5,
    // 10, 20.
    for (int k = 0; k < 3; ++k)
      if (a.argc >= k + 2 && a.doubles[k + 1] > 0) anaglyph_z_settings[k] = a.doubles[k + 1];
    print_message(format_text("Z settings: znear = %.2f, zscreen = %.2f, zfar = %.2f\n", anaglyph_z_settings[0],
                              anaglyph_z_settings[1], anaglyph_z_settings[2]));
  } else if (m("eye")) {
    if (a.argc >= 2) {
      anaglyph_eye_spacing = a.doubles[1];
      print_message(format_text("eye spacing = %.2f\n", anaglyph_eye_spacing));
      set_eye_spacing(anaglyph_eye_spacing);
      redisplay_view();
    } else {
      print_message(format_text("eye spacing = %.2f\n", anaglyph_eye_spacing));
    }
  } else if (m("left") || m("right")) {
    redisplay_view();
    set_stereo_frustum(m("left") ? 0 : 1);
  } else if (m("new")) {
    stereo_frustums_on = 1;
    print_message("new\n");
    recompute_stereo_camera();
    redisplay_view();
  } else if (m("old")) {
    stereo_frustums_on = 0;
    print_message("old\n");
    redisplay_view();
  } else if (m("stayon")) {
    complain("!Option `stayon' is now obsolete.");
  } else if (m("off")) {
    anaglyph_off_command();
    redisplay_view();
  } else if (m("sat")) {
    if (a.argc >= 2) anaglyph_saturation = a.doubles[1];
    print_message(format_text("Anaglyph saturation value set to %f.\n", anaglyph_saturation));
  } else if (w.find('.') != std::string::npos) {
    set_anaglyph_masks(w);
    redisplay_view();
  } else {
    // Reached by a word with no digit and no dot that matches no option, which the earlier check
    // lets through.
    complain("!unrecognized option");
  }
}
}  // namespace

void register_anaglyph_commands() { register_command("anaglyph,anag", anaglyph_command); }
