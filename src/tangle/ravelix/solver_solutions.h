// The solutions the tangle-equation solver records, their duplicate tests, and the script of
// command lines (tsolver new, title, eqbox, annote) that shows one of them.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "tangle/ravelix/rational_arithmetic.h"

struct RavelixSolution {
  RavInt A = 0, B = 0, Z = 0, V = 0;  // the links as the recording routine saw them
  int kind = 0;                        // 1: family in h; 2: family in i and k
  int serial = 0;
  int display_index = 0;
  char letter1 = 'h', letter2 = '?';
  std::vector<std::string> titles, top_annotations, bottom_annotations;
  std::array<std::string, 2> top_equation, bottom_equation;
  bool duplicate = false;
  std::array<RavInt, 6> key{};  // p1, q1, p2, q2, T, sign
  RavInt rational_numerator = 0, rational_denominator = 0;
  RavInt i = 0;
};

// The settings of a run that the composer reads (set by the solver's entry).
struct RavelixRunState {
  RavInt A = 0, B = 0, Z = 0, V = 0, f1 = 0, g1 = 0, f2 = 0, g2 = 0;
  bool filter_f2g2 = false, ignore = false, crossing_mode = false, debug = false;
  char variant = 'R';
};
extern RavelixRunState ravelix_run;

extern std::vector<std::unique_ptr<RavelixSolution>> ravelix_solutions;
extern std::vector<std::string> ravelix_output_lines;
extern const char* const kRavelixBuildDate;

RavelixSolution& new_ravelix_solution(RavInt A, RavInt B, RavInt Z, RavInt V, int kind, char letter1, char letter2);
void free_ravelix_solutions();
void add_solution_title(RavelixSolution& s, const std::string& text);
void add_top_annotation(RavelixSolution& s, const std::string& text);
void add_bottom_annotation(RavelixSolution& s, const std::string& text);
void set_top_equation(RavelixSolution& s, const std::string& left, const std::string& right);
void set_bottom_equation(RavelixSolution& s, const std::string& left, const std::string& right);
void mark_duplicate_nonrational(RavelixSolution& s, RavInt p1, RavInt q1, RavInt p2, RavInt q2, RavInt T, RavInt sign,
                                RavInt i);
void mark_duplicate_rational(RavelixSolution& s, RavInt num, RavInt den, RavInt T, RavInt sign);
void add_version_banner(RavelixSolution* s);
void ravelix_fail(const std::string& message);
void compose_ravelix_output(RavInt N, RavInt i, RavInt j);
void push_ravelix_lines(const std::string& text);
