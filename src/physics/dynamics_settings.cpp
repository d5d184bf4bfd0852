/*
 * Holds the dynamics settings of a relaxation and the console commands that change them. A command
 * checks its words first and only then writes shared globals such as collision_mode, force_type,
 * bead_velocities and bead_rmass, so a refused line leaves them as they were. Reciprocal masses
 * have one extra link: whichever form changes them, rmass_command then points position_update_fn
 * at the law that matches bead_rmass_on. start_dynamics installs the hooks and applies the
 * defaults, and reset_dynamics is also registered as a step of the general reset.
 */
#include "physics/dynamics_settings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/bead_splitting.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "physics/force_terms.h"
#include "physics/relaxation_driver.h"
#include "physics/relaxation_step.h"
#include "physics/safe_move.h"

// The rocket command sets and prints these three values; reset_dynamics does not touch them.
double pinwheel_strength = 1.02;
Vec3 pinwheel_orientation{1.0, 0.0, 0.0};
Vec3 pinwheel_centre;

namespace {
// Set on the first use of the old command name and not cleared here, so the notice appears once
// per run.
bool mass_notice_given = false;

// Runs through the knot-changed hook, because anchors and the stuck count describe the link that
// has just been replaced.
void clear_link_dependent_state() {
  anchors_set = 0;
  stuck_move_count = 0;
}

// Keeps the function pointer in step with bead_rmass_on. It picks one of the two damped laws
// whatever law was set before, so call it after the flag has its final value.
void use_matching_damped_law() {
  position_update_fn = bead_rmass_on ? update_position_damped_rmass : update_position_damped;
}

// The message appears only on the change from off to on. No mass is filled in here: beads that the
// caller does not set keep whatever bead_rmass already holds for them.
void switch_rmass_on() {
  if (!bead_rmass_on && par::verbose >= 1) print_message("bead rmasses turned on\n");
  bead_rmass_on = 1;
}
}  // namespace

// Verbosity is silenced for the duration because set_collision_constraint reports its mode at
// verbose 1 and above; the saved level must be put back last.
void reset_dynamics() {
  const int saved_verbose = par::verbose;
  par::verbose = 0;
  for (int& f : selfavoid_flags) f = 1;
  pulled_bead = -1;
  par::power = 5.0;
  par::charge = 15.0;
  par::tinc = 15.0;
  par::hooke = 1.0;
  force_type = 2;
  const std::string fast = "fast";
  set_collision_constraint(&fast);
  position_update_fn = update_position_damped;
  relax_bead_limit = 3000;
  par::verbose = saved_verbose;
}

// The hooks are in place before the defaults are applied. The stuck count is handed out through a
// function, so a reader gets the current value and not a copy made at start-up.
void start_dynamics() {
  add_knot_changed_hook(clear_link_dependent_state);
  stuck_move_count_hook = [] { return stuck_move_count; };
  bead_slide_test_hook = bead_slide_test;
  reset_dynamics();
}

void dynamics_preset_a() {
  set_force_type(2, true);
  const std::string fast = "f";
  set_collision_constraint(&fast);
}

// Velocities and forces are zeroed last, so the run under the new law does not inherit motion from
// the previous one.
void dynamics_preset_b() {
  set_force_type(1, true);
  const std::string allow = "a";
  set_collision_constraint(&allow);
  zero_velocities_and_forces();
}

void dynamics_zero() {
  zero_velocities_and_forces();
  par::dirty = 1;
}

// With set false the type argument is ignored and the call only reports the current force type.
void set_force_type(int type, bool set) {
  if (set) force_type = type;
  if (par::verbose >= 1) print_message(format_text("Force type is %d.\n", force_type));
}

// A null word prints the list of modes. An unknown word draws a complaint and leaves
// collision_mode alone; in both cases the report of the current mode still follows.
void set_collision_constraint(const std::string* word) {
  if (word) {
    if (match_option(*word, "allow"))
      collision_mode = 1;
    else if (match_option(*word, "none"))
      collision_mode = 2;
    else if (match_option(*word, "fast"))
      collision_mode = 4;
    else
      complain("!Unknown collision constraint.");
  } else {
    print_message("\nCollision constraint modes:  a(llow)\n");
    print_message("                             n(one)\n");
    print_message("                             f(ast)\n");
  }
  if (par::verbose >= 1) {
    const char* name = collision_mode == 1   ? "allow collisions."
                       : collision_mode == 2 ? "no collisions."
                       : collision_mode == 4 ? "fast no collisions."
                                             : "unknown.";
    print_message("Collision constraint set to: ");
    print_message(name);
    print_message("\n");
  }
}

// ---- Reciprocal masses ----
bool set_rmass_range(int from, int to, double v, bool report) {
  // Once sorted, testing lo against zero covers both ends. With 5 beads, the range 7 to 3 gives lo
  // 3, which passes, and hi 7, which is refused and named in the message. An empty link refuses
  // every range, since lo >= 0 already reaches the count.
  const int lo = std::min(from, to), hi = std::max(from, to);
  if (lo < 0 || lo >= bead_count) {
    complain_with_int("!bad value (%d) for bead number", lo);
    return false;
  }
  if (hi >= bead_count) {
    complain_with_int("!bad value (%d) for bead number", hi);
    return false;
  }
  if (report && par::verbose >= 1)
    print_message(format_text("setting rmasses of beads #%d to #%d to %f\n", lo, hi, v));
  // Comes after the range checks, so a refused range does not turn the masses on.
  switch_rmass_on();
  for (int b = lo; b <= hi; ++b) bead_rmass[b] = v;
  return true;
}

bool set_rmass_components(int which, int c1, int c2, double v) {
  // One negative number replaces both ends: with 4 components, 2 and -1 give 3 to 3, not 2 to 3.
  // With no components both become -1 and the check below refuses them.
  if (c1 < 0 || c2 < 0) c1 = c2 = component_count - 1;
  const int lo = std::min(c1, c2), hi = std::max(c1, c2);
  if (lo < 0 || hi >= component_count) {
    complain("!bad value for component number");
    return false;
  }
  if (par::verbose >= 1) {
    const char* what = which == 7 ? "all" : which == 3 ? "end" : which == 1 ? "first" : which == 2 ? "last" : "inside";
    print_message(format_text("setting rmasses of %s beads in components #%d to #%d to value %f.\n", what, lo, hi, v));
  }
  switch_rmass_on();
  for (int c = lo; c <= hi; ++c) {
    const ComponentRecord& r = component_table[c];
    // A closed component has no end beads, so all its beads count as inside. Masks 1, 2 and 3
    // leave it unchanged, while 4 and 7 set the whole ring.
    if (r.closed) {
      if (which & 4)
        for (int b = r.first; b <= r.last; ++b) bead_rmass[b] = v;
      continue;
    }
    // In an open component the bits act separately: 4 sets the beads strictly between the ends, 1
    // the first and 2 the last. For beads 10 to 14, mask 4 sets 11 to 13 and mask 3 sets 10 and
    // 14. The loop relies on a component's beads being numbered consecutively.
    if (which & 4)
      for (int b = bead_next[r.first]; b < r.last; ++b) bead_rmass[b] = v;
    if (which & 1) bead_rmass[r.first] = v;
    if (which & 2) bead_rmass[r.last] = v;
  }
  return true;
}

// Replaces each mass by the average, minimum or maximum of itself and its two neighbours along the
// component. It does not switch the masses on.
void smooth_rmass(RmassFilter filter) {
  auto apply = [filter](double a, double b, double c) {
    switch (filter) {
      case RmassFilter::kAverage:
        return (a + b + c) / 3.0;
      case RmassFilter::kMinimum:
        return std::min(a, std::min(b, c));
      case RmassFilter::kMaximum:
        // The maximum leaves the switch for the return below it, which gives the lambda a value on
        // every path.
        break;
    }
    return std::max(a, std::max(b, c));
  };
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    for (int b = r.first; b <= r.last; ++b) {
      const double m = bead_rmass[b];
      // The end of an open component stands in for its own missing neighbour. Masses 0, 1, 1 from
      // the first bead on average to (0 + 0 + 1) / 3 = 0.333 at that end.
      const double before = (!r.closed && b == r.first) ? m : bead_rmass[bead_prev[b]];
      const double after = (!r.closed && b == r.last) ? m : bead_rmass[bead_next[b]];
      bead_scratch[b].x = apply(before, m, after);
    }
  }
  // The results are copied back only after every bead has been computed; writing in place would
  // feed smoothed values into the next bead. The x members of bead_scratch are overwritten on the
  // way.
  for (int b = 0; b < bead_count; ++b) bead_rmass[b] = bead_scratch[b].x;
}

// Each line has the form of an rmass BEAD V command. The %f keeps six decimals, so a mass of
// 0.0000001 is written as 0.000000. Success is reported only after the commit.
bool write_rmass_file() {
  AtomicOutput out;
  if (!out.open("brmasses.txt")) return false;
  for (int b = 0; b < bead_count; ++b) std::fprintf(out.file(), "rmass %d %f\n", b, bead_rmass[b]);
  if (!out.commit()) return false;
  print_message("Bead masses written to file `brmasses.txt'.\n");
  return true;
}

namespace {

// The component-selecting word of the three- and four-word forms; 0 for none.
int rmass_mask(const std::string& word) {
  // The results are bit masks for set_rmass_components: 1 first, 2 last, 4 inside, hence 3 for
  // both ends and 7 for everything.
  if (match_option(word, "comp")) return 7;
  if (match_option(word, "first")) return 1;
  if (match_option(word, "last")) return 2;
  if (match_option(word, "ends")) return 3;
  if (match_option(word, "inside")) return 4;
  return 0;
}

// False when the form was refused (nothing changed) or needs no law update.
bool run_rmass_form(CommandArgs& a) {
  // The command name is words[0], so the first argument is words[1], but its number is ints[0] or
  // doubles[0]. Number indexes therefore run one below word indexes throughout.
  const int argc = a.argc;
  const std::string& w1 = a.words[1];
  switch (argc) {
    case 0:
      print_message(bead_rmass_on ? "bead rmasses enabled\n" : "bead rmasses disbled\n");
      return true;
    case 1:
      // These two are compared whole, ahead of the option matching, as "open" begins with the same
      // letter.
      if (w1 == "on" || w1 == "off") {
        bead_rmass_on = w1 == "on";
        if (par::verbose >= 1) print_message(bead_rmass_on ? "bead rmasses enabled\n" : "bead rmasses disabled\n");
        return true;
      }
      if (match_option(w1, "write")) return write_rmass_file();
      // The comma operator runs the filter, which returns nothing, and then yields true so that
      // the caller updates the law.
      if (match_option_nocase(w1, "average")) return smooth_rmass(RmassFilter::kAverage), true;
      if (match_option_nocase(w1, "minimum")) return smooth_rmass(RmassFilter::kMinimum), true;
      if (match_option_nocase(w1, "maximum")) return smooth_rmass(RmassFilter::kMaximum), true;
      if (match_option(w1, "open")) {
        // With an open component present, every bead gets 1 and then the ends of open components
        // get 0, so beads 0 to 4 end up as 0, 1, 1, 1, 0. The order matters: "all" run second
        // would overwrite the ends. False is returned because the nested commands have already
        // updated the law.
        bool any_open = false;
        for (int c = 0; c < component_count; ++c) any_open = any_open || !component_table[c].closed;
        if (any_open) {
          execute_command_line("rmass all 1");
          execute_command_line("rmass end all 0");
        } else {
          execute_command_line("rmass off");
        }
        return false;
      }
      complain_with_string("!unknown option `%s' for parameter", w1.c_str());
      return false;
    case 2: {
      const double v = a.doubles[1];
      if (match_option(w1, "all")) {
        // An empty link counts as success but does not switch the masses on.
        if (bead_count < 1) return true;
        switch_rmass_on();
        for (int b = 0; b < bead_count; ++b) bead_rmass[b] = v;
        return true;
      }
      const bool inside = match_option(w1, "insphere");
      if (inside || match_option(w1, "outsphere")) {
        const double R2 = utility_sphere_radius * utility_sphere_radius;
        switch_rmass_on();
        for (int b = 0; b < bead_count; ++b) {
          // Squares are compared to avoid a root, and the test is strict: with radius 2, a bead at
          // distance exactly 2 gives 4 < 4, false, and belongs to outsphere. Comparing the result
          // with inside lets one loop serve both words.
          const bool in = compute_squared_distance(bead_positions[b], utility_sphere_centre) < R2;
          if (in == inside) bead_rmass[b] = v;
        }
        print_message(format_text("bead rmasses %sside utility sphere set to %f\n", inside ? "in" : "out", v));
        return true;
      }
      return set_rmass_range(a.ints[0], a.ints[0], v, false);
    }
    case 3: {
      const int mask = rmass_mask(w1);
      if (mask) {
        // "all" becomes components 0 to component_count - 1; a single number serves as both ends,
        // and a negative one selects the last component.
        const bool all = match_option(a.words[2], "all");
        const int c1 = all ? 0 : a.ints[1];
        const int c2 = all ? component_count - 1 : a.ints[1];
        return set_rmass_components(mask, c1, c2, a.doubles[2]);
      }
      if (!is_number_kind(a.kinds[0])) {
        complain_with_string("!unknown option `%s' for parameter", w1.c_str());
        return false;
      }
      return set_rmass_range(a.ints[0], a.ints[1], a.doubles[2], true);
    }
    default: {
      const int mask = rmass_mask(w1);
      if (!mask) {
        complain_with_string("!unknown option `%s' for parameter", w1.c_str());
        return false;
      }
      return set_rmass_components(mask, a.ints[1], a.ints[2], a.doubles[3]);
    }
  }
}

}  // namespace

// The numbers of rmass, read before any mass is set: the mass is the last word and a number,
// bead and component numbers are whole, and no form has more than four words.
bool rmass_words_read(const CommandArgs& a) {
  constexpr const char* kForms =
      "rmass [on|off|write|average|minimum|maximum|open], rmass all|insphere|outsphere V, rmass BEAD V, "
      "rmass A B V, rmass comp|first|last|ends|inside K|all V, rmass comp|first|last|ends|inside C1 C2 V";
  // Forms with fewer than two words carry no number to check.
  if (a.argc < 2) return true;
  if (!no_more_arguments(a, 4, kForms)) return false;
  double v = 0.0;
  // The value read here is dropped; run_rmass_form takes it again from doubles. This pass exists
  // only to refuse bad words before anything changes.
  if (!real_argument(a, a.argc - 1, "a reciprocal mass", &v)) return false;
  const std::string& w1 = a.words[1];
  // The words that may stand in place of a bead number depend on the length: a bead set in the
  // two-word form, a component selector in the longer ones.
  const bool named = a.argc == 2 ? match_option(w1, "all") || match_option(w1, "insphere") ||
                                       match_option(w1, "outsphere")
                                 : rmass_mask(w1) != 0;
  int n = 0;
  // Checks the whole numbers between the optional name and the mass. "rmass 3 8 0.5" checks
  // indexes 0 and 1, while "rmass ends 0 2 0.5" skips the name and checks 1 and 2.
  for (int k = named ? 1 : 0; k < a.argc - 1; ++k) {
    if (named && a.argc == 3 && match_option(a.words[2], "all")) break;
    const char* what = named ? "a component number" : "a bead number";
    // A first word that is neither a known name nor a number is reported as an unknown option, not
    // as a bad bead number.
    if (!is_number_kind(a.kinds[static_cast<std::size_t>(k)]) && !named && k == 0) {
      complain_with_string("!unknown option `%s' for parameter", w1.c_str());
      return false;
    }
    if (!integer_argument(a, k, INT_MIN, INT_MAX, what, &n)) return false;
  }
  return true;
}

// Checks the words, runs the form, and updates the law only if the form returns true. The notice
// for the old name comes after the check, so a malformed line does not use it up.
void rmass_command(CommandArgs& args) {
  if (!rmass_words_read(args)) return;
  if (args.words[0] == "mass" && !mass_notice_given) {
    mass_notice_given = true;
    print_message("Deprecated form of this command, please use `rmass' instead.\n");
    print_message("This command has always set a `reciprocal mass'.\n");
    print_message("`mass' will be supported for some time but\n");
    print_message("may eventually disappear.\n");
  }
  if (run_rmass_form(args)) {
    use_matching_damped_law();
    if (par::label_mode == 1 || par::label_mode == 2) par::dirty = 1;
  }
}

// ---- Commands ----
namespace {

void anchor_command(CommandArgs& a) {
  constexpr const char* kForms = "anchor, or anchor beads [FIRST [END [STEP]]]";
  if (a.argc >= 1 && !match_option(a.words[1], "beads")) {
    unknown_option(a, 0, kForms);
    return;
  }
  if (!wholes_given(a, 1, 3, "a bead number") || !no_more_arguments(a, 4, kForms)) return;
  if (a.argc >= 1 && match_option(a.words[1], "beads")) {
    // Omitted values default to bead 0, bead_count and step 1. END is cut down to bead_count and a
    // step below 1 is raised to 1.
    const int from = a.argc >= 2 ? a.ints[1] : 0;
    const int to = a.argc >= 3 ? a.ints[2] : bead_count;
    const int step = a.argc >= 4 ? a.ints[3] : 1;
    set_anchors_for_beads(from, std::min(to, bead_count), std::max(step, 1));
  } else {
    set_anchors_here();
  }
  if (par::anchor) par::dirty = 1;
}

// The bead range of the velocity command's options; false after a complaint.
bool velocity_range(CommandArgs& a, int k, int& from, int& to) {
  // Without options the range is every bead. Here k counts words from 1, and each option
  // overwrites the range, so the last one given wins.
  from = 0;
  to = bead_count - 1;
  while (k <= a.argc) {
    const std::string& w = a.words[k];
    auto number_at = [&](int idx) { return idx <= a.argc && is_number_kind(a.kinds[idx - 1]); };
    if (match_option(w, "bead")) {
      if (!number_at(k + 1)) {
        complain("Missing a parameter");
        return false;
      }
      // ints[k] belongs to word k + 1. In "velocity 1 0 0 bead 9 4", k is 4 at "bead", so A is
      // ints[4] = 9; k moves to 6, B is ints[5] = 4, and the range becomes 4 to 9.
      const int A = a.ints[k];
      int B = A;
      k += 2;
      if (number_at(k)) B = a.ints[k - 1], ++k;
      from = std::min(A, B);
      to = std::max(A, B);
      if (from < 0 || to >= bead_count) {
        complain_with_two("!Bead numbers %d to %d out of range", from, to);
        return false;
      }
    } else if (match_option(w, "comp")) {
      int c1, c2;
      if (k + 1 <= a.argc && !number_at(k + 1) && match_option(a.words[k + 1], "last")) {
        c1 = c2 = component_count - 1;
        k += 2;
      } else if (number_at(k + 1)) {
        c1 = c2 = a.ints[k];
        k += 2;
        if (number_at(k)) c2 = a.ints[k - 1], ++k;
      } else {
        complain("Missing a parameter");
        return false;
      }
      const int lo = std::min(c1, c2), hi = std::max(c1, c2);
      if (lo < 0 || hi >= component_count) {
        complain_with_two("!Component numbers %d to %d out of range", lo, hi);
        return false;
      }
      // Takes every bead from the start of the lowest component to the end of the highest, which
      // relies on components occupying consecutive bead numbers.
      from = component_table[lo].first;
      to = component_table[hi].last;
    } else {
      complain_with_string("!Unknown option `%s'", w.c_str());
      return false;
    }
  }
  return true;
}

void velocity_command(CommandArgs& a) {
  const bool radial = a.argc >= 1 && match_option(a.words[1], "radial");
  const int needed = radial ? 2 : 3;
  if (a.argc < needed) {
    complain("Missing a parameter");
    return;
  }
  // The velocity (three numbers, or the one speed of radial) is numbers.
  double ignored = 0.0;
  for (int k = radial ? 1 : 0; k < needed; ++k)
    if (!real_argument(a, k, radial ? "a speed" : "a velocity component", &ignored)) return;
  int from, to;
  // The options start after the velocity's own words. No velocity is written until the whole line
  // has been accepted.
  if (!velocity_range(a, needed + 1, from, to)) return;
  const Vec3 v{a.doubles[0], a.doubles[1], a.doubles[2]};
  const double s = a.doubles[1];
  for (int b = from; b <= to; ++b) {
    if (radial) {
      // The direction is the bead's position seen from the origin, so a negative speed points
      // inward. With speed 2, a bead at (3, 0, 4) gets (1.2, 0, 1.6).
      Vec3 u{};
      normalize_vector(u, bead_positions[b]);
      mult_vector(bead_velocities[b], u, s);
    } else {
      bead_velocities[b] = v;
    }
  }
}

void force_command(CommandArgs& a) {
  // Starts from the current type, so the bare command passes a valid value and just reports it.
  int type = force_type;
  if ((a.argc >= 1 && !integer_argument(a, 0, INT_MIN, INT_MAX, "a force type (1, 2 or 64)", &type)) ||
      !no_more_arguments(a, 1, "force [TYPE]"))
    return;
  set_force_type(type, a.argc >= 1);
}

void collision_command(CommandArgs& a) {
  if (no_more_arguments(a, 1, "collision [allow|none|fast]"))
    set_collision_constraint(a.argc >= 1 ? &a.words[1] : nullptr);
}

void selfavoid_command(CommandArgs& a) {
  // One flag for each of the six classes of components, each a whole number.
  if (!no_more_arguments(a, 6, "selfavoid [F0 [F1 ... [F5]]]")) return;
  if (!wholes_given(a, 0, a.argc - 1, "a flag (0 or 1)")) return;
  // Only the flags given are changed: "selfavoid 0 1" sets the first two and keeps the other four.
  // The limit of six words above keeps k inside the array.
  for (int k = 0; k < a.argc; ++k) selfavoid_flags[k] = a.ints[k];
  const int* f = selfavoid_flags;
  print_message(format_text("%d %d %d %d %d %d\n", f[0], f[1], f[2], f[3], f[4], f[5]));
}

void rocket_command(CommandArgs& a) {
  constexpr const char* kForms = "rocket, rocket strength S, rocket centre X Y Z or rocket orientation X Y Z";
  if (a.argc >= 1) {
    const std::string& w = a.words[1];
    const bool strength = match_option(w, "strength");
    if (!strength && !match_option(w, "centre") && !match_option(w, "orientation")) {
      unknown_option(a, 0, kForms);
      return;
    }
    // The setting's numbers, all of them: the command sets nothing from a part.
    double v = 0.0;
    // A setting named without numbers skips this check and falls through to the printout. Strength
    // needs one number, the other two settings three.
    for (int k = 1; k <= (strength ? 1 : 3); ++k)
      if (a.argc > 1 && !real_argument(a, k, strength ? "a strength" : "a coordinate", &v)) return;
    if (!no_more_arguments(a, strength ? 2 : 4, kForms)) return;
  }
  if (a.argc >= 1) {
    const std::string& w = a.words[1];
    if (match_option(w, "strength")) {
      if (a.argc >= 2) pinwheel_strength = a.doubles[1];
    } else if (match_option(w, "centre")) {
      if (a.argc >= 4) pinwheel_centre = Vec3{a.doubles[1], a.doubles[2], a.doubles[3]};
    } else if (match_option(w, "orientation")) {
      if (a.argc >= 4) pinwheel_orientation = Vec3{a.doubles[1], a.doubles[2], a.doubles[3]};
    }
  }
  const Vec3& o = pinwheel_orientation;
  const Vec3& c = pinwheel_centre;
  print_message(format_text(
      "Pinwheel Rockets: strength %.2f           orientation (%.2f, %.2f, %.2f),  centre (%.2f, %.2f, %.2f)\n",
      pinwheel_strength, o.x, o.y, o.z, c.x, c.y, c.z));
}

}  // namespace

void register_forces_commands() {
  // Hooks the defaults into the general reset, so they return there as well as at start-up.
  add_reset_step(ResetPlace::kDynamics, reset_dynamics);
  register_command("anchor", anchor_command);
  register_command("rocket", rocket_command);
  register_command("selfavoid,self", selfavoid_command);
  register_command("collision,coll", collision_command);
  register_command("force", force_command);
  register_command("velocity,velo,veloc", velocity_command);
}
