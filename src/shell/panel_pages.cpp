/*
 * Turns page words into numbers, lays out the tab bar, and acts when the panel enters, leaves or
 * draws a page. A page travels in two forms: words, tables and user buttons hold its number, while
 * tabs, widgets and the panel's hooks hold the mask 1 << number, so a value must be shifted once
 * on its way between them. Entering a page calls its builder, its script or its commands and then
 * refreshes the panel; static flags keep the scripts and the tab bar from being run or built
 * twice. The two install functions connect all this to the panel and to the user buttons.
 */
#include "shell/panel_pages.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/user_buttons.h"
#include "core/argument_values.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/window_table.h"
#include "construct/sketching.h"
#include "shell/panel_bfacf_page.h"
#include "shell/panel_dna_pages.h"
#include "shell/panel_edit_page.h"
#include "shell/panel_main_pages.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_map_page.h"
#include "shell/panel_procomp_page.h"
#include "shell/panel_tool_pages.h"
#include "shell/panel_solver_pages.h"
#include "shell/panel_widgets.h"
#include "shell/panel_workspace_pages.h"
#include "workspace/celtic/celtic.h"

namespace {
// The page is a plain number here; whoever hands it to a widget or to the panel shifts it into a
// mask first.
struct PageKeyword {
  const char* keyword;
  int page;
};
// The order decides what a short prefix names: "d" is DISP, "c" CAT, "t" TC, "b" BROKEN.
// A tab's own label names its page too ("TCalc").
constexpr std::array<PageKeyword, 28> kPageKeywords = {{
    {"MAIN", 0},   {"4D", 1},      {"SKETCH", 2},  {"SURF", 3},  {"DISP", 4},   {"VIEW", 5},   {"BROKEN", 6},
    {"EDIT", 7},   {"DEMOA", 8},   {"TC", 14},     {"TANGLE", 14}, {"TCALC", 14}, {"PAINT", 10}, {"DEMOB", 11}, {"DYNA", 12},
    {"BENCH", 13}, {"TSOLVE", 9},  {"RAVELIX", 9}, {"LORENZ", 15}, {"CAT", 16},  {"PCOMP", 17},  {"bfacf", 18},
    {"CLK", 18},   {"CONS", 19},   {"map", 20},    {"EXPORT", 21}, {"COMP", 22}, {"CELTIC", 23},
}};

struct Tab {
  const char* label;
  int page;
};
// Each row holds only pages of one group, this one kGroupAPages and the next kGroupBPages.
// build_cpanel_tabs relies on that, so a tab moved to the other row needs its page moved to the
// other group as well.
constexpr std::array<Tab, 7> kRowA = {{{"Main", 0}, {"Dyna", 12}, {"Sketch", 2}, {"Cons", 19}, {"Export", 21},
                                       {"TCalc", 14}, {"DemoA", 8}}};
constexpr std::array<Tab, 7> kRowB = {{{"Edit", 7}, {"Surf", 3}, {"Celtic", 23}, {"Cat", 16}, {"CLK", 18},
                                       {"Ravelix", 9}, {"DemoB", 11}}};

bool tabs_built = false;
bool lorenz_page_entered = false;
// Each flag is set before its script is looked for, so a page whose script is missing gets its
// notice once and does not pile up the same labels at every entry.
bool demoa_entered = false, paint_entered = false, demob_entered = false, bench_entered = false;

// A page that a script of the user or of the resources fills at its first showing: the
// script is run when the home or ~/.Skeinora holds it; otherwise the page says which file
// would fill it, so that it is not left blank.
void run_page_script(int page, int subpanel, const std::string& name, bool as_line) {
  // Opened only to learn whether the script can be found; the handle is closed again before the
  // script runs.
  std::FILE* f = nullptr;
  // The page scripts are the program's own files (or the user's, in ~/.Skeinora): never the
  // working folder's.
  if (open_on_path_quietly(own_file(name), "r", &f)) {
    std::fclose(f);
    if (as_line)
      execute_command_line(own_script_line(name));
    else
      run_own_script(name);
    return;
  }
  const double top = cpanel_page_top();
  add_panel_label_in_subpanel(format_text("This page is filled by the script `%s',", name.c_str()).c_str(), page,
                              subpanel, 2, top, 156, kPageRow - 1);
  add_panel_label_in_subpanel("which was not found. Its buttons are made by", page, subpanel, 2, top - kPageRow, 156,
                              kPageRow - 1);
  add_panel_label_in_subpanel("`button' lines (see `help button').", page, subpanel, 2, top - 2 * kPageRow, 156,
                              kPageRow - 1);
  print_message(format_text("\n *** The script `%s' of this page was not found.\n", name.c_str()));
}
// Set by the first entry made without a home, which stays silent; the complaint appears from the
// second entry on.
bool home_warning_armed = false;

// An empty word is not a number, which is why cpanel_page_number answers 0 for it and not the
// result of atoi.
bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  // The unsigned char matters: isdigit is undefined for a negative char, as a non-ASCII letter can
  // be.
  for (unsigned char c : s)
    if (!std::isdigit(c)) return false;
  return true;
}

// It does not look at par::Debug, so a caller that wants the text only in debug runs tests that
// first. The flush brings out a text that has no newline.
void debug_line(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// A tab's id is already the mask 1 << page, so it is passed on unshifted.
void open_page_of_tab(int page_mask) { open_cpanel_page(page_mask); }

// The refusal names every word that names a page.
void complain_unknown_page(const std::string& word) {
  std::string names;
  for (const PageKeyword& k : kPageKeywords) {
    std::string name = k.keyword;
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    names += (names.empty() ? "" : " ") + name;
  }
  complain(format_text("!Unknown control panel `%s': a page is named by %s, or by its number (0 to %d)", word.c_str(),
                       names.c_str(), kPanelPages - 1));
}
}  // namespace

bool parse_cpanel_name(const std::string& name, int* page) {
  // Returns before *page is touched, so the caller must have given it a value.
  if (name.empty() || all_digits(name)) return true;
  for (const PageKeyword& k : kPageKeywords)
    if (match_option_nocase(name, k.keyword)) {
      *page = k.page;
      return true;
    }
  *page = 0;
  complain_unknown_page(name);
  return false;
}

int cpanel_page_number(const std::string& word) {
  int page = 0;
  if (!parse_cpanel_name(word, &page)) return -1;
  // The length is tested first because atoi is undefined for a value that does not fit an int;
  // nine digits, at most 999999999, do fit. Leading zeros are harmless: "007" gives page 7.
  if (all_digits(word)) {
    // Numbers beyond any page are no page: checked here, before anyone shifts by them.
    if (word.size() > 9 || std::atoi(word.c_str()) >= kPanelPages) {
      complain_unknown_page(word);
      return -1;
    }
    return std::atoi(word.c_str());
  }
  return page;
}

double build_cpanel_tabs() {
  if (tabs_built) return 0;
  tabs_built = true;
  const WindowRecord& record = window_table[1];
  // A panel 160 units wide gives tabs about 22.86 wide and 10 high, so the lower row starts 20
  // units below the top edge. cpanel_page_top repeats this sum and must change with it.
  const double w = record.xmax / 7, h = w * 0.875 * 0.5;
  const double y0 = record.ymax - 2 * h;
  // Makes every tab twice: at the lower height for the pages of its own group and at the upper
  // height for those of the other group. The row that holds the open page's tab is thus the lower
  // one, next to the page, and the rows swap places when the group changes.
  auto make_row = [&](const std::array<Tab, 7>& row, int own_group, int other_group) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      const Tab& t = row[column];
      const double x = w * static_cast<double>(column);
      add_cpanel_tab(nullptr, open_page_of_tab, 1 << t.page, t.label, t.label, cpanel_colours.label, own_group, x, y0,
                     w, h);
      add_cpanel_tab(nullptr, open_page_of_tab, 1 << t.page, t.label, t.label, cpanel_colours.label, other_group, x,
                     y0 + h, w, h);
    }
  };
  make_row(kRowA, kGroupAPages, kGroupBPages);
  make_row(kRowB, kGroupBPages, kGroupAPages);
  return y0;
}

void forget_cpanel_tabs() { tabs_built = false; }

// Both arguments are masks. The builders below are called at every entry, so a new one must itself
// see to it that its widgets are made only once.
void enter_cpanel_page(int page, int subpanel) {
  if (!home_found) {
    if (home_warning_armed) {
      print_message("\n");
      complain("!Skeinora home was not found!");
      complain("!Skeinora is not properly installed and will not work as expected");
    }
    home_warning_armed = true;
  }
  if (par::Debug) debug_line(format_text("Entering control panel #%d/%d.\n", page, subpanel));
  build_main_panel();
  // Each page is built at its first entry; the Dynamics block appears with Main or Dynamics.
  switch (page) {
    case 1 << 0:
    case 1 << 12: build_dynamics_panel(); break;
    case 1 << 1: build_4d_panel(); break;
    case 1 << 4: build_display_panel(); break;
    case 1 << 2:
      build_sketch_panel();
      start_sketch_mode();
      break;
    case 1 << 6: execute_command_line("draw brok"); break;
    case 1 << 8:
      // The flag is tested together with the subpanel, so entering another subpanel first does not
      // use up the one run of the script.
      if (subpanel == 1 && !demoa_entered) {
        demoa_entered = true;
        run_page_script(page, subpanel, graph_mode ? "basic-graph-demos" : "DemoA.sks", true);
      }
      break;
    case 1 << 10:
      if (!paint_entered) {
        paint_entered = true;
        run_page_script(page, subpanel, "initialize-paint-panel.sks", false);
      }
      break;
    case 1 << 11:
      if (subpanel == 1 && !demob_entered) {
        demob_entered = true;
        run_page_script(page, subpanel, "DemoB.sks", false);
      }
      break;
    case 1 << 13:
      // A fresh start in a view of 700 pixels square (`resize` takes the window's name first).
      execute_command_line("reset all");
      execute_command_line("resize view 700");
      print_message("\n\n\n\n");
      // The reset and the resize above happen at every entry; only what follows differs, the
      // script the first time and GLinfo later.
      if (!bench_entered) {
        bench_entered = true;
        run_page_script(page, subpanel, "initialize-benchmarks.sks", false);
      } else {
        execute_command_line("GLinfo");
      }
      break;
    case 1 << 3:
      build_surface_panel();
      build_camera_panel();
      break;
    case 1 << 7: enter_edit_page(); break;
    case 1 << 9:
      build_tangle_calculator_panel();
      enter_ravelix_page(subpanel);
      break;
    case 1 << 14:
      enter_tangle_calculator_page();
      build_tangle_calculator_panel();
      break;
    case 1 << 15:
      // One flag covers the builder and the script, and the widgets are in place before the script
      // runs.
      if (!lorenz_page_entered) {
        lorenz_page_entered = true;
        build_lorenz_panel();
        debug_line("add lorenz panel");
        run_own_script("initialize-Lorenz.sks");
      }
      break;
    case 1 << 16: build_catalogue_panel(); break;
    case 1 << 17: add_procomp_panel_objects(); break;
    case 1 << 18: build_bfacf_panel_pages(); break;
    case 1 << 19:
      // The text is copied to stdout at each entry to this subpanel, not just at the first.
      if (subpanel == 1) {
        build_constructions_panel();
        copy_file_to_stream(resource_directory, "ConsPanelEntry.txt", stdout);
      }
      if (subpanel == kDnaSearchSubpanel) build_dna_search_panel();
      if (subpanel == kDnaDisplaySubpanel) build_dna_display_panel();
      break;
    case 1 << 20: build_map_panel(); break;
    case 1 << 21: build_export_panel(); break;
    case 1 << 22: build_computations_panel(); break;
    case 1 << 23:
      build_celtic_panel();
      enter_celtic_panel();
      break;
    default: break;
  }
  // Stands after the switch so that the refresh takes in whatever the page's builder or script has
  // just added.
  refresh_cpanel();
}

// Ends what enter_cpanel_page began for the four pages that start something of their own; the
// other pages need no closing step.
void leave_cpanel_page(int page, int subpanel) {
  if (par::Debug) debug_line(format_text("Leaving cp #%d/%d.\n", page, subpanel));
  if (page == 1 << 14) leave_tangle_calculator_page(subpanel);
  if (page == 1 << 7) leave_edit_page();
  if (page == 1 << 2) finish_sketch();
  if (page == 1 << 23) leave_celtic_panel();
}

// Commands can change the state these two pages show while they are open, so their widgets are
// brought into step whenever the panel draws them.
void cpanel_page_draw_hook(int page) {
  if (page == 1 << 9) sync_ravelix_pages();
  if (page == 1 << 20) sync_map_panel();
}
void cpanel_page_other_hook(int, int) {}
void update_component_name_list() {}

// These hooks receive page and subpanel as numbers and shift them into masks here; page 9 becomes
// 0x200.
void install_user_button_panel_hooks() {
  user_button_hooks.page_number = cpanel_page_number;
  user_button_hooks.add_button = [](int page, int subpanel, const std::string& label, int number, double x, double y,
                                    double w, double h) -> void* {
    const PackedColour colour = pack_rgba(153, 136, 119, 255);
    PanelWidget* widget = add_button_in_subpanel(nullptr, press_user_button, number, label.c_str(), label.c_str(),
                                                 colour, colour, 1 << page, 1 << subpanel, x, y, w, h);
    return widget;
  };
  user_button_hooks.add_label = [](int page, int subpanel, const std::string& label, double x, double y, double w,
                                   double h) { add_panel_label_in_subpanel(label.c_str(), 1 << page, 1 << subpanel, x, y, w, h); };
  user_button_hooks.page_shown = [](int page) { return current_cpanel_page == 1 << page; };
  user_button_hooks.reopen_page = [] {
    // Without an open page the mask is 0 and there is nothing to select again.
    if (!current_cpanel_page) return;
    select_cpanel_page(current_cpanel_page, current_cpanel_subpanel);
  };
  user_button_hooks.retire_widget = [](void* widget) {
    if (!widget) return;
    // The widget is not freed: with an empty mask it belongs to no page, and selecting the current
    // page again takes it out of view.
    static_cast<PanelWidget*>(widget)->page_mask = 0;
    select_cpanel_page(current_cpanel_page, current_cpanel_subpanel);
  };
  user_button_hooks.clear_row_y = [](int page, double wanted, double h) {
    // The highest place allowed: a row of height h put here ends 7 units above cpanel_page_top(),
    // level with the upper edge of a button in the page's first row.
    const double top = cpanel_page_top() + kPageRow - 1 - h;
    if (top <= 0) return wanted;
    // Below the navigation row, the first band as high as a row that no widget of the page takes
    // (on Main, the free band above its run buttons).
    for (double y = std::min(wanted, top); y >= 0;) {
      bool blocked = false;
      double foot = 0;  // of the widget in the band
      for (const PanelWidget* w = panel_widgets; w && !blocked; w = w->next) {
        // Only visible widgets of this page's first subpanel (bit 0 of the mask) can block a row.
        if (!(w->page_mask & (1 << page)) || !(w->subpanel_mask & 1) || w->hidden) continue;
        // A label takes no press: its extent is its button's box, not its (empty) hit box.
        foot = w->button ? w->button->y : w->y0;
        const double head = w->button ? foot + w->button->height : w->y1;
        // One unit is kept free above and below the row, and widgets that start at or above top +
        // h, such as the tabs, are ignored. For h = 7 and y = 100, a widget from 98 to 108 blocks,
        // since 98 < 108 and 108 > 99.
        blocked = foot < top + h && foot < y + h + 1 && head > y - 1;
      }
      if (!blocked) return y;
      // Drops the row to one unit under the blocking widget, 98 - 1 - 7 = 90 in that case, where
      // 98 < 98 fails and the widget no longer blocks. A blocker's foot is below y + h + 1, so y
      // gets smaller each time and the search ends.
      y = foot - 1 - h;
    }
    // No band was free down to the bottom edge, so the row goes where it was wanted, or at the top
    // limit, and may overlap.
    return std::min(wanted, top);
  };
}

void install_cpanel_page_hooks() {
  // Also sets the solver's hooks, through which solver commands reach the Ravelix pages.
  install_ravelix_pages();
  set_cpanel_draw_hook(cpanel_page_draw_hook);
  set_cpanel_enter_hook(enter_cpanel_page);
  set_cpanel_leave_hook(leave_cpanel_page);
  set_cpanel_other_hook(cpanel_page_other_hook);
}
