// Commands that act on whole components (by number, name or keyword) and on single beads.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

// Drawing switches that the component commands turn on: per-component tube radius, and
// per-component rings per edge and segments around; the largest resolutions accepted.
extern int multi_valued_cylinders;
extern int per_component_resolution;
extern int maxncur;
extern int maxnseg;

// Set by the relaxation: true when bead i may slide onto the midpoint of its neighbours without
// passing through another edge. Without it, bead deletion does no safety test.
extern bool (*bead_slide_test_hook)(int bead);
// Set by the Gauss-code builder: the extended Gauss code of closed polylines.
extern std::string (*gauss_code_hook)(const std::vector<std::vector<Vec3>>& polylines);

// The designator lookup. A reserved word gives false (index untouched); with no index wanted
// any other word gives true; otherwise the first component of that exact name, or index -1,
// the complaint "no component with name `%s'" and false.
bool find_component_by_name(const std::string& word, int* index);
bool is_reserved_component_word(const std::string& word);

// Deletes bead i, joining its neighbours, when its component keeps at least dbmin beads, when
// (unless forced) it can slide away safely, and when it is not glued. True when deleted.
bool try_delete_bead(int i, bool forced);
// Set by the tangle holders: a holder's end bead is never deleted, and the holders' bead
// numbers above a deleted bead move down.
extern bool (*bead_protected_hook)(int bead);
extern void (*bead_removed_hook)(int bead);
bool delete_bead(int i);
// Deletes every open component.
void reap_open_components();

void register_component_commands();
