// The `clk` options recombo, tclasp and parsites: finding, counting, listing and marking
// recombination sites, clasps and parallel sites, performing recombinations and strand
// passages, the arc-distance histogram of recombination sites with its CSV record file, and
// turning the knot onto its first site.
#pragma once

#include <string>

#include "core/command_args.h"

// The histogram's range (0 .. 108 at start) and whether a record file is open.
struct RecomboRecord {
  int min = 0, max = 108;
  int below = 0, within = 0, above = 0;
};
const RecomboRecord& recombo_record();
bool recombo_record_file_open();
// Opens the record file (a null name only closes the open one).
void open_recombo_record_file(const char* name);
void write_recombo_record(const std::string& label, bool labelled);

void lattice_recombo_option(CommandArgs& a);
void lattice_tclasp_option(CommandArgs& a);
void lattice_parsites_option(CommandArgs& a);
