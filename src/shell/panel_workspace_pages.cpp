/*
 * Fills the Sketch, Surface, 4D and Celtic pages of the control panel with widgets and supplies
 * the callbacks behind them. A widget is given the address of a parameter or of a variable kept
 * here, and its callback, where it has one, then refreshes derived data, redraws the view or runs
 * a command line. Each builder works once and returns at once after that, until
 * forget_workspace_pages clears the marks. Most of the layout walks a height y down from the page
 * top, while the Celtic page uses fixed coordinates.
 */
#include "shell/panel_workspace_pages.h"

#include <array>

#include "command/line_executor.h"
#include "construct/sketch_mouse.h"
#include "construct/sketching.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "render/camera.h"
#include "render/window_table.h"
#include "shell/panel_command.h"
#include "shell/panel_main_pages.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_tool_pages.h"
#include "shell/panel_widgets.h"
#include "command/command_files.h"
#include "core/home_paths.h"
#include "workspace/celtic/celtic.h"
#include "workspace/four_d.h"
#include "workspace/four_d_panel.h"
#include "workspace/four_d_projection.h"

namespace {
constexpr int k4dPage = 1 << 1, kSketchPage = 1 << 2, kSurfacePage = 1 << 3;
constexpr unsigned kLog = kPageLogSlider, kLinear = kPageLinearSlider;
constexpr double kRow = kPageRow;
// One mark per page. A builder sets its mark before it adds anything, so a second call adds no
// duplicate widgets.
bool sketch_built = false, surface_built = false, four_d_built = false, celtic_built = false;

double page_top() { return cpanel_page_top(); }
PanelWidget* button(int page, int sub, void (*action)(int), int id, const char* label, double x, double y, double w) {
  return add_page_button(page, sub, action, id, label, x, y, w);
}
void label(int page, int sub, const char* text, double y, double x = 2, double w = 156) {
  add_page_label(page, sub, text, y, x, w);
}
// Exactly one of d and i is given and the other is null, which tells a real slider from a
// whole-number one. y is taken by reference because the builders place one slider after another
// without stepping y themselves.
void slider(int page, int sub, unsigned flags, double* d, int* i, const char* text, void (*cb)(), double& y,
            double min, double max) {
  add_page_slider(page, sub, flags, d, i, text, cb, y, min, max);
}

// Delete all, Delete last, Finish, open, closed.
void sketch_action(int k) {
  // The ids are those the Sketch page hands to its buttons. Ids 3 and 4 share one function, whose
  // argument is 0 for "open" and 1 for "closed".
  switch (k) {
    case 0: sketch_delete_all(); break;
    case 1: sketch_delete_last(); break;
    case 2: finish_sketch(); break;
    case 3: complete_sketch_component(0); break;
    case 4: complete_sketch_component(1); break;
    default: break;
  }
}

// Only adapts the call to the button callback's signature; the id is ignored.
void hide_toggle(int) { sketch_hide_toggle(); }

void redisplay_view_cb() { redisplay_view(); }
void redisplay_radio(int, int*) { redisplay_view(); }

// The radio is bound to projection_4d, so the new choice is already there when this runs. It is
// copied to requested_projection_4d before the refresh, so that the two agree by the time the 4D
// view is rebuilt and drawn.
void projection_changed(int, int*) {
  requested_projection_4d = projection_4d;
  refresh_4d_view();
  redisplay_view();
}
void view_4d_changed(int, int*) {
  refresh_4d_view();
  redisplay_view();
}
void view_4d_slider() {
  refresh_4d_from_panel();
  redisplay_view();
}
void spin_4d_slider() { toggle_4d_spin(); }
// The band has to be applied before the redraw, since the sliders change only its centre and range
// variables.
void latitude_4d_slider() {
  apply_4d_latitude_band();
  redisplay_view();
}
// The choice just rests in update_switch_4d; changing it redraws nothing by itself.
void update_4d_changed(int, int*) {}
void angles_4d_slider() {
  apply_4d_angle_sliders();
  redisplay_view();
}
}  // namespace

// The button's id is an index into the table: 0 to 5 are the rotations and 6 to 9 the reflections.
// The Reflect button "z" is the third of its row, so it sends 6 + 2 = 8 and runs "reflect z". An
// id outside 0 to 9 runs no command and merely redraws.
void sketch_transform_button(int k) {
  static const char* const kLines[] = {"about x 90",  "about y 90",  "about z 90", "about x -90", "about y -90",
                                       "about z -90", "reflect x",   "reflect y",  "reflect z",   "reflect r"};
  if (k >= 0 && k < 10) execute_command_line(kLines[k]);
  redisplay_view();
}

// Also called by build_celtic_panel, so whichever page is built first creates these widgets and
// the later call finds the mark set.
void build_sketch_panel() {
  if (sketch_built) return;
  sketch_built = true;
  double y = page_top();
  label(kSketchPage, 1, "Sketch", y);
  y -= kRow;
  button(kSketchPage, 1, sketch_action, 0, "Delete all", 0.5, y, 52);
  button(kSketchPage, 1, sketch_action, 1, "Delete last", 53.5, y, 52);
  button(kSketchPage, 1, sketch_action, 2, "Finish", 106.5, y, 52);
  y -= kRow;
  label(kSketchPage, 1, "Rotate about (degrees)...", y);
  y -= kRow;
  static const char* const kRotations[] = {"x 90", "y 90", "z 90", "x -90", "y -90", "z -90"};
  // The labels stand in the same order as the first six lines of sketch_transform_button, and
  // reordering one table without the other would make a button run the wrong rotation. Buttons
  // 25.5 wide at steps of 26.5 leave a gap of 1; the last runs from 133 to 158.5.
  for (int k = 0; k < 6; ++k) button(kSketchPage, 1, sketch_transform_button, k, kRotations[k], 0.5 + k * 26.5, y, 25.5);
  y -= kRow;
  label(kSketchPage, 1, "Reflect ...", y);
  y -= kRow;
  static const char* const kReflections[] = {"x", "y", "z", "random"};
  // Ids start at 6 to skip the rotations in the shared command table.
  for (int k = 0; k < 4; ++k) button(kSketchPage, 1, sketch_transform_button, 6 + k, kReflections[k], 0.5 + k * 40, y, 39);
  y -= kRow;
  slider(kSketchPage, 1, kLog, &par::vscale, nullptr, " scale", redisplay_if_dirty, y, 0.1, 2);
  slider(kSketchPage, 1, kLinear, &par::trx, nullptr, " trx", redisplay_if_dirty, y, -14, 14);
  slider(kSketchPage, 1, kLinear, &par::try_, nullptr, " try", redisplay_if_dirty, y, -14, 14);
  // Alpha and the threshold have no callback, so moving them asks for no redraw, unlike the scale
  // and shift sliders above.
  slider(kSketchPage, 1, kLog, &par::alpha, nullptr, " alpha", nullptr, y, 0.3, 2);
  slider(kSketchPage, 1, kLinear, nullptr, &sketch_threshold, " threshold", nullptr, y, 4, 80);
  label(kSketchPage, 1, "Complete this component as...", y);
  y -= kRow;
  button(kSketchPage, 1, sketch_action, 3, "open", 0.5, y, 52);
  button(kSketchPage, 1, sketch_action, 4, "closed", 53.5, y, 52);
  button(kSketchPage, 1, hide_toggle, 0, "hide toggle", 106.5, y, 52);
  y -= kRow;
  // Ids 102 and 101 belong to cpanel_button_callback, which other pages use too. They are a
  // separate numbering from the ids of sketch_action.
  button(kSketchPage, 1, cpanel_button_callback, 102, "smooth tubes", 0.5, y, 79);
  button(kSketchPage, 1, cpanel_button_callback, 101, "beads & cyls", 80.5, y, 79);
  y -= kRow;
  label(kSketchPage, 1, "After sketching...", y);
  y -= kRow;
  add_radio_in_subpanel(kRadioCheckBoxes, &par::clas, " centre link", nullptr, kSketchPage, 1, 2, y, 76, 6);
  add_radio_in_subpanel(kRadioCheckBoxes, &sketch_auto_split, " enable auto splitting", nullptr, kSketchPage, 1, 82, y,
                        76, 6);
  y -= kRow;
  label(kSketchPage, 1, "YouTube Tutorials", y);
  y -= kRow;
  button(kSketchPage, 1, open_sketching_tutorial, 0, "basic sketching", 0.5, y, 79);
}

// k is a bit position, not a mask: 0 selects subpanel 1 and 2 selects subpanel 4. Passing the mask
// itself would select another subpanel.
void select_surface_subpanel(int k) { select_cpanel_page(kSurfacePage, 1 << k); }

namespace {
std::array<PanelWidget*, 3> camera_widgets{};  // the FOV and Distance sliders, the coupling choice

// The click may have come from the panel's own window, so the view is made current before the
// command runs. Value 2 is perspective, the same number projection_mode uses; any other value
// gives orthographic.
void camera_projection_changed(int, int* value) {
  make_view_current();
  execute_command_line(*value == 2 ? "persp" : "ortho");
}
}  // namespace

// Has no mark of its own: the first slot of camera_widgets serves as one, so that slot must be
// filled here and emptied by forget_workspace_pages.
void build_camera_panel() {
  if (camera_widgets[0]) return;
  add_panel_label("Camera settings", kSurfacePage, 4, 59.78, 60, 15);
  camera_widgets[0] = add_slider(kSliderHorizontal | kSliderLog, &par::fov, nullptr, " FOV", camera_fov_changed,
                                 kSurfacePage, 4, 47.78, 10, 152, kCameraMinFov, kCameraMaxFov);
  camera_widgets[1] = add_slider(kSliderHorizontal | kSliderLog, &par::v_dist, nullptr, " Distance",
                                 camera_distance_changed, kSurfacePage, 4, 35.78, 10, 152, kCameraMinDistance,
                                 kCameraMaxDistance);
  camera_widgets[2] = add_radio(kRadioExclusive, &camera_coupling, " Uncoupled| Coupled  ", kSurfacePage, 59, 13.78, 30, 20);
  // This choice is left out of camera_widgets on purpose of use: the hook below disables the
  // sliders and the coupling outside perspective, and if it disabled this radio too, the panel
  // would offer no way back.
  add_radio_in_subpanel(kRadioExclusive, &camera_panel_projection, " Orthographic| Perspective", camera_projection_changed,
                        kSurfacePage, 1, 109, 13.78, 30, 20);
  // The hook captures nothing and reads the file's own array, so it can be a plain function
  // pointer. Slots still empty are skipped.
  camera_panel_enable_hook = [](int enabled) {
    for (PanelWidget* w : camera_widgets)
      if (w) w->enabled = enabled;
    refresh_cpanel();
  };
  // The block starts as the projection in force has it.
  camera_panel_enable_hook(projection_mode == 2 ? 1 : 0);
}
void cpanel_no_action(int) {}

void build_surface_panel() {
  if (surface_built) return;
  surface_built = true;
  double y = page_top();
  label(kSurfacePage, 1, "Surface properties", y);
  y -= kRow;
  label(kSurfacePage, 1, "colouring mode:", y);
  y -= kRow;
  label(kSurfacePage, 1, "smooth tubes", y, 2, 76);
  label(kSurfacePage, 1, "cylinders", y, 82, 76);
  // A radio's y is its lower edge, so y drops by the box height before the boxes are placed: three
  // choices of 5.5 make 16.5, and 1 more leaves a gap under the headings.
  y -= 3 * 5.5 + 1;
  add_radio_in_subpanel(kRadioExclusive, &par::scmode, " mat| auto| fancy", redisplay_radio, kSurfacePage, 1, 2, y, 76,
                        3 * 5.5);
  add_radio_in_subpanel(kRadioExclusive, &par::ccmode, " mat| auto| fancy", redisplay_radio, kSurfacePage, 1, 82, y, 76,
                        3 * 5.5);
  y -= kRow;
  slider(kSurfacePage, 1, kLinear, &par::hstart, nullptr, " hstart", redisplay_view_cb, y, 0, 360);
  slider(kSurfacePage, 1, kLinear, &par::hincr, nullptr, " hincr", redisplay_view_cb, y, -180, 180);
  slider(kSurfacePage, 1, kLinear, &par::saturation, nullptr, " satur", redisplay_view_cb, y, 0, 1);
  slider(kSurfacePage, 1, kLinear, &par::value, nullptr, " value", redisplay_view_cb, y, 0, 1);
  slider(kSurfacePage, 1, kLog, &par::sradius, nullptr, " sradius", redisplay_view_cb, y, 0.02, 2);
  slider(kSurfacePage, 1, kLog, &par::cradius, nullptr, " cradius", redisplay_view_cb, y, 0.02, 2);
  slider(kSurfacePage, 1, kLinear, &par::broff, nullptr, " broff", redisplay_view_cb, y, -4, 6);
  slider(kSurfacePage, 1, kLinear, nullptr, &par::vcn, " vcn  ", redisplay_view_cb, y, 0, 14);
  slider(kSurfacePage, 1, kLinear, &par::vcA, nullptr, " vcA  ", redisplay_view_cb, y, -2, 2);
  // The upper limit is 2 pi, one full turn in radians.
  slider(kSurfacePage, 1, kLinear, &par::vcphi, nullptr, " vcphi", redisplay_view_cb, y, 0, 6.283185307179586);
  slider(kSurfacePage, 1, kLinear, &par::bezcpp, nullptr, " bezcpp", redisplay_view_cb, y, 0, 1.5);
  slider(kSurfacePage, 1, kLinear, &par::twist, nullptr, " twist", redisplay_view_cb, y, -300, 300);
  slider(kSurfacePage, 1, kLog, &par::fscale, nullptr, " fscale", redisplay_view_cb, y, 1, 2000);
  slider(kSurfacePage, 1, kLog, &par::cluster_radius, nullptr, " cluster", redisplay_view_cb, y, 0.02, 1.5);
  // y has walked down the first subpanel by now, so the other subpanels take the page top afresh.
  // They share the page's area with it and are told apart by their mask, 2 or 4.
  const double top = page_top();
  button(kSurfacePage, 2, select_surface_subpanel, 2, "--> More", 0.5, top, 52);
  button(kSurfacePage, 2, cpanel_no_action, 1, "enable", 53.5, top, 52);
  button(kSurfacePage, 2, cpanel_no_action, 2, "draw flat", 106.5, top, 52);
  button(kSurfacePage, 4, select_surface_subpanel, 0, "--> Basic", 0.5, top, 52);
}

void build_4d_panel() {
  if (four_d_built) return;
  // Set before the example lines below are executed, so a call that came back here from one of
  // them would return at once.
  four_d_built = true;
  double y = page_top();
  label(k4dPage, 1, "4D knots", y);
  // The examples are our own scripts: "<@" never takes one from the working folder.
  static const char* const kExamples[] = {
      "button 1 tsinit <@tsinit.sks 30 260 20 10",     "button 1 tsinit2 <@tsinit2.sks -1 -1 20 10",
      "button 1 tsinit4 <@tsinit4.sks -1 -1 20 10",    "button 1 slice   <@4d-slice.sks -1 -1 20 10",
      "button 1 120-cell <@120-cell.sks -1 -1 20 10",  "button 1 tscheck tscheck 5 248 20 10"};
  // These buttons are made by the button command instead of add_page_button, so each carries a
  // command line of its own. The first and last lines give a position, and the four between pass
  // -1 -1 in its place.
  for (const char* line : kExamples) execute_command_line(line);
  // The label heads the row of example buttons (from x 30 at y 260); "tscheck" (at y 248)
  // starts the row under it, and the page goes on below that.
  add_panel_label_in_subpanel("Examples:", k4dPage, 1, 2, 260, 27, 10);
  // y restarts from the height written in the "tscheck" line above, not from the page top. Moving
  // that button means changing this number with it.
  y = 248 - kRow - 1;
  slider(k4dPage, 1, kLinear, nullptr, &par::tsn, " tsn", nullptr, y, -5, 5);
  label(k4dPage, 1, "4D -> 3D", y, 2, 50);
  label(k4dPage, 1, "mapping", y - kRow, 2, 50);
  // The lower edge is chosen so that the box's top meets the top of the current row: y - 16.5 +
  // kRow - 1 plus the height of 16.5 gives y + kRow - 1. The check boxes beside it use the same
  // sum and line up.
  add_radio_in_subpanel(kRadioExclusive, &projection_4d, " Ortho| Persp| Weird ", projection_changed, k4dPage, 1, 54,
                        y - 3 * 5.5 + kRow - 1, 50, 3 * 5.5);
  add_radio_in_subpanel(kRadioCheckBoxes, &drawing_mode_4d, " Surface| 4D cube| Axes", view_4d_changed, k4dPage, 1, 106,
                        y - 3 * 5.5 + kRow - 1, 52, 3 * 5.5);
  y -= 3 * 5.5 + 1;
  add_radio_in_subpanel(kRadioExclusive, &update_switch_4d, " Noupdate| Update  ", update_4d_changed, k4dPage, 1, 54,
                        y - 5, 50, 11);
  add_radio_in_subpanel(kRadioExclusive, &par::p4dscm, " Depth| Latitude", view_4d_changed, k4dPage, 1, 2, y - 5, 50, 11);
  y -= 12;
  slider(k4dPage, 1, kLog, &par::p4deye, nullptr, " 4D eye", view_4d_slider, y, 5, 65);
  button(k4dPage, 1, cpanel_button_callback, 10, "Spin", 0.5, y, 52);
  button(k4dPage, 1, cpanel_button_callback, 12, "Reset", 53.5, y, 52);
  // Tied to spin_movie_on and given two captions, so the button can name what a click would do
  // now. The colour is the same in both states.
  add_button_in_subpanel(&spin_movie_on, cpanel_button_callback, 11, "Stop movie", "Start movie", default_button_colour,
                         default_button_colour, k4dPage, 1, 106.5, y, 52, kRow - 1);
  y -= 4 * 5.5 + 1;
  // Six radios in one row, two for each of the three rotation planes. The column is 2 * plane +
  // axis, so plane 2, axis 1 is column 5, at x = 2 + 5 * 26 = 132, and with a width of 25 it ends
  // at 157. The drop of 23 just above makes room for four choices of 5.5 and a gap of 1.
  for (int plane = 0; plane < 3; ++plane)
    for (int axis = 0; axis < 2; ++axis)
      add_radio_in_subpanel(kRadioExclusive, &rotation_planes[plane][axis], " w| z| y| x", view_4d_changed, k4dPage, 1,
                            2 + (2 * plane + axis) * 26, y, 25, 4 * 5.5);
  y -= kRow;
  static const char* const kIncrements[] = {" th0 inc", " th1 inc", " th2 inc"};
  for (int k = 0; k < 3; ++k)
    slider(k4dPage, 1, kLinear, &spin_increments_4d[k], nullptr, kIncrements[k], spin_4d_slider, y, -102.2, 102.2);
  static const char* const kAngles[] = {" theta0", " theta1", " theta2"};
  // These edit the angles in degrees; angles_4d_slider has them applied before it redraws. The
  // increments above go to the spin instead.
  for (int k = 0; k < 3; ++k)
    slider(k4dPage, 1, kLinear, &rotation_theta_degrees[k], nullptr, kAngles[k], angles_4d_slider, y, 0, 360);
  slider(k4dPage, 1, kLinear, &par::p4dhue, nullptr, " Hue", view_4d_slider, y, 0, 360);
  slider(k4dPage, 1, kLog, &par::p4dhmult, nullptr, " Hue Mult", view_4d_slider, y, 0.5, 5);
  slider(k4dPage, 1, kLinear, &par::p4dsat, nullptr, " Saturation", view_4d_slider, y, 0, 1);
  slider(k4dPage, 1, kLinear, &latitude_band_centre_4d, nullptr, " Lat Centre", latitude_4d_slider, y, -90, 90);
  slider(k4dPage, 1, kLinear, &latitude_band_range_4d, nullptr, " Lat Range", latitude_4d_slider, y, 0, 180);
  slider(k4dPage, 1, kLinear, &par::p4dvdepth, nullptr, " w depth", view_4d_slider, y, -10, 10);
}

// ---- The "Celtic knotting" page ----
namespace {
constexpr int kCelticPage = kCelticPanelPage;
// The Celtic page's own settings. forget_workspace_pages leaves them alone, so they keep their
// values when the page is built again.
int celtic_ncols = 4, celtic_nrows = 2, celtic_ncircum = 12, celtic_nradial = 3;
double celtic_inner_r = 3.0;
int celtic_regular_auto = 1, celtic_circular_auto = 1, celtic_symmetry = 0;

void redisplay_celtic(int, int*) { redisplay_view(); }

// Ids 1 to 3 are passed straight on as the mask of grids to clear: 1 is "prim", 2 is "sec" and 3,
// both bits together, is "all". Renumbering those buttons would change what they clear. An unknown
// id returns without a redraw.
void celtic_panel_button(int id) {
  switch (id) {
    case 1:
    case 2:
    case 3: clear_celtic_by_mask(id); break;
    case 5:
      celtic_show_mask = 32;
      trace_celtic_knot(nullptr, nullptr);
      break;
    case 6:
    case 9: copy_celtic_to_arena(); break;
    case 7: trace_celtic_knot(nullptr, nullptr); break;
    case 8: make_celtic_dual(); break;
    default: return;
  }
  redisplay_view();
}

// Called by the button and, through regular_changed, by the sliders. The counts are raised to at
// least 1 before the grid is built. The knot is retraced only when a grid was made, but the view
// is redrawn either way.
void create_regular(int) {
  if (build_celtic_grid(std::max(celtic_ncols, 1), std::max(celtic_nrows, 1), kCelticRect, 4, 0.0, -1.0))
    celtic_auto_retrace();
  redisplay_view();
}
void create_circular(int) {
  if (build_celtic_grid(celtic_ncircum, celtic_nradial, kCelticCirc, 4, celtic_inner_r, -1.0)) celtic_auto_retrace();
  redisplay_view();
}
// With "auto create" ticked, each change of a slider rebuilds the grid at once; otherwise the new
// counts wait for the "create" button.
void regular_changed() {
  if (celtic_regular_auto) create_regular(0);
}
void circular_changed() {
  if (celtic_circular_auto) create_circular(0);
}
}  // namespace

void build_celtic_panel() {
  if (celtic_built) return;
  celtic_built = true;
  build_sketch_panel();
  const int p = kCelticPage, sub = 1;
  const PackedColour c = default_button_colour;
  auto text = [&](const char* t, double x, double y, double w) { add_panel_label_in_subpanel(t, p, sub, x, y, w, 10); };
  // The buttons have no state to show, so the state pointer is null and caption and colour are
  // given twice.
  auto push = [&](int id, const char* t, double x, double y, double w, void (*cb)(int)) {
    add_button_in_subpanel(nullptr, cb, id, t, t, c, c, p, sub, x, y, w, 10);
  };
  // The title heads the page just below the navigation row.
  add_panel_label_in_subpanel("Celtic knotting", p, sub, 4, cpanel_page_top() + 0.6, 40, 7);
  text("Show:", 4, 263, 20);
  // The box's lower edge plus its height, 226.6 + 36.4, gives 263, the y of the "Show:" text.
  // Seven choices share 36.4, or 5.2 each, so adding a choice means changing both numbers.
  add_radio_in_subpanel(kRadioCheckBoxes, &celtic_show_mask,
                        " primary grid| secondary grid| tertiary grid| breaklines| knot path centreline| knot interlace|"
                        " nugatory xings",
                        redisplay_celtic, p, sub, 4, 226.6, 5, 36.4);
  push(7, "diagram", 59, 250.6, 25, celtic_panel_button);
  add_radio_in_subpanel(kRadioCheckBoxes, &celtic_auto_trace, " auto", nullptr, p, sub, 88, 250.6, 7, 7);
  text("Clear breaklines:", 59, 240.6, 50);
  push(3, "all", 59, 230.6, 13, celtic_panel_button);
  push(1, "prim", 76, 230.6, 13, celtic_panel_button);
  push(2, "sec", 93, 230.6, 13, celtic_panel_button);
  text("Apply symmetry:", 117, 259.6, 40);
  add_radio_in_subpanel(kRadioExclusive, &celtic_symmetry, " left/right| top/bottom| C4| D4", redisplay_celtic, p, sub,
                        117, 238.8, 5, 20.8);
  struct Slider {
    double* d;
    int* i;
    const char* label;
    void (*changed)();
    double x, y, min, max;
  };
  // Exactly one of d and i is set in each row. The first two rows rebuild the regular grid and the
  // other four the circular one.
  const Slider sliders[] = {
      {nullptr, &celtic_ncols, " ncols", regular_changed, 4, 198.3, 1, 6},
      {nullptr, &celtic_nrows, " nrows", regular_changed, 82, 198.3, 1, 6},
      {nullptr, &celtic_ncircum, " ncircum", circular_changed, 4, 172.3, 3, 6},
      {nullptr, &celtic_nradial, " nradial", circular_changed, 82, 172.3, 1, 6},
      {&celtic_inner_r, nullptr, " innerR", circular_changed, 4, 160.3, 1, 2},
      {&celtic_radius_increment, nullptr, " incrR", circular_changed, 82, 160.3, 1, 2},
  };
  for (const Slider& d : sliders)
    add_slider_in_subpanel(kPageLinearSlider, d.d, d.i, d.label, d.changed, p, sub, d.x, d.y, kPageSliderHeight, 74,
                           d.min, d.max);
  text("Regular grid", 4, 210.3, 28);
  add_radio_in_subpanel(kRadioCheckBoxes, &celtic_regular_auto, " auto create", nullptr, p, sub, 51.18, 210.3, 8, 8);
  // The button ends at 33 + 16.18 = 49.18, which leaves 2 units before the check box at 51.18. The
  // id 0 is ignored by create_regular.
  push(0, "create", 33, 210.3, 16.18, create_regular);
  text("Circular grid", 4, 184.3, 28);
  add_radio_in_subpanel(kRadioCheckBoxes, &celtic_circular_auto, " auto create", nullptr, p, sub, 51.18, 184.3, 8, 8);
  push(0, "create", 33, 184.3, 16.18, create_circular);
  push(9, "copy to arena", 4, 64.3, 48, celtic_panel_button);
  text("After copying to arena:", 4, 52.5, 60);
  add_radio_in_subpanel(kRadioCheckBoxes, &celtic_after_copy, " sradius = 0.3| scale 2| ago 15", nullptr, p, sub, 4,
                        34.5, 30, 18);
  // Our example grids, from the resource folder only.
  execute_file_in_directory(resource_directory, "CelticGridExamples.sks");
}

// Frees no widgets; it only lets the builders run again, so it belongs with the removal of the
// panel's widgets. Called while they still exist, it would lead to duplicates. The hook is cleared
// along with the camera pointers it walks through.
void forget_workspace_pages() {
  sketch_built = surface_built = four_d_built = celtic_built = false;
  camera_widgets = {};
  camera_panel_enable_hook = nullptr;
}
