// The command script that builds a part of the knot distance graph as a link in the arena:
// one component per pair of knots a crossing change apart, glued at shared knots, labelled
// and coloured, with buttons; and its two companion scripts (images and annotations).
#pragma once
#include <cstdint>
#include <string>

// Flags: 16 neighbourhood of knot a0 within the first a0 + a1 knots; 32 shortest paths from
// a0/a1 to a3/a4 (64: a0 and a1 are knot numbers); otherwise the first a0 knots with a1 beads
// per component; 128 a plane layout; 256 named knots load from the catalogue. 1 after the
// script is written (to the output lines), 0 after an error or the usage text.
int write_reaction_path_script(int a0, int a1, const std::int32_t* universe_p, const std::int32_t* universe_q, int flags,
                               int a3, int a4, const std::string& scratch_directory, int file_number);
