/*
 * Carries out typed commands on the link's components and beads: deleting, duplicating, opening,
 * closing, keeping and hiding them, setting per-component tube values, and reporting edge pairs
 * and positions. A handler receives the split line in CommandArgs, where words[0] is the command
 * and argument k has its text in words[k + 1] and its number in ints[k] and doubles[k]. It reads
 * and checks these, then changes the global component table and bead arrays or calls a helper that
 * does. Single beads are removed through try_delete_bead, which keeps the parallel bead arrays and
 * the component ranges in step. The commands can be dispatched once register_component_commands
 * has run.
 */
#include "core/component_commands.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/argument_values.h"
#include "core/bead_splitting.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/file_access.h"
#include "core/glue_clusters.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"
#include "core/test_fixture_commands.h"

// Set to 1 once cyl-rad has stored radii; no code here sets it back.
int multi_valued_cylinders = 0;
// Set to 1 once ncur or nseg has stored values in the component records; no code here sets it
// back.
int per_component_resolution = 0;
// Upper limit for a component's ncur; set_component_field cuts larger values to it and also raises
// values below 1 to 1.
int maxncur = 60;
// Upper limit for a component's nseg, whose lower limit is 2.
int maxnseg = 40;
// Asked by try_delete_bead before an unforced removal; returning false keeps the bead. While it is
// null no such test is made.
bool (*bead_slide_test_hook)(int bead) = nullptr;
// Turns one list of points per component into the text that liz prints. While it is null, liz only
// complains.
std::string (*gauss_code_hook)(const std::vector<std::vector<Vec3>>& polylines) = nullptr;

namespace {
// Words the handlers may read as keywords, so they are never looked up as component names. The
// comparison is with the whole word: an abbreviation such as "rand" is not reserved and is looked
// up as a name first by the handlers that try names before keywords.
const char* const kReservedWords[] = {"all",  "bead", "us-bead", "minaccel", "downto",  "down", "rrob",
                                      "rrobin", "open", "random", "collapse", "largest", "last", "toggle"};

// Does nothing while no snapshot hook is installed, so bead deletion also works without undo.
void take_undo_snapshot() {
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
}

// par holds its own copies of the two counts. The delete command calls this after its work, since
// try_delete_bead lowers bead_count without writing par::nbeads itself.
void refresh_counts() {
  par::nbeads = bead_count;
  par::ncomps = component_count;
}

// The test against argc comes first, so a missing argument counts as not being text. Callers that
// test !is_text therefore accept both a number and no argument at all.
bool is_text(const CommandArgs& a, int k) { return k < a.argc && a.kinds[k] == kWordText; }

// A first argument that is text: the component it names (true), or false after the lookup
// has complained (reserved words are left to the caller's keywords, with *reserved set).
bool named_component(const CommandArgs& a, int* index, bool* reserved = nullptr) {
  // *reserved is cleared first, so after a false result it is true only for a reserved word. In
  // that case nothing has been complained about yet and the caller must handle the keyword or give
  // the message itself.
  if (reserved) *reserved = false;
  if (!is_text(a, 0)) return false;
  if (is_reserved_component_word(a.words[1])) {
    if (reserved) *reserved = true;
    return false;
  }
  return find_component_by_name(a.words[1], index);
}

// A number given where a component belongs that is no whole number an int holds ("3.5",
// "1e12"): true after the complaint that it is no component. A whole one is left to the
// command's own range check and message.
bool not_whole_component(const CommandArgs& a, int k) {
  // The double is tested because ints[k] cannot show that a fraction or a too large number was
  // typed. 3.5 differs from its floor 3, and 1e12 is whole but above INT_MAX, so both are refused;
  // -1 passes and is left to the caller's range check.
  const double v = a.doubles[k];
  if (v == std::floor(v) && v >= INT_MIN && v <= INT_MAX) return false;
  int ignored = 0;
  component_argument(a, k, &ignored);
  return true;
}

// ---- delete ----
constexpr const char* kDeleteForms =
    "delete N, NAME, all, last, open, random, bead N, downto N, rrobin, minaccel or collapse";
// reserved: the first argument is a word that no component may be called.
void delete_components_or_beads(const CommandArgs& a, bool reserved) {
  // Works in two passes over the same keywords: the first checks the arguments and fills bead,
  // target and angle, the second acts. A new keyword needs a branch in both, or its surplus
  // arguments go unchecked.
  const std::string& word = a.words[1];
  const int which = a.ints[0], which2 = a.ints[1], argc = a.argc;
  if (par::Debug) std::fprintf(stderr, "which = %d, which2 = %d, what = %s\n", which, which2, word.c_str());
  // Every word and number is read before anything is deleted.
  int bead = 0, target = 0;
  double angle = 0.0;
  const bool single = match_option(word, "minaccel") || match_option(word, "rrobin") || match_option(word, "open") ||
                      match_option(word, "random") || match_option(word, "all") || match_option(word, "last");
  // These keywords take no argument of their own, so anything after them stops the command before
  // a bead is lost.
  if (single && !no_more_arguments(a, 1, kDeleteForms)) return;
  if (match_option(word, "bead") || word == "us-bead") {
    if (argc < 2) {
      complain("!missing bead number");
      return;
    }
    if (!bead_argument(a, 1, &bead) || !no_more_arguments(a, 2, kDeleteForms)) return;
  } else if (match_option(word, "downto")) {
    if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a number of beads to keep", &target) ||
        !no_more_arguments(a, 2, kDeleteForms))
      return;
  } else if (match_option(word, "collapse")) {
    // The angle is optional. Without it angle stays 0.0, and argc is handed to collapse_edges
    // along with it so that the two cases can be told apart.
    if ((argc >= 2 && !real_argument(a, 1, "an angle", &angle)) || !no_more_arguments(a, 2, kDeleteForms)) return;
  } else if (!is_text(a, 0) && !no_more_arguments(a, 1, kDeleteForms)) {
    return;
  }
  if (match_option(word, "bead") || word == "us-bead") {
    try_delete_bead(bead, word == "us-bead");
  } else if (match_option(word, "minaccel")) {
    // Finds the bead with the shortest force vector. The comparison is strict, so the lowest index
    // wins a tie. With no beads best stays 0, which try_delete_bead refuses as out of range.
    int best = 0;
    double smallest = bead_count > 0 ? compute_length(bead_forces[0]) : 0.0;
    for (int i = 1; i < bead_count; ++i) {
      const double f = compute_length(bead_forces[i]);
      if (f < smallest) {
        smallest = f;
        best = i;
      }
    }
    delete_bead(best);
  } else if (match_option(word, "downto")) {
    // A negative target says how many beads to take away, but never aims below 5: with 100 beads,
    // -20 gives 80, and with 12 beads, -10 gives max(2, 5) = 5. A target of 0 or more is used as
    // it stands.
    target = target >= 0 ? target : std::max(bead_count + target, 5);
    // Beads can refuse to go, so the loop needs a second way to end. Failures are counted over the
    // whole run, not in a row, and reaching par::dbfail stops it; a dbfail below 1 deletes
    // nothing.
    int failures = 0;
    while (par::dbfail >= 1 && bead_count > target && failures < par::dbfail)
      if (!delete_bead(rand_integer(0, bead_count))) ++failures;
  } else if (match_option(word, "rrobin")) {
    // Each success moves the later beads down by one while k still goes up, so the bead after a
    // deleted one is skipped. With 10 beads, r = 0 and no refusals, the original beads 0, 2, 4, 6
    // and 8 go; then k = 5 is no longer below the 5 that are left. Because bead_count changes, it
    // is read again for both the test and the remainder.
    const int r = rand_integer(0, bead_count);
    for (int k = 0; bead_count > 0 && k < bead_count; ++k) delete_bead((r + k) % bead_count);
  } else if (match_option(word, "open")) {
    reap_open_components();
  } else if (match_option(word, "random")) {
    delete_component(rand_integer(0, component_count), " ", argc);
  } else if (match_option(word, "collapse")) {
    collapse_edges(argc, angle);
  } else if (!is_text(a, 0) || match_option(word, "all") || match_option(word, "last")) {
    // Serves a component number, "all", "last" and a bare `delete' alike; word and argc are passed
    // on because they tell these cases apart.
    delete_component(which, word, argc);
  } else {
    // A word that names no component and abbreviates no option changes nothing (the lookup has
    // said that no component has the name).
    if (reserved)
      complain(format_text("!unknown option `%s': %s", word.c_str(), kDeleteForms));
    return;
  }
  refresh_counts();
}

void delete_command(CommandArgs& a) {
  int index = -1;
  bool reserved = false;
  // Names are tried before keywords, so a component whose name happens to abbreviate an option is
  // the one deleted. The empty word and the count of 1 passed on make this the same call that
  // reap_open_components uses for a plain index.
  if (named_component(a, &index, &reserved)) {
    if (!no_more_arguments(a, 1, kDeleteForms)) return;
    delete_component(index, "", 1);
    refresh_counts();
    return;
  }
  // A component number names one of the link's components.
  if (a.argc >= 1 && is_number_kind(a.kinds[0]) && not_whole_component(a, 0)) return;
  // Applies only to a number in first place. The number after `bead' or `downto' is checked in
  // delete_components_or_beads.
  if (a.argc >= 1 && is_number_kind(a.kinds[0]) && (a.ints[0] < 0 || a.ints[0] >= component_count)) {
    if (component_count == 0)
      complain(format_text("!no component %d: nothing is loaded", a.ints[0]));
    else
      complain(format_text("!no component %d: the link's components are 0 to %d (delete N, all, last, bead N, ...)",
                           a.ints[0], component_count - 1));
    return;
  }
  delete_components_or_beads(a, reserved);
}

// ---- duplicate ----
constexpr const char* kDuplicateForms = "duplicate N, NAME, all or last";

void duplicate_command(CommandArgs& a) {
  int index = -1;
  bool reserved = false;
  // A component found by name is passed on as an index with an empty word, so its name cannot be
  // taken for "all" or "last" further down.
  if (named_component(a, &index, &reserved)) {
    if (no_more_arguments(a, 1, kDuplicateForms)) duplicate_components("", index);
  } else if (a.argc == 0) {
    complain("needs an argument");
  } else if (!is_text(a, 0) || match_option(a.words[1], "all") || match_option(a.words[1], "last")) {
    if (!is_text(a, 0) && not_whole_component(a, 0)) return;
    if (no_more_arguments(a, 1, kDuplicateForms)) duplicate_components(a.words[1], a.ints[0]);
  } else if (reserved) {
    unknown_option(a, 0, kDuplicateForms);
  }
}

// ---- close and open ----
void set_closed_range(int value, int from, int to) {
  // The ends may come in either order and may reach past the link: with 3 components, 5 and 1 give
  // lo = 1 and hi = 2. For an empty link hi is -1 and the loop does not run.
  const int lo = std::max(0, std::min(from, to));
  const int hi = std::min(component_count - 1, std::max(from, to));
  for (int c = lo; c <= hi; ++c) component_table[c].closed = value;
  par::locdirty = 1;
  par::dirty = 1;
}

constexpr const char* kClosedForms = "all, info, toggle, N, A B, A to B or NAME";

// The ends of a range of components: whole numbers, of which the range holds at least one
// component of the link (a range reaching past the link is cut to it).
bool component_range(const CommandArgs& a, int first, int second, int* from, int* to) {
  // first and second are argument positions, not component numbers: 0 and 1 for `A B', 0 and 2 for
  // `A to B'. Both must be whole before ints is read.
  for (int k : {first, second})
    if (not_whole_component(a, k)) return false;
  *from = std::min(a.ints[first], a.ints[second]);
  *to = std::max(a.ints[first], a.ints[second]);
  // Accepts a range that overlaps the link at all. With 4 components, 2 to 9 passes and
  // set_closed_range cuts it to 2 and 3, while 5 to 9 holds no component and gets the message.
  if (*to >= 0 && *from < component_count) return true;
  if (component_count == 0)
    complain(format_text("!no component from %d to %d: the link is empty", *from, *to));
  else
    complain(format_text("!no component from %d to %d: the link's components are 0 to %d", *from, *to,
                         component_count - 1));
  return false;
}

// Shared by close (value 1) and open (value 0). Keywords are tested before names here, so an
// abbreviation of all, info or toggle wins over a component of that name. The info and toggle
// forms and the listing without arguments ignore value and do the same under both commands.
void set_components_closed(int value, const CommandArgs& a) {
  const std::string& word = a.words[1];
  const int argc = a.argc;
  int from = 0, to = 0;
  const bool keyword = argc >= 1 && (match_option(word, "all") || match_option(word, "info") || match_option(word, "toggle"));
  if (keyword && !no_more_arguments(a, 1, kClosedForms)) return;
  if (argc >= 1 && match_option(word, "all")) {
    set_closed_range(value, 0, component_count - 1);
  } else if (argc >= 1 && match_option(word, "info")) {
    // Each line printed, such as "close 0", has the form of a command that would set that
    // component's state again.
    for (int c = 0; c < component_count; ++c)
      print_message(format_text("%s %d\n", component_table[c].closed ? "close" : "open", c));
  } else if (argc >= 1 && match_option(word, "toggle")) {
    for (int c = 0; c < component_count; ++c) component_table[c].closed = component_table[c].closed ? 0 : 1;
    par::locdirty = 1;
    par::dirty = 1;
  } else if (argc == 3 && match_option(a.words[2], "to") && is_number_kind(a.kinds[0]) &&
             is_number_kind(a.kinds[2])) {
    if (component_range(a, 0, 2, &from, &to)) set_closed_range(value, from, to);
  } else if (argc == 0) {
    for (int c = 0; c < component_count; ++c) {
      print_message(format_text("Component #%d is %s", c, component_table[c].closed ? "closed.  " : "opened.  "));
      // Three components go on one line: the break comes after numbers 2, 5, 8 and so on.
      if (c % 3 == 2) print_message("\n");
    }
    print_message("\n");
  } else if (argc == 2 && is_number_kind(a.kinds[0]) && is_number_kind(a.kinds[1])) {
    if (component_range(a, 0, 1, &from, &to)) set_closed_range(value, from, to);
  } else if (argc == 1 && is_number_kind(a.kinds[0])) {
    if (component_argument(a, 0, &from)) set_closed_range(value, from, from);
  } else if (is_number_kind(a.kinds[0])) {
    // A number and words that make no range: the first word out of place is named.
    const int second = argc >= 3 && match_option(a.words[2], "to") ? 2 : 1;
    // In `close 1 to x' second is 2 and x is named; in `close 1 x' it is 1 and x is named again.
    // In `close 1 2 3' argument 1 is a number, so no_more_arguments is left to refuse the 3.
    if (!is_number_kind(a.kinds[second]))
      complain(format_text("!`%s' is not a component: %s %s", a.words[second + 1].c_str(), a.words[0].c_str(),
                           kClosedForms));
    else
      no_more_arguments(a, second + 1, kClosedForms);
  } else {
    int index = -1;
    bool reserved = false;
    if (named_component(a, &index, &reserved)) {
      if (no_more_arguments(a, 1, kClosedForms)) set_closed_range(value, index, index);
    } else if (reserved) {
      complain_with_string("!unknown option `%s'", word.c_str());
    }
  }
}

void close_command(CommandArgs& a) { set_components_closed(1, a); }
void open_command(CommandArgs& a) { set_components_closed(0, a); }

// ---- per-component fields ----
enum class Field { Radius, Twist, Ncur, Nseg };

// Stores argument k without any check, so field_value must have accepted it first. Radius and
// twist keep the fraction from doubles, while ncur and nseg take the whole number from ints.
void set_field(int c, Field f, const CommandArgs& a, int k) {
  ComponentRecord& r = component_table[c];
  switch (f) {
    case Field::Radius: r.radius = a.doubles[k]; break;
    case Field::Twist: r.twist = a.doubles[k]; break;
    case Field::Ncur: r.ncur = a.ints[k]; break;
    case Field::Nseg: r.nseg = a.ints[k]; break;
  }
}

// Argument k as the field's value: a radius (0 or more), a twist, or a whole number of rings or
// segments that an int holds (any of which the tube brings into its limits).
bool field_value(Field f, const CommandArgs& a, int k) {
  // Only checks and complains; nothing is stored, which lets the caller test a whole list before
  // changing the first component. The limits named in the ring and segment messages are not
  // enforced here but by the clamp in set_component_field.
  const std::string usage = format_text("%s COMPONENT_NAME VALUE, or VALUE ... for the components in turn",
                                        a.words[0].c_str());
  if (!is_number_kind(a.kinds[k])) {
    complain(format_text("!`%s' is not a number: %s", a.words[k + 1].c_str(), usage.c_str()));
    return false;
  }
  int ignored = 0;
  switch (f) {
    case Field::Radius:
      if (a.doubles[k] < 0) {
        complain(format_text("!bad radius (%g): a radius is 0 or more", a.doubles[k]));
        return false;
      }
      return true;
    case Field::Twist: return true;
    case Field::Ncur:
      return integer_argument(a, k, INT_MIN, INT_MAX,
                              format_text("a whole number of rings (the tube takes 1 to %d)", maxncur).c_str(),
                              &ignored);
    case Field::Nseg:
      return integer_argument(a, k, INT_MIN, INT_MAX,
                              format_text("a whole number of segments (the tube takes 2 to %d)", maxnseg).c_str(),
                              &ignored);
  }
  return true;
}

// Takes either a component's name and one value, or a list of values shared out over all
// components. A leading number is always a value, never a component number.
void set_component_field(Field f, CommandArgs& a) {
  if (a.argc == 0) {
    complain("!needs at least one parameter");
    return;
  }
  int index = -1;
  bool reserved = false;
  if (named_component(a, &index, &reserved)) {
    if (a.argc < 2) {
      complain("!missing parameter");
      return;
    }
    if (!field_value(f, a, 1) ||
        !no_more_arguments(a, 2, format_text("%s COMPONENT_NAME VALUE", a.words[0].c_str()).c_str()))
      return;
    set_field(index, f, a, 1);
  } else if (is_text(a, 0)) {
    if (reserved) complain_with_string("!unknown option `%s'", a.words[1].c_str());
    return;
  } else {
    // All values are checked before the first is stored, so one bad value leaves every component
    // as it was.
    for (int k = 0; k < a.argc; ++k)
      if (!field_value(f, a, k)) return;
    // The values repeat when there are fewer of them than components: with 5 components, `cyl-rad
    // 1 2' gives 1, 2, 1, 2, 1. Surplus values are checked but not used.
    for (int c = 0; c < component_count; ++c) set_field(c, f, a, c % a.argc);
  }
  switch (f) {
    case Field::Radius: multi_valued_cylinders = 1; break;
    case Field::Twist: par::itw = 1; break;
    case Field::Ncur:
    case Field::Nseg:
      per_component_resolution = 1;
      // Both fields are brought into range in every component, whichever of the two commands ran
      // and even if only one component was named. With the default limits an ncur of 100 becomes
      // 60 and an nseg of 1 becomes 2.
      for (int c = 0; c < component_count; ++c) {
        ComponentRecord& r = component_table[c];
        r.ncur = std::max(std::min(r.ncur, maxncur), 1);
        r.nseg = std::max(std::min(r.nseg, maxnseg), 2);
      }
      break;
  }
  par::dirty = 1;
}

void cyl_rad_command(CommandArgs& a) { set_component_field(Field::Radius, a); }
void twist_command(CommandArgs& a) { set_component_field(Field::Twist, a); }
void ncur_command(CommandArgs& a) { set_component_field(Field::Ncur, a); }
void nseg_command(CommandArgs& a) { set_component_field(Field::Nseg, a); }

// ---- allocate, keep ----
void allocate_command(CommandArgs& a) {
  constexpr const char* kForms = "allocate N, allocate beads N or allocate components N";
  // A word in first place moves the number to the second argument: `allocate 500' has it at 0,
  // `allocate beads 500' at 1.
  const bool named = a.argc >= 1 && is_text(a, 0);
  if (named && !match_option(a.words[1], "components") && !match_option(a.words[1], "comps") &&
      !match_option(a.words[1], "beads")) {
    unknown_option(a, 0, kForms);
    return;
  }
  // The number of beads or components: whole, 0 (which reports the room there is) or more.
  const int number_at = named ? 1 : 0;
  int n = 0;
  const bool components = named && !match_option(a.words[1], "beads");
  // n serves only this check; allocate_storage is given the raw arguments and argc. With no number
  // typed the check is skipped and the call still goes ahead.
  if (a.argc > number_at &&
      !integer_argument(a, number_at, 0, INT_MAX, components ? "a number of components" : "a number of beads", &n))
    return;
  if (!no_more_arguments(a, number_at + 1, kForms)) return;
  allocate_storage(a.words[1], a.ints[0], a.ints[1], a.argc);
}

// first and last are both inside the component, hence the + 1: beads 10 to 14 make 5.
int component_size(int c) { return component_table[c].last - component_table[c].first + 1; }

// The keywords must be typed in full here, unlike those of delete, and they are compared before
// any name is looked up, so a component called "longest" can be kept only by its number.
void keep_command(CommandArgs& a) {
  if (a.argc == 0) {
    print_message("Usage:\n");
    print_message("       keep COMPONENT_NUMBER\n");
    print_message("       keep COMPONENT_NAME\n");
    print_message("       keep last\n");
    print_message("       keep longest\n");
    print_message("       keep shortest\n");
    return;
  }
  const std::string& w = a.words[1];
  if (!no_more_arguments(a, 1, "keep N, NAME, last, longest or shortest")) return;
  if (a.kinds[0] == kWordText) {
    if (w == "last") {
      keep_component(component_count - 1, 1);
    } else if (w == "longest" || w == "shortest") {
      if (component_count == 0) return;
      // The comparison below is strict, so among components of equal size the one with the lowest
      // number is kept.
      int best = 0;
      for (int c = 1; c < component_count; ++c) {
        const bool better = w == "longest" ? component_size(c) > component_size(best)
                                           : component_size(c) < component_size(best);
        if (better) best = c;
      }
      keep_component(best, 1);
    } else {
      int index = -1;
      if (find_component_by_name(w, &index)) keep_component(index, 1);
    }
  } else if (!not_whole_component(a, 0)) {
    keep_component(a.ints[0], a.argc);
  }
}

// ---- hide and unhide ----
void set_hidden(int c, bool hide) {
  // Only the hidden bit is changed; the other bits of flags stay as they are. The caller must have
  // checked c.
  if (hide)
    component_table[c].flags |= kComponentHidden;
  else
    component_table[c].flags &= ~kComponentHidden;
  par::dirty = 1;
}

void hide_components_by_size(bool hide, int lo, int hi) {
  // Printed without a line end, so that it joins the next message to read "unhiding components
  // ...".
  if (!hide) print_message("un");
  if (lo == hi)
    print_message(format_text("hiding components with %d beads\n", lo));
  else
    print_message(format_text("hiding components with %d <= nbeads <= %d\n", lo, hi));
  for (int c = 0; c < component_count; ++c)
    if (component_size(c) >= lo && component_size(c) <= hi) set_hidden(c, hide);
}

void hide_command(CommandArgs& a) {
  // Both hide and unhide run this handler, so the command word itself carries the direction;
  // whatever is not "hide" unhides.
  const bool hide = a.words[0] == "hide";
  if (component_count == 0) {
    print_message("nothing to hide (or unhide)\n");
    return;
  }
  // Without arguments both commands only list what is hidden, and change nothing.
  if (a.argc == 0) {
    std::vector<int> hidden;
    for (int c = 0; c < component_count; ++c)
      if (component_table[c].flags & kComponentHidden) hidden.push_back(c);
    const int n = static_cast<int>(hidden.size());
    print_message(format_text("%d hidden component%s\n", n, n == 1 ? "" : "s"));
    if (n == 0) return;
    std::string line;
    for (int k = 0; k < n; ++k) {
      line += format_text("%d", hidden[k]);
      const std::string_view name = record_text(component_table[hidden[k]].name);
      // A string_view need not end in a null byte, so the length is passed along with the pointer.
      if (!name.empty()) line += format_text(" (%.*s)", static_cast<int>(name.size()), name.data());
      if (k + 1 < n) line += ", ";
    }
    print_message_string(line + "\n");
    return;
  }
  const std::string& w = a.words[1];
  if (a.argc == 1) {
    int index = -1;
    bool reserved = false;
    if (w == "all") {
      for (int c = 0; c < component_count; ++c) set_hidden(c, hide);
    } else if (w == "toggle") {
      // Flips each component by its own flag, so `hide toggle' and `unhide toggle' do the same.
      for (int c = 0; c < component_count; ++c) set_hidden(c, !(component_table[c].flags & kComponentHidden));
    } else if (is_number_kind(a.kinds[0])) {
      if (not_whole_component(a, 0)) return;
      if (a.ints[0] >= 0 && a.ints[0] < component_count)
        set_hidden(a.ints[0], hide);
      else
        complain_with_int("!bad value (%d) for component number", a.ints[0]);
    } else if (named_component(a, &index, &reserved)) {
      set_hidden(index, hide);
    } else if (reserved) {
      complain("!incorrect usage of command");
    }
    return;
  }
  int lo = 0, hi = 0;
  // Both sizes are checked before anything is printed or hidden. lo and hi serve only the check;
  // the calls below read ints again. With more than two sizes the check is skipped and the line
  // ends in the usage complaint.
  if (w == "nbeads" && a.argc <= 3 &&
      (!integer_argument(a, 1, 0, INT_MAX, "a number of beads", &lo) ||
       (a.argc == 3 && !integer_argument(a, 2, 0, INT_MAX, "a number of beads", &hi))))
    return;
  if (w == "nbeads" && a.argc == 2) {
    hide_components_by_size(hide, a.ints[1], a.ints[1]);
  } else if (w == "nbeads" && a.argc == 3) {
    // The sizes may come in either order and both ends count: `hide nbeads 50 20' hides components
    // of 20 to 50 beads.
    hide_components_by_size(hide, std::min(a.ints[1], a.ints[2]), std::max(a.ints[1], a.ints[2]));
  } else {
    complain("!incorrect usage of command");
  }
}

// ---- pairs ----
void report_cylinder_pairs(const std::string& word, int n, int argc, double size) {
  // The meaning of n depends on the word: an edge for nonadj, a number of bins for dhist, and
  // unused for list. pairs_command has checked it accordingly.
  if (match_option(word, "list")) {
    for_each_nonadjacent_edge_pair(
        [](int i, int a, int j, int b) { print_message(format_text("%d (%d)  %d (%d)\n", i, a, j, b)); });
  } else if (match_option(word, "nonadj")) {
    print_message(format_text("Cylinder %d is non-adjacent to:\n", n));
    // The wanted edge can be either member of a pair, so both are compared and the other one is
    // printed.
    for_each_nonadjacent_edge_pair([n](int i, int a, int j, int b) {
      if (i == n) print_message(format_text("%d in comp %d\n", j, b));
      if (j == n) print_message(format_text("%d in comp %d\n", i, a));
    });
  } else if (match_option(word, "dhist")) {
    // The default is 10 bins. A number below 2 is raised to 2, while one above 10000 is refused
    // rather than cut.
    int bins = argc >= 2 ? n : 10;
    if (bins < 2) bins = 2;
    if (bins > 10000) {
      complain("!Too many bins.");
      return;
    }
    const double width = argc >= 3 ? size : par::close;
    // Written as a negated test so that a width that is not a number is refused too, along with 0
    // and negative ones; the width divides every distance below.
    if (!(width > 0.0)) {
      complain_with_double("!Bad value of %f for bin size.", width);
      return;
    }
    print_message(format_text("Using %d + 1 bins of size %f.\n", bins, width));
    // One more counter than bins: the last takes every distance at or beyond bins * width.
    std::vector<int> counts(static_cast<std::size_t>(bins) + 1, 0);
    Vec3 cp, cq;
    for_each_nonadjacent_edge_pair([&](int i, int, int j, int) {
      const double d = compute_closest_approach(bead_positions[i], bead_positions[bead_next[i]], bead_positions[j],
                                                bead_positions[bead_next[j]], cp, cq);
      // With 10 bins of size 0.5, a distance of 1.3 gives 2.6 and counts in bin 2, while 7.0 gives
      // 14 and goes to the extra bin 10. The comparison is made on the double, before the cast,
      // because a value too large for an int must not be converted.
      const double bin = d / width;
      counts[bin >= bins ? bins : static_cast<int>(bin)]++;
    });
    std::string line;
    for (int c : counts) line += format_text("%d ", c);
    print_message_string(line + "\n");
  } else {
    complain("!Unknown option (choose from: list nonadj dhist");
  }
}

void pairs_command(CommandArgs& a) {
  constexpr const char* kForms = "pairs list, pairs nonadj EDGE or pairs dhist [BINS [SIZE]]";
  const std::string& w = a.words[1];
  int n = 0;
  double size = 0.0;
  // Each known word checks its own arguments here. An unknown word passes through unchecked and
  // gets its complaint from report_cylinder_pairs.
  if (match_option(w, "list")) {
    if (!no_more_arguments(a, 1, kForms)) return;
  } else if (match_option(w, "nonadj")) {
    // Tested first because an empty link would leave 0 to -1 as the range of valid edges.
    if (bead_count == 0) {
      complain("!nothing loaded");
      return;
    }
    if (!integer_argument(a, 1, 0, bead_count - 1, "an edge of the link", &n) || !no_more_arguments(a, 2, kForms))
      return;
  } else if (match_option(w, "dhist")) {
    if ((a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a number of bins", &n)) ||
        (a.argc >= 3 && !real_argument(a, 2, "a bin size", &size)) || !no_more_arguments(a, 3, kForms))
      return;
  }
  report_cylinder_pairs(w, n, a.argc, size);
}

// ---- small ones ----
void new_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "new")) knot_changed();
}
void zero_command(CommandArgs& a) {
  if (no_more_arguments(a, 0, "zero")) zero_velocities_and_forces();
}

void bead_command(CommandArgs& a) {
  const int n = a.ints[0];
  // A word or a fraction names no bead; a whole number past the link gets the bead message.
  int ignored = 0;
  if (a.argc >= 1 && (!is_number_kind(a.kinds[0]) || a.doubles[0] != std::floor(a.doubles[0]) ||
                      std::fabs(a.doubles[0]) > INT_MAX)) {
    bead_argument(a, 0, &ignored);
    return;
  }
  if (!no_more_arguments(a, 1, "bead N")) return;
  // A negative index, one past the link and a missing argument all end in the complaint below.
  if (a.argc >= 1 && n >= 0 && n < bead_count) {
    const Vec3& p = bead_positions[n];
    print_message(format_text("%f %f %f\n", p.x, p.y, p.z));
  } else {
    complain_with_int("!no bead with index %d", n);
  }
}

void liz_command(CommandArgs& a) {
  if (!gauss_code_hook) {
    complain("!Gauss codes are not available in this build");
    return;
  }
  if (!no_more_arguments(a, 1, "liz [FILE]")) return;
  std::vector<std::vector<Vec3>> polylines;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    // Copies the positions of beads first to last; the + 1 is there because the end of an iterator
    // range is not included. Whether a component is closed is not passed on.
    polylines.emplace_back(bead_positions + r.first, bead_positions + r.last + 1);
  }
  const std::string code = gauss_code_hook(polylines);
  print_message_string(code + "\n");
  // The code is printed in any case; a file is written only when a name was given.
  if (a.argc >= 1) {
    write_whole_file_on_path(a.words[1], code + "\n", false);
  }
}
}  // namespace

// Compares whole words with case respected, so neither an abbreviation nor a capitalised form is
// reserved.
bool is_reserved_component_word(const std::string& word) {
  for (const char* r : kReservedWords)
    if (word == r) return true;
  return false;
}

bool find_component_by_name(const std::string& word, int* index) {
  if (is_reserved_component_word(word)) return false;
  // With a null index this only tells whether the word may serve as a component name; the link is
  // not searched.
  if (!index) return true;
  for (int c = 0; c < component_count; ++c) {
    // Components without a name are passed over, so an empty word finds none of them. If two
    // components share a name, the one with the lower number is found.
    const std::string_view name = record_text(component_table[c].name);
    if (!name.empty() && name == word) {
      *index = c;
      return true;
    }
  }
  *index = -1;
  // Reached only after a failed search, with *index at -1. A reserved word returned earlier
  // without a message and with *index untouched.
  complain_with_string("no component with name `%s'", word.c_str());
  return false;
}

// Returning true keeps the bead, even when the removal is forced.
bool (*bead_protected_hook)(int bead) = nullptr;
// Told of each removal with the index the bead had before it. At that moment the arrays and
// bead_count are already changed, but link_all_components has not yet run.
void (*bead_removed_hook)(int bead) = nullptr;

// Returns true only if the bead was removed; a refusal leaves the bead arrays and component ranges
// unchanged. forced skips the slide test and nothing else: the minimum size, the glue marks and
// the protection hook still hold.
bool try_delete_bead(int i, bool forced) {
  if (i < 0 || i >= bead_count) return false;
  // Must come before the arrays are moved, so that the snapshot holds the link with the bead still
  // in it.
  take_undo_snapshot();
  const int c = component_of_bead(i);
  if (par::Debug) std::fprintf(stderr, "Trying to delete bead #%d.\n", i);
  ComponentRecord& r = component_table[c];
  // par::dbmin is the smallest number of beads a removal may leave. With dbmin 3, a component of 3
  // beads has last - first = 2 and is refused, while one of 4 gives 3 and may lose a bead.
  if (r.last - r.first < par::dbmin) return false;
  const bool end_of_open = !r.closed && (i == r.first || i == r.last);
  // An end bead of an open component is exempt from the slide test.
  if (!forced && !end_of_open && bead_slide_test_hook && !bead_slide_test_hook(i)) return false;
  // Glued beads and their marked neighbours stay: removing one would break its cluster.
  if (!bead_clusters.empty() && cluster_count >= 1 && bead_clusters[i] != 0) return false;
  if (bead_protected_hook && bead_protected_hook(i)) return false;
  // The number of beads behind bead i, which each move down one place: with 10 beads and i = 7 it
  // is 2, and for the last bead it is 0 and nothing moves. Every array indexed by bead has to make
  // the same move, or its entries no longer belong to their beads.
  const int n = bead_count - i - 1;
  std::memmove(bead_positions + i, bead_positions + i + 1, n * sizeof(Vec3));
  std::memmove(bead_velocities + i, bead_velocities + i + 1, n * sizeof(Vec3));
  std::memmove(bead_forces + i, bead_forces + i + 1, n * sizeof(Vec3));
  std::memmove(bead_rmass + i, bead_rmass + i + 1, n * sizeof(double));
  // The length is n without a sizeof, which is right only as long as a cluster mark takes one
  // byte.
  if (!bead_clusters.empty()) std::memmove(bead_clusters + i, bead_clusters + i + 1, n);
  // The bead's own component loses only its last index, while later ones shift as a whole: ranges
  // 0-4 and 5-9 become 0-3 and 4-8 when bead 2 goes.
  r.last -= 1;
  for (int k = c + 1; k < component_count; ++k) {
    component_table[k].first -= 1;
    component_table[k].last -= 1;
  }
  // Keeps the picked bead the same bead: picking is cleared if that one was removed, and an index
  // behind it drops by one, so 7 becomes 6 when bead 3 goes.
  if (picked_bead == i)
    picked_bead = -1;
  else if (picked_bead > i)
    --picked_bead;
  --bead_count;
  if (bead_removed_hook) bead_removed_hook(i);
  link_all_components();
  par::locdirty = 1;
  par::dirty = 1;
  return true;
}

bool delete_bead(int i) { return try_delete_bead(i, false); }

void reap_open_components() {
  // Runs from the last component down, so that a deletion does not shift the numbers of those
  // still to be visited.
  for (int c = component_count - 1; c >= 0; --c)
    if (!component_table[c].closed) delete_component(c, "", 1);
}

void register_component_commands() {
  // The names in one string are alternatives for the same handler. The word "all" typed as a
  // command therefore runs allocate, although as an argument it stands for every component.
  register_command("delete,del,dele", delete_command);
  register_command("duplicate,dupl,dup", duplicate_command);
  register_command("close", close_command);
  register_command("open", open_command);
  register_command("cyl-rad", cyl_rad_command);
  register_command("allocate,alloc,all,allo", allocate_command);
  register_command("twist", twist_command);
  register_command("keep", keep_command);
  register_command("glue", glue_command);
  register_command("pairs", pairs_command);
  register_command("hide,unhide", hide_command);
  register_command("split", split_command);
  register_command("rsplit", rsplit_command);
  register_command("new", new_command);
  register_command("ncur", ncur_command);
  register_command("nseg", nseg_command);
  register_command("zero", zero_command);
  register_command("refine", refine_command);
  register_command("liz", liz_command);
  register_command("bead,beadInfo", bead_command);
  register_test_fixture_commands();
}
