/*
 * Keeps the program's tangle holders, each tying four end-point beads of open components to a
 * frame worked out from where those beads lie, and runs the command that creates, edits and lists
 * them. Mouse picks and automatic placement do not build holders themselves: they write a tholder
 * line and execute it, so creation goes through the same argument checks, then
 * install_tangle_holder, then the list. Edits that reorder beads reinstall the holder, since the
 * frame depends on bead order. A holder's number is its place in the list, so erasing or swapping
 * renumbers holders. The hooks registered at the end clear the list when the link is replaced and
 * keep bead numbers in step when a bead is removed.
 */
#include "tangle/tangle_holders.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/version.h"
#include "core/view_state.h"
#include "knotio/knot_bytes.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_objects.h"
#include "knotio/native_knot_file.h"
#include "tangle/tangle_templates.h"

std::vector<TangleHolder> tangle_holders;
// A limit checked when a holder is typed or a file section is installed, not reserved memory;
// allocate_tangle_holders can only raise it.
int tangle_holder_capacity = 102;
// Gives the view height for the oauto option; while it is null a height of 0 is passed, which
// works because the height cancels out in the pick.
int (*tangle_view_height_hook)() = nullptr;

namespace {
std::vector<HolderPoint> holder_points;
// Tells "no list was ever given" apart from a list that was given but is empty; only the former is
// refused.
bool holder_points_set = false;
// 1 from start_selection until end_selection, which complains when it is called outside that span.
int holder_selecting = 0;
// 1 while a point list is being placed; it silences the echo and prompt that a real click prints
// for each new holder.
int holder_placing = 0;

Vec3 vsub3(const Vec3& a, const Vec3& b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 vadd3(const Vec3& a, const Vec3& b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 vmul3(const Vec3& a, double s) { return Vec3{a.x * s, a.y * s, a.z * s}; }
Vec3 unit(const Vec3& a) {
  Vec3 out;
  normalize_vector(out, a);
  return out;
}
Vec3 cross(const Vec3& a, const Vec3& b) {
  Vec3 out;
  compute_cross_product(out, a, b);
  return out;
}

// The bad-bead refusal, told apart from the end-point one.
int last_refusal_was_bad_bead = 0;

// Complains by itself on a bad index, so callers just return when it gives false.
bool valid_index(int i) {
  if (i >= 0 && i < tangle_holder_count()) return true;
  complain_with_int("!no tangle holder with index of %d", i);
  return false;
}

// Moves each bead one place down and the first to the end: 10 20 30 40 becomes 20 30 40 10. The
// frame is stale until the holder is installed again.
void rotate_beads(TangleHolder& h) {
  const int b0 = h.bead[0];
  h.bead[0] = h.bead[1], h.bead[1] = h.bead[2], h.bead[2] = h.bead[3], h.bead[3] = b0;
}

// Installs holder i again after its beads changed; a bad bead drops it.
void reinstall(int i) {
  // The flag is read straight after the call that sets it. On an end-point refusal the holder
  // stays in the list with its new bead order but its former frame, because install_tangle_holder
  // changes nothing in a holder it refuses. After an erase, index i names the next holder or none.
  if (!install_tangle_holder(tangle_holders[static_cast<std::size_t>(i)]) && last_refusal_was_bad_bead)
    tangle_holders.erase(tangle_holders.begin() + i);
  par::dirty = 1;
}

void list_holders() {
  print_message(format_text("number of tangle holders is %d\n", tangle_holder_count()));
  for (int i = 0; i < tangle_holder_count(); ++i) {
    const TangleHolder& h = tangle_holders[static_cast<std::size_t>(i)];
    std::string line = format_text("%2d: %d %d %d %d, ", i, h.bead[0], h.bead[1], h.bead[2], h.bead[3]);
    line += format_text("radius: %.3f, ", h.radius);
    line += format_text("centre: %.2f %.2f %.2f, ", h.centre.x, h.centre.y, h.centre.z);
    line += h.hand ? "LHS: " : "RHS: ";
    line += format_text("u: %.2f %.2f %.2f, ", h.u.x, h.u.y, h.u.z);
    line += format_text("v: %.2f %.2f %.2f, ", h.v.x, h.v.y, h.v.z);
    line += format_text("w: %.2f %.2f %.2f\n", h.w.x, h.w.y, h.w.z);
    print_message_string(line);
  }
}

// Reports the first pair whose centres are closer than the larger of the two radii plus 1.02, then
// stops, so the closing message appears only when no pair was reported. With radii of 2 and 1 and
// centres 3 apart, d is 1.98, which is below 2, so the pair is reported.
void check_overlaps() {
  const int n = tangle_holder_count();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const TangleHolder &a = tangle_holders[static_cast<std::size_t>(i)], &b = tangle_holders[static_cast<std::size_t>(j)];
      const double d = compute_vector_distance(a.centre, b.centre) - 1.02;
      if (d < a.radius || d < b.radius) {
        complain_with_two("!tangle holders %d and %d overlap", i, j);
        return;
      }
    }
  print_message("tangle holders check out\n");
}

// Moves the beads of each holder onto its circle in the u-v plane, at 45, 135, 225 and 315 degrees
// from u. These angles match install_tangle_holder, where v lies midway between beads 0 and 1, so
// bead 0 falls on the u side of v and bead 1 on the other. A positive r first replaces the radius
// of each holder; zero or negative leaves the radii alone.
void embed_holders(int argc, double r) {
  for (TangleHolder& h : tangle_holders) {
    par::dirty = 1;
    if (argc >= 2 && r > 0) h.radius = r;
    for (int k = 0; k < 4; ++k) {
      const int b = h.bead[k];
      // A stored bead number can be out of range for the present link; such a bead is skipped so
      // that nothing outside the bead array is written.
      if (b < 0 || b >= bead_count) continue;
      const double t = (45.0 + 90.0 * k) * M_PI / 180.0;
      bead_positions[b] = vadd3(h.centre, vmul3(vadd3(vmul3(h.u, std::cos(t)), vmul3(h.v, std::sin(t))), h.radius));
    }
  }
  if (!tangle_holders.empty()) par::locdirty = 1;
}

void swap_holders(int i, int j) {
  if (tangle_holder_count() < 2) return;
  if (!valid_index(i) || !valid_index(j)) return;
  if (i == j) return;
  par::dirty = 1;
  print_message(format_text("swapping %d and %d\n", i, j));
  std::swap(tangle_holders[static_cast<std::size_t>(i)], tangle_holders[static_cast<std::size_t>(j)]);
}

// "f3" or "l0": the first or last bead of a component; false after the complaint.
bool parse_component_end(const std::string& word, int* bead) {
  if (word.size() < 2) {
    complain_with_string("!invalid argument `%s', should be something like `f0', `l2' and so on", word.c_str());
    return false;
  }
  const char c = word[0];
  if (c != 'f' && c != 'l') {
    complain_with_string("!first character of `%s' must be a `f' or an `l'", word.c_str());
    return false;
  }
  long long n = 0;
  bool digits = true;
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') digits = false;
    // Accumulation stops once n reaches 1000000000, so a long run of digits cannot overflow; the
    // value is by then large enough to fail the component check. A non-digit also goes through
    // this sum, but the digits flag rejects the word afterwards.
    if (n < 1000000000) n = n * 10 + (word[i] - '0');
  }
  if (!digits || n < 0 || n >= component_count) {
    complain_with_int("!invalid component number of %d", digits ? n : -1);
    return false;
  }
  const ComponentRecord& r = component_table[static_cast<std::size_t>(n)];
  *bead = c == 'f' ? r.first : r.last;
  return true;
}

// Builds a holder from four beads, each a number or a component end such as f0, and an optional
// fifth word whose first character 1, L or l makes it left-handed. Nothing reaches the list unless
// each check and the install succeed.
void create_holder_from_words(CommandArgs& a) {
  if (tangle_holder_count() >= tangle_holder_capacity) {
    complain_with_int("!too many (%d) tangle holders", tangle_holder_count());
    return;
  }
  if (a.argc < 4) {
    complain_with_int("!wrong number of arguments (only %d given, need at least 4)\n", a.argc);
    return;
  }
  TangleHolder h;
  for (int k = 0; k < 4; ++k) {
    // kinds and ints count from the first argument while words has one entry ahead of it, so
    // argument k is words[k + 1].
    if (a.kinds[k] == kWordInteger) {
      h.bead[k] = a.ints[k];
    } else if (!parse_component_end(a.words[k + 1], &h.bead[k])) {
      return;
    }
  }
  if (a.argc >= 5 && !a.words[5].empty() && (a.words[5][0] == '1' || a.words[5][0] == 'L' || a.words[5][0] == 'l'))
    h.hand = 1;
  // install_tangle_holder does not compare the beads with each other, so repeats have to be caught
  // here. Two different words can name one bead, for example f0 and that bead's own number.
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (h.bead[i] == h.bead[j]) {
        complain(format_text("!all four beads must be distinct (%d, %d, %d, %d)", h.bead[0], h.bead[1], h.bead[2],
                             h.bead[3]));
        return;
      }
  if (!install_tangle_holder(h)) return;
  tangle_holders.push_back(h);
  par::dirty = 1;
}

// ---- Picking with the mouse (interaction mode 12) ----
bool needs_graphics() {
  // Returns true when the request must be refused, and has then already complained.
  if (graphics_on && display_hooks.set_interaction_mode) return false;
  complain("!tangle holder selection needs graphics");
  return true;
}

void start_selection() {
  if (needs_graphics()) return;
  int open = 0;
  // A holder needs four distinct end points and an open component has at most two, so at least two
  // open components are required.
  for (int c = 0; c < component_count; ++c) open += component_table[static_cast<std::size_t>(c)].closed ? 0 : 1;
  if (open < 2) {
    complain("!not enough open-ended components!");
    return;
  }
  holder_selecting = 1;
  run_own_script("tholder_select.sks");
  print_message(
      "\n\n *** Create tangle holders by left clicking the mouse near the locations where you want tangle "
      "holders.\n");
  print_message("     Exit by right clicking.\n\n");
  display_hooks.set_interaction_mode(12);
}

void end_selection() {
  if (!holder_selecting) {
    complain("!not selecting tangle holders");
    return;
  }
  holder_selecting = 0;
  execute_command_line("txt init");
  if (display_hooks.set_interaction_mode) display_hooks.set_interaction_mode(0);
  print_message("tangle holder selection ended\n");
  print_message_string(prompt_string);
}

void post_redisplay() {
  if (display_hooks.post_view_redisplay) display_hooks.post_view_redisplay();
}

void project(const Vec3& p, double* wx, double* wy) {
  double obj[3] = {p.x, p.y, p.z}, win[3] = {0, 0, 0};
  project_to_view_window(win, obj);
  *wx = win[0], *wy = win[1];
}

// Orders four beads by angle around their mean window position and creates a holder from them
// through a tholder line. The order matters because install_tangle_holder takes its axes from
// beads 0 and 1, which should be neighbours on the circle and not opposite corners.
void create_holder_from_beads(const int beads[4]) {
  double x[4], y[4], cx = 0, cy = 0;
  for (int k = 0; k < 4; ++k) {
    project(bead_positions[beads[k]], &x[k], &y[k]);
    cx += x[k] / 4, cy += y[k] / 4;
  }
  int order[4] = {0, 1, 2, 3};
  double angle[4];
  for (int k = 0; k < 4; ++k) {
    angle[k] = std::atan2(y[k] - cy, x[k] - cx);
    // Brings the angle into the range above 0 up to 2 pi, so sorting starts just past the positive
    // x direction. Corners at 45, 135, -135 and -45 degrees become 45, 135, 225 and 315 and keep
    // that order; a bead at exactly 0 becomes 2 pi and sorts last.
    if (angle[k] <= 0) angle[k] += 2 * M_PI;
  }
  std::stable_sort(order, order + 4, [&](int a, int b) { return angle[a] < angle[b]; });
  const int b0 = beads[order[0]], b1 = beads[order[1]], b2 = beads[order[2]], b3 = beads[order[3]];
  if (!holder_placing) print_message(format_text("\n *** creating new tangle holder with beads %d %d %d %d\n", b0, b1, b2, b3));
  const std::string line = format_text("tholder %d %d %d %d", b0, b1, b2, b3);
  if (!holder_placing) print_message_string(line);
  execute_command_line(line);
  if (!holder_placing) {
    print_message("\n");
    print_message_string(prompt_string);
  }
  post_redisplay();
}

// Acts out a left click, without modifier keys, at the window position of each stored point, so a
// point gets a holder only when the four nearest component ends are all free.
void place_by_clicks(int height) {
  if (needs_graphics()) return;
  if (!holder_points_set) {
    complain("!no point list set");
    return;
  }
  holder_placing = 1;
  for (std::size_t i = 0; i < holder_points.size(); ++i) {
    const HolderPoint& p = holder_points[i];
    if (par::verbose >= 1)
      print_message(format_text("%d: %.3f,%.3f  angle = %.0f\n", static_cast<int>(i), p.position.x, p.position.y,
                                p.angle * 180.0 / M_PI));
    double wx, wy;
    project(p.position, &wx, &wy);
    // y is handed over measured from the other edge because the pick turns it back with height -
    // y. With height 600 and wy 250 it gets 350 and recovers 250, so any height gives the same
    // spot.
    tangle_holder_pick_mouse(true, static_cast<int>(wx), height - static_cast<int>(wy), height, false, false);
  }
  holder_placing = 0;
}

// Hands the stored points and a copy of the current knot to findEndpointQuads and runs one tholder
// line per quad returned. The numbers in a quad are used directly as bead numbers, and each line
// can still be refused by the usual checks.
void place_automatically() {
  if (!holder_points_set) {
    complain("!no point list set");
    return;
  }
  holder_placing = 1;
  // At this verbosity the points are also drawn as scenery: one object at the point and ten more,
  // 0.22 apart, along its angle, reaching 2.2 from it.
  if (par::verbose >= 3) {
    execute_command_line("scenery init");
    execute_command_line("scenery on");
    execute_command_line("scenery dscale 0.1");
    for (std::size_t i = 0; i < holder_points.size(); ++i) {
      const HolderPoint& p = holder_points[i];
      print_message(format_text("%d: %.3f,%.3f,%.3f  angle = %f, type = %d\n", static_cast<int>(i), p.position.x,
                                p.position.y, p.position.z, p.angle, p.type));
      execute_command_line(format_text("scenery object eobj/rsphere %f %f %f", p.position.x, p.position.y, 0.0));
      for (int k = 1; k <= 10; ++k)
        execute_command_line(format_text("scenery object eobj/gsphere %f %f %f", p.position.x + k * 0.22 * std::cos(p.angle),
                                         p.position.y + k * 0.22 * std::sin(p.angle), 0.0));
    }
  }
  Knot k;
  Knot::copyFromCurrentKnot(k);
  k.numberVertices();
  std::vector<TanglePoint> points;
  for (const HolderPoint& p : holder_points) points.push_back(TanglePoint{p.position, p.angle, p.type});
  for (const auto& quad : k.findEndpointQuads(points)) {
    std::string line = "tholder";
    for (std::uint32_t b : quad) line += format_text(" %u", b);
    if (par::verbose >= 3) print_message_string(line + "\n");
    execute_command_line(line);
  }
  holder_placing = 0;
}

// Reduces a link of exactly two open components to one holder by running a fixed series of cut and
// delete commands and then tholder 1 4 7 2. It refuses before changing anything if cut is not
// registered, the count differs from two or a component is closed.
void make_current_holder() {
  if (!command_is_registered("cut")) {
    complain("!tholder current needs the cut command, which is not built yet");
    return;
  }
  if (component_count != 2) {
    complain("!must have two components");
    return;
  }
  for (int c = 0; c < 2; ++c)
    if (component_table[static_cast<std::size_t>(c)].closed) {
      complain_with_int("!component #%d must be open", c);
      return;
    }
  // Both values come from the components as they stand before the first command runs. For two
  // components of ten beads, 0 to 9 and 10 to 19, m0 is 9 and m1 is 8, so the cuts are at 17, 11,
  // 7 and 1, highest first.
  const int m0 = component_table[0].last - component_table[0].first;
  const int m1 = component_table[1].last - component_table[1].first - 1;
  for (const std::string& line : {format_text("cut %d", m0 + m1), format_text("cut %d", m0 + 2),
                                  format_text("cut %d", m0 - 2), std::string("cut 1"), std::string("delete 4"),
                                  std::string("delete 1"), std::string("tholder 1 4 7 2")})
    execute_command_line(line);
}

// ---- The native knot file's THOL section ----
int read_THOL(KnotFileInput& in) {
  // The section is a big-endian byte length followed by 16 bytes per holder, four signed bead
  // numbers. Returns 0 after a complaint, or 1 once the holders are read and queued for
  // installation.
  std::uint32_t length = 0;
  if (!read_u32_be(in.in, &length)) {
    complain("!error reading THOL section");
    return 0;
  }
  if (length < 16) {
    complain("!non-positive number of tangle holders");
    return 0;
  }
  // Checked before the loop, so a length larger than the rest of the file is refused before any
  // holder is read.
  if (static_cast<long long>(length) > in.remaining()) {
    complain("!error reading THOL section");
    return 0;
  }
  const long long h = length / 16;
  std::vector<TangleHolder> read;
  for (long long i = 0; i < h; ++i) {
    TangleHolder t;
    for (int k = 0; k < 4; ++k) {
      std::int32_t b = 0;
      if (!read_i32_be(in.in, &b)) {
        complain("!error reading THOL section");
        return 0;
      }
      // A minus sign marks a left-handed holder: -7 gives bead 7 and hand 1. One negative number
      // out of four is enough, which matters because bead 0 cannot carry a sign. INT32_MIN has no
      // positive counterpart, so it becomes INT32_MAX.
      if (b < 0) {
        t.hand = 1;
        b = b == INT32_MIN ? INT32_MAX : -b;
      }
      // The offset is added in 64 bits and the sum capped, so a huge bead number stays huge and is
      // refused at install instead of wrapping round to a small one.
      t.bead[k] = static_cast<int>(std::min<long long>(static_cast<long long>(b) + in.bead_offset, INT32_MAX));
    }
    read.push_back(t);
  }
  // Steps over a tail shorter than one holder so that reading ends at the section's end; a length
  // of 40 gives two holders and 8 skipped bytes.
  for (std::uint32_t rest = length - static_cast<std::uint32_t>(h * 16); rest > 0; --rest) std::fgetc(in.in);
  // Installation checks beads against the current link, so it is left as a step on the knot being
  // read. The list is captured by value because the local one is gone by then. If the total would
  // pass the capacity, none of the section's holders are added. Passing 0 frames just the holders
  // not yet installed.
  in.knot->install_steps.push_back([read] {
    if (tangle_holder_count() + static_cast<long long>(read.size()) > tangle_holder_capacity) {
      print_message(format_text("\n *** too many (%d) tangle holders\n\n",
                                tangle_holder_count() + static_cast<int>(read.size())));
      return;
    }
    for (const TangleHolder& t : read) tangle_holders.push_back(t);
    install_tangle_holders(0);
  });
  return 1;
}

// Writes no section at all when there are no holders, and counts that as success. The length is 16
// bytes per holder, so three holders give 48. After the first failed write, ok stops the remaining
// ones.
int write_THOL(std::FILE* out, int) {
  if (tangle_holders.empty()) return 1;
  bool ok = std::fputs("THOL", out) >= 0 && write_u32_be(out, static_cast<std::uint32_t>(16 * tangle_holders.size()));
  for (const TangleHolder& h : tangle_holders)
    for (int k = 0; ok && k < 4; ++k) ok = write_i32_be(out, h.hand ? -h.bead[k] : h.bead[k]);
  return ok ? 1 : 0;
}

// What the options of tholder take after them, by place: h a tangle holder, n a count, i a whole
// number, r any number; a word for one used to read as 0 (holder 0). The options that take nothing
// refuse words past them; the bead form of a new holder reads its own words.
struct HolderOption {
  const char* name;
  const char* takes;  // nullptr: the option reads its words itself
};
// Listed in the same order as the tests in tholder_command. Both take the first name that
// match_option accepts, so if a word fits more than one name the orders must agree, or the
// arguments would be checked for one option and run as another.
constexpr HolderOption kHolderOptions[] = {
    {"init", ""},     {"alloc", "n"},   {"install", nullptr}, {"info", ""},    {"delete", "h"},    {"shift", "hi"},
    {"rotate", "hi"}, {"select", ""},   {"exit", ""},         {"flip", "h"},   {"hand", "h"},      {"cycle", "i"},
    {"normalize", ""}, {"embed", "r"},  {"cube", "nrr"},      {"mass", "hr"},  {"swap", "hh"},     {"reverse", ""},
    {"current", ""},  {"oauto", ""},    {"auto", ""}};

// Refuses surplus or wrongly typed arguments; it does not notice missing ones, which are left to
// the option's own branch. Nor does it test that a holder number exists, which is the work of
// valid_index. A word that matches no option passes, since it may be the first bead of a new
// holder.
bool holder_arguments_valid(const CommandArgs& a) {
  const char* const usage = "tholder [B1 B2 B3 B4 [L|R] [MASS]], tholder OPTION ... (see help tholder)";
  const std::string& w = a.words[1];
  int whole = 0;
  double real = 0.0;
  if (w == "check") return true;
  for (const HolderOption& o : kHolderOptions) {
    if (!match_option(w, o.name)) continue;
    if (!o.takes) return true;
    const std::string takes = o.takes;
    if (!no_more_arguments(a, 1 + static_cast<int>(takes.size()), usage)) return false;
    for (int k = 1; k < a.argc; ++k) {
      // Argument k goes with letter k - 1, as argument 0 is the option word itself: in shift 2 -1
      // the 2 is read under h and the -1 under i.
      const char kind = takes[static_cast<std::size_t>(k - 1)];
      const char* const what = kind == 'h' ? "a tangle holder" : kind == 'n' ? "a count" : "a whole number";
      if (kind == 'r' ? !real_argument(a, k, "a number", &real) : !integer_argument(a, k, INT_MIN, INT_MAX, what, &whole))
        return false;
    }
    return true;
  }
  return true;
}

void tholder_command(CommandArgs& a) {
  const int argc = a.argc;
  if (argc == 0) {
    list_holders();
    return;
  }
  if (!holder_arguments_valid(a)) return;
  const std::string& w = a.words[1];
  const int i1 = a.ints[1];
  if (match_option(w, "init")) {
    clear_tangle_holders();
    print_message("tangle holders initialized (cleared)\n");
  } else if (match_option(w, "alloc")) {
    allocate_tangle_holders(i1);
  } else if (match_option(w, "install")) {
    if (argc >= 3) {
      complain_with_int("!wrong number of arguments (%d)", argc);
      return;
    }
    install_tangle_template(argc >= 2 ? a.words[2] : std::string());
  } else if (w == "check" && argc == 1) {
    check_overlaps();
  } else if (match_option(w, "info")) {
    print_message("thold init\n");
    for (const TangleHolder& h : tangle_holders)
      print_message(format_text("thold %d %d %d %d %s %f\n", h.bead[0], h.bead[1], h.bead[2], h.bead[3],
                                h.hand ? "L" : "R", h.mass));
  } else if (match_option(w, "delete")) {
    if (argc != 2) {
      complain_with_int("!wrong number (%d) of arguments", argc);
      return;
    }
    if (!valid_index(i1)) return;
    tangle_holders.erase(tangle_holders.begin() + i1);
    par::dirty = 1;
    print_message(format_text("tangle holder #%d deleted\n", i1));
  } else if (match_option(w, "shift") || match_option(w, "rotate")) {
    if (argc != 3) {
      complain_with_int("!wrong number (%d) of arguments", argc);
      return;
    }
    if (!valid_index(i1)) return;
    // Brings any shift into 0 to 3, negatives included: -1 becomes 3 and 5 becomes 1. A result of
    // 0 leaves the holder untouched and not reinstalled.
    const int k = ((a.ints[2] % 4) + 4) % 4;
    if (k >= 1) {
      for (int r = 0; r < k; ++r) rotate_beads(tangle_holders[static_cast<std::size_t>(i1)]);
      reinstall(i1);
    }
  } else if (match_option(w, "select")) {
    start_selection();
  } else if (match_option(w, "exit")) {
    end_selection();
  } else if (match_option(w, "flip") || match_option(w, "hand")) {
    if (argc != 2) {
      complain_with_int("!wrong number (%d) of arguments", argc);
      return;
    }
    if (!valid_index(i1)) return;
    TangleHolder& h = tangle_holders[static_cast<std::size_t>(i1)];
    // Flip turns beads 10 20 30 40 into 20 10 40 30; swapping the first two reverses the cross
    // product, so w and u change sign and v stays. Hand gives 40 30 20 10 and toggles the hand as
    // well, so for four beads on a square u and w stay and v reverses.
    if (match_option(w, "flip")) {
      std::swap(h.bead[0], h.bead[1]);
      std::swap(h.bead[2], h.bead[3]);
    } else {
      std::swap(h.bead[0], h.bead[3]);
      std::swap(h.bead[1], h.bead[2]);
      h.hand = !h.hand;
    }
    reinstall(i1);
  } else if (match_option(w, "cycle")) {
    const int n = tangle_holder_count();
    if (n >= 2) {
      const int k = (((argc >= 2 ? i1 : 1) % n) + n) % n;
      print_message(format_text("cycle by %d\n", k));
    }
  } else if (match_option(w, "normalize")) {
    install_tangle_holders(1);
  } else if (match_option(w, "embed")) {
    embed_holders(argc, a.doubles[1]);
  } else if (match_option(w, "cube")) {
    build_tangle_holder_cube(argc >= 2 ? i1 : 2, argc >= 3 ? a.doubles[2] : 2.0, argc >= 4 ? a.doubles[3] : 1.0, argc);
  } else if (match_option(w, "mass")) {
    if (argc < 3) {
      complain_with_int("!wrong number (%d) of arguments", argc);
      return;
    }
    if (!valid_index(i1)) return;
    tangle_holders[static_cast<std::size_t>(i1)].mass = a.doubles[2];
  } else if (match_option(w, "swap")) {
    if (argc < 3) {
      complain_with_int("!wrong number (%d) of arguments", argc);
      return;
    }
    swap_holders(i1, a.ints[2]);
  } else if (match_option(w, "reverse")) {
    const int n = tangle_holder_count();
    // Swaps pairs from the outside in: with five holders 0 and 4, then 1 and 3, while 2 stays.
    // Going past the middle would undo the swaps.
    if (n >= 2)
      for (int i = 0; i < n / 2; ++i) swap_holders(i, n - 1 - i);
  } else if (match_option(w, "current")) {
    make_current_holder();
  } else if (match_option(w, "oauto")) {
    place_by_clicks(tangle_view_height_hook ? tangle_view_height_hook() : 0);
  } else if (match_option(w, "auto")) {
    place_automatically();
  } else {
    create_holder_from_words(a);
  }
}
}  // namespace

// Replaces the point list and sorts it by x, so oauto works through the points in order of rising
// x. The sort is stable: points with equal x keep the order they were given in.
void set_tangle_holder_points(const std::vector<HolderPoint>& points) {
  holder_points = points;
  holder_points_set = true;
  std::stable_sort(holder_points.begin(), holder_points.end(),
                   [](const HolderPoint& a, const HolderPoint& b) { return a.position.x < b.position.x; });
}

// Raises the limit on the number of holders. A request at or below the present limit just reports
// it, and 4445 or more is refused.
void allocate_tangle_holders(int n) {
  if (n >= 4445) {
    complain_with_int("!absurd number (%d) of tangle holders requested", n);
    return;
  }
  if (n <= tangle_holder_capacity) {
    print_message(format_text("maximum number of tangle holders is %d\n", tangle_holder_capacity));
    return;
  }
  tangle_holder_capacity = n;
  if (par::Debug) print_message(format_text("%d tangle holders allocated (%d bytes)\n", n, n * 136));
}

// Checks the four beads and derives the frame from their current positions, without moving any
// bead. The centre is the mean of all four; the radius and axes use just beads 0 and 1. Returns 0
// with the holder unchanged on refusal, and last_refusal_was_bad_bead then tells an out-of-range
// number from a bead that is not an open end. It does not follow later bead moves: the frame holds
// until the next install.
int install_tangle_holder(TangleHolder& h) {
  last_refusal_was_bad_bead = 0;
  Vec3 centre{};
  for (int k = 0; k < 4; ++k) {
    const int b = h.bead[k];
    // Must come before the component lookup and the position read below, which both use b as an
    // index.
    if (b < 0 || b >= bead_count) {
      print_message(format_text("bad bead number (bead [%d] = %d)\n", k, b));
      last_refusal_was_bad_bead = 1;
      return 0;
    }
    const int c = component_of_bead(b);
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.closed || (b != r.first && b != r.last)) {
      print_message(format_text("comp = %d, first = %d, last = %d, thp->bead [%d] = %d\n", c, r.first, r.last, k, b));
      complain("!all beads must be at the end point of an open component");
      return 0;
    }
    centre = vadd3(centre, bead_positions[b]);
  }
  centre = vmul3(centre, 0.25);
  Vec3 a = vsub3(bead_positions[h.bead[0]], centre), b = vsub3(bead_positions[h.bead[1]], centre);
  h.radius = (compute_length(a) + compute_length(b)) / 2;
  a = unit(a);
  b = unit(b);
  h.centre = centre;
  // For beads 0 and 1 at (1,0,0) and (0,1,0) about the centre, a right-handed holder gets w =
  // (0,0,1), v along (1,1,0) and u along (1,-1,0). A left-handed one gets w = (0,0,-1) with the
  // same u and v, because the cross products for w and u are both reversed.
  if (!h.hand) {
    h.w = unit(cross(a, b));
    h.v = unit(vadd3(a, b));
    h.u = cross(h.v, h.w);
  } else {
    h.w = unit(cross(b, a));
    h.v = unit(vadd3(a, b));
    h.u = cross(h.w, h.v);
  }
  h.installed = 1;
  par::dirty = 1;
  return 1;
}

// Installs the holders not yet installed, or each one when all is nonzero. After an erase i is not
// advanced, since the next holder has moved into its place. An end-point refusal ends the pass,
// leaving the holders after it as they were.
void install_tangle_holders(int all) {
  for (std::size_t i = 0; i < tangle_holders.size();) {
    TangleHolder& h = tangle_holders[i];
    if (!all && h.installed) {
      ++i;
      continue;
    }
    if (install_tangle_holder(h)) {
      ++i;
    } else if (last_refusal_was_bad_bead) {
      // One bad bead number drops its own holder, not every holder.
      tangle_holders.erase(tangle_holders.begin() + static_cast<long>(i));
    } else {
      return;
    }
  }
}

void clear_tangle_holders() {
  tangle_holders.clear();
  par::dirty = 1;
}

// Returns the lowest index of a holder that uses the bead, or -1 when the bead is free.
int holder_of_bead(int bead) {
  for (int i = 0; i < tangle_holder_count(); ++i)
    for (int k = 0; k < 4; ++k)
      if (tangle_holders[static_cast<std::size_t>(i)].bead[k] == bead) return i;
  return -1;
}

// Replaces the link with twelve open strands of n beads joining six holders, whose centres lie at
// distance d along the plus and minus directions of the three axes. Each holder has its four beads
// at distance r from its centre.
void build_tangle_holder_cube(int n, double d, double r, int argc) {
  if (n < 2) {
    complain("!number of beads per component must be at least 2");
    return;
  }
  // The product is taken in 64 bits so that a large n cannot overflow and slip under the capacity.
  if (12LL * n > bead_capacity) {
    complain_with_int("!too many beads (%d) per component", 12LL * n);
    return;
  }
  // Taken after the argument checks, so a refused request leaves no snapshot, and before the bead
  // and component tables are overwritten.
  make_undo_snapshot();
  bead_count = 12 * n;
  component_count = 12;
  for (int c = 0; c < 12; ++c) {
    ComponentRecord& rec = component_table[static_cast<std::size_t>(c)];
    rec.first = c * n;
    rec.last = c * n + n - 1;
    rec.closed = 0;
    rec.flags = 0;
  }
  for (int b = 0; b < bead_count; ++b) {
    bead_positions[b] = Vec3{};
    bead_velocities[b] = bead_forces[b] = Vec3{};
    bead_rmass[b] = 1.0;
  }
  link_all_components();
  struct Spec {
    // Two signed axes, e1 and e2; their cross product points from the origin to the holder's
    // centre. For "+x-z" that is +y, so with d = 2 and r = 1 the centre is (0,2,0) and the first
    // bead goes to (1,2,0).
    const char* axes;
    // A strand end for each bead: the number modulo 12 is the component, positive for its first
    // bead and negative for its last. Component 0 is written as 12 because 0 has no sign. Across
    // the six rows each of the 24 ends occurs exactly once, so none is left unplaced or shared; a
    // change to the table must keep that.
    int clock[4];
  };
  static const Spec specs[6] = {{"+x-z", {-3, -12, 1, 2}}, {"+z+y", {-5, -1, 4, 8}},  {"+x+y", {-6, -2, 5, 9}},
                                {"-z+y", {-7, 3, 6, -10}}, {"+x+z", {10, -9, -8, 11}}, {"+x-y", {7, -11, -4, 12}}};
  auto axis = [](const char* t) {
    Vec3 e{};
    const double s = t[0] == '-' ? -1.0 : 1.0;
    (t[1] == 'x' ? e.x : t[1] == 'y' ? e.y : e.z) = s;
    return e;
  };
  tangle_holders.clear();
  for (int h = 0; h < 6; ++h) {
    const Vec3 e1 = axis(specs[h].axes), e2 = axis(specs[h].axes + 2);
    const Vec3 centre = vmul3(cross(e1, e2), d);
    TangleHolder th;
    th.radius = r;
    const Vec3 at[4] = {vadd3(centre, vmul3(e1, r)), vadd3(centre, vmul3(e2, r)), vsub3(centre, vmul3(e1, r)),
                        vsub3(centre, vmul3(e2, r))};
    for (int k = 0; k < 4; ++k) {
      const int m = specs[h].clock[k];
      const ComponentRecord& rec = component_table[static_cast<std::size_t>(std::abs(m) % 12)];
      th.bead[k] = m >= 0 ? rec.first : rec.last;
      bead_positions[th.bead[k]] = at[k];
    }
    // Turns the bead order of these two holders by one place. Their beads are already positioned,
    // so just the frame computed by the install below is affected.
    if (h == 2 || h == 5) rotate_beads(th);
    tangle_holders.push_back(th);
  }
  for (std::size_t i = 0; i < tangle_holders.size(); ++i)
    if (!install_tangle_holder(tangle_holders[i])) {
      tangle_holders.resize(i + 1);
      break;
    }
  // Runs after all six holders are done, because the two ends of a strand are placed by different
  // holders. Inner beads are spaced evenly between them: with n = 5 the fractions are 0.25, 0.5
  // and 0.75. With n = 2 there are none.
  if (n >= 3)
    for (int c = 0; c < 12; ++c) {
      const ComponentRecord& rec = component_table[static_cast<std::size_t>(c)];
      const Vec3 p = bead_positions[rec.first], q = bead_positions[rec.last];
      for (int j = rec.first + 1; j < rec.last; ++j)
        interpolate_vector(bead_positions[j], p, q, static_cast<double>(j - rec.first) / (n - 1));
    }
  par::dirty = 1;
  knot_changed();
  (void)argc;
}

// Handles one click during selection: a button other than the left ends it, and the left one acts
// on the four component ends nearest the click in the window. If all are free they become a new
// holder; if all belong to one holder the modifier keys choose an edit of it; a mixture is ignored
// with a message.
void tangle_holder_pick_mouse(bool left, int x, int y, int height, bool shift, bool control) {
  if (!left) {
    end_selection();
    return;
  }
  double cx = x, cy = height - y;
  int slot_bead[4] = {-1, -1, -1, -1};
  long long slot_dist[4] = {1000000000, 1000000000, 1000000000, 1000000000};
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.closed) continue;
    for (int b : {r.first, r.last}) {
      double wx, wy;
      project(bead_positions[b], &wx, &wy);
      const long long dist = std::llround(std::hypot(wx - cx, wy - cy));
      int worst = 0;
      for (int k = 1; k < 4; ++k)
        if (slot_dist[k] > slot_dist[worst]) worst = k;
      // The four slots hold the nearest ends so far, in no particular order, and a new end
      // replaces the farthest if it is no farther. With distances 9, 4, 7, 2 and then 5, the 5
      // takes the place of the 9.
      if (dist <= slot_dist[worst]) slot_dist[worst] = dist, slot_bead[worst] = b;
    }
  }
  // A slot still at -1 means the link has fewer than four open ends to offer, so no pick can
  // succeed and selection ends.
  for (int k = 0; k < 4; ++k)
    if (slot_bead[k] < 0) {
      end_selection();
      return;
    }
  int in[4];
  for (int k = 0; k < 4; ++k) in[k] = holder_of_bead(slot_bead[k]);
  if (in[0] < 0 && in[1] < 0 && in[2] < 0 && in[3] < 0) {
    create_holder_from_beads(slot_bead);
    return;
  }
  // A free end counts as -1 here, so three ends in holder 2 and one free end are refused like ends
  // from two holders.
  if (!(in[0] == in[1] && in[1] == in[2] && in[2] == in[3])) {
    print_message("\nfour closest beads are in different tangle holders!\nignoring selection...\n");
    return;
  }
  std::string line;
  if (shift && control)
    line = format_text("tholder flip %d", in[0]);
  else if (shift)
    line = format_text("tholder hand %d", in[0]);
  else if (control)
    line = format_text("tholder shift %d 1", in[0]);
  // A click on an existing holder without shift or control asks for nothing, so no command is run.
  if (line.empty()) return;
  print_message_string(line);
  execute_command_line(line);
  print_message("\n");
  print_message_string(prompt_string);
  post_redisplay();
}

void register_tholder_commands() {
  add_knot_section_reader("THOL", read_THOL);
  add_knot_section_writer(KnotSectionPlace::AfterComponents, 20, write_THOL);
  // A plain load replaces the link: the holders of the old one no longer apply.
  add_knot_install_hook([](bool combine) {
    // When files are combined the present link stays, and so do its holders.
    if (!combine) tangle_holders.clear();
  });
  add_store_cleared_hook([] { tangle_holders.clear(); });
  add_reset_step(ResetPlace::kShapes, [] { tangle_holders.clear(); });
  // The holders are not brought back by an undo: recalling a link clears them, as their bead
  // numbers belong to the link being replaced.
  undo_recall_hook = [] { clear_tangle_holders(); };
  // Reports holder beads as protected, the counterpart of the removal hook below, which renumbers
  // beads but has no case for a holder losing one.
  bead_protected_hook = [](int bead) { return holder_of_bead(bead) >= 0; };
  bead_removed_hook = [](int bead) {
    for (TangleHolder& h : tangle_holders)
      for (int& b : h.bead)
        if (b > bead) --b;
  };
  register_command("tholder,thold", tholder_command);
}
