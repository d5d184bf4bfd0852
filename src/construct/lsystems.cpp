/*
 * Rewrites a text by letter rules, walks a turtle along the result and installs the curve as the
 * current link. lsystem_command edits the one stored rule set or passes a generation count to
 * draw_lsystem, which expands the axiom, runs the turtle and replaces the link only after a walk
 * that gave edges. load_news_walk takes its letters from a file instead and shares the turtle and
 * installation steps. Both commands hand over to the legacy code while legacy_lsystem_mode is set.
 * The last production and turtle state are kept so that later commands can print them.
 */
#include "construct/lsystems.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <new>
#include <vector>

#include "command/line_executor.h"
#include "construct/legacy_lsystem.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/string_utilities.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_objects.h"
#include "knotio/sequence_files.h"

// Rules, angles and size limit persist between commands, so a system is built up over several
// `lsystem` lines before it is drawn.
LSystem current_lsystem;
std::string lsystem_last_production;
TurtleState lsystem_last_turtle_state{0, 0, {}, {}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};

namespace {
// A NEWS line longer than this is refused before it is read whole: no walk the turtle accepts
// needs more than a few thousand letters.
constexpr std::size_t kNewsLineLimit = 1u << 24;

std::string plural(int n, const char* word) { return format_text("%d %s%s", n, word, n == 1 ? "" : "s"); }

void show_lsystem() {
  const LSystem& s = current_lsystem;
  print_message_string(s.axiom.empty() ? std::string("no axiom\n") : "axiom: " + s.axiom + "\n");
  if (s.productions.empty()) print_message("no rules\n");
  for (const auto& [key, text] : s.productions)
    print_message_string(std::string(1, static_cast<char>(key)) + " => " + text + "\n");
  print_message_string(format_text("delta = %f\n", s.delta));
  print_message_string(format_text("alpha = %f\n", s.alpha));
}

// Asking for the mode already in force changes nothing and puts "already " before the message.
void set_lsystem_mode(bool legacy) {
  if (legacy == (legacy_lsystem_mode != 0)) print_message_string("already ");
  print_message_string("using ");
  print_message_string(legacy ? "legacy" : "new");
  print_message_string(" L-systems\n");
  legacy_lsystem_mode = legacy ? 1 : 0;
}

// The first character outside the printable codes 33 to 126, or 0 when there is none.
char first_unprintable(const std::string& word) {
  for (char c : word) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 33 || u > 126) return c;
  }
  return 0;
}

// k counts arguments from 1, as words does, while kinds, ints and doubles count from 0: words[2]
// and doubles[1] are the same argument.
bool is_integer_word(const CommandArgs& a, int k) { return a.kinds[static_cast<std::size_t>(k - 1)] == kWordInteger; }

// draw_lsystem reports a refusal only by a complaint, so the two steps after it run in that case
// too.
void finish_drawing_form(int generations) {
  draw_lsystem(generations);
  recolour_after_load();
  knot_changed();
}

void lsystem_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  // Tested ahead of the legacy handover, otherwise `lsystem new` could not leave legacy mode.
  if (w == "new" || w == "old") {
    set_lsystem_mode(w == "old");
    return;
  }
  if (legacy_lsystem_mode) {
    legacy_lsystem_command(a);
    return;
  }
  LSystem& s = current_lsystem;
  // A value is read before it is set: a word used to read as 0, and a missing one did nothing
  // without a word.
  const char* const usage = "lsystem [show|init|produce|state|new|old], lsystem axiom TEXT, lsystem delta|alpha "
                            "DEGREES, lsystem limit N, lsystem LETTER TEXT..., lsystem GENERATIONS";
  double real = 0.0;
  int whole = 0;
  if ((w == "show" || w == "init" || w == "produce" || w == "state" || w == "axiom") &&
      !no_more_arguments(a, w == "axiom" ? 2 : 1, usage))
    return;
  if ((w == "delta" || w == "alpha") &&
      (!real_argument(a, 1, "an angle in degrees", &real) || !no_more_arguments(a, 2, usage)))
    return;
  if (w == "limit" && a.argc >= 2 &&
      (!count_within_int(a, 1, "characters") || !integer_argument(a, 1, INT_MIN, INT_MAX, "a size limit", &whole) ||
       !no_more_arguments(a, 2, usage)))
    return;
  if (a.argc == 0 || w == "show") {
    show_lsystem();
  } else if (w == "init") {
    // Resets the axiom, rules, angles and limit together; the last production and turtle state
    // stay printable.
    s = LSystem{};
  } else if (w == "axiom") {
    s.axiom = a.argc >= 2 ? a.words[2] : std::string();
  } else if (w == "delta") {
    if (a.argc == 2) s.delta = a.doubles[1];
  } else if (w == "alpha") {
    if (a.argc == 2) s.alpha = a.doubles[1];
  } else if (w == "limit") {
    if (a.argc >= 2) {
      if (a.ints[1] > kLsystemLimitCap)
        print_message_string(format_text("the size limit cannot pass %d\n", kLsystemLimitCap));
      // Clamped to 0 up to the cap: -5 is stored as 0. Without a value the command just prints the
      // limit in force.
      s.limit = std::max(0, std::min(a.ints[1], kLsystemLimitCap));
    }
    print_message_string(format_text("size limit is %d\n", s.limit));
  } else if (w == "produce") {
    print_message_string(lsystem_last_production + "\n");
  } else if (w == "state") {
    const Vec3& p = lsystem_last_turtle_state.position;
    // A one-character first word followed by text is a rule, even when it is a digit: `lsystem 3
    // F` sets the rule for `3` and does not draw three generations.
    print_message_string(format_text("%f %f %f\n", p.x, p.y, p.z));
  } else if (w.size() == 1 && a.argc >= 2) {
    if (const char bad = first_unprintable(a.words[2])) {
      print_message_string(format_text("bad character `%c' seen\n", bad));
      return;
    }
    std::string text;
    // The words are joined without blanks, so `lsystem F F + F` stores F => F+F, replacing an
    // earlier rule for F.
    for (int k = 2; k <= a.argc; ++k) text += a.words[static_cast<std::size_t>(k)];
    // The key is a signed character: byte 200 is stored as -56, and expand_lsystem casts it back
    // to index 200.
    s.productions[static_cast<signed char>(w[0])] = text;
    print_message_string(w + " => " + text + "\n");
  } else if (a.argc == 1 && is_integer_word(a, 1)) {
    finish_drawing_form(a.ints[0]);
  } else if (a.argc == 1 && !is_number_kind(a.kinds[0])) {
    // A lone word that is not a number becomes the axiom and is drawn as it stands, with no
    // rewriting; the rules are kept for a later `lsystem N`.
    s.axiom = w;
    finish_drawing_form(0);
  } else {
    complain("!incorrect usage of this command");
  }
}

// An integer as the start line gives it: leading blanks, a sign, digits; none reads as 0.
int start_field(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long v = 0;
  // Stops at the first character that is not a digit, so "-12x" gives -12.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && v < 1000000000LL)
    v = v * 10 + (text[i++] - '0');
  return static_cast<int>(negative ? -v : v);
}

void news_command(CommandArgs& a) {
  if (a.argc < 1) {
    complain("!usage: news FILE");
    return;
  }
  if (!no_more_arguments(a, 1, "news FILE")) return;
  load_news_walk(a.words[1]);
}
}  // namespace

// Each generation reads out and writes next, so inserted text is not rewritten until the following
// generation: F => F+F turns F into F+F, then F+F+F+F. Letters without a rule are copied. On
// failure out is empty, and too_much_work is true only for the work bound, not for the size limit
// or lack of memory.
bool expand_lsystem(const LSystem& system, int generations, std::string& out, bool* too_much_work) {
  out = system.axiom;
  if (too_much_work) *too_much_work = false;
  // Clamped again because a negative limit would turn into a huge unsigned size.
  const std::size_t limit = static_cast<std::size_t>(std::max(0, std::min(system.limit, kLsystemLimitCap)));
  // Texts that keep changing without growing (F => G, G => F) would rewrite for as many
  // generations as asked: the characters built in all are bounded as well.
  long long built = 0;
  // The entries point into system.productions, which must not change during the expansion; null
  // means the letter has no rule.
  const std::string* table[256] = {};
  for (const auto& [key, text] : system.productions) table[static_cast<unsigned char>(key)] = &text;
  try {
    for (int g = 0; g < generations; ++g) {
      std::string next;
      for (char c : out) {
        if (const std::string* p = table[static_cast<unsigned char>(c)]) next += *p;
        else next.push_back(c);
        // Checked after every letter, so the text overshoots by at most one replacement. With
        // limit 10, F => FFF grows 1, 3, 9 and is refused in the third generation on reaching 12.
        if (next.size() > limit) {
          out.clear();
          return false;
        }
      }
      // A text that no longer changes stays as it is for every later generation.
      if (next == out) break;
      built += static_cast<long long>(next.size());
      if (built > kLsystemWorkLimit) {
        out.clear();
        if (too_much_work) *too_much_work = true;
        return false;
      }
      out.swap(next);
    }
  } catch (const std::bad_alloc&) {
    out.clear();
    return false;
  }
  return true;
}

void draw_lsystem(int generations) {
  std::string text;
  bool too_much_work = false;
  if (!expand_lsystem(current_lsystem, generations, text, &too_much_work)) {
    if (too_much_work)
      complain_with_int("!%d generations of this L-system are too much work", generations);
    else
      complain_with_int("!production exceeds size limit (%d)", current_lsystem.limit);
    return;
  }
  // Stored before the turtle runs, so `lsystem produce` can show the text even when the walk
  // fails.
  lsystem_last_production = text;
  if (text.size() < 30) print_message_string(text + "\n");
  print_message_string(format_text("production length is %d\n", static_cast<int>(text.size())));
  Turtle turtle;
  // The walk is bounded by the room in the store before it starts, not after the knot is built.
  turtle.edge_limit = bead_capacity - 10;
  turtle.filament_limit = component_capacity;
  Knot knot = run_turtle(turtle, current_lsystem.delta, current_lsystem.alpha, text);
  lsystem_last_turtle_state = turtle.state;
  // A knot without edges or filaments marks a failed walk, and its name then holds the text of the
  // complaint.
  if (knot.numEdges() == 0 || knot.numFilaments() == 0) {
    complain_with_string("!%s", knot.name.c_str());
    return;
  }
  if (!Knot::installAsCurrentKnot(knot)) return;
  // Centring acts on the current link, so it has to follow the installation.
  if (turtle.auto_centre) execute_command_line("centre");
  par::dirty = 1;
  print_message_string(plural(knot.numEdges(), "edge") + " in " + plural(knot.numFilaments(), "filament") + "\n");
}

void load_news_walk(const std::string& file_name) {
  if (legacy_lsystem_mode) {
    build_lsystem_from_file(file_name);
    return;
  }
  leave_smooth_drawing_mode();
  std::FILE* f = nullptr;
  remember_opened_path = 1;
  if (!open_on_path(file_name, "rb", &f) || !f) return;
  std::string line;
  bool too_long = false;
  read_bounded_line(f, line, kNewsLineLimit, too_long);
  bool have_start = false;
  int start[3] = {0, 0, 0};
  // A blank in the first line marks it as a header, and the walk is then the next line. "start 3 0
  // -2" has four fields and sets the start to 3, 0, -2; the first field is ignored. A header with
  // another number of fields is skipped without setting a start.
  if (!too_long && line.find(' ') != std::string::npos) {
    print_message_string("found `" + line + "'\n");
    const std::vector<std::string> fields = split_string(" ", line);
    if (fields.size() == 4) {
      for (int k = 0; k < 3; ++k) start[k] = start_field(fields[static_cast<std::size_t>(k + 1)]);
      have_start = true;
      print_message_string(format_text("starting location set to %d %d %d\n", start[0], start[1], start[2]));
    }
    read_bounded_line(f, line, kNewsLineLimit, too_long);
  }
  // Closed before the length test, so the refusal below leaves no open file.
  close_file(f);
  if (too_long) {
    complain_with_int("!NEWS line longer than %d characters refused", static_cast<long long>(kNewsLineLimit));
    return;
  }
  // The turtle keeps its default bounds here, and both angles are 0.
  Turtle turtle;
  Knot knot = run_turtle(turtle, 0.0, 0.0, line);
  if (par::verbose >= 2) print_message_string("knot configuration is `" + knot.configurationString() + "'\n");
  // A walk that failed keeps the user's link, as the L-system drawing does.
  if (knot.numEdges() == 0 || knot.numFilaments() == 0) {
    complain_with_string("!%s", knot.name.c_str());
    return;
  }
  if (!Knot::installAsCurrentKnot(knot)) return;
  par::dirty = 1;
  // A start given in the file takes precedence over centring.
  if (have_start) {
    execute_command_line(format_text("translate to %d %d %d", start[0], start[1], start[2]));
  } else if (turtle.auto_centre) {
    // The lattice step comes second because centring can leave beads between lattice points.
    execute_command_line("centre");
    execute_command_line("translate to lattice");
  }
  recolour_after_load();
  knot_changed();
}

// Names separated by a comma share one handler.
void register_lsystem_commands() {
  register_command("news,newsud", news_command);
  register_command("lsystem,lsys", lsystem_command);
  register_command("turtle", turtle_command);
}
