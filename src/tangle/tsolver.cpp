/*
 * Runs the tangle equation solver and shows a solution as four knots in an equation box. The
 * fields of solver_settings become an argument list with a flag word; the built-in solver answers
 * with text lines, which are executed as commands. A box is built in order: "new" resets counters
 * and offsets, then two "eqbox" calls fill the upper and lower rows, while titles are placed by
 * the number of rows built so far. Each corner is stored as a named knot, which "get" loads as the
 * current link. Stepping changes the solution indices and solves again.
 */
#include "tangle/tsolver.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "construct/constructors.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"
#include "knotio/knot_memory.h"
#include "physics/force_terms.h"
#include "tangle/fraction_zoos.h"
#include "tangle/ravelix/solver_core.h"
#include "tangle/ravelix/solver_solutions.h"
#include "tangle/reaction_paths.h"
#include "tangle/tangle_calculator.h"
#include "tangle/tangle_geometry.h"
#include "tangle/tangle_holders.h"
#include "tangle/tangle_templates.h"

SolverSettings solver_settings;
int solver_step_buttons_shown = 0;
void (*solver_command_hook)() = nullptr;
std::vector<std::string> kept_solver_lines;
// Counts the eqbox calls since the last "new"; it selects the corners to fill and the place of the
// next title.
int eqbox_count = 0;
double eqbox_scale = 0.35;

namespace {
// Indexed as 2 * row + column, so 0 and 2 are the left-hand knots, 1 and 3 the right-hand ones.
// The names are the keys in the knot memory.
EqboxCorner corners[4] = {{".ul"}, {".ur"}, {".ll"}, {".lr"}};
int title_offset = -20, upper_note_offset = 20, lower_note_offset = 20, screen_string_slot = 0;
int get_count = 0;
constexpr int kEquationBoxMode = 18;
bool template_ready = false;
std::string distance_table_path;

// The solver's two-holder template "s" (O + f/g closed by its numerator) comes from our own
// resource script on the first solver command. The script loads a template file, which
// replaces the current link, so the link is kept aside in the knot memory meanwhile.
void prepare_solver_template() {
  if (template_ready) return;
  // The flag goes up before the script runs, so a solver command inside the script does not enter
  // here again, and a failed attempt is not repeated.
  template_ready = true;
  if (find_tangle_template(false, 's')) return;
  const std::string keep = "__tsolver_keep";
  const bool kept = component_count > 0 && store_knot(keep) != 0 && knot_memory_has(keep);
  // The template file brings its own holders; the user's link keeps its own.
  const std::vector<TangleHolder> holders = tangle_holders;
  const int was_silent = par::silent;
  par::silent = 1;
  run_own_script("Ravelix-init.sks");
  par::silent = was_silent;
  if (kept) {
    recall_knot(keep, 0, 1, 0);
    forget_knot(keep);
  } else {
    delete_component(0, "all", 1);
  }
  tangle_holders = holders;
}

void find_distance_table() {
  // A path of ten or more characters counts as found and ends the search for good. Until then each
  // call looks again, so a table that appears later is still picked up.
  if (distance_table_path.size() > 9) return;
  std::FILE* f = nullptr;
  const int was = remember_opened_path;
  // Recording is switched on for this one open, because last_opened_path() is read below, and then
  // put back. The file is closed at once since just its path is kept.
  remember_opened_path = 1;
  const bool found = open_on_path_quietly("@tDistvalues3.lzwe", "r", &f);
  remember_opened_path = was;
  if (!found) return;
  std::fclose(f);
  distance_table_path = last_opened_path();
  if (par::Debug) print_message(format_text("\nfound `%s'\n", distance_table_path.c_str()));
}

void hide_step_buttons() {
  // The indices go back to 0 together with the buttons, so that a position reached in one equation
  // does not carry over to the next.
  solver_settings.N = solver_settings.i = solver_settings.j = 0;
  solver_step_buttons_shown = 0;
}

int next_slot() { return screen_string_slot++; }

// The calculator's program of one side as the corner's knot, with the tangle ball it placed.
void build_corner(int k, const std::string& program) {
  eval_tangle_string(program);
  // The calculator leaves its ball in globals that the next evaluation can overwrite, so centre
  // and radius are copied before another corner is built.
  corners[k].centre = tangle_ball_centre;
  corners[k].radius = tangle_ball_radius;
  store_knot(corners[k].name);
}

// The first call after "new" fills corners 0 and 1, the second 2 and 3; a further call just raises
// the count. A side that is not given is evaluated as an empty program. The Get labels share the
// height of the row's first note, as the offset is read here but not advanced.
void eqbox_subcommand(const CommandArgs& a) {
  const int was_silent = par::silent;
  par::silent = 1;
  const int n = eqbox_count++;
  const std::string left = a.argc >= 2 ? a.words[2] : std::string(), right = a.argc >= 3 ? a.words[3] : std::string();
  if (n == 0 || n == 1) {
    build_corner(2 * n, left);
    build_corner(2 * n + 1, right);
    const char* y = n == 0 ? "cm+" : "+";
    const int offset = n == 0 ? upper_note_offset : lower_note_offset;
    const char* l = n == 0 ? "ul" : "ll";
    const char* r = n == 0 ? "ur" : "lr";
    execute_command_line(format_text("nstring +30 %s%d \"Get\" %d \"tsolver get %s\"", y, offset, next_slot(), l));
    execute_command_line(format_text("nstring -50 %s%d \"Get\" %d \"tsolver get %s\"", y, offset, next_slot(), r));
  }
  // The user's own value comes back, not 0.
  par::silent = was_silent;
}

// Before the first row, titles go to -20, -40, -60 and so on. After each of the two rows, notes
// start at 20 and move on by 20. Once the count passes 2 the text is dropped.
void title_subcommand(const std::string& text) {
  if (eqbox_count == 0) {
    execute_command_line(format_text("nstring cm %d \"%s\" %d", title_offset, text.c_str(), next_slot()));
    title_offset -= 20;
  } else if (eqbox_count == 1) {
    execute_command_line(format_text("nstring cm cm+%d \"%s\" %d", upper_note_offset, text.c_str(), next_slot()));
    upper_note_offset += 20;
  } else if (eqbox_count == 2) {
    execute_command_line(format_text("nstring cm +%d \"%s\" %d", lower_note_offset, text.c_str(), next_slot()));
    lower_note_offset += 20;
  }
}

void new_subcommand(const CommandArgs& a) {
  SolverSettings& s = solver_settings;
  // Five words are the subcommand and its four values. N, i and j are left alone here, so a box
  // drawn after a step does not lose the position stepped to.
  if (a.argc >= 5) {
    s.solution_count = a.ints[1];
    s.free_parameter_count = a.ints[2];
    s.parameter_letters[0] = a.words[4].empty() ? ' ' : a.words[4][0];
    s.parameter_letters[1] = a.words[5].empty() ? ' ' : a.words[5][0];
    // The step buttons live on the control panel; only the value check remains without it.
    if (s.free_parameter_count != 1 && s.free_parameter_count != 2)
      complain_with_int("!Bad value of %d for num free params.", s.free_parameter_count);
    solver_step_buttons_shown = 1;
    par::cyl_rad = 0.4;
    // The utility sphere a get placed on an earlier tangle ball is no part of the new box: it
    // would be drawn over the four quarters. A get of a left-hand knot places it again.
    execute_command_line("sphere off");
    request_interaction_mode(kEquationBoxMode);
    request_view_redisplay();
  } else {
    complain("!Needs four parameters.");
  }
  // The layout starts afresh even when the values were refused above; slots restart at 0 along
  // with the offsets.
  title_offset = -20;
  upper_note_offset = lower_note_offset = 20;
  screen_string_slot = 0;
  eqbox_count = 0;
  execute_command_line("spec +vwt");
  execute_command_line("nstring");
  print_message("\n");
  // The lookup does not load a file, so a missing template is simply passed over and the current
  // link stays in place.
  if (TangleTemplate* t = find_tangle_template(false, 's'); t && !t->holders.empty()) t->holders[0].mass = 1.0;
}

void get_subcommand(const CommandArgs& a) {
  static const char* const names[] = {"ul", "ur", "ll", "lr"};
  const std::string& w = a.words[2];
  // Without an argument the corner stays -1 and is refused like an unknown name. The two closing
  // commands run in either case.
  int corner = -1;
  for (int k = 0; k < 4 && corner < 0; ++k)
    if (a.argc >= 2 && match_option(w, names[k])) corner = k;
  if (corner < 0)
    complain(format_text("!unknown option `%s', choose from ul ur ll lr", w.c_str()));
  else
    get_equation_box_knot(corner);
  execute_command_line("fixcofm=f");
  execute_command_line("glue init");
}

// Moves the reaction-path files of the working directory into the user's folder (renamed, or
// copied by the one writer across file systems); never through a shell.
void copy_reaction_path_files() {
  const char* home = std::getenv("HOME");
  if (!home) {
    complain("!no home folder to copy into");
    return;
  }
  const std::filesystem::path to = std::filesystem::path(home) / user_folder_name;
  std::error_code ec;
  // An error here is not reported by itself; without the folder, the moves below fail and name
  // each file.
  std::filesystem::create_directories(to, ec);
  // The names first: the folder is not changed while it is read.
  std::vector<std::filesystem::path> files;
  // Searching backwards from position 0 is a starts-with test. If the working directory cannot be
  // opened, the error-code form yields an empty range instead of throwing.
  for (const auto& e : std::filesystem::directory_iterator(".", ec))
    if (e.path().filename().string().rfind("__3drp_", 0) == 0 && e.is_regular_file(ec)) files.push_back(e.path());
  for (const auto& from : files) {
    const std::filesystem::path dest = to / from.filename();
    if (!move_file_into_place(from.string(), dest.string()))
      complain(format_text("!could not move `%s' to `%s'", from.filename().c_str(), to.c_str()));
  }
}

// The command word is not counted in argc: words[1] is the subcommand, and words[2] is given from
// argc 2 on. The ints sit one place lower, so ints[1] belongs to words[2]. Subcommand names are
// tried before the plain four-number form.
void tsolver_command(CommandArgs& a) {
  if (solver_command_hook) solver_command_hook();
  find_distance_table();
  const std::string& w = a.words[1];
  const int argc = a.argc;
  SolverSettings& s = solver_settings;
  if (argc >= 1 && w == "legacy") {
    prepare_solver_template();
    // Without a value the current method is just reported. Zero selects the built-in method; any
    // other value takes effect only if the constructor is found, and otherwise the setting stays
    // unchanged.
    if (argc == 2) {
      // The legacy road needs its outside program; without it the method stays built-in.
      if (a.ints[1] == 0)
        s.use_legacy_method = 0;
      else if (find_constructor("Ravelix", true))
        s.use_legacy_method = 1;
    }
    print_message(s.use_legacy_method ? "using Ravelix Legacy\n" : "using Ravelix Modern\n");
    return;
  }
  prepare_solver_template();
  if (argc < 1) {
    complain("!unknown Ravelix option `'");
  } else if (match_option(w, "new")) {
    new_subcommand(a);
  } else if (match_option(w, "init")) {
    request_interaction_mode(0);
    execute_command_line("delete all");
    request_view_redisplay();
  } else if (match_option(w, "eqbox")) {
    eqbox_subcommand(a);
  } else if (match_option(w, "rpdata")) {
    if (argc >= 4) add_reaction_path_children(a.ints[3], a.words[5]);
  } else if (match_option(w, "rpath")) {
    build_reaction_path(a.ints[1], a.ints[2], a.ints[3], argc - 1);
  } else if (w.rfind("3d", 0) == 0 && match_option(w, "3drpath")) {
    // The extra test for 3d leaves a plain number to the four-number form below: in "tsolver 3 1 5
    // 2" the first word must not pass as a short form of this name.
    three_d_reaction_path(a, argc - 1);
  } else if (match_option(w, "distances")) {
    read_distance_one_list(a.words[2], a.ints[2]);
  } else if (match_option(w, "tzoo")) {
    rstz(a.words[2], a.ints[2]);
  } else if (match_option(w, "get")) {
    get_subcommand(a);
  } else if (match_option(w, "tdist")) {
    // The old file is released even when the option word is then refused.
    release_legacy_distance_file();
    if (argc >= 2 && match_option(a.words[2], "comp")) {
      s.distance_file_mode = 4;
    } else if (argc >= 2 && match_option(a.words[2], "uncomp")) {
      s.distance_file_mode = 2;
    } else {
      complain("!Unknown option, use one of: comp  uncomp");
    }
  } else if (match_option(w, "title") || match_option(w, "annote")) {
    title_subcommand(argc >= 2 ? a.words[2] : std::string());
  } else if (match_option(w, "option")) {
    if (argc < 2) print_message("!Choose one of: cat rat zero\n");
    for (int k = 2; k <= argc; ++k) {
      if (a.words[k] == "cat") {
        s.zoo_mode = 1;
      } else if (a.words[k] == "rat") {
        s.zoo_mode = 2;
      } else if (a.words[k] == "zero") {
        // Each mention flips the setting, so naming it twice in one command ends where it began.
        s.zero_as_underscore_on = !s.zero_as_underscore_on;
        print_message(s.zero_as_underscore_on ? "option is on\n" : "option is off\n");
      }
    }
  } else if (match_option(w, "action")) {
    if (argc < 2) print_message("!Choose one of: copy memo\n");
    for (int k = 2; k <= argc; ++k) {
      if (a.words[k] == "copy") {
        copy_reaction_path_files();
      } else if (a.words[k] == "memo") {
        // The four numbers follow the word: in "action memo 1 2 3 4 copy" k is 2, ints[2] to
        // ints[5] are read, and the skip plus the loop's own step bring k to 7, the word copy.
        // With too few numbers nothing is recorded.
        if (argc >= k + 4) memo_reaction_pair(a.ints[k], a.ints[k + 1], a.ints[k + 2], a.ints[k + 3]);
        k += 4;
      }
    }
  } else if (match_option(w, "last")) {
    for (const std::string& line : kept_solver_lines) print_message_string(line + "\n");
  } else if (argc == 4) {
    cluster_count = 0;
    hide_step_buttons();
    // The first word matched no subcommand, so the four words are read as numbers. The flag must
    // be updated before the run, which relies on it.
    s.A = a.ints[0], s.B = a.ints[1], s.Z = a.ints[2], s.V = a.ints[3];
    update_solvable_flag();
    run_tangle_solver();
  } else {
    complain(format_text("!unknown Ravelix option `%s'", w.c_str()));
  }
}
}  // namespace

const std::string& solver_distance_table_path() {
  // Every action of the solver finds the table itself, the panel's buttons too.
  find_distance_table();
  return distance_table_path;
}

// The mask wraps the index into 0 to 3: 5 gives 1 and -1 gives 3.
const EqboxCorner& equation_box_corner(int k) { return corners[k & 3]; }

void update_solvable_flag() {
  SolverSettings& s = solver_settings;
  hide_step_buttons();
  // Both pairs must be coprime, signs aside. A = 4 with B = 6 shares the factor 2, so
  // run_tangle_solver returns without solving; -5 with 3 passes.
  s.knots_solvable = compute_gcd(std::abs(s.A), std::abs(s.B)) == 1 && compute_gcd(std::abs(s.Z), std::abs(s.V)) == 1;
  s.solve_button_state = s.knots_solvable;
}

void run_tangle_solver() {
  SolverSettings& s = solver_settings;
  // Each option adds bits to one word. Variant 1 adds 13, which is 8 + 4 + 1 and so already holds
  // the bits of both filters. With Debug 1 and just the duplicate filter on, the result is 2 + 8 =
  // 10.
  int flags = 0;
  if (par::Debug > 1)
    flags |= 34;
  else if (par::Debug != 0)
    flags |= 2;
  if (s.solver_variant == 1)
    flags |= 13;
  else if (s.filter_duplicates_on)
    flags |= 8;
  if (s.filter_f2g2_on) flags |= 1;
  if (s.zero_as_underscore_on) flags |= 64;
  s.solve_button_state = s.knots_solvable;
  if (!s.knots_solvable) {
    hide_step_buttons();
    return;
  }
  if (s.use_legacy_method) {
    print_message("using legacy method\n");
    // The values go out in the same order as in the built-in call, after the caller check. This
    // branch returns before kept_solver_lines is touched, so "last" still shows the lines of an
    // earlier built-in solve.
    const std::string line = format_text("construct Ravelix %d  %d %d %d %d %d %d %d %d %d %d %d %d", s.legacy_caller_check,
                                         s.A, s.B, s.Z, s.V, s.f1, s.g1, s.f2, s.g2, s.N, s.i, s.j, flags);
    print_message_string(line + "\n");
    print_message("\n");
    execute_command_line(line);
    return;
  }
  const std::vector<RavInt> args = {s.A, s.B, s.Z, s.V, s.f1, s.g1, s.f2, s.g2, s.N, s.i, s.j, flags};
  if (!ravelix_solve(args)) print_message_string(ravelix_error_text + "\n");
  // A failed solve prints its error and still comes here, so the kept lines of the previous solve
  // are replaced then too.
  kept_solver_lines.clear();
  // The lines are copied first: running them may start another solve.
  const std::vector<std::string> lines = ravelix_output_lines;
  for (const std::string& line : lines) {
    execute_command_line(line);
    kept_solver_lines.push_back(line);
  }
}

void randomize_solver_knots() {
  hide_step_buttons();
  SolverSettings& s = solver_settings;
  // The draw may give pairs with a common factor; the flag is therefore worked out afterwards, and
  // the panel is refreshed once it is current. No solve is started.
  for (int* v : {&s.A, &s.B, &s.Z, &s.V}) *v = rand_integer(-6, 6);
  update_solvable_flag();
  if (solver_panel_refresh_hook) solver_panel_refresh_hook();
}

// N runs in a circle: with 3 solutions and N = 0, step 1 gives (3 + 0 - 1) % 3 = 2. The indices i
// and j have no bounds here and may go negative. The solver is run directly because
// update_solvable_flag would set the indices back to 0.
void step_solution(int step) {
  SolverSettings& s = solver_settings;
  if (s.solution_count < 1) return;
  switch (step) {
    case 0: s.N = (s.N + 1) % s.solution_count; break;
    case 1: s.N = (s.solution_count + s.N - 1) % s.solution_count; break;
    case 2: ++s.i; break;
    case 3: --s.i; break;
    case 4: ++s.j; break;
    case 5: --s.j; break;
    default: return;
  }
  run_tangle_solver();
}

void get_equation_box_knot(int corner) {
  if (solver_settings.solution_count < 1) {
    complain("!Nothing to get.");
    return;
  }
  // Only a left-hand knot shows its tangle ball. Centre and radius are set before the sphere is
  // switched on, and a right-hand knot switches off the one an earlier get left.
  if (corner == 0 || corner == 2) {
    utility_sphere_centre = corners[corner].centre;
    utility_sphere_radius = corners[corner].radius;
    execute_command_line("sphere on");
  } else {
    execute_command_line("sphere off");
  }
  execute_command_line(std::string("load \\") + corners[corner].name);
  request_interaction_mode(0);
  // Among these, "spec -vwt" takes back the setting that "new" made for the box.
  for (const char* line : {"panel set ravelix 1", "spec -vwt", "txt init", "select init"}) execute_command_line(line);
  // The hint appears for the first four gets of a session; get_count is not reset by "new".
  if (++get_count <= 4)
    print_message("\n\nMore options to control the dynamics can be found on the `Dyna' panel.\n\n");
}

void register_tsolver_commands() { register_command("tsolver,ravelix,ravl", tsolver_command); }
