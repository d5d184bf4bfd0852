/*
 * The words of a command are checked first, and then one worker picks the stored configuration and
 * the current knot and hands them to a common morph. The morph writes linear mixtures of the two
 * straight into the bead positions, drawing a frame after each step or stopping at a single
 * weight. The forms that load a file make the knot from before the stored one and the file's knot
 * the current one. What is left in deform_stored afterwards decides where the next morph goes.
 */
#include "construct/deformation.h"

#include <climits>

#include <utility>

#include "construct/bead_order.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_memory.h"

std::vector<Vec3> deform_stored;
std::vector<Vec3> deform_working;
int deform_twist_fixing = 0;
void (*deform_twist_hook)() = nullptr;

// The twist is set to 0 before the hook runs, so without a hook the line printed shows 0 and not a
// figure from an earlier frame.
void report_deform_twist(double p) {
  if (!deform_twist_fixing) return;
  par::atw = 1;
  par::twist = 0.0;
  if (deform_twist_hook) deform_twist_hook();
  print_message(format_text("p = %.3f,  twist = %f\n", p, par::twist));
}

namespace {
std::vector<Vec3> current_positions() {
  return std::vector<Vec3>(bead_positions.data(), bead_positions.data() + bead_count);
}

// q = 0 gives a and q = 1 gives b; nothing holds q between them, so other values extrapolate. Both
// arrays need at least bead_count entries.
void blend(const std::vector<Vec3>& a, const std::vector<Vec3>& b, double q) {
  for (int k = 0; k < bead_count; ++k) {
    const Vec3 &p = a[static_cast<std::size_t>(k)], &r = b[static_cast<std::size_t>(k)];
    bead_positions[k] = Vec3{(1 - q) * p.x + q * r.x, (1 - q) * p.y + q * r.y, (1 - q) * p.z + q * r.z};
  }
}

// The current positions become the stored configuration and the store is emptied.
void store_current() {
  deform_stored = current_positions();
  par::zvareset = 0;
  // Setting the counts to 0 is what empties the store, so the positions have to be copied out
  // first.
  component_count = 0;
  bead_count = 0;
  par::dirty = 1;
}

void morph(const std::string& option, int steps, int argc, double weight) {
  const bool go = match_option(option, "go"), rgo = match_option(option, "rgo");
  // Without a step count 10 is used. A given count is kept even when it is 1, because argc is then
  // 2.
  const int s = argc < 2 && steps < 2 ? 10 : steps;
  if (!match_option(option, "interp") && s < 1) {
    complain_with_int("!bad number of steps (%d)", s);
    return;
  }
  if (deform_stored.empty()) {
    complain("!no stored configuration (deform store keeps one)");
    return;
  }
  const int stored = static_cast<int>(deform_stored.size());
  // The blend pairs beads by index, so the knot is resampled to the stored count. The count is
  // tested again afterwards because the resampling may not reach it.
  if (bead_count != stored) resample_knot("", stored);
  if (bead_count != stored) {
    complain_with_two("!bead counts differ (%d and %d stored)", bead_count, stored);
    return;
  }
  deform_working = current_positions();
  if (go || rgo) {
    // rgo runs from the stored configuration to the current one, so the arrays change roles for
    // the loop.
    if (rgo) std::swap(deform_working, deform_stored);
    // Both ends are drawn: 10 steps give 11 frames, with q = 0, 0.1 and so on to 1.
    for (int k = 0; k <= s; ++k) {
      const double q = static_cast<double>(k) / s;
      blend(deform_working, deform_stored, q);
      report_deform_twist(q);
      draw_view_now();
    }
    // After go the stored configuration is the one the morph started from, so a second go returns
    // to it. After rgo this undoes the first swap, and the stored configuration is what it was.
    std::swap(deform_working, deform_stored);
  } else {
    // Weight 1 keeps the current knot and weight 0 gives the stored one. The report uses 1 -
    // weight, so p counts from the current knot as it does in go.
    blend(deform_stored, deform_working, weight);
    report_deform_twist(1 - weight);
  }
  par::dirty = 1;
}

// Loads the file first: only a loaded file lets the knot from before become the stored one.
bool load_then_store(const std::string& name) {
  // The copy has to be taken before the load replaces the beads; if the load fails it is dropped
  // and the stored configuration stays.
  std::vector<Vec3> before = current_positions();
  if (!load_knot_file(name, "", 1)) return false;
  deform_stored = std::move(before);
  par::zvareset = 0;
  return true;
}

// A morph draws a frame for each of its steps: more than this many would keep the view busy
// for a very long time.
constexpr int kMaxMorphSteps = 100000;

constexpr const char* kDeformForms =
    "deform store, deform go|rgo [STEPS], deform interp [X P], deform to NAME [STEPS], deform by NAME [P], "
    "deform twfix [0|1]";

// The numbers of each form are read before anything is stored or loaded: a word used to read as
// 0 steps or a weight of 0, and words past a form were dropped.
bool deform_arguments_valid(const CommandArgs& a) {
  const std::string& o = a.words[1];
  int whole = 0;
  double real = 0.0;
  // A missing count passes, since the morph has a default. Zero and negative counts pass too and
  // are refused by the morph with its own message.
  auto steps_at = [&](int index) {
    return index >= a.argc || integer_argument(a, index, INT_MIN, kMaxMorphSteps, "a number of steps", &whole);
  };
  if (match_option(o, "twfix"))
    return no_more_arguments(a, 2, kDeformForms) &&
           (a.argc < 2 || integer_argument(a, 1, INT_MIN, INT_MAX, "a twist fixing flag (0 or 1)", &whole));
  if (match_option(o, "store")) return no_more_arguments(a, 1, kDeformForms);
  if (match_option(o, "to")) return no_more_arguments(a, 3, kDeformForms) && steps_at(2);
  if (match_option(o, "by") || match_option(o, "interp"))
    return no_more_arguments(a, 3, kDeformForms) && (a.argc < 3 || real_argument(a, 2, "a weight", &real));
  if (match_option(o, "go") || match_option(o, "rgo")) return no_more_arguments(a, 2, kDeformForms) && steps_at(1);
  return true;  // the unknown option is answered by the deformation
}

void deform_command(CommandArgs& a) {
  if (!deform_arguments_valid(a)) return;
  // ints and doubles count from 0 and words from 1: ints[1] is the word after the option, where go
  // has its steps, and ints[2] the one after that, where `to' has them.
  deform_worker(a.words[1], a.words[2], a.ints[1], a.ints[2], a.argc, a.doubles[2]);
}
}  // namespace

void deform_worker(const std::string& option, const std::string& name, int steps, int to_steps, int argc, double weight) {
  if (par::sformat) {
    print_message("Changing sformat to 0.\n");
    par::sformat = 0;
  }
  if (match_option(option, "twfix")) {
    deform_twist_fixing = steps;
    print_message(std::string("Twist fixing while deforming set to ") + (steps ? "on.\n" : "off.\n"));
    return;
  }
  if (par::Debug)
    print_message(format_text("deform %s %s %d %d %d\nncomp = %d, nbead = %d\n", option.c_str(), name.c_str(), steps,
                              to_steps, argc, component_count, bead_count));
  if (match_option(option, "store")) {
    make_undo_snapshot();
    store_current();
  } else if (match_option(option, "to")) {
    make_undo_snapshot();
    // The file's knot is now the current one, so rgo shows the old knot turning into it. Taking
    // one off argc for the name lets a missing step count give the default of 10.
    if (load_then_store(name)) morph("rgo", to_steps, argc - 1, 0.0);
  } else if (match_option(option, "by")) {
    if (load_then_store(name)) morph("interp", 0, argc, weight);
  } else if (match_option(option, "interp") || match_option(option, "go") || match_option(option, "rgo")) {
    morph(option, steps, argc, weight);
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
  }
}

void register_deformation_commands() { register_command("deform", deform_command); }
