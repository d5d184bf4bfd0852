// DNA base pairs and sequences: a base-pair triad (an orthonormal frame and a base index) per
// bead and a base sequence (one letter A, T, G or C per bead) per component, set by `dna`
// (alias `bptriad`), spoken through the speech program and kept in native knot files as the
// TRIA and ATGC sections of each component. The display lists of atoms and bases are kept as
// recorded drawing steps that the drawing floor replays.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

struct BasePairTriad {
  Vec3 u, v, w;
  int shape = 0;  // 0 .. 3: A, T, G, C
};

// Entry b for bead b; both tables follow the store's capacities (dna_tables_follow_store).
extern std::vector<BasePairTriad> base_pair_triads;
extern int base_pair_triad_count;
// Entry c for component c; an empty text means none.
extern std::vector<std::string> base_sequences;
extern int base_sequence_count;
// Replaces a table made for another capacity by a fresh one (its contents are lost).
void dna_tables_follow_store();

extern Vec3 base_pair_dimensions;  // (0.9, 0.4, 0.1); the box reaches twice each value
extern double base_pair_scale;     // 5/17
extern bool fancy_base_pairs;
extern int dna_atom_shape;
extern int dna_voice;
const char* dna_voice_name(int voice);

// One recorded atom: its colour and its solid (dna_atom_shape at the time) of the size.
struct DnaAtom {
  bool defined = false;
  Vec3 colour;
  int shape = 0;
  double size = 0.0;
};
// One step of a recorded base: save or restore the transformation, draw an atom at a point,
// rotate (angle in degrees about an axis), scale uniformly, translate.
struct DnaBaseStep {
  enum Kind { kPush, kPop, kAtom, kRotate, kScale, kTranslate } kind = kPush;
  int atom = 0;
  double a[4] = {0, 0, 0, 0};
};
extern std::vector<DnaAtom> dna_atoms;                     // empty: no atom lists reserved
extern std::vector<std::vector<DnaBaseStep>> dna_bases;    // empty: no base lists reserved

void set_standard_triads(double angle_degrees);
// word empty with random set: random bases and frames.
void set_base_sequences(bool random, std::string word);
void reset_dna_bases();

// dna (alias bptriad); the TRIA and ATGC sections.
void register_dna_base_commands();
