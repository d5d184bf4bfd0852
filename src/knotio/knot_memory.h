// Knot memory: named copies of the current link kept inside the running program. Undo
// snapshots ("undo0", "undo1", ...), the link an undo replaced ("redo"), history entries,
// links parked by commands while they work, and links the user keeps by name through
// `save |NAME` and `load |NAME`.
//
// One user action (a line typed at the prompt, a panel click, a mouse edit) arms the undo;
// the first operation that changes the link takes the snapshot and disarms it, so a line that
// runs several changes leaves one snapshot, and changes nobody asked for leave none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/knot_store.h"  // undo_armed

extern std::uint32_t undo_counter;    // the number the next snapshot's name takes
extern std::uint32_t undo_look_back;  // how far the current burst of undo steps has gone back
extern double last_undo_time;         // seconds_since_start at the last undo step

// The current link under name (not an undo snapshot); 1. An empty store removes the name.
int store_knot(const std::string& name);
int store_knot_entry(const std::string& name, int undo_flag);
// 1 when a snapshot was taken (armed, and the store not empty). The undo snapshots are kept
// compactly (the beads' places and the components' records), the oldest dropped while they take
// more than the parameter `undomem` (mebibytes); the latest is always kept.
int make_undo_snapshot();
// The bytes the undo snapshots take.
std::size_t undo_memory_in_use();
// Installs (combine 0, or an empty store) or appends the entry; with save_redo the current
// link becomes "redo" first. False when there is no such entry (complaining when asked and
// verbose is on).
bool recall_knot(const std::string& name, int combine, int complain, int save_redo);
// Removes the entry of that name, if any (quietly).
void forget_knot(const std::string& name);
// True when an entry of that name exists.
bool knot_memory_has(const std::string& name);
// "NAME: CONFIGURATION AGE" per entry, in name order.
void list_knot_memory();
// Forgets every entry and the internal files; the undo numbering starts again at 0.
void clear_knot_memory();
// "list", "init", or one undo step.
void perform_undo(const std::string& argument);
// Run after undo brought a link back (the tangle holders name beads of the replaced link).
extern void (*undo_recall_hook)();

// Installs the memory into the store, loading and saving; registers `undo`.
void register_undo_commands();
