/*
 * Captures the current link as a group: the first half of its components is one shape, the second
 * half another, and the group is drawn as a blend of the two that can move and rotate. Groups live
 * in group_table, and their index there is how drawing, scenery objects and queries refer to them.
 * add_group fills a slot and then deletes the link; draw_group first calls update_group, which
 * advances blend and rotation by the clock, and then draws. group_command changes the parameters
 * that the next update picks up.
 */
#include "extras/groups.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "extras/scenery.h"

// A slot with an empty name counts as free. Scenery objects hold indices into this table, so
// moving entries would make them point to other groups.
std::vector<ComponentGroup> group_table;
int group_count = 0;
// Set by the first add_group call that has a name, even if that call is then refused, and cleared
// by "init". While it is false, group_command does not look up group names.
bool group_table_allocated = false;
double group_line_width = 1.0;

namespace {

// Covers negative and too large indices as well as free slots, so the functions that take an index
// can be called with one whose group is gone.
bool in_use(int index) {
  return index >= 0 && index < static_cast<int>(group_table.size()) && !group_table[index].name.empty();
}

}  // namespace

bool group_exists(int index) { return in_use(index); }

// Returns the lowest matching index, so of two groups with the same name the earlier slot is
// found. kNoGroup means no match and is also the table's capacity, so valid indices lie below it.
int find_group(const std::string& name) {
  for (int k = 0; k < static_cast<int>(group_table.size()); ++k)
    if (group_table[k].name == name) return k;
  return kNoGroup;
}

// Stores the link in the first free slot. Every check comes before the table or the link is
// touched, so a refused call leaves both as they were.
bool add_group(const std::string& name, int states) {
  if (name.empty()) {
    complain("!needs a name");
    return false;
  }
  if (!group_table_allocated) {
    print_message("init_groups () NOT MEMORY MANAGED PROPERLY!!\n");
    group_table_allocated = true;
  }
  if (bead_count < 3) {
    complain("!nothing to add");
    return false;
  }
  if (states < 1) {
    complain("!must have at least one state");
    return false;
  }
  // Going on here would capture all but the odd component and then delete the whole link,
  // the odd one with it: it would be lost.
  if (component_count % states != 0) {
    complain_with_two("!number of components (%d) must be multiple of number of states (%d)", component_count, states);
    return false;
  }
  if (states != 2) {
    complain("!can only handle 2 states for now!");
    return false;
  }
  int index = 0;
  while (index < static_cast<int>(group_table.size()) && !group_table[index].name.empty()) ++index;
  if (index >= kNoGroup) {
    complain_with_int("!no room for more than %d groups", kNoGroup);
    return false;
  }
  // Component k of the first state turns into component k + per_state of the second, bead by bead,
  // so their bead counts must agree. With four components of 10, 12, 10 and 12 beads, per_state is
  // 2 and the pairs 0-2 and 1-3 fit; 10, 10, 12, 12 is refused.
  const int per_state = component_count / 2;
  for (int k = 0; k < per_state; ++k) {
    const int a = component_table[k].last - component_table[k].first + 1;
    const int b = component_table[k + per_state].last - component_table[k + per_state].first + 1;
    if (a != b) {
      complain_with_two("!number of beads (%d) is not equal to (%d)", a, b);
      return false;
    }
  }
  if (index >= static_cast<int>(group_table.size())) group_table.resize(index + 1);
  ComponentGroup& g = group_table[index];
  g = ComponentGroup{};
  const double now = seconds_since_start();
  // So far ahead, over a hundred days, that the blend stays put until the "transform" option sets
  // a real start.
  g.transition_start = now + 9999999.9;
  for (int c = 0; c < component_count; ++c) {
    g.bead_counts.push_back(component_table[c].last - component_table[c].first + 1);
    g.colours.push_back(component_table[c].colour);
  }
  g.components_per_state = per_state;
  g.name = name;
  g.state_count = 2;
  g.total_beads = bead_count;
  g.total_components = component_count;
  // Both states in one array, first state first: bead i of the first state has its partner at i +
  // beads_per_state. This relies on the link keeping its beads in component order.
  g.state_positions.assign(bead_positions.data(), bead_positions.data() + bead_count);
  g.beads_per_state = bead_count / 2;
  g.current_positions.assign(g.beads_per_state, Vec3{});
  g.last_update_time = now;
  // The largest distance from the origin among the first state's beads; group_roll_distance uses
  // it as the radius of the wheel.
  for (int i = 0; i < g.beads_per_state; ++i) g.radius = std::max(g.radius, compute_length(g.state_positions[i]));
  // The capture deletes the link: an undo snapshot first brings it back.
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
  // Comes after all copying, because the counts, colours and positions above are read from the
  // link that this removes.
  execute_command_line("delete all");
  ++group_count;
  return true;
}

// Blends the positions with the state left by the previous call and then moves the state on, so a
// change of state during this call shows at the next one. A state of 0.25 puts a bead going from x
// = 0 to x = 4 at x = 1.
void update_group(int index, double now) {
  if (!in_use(index)) return;
  ComponentGroup& g = group_table[index];
  const double s = g.state;
  for (int i = 0; i < g.beads_per_state; ++i)
    for (int k = 0; k < 3; ++k)
      g.current_positions[i][k] = (1 - s) * g.state_positions[i][k] + s * g.state_positions[i + g.beads_per_state][k];
  // Linear ramp, held at 1: with width 4, three seconds after the start the state is 0.75. A width
  // of zero or less jumps straight to 1. Once the start has passed, each update sets the state
  // anew, replacing one given by the "state" option.
  if (now > g.transition_start)
    g.state = g.transition_width > 0 ? std::min(1.0, (now - g.transition_start) / g.transition_width) : 1.0;
  // The rate is in degrees per second, while the phase is added once per call whatever time has
  // passed. Rate 90 and phase 1 after half a second add 46 degrees.
  g.rotation_angle += g.rotation_phase + (now - g.last_update_time) * g.rotation_rate;
  g.last_update_time = now;
  g.current_position = g.position;
}

void draw_group(int index) {
  if (!in_use(index)) return;
  // Done before the graphics test, so groups advance in time even when nothing is drawn.
  update_group(index, seconds_since_start());
  if (!graphics_on) return;
  const ComponentGroup& g = group_table[index];
  // Saves the lighting switch and the line width, both changed below, for the matching pop.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glPushMatrix();
  // GL applies these to the vertices in reverse order: the beads first turn about the rolling
  // axis, then shift to the position, then swing about the origin by angle around axis. Swapping
  // the calls would change the motion.
  glRotated(g.angle, g.axis.x, g.axis.y, g.axis.z);
  glLineWidth(static_cast<float>(group_line_width));
  glTranslated(g.current_position.x, g.current_position.y, g.current_position.z);
  glRotated(g.rotation_angle, g.rolling_axis.x, g.rolling_axis.y, g.rolling_axis.z);
  // Runs on across components, since current_positions holds the beads of a whole state end to
  // end. The colours are those of the first state and do not blend.
  int bead = 0;
  for (int c = 0; c < g.components_per_state; ++c) {
    glColor3dv(g.colours[c].data());
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < g.bead_counts[c]; ++i, ++bead) {
      const Vec3& p = g.current_positions[bead];
      glVertex3d(p.x, p.y, p.z);
    }
    glEnd();
  }
  glPopMatrix();
  glPopAttrib();
}

// Gives the position as of the last update, without the swing by angle. On false, out is left as
// it was.
bool get_group_position(int index, Vec3& out) {
  if (!in_use(index)) return false;
  out = group_table[index].current_position;
  return true;
}

// Circumference times turns since the given time, using the present rate for the whole span:
// radius 2 at 90 degrees per second for 2 seconds is half a turn, about 6.28.
double group_roll_distance(int index, double since) {
  if (!in_use(index)) return 0.0;
  const ComponentGroup& g = group_table[index];
  return g.radius * 2 * M_PI * (g.rotation_rate * (seconds_since_start() - since) / 360.0);
}

void list_groups() {
  for (int k = 0; k < static_cast<int>(group_table.size()); ++k) {
    const ComponentGroup& g = group_table[k];
    if (g.name.empty()) continue;
    print_message(format_text("#%d: %s ns %d nb %d nc %d ra %f\n", k, g.name.c_str(), g.state_count, g.total_beads,
                              g.total_components, g.radius));
  }
}

// Restores motion and state but keeps the captured beads, the axis and the transition times.
void reset_groups() {
  for (ComponentGroup& g : group_table) {
    g.state = 0;
    g.angle = g.rotation_rate = g.rotation_phase = g.rotation_angle = 0;
    g.position = Vec3{};
    g.rolling_axis = Vec3{0, 0, 1};
  }
  group_line_width = 1.0;
  print_message("groups reset\n");
}

// The argument count selects the form: 2 is the group alone, 4 an attachment word and its value, 5
// either "mbead" with two bead parameters or three coordinates, 6 a four-dimensional point. The
// number at ints[1] belongs to words[2], the group.
bool add_group_scenery_object(const CommandArgs& a, bool relative) {
  const int count = a.argc;
  if (count == 1) {
    complain("!needs an index");
    return false;
  }
  if (count < 2 || count > 6 || count == 3) {
    complain("!bad use of this command");
    return false;
  }
  int g = a.ints[1];
  SceneryPlacement place;
  Vec3& point = place.position;
  double t = 0;
  if (count == 2) {
    const std::string& w = a.words[2];
    // A word starting with a digit is taken as an index, so a group whose name starts with one is
    // not found by name here. The longer forms read the group as a number.
    if (!w.empty() && std::isdigit(static_cast<unsigned char>(w[0]))) {
      g = a.ints[1];
    } else if ((g = find_group(w)) == kNoGroup) {
      complain_with_string("!unknown group name `%s", w.c_str());
      return false;
    }
  } else if (count == 4) {
    place.attachment = attachment_kind_from_word(a.words[3]);
    if (!place.attachment) return false;
    t = a.doubles[3];
  } else if (count == 5 && match_option(a.words[3], "mbead")) {
    Vec3 p1, p2;
    const double t1 = a.doubles[3], t2 = a.doubles[4];
    if (!point_at_bead_parameter(p1, t1) || !point_at_bead_parameter(p2, t2)) {
      complain("!bad bead parameter");
      return false;
    }
    for (int k = 0; k < 3; ++k) point[k] = (p1[k] + p2[k]) / 2;
    print_message(format_text("scenery located at (%f, %f, %f) midpoint of beads %.1f and %.1f\n", point.x, point.y,
                              point.z, t1, t2));
  } else {
    point = Vec3{a.doubles[2], a.doubles[3], a.doubles[4]};
    place.by_coordinates = count == 5;
    place.four_d = count == 6;
    if (place.four_d)
      for (int k = 0; k < 4; ++k) place.point4[k] = a.doubles[2 + k];
  }
  // Checks the range and not whether the slot is in use; for a free slot draw_group simply does
  // nothing.
  if (g < 0 || g >= kNoGroup) {
    complain_with_int("!no group number %d", g);
    return false;
  }
  // Settled before the entity is created, so a bad attachment leaves no half-made object in the
  // scenery.
  if (!settle_scenery_attachment(place, t, "!illegal value for component number (%d)",
                                 "!illegal value for bead number (%d)"))
    return false;
  SceneryEntity* o = new_scenery_entity(kSceneryGroup, 0);
  o->group_index = g;
  // home keeps the point as given. point refers to place.position, so the subtraction below turns
  // the placement into an offset from the group: (5,0,0) with the group at (2,0,0) becomes
  // (3,0,0).
  o->home = point;
  Vec3 at;
  if (relative && get_group_position(g, at)) subtract_vector(point, point, at);
  place_scenery_entity(*o, place);
  return true;
}

void cull_group_objects(double y) {
  // Collected first and deleted afterwards, so that scenery_list does not change while the loop
  // walks it.
  std::vector<SceneryEntity*> doomed;
  for (const auto& p : scenery_list) {
    if (p->kind != kSceneryGroup) continue;
    Vec3 at;
    get_group_position(p->group_index, at);
    if (at.y + p->position.y < y) doomed.push_back(p.get());
  }
  for (SceneryEntity* p : doomed) delete_scenery_entity(p);
}

namespace {

// The options after a group's name, any number of them in a row.
void group_options(CommandArgs& a, int index) {
  ComponentGroup& g = group_table[index];
  auto vec = [&](int k) { return Vec3{a.doubles[k], a.doubles[k + 1], a.doubles[k + 2]}; };
  int k = 2;  // words[k] is the option, its numbers follow; ints/doubles are indexed k - 1
  while (k <= a.argc) {
    const std::string& w = a.words[k];
    // The values of an option are numbers, all read before it changes the group.
    auto need = [&](int n) {
      // The n values are words k + 1 to k + n: "axis 1 0" at k = 2 has argc 4, and 2 + 3 > 4
      // refuses it. On failure the caller returns, keeping options already applied.
      if (k + n > a.argc) {
        complain_with_string("!option `%s' needs more values", w.c_str());
        return false;
      }
      double v = 0;
      for (int j = k; j < k + n; ++j)
        if (!real_argument(a, j, "a number", &v)) return false;
      return true;
    };
    if (match_option(w, "axis")) {
      if (!need(3)) return;
      g.axis = vec(k);
      k += 4;
    } else if (match_option(w, "raxis")) {
      if (!need(3)) return;
      g.rolling_axis = vec(k);
      k += 4;
    } else if (match_option(w, "position")) {
      if (!need(3)) return;
      g.position = vec(k);
      k += 4;
    } else if (match_option(w, "angle")) {
      if (!need(1)) return;
      g.angle = a.doubles[k];
      k += 2;
    } else if (match_option(w, "rotation")) {
      if (!need(3)) return;
      g.rotation_rate = a.doubles[k];
      g.rotation_phase = a.doubles[k + 1];
      g.rotation_angle = a.doubles[k + 2];
      k += 4;
    } else if (match_option(w, "transform")) {
      if (!need(2)) return;
      // The start is given as a delay from now, so "transform 2 4" begins in two seconds and takes
      // four.
      g.transition_start = seconds_since_start() + a.doubles[k];
      g.transition_width = a.doubles[k + 1];
      k += 3;
    } else if (match_option(w, "state")) {
      if (!need(1)) return;
      g.state = a.doubles[k];
      k += 2;
    } else if (match_option(w, "rolling")) {
      if (!need(1)) return;
      if (a.ints[k] != 0) complain("!rolling is not working!");
      k += 2;
    } else if (match_option(w, "info")) {
      print_message(format_text("Group %s (%d) in state %f (%d states)\n", g.name.c_str(), index, g.state,
                                g.state_count));
      print_message(format_text("axis %f %f %f\n", g.axis.x, g.axis.y, g.axis.z));
      print_message(format_text("rotation freq %f phase %f current %f\n", g.rotation_rate, g.rotation_phase,
                                g.rotation_angle));
      k += 1;
    } else {
      complain_with_string("!unknown option `%s'", w.c_str());
      k += 1;
    }
  }
}

}  // namespace

void group_command(CommandArgs& a) {
  if (a.argc < 1) {
    list_groups();
    return;
  }
  // The fixed words are tried before group names, so a group named like one of them cannot be
  // reached through this command.
  const std::string& w = a.words[1];
  if (match_option(w, "add")) {
    add_group(a.argc >= 2 ? a.words[2] : std::string(), a.argc >= 3 ? a.ints[2] : 0);
  } else if (match_option(w, "list")) {
    list_groups();
  } else if (match_option(w, "reset")) {
    reset_groups();
  } else if (match_option(w, "rolling") || match_option(w, "zerotime")) {
    // Accepted; neither has a visible effect.
  } else if (match_option(w, "state")) {
    double state = 0;
    if (!real_argument(a, 1, "a state", &state) || !no_more_arguments(a, 2, "group state S")) return;
    // Applies to all groups at once; the option of the same name after a group's name sets just
    // that group.
    for (ComponentGroup& g : group_table) g.state = state;
  } else if (match_option(w, "width")) {
    double width = 0;
    if (!positive_real(a, 1, "a line width", &width) || !no_more_arguments(a, 2, "group width W")) return;
    group_line_width = width;
  } else if (match_option(w, "init")) {
    group_table.clear();
    group_count = 0;
    group_table_allocated = false;
  } else if (!group_table_allocated) {
    complain("!no groups");
    return;
  } else {
    const int index = find_group(w);
    if (index == kNoGroup) {
      complain_with_string("!no group with name `%s'", w.c_str());
      return;
    }
    group_options(a, index);
  }
  request_view_redisplay();
}

void register_group_commands() { register_command("group", group_command); }
