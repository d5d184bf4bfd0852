// The knot catalogue: the table of 384 knots and links addressed by number (knots to ten
// crossings, links to nine, the unlinks of two to five components), the special collection,
// and the newcd and decorative catalogues. Entries are knot files found along the
// read path; `knot` hands the chosen name to the loader as `load` would.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

// Knot files sit a floor above: the loader and the label setter are filled in at start-up.
// The loader takes the name as `load` takes its one argument and gives 1 when a link loaded.
extern std::function<int(const std::string& name)> catalogue_load_hook;
extern std::function<void(int a, int b, int c, int count)> catalogue_label_hook;

constexpr int kCatalogueEntries = 384;

extern int catalogue_folder;      // key of catalogue_folder_table: 1 basic, 2 ms, 4 mseq, 8 mscl
extern bool writhe_catalogue;     // "_" names (table chirality) instead of "."
extern std::map<int, std::string> catalogue_folder_table;

struct SpecialEntry {
  std::string text;
  int age = 0;
};
extern std::map<int, SpecialEntry> special_collection;
extern bool special_collection_loaded;
extern std::vector<std::string> newcd_manifest;

// Crossing number, index and component count of table entry number (1..384), and its file
// name in the current folder and naming; any out argument may be null. Outside the range,
// prints "index must be in the range from 1 to 384" and gives false.
bool get_knot_table_name(int number, int* crossings, int* index, int* components, std::string* name);

void knot_command_body(const std::string& word1, const std::string& word2, int int1, int int2,
                       const std::string& word3, int count);
// The panel's catalogue buttons: the body with an empty second word.
void run_knot_command(const std::string& word1, int int1, int int2, const std::string& word3, int count);

bool load_special_collection();
void load_random_special_knot();
void load_random_newcd_knot();
void load_random_decorative_knot(int crossings, const std::string& letter, int count);
// Forgets the special collection and the manifest (so a test can give them anew).
void forget_catalogue_lists();

void register_knot_catalogue_commands();
