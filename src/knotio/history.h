// The history: the command lines and knots the user passed through, each with the view and
// the control-panel page of its moment, stepped back and forward like a browser's. Knots are
// kept in knot memory as "history0" .. "history99"; an entry whose slot a later entry took
// over is marked gone.
#pragma once
#include <cstdint>
#include <list>
#include <string>

struct HistoryEntry {
  double time = 0;
  std::string text;
  std::uint32_t kind = 0;  // 0 command, 1 knot
  std::uint32_t serial = 0;
  int panelPage = 0, panelSubpanel = 0;
  double viewScale = 1, viewTranslateX = 0, viewTranslateY = 0;
  bool gone = false;  // the knot's memory slot holds a later entry's knot
};

// What the history asks of the control panel; each is used only when set.
struct HistoryPanelHooks {
  void (*current_page)(int* page, int* subpanel) = nullptr;
  void (*select_page)(int page, int subpanel) = nullptr;
  void (*set_buttons)(bool back, bool forward) = nullptr;
};
extern HistoryPanelHooks history_panel_hooks;

extern std::list<HistoryEntry> history_entries;  // oldest first
extern bool history_enabled;
extern int history_serial_counter;

void add_history_entry(std::uint32_t kind, const std::string& text);
void history_save_command(const std::string& text);
void history_save_knot();
void history_store_view();
void history_back();
void history_forward();
// False when no entry has that serial.
bool retrieve_history_serial(int serial);
void delete_last_history_entry();
void list_history();
// The serial of the back and forward targets, -1 for none.
int history_back_serial();
int history_forward_serial();
void clear_history();

void register_history_commands();
