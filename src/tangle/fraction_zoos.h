// Conway-fraction zoos: the two files of two-bridge knots and links (name and fraction p/q per
// line), the three fraction lists the solver's zoos show (R1 the knots one crossing change
// from N(A/B), R2 and R3 rational tangles for f1/g1 and f2/g2), the zoo cell callback that the
// knot-zoo grid calls, paging, and the lookup of a knot by its fraction (`zangle`).
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct FractionZooEntry {
  std::string name;          // the file's token without "^" and "*"
  std::string display_name;  // the name, with "*" appended when marked
  std::int32_t p = 0, q = 0;
  int marked = 0;
};

struct FractionFile {
  int count = 0;  // 0: not read (or the last reading failed)
  std::vector<FractionZooEntry> entries;
  std::string file_name;
};
// 0 the knots, 1 the links; fraction_file_index selects the one every lookup and zoo uses.
extern FractionFile fraction_files[2];
extern int fraction_file_index;

struct FractionList {
  int count = 0;
  int window_start = 0;
  int picked = 0;
  int open_ended = 0;  // holds only the current window, made again for every window
  std::vector<std::int32_t> p, q;
};
// R1 (index 0), R2 (1), R3 (2); null until the lists are made.
FractionList* fraction_list(int k);
void make_fraction_lists();

extern int zoo_kind, fraction_target, zoo_size;
extern int zoo_window_start[5];
extern FractionList* tzoo_target;
extern double saved_view_scale, saved_tube_radius;
// A..B pair whose neighbours list R1 holds (0/0: none).
extern int last_distance_pair[2];

// The knot-zoo grid of the view (rows = cols = size, first cell number first); nothing
// without a display. Filled by the workspace at start-up.
extern void (*open_fraction_zoo_hook)(int first, int size);
// Shows or hides the distance-1 zoo's prev/next buttons and refreshes the panel; filled by
// the solver panel page.
extern void (*solver_zoo_buttons_hook)(int shown);
extern void (*solver_panel_refresh_hook)();

// count records of two 4-byte integers (p, then q, host order) from a file along the read
// path; a count the file's size cannot hold is refused before anything is allocated. whole is
// the number of whole pairs the file holds (or was read) when it falls short.
enum class PairFileRead { kOk, kNotOpened, kShort };
PairFileRead read_pair_file(const std::string& file, int count, std::vector<std::int32_t>& pq, int& whole);

int read_fraction_file();
// The first entry of the current file with p/q, or null.
const FractionZooEntry* find_fraction_entry(int p, int q);
// The display name of the first entry of the current file with p/q; empty when absent.
std::string fraction_display_name(int p, int q);
void tsolver_read_fractions(const std::string& file_name, int count, FractionList* list);
void tsolver_read_fractions(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs, int count,
                            FractionList* list);
int rslzfg(FractionList* list, int n);
void rstz(const std::string& file_name, int count);
void read_distance_one_list(const std::string& file_name, int count);
void open_solver_zoo(int kind);
void page_solver_zoo(int direction);
void step_distance_one_zoo(int delta);
void select_zoo_kind(int radio_value);
// The caption of cell n (from 1) is left in the returned text; pick 0 draws, 1 applies.
std::string show_fraction_zoo_cell(int n, int pick);
std::string ctsfrz(int n, int pick);
void load_knot_by_fraction(const std::string& text);
// The solver's target words for the zoo prompt: "A and B", "Z and V", ...
const char* fraction_zoo_target_words();

void register_fraction_zoo_commands();
