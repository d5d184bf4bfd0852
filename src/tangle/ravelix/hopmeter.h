// The crossing-change distances between the knots of the rational universe: the table of
// pairs one crossing change apart (from the compressed distance file), the graph of shortest
// paths between two knots, and the entry the solver command calls.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tangle/ravelix/rational_knot_table.h"

// The number of bytes the distance file decodes to: one bit per ordered pair.
constexpr int kDistanceTableBytes = kRationalKnotSlots * kRationalKnotSlots / 8;

extern std::string hopmeter_error_text;
// The command lines of the last run: the loader's note and the script of a 3-D query.
extern std::vector<std::string> hopmeter_output_lines;

struct DistanceNode {
  std::uint32_t visited = 0, dist = 0, distA = 0, distB = 0;
  std::int32_t p = 0, q = 0, index = 0;
  bool valid = false;
  DistanceNode* next = nullptr;
  DistanceNode* parent = nullptr;
};

// args: A, B, then optionally flags and three more values. 1 on success, 0 after an error
// (in hopmeter_error_text); the lines to run are in hopmeter_output_lines either way.
int run_hopmeter(const std::vector<int>& args, const std::string& distance_file);
// Sets the error and releases the table, so that the next run reads the file again.
void set_hopmeter_error(const std::string& text);
int load_distance_bits(const std::string& file_name);
bool distance_table_loaded();
// Flag of the pair (a, b) of knot numbers; the table must be loaded.
bool knot_distance_flag(int a, int b);
// The knots on shortest paths from a to b and the single steps between consecutive levels,
// in adjacency (n x n); the nodes, or empty after an error.
std::vector<DistanceNode> build_distance_graph(int& distance, int& count, int a, int b, std::vector<int>& adjacency);
// The knots one crossing change from p/q with fewer crossings than limit, in table order.
// False after an error (in hopmeter_error_text; the table must be loaded).
bool distance_one_knots(int p, int q, int limit, std::vector<std::pair<std::int32_t, std::int32_t>>& pairs);
// The pairs as the records (p, q: int32, host order) of a pair file; false after an error.
bool write_knot_pairs(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs, const std::string& file);
// The answer to a children query: the knots one crossing change from p/q with fewer crossings
// than limit, written to file as the records (p, q: int32, host order) that an rpdata line
// reads, and that line. False after an error (in hopmeter_error_text; the table must be loaded).
bool write_reaction_children(int p, int q, int limit, const std::string& file, std::string& line);
// Appends text (lines ending in "\n") to the output lines of the current run.
void write_hopmeter_text(const std::string& text);
// The scratch folder of the companion scripts (the folder "&" names resolve in).
extern std::string hopmeter_scratch_directory;
