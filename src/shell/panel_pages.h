// The pages of the control panel: their names and numbers, the tab bar that switches between
// them, and the hooks the panel calls when a page is entered, left or drawn. A page's widgets
// are built the first time it is entered; until a page has a builder, entering it does only
// the steps every page shares.
#pragma once
#include <string>

constexpr int kGroupBPages = 0x850a88;  // pages 3, 7, 9, 11, 16, 18, 23
constexpr int kGroupAPages = 0xffffff & ~kGroupBPages;  // every other page (Disp and View too)

// A page word to its number: a case-insensitive prefix of a page keyword (the first keyword in
// the fixed order wins), or a word of digits, which is left to the caller (page unchanged, true).
// An unknown word sets the page to 0, is reported, and gives false. No word gives true.
bool parse_cpanel_name(const std::string& name, int* page);
// The page a word names for the panel's options: its keyword's number, or the number it
// spells; -1 after the report of an unknown word.
int cpanel_page_number(const std::string& word);
// The tab bar, built once: the y of its lower row; 0 on every later call.
double build_cpanel_tabs();
// Lets the tab bar be built again (tests start from an empty panel).
void forget_cpanel_tabs();
void install_cpanel_page_hooks();
// What `button` needs of the panel: page names, button and label widgets, the page shown.
void install_user_button_panel_hooks();
void enter_cpanel_page(int page, int subpanel);
void leave_cpanel_page(int page, int subpanel);
void cpanel_page_draw_hook(int page);
void cpanel_page_other_hook(int page, int subpanel);
// Called when the components change; no page of this build shows a component list.
void update_component_name_list();
