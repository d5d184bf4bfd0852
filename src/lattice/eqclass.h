// Equivalence classes of lattice conformations: sets of canonical NEWS words of one length
// that the engine's 0 move connects. The `eqclass` command locates the engine's knot among
// the classes, grows a class by random 0-move walks and keeps the classes in a folder of
// plain text files, "<folder>/<number>.news", one word per line.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

struct EqClass {
  int number = 0;
  int knot_length = 0;  // the length of its words
  std::vector<std::string> members;  // in the order they were found
  std::unordered_set<std::string> member_set;
  // Appends word unless it is a member already; true when it was added.
  bool add(const std::string& word);
  bool contains(const std::string& word) const { return member_set.count(word) != 0; }
};

struct EqClassSettings {
  bool achiral = false;
  int same_limit = 1000;  // consecutive passes that find nothing new before expand stops
  int steps = 108;        // BFACF moves per expansion pass
  std::string directory;  // remembered by load
};

extern std::vector<EqClass> eq_classes;
extern EqClassSettings eqclass_settings;

// A class line longer than this is skipped with a complaint.
constexpr std::size_t kMaxClassLine = 599;

// Reads the classes "DIR/0.news", "DIR/1.news", ... up to the first missing file.
void load_eq_classes(const std::string& dir);
// Writes every class into DIR (created when missing), each file complete or not at all.
void save_eq_classes(const std::string& dir);
// Grows the class by 0-move walks of the engine from its first word; it ends after as many
// consecutive passes as the same limit found nothing new, once the class holds max_members
// words, or after the default run time (default_run_seconds), and says how many members the
// class holds.
void expand_eq_class(EqClass* c, std::size_t max_members = static_cast<std::size_t>(-1));
// Looks the engine's knot up; with create a class is made for it when it is in none. Returns
// the class made, or null.
EqClass* locate_eq_class(bool create);
void register_eqclass_commands();
