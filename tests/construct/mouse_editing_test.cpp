// Picking, the selection table and mouse editing, driven by calling the window callbacks at
// window points of a known camera: object (x, y, z) shows at pixel (200 + 20x, 200 + 20y) of a
// 400 x 400 window, so one unit is 20 pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "construct/edit.h"
#include "construct/edit_services.h"
#include "construct/select.h"
#include "construct/sketch_mouse.h"
#include "construct/sketching.h"
#include "construct/worm.h"
#include "core/command_registry.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "fresh_store.h"
#include "core/messages.h"
#include "knotio/knot_memory.h"
#include "physics/force_terms.h"

namespace {
constexpr double kScale = 20, kCentre = 200, kHeight = 400;
int held_modifiers = 0;
std::vector<std::string> executed;

// GLUT's mouse coordinates (y down) of an object point.
int mx(double x) { return static_cast<int>(std::lround(kCentre + kScale * x)); }
int my(double y) { return static_cast<int>(std::lround(kHeight - (kCentre + kScale * y))); }

void click(int x, int y, int x2 = -1, int y2 = -1) {
  edit_passive_motion(x, y);
  edit_mouse(0, 0, x, y);
  if (x2 >= 0) {
    edit_motion(x2, y2);
    x = x2;
    y = y2;
  }
  edit_mouse(0, 1, x, y);
}

void key(unsigned char k, int down) { handle_edit_mode_key(k, down, 0, 0); }

// A sketch-mode drag from (x0, y0) to (x1, y1) with the modifiers held at the press.
void sketch_drag(int mods, int x0, int y0, int x1, int y1) {
  held_modifiers = mods;
  sketch_mouse(0, 0, x0, y0);
  sketch_motion(x1, y1);
  held_modifiers = 0;
  sketch_mouse(0, 1, x1, y1);
}

class MouseEditing : public ::testing::Test {
 protected:
  void SetUp() override {
    start_with_fresh_store();
    view_projection.project = [](double w[3], const double o[3]) {
      w[0] = kCentre + kScale * o[0];
      w[1] = kCentre + kScale * o[1];
      w[2] = 0.5 + o[2] / 100.0;
    };
    view_projection.unproject = [](double o[3], const double w[3]) {
      o[0] = (w[0] - kCentre) / kScale;
      o[1] = (w[1] - kCentre) / kScale;
      o[2] = (w[2] - 0.5) * 100.0;
    };
    edit_window_hooks = EditWindowHooks{};
    edit_window_hooks.window_size = [](int* w, int* h) { *w = *h = static_cast<int>(kHeight); };
    edit_window_hooks.modifiers = [] { return held_modifiers; };
    held_modifiers = 0;
    executed.clear();
    static bool registered = false;
    if (!registered) {
      register_select_commands();
      command_line_executor = execute_command_line;
      registered = true;
    }
    reset_selection();
    reset_mouse_editing();
    edit_show_flags = 15 & ~8;  // handles off unless a test wants them
    edit_settings.prohibit_unsafe = 0;
    set_pickable_elements("bc");
  }
  void TearDown() override {
    view_projection.project = nullptr;
    view_projection.unproject = nullptr;
    edit_window_hooks = EditWindowHooks{};
  }
  // The command the tests' lines run, noting its word.
  const ScopedCommands note{"note", [](CommandArgs& a) { executed.push_back(a.words[1]); }};
};

TEST_F(MouseEditing, PickingOrder) {
  // A square of side 4 centred at the origin and a bead-free segment beside it.
  add_component({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, true);
  // A bead 10 pixels away beats the cylinder the mouse is on.
  pick_hover(mx(-2) + 10, my(-2));
  EXPECT_EQ(hover_kind, kHoverBead);
  EXPECT_EQ(hover_index, 0);
  // On the middle of the bottom cylinder only the cylinder is in reach.
  pick_hover(mx(0), my(-2));
  EXPECT_EQ(hover_kind, kHoverCylinder);
  EXPECT_EQ(hover_index, 0);
  // Far from everything: nothing.
  pick_hover(mx(0), my(0));
  EXPECT_EQ(hover_kind, kHoverNothing);
  EXPECT_EQ(hover_index, -1);
  // Beads off: the cylinder wins at the corner; of two cylinders the higher one.
  set_pickable_elements("c");
  pick_hover(mx(2) - 3, my(-2) - 3);
  EXPECT_EQ(hover_kind, kHoverCylinder);
  EXPECT_EQ(hover_index, 1);
  // A handle in reach beats the bead under the mouse.
  set_pickable_elements("bc");
  edit_show_flags = 15;
  const Vec3 h = window_point(component_handle_position(0));
  // The handle sits 40 pixels from the first cylinder's middle, away from the window centre.
  EXPECT_NEAR(h.x, mx(0), 1e-9);
  EXPECT_NEAR(h.y, kCentre + kScale * -2 - 40, 1e-9);
  pick_hover(static_cast<int>(h.x), static_cast<int>(kHeight - h.y));
  EXPECT_EQ(hover_kind, kHoverHandle);
  EXPECT_EQ(hover_index, 0);
}

TEST_F(MouseEditing, SelectionTableAndSelectOnClicks) {
  add_component({{-6, -2, 0}, {-4, -2, 0}, {-4, 2, 0}}, false);
  add_component({{0, -2, 0}, {2, -2, 0}, {2, 2, 0}}, false);
  add_component({{6, -2, 0}, {8, -2, 0}, {8, 2, 0}}, false);
  execute_command_line("select action 2 \"the blue one\" \"note blue\"");
  execute_command_line("select action " + std::to_string(component_capacity) + " x y");
  ASSERT_GE(selection_actions.size(), 3u);
  EXPECT_EQ(selection_actions[2].text, "the blue one");
  EXPECT_EQ(selection_actions[2].command, "note blue");
  // Select-on, as the command sets it up with graphics.
  selection_mode = 4;
  set_pickable_elements("c");
  edit_window_hooks.show_hover_label = [](const char* text, double, double) {
    executed.push_back(text ? std::string("label:") + text : std::string("label-off"));
  };
  select_passive_motion(mx(7), my(-2));
  EXPECT_EQ(selected_component, 2);
  EXPECT_EQ(executed.back(), "label:the blue one");
  select_mouse(0, 0, mx(7), my(-2));
  select_mouse(0, 1, mx(7), my(-2));
  EXPECT_EQ(executed.back(), "blue");
  // Pressed on 2, released on 1: nothing runs.
  executed.clear();
  select_passive_motion(mx(7), my(-2));
  select_mouse(0, 0, mx(7), my(-2));
  select_motion(mx(1), my(-2));
  select_mouse(0, 1, mx(1), my(-2));
  for (const std::string& e : executed) EXPECT_NE(e, "blue");
  // A larger store makes a fresh, empty table.
  allocate_components(component_capacity + 10, 1);
  ASSERT_TRUE(allocation_selection_action());
  EXPECT_TRUE(selection_actions[2].command.empty());
}

TEST_F(MouseEditing, DeleteCutSplitOnlyOnThePressedElement) {
  // Strings keep more than dbmin beads: eight leave room for a deletion.
  add_component({{-6, 0, 0}, {-4, 0, 0}, {-2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}}, false);
  key('d', 1);
  click(mx(0), my(0), mx(2), my(0));  // pressed on bead 3, released on bead 4
  EXPECT_EQ(bead_count, 8);
  click(mx(0), my(0));
  EXPECT_EQ(bead_count, 7);
  key('d', 0);
  EXPECT_EQ(edit_action, edit_settings.default_action);
  // Released before the click: the default action (move) deletes nothing.
  click(mx(2), my(0));
  EXPECT_EQ(bead_count, 7);
  // c on a cylinder splits the open string there.
  key('c', 1);
  click(mx(-3), my(0));
  key('c', 0);
  EXPECT_EQ(component_count, 2);
  // s on a cylinder puts a bead at its middle; on a bead it does nothing.
  const int before = bead_count;
  key('s', 1);
  click(mx(5), my(0));
  click(mx(4), my(0));
  key('s', 0);
  EXPECT_EQ(bead_count, before + 1);
}

TEST_F(MouseEditing, CutOpensAClosedRing) {
  add_component({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, true);
  key('c', 1);
  click(mx(0), my(2));
  key('c', 0);
  EXPECT_EQ(component_table[0].closed, 0);
  EXPECT_EQ(bead_count, 4);
}

TEST_F(MouseEditing, LengthDoublesAndHalvesAboutTheMidpoint) {
  for (int dx : {200, -200}) {
    start_with_fresh_store();
    add_component({{-4, 0, 0}, {0, 0, 0}, {2, 0, 0}, {6, 0, 0}}, false);
    key('a', 1);
    click(mx(1), my(0), mx(1) + dx, my(0));
    key('a', 0);
    const double expected = dx > 0 ? 4.0 : 1.0;
    EXPECT_NEAR(compute_point_distance(bead_positions[1], bead_positions[2]), expected, 1e-9);
    EXPECT_NEAR((bead_positions[1].x + bead_positions[2].x) / 2, 1.0, 1e-9);
  }
}

TEST_F(MouseEditing, AddLoopMakesAnEightBeadRingAroundTheCylinder) {
  add_component({{-4, 0, 0}, {0, 0, 0}, {2, 0, 0}, {6, 0, 0}}, false);
  key('u', 1);
  click(mx(1), my(0));
  key('u', 0);
  ASSERT_EQ(component_count, 2);
  const ComponentRecord& r = component_table[1];
  EXPECT_EQ(r.last - r.first + 1, 8);
  EXPECT_EQ(r.closed, 1);
  Vec3 centre{};
  for (int b = r.first; b <= r.last; ++b) {
    add_vector(centre, centre, bead_positions[b]);
    EXPECT_NEAR(compute_point_distance(bead_positions[b], bead_positions[bead_next[b]]), 1.0, 1e-9);
    EXPECT_NEAR(bead_positions[b].x, 1.0, 1e-9);  // perpendicular to the string
  }
  EXPECT_NEAR(centre.x / 8, 1.0, 1e-9);
  EXPECT_NEAR(centre.y / 8, 0.0, 1e-9);
  EXPECT_NEAR(centre.z / 8, 0.0, 1e-9);
}

TEST_F(MouseEditing, FlexMovesTheBeadAcrossItsNeighbours) {
  add_component({{-4, 0, 0}, {0, 2, 0}, {4, 0, 0}}, false);
  key('f', 1);
  click(mx(0), my(2));
  key('f', 0);
  EXPECT_NEAR(bead_positions[1].y, -2.0, 1e-9);
  // An open end cannot be flexed.
  key('f', 1);
  click(mx(-4), my(0));
  key('f', 0);
  EXPECT_NEAR(bead_positions[0].x, -4.0, 1e-9);
}

TEST_F(MouseEditing, CtrlADeleteAndShiftDelete) {
  add_component({{-4, 0, 0}, {-2, 0, 0}, {-3, 2, 0}}, true);
  add_component({{4, 0, 0}, {2, 0, 0}, {3, 2, 0}}, true);
  key(1, 1);
  held_modifiers = kModShift;
  key(127, 1);
  EXPECT_EQ(component_count, 2);
  held_modifiers = 0;
  key(127, 1);
  EXPECT_EQ(component_count, 0);
}

TEST_F(MouseEditing, DraggingAnEndNearTheOtherEndClosesTheString) {
  // An open U whose ends are 2 units (40 pixels) apart: within 48 pixels they join.
  add_component({{-1, 0, 0}, {-1, -4, 0}, {1, -4, 0}, {1, 0, 0}}, false);
  set_mouse_edit_mode(1);
  EXPECT_EQ(edit_action, kEditDrag);
  edit_passive_motion(mx(1), my(0));
  edit_mouse(0, 0, mx(1), my(0));
  EXPECT_EQ(join_candidates[0] == 0 || join_candidates[1] == 0, true);
  edit_motion(mx(0.5), my(0));
  // The target follows the mouse at the bead's depth.
  EXPECT_NEAR(bead_positions[bead_capacity].x, 0.5, 1e-9);
  edit_mouse(0, 1, mx(0.5), my(0));
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(component_table[0].closed, 1);
  set_mouse_edit_mode(0);

  // Ends 3 units (60 pixels) apart stay open.
  start_with_fresh_store();
  add_component({{-1.5, 0, 0}, {-1.5, -4, 0}, {1.5, -4, 0}, {1.5, 0, 0}}, false);
  set_mouse_edit_mode(1);
  click(mx(1.5), my(0));
  EXPECT_EQ(component_table[0].closed, 0);
  set_mouse_edit_mode(0);
}

TEST_F(MouseEditing, AnUnsafeMoveIsUndoneAtTheRelease) {
  edit_settings.prohibit_unsafe = 1;
  add_component({{-4, 0, 0}, {0, 0, 0}, {4, 0, 0}}, false);
  add_component({{0, -4, 0.1}, {0, -1, 0.1}, {0, 4, 0.1}}, false);
  const Vec3 before = bead_positions[4];
  key('m', 1);
  // Bead 4 dragged onto the other string's middle bead: no safe position.
  click(mx(0), my(-1), mx(0), my(0));
  key('m', 0);
  EXPECT_NEAR(bead_positions[4].y, before.y, 1e-9);
}

TEST_F(MouseEditing, SelectCallbackRunsAtPressAndRelease) {
  add_component({{-4, 0, 0}, {0, 0, 0}, {4, 0, 0}}, false);
  execute_command_line("select callback note");
  key('m', 1);
  edit_passive_motion(mx(0), my(0));
  edit_mouse(0, 0, mx(0), my(0));
  EXPECT_EQ(executed, std::vector<std::string>({"0"}));
  edit_mouse(0, 1, mx(0), my(0));
  EXPECT_EQ(executed, std::vector<std::string>({"0", "0", "1"}));
  executed.clear();
  set_select_callback("not");
  click(mx(0), my(0));
  EXPECT_TRUE(executed.empty());
  key('m', 0);
}

TEST_F(MouseEditing, SketchGestures) {
  // Ctrl-drag pans the view and leaves the beads.
  add_component({{1, 1, 0}, {2, 1, 0}}, false);
  par::trx = par::try_ = 0;
  par::vscale = 1;
  sketch_drag(kModCtrl, mx(0), my(0), mx(0) + 50, my(0));
  EXPECT_NEAR(par::trx, 2.5, 1e-9);
  EXPECT_NEAR(bead_positions[0].x, 1.0, 1e-9);
  // Shift-Ctrl-drag moves every bead and leaves the view.
  sketch_drag(kModShift | kModCtrl, mx(0), my(0), mx(0) + 40, my(0));
  EXPECT_NEAR(bead_positions[0].x, 3.0, 1e-9);
  EXPECT_NEAR(par::trx, 2.5, 1e-9);
  // Alt-drag of 300 pixels doubles the view scale about the pressed point.
  par::trx = par::try_ = 0;
  sketch_drag(kModAlt, mx(1), my(1), mx(1) + 300, my(1));
  EXPECT_NEAR(par::vscale, 2.0, 1e-9);
  EXPECT_NEAR(par::trx, -1.0, 1e-9);
  // Shift-Alt-drag of 300 pixels multiplies every x by 1.05.
  sketch_drag(kModShift | kModAlt, 100, 100, 400, 100);
  EXPECT_NEAR(bead_positions[0].x, 3.0 * 1.05, 1e-9);
  EXPECT_NEAR(bead_positions[0].y, 1.0, 1e-9);
}

TEST_F(MouseEditing, SketchStrokesPlaceBeadsAtTheThreshold) {
  par::alpha = 0.5;
  sketch_state = SketchState{};
  sketch_mouse(0, 0, 100, 200);
  for (int x = 101; x <= 200; ++x) sketch_motion(x, 200);
  sketch_mouse(0, 1, 200, 200);
  ASSERT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 3);  // at 0, 42 and 84 pixels
  EXPECT_NEAR(bead_positions[0].z, -0.5, 1e-9);
  // The right button draws over the plane, as does Shift with the left; the beads go on
  // the component being drawn (jittered by at most a thousandth of close).
  sketch_mouse(2, 0, 100, 300);
  sketch_mouse(2, 1, 100, 300);
  EXPECT_NEAR(bead_positions[bead_count - 1].z, 0.5, 1e-3);
  held_modifiers = kModShift;
  sketch_mouse(0, 0, 100, 350);
  held_modifiers = 0;
  sketch_mouse(0, 1, 100, 350);
  EXPECT_NEAR(bead_positions[bead_count - 1].z, 0.5, 1e-3);
  EXPECT_EQ(component_count, 1);
  EXPECT_EQ(bead_count, 5);
}}  // namespace

namespace {
TEST_F(MouseEditing, FeedbackLinesFollowTheActionAndTheButton) {
  add_component({{-4, 0, 0}, {0, 2, 0}, {4, 0, 0}}, false);
  edit_show_flags = 1 | 2 | 4 | 16;
  key('d', 1);
  edit_passive_motion(mx(0), my(2));
  EXPECT_EQ(describe_edit_hover().help, std::vector<std::string>({"Click to delete bead"}));
  edit_mouse(0, 0, mx(0), my(2));
  EXPECT_EQ(describe_edit_hover().help, std::vector<std::string>({"Release button to delete bead"}));
  edit_motion(mx(-2), my(1));  // leaves the bead: the hover goes
  edit_mouse(0, 1, mx(-2), my(1));
  key('d', 0);
  EXPECT_EQ(bead_count, 3);
  key('m', 1);
  edit_passive_motion(mx(0), my(2));
  const EditHoverText t = describe_edit_hover();
  ASSERT_EQ(t.info.size(), 3u);
  EXPECT_EQ(t.info[0], "1: x = 0.000, y = 2.000, z = 0.000, r = 2.000");
  EXPECT_EQ(t.info[1], "component #0");
  EXPECT_EQ(t.info[2].rfind("edge angle = ", 0), 0u);
  EXPECT_EQ(t.help, std::vector<std::string>({"Click to move"}));
  // Without the help bit only the information lines are left.
  edit_show_flags = 2;
  edit_passive_motion(mx(2), my(1));
  const EditHoverText c = describe_edit_hover();
  EXPECT_TRUE(c.help.empty());
  ASSERT_EQ(c.info.size(), 1u);
  EXPECT_EQ(c.info[0], format_text("length = %.3f", std::sqrt(20.0)));
  key('m', 0);
}

// A worm of five segments, each turned 30 degrees every way, laid into the store.
void make_test_worm() {
  free_worms();
  new_worm(Vec3{0, 0, 0}, false, 5);
  for (WormSegment& s : worm_list.front().segments) {
    s.edge = 2.0;
    s.theta = s.phi = s.tau = M_PI / 6;
  }
  embed_all_worms();
}

TEST_F(MouseEditing, PivotTurnsTheWormSegmentUnderTheMouse) {
  testing::internal::CaptureStdout();
  add_component({{-4, 0, 0}, {0, 2, 0}, {4, 0, 0}}, false);
  key('p', 1);
  click(mx(0), my(2));
  key('p', 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("there are no worms to turn"), std::string::npos);
  EXPECT_NEAR(bead_positions[1].y, 2.0, 1e-12);

  make_test_worm();
  ASSERT_EQ(bead_count, 6);
  const Vec3 bead = bead_positions[2];
  key('p', 1);
  edit_passive_motion(mx(bead.x), my(bead.y));
  ASSERT_EQ(hover_kind, kHoverBead);
  const int b = hover_index;
  ASSERT_GE(b, 0);
  ASSERT_LT(b, 5);  // the last bead starts no segment
  ASSERT_NE(pivot_segment_now(), nullptr);
  EXPECT_EQ(static_cast<int>(pivot_segment_now()->id), b);
  EditHoverText t = describe_edit_hover();
  ASSERT_EQ(t.info.size(), 1u);
  EXPECT_EQ(t.info[0], format_text("%d: theta = 30.000000, phi = 30.000000, tau = 30.000000", b));
  EXPECT_EQ(t.help, std::vector<std::string>({"Click and drag to modify theta"}));

  // A quick click turns nothing and moves on to phi, then tau, then theta again.
  const Vec3 before_end = bead_positions[5];
  click(mx(bead.x), my(bead.y));
  EXPECT_STREQ(pivot_angle_name(), "phi");
  EXPECT_DOUBLE_EQ(worm_list.front().segments[b].phi, M_PI / 6);
  EXPECT_NEAR(compute_point_distance(bead_positions[5], before_end), 0.0, 1e-12);
  click(mx(bead.x), my(bead.y));
  EXPECT_STREQ(pivot_angle_name(), "tau");
  click(mx(bead.x), my(bead.y));
  EXPECT_STREQ(pivot_angle_name(), "theta");

  // A drag of 108 pixels turns theta of that segment by one radian and rebuilds the beads.
  const Vec3 before_start = bead_positions[0];
  click(mx(bead.x), my(bead.y), mx(bead.x) + 108, my(bead.y));
  const std::vector<WormSegment>& segs = worm_list.front().segments;
  EXPECT_NEAR(segs[b].theta, M_PI / 6 + 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(segs[b + 1].theta, M_PI / 6);
  EXPECT_EQ(bead_count, 6);
  EXPECT_NEAR(compute_point_distance(bead_positions[0], before_start), 0.0, 1e-12);
  EXPECT_GT(compute_point_distance(bead_positions[5], before_end), 1e-3);
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(compute_point_distance(bead_positions[i], bead_positions[i + 1]), 2.0, 1e-9);

  // With Shift every following segment takes the turned angle, reduced into [0, 2 pi).
  held_modifiers = kModShift;
  edit_passive_motion(mx(bead_positions[b].x), my(bead_positions[b].y));
  EXPECT_EQ(describe_edit_hover().help, std::vector<std::string>({"Click and drag to modify theta (to end)"}));
  ASSERT_NE(pivot_segment_now(), nullptr);
  const int c = static_cast<int>(pivot_segment_now()->id);
  const double start = segs[c].theta;
  const int x = mx(bead_positions[c].x), y = my(bead_positions[c].y);
  click(x, y, x + 700, y);
  held_modifiers = 0;
  const double want = std::fmod(start + 700 / 108.0, 2 * M_PI);
  for (std::size_t k = c; k < segs.size(); ++k) EXPECT_NEAR(segs[k].theta, want, 1e-12);
  key('p', 0);
  free_worms();
}

TEST_F(MouseEditing, ThePullTakesTheBeadNearestTheMouseRay) {
  add_component({{-4, 0, 0}, {0, 2, 0}, {4, 0, 0}, {0, -3, 0}}, true);
  pulled_bead = -1;
  bead_pull_state = 1;
  set_pull_from_mouse(mx(4), my(0));
  EXPECT_EQ(pulled_bead, 2);
  EXPECT_NEAR(pull_vector.z, par::pmag, 1e-6);  // along the ray, into the screen
  par::pupmode = 1;
  bead_pull_state = 2;
  set_pull_from_mouse(mx(-4), my(0));
  EXPECT_EQ(pulled_bead, 2);  // held: pupmode 1 keeps it
  EXPECT_NEAR(pull_vector.z, -par::pmag, 1e-6);
  par::pupmode = 2;
  bead_pull_state = 0;
  pulled_bead = -1;
}
}  // namespace

namespace {
// Strands of the sketch tests: beads a quarter off the whole numbers, so that strokes along
// whole numbers cross edges, never beads.
std::vector<Vec3> strand(Vec3 from, Vec3 step, int n) {
  std::vector<Vec3> p;
  for (int k = 0; k < n; ++k) p.push_back(Vec3{from.x + k * step.x, from.y + k * step.y, from.z + k * step.z});
  return p;
}

class Sketching : public MouseEditing {
 protected:
  void SetUp() override {
    MouseEditing::SetUp();
    sketch_state = SketchState{};
    sketch_state.active = 1;
    par::alpha = 0.4;
    par::close = 0.12;
  }
};

TEST_F(Sketching, AnUnderStrokeAcrossAFlatStrandPutsBothBeadsAtMinusAlpha) {
  add_component(strand({0, -4.75, 0}, {0, 1, 0}, 10), false);
  EXPECT_EQ(add_sketch_bead(0, mx(-2), my(0)), 0);
  EXPECT_EQ(add_sketch_bead(0, mx(2), my(0)), 1);  // a crossing was made: the next goes over
  ASSERT_EQ(bead_count, 12);
  for (int b : {10, 11}) EXPECT_NEAR(bead_positions[b].z, -0.4, 1e-3) << b;
  EXPECT_NEAR(bead_positions[11].x, 2.0, 1e-3);
  // Two clicks closer than 10.2 pixels add one bead.
  add_sketch_bead(1, mx(2) + 5, my(0) + 5);
  EXPECT_EQ(bead_count, 12);
}

TEST_F(Sketching, AClickWhoseTwoSegmentsBothCrossAddsTwoBeads) {
  add_component(strand({0, -4.75, 0}, {0, 1, 0}, 10), false);
  add_component(strand({1.25, 2.5, 0}, {0.5, 0, 0}, 4), false);
  add_sketch_bead(0, mx(-2), my(0.5));
  add_sketch_bead(0, mx(2), my(0.5));
  ASSERT_EQ(bead_count, 16);
  add_sketch_bead(0, mx(2), my(4.5));
  ASSERT_EQ(bead_count, 18);
  EXPECT_EQ(component_table[2].last, 17);
  // The copy of the previous bead and the new bead sink 1.1 close below it.
  for (int b : {16, 17}) EXPECT_NEAR(bead_positions[b].z, -0.4 - 0.132, 1e-3) << b;
  EXPECT_NEAR(bead_positions[16].y, 0.5, 1e-3);
  EXPECT_NEAR(bead_positions[17].y, 4.5, 1e-3);
}

TEST_F(Sketching, TheFirstBeadOverAStrandClearsItsBeads) {
  add_component(strand({0, -1.25, 0.3}, {0, 0.5, 0}, 6), false);
  add_sketch_bead(1, mx(0), my(0.25));  // over bead 3 at z 0.3
  EXPECT_NEAR(bead_positions[6].z, 0.3 + 0.132, 1e-9);
}

TEST_F(Sketching, ArrowKeysDrawUnitStepsFromTheOrigin) {
  for (int k = 0; k < 3; ++k) sketch_nudge(102, 0, 0);
  ASSERT_EQ(bead_count, 4);
  for (int b = 0; b < 4; ++b) EXPECT_NEAR(bead_positions[b].x, b, 1e-12);
  EXPECT_EQ(component_count, 1);
}

TEST_F(Sketching, FinishDropsAThreeBeadComponentAndClosesAFourBeadOne) {
  for (int n : {3, 4}) {
    delete_component(0, "all", 1);
    sketch_state = SketchState{};
    sketch_state.active = 1;
    for (int k = 0; k < n; ++k) add_sketch_bead(0, mx(3 * std::cos(k * 2.0)), my(3 * std::sin(k * 2.0)));
    ASSERT_EQ(bead_count, n);
    finish_sketch();
    EXPECT_EQ(sketch_state.active, 0);
    if (n == 3) {
      EXPECT_EQ(component_count, 0);
      EXPECT_EQ(bead_count, 0);
    } else {
      ASSERT_EQ(component_count, 1);
      EXPECT_EQ(component_table[0].closed, 1);
    }
  }
}
}  // namespace
