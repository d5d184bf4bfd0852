/*
 * Turns command options and slider changes into the simulation's z, q, move probabilities, method
 * and energy settings. An option checks its words, stores the result in the shared bfacf_settings
 * and then pushes it to the loaded knot, if there is one. Probabilities reach the components
 * through set_bfacf_probabilities, which either derives them from z or takes the stored ones as
 * they are. BFACFq and xBFACF also need a table of their own, which is built when the method is
 * selected.
 */
#include "lattice/bfacf_probabilities.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/bfacf_methods.h"
#include "lattice/bfacf_moves.h"
#include "lattice/lattice_energy.h"

namespace {
const char* method_name(int method) {
  switch (method) {
    case kMethodBfacf: return "BFACF";
    case kMethodKjc: return "KJC";
    case kMethodMove0: return "move 0 only";
    case kMethodBfacfq: return "BFACFq";
    case kMethodXbfacf: return "BFACFx";
    case kMethodPivot: return "pivot";
    default: return "unknown";
  }
}

// The same as set_bfacf_probabilities with the report kept back whatever quiet says.
void set_probabilities_quietly(LatticeKnot* engine, bool recompute, bool all, int index) {
  const bool was_quiet = bfacf_settings.quiet;
  bfacf_settings.quiet = true;
  set_bfacf_probabilities(engine, recompute, all, index);
  bfacf_settings.quiet = was_quiet;
}

// The word number is one-based and counts the option itself, so words[2], the first argument,
// pairs with kinds[1] and doubles[1].
bool is_number(const CommandArgs& a, int word) { return word <= a.argc && is_number_kind(a.kinds[word - 1]); }
}  // namespace

// With recompute the three probabilities are derived from z first; without it the stored ones are
// used, which keeps values set by hand. A null engine still gets the settings updated, and an
// index that matches no component changes no component and prints nothing.
void set_bfacf_probabilities(LatticeKnot* engine, bool recompute, bool all, int component_index) {
  BfacfSettings& s = bfacf_settings;
  if (recompute) {
    // For z = 0.2, d is 1.12, which gives p(+2) = 0.036, p(0) = 0.464 and p(-2) = 0.893. d is at
    // least 1, so the divisions cannot fail on a zero.
    const double z2 = s.z * s.z;
    const double d = 1.0 + 3.0 * z2;
    s.p_plus2 = z2 / d;
    s.p_zero = (1.0 + z2) / (2.0 * d);
    s.p_minus2 = 1.0 / d;
  }
  const LatticeComponent* changed = nullptr;
  if (engine) {
    for (LatticeComponent* c = engine->first_component; c; c = c->next) {
      if (!all && c->index != component_index) continue;
      // Copied even when the probabilities were given by hand, so a component's z need not match
      // its probabilities.
      c->z = s.z;
      set_component_probabilities(c, s.p_minus2, s.p_zero, s.p_plus2);
      changed = c;
    }
  }
  if (!s.quiet && changed && par::verbose)
    print_message(format_text("z = %f,  p(-2) = %.3f, p(0) = %.3f, p(+2) = %.3f\n", changed->z, changed->p_minus2,
                              changed->p_zero, changed->p_plus2));
}

// The probabilities must not be recomputed here, or z would overwrite the values just set. The
// index is ignored when all components are addressed.
void apply_probability_sliders() { set_probabilities_quietly(bfacf_engine, false, true, -1); }

void apply_z_to_all() { set_probabilities_quietly(bfacf_engine, true, true, -1); }

void apply_z_to_component(int index) { set_probabilities_quietly(bfacf_engine, true, false, index); }

void refresh_q_probs() {
  if (!bfacf_engine) {
    complain("!nothing loaded (init_q_probs)");
    return;
  }
  if (bfacf_settings.method == kMethodBfacfq)
    init_q_probs(bfacf_engine, 16008, par::verbose != 0, bfacf_settings.z, bfacf_settings.q);
}

void set_bfacf_method(bool report) {
  BfacfSettings& s = bfacf_settings;
  // An unknown code yields null and leaves the previous step function in place.
  if (BfacfStepFunction f = bfacf_step_function(s.method)) s.step_function = f;
  switch (s.method) {
    case kMethodBfacfq: refresh_q_probs(); break;
    case kMethodXbfacf:
      // Built afresh on each selection, because the plain moves change the knot without updating
      // this table.
      if (bfacf_engine) build_projected_bond_table(bfacf_engine);
      break;
    case kMethodPivot:
      complain(
          "!pivot algorithm is not fully implemented in this version of Skeinora\n"
          "     consider updating to a newer version when one becomes available");
      break;
    default: break;
  }
  if (report) report_bfacf_method();
}

void report_bfacf_method() {
  const BfacfSettings& s = bfacf_settings;
  print_message(format_text("simulation method set to %s\n", method_name(s.method)));
  if (s.method == kMethodXbfacf) complain("!method is still buggy!");
  if (s.run_flag)
    print_message(format_text("\n%s running with step size %d\n", method_name(s.method), s.step_size));
}

// count is the number of values given, and below three nu falls back to its default. With A = 0
// and that default, x is 0.26 and z comes out near 0.2023.
void z_from_energy_parameters(int count, double A, double kappa, double nu) {
  if (count < 3) nu = -0.26;
  const double x = -A * std::exp(-kappa) - nu;
  const double z = std::exp(-(-439.047 * x * x * x + 342.092 * x * x - 88.442 * x + 9.184));
  set_energy_nu(nu);
  set_energy_A(A);
  set_energy_kappa(kappa);
  // Going through the z command gives the value the same range check, table refresh and update of
  // all components as a typed one. The text form rounds it to six decimals.
  execute_command_line(format_text("bfacf z %f", z));
}

// z [VALUE | cOFFSET] [COMP]
void bfacf_z_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  // Without a value the current z is applied again to all components, which replaces probabilities
  // set by hand.
  if (a.argc < 2) {
    if (par::verbose) print_message(format_text("z = %.12f\n", s.z));
    apply_z_to_all();
    return;
  }
  const std::string& word = a.words[2];
  double value = a.doubles[1];
  if (word[0] == 'c') {
    // Relative to the critical value: "c" alone is the critical value itself.
    const std::string rest = word.substr(1);
    char* end = nullptr;
    const double offset = rest.empty() ? 0.0 : std::strtod(rest.c_str(), &end);
    // An empty rest is tested first because end is still null then. Trailing text is refused, so
    // "c0.01" passes and "c0.01x" does not.
    if (!rest.empty() && (end == rest.c_str() || *end != '\0')) {
      complain_with_string("!bad value `%s' for z", word.c_str());
      return;
    }
    value = offset + kCriticalFugacity;
  } else if (!is_number(a, 2)) {
    complain_with_string("!bad value `%s' for z", word.c_str());
    return;
  }
  // Written as a negated comparison so that NaN fails too; strtod accepts "nan" and "inf" after
  // the c.
  if (!(value >= 0.0) || !std::isfinite(value)) {
    complain_with_string("!bad value `%s' for z", word.c_str());
    return;
  }
  // Stored before the refresh, which reads z from the settings. The setting changes even when only
  // one component is addressed below.
  s.z = value;
  refresh_q_probs();
  if (a.argc >= 3)
    apply_z_to_component(a.ints[2]);
  else
    apply_z_to_all();
}

void bfacf_q_option(CommandArgs& a) {
  if (a.argc >= 2) {
    if (!is_number(a, 2)) {
      complain_with_string("!bad value `%s' for q", a.words[2].c_str());
      return;
    }
    // The value matters only to the BFACFq table. Under another method it waits in the settings
    // until BFACFq is selected and the table is built.
    bfacf_settings.q = a.doubles[1];
    refresh_q_probs();
  } else {
    print_message(format_text("q = %f\n", bfacf_settings.q));
  }
}

void bfacf_zlen_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  if (!s.last_knot_name) {
    complain("!no last knot loaded");
    return;
  }
  const char* name = s.last_knot_name->c_str();
  const int length = a.ints[1];
  print_message(format_text("trying to find a z-value for %s at length %d... ", name, length));
  // The lookup writes to a local, so a failed one leaves the current z as it was.
  double z = 0.0;
  if (lookup_critical_z(length, name, &z)) {
    s.z = z;
    print_message(format_text("found it!\nsetting z to %.12f\n", s.z));
    apply_z_to_all();
  } else {
    print_message("couldn't do it!!\n");
    print_message_string(format_text("this knot has known z-values for the lengths: %s\n", known_z_lengths(name).c_str()));
  }
}

// prob P-2 P0 P+2 [COMP]
void bfacf_prob_option(CommandArgs& a) {
  if (a.argc < 4 || !is_number(a, 2) || !is_number(a, 3) || !is_number(a, 4)) {
    complain("!needs three probabilities: p(-2) p(0) p(+2)");
    return;
  }
  // All three are checked before any is stored, so a bad last value leaves the settings whole.
  // They need not add up to 1: the plain values at z = 0.2 sum to about 1.39.
  for (int k = 1; k <= 3; ++k)
    if (!(a.doubles[k] >= 0.0 && a.doubles[k] <= 1.0)) {
      complain_with_double("!bad probability %f (should be from 0 to 1)", a.doubles[k]);
      return;
    }
  BfacfSettings& s = bfacf_settings;
  s.p_minus2 = a.doubles[1];
  s.p_zero = a.doubles[2];
  s.p_plus2 = a.doubles[3];
  if (a.argc >= 5)
    set_probabilities_quietly(bfacf_engine, false, false, a.ints[4]);
  else
    apply_probability_sliders();
}

void bfacf_method_option(CommandArgs& a) {
  if (a.argc < 2) {
    report_bfacf_method();
    return;
  }
  struct Choice {
    const char* keyword;
    int method;
  };
  static const Choice choices[] = {{"BFACF", kMethodBfacf}, {"BFACFq", kMethodBfacfq}, {"kjc", kMethodKjc},
                                   {"pivot", kMethodPivot}, {"move0", kMethodMove0},   {"move 0 only", kMethodMove0},
                                   {"BFACFx", kMethodXbfacf}};
  const std::string& name = a.words[2];
  for (const Choice& c : choices) {
    // The first keyword that matches wins, so the order of the table counts if a word can match
    // more than one.
    if (!match_option_nocase(name, c.keyword)) continue;
    bfacf_settings.method = c.method;
    set_bfacf_method(false);
    report_bfacf_method();
    return;
  }
  complain_with_string("!unknown option `%s', choose from: BFACF  BFACFq  xBFACF  KJC  move0", name.c_str());
}

// mfunction A KAPPA [NU]
void bfacf_mfunction_option(CommandArgs& a) {
  if (a.argc < 3) {
    complain("!needs at least A and kappa");
    return;
  }
  // argc counts the option word, hence the minus one. When NU is left out the count is 2 and the
  // fourth value passed here is ignored.
  z_from_energy_parameters(a.argc - 1, a.doubles[1], a.doubles[2], a.doubles[3]);
}

void bfacf_energy_option(CommandArgs& a) {
  BfacfSettings& s = bfacf_settings;
  if (!set_int_switch_from_word(&s.energy_filtering, a.words[2], a.ints[1], a.argc, "energy filtering")) {
    complain_with_string("!unknown option `%s'", a.words[2].c_str());
    return;
  }
  const bool on = s.energy_filtering != 0;
  // The moves read the flag from the engine, not from the settings, so a loaded knot needs its own
  // copy.
  if (bfacf_engine) bfacf_engine->energy_weighting = on ? 1 : 0;
  if (on) print_message_string(format_energy_parameters() + "\n");
}

void bfacf_epar_option(CommandArgs& a) {
  // Four words set A, kappa and nu in that order, and three set one parameter by name, with its
  // value in doubles[2]. A lone option word only prints; two words or an unknown name end in the
  // complaint.
  if (a.argc == 4) {
    set_energy_A(a.doubles[1]);
    set_energy_kappa(a.doubles[2]);
    set_energy_nu(a.doubles[3]);
  } else if (a.argc == 3 && match_option(a.words[2], "A")) {
    set_energy_A(a.doubles[2]);
  } else if (a.argc == 3 && match_option(a.words[2], "kappa")) {
    set_energy_kappa(a.doubles[2]);
  } else if (a.argc == 3 && match_option(a.words[2], "nu")) {
    set_energy_nu(a.doubles[2]);
  } else if (a.argc != 1) {
    complain("!incorrect usage of command");
    return;
  }
  print_message_string(format_energy_parameters() + "\n");
}

void bfacf_ereport_option(CommandArgs& a) {
  if (no_more_arguments(a, 1, "clk ereport")) print_message_string(describe_lattice_energy(bfacf_engine));
}
