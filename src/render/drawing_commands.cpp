/*
 * Commands that set how the view is drawn and buffered, and that draw or time its frames. A
 * command handler checks its arguments and complains before anything changes, then passes the
 * values on to a setter that can also be called directly. Setters mostly store into shared
 * parameters and set par::dirty, or mark the pick matrices stale, so that later drawing catches
 * up. Frames drawn at once go through view_display_callback, whichever display function is
 * installed. Registration adds the command names and the steps that a reset runs for the frame
 * limit, the buffers and the head.
 */
#include "render/drawing_commands.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/camera.h"
#include "render/display_functions.h"
#include "render/knot_scene.h"
#include "render/mouse_view.h"
#include "render/output_functions.h"
#include "render/view_display.h"
#include "render/window_table.h"

// Least wait in seconds before a disp frame; a negative value means no limit.
double frame_interval_limit = -1;

namespace {
// Which buffers the frame clears, kept beside clear_mask for the report and the numeric forms.
bool clear_colour = true, clear_depth = true;

// The intervals of the last 30 `disp` frames.
struct FrameTiming {
  // Negative until the first frame, which therefore records no interval.
  double last_frame = -1;
  std::array<double, 30> intervals{};
  // Slot to be written next; it runs from 0 to 29 and wraps, so the oldest interval is
  // overwritten.
  int next = 0;
  int refresh_calls = 0;
};
FrameTiming timing;

// One copy of the drawing settings; nothing until the first save.
struct SavedDrawSettings {
  double trx, try_, par[6], view_scale;
  std::uint32_t drawing_mode;
  double cradius, sradius, bradius;
  int nsegments, ncurve;
  Mat4 view;
  int vcn;
  double vcA, saturation, hstart, hincr, value;
  PackedColour background;
  int verbose, silent;
  double broff;
  std::string method;
};
std::optional<SavedDrawSettings> saved_draw_settings;

// The timed head: beads per period, the period, its start and the command run at its end.
struct HeadTimer {
  double rate = 0;
  double period = 10.8;
  double start = 0;
  std::optional<std::string> done_command;
};
HeadTimer head_timer;
// Turns true at the first call of set_component_radii, which then gives the components their
// common starting radius.
bool component_radii_initialised = false;

void apply_clear_selection() {
  // Frames read the mask and not the two flags, so this must follow a change of either.
  clear_mask = (clear_colour ? GL_COLOR_BUFFER_BIT : 0u) | (clear_depth ? GL_DEPTH_BUFFER_BIT : 0u);
}

// Draws straight away through the installed callback instead of waiting for the event loop.
// Without a current view window it does nothing.
void draw_one_frame() {
  if (!make_view_current()) return;
  view_display_callback();
}

void sbuffer_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "sbuffer") || !windows_needed("sbuffer")) return;
  set_double_buffering(0);
}
void dbuffer_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "dbuffer") || !windows_needed("dbuffer")) return;
  set_double_buffering(1);
}

void display_command(CommandArgs& a) {
  static const char* const forms = "disp [query | celtic | aug6 | WORD | limit RATE | refresh N]";
  if (a.argc == 2 && match_option(a.words[1], "limit")) {
    double rate = 0;
    if (!real_argument(a, 1, "a frame rate", &rate)) return;
  } else if (a.argc == 2 && match_option(a.words[1], "refresh")) {
    int every = 0;
    // The count must be at least 1, since display_now uses it as a divisor.
    if (!integer_argument(a, 1, 1, INT_MAX, "a number of calls", &every)) return;
  } else if (a.argc == 2) {
    unknown_option(a, 0, forms);
    return;
  } else if (!no_more_arguments(a, 2, forms)) {
    return;
  }
  // Without the windows there is no frame to draw: scripts written for both ways of running
  // draw their frames with disp, which then passes in silence, as the frame rate limit is kept.
  display_now(a.words[1], a.ints[1], a.doubles[1], a.argc);
}

void clrfun_command(CommandArgs& a) {
  static const char* const forms = "clrfun [LETTERS of c f d z n t A | 0 | 1 | 2 | 3]";
  if (!no_more_arguments(a, 1, forms)) return;
  if (a.argc == 1) {
    const std::string& w = a.words[1];
    const char first = w.empty() ? '\0' : w[0];
    if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
      // The word is checked as far as an A and no further, because set_clear_buffers returns at
      // the A and does not look at later letters.
      for (char c : w)
        if (c == 'A') {
          break;
        } else if (!std::strchr("cfdznt", c)) {
          complain("!Unknown option.");
          return;
        }
    } else {
      int n = 0;
      if (!integer_argument(a, 0, 0, 3, "a choice of buffers", &n)) return;
    }
  }
  if (!windows_needed("clrfun")) return;
  set_clear_buffers(a.ints[0], a.words[1], a.argc);
}

void parsave_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "parsave")) return;
  save_restore_draw_parameters(0);
}
void parrestore_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "parrestore")) return;
  save_restore_draw_parameters(1);
}

void mcyl_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  const bool all = match_option(w, "all");
  // on and off are settled first, so they are not mistaken for a component and take no radius.
  if (a.argc >= 1 && (match_option(w, "off") || match_option(w, "on"))) {
    if (!no_more_arguments(a, 1, "mcyl on | off")) return;
  } else if (a.argc == 2 || a.argc == 3) {
    // A component is a number (a range is clamped to the link) or last; the radius a number,
    // not below 0 (a radius of 0 is refused as a bad value further on).
    for (int k = 0; k < a.argc - 1; ++k) {
      const auto i = static_cast<std::size_t>(k);
      int c = 0;
      // Only the first argument may be a word. Whole numbers pass even when out of range, as
      // set_component_radii limits them; anything else goes to component_argument, which can
      // refuse it.
      const bool named = k == 0 && (all || match_option(w, "last"));
      const bool whole = is_number_kind(a.kinds[i]) && a.doubles[i] == std::floor(a.doubles[i]);
      if (!named && !whole && !component_argument(a, k, &c)) return;
    }
    // The radius is the last argument, the second after one component and the third after a range.
    const auto r = static_cast<std::size_t>(a.argc - 1);
    if (!is_number_kind(a.kinds[r]) || a.doubles[r] < 0) {
      complain(format_text("!`%s' is not a tube radius above 0", a.words[r + 1].c_str()));
      return;
    }
  }
  // Both possible radii are passed, doubles[1] for the two-argument form and doubles[2] for the
  // three-argument form; the count tells the setter which to use.
  set_component_radii(w, a.ints[0], a.ints[1], a.argc, a.doubles[1], a.doubles[2]);
}

void head_command(CommandArgs& a) {
  static const char* const forms = "head N | init | off | tset [RATE [PERIOD [COMMAND]]] | tdraw";
  const std::string& w = a.words[1];
  // init and off win over tset, in the same order as the branches that act on the word below.
  const bool tset = !match_option(w, "init") && !match_option(w, "off") && match_option(w, "tset");
  int count = 0;
  double rate = 0;
  if (!argument_given(a, 0, format_text("a number of beads or an option: %s", forms).c_str())) return;
  if (tset) {
    // rate serves these checks only, first for the rate and then for the period; the values that
    // are stored come from a.doubles.
    if (a.argc >= 2 && !real_within(a, 1, 0, INFINITY, "a number of beads per period", &rate)) return;
    // A period of zero or less would divide the grown head by zero: refused, nothing changes.
    if (a.argc >= 3 && !real_argument(a, 2, "a period in seconds", &rate)) return;
    if (a.argc >= 3 && rate <= 0) {
      complain_with_double("!the period must be positive, not %f", rate);
      return;
    }
    if (!no_more_arguments(a, 4, forms)) return;
  } else if (match_option(w, "init") || match_option(w, "off") || match_option(w, "tdraw")) {
    if (!no_more_arguments(a, 1, forms)) return;
  } else if (a.kinds[0] == kWordText) {
    unknown_option(a, 0, forms);
    return;
  } else if (!integer_argument(a, 0, 0, INT_MAX, "a number of beads", &count) || !no_more_arguments(a, 1, forms)) {
    return;
  }
  if (!windows_needed("head")) return;
  // Switched on here for a count, tset and tdraw alike; init and off, and a tdraw whose growth has
  // ended, switch it off again.
  head_mode = 1;
  if (match_option(w, "init") || match_option(w, "off")) {
    head_mode = 0;
  } else if (tset) {
    const ComponentRecord& first = component_table[0];
    // When the integer value of the rate is 0, the bead count of the first component is used, so
    // that component grows to its full length in one period.
    head_timer.rate = a.ints[1] != 0 ? a.doubles[1] : (component_count > 0 ? first.last - first.first + 1 : 0);
    if (a.argc >= 3) head_timer.period = a.doubles[2];
    head_timer.start = seconds_since_start();
    if (par::verbose >= 2)
      print_message(format_text("drawing %.2f beads every %.2f seconds\n", head_timer.rate, head_timer.period));
    if (a.argc >= 4) head_timer.done_command = a.words[4];
  } else if (match_option(w, "tdraw")) {
    // Beads grown since tset: at 50 beads per 10 seconds, 4 seconds give 20. The head follows the
    // clock, not the number of frames drawn.
    const double grown = head_timer.rate * (seconds_since_start() - head_timer.start) / head_timer.period;
    // A head past every component ends the growth; so does one too large to count.
    bool longer = false;
    // Infinite, undefined or huge values would not fit the int below. They leave longer false,
    // which ends the growth.
    if (std::isfinite(grown) && std::fabs(grown) < 1e9) {
      head_count = static_cast<int>(std::lround(grown));
      // Growth goes on while at least one component has head_count beads or more, so the longest
      // component decides when it is over.
      for (int c = 0; c < component_count; ++c)
        if (component_table[static_cast<std::size_t>(c)].last - component_table[static_cast<std::size_t>(c)].first + 1 >= head_count)
          longer = true;
    }
    if (!longer) {
      head_mode = 0;
      if (head_timer.done_command) {
        // The line is copied and the stored command cleared before it runs, because it may itself
        // be a head tset with a new command, which a later reset would wipe out. It also makes the
        // command run just once.
        const std::string line = *head_timer.done_command;
        head_timer.done_command.reset();
        run_command_line(line);
      }
    }
  } else {
    head_count = a.ints[0];
    if (par::verbose >= 2) print_message(format_text("drawing only first %d beads of each component\n", head_count));
  }
  par::dirty = 1;
  redisplay_view();
}

void nonprop_command(CommandArgs& a) {
  if (a.argc < 1) {
    // A count of 0 asks the setter for a report, 3 makes it store the values.
    set_nonprop_scale(0, 0, 0, 0);
    return;
  }
  if (!number_arguments(a, 0, "nonprop [X [Y [Z]]]") || !no_more_arguments(a, 3, "nonprop [X [Y [Z]]]")) return;
  set_nonprop_scale(3, a.doubles[0], a.doubles[1], a.doubles[2]);
}
}  // namespace

void set_double_buffering(int on) {
  // The draw buffer belongs to the GL context, so the view's window must be current first.
  if (!graphics_on || !make_view_current()) return;
  double_buffered = on;
  // Drawing to the front buffer shows shapes as they are made; the back buffer stays hidden until
  // it is swapped.
  glDrawBuffer(on ? GL_BACK : GL_FRONT);
  if (par::Debug) std::fputs(on ? "Set to doublebuffering.\n" : "Set to singlebuffering.\n", stderr);
}

// Called by `disp celtic`; while it is null that word draws nothing.
void (*celtic_display_hook)() = nullptr;

void display_now(const std::string& word, int n, double x, int argc) {
  // The limit is a setting and is kept without graphics too; drawing needs a window.
  if (argc == 2 && match_option(word, "limit")) {
    // A limit of no frames at all would keep every later `disp` waiting for ever.
    if (!(x > 0)) {
      // The test is written as a negation so that NaN, for which each comparison is false, is
      // refused too.
      complain_with_double("!the frame rate limit must be positive, not %f", x);
      return;
    }
    // Stored as an interval: 25 frames per second become 0.04 seconds.
    frame_interval_limit = 1.0 / x;
    return;
  }
  if (!graphics_on) return;
  const double entry = seconds_since_start();
  // The wait counts from the entry of this call and not from the last frame, so time spent between
  // calls does not shorten it. The loop keeps the processor busy until then.
  if (frame_interval_limit >= 0)
    while (seconds_since_start() - entry < frame_interval_limit) {
    }
  const double now = seconds_since_start();
  if (timing.last_frame >= 0) {
    // Taken after the wait, so the recorded intervals include the effect of the limit.
    timing.intervals[static_cast<std::size_t>(timing.next)] = now - timing.last_frame;
    timing.next = (timing.next + 1) % 30;
  }
  timing.last_frame = now;
  // Some words set par::Drawing for their own frame; the old value is put back at the end, so the
  // setting does not outlast the call.
  const int drawing = par::Drawing;
  if (argc == 0) {
    view_display_callback();
  } else if (argc == 1) {
    if (match_option(word, "query")) {
      std::string text;
      for (int k = 0; k < 30; ++k) {
        const double interval = timing.intervals[static_cast<std::size_t>(k)];
        // Printed as frames per second, six to a line, with 0 for a slot not yet filled. The order
        // is that of the slots, so the newest frame need not be last.
        text += format_text("%.3f ", interval > 0 ? 1.0 / interval : 0.0);
        if (k % 6 == 5) text += "\n";
      }
      print_message_string(text);
      draw_one_frame();
    } else if (match_option(word, "celtic")) {
      if (celtic_display_hook) celtic_display_hook();
    } else if (match_option(word, "aug6")) {
      print_message("august 6\n");
      par::locdirty = par::dirty = 1;
      redisplay_view();
    } else {
      // An unrecognised word is not an error here: it draws one frame with par::Drawing set to 1.
      par::Drawing = 1;
      draw_one_frame();
    }
  } else if (argc == 2 && match_option(word, "refresh")) {
    // With n = 3 the third, sixth and ninth calls redraw. The counter is shared by all refresh
    // calls, whatever their n.
    if (n >= 1 && ++timing.refresh_calls % n == 0) redisplay_view();
  }
  par::Drawing = drawing;
}

void set_clear_buffers(int n, const std::string& word, int argc) {
  if (!graphics_on) return;
  if (argc < 1) {
    print_message_string(std::string("Clearing these buffers: ") + (clear_colour ? "colour buffer  " : "") +
                         (clear_depth ? "depth buffer" : "") + "\n");
    return;
  }
  const char first = word.empty() ? '\0' : word[0];
  if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) {
    // The letters state the whole selection, not changes to it: c alone clears colour and stops
    // clearing depth, and t alone leaves both off. Letters act from left to right, so n cancels
    // those before it.
    bool colour = false, depth = false;
    int drag = 0;
    for (char c : word) {
      switch (c) {
        case 'c':
        case 'f': colour = true; break;
        case 'd':
        case 'z': depth = true; break;
        case 'n': colour = depth = false; break;
        case 't': drag = 1; break;
        case 'A':
          // A clears both buffers at once, whatever is selected, and returns before the stored
          // selection is touched.
          if (make_view_current()) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
          redisplay_view();
          return;
        default: complain("!Unknown option."); return;
      }
    }
    // Stored only after the whole word has been read, so an unknown letter leaves the old
    // selection intact.
    clear_colour = colour;
    clear_depth = depth;
    clear_on_view_drag = drag;
  } else {
    switch (n) {
      // The numbers name what is left out: 0 nothing, 1 colour, 2 depth, 3 both. Other values keep
      // the selection.
      case 0: clear_colour = clear_depth = true; break;
      case 1: clear_colour = false, clear_depth = true; break;
      case 2: clear_colour = true, clear_depth = false; break;
      case 3: clear_colour = clear_depth = false; break;
      default: break;
    }
  }
  apply_clear_selection();
}

void save_restore_draw_parameters(int which) {
  if (which == 0) {
    SavedDrawSettings s;
    s.trx = par::trx, s.try_ = par::try_;
    // The six parameters are separate variables, gathered by address for the loop. The restoring
    // branch must list them in the same order.
    const double* pars[6] = {&par::par0, &par::par1, &par::par2, &par::par3, &par::par4, &par::par5};
    for (int k = 0; k < 6; ++k) s.par[k] = *pars[k];
    s.view_scale = par::vscale, s.drawing_mode = knot_drawing_mode;
    s.cradius = par::cradius, s.sradius = par::sradius, s.bradius = par::bradius;
    s.nsegments = par::nsegments, s.ncurve = par::ncurve, s.view = view_matrix;
    s.vcn = par::vcn, s.vcA = par::vcA, s.saturation = par::saturation, s.hstart = par::hstart, s.hincr = par::hincr;
    s.value = par::value, s.background = par::background, s.verbose = par::verbose, s.silent = par::silent;
    s.broff = par::broff;
    // Without graphics the method name is not read, so the name from an earlier save is carried
    // over into the new one.
    s.method = saved_draw_settings ? saved_draw_settings->method : std::string();
    if (graphics_on) s.method = draw_method_name;
    saved_draw_settings = s;
  } else if (which == 1) {
    // Before the first save there is nothing to restore: a zero view matrix and scale would
    // leave nothing to see.
    if (!saved_draw_settings) {
      complain("!no drawing settings have been saved (parsave)");
      return;
    }
    const SavedDrawSettings& s = *saved_draw_settings;
    par::trx = s.trx, par::try_ = s.try_;
    double* pars[6] = {&par::par0, &par::par1, &par::par2, &par::par3, &par::par4, &par::par5};
    for (int k = 0; k < 6; ++k) *pars[k] = s.par[k];
    par::vscale = s.view_scale, knot_drawing_mode = s.drawing_mode;
    par::cradius = s.cradius, par::sradius = s.sradius, par::bradius = s.bradius;
    par::nsegments = s.nsegments, par::ncurve = s.ncurve, view_matrix = s.view;
    par::vcn = s.vcn, par::vcA = s.vcA, par::saturation = s.saturation, par::hstart = s.hstart, par::hincr = s.hincr;
    par::value = s.value, par::background = s.background, par::verbose = s.verbose, par::silent = s.silent;
    par::broff = s.broff;
    // The view matrix and scale have just been replaced, so matrices kept for picking no longer
    // match what is seen.
    pick_matrices_stale = 1;
    // The method comes last, when the other settings are already back. An empty name means none
    // was ever recorded, and the present method stays.
    if (graphics_on && !s.method.empty()) set_draw_method(s.method);
  }
}

void set_component_radii(const std::string& word, int a, int b, int argc, double r2, double r3) {
  if (!component_radii_initialised) {
    component_radii_initialised = true;
    // Done once, so that components without a radius of their own keep the common one when
    // separate radii are switched on, and later calls do not overwrite radii already set.
    for (ComponentRecord& r : component_table) r.radius = par::cfat;
  }
  const int first = match_option(word, "last") ? component_count - 1 : a;
  if (match_option(word, "off")) {
    multi_valued_cylinders = 0;
    print_message("Multi-valued cylinders disabled.\n");
    par::dirty = 1;
    return;
  }
  if (match_option(word, "on")) {
    multi_valued_cylinders = 1;
    print_message("Multi-valued cylinders enabled.\n");
    par::dirty = 1;
    return;
  }
  // An empty range to start with; the branches below fill it.
  int from = 0, to = -1;
  double radius = 0;
  if (match_option(word, "all")) {
    from = 0, to = component_count - 1, radius = r2;
  } else if (argc == 2) {
    from = to = first, radius = r2;
  } else if (argc == 3) {
    // The ends may come in either order: components 5 and 2 of a link of four give the range 2 to
    // 3.
    from = std::max(std::min(first, b), 0);
    to = std::min(std::max(first, b), component_count - 1);
    radius = r3;
  } else {
    complain("!Needs another parameter.");
    return;
  }
  // A range without an existing component sets nothing and is not reported as set.
  from = std::max(from, 0);
  // A single component past the end turns into an empty range here: component 7 of four gives from
  // 7 and to 3, which the next test refuses.
  to = std::min(to, component_count - 1);
  if (radius == 0 || from > to) {
    complain("!bad value for parameter");
    return;
  }
  // Setting a radius also switches separate radii on, so no `mcyl on` is needed.
  multi_valued_cylinders = 1;
  if (par::verbose)
    print_message(format_text("Setting radius of components #%d to #%d to %f.\n", from, to, radius));
  for (int c = from; c <= to; ++c) component_table[static_cast<std::size_t>(c)].radius = radius;
  par::dirty = par::locdirty = 1;
}

void set_nonprop_scale(int n, double x, double y, double z) {
  if (n < 1) {
    // Reporting changes nothing, so neither the redraw mark nor the pick matrices are touched.
    print_message(format_text("Current non-proportional scaling: (%.3f, %.3f, %.3f).\n", nonprop_scale[0],
                              nonprop_scale[1], nonprop_scale[2]));
    return;
  }
  nonprop_scale[0] = x, nonprop_scale[1] = y, nonprop_scale[2] = z;
  // The scaling changes where beads appear in the window, so picking has to rebuild its matrices.
  pick_matrices_stale = 1;
  par::dirty = 1;
}

void register_draw_commands() {
  // Names separated by commas lead to the same handler.
  register_command("sbuffer,sbuff", sbuffer_command);
  register_command("dbuffer,dbuff", dbuffer_command);
  register_command("disp,display", display_command);
  register_display_function_commands();
  register_command("clrfun,clrf", clrfun_command);
  register_command("parsave,pars", parsave_command);
  register_command("parrestore,parr,parres", parrestore_command);
  register_command("mcyl", mcyl_command);
  register_command("head", head_command);
  register_command("nonprop", nonprop_command);
  add_reset_step(ResetPlace::kWindowCallbacks, [] { frame_interval_limit = -1; });
  add_reset_step(ResetPlace::kGlState, [] {
    // The letters z and f select depth and colour, and the missing t turns off clear_on_view_drag.
    set_clear_buffers(0, "zf", 1);
    set_double_buffering(1);
  });
  add_reset_step(ResetPlace::kShading, [] { head_mode = 0; });
}
