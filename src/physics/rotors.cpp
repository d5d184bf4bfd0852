/*
 * Makes points travel along paths copied from the link's components and lets each one drag or pull
 * a bead or a whole component. The command handler reads all its words first, changing the
 * defaults at once but collecting the work on rotors, which carry_out then does in a fixed order.
 * add_rotors turns the defaults and the current bead positions into entries of rotor_list. From
 * then on apply_rotors, handed to the relaxation through its hooks, acts on the link with each
 * rotor's present point and then moves that point on by one step of phase. The phase is a fraction
 * of the path, and compute_rotor_point turns it into a position.
 */
#include "physics/rotors.h"

#include <climits>
#include <cmath>
#include <functional>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/utility_helpers.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "physics/relaxation_step.h"

// A list keeps its elements in place, so the Rotor pointers that find_rotor and rotors_named hand
// out stay good until that rotor itself is erased.
std::list<Rotor> rotor_list;
int rotors_on = 0;
// The scale option sets this; reset_rotors repeats the 0.3, so change both together.
double rotor_scale = 0.3;

namespace {
// The defaults of rotors made later.
struct RotorDefaults {
  double phase = 0.0;
  double period = 100.0;
  double colour[3] = {0.3, 0.5, 0.7};
  int group = 0;
};
// Read when add_rotors runs, so a later change leaves the rotors already made as they are.
RotorDefaults rotor_defaults;

// Indexed by the kAttach constants both when printing and when matching a typed word, so the order
// here must follow theirs.
const char* const kAttachmentNames[] = {"none", "bead", "fbead", "lbead", "comp"};

// Names need not be unique: the first rotor in list order wins, and null comes back after the
// complaint.
Rotor* find_rotor(const std::string& name) {
  for (Rotor& r : rotor_list)
    if (r.name == name) return &r;
  complain_with_string("!No rotor with name `%s'", name.c_str());
  return nullptr;
}

// The rotors a word names: every one for "all", else the one of that name (none after the
// complaint when there is no such rotor).
std::vector<Rotor*> rotors_named(const std::string& name) {
  std::vector<Rotor*> out;
  if (name == "all") {
    for (Rotor& r : rotor_list) out.push_back(&r);
  } else if (Rotor* r = find_rotor(name)) {
    out.push_back(r);
  }
  return out;
}

// Touches the given bit alone, so the attachment and closed bits survive a switch.
void set_flag(Rotor& r, int flag, bool on) { r.flags = on ? (r.flags | flag) : (r.flags & ~flag); }

void print_rotor(const Rotor& r) {
  std::string line = format_text("%s: period %.2f phase %.2f %f colour %.2f %.2f %.2f group %d ", r.name.c_str(),
                                 r.period, r.phase, r.step, r.colour[0], r.colour[1], r.colour[2], r.group);
  line += r.flags & kRotorEnabled ? "enabled " : "disabled ";
  line += r.flags & kRotorOn ? "on " : "off ";
  line += r.flags & kRotorShown ? "show " : "noshow ";
  if (r.flags & (kRotorPull | kRotorMove)) {
    if (r.flags & kRotorPull) line += "pull ";
    if (r.flags & kRotorMove) line += "move ";
    // The kind is checked before it indexes the names; one out of range prints as "?".
    const bool known = r.attach_kind >= 0 && r.attach_kind <= kAttachComponent;
    line += format_text("%s %d ", known ? kAttachmentNames[r.attach_kind] : "?", r.attach_index);
  }
  print_message_string(line + "\n");
}

// The open end nearest to the rotor's point, over the first and last beads of every
// component (ties keep the earlier).
void attach_to_nearest_end(Rotor& r) {
  // The distance is taken from the rotor's present point, so the end chosen depends on its phase
  // when the command runs. With no components the old attachment stays.
  double best = 0.0;
  bool found = false;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& rec = component_table[static_cast<std::size_t>(c)];
    const int ends[2] = {rec.first, rec.last};
    for (int k = 0; k < 2; ++k) {
      const double d = compute_squared_distance(r.point, bead_positions[ends[k]]);
      if (!found || d < best) {
        found = true;
        best = d;
        r.attach_kind = k == 0 ? kAttachFirstBead : kAttachLastBead;
        r.attach_index = c;
      }
    }
  }
}

// Method "move" or "pull", attachment "bead", "fbead", "lbead", "comp" (with index) or "open".
void attach_rotor(Rotor& r, const std::string& method, const std::string& attachment, int index) {
  // Every check comes before the first write, so a refused request leaves the rotor as it was. A
  // new method's flag is added to the old one: a rotor first moved and then pulled does both, at
  // the attachment given last.
  int flag;
  if (match_option(method, "move"))
    flag = kRotorMove;
  else if (match_option(method, "pull"))
    flag = kRotorPull;
  else {
    complain_with_string("!Unknown method `%s'\n", method.c_str());
    return;
  }
  if (match_option(attachment, "open")) {
    r.flags |= flag;
    attach_to_nearest_end(r);
    return;
  }
  int kind = kAttachNone;
  for (int k = kAttachBead; k <= kAttachComponent; ++k)
    if (match_option(attachment, kAttachmentNames[k])) {
      kind = k;
      break;
    }
  if (kind == kAttachNone) {
    complain_with_string("!Unknown attachment `%s'\n", attachment.c_str());
    return;
  }
  // No upper limit is checked here, because the number of beads or components may change later;
  // apply_rotor tests the index each time it uses it.
  if (index < 0) {
    complain("!Index cannot be negative");
    return;
  }
  r.flags |= flag;
  r.attach_kind = kind;
  r.attach_index = index;
}

// Copies the positions of all beads of the link over the path, keeping phase, step and flags. The
// count must match exactly, so a rotor with 50 points needs a link of 50 beads. The point is
// computed again at once, since the old one lay on the old path.
void replace_rotor_path(Rotor& r) {
  if (r.point_count != bead_count) {
    complain_with_two("!rotor has %d beads but replacement has %d beads (must be the same)", r.point_count, bead_count);
    return;
  }
  r.points.assign(&bead_positions[0], &bead_positions[0] + bead_count);
  compute_rotor_point(r);
}

// Takes out the first rotor of that name and returns at once, because the erased iterator can't be
// advanced. rotors_on stays set even when the list becomes empty; apply_rotors then just finds
// nothing to do.
void delete_rotor(const std::string& name) {
  for (auto it = rotor_list.begin(); it != rotor_list.end(); ++it)
    if (it->name == name) {
      rotor_list.erase(it);
      return;
    }
  complain_with_string("!No rotor with name `%s'", name.c_str());
}

// The actions of one rotor command, carried out in a fixed order after all its words are read.
struct RotorActions {
  std::vector<std::string> replace, remove, add;
  struct Attachment {
    std::string rotor, method, kind;
    int index;
  };
  std::vector<Attachment> attach;
  struct Switch {
    std::string rotor;
    bool on;
  };
  std::vector<Switch> enable, motion, show, reverse;
  struct Change {
    std::string rotor;
    double factor, offset;
  };
  std::vector<Change> change;
};

// The order matters, not the order of the typed words. Removing before adding lets one command
// delete a name and make it anew; adding before attaching and switching lets it set up the rotor
// it has just made.
void carry_out(const RotorActions& a) {
  for (const std::string& n : a.replace)
    if (Rotor* r = find_rotor(n)) replace_rotor_path(*r);
  for (const std::string& n : a.remove) delete_rotor(n);
  for (const std::string& n : a.add) add_rotors(n);
  for (const RotorActions::Attachment& t : a.attach)
    if (Rotor* r = find_rotor(t.rotor)) attach_rotor(*r, t.method, t.kind, t.index);
  const std::pair<const std::vector<RotorActions::Switch>*, int> switches[] = {
      {&a.enable, kRotorEnabled}, {&a.motion, kRotorOn}, {&a.show, kRotorShown}, {&a.reverse, kRotorReverse}};
  for (const auto& [list, flag] : switches)
    for (const RotorActions::Switch& s : *list)
      for (Rotor* r : rotors_named(s.rotor)) set_flag(*r, flag, s.on);
  // Alters the step and leaves the period as it was. From a step of 0.01, factor 2 and offset 0
  // give 0.02; factor 0 and offset 0.05 set 0.05 whatever came before.
  for (const RotorActions::Change& c : a.change)
    for (Rotor* r : rotors_named(c.rotor)) r->step = c.factor * r->step + c.offset;
}

// Keeps the reset hook from being added again by each later command.
bool rotor_reset_hook_added = false;

void rotor_command(CommandArgs& a) {
  if (!rotor_reset_hook_added) {
    add_reset_hook(reset_rotors, "rotors");
    rotor_reset_hook_added = true;
  }
  RotorActions actions;
  std::string current;  // the rotor of the last add or let
  int k = 1;
  // True, after a complaint, when fewer than `needed` words follow word k. With argc 4 and k 2,
  // two more words pass and three do not.
  auto missing = [&](int needed, bool plural) {
    if (k + needed <= a.argc) return false;
    complain(plural ? "!Missing parameters" : "!Missing parameter");
    return true;
  };
  auto word = [&](int at) -> const std::string& { return a.words[static_cast<std::size_t>(at)]; };
  // Words count from 1 here, while the arrays of parsed values start at 0, so the value of word
  // `at` lies at at - 1.
  auto real = [&](int at) { return a.doubles[static_cast<std::size_t>(at) - 1]; };
  // The word at `at` as a number (a whole one when asked): otherwise false after the complaint.
  auto number = [&](int at, const char* what, bool whole) {
    // A whole number must also fit an int, since the caller then reads it from a.ints. The
    // complaint names word(k), so k must still stand on the option when this is called.
    const std::size_t k0 = static_cast<std::size_t>(at) - 1;
    const double v = a.doubles[k0];
    if (is_number_kind(a.kinds[k0]) && (!whole || (v == std::floor(v) && std::fabs(v) <= INT_MAX))) return true;
    complain(format_text("!`%s' is not %s for rotor %s", word(at).c_str(), what, word(k).c_str()));
    return false;
  };
  // A switch pair: the first two letters choose between the forms.
  auto pair_option = [&](const std::string& w, const char* first, const char* second) {
    return match_option(w, first) || match_option(w, second);
  };
  for (; k <= a.argc; ++k) {
    const std::string& w = word(k);
    if (match_option(w, "init")) {
      // Done during reading, as is the list below: `add a list` prints the rotors without a, which
      // is made after the last word.
      reset_rotors();
    } else if (match_option(w, "list")) {
      for (const Rotor& r : rotor_list) print_rotor(r);
    } else if (match_option(w, "add") || match_option(w, "let") || match_option(w, "delete")) {
      if (missing(1, false)) return;
      current = word(++k);
      // The first letter tells the three words apart; `let` queues nothing and just names the
      // rotor that a following move or pull acts on.
      if (w[0] == 'a') actions.add.push_back(current);
      if (w[0] == 'd') actions.remove.push_back(current);
    } else if (match_option(w, "change")) {
      if (missing(3, true) || !number(k + 2, "a number", false) || !number(k + 3, "a number", false)) return;
      actions.change.push_back({word(k + 1), real(k + 2), real(k + 3)});
      k += 3;
    } else if (match_option(w, "move") || match_option(w, "pull")) {
      if (missing(1, true)) return;
      const std::string& kind = word(k + 1);
      // `open` finds its own index, so it takes one word after the method, while the other kinds
      // take two.
      const bool open = match_option(kind, "open");
      if (!open && (missing(2, true) || !number(k + 2, "a whole number", true))) return;
      actions.attach.push_back({current, w, kind, open ? 0 : a.ints[static_cast<std::size_t>(k) + 1]});
      k += open ? 1 : 2;
    } else if (pair_option(w, "enable", "disable") || pair_option(w, "on", "off") ||
               pair_option(w, "show", "noshow") || pair_option(w, "forward", "reverse")) {
      if (missing(1, false)) return;
      const std::string& name = word(++k);
      const std::string two = w.substr(0, 2);
      if (pair_option(w, "enable", "disable"))
        actions.enable.push_back({name, two == "en"});
      else if (pair_option(w, "on", "off"))
        actions.motion.push_back({name, two == "on"});
      else if (pair_option(w, "show", "noshow"))
        actions.show.push_back({name, two == "sh"});
      else
        actions.reverse.push_back({name, two == "re"});
    } else if (match_option(w, "replace")) {
      if (missing(1, false)) return;
      actions.replace.push_back(word(++k));
    } else if (match_option(w, "phase") || match_option(w, "group") || match_option(w, "period") ||
               match_option(w, "scale")) {
      if (missing(1, false) || !number(k + 1, match_option(w, "group") ? "a whole number" : "a number",
                                       match_option(w, "group")))
        return;
      // Applies at once, before any queued add. So `add a period 50` and `period 50 add a` both
      // give a the period 50.
      const double v = real(++k);
      if (match_option(w, "phase")) {
        rotor_defaults.phase = v;
      } else if (match_option(w, "group")) {
        rotor_defaults.group = a.ints[static_cast<std::size_t>(k) - 1];
      } else if (match_option(w, "period")) {
        rotor_defaults.period = v;
        // add_rotors divides by the period to get the step, so zero must not stay here.
        if (v == 0.0) {
          complain("!Can't have period of 0, setting period to default");
          rotor_defaults.period = 100.0;
        }
      } else {
        rotor_scale = v;
      }
    } else if (match_option(w, "colour") || match_option(w, "color")) {
      if (missing(1, false)) return;
      int r, g, b;
      double rgb[3];
      if (parse_colour_rgb(word(++k), &r, &g, &b, &rgb[0], &rgb[1], &rgb[2]))
        for (int m = 0; m < 3; ++m) rotor_defaults.colour[m] = rgb[m];
    } else {
      // Nothing collected is done: a mistyped word must not leave half a command carried out.
      complain_with_string("!Unknown option `%s'\n", w.c_str());
      return;
    }
  }
  carry_out(actions);
}
}  // namespace

// Spreads the phase over the path's segments: n for a closed path, whose last point joins the
// first, and n - 1 for an open one. With 5 points, phase 0.3 on an open path gives t = 1.2, a
// fraction 0.2 between points 1 and 2; phase 0.9 on a closed one gives 4.5, halfway between point
// 4 and point 0. An empty path or a negative phase leaves the point unchanged.
void compute_rotor_point(Rotor& r) {
  const int n = r.point_count;
  if (n <= 0) return;
  const bool closed = r.flags & kRotorClosed;
  const double t = r.phase * (closed ? n : n - 1);
  const double whole = std::floor(t);
  if (whole < 0) {
    complain("!rotor error: K less than 0");
    return;
  }
  const int k = static_cast<int>(whole);
  // A phase that rounds to the end of the path is at its end: the first point again for a
  // closed path, the last point for an open one.
  if (k >= (closed ? n : n - 1)) {
    r.point = closed ? r.points[0] : r.points[static_cast<std::size_t>(n) - 1];
    return;
  }
  const double f = t - whole;
  const Vec3& p = r.points[static_cast<std::size_t>(k)];
  // Just a closed path gets here with k + 1 == n; an open one has returned above.
  const Vec3& q = r.points[k + 1 == n ? 0 : static_cast<std::size_t>(k) + 1];
  interpolate_vector(r.point, p, q, f);
}

// Gives -1 when the index no longer fits the link, or when the rotor holds no single bead, so
// callers must test before indexing.
int rotor_attached_bead(const Rotor& r) {
  const int i = r.attach_index;
  switch (r.attach_kind) {
    case kAttachBead:
      return i >= 0 && i < bead_count ? i : -1;
    case kAttachFirstBead:
    case kAttachLastBead:
      if (i < 0 || i >= component_count) return -1;
      return r.attach_kind == kAttachFirstBead ? component_table[static_cast<std::size_t>(i)].first
                                               : component_table[static_cast<std::size_t>(i)].last;
    default:
      return -1;
  }
}

// Acts with the point left by the last call, then advances it for the next. A rotor that is
// enabled but not on keeps holding its bead at a fixed point. An index that fits nothing skips the
// action, yet the rotor still travels.
void apply_rotor(Rotor& r) {
  if (!(r.flags & kRotorEnabled)) return;
  const bool pull = r.flags & kRotorPull, move = r.flags & kRotorMove;
  switch (r.attach_kind) {
    case kAttachNone:
      break;
    case kAttachBead:
    case kAttachFirstBead:
    case kAttachLastBead: {
      const int b = rotor_attached_bead(r);
      if (b < 0) break;
      r.attached_bead = b;
      // The pull comes before the move so that the force is measured from where the bead stood;
      // after the move the two points would coincide.
      if (pull) {
        Vec3 f;
        cubic_spring_force(bead_positions[b], r.point, f);
        add_vector(bead_forces[b], bead_forces[b], f);
      }
      if (move) bead_positions[b] = r.point;
      break;
    }
    case kAttachComponent: {
      const int c = r.attach_index;
      if (c < 0 || c >= component_count) break;
      const ComponentRecord& rec = component_table[static_cast<std::size_t>(c)];
      if (pull)
        for (int i = rec.first; i <= rec.last; ++i) {
          Vec3 f;
          cubic_spring_force(bead_positions[i], r.point, f);
          add_vector(bead_forces[i], bead_forces[i], f);
        }
      // Shifts every bead by the same vector, which brings the centroid to the rotor's point and
      // keeps the component's shape.
      if (move) {
        Vec3 centre, shift;
        component_centroid(centre, c);
        subtract_vector(shift, r.point, centre);
        for (int i = rec.first; i <= rec.last; ++i) add_vector(bead_positions[i], bead_positions[i], shift);
      }
      break;
    }
    default:
      // Only a fault elsewhere gets here; this rotor stops rather than touch the link.
      complain("!Impossible situation has occurred!");
      r.flags &= ~kRotorEnabled;
      return;
  }
  if (!(r.flags & kRotorOn)) return;
  // Wraps round the path: 0.995 plus a step of 0.01 becomes 0.005, and in reverse 0.005 becomes
  // 0.995. An open path therefore jumps from one end to the other.
  double phase = compute_floor_mod(r.phase + (r.flags & kRotorReverse ? -r.step : r.step), 1.0);
  if (phase < 0.0) {
    complain("!rotor phase zero");
    phase = 0.0;
  }
  // Rounding can bring a tiny negative phase up to exactly 1.0, which would break the range from 0
  // up to but not including 1.
  if (phase >= 1.0) phase = 0.0;
  r.phase = phase;
  compute_rotor_point(r);
}

void apply_rotors() {
  for (Rotor& r : rotor_list) apply_rotor(r);
}

// Makes one rotor for each component, its path a copy of the beads as they stand, so later motion
// of the link does not bend it. With one component the name is used as given; with two, `a`
// becomes a0 and a1, and these are the names other options must use.
void add_rotors(const std::string& name) {
  if (component_count < 1) {
    complain("!Nothing to use!");
    return;
  }
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& rec = component_table[static_cast<std::size_t>(c)];
    Rotor r;
    r.flags = kRotorEnabled | kRotorOn | kRotorShown | (rec.closed ? kRotorClosed : 0);
    r.phase = rotor_defaults.phase;
    r.period = rotor_defaults.period;
    for (int m = 0; m < 3; ++m) r.colour[m] = rotor_defaults.colour[m];
    r.group = rotor_defaults.group;
    // The whole path takes `period` calls of apply_rotor: the default 100 gives a step of 0.01.
    r.step = 1.0 / r.period;
    r.point_count = rec.last - rec.first + 1;
    r.points.assign(&bead_positions[rec.first], &bead_positions[rec.first] + r.point_count);
    r.name = component_count == 1 ? name : name + std::to_string(c);
    compute_rotor_point(r);
    rotor_list.push_back(std::move(r));
  }
  rotors_on = 1;
}

// Serves both as the reset hook and as the init option. The defaults return through their member
// initialisers, so a new default needs no line here.
void reset_rotors() {
  rotor_list.clear();
  rotors_on = 0;
  rotor_defaults = RotorDefaults{};
  rotor_scale = 0.3;
}

// The relaxation reaches rotors through these hooks alone; the lambda reads rotors_on afresh at
// each call, so adding or resetting rotors takes effect without registering again.
void register_rotor_commands() {
  relax_hooks.rotors_on = [] { return rotors_on != 0; };
  relax_hooks.apply_rotors = apply_rotors;
  register_command("rotor", rotor_command);
}
