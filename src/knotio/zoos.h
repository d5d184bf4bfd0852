// Zoos: named, ordered collections of knots held as knot objects, each in a named cell. They
// are filled from the current knot, from a folder of knot-object record files, from a
// sequence file or from the first entries of the knot catalogue, and written whole as a movie
// file of records. Zoos live in memory only; `reset` empties them.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "knotio/knot_objects.h"

struct ZooCell {
  std::string name;
  Knot cellKnot;
  double cellScale = 1.0;
  std::string createCommand;
  std::array<std::array<double, 4>, 3> colours{};
};

struct Zoo {
  std::string name;
  std::vector<ZooCell> cells;
  std::array<std::array<double, 4>, 3> colours{};
};

extern std::map<std::string, Zoo> zoos;
extern Zoo* current_zoo;  // null: none
extern int zoo_counter;

// The zoo of that name, or null after "!no zoo with name `NAME'".
Zoo* find_zoo(const std::string& name);
void clear_zoos();
// Prints the record reader's messages: "!" texts as complaints, others as lines.
void print_record_message(const std::string& text);

void register_zoo_commands();
