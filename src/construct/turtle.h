// The turtle: a string of command characters walked by a turtle that draws open polylines
// (one Filament per pen-down run) into a Knot. It works in the plane (the heading an angle in
// the x-y plane) until the first spatial turn, and in space after it (the heading the first
// column of an orientation matrix). Letters it does not know are skipped, so L-system
// variables pass through.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"
#include "knotio/knot_objects.h"

// What "[" saves and "]" restores.
struct TurtleState {
  double delta = 0.0;  // turn angle, degrees
  double alpha = 0.0;  // planar heading, degrees
  Vec3 heading{};
  Vec3 position{};
  double mat[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
};

struct Turtle {
  TurtleState state;
  // Turn left and right, pitch down and up, roll left and right, turn about: built from delta
  // at the start of a run (row-major).
  double tl[3][3]{}, tr[3][3]{}, pd[3][3]{}, pu[3][3]{}, rl[3][3]{}, rr[3][3]{}, ta[3][3]{};
  std::vector<TurtleState> stack;
  bool spatial = false;
  bool pen_up = true;
  bool good = true;
  int edge_limit = 1022;
  int filament_limit = 102;
  bool auto_centre = true;  // turtle_auto_centre when the run started
};

// Starts the flag on: the L-system and NEWS drawings are centred unless `turtle centre 0`.
extern bool turtle_auto_centre;

// Walks the command string; the returned knot's name is the text of the last failure
// ("stack underflow", "too many filaments (N)", "too many edges (N)") or empty.
Knot run_turtle(Turtle& turtle, double delta, double alpha, const std::string& commands);

void turtle_command(CommandArgs& args);
