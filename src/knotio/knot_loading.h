// Loading links: the load command's forms, the special file names, recognising a file's
// format, and the work done after every load. Also the names of the files last loaded and
// saved and the ring of recent saves, which the save command fills.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/clock.h"  // last_load_time, last_save_time
#include "knotio/native_knot_file.h"

extern std::string last_loaded_file;  // empty: none
extern std::string last_saved_file;
extern std::array<std::string, 10> recent_saved_files;
extern int recent_saved_index;  // the slot the next save fills
extern std::string quick_save_prefix;
extern std::string last_quick_save_prefix;
extern std::string last_quick_save_name;  // "__not_set" at start
extern int load_bead_offset;
extern int twist_section_seen;
extern int file_colours_given;

struct CatalogueLabel {
  bool on = false;
  int crossings = 0, index = 0, components = 0;
};
extern CatalogueLabel catalogue_label;

// Where features not built here plug in; each may be null (the form then complains).
// Named knot memory: recall (with combine) and store; 1 on success.
extern int (*recall_knot_hook)(const std::string& name, int combine);
extern int (*store_knot_hook)(const std::string& name);
// Coordinate text, VECT and AFM files: fill the knot from the file's bytes; false after a
// complaint. They run only when the file is not a native knot file.
extern bool (*read_text_knot_hook)(std::FILE* f, const std::string& name, LoadedKnot& knot);
extern int (*read_afm_file_hook)(const std::string& name);
// `load chrom FILE.fa ...`: a sequence file walked into a link (the load command's ints and
// argc; word 3 is the sampling interval).
extern int (*read_chromosome_walk_hook)(const std::string& name, const int* ints, int argc);
// The direct sum of the current link and a file's components.
extern int (*direct_sum_hook)(const std::string& file, int a, int b, int argc);
// What a loaded or saved file holds, for its messages: "knot", "link", or "file" for one
// without components (a Celtic design alone).
const char* link_word(int components);

// The name saved k saves ago (0: the last); empty when that slot is empty.
std::string recent_saved_file(int k);
// Records a successful save in the last-saved name and the ring.
void remember_saved_file(const std::string& name);
// &NAME -> preferences folder/NAME; false after a complaint.
bool preferences_file_name(std::string& name);

// argc 1 loads word1; argc 2 takes word1 as the option ("combine", "osum") and word2 as the
// file. 1 when a link was loaded.
int load_knot_file(const std::string& word1, const std::string& word2, int argc);
// Loads a file's bytes (a native knot file, or text through the text reader) in place of the
// link or after it; the loader's work after a successful read included. For loaders that
// have the bytes already.
int load_knot_bytes(const std::string& bytes, const std::string& name, bool combine, bool reflect);
// The most bytes a knot file needs for a link of beads beads in components components, in
// whichever format needs the most.
long long knot_file_bytes_needed(long long beads, long long components);
// True (after the complaint, which names the file's size and the limit) when a knot file of
// size bytes is larger than any link the bounds now in force allow can need: those of untrusted
// lines while they run, else the readers' own (within the 2 GB their offsets reach).
bool knot_file_too_large(const std::string& name, long long size);
void reset_knot_file_state();
void recolour_after_load();
void set_catalogue_label(int a, int b, int c, int count);
// Runs the command lines taken from a file, as one untrusted source: only the commands safe
// from a file's data run, no file is written, no program started, and together they keep to
// one budget of work.
void run_untrusted_command_lines(const std::vector<std::string>& lines);

void register_io_commands();
