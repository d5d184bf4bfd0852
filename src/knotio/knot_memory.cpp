#include "knotio/knot_memory.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/glue_clusters.h"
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

// A snapshot (an undo step's link, or the one an undo replaced) is kept compactly: the beads'
// places and what each component's record gives its filament, with the link's name and
// metadata. Its knot objects are built when it is recalled, as they were built from the store,
// with the serial numbers they took then (the filaments' names among them): keeping it counts
// the serials up as building them did.
struct CompactLink {
  struct Component {
    int first = 0, count = 0;
    bool closed = false;
    std::array<double, 3> colour{};
  };
  std::vector<Vec3> places;
  std::vector<Component> components;
  std::string name;
  MetaList metadata;
  Knot::Serials serials;  // the first of the filaments, the vertices and the edges

  void copy_store() {
    places.assign(&bead_positions[0], &bead_positions[0] + std::max(bead_count, 0));
    components.clear();
    serials = Knot::Serials{filament_serial_counter, vertex_serial_counter, edge_serial_counter};
    for (int c = 0; c < component_count; ++c) {
      const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
      const Component k{r.first, std::max(r.last - r.first + 1, 0), r.closed != 0, r.colour};
      components.push_back(k);
      filament_serial_counter += 1;
      vertex_serial_counter += static_cast<std::uint32_t>(k.count);
      edge_serial_counter += static_cast<std::uint32_t>(edges_of(k));
    }
    name = knot_name;
    metadata = knot_metadata;
  }
  static int edges_of(const Component& c) { return std::max(c.count - 1, 0) + (c.closed && c.count >= 1 ? 1 : 0); }
  // The knot Knot::copyFromCurrentKnot made of the store this came from.
  void build(Knot& knot) const {
    const Knot::Serials counters{filament_serial_counter, vertex_serial_counter, edge_serial_counter};
    Knot::Serials next = serials;
    for (const Component& c : components)
      Knot::addFilamentOfBeads(knot, places.data(), c.first, c.count, c.closed, c.colour, &next);
    filament_serial_counter = counters.filament;
    vertex_serial_counter = counters.vertex;
    edge_serial_counter = counters.edge;
    if (!name.empty()) knot.name = name;
    if (!metadata.empty()) knot.metadata = metadata;
  }
  // Knot::configurationString of that knot, without building it.
  std::string configuration() const {
    std::vector<std::pair<int, bool>> shapes;
    for (const Component& c : components) shapes.emplace_back(edges_of(c), c.closed);
    return Knot::configurationStringOf(shapes);
  }
  std::size_t bytes() const {
    std::size_t b = sizeof(*this) + places.capacity() * sizeof(Vec3) + components.capacity() * sizeof(Component) +
                    name.capacity();
    for (const auto& [key, value] : metadata.pairs()) b += key.capacity() + value.capacity() + 64;
    return b;
  }
};

// An entry: a name's link as knot objects, or a compact snapshot (its knot then holds only the
// time, hincr and the undo flag).
struct MemoryEntry {
  InternalKnot knot;
  bool compact = false;
  CompactLink link;
  // An undo snapshot's number (the N of its name undoN); -1 for every other entry, a link stored
  // under such a name included.
  long long snapshot = -1;

  // The entry's knot as a copy of the one kept whole would be (with its serial number, and no
  // serial counted up).
  // (One object returned on every path, so that it is built in place: a moved knot counts a
  // serial up.)
  InternalKnot expanded() const {
    const std::uint32_t counter = knot_serial_counter;
    InternalKnot k;
    knot_serial_counter = counter;
    if (compact) {
      link.build(k);
      k.serial = knot.serial;
      k.time = knot.time;
      k.hincr = knot.hincr;
      k.undoFlag = knot.undoFlag;
    } else {
      k = knot;
    }
    return k;
  }
  std::string configuration() const { return compact ? link.configuration() : knot.configurationString(); }
};

// Ordered by name as plain bytes, so listings come out the same every time.
std::map<std::string, MemoryEntry> knot_memory;

using MemoryPlace = std::map<std::string, MemoryEntry>::iterator;

// The undo snapshots by their numbers, oldest first, and the bytes they take: kept with every
// change of the memory (put_entry, erase_entry), so that a new snapshot finds the oldest without
// looking through every entry.
std::map<long long, MemoryPlace> undo_index;
std::size_t undo_bytes = 0;

void erase_entry(MemoryPlace it) {
  if (it->second.snapshot >= 0) {
    undo_bytes -= it->second.link.bytes();
    undo_index.erase(it->second.snapshot);
  }
  knot_memory.erase(it);
}

void put_entry(const std::string& name, MemoryEntry&& e) {
  if (auto old = knot_memory.find(name); old != knot_memory.end()) erase_entry(old);
  const MemoryPlace it = knot_memory.emplace(name, std::move(e)).first;
  if (it->second.snapshot >= 0) {
    undo_bytes += it->second.link.bytes();
    undo_index[it->second.snapshot] = it;
  }
}

void clear_entries() {
  knot_memory.clear();
  undo_index.clear();
  undo_bytes = 0;
}

// Drops the oldest undo snapshots while they take more than the budget (`undomem` mebibytes),
// always keeping the latest: undo then reaches back as far as the budget holds.
void keep_undo_within_budget() {
  const double budget = std::max(par::undomem, 0.0) * 1048576.0;
  while (undo_index.size() > 1 && static_cast<double>(undo_bytes) > budget) erase_entry(undo_index.begin()->second);
}

// Installs a knot as the current link and tells everyone that the link changed.
bool install_knot(Knot& k) {
  if (!Knot::installAsCurrentKnot(k)) return false;
  knot_changed();
  return true;
}

// The present link under name: compact (with the undo flag) or as knot objects, an undo
// snapshot when it has the snapshot's number (else -1).
int store_entry(const std::string& name, int undo_flag, long long snapshot) {
  if (component_count < 1) {
    auto it = knot_memory.find(name);
    if (it != knot_memory.end()) {
      if (par::verbose >= 2)
        print_message(format_text("removing %s (%s)\n", name.c_str(), it->second.configuration().c_str()));
      erase_entry(it);
    }
    return 1;
  }
  MemoryEntry e;
  e.compact = undo_flag != 0;
  if (e.compact)
    e.link.copy_store();
  else
    Knot::copyFromCurrentKnot(e.knot);
  e.knot.undoFlag = undo_flag ? 1 : 0;
  e.knot.time = seconds_since_start();
  e.knot.hincr = par::hincr;
  e.snapshot = snapshot;
  put_entry(name, std::move(e));
  return 1;
}

void undo_snapshot_for_store() { make_undo_snapshot(); }
int recall_for_load(const std::string& name, int combine) { return recall_knot(name, combine, 1, 0) ? 1 : 0; }
int store_for_save(const std::string& name) { return store_knot(name); }

// Only list and init are words of undo: another word (`undo 99') used to step back as if
// it were not there.
void undo_command(CommandArgs& a) {
  constexpr const char* kForms = "undo, undo list, undo init";
  if (!no_more_arguments(a, 1, kForms)) return;
  if (a.argc >= 1 && !match_option(a.words[1], "list") && !match_option(a.words[1], "init")) {
    unknown_option(a, 0, kForms);
    return;
  }
  perform_undo(a.argc >= 1 ? a.words[1] : std::string());
}
}  // namespace

int store_knot(const std::string& name) { return store_knot_entry(name, 0); }

int store_knot_entry(const std::string& name, int undo_flag) { return store_entry(name, undo_flag, -1); }

int make_undo_snapshot() {
  if (component_count < 1 || !undo_armed) return 0;
  undo_armed = 0;
  undo_stepped = false;
  const std::uint32_t number = undo_counter++;
  store_entry(format_text("undo%u", number), 1, number);
  keep_undo_within_budget();
  return 1;
}

std::size_t undo_memory_in_use() { return undo_bytes; }

void forget_knot(const std::string& name) {
  if (auto it = knot_memory.find(name); it != knot_memory.end()) erase_entry(it);
}

bool knot_memory_has(const std::string& name) { return knot_memory.count(name) != 0; }

bool recall_knot(const std::string& name, int combine, int complain_if_missing, int save_redo) {
  auto it = knot_memory.find(name);
  if (it == knot_memory.end()) {
    if (complain_if_missing && par::verbose) complain_with_string("!`%s' not found (M)", name.c_str());
    return false;
  }
  // A copy: storing "redo" may replace the very entry being recalled, and installing may
  // change the knot it installs.
  InternalKnot entry = it->second.expanded();
  if (save_redo) store_knot_entry("redo", 1);
  // Glue names beads of the link it was made on: a link from memory comes without any, as a
  // link from a file comes with only its own; added to the link, the link keeps its own.
  const int present = bead_count;
  if (!combine || component_count < 1) {
    if (!install_knot(entry)) return false;
    drop_clusters();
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
    for (int b = present; b < bead_count && !bead_clusters.empty(); ++b) bead_clusters[b] = 0;
  }
  if (component_count >= 1) set_hue_increment_from_components();
  return true;
}

void list_knot_memory() {
  const double now = seconds_since_start();
  for (const auto& [name, e] : knot_memory)
    print_message_string(format_text("%s: %s %s\n", name.c_str(), e.configuration().c_str(),
                                     format_duration(now - e.knot.time).c_str()));
}

void clear_knot_memory() {
  clear_entries();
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
