// Links from text: plain coordinate lists (what many programs write, and the text save
// formats), the VECT polyline format, and DNA or other sequence files turned into a walk in
// space. Each reader fills a LoadedKnot apart from the store, so a malformed file never
// touches the current link or its name.
#pragma once
#include <array>
#include <cstdio>
#include <string>

#include "knotio/native_knot_file.h"

// Coordinate text read from the stream f, line by line (a file whose first line begins "VECT"
// goes on as VECT); true when at least one bead was read, false after a complaint (or, without
// one, for no beads). bead_offset is the number of beads the link keeps when the load combines.
bool read_coordinate_text(std::FILE* f, int bead_offset, LoadedKnot& knot);
// The lines of a text knot file (text_knot_readers.cpp).
class TextKnotLines;
// The VECT body after its first line.
bool read_vect_text(TextKnotLines& lines, int bead_offset, LoadedKnot& knot);

// The weights of the letters a, c, g, t in the walk; they persist between loads.
extern std::array<double, 4> walk_weights;
// Each weight becomes total / its count (a letter never seen keeps weight 1), and is printed.
void set_walk_weights(double total, const std::array<long long, 4>& counts);
// `load chrom FILE [S [M [A C G T]]]`: ints and argc are the load command's (word 3 is S);
// replaces the link by the walk when at least one bead was read. 1 when it did.
int read_chromosome_walk(const std::string& name, const int* ints, int argc);

// Installs the readers into the loader.
void register_text_knot_readers();
