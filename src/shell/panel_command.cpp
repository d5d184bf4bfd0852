/*
 * Carries out the script commands that drive the control panel and writes the memo that restores
 * its pages. The `panel` command passes through panel_command, which checks the option and reads
 * the numbers, and then run_panel_command, which picks the function that does the work; other code
 * may call run_panel_command directly, as the reset step here does. The functions share the widget
 * list, the list of active widgets, the colour roles in cpanel_colours and the switches for mouse
 * and drawing. Pages and subpanels come in as numbers and are kept as one-bit masks.
 * register_panel_commands must run before the commands, the memo at exit and the reset steps take
 * effect.
 */
#include "shell/panel_command.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "command/command_files.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/atomic_output.h"
#include "render/window_table.h"
#include "shell/cpanel_in_view.h"
#include "shell/menus.h"
#include "shell/panel_eps.h"
#include "shell/panel_input.h"
#include "shell/panel_pages.h"
#include "shell/panel_tool_pages.h"
#include "shell/panel_widgets.h"
#include "shell/panel_window.h"
#include "shell/text_drawing.h"

// On from the start, so the memo is written at exit unless something clears it; write_cpanel_memo
// checks it last.
int cpanel_memo_on = 1;

namespace {
// Goes into the memo's first line, ahead of the commands that name pages and subpanels by number.
constexpr int kTabLayoutVersion = 7;
constexpr int kHighestSubpanel = 30;  // 1 << 31 is no subpanel mask

// `silent` for the time of one operation, restored on every way out.
struct SilentForAWhile {
  // Keeps the value found on entry, not 0, so a caller that was already silent stays silent
  // afterwards.
  int saved = par::silent;
  SilentForAWhile() { par::silent = 1; }
  ~SilentForAWhile() { par::silent = saved; }
};

// Flips the three colour bytes and keeps the top one, the alpha: 0xFF102030 becomes 0xFFEFDFCF,
// and a second call gives 0xFF102030 back.
PackedColour inverted(PackedColour c) { return (c & 0xFF000000u) | (~c & 0x00FFFFFFu); }

// GLUT ties mouse callbacks to the current window, so window 1, the panel, is made current first
// and the view again afterwards. A null callback stops the events from being delivered.
void install_panel_mouse(bool on) {
  if (!make_window_current(1)) return;
  glutMouseFunc(on ? cpanel_mouse : nullptr);
  glutMotionFunc(on ? cpanel_motion : nullptr);
  make_view_current();
}

// A subpanel number a mask can hold; the refusal names the word's number.
bool subpanel_ok(int sub, const char* what) {
  // Checked before any shift by the number: 1 << 30 is the highest mask allowed, and a negative
  // shift count would be undefined.
  if (sub >= 0 && sub <= kHighestSubpanel) return true;
  complain(format_text("!Ignoring %s of %d.", what, sub).c_str());
  return false;
}

// Turns a page word and a subpanel number into the two masks select_cpanel_page takes. Page 3 with
// subpanel 2 gives 1 << 3 = 8 and 1 << 2 = 4; without a third word the subpanel mask is 1, that is
// subpanel 0.
void set_page(const std::string& page_word, int sub, int argc) {
  const int page = cpanel_page_number(page_word);
  if (page < 0) return;
  if (argc == 3 && !subpanel_ok(sub, "subpanel")) return;
  // Page 31 is refused, and because both button labels are "OK" the message comes out in the
  // "!ALERT:" form.
  if (page == 31) {
    panel_alert("I'm afraid you can't do that.", "OK", "OK");
    return;
  }
  select_cpanel_page(1 << page, argc == 3 ? 1 << sub : 1);
}

// Records which subpanel a page shows when it is next opened, without switching to it. The array
// is indexed by the page number but holds a mask, and the hook, when set, gets both as masks.
void set_last_subpanel(const std::string& page_word, int sub) {
  const int page = cpanel_page_number(page_word);
  if (page < 0 || !subpanel_ok(sub, "lastsubpanel")) return;
  cpanel_last_subpanel[static_cast<std::size_t>(page)] = 1 << sub;
  if (cpanel_other_hook) cpanel_other_hook(1 << page, 1 << sub);
}

// The bare word (argc 1) is a user's request and gets an answer. With a further word, as in the
// memo's own last line `panel memo 1`, the memo is turned on without a message, so reading the
// memo back prints nothing here.
void set_memo(int argc) {
  if (argc == 1 && cpanel_memo_on) {
    complain("!Already enabled, no need to enable again.");
    return;
  }
  cpanel_memo_on = 1;
  if (argc == 1) print_message("\n *** Panel settings upon Skeinora exit will be restored at next session.\n\n");
}

// A plain function without arguments for the exit list; it reads the preferences folder when it
// runs, not when it is registered.
void write_memo_at_exit() { write_cpanel_memo(preferences_folder); }

// The numbers each option takes, read before anything changes; an option is named exactly.
bool panel_arguments_read(const CommandArgs& a) {
  // The option is words[1], but the number arrays and the indexes passed to the readers count it
  // as 0. In `panel set 3 2` argc is 3, the subpanel is words[3] and its value is ints[2].
  const std::string& option = a.words[1];
  int whole = 0;
  double real = 0;
  auto integers = [&](int from, int to, const char* what) {
    // Stops at argc, so numbers left out are no error; just those given are read, and the first
    // bad one ends the check.
    for (int k = from; k < a.argc && k <= to; ++k)
      if (!integer_argument(a, k, INT_MIN, INT_MAX, what, &whole)) return false;
    return true;
  };
  if (option == "off" || option == "on" || option == "draw" || option == "reset" || option == "info")
    return no_more_arguments(a, 1, ("panel " + option).c_str());
  if (option == "set") return integers(2, 2, "a subpanel number");
  if (option == "lastsubpanel") return argument_given(a, 2, "a subpanel number") && integers(2, 2, "a subpanel number");
  // `invert` is tested first, since it would not read as a real number.
  if (option == "angle")
    return (a.argc >= 2 && match_option(a.words[2], "invert")) || real_argument(a, 1, "an angle in degrees", &real);
  if (option == "click") return integers(2, 2, "a button's number") && no_more_arguments(a, 3, "panel click [LABEL [N]]");
  if (option == "psout") return integers(2, 3, "a panel coordinate") && no_more_arguments(a, 4, "panel psout [FILE [Y0 [Y1]]]");
  // The scale must be positive if it is given; the position is read as two integers, which
  // run_panel_command uses only when both are there.
  if (option == "inview")
    return (a.argc < 2 || positive_real(a, 1, "a scale", &real)) && integers(2, 3, "a position in pixels") &&
           no_more_arguments(a, 4, "panel inview [SCALE [X Y]]");
  if (option == "move") return argument_given(a, 2, "a page") && no_more_arguments(a, 3, "panel move LABEL PAGE");
  if (option == "update") return no_more_arguments(a, 2, "panel update [PAGE]");
  return true;
}

// Checks in order that there is an option, that it is known, that windows exist and that its
// numbers read well, so nothing has changed when one of these is refused.
void panel_command(CommandArgs& a) {
  static const char* const kOptions[] = {"psout", "off",      "on",           "set",  "draw",    "angle",
                                         "reset", "info",     "lastsubpanel", "memo", "colmenu", "colour",
                                         "color", "move",     "click",        "update", "inview"};
  const std::string& option = a.words[1];
  const bool known = std::find(std::begin(kOptions), std::end(kOptions), option) != std::end(kOptions);
  if (!argument_given(a, 0, "an option")) return;
  if (!known) {
    complain_with_string("!unknown option `%s'", option.c_str());
    return;
  }
  if (!windows_needed(("panel " + option).c_str()) || !panel_arguments_read(a)) return;
  // Passes the words from the option on, the integers from index 1 and the real value at index 1,
  // the word right after the option.
  run_panel_command(a.words[1], a.words[2], a.words[3], a.words[4], a.ints[1], a.ints[2], a.ints[3], a.argc,
                    a.doubles[1]);
}

void alert_command(CommandArgs& a) {
  // Follows the rule of panel_alert: a plain complaint if the first label is "OK" and the second
  // is not, "!ALERT:" otherwise. The labels must really have been given, which the test of argc
  // ensures.
  if (a.argc >= 3 && a.words[2] == "OK" && a.words[3] != "OK")
    complain(a.words[1].c_str());
  else
    complain_with_string("!ALERT: %s", a.words[1].c_str());
}

void ppp_command(CommandArgs&) {
  if (windows_needed("ppp")) complain("!Not implemented yet.");
}

// A slider for the tests of the real program, which no page of this build offers yet:
// `testpanel` puts one on the Paint page and shows it (once), `testpanel show` prints its value.
double test_slider_value = 0;
void testpanel_command(CommandArgs& a) {
  static bool made = false;
  if (a.argc >= 1 && a.words[1] == "show") {
    print_message_string(format_text("test slider = %f\n", test_slider_value));
    return;
  }
  // Set only once the panel exists, so a call made too early does not use up the single chance to
  // add the slider.
  if (made || !cpanel_on) return;
  made = true;
  // On the Paint page, which has no widgets of its own to overlap it.
  add_slider(kSliderHorizontal | kSliderLinear, &test_slider_value, nullptr, "drag (me", nullptr, 1 << 10, 10, 200, 8,
             140, 0, 10);
  select_cpanel_page(1 << 10, 1);
}
}  // namespace

int panel_alert(const std::string& message, const std::string& ok, const std::string& cancel) {
  // Nobody is asked; the labels alone decide. ("OK", "Cancel") gives 1, while ("OK", "OK") gives
  // 0, so a caller can use the second form for a message that must not count as agreed.
  if (ok == "OK" && cancel != "OK") {
    complain(message.c_str());
    return 1;
  }
  complain_with_string("!ALERT: %s", message.c_str());
  return 0;
}

// A role that changed reaches the widgets that carry a copy of it, and only them: every other
// colour a widget has (its own fills, the labels of tabs and static labels) stays as it was.
void apply_panel_colour_role(PackedColour PanelColours::*role) {
  const PanelColours& c = cpanel_colours;
  for (PanelWidget* w = panel_widgets; w; w = w->next) {
    if (PanelButton* b = w->button.get()) {
      // Static labels and tabs use one colour for both states and follow just the label and
      // background roles. The `continue` keeps the roles of ordinary buttons from overwriting
      // them.
      if (b->plain || b->tab) {
        if (role == &PanelColours::label) b->label_colour_on = b->label_colour_off = c.label;
        if (role == &PanelColours::bgcolour) b->fill_on = b->fill_off = b->press_colour = c.bgcolour;
        continue;
      }
      if (role == &PanelColours::high) b->fill_on = c.high;
      if (role == &PanelColours::low) b->fill_off = c.low;
      if (role == &PanelColours::press) b->press_colour = c.press;
      if (role == &PanelColours::highlab) b->label_colour_on = c.highlab;
      if (role == &PanelColours::lowlab) b->label_colour_off = c.lowlab;
    } else if (w->slider && role == &PanelColours::sbutton) {
      w->slider->knob_colour = c.sbutton;
    }
  }
}

// Parses the colour, sets one or two roles from the name, then hands the changed roles to the
// widgets. A colour that does not parse leaves everything as it was, and par::silent is 1 until
// the function returns.
void set_panel_colour(const std::string& name, const std::string& spec) {
  SilentForAWhile quiet;
  if (name == "set") return;
  int r = 0, g = 0, b = 0;
  if (!parse_colour_rgb(spec, &r, &g, &b, nullptr, nullptr, nullptr)) return;
  const PackedColour colour = pack_rgba(r, g, b);
  PanelColours& c = cpanel_colours;
  auto is = [&](const char* keyword) { return match_option_nocase(name, keyword); };
  // Filled by `set` and worked through at the end, so that names which stand for two roles, such
  // as `button` and `blab`, need no special case.
  std::vector<PackedColour PanelColours::*> changed;
  auto set = [&](PackedColour PanelColours::*role) {
    c.*role = colour;
    changed.push_back(role);
  };
  // Only looked up here; the two names of the background are tested before the result is used.
  const auto named = std::find_if(panel_colour_roles.begin(), panel_colour_roles.end(),
                                  [&](const PanelColourRole& role) { return is(role.keyword); });
  if (is("background") || is("bgcolor")) {
    set(&PanelColours::bgcolour);  // the panel clears with it at every frame
  } else if (named != panel_colour_roles.end()) {
    set(named->role);
    // Buttons made later take this colour as their fill, so it has to follow the role or new
    // buttons would differ from those already there.
    if (named->role == &PanelColours::low) default_button_colour = colour;
  } else if (is("blab")) {
    set(&PanelColours::lowlab);
    set(&PanelColours::highlab);
  } else if (is("button")) {
    set(&PanelColours::low);
    set(&PanelColours::high);
    default_button_colour = colour;
  } else {
    complain_with_string("!Unrecognized option `%s'.", name.c_str());
  }
  for (auto role : changed) apply_panel_colour_role(role);
  redisplay_window(1);
}

// Every role and every colour of every widget inverted, so that the panel looks inverted
// as it is, each widget keeping its own colours; twice gives everything back.
void invert_panel_colours() {
  // The roles are inverted along with the widgets, so the saved colour file matches what is on
  // screen.
  for (const PanelColourRole& role : panel_colour_roles) cpanel_colours.*role.role = inverted(cpanel_colours.*role.role);
  for (PanelWidget* w = panel_widgets; w; w = w->next) {
    if (PanelButton* b = w->button.get()) {
      // The widget's own five colours are flipped instead of being copied from the roles; copying
      // would wipe out colours given to single buttons.
      for (PackedColour* colour : {&b->fill_on, &b->fill_off, &b->press_colour, &b->label_colour_on, &b->label_colour_off})
        *colour = inverted(*colour);
    } else if (w->slider) {
      w->slider->knob_colour = inverted(w->slider->knob_colour);
    }
  }
}

// One command per role, in a form that set_panel_colour reads back. The lowest byte is red: a role
// of 0xFF302010 is written as #102030, without its alpha.
std::string panel_colour_file_text() {
  std::string text;
  for (const PanelColourRole& role : panel_colour_roles) {
    const PackedColour c = cpanel_colours.*role.role;
    text += format_text("panel colour %s #%02x%02x%02x\n", role.keyword, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  }
  return text;
}

// The word "-" inverts the colours; any other word is a file name, completed with .sks. The
// success message comes after commit, so it is not printed when the file could not be written.
void panel_colour_save_or_invert(const std::string& word) {
  if (word == "-") {
    invert_panel_colours();
    return;
  }
  std::string name = word;
  ensure_extension(".sks", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  std::fputs(panel_colour_file_text().c_str(), out.file());
  if (!out.commit()) return;
  print_message_string(format_text("Panel colour commands written to file `%s'.\n", name.c_str()));
}

// Searches all widgets, not just those on the current page, and moves each button whose on label
// or present label matches. The page mask is replaced, so a button that was on several pages ends
// up on one.
void move_panel_buttons(const std::string& label, const std::string& page_word) {
  const int page = cpanel_page_number(page_word);
  if (page < 0) return;
  for (PanelWidget* w = panel_widgets; w; w = w->next)
    if (w->button && (match_option(label, w->button->label_on.c_str()) ||
                      match_option(label, w->button->shown_label().c_str())))
      w->page_mask = 1 << page;
}

// Without a label it lists the buttons of the active page and their positions. With one it presses
// match number n, counted from 0: for n = 1 the first match is only printed and the second one is
// pressed.
void click_panel_button(const std::string& label, int n, bool has_label) {
  if (!cpanel_mouse_enabled) {
    if (has_label) complain("!the control panel's input is off: `panel on' first");
    return;
  }
  if (!active_panel_widgets) return;
  int found = 0;
  std::string labels;
  for (PanelWidget* w = active_panel_widgets; w; w = w->next_active) {
    PanelButton* b = w->button.get();
    if (!b) continue;
    // Taken before the click: the action may change what the button shows.
    const std::string shown = b->shown_label();
    // The quotes are part of the search, so `inv' is not taken as already listed because `invert'
    // is. Static labels and hidden widgets are left out of the list.
    if (!b->plain && !w->hidden && labels.find("`" + shown + "'") == std::string::npos)
      labels += (labels.empty() ? "`" : ", `") + shown + "'";
    if (has_label && shown != label) continue;
    print_message_string(format_text("%s at %.0f,%.0f\n", shown.c_str(), b->x, b->y));
    if (has_label && found++ == n) {
      print_message_string(format_text("clicking on %s at %.0f,%.0f\n", shown.c_str(), b->x, b->y));
      // As a press of the mouse: a toggle flips before its action runs.
      *b->state = 1 - *b->state;
      if (b->callback) b->callback(b->arg);
    }
  }
  // After the loop `found` is the number of matches, so n was reached only if found is greater:
  // two matches satisfy n = 0 or 1, but n = 2 ends here.
  if (has_label && found <= n)
    complain(format_text(found == 0 ? "!no button `%s' on this page; its buttons are %s"
                                    : "!no button `%s' of that number on this page; its buttons are %s",
                         label.c_str(), labels.c_str()));
}

// An empty word stands for the main page. The page is only checked for being valid; the sliders of
// all pages are brought up to date.
void update_panel_sliders(const std::string& page_word) {
  if (cpanel_page_number(page_word.empty() ? "main" : page_word) < 0 || !cpanel_on) return;
  sync_all_sliders();
  redisplay_window(1);
}

namespace {
// The width in panel units that a text takes in the panel's font.
double panel_text_width(const std::string& text) {
  // The font gives pixels; the window's scale turns them into the units in which widgets are
  // placed.
  return bitmap_string_width(cpanel_font, text.c_str()) * window_table[1].pixel_scale_x;
}

// What a widget draws beyond its box: a button its widest label, a radio group its markers and
// widest label, a slider nothing (its label lies inside its box).
double drawn_text_width(const PanelWidget& w) {
  // Stays 0 for a slider. A button counts the wider of its two labels, so the result does not
  // change when it is toggled.
  double width = 0;
  if (w.radio) {
    for (const std::string& label : w.radio->labels) width = std::max(width, panel_text_width(label));
    width += w.radio->marker_width;
  } else if (w.button) {
    width = std::max(panel_text_width(w.button->label_on), panel_text_width(w.button->label_off));
  }
  return width;
}
}  // namespace

void list_panel_widgets() {
  print_message("List of visible panel objects:\n");
  long total = 0, rounded_total = 0;
  for (PanelWidget* w = active_panel_widgets; w; w = w->next_active) {
    if (w->hidden) continue;
    std::string what;
    double x = w->x0, y = w->y0, width = w->x1 - w->x0, height = w->y1 - w->y0;
    if (w->radio) {
      what = format_text("RADIO BUTTON %s at ", w->radio->labels.empty() ? "" : w->radio->labels[0].c_str());
    } else if (w->button) {
      what = format_text("BUTTON %s/%s at ", w->button->label_off.c_str(), w->button->label_on.c_str());
      // A label takes no press: its size is where its text is drawn, the font's line from
      // a little below the text's foot.
      if (w->button->plain) {
        // Works out the box of the text itself. With area_height 7, sy 0.5, a 13-pixel font and an
        // x 6 pixels wide, the foot is (7 - 4.8) / 2 = 1.1 above area_y, line is 6.5, y lies 1.625
        // below the foot and the height is 5.85.
        const PanelButton& b = *w->button;
        const double sy = window_table[1].pixel_scale_y;
        const double line = (stroke_font_on ? 10 : bitmap_font_height(cpanel_font)) * sy;
        const double foot = b.area_y + (b.area_height - 1.6 * sy * bitmap_string_width(cpanel_font, "x")) / 2;
        x = b.x, y = foot - 0.25 * line;
        width = drawn_text_width(*w);
        height = 0.9 * line;
      }
    } else if (w->slider) {
      what = format_text("SLIDER %s at ", w->slider->label.c_str());
    }
    // Goes up to the next multiple of 16 and beyond a size that already is one: 100 bytes count as
    // 112, and so do 96.
    const int bytes = w->storage_bytes(), rounded = bytes / 16 * 16 + 16;
    total += bytes;
    rounded_total += rounded;
    print_message_string(what + format_text("(%.1f, %.1f), size (%.1f, %.1f), text %.1f wide, panel %d, %d (%d) bytes.\n",
                                            x, y, width, height, drawn_text_width(*w), w->page_mask, bytes, rounded));
  }
  print_message_string(format_text("Total memory used is %ld (%ld) bytes.\n", total, rounded_total));
  print_message_string(format_text("Current control panel is %d, subpanel %d\n", current_cpanel_page,
                                   current_cpanel_subpanel));
}

// Writes commands that set_last_subpanel and set_page read back, with masks turned into bit
// numbers: mask 8 is written as 3.
std::string cpanel_memo_text() {
  std::string text = format_text("require cPanelTabLayout %d\n\n", kTabLayoutVersion);
  for (int page = 0; page < kPanelPages; ++page) {
    const int mask = cpanel_last_subpanel[static_cast<std::size_t>(page)];
    // Mask 1, subpanel 0, is the default and needs no line; page 9 gets its line whatever its mask
    // is.
    if (mask != 1 || page == 9) text += format_text("panel lastsubpanel %d %d\n", page, find_bit_index(mask));
  }
  // Pages that start a mode of their own are not entered again at start-up.
  const int page = find_bit_index(current_cpanel_page);
  if (page != 2 && page != 7 && page != 13 && page != 14 && page != 20 && page != 23)
    text += format_text("panel set %d %d\n", page, find_bit_index(current_cpanel_subpanel));
  return text + "panel memo 1\n";
}

void write_cpanel_memo(const std::string& folder) {
  // Without a panel or a folder there is nothing worth keeping, and returning before the open
  // leaves an earlier memo untouched.
  if (!graphics_on || !cpanel_on || folder.empty() || !cpanel_memo_on) return;
  AtomicOutput out;
  if (!out.open(folder + "/" + kCpanelMemoFile)) return;
  std::fputs(cpanel_memo_text().c_str(), out.file());
  out.commit();
}

void run_panel_command(const std::string& option, const std::string& a, const std::string& b, const std::string&,
                       int, int int_b, int int_c, int argc, double real_a) {
  // The panel inside the view may be placed before it is first drawn (the stereo layout).
  if (option == "inview" && graphics_on && main_loop_started) {
    // SCALE (view pixels per panel unit) [X Y] (its lower left corner in view pixels).
    if (argc >= 2) place_cpanel_in_view(real_a, argc >= 4 ? int_b : cpanel_view.ox, argc >= 4 ? int_c : cpanel_view.oy);
    // Printed with or without a scale, so plain `panel inview` reports the present placement. A
    // scale without both coordinates keeps the lower left corner where it was.
    print_message_string(format_text("control panel in the view: scale %g at (%g, %g)\n", cpanel_view.scale,
                                     cpanel_view.ox, cpanel_view.oy));
    return;
  }
  // From here on the options need the panel and a running main loop; `inview` was dealt with above
  // because it does not need cpanel_on.
  if (!cpanel_on || !main_loop_started) return;
  if (option == "psout") {
    // The last argument is the number of words after the option, which tells how many of FILE, Y0
    // and Y1 were given.
    write_cpanel_eps(argc >= 2 ? a : "", int_b, int_c, argc - 1);
  } else if (option == "off") {
    install_panel_mouse(false);
    // Cleared before the drawing, so that it shows the panel as off, while cpanel_drawing_enabled
    // is cleared after it, or the dimmed picture would not be drawn.
    cpanel_mouse_enabled = 0;
    // Drawn once more at once, dimmed: the window then keeps that picture.
    draw_control_panel();
    cpanel_drawing_enabled = 0;
  } else if (option == "on") {
    install_panel_mouse(true);
    // Both switches must be on again before the redisplay for the panel to be drawn with its input
    // live.
    cpanel_mouse_enabled = cpanel_drawing_enabled = 1;
    redisplay_window(1);
  } else if (option == "set" && (argc == 2 || argc == 3)) {
    set_page(a, int_b, argc);
  } else if (option == "draw") {
    draw_control_panel();
  } else if (option == "angle") {
    // `invert` goes from upright to half a turn, and from any other angle back to 0. A number is
    // in degrees: 90 is stored as about 1.571.
    if (match_option(a, "invert"))
      cpanel_angle = cpanel_angle == 0 ? M_PI : 0;
    else
      cpanel_angle = real_a * M_PI / 180;
  } else if (option == "reset") {
    // Puts the angle and the kind of font back first, then chooses the font that fits the window's
    // present width.
    cpanel_angle = 0;
    stroke_font_on = 0;
    choose_cpanel_font(window_table[1].width);
  } else if (option == "info") {
    list_panel_widgets();
  } else if (option == "lastsubpanel") {
    set_last_subpanel(a, int_b);
  } else if (option == "memo") {
    set_memo(argc);
  } else if (option == "colmenu") {
    // Schemes given before the menus exist wait and join the menu when it is built.
    if (argc != 3)
      complain("!Wrong number of parameters.");
    else
      add_colour_scheme_menu_entry(a, b);
  } else if (option == "colour" || option == "color") {
    // One word after the option is a file name or "-"; two are a role and a colour.
    if (argc == 2)
      panel_colour_save_or_invert(a);
    else if (argc == 3)
      set_panel_colour(a, b);
  } else if (option == "move") {
    move_panel_buttons(a, b);
  } else if (option == "click") {
    click_panel_button(a, int_b, argc >= 2);
  } else if (option == "update") {
    update_panel_sliders(argc >= 2 ? a : "");
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
  }
}

void register_panel_commands() {
  register_command("alert", alert_command);
  register_command("panel", panel_command);
  register_command("ppp", ppp_command);
  // Tests set this environment variable; without it `testpanel` is not a command at all.
  if (std::getenv("SKEINORA_TEST_FIXTURES")) register_command("testpanel", testpanel_command);
  add_exit_routine(write_memo_at_exit);
  add_reset_step(ResetPlace::kSlidersEnd, refresh_cpanel);
  // Undoes `panel off` at a reset. The argc of 1 counts the option alone, and the call does
  // nothing if there is no panel.
  add_reset_step(ResetPlace::kPanelOn, [] { run_panel_command("on", "", "", "", 0, 0, 0, 1, 0); });
  add_reset_step(ResetPlace::kPanelPages, reset_tangle_page_offset);
  add_reset_step(ResetPlace::kEnd, refresh_cpanel);
}
