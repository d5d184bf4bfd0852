/*
 * Keeps a list of commands and saved knots, each with its view and panel page, that can be stepped
 * through like visited pages. add_history_entry appends after the current entry and drops those
 * ahead of it; history_back and history_forward go through step_to, which retrieves an entry and
 * then re-aims both targets. The three positions are list iterators with end() meaning none, so
 * clear_history must run before they are used, as register_history_commands arranges. While an
 * entry is being retrieved, saves and further retrievals are refused.
 */
#include "knotio/history.h"

#include <climits>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/time_specs.h"
#include "knotio/knot_memory.h"

HistoryPanelHooks history_panel_hooks;
std::list<HistoryEntry> history_entries;
bool history_enabled = true;
// The next serial to hand out. Deleting an entry does not lower it, so serials in the list can
// have gaps.
int history_serial_counter = 0;

namespace {
using Iter = std::list<HistoryEntry>::iterator;
// A std::list keeps iterators valid while other entries come and go, so these can be held between
// calls; each must be re-aimed when its own entry is erased.
Iter current, back_target, forward_target;
bool retrieving = false;

Iter none() { return history_entries.end(); }

void announce_targets() {
  if (history_panel_hooks.set_buttons) history_panel_hooks.set_buttons(back_target != none(), forward_target != none());
  if (par::Debug) print_message(format_text("back_hop: %d, forward_hop: %d\n", history_back_serial(), history_forward_serial()));
}

void retrieve(Iter e) {
  // A replayed command line can itself be a history command and arrive here again; the flag stops
  // that recursion.
  if (retrieving) {
    complain("!\n");
    complain("!Attempt to retrieve history whilst already retrieving history!\n");
    return;
  }
  retrieving = true;
  if (history_panel_hooks.select_page) history_panel_hooks.select_page(e->panelPage, e->panelSubpanel);
  if (e->kind == 0) {
    const std::string line = e->text;
    run_command_line(line);
  } else if (e->gone) {
    complain_with_string("!history entry `%s' was overwritten by a later entry", e->text.c_str());
  } else {
    recall_knot(e->text, 0, 1, 0);
    request_interaction_mode(0);
  }
  current = e;
  // The view is set last, so it replaces whatever the replayed command or recalled knot left
  // behind. It is also restored for an overwritten knot, where only a complaint was printed.
  par::vscale = e->viewScale;
  par::trx = e->viewTranslateX;
  par::try_ = e->viewTranslateY;
  retrieving = false;
}

// After stepping to e, the neighbours of e are the next targets.
void step_to(Iter e) {
  // e is a copy, which matters because callers pass back_target or forward_target and both are
  // reassigned here. With serials 0, 1, 2 and a step back from 2, e is 1, back becomes 0 and
  // forward 2; at the last entry std::next gives end(), meaning none.
  retrieve(e);
  back_target = e == history_entries.begin() ? none() : std::prev(e);
  forward_target = std::next(e);
  announce_targets();
}
}  // namespace

int history_back_serial() { return back_target == none() ? -1 : static_cast<int>(back_target->serial); }
int history_forward_serial() { return forward_target == none() ? -1 : static_cast<int>(forward_target->serial); }

// text is the command line for kind 0 and the name of a knot memory for kind 1.
void add_history_entry(std::uint32_t kind, const std::string& text) {
  if (!history_enabled) return;
  if (retrieving) {
    complain("!\n");
    complain("!Attempt to save to history whilst retrieving history!\n");
    return;
  }
  // A command equal to the last one in the list only refreshes its time: serial and view stay, and
  // entries ahead of current are not cut.
  if (kind == 0 && !history_entries.empty() && history_entries.back().kind == 0 && history_entries.back().text == text) {
    history_entries.back().time = seconds_since_start();
    return;
  }
  // Saving after a step back discards the entries ahead: with serials 0, 1, 2 and current at 1,
  // entry 2 goes. The targets may point at erased entries until they are reassigned below.
  if (current != none()) history_entries.erase(std::next(current), history_entries.end());
  HistoryEntry e;
  e.time = seconds_since_start();
  e.text = text;
  e.kind = kind;
  e.serial = static_cast<std::uint32_t>(history_serial_counter++);
  if (history_panel_hooks.current_page) history_panel_hooks.current_page(&e.panelPage, &e.panelSubpanel);
  e.viewScale = par::vscale;
  e.viewTranslateX = par::trx;
  e.viewTranslateY = par::try_;
  // Taken before the push, because a sole entry has no predecessor and std::prev of begin() is
  // undefined.
  const bool first = history_entries.empty();
  history_entries.push_back(e);
  current = std::prev(history_entries.end());
  back_target = first ? none() : std::prev(current);
  forward_target = none();
  announce_targets();
}

void history_save_command(const std::string& text) { add_history_entry(0, text); }

void history_save_knot() {
  if (!history_enabled) return;
  // The new entry takes its serial from the same counter, so its slot is that serial modulo 100:
  // serial 207 uses history7.
  const std::string name = format_text("history%d", history_serial_counter % 100);
  // The slot is shared with every entry a multiple of 100 serials away: those lose their knot.
  for (HistoryEntry& e : history_entries)
    if (e.kind == 1 && e.text == name) e.gone = true;
  store_knot(name);
  // Must follow the marking loop, which would otherwise match the new entry by name and mark it
  // gone.
  add_history_entry(1, name);
}

// Overwrites the view kept with the current entry, so returning to it shows the view last stored
// there. Nothing is stored during a retrieval, while current and the view values are being
// exchanged.
void history_store_view() {
  if (!history_enabled || retrieving || current == none()) return;
  current->viewScale = par::vscale;
  current->viewTranslateX = par::trx;
  current->viewTranslateY = par::try_;
}

void history_back() {
  if (back_target == none()) return complain("!NULL pointer found in history_back()!!");
  step_to(back_target);
}

void history_forward() {
  if (forward_target == none()) return complain("!NULL pointer found in history_forward()!!");
  step_to(forward_target);
}

// Returns false if no entry has the serial, as happens after it was deleted or cut off by a later
// save.
bool retrieve_history_serial(int serial) {
  for (Iter e = history_entries.begin(); e != none(); ++e)
    if (static_cast<int>(e->serial) == serial) {
      retrieve(e);
      return true;
    }
  return false;
}

// Removes the end of the list, wherever current stands, and makes the new last entry current. With
// serials 0, 1, 2 this leaves current at 1, back at 0 and no forward target; removing the only
// entry leaves all three at none.
void delete_last_history_entry() {
  if (history_entries.empty()) return complain("!null history pointer!");
  history_entries.pop_back();
  current = history_entries.empty() ? none() : std::prev(history_entries.end());
  back_target = current == none() || current == history_entries.begin() ? none() : std::prev(current);
  forward_target = none();
  announce_targets();
}

void list_history() {
  const double now = seconds_since_start();
  for (const HistoryEntry& e : history_entries)
    print_message(format_text("%d: age %s, %s, %s\n", static_cast<int>(e.serial), format_duration(now - e.time).c_str(),
                              e.kind == 0 ? "command" : "knot", e.text.c_str()));
  print_message(format_text("Number of history objects is %d\n", static_cast<int>(history_entries.size())));
}

// Clearing invalidates iterators to the entries, so all three are reset at once. Serials restart
// at 0, so the next saved knot goes to history0 again, and history is switched back on.
void clear_history() {
  history_entries.clear();
  current = back_target = forward_target = none();
  retrieving = false;
  history_serial_counter = 0;
  history_enabled = true;
}

namespace {
void history_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  // The options' words are read first: delete takes only last, get a whole number, and words
  // past an option used to be dropped (another word lists the history).
  const char* const usage = "history [list], history save [COMMAND], history delete last, history get N, "
                            "history update|on|off";
  int serial = 0;
  const bool save = a.argc >= 1 && match_option(w, "save"), del = a.argc >= 1 && match_option(w, "delete"),
             get = a.argc >= 1 && match_option(w, "get");
  const bool bare = a.argc >= 1 && (match_option(w, "update") || w == "on" || match_option(w, "off"));
  // save, delete and get accept one word after the option; update, on and off accept none.
  if ((save || del || get || bare) && !no_more_arguments(a, bare ? 1 : 2, usage)) return;
  // The word last is required, so a plain `history delete` removes nothing. unknown_option is
  // called only when a wrong word was given, not when it is absent.
  if (del && (!argument_given(a, 1, "last: history delete last") || !match_option(a.words[2], "last"))) {
    if (a.argc >= 2) unknown_option(a, 1, "last");
    return;
  }
  if (get && !integer_argument(a, 1, INT_MIN, INT_MAX, "a history serial number", &serial)) return;
  if (a.argc >= 1 && match_option(w, "save")) {
    if (!history_enabled) return print_message("History not enabled.\n");
    if (a.argc >= 2) {
      // A password in the line is kept, listed and recalled as stars, as the echo shows it.
      const std::string kept = masked_command_line(a.words[2]);
      history_save_command(kept);
      print_message(format_text("Command `%s' saved to history\n", kept.c_str()));
    } else {
      history_save_knot();
      print_message("Current knot saved to history\n");
    }
  } else if (a.argc >= 1 && match_option(w, "delete")) {
    // With history off, delete does nothing and prints nothing.
    if (history_enabled && a.argc >= 2 && match_option(a.words[2], "last")) delete_last_history_entry();
  } else if (a.argc >= 1 && match_option(w, "get")) {
    if (a.argc >= 2) retrieve_history_serial(a.ints[1]);
  } else if (a.argc >= 1 && match_option(w, "update")) {
    history_store_view();
  } else if (a.argc >= 1 && w == "on") {
    history_enabled = true;
  } else if (a.argc >= 1 && match_option(w, "off")) {
    // Stops new entries and view updates but keeps the list, which can still be listed and
    // retrieved from.
    history_enabled = false;
  } else {
    list_history();
  }
}
}  // namespace

void register_history_commands() {
  clear_history();
  register_command("history,hist", history_command);
}
