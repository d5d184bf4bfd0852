#include "knotio/knot_memory.h"

#include <map>
#include <vector>

#include "command/argument_values.h"
#include "command/command_registry.h"
#include "command/knot_metadata.h"
#include "construct/construction_protocol.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/time_specs.h"
#include "knotio/internal_files.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_objects.h"

std::uint8_t undo_armed = 0;
std::uint32_t undo_counter = 0;
std::uint32_t undo_look_back = 0;
double last_undo_time = 0.0;

namespace {
// One memorised link: every component record (bead ranges relative to its first bead) with
// its beads, the link's name and metadata, and when and with which hue step it was stored.
struct MemorisedKnot {
  std::vector<ComponentRecord> records;
  std::vector<Vec3> positions;
  std::string name;
  MetaList metadata;
  double time = 0.0;
  double hincr = 0.0;
  std::uint8_t undo_flag = 0;
};

// Set by an undo step; cleared at start-up, by a clearing and by every new snapshot. Only undo
// steps that follow one another with no change in between reach further back: the first step
// after a change returns to that change's snapshot however soon it comes.
bool undo_stepped = false;

// Ordered by name as plain bytes, so listings come out the same every time.
std::map<std::string, MemorisedKnot> knot_memory;

MemorisedKnot copy_from_current_knot() {
  MemorisedKnot k;
  k.records.assign(component_table.begin(), component_table.begin() + component_count);
  k.positions.assign(bead_positions + 0, bead_positions + bead_count);
  k.name = knot_name;
  k.metadata = knot_metadata;
  return k;
}

// Per component its edge count and c or o, joined by ":"; nine components at most, then "...".
std::string configuration_string(const MemorisedKnot& k) {
  std::string text;
  for (std::size_t c = 0; c < k.records.size(); ++c) {
    if (c == 9) {
      text += "...";
      break;
    }
    const ComponentRecord& r = k.records[c];
    const int beads = r.last - r.first + 1;
    if (c) text += ":";
    text += format_text("%d%c", r.closed ? beads : beads - 1, r.closed ? 'c' : 'o');
  }
  return text;
}

std::string describe(const MemorisedKnot& k) {
  std::string text = format_text("%s: number of filaments is %zu\n", k.name.c_str(), k.records.size());
  for (std::size_t c = 0; c < k.records.size(); ++c) {
    const ComponentRecord& r = k.records[c];
    const int beads = r.last - r.first + 1, edges = r.closed ? beads : beads - 1;
    text += format_text("F%zu(%zu): %d edge%s, %s, vertices from %d to %d\n", c, c, edges, edges == 1 ? "" : "s",
                        r.closed ? "closed" : "open", r.first, r.last);
  }
  return text;
}

// Makes the store hold n beads in m components, keeping nothing that is there (the caller
// replaces it). False after the store refused.
bool make_room_for_install(int n, int m) {
  if (n > bead_capacity) {
    if (!allocate_beads(n + 1022, 1)) return false;
    if (alloc_reload_pending) recall_parked_knot();
  }
  if (m >= component_capacity && !allocate_components(m + 102, 1)) return false;
  return n <= bead_capacity && m < component_capacity;
}

// Puts the link k into the store, after the first keep components and beads of it.
bool install_knot(const MemorisedKnot& k, int keep_components, int keep_beads) {
  const int n = keep_beads + static_cast<int>(k.positions.size());
  const int m = keep_components + static_cast<int>(k.records.size());
  if (keep_components > 0) {
    // Growing the store parks the present link and brings it back, so what is kept survives.
    if (!make_room_for_construction(static_cast<int>(k.positions.size()), static_cast<int>(k.records.size()), 0))
      return false;
  } else if (!make_room_for_install(n, m)) {
    return false;
  }
  const int base = keep_beads;
  for (std::size_t i = 0; i < k.positions.size(); ++i) bead_positions[base + static_cast<int>(i)] = k.positions[i];
  const int shift = base - (k.records.empty() ? 0 : k.records.front().first);
  for (std::size_t c = 0; c < k.records.size(); ++c) {
    ComponentRecord r = k.records[c];
    r.first += shift;
    r.last += shift;
    component_table[keep_components + static_cast<int>(c)] = r;
  }
  bead_count = n;
  component_count = m;
  if (keep_components == 0) {
    if (!k.name.empty()) knot_name = k.name;
    knot_metadata = k.metadata;
  }
  link_all_components();
  par::dirty = 1;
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
        print_message(format_text("removing %s (%s)\n", name.c_str(), configuration_string(it->second).c_str()));
      knot_memory.erase(it);
    }
    return 1;
  }
  MemorisedKnot k = copy_from_current_knot();
  k.undo_flag = undo_flag ? 1 : 0;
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

bool knot_memory_has(const std::string& name) { return knot_memory.count(name) != 0; }

bool recall_knot(const std::string& name, int combine, int complain_if_missing, int save_redo) {
  auto it = knot_memory.find(name);
  if (it == knot_memory.end()) {
    if (complain_if_missing && par::verbose) complain_with_string("!`%s' not found (M)", name.c_str());
    return false;
  }
  // A copy: storing "redo" may replace the very entry being recalled.
  const MemorisedKnot entry = it->second;
  if (save_redo) store_knot_entry("redo", 1);
  if (!combine || component_count < 1) {
    if (!install_knot(entry, 0, 0)) return false;
    par::hincr = entry.hincr;
  } else {
    if (!install_knot(entry, component_count, bead_count)) return false;
    if (par::verbose > 1) {
      print_message_string(describe(copy_from_current_knot()) + "\n");
      print_message_string(describe(entry) + "\n");
    }
  }
  if (component_count >= 1) set_hue_increment_from_components();
  return true;
}

void list_knot_memory() {
  const double now = seconds_since_start();
  for (const auto& [name, k] : knot_memory)
    print_message_string(format_text("%s: %s %s\n", name.c_str(), configuration_string(k).c_str(),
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
  // The tangle holders name beads of the link that was replaced; they are forgotten here once
  // the tangle holders exist.
}

void register_undo_commands() {
  make_undo_snapshot_hook = undo_snapshot_for_store;
  recall_knot_hook = recall_for_load;
  store_knot_hook = store_for_save;
  register_command("undo", undo_command);
}
