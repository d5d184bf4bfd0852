// The fixed enumeration of all rational tangles p/q by crossing number that the solver's
// tangle zoos page through: 0/1, 1/0, 1/1, -1/1, then for each crossing number c >= 2 the
// compositions of c whose first part is not 1, each as p/q, -p/q, q/p, -q/p.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using RationalPair = std::pair<std::int32_t, std::int32_t>;

// At most count pairs (1 .. 102) after the first skip pairs of the sequence; ok = 0 and an
// empty result when the arguments are refused (the reason in rational_enumeration_error).
std::vector<RationalPair> enumerate_rational_tangles(int count, int skip, int& ok);
std::string rational_enumeration_error();
