// The native knot file (".k"): a 16-byte header, then tagged sections, then "endf".
//
// A tag is four letters or digits; the case of its first two characters frames its payload:
// first not upper case, no payload ("comp", "endf"); first upper and second not, one 4-byte
// word ("Attr", "Iter"); both upper, a u32 length and that many bytes ("LOCF", "META").
// Numbers are big-endian, except the view matrix of VIEW (sixteen little-endian doubles).
//
// A file is read completely into a LoadedKnot, apart from the store, and installed only when
// it read without error: a truncated or malformed file never touches the current link.
// Sections owned by other features are reached through a small registry (tag -> reader,
// place in the file -> writer); a tag without a reader is skipped by the framing rule.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "command/knot_metadata.h"
#include "core/vectors.h"

// The most beads and components any knot file may bring (every reader keeps to them): far
// beyond any link the program can relax or draw, they keep a hostile file from asking for
// absurd amounts of memory.
constexpr long long kMaxLoadedBeads = 50000000;
constexpr long long kMaxLoadedComponents = 1000000;
// The most a file may bring now: those, or while untrusted lines run the bounds that hold for
// the link they make (core/knot_store.h), so that a reader stops before it holds more.
long long loaded_bead_limit();
long long loaded_component_limit();

// One component as the file gave it.
struct LoadedComponent {
  int closed = 1;
  bool has_radius = false;
  double radius = 0.0;
  bool has_colour = false;
  std::array<double, 3> colour{};
  bool has_twist = false;
  double twist = 0.0;
  std::string name;  // kept only when at most 20 characters
  bool has_coordinates = false;
  std::vector<Vec3> points;
};

// A whole file read, waiting to be installed.
struct LoadedKnot {
  std::vector<LoadedComponent> components;
  std::size_t bead_total = 0;  // points over every component
  bool has_name = false;
  std::string name;
  bool has_clusters = false;
  int cluster_count = 0;
  std::vector<std::pair<int, int>> cluster_entries;  // (bead number in this file, cluster id)
  bool has_view = false;
  std::array<double, 16> view{};
  int iteration = 0;
  int fraction_p = 0, fraction_q = 0;
  bool twist_seen = false;
  bool colour_seen = false;
  MetaList metadata;
  std::vector<std::string> commands;                 // COMM lines, run after installing
  std::vector<std::function<void()>> install_steps;  // the registered owners' sections
};

// What a registered section reader sees: the stream just after the tag, the bytes that remain,
// the beads present before a combining load (bead numbers in the file are shifted by it), and
// the knot being read. A reader stores what it read in the knot or as an install step (run
// only when the whole file read); it returns 1 to go on and 0 (after a complaint) to fail.
struct KnotFileInput {
  std::FILE* in = nullptr;
  long long size = 0;  // where the stream ends, counted as ftell counts
  int bead_offset = 0;
  LoadedKnot* knot = nullptr;
  long long remaining() const;
};
using KnotSectionReader = int (*)(KnotFileInput& input);
void add_knot_section_reader(const char* tag, KnotSectionReader reader);

// Where an owner's sections go in a written file; within a place, by ascending order.
enum class KnotSectionPlace {
  AfterName,         // META 10, DNAL 20
  BeforeComponents,  // WORM 10, BLOK 20
  InComponent,       // after each component's coordinates: TRIA 10, ATGC 20
  AfterComponents,   // CELT 10, THOL 20
};
// component is -1 outside InComponent; a writer returns 0 to stop the save. A writer added
// again at its place is kept once.
using KnotSectionWriter = int (*)(std::FILE* out, int component);
void add_knot_section_writer(KnotSectionPlace place, int order, KnotSectionWriter writer);
// An owner whose section holds something of its own without the link (the Celtic design):
// a native file is worth saving while any of them says so, with or without components.
void add_knot_section_content(bool (*has_content)());
bool knot_sections_have_content();

// The WORM section frames itself apart from the rule above: its length field holds 16n + 4
// for n segments, and 16n + 16 bytes follow it. A length below 20 holds no segment. Both
// readers of native files (the loader and the record reader) keep to this.
constexpr std::uint32_t kWormSectionMinLength = 20;
inline long long worm_section_segments(std::uint32_t length) { return (static_cast<long long>(length) - 4) / 16; }
inline long long worm_section_bytes(std::uint32_t length) { return 16 * worm_section_segments(length) + 16; }

// The rational fraction p/q of the current knot (q 0: none).
struct KnotFraction {
  int p = 0, q = 0;
};
extern KnotFraction knot_fraction;

// The 12 bytes "Skeinora 1.0" that start the file.
bool has_native_knot_magic(const std::uint8_t* data, std::size_t size);
// Reads every section after the 12 magic bytes; true on success, false after a complaint.
// The bytes read up to and including the end tag go to consumed when it is given (files
// that follow one another in a sequence start there).
bool read_native_knot_file(const std::uint8_t* data, std::size_t size, int bead_offset, LoadedKnot& knot,
                           std::size_t* consumed = nullptr);
// The same, read from the stream f where its magic bytes begin (at f's position): the file
// is never held whole, only what the link keeps. size is where the stream ends, as ftell
// counts; every section's length is checked against it before it is read.
bool read_native_knot_stream(std::FILE* f, long long size, int bead_offset, LoadedKnot& knot,
                             long long* consumed = nullptr);
// Puts the knot into the store, after the present link (combine) or in its place, growing the
// store first; false (after a complaint) leaves the store as it was. Sets the knot's name,
// metadata, clusters, view, fraction and iteration; runs the owners' install steps. The COMM
// lines are the caller's to run.
bool install_loaded_knot(LoadedKnot& knot, bool combine);
// Run by install_loaded_knot once the store has room, before the components go in, in the
// order added (the tangle holders forget the link a plain load replaces, the worms every
// link a load gives up); a hook added again runs once.
void add_knot_install_hook(void (*hook)(bool combine));
// While the install steps run: the store's index of the first loaded component and of its
// first bead (0 for a plain load, the old counts for a combining one).
extern int installing_first_component;
extern int installing_first_bead;
// A component without beads: "!null component found (no beads)".
bool find_null_component(const LoadedKnot& knot);

// Writes the current link as a native file with the coordinates of save format sformat (0
// LOCF, 1 LOCS, 2 LOCC, 4 LOCI, 14 LOCD, 21 CUBE). False when a write failed or a component
// could not be written as lattice steps (the file must then be thrown away).
bool write_native_knot_file(std::FILE* out, int sformat);
