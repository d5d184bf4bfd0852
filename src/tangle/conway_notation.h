// Conway notation: a knot or link such as 3,2,2 or .2.2 or 6*2:2 turned into an operator
// string of the tangle calculator. The prefix decides the basic polyhedron, a textual rewrite
// makes juxtaposition explicit and fills omitted vertex tangles, and a small grammar emits
// the operators in postfix order.
#pragma once
#include <optional>
#include <string>

struct BasicPolyhedron {
  int vertices = 0;
  int stars = 0;
  char letter = 0;
  const char* name = "";
};

// The polyhedron with this letter, or null.
const BasicPolyhedron* find_basic_polyhedron(char letter);
// The basic polyhedra in their fixed order: slot k, or null past the last.
constexpr int kBasicPolyhedronSlots = 11;
const BasicPolyhedron* basic_polyhedron_slot(int k);
// The polyhedron with these counts, or null.
const BasicPolyhedron* find_basic_polyhedron(int vertices, int stars);

// The operator string, or nothing after its "conway: " messages.
std::optional<std::string> conway_to_tcalc_string(const std::string& notation);

// The stack limit shared by both notation parsers: room for 200 entries at first, doubling
// up to this many; deeper nesting is "parser stack overflow".
constexpr std::size_t kParserStackStart = 200;
constexpr std::size_t kParserStackLimit = 10000;
