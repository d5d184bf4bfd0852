/*
 * Builds the right-button menus of the control panel and the Command Window, and turns each pick
 * into a command line. Most callbacks pass their value to one lookup that returns the line to run,
 * or an empty string for separators and unknown values. Web entries find their targets in an
 * address table read once, on first need. Colour schemes and announced companions are gathered
 * beforehand and join when the menus are built; a scheme can also join later. Building happens
 * once and needs at least one of the two windows to exist.
 */
#include "shell/menus.h"

#include <GL/freeglut.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "core/utility_helpers.h"
#include "render/window_table.h"
#include "shell/menu_redraw.h"
#include "shell/preferences.h"
#include "workspace/proximity_map_window.h"

namespace {
// While a menu is open, the menu windows newly shown are drawn again soon after they appear
// (their first drawing can come before their window has its size).
bool menus_in_use = false;
// GLUT timers fire once, so the tick re-arms itself every 60 ms and ends by returning early when
// the menus have closed.
void menu_redraw_tick(int) {
  if (!menus_in_use) return;
  redraw_new_menu_windows();
  glutTimerFunc(60, menu_redraw_tick, 0);
}
void menu_status_changed(int status, int, int) {
  const bool in_use = status == GLUT_MENU_IN_USE;
  // The timer starts only on the change from closed to open, so a repeated in-use status does not
  // start another. The first tick comes after 30 ms.
  if (in_use && !menus_in_use) glutTimerFunc(30, menu_redraw_tick, 0);
  if (!in_use) forget_menu_windows();
  menus_in_use = in_use;
}

constexpr int kMaxColourSchemes = 20;
// Negative values other than -1024 and -1025 give an empty command line, so picking a spacer runs
// no command.
constexpr int kSpacer = -1;
constexpr const char* kAddressTable = "menu_addresses.txt";

bool built = false;
int colour_scheme_menu = 0;
// The position in this list is the value of the GLUT menu entry, so the order must match the order
// in which entries were added.
std::vector<std::pair<std::string, std::string>> colour_schemes;  // label, command line

// Companion programs: the installation's table names them (none by default); `menu NAME`
// announces one before the menus are built.
struct Companion {
  std::string name, channel;
  bool announced = false;
};
std::vector<Companion> companions;

std::map<std::string, std::string> addresses;
bool addresses_read = false;

void read_address_table() {
  if (addresses_read) return;
  // Set before the file is opened, so a missing table is looked for once and then counts as empty.
  addresses_read = true;
  FILE* f = nullptr;
  if (!open_on_path_quietly(own_file(kAddressTable), "r", &f)) return;
  char buf[600];
  while (std::fgets(buf, sizeof buf, f)) {
    std::istringstream line(buf);
    std::string key, value, extra;
    // Blank lines, lines starting with % and lines with a key but no value are skipped.
    if (!(line >> key) || key[0] == '%' || !(line >> value)) continue;
    // A companion line holds a program name and a channel; without the third word the channel
    // stays empty.
    if (key == "companion") {
      line >> extra;
      companions.push_back({value, extra, false});
      continue;
    }
    replace_all(value, "%HOME%", home_directory);
    // A key that occurs twice keeps its last value.
    addresses[key] = value;
  }
  std::fclose(f);
}

struct Entry {
  const char* label;
  int value;
};

int make_menu(void (*callback)(int), std::initializer_list<Entry> entries) {
  // The new menu becomes GLUT's current menu and stays so after the return. init_menus relies on
  // this when it adds further entries or submenus right after a make_menu call.
  const int id = glutCreateMenu(callback);
  for (const Entry& e : entries) glutAddMenuEntry(e.label, e.value);
  return id;
}

void run_line(const std::string& line) {
  if (!line.empty()) execute_command_line(line);
}

// The address of a www entry, for the documents and pages of the WWW and Manuals menus.
std::string www_line(const char* prefix, int value) {
  // Prefix `www` and value 4 look up the key www-4. If the table has no such key the result is
  // empty and the pick does nothing.
  const std::string target = menu_address(format_text("%s-%d", prefix, value));
  return target.empty() ? std::string() : "www " + target;
}
}  // namespace

std::string menu_address(const std::string& key) {
  read_address_table();
  auto it = addresses.find(key);
  return it == addresses.end() ? std::string() : it->second;
}

std::string menu_entry_line(MenuKind kind, int value) {
  // Only translates and runs nothing itself. The numbers must agree with the entry values given in
  // init_menus and cpanel_menu_entries; a value without a case yields an empty line, which
  // run_line ignores.
  switch (kind) {
    case MenuKind::kRoot: return value == 1 ? "reset all" : "";
    case MenuKind::kWindowLayout:
      switch (value) {
        case 22: return "<@Tyrn_layout.sks";
        case 3: return "wlay stan";
        case 4: return "wlay left";
        case 5: return "wlay right";
        case 7: return "wlay compact";
        case 6: return "wlay full";
        case 10: return "<@2jan06a.sks";
        case 8: return "wlay multiscreen";
        case 11: return "<@sstereo-init.sks";
        case 1: return "winfo SKwinfo";
        case 2: return "<@SKwinfo.sks";
        case 9:
          // The default layout is the memo the next start reads from the preferences folder.
          if (preferences_folder.empty()) return "";
          return format_text("winfo \"%s/%s\"", preferences_folder.c_str(), startup_layout_name().c_str());
        default: return "";
      }
    case MenuKind::kControlPanel:
      if (value == -1024) return "panel memo";
      if (value == -1025) return "<@cpanel_in_view.sks";
      if (value < 0) return "";
      // The value packs two numbers, the second in the hundreds: 309 becomes `panel set 9 3`, 119
      // becomes `panel set 19 1`, and 12 becomes `panel set 12 0`.
      return format_text("panel set %d %d", value % 100, value / 100);
    case MenuKind::kWww: return www_line("www", value);
    case MenuKind::kVideo: return www_line("video", value);
    case MenuKind::kLua: return www_line("lua", value);
    case MenuKind::kDeveloperLayout: {
      static const char* const kLayouts[] = {"home-left", "home-top-compact", "home-top-left",
                                             "home-top-right", "home-top", "instagram",
                                             "standard", "top-bot", "top-full"};
      // The nine names are indexed directly by the entry value, so a new layout needs its name,
      // this bound and its menu entry changed together.
      if (value < 0 || value > 8) return "";
      return format_text("<@winfos/%s.sks", kLayouts[value]);
    }
    case MenuKind::kColourScheme:
      if (value < 0 || value >= static_cast<int>(colour_schemes.size())) return "";
      return colour_schemes[static_cast<std::size_t>(value)].second;
  }
  return "";
}

void root_menu_callback(int value) {
  if (value == 1022) exit_program(0);
  if (value != 1) return;
  run_line(menu_entry_line(MenuKind::kRoot, value));
  if (make_view_current()) redisplay_view();
}

void window_layout_menu_callback(int value) { run_line(menu_entry_line(MenuKind::kWindowLayout, value)); }

void cpanel_menu_callback(int value) {
  if (!window_table[1].open) return;
  const std::string line = menu_entry_line(MenuKind::kControlPanel, value);
  // These two entries are commands of their own and not pages, so they run without the redisplay
  // and the change of current window that a page needs.
  if (value == -1024 || value == -1025) {
    run_line(line);
    return;
  }
  redisplay_window(1);
  // redisplay_window(1) was called for the panel, so the view is made current again before the
  // command runs.
  make_view_current();
  run_line(line);
}

void www_menu_callback(int value) {
  if (value == 11) print_message("\n *** Warning: Super out of date and sometimes incorrect!\n");
  run_line(menu_entry_line(MenuKind::kWww, value));
}

void video_menu_callback(int value) { run_line(menu_entry_line(MenuKind::kVideo, value)); }
void lua_menu_callback(int value) { run_line(menu_entry_line(MenuKind::kLua, value)); }
void developer_layout_menu_callback(int value) { run_line(menu_entry_line(MenuKind::kDeveloperLayout, value)); }
void colour_scheme_menu_callback(int value) { run_line(menu_entry_line(MenuKind::kColourScheme, value)); }

void create_local_menu_callback(int value) {
  static const char* const kNames[] = {"skeinorarc.sks", "DemoA.sks", "DemoB.sks"};
  // The value indexes the names above, in the same order as the Create Local entries in
  // init_menus.
  if (value >= 0 && value < 3) create_local_file(kNames[value]);
}

void extras_menu_callback(int value) {
  // Companion entries are numbered from 9, so value 10 is the second companion. One that was not
  // announced is refused even if its number is in range.
  const int k = value - 9;
  if (k < 0 || k >= static_cast<int>(companions.size()) || !companions[static_cast<std::size_t>(k)].announced) return;
  const Companion& c = companions[static_cast<std::size_t>(k)];
  // The notify commands are sent only where that command is registered, and before the program
  // starts, so that listening is already requested by then.
  if (command_is_registered("notify")) {
    execute_command_line("notify listen on");
    execute_command_line("notify name " + c.channel);
  }
  // Started from an argument vector, never through a shell.
  run_program({c.name});
}

bool create_local_file(const std::string& name) {
  const std::size_t dot = name.find('.');
  // The suffix goes in before the first dot: DemoA.sks is made from DemoA-template.sks, and a name
  // without a dot simply gets -template at its end.
  const std::string template_name =
      dot == std::string::npos ? name + "-template" : name.substr(0, dot) + "-template" + name.substr(dot);
  FILE* in = nullptr;
  if (!open_on_path(own_file(template_name), "r", &in)) return false;
  std::string text;
  char buf[4096];
  // The template is read completely before the output is opened, so a missing template leaves no
  // new file behind.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
  std::fclose(in);
  // Put in place whole, and only where no file of that name stands (not even one that
  // appeared meanwhile).
  AtomicOutput out;
  if (!out.open(name, AtomicOutput::Mode::kCreate)) return false;
  // The doubled percent sign prints as one, which makes the first line of the new file start with
  // %.
  std::fputs(format_text("%% created file %s\n", format_date().c_str()).c_str(), out.file());
  std::fputs(text.c_str(), out.file());
  if (!out.commit()) return false;
  print_message_string(format_text("created `%s' in current working directory\n", name.c_str()));
  print_message("open this file in an editor suitable for writing code\n");
  print_message("you may have to rerun Skeinora after editing the file\n");
  return true;
}

void add_colour_scheme_menu_entry(const std::string& label, const std::string& command) {
  // Twenty schemes fit; the twenty-first is refused with a complaint and the list stays as it was.
  if (static_cast<int>(colour_schemes.size()) >= kMaxColourSchemes) {
    complain("!Too many entries in menu");
    return;
  }
  colour_schemes.emplace_back(label, command);
  // Before the menus exist the entry waits in the list and joins when they are built.
  if (!built || !graphics_on) return;
  // glutAddMenuEntry works on the current menu, so the colour menu is selected for the call and
  // the earlier one put back. glutGetMenu returns 0 when no menu was current, and then there is
  // nothing to restore.
  const int current = glutGetMenu();
  glutSetMenu(colour_scheme_menu);
  // The entry was appended just above, so its index is the size less one: the third scheme gets
  // value 2.
  glutAddMenuEntry(label.c_str(), static_cast<int>(colour_schemes.size()) - 1);
  if (current) glutSetMenu(current);
}

bool menus_built() { return built; }

std::vector<std::pair<std::string, int>> cpanel_menu_entries() {
  std::vector<std::pair<std::string, int>> entries = {
      {"Main", 0}, {"Dynamics", 12}, {"Sketch", 2}, {"Celtic Knotting", 23}, {"Edit", 7}, {"4D", 1},
      {"Surface", 3}, {"Computations", 22}, {"Constructions", 19}, {"Cubic Lattice Knots", 18},
      {"Tangle Calculator", 14}, {"Ravelix-X", 309}, {"Ravelix-R", 209}, {"DemoA", 8}, {"DemoB", 11},
      {"Benchmarks", 13}, {"   ", kSpacer}, {"   ", kSpacer}, {"---- Experimental: ----", kSpacer}, {"   ", kSpacer}};
  // The map's page is offered once a `map` command ran (before the menus were built).
  if (map_used) entries.emplace_back("Proximity Maps", 20);
  for (const auto& e : {std::pair<const char*, int>{"DNA Looping", 119}, {"Lorenz", 15}, {"Paint", 10}, {"???", 6}})
    entries.emplace_back(e.first, e.second);
  // The entry for remembering settings is offered only while no memo has been loaded. Like the map
  // page, it is decided when this list is made, and a menu already built does not change with it.
  if (!cpanel_memo_loaded) {
    entries.emplace_back("  ", kSpacer);
    entries.emplace_back("Remember Control Panel Settings", -1024);
  }
  entries.emplace_back("  ", kSpacer);
  entries.emplace_back("Control Panel in View Window", -1025);
  return entries;
}

void init_menus() {
  if (built || !graphics_on || exhibit_mode) return;
  const bool panel = window_table[1].open && window_table[1].id != kWindowNotCreated;
  const bool command = window_table[2].open && window_table[2].id != kWindowNotCreated;
  // Returns before `built` is set, so a later call can still build the menus once one of the
  // windows exists.
  if (!panel && !command) return;
  if (par::Debug) {
    std::fputs("Initializing menus.", stdout);
    std::fflush(stdout);
  }
  read_address_table();
  built = true;
  // Submenus are created before the menus that hold them, because glutAddSubMenu needs the
  // identifier of an existing menu.
  colour_scheme_menu = glutCreateMenu(colour_scheme_menu_callback);
  for (std::size_t k = 0; k < colour_schemes.size(); ++k)
    glutAddMenuEntry(colour_schemes[k].first.c_str(), static_cast<int>(k));
  const int layouts = make_menu(window_layout_menu_callback, {{"Tyrn Linux lab", 22},
                                                               {"standard", 3},
                                                               {"left", 4},
                                                               {"right", 5},
                                                               {"compact", 7},
                                                               {"fullscreen", 6}});
  // These entries, and those down to the next glutCreateMenu, go into the layout menu because it
  // is still the current one. Creating another menu in between would send them there.
  if (developer_mode) {
    glutAddMenuEntry("mv", 10);
    glutAddMenuEntry("multiscreen", 8);
    glutAddMenuEntry("sstereo test", 11);
  }
  glutAddMenuEntry("----", 0);
  glutAddMenuEntry("Save layout", 1);
  glutAddMenuEntry("Restore layout", 2);
  glutAddMenuEntry("Save this layout as default", 9);
  const int pages = glutCreateMenu(cpanel_menu_callback);
  glutAddSubMenu("Colour scheme", colour_scheme_menu);
  for (const auto& [label, value] : cpanel_menu_entries()) glutAddMenuEntry(label.c_str(), value);
  const int web = make_menu(www_menu_callback, {{"Skeinora Site", 1},
                                                {"Skeinora Download Site", 2},
                                                {"PostScript Examples", 4},
                                                {"Gallery", 17},
                                                {"Knot tables", 18}});
  const int ravelix = make_menu(www_menu_callback, {{"Introduction to tangles", 5},
                                                    {"Ravelix-X manual", 6},
                                                    {"Ravelix-X examples", 7},
                                                    {"Ravelix-R manual", 8},
                                                    {"Ravelix-R examples", 9}});
  const int manuals = make_menu(www_menu_callback, {{"Introduction", 19},
                                                    {"Manual (PDF)", 10},
                                                    {"Guide to the demonstrations", 16},
                                                    {"Manual (HTML)", 11},
                                                    {"New commands", 14}});
  // The manuals menu is still current here, so this submenu and the entry after it become part of
  // it.
  glutAddSubMenu("Ravelix (PDF)", ravelix);
  glutAddMenuEntry("Identifying knots by their polynomials", 20);
  const int videos =
      make_menu(video_menu_callback, {{"Create a Project Directory", 2}, {"Setup a Default Window Layout", 1}});
  const int local =
      make_menu(create_local_menu_callback, {{"skeinorarc.sks", 0}, {"DemoA.sks", 1}, {"DemoB.sks", 2}});
  const int lua = make_menu(lua_menu_callback, {{"Lua (programming language) - Wikipedia", 3},
                                                {"Lua home page", 0},
                                                {"Documentation", 1},
                                                {"Reference Manual (Lua 5.4)", 2},
                                                {"Programming in Lua", 4}});
  int extras = 0;
  // Only the first two companions of the table can appear. The Extras menu is created at the first
  // announced one, so without any it does not exist and `extras` stays 0, which is not a valid
  // GLUT menu identifier.
  for (std::size_t k = 0; k < companions.size() && k < 2; ++k) {
    if (!companions[k].announced) continue;
    if (!extras) extras = glutCreateMenu(extras_menu_callback);
    glutAddMenuEntry(companions[k].name.c_str(), 9 + static_cast<int>(k));
  }
  int developer = 0;
  if (developer_mode)
    developer = make_menu(developer_layout_menu_callback,
                          {{"home-left", 0}, {"home-top-compact", 1}, {"home-top-left", 2}, {"home-top-right", 3},
                           {"home-top", 4}, {"instagram", 5}, {"standard", 6}, {"top-bot", 7}, {"top-full", 8}});
  glutMenuStatusFunc(menu_status_changed);
  // The root menu comes last, when the identifiers of its submenus are known.
  const int root = glutCreateMenu(root_menu_callback);
  if (developer) glutAddSubMenu("Developer layouts", developer);
  glutAddSubMenu("Window Layout", layouts);
  glutAddSubMenu("Control Panel", pages);
  glutAddSubMenu("WWW", web);
  glutAddSubMenu("YouTube", videos);
  glutAddSubMenu("Manuals", manuals);
  glutAddSubMenu("Create Local", local);
  glutAddSubMenu("Lua", lua);
  if (extras) glutAddSubMenu("Extras", extras);
  glutAddMenuEntry("reset all", 1);
  glutAddMenuEntry("exit", 1022);
  for (int slot : {1, 2}) {
    // A menu is attached to the current window, so each window is made current first. One root
    // menu serves both, and a window that is absent or cannot be made current is passed over.
    if (!(slot == 1 ? panel : command) || !make_window_current(slot)) continue;
    glutSetMenu(root);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
  }
  make_view_current();
}

namespace {
void menu_command(CommandArgs& a) {
  // The companions come from the address table, so it must be read before the name can be checked.
  read_address_table();
  if (!argument_given(a, 0, "a companion's name") || !no_more_arguments(a, 1, "menu NAME")) return;
  std::string names;
  for (Companion& c : companions) {
    if (a.words[1] == c.name) {
      // Only a mark that init_menus reads while building; announcing a companion after that does
      // not add it to the Extras menu.
      c.announced = true;
      return;
    }
    names += (names.empty() ? "" : ", ") + c.name;
  }
  if (names.empty())
    complain(format_text("!`%s' is not a companion: the address table names none", a.words[1].c_str()));
  else
    complain(format_text("!`%s' is not a companion of menu: %s", a.words[1].c_str(), names.c_str()));
}
}  // namespace

void forget_menu_entries() {
  colour_schemes.clear();
  // The companions stay in the list and lose only their mark, because the table is read once and
  // would not supply them again.
  for (Companion& c : companions) c.announced = false;
}

void register_menu_commands() { register_command("menu", menu_command); }
