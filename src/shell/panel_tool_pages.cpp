/*
 * Builds the control panel pages for the tangle calculator, computations, exports, constructions,
 * decorative knots and Lorenz settings. Builders place widgets from the page top downwards,
 * lowering a running `y`, and a built flag per page makes repeat calls harmless until
 * `forget_tool_pages` clears them. Widgets write straight into page state or global parameters,
 * and their callbacks read the same variables back. Computation, export and decorative knot
 * buttons mostly become command lines for `execute_command_line`, while the torus, Lissajous and
 * chain buttons call their constructors directly and then redraw.
 */
#include "shell/panel_tool_pages.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "construct/chains_hedgehogs.h"
#include "construct/lissajous_knots.h"
#include "construct/lorenz_orbits.h"
#include "construct/torus_knots.h"
#include "export/image_files.h"
#include "export/stl_output.h"
#include "physics/catalogue.h"
#include "physics/crossing_engine.h"
#include "render/view_display.h"
#include "render/portals.h"
#include "render/window_table.h"
#include "shell/menus.h"
#include "shell/panel_construct_page.h"
#include "shell/panel_main_pages.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_widgets.h"
#include "shell/tangle_calc_display.h"
#include "tangle/conway_notation.h"
#include "tangle/tangle_calculator.h"

// Counts the clicks on computation buttons, so that the hint about the equivalent command stops
// after the first few.
int cpanel_click_notices = 0;
TorusPageState torus_page;
CataloguePageFlags catalogue_page_flags;

namespace {
// Each page is a single bit, and subpanels are bits too, so a widget's subpanel argument is a mask
// and not an index.
constexpr int kRavelixPage = 1 << 9, kTanglePage = 1 << 14, kLorenzPage = 1 << 15, kCatPage = 1 << 16,
              kConsPage = 1 << 19, kExportPage = 1 << 21, kCompPage = 1 << 22;
// All bits of -1 are set, so this mask matches any subpanel 1 << k.
constexpr int kEverySubpanel = -1;
constexpr double kRow = kPageRow, kRadioRow = 5.5;

// Each flag is set before its page is filled, so a second call returns at once instead of adding
// the widgets twice.
bool tangle_built = false, computations_built = false, export_built = false, constructions_built = false,
     catalogue_tried = false, lorenz_built = false;

int integer_tangle_twists = 1;

// The sliders keep working on these fields long after the builder has returned, which is why the
// state lives at namespace scope. The defaults describe a single Lissajous knot, since `nk` is 0,
// and `phiz` has no effect until `nk` is non-zero.
struct LissajousPageState {
  int beads = 200, nx = 3, ny = 2, nz = 7, nk = 0;
  double phix = 0.1, phiy = 0.7, phiz = 0.0;
  int auto_create = 0;
} lissajous_page;

// Shared by the chain sliders and `create_chain_button`. With `auto_create` set, each slider
// change builds a new chain, otherwise only the button does.
struct ChainPageState {
  int rings = 12, ring_beads = 9, twist = 0;
  int auto_create = 0;
} chain_page;

// `silent` for the time of one construction, restored on every way out.
struct Quietly {
  // The member initializer runs before the constructor body, so `saved` holds the caller's value
  // and not the 1 written next. Nested uses therefore unwind correctly.
  int saved = par::silent;
  Quietly() { par::silent = 1; }
  ~Quietly() { par::silent = saved; }
};

// A check box is a radio group with one entry that writes to `flag`. The flag must outlive the
// panel, so callers pass members of namespace-scope state.
void check_box(int page, int* flag, const char* text, double x, double y, double w) {
  add_radio_in_subpanel(kRadioCheckBoxes, flag, text, nullptr, page, 1, x, y, w, 6);
}

// A key of the keypad shows its character between two blanks.
void key_button(int page, int sub, char c, double x, double y, double w = 16) {
  // The cast to `unsigned char` below keeps the callback's code non-negative for any character,
  // even where plain `char` is signed.
  const std::string text = std::string(" ") + c + " ";
  add_page_button(page, sub, tangle_calc_button_key, static_cast<unsigned char>(c), text.c_str(), x, y, w);
}

// Places one key per character from left to right. The step of 17 leaves a gap of 1 beside the
// default key width of 16: nine keys from x = 2 end at 2 + 8 * 17 + 16 = 154.
void key_row(const char* keys, double x, double y, double step = 17) {
  for (const char* c = keys; *c; ++c, x += step) key_button(kTanglePage, 1, *c, x, y);
}

// The addresses of the pages and videos the buttons open are settings of the installation.
void open_address(const char* key) {
  const std::string target = menu_address(key);
  if (target.empty()) {
    complain_with_string("!no address is set for `%s'", key);
    return;
  }
  execute_command_line("www " + target);
}
}  // namespace

// ---- Tangle Calculator page ----

void tangle_calc_button_key(int character) {
  press_tangle_operator(character);
  redisplay_view();
}

void create_integer_tangle_button(int) {
  load_tangle_geometry_parameters();
  push_integer_tangle(integer_tangle_twists);
  redisplay_view();
}

// Turns a small index into a subpanel bit: 1 gives 2 (Dyna), 2 gives 4 (R) and 3 gives 8 (X).
// Index 0 does not open subpanel 1 of this page but goes back to the tangle calculator.
void open_ravelix_subpanel(int k) {
  if (k == 0) {
    select_cpanel_page(kTanglePage, 1);
    return;
  }
  // The upper limit of 30 keeps 1 << k within a 32-bit signed int.
  if (k < 0 || k > 30) return;
  select_cpanel_page(kRavelixPage, 1 << k);
}

// Adds one key for each basic polyhedron in the slot table, each sending its letter to
// `tangle_calc_button_key` like the fixed keys.
void add_tangle_template_buttons(double x, double y, double step, double width, double) {
  for (int k = 0; k < kBasicPolyhedronSlots; ++k) {
    const BasicPolyhedron* p = basic_polyhedron_slot(k);
    // Empty slots are passed over, and so are S and c, which already have keys in the fixed "NDcS"
    // row. Skipping happens before `x` advances, so no gap is left in the row.
    if (!p || p->letter == 'S' || p->letter == 'c') continue;
    key_button(kTanglePage, 1, p->letter, x, y, width);
    x += step;
  }
}

// Fills the calculator page and also puts the three shortcut buttons on the Ravelix page, so those
// shortcuts exist only once this builder has run.
void build_tangle_calculator_panel() {
  if (tangle_built) return;
  tangle_built = true;
  load_tangle_geometry_parameters();
  // The arena's knot, in a portal at the foot of the page: a tangle copied there is seen
  // while the view shows the calculator's stack.
  add_arena_portal("tcalc", 0, kTanglePage, 80, 4, 75, 75);
  double y = cpanel_page_top();
  add_page_label(kTanglePage, 1, "Tangle Calculator", y);
  y -= kRow;
  add_page_label(kTanglePage, 1, "Primitive tangles", y);
  y -= kRow;
  key_row("123456789", 2, y);
  y -= kRow;
  key_row("0i?", 2, y);
  // The keys "0i?" end at 2 + 2 * 17 + 16 = 52, so the slider starts at 54. It only sets the twist
  // count, and the tangle is pushed when the button to its right is clicked.
  add_slider_in_subpanel(kPageLinearSlider, nullptr, &integer_tangle_twists, " N", nullptr, kTanglePage, 1, 54, y,
                         kPageSliderHeight, 60, -2, 2);
  add_page_button(kTanglePage, 1, create_integer_tangle_button, 0, "<-- create", 116, y, 42);
  y -= kRow;
  // A label, and under it a row of keys (beside it, under the second label of the row).
  struct KeySection {
    const char* label;
    const char* keys;
    const char* second_label;
  };
  static const KeySection kSections[] = {{"Algebraic tangles", "$|", nullptr},
                                         {"Unary operators (using tangle 0)", "r+-xyzZ@", nullptr},
                                         {"Binary operators (using tangles 1 and 0)", "#*&", nullptr},
                                         {"N-ary operators (N >= 2)", "o`", "Misc"},
                                         {"Stack operators", "!~<>e", nullptr}};
  // Each section takes two rows, one for the label and one for the keys. A second label narrows
  // the first to 90 and moves the keys to x = 100.
  for (const KeySection& section : kSections) {
    add_page_label(kTanglePage, 1, section.label, y, 2, section.second_label ? 90 : 156);
    if (section.second_label) add_page_label(kTanglePage, 1, section.second_label, y, 100, 56);
    y -= kRow;
    key_row(section.keys, section.second_label ? 100 : 2, y);
    y -= kRow;
  }
  // `add_page_slider` moves `y` down itself, which is why these calls follow each other without a
  // step. `add_slider_in_subpanel` and the labels need an explicit one.
  add_page_slider(kTanglePage, 1, kPageLinearSlider, &par::tgvas, nullptr, " tgvas", nullptr, y, 1, 5);
  add_page_slider(kTanglePage, 1, kPageLinearSlider, &par::tgfuzz, nullptr, " tgfuzz ", nullptr, y, -0.01, 0.2);
  add_page_slider(kTanglePage, 1, kPageLogSlider, &par::tgspace, nullptr, " tgspace", nullptr, y, 0.2, 3);
  add_page_slider(kTanglePage, 1, kPageLinearSlider, &par::tg1offset, nullptr, " tg1off", nullptr, y, -0.5, 6);
  add_page_label(kTanglePage, 1, "Tangle sense", y, 2, 60);
  // The y given to a radio group is its lower edge. Two rows of 5.5 make it 11 high, and the drop
  // of 12 after it leaves 1 free.
  add_radio_in_subpanel(kRadioExclusive, &tangle_sense, " math| bio", nullptr, kTanglePage, 1, 64, y - kRadioRow + 1,
                        60, 2 * kRadioRow);
  y -= 2 * kRadioRow + 1;
  add_page_label(kTanglePage, 1, "Embed in polyhedron and copy to arena", y);
  y -= kRow;
  key_row("NDcS", 2, y);
  y -= kRow;
  add_tangle_template_buttons(2, y, 17, 16, kRow - 1);
  // The shortcuts of the Ravelix page, on every subpanel.
  const double top = cpanel_page_top();
  add_page_button(kRavelixPage, kEverySubpanel, open_ravelix_subpanel, 3, "--> Ravelix-X", 0.5, top, 52);
  add_page_button(kRavelixPage, kEverySubpanel, open_ravelix_subpanel, 2, "--> Ravelix-R", 53.5, top, 52);
  add_page_button(kRavelixPage, kEverySubpanel, open_ravelix_subpanel, 1, "--> Ravelix-Dyna", 106.5, top, 52);
}

void enter_tangle_calculator_page() {
  enter_tangle_calculator_mode();
  set_window_title(0, "Tangle Calculator Stack");
  // The colour is set only when graphics are on and the view could be made current, because an
  // OpenGL clear colour belongs to the current context. The order of the test also avoids touching
  // the view without graphics.
  if (graphics_on && make_view_current()) set_clear_colour_packed(pack_rgba(26, 77, 77));
}

// Undoes `enter_tangle_calculator_page`. The calculator mode is left before the `string` command
// runs, and that command is skipped for subpanel 1 or when no such command is registered.
void leave_tangle_calculator_page(int subpanel) {
  leave_tangle_calculator_mode();
  if (subpanel != 1 && command_is_registered("string")) execute_command_line("string");
  set_window_title(0, "Skeinora Arena");
  // The OR sets the top byte to 255 whatever the stored background holds there.
  if (graphics_on && make_view_current()) set_clear_colour_packed(par::background | 0xFF000000u);
}

void reset_tangle_page_offset() {
  // 6.0 is the upper end of the page's " tg1off" slider. On subpanel 1 the user's own setting is
  // left alone.
  if (current_cpanel_page == kTanglePage && current_cpanel_subpanel != 1) par::tg1offset = 6.0;
}

// ---- Computations page ----

void computation_button_callback(int k) {
  static const char* const kCommands[] = {"writhe", "homfly", "alex",   "lnknum", "length", "angle",  "thick",
                                          "energy", "dowker", nullptr,  "acn",    "abn",    "alex -1"};
  // Entry 9 is null and must be handled before the `std::string` is made from the table, since
  // building one from a null pointer is undefined.
  if (k == 9) {
    if (!preferences_folder.empty())
      execute_command_line(format_text("www file \"%s/skeinorarc.sks\"", preferences_folder.c_str()));
    return;
  }
  if (k < 0 || k > 12) return;
  const std::string command = kCommands[k];
  // The counter is compared before it is raised, so starting from 0 the hint appears for the
  // values 0 to 4, that is five times.
  if (cpanel_click_notices++ <= 4)
    print_message_string(format_text(
        "\n\n\nClicking that button is equivalent to entering `%s' into the Command Window\n\n", command.c_str()));
  execute_command_line(command);
}

// `projection` is a bit value, not an index: 1, 2 and 4 are the x, y and z directions and 8 is the
// camera view, the only one described as a perspective projection.
std::string xing_projection_message(int projection) {
  std::string text = "\n\n *** crossing (xing) projection set to ";
  text += projection == 8 ? "a perspective projection in the " : "an orthogonal projection in the ";
  switch (projection) {
    case 1: text += "x direction (to the yz plane)"; break;
    case 2: text += "y direction (to the zx plane)"; break;
    case 4: text += "z direction (to the xy plane)"; break;
    case 8: text += "view direction (to the camera view plane)"; break;
    default: break;
  }
  return text + ".\n     This is used for gauss, dowker, writhe, lnknum, and all polynomial calculations.\n";
}

void xing_projection_radio_changed(int, int* target) {
  // The choice writes the bit; the crossing engine keeps its index beside it.
  choose_xing_projection(*target);
  print_message_string(xing_projection_message(xing_projection));
}

void build_computations_panel() {
  if (computations_built) return;
  computations_built = true;
  double y = cpanel_page_top();
  // Shares a width of 160 equally among the buttons and then lowers `y`, which it captures by
  // reference. Four buttons get 40 each and are drawn 39 wide, with a margin of 0.5 on both sides,
  // while a single one fills the row.
  auto row = [&](std::initializer_list<std::pair<const char*, int>> buttons) {
    const double w = 160.0 / static_cast<double>(buttons.size());
    double x = 0;
    for (const auto& [text, k] : buttons) {
      add_page_button(kCompPage, 1, computation_button_callback, k, text, x + 0.5, y, w - 1);
      x += w;
    }
    y -= kRow;
  };
  add_page_label(kCompPage, 1, "Computations", y);
  y -= kRow;
  add_page_label(kCompPage, 1, "Physical properties", y);
  y -= kRow;
  row({{"length", 4}, {"angle", 5}, {"thickness", 6}, {"energy", 7}});
  add_page_label(kCompPage, 1, "Topological invariants", y);
  y -= kRow;
  row({{"alexander poly", 2}, {"HOMFLY poly", 1}, {"linking number", 3}});
  row({{"determinant", 12}});
  add_page_label(kCompPage, 1, "Other", y);
  y -= kRow;
  row({{"writhe", 0}, {"dowker", 8}, {"acn", 10}, {"abn", 11}});
  add_page_label(kCompPage, 1, "Projection", y);
  // The group is placed by its lower edge, so its height of 4 * 5.5 = 22 plus 1 of spacing is
  // taken off first.
  y -= 4 * kRadioRow + 1;
  add_radio_in_subpanel(kRadioExclusive, &xing_projection, " x| y| z| view", xing_projection_radio_changed, kCompPage,
                        1, 2, y, 76, 4 * kRadioRow);
}

// ---- Export page ----

void run_export_command(const std::string& command) {
  print_message("\n");
  // The count is taken before the command runs, and any change afterwards means that something
  // complained.
  const long long complaints = complaint_count;
  execute_command_line(command);
  // A failed export is not announced as run.
  if (complaint_count == complaints)
    print_message_string(format_text(
        "*** Executed command `%s'. Use this command in the\nSkeinora Command Window for more options (see manual).\n",
        command.c_str()));
}

// The codes are those given to the buttons in `build_export_panel` and do not follow their order
// on the page. Cases using `run_export_command` announce the command on success. Case 9 exports
// nothing: it switches to flat drawing and explains how the shown polygons relate to the export
// commands.
void export_button_callback(int k) {
  switch (k) {
    case 0: run_export_command("psout"); break;
    case 2: run_export_command("imgout"); break;
    // The OBJ mesh of the whole link through its current command (objout is deprecated and
    // says so).
    case 4: run_export_command("export knot"); break;
    case 5: run_export_command("povray"); break;
    case 6: run_export_command("jvxout"); break;
    case 10: run_export_command("stlout"); break;
    case 9:
      execute_command_line("draw flat");
      print_message("\n\nUse the `ncur' and `nseg' sliders to set the surface refinement.\n");
      print_message("Polygons shown are exported as the polygonal mesh for the objout, jvxout, stlout, and pfdxf "
                    "commands,\n");
      print_message("and the polygon vertices are used as the spline mesh control points for the povout and dxf "
                    "commands.\n");
      break;
    case 11: open_address("eps-examples"); break;
    default: break;
  }
}

void open_project_folder_tutorial(int) { open_address("video-project-folder"); }
void open_sketching_tutorial(int) { open_address("tut-basic-sketching"); }

void build_export_panel() {
  if (export_built) return;
  export_built = true;
  constexpr int P = kExportPage;
  double y = cpanel_page_top();
  add_page_label(P, 1, "Export", y);
  y -= kRow;
  add_page_label(P, 1, "Encapsulated PostScript", y);
  y -= kRow;
  add_page_button(P, 1, export_button_callback, 0, "psout", 0.5, y, 52);
  add_page_button(P, 1, export_button_callback, 11, "EPS examples web site", 53.5, y, 105);
  y -= kRow;
  add_page_label(P, 1, "Bitmap image", y);
  y -= kRow;
  add_page_button(P, 1, export_button_callback, 2, "imgout", 0.5, y, 52);
  add_slider_in_subpanel(kPageLinearSlider, nullptr, &squish_factor, " squish", nullptr, P, 1, 54, y,
                         kPageSliderHeight, 104, 1, 12);
  y -= kRow;
  add_page_label(P, 1, "image squishing factor", y, 54, 104);
  y -= kRow;
  add_page_label(P, 1, "Surface model", y);
  y -= kRow;
  // Lays out one format row, button on the left and description on the right. The button text need
  // not be the command that runs: "povout" sends 5, which runs `povray`.
  auto mesh_button = [&](int k, const char* text, const char* what) {
    add_page_button(P, 1, export_button_callback, k, text, 0.5, y, 52);
    add_page_label(P, 1, what, y, 54, 104);
    y -= kRow;
  };
  mesh_button(4, "objout", "OBJ polygonal mesh");
  mesh_button(6, "jvxout", "JavaView JVX");
  mesh_button(5, "povout", "POV-Ray Bezier patch");
  mesh_button(10, "stlout", "StL");
  add_page_label(P, 1, "vertex", y, 2, 40);
  add_page_label(P, 1, "order", y - kRow, 2, 40);
  // The lower edges of the two radio groups differ by one radio row, but adding their heights of
  // 11 and 16.5 puts both tops at y + kRow - 1, so they line up.
  add_radio_in_subpanel(kRadioExclusive, &stl_options.ordering, "CW|CCW", nullptr, P, 1, 44, y - 2 * kRadioRow + kRow - 1,
                        40, 2 * kRadioRow);
  add_page_label(P, 1, "StL", y, 86, 30);
  add_page_label(P, 1, "flavour", y - kRow, 86, 30);
  add_radio_in_subpanel(kRadioExclusive, &stl_options.flavour, "ASCII|binary|colour", nullptr, P, 1, 118,
                        y - 3 * kRadioRow + kRow - 1, 40, 3 * kRadioRow);
  // The taller group, with its three rows, decides how far to go down.
  y -= 3 * kRadioRow + 2;
  // The StL space bounds have no display in this build: the sliders set the writer's options.
  add_page_slider(P, 1, kPageLinearSlider, &stl_options.margin, nullptr, " margin", nullptr, y, 0, 2);
  add_page_slider(P, 1, kPageLogSlider, &stl_options.scale, nullptr, " scale", nullptr, y, 0.1, 10);
  add_page_slider(P, 1, kPageLinearSlider, nullptr, &par::ncurve, " ncur", clamp_tube_resolution, y, 1, 10);
  add_page_slider(P, 1, kPageLinearSlider, nullptr, &par::nsegments, " nseg", clamp_tube_resolution, y, 3, 12);
  add_page_slider(P, 1, kPageLogSlider, &par::sradius, nullptr, " sradius", redisplay_if_dirty, y, 0.02, 2);
  add_page_button(P, 1, export_button_callback, 9, "draw flat", 0.5, y, 52);
  add_page_label(P, 1, "<-- click here to see polygons", y, 54, 104);
  y -= kRow;
  add_page_button(P, 1, open_project_folder_tutorial, 0, "how to set up a project folder (YouTube)", 0.5, y, 158);
}

// ---- Constructions page ----

int torus_auto_set_beads(int n, int m) {
  const int a = std::abs(n), b = std::abs(m);
  const int beads = (a + b + std::max(3 * a, 3 * b) + 10) * std::gcd(a, b);
  return std::clamp(beads, 30, 222);
}

void create_torus_button(int) {
  {
    // The inner block ends before the redraw, so `silent` is back to its old value by then. The
    // Lissajous and chain buttons do the same.
    Quietly quiet;
    construct_torus("", torus_page.n, torus_page.m, torus_page.beads, 3, 0, 0, 0, 0);
  }
  redisplay_view();
}

void torus_slider_changed() {
  // These limits are far wider than the slider's 30 to 222, so a larger count set in another way
  // is kept.
  torus_page.beads = std::clamp(torus_page.beads, 5, 2000000000);
  if (torus_page.auto_create) create_torus_button(0);
}

// Only the N and M sliders use this callback. If " ntor" shared it, auto set would overwrite the
// bead count the user is dragging. The bead count is set before `torus_slider_changed`, so an
// automatic construction already uses it.
void torus_type_slider_changed() {
  if (torus_page.auto_set) {
    torus_page.beads = torus_auto_set_beads(torus_page.n, torus_page.m);
    // The " ntor" knob follows its variable.
    refresh_cpanel();
  }
  torus_slider_changed();
}

void create_lissajous_button(int) {
  const LissajousPageState& s = lissajous_page;
  {
    Quietly quiet;
    // `nk` equal to 0 selects the plain Lissajous knot. Any other value, negative ones included,
    // selects the four-frequency form, which also takes `phiz`.
    if (s.nk == 0)
      construct_lissajous(s.nx, s.ny, s.nz, s.beads, 6, s.phix, s.phiy);
    else
      construct_2lissajous(s.nx, s.ny, s.nz, s.nk, s.beads, 8, s.phix, s.phiy, s.phiz);
  }
  redisplay_view();
}

void lissajous_slider_changed() {
  if (lissajous_page.auto_create) create_lissajous_button(0);
}

void create_chain_button(int) {
  {
    Quietly quiet;
    construct_chain(chain_page.rings, chain_page.ring_beads, 4, chain_page.twist, 0.0);
  }
  redisplay_view();
}

void chain_slider_changed() {
  if (chain_page.auto_create) create_chain_button(0);
}

void build_constructions_panel() {
  if (constructions_built) return;
  constructions_built = true;
  constexpr int P = kConsPage;
  // The braid block heads the page; the constructors' blocks follow below it.
  double y = build_braids_panel(P, cpanel_page_top());
  // Starts a constructor's block and lowers `y` by one row only. A second label hangs one row
  // further down, so the caller must use or skip that row: the torus block puts its auto set box
  // there.
  auto header = [&](const char* first, const char* second, int* auto_flag, void (*create)(int)) {
    add_page_label(P, 1, first, y, 2, 36);
    if (second) add_page_label(P, 1, second, y - kRow, 2, 36);
    check_box(P, auto_flag, " auto create", 40, y, 60);
    add_page_button(P, 1, create, 0, "create", 106.5, y, 52);
    y -= kRow;
  };
  header("Torus", "knots", &torus_page.auto_create, create_torus_button);
  check_box(P, &torus_page.auto_set, " auto set", 40, y, 60);
  y -= kRow;
  add_page_slider(P, 1, kPageLinearSlider, nullptr, &torus_page.n, " N", torus_type_slider_changed, y, 1, 40);
  add_page_slider(P, 1, kPageLinearSlider, nullptr, &torus_page.m, " M", torus_type_slider_changed, y, 1, 40);
  add_page_slider(P, 1, kPageLogSlider, nullptr, &torus_page.beads, " ntor", torus_slider_changed, y, 30, 222);
  add_page_slider(P, 1, kPageLinearSlider, &par::R_torus, nullptr, " rtor", torus_slider_changed, y, 0, 12);
  add_page_slider(P, 1, kPageLinearSlider, &par::d_torus, nullptr, " dtor", torus_slider_changed, y, 0, 6);
  add_page_slider(P, 1, kPageLinearSlider, &par::phi_torus, nullptr, " phi", torus_slider_changed, y, 0, 22);
  add_page_slider(P, 1, kPageLinearSlider, &par::rot_torus, nullptr, " rot", torus_slider_changed, y, 0, 22);
  header("Lissajous", "knots", &lissajous_page.auto_create, create_lissajous_button);
  // Steps past the row that holds the second label, "knots".
  y -= kRow;
  LissajousPageState& l = lissajous_page;
  add_page_slider(P, 1, kPageLogSlider, nullptr, &l.beads, " Num bead", lissajous_slider_changed, y, 30, 600);
  // The four frequencies in two columns.
  const std::pair<const char*, int*> frequencies[] = {{" nx", &l.nx}, {" ny", &l.ny}, {" nz", &l.nz}, {" nk", &l.nk}};
  // k % 2 chooses the column and k / 2 the row, so nx and ny share the first row and nz and nk the
  // second. `y` stays fixed in the loop and drops by both rows after it.
  for (int k = 0; k < 4; ++k) {
    const double x = k % 2 ? 81 : 2, row_y = y - (k / 2) * kRow;
    add_slider_in_subpanel(kPageLinearSlider, nullptr, frequencies[k].second, frequencies[k].first,
                           lissajous_slider_changed, P, 1, x, row_y, kPageSliderHeight, 77, -15, 15);
  }
  y -= 2 * kRow;
  add_page_slider(P, 1, kPageLinearSlider, &l.phix, nullptr, " phix", lissajous_slider_changed, y, 0, 6.283185307179586);
  add_page_slider(P, 1, kPageLinearSlider, &l.phiy, nullptr, " phiy", lissajous_slider_changed, y, 0, 6.283185307179586);
  add_page_slider(P, 1, kPageLinearSlider, &l.phiz, nullptr, " phiz", lissajous_slider_changed, y, 0, 6.283185307179586);
  header("Chains", nullptr, &chain_page.auto_create, create_chain_button);
  add_slider_in_subpanel(kPageLinearSlider, nullptr, &chain_page.rings, " N", chain_slider_changed, P, 1, 2, y,
                         kPageSliderHeight, 77, 6, 102);
  add_slider_in_subpanel(kPageLinearSlider, nullptr, &chain_page.ring_beads, " K", chain_slider_changed, P, 1, 81, y,
                         kPageSliderHeight, 77, 6, 22);
  y -= kRow;
  add_page_slider(P, 1, kPageLinearSlider, nullptr, &chain_page.twist, " twist", chain_slider_changed, y, -10, 10);
}

// ---- Catalogue page ----

std::vector<std::string> decorative_knot_lines(int identifier) {
  std::vector<std::string> lines = {"delete all"};
  const CataloguePageFlags& f = catalogue_page_flags;
  if (f.ortho) lines.emplace_back("ortho");
  if (f.sradius) lines.emplace_back("sradius=.4");
  if (f.untran) {
    // `vscale` comes before `untran`, and the lines run in list order.
    lines.emplace_back("vscale=.23");
    lines.emplace_back("untran");
  }
  const int k = identifier % 100;
  // One random number is drawn on each call, even when the row already fixes the letter.
  const double u = rand_uniform();
  const double p = identifier >= 100 && identifier < 200 ? 1.0 : identifier >= 200 && identifier < 300 ? 0.5 : 0.0;
  // n = 2 is not a knot size but marks the first button of a row, which stands for the whole range
  // 3 to 8.
  const int low = k == 2 ? 3 : k, high = k == 2 ? 8 : k;
  lines.push_back(format_text("knot cd \\ri[%d/%d] %s", low, high, u < p ? "c" : "d"));
  if (f.fitto) {
    lines.emplace_back("fitto 16");
    lines.emplace_back("centre mass");
  }
  return lines;
}

void decorative_knot_button(int identifier) {
  // The complete list is built first, so the commands cannot change the page flags halfway through
  // it.
  for (const std::string& line : decorative_knot_lines(identifier)) execute_command_line(line);
}

void build_catalogue_panel() {
  if (catalogue_tried) return;
  // Set before the file test, so a missing catalogue is looked for once and not at every call. It
  // is looked for again after `forget_tool_pages`.
  catalogue_tried = true;
  // Without the decorative catalogue the page keeps only what the Main page shows on it.
  if (!exists_on_path("d3/0.k")) return;
  constexpr int P = kCatPage;
  // Below the five rows of catalogue and zoo buttons that the Main page shows here too.
  double y = cpanel_page_top() - 5 * kRow;
  add_page_label(P, 1, "Knot catalogues (many stick)", y);
  y -= kRow;
  // With the kRow just taken off, the total drop is 4 * 5.5 + 1 = 23, whatever the row height is.
  y -= 4 * kRadioRow - kRow + 1;
  add_radio_in_subpanel(kRadioExclusive, &catalogue_folder, " basic| ms| mseq| mscl", nullptr, P, 1, 2, y, 76,
                        4 * kRadioRow);
  y -= kRow;
  add_page_label(P, 1, "Decorative knots", y);
  y -= kRow;
  // Seven columns: the range button in column 0 and the sizes 3 to 8 in columns 1 to 6, hence the
  // factor n - 2 below.
  const double w = 160.0 / 7;
  static const char* const kFirst[] = {"d3-d8", "c3-c8", "all"};
  for (int r = 0; r < 3; ++r) {
    add_page_button(P, 1, decorative_knot_button, 2 + 100 * r, kFirst[r], 0.5, y - r * kRow, w - 1);
    for (int n = 3; n <= 8; ++n) {
      const std::string text = r == 0 ? format_text("d%d", n) : r == 1 ? format_text("c%d", n) : format_text("c%d/d%d", n, n);
      add_page_button(P, 1, decorative_knot_button, n + 100 * r, text.c_str(), (n - 2) * w + 0.5, y - r * kRow, w - 1);
    }
  }
  y -= 3 * kRow;
  CataloguePageFlags& f = catalogue_page_flags;
  check_box(P, &f.ortho, " set ortho", 2, y, 76);
  check_box(P, &f.sradius, " set sradius", 82, y, 76);
  y -= kRow;
  check_box(P, &f.untran, " untran", 2, y, 76);
  check_box(P, &f.fitto, " fitto 16", 82, y, 76);
}

// ---- Lorenz page ----

void build_lorenz_panel() {
  if (lorenz_built) return;
  lorenz_built = true;
  double y = cpanel_page_top();
  struct Row {
    const char* text;
    unsigned flags;
    double min, max;
  };
  static const Row kRows[] = {{" x start", kPageLinearSlider, -55, 55}, {" y start", kPageLinearSlider, -55, 55},
                              {" z start", kPageLinearSlider, -55, 55}, {" sigma", kPageLogSlider, 0.5, 20},
                              {" b", kPageLogSlider, 1, 5},             {" r", kPageLogSlider, 5, 55}};
  // The position in `kRows` is also the index given to `lorenz_slider_target`, so the rows must
  // stay in that function's order.
  for (int k = 0; k < 6; ++k)
    add_page_slider(kLorenzPage, 1, kRows[k].flags, lorenz_slider_target(k), nullptr, kRows[k].text, nullptr, y,
                    kRows[k].min, kRows[k].max);
}

// Clears the flags only and removes no widgets. The next call of each builder adds its widgets
// again, so this belongs with discarding the old panel. The slider values and check box settings
// are kept.
void forget_tool_pages() {
  tangle_built = computations_built = export_built = constructions_built = catalogue_tried = lorenz_built = false;
}
