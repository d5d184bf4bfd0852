// User buttons: command lines on buttons of the control panel, placed by scripts with `button`,
// either with every geometry value or by a small layout engine that fills rows.
#pragma once
#include <list>
#include <string>

#include "core/command_args.h"

struct UserButton {
  short number = 0;
  short flags = 0;
  unsigned char enabled = 1;
  std::string command;
  void* widget = nullptr;  // the panel's widget that shows it
};
extern std::list<UserButton> user_buttons;

constexpr int kUserButtonOneShot = 1, kUserButtonLabel = 4, kUserButtonRemoveRefresh = 8, kUserButtonUnique = 16,
              kUserButtonRemove = 128;

// The layout engine's state.
struct ButtonLayout {
  double hspace = 5.0, vspace = 5.0, per_row = 4.0, height = 10.0;
  char blank = '_';
  double next_x = 0, next_y = 0, saved_x = 0, saved_y = 0;
  std::string page;  // the short form's current page
  int row_y = 0;
  int new_row = 0;
  int counter = 0;
  double standard_width() const { return (160 - (per_row + 1) * hspace) / per_row; }
};
extern ButtonLayout button_layout;

// What the panel offers the buttons; filled by the shell at start-up. Without it (no panel)
// nothing is placed.
struct UserButtonHooks {
  // A page word to its number 0..31, or -1 after a complaint.
  int (*page_number)(const std::string& word) = nullptr;
  void* (*add_button)(int page, int subpanel, const std::string& label, int number, double x, double y, double w,
                      double h) = nullptr;
  void (*add_label)(int page, int subpanel, const std::string& label, double x, double y, double w,
                    double h) = nullptr;
  bool (*page_shown)(int page) = nullptr;
  void (*reopen_page)() = nullptr;  // the page shown, opened again and the panel redrawn
  void (*retire_widget)(void* widget) = nullptr;  // moved to a page never shown
  // The highest y, at most y, at which a row of height h stays below the page's navigation row
  // and clear of the widgets on the page (y itself when no such place is left): the rows that
  // the layout starts go there, so that they never land on the page's own rows.
  double (*clear_row_y)(int page, double y, double h) = nullptr;
};
extern UserButtonHooks user_button_hooks;

// The geometry the full form computes (also advances the next-button position).
struct ButtonBox {
  double x, y, w, h;
};
ButtonBox place_user_button(double x, double y, double w, double h);

void run_button_command(const std::string& w1, const std::string& w2, const std::string& w3, const double* values,
                        int argc);
void press_user_button(int number);
void register_user_button(const std::string& command, int flags, int number, void* widget);
// Forgets every button and the layout state (tests).
void clear_user_buttons();

void register_user_button_commands();
