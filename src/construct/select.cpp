/*
 * Projects handles, beads and edges to window pixels to find what lies under the mouse, and lets a
 * hover show a component's text and a click run its command. Passive motion runs pick_hover, which
 * leaves its answer in hover_kind and hover_index; the select-on callbacks turn that into
 * selected_component, which a press copies to pressed_component and a release compares before
 * running anything. select_passthrough decides whether a mouse event goes to the view's default
 * handlers instead. The `select` command changes modes by installing callback sets through
 * edit_window_hooks.
 */
#include "construct/select.h"

#include "construct/edit.h"
#include <climits>
#include <cmath>
#include <new>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/view_state.h"

EditWindowHooks edit_window_hooks;
std::vector<SelectionAction> selection_actions;
int hover_kind = kHoverNothing, hover_index = -1;
double pick_radius = 12.0;
int bead_pick_off = 0, cylinder_pick_off = 0;
int selection_mode = 0;
int selected_component = -1, pressed_component = -1;
bool select_passthrough = true;
double select_scale = 1.0;
std::string select_callback;
int edit_show_flags = 15;
int pick_redisplays = 0;
bool flex_preview_drawer = false;

namespace {
int previous_kind = kHoverNothing, previous_index = -1;

double window_distance_2d(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.y - b.y); }

void redisplay() {
  ++pick_redisplays;
  request_view_redisplay();
}

void hide_hover_label() {
  if (edit_window_hooks.show_hover_label) edit_window_hooks.show_hover_label(nullptr, 0, 0);
}

// Everything a pick found is remembered; a different result redraws the view.
void note_pick_result() {
  // The index counts as well as the kind: going from bead 3 to bead 4 redraws, while moving about
  // over the same bead does not.
  if (hover_kind != previous_kind || hover_index != previous_index) {
    previous_kind = hover_kind;
    previous_index = hover_index;
    redisplay();
  }
}

void install(int set) {
  if (edit_window_hooks.install_callbacks) edit_window_hooks.install_callbacks(set);
}
}  // namespace

int edit_modifiers() { return edit_window_hooks.modifiers ? edit_window_hooks.modifiers() : 0; }

namespace {
void window_size(int* w, int* h) {
  *w = *h = 0;
  if (edit_window_hooks.window_size) edit_window_hooks.window_size(w, h);
}
}  // namespace

int pick_window_height() {
  int w, h;
  window_size(&w, &h);
  return h;
}
int pick_window_width() {
  int w, h;
  window_size(&w, &h);
  return w;
}

Vec3 window_point(const Vec3& object) {
  Vec3 w;
  project_to_view_window(w.data(), object.data());
  return w;
}

Vec3 object_point(const Vec3& window) {
  // Without an unproject hook the window point comes back unchanged.
  Vec3 o = window;
  if (view_projection.unproject) view_projection.unproject(o.data(), window.data());
  return o;
}

// The handle sits 40 pixels from the middle of the component's first edge, at right angles to the
// edge and on the side away from the window centre. The double cross product d x (m x d) keeps
// just the part of m perpendicular to d. In a 400 by 400 window, an edge from (150,300) to
// (250,300) has m = (0,100) and d = (100,0), so side is (0,1) and the handle lands at (200,340).
Vec3 component_handle_position(int b) {
  const Vec3 pa = window_point(bead_positions[b]);
  const Vec3 pb = window_point(bead_positions[bead_next[b]]);
  Vec3 mid;
  average_vectors(mid, bead_positions[b], bead_positions[bead_next[b]]);
  const Vec3 pm = window_point(mid);
  const Vec3 o{pick_window_width() / 2.0, pick_window_height() / 2.0, 0.0};
  const Vec3 a{pa.x - o.x, pa.y - o.y, 0}, bb{pb.x - o.x, pb.y - o.y, 0}, m{pm.x - o.x, pm.y - o.y, 0};
  Vec3 d, mu, side, t;
  subtract_vector(d, bb, a);
  normalize_vector(mu, m);
  compute_cross_product(t, mu, d);
  compute_cross_product(side, d, t);
  normalize_vector(side, side);
  const Vec3 handle{m.x + 40.0 * side.x + o.x, m.y + 40.0 * side.y + o.y, 0.0};
  return object_point(handle);
}

void pick_hover(int x, int y) {
  // The mouse y runs down and window_point's runs up: in a window 600 high, y = 10 becomes 590.
  const Vec3 mouse{static_cast<double>(x), static_cast<double>(pick_window_height() - y), 0.0};
  hover_kind = kHoverNothing;
  hover_index = -1;
  // Starts well beyond pick_radius, so the first candidate within the radius is taken and later
  // ones must be nearer.
  double best = 102.2 * pick_radius;
  // Handles are tried first, then beads, then edges. A later group is searched only when the
  // earlier ones found nothing, so a handle wins over a bead even if the bead is nearer.
  if (edit_show_flags & 8) {
    for (int c = 0; c < component_count; ++c) {
      Vec3 w = window_point(component_handle_position(component_table[c].first));
      w.z = 0;
      const double d = window_distance_2d(w, mouse);
      if (d <= pick_radius && d < best) {
        best = d;
        hover_kind = kHoverHandle;
        hover_index = c;
      }
    }
  }
  if (hover_kind == kHoverNothing && !bead_pick_off) {
    for (int i = 0; i < bead_count; ++i) {
      const double d = window_distance_2d(window_point(bead_positions[i]), mouse);
      if (d <= pick_radius && d < best) {
        best = d;
        hover_kind = kHoverBead;
        hover_index = i;
      }
    }
  }
  // Edges are not ranked by distance: the last one visited within pick_radius stays. The index
  // kept is the bead the edge starts from, which is what component_of_bead is given later.
  if (hover_kind == kHoverNothing && !cylinder_pick_off) {
    for_each_edge([&](int i, int) {
      Vec3 a = window_point(bead_positions[i]), b = window_point(bead_positions[bead_next[i]]);
      a.z = b.z = 0;
      if (is_point_near_segment_2d(a, b, mouse, pick_radius)) {
        hover_kind = kHoverCylinder;
        hover_index = i;
      }
    });
  }
  // Called once all groups are done, so the temporary kHoverNothing set above does not count as a
  // change.
  note_pick_result();
}

void set_pickable_elements(const std::string& letters) {
  // Both are switched off first, so the letters give the whole choice: "c" leaves beads
  // unpickable, and an empty string turns off both. Handles depend on edit_show_flags instead.
  bead_pick_off = cylinder_pick_off = 1;
  if (letters.find('b') != std::string::npos) bead_pick_off = 0;
  if (letters.find('c') != std::string::npos) cylinder_pick_off = 0;
}

bool allocation_selection_action() {
  const std::size_t want = component_capacity > 0 ? static_cast<std::size_t>(component_capacity) : 0;
  if (selection_actions.size() >= want) return true;
  // A table that cannot be had leaves the one there is: its texts and commands still work
  // for the components it covers.
  try {
    // The new table is built completely before the swap, so an allocation that throws has not
    // touched the old one.
    std::vector<SelectionAction> fresh(want);
    selection_actions.swap(fresh);
  } catch (const std::bad_alloc&) {
    complain("!can't get memory for the selection actions");
    return false;
  }
  return true;
}

void free_selection_actions() {
  // Empties the entries but keeps the table's size, so indexes checked against it stay valid.
  for (SelectionAction& a : selection_actions) a = SelectionAction{};
}

void reset_selection() {
  hover_kind = previous_kind = kHoverNothing;
  hover_index = previous_index = -1;
  selection_mode = 0;
  selected_component = pressed_component = -1;
  select_passthrough = true;
  select_scale = 1.0;
  select_callback.clear();
  flex_preview_drawer = false;
}

void set_select_callback(const std::string& word) { select_callback = word; }

void run_select_callback(int n) {
  // Words under four characters count as no callback. With "pick" and n = 3 the line run is "pick
  // 3".
  if (select_callback.size() < 4) return;
  run_command_line(select_callback + " " + std::to_string(n));
}

// ---- Select-on mode ----
void select_passive_motion(int x, int y) {
  const int was = selected_component;
  selected_component = -1;
  // Assume the event belongs to the view; only a cylinder under the mouse claims it for the
  // chooser.
  select_passthrough = true;
  pick_hover(x, y);
  hide_hover_label();
  if (hover_kind == kHoverCylinder) {
    selected_component = component_of_bead(hover_index);
    select_passthrough = false;
    const std::size_t c = static_cast<std::size_t>(selected_component);
    // The table can be shorter than the component number, since it grows only when `select on` or
    // `select action` asks for it.
    if (c < selection_actions.size() && !selection_actions[c].text.empty() && edit_window_hooks.show_hover_label)
      edit_window_hooks.show_hover_label(selection_actions[c].text.c_str(), x + 12.0, y);
  }
  if (selected_component != was) redisplay();
}

void select_mouse(int button, int state, int x, int y) {
  if (select_passthrough) {
    if (edit_window_hooks.default_mouse) edit_window_hooks.default_mouse(button, state, x, y);
    return;
  }
  if (state == 0) {
    pressed_component = selected_component;
    return;
  }
  // A click counts when the button goes down and up over the same component and that component has
  // a command.
  const int c = selected_component;
  const bool run = c != -1 && c == pressed_component && static_cast<std::size_t>(c) < selection_actions.size() &&
                   !selection_actions[static_cast<std::size_t>(c)].command.empty();
  // The click's state is cleared before the command runs, so a command that itself changes the
  // selection mode is not overwritten afterwards.
  select_passthrough = true;
  selected_component = pressed_component = -1;
  if (run) {
    // Copied because the command may be a `select` line that clears or replaces the table entry it
    // came from.
    const std::string line = selection_actions[static_cast<std::size_t>(c)].command;
    run_command_line(line);
  }
}

void select_motion(int x, int y) {
  if (select_passthrough) {
    if (edit_window_hooks.default_motion) edit_window_hooks.default_motion(x, y);
    return;
  }
  select_passive_motion(x, y);
  // The pick may have handed the mouse back to the view, but a drag begun on a component stays
  // with the chooser until its release. Press on 1 and drag to 2: selected_component becomes -1
  // and the release runs nothing. Drag back to 1 and the release runs its command.
  select_passthrough = false;
  if (selected_component != pressed_component) {
    selected_component = -1;
    hide_hover_label();
  }
}

// ---- Flex preview ----
void flex_select_passive(int x, int y) {
  const int was = hover_kind;
  select_passthrough = true;
  pick_hover(x, y);
  // Only beads claim the mouse here; over an edge or a handle the view keeps it.
  if (hover_kind == kHoverBead) select_passthrough = false;
  if (hover_kind != was) redisplay();
}

void flex_select_mouse(int button, int state, int x, int y) {
  if (select_passthrough) {
    if (edit_window_hooks.default_mouse) edit_window_hooks.default_mouse(button, state, x, y);
    return;
  }
  pressed_component = state == 0 && hover_kind == kHoverBead ? component_of_bead(hover_index) : -1;
}

// Picks again on every motion, so the default motion follows what is under the mouse now, not
// where the button went down.
void flex_select_motion(int x, int y) {
  flex_select_passive(x, y);
  if (select_passthrough && edit_window_hooks.default_motion) edit_window_hooks.default_motion(x, y);
}

namespace {
bool need_graphics(const std::string& word) {
  if (graphics_on) return true;
  complain_with_string("!`select %s' needs graphics", word.c_str());
  return false;
}

void leave_selection_mode() {
  // Tested before selection_mode is cleared: only flex preview raised this flag from here, and
  // mouse editing that is on still needs it.
  if (selection_mode == 3 && !mouse_edit_on) edit_callbacks_installed = 0;
  flex_preview_drawer = false;
  selection_mode = 0;
  // Mouse editing that is on keeps its callbacks: only the chooser's go.
  install(mouse_edit_on ? kCallbacksEdit : kCallbacksDefault);
  selected_component = -1;
  hide_hover_label();
}

constexpr const char* kSelectForms = "select on|off|init|z|bfacf, select action COMP TEXT COMMAND, select scale [S], "
                                     "select callback CMD";

// The words of a form are read before anything is set: a word for a component or a scale used to
// read as 0, and words past a form were dropped.
bool select_arguments_valid(const CommandArgs& a) {
  const std::string& w = a.words[1];
  int whole = 0;
  double real = 0.0;
  // Any integer passes here; select_command checks it against the component capacity.
  if (a.argc >= 1 && match_option(w, "action"))
    return no_more_arguments(a, 4, kSelectForms) && integer_argument(a, 1, INT_MIN, INT_MAX, "a component", &whole);
  if (w == "scale") return no_more_arguments(a, 2, kSelectForms) && (a.argc < 2 || positive_real(a, 1, "a scale", &real));
  if (w == "callback") return no_more_arguments(a, 2, kSelectForms);
  // An unknown word also gets through with nothing after it, and select_command then complains
  // about it by name.
  return no_more_arguments(a, 1, kSelectForms);
}

void select_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  if (!select_arguments_valid(a)) return;
  make_view_window_current();
  if (match_option(w, "off")) {
    leave_selection_mode();
  } else if (match_option(w, "init")) {
    free_selection_actions();
    leave_selection_mode();
  } else if (match_option(w, "on")) {
    // Both checks come before any mode change, so a refusal leaves the current mode and callbacks
    // as they were.
    if (!need_graphics("on") || !allocation_selection_action()) return;
    selection_mode = 4;
    // Only cylinders, because select_passive_motion reacts to nothing else.
    set_pickable_elements("c");
    install(kCallbacksSelectOn);
  } else if (match_option(w, "z")) {
    if (need_graphics("z")) install(kCallbacksSelectZ);
  } else if (match_option(w, "bfacf")) {
    if (!need_graphics("bfacf")) return;
    selection_mode = 3;
    set_pickable_elements("bc");
    edit_callbacks_installed = 1;
    flex_preview_drawer = true;
    install(kCallbacksFlex);
  } else if (match_option(w, "action")) {
    if (!allocation_selection_action()) return;
    const int c = a.ints[1];
    if (a.argc < 2 || c < 0 || c >= component_capacity || static_cast<std::size_t>(c) >= selection_actions.size()) {
      complain("!Bad value for component number");
      return;
    }
    // The struct holds the command first, but the text is typed first, hence words[4] before
    // words[3]. With fewer than four words the entry is left as it is.
    if (a.argc >= 4) selection_actions[static_cast<std::size_t>(c)] = SelectionAction{a.words[4], a.words[3]};
  } else if (w == "scale") {
    if (a.argc < 2)
      print_message(format_text("select scale is %f\n", select_scale));
    else
      select_scale = a.doubles[1];
  } else if (w == "callback") {
    // Without a word the callback is cleared.
    set_select_callback(a.argc >= 2 ? a.words[2] : std::string());
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
  }
}
}  // namespace

void register_select_commands() {
  register_command("select", select_command);
  add_reset_step(ResetPlace::kShapes, reset_selection);
}
