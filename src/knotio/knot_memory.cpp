#include "knotio/knot_memory.h"

#include <map>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/time_specs.h"
#include "knotio/internal_files.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_objects.h"

std::uint32_t undo_counter = 0;
std::uint32_t undo_look_back = 0;
double last_undo_time = 0.0;

namespace {
// Set by an undo step; cleared at start-up, by a clearing and by every new snapshot. Only undo
// steps that follow one another with no change in between reach further back: the first step
// after a change returns to that change's snapshot however soon it comes.
bool undo_stepped = false;

// Ordered by name as plain bytes, so listings come out the same every time.
std::map<std::string, InternalKnot> knot_memory;

// Installs a knot as the current link and tells everyone that the link changed.
bool install_knot(Knot& k) {
  if (!Knot::installAsCurrentKnot(k)) return false;
  knot_changed();
  return true;
}

void undo_snapshot_for_store() { make_undo_snapshot(); }
int recall_for_load(const std::string& name, int combine) { return recall_knot(name, combine, 1, 0) ? 1 : 0; }
int store_for_save(const std::string& name) { return store_knot(name); }

void undo_command(CommandArgs& a) { perform_undo(a.argc >= 1 ? a.words[1] : std::string()); }
}  // namespace

int store_knot(const std::string& name) { return store_knot_entry(name, 0); }

int store_knot_entry(const std::string& name, int undo_flag) {
  if (component_count < 1) {
    auto it = knot_memory.find(name);
    if (it != knot_memory.end()) {
      if (par::verbose >= 2)
        print_message(format_text("removing %s (%s)\n", name.c_str(), it->second.configurationString().c_str()));
      knot_memory.erase(it);
    }
    return 1;
  }
  InternalKnot k;
  Knot::copyFromCurrentKnot(k);
  k.undoFlag = undo_flag ? 1 : 0;
  k.time = seconds_since_start();
  k.hincr = par::hincr;
  knot_memory[name] = std::move(k);
  return 1;
}

int make_undo_snapshot() {
  if (component_count < 1 || !undo_armed) return 0;
  undo_armed = 0;
  undo_stepped = false;
  const std::string name = format_text("undo%u", undo_counter);
  ++undo_counter;
  store_knot_entry(name, 1);
  return 1;
}

void forget_knot(const std::string& name) { knot_memory.erase(name); }

bool knot_memory_has(const std::string& name) { return knot_memory.count(name) != 0; }

bool recall_knot(const std::string& name, int combine, int complain_if_missing, int save_redo) {
  auto it = knot_memory.find(name);
  if (it == knot_memory.end()) {
    if (complain_if_missing && par::verbose) complain_with_string("!`%s' not found (M)", name.c_str());
    return false;
  }
  // A copy: storing "redo" may replace the very entry being recalled, and installing may
  // change the knot it installs.
  InternalKnot entry = it->second;
  if (save_redo) store_knot_entry("redo", 1);
  if (!combine || component_count < 1) {
    if (!install_knot(entry)) return false;
    par::hincr = entry.hincr;
  } else {
    Knot combined;
    Knot::copyFromCurrentKnot(combined);
    combined.appendFilaments(entry);
    if (par::verbose > 1) {
      print_message_string(combined.describe() + "\n");
      print_message_string(entry.describe() + "\n");
    }
    if (!install_knot(combined)) return false;
  }
  if (component_count >= 1) set_hue_increment_from_components();
  return true;
}

void list_knot_memory() {
  const double now = seconds_since_start();
  for (const auto& [name, k] : knot_memory)
    print_message_string(format_text("%s: %s %s\n", name.c_str(), k.configurationString().c_str(),
                                     format_duration(now - k.time).c_str()));
}

void clear_knot_memory() {
  knot_memory.clear();
  undo_counter = 0;
  undo_look_back = 0;
  last_undo_time = 0.0;
  undo_stepped = false;
  undo_armed = 0;
  clear_internal_files();
}

void (*undo_recall_hook)() = nullptr;

void perform_undo(const std::string& argument) {
  if (match_option(argument, "list")) {
    list_knot_memory();
    return;
  }
  if (match_option(argument, "init")) {
    clear_knot_memory();
    return;
  }
  // Undo steps in quick succession reach further back; after a pause the next one starts again
  // from the latest snapshot.
  const double now = seconds_since_start();
  const std::uint32_t look_back = undo_stepped && now - last_undo_time < 1.0 ? undo_look_back + 1 : 0;
  undo_stepped = true;
  const long long k = static_cast<long long>(undo_counter) - 1 - look_back;
  last_undo_time = now;
  undo_look_back = look_back;
  if (k < 0) return;
  if (par::verbose > 1) print_message(format_text("T = %f, look back = %u, value = %lld\n", now, look_back, k));
  recall_knot(format_text("undo%lld", k), 0, 0, 1);
  // The tangle holders name beads of the link that was replaced.
  if (undo_recall_hook) undo_recall_hook();
}

void register_undo_commands() {
  add_reset_step(ResetPlace::kSession, clear_knot_memory);
  make_undo_snapshot_hook = undo_snapshot_for_store;
  recall_knot_hook = recall_for_load;
  store_knot_hook = store_for_save;
  register_command("undo", undo_command);
}
