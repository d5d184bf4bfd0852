// Glue clusters: beads identified with one another (same place, moved together by the
// relaxation), and the marking of their chain neighbours.
#pragma once
#include <string>

#include "core/command_args.h"

constexpr int kMaxClusters = 127;

void run_glue_command(const std::string& word1, const std::string& word2, int i1, int i2, int argc);
// Glues two beads, or performs "initialize" and "show"; true when it glued (or for those two).
bool glue_beads(const std::string& word, int b1, int b2, int argc);
// Glues every pair of open ends closer than the threshold written in text.
void glue_auto(const std::string& text);
void show_clusters();
// Writes value into the cluster entries of b's chain neighbours.
void mark_cluster_neighbours(int b, int value);
void glue_command(CommandArgs& args);
// Whether bead v may move straight onto bead w without passing the link through itself. The
// deformations fill it at start-up; while it is missing (this floor on its own) beads are
// glued unchecked.
using GlueMoveCheck = bool (*)(int v, int w);
extern GlueMoveCheck glue_move_check_hook;
// Forgets every cluster: every bead free and no cluster counted.
void drop_clusters();
