// The knot store: the current link as one table of component records and one set of per-bead
// arrays indexed by a global bead number. Every constructor, editor, relaxation step, measure,
// renderer and file writer reads and changes the link here, in place.
//
// Invariants:
// - The beads of a component are contiguous, first..last (last >= first). Components follow one
//   another in table order from bead 0, so beads 0 .. bead_count - 1 are exactly covered.
// - Ring links: inside a component bead_next[i] = i + 1 and bead_prev[i] = i - 1, except
//   bead_prev[first] = last and bead_next[last] = first. Open components are linked into a ring
//   too; operations on edges stop before the closing link of an open component. A one-bead
//   component links to itself.
// - Edge i joins bead i to bead_next[i]. A closed component has the edges first..last, an open
//   one first..last - 1.
// Every change of beads or components ends with knot_changed().
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/vectors.h"

// A zero-filled heap array of trivially copyable entries that converts to a plain pointer, so
// that bead arrays index like the flat arrays they are (bead_positions[i].x). It owns its storage;
// moving or swapping two arrays exchanges their buffers (editors may swap whole bead arrays).
template <class T>
class OwnedArray {
  static_assert(std::is_trivially_copyable_v<T>, "bead arrays hold plain data");

 public:
  OwnedArray() = default;
  OwnedArray(const OwnedArray&) = delete;
  OwnedArray& operator=(const OwnedArray&) = delete;
  OwnedArray(OwnedArray&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  OwnedArray& operator=(OwnedArray&& other) noexcept {
    if (this != &other) {
      reset();
      data_ = other.data_;
      size_ = other.size_;
      other.data_ = nullptr;
      other.size_ = 0;
    }
    return *this;
  }
  ~OwnedArray() { reset(); }

  // n zero-filled entries; an empty array when memory is short (or n is 0).
  static OwnedArray zeroed(std::size_t n) {
    OwnedArray a;
    if (n == 0) return a;
    a.data_ = static_cast<T*>(std::calloc(n, sizeof(T)));
    if (a.data_) a.size_ = n;
    return a;
  }
  void reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
  }
  void swap(OwnedArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
  }
  friend void swap(OwnedArray& a, OwnedArray& b) noexcept { a.swap(b); }

  T* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  operator T*() const { return data_; }

 private:
  T* data_ = nullptr;
  std::size_t size_ = 0;
};

// ---- Component records ----
inline constexpr std::uint32_t kComponentSelected = 1u;  // flag bit 0
inline constexpr std::uint32_t kComponentHidden = 2u;    // flag bit 1
inline constexpr std::size_t kStyleLettersMax = 7;
inline constexpr std::size_t kCrossSectionNameMax = 8;
inline constexpr std::size_t kComponentNameMax = 20;

// One component. A default-constructed record is the default of a newly allocated table.
// Texts are fixed, terminated character arrays: set them with set_record_text, which truncates.
struct ComponentRecord {
  std::int32_t first = 0;   // first bead
  std::int32_t last = 0;    // last bead, inclusive
  std::int32_t closed = 0;  // 1 ring, 0 open string
  std::uint32_t flags = 0;  // kComponentSelected, kComponentHidden
  std::array<char, 8> styles{};  // the component's own drawing-style letters
  double texture_u = 0.0;   // texture repeats along the tube
  double texture_v = 0.0;   // and around it
  double twist = 0.0;       // twist of the tube's frame (used with the parameter itw)
  double radius = 0.9;      // tube radius (used with multi-valued cylinders)
  std::array<double, 3> colour{};  // red, green, blue in 0..1
  std::int32_t ncur = 3;    // tube rings per edge
  std::int32_t nseg = 12;   // segments around the tube
  std::array<char, 9> cross_section{};  // named cross-section; empty for the circle
  std::array<char, 23> name{};          // empty means unnamed
};

// Stores text into a record field, truncated to max characters (and to the field), terminated.
template <std::size_t N>
void set_record_text(std::array<char, N>& field, std::string_view text, std::size_t max = N - 1) {
  std::size_t n = text.size();
  if (n > max) n = max;
  if (n > N - 1) n = N - 1;
  for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
  for (std::size_t i = n; i < N; ++i) field[i] = '\0';
}
template <std::size_t N>
std::string_view record_text(const std::array<char, N>& field) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string_view(field.data(), n);
}
inline void set_component_name(ComponentRecord& r, std::string_view text) {
  set_record_text(r.name, text, kComponentNameMax);
}

// ---- The store ----
// component_table has component_capacity + 2 records; records at and beyond component_count are
// kept (not reset) for the next components built there.
extern std::vector<ComponentRecord> component_table;
extern int component_count;
extern int component_capacity;  // the requested count plus 2

// Every bead array has bead_capacity + 5 entries; the entry at bead_capacity is the spare bead in
// which the bead editor keeps the mouse position.
extern OwnedArray<Vec3> bead_positions;
extern OwnedArray<Vec3> bead_velocities;  // relaxation velocities
extern OwnedArray<Vec3> bead_forces;      // relaxation force accumulators
extern OwnedArray<Vec3> bead_scratch;     // scratch for any operation
extern OwnedArray<double> bead_rmass;     // reciprocal masses (0 keeps a bead in place)
extern OwnedArray<std::int32_t> bead_prev;
extern OwnedArray<std::int32_t> bead_next;
// Per-bead 32-bit counts or marks lent to splitting and collapsing; contents do not outlast
// the operation that fills them.
extern OwnedArray<std::int32_t> bead_marks;
// The glue cluster of each bead (0 free, +id member, -id chain neighbour of a member):
// bead_capacity entries, allocated only when first needed (allocate_cluster_array).
extern OwnedArray<std::int8_t> bead_clusters;
extern int cluster_count;
extern int bead_count;     // beads in use; also the first free bead
extern int bead_capacity;  // beads the arrays hold (spare bead not counted)

// Raised when a growth parked the present link; the allocate command recalls it.
extern int alloc_reload_pending;
// The iteration count that the last loaded knot file carried; the loader sets it before its
// knot_changed, which moves it into the parameter iteration (and clears it).
extern int loaded_iteration;

// ---- Notices and links ----
// The notice that every change of beads or components ends with: zeroes velocities and forces
// when zvareset is on, sets locdirty and dirty, restarts the iteration count (unless a file was
// just loaded), mirrors the counts into nbeads and ncomps, then runs the knot-changed hooks.
void knot_changed();
// The largest coordinate the store takes: far beyond any link, yet small enough that the
// geometry's products of squared lengths (closest approaches, the cubes of the Gauss integral)
// stay finite. A point that is not finite or is larger never enters the store, whatever road
// it comes by (files, Lua, constructions).
constexpr double kCoordinateLimit = 1e75;
bool is_storable_point(const Vec3& p);
// True when all n points are storable; else a complaint naming the first bad value and where
// it came from ("!bad coordinate (nan) in LOCF section"), and false.
bool check_storable_points(const Vec3* points, std::size_t n, const std::string& source);

// False after the complaint "nothing loaded" when the store holds no component: measures of
// an empty link have nothing to report.
bool link_loaded_or_complain();

// Features whose state depends on the link (4-D spin plane, anchors, knot fraction, proximity
// map, knot-dependent texts, stuck-move count, the panel's component list) add a routine here;
// knot_changed runs them in the order they were added. Adding one twice adds it once.
void add_knot_changed_hook(void (*hook)());
// Routines run when delete_component with "all" has emptied the store (tangle holders, the
// knot's name), before its knot_changed.
void add_store_cleared_hook(void (*hook)());
// Graph mode keeps its adjacency structure beside the bead arrays; when the mode or the
// graph's representation switches, the graph feature rebuilds the store at once through this.
extern void (*graph_mode_changed_hook)();
// The knot memory's undo snapshot, taken once per deletion when installed.
extern void (*make_undo_snapshot_hook)();
// Armed by each user action (a line typed, read from standard input or clicked); the first
// change of the link takes the undo snapshot and disarms it.
extern std::uint8_t undo_armed;

void link_component(int c);
// Every component, then nbeads = bead_count and ncomps = component_count.
void link_all_components();
void zero_velocities_and_forces();
// Bead b as a fresh bead at p: at rest, no force, unit mass, in no cluster.
void set_fresh_bead(int b, const Vec3& p);
// Every bead position into bead_scratch, for operations that rebuild the link from its old
// beads.
void copy_positions_to_scratch();

// ---- Lookups ----
// The first component whose last bead is >= b; 0 when there is none.
int component_of_bead(int b);
// b is the first or last bead of an open component.
bool is_open_end(int b);
// Every component is closed, or there is none.
bool all_components_closed();
// component_count - 1 for a prefix of "last", component_count - 2 for one of "ntlast", else dflt.
int resolve_last_component(const std::string& word, int dflt);
// F<n>, L<n>, M<n> (either case, a digit after the letter): first, last or middle bead of
// component n. A bad n complains "!bad value (%d) for component number" and gives false; any
// other word leaves *bead as it was and gives true.
bool parse_bead_designator(int* bead, const std::string& word);
// A walk over the beads of one component between two 1-based positions (negative ones count
// from the last bead, -1 = last). next_bead_in_range copies the current position and advances;
// false once the range is exhausted or was never armed.
bool begin_bead_range(int component, int from, int to);
bool next_bead_in_range(Vec3* out);

// The last edge of component c: last when closed, last - 1 when open.
inline int last_edge_of_component(int c) {
  const ComponentRecord& r = component_table[c];
  return r.closed ? r.last : r.last - 1;
}

// ---- Iterators ----
// Each calls f for each item with bead and component numbers; f must not add or remove beads
// or components.

// f(i, c) for each component c in order, each edge i of c ascending.
template <class F>
void for_each_edge(F&& f) {
  for (int c = 0; c < component_count; ++c) {
    const int first = component_table[c].first, e = last_edge_of_component(c);
    for (int i = first; i <= e; ++i) f(i, c);
  }
}

// f(i, c, bead_next[i], c) for the same edges.
template <class F>
void for_each_edge_with_ends(F&& f) {
  for (int c = 0; c < component_count; ++c) {
    const int first = component_table[c].first, e = last_edge_of_component(c);
    for (int i = first; i <= e; ++i) f(i, c, bead_next[i], c);
  }
}

// f(i, a, j, b) for every unordered pair of edges that share no bead, each once: inside a
// component of at least 4 beads the edges from next(next(i)) on (without the ring's last edge
// when i is the first edge of a closed ring), then every edge of every later component.
template <class F>
void for_each_nonadjacent_edge_pair(F&& f) {
  for (int a = 0; a < component_count; ++a) {
    const ComponentRecord& ra = component_table[a];
    const int ea = last_edge_of_component(a);
    const bool long_enough = ra.last - ra.first >= 3;
    for (int i = ra.first; i <= ea; ++i) {
      if (long_enough) {
        const int j0 = bead_next[bead_next[i]];
        if (i < j0) {
          const int jmax = bead_prev[i] == ea ? bead_prev[ea] : ea;
          for (int j = j0; j <= jmax; ++j) f(i, a, j, a);
        }
      }
      for (int b = a + 1; b < component_count; ++b) {
        const int first = component_table[b].first, eb = last_edge_of_component(b);
        for (int j = first; j <= eb; ++j) f(i, a, j, b);
      }
    }
  }
}

// f(i, a, j, b) for each component a, each edge i of a, each later component b, each edge j of b.
template <class F>
void for_each_edge_pair_between_components(F&& f) {
  for (int a = 0; a < component_count; ++a) {
    const int fa = component_table[a].first, ea = last_edge_of_component(a);
    for (int i = fa; i <= ea; ++i)
      for (int b = a + 1; b < component_count; ++b) {
        const int fb = component_table[b].first, eb = last_edge_of_component(b);
        for (int j = fb; j <= eb; ++j) f(i, a, j, b);
      }
  }
}

// The componentwise minimum and maximum of every component's beads (one entry per component).
void compute_component_boxes(std::vector<Vec3>& mins, std::vector<Vec3>& maxs);

// f(i, a, j, b) for each pair a < b whose bounding boxes overlap (within 1e-5): each edge i of
// a, each edge j of b. Distant pairs of components are skipped whole.
template <class F>
void for_each_edge_pair_of_overlapping_components(F&& f) {
  if (component_count < 2) return;
  std::vector<Vec3> mins, maxs;
  compute_component_boxes(mins, maxs);
  for (int a = 0; a < component_count; ++a) {
    const int fa = component_table[a].first, ea = last_edge_of_component(a);
    for (int b = a + 1; b < component_count; ++b) {
      if (!do_boxes_overlap(mins[a], maxs[a], mins[b], maxs[b])) continue;
      const int fb = component_table[b].first, eb = last_edge_of_component(b);
      for (int i = fa; i <= ea; ++i)
        for (int j = fb; j <= eb; ++j) f(i, a, j, b);
    }
  }
}

// Nothing with fewer than 2 components; else f(i, last, j, c) for each edge i of the last
// component, each component c before it, each edge j of c.
template <class F>
void for_each_edge_pair_with_last_component(F&& f) {
  if (component_count < 2) return;
  const int last = component_count - 1;
  const int fl = component_table[last].first, el = last_edge_of_component(last);
  for (int i = fl; i <= el; ++i)
    for (int c = 0; c < last; ++c) {
      const int fc = component_table[c].first, ec = last_edge_of_component(c);
      for (int j = fc; j <= ec; ++j) f(i, last, j, c);
    }
}

// ---- Allocation ----
// With n > 0 and mode 1: makes the bead arrays hold n beads when they hold fewer. A growth parks
// the present link (raising alloc_reload_pending) and leaves the store empty with the new
// capacity; recall_parked_knot puts the link back. Otherwise prints the capacity. A failed
// allocation complains "!can't get memory for %d beads" and leaves the store as it was.
// Returns false only when a growth failed.
bool allocate_beads(int n, int mode);
// With n > 0 and mode 1: makes the table hold n + 2 records when it holds fewer (n + 4 records
// allocated). The records in use are kept. Otherwise prints the capacity less 2.
// Returns false only when a growth failed.
bool allocate_components(int n, int mode);
// Lines from a file's data, a message or secure input may grow the link, and the store that
// holds it, to at most this many beads and components, with graphics or without; the growths
// of the store and the construction protocol refuse more.
constexpr long long kMaxUntrustedBeads = 1000000;
constexpr long long kMaxUntrustedComponents = 10000;
// True (after the complaint) when untrusted lines are running and the link would grow beyond
// those bounds to beads beads in components components.
bool untrusted_growth_refused(long long beads, long long components);
// Empties the store and gives its memory back: no beads, no records, nothing parked, as before
// the first allocation (whose report stays silent again). For a fresh start in one process.
void release_knot_store();
// The body of the allocate command: "components"/"comps" (prefix) allocate records for
// second_int, "beads" beads for second_int, anything else beads for first_int; then the parked
// link is recalled.
void allocate_storage(const std::string& word, int first_int, int second_int, int argc);
// Puts the link parked by a growth back into the store (relinked, knot_changed); false when
// nothing is parked or it no longer fits. Clears alloc_reload_pending.
bool recall_parked_knot();
// (Re)allocates bead_clusters zeroed with bead_capacity entries; complains
// "!Can't get memory for cluster array." and returns false when memory is short.
bool allocate_cluster_array();
// The size text of the allocation reports: "%.0f kilobytes", "%.2f megabytes", ...
std::string format_memory_size(long long bytes);

// ---- Deletion primitives ----
// nargs < 1: "needs an argument". A prefix of "all" empties the store; "last" (prefix) or a
// valid index removes that one component; an index naming no component does nothing.
void delete_component(int index, const std::string& word, int nargs);
// Deletes every selected component (keep 0) or every unselected one (keep nonzero).
void delete_selected_components(int keep);
// Keeps component index and deletes all others; "!needs an argument" without one,
// "!invalid parameter `%d" for a bad index.
void keep_component(int index, int nargs);

// Registers the store's argument form \c (\cnb, \cnbm1, \cnc, \cncm1).
void register_knot_store_commands();
