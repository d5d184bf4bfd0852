/*
 * Implements the `clk` command: bfacf_command looks the typed option up in one ordered table and
 * hands the arguments to its handler. The handlers share the settings in bfacf_settings and the
 * pointer bfacf_engine, which an executed command line may free or replace, so the pointer is
 * tested again after such calls. A step batch puts the knot's own sites back into the grid, makes
 * the moves, copies the engine's knot to the store, and only then plots, searches, centres and
 * jitters. The run loop takes the same path, because the idle command repeats `bfacf step 0`.
 */
#include "lattice/bfacf_front_end.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "command/if_until.h"
#include "command/line_executor.h"
#include "command/utility_commands.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/data_recording.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "lattice/bfacf_probabilities.h"
#include "lattice/bfacf_statistics.h"
#include "lattice/bfacf_transfer.h"
#include "lattice/lattice_obstacle_options.h"
#include "lattice/lattice_recombination.h"
#include "lattice/min_search.h"
#include "lattice/recombination_options.h"
#include "physics/knot_placement.h"
#include "physics/safe_move.h"

BfacfSettings bfacf_settings;

namespace {
// A batch of runtolength gives up after this many attempts: a length below the knot type's
// minimal lattice length is never reached.
constexpr long long kRunToLengthAttempts = 200000000;

// Words count from 1 at the option, while kinds, ints and doubles count from 0 there. For `clk
// size 50`, argc is 2, words[2] is "50", and its kind and value are kinds[1] and ints[1].
bool is_number(const CommandArgs& a, int word) { return word <= a.argc && is_number_kind(a.kinds[word - 1]); }

// Lattice knots are seen best as their beads and edges: smooth tubes (or nothing) give way
// to cylinders and beads.
void show_lattice_knot_as_beads() {
  // A mode that already draws something other than smooth tubes is left as the user chose it.
  if (knot_drawing_mode == 0 || (knot_drawing_mode & drawing_bits::kSmoothTubes))
    knot_drawing_mode = drawing_bits::kCylinders | drawing_bits::kBeads;
}

// n moves of the step function; with the search on, the batch ends early when the knot
// reaches the target length (true then).
bool run_moves(LatticeKnot* engine, BfacfStepFunction step, int n) {
  // With the search off no move is compared with the target, so all n attempts are made and the
  // result is false.
  if (!bfacf_settings.search_on) {
    for (int k = 0; k < n; ++k) step(engine);
    return false;
  }
  for (int k = 0; k < n; ++k) {
    step(engine);
    // The move that reaches the target is the last one made, so the engine still holds the knot
    // that met it when the caller installs the result.
    if (search_move_reaches_target(engine)) return true;
  }
  return false;
}

// What follows every batch: the engine's knot becomes the store's, the chart gets its value,
// the search looks at the knot as the engine left it, then the display settings.
void show_batch_result(bool plot = false, void (*check)() = nullptr) {
  BfacfSettings& s = bfacf_settings;
  // When the knot cannot be installed, the store does not show the engine's knot, so nothing below
  // may plot, check, centre or jitter it.
  if (!install_bfacf_knot(bfacf_engine)) return;
  if (plot) push_plot_quantity();
  // Each caller passes its own check: step batches judge the knot by steps, astep by sticks. It
  // has to come before centring and jitter, which move the beads.
  if (check && s.search_on) check();
  if (s.auto_centering) centre_knot();
  if (s.jitter > 0) jitter_beads(s.jitter);
  show_engine_iterations(bfacf_engine);
  post_data_int_at('B', bfacf_engine->move_counts[kMinus2Moves], -2);
  post_data_int_at('B', bfacf_engine->move_counts[kZeroMoves], 0);
  post_data_int_at('B', bfacf_engine->move_counts[kPlus2Moves], 2);
}

void report_move_count(int n) {
  // The inserted text carries both the plural and the line end: 1 prints "performing 1 move" and 5
  // prints "performing 5 moves", each with its newline.
  if (par::verbose > 1) print_message(format_text("performing %d move%s", n, n == 1 ? "\n" : "s\n"));
}

// The step sequence: requested < 1 means the step size (the run loop passes 0).
void run_step_sequence(int requested) {
  BfacfSettings& s = bfacf_settings;
  if (check_bfacf_loaded()) {
    // An idle loop whose engine went away stops rather than complaining on every frame.
    if (s.run_flag) execute_command_line("bfacf stop");
    return;
  }
  // A pre-step command that steps again must not start its own pre-step command.
  static bool in_prestep = false;
  if (s.prestep_command && !in_prestep) {
    // The flag is static, so it is shared by nested calls: a `clk step` inside the pre-step
    // command makes its moves but skips this block, which would otherwise recurse without end.
    in_prestep = true;
    execute_command_line(*s.prestep_command);
    in_prestep = false;
    // The pre-step command may have freed or replaced the engine.
    if (check_bfacf_loaded()) return;
  }
  // This comes after the pre-step command, which may itself edit obstacles and ask for a refill.
  // Moves consult the grid, so without the knot's own sites in it they could run the knot through
  // itself.
  refill_knot_sites();
  // The knot is judged before the first move as well, since it may be a candidate as it stands and
  // the batch is about to change it.
  if (s.search_on) check_min_step_candidate();
  // The search's commands may have freed or replaced the engine.
  if (check_bfacf_loaded()) return;
  const int n = requested >= 1 ? requested : s.step_size;
  report_move_count(n);
  // Engine and step function are read only here, after the last command line that could have
  // replaced them. The moves then work on these local copies.
  LatticeKnot* engine = bfacf_engine;
  const BfacfStepFunction step = s.step_function;
  const bool reached = run_moves(engine, step, n);
  engine->iteration_count += n;
  push_length_window();
  show_batch_result(s.plot_quantity != 1, check_min_step_candidate);
  // The target is handled after the result has been shown, so the store already holds the knot
  // that reached it.
  if (reached) stop_at_target_after_batch();
  // Only the run loop naps; a single `clk step` returns at once. The default of -0.1 means no
  // pause.
  if (s.run_flag && s.nap > 0) pause_seconds(s.nap);
}

// A step size of 1 .. 1,000,000, or the old one after a complaint.
void set_step_size_from(const CommandArgs& a) {
  int whole = 0;
  // The full int range is accepted here so that a whole number such as 0 or 2000000 gets the
  // complaint about absurd values below. Without an argument the step size is kept silently.
  if (a.argc < 2 || !integer_argument(a, 1, INT_MIN, INT_MAX, "a step size", &whole)) return;
  const int n = a.ints[1];
  if (n >= 1 && n <= 1000000)
    bfacf_settings.step_size = n;
  else
    complain_with_int("!absurd value of %d for step size", n);
}

// Puts the front end back to its defaults and frees the engine, so a knot must be loaded again
// afterwards. The exception is `init knotmode`, which changes only the drawing mode and returns
// before anything is reset.
void init_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  if (a.argc == 2 && match_option(a.words[2], "knotmode")) {
    show_lattice_knot_as_beads();
    par::dirty = 1;
    return;
  }
  s.show_bits = 3;
  // A newly built settings object supplies the colours, so their defaults are written in one
  // place, the struct's initialisers.
  const BfacfSettings fresh;
  std::copy(fresh.occupied_colour, fresh.occupied_colour + 3, s.occupied_colour);
  std::copy(fresh.empty_colour, fresh.empty_colour + 3, s.empty_colour);
  s.jitter = 0.001;
  s.wall_action.reset();
  s.step_size = 1000;
  s.refill_needed = false;
  s.auto_centering = false;
  s.default_min_edges = 0;
  s.default_max_edges = 2000000000;
  set_default_edge_limits(s.default_min_edges, s.default_max_edges);
  s.plot_quantity = 1;
  s.run_flag = 0;
  s.energy_filtering = 0;
  s.nap = -0.1;
  recombination_settings.min_distance = recombination_settings.max_distance = 0;
  s.fill_offset = {};
  if (graphics_on) {
    run_bfacf_line_if_available("idle");
    // show_bits has just been set to 3, in which bits 8, 16 and 32 are clear, so the three monitor
    // lines are sent in their minus form. Bit 1 is set, so the knot is drawn as beads.
    run_bfacf_line_if_available(s.show_bits & 8 ? "special +energy" : "special -energy");
    run_bfacf_line_if_available(s.show_bits & 16 ? "special +rog" : "special -rog");
    run_bfacf_line_if_available(s.show_bits & 32 ? "special +swrithe" : "special -swrithe");
    if (s.show_bits & 1)
      show_lattice_knot_as_beads();
    else
      knot_drawing_mode = 0;
    par::locdirty = 1;
    par::dirty = 1;
    request_view_redisplay();
  }
  // The method always goes back with the step function, so that reports name what runs.
  s.method = kMethodBfacf;
  s.step_function = bfacf_step;
  s.equilateral = true;
  free_bfacf_engine();
  s.z = 0.20815;
  reset_min_search();
  s.wall_position = 16008;
  // The probability report is silenced for this one call, and the user's own choice of quiet is
  // put back after it.
  const bool was_quiet = s.quiet;
  s.quiet = true;
  set_bfacf_probabilities(nullptr, true, true);
  s.quiet = was_quiet;
  s.prestep_command.reset();
}

// size [SIZE | X Y Z]
void size_option(CommandArgs& a) {
  // One number gives a cube: `size 50` means 50 by 50 by 50. Three numbers give the sides
  // separately, and `size` alone skips to the report at the end.
  if (a.argc == 2 || a.argc == 4) {
    // k runs over the numbers and k + 1 over the words that spell them. All are checked before one
    // is used, so a bad third side leaves the lattice as it was.
    for (int k = 1; k < a.argc; ++k)
      if (!is_number(a, k + 1)) {
        complain_with_string("!bad value `%s' for lattice size", a.words[k + 1].c_str());
        return;
      }
    const int x = a.ints[1];
    const int y = a.argc == 4 ? a.ints[2] : x;
    const int z = a.argc == 4 ? a.ints[3] : x;
    if (x < 10 || y < 10 || z < 10) {
      complain("!size of lattice too small in one direction");
      return;
    }
    // In doubles: three sides of up to an int each overflow any integer product.
    if (static_cast<double>(x) * y * z > 1000000000.0) {
      // The limit is 1,000,000,000 sites: 1000 by 1000 by 1000 still passes, 1001 cubed
      // (1,003,003,001) does not.
      complain("!lattice too large!");
      return;
    }
    set_lattice_size(x, y, z);
    // A new size goes through a full init, so the loaded knot is dropped and the settings return
    // to their defaults. A refused size returns earlier and costs nothing.
    execute_command_line("bfacf init");
  } else if (a.argc != 1) {
    complain(
        "!bad usage, use one of:\n     bfacf size SIZE\n     bfacf size XSIZE YSIZE ZSIZE\n     bfacf size");
    return;
  }
  print_message(format_text("lattice size: %d %d %d (%s)\n", lattice_size.x, lattice_size.y, lattice_size.z,
                            format_memory_size(lattice_size.xyz).c_str()));
}

// Freezes an edge only when both its beads lie at x of -0.5 or less. Lattice beads sit near whole
// numbers, so the bound separates -1 from 0 even with a little jitter: an edge from -1 to -1 is
// frozen, one from -1 to 0 is not. Positions come from the knot store, not from the engine.
void freeze_edge_if_left(int bead, int) {
  if (bead_positions[bead].x > -0.5 || bead_positions[bead_next[bead]].x > -0.5) return;
  const std::string line = format_text("clk efreeze %d", bead);
  if (par::verbose) print_message_string(line + "\n");
  execute_command_line(line);
}

void sfreeze_option(CommandArgs&) { for_each_edge(freeze_edge_if_left); }

void canload_option(CommandArgs&) { print_message(is_position_safe() ? "true\n" : "false\n"); }

// prestep [CMD ...]: the words after the option make the command line.
void prestep_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  if (a.argc < 2) {
    s.prestep_command.reset();
  } else {
    // The command line is rebuilt from the parsed words with one space between them, so the
    // spacing typed by the user is not kept.
    std::string line = a.words[2];
    for (int k = 3; k <= a.argc; ++k) line += " " + a.words[k];
    s.prestep_command = line;
  }
  if (s.prestep_command)
    print_message_string(format_text("pre-step command set to `%s'\n", s.prestep_command->c_str()));
  else
    print_message("pre-step command not set\n");
}

// 0 moves is the step size (the panel's step button); a negative count or one beyond an int
// is refused.
void step_option(CommandArgs& a) {
  // Without a number one move is made, unlike `step 0`, which run_step_sequence turns into the
  // step size.
  int n = 1;
  if (a.argc >= 2 && !count_argument(a, 1, "moves", &n)) return;
  run_step_sequence(n);
}

// Times the current step function alone: no pre-step command, search or plot runs, so the rate
// measures the moves themselves.
void tstep_option(CommandArgs& a) {
  if (check_bfacf_loaded()) return;
  refill_knot_sites();
  int n = a.argc <= 1 ? 1 : a.ints[1];
  // Fewer than one move is the step size; more than an int holds is refused.
  if (a.argc >= 2 && n >= 1 && !count_argument(a, 1, "moves", &n)) return;
  if (n < 1) n = bfacf_settings.step_size;
  LatticeKnot* engine = bfacf_engine;
  const BfacfStepFunction step = bfacf_settings.step_function;
  const double t0 = seconds_since_start();
  int moves = 0;
  // An attempt that changes nothing returns 0, so the sum counts successful moves, not attempts.
  // With 1000 attempts of which 400 succeed in 0.5 seconds, the report says 400 moves and 800.0
  // per second.
  for (int k = 0; k < n; ++k) moves += step(engine);
  const double seconds = seconds_since_start() - t0;
  // A short batch can take no measurable time; the rate is then printed as 0.0 instead of being
  // divided by zero.
  print_message(format_text("%d moves in %s (%.1f moves per second)\n", moves, format_duration(seconds).c_str(),
                            seconds > 0 ? moves / seconds : 0.0));
  if (!install_bfacf_knot(engine)) return;
  if (bfacf_settings.auto_centering) centre_knot();
  show_engine_iterations(engine);
}

// Makes moves with bfacf_step whatever method is chosen, and lets the search judge sticks rather
// than steps.
void astep_option(CommandArgs& a) {
  refill_knot_sites();
  if (bfacf_settings.search_on) check_min_stick_candidate();
  // The engine is tested after the candidate check, because the search may run commands that free
  // or replace it.
  if (check_bfacf_loaded()) return;
  int n = a.argc >= 2 ? a.ints[1] : 1;
  // A count below 1 does nothing here and is not turned into the step size, as step and tstep do.
  if (n < 1 || (a.argc >= 2 && !count_argument(a, 1, "moves", &n))) return;
  report_move_count(n);
  run_moves(bfacf_engine, bfacf_step, n);
  push_length_window();
  show_batch_result(false, check_min_stick_candidate);
}

void runtolength_option(CommandArgs& a) {
  int whole = 0;
  if (a.argc >= 2 && (!integer_argument(a, 1, INT_MIN, INT_MAX, "a length", &whole) ||
                      !no_more_arguments(a, 2, "clk runtolength LENGTH")))
    return;
  if (check_bfacf_loaded()) return;
  const int target = a.ints[1];
  // A closed polygon on the cubic lattice has an even number of edges and at least 4 of them, so 7
  // or 2 is refused before a move is made.
  if (a.argc < 2 || target < 4 || target % 2 != 0) {
    complain_with_int("!absurd value of %d for requested length", target);
    return;
  }
  LatticeKnot* engine = bfacf_engine;
  // A length the probabilities cannot lead to is refused at once rather than searched for.
  bool can_grow = false, can_shrink = false;
  // In a link one component that can grow or shrink is enough, because the target is compared with
  // the edges of all components together. From 24 edges, a target of 30 needs some p_plus2 above
  // 0.
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) {
    can_grow = can_grow || c->p_plus2 > 0;
    can_shrink = can_shrink || c->p_minus2 > 0;
  }
  if ((target > engine->edges_in_use && !can_grow) || (target < engine->edges_in_use && !can_shrink)) {
    complain_with_int("!length %d cannot be reached with these move probabilities", target);
    return;
  }
  long long count = 0;
  // The length is tested before each attempt, so a knot already at the target is not moved. The
  // moves are bfacf_step whatever method is set.
  while (engine->edges_in_use != target && count < kRunToLengthAttempts) {
    bfacf_step(engine);
    ++count;
  }
  // Giving up is not an early return: the engine's knot has changed, so it is still installed
  // below to keep the store in step with it.
  if (engine->edges_in_use != target)
    complain(format_text("!length %d not reached after %lld moves", target, count));
  if (!install_bfacf_knot(engine)) return;
  if (bfacf_settings.auto_centering) centre_knot();
  show_engine_iterations(engine);
  if (par::verbose) print_message(format_text("%lld iterations\n", count));
}

void nap_option(CommandArgs& a) {
  // `nap now` pauses once for the stored time and leaves it unchanged. A stored time of zero or
  // less turns pausing off.
  if (a.argc >= 2 && match_option(a.words[2], "now")) {
    if (bfacf_settings.nap > 0) pause_seconds(bfacf_settings.nap);
  } else if (a.argc >= 2) {
    bfacf_settings.nap = a.doubles[1];
  }
}

void centre_option(CommandArgs& a) { bfacf_switch(&bfacf_settings.auto_centering, a, "auto-centering"); }

// Serves `fill` without arguments only; with arguments the table goes on to lattice_fill_option.
// Unlike refill_knot_sites it fills whether or not a refill was asked for, and leaves the engine's
// auto_recentre alone.
void fill_option(CommandArgs&) {
  if (!bfacf_engine) return;
  fill_knot_sites(bfacf_engine);
  bfacf_settings.refill_needed = false;
}

// The keywords bound to this handler are accepted silently, yet they still hold places in the
// table and so take part in matching abbreviations.
void no_effect_option(CommandArgs&) {}

// The amount is stored only after both checks pass, so a bad one keeps the old jitter. Without an
// amount the current one is printed, and 0 turns jitter off.
void jitter_option(CommandArgs& a) {
  double jitter = 0.0;
  if (!no_more_arguments(a, 2, "clk jitter [AMOUNT]") ||
      (a.argc >= 2 && !real_within(a, 1, 0.0, INFINITY, "an amount of jitter", &jitter)))
    return;
  if (a.argc >= 2) bfacf_settings.jitter = jitter;
  print_message(format_text("jitter set to %f\n", bfacf_settings.jitter));
}

void run_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  if (!graphics_on) {
    complain("!option only available in graphics mode");
    return;
  }
  if (check_bfacf_loaded()) {
    s.run_flag = 0;
    return;
  }
  // A refused step size does not stop the run: the loop starts with the old one.
  set_step_size_from(a);
  if (!command_is_registered("idle")) {
    complain("!the run loop needs the idle command, which is not available in this version");
    s.run_flag = 0;
    return;
  }
  // The idle line asks for 0 moves, which means the step size at that moment, so a later `setstep`
  // takes effect at the next batch without restarting the loop.
  execute_command_line("idle \"bfacf step 0\"");
  run_bfacf_line_if_available("reset sliders");
  // The flag makes step batches nap, and makes them stop the loop when the engine goes away.
  s.run_flag = 1;
  report_bfacf_method();
}

void stop_option(CommandArgs&) {
  if (!graphics_on) {
    complain("!option only available in graphics mode");
    return;
  }
  run_bfacf_line_if_available("idle");
  bfacf_settings.run_flag = 0;
}

// The step size in force is printed even after a refusal, so the user sees which value stays.
void setstep_option(CommandArgs& a) {
  set_step_size_from(a);
  print_message(format_text("step size set to %d\n", bfacf_settings.step_size));
  run_bfacf_line_if_available("reset sliders");
}

void test_option(CommandArgs& a) {
  if (!no_more_arguments(a, 1, "clk test")) return;
  const LatticeKnot* engine = bfacf_engine;
  if (!engine) {
    complain("!nuthin' to test!");
    return;
  }
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) {
    print_message("\n\n\n");
    const LatticeEdge* e = c->first;
    // The walk is bounded by edge_count, because the edges of a closed component form a ring that
    // has no null end.
    for (int k = 0; k < c->edge_count; ++k, e = e->next)
      print_message(
          format_text("%d:%d: %d %d %d\n", e->pool_index, e->id, e->start.x, e->start.y, e->start.z));
    if (c->next) print_message("\n\n");
  }
}

void hash_option(CommandArgs& a) {
  if (a.argc < 2 || !match_option(a.words[2], "info")) {
    complain("!usage: clk hash info");
    return;
  }
  // The mask is the size less one, that is, the low k bits set: k = 4 gives 16 and 15, k = 22
  // gives 4194304 and 4194303.
  for (int k = 4; k <= 22; ++k)
    print_message(format_text("hashsize(%d)=%d, hashmask(%d)=%d\n", k, 1 << k, k, (1 << k) - 1));
}

bool argc_at_most_2(const CommandArgs& a) { return a.argc <= 2; }
bool bare(const CommandArgs& a) { return a.argc == 1; }

// The sites shown: occupied, empty or both (every other show bit, the knot's included, off).
void latshow_option(CommandArgs& a) {
  const std::string& w = a.words[2];
  BfacfSettings& s = bfacf_settings;
  if (a.argc >= 2 && match_option(w, "occupied")) {
    s.show_bits = 2;
  } else if (a.argc >= 2 && match_option(w, "empty")) {
    s.show_bits = 4;
  } else if (a.argc >= 2 && match_option(w, "both")) {
    s.show_bits = 6;
  } else {
    // A box of knot coordinates (the fill offset does not apply); alone, only the report.
    LatticeIVec3 lo = s.display_min, hi = s.display_max;
    // Both keywords lead to this handler, so the first letter typed tells which of them the user
    // meant, even when it was abbreviated.
    const char* word = a.words[1].compare(0, 1, "l") == 0 ? "latshow" : "show";
    // The box is parsed into copies, so a bad argument leaves the displayed box untouched.
    if (!parse_lattice_box(a, word, &lo, &hi)) return;
    s.display_min = lo;
    s.display_max = hi;
  }
  par::dirty = 1;
}

void site_colour_option(CommandArgs& a) {
  const std::string& w = a.words[2];
  BfacfSettings& s = bfacf_settings;
  // Stays null when the word is missing or unknown, which the test below uses to choose the
  // complaint.
  double* colour = nullptr;
  // Which sites and a colour are both needed: another word, or none, used to do nothing without
  // a word.
  if (!no_more_arguments(a, 3, "clk colour empty|occupied COLOUR")) return;
  if (a.argc >= 2 && match_option(w, "empty")) colour = s.empty_colour;
  else if (a.argc >= 2 && match_option(w, "occupied")) colour = s.occupied_colour;
  if (!colour) {
    if (argument_given(a, 1, "empty or occupied: clk colour empty|occupied COLOUR")) unknown_option(a, 1, "empty, occupied");
    return;
  }
  if (!argument_given(a, 2, "a colour")) return;
  {
    int r, g, b;
    double rgb[3];
    // The colour goes through a local array first, so an unreadable one does not leave the setting
    // half changed. The integer components are not used.
    if (!parse_colour_rgb(a.words[3], &r, &g, &b, &rgb[0], &rgb[1], &rgb[2])) return;
    std::copy(rgb, rgb + 3, colour);
  }
  par::dirty = 1;
}

// One row of the option table. A row is taken when its keyword matches and its condition holds;
// otherwise the lookup moves on, which lets one keyword appear twice with different handlers.
struct BfacfOption {
  const char* keyword;
  CommandHandler handler;  // null: an option this build refuses by name
  // When true the whole keyword must be typed, so the row cannot capture an abbreviation meant for
  // a later one.
  bool exact = false;
  // A condition on the arguments; null means the row applies to every call.
  bool (*applies)(const CommandArgs&) = nullptr;
};

// The fixed order of the options: the first keyword that the typed word abbreviates wins, so
// adding an option anywhere but at its place would change what abbreviations mean.
const BfacfOption kOptions[] = {
    {"init", init_option},
    {"size", size_option},
    {"mar11", sfreeze_option, true},
    {"sfreeze", sfreeze_option, true},
    {"canload", canload_option, true},
    {"load", bfacf_load_option},
    {"minedges", bfacf_minedges_option},
    {"combine", bfacf_combine_option, false, argc_at_most_2},
    {"prestep", prestep_option},
    {"step", step_option},
    {"tstep", tstep_option},
    {"ntarget", bfacf_ntarget_option},
    {"target", bfacf_target_option},
    {"nap", nap_option},
    {"z", bfacf_z_option},
    {"q", bfacf_q_option},
    {"zlen", bfacf_zlen_option},
    {"prob", bfacf_prob_option},
    {"copy", bfacf_copy_option},
    {"astep", astep_option},
    {"freeze", bfacf_freeze_option},
    {"thaw", bfacf_thaw_option},
    {"efreeze", bfacf_efreeze_option},
    {"edgecsv", [](CommandArgs& a) { if (!check_bfacf_loaded()) bfacf_edgecsv_option(a); }},
    {"distance", bfacf_distance_option},
    {"check", [](CommandArgs& a) { if (!check_bfacf_loaded()) bfacf_check_option(a); }},
    {"centre", centre_option},
    {"center", centre_option},
    {"energy", bfacf_energy_option},
    {"epar", bfacf_epar_option},
    {"equilateral", bfacf_equilateral_option},
    {"write", [](CommandArgs& a) { if (!check_bfacf_loaded()) bfacf_write_option(a); }},
    {"search", bfacf_search_option},
    {"fill", fill_option, false, bare},
    {"news", bfacf_news_option},
    {"fill", lattice_fill_option},
    {"clear", lattice_clear_option},
    {"object", lattice_object_option},
    {"image", lattice_image_option},
    {"ldslab", lattice_ldslab_option},
    {"fitslab", lattice_fitslab_option},
    {"info", bfacf_info_option},
    {"sphere", lattice_sphere_option},
    {"box", lattice_box_option},
    {"invert", lattice_invert_option},
    {"dilate", lattice_dilate_option},
    {"wall", lattice_wall_option},
    {"smbox", lattice_smbox_option},
    {"squish", lattice_squish_option},
    {"curb", lattice_curb_option},
    {"latshow", latshow_option},
    {"show", latshow_option},
    {"statistics", bfacf_statistics_option},
    {"color", site_colour_option},
    {"colour", site_colour_option},
    {"length", length_window_command},
    {"recentre", bfacf_recentre_option},
    {"plot", bfacf_plot_option},
    {"zoik", no_effect_option},
    {"method", bfacf_method_option},
    {"jitter", jitter_option},
    {"run", run_option},
    {"runtolength", runtolength_option},
    {"sequence", no_effect_option},
    {"nedges", bfacf_nedges_option},
    {"stop", stop_option},
    {"setstep", setstep_option},
    {"test", test_option},
    {"tclasp", lattice_tclasp_option},
    {"parsites", lattice_parsites_option},
    {"mfunction", bfacf_mfunction_option},
    {"recombo", lattice_recombo_option},
    {"fcoffset", lattice_fcoffset_option},
    {"ereport", bfacf_ereport_option},
    {"hash", hash_option},
    {"stick", bfacf_stick_option},
    {"nsticks", bfacf_nsticks_option},
    {"stos", bfacf_stos_option},
    {"vtos", bfacf_vtos_option},
    {"moves", bfacf_moves_option},
    {"entropy", bfacf_moves_option},
};
}  // namespace

bool bfacf_switch(bool* flag, const CommandArgs& a, const char* label) {
  if (set_switch_from_word(flag, a.words[2], a.ints[1], a.argc, label)) return true;
  complain_with_string("!unknown option `%s'", a.words[2].c_str());
  return false;
}

void complain_bfacf_engine_empty() {
  // The buttons as the page labels them, in the order a user presses them: the first subpanel
  // holds `Load...', which opens the one that holds `Load onto lattice'.
  complain("!nuthin' loaded in BFACF engine: first `embed clk; clk load' (on the CLK page: `Load...', then "
           "`Load onto lattice') or `clk news WORD'");
}

bool check_bfacf_loaded() {
  if (!bfacf_engine) {
    complain_bfacf_engine_empty();
    return true;
  }
  // Tested on each call and not just at load time, because the method can be changed while a link
  // is in the engine.
  if (bfacf_settings.method == kMethodPivot && bfacf_engine->component_count > 1) {
    complain("!pivot method is forbidden for links!");
    return true;
  }
  return false;
}

// The null pointer is what the other functions test for, and it makes a second call harmless. A
// caller that keeps its own copy of the pointer must not use it after this.
void free_bfacf_engine() {
  delete bfacf_engine;
  bfacf_engine = nullptr;
}

void refill_knot_sites() {
  BfacfSettings& s = bfacf_settings;
  // With no engine the request is left standing instead of being cleared, since nothing has been
  // filled.
  if (!s.refill_needed || !bfacf_engine) return;
  fill_knot_sites(bfacf_engine);
  par::dirty = 1;
  // Obstacles were placed relative to the knot: the engine must not move it any more.
  bfacf_engine->auto_recentre = 0;
  s.refill_needed = false;
}

void bfacf_idle_step() { run_step_sequence(0); }

bool check_2sap() {
  const LatticeKnot* engine = bfacf_engine;
  if (!engine) {
    complain("!nothing loaded to check, do a `bfacf load' first");
    return false;
  }
  for (const LatticeComponent* c = engine->first_component; c; c = c->next) {
    const LatticeEdge* e = c->first;
    // A corner flips to the site reached by taking its two steps in the other order. For an edge
    // from (0,0,0) along +x followed by one along +y, the corner at (1,0,0) would move to (0,1,0).
    // One such free site is enough for the answer false; straight pairs are passed over.
    for (int k = 0; k < c->edge_count; ++k, e = e->next)
      if (directions_perpendicular(e->direction, e->next->direction) && engine->site(e->start + e->next->step) == 0)
        return false;
  }
  return true;
}

void run_bfacf_line_if_available(const std::string& line) {
  // The name is the text before the first space. A line without a space is taken whole, since
  // substr accepts npos as a length.
  const std::string name = line.substr(0, line.find(' '));
  if (command_is_registered(name)) execute_command_line(line);
}

void bfacf_command(CommandArgs& a) {
  const std::string& word = a.words[1];
  for (const BfacfOption& option : kOptions) {
    if (option.exact ? word != option.keyword : !match_option(word, option.keyword)) continue;
    // A row whose condition fails is passed over, not refused: `clk fill` stops at the first fill
    // row, while `clk fill` with arguments goes on to the second.
    if (option.applies && !option.applies(a)) continue;
    if (!option.handler) {
      complain_with_string("!clk: option `%s' is not available in this version", option.keyword);
      return;
    }
    option.handler(a);
    return;
  }
  complain_with_string("!clk: unknown option `%s'", word.c_str());
}

void register_bfacf_commands() {
  register_command("clk,bfacf", bfacf_command);
  // The pointer is read each time the condition is evaluated, so the answer concerns the engine
  // loaded then, not the one present at registration.
  provide_if_condition("tight", [] { return check_lattice_tight(bfacf_engine); });
  provide_if_condition("taut", [] { return check_lattice_tight(bfacf_engine); });
}
