// The universe of the knot-distance table: the two-bridge knots to 13 crossings, each
// chirality in a slot of its own, plus the non-two-bridge knots of 8 crossings that keep
// their place in the standard numbering; and the names of those knots by fraction.
#pragma once
#include <cstdint>
#include <string>

constexpr int kRationalKnotSlots = 1504;
// q of a slot that holds a knot which is not two-bridge (p is then its determinant).
constexpr int kNonRationalMarker = -3;

extern std::int32_t rational_knot_p[kRationalKnotSlots];
extern std::int32_t rational_knot_q[kRationalKnotSlots];

// One row of the name table: crossings_mirror holds the crossing number in its low 7 bits
// and the mirror flag in its high bit; index 0 means the knot has no standard name.
struct RationalKnotName {
  std::uint16_t p, q;
  std::uint8_t crossings_mirror, index;
};
constexpr int kRationalNameBuckets = 47;
constexpr int kRationalNameRows = 1408;

// The generated data (a row with p = 0 ends the name table).
extern const std::int32_t kRationalKnotUniverseP[kRationalKnotSlots];
extern const std::int32_t kRationalKnotUniverseQ[kRationalKnotSlots];
extern const RationalKnotName kRationalKnotNames[kRationalNameRows + 1];
extern const std::uint16_t kRationalNameBucketStarts[kRationalNameBuckets];

void build_rational_knot_table();
// The slot of N(p/q), q replaced by the slot's q when the match is only up to the knot
// type; 0 with ok false (and the distance error set) when the knot is not in the universe.
int find_rational_knot(int p, int& q, bool& ok);
// "p/q  c.i" (with "*" for a mirror image) or "S(p,q)" for a row without a standard name; the
// command builds the knot ("load c.i[;refl z]" with flag 256 for a named knot, else
// "tangle (p/q)"). False, and nothing written, for a fraction not in the table.
bool name_rational_knot(std::string& name, std::string* command, int flags, int p, int q);
// The same with the bracket form "p/q (c.i)", "p/q (c.i*)" or "S(p,q)".
bool name_rational_knot_bracketed(std::string& name, int p, int q);
