// The pop-up menus of the right mouse button in the control panel and the Command Window:
// window layouts, panel pages and colour schemes, documents and web pages, starter scripts
// copied into the working directory, Lua pages, companion programs, reset and exit. Almost
// every entry runs a fixed command line, so a choice behaves as the typed command does. The
// menus are built once, at start-up, after the windows are open.
#pragma once
#include <string>
#include <utility>
#include <vector>

// The menus an entry belongs to; the value an entry carries is its menu callback's argument.
enum class MenuKind { kRoot, kWindowLayout, kControlPanel, kWww, kVideo, kLua, kDeveloperLayout, kColourScheme };

// The command line an entry runs; empty for entries that run none (spacers, titles, the
// entries of Create Local and Extras, exit).
std::string menu_entry_line(MenuKind kind, int value);
// The address of a page or document by key (from the installation's table "menu_addresses.txt",
// with %HOME% standing for the home directory); empty when the table has none.
std::string menu_address(const std::string& key);

void init_menus();
// The Control Panel menu's entries after its colour-scheme submenu, in order: label and value.
std::vector<std::pair<std::string, int>> cpanel_menu_entries();
// True once init_menus built the menus.
bool menus_built();
// The menu callbacks, one a menu.
void root_menu_callback(int value);
void window_layout_menu_callback(int value);
void cpanel_menu_callback(int value);
void www_menu_callback(int value);
void video_menu_callback(int value);
void lua_menu_callback(int value);
void create_local_menu_callback(int value);
void extras_menu_callback(int value);
void developer_layout_menu_callback(int value);
void colour_scheme_menu_callback(int value);

// Copies the template of NAME (NAME with its first "." replaced by "-template.", one of the
// program's own files: from the home or ~/.Skeinora) into NAME in the working directory, after a "%% created file" line. An
// existing NAME is never touched. True when the file was created.
bool create_local_file(const std::string& name);
// `panel colmenu LABEL COMMAND`: one more colour scheme (at most 20).
void add_colour_scheme_menu_entry(const std::string& label, const std::string& command);
void register_menu_commands();
// Forgets the colour schemes and the announced companions (tests).
void forget_menu_entries();
