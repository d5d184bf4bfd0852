/*
 * Runs tangle programs one character at a time: a character pushes a tangle, changes the stack, or
 * closes tangles and copies them into the knot store. While a parenthesis is open, characters go
 * to a number parser instead, which ends by pushing an integer tangle or by evaluating a
 * fraction's program through the same operator function. A string starts with a closure pending,
 * and operators that copy the tangle or leave it open on purpose cancel it.
 */
#include "tangle/tangle_calculator.h"

#include <climits>
#include <vector>

#include "command/knot_metadata.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "tangle/conway_notation.h"
#include "tangle/fraction_programs.h"
#include "tangle/tangle_geometry.h"
#include "tangle/tangle_templates.h"

int tangle_sense = 1;

namespace {
// Armed by the backquote and spent by the next shortage, so it stays set across operators that
// find enough tangles.
int auto_duplicate = 0;
int pending_closure = 0;

// A parenthesised group: an integer, a fraction p/q or a continued fraction a,b,c.
struct FractionInput {
  bool open = false, slash = false, comma = false;
  // The magnitude only; the sign is kept apart and applied at a separator or the closing
  // parenthesis, so 3- reads as -3.
  long long number = 0;
  int sign = 1;
  long long numerator = 0;
  std::vector<long long> terms;
} group;

struct TangleSettings {
  int padding;
  double tgvas, tgspace, tgfuzz, tg1offset, tgzlow, tgzhigh;
};
std::vector<TangleSettings> settings_stack;

constexpr long long kMaxGroupNumber = INT_MAX;

// Runs f with `silent` set, restoring it after.
template <class F>
void silently(F&& f) {
  const int saved = par::silent;
  par::silent = 1;
  f();
  par::silent = saved;
}

void common_ending() {
  if (par::verbose >= 4) {
    if (tangle_calc_window_shown) print_message(format_text("number of tangles = %d\n", tangle_stack_size()));
    print_tangle_stack();
  }
  if (tangle_calc_window_shown && display_hooks.redisplay_window) display_hooks.redisplay_window(0);
}

// The shortage rule: refused, unless the backquote armed the duplication of missing tangles.
int report_shortage(char op, bool at_least, int needed) {
  if (tangle_stack.empty() || !auto_duplicate) {
    complain(format_text(at_least ? "!wrong number of tangles (%d) for `%c' command (expecting at least %d)"
                                  : "!wrong number of tangles (%d) for `%c' command (expecting %d)",
                         tangle_stack_size(), op, needed));
    return 0;
  }
  auto_duplicate = 0;
  if (par::verbose) print_message("duplicating missing tangles...\n");
  while (tangle_stack_size() < needed) {
    const int before = tangle_stack_size();
    duplicate_top_tangle();
    // An unchanged size means that the duplication failed, and without this check the loop would
    // not end.
    if (tangle_stack_size() == before) return 0;
  }
  apply_tangle_operator(op);
  return 0;
}

void close_group() { group.open = false; }

int group_refusal(const char* message) {
  complain(message);
  close_group();
  return 0;
}

// Evaluates the program of p/q with `silent` set.
void push_program(long long p, long long q, long long shown_q) {
  std::optional<std::string> prog = rational_to_tcalc_string(p, q);
  if (!prog) return;
  if (par::verbose >= 2) print_message(format_text("(%lld/%lld) --> %s\n", p, shown_q, prog->c_str()));
  eval_tangle_string_silently(*prog);
}

int group_character(char c) {
  if (c >= '0' && c <= '9') {
    group.number = group.number * 10 + (c - '0');
    // Checked after each digit, so the value before a multiplication is at most INT_MAX and the
    // 64-bit product cannot overflow.
    if (group.number > kMaxGroupNumber) return group_refusal("!number too large inside parentheses");
    return 1;
  }
  switch (c) {
    case '-':
      group.sign = -1;
      return 1;
    case '/':
      if (group.comma) return group_refusal("!can't have both `,' and `/' inside parentheses");
      group.slash = true;
      group.numerator = group.sign * group.number;
      group.number = 0;
      group.sign = 1;
      return 1;
    case ',':
      if (group.slash) return group_refusal("!can't have both `/' and `,' inside parentheses");
      // A comma stores the term before it, so 20 commas pass and the closing parenthesis adds a
      // twenty-first term.
      if (group.terms.size() >= 20) {
        complain_with_int("!too many terms (%d) in continued fraction!", static_cast<long long>(group.terms.size()) - 1);
        close_group();
        return 0;
      }
      group.comma = true;
      group.terms.push_back(group.sign * group.number);
      group.number = 0;
      group.sign = 1;
      return 1;
    case ')': {
      // Closed first, because the pushes below feed characters to apply_tangle_operator, which
      // would send them back here while the group is open.
      close_group();
      if (!group.slash && !group.comma) {
        push_integer_tangle(group.sign * group.number);
        return 1;
      }
      if (group.comma) {
        group.terms.push_back(group.sign * group.number);
        if (par::Debug) {
          std::string line = format_text("%d: ", static_cast<int>(group.terms.size()));
          for (long long t : group.terms) line += format_text("%lld ", t);
          print_message_string(line);
        }
        // Evaluated from the last term outwards as term + q/p. For 2,3,4 the fraction starts at
        // 4/1, becomes 13/4 and ends at 30/13. The bound on p keeps term * p within 64 bits at the
        // next step.
        long long p = group.terms.back(), q = 1;
        for (std::size_t k = group.terms.size() - 1; k-- > 0;) {
          const long long np = group.terms[k] * p + q;
          q = p;
          p = np;
          if (p > kMaxGroupNumber || p < -kMaxGroupNumber) {
            complain("!number too large inside parentheses");
            return 0;
          }
        }
        if (par::Debug) print_message(format_text("%lld/%lld\n", p, q));
        if (q < 0) p = -p, q = -q;
        push_program(p, q, q);
        return 1;
      }
      long long q = group.sign * group.number, p = group.numerator;
      const long long shown = q < 0 ? -q : q;
      if (q < 0) p = -p, q = -q;
      push_program(p, q, shown);
      return 1;
    }
    default:
      complain(format_text("!bad symbol `%c' found inside parentheses.", c));
      close_group();
      return 0;
  }
}

// Joins the whole stack into one tangle from the bottom up. The first rotations bring the two
// lowest to the top, and each later step fetches the next one from the bottom. For a, b, c, d from
// bottom to top that is a # b, then * c, then * d. An odd stack starts with '*' too, so the number
// of diagonal reflections is even either way.
void fold_stack() {
  const int n = tangle_stack_size();
  silently([&] {
    for (int k = 0; k < n - 2; ++k) rotate_tangle_stack('>');
    combine_top_tangles(n % 2 == 1 ? '*' : '#');
    for (int k = 0; k < n - 2; ++k) {
      rotate_tangle_stack('<');
      combine_top_tangles('*');
    }
  });
}

// A letter of a template (found or loaded); -1 when there is none.
int apply_template(char c) {
  TangleTemplate* t = find_tangle_template(true, c);
  if (!t) return -1;
  const int n = static_cast<int>(t->holders.size());
  if (tangle_stack_size() < n) return report_shortage(c, false, n);
  if (!put_tangles_in_template(*t)) return 0;
  pending_closure = 0;
  tangle_template_copy = 1;
  copy_tangles_to_arena(n);
  tangle_template_copy = 0;
  common_ending();
  return 1;
}

// The smallest stack each operator accepts. 'N' and '.' give 0 because the closing and copying
// routines report an empty stack themselves.
int needs(char c) {
  switch (c) {
    case '!': case '~': case '+': case '-': case '@': case 'x': case 'y': case 'r': case 'Z': case 'z': case 'D':
      return 1;
    case '#': case '*': case '&': case 'e': case '<': case '>': case 'o':
      return 2;
    case 'c':
      return 6;
    default:
      return 0;
  }
}
}  // namespace

// Runs at the start of each operator, so a changed parameter takes effect with the next character.
// zshift is not loaded here: whoever mirrors a tangle in z sets it first.
void load_tangle_geometry_parameters() {
  tangle_working.s = par::tgspace;
  tangle_working.zlow = par::tgzlow;
  tangle_working.offset = par::tg1offset;
  tangle_working.zhigh = par::tgzhigh;
}

bool push_integer_tangle(long long n) {
  if (n == 0) {
    apply_tangle_operator('0');
    return true;
  }
  const long long m = n < 0 ? -n : n;
  // Eight beads and six per further twist: refused before anything is allocated.
  const long long beads = 8 + 6 * (m - 1);
  if (beads > bead_capacity) {
    complain_with_int("!integer tangle needs too many beads (%lld)", beads);
    return false;
  }
  load_tangle_geometry_parameters();
  // The basic tangle has one crossing and each twist adds another, so 5 takes four twists and 32
  // beads.
  Tangle* t = new_basic_tangle(1);
  for (long long k = 1; k < m; ++k) add_horizontal_twist(t);
  if ((n < 0 && tangle_sense == 1) || (n > 0 && tangle_sense == 2)) apply_tangle_operator('Z');
  return true;
}

void push_fraction_tangle(long long p, long long q) {
  if (q < 0) p = -p, q = -q;
  std::optional<std::string> prog = rational_to_tcalc_string(p, q);
  if (!prog) return;
  eval_tangle_string_silently(*prog);
  if (par::verbose >= 2) print_message(format_text("(%lld/%lld) --> %s\n", p, q, prog->c_str()));
}

int apply_tangle_operator(char c) {
  load_tangle_geometry_parameters();
  // An open group takes the character before any other test; otherwise the digits of (12) would
  // push tangles of their own.
  if (group.open) return group_character(c);
  const int need = needs(c);
  // Tested before the dispatch, so the cases below can use the top tangle without a null check.
  if (need > 0 && tangle_stack_size() < need) return report_shortage(c, c != 'c', need);
  // Digits and letters count crossings: 'A' is 10, 'C' 12 and 'L' 21. 'D' is the denominator
  // closure, so 13 has to be written as (13). A template found under the character takes
  // precedence over the integer tangle.
  if ((c >= '1' && c <= '9') || (c >= 'A' && c <= 'L' && c != 'D')) {
    if (find_tangle_template(false, c)) return apply_template(c);
    Tangle* t = new_basic_tangle(1);
    const int twists = c <= '9' ? c - '1' : c - 'A' + 9;
    for (int k = 0; k < twists; ++k) add_horizontal_twist(t);
    if (tangle_sense == 2) {
      tangle_working.zshift = tangle_working.zlow;
      reflect_tangle_z(t);
    }
    common_ending();
    return 1;
  }
  switch (c) {
    case '0': new_basic_tangle(0); break;
    case 'i': new_basic_tangle(2); break;
    case '_': new_basic_tangle(3); break;
    case 'X': new_basic_tangle(4); break;
    case '?': {
      const int k = rand_integer(0, 4);
      Tangle* t = new_basic_tangle(k == 0 ? 0 : k == 1 ? 2 : 1);
      if (k == 3) {
        tangle_working.zshift = tangle_working.zlow;
        reflect_tangle_z(t);
      }
      break;
    }
    case '(':
      group = FractionInput{};
      group.open = true;
      return 1;
    case '!': duplicate_top_tangle(); break;
    case '~': pop_tangle(); break;
    case '+':
    case '-': add_vertical_twist(c, tangle_from_top(0)); break;
    case '@':
    case 'x':
    case 'y':
    case 'r': turn_top_tangle(c); break;
    case 'Z':
      // This shift turns z into -z, while the zero shift of 'z' exchanges the levels 0 and zlow.
      tangle_working.zshift = tangle_working.zlow;
      reflect_tangle_z(tangle_from_top(0));
      break;
    case 'z':
      tangle_working.zshift = 0;
      reflect_tangle_z(tangle_from_top(0));
      break;
    case '#':
    case '*': combine_top_tangles(c); break;
    // A vertical sum made from the horizontal one: both tangles get a quarter turn, with two
    // exchanges that restore their order, and after the sum three more quarter turns complete the
    // circle.
    case '&': eval_tangle_string_silently("@e@e#@@@"); break;
    case 'e': exchange_top_tangles(); break;
    case '<':
    case '>': rotate_tangle_stack(c); break;
    case 'o': fold_stack(); break;
    case '$': eval_tangle_string_silently("3@!z#@"); break;
    case '|': eval_tangle_string_silently("2@!z#"); break;
    case '.':
      pending_closure = 0;
      copy_tangles_to_arena(1);
      break;
    case 'N':
      pending_closure = 0;
      close_tangle_numerator(tangle_from_top(0));
      copy_tangles_to_arena(1);
      break;
    case 'D':
      pending_closure = 0;
      // The quarter turn brings the old NE and SE ends to the top, so the numerator closure joins
      // the right-hand ends to each other and the left-hand ends likewise.
      turn_top_tangle('@');
      close_tangle_numerator(tangle_from_top(0));
      copy_tangles_to_arena(1);
      if (command_is_registered("about")) execute_command_line("about z -90");
      break;
    case 'c':
      pending_closure = 0;
      place_tangles_on_cube();
      copy_tangles_to_arena(6);
      break;
    case ',': pending_closure = 0; break;
    case '`': auto_duplicate = 1; break;
    case 1: break;
    default: {
      const int r = apply_template(c);
      if (r >= 0) return r;
      complain(format_text("!unknown tangle operator `%c'", c));
      return 0;
    }
  }
  common_ending();
  return 1;
}

// Stops at the first operator that returns 0, and then no closure follows. A parenthesis left open
// receives the final 'N' as a character and is refused as a bad symbol. With the calculator window
// shown there is no final 'N', so the group stays open for the next input.
void eval_tangle_string(const std::string& text) {
  clear_knot_metadata();
  const std::string copy = text;
  pending_closure = 1;
  tangle_template_copy = 0;
  for (char c : copy)
    if (!apply_tangle_operator(c)) return;
  if (pending_closure && !tangle_calc_window_shown) apply_tangle_operator('N');
}

// Serves programs nested in an operator, so it does not reset the metadata or the pending closure
// of the outer string. It goes on after an operator that returns 0.
void eval_tangle_string_silently(const std::string& text) {
  silently([&] {
    for (char c : text) apply_tangle_operator(c);
  });
}

void print_tangle_stack() {
  std::string out;
  for (int i = 0; i < tangle_stack_size(); ++i) {
    const Tangle* t = tangle_from_top(i);
    out += format_text("%d (%d beads) --> ", t->serial, tangle_bead_count(t));
  }
  out += "NULL\n";
  if (!tangle_stack.empty())
    out += format_text("first_tangle = %d, last_tangle = %d\n", tangle_from_top(0)->serial,
                       tangle_from_top(tangle_stack_size() - 1)->serial);
  print_message_string(out);
}

namespace {
void conway_command(CommandArgs& a) {
  if (a.argc >= 1 && match_option(a.words[1], "template")) {
    set_template_name_suffix(a.words[2]);
    return;
  }
  if (a.argc < 1) {
    complain("!needs the Conway notation");
    return;
  }
  std::optional<std::string> ops = conway_to_tcalc_string(a.words[1]);
  if (!ops) return;
  print_message_string("tangle " + *ops + "\n");
  eval_tangle_string(*ops);
}

void tangle_command(CommandArgs& a) {
  if (a.words[0] == "tang") {
    complain("!abbreviation `tang' has been removed, use `tangle' instead");
    return;
  }
  const std::string& w = a.words[1];
  if (a.argc < 1 || w.size() < 3) {
    // No word at all evaluates an empty string, which closes and copies the top tangle when the
    // window is not shown.
    eval_tangle_string(a.argc < 1 ? std::string() : w);
    return;
  }
  if (w == "template") {
    list_tangle_templates();
  } else if (w == "sense") {
    if (a.argc >= 2 && match_option(a.words[2], "math")) {
      tangle_sense = 1;
    } else if (a.argc >= 2 && match_option(a.words[2], "biology")) {
      tangle_sense = 2;
    } else {
      complain("!unrecognized option, should be one of: math   biology");
    }
  } else if (w == "clear") {
    clear_tangle_stack();
  } else if (w == "push") {
    settings_stack.push_back(
        {tangle_padding, par::tgvas, par::tgspace, par::tgfuzz, par::tg1offset, par::tgzlow, par::tgzhigh});
  } else if (w == "pop") {
    if (settings_stack.empty()) {
      complain("!nothing to pop");
      return;
    }
    // A reference into the stack, so the entry is removed only after its last field has been read.
    const TangleSettings& s = settings_stack.back();
    tangle_padding = s.padding;
    par::tgvas = s.tgvas, par::tgspace = s.tgspace, par::tgfuzz = s.tgfuzz;
    par::tg1offset = s.tg1offset, par::tgzlow = s.tgzlow, par::tgzhigh = s.tgzhigh;
    settings_stack.pop_back();
  } else if (w == "padding") {
    if (a.argc == 2) tangle_padding = a.ints[1];
    print_message(tangle_padding ? "tangle padding on\n" : "tangle padding off\n");
  } else {
    eval_tangle_string(w);
  }
}
}  // namespace

void register_tangle_commands() {
  // The padding goes with the first group, so also for `reset sliders'.
  add_reset_step(ResetPlace::kSession, [] { tangle_padding = 0; });
  add_reset_step(ResetPlace::kShapes, [] { placed_tangles.clear(); });
  register_command("conway", conway_command);
  register_command("tangle,tang", tangle_command);
}
