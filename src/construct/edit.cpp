/*
 * Turns mouse buttons, mouse motion and keys in the view window into edits of the knot's beads and
 * cylinders. A key picks edit_action; edit_mouse then records the element under the pointer at the
 * press, run_action does the action's press and release parts, and edit_motion handles what lies
 * between. A left press on empty background goes to the view instead, together with its motion and
 * release. These handlers share the hover, pressed, drag and pivot state, so a press must come
 * before its motion and release. describe_edit_hover reads the same state to produce help and
 * measurement text.
 */
#include "construct/edit.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command/reset.h"
#include "construct/edit_services.h"
#include "construct/joining.h"
#include "construct/select.h"
#include "construct/worm.h"
#include "core/bead_splitting.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/utility_helpers.h"
#include "knotio/knot_memory.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"
#include "physics/relaxation_step.h"
#include "physics/safe_move.h"

int edit_action = 1;
int mouse_edit_on = 0;
// Holds the raw button state from edit_mouse: 0 while a button is down, 1 once it is up. Keys
// change the action freely only while it is 1.
int mouse_button_up = 1;
// Frozen at the press, while hover_index and hover_kind may follow the mouse. Comparing the two
// pairs tells whether the pointer has left the pressed element.
int pressed_index = -1, pressed_kind = kHoverNothing;
int hover_bead = -1, hover_cylinder = -1;
// Either both are bead indices or both are -1. Slot 1 is an end of the hovered component, slot 0
// the end it would be joined to.
int join_candidates[2] = {-1, -1};
int key_released_in_drag = 0;
int edit_callbacks_installed = 0;

namespace {
// Stored by edit_mouse at a press when prohibit_unsafe is set, and recalled by end_of_drag if the
// result is unsafe.
constexpr const char* kPressKnot = ".temp";
// Exists only while join_dragged_ends runs; it is forgotten again whether or not the join
// succeeds.
constexpr const char* kJoinKnot = ".join";
constexpr double kDegree = M_PI / 180.0;
DragState drag;
Vec3 drag_window;  // the target's window coordinates
int press_x = 0, press_y = 0;
int key_down = 0;
bool passing_to_view = false;  // the drag in progress belongs to the view
// The length action: the cylinder's midpoint and half vector at the press.
Vec3 length_mid, length_half;
int length_cylinder = -1;

// The pivot action: the worm segment under the mouse, the angle it turns (0 theta, 1 phi,
// 2 tau) and, during a press, what the angle was and whether the rest of the worm follows.
struct PivotState {
  // Points into worm_list, so it can go stale when that list changes. current_pivot_segment
  // compares addresses before it follows the pointer.
  Worm* worm = nullptr;
  std::size_t segment = 0;
  int angle = 0;
  bool active = false, to_end = false;
  std::vector<double> remembered;  // the turned angle of segment, segment + 1, ...
  std::int64_t press_ns = 0;
} pivot;

// The target lives in the bead array, in the slot just past the last usable bead, so the array
// needs room for bead_capacity + 1 entries.
Vec3& drag_target() { return bead_positions[bead_capacity]; }

void install_motion(int motion) {
  if (edit_window_hooks.install_motion) edit_window_hooks.install_motion(motion);
}

bool is_drag_action(int a) { return a == kEditPullIn || a == kEditPullOut || a == kEditDrag; }

// Installed as project_drag_target_hook, so that outside code can bring drag_window back in line
// with the target. place_drag_target relies on the depth kept there.
void project_drag_target() { drag_window = window_point(drag_target()); }

// The window point of the mouse, at the depth the target has.
void place_drag_target(int x, int y) {
  drag_window.x = x;
  // Mouse y grows downwards and window y upwards, hence the flip: in a window 600 high, mouse y
  // 100 becomes 500. The z of drag_window is left alone, so the target moves at constant depth.
  drag_window.y = pick_window_height() - y;
  // In pull mode the target stays put; only the window coordinates follow the mouse.
  if (!drag.pull_mode) drag_target() = object_point(drag_window);
}

void clear_hover() {
  hover_kind = kHoverNothing;
  hover_index = -1;
}

void pass_to_view(int button, int state, int x, int y) {
  // Set at the press and dropped at the release, so edit_motion forwards exactly the motion of
  // this drag to the view.
  passing_to_view = state == 0;
  if (state == 0) install_motion(kMotionEdit);
  if (edit_window_hooks.default_mouse) edit_window_hooks.default_mouse(button, state, x, y);
}

void undo_press_knot() {
  recall_knot(kPressKnot, 0, 0, 0);
  print_message("\n");
  complain("!Prohibiting operation because it creates an unsafe position.");
}

// Both ends found by find_join_candidates become one string (or one string is closed). The
// link just before is kept, so an unsafe result goes back to it whatever the settings.
void join_dragged_ends() {
  // No pair of ends was close enough, so the release joins nothing and takes no undo snapshot.
  if (join_candidates[0] < 0 || join_candidates[1] < 0) return;
  undo_armed = 1;
  make_undo_snapshot();
  // This copy is separate from the undo snapshot, so refusing the join takes back the join alone
  // and keeps the drag that led up to it.
  store_knot(kJoinKnot);
  const bool joined = join_open_ends(join_candidates[0], join_candidates[1]);
  request_view_redisplay();
  if (joined && !is_position_safe()) {
    recall_knot(kJoinKnot, 0, 0, 0);
    complain("Not allowing join because it would lead to unsafe position.");
  } else if (joined) {
    print_message("\n\n *** Joining ends, click `undo' button if you didn't want that.\n\n");
  }
  forget_knot(kJoinKnot);
}

// The pick of the motion of delete, cut and split: leaving the pressed element drops it.
void keep_pressed_motion(int x, int y) {
  // Picks afresh each time, so coming back to the pressed element restores the hover and the
  // action can still take place on release.
  pick_hover(x, y);
  if (hover_kind != pressed_kind || hover_index != pressed_index) clear_hover();
}

void drag_press(int x, int y) {
  if (pressed_kind != kHoverBead) return;
  Vec3 origin;
  unproject_mouse_ray(x, y, origin, drag.ray_direction);
  if (hover_index < 0 || hover_index >= bead_count) {
    print_message(format_text("hover_bead is %d!!\n", hover_index));
    return;
  }
  drag.dragged_bead = hover_index;
  // The order matters: the target starts at the bead, its projection supplies the depth, and only
  // then can place_drag_target turn the mouse position into a point at that depth.
  drag_target() = bead_positions[drag.dragged_bead];
  drag_window = window_point(drag_target());
  place_drag_target(x, y);
  find_join_candidates();
  request_view_redisplay();
}

void length_press() {
  if (pressed_kind == kHoverCylinder) {
    const int i = pressed_index;
    length_cylinder = i;
    // Midpoint and half vector are taken once, at the press. length_motion scales these stored
    // values, so rounding does not build up over many motion events.
    average_vectors(length_mid, bead_positions[i], bead_positions[bead_next[i]]);
    subtract_vector(length_half, bead_positions[bead_next[i]], bead_positions[i]);
    mult_vector(length_half, length_half, 0.5);
    print_message("\n\n *** Move mouse to the left to decrease length, to the right to increase length.\n\n");
    if (edit_window_hooks.set_cursor) edit_window_hooks.set_cursor(1);
  } else {
    length_cylinder = -1;
    print_message("\n\n *** Not implemented for beads yet, try clicking on a cylinder.\n\n");
  }
}

void length_motion(int x) {
  if (length_cylinder < 0 || length_cylinder >= bead_count) return;
  // Exponential scale: 200 pixels to the right doubles the length, 200 to the left halves it, and
  // 100 to the right gives about 1.414 times. The factor stays positive, so the cylinder cannot
  // flip over.
  const double f = std::pow(2.0, (x - press_x) / 200.0);
  Vec3 h;
  mult_vector(h, length_half, f);
  // Both ends move by the same amount about the fixed midpoint, which keeps the cylinder's centre
  // and direction. The neighbouring edges stretch or shrink to follow.
  subtract_vector(bead_positions[length_cylinder], length_mid, h);
  add_vector(bead_positions[bead_next[length_cylinder]], length_mid, h);
  knot_changed();
}

void add_loop_at_press() {
  if (pressed_kind != kHoverBead && pressed_kind != kHoverCylinder) {
    print_message("Not implemented yet.\n");
    return;
  }
  Vec3 centre, u, v;
  double r = 0;
  // Uses the element of the press, not the one under the mouse at the release. The frame is
  // computed before construct_unknot changes the beads.
  loop_frame(pressed_kind, pressed_index, centre, u, v, r);
  undo_armed = 1;
  make_undo_snapshot();
  construct_unknot(edit_settings.loop_beads, u, v, centre, r);
}

// Returns a reference, so the same choice of angle serves for remembering it at the press and for
// writing it during the drag.
double& pivot_angle(WormSegment& s) { return pivot.angle == 0 ? s.theta : pivot.angle == 1 ? s.phi : s.tau; }

// The segment whose id is the hovered bead becomes the current one (none over anything else).
void choose_pivot_segment() {
  pivot.worm = nullptr;
  if (hover_kind != kHoverBead || !worms_present) return;
  const WormSegment* target = find_worm_segment(hover_index);
  // Looks for the segment by address to learn its worm and its place in it, which pivot_press
  // needs to reach the segments that follow. A null target matches nothing and leaves no current
  // segment.
  for (Worm& w : worm_list)
    for (std::size_t i = 0; i < w.segments.size(); ++i)
      if (&w.segments[i] == target) {
        pivot.worm = &w;
        pivot.segment = i;
        return;
      }
}

// Null also when the worms changed under the remembered one.
WormSegment* current_pivot_segment() {
  // The remembered pointer is only compared with the worms now in the list, and the segment number
  // is checked against the worm's present size before use.
  for (Worm& w : worm_list)
    if (&w == pivot.worm && pivot.segment < w.segments.size()) return &w.segments[pivot.segment];
  return nullptr;
}

void pivot_press() {
  choose_pivot_segment();
  pivot.active = false;
  if (!pivot.worm) {
    if (worm_list.empty()) complain("!there are no worms to turn; make some with `worm'");
    return;
  }
  // The snapshot comes before any angle changes, so undo returns to the state at the press.
  undo_armed = 1;
  make_undo_snapshot();
  pivot.active = true;
  pivot.press_ns = steady_now_ns();
  // Shift is read once, at the press; pressing or releasing it during the drag does not change how
  // many segments turn.
  pivot.to_end = (edit_modifiers() & kModShift) != 0;
  pivot.remembered.clear();
  // With shift, segment 3 of a worm of 8 gives end 8 and remembers five angles; without it, end is
  // 4 and one angle is remembered. So remembered has at least one entry while the pivot is active.
  const std::size_t end = pivot.to_end ? pivot.worm->segments.size() : pivot.segment + 1;
  for (std::size_t k = pivot.segment; k < end; ++k) pivot.remembered.push_back(pivot_angle(pivot.worm->segments[k]));
  install_motion(kMotionEdit);
}

// Every turned segment takes the pressed segment's remembered angle plus the mouse's turn
// (or its own remembered angle back, with restore).
void set_pivot_angles(int x, bool restore) {
  // 108 pixels make one radian, and the result is wrapped into one turn from 0. With 6.0
  // remembered, moving 54 pixels right gives 6.5, which wraps to about 0.217. The turn is measured
  // from the press, so repeated motion events do not add up.
  const double turned = compute_floor_mod(pivot.remembered[0] + (x - press_x) / 108.0, 2 * M_PI);
  for (std::size_t k = 0; k < pivot.remembered.size(); ++k)
    pivot_angle(pivot.worm->segments[pivot.segment + k]) = restore ? pivot.remembered[k] : turned;
}

void pivot_motion(int x) {
  if (pivot.active) set_pivot_angles(x, false);
}

// A quick click cycles the angle the pivot turns and leaves the angles as they were; a drag
// rebuilds the link from the turned worms.
void pivot_release(int x) {
  // The press found no segment to turn, so there are no remembered angles to work with.
  if (!pivot.active) return;
  pivot.active = false;
  // Quick means under 0.2 seconds and at most 8 pixels sideways; both must hold.
  const bool quick = (steady_now_ns() - pivot.press_ns) < 200000000 && std::abs(x - press_x) < 9;
  if (quick) {
    set_pivot_angles(x, true);
    pivot.angle = (pivot.angle + 1) % 3;
  } else {
    set_pivot_angles(x, false);
    // Motion changes only the worms' angles; the beads are rebuilt once, here at the release.
    embed_all_worms();
  }
  request_view_redisplay();
}

// The action's own part of a press (release 0) or a release (release 1) of the left button.
void run_action(int release, int x, int y) {
  switch (edit_action) {
    case kEditMove:
      if (!release) {
        install_motion(kMotionEdit);
        undo_armed = 1;
        make_undo_snapshot();
      }
      edit_move_press(release, pressed_kind, pressed_index, x, y);
      // Candidates are also looked for at the press, so a click without any motion can join ends
      // that are already close.
      if (!release) find_join_candidates();
      else join_dragged_ends();
      break;
    case kEditDelete:
      if (!release) {
        install_motion(kMotionEdit);
        break;
      }
      // Picks again at the release point, so letting go away from the pressed element cancels the
      // delete or cut.
      keep_pressed_motion(x, y);
      if (hover_kind == kHoverNothing) break;
      undo_armed = 1;
      if (pressed_kind == kHoverCylinder) cut_at_cylinder(pressed_index);
      else if (pressed_kind == kHoverBead) delete_bead(pressed_index);
      break;
    case kEditSplit:
      if (!release) {
        install_motion(kMotionEdit);
        if (pressed_kind != kHoverCylinder) clear_hover();
        break;
      }
      keep_pressed_motion(x, y);
      if (hover_kind != kHoverCylinder) break;
      undo_armed = 1;
      make_undo_snapshot();
      split_edges("cyl", pressed_index, 0, 2, 0.0);
      break;
    case kEditLoop:
      if (release) add_loop_at_press();
      break;
    case kEditLength:
      if (!release) {
        install_motion(kMotionEdit);
        length_press();
      } else if (edit_window_hooks.set_cursor) {
        edit_window_hooks.set_cursor(0);
      }
      break;
    case kEditFlex:
      if (!release) {
        install_motion(kMotionEdit);
        break;
      }
      // Acts on the bead under the mouse at the last pick. Motion picks afresh for this action, so
      // this need not be the bead that was pressed.
      if (hover_kind == kHoverBead && can_flex_bead(hover_index)) {
        undo_armed = 1;
        make_undo_snapshot();
        flex_bead(hover_index);
      }
      break;
    case kEditPivot:
      if (!release) pivot_press();
      else pivot_release(x);
      break;
    case kEditPullIn:
    case kEditPullOut:
    case kEditDrag:
      if (!release) {
        install_motion(kMotionEdit);
        drag_press(x, y);
      } else {
        join_dragged_ends();
        join_candidates[0] = join_candidates[1] = -1;
        drag.dragged_bead = -1;
        hover_bead = -1;
      }
      break;
    default:
      break;
  }
}

// The end of a drag over something: the press data go, the callback hears 1, a key let go
// during the drag puts the default action back, and an unsafe result is refused.
void end_of_drag() {
  join_candidates[0] = join_candidates[1] = -1;
  hover_bead = hover_cylinder = -1;
  drag.dragged_bead = -1;
  clear_hover();
  pressed_index = -1;
  pressed_kind = kHoverNothing;
  length_cylinder = -1;
  // The press data are cleared before the callback runs, so the callback finds no pressed element
  // or join candidates.
  run_select_callback(1);
  install_motion(kMotionNone);
  if (key_released_in_drag) {
    edit_action = edit_settings.default_action;
    key_released_in_drag = 0;
  }
  // Checked last, after the action and any join are complete. The knot recalled is the one
  // edit_mouse stored at the press.
  if (edit_settings.prohibit_unsafe && !is_position_safe()) undo_press_knot();
}

void choose_action_key(unsigned char key) {
  switch (key) {
    case 'm': edit_action = kEditMove; break;
    case 'd':
    case 'c': edit_action = kEditDelete; break;
    case 's': edit_action = kEditSplit; break;
    case 'u': edit_action = kEditLoop; break;
    case 'a': edit_action = kEditLength; break;
    case 'f': edit_action = kEditFlex; break;
    case 'p': edit_action = kEditPivot; break;
    case 'q': edit_action = kEditPullIn; break;
    case 'w': edit_action = kEditPullOut; break;
    case 'e': edit_action = kEditDrag; break;
    case 'x':
    case 'y':
    case 'z':
      // The subtraction numbers the axes 0 to 2: 'z' passes (1, 2), while 'j' below passes (2, 1).
      // Letting the key go passes (0, 0).
      if (edit_window_hooks.set_rotation_constraint) edit_window_hooks.set_rotation_constraint(1, key - 'x');
      break;
    case 'i':
    case 'j':
    case 'k':
      if (edit_window_hooks.set_rotation_constraint) edit_window_hooks.set_rotation_constraint(2, key - 'i');
      break;
    default:
      complain_about_view_typing();
      break;
  }
}

// Unit vector in the plane of the bead and its neighbours, at right angles to the chord and
// pointing to the side where the bead bulges out. For neighbours (0,0,0) and (2,0,0) and bead
// (1,1,0) it is (0,1,0). On a straight run the cross products vanish and the zero vector is
// returned unnormalized.
Vec3 bead_bend_normal(int i) {
  if (is_open_end(i)) return Vec3{};
  const Vec3 &p = bead_positions[bead_prev[i]], &b = bead_positions[i], &q = bead_positions[bead_next[i]];
  Vec3 chord, in, out, plane, n;
  subtract_vector(chord, q, p);
  subtract_vector(in, b, p);
  subtract_vector(out, q, b);
  compute_cross_product(plane, in, out);
  compute_cross_product(n, chord, plane);
  if (compute_length(n) > 0) normalize_vector(n, n);
  return n;
}
}  // namespace

// Finds where a new loop goes and how big it is: u and v come from the string's direction w, and
// the centre is pushed outwards along the bend normal. Where the string is straight that normal is
// zero, so the loop stays centred on the string.
void loop_frame(int kind, int i, Vec3& centre, Vec3& u, Vec3& v, double& radius) {
  Vec3 w, n;
  const ComponentRecord& r = component_table[component_of_bead(i)];
  if (kind == kHoverCylinder) {
    average_vectors(centre, bead_positions[i], bead_positions[bead_next[i]]);
    subtract_vector(w, bead_positions[bead_next[i]], bead_positions[i]);
    // A cylinder has no bend of its own, so the normals of its two beads are averaged. If they
    // cancel out, the sum is left at zero instead of being divided by its length.
    add_vector(n, bead_bend_normal(i), bead_bend_normal(bead_next[i]));
    if (compute_length(n) > 0) normalize_vector(n, n);
  } else {
    centre = bead_positions[i];
    // An end bead of an open component has a neighbour on one side only, so the direction comes
    // from its single edge; other beads use the chord between both neighbours.
    if (!r.closed && i == r.first) subtract_vector(w, bead_positions[bead_next[i]], bead_positions[i]);
    else if (!r.closed && i == r.last) subtract_vector(w, bead_positions[i], bead_positions[bead_prev[i]]);
    else subtract_vector(w, bead_positions[bead_next[i]], bead_positions[bead_prev[i]]);
    n = bead_bend_normal(i);
  }
  normalize_vector(w, w);
  make_frame_from_direction(u, v, w);
  const int count = edit_settings.loop_beads;
  // Radius of the circle through the corners of a regular polygon with edges of length loop_edge.
  // Six beads with edge 1 give 1 / (2 sin 30°) = 1.
  radius = edit_settings.loop_edge / (2.0 * std::sin(M_PI / count));
  // In mode 2 the offset is a multiple of the radius and so scales with the loop; otherwise it is
  // an absolute distance.
  const double offset = edit_settings.loop_offset * (edit_settings.loop_offset_mode == 2 ? radius : 1.0);
  Vec3 shift;
  mult_vector(shift, n, offset);
  add_vector(centre, centre, shift);
}

// Finds the closest pair made of one end of the hovered component and one end of any open
// component. The hovered bead need not be an end itself, and its own component takes part, which
// is how a string gets closed.
void find_join_candidates() {
  join_candidates[0] = join_candidates[1] = -1;
  if (!edit_settings.join_ends || hover_kind != kHoverBead || hover_index < 0 || hover_index >= bead_count) return;
  const int h = component_of_bead(hover_index);
  const ComponentRecord& rh = component_table[h];
  if (rh.closed) return;
  double best = 4.0 * pick_radius;
  bool found = false;
  for (int k = 0; k < component_count; ++k) {
    const ComponentRecord& rk = component_table[k];
    if (rk.closed) continue;
    const int ends_k[2] = {rk.first, rk.last}, ends_h[2] = {rh.first, rh.last};
    for (int a : ends_k)
      for (int b : ends_h) {
        // Within the hovered component the same bead turns up on both sides; a bead cannot be
        // joined to itself.
        if (a == b) continue;
        // Distances are between window coordinates, so the limit of 4 pick radii does not depend
        // on the scale of the knot. On a tie the pair found first stays.
        const double d = compute_point_distance(window_point(bead_positions[a]), window_point(bead_positions[b]));
        if (d > 4.0 * pick_radius) continue;
        if (!found || d < best) {
          best = d;
          found = true;
          join_candidates[0] = a;
          join_candidates[1] = b;
        }
      }
  }
}

void install_mouse_edit_callbacks(int on) {
  make_view_window_current();
  edit_callbacks_installed = on != 0;
  if (edit_window_hooks.install_callbacks) edit_window_hooks.install_callbacks(on ? kCallbacksEdit : kCallbacksDefault);
}

void set_mouse_edit_mode(int on) {
  // Turning on a mode that is already on returns here, so it does not overwrite the default action
  // or install the callbacks again.
  if ((on != 0) == (mouse_edit_on != 0)) return;
  if (on) {
    mouse_edit_on = 1;
    if (edit_settings.default_action < 10000) {
      edit_settings.default_action = kEditDrag;
      edit_action = kEditDrag;
    }
    set_pickable_elements("bc");
    active_drag = &drag;
    install_mouse_edit_callbacks(1);
  } else {
    mouse_edit_on = 0;
    install_mouse_edit_callbacks(0);
    drag.dragged_bead = -1;
    hover_bead = -1;
    clear_hover();
  }
}

// Only brings the flags in line and calls no hook, since the callbacks have already been replaced.
// The button counts as up again, so later keys are not treated as part of a drag.
void note_edit_callbacks_replaced() {
  mouse_edit_on = 0;
  edit_callbacks_installed = 0;
  drag.dragged_bead = -1;
  mouse_button_up = 1;
}

void handle_edit_mode_key(unsigned char key, int down, int x, int y) {
  // The script sees the key first; a nonzero answer uses it up before any edit state changes.
  if (edit_window_hooks.script_key && edit_window_hooks.script_key(key, down, x, y)) return;
  drag.pull_mode = 0;
  // Any later key event withdraws the pending return to the default action; only a key let go with
  // the button down sets it again, at the end.
  key_released_in_drag = 0;
  key_down = down;
  if (key == 127 && down) {
    undo_armed = 1;
    delete_selected_components(edit_modifiers() == kModShift ? 1 : 0);
    request_view_redisplay();
    return;
  }
  if (key == 26 || key == 1) {
    if (!down) return;
    // Ctrl-Z (26) flips each component's selection, Ctrl-A (1) selects them all.
    for (int c = 0; c < component_count; ++c) {
      if (key == 26) component_table[c].flags ^= kComponentSelected;
      else component_table[c].flags |= kComponentSelected;
    }
    request_view_redisplay();
    return;
  }
  // While relaxation runs, the three drag keys take effect even with the button down, so a drag
  // can switch between following the mouse and pulling along the view ray without a new press.
  if (relax_running && is_drag_action(edit_action)) {
    if (down && (key == 'e' || key == 'q' || key == 'w')) {
      Vec3 origin;
      unproject_mouse_ray(x, y, origin, drag.ray_direction);
      if (key == 'e') {
        edit_action = kEditDrag;
      } else {
        drag.pull_sign = key == 'q' ? -1.0 : 1.0;
        drag.pull_mode = 1;
        edit_action = key == 'q' ? kEditPullIn : kEditPullOut;
      }
      return;
    }
    // Letting go of a pull key returns to plain dragging; pull_mode was already cleared above.
    if (!down && (key == 'e' || key == 'q' || key == 'w')) {
      edit_action = kEditDrag;
      return;
    }
    if (down) print_message(format_text("%d\n", key));
  }
  if (mouse_button_up) {
    if (down) {
      if (key >= 'a' && key <= 'z') choose_action_key(key);
      else complain_about_view_typing();
    } else {
      edit_action = edit_settings.default_action;
      if (edit_window_hooks.set_rotation_constraint) edit_window_hooks.set_rotation_constraint(0, 0);
    }
  } else if (!down) {
    // The action must not change in the middle of a drag, so the switch back to the default is
    // left to end_of_drag.
    key_released_in_drag = 1;
  }
}

void edit_mouse(int button, int state, int x, int y) {
  if (state == 0) {
    pick_hover(x, y);
    pressed_index = hover_index;
    pressed_kind = hover_kind;
    press_x = x;
    press_y = y;
    // Stored before the action touches any bead, so that end_of_drag has a state to return to.
    if (edit_settings.prohibit_unsafe) store_knot(kPressKnot);
  }
  if (button != 0) {
    clear_hover();
    mouse_button_up = state;
    pass_to_view(button, state, x, y);
    return;
  }
  mouse_button_up = state;
  // A release belongs to whoever got the press: if the view took it, the view gets the release
  // too, even with an element now under the pointer.
  if (hover_kind == kHoverNothing || (state == 1 && passing_to_view)) {
    pass_to_view(button, state, x, y);
    return;
  }
  run_select_callback(0);
  if (hover_kind == kHoverHandle) {
    if (state == 0) {
      // The selection toggles at the press. With the motion callback off, the hover stays on the
      // handle and the release reaches end_of_drag.
      component_table[hover_index].flags ^= kComponentSelected;
      install_motion(kMotionNone);
      request_view_redisplay();
    } else {
      end_of_drag();
    }
    return;
  }
  // Runs before end_of_drag, which clears the pressed element and the join candidates that the
  // release part still needs.
  run_action(state, x, y);
  // Pivoting ends its own drag: only its motion goes.
  if (state == 1 && edit_action == kEditPivot) install_motion(kMotionNone);
  else if (state == 1) end_of_drag();
}

void edit_motion(int x, int y) {
  if (passing_to_view) {
    if (edit_window_hooks.default_motion) edit_window_hooks.default_motion(x, y);
    return;
  }
  switch (edit_action) {
    case kEditMove:
      edit_move_motion(x, y);
      // Motion does not pick again for this action, so the hover is still the pressed element and
      // its component is the one tested for joining.
      find_join_candidates();
      break;
    case kEditDelete:
    case kEditSplit:
      keep_pressed_motion(x, y);
      break;
    case kEditLength:
      length_motion(x);
      break;
    case kEditFlex:
      pick_hover(x, y);
      break;
    case kEditPivot:
      pivot_motion(x);
      break;
    case kEditPullIn:
    case kEditPullOut:
    case kEditDrag:
      // The press was not on a bead, so there is nothing to drag and the target is left alone.
      if (drag.dragged_bead < 0) break;
      place_drag_target(x, y);
      find_join_candidates();
      break;
    default:
      break;
  }
  request_view_redisplay();
}

void edit_passive_motion(int x, int y) {
  pick_hover(x, y);
  hover_bead = hover_kind == kHoverBead ? hover_index : -1;
  hover_cylinder = hover_kind == kHoverCylinder ? hover_index : -1;
  if (edit_action == kEditPivot) choose_pivot_segment();
  if (edit_window_hooks.note_mouse_activity) edit_window_hooks.note_mouse_activity(x, y);
}

int dragged_bead_now() { return drag.dragged_bead; }
const WormSegment* pivot_segment_now() { return current_pivot_segment(); }
const char* pivot_angle_name() { return pivot.angle == 0 ? "theta" : pivot.angle == 1 ? "phi" : "tau"; }
Vec3 drag_target_point() { return drag_target(); }

namespace {
void position_lines(std::vector<std::string>& info, int index, const Vec3& p) {
  if (!(edit_show_flags & 4)) return;
  info.push_back(format_text("%d: x = %.3f, y = %.3f, z = %.3f, r = %.3f", index, p.x, p.y, p.z, compute_length(p)));
  info.push_back(format_text("component #%d", component_of_bead(index)));
  if (edit_reference_on) {
    const Vec3& q = edit_reference_point;
    info.push_back(format_text("dx = %.3f,  dy = %.3f, dz = %.3f, dr = %.3f", p.x - q.x, p.y - q.y, p.z - q.z,
                               compute_point_distance(p, q)));
  }
}

void angle_lines(std::vector<std::string>& info, int bead) {
  if (is_open_end(bead)) return;
  const double a = bead_angle(bead);
  if (edit_show_flags & 16) info.push_back(format_text("edge angle = %.3f deg", a));
  // The two angles are supplementary: an edge angle of 120 degrees shows as a turning angle of 60,
  // and a straight run as 0.
  if (edit_show_flags & 32) info.push_back(format_text("turning angle = %.3f deg", 180.0 - a));
}

void cylinder_length_line(std::vector<std::string>& info, int i) {
  if (edit_show_flags & 2)
    info.push_back(format_text("length = %.3f", compute_point_distance(bead_positions[i], bead_positions[bead_next[i]])));
}
}  // namespace

EditHoverText describe_edit_hover() {
  EditHoverText t;
  const bool up = mouse_button_up != 0;
  // Handles index components and the other kinds index beads, so each is checked against its own
  // count. A hover left over from before beads were removed then reads nothing out of range.
  const bool valid = hover_index >= 0 && ((hover_kind == kHoverHandle && hover_index < component_count) ||
                                          (hover_kind != kHoverHandle && hover_index < bead_count));
  const bool page = edit_window_hooks.edit_page_current && edit_window_hooks.edit_page_current();
  if (!valid || hover_kind == kHoverNothing) {
    if (up && page)
      t.help = {"Click on a bead or a cylinder to edit it", "Click on background for usual view change operations",
                "Click on component handles to select component (Ctrl-A selects all, Ctrl-Z toggles selected)",
                "DEL deletes selected components, SHIFT-DEL keeps selected"};
  } else if (hover_kind == kHoverHandle) {
    if (edit_action == kEditMove || edit_action == kEditLength)
      t.help.push_back((component_table[hover_index].flags & kComponentSelected) ? "Click to unselect this component."
                                                                                  : "Click to select this component.");
  } else {
    const int i = hover_index;
    const bool bead = hover_kind == kHoverBead;
    Vec3 mid;
    if (!bead) average_vectors(mid, bead_positions[i], bead_positions[bead_next[i]]);
    // An installed flex preview shows the flex text whatever the current action is.
    switch (flex_preview_drawer ? static_cast<int>(kEditFlex) : edit_action) {
      case kEditMove:
      case kEditLength:
        position_lines(t.info, i, bead ? bead_positions[i] : mid);
        if (!bead) cylinder_length_line(t.info, i);
        if (bead && edit_action == kEditMove) angle_lines(t.info, i);
        if (edit_action == kEditMove)
          t.help.push_back(up ? "Click to move" : "Move to new position (may change knot type)");
        else if (!bead)
          t.help.push_back(up ? "Click to change cylinder length" : "Mouse left to reduce length, mouse right to increase");
        break;
      case kEditDelete:
        if (bead) t.help.push_back(up ? "Click to delete bead" : "Release button to delete bead");
        else t.help.push_back(up ? "Click to cut string" : "Release button to cut string");
        break;
      case kEditSplit:
        if (!bead) t.help.push_back("Click to split cylinder");
        break;
      case kEditLoop:
        t.help.push_back("Click to add loop.");
        break;
      case kEditFlex:
        if (bead && can_flex_bead(i)) {
          const Vec3 &p = bead_positions[bead_prev[i]], &q = bead_positions[bead_next[i]], &b = bead_positions[i];
          if (up) t.help.push_back("Click to flex bead");
          t.info.push_back(format_text("Current location: %f %f %f", b.x, b.y, b.z));
          // The bead is mirrored through the midpoint of its neighbours, which swaps its two edge
          // lengths. With neighbours (0,0,0) and (2,0,0), bead (1,1,0) goes to (1,-1,0).
          t.info.push_back(format_text("Flex to : %f %f %f", p.x + q.x - b.x, p.y + q.y - b.y, p.z + q.z - b.z));
        }
        break;
      case kEditPivot:
        if (const WormSegment* s = bead ? current_pivot_segment() : nullptr) {
          t.info.push_back(format_text("%d: theta = %f, phi = %f, tau = %f", static_cast<int>(s->id),
                                       s->theta / kDegree, s->phi / kDegree, s->tau / kDegree));
          if (up)
            t.help.push_back(format_text("Click and drag to modify %s%s", pivot_angle_name(),
                                         (edit_modifiers() & kModShift) ? " (to end)" : ""));
        }
        break;
      default:
        break;
    }
  }
  if (join_candidates[0] >= 0 && join_candidates[1] >= 0) t.info.push_back("Release mouse to join beads.");
  // Bit 1 governs the help lines only, and clearing them here covers every branch above; the info
  // lines stay.
  if (!(edit_show_flags & 1)) t.help.clear();
  return t;
}

void reset_mouse_editing() {
  // Must come first, because the next line reads the default action it restores.
  reset_edit_settings();
  edit_action = edit_settings.default_action;
  join_candidates[0] = join_candidates[1] = -1;
  // Assigned in place, so active_drag still points at the same object.
  drag = DragState{};
  key_released_in_drag = 0;
  pressed_index = -1;
  pressed_kind = kHoverNothing;
  passing_to_view = false;
  pivot = PivotState{};
}

void register_mouse_edit_commands() {
  active_drag = &drag;
  project_drag_target_hook = project_drag_target;
  relax_hooks.set_mouse_edit_mode = set_mouse_edit_mode;
  add_reset_step(ResetPlace::kShapes, [] {
    // Leaves the mode first, while its callbacks and hover are still to be undone, and then resets
    // the settings. If the mode is already off this call does nothing, so hover_bead is cleared
    // separately below.
    set_mouse_edit_mode(0);
    reset_mouse_editing();
    hover_bead = -1;
  });
}
