#include "command/reset.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "command/aliases.h"
#include "command/command_files.h"
#include "command/frame_loops.h"
#include "command/function_keys.h"
#include "command/if_until.h"
#include "command/line_executor.h"
#include "command/timed_functions.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/component_commands.h"
#include "core/data_recording.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/time_specs.h"

int keep_view_on_reset = 0;
PackedColour startup_background = 0;

namespace {
std::unordered_set<void (*)()>& reset_hooks() {
  static std::unordered_set<void (*)()> hooks;
  return hooks;
}

std::array<std::vector<void (*)()>, static_cast<std::size_t>(ResetPlace::kCount)> reset_steps;

void run_reset_steps(ResetPlace place) {
  for (void (*step)() : reset_steps[static_cast<std::size_t>(place)]) step();
}

enum class ResetKind { Plain, KeepView, Sliders, All, DClean, Clean };

ResetKind reset_kind(const std::string& word) {
  if (match_option(word, "keepview")) return ResetKind::KeepView;
  if (match_option(word, "sliders")) return ResetKind::Sliders;
  if (match_option(word, "all")) return ResetKind::All;
  if (match_option(word, "dclean")) return ResetKind::DClean;
  if (match_option(word, "clean")) return ResetKind::Clean;
  return ResetKind::Plain;
}
}  // namespace

void add_reset_step(ResetPlace place, void (*step)()) {
  auto& steps = reset_steps[static_cast<std::size_t>(place)];
  if (step && std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
}

void add_reset_hook(void (*hook)(), const char* name) {
  if (!hook || !reset_hooks().insert(hook).second) return;
  if (name && par::verbose >= 3) print_message(format_text("adding %s\n", name));
}

void run_reset_hooks() {
  // A hook may register another: run over a copy.
  std::unordered_set<void (*)()> hooks = reset_hooks();
  for (void (*hook)() : hooks) hook();
}

// The fixed sequence: the command language resets its own state here, the subsystems above
// it at their places. Lines marked absent belong to subsystems not built yet; they become
// steps where they stand when those land.
void perform_reset(const std::string& word) {
  ResetKind kind = reset_kind(word);
  const bool deletes_link = kind == ResetKind::All || kind == ResetKind::DClean;
  const bool cleans = kind == ResetKind::Clean || kind == ResetKind::DClean;

  // absent: the crossing-code writer back to Dowker codes, out of its linking-twist-writhe mode
  if (kind == ResetKind::KeepView) {
    keep_view_on_reset = 1;
    std::fputs("not allowing change of view parameters in reset", stdout);
    std::fflush(stdout);
    return;
  }

  // The first group, also for sliders.
  run_reset_hooks();
  // reset_celtic is one of the hooks above: the designer adds it at start-up.
  // absent: the tangle template's padding flag cleared
  clear_named_timers();
  run_reset_steps(ResetPlace::kSession);
  bad_input_lines = 0;
  // The frame-rate display's frame counter and the flying method are session steps.
  if (kind == ResetKind::Sliders) {
    run_reset_steps(ResetPlace::kSlidersEnd);
    return;
  }

  // The full reset.
  // absent: the tangle template's holder list freed; reset_line_options ()
  alias_reset();
  // absent: the swirl axis to (0, 1, 0)
  // Screen-string blanking goes off with the view basics.
  run_reset_steps(ResetPlace::kViewBasics);
  // absent: the tincr factor of spin 1.0
  // The background image's alpha flag is cleared with the line style (kSpecials).
  // absent: allocate_crossing_arrays (0)
  function_keys_silent = 0;
  // absent: xing_projection = 4 (z, index 2); Dowker codes shown numerically
  if (deletes_link) {
    delete_component(0, "all", 1);
    clear_temporary_search_location();
  }
  run_reset_steps(ResetPlace::kLinkName);
  par::silent = 1;
  // absent: reset_braid_options (); the graphics-panic flag cleared; reset_mangle ()
  if (graphics_on) run_reset_steps(ResetPlace::kPanelOn);
  run_reset_steps(ResetPlace::kDrawing);
  multi_valued_cylinders = 0;
  per_component_resolution = 0;
  // absent: tangle_holder_count = 0
  // absent: the DNA looping model's two state words cleared
  until_reset();
  // absent: set_rotation_senses ("reset"); reset_stl_options ()
  data_averaging = 0;
  // Mouse editing, the selection and the movies are reset among the shape steps, and the
  // display functions' symmetry count goes to 0 with them; the utility sphere and the filled
  // faces' settings go back with them too.
  // absent: per-bead reciprocal masses off
  run_reset_steps(ResetPlace::kShapes);
  if (graphics_on) {
    // Blinking, mouse tracking and the accumulation buffer are window-callback steps, and so is
    // the help window's hand-off.
    // absent: silhouette, DNA bases, cursor mode,
    // absent: radius cache, plot, radius function,
    // absent: map marker, zoos, dna_draw_mode, the
    // absent: display frame-rate limit
    // DLA, the field lines and the wavefronts are window-callback steps.
    cancel_tfunctions_below(0);
    // absent: reset_procomp (); split after sketch on
    // The display function back to normal and no frame-rate limit are window-callback steps.
    run_reset_steps(ResetPlace::kWindowCallbacks);
    // absent: lighting on, scissor test off (view state)
    // The clip plane off, texture alpha 1.0 and texturing off are GL-state steps.
    // absent: the command line "vport map 1 0"
    if (!keep_view_on_reset) {
      // absent: reshape_viewport with the view window's size (the stereo camera follows at kView)
    }
    // absent: set_draw_method ("normal")
    run_reset_steps(ResetPlace::kGlState);
    // Clearing colour and depth and double buffering come back with the GL state.
  } else {
    // absent: set_draw_method ("nothing")
  }
  script_input_enabled = 1;
  // absent: select_quad_transform (1)
  run_reset_steps(ResetPlace::kSpecials);
  // The line style (backdrop colours, line width) is a step of the specials.
  // absent: init_psout_options ()
  run_reset_steps(ResetPlace::kIdleCommand);
  run_reset_steps(ResetPlace::kDynamics);
  run_reset_steps(ResetPlace::kFourD);
  run_reset_steps(ResetPlace::kDecorations);
  run_reset_steps(ResetPlace::kViewScale);
  // absent: reset_sketch ()
  reset_frames();
  if (command_is_registered("colour")) execute_command_line("colour init");
  // The head drawing goes off with the shading steps.
  run_reset_steps(ResetPlace::kShading);
  int saved_panic = par::panic, saved_duc = par::duc;
  initialize_parameters();
  if (graphics_on) run_reset_steps(ResetPlace::kClearColour);
  // absent: fill_tube_circle_tables ()
  run_reset_steps(ResetPlace::kTexts);
  // absent: tg1offset = 6.0 when the tangle page shows in a subpanel other than 1
  if (quad_stereo || anaglyph_on || vj_mode) startup_background = 0;
  par::background = startup_background;
  par::panic = saved_panic;
  par::duc = saved_duc;
  // absent: the scene's thin and fat radii from cthin and cfat
  if (graphics_on) {
    run_reset_steps(ResetPlace::kView);
    // The shading program goes with the view steps.
    // absent: set_hue_increment_from_components (); lighting on; fog off
  }
  if (cleans) {
    // absent: check_for_dirt ()
    par::dirty = 0;
  }
  // absent: relax_running = 0
  run_reset_steps(ResetPlace::kEnd);
  par::silent = 1;
  execute_command_line(".user-reset");
  par::silent = 0;
}

namespace {
void reset_command(CommandArgs& a) { perform_reset(a.argc >= 1 ? a.words[1] : std::string()); }
}  // namespace

void register_reset_commands() { register_command("reset", reset_command); }
