/*
 * Sets tube_radius for the ring about to be built, from either a cosine formula or a small stack
 * program given as words, and can colour the tube bead by bead. The surface command compiles the
 * words into radius_program; evaluate_tube_radius, which add_tube_path_point calls for each point,
 * then runs it on the variables' current values. Compilation tracks the stack depth as it goes,
 * and the interpreter relies on that instead of checking bounds itself. Bead colours are stored by
 * the same command but applied only while a program is installed, since the cosine formula returns
 * before reaching them.
 */
#include "render/tube_radius.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "render/materials.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/window_table.h"

// 0 selects the cosine formula and 1 the compiled program; another value leaves tube_radius as it
// was.
int radius_function_mode = 0;
// Indexed by bead, as red, green and blue; a red of -1 marks a bead without a colour of its own.
std::vector<std::array<double, 3>> bead_colour_cache;
int last_coloured_bead = -1;

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr int kStackSize = 16;

enum class Op { Push, Cos, Sin, Csaw, Ssaw, Csquare, Ssquare, Sqrt, Clamp, Add, Sub, Mul, Div, Dup, Exch, Min, Max };

// A push reads its operand at run time: a variable, or the instruction's own value.
struct Instruction {
  Op op = Op::Push;
  const double* operand = nullptr;
  double value = 0.0;
};

std::vector<Instruction> radius_program;
double radius_stack[kStackSize];
// Index of the top value, so -1 means empty. During compilation it is the depth the program will
// have reached at that point when run.
int radius_stack_depth = -1;
double vcn_value = 0.0;
bool compile_error = false;
bool compile_overflow = false;

// Folding x through asin(sin(x)) gives a wave of period 2 pi made of straight lines between -1 and
// 1: 0 at 0, 1 at pi/2, 0 at pi. Adding pi/2 first gives the cosine phase, so csaw of 0 is 1.
double triangle(double x) { return (2 / kPi) * std::asin(std::sin(x)); }

void run_program() {
  double* s = radius_stack;
  int d = -1;
  for (const Instruction& in : radius_program) {
    // On an empty stack only a push can come next, and it ignores x; index 0 just keeps the
    // reference inside the array.
    double& x = s[d < 0 ? 0 : d];
    switch (in.op) {
      case Op::Push: s[++d] = in.operand ? *in.operand : in.value; break;
      case Op::Cos: x = std::cos(x); break;
      case Op::Sin: x = std::sin(x); break;
      case Op::Csaw: x = triangle(x + kPi / 2); break;
      case Op::Ssaw: x = triangle(x); break;
      case Op::Csquare: x = triangle(x + kPi / 2) > 0 ? 1 : -1; break;
      case Op::Ssquare: x = triangle(x) > 0 ? 1 : -1; break;
      // A negative operand is left unchanged, so taking a root never turns a number into NaN.
      case Op::Sqrt:
        if (x >= 0) x = std::sqrt(x);
        break;
      case Op::Clamp: x = (x >= 1 || std::isnan(x)) ? 1 : (x < 0 ? 0 : x); break;
      case Op::Add: s[d - 1] += x; --d; break;
      // The top is the right-hand operand: 5 2 sub leaves 3.
      case Op::Sub: s[d - 1] -= x; --d; break;
      case Op::Mul: s[d - 1] *= x; --d; break;
      case Op::Div:
        // A zero divisor is dropped and the dividend stays as the result.
        if (x != 0) s[d - 1] /= x;
        --d;
        break;
      case Op::Dup: s[d + 1] = x; ++d; break;
      case Op::Exch: std::swap(s[d], s[d - 1]); break;
      case Op::Min: s[d - 1] = s[d - 1] < x ? s[d - 1] : x; --d; break;
      case Op::Max: s[d - 1] = s[d - 1] > x ? s[d - 1] : x; --d; break;
    }
  }
  radius_stack_depth = d;
}

void free_program() {
  radius_program.clear();
  radius_stack_depth = -1;
}

// Appends one instruction whose effect on the depth is delta.
void append(Op op, int delta, const double* operand = nullptr, double value = 0.0) {
  // Tested before the depth changes: a push at depth 14 still passes and fills the last of the 16
  // slots.
  if (radius_stack_depth >= kStackSize - 1) {
    complain("!Stack overflow.");
    compile_overflow = true;
    return;
  }
  radius_program.push_back({op, operand, value});
  radius_stack_depth += delta;
}

struct WordOp {
  const char* word;
  Op op;
  int needs;
  int delta;
};
// The numbers are the values that must already be on the stack and the net change in depth: add
// takes two and leaves one, hence 2 and -1.
constexpr WordOp kOperators[] = {
    {"cos", Op::Cos, 1, 0},         {"sin", Op::Sin, 1, 0},         {"csaw", Op::Csaw, 1, 0},
    {"ssaw", Op::Ssaw, 1, 0},       {"csquare", Op::Csquare, 1, 0}, {"ssquare", Op::Ssquare, 1, 0},
    {"sqrt", Op::Sqrt, 1, 0},       {"clamp", Op::Clamp, 1, 0},     {"add", Op::Add, 2, -1},
    {"sub", Op::Sub, 2, -1},        {"mul", Op::Mul, 2, -1},        {"div", Op::Div, 2, -1},
    {"dup", Op::Dup, 1, 1},         {"exch", Op::Exch, 2, 0},       {"min", Op::Min, 2, -1},
    {"max", Op::Max, 2, -1},
};

double pi_constant = kPi, piby4_constant = kPi / 4, piby2_constant = kPi / 2, twopi_constant = 2 * kPi;

// Returns an address, not a value, so that a push sees the variable as it stands at each ring;
// arc, for example, advances by par::HVC after every ring.
const double* variable_of(const std::string& w) {
  if (w == "pi") return &pi_constant;
  if (w == "piby4") return &piby4_constant;
  if (w == "piby2") return &piby2_constant;
  if (w == "twopi") return &twopi_constant;
  if (w == "arc") return &par::HVB;
  if (w == "vcA") return &par::vcA;
  if (w == "vcphi") return &par::vcphi;
  if (w == "vcn") return &vcn_value;
  if (w == "cyl") return &par::sradius;
  if (w == "T") return &scene_time;
  return nullptr;
}

// Compiles one word; false (and the program freed) on an error.
bool compile_radius_token(const std::string& w) {
  bool known = false;
  for (const WordOp& o : kOperators) {
    if (w != o.word) continue;
    known = true;
    // With a single value the depth is 0, so add, which needs 2, fails because 0 < 1.
    if (radius_stack_depth < o.needs - 1) {
      complain_with_string("!stack underflow for `%s' command", w.c_str());
      compile_error = true;
    } else {
      append(o.op, o.delta);
    }
    break;
  }
  if (!known) {
    if (w == "init") {
      // Discards what the earlier words compiled; the words after it start from an empty stack.
      free_program();
    } else if (const double* v = variable_of(w)) {
      append(Op::Push, 1, v);
    } else if (!w.empty() && (w[0] == '+' || w[0] == '-' || w[0] == '.' || (w[0] >= '0' && w[0] <= '9'))) {
      append(Op::Push, 1, nullptr, std::strtod(w.c_str(), nullptr));
    } else {
      complain_with_string("!parameter `%s' is not a number", w.c_str());
      compile_error = true;
    }
  }
  if (compile_error || compile_overflow) {
    free_program();
    return false;
  }
  return true;
}

// The cache holds one entry per bead of the store; it follows the store when that grows.
void fit_colour_cache() {
  const auto want = static_cast<std::size_t>(bead_capacity > 0 ? bead_capacity : 0);
  if (bead_colour_cache.size() < want) bead_colour_cache.resize(want, {-1.0, 0.0, 0.0});
}
}  // namespace

void evaluate_tube_radius() {
  if (radius_function_mode == 0) {
    // With vcn 0 the radius is constant; otherwise it swings about sradius by the fraction vcA:
    // 0.5 with vcA 0.2 ranges from 0.4 to 0.6.
    if (par::vcn == 0)
      tube_radius = par::sradius;
    else
      tube_radius = par::sradius * (par::vcA * std::cos(par::vcn * par::HVB + par::vcphi) + 1);
    return;
  }
  if (radius_function_mode != 1) return;
  // Programs read vcn through this copy, so it must be refreshed before the run.
  vcn_value = par::vcn;
  run_program();
  // The bottom of the stack is the result; values left above it are ignored.
  tube_radius = radius_program.empty() ? par::sradius : radius_stack[0];
  // Checked only when the bead changes, not at every ring; a bead without an entry leaves the
  // current colour in force.
  if (!bead_colour_cache.empty() && current_bead != last_coloured_bead) {
    if (current_bead >= 0 && static_cast<std::size_t>(current_bead) < bead_colour_cache.size()) {
      const auto& c = bead_colour_cache[static_cast<std::size_t>(current_bead)];
      if (c[0] > -0.5) {
        // Flushed before the colour changes, so that quads batched for earlier beads keep theirs.
        flush_quad_batch();
        set_material_colour("smoothtubes", "", 4, c[0], c[1], c[2]);
      }
    }
    last_coloured_bead = current_bead;
  }
}

// The old program is dropped before the first word is read, so a failed or empty compile returns
// false and falls back to the cosine formula.
bool compile_radius_program(const std::vector<std::string>& words) {
  free_program();
  compile_error = compile_overflow = false;
  for (const std::string& w : words)
    if (!compile_radius_token(w)) break;
  radius_function_mode = radius_program.empty() ? 0 : 1;
  return radius_function_mode == 1;
}

void clear_radius_function() {
  free_program();
  radius_function_mode = 0;
}

// Colours are cleared whatever the argument; 1 also drops the program and releases the storage,
// which fit_colour_cache must rebuild before an entry is written.
void reset_radius_cache(int free) {
  for (auto& c : bead_colour_cache) c = {-1.0, 0.0, 0.0};
  last_coloured_bead = -1;
  if (free == 1) {
    clear_radius_function();
    bead_colour_cache.clear();
    bead_colour_cache.shrink_to_fit();
  }
}

void surface_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  if (match_option(w, "radfunction")) {
    std::vector<std::string> words;
    for (int k = 2; k <= a.argc; ++k) words.push_back(a.words[static_cast<std::size_t>(k)]);
    compile_radius_program(words);
    redisplay_view();
  } else if (w == "init") {
    if (!no_more_arguments(a, 1, "surface init")) return;
    clear_radius_function();
  } else if (match_option(w, "colour") || match_option(w, "color")) {
    fit_colour_cache();
    if (match_option(a.words[2], "init")) {
      if (!no_more_arguments(a, 2, "surface colour init")) return;
      reset_radius_cache(0);
      redisplay_view();
      return;
    }
    // Every pair of a bead and its colour is read before any bead is coloured.
    if (a.argc < 2 || a.argc % 2 == 0) {
      complain("!surface colour needs a colour for each bead: surface colour B COLOUR [B COLOUR ...] | init");
      return;
    }
    for (int k = 1; 2 * k - 1 < a.argc; ++k) {
      int bead = 0;
      double r, g, b;
      // The store has a slot for every bead the link has room for.
      if (!integer_argument(a, 2 * k - 1, 0, bead_capacity - 1, "a bead", &bead) ||
          !parse_colour_fractions(a.words[static_cast<std::size_t>(2 * k + 1)], &r, &g, &b))
        return;
    }
    for (int k = 1; 2 * k - 1 < a.argc; ++k) {
      const int bead = a.ints[static_cast<std::size_t>(2 * k - 1)];
      if (bead < 0 || bead >= bead_capacity) continue;
      auto& entry = bead_colour_cache[static_cast<std::size_t>(bead)];
      // The first loop has already parsed this colour once; silent is set for the repeat only and
      // restored before the message below.
      const int saved = par::silent;
      par::silent = 1;
      double r, g, b;
      const bool ok = parse_colour_fractions(a.words[static_cast<std::size_t>(2 * k + 1)], &r, &g, &b) != 0;
      par::silent = saved;
      if (!ok) continue;  // the parser has said why
      entry = {r, g, b};
      print_message(format_text("colour at bead #%d set to (%.2f, %.2f, %.2f)\n", bead, r, g, b));
    }
    // Forgetting the last bead makes the next evaluation look its colour up again, even if it is
    // the same bead.
    last_coloured_bead = -1;
    redisplay_view();
  } else {
    complain_with_string("!unknown option `%s', choose one of: init radfunc colour", w.c_str());
  }
}

void register_surface_commands() { register_command("surface,surf", surface_command); }
