// Exhibit (kiosk) mode: demonstration scripts "demo%d.sks" picked one after another by a
// weighted choice with a lag (a sequence shown recently cannot come back at once), started as
// timed functions, counted in the exhibit log; an interrupt action that a visitor's mouse
// movement runs while a sequence plays; and the interrupt-file setting of `minterrupt`.
#pragma once
#include <string>
#include <vector>

struct DemoSequence {
  double probability = 1.0;
  int lag_countdown = 0;
  int last_pick = 0;
  int pick_count = 0;
  std::string name;
};

extern std::vector<DemoSequence> demo_sequences;  // demo_count entries and one spare
extern int demo_count;
extern int demo_pick_serial;
extern int demo_lag;
extern double exhibit_start_time;
extern bool demo_windows_closed;
extern std::string exhibit_interrupt_action;
extern std::string exhibit_restart_action;
extern double exhibit_restart_delays[2];
extern std::string interrupt_file_name;
extern int interrupt_file_number;
// While set, "exhibit fullscreen go" leaves the window as it is.
extern bool exhibit_fullscreen_hold;

// What the exhibit needs of the windows; the shell fills these at start-up.
struct ExhibitHooks {
  // Installs (or with null removes) the view's passive-motion listener of the exhibit.
  void (*set_passive_motion)(void (*fn)(int x, int y)) = nullptr;
  // The window options of `demo`: the panel and the Command Window closed or iconified.
  void (*close_windows)(bool iconify) = nullptr;
};
extern ExhibitHooks exhibit_hooks;

// One weighted pick; -1 (after a complaint) when no eligible sequence can be picked, 0
// without touching anything when there is no table.
int choose_demo();
void write_exhibit_log(bool starting);
void set_exhibit_interrupt_action(const std::string& action, int count);
void set_exhibit_restart_action(const std::string& action, int count, double delay1, double delay2);
void set_interrupt_file(bool verbose, const std::string& name, long long number, int count);
void exhibit_interrupt_motion(int x, int y);

// The two channels of the outside input devices (A and B); no device is read, so both are 0.
void read_abcd_values(int& a, int& b);
// `abcd`: the two values as "A B".
void print_abcd_values();

void register_exhibit_commands();
