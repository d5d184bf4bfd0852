// Sequence files: many knots one after another (the output of a sampling run), in one of six
// formats recognised from the first bytes. `sequence` opens one and loads its first knot;
// every `sequence next` loads the next in place of the link, or the next two as one link in
// the two-polygon (2SAP) mode. A knot is installed only when it read whole: a damaged one
// leaves the previous knot and ends the sequence. The same command opens the file into which
// the lattice engine's `clk write` appends CUBE records.
#pragma once
#include <cstdio>
#include <string>

extern bool sequence_at_end;       // no further knot (set at start, at the end, on bad data)
extern int sequence_knot_number;   // the number the next announced knot takes
extern int sequence_value_limit;   // integers one text lattice line may hold
extern std::FILE* write_sequence_file;

// Opens a sequence and loads its first knot; false after a complaint.
bool open_sequence(const std::string& name);
// The next knot (or pair); nothing once the sequence has ended.
void next_sequence_knot();
void close_sequence();
// numv: with a count (argc 2) the limit becomes 3 N + 22; always prints it.
void set_sequence_vertex_limit(int n, int argc);

// Smooth tubes give way to cylinders and beads (lattice knots read better so).
void leave_smooth_drawing_mode();

// Registers `sequence,sequ,seq`, the until condition seqend and the writer behind `clk write`.
void register_sequence_commands();
