#include "command/reset.h"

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
#include "core/construction_protocol.h"
#include "core/data_recording.h"
#include "core/home_paths.h"
#include "core/hook_lists.h"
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

void add_reset_step(ResetPlace place, void (*step)()) { add_unique(reset_steps[static_cast<std::size_t>(place)], step); }

void add_reset_hook(void (*hook)(), const char* name) {
  if (!hook || !reset_hooks().insert(hook).second) return;
  if (name && par::verbose >= 3) print_message(format_text("adding %s\n", name));
}

void run_reset_hooks() {
  // A hook may register another: run over a copy.
  std::unordered_set<void (*)()> hooks = reset_hooks();
  for (void (*hook)() : hooks) hook();
}

std::size_t reset_step_count(ResetPlace place) { return reset_steps[static_cast<std::size_t>(place)].size(); }

// The fixed sequence: the command language resets its own state here, the subsystems above it
// at their places; what the core owns (the hue increment of the components) is set directly.
void perform_reset(const std::string& word) {
  ResetKind kind = reset_kind(word);
  const bool deletes_link = kind == ResetKind::All || kind == ResetKind::DClean;
  const bool cleans = kind == ResetKind::Clean || kind == ResetKind::DClean;

  run_reset_steps(ResetPlace::kAlways);
  if (kind == ResetKind::KeepView) {
    keep_view_on_reset = 1;
    std::fputs("not allowing change of view parameters in reset", stdout);
    std::fflush(stdout);
    return;
  }

  // The first group, also for sliders. reset_celtic is one of the hooks: the designer adds it at
  // start-up. The tangle template's padding goes with the session steps.
  run_reset_hooks();
  clear_named_timers();
  run_reset_steps(ResetPlace::kSession);
  bad_input_lines = bad_typed_lines = bad_untrusted_lines = 0;
  // The frame-rate display's frame counter and the flying method are session steps.
  if (kind == ResetKind::Sliders) {
    run_reset_steps(ResetPlace::kSlidersEnd);
    return;
  }

  // The full reset. The tangle holders, the line options, the swirl axis and the rotation senses
  // are shape steps; the spin's time factor goes back with the 4-D settings.
  alias_reset();
  // Screen-string blanking goes off with the view basics, and so do the crossing engine's
  // per-bead arrays, its projection (z) and the numeric Dowker codes.
  run_reset_steps(ResetPlace::kViewBasics);
  // The background image's alpha flag is cleared with the line style (kSpecials).
  function_keys_silent = 0;
  if (deletes_link) {
    delete_component(0, "all", 1);
    clear_temporary_search_location();
  }
  run_reset_steps(ResetPlace::kLinkName);
  par::silent = 1;
  // The braid options, the StL options, the quad transform and the PostScript options are reset
  // hooks. A graphics panic leaves no flag of its own: it turns `Draw' off, which the
  // parameters' defaults turn on again. The mangle settings are shape steps.
  if (graphics_on) run_reset_steps(ResetPlace::kPanelOn);
  run_reset_steps(ResetPlace::kDrawing);
  multi_valued_cylinders = 0;
  per_component_resolution = 0;
  // The DNA looping model's state words and its drawing mode are shape steps.
  until_reset();
  data_averaging = 0;
  // Mouse editing (which also takes the selection overlay away), the hover bead, the selection
  // and the movies are reset among the shape steps, and the display functions' symmetry count
  // goes to 0 with them; the utility sphere, the filled faces' settings, the DNA bases and the
  // per-bead reciprocal masses go back with them too.
  run_reset_steps(ResetPlace::kShapes);
  if (graphics_on) {
    // Blinking, mouse tracking, the cursor, the accumulation buffer, silhouettes, the radius
    // cache and function, DLA, the field lines, the wavefronts, the display function, the
    // frame-rate limit, splitting after sketching and the help window's hand-off are
    // window-callback steps; the plot, the map marker, the zoos and procomp reset elsewhere.
    cancel_tfunctions_below(0);
    run_reset_steps(ResetPlace::kWindowCallbacks);
    // The clip plane off, texture alpha 1.0 and texturing off are GL-state steps.
    run_reset_steps(ResetPlace::kViewport);
  }
  run_reset_steps(ResetPlace::kDrawMethod);
  if (graphics_on) {
    run_reset_steps(ResetPlace::kGlState);
    // Clearing colour and depth and double buffering come back with the GL state.
  }
  script_input_enabled = 1;
  run_reset_steps(ResetPlace::kSpecials);
  // The line style (backdrop colours, line width) is a step of the specials.
  run_reset_steps(ResetPlace::kIdleCommand);
  run_reset_steps(ResetPlace::kDynamics);
  run_reset_steps(ResetPlace::kFourD);
  run_reset_steps(ResetPlace::kDecorations);
  run_reset_steps(ResetPlace::kViewScale);
  // The sketch settings are shape steps.
  reset_frames();
  if (command_is_registered("colour")) execute_command_line("colour init");
  // The head drawing goes off with the shading steps.
  run_reset_steps(ResetPlace::kShading);
  int saved_panic = par::panic, saved_duc = par::duc;
  initialize_parameters();
  if (graphics_on) run_reset_steps(ResetPlace::kClearColour);
  run_reset_steps(ResetPlace::kTubes);
  run_reset_steps(ResetPlace::kTexts);
  run_reset_steps(ResetPlace::kPanelPages);
  if (quad_stereo || anaglyph_on || vj_mode) startup_background = 0;
  par::background = startup_background;
  par::panic = saved_panic;
  par::duc = saved_duc;
  // The scene reads the thin and fat radii from cthin and cfat themselves, which the
  // parameters' defaults have just restored: no copy of them to renew.
  if (graphics_on) {
    run_reset_steps(ResetPlace::kView);
    // The shading program, the lights, lighting and fog go with the view steps.
    set_hue_increment_from_components();
  }
  if (cleans) {
    run_reset_steps(ResetPlace::kClean);
    par::dirty = 0;
  }
  run_reset_steps(ResetPlace::kRelaxation);
  run_reset_steps(ResetPlace::kEnd);
  par::silent = 1;
  execute_command_line(".user-reset");
  par::silent = 0;
}

namespace {
void reset_command(CommandArgs& a) {
  int which = 0;
  if (a.argc >= 1 && !option_argument(a, 0, {"keepview", "sliders", "all", "dclean", "clean"}, &which)) return;
  if (no_more_arguments(a, 1, "reset [keepview|sliders|all|dclean|clean]"))
    perform_reset(a.argc >= 1 ? a.words[1] : std::string());
}
}  // namespace

void register_reset_commands() { register_command("reset", reset_command); }
