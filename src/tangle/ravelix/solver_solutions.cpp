/*
 * Holds the solutions a tangle-equation run records and turns one of them into tsolver command
 * lines. A record is made first, then given its equations, titles and duplicate key;
 * compose_ravelix_output comes last, numbers the records to be shown and writes out the requested
 * one. The records, the run settings and the output lines are shared globals, and the settings
 * must be in place before anything is recorded or composed. Failures add script lines of their own
 * and clear output_ok, which stops the composer before it prints a solution.
 */
#include "tangle/ravelix/solver_solutions.h"

#include <cstdlib>

#include "core/messages.h"

RavelixRunState ravelix_run;
std::vector<std::unique_ptr<RavelixSolution>> ravelix_solutions;
std::vector<std::string> ravelix_output_lines;
const char* const kRavelixBuildDate = "Mar 17 2025";

namespace {
constexpr std::size_t kMaxTexts = 20;
// Serial given to the next record; it restarts at 0 when the records are freed.
int next_serial = 0;
// Cleared by ravelix_fail and set again by each compose, so a failure in one run does not silence
// the next.
bool output_ok = true;

// Stores at most kMaxTexts entries. A 21st text is not stored, and the refusal is reported with
// the line number the caller passes in.
void add_limited(std::vector<std::string>& to, const std::string& text, const char* refusal, int line) {
  if (to.size() >= kMaxTexts) {
    set_ravelix_error(refusal, line, kRavelixSolutionsSource);
    return;
  }
  to.push_back(text);
}
}  // namespace

// The list owns the record through a unique_ptr, so the returned reference stays good while the
// list grows, but not after free_ravelix_solutions.
RavelixSolution& new_ravelix_solution(RavInt A, RavInt B, RavInt Z, RavInt V, int kind, char letter1, char letter2) {
  auto s = std::make_unique<RavelixSolution>();
  s->A = A, s->B = B, s->Z = Z, s->V = V;
  s->kind = kind;
  s->serial = next_serial++;
  s->letter1 = letter1, s->letter2 = letter2;
  ravelix_solutions.push_back(std::move(s));
  return *ravelix_solutions.back();
}

void free_ravelix_solutions() {
  ravelix_solutions.clear();
  next_serial = 0;
}

void add_solution_title(RavelixSolution& s, const std::string& text) {
  add_limited(s.titles, text, "too many titles", 162);
}
void add_top_annotation(RavelixSolution& s, const std::string& text) {
  add_limited(s.top_annotations, text, "too many top annotations", 171);
}
void add_bottom_annotation(RavelixSolution& s, const std::string& text) {
  add_limited(s.bottom_annotations, text, "too many bottom annotations", 180);
}

void set_top_equation(RavelixSolution& s, const std::string& left, const std::string& right) {
  s.top_equation = {left, right};
  // In debug runs the equation is repeated as an annotation, which uses up one of the annotation
  // places.
  if (ravelix_run.debug) add_top_annotation(s, left + " " + right);
}
void set_bottom_equation(RavelixSolution& s, const std::string& left, const std::string& right) {
  s.bottom_equation = {left, right};
  if (ravelix_run.debug) add_bottom_annotation(s, left + " " + right);
}

// The solution itself is the last record; the earlier ones are compared with it.
void mark_duplicate_nonrational(RavelixSolution& s, RavInt p1, RavInt q1, RavInt p2, RavInt q2, RavInt T, RavInt sign,
                                RavInt i) {
  // Two records match only when all six key numbers and i are equal; the key order must stay p1,
  // q1, p2, q2, T, sign, as the rational test reads T and sign from places 4 and 5.
  s.key = {p1, q1, p2, q2, T, sign};
  s.i = i;
  s.duplicate = false;
  for (const auto& e : ravelix_solutions) {
    if (e.get() == &s) break;
    if (e->key == s.key && e->i == s.i) {
      s.duplicate = true;
      add_solution_title(s, "(duplicate)");
      return;
    }
  }
}

// Finds records that are the same up to a whole number of twists traded between fraction and sign
// term. With T = 2, an earlier 3/2 with sign 1 and a new 3/5 with sign -1 match: d = 5 - 2 = 3,
// one multiple of 3, and (-1 - 1) + 1 * 2 = 0.
void mark_duplicate_rational(RavelixSolution& s, RavInt num, RavInt den, RavInt T, RavInt sign) {
  s.rational_numerator = std::llabs(num);
  // The minus sign moves to the denominator, so -3/5 is kept as 3/-5 and numerators can be
  // compared directly.
  s.rational_denominator = num < 0 ? -den : den;
  s.key[4] = T;
  s.key[5] = sign;
  s.duplicate = false;
  for (const auto& e : ravelix_solutions) {
    if (e.get() == &s) break;
    // A zero numerator must not reach the remainder test below, where it would be the divisor. An
    // earlier zero with the same T is reported as an error, and other records are passed over.
    if (num == 0) {
      if (e->rational_numerator == 0 && e->key[4] == T) {
        set_ravelix_error("Divide by 0", 143, kRavelixSolutionsSource);
        return;
      }
      continue;
    }
    if (e->rational_numerator != s.rational_numerator || e->key[4] != T) continue;
    const RavInt d = s.rational_denominator - e->rational_denominator;
    if (d % s.rational_numerator == 0 && (sign - e->key[5]) + (d / s.rational_numerator) * T == 0) {
      s.duplicate = true;
      add_solution_title(s, "(duplicate)");
      return;
    }
  }
}

void add_version_banner(RavelixSolution* s) {
  const std::string banner = format_text("Ravelix-%c Redux Version %s", ravelix_run.variant, kRavelixBuildDate);
  if (s)
    add_solution_title(*s, banner);
  else
    push_ravelix_lines("nstring cm -20 \"" + banner + "\"\n");
}

// Splits text at newlines and drops empty pieces, so "a\n\nb\n" adds just the two lines a and b.
void push_ravelix_lines(const std::string& text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) ravelix_output_lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// Echoes the message, draws it in place of a solution and records the error. Clearing output_ok
// does not end the caller, which has to test it.
void ravelix_fail(const std::string& message) {
  output_ok = false;
  push_ravelix_lines("echo\necho\necho \" *** " + message + "\"\necho\n");
  push_ravelix_lines("tsolver init\nspec vwt\nnstring\nnstring cm cm \"" + message + "\" 1\n");
  add_version_banner(nullptr);
  push_ravelix_lines("history delete last\n");
  set_ravelix_error("something went wrong", 232, kRavelixSolutionsSource);
}

void compose_ravelix_output(RavInt N, RavInt i, RavInt j) {
  const RavelixRunState& r = ravelix_run;
  std::vector<RavelixSolution*> shown;
  for (const auto& s : ravelix_solutions) {
    // Skipped duplicates get no display index, so N and the printed solution numbers count shown
    // records only.
    if (r.ignore && s->duplicate) continue;
    s->display_index = static_cast<int>(shown.size());
    shown.push_back(s.get());
  }
  const RavInt count = static_cast<RavInt>(shown.size());
  output_ok = true;
  if (count == 0) {
    if (r.crossing_mode) {
      push_ravelix_lines(format_text(
          "scenery init\ntxt init\ntxt on\ntxt centre\ntxt fcolour hsv:102/.6/.6\ntxt fill on\ntxt font 4\n"
          "txt c 150 \"find path between N(%lld/%lld) and N(%lld/%lld)\" \"ravelix 3drp short %lld %lld %lld %lld\"\n",
          r.A, r.B, r.Z, r.V, r.A, r.B, r.Z, r.V));
      ravelix_fail(format_text("It is not possible to convert N(%lld/%lld) into N(%lld/%lld) via a single crossing change.",
                               r.A, r.B, r.Z, r.V));
    } else if (std::llabs(r.f2 * r.g1 - r.g2 * r.f1) >= 2 || (r.A == 1 && r.Z % 2 == 0 && std::llabs(r.V) == 1)) {
      // The flat "not possible" is used when |f2*g1 - g2*f1| is at least 2, or when A is 1, Z is
      // even and V is 1 or -1. For 0/1 and 2/1 the first value is 2 * 1 - 1 * 0 = 2. Otherwise the
      // message below claims no more than that nothing was found.
      ravelix_fail(format_text("It is not possible to convert N(%lld/%lld) into N(%lld/%lld) by an (%lld/%lld, %lld/%lld) move.",
                               r.A, r.B, r.Z, r.V, r.f1, r.g1, r.f2, r.g2));
    } else {
      ravelix_fail("No solution found, but Ravelix-R may not find all solutions in this case.");
    }
  }
  // N counts from 0 while the message counts from 1: N = 4 with three solutions is reported as 5
  // out of range 1 to 3.
  if (N < 0 || N >= count) ravelix_fail(format_text("Solution requested (%lld) out of range 1 to %lld", N + 1, count));
  if (!output_ok) return;
  RavelixSolution& s = *shown[static_cast<std::size_t>(N)];
  push_ravelix_lines(format_text("tsolver new %lld %d %c %c\n", count, s.kind, s.letter1, s.letter2));
  if (s.kind == 2)
    push_ravelix_lines(format_text(
        "tsolver title \"Solution #%d of %lld for %c = %lld, %c = %lld: A = %lld, B = %lld, Z = %lld, V = %lld\"\n",
        s.display_index + 1, count, s.letter1, i, s.letter2, j, s.A, s.B, s.Z, s.V));
  else
    push_ravelix_lines(
        format_text("tsolver title \"Solution #%d of %lld for %c = %lld: A = %lld, B = %lld, Z = %lld, V = %lld\"\n",
                    s.display_index + 1, count, s.letter1, i, s.A, s.B, s.Z, s.V));
  // The banner and the filter note join the record's own titles, so both must be added before the
  // loop that prints them.
  add_version_banner(&s);
  if (r.filter_f2g2 && !r.crossing_mode) add_solution_title(s, format_text("Filtering f2/g2 to %lld/%lld", r.f2, r.g2));
  for (const std::string& t : s.titles) push_ravelix_lines("tsolver title \"" + t + "\"\n");
  push_ravelix_lines("tsolver eqbox \"" + s.top_equation[0] + "\" \"" + s.top_equation[1] + "\"\n");
  for (const std::string& t : s.top_annotations) push_ravelix_lines("tsolver annote \"" + t + "\"\n");
  push_ravelix_lines("tsolver eqbox \"" + s.bottom_equation[0] + "\" \"" + s.bottom_equation[1] + "\"\n");
  for (const std::string& t : s.bottom_annotations) push_ravelix_lines("tsolver annote \"" + t + "\"\n");
}
