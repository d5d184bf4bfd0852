// Moving knots between the knot store and the lattice engine: loading the current knot onto
// the lattice, showing the engine's knot as beads again, NEWS words in and out, and the `clk`
// options that inspect and constrain the engine's components.
#pragma once

#include <cstdio>
#include <string>

#include "core/command_args.h"
#include "lattice/lattice_engine.h"

// A new engine holding the knot store's knot, or null after a complaint.
LatticeKnot* load_knot_into_bfacf();
// Appends one engine component to the knot store (no knot_changed).
void show_bfacf_knot(const LatticeKnot* engine, const LatticeComponent* component);
// Replaces the whole knot store by the engine's knot; false (store untouched) on a refusal.
bool install_bfacf_knot(LatticeKnot* engine);
// Builds one closed component from a NEWS word and loads it into the engine.
void load_news_string(const std::string& word);
// 1 with the engine's NEWS word (canonical when asked) in word; 0 and empty when nothing is loaded.
int engine_news_word(std::string& word, bool canonical, bool achiral);
// The parameter iteration follows the engine's move count (which may outgrow it).
void show_engine_iterations(const LatticeKnot* engine);
void report_bfacf_info(const LatticeKnot* engine);

// Plug-in points of features built elsewhere: the native knot file loader (true when the
// file was read into the store) and the sequence writer's open output (null when none).
extern bool (*bfacf_load_knot_file_hook)(const std::string& path);
extern std::FILE* (*bfacf_sequence_file_hook)();

// The options (words after `clk`).
void bfacf_load_option(CommandArgs& a);
void bfacf_combine_option(CommandArgs& a);
void bfacf_copy_option(CommandArgs& a);
void bfacf_news_option(CommandArgs& a);
void bfacf_write_option(CommandArgs& a);
void bfacf_info_option(CommandArgs& a);
void bfacf_check_option(CommandArgs& a);
void bfacf_recentre_option(CommandArgs& a);
void bfacf_edgecsv_option(CommandArgs& a);
void bfacf_distance_option(CommandArgs& a);
void bfacf_minedges_option(CommandArgs& a);
void bfacf_nedges_option(CommandArgs& a);
void bfacf_freeze_option(CommandArgs& a);
void bfacf_thaw_option(CommandArgs& a);
void bfacf_efreeze_option(CommandArgs& a);
void bfacf_equilateral_option(CommandArgs& a);
