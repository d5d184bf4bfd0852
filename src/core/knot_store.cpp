/*
 * Holds the link: bead arrays indexed side by side by bead number, and a table of records in which
 * each component owns one unbroken run of beads, the runs following each other from bead 0. Edits
 * shift beads and records, rebuild the chain links with link_all_components and then call
 * knot_changed, which refreshes the counters and runs the hooks. Growing the bead arrays empties
 * the store and parks the present link, so recall_parked_knot has to follow if the link is to live
 * on. Entries beyond bead_count and component_count are leftovers, not data.
 */
#include "core/knot_store.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/argument_values.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/hook_lists.h"
#include "core/messages.h"
#include "core/parameters.h"

std::vector<ComponentRecord> component_table;
int component_count = 0;
int component_capacity = 0;

OwnedArray<Vec3> bead_positions;
OwnedArray<Vec3> bead_velocities;
OwnedArray<Vec3> bead_forces;
OwnedArray<Vec3> bead_scratch;
OwnedArray<double> bead_rmass;
OwnedArray<std::int32_t> bead_prev;
OwnedArray<std::int32_t> bead_next;
OwnedArray<std::int32_t> bead_marks;
// Empty until a cluster array is first asked for, and then exactly bead_capacity entries long,
// without the margin of the other arrays; code that writes here has to mind both.
OwnedArray<std::int8_t> bead_clusters;
int cluster_count = 0;
int bead_count = 0;
int bead_capacity = 0;

int alloc_reload_pending = 0;
// Used once: the next knot_changed makes it the relaxation step count and sets it back to 0.
int loaded_iteration = 0;
void (*graph_mode_changed_hook)() = nullptr;
void (*make_undo_snapshot_hook)() = nullptr;
std::uint8_t undo_armed = 0;

namespace {
// Bytes of one bead in the reported arrays: four Vec3, the reciprocal mass and the two links.
constexpr long long kBeadBytes = 4 * sizeof(Vec3) + sizeof(double) + 2 * sizeof(std::int32_t);
// Every bead array has this many entries beyond the capacity (the spare bead among them).
constexpr int kBeadMargin = 5;
// Records allocated beyond the reported capacity.
constexpr int kRecordMargin = 2;

std::vector<void (*)()> knot_changed_hooks;
std::vector<void (*)()> store_cleared_hooks;

// The first allocation of each kind (at start-up) reports nothing.
bool beads_allocated_once = false;
bool records_allocated_once = false;

struct BeadRange {
  bool armed = false;
  int current = 0;
  int step = 1;
  int end = 0;
} bead_range;

// The link parked by a bead growth, until recall_parked_knot puts it back. The old arrays are
// moved here whole, so parking copies nothing and loses nothing (records included).
struct ParkedKnot {
  bool present = false;
  int beads = 0;
  int components = 0;
  int clusters = 0;
  OwnedArray<Vec3> positions, velocities, forces;
  OwnedArray<double> rmass;
  OwnedArray<std::int8_t> cluster_ids;
  std::vector<ComponentRecord> records;
} parked;

void take_undo_snapshot() {
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
}

// Offsets and counts are in entries, not bytes. memmove is needed because closing a gap smaller
// than the block moves beads onto their own old places.
template <class T>
void move_entries(OwnedArray<T>& a, int to, int from, int n) {
  if (a.empty() || n <= 0) return;
  std::memmove(a.data() + to, a.data() + from, static_cast<std::size_t>(n) * sizeof(T));
}

// Moves beads [from, from + n) to [to, to + n) in every array that travels with a bead.
void move_beads(int to, int from, int n) {
  // The chain links are not moved: they hold bead numbers, which change with the move, so the
  // caller rebuilds them.
  move_entries(bead_positions, to, from, n);
  move_entries(bead_velocities, to, from, n);
  move_entries(bead_forces, to, from, n);
  move_entries(bead_rmass, to, from, n);
  // The cluster array has bead_capacity entries; beads in use always lie below that.
  move_entries(bead_clusters, to, from, n);
}

// Clears the glue of beads [from, to) that are no longer in use, so a later component built
// there starts free.
void clear_cluster_entries(int from, int to) {
  if (bead_clusters.empty()) return;
  to = std::min(to, bead_capacity);
  for (int i = from; i < to; ++i) bead_clusters[i] = 0;
}

// Removes component c and its beads; later beads move down, later records with them.
void remove_component_in_place(int c) {
  // A copy, because the loop below overwrites the record. With components 0-9, 10-14 and 15-29,
  // removing the middle one moves 15 beads down by 5, turns the third into 10-24, leaves
  // bead_count at 25 and clears cluster entries 25 to 29.
  const ComponentRecord removed = component_table[c];
  const int n = removed.last - removed.first + 1;
  move_beads(removed.first, removed.last + 1, bead_count - removed.last - 1);
  for (int k = c; k + 1 < component_count; ++k) {
    component_table[k] = component_table[k + 1];
    component_table[k].first -= n;
    component_table[k].last -= n;
  }
  --component_count;
  bead_count -= n;
  clear_cluster_entries(bead_count, bead_count + n);
  // Only after both counts have dropped, or the record left over at the end would be linked too.
  link_all_components();
}

// The moves leave the store's arrays empty, so the caller must fill them again at once. The links
// need no parking, since they follow from the records.
void park_present_knot() {
  parked.present = true;
  parked.beads = bead_count;
  parked.components = component_count;
  parked.clusters = cluster_count;
  parked.positions = std::move(bead_positions);
  parked.velocities = std::move(bead_velocities);
  parked.forces = std::move(bead_forces);
  parked.rmass = std::move(bead_rmass);
  parked.cluster_ids = std::move(bead_clusters);
  parked.records.assign(component_table.begin(), component_table.begin() + component_count);
  alloc_reload_pending = 1;
}

void drop_parked_knot() { parked = ParkedKnot{}; }

template <class T>
void copy_prefix(OwnedArray<T>& to, const OwnedArray<T>& from, int n) {
  if (to.empty() || from.empty() || n <= 0) return;
  std::memcpy(to.data(), from.data(), static_cast<std::size_t>(n) * sizeof(T));
}

// \c followed by a constant name: counts of the store as integer and real.
WordKind constant_form(std::string& word, int* int_out, double* double_out) {
  // Drops the backslash and the c, so \cnb is looked up as nb. An unknown name is complained about
  // and still yields 0.
  const std::string name = word.size() > 2 ? word.substr(2) : std::string();
  int value = 0;
  if (name == "nb") {
    value = bead_count;
  } else if (name == "nbm1") {
    value = bead_count - 1;
  } else if (name == "nc") {
    value = component_count;
  } else if (name == "ncm1") {
    value = component_count - 1;
  } else {
    complain_with_string("!Unknown constant `%s'.", name.c_str());
  }
  *int_out = value;
  *double_out = value;
  return kWordInteger;
}
}  // namespace

// ---- Notices and links ----
void knot_changed() {
  // By now counts, records and links have to be final, because the hooks called below may read
  // them.
  if (par::zvareset) zero_velocities_and_forces();
  par::locdirty = 1;
  par::dirty = 1;
  // Every change that is not a file load restarts the relaxation step count.
  par::iteration = loaded_iteration;
  loaded_iteration = 0;
  par::ncomps = component_count;
  par::nbeads = bead_count;
  // By index: a hook may add another hook.
  for (std::size_t k = 0; k < knot_changed_hooks.size(); ++k) knot_changed_hooks[k]();
}

void add_knot_changed_hook(void (*hook)()) { add_unique(knot_changed_hooks, hook); }
void add_store_cleared_hook(void (*hook)()) { add_unique(store_cleared_hooks, hook); }

// Links one component in a ring, open or closed alike; whether the last edge is real is told by
// the record's closed flag. Beads 10 to 14 get neighbours one below and one above, then the last
// two lines make 14 the one before 10 and 10 the one after 14.
void link_component(int c) {
  if (c < 0 || c >= component_count || static_cast<std::size_t>(c) >= component_table.size()) return;
  const int first = component_table[c].first, last = component_table[c].last;
  // A record that points outside the arrays is left unlinked rather than written through.
  if (first < 0 || last < first || static_cast<std::size_t>(last) >= bead_next.size() ||
      static_cast<std::size_t>(last) >= bead_prev.size())
    return;
  for (int i = first; i <= last; ++i) {
    bead_prev[i] = i - 1;
    bead_next[i] = i + 1;
  }
  bead_prev[first] = last;
  bead_next[last] = first;
}

void link_all_components() {
  for (int c = 0; c < component_count; ++c) link_component(c);
  par::nbeads = bead_count;
  par::ncomps = component_count;
}

void zero_velocities_and_forces() {
  // The arrays may be shorter than the count says, or not allocated at all, so the smaller number
  // rules.
  const int n = std::min<long long>(bead_count, static_cast<long long>(bead_velocities.size()));
  for (int i = 0; i < n; ++i) {
    bead_velocities[i] = Vec3{};
    bead_forces[i] = Vec3{};
  }
}

void set_fresh_bead(int b, const Vec3& p) {
  bead_positions[b] = p;
  bead_velocities[b] = Vec3{};
  bead_forces[b] = Vec3{};
  bead_rmass[b] = 1.0;
  if (!bead_clusters.empty()) bead_clusters[b] = 0;
}

void copy_positions_to_scratch() {
  for (int i = 0; i < bead_count; ++i) bead_scratch[i] = bead_positions[i];
}

// ---- Lookups ----
int component_of_bead(int b) {
  // Relies on the runs lying in ascending order: with last beads 9, 14 and 29, bead 12 is in
  // component 1, the first whose last is not below it. A bead beyond the end gives 0, so a caller
  // has to check the range itself.
  for (int c = 0; c < component_count; ++c)
    if (component_table[c].last >= b) return c;
  return 0;
}

bool is_open_end(int b) {
  // Needed because component_of_bead answers 0 even when there is no component.
  if (component_count == 0) return false;
  const ComponentRecord& r = component_table[component_of_bead(b)];
  return !r.closed && (b == r.first || b == r.last);
}

bool all_components_closed() {
  for (int c = 0; c < component_count; ++c)
    if (!component_table[c].closed) return false;
  return true;
}

int resolve_last_component(const std::string& word, int dflt) {
  // With too few components these give -1 or -2, which the caller has to range-check.
  if (match_option(word, "last")) return component_count - 1;
  if (match_option(word, "ntlast")) return component_count - 2;
  return dflt;
}

bool parse_bead_designator(int* bead, const std::string& word) {
  // Words that are no designator return true and leave *bead alone, so a number the caller already
  // holds survives. False means a designator with a component number that does not exist.
  if (word.size() < 2 || !std::isdigit(static_cast<unsigned char>(word[1]))) return true;
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
  if (letter != 'f' && letter != 'l' && letter != 'm') return true;
  long n = std::strtol(word.c_str() + 1, nullptr, 10);
  if (n > INT_MAX) n = INT_MAX;
  if (n < 0 || n >= component_count) {
    complain_with_int("!bad value (%d) for component number", n);
    return false;
  }
  // For a component on beads 10 to 14 the letter m gives (10 + 14) / 2 = 12.
  const ComponentRecord& r = component_table[n];
  *bead = letter == 'f' ? r.first : letter == 'l' ? r.last : (r.first + r.last) / 2;
  return true;
}

bool begin_bead_range(int component, int from, int to) {
  bead_range.armed = false;
  if (component < 0 || component >= component_count) {
    complain_with_int("!no component with index %d", component);
    return false;
  }
  const ComponentRecord& r = component_table[component];
  const int n = r.last - r.first + 1;
  // Widened to long long so that the absolute value of INT_MIN does not overflow.
  for (long long position : {static_cast<long long>(from), static_cast<long long>(to)}) {
    if (position == 0 || std::llabs(position) > n) {
      complain(format_text("!bad index of %lld, must be in [1, %d] or [-1, %d]", position, n, -n));
      return false;
    }
  }
  // Positions count from 1, or from -1 at the end. For 5 beads starting at bead 10, from 1 to -1
  // gives a = 1 and b = 5, so current is 10 and end is 15; from -1 to 1 walks 14 down to 10 with
  // end 9. Equal positions take step -1 and yield just that bead.
  const int a = from >= 0 ? from : from + n + 1;
  const int b = to >= 0 ? to : to + n + 1;
  bead_range.step = a < b ? 1 : -1;
  bead_range.current = r.first - 1 + a;
  bead_range.end = r.first - 1 + b + bead_range.step;
  bead_range.armed = true;
  return true;
}

bool next_bead_in_range(Vec3* out) {
  if (!bead_range.armed) return false;
  // The store may have changed since the range was armed: never read outside the arrays.
  if (bead_range.current < 0 || static_cast<std::size_t>(bead_range.current) >= bead_positions.size()) {
    bead_range.armed = false;
    return false;
  }
  if (out) *out = bead_positions[bead_range.current];
  bead_range.current += bead_range.step;
  if (bead_range.current == bead_range.end) bead_range.armed = false;
  return true;
}

void compute_component_boxes(std::vector<Vec3>& mins, std::vector<Vec3>& maxs) {
  mins.assign(component_count, Vec3{});
  maxs.assign(component_count, Vec3{});
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    // Starts from the first bead, not the origin, so the box spans nothing but beads; each
    // component must have at least one.
    Vec3 lo = bead_positions[r.first], hi = lo;
    for (int i = r.first + 1; i <= r.last; ++i) {
      min_vector(lo, lo, bead_positions[i]);
      max_vector(hi, hi, bead_positions[i]);
    }
    mins[c] = lo;
    maxs[c] = hi;
  }
}

// ---- Allocation ----
std::string format_memory_size(long long bytes) {
  if (bytes < 1000000) return format_text("%.0f kilobytes", bytes / 1000.0);
  const double mb = bytes / 1000000.0;
  if (bytes < 10000000) return format_text("%.2f megabytes", mb);
  if (bytes <= 99999999) return format_text("%.1f megabytes", mb);
  return format_text("%.0f megabytes", mb);
}

bool untrusted_growth_refused(long long beads, long long components) {
  if (!running_untrusted()) return false;
  if (beads > kMaxUntrustedBeads) {
    complain_with_int("!secure mode: the link may not grow beyond %d beads from a file's data or in secure mode",
                      kMaxUntrustedBeads);
    return true;
  }
  if (components > kMaxUntrustedComponents) {
    complain_with_int("!secure mode: the link may not grow beyond %d components from a file's data or in secure mode",
                      kMaxUntrustedComponents);
    return true;
  }
  return false;
}

// Only grows: a request within the capacity succeeds and changes nothing. After a real growth the
// store is empty and the old link is parked, to be brought back by recall_parked_knot.
bool allocate_beads(int n, int mode) {
  if (n == 0 || mode != 1) {
    print_message(format_text("current maximum number of beads is %d\n", bead_capacity));
    return true;
  }
  if (n <= bead_capacity) return true;
  if (untrusted_growth_refused(n, 0)) return false;
  // Every array is made before anything is released, so a refusal leaves the store as it was.
  const bool fits = n <= INT_MAX - kBeadMargin;
  // An n too close to INT_MAX asks for 0 entries, so the arrays come out empty and the failure is
  // reported below like a lack of memory.
  const std::size_t entries = fits ? static_cast<std::size_t>(n) + kBeadMargin : 0;
  auto positions = OwnedArray<Vec3>::zeroed(entries);
  auto velocities = OwnedArray<Vec3>::zeroed(entries);
  auto forces = OwnedArray<Vec3>::zeroed(entries);
  auto scratch = OwnedArray<Vec3>::zeroed(entries);
  auto rmass = OwnedArray<double>::zeroed(entries);
  auto prev = OwnedArray<std::int32_t>::zeroed(entries);
  auto next = OwnedArray<std::int32_t>::zeroed(entries);
  auto marks = OwnedArray<std::int32_t>::zeroed(entries);
  // Must be noted before parking, which moves the cluster array out and leaves it empty.
  const bool want_clusters = !bead_clusters.empty();
  auto clusters = want_clusters ? OwnedArray<std::int8_t>::zeroed(fits ? static_cast<std::size_t>(n) : 0)
                                : OwnedArray<std::int8_t>();
  if (positions.empty() || velocities.empty() || forces.empty() || scratch.empty() || rmass.empty() ||
      prev.empty() || next.empty() || marks.empty() || (want_clusters && clusters.empty())) {
    complain_with_int("!can't get memory for %d beads", n);
    return false;
  }
  // With no components there is nothing to park, so a second growth before the recall keeps the
  // link parked by the first.
  if (component_count > 0) park_present_knot();
  if (bead_capacity != 0) print_message("freeing bead memory\n");
  bead_positions = std::move(positions);
  bead_velocities = std::move(velocities);
  bead_forces = std::move(forces);
  bead_scratch = std::move(scratch);
  bead_rmass = std::move(rmass);
  bead_prev = std::move(prev);
  bead_next = std::move(next);
  bead_marks = std::move(marks);
  if (want_clusters) bead_clusters = std::move(clusters);
  par::dirty = 1;
  component_count = 0;
  bead_count = 0;
  bead_capacity = n;
  if (beads_allocated_once) {
    const long long bytes = static_cast<long long>(n) * kBeadBytes;
    print_message(format_text("\ngot memory for %d beads: %s (%lld bytes)\n", n, format_memory_size(bytes).c_str(),
                              bytes));
  }
  beads_allocated_once = true;
  return true;
}

bool allocate_components(int n, int mode) {
  if (n == 0 || mode != 1) {
    // The capacity counts two records more than were asked for: a request for 100 gives a table of
    // 104, a capacity of 102, and 100 reported here.
    print_message(format_text("Current maximum number of components is %d.\n", component_capacity - kRecordMargin));
    return true;
  }
  if (static_cast<long long>(n) + kRecordMargin <= component_capacity) return true;
  if (untrusted_growth_refused(0, n)) return false;
  // The records grow in place of being reset: the components in use keep their whole records,
  // and unused records keep what they held for the next components built there.
  std::vector<ComponentRecord> table;
  try {
    if (n > INT_MAX - 2 * kRecordMargin) throw std::bad_alloc();
    table.resize(static_cast<std::size_t>(n) + 2 * kRecordMargin);
  } catch (const std::exception&) {
    complain_with_int("!can't get memory for %d components", n);
    return false;
  }
  std::copy(component_table.begin(), component_table.end(), table.begin());
  component_table.swap(table);
  const int capacity = n + kRecordMargin;
  if (records_allocated_once) {
    const long long bytes = static_cast<long long>(capacity) * static_cast<long long>(sizeof(ComponentRecord));
    print_message(format_text("got memory for %d components: %s (%lld bytes)\n", capacity,
                              format_memory_size(bytes).c_str(), bytes));
  }
  records_allocated_once = true;
  component_capacity = capacity;
  return true;
}

void release_knot_store() {
  drop_parked_knot();
  bead_range = BeadRange{};
  for (auto* a : {&bead_positions, &bead_velocities, &bead_forces, &bead_scratch}) a->reset();
  bead_rmass.reset();
  for (auto* a : {&bead_prev, &bead_next, &bead_marks}) a->reset();
  bead_clusters.reset();
  std::vector<ComponentRecord>().swap(component_table);
  component_count = bead_count = cluster_count = 0;
  component_capacity = bead_capacity = 0;
  alloc_reload_pending = loaded_iteration = 0;
  beads_allocated_once = records_allocated_once = false;
  par::ncomps = par::nbeads = 0;
  par::dirty = 1;
}

bool recall_parked_knot() {
  alloc_reload_pending = 0;
  if (!parked.present) return false;
  // On a misfit the parked link stays parked, so a later recall after growing can still succeed.
  if (parked.beads > bead_capacity || parked.components > component_capacity) {
    complain("!parked knot does not fit the store");
    return false;
  }
  copy_prefix(bead_positions, parked.positions, parked.beads);
  copy_prefix(bead_velocities, parked.velocities, parked.beads);
  copy_prefix(bead_forces, parked.forces, parked.beads);
  copy_prefix(bead_rmass, parked.rmass, parked.beads);
  if (!parked.cluster_ids.empty()) {
    if (bead_clusters.empty()) allocate_cluster_array();
    copy_prefix(bead_clusters, parked.cluster_ids, std::min(parked.beads, bead_capacity));
    cluster_count = parked.clusters;
  }
  std::copy(parked.records.begin(), parked.records.end(), component_table.begin());
  bead_count = parked.beads;
  component_count = parked.components;
  drop_parked_knot();
  // The links were not parked, so they are rebuilt from the records before the hooks may follow
  // them.
  link_all_components();
  knot_changed();
  return true;
}

void allocate_storage(const std::string& word, int first_int, int second_int, int argc) {
  alloc_reload_pending = 0;
  // With a keyword the number is the second argument, so argc - 1 makes both beads 5000 and a bare
  // 5000 arrive as mode 1. A keyword alone gives mode 0, which only reports the capacity.
  if (match_option(word, "components") || match_option(word, "comps"))
    allocate_components(second_int, argc - 1);
  else if (match_option(word, "beads"))
    allocate_beads(second_int, argc - 1);
  else
    allocate_beads(first_int, argc);
  if (alloc_reload_pending) recall_parked_knot();
}

bool allocate_cluster_array() {
  auto clusters = OwnedArray<std::int8_t>::zeroed(bead_capacity > 0 ? static_cast<std::size_t>(bead_capacity) : 0);
  if (clusters.empty()) {
    complain("!Can't get memory for cluster array.");
    return false;
  }
  bead_clusters = std::move(clusters);
  return true;
}

// ---- Deletion primitives ----
void delete_component(int index, const std::string& word, int nargs) {
  if (nargs < 1) {
    complain("needs an argument");
    return;
  }
  if (match_option(word, "all")) {
    take_undo_snapshot();
    // Only flags and names go: radius, twist, colour, resolutions and styles stay for the
    // next components built at these indices.
    for (int c = 0; c < component_count; ++c) {
      component_table[c].flags = 0;
      component_table[c].name.fill('\0');
    }
    bead_count = 0;
    component_count = 0;
    // The entries keep their old ids; a count of 0 makes the next gluing take a fresh array.
    cluster_count = 0;
    for (std::size_t k = 0; k < store_cleared_hooks.size(); ++k) store_cleared_hooks[k]();
    knot_changed();
    return;
  }
  const int c = match_option(word, "last") ? component_count - 1 : index;
  if (c < 0 || c >= component_count) return;
  take_undo_snapshot();
  remove_component_in_place(c);
  par::dirty = 1;
  knot_changed();
}

void delete_selected_components(int keep) {
  take_undo_snapshot();
  // From the top down, because a removal renumbers the components above it, while those still to
  // be visited keep their indices.
  for (int c = component_count - 1; c >= 0; --c) {
    const bool selected = (component_table[c].flags & kComponentSelected) != 0;
    if ((keep == 0 && selected) || (keep != 0 && !selected)) delete_component(c, "", 1);
  }
}

void keep_component(int index, int nargs) {
  if (nargs <= 0) {
    complain("!needs an argument");
    return;
  }
  if (index < 0 || index >= component_count) {
    complain_with_int("!invalid parameter `%d", index);
    return;
  }
  take_undo_snapshot();
  // A copy, since it is changed before being stored as record 0. Keeping 10-14 out of 30 beads
  // moves them to 0-4 and clears cluster entries 5 to 29.
  ComponentRecord kept = component_table[index];
  const int n = kept.last - kept.first + 1;
  move_beads(0, kept.first, n);
  kept.first = 0;
  kept.last = n - 1;
  component_table[0] = kept;
  component_count = 1;
  // Needs the old bead_count as its end, so it comes before the count is lowered.
  clear_cluster_entries(n, bead_count);
  bead_count = n;
  link_all_components();
  par::dirty = 1;
  knot_changed();
}

void register_knot_store_commands() { register_backslash_form('c', constant_form); }

namespace {
// isfinite refuses NaN and infinity; the limit applies to both signs.
bool storable_coordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kCoordinateLimit; }
}  // namespace

bool is_storable_point(const Vec3& p) {
  return storable_coordinate(p.x) && storable_coordinate(p.y) && storable_coordinate(p.z);
}

// Stops at the first bad number and names it with its source. Nothing is written, so a caller can
// test a whole set before storing one point of it.
bool check_storable_points(const Vec3* points, std::size_t n, const std::string& source) {
  for (std::size_t i = 0; i < n; ++i)
    for (double v : {points[i].x, points[i].y, points[i].z})
      if (!storable_coordinate(v)) {
        complain(format_text("!bad coordinate (%g) in %s", v, source.c_str()));
        return false;
      }
  return true;
}

bool link_loaded_or_complain() {
  if (component_count >= 1) return true;
  complain("!nothing loaded");
  return false;
}
