// The control panel's tool pages: the Tangle Calculator keypad (page 14, with shortcuts on the
// Ravelix page), the Computations page (one click a measurement or invariant, and the crossing
// projection), the Export page (one click an exporter, with its main settings), the
// Constructions page (torus knots, Lissajous knots and chains from sliders), the Catalogue
// page (decorative knots) and the Lorenz page (the Lorenz constructor's point and parameters).
// Every builder makes its widgets once, at the page's first entry.
#pragma once
#include <string>
#include <vector>

// Clicks on the command buttons of the Computations page; the first five print a notice.
extern int cpanel_click_notices;

void build_tangle_calculator_panel();
void add_tangle_template_buttons(double x, double y, double step, double width, double height);
void open_ravelix_subpanel(int k);
void create_integer_tangle_button(int);
// A key of the keypad: its character goes to the tangle calculator.
void tangle_calc_button_key(int character);
// What entering and leaving page 14 do to the view (title and clear colour).
void enter_tangle_calculator_page();
void leave_tangle_calculator_page(int subpanel);
// After reset's parameter defaults: the first tangle's offset is 6 while the tangle page shows
// in a subpanel other than its first.
void reset_tangle_page_offset();

void build_computations_panel();
// Button k of the Computations page (and 9, "preferences..." of the Main page).
void computation_button_callback(int k);
// The message the projection choice prints for a projection bit.
std::string xing_projection_message(int projection);
void xing_projection_radio_changed(int old_value, int* target);

void build_export_panel();
void export_button_callback(int k);
// Runs an export command; the note that names it follows only when it raised no complaint.
void run_export_command(const std::string& command);
void open_project_folder_tutorial(int);
// The Sketch page's "basic sketching" button: the tutorial page of that name.
void open_sketching_tutorial(int);

void build_constructions_panel();
// The torus bead count that auto set gives N and M: (|N| + |M| + max(3|N|, 3|M|) + 10)
// times gcd(|N|, |M|), limited to [30, 222].
int torus_auto_set_beads(int n, int m);
void create_torus_button(int);
void torus_slider_changed();
void torus_type_slider_changed();
void create_lissajous_button(int);
void lissajous_slider_changed();
void create_chain_button(int);
void chain_slider_changed();
// The Constructions page's values, for the tests: torus N, M and beads and the auto flags.
struct TorusPageState {
  int n = 2, m = 3, beads = 100;
  int auto_create = 0, auto_set = 0;
};
extern TorusPageState torus_page;

void build_catalogue_panel();
// The command lines a Catalogue button runs (one random draw decides c or d), and the button.
std::vector<std::string> decorative_knot_lines(int identifier);
void decorative_knot_button(int identifier);
// The Catalogue page's four check boxes (all on at start).
struct CataloguePageFlags {
  int ortho = 1, sradius = 1, untran = 1, fitto = 1;
};
extern CataloguePageFlags catalogue_page_flags;

void build_lorenz_panel();
// Forgets every page built here (tests start from an empty panel).
void forget_tool_pages();
