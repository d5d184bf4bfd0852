// L-systems and NEWS walks: `lsystem` keeps one L-system (an axiom, single-character
// productions, a turn angle, a start heading and a size limit), rewrites it a number of
// generations and draws the text with the turtle; `news` draws a lattice walk read from a
// file. Both install the drawing as the current knot. `lsystem old` hands the command to the
// legacy L-system instead.
#pragma once
#include <map>
#include <string>

#include "construct/turtle.h"

// A generation longer than this is never built, whatever limit the user asks for.
constexpr int kLsystemLimitCap = 50000000;
// Characters written over all the generations of one expansion, at most.
constexpr long long kLsystemWorkLimit = 4LL * kLsystemLimitCap;

struct LSystem {
  std::string axiom;
  double delta = 60.0;
  double alpha = 90.0;
  int limit = 1222333;
  std::map<signed char, std::string> productions;
};

extern LSystem current_lsystem;
extern std::string lsystem_last_production;
extern TurtleState lsystem_last_turtle_state;

// The text after n generations; false when a generation grows past the size limit (or its
// memory cannot be had, or the generations together write more than kLsystemWorkLimit).
bool expand_lsystem(const LSystem& system, int generations, std::string& out, bool* too_much_work = nullptr);
void draw_lsystem(int generations);
void load_news_walk(const std::string& file_name);

void register_lsystem_commands();
