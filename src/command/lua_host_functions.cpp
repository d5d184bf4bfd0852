/*
 * Gives Lua scripts their functions for driving the program: running command lines and collecting
 * what they print, reading parameters, adding and reading components, and formatting, choosing or
 * listing values. register_lua_host_functions makes the entries of host_functions globals of a
 * state, each wrapped in host. A call typically checks its argument count, copies what it needs
 * off the Lua stack, does its work and pushes the result; a refusal is a complaint, not a Lua
 * error. Captures go through capture_output_of of the engine, while the mouse and keyboard
 * functions set switches that outlast the call.
 */
#include "command/lua_host_functions.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <regex>
#include <vector>

#include "command/line_executor.h"
#include "command/lua_command.h"
#include "command/lua_engine.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/random_numbers.h"
#include "core/string_utilities.h"
#include "core/utility_helpers.h"
#include "lauxlib.h"
#include "lua.h"

// These switches start at 0. mouseSK sets and clears the three mouse ones, keyboardSK the keyboard
// one.
int lua_mouse_enabled = 0;
int lua_motion_enabled = 0;
int lua_passive_motion_enabled = 0;
int lua_keyboard_enabled = 0;
Stopwatch lua_stopwatch;
// The hooks may stay null: scenerySK then complains, mouseSK skips installing the handler, and
// fingerTipsSK reports no fingertips.
void (*scenery_from_text_hook)(const std::string& text) = nullptr;
void (*passive_motion_handler_hook)(void (*handler)(int x, int y)) = nullptr;
// Fills xyz with x, y, z for one fingertip after another and returns how many it found; the caller
// has room for five fingertips, 15 numbers.
int (*fingertip_source_hook)(int hand, double* xyz) = nullptr;

namespace {
// Both are set by capture_in_mode and read by capture_first_line once the command has run: mode 0
// returns the line as one string, 1 as a table of words whose first key is the index base.
int capture_table_mode = 0;
int capture_index_base = 0;

const char* const glob_wildcards[7] = {"*", "?????", "????", "???", "??", "?", "."};
const char* const glob_regex_parts[7] = {
    "[A-Za-z0-9_\\-\\ \\.]*",   "[A-Za-z0-9_\\-\\ \\.]{5}", "[A-Za-z0-9_\\-\\ \\.]{4}", "[A-Za-z0-9_\\-\\ \\.]{3}",
    "[A-Za-z0-9_\\-\\ \\.]{2}", "[A-Za-z0-9_\\-\\ \\.]",    "\\."};

// A string or number argument as text (numbers in their string form); anything else reads
// as an empty text.
std::string arg_text(lua_State* L, int i) {
  // lua_isstring also accepts numbers, which lua_tolstring then converts. The text is copied with
  // its length, so it keeps embedded zero bytes and stays valid after the stack is cleared.
  if (!lua_isstring(L, i)) return std::string();
  std::size_t n = 0;
  const char* s = lua_tolstring(L, i, &n);
  return std::string(s, n);
}

// Both limits are inclusive. On false the callers return 0 results, so the script sees no value
// and carries on after the complaint.
bool count_ok(lua_State* L, const char* lua_name, int least, int most) {
  int n = lua_gettop(L);
  if (n >= least && n <= most) return true;
  complain(format_text("!wrong number of arguments (%d) for %s command", n, lua_name));
  return false;
}

void push_text(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

// A text without a newline is run exactly as given; otherwise each line is trimmed and run as a
// command line of its own, in order.
void run_command_text(const std::string& text) {
  if (text.find('\n') == std::string::npos) {
    execute_command_line(text);
    return;
  }
  for (const auto& piece : split_string("\n", text)) execute_command_line(trim_lua_blanks(piece));
}

std::vector<std::string> words_of(const std::string& line) { return split_string(" ", trim_lua_blanks(line), true); }

// Leaves one new table on the stack, with word i under key base + i: "a b" gives keys 0 and 1 with
// base 0, keys 1 and 2 with base 1. With base 0 Lua's "#" does not count the first word.
void push_word_table(lua_State* L, const std::vector<std::string>& words, int base) {
  lua_newtable(L);
  for (std::size_t i = 0; i < words.size(); ++i) {
    lua_pushinteger(L, base + static_cast<lua_Integer>(i));
    push_text(L, words[i]);
    lua_settable(L, -3);
  }
}

// Nothing thrown inside the program may cross into the engine: a failure becomes a complaint.
template <int (*F)(lua_State*)>
int host(lua_State* L) {
  // F is a template argument, so every host function gets a plain lua_CFunction of its own,
  // without an upvalue to look up. After a caught exception the script receives no result.
  try {
    return F(L);
  } catch (const std::exception& e) {
    complain_with_string("!%s", e.what());
    return 0;
  }
}

int executeSK_orig(lua_State* L) {
  if (!count_ok(L, "executeSK_orig", 1, 1)) return 0;
  run_command_text(arg_text(L, 1));
  if (luaStackCheck) dump_lua_stack(L);
  return 0;
}

// The last argument is the command text and those before it are the values: executeSK("3", "5",
// "cmd ARG1 ARG2") runs "cmd 3 5". A value that is neither string nor number is put in as an empty
// text.
int executeSK(lua_State* L) {
  if (!count_ok(L, "executeSK", 1, 1022)) return 0;
  int n = lua_gettop(L);
  std::string text = arg_text(L, n);
  // The highest number first, so that ARG12 is replaced before ARG1 can match its start.
  for (int k = n - 1; k >= 1; --k) replace_all(text, "ARG" + std::to_string(k), arg_text(L, k));
  run_command_text(text);
  if (luaStackCheck) dump_lua_stack(L);
  return 0;
}

// Runs the command line of the first argument under a capture, with the stack cleared first.
std::vector<std::string> capture_command_argument(lua_State* L) {
  // The command is copied before lua_settop, which removes the argument it came from. Unlike
  // run_command_text, this hands the text over as one command line without splitting it at
  // newlines.
  std::string command = arg_text(L, 1);
  lua_settop(L, 0);
  return capture_output_of([&] { execute_command_line(command); });
}

// Only the first complete line counts, that is, printed text up to a piece ending in a newline; a
// last text without one stays pending in the capture buffer and is lost. Without a complete line
// the call returns no value, in either mode.
int capture_first_line(lua_State* L, const char* lua_name) {
  if (!count_ok(L, lua_name, 1, 1)) return 0;
  if (!lua_isstring(L, 1)) {
    complain("!was expecting a string");
    return 0;
  }
  auto lines = capture_command_argument(L);
  if (lines.empty()) return 0;
  std::string first = trim_lua_blanks(lines.front());
  if (!capture_table_mode) {
    // Only the string mode updates last_capture_text; the table modes leave it as it was.
    last_capture_text = first;
    push_text(L, first);
    return 1;
  }
  push_word_table(L, split_string(" ", first, true), capture_index_base);
  return 1;
}

// The table mode lasts for one call, whatever path the call takes out.
int capture_in_mode(lua_State* L, const char* lua_name, int table_mode, int base) {
  // The destructor also runs when an exception leaves the call, so a failed tcaptureSK cannot make
  // the next caller see the table mode.
  struct ModeReset {
    ~ModeReset() { capture_table_mode = 0; }
  } reset;
  capture_table_mode = table_mode;
  capture_index_base = base;
  return capture_first_line(L, lua_name);
}

int captureSK(lua_State* L) { return capture_in_mode(L, "captureSK", 0, 0); }
int tcaptureSK(lua_State* L) { return capture_in_mode(L, "tcaptureSK", 1, 0); }
int lcaptureSK(lua_State* L) { return capture_in_mode(L, "lcaptureSK", 1, 1); }

// Returns all complete lines as a table of word tables, both counted from 1: t[2][1] is the first
// word of the second line.
int mlcaptureSK(lua_State* L) {
  if (!count_ok(L, "mlcaptureSK", 1, 1)) return 0;
  auto lines = capture_command_argument(L);
  if (lines.empty()) return 0;
  lua_newtable(L);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lua_pushinteger(L, static_cast<lua_Integer>(i) + 1);
    push_word_table(L, words_of(lines[i]), 1);
    // The outer table is at -3, below the line number and the finished word table; both are
    // popped, so the outer table is on top again for the next line.
    lua_settable(L, -3);
  }
  return 1;
}

// Trailing newlines are dropped and every remaining line is printed with one of its own:
// "a\nb\n\n" prints "a" and "b", without blank lines after them.
int echoSK(lua_State* L) {
  if (!count_ok(L, "echoSK", 1, 1)) return 0;
  std::string text = arg_text(L, 1);
  lua_settop(L, 0);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (const auto& piece : split_string("\n", text)) {
    print_message_string(piece);
    // Printed as a text of its own, this newline completes the line in a running capture, so each
    // piece becomes a separate captured line.
    print_message("\n");
  }
  return 0;
}

// Turns the printed form of a parameter back into a Lua boolean, number or integer. Problems come
// back as the strings "missing argument" and "unknown", so a caller must check the type of the
// result.
int paramSK(lua_State* L) {
  if (!count_ok(L, "paramSK", 1, 1)) return 0;
  std::string name = arg_text(L, 1);
  lua_settop(L, 0);
  if (name.empty()) {
    lua_pushstring(L, "missing argument");
    return 1;
  }
  // The name is handed over as the one argument word, never re-read as a command line.
  const std::vector<std::string> lines = capture_output_of([&] { run_command_with_words("param", {name}); });
  if (lines.empty()) {
    lua_pushstring(L, "unknown");
    return 1;
  }
  auto pieces = split_string(" ", trim_lua_blanks(lines.front()));
  // The line must split at spaces into exactly three pieces, and the third is the value; any other
  // shape counts as unknown.
  if (pieces.size() != 3) {
    lua_pushstring(L, "unknown");
    return 1;
  }
  // On and off words become booleans; after that a dot decides the number type: "0.5" arrives as a
  // float, "12" as an integer.
  const std::string& v = pieces[2];
  if (v == "true" || v == "on")
    lua_pushboolean(L, 1);
  else if (v == "off" || v == "false")
    lua_pushboolean(L, 0);
  else if (v.find('.') != std::string::npos)
    lua_pushnumber(L, std::atof(v.c_str()));
  else
    lua_pushinteger(L, std::atoi(v.c_str()));
  return 1;
}

int timeSK(lua_State* L) {
  if (!count_ok(L, "timeSK", 0, 0)) return 0;
  lua_pushnumber(L, read_stopwatch_seconds(lua_stopwatch));
  return 1;
}

// The format a script gives must hold exactly one numeric conversion: flags, width and
// precision are allowed, a length modifier, "*", %s, %p and %n are not, so the value can
// never be read as anything but the number it is. kind is 'i' (integer), 'u' (unsigned),
// 'c' or 'f'; the format comes back with "ll" before an integer conversion.
bool check_one_conversion(const std::string& format, char* kind, std::string* widened) {
  // Copies the format to out while checking it: "%05d" comes back as "%05lld" with kind 'i'. "%ld"
  // is refused because "l" is not an accepted conversion letter, and "%*d" because "*" is not one
  // either.
  int conversions = 0;
  std::string out;
  for (std::size_t p = 0; p < format.size(); ++p) {
    char c = format[p];
    out += c;
    if (c != '%') continue;
    // "%%" prints a percent sign and takes no value, so both characters are copied and nothing is
    // counted.
    if (p + 1 < format.size() && format[p + 1] == '%') {
      out += format[++p];
      continue;
    }
    // q moves over flags, width and precision, in that order, and stops at what must be the
    // conversion letter.
    std::size_t q = p + 1;
    while (q < format.size() && std::string("-+ #0").find(format[q]) != std::string::npos) ++q;
    while (q < format.size() && format[q] >= '0' && format[q] <= '9') ++q;
    if (q < format.size() && format[q] == '.') {
      ++q;
      while (q < format.size() && format[q] >= '0' && format[q] <= '9') ++q;
    }
    // The format ended inside a conversion, as "%5" does.
    if (q >= format.size()) return false;
    char conv = format[q];
    out += format.substr(p + 1, q - p - 1);
    if (conv == 'd' || conv == 'i') {
      *kind = 'i';
      out += "ll";
    } else if (conv == 'o' || conv == 'u' || conv == 'x' || conv == 'X') {
      *kind = 'u';
      out += "ll";
    } else if (conv == 'c') {
      *kind = 'c';
    } else if (std::string("fFeEgGaA").find(conv) != std::string::npos) {
      *kind = 'f';
    } else {
      return false;
    }
    out += conv;
    // The loop goes on after the conversion letter, which has already been copied.
    p = q;
    ++conversions;
  }
  *widened = out;
  // Exactly one is required because snprintf gets exactly one value: "%d %d" would read a second
  // one that is not there, and plain text would ignore the value.
  return conversions == 1;
}

// The value is taken as text and read with atof, so a string and a number work alike and text that
// is no number counts as 0. sprintfSK("%04d", 7) gives "0007".
int sprintfSK(lua_State* L) {
  if (!count_ok(L, "sprintfSK", 2, 2)) return 0;
  std::string value = arg_text(L, 2);
  std::string format = arg_text(L, 1);
  lua_settop(L, 0);
  char kind = 0;
  std::string widened;
  if (!check_one_conversion(format, &kind, &widened)) {
    complain_with_string("!sprintfSK needs a format with one numeric conversion, not `%s'", format.c_str());
    return 0;
  }
  double x = std::atof(value.c_str());
  // The result is limited to one message buffer, whatever width the format asks for.
  char buffer[800];
  int n = 0;
  // The type of each argument must match the widened format: "ll" needs a long long, while "%c"
  // takes an int and the floating conversions a double. With an unsigned conversion a negative
  // value wraps to 64 bits, so -1 under "%x" gives sixteen "f".
  if (kind == 'i')
    n = std::snprintf(buffer, sizeof buffer, widened.c_str(), static_cast<long long>(round_to_int(x)));
  else if (kind == 'u')
    n = std::snprintf(buffer, sizeof buffer, widened.c_str(), static_cast<unsigned long long>(round_to_int(x)));
  else if (kind == 'c')
    n = std::snprintf(buffer, sizeof buffer, widened.c_str(), round_to_int(x));
  else
    n = std::snprintf(buffer, sizeof buffer, widened.c_str(), x);
  // A negative count means that snprintf failed and the buffer cannot be relied on, so the script
  // gets an empty string. A longer result is cut to 799 characters and its final zero.
  if (n < 0) buffer[0] = '\0';
  lua_pushstring(L, buffer);
  return 1;
}

// Takes a file name and the finished text; no formatting happens here, so "%" in the text is an
// ordinary character.
int fprintfSK(lua_State* L) {
  if (!count_ok(L, "fprintfSK", 2, 2)) return 0;
  std::string name = arg_text(L, 1);
  std::string text = arg_text(L, 2);
  lua_settop(L, 0);
  write_whole_file_on_path(name, text, false);
  return 0;
}

int scenerySK(lua_State* L) {
  if (!count_ok(L, "scenerySK", 1, 1)) return 0;
  if (!lua_isstring(L, 1)) {
    complain("!was expecting a string");
    return 0;
  }
  std::string text = arg_text(L, 1);
  lua_settop(L, 0);
  if (!scenery_from_text_hook) {
    complain("!scenery objects are not available");
    return 0;
  }
  scenery_from_text_hook(text);
  return 0;
}

// A field of a point table; a missing or non-numeric field reads as 0.
double point_field(lua_State* L, const char* field) {
  // The point must be on top of the stack: after the push it sits at -2, and the final pop leaves
  // the stack as it was found. A numeric string such as "1.5" counts as a number.
  lua_pushstring(L, field);
  lua_gettable(L, -2);
  int is_number = 0;
  double v = lua_tonumberx(L, -1, &is_number);
  lua_pop(L, 1);
  return is_number ? v : 0.0;
}

// The integer argument at i, limited to the range of an int (a bad position is then refused
// by the range check like any other).
int int_argument(lua_State* L, int i, int dflt) {
  // The default serves only for an argument that was not given; an explicit nil reads as 0. A
  // fraction is cut off, so 2.7 becomes 2.
  if (lua_gettop(L) < i) return dflt;
  int is_integer = 0;
  lua_Integer v = lua_tointegerx(L, i, &is_integer);
  if (!is_integer) v = static_cast<lua_Integer>(lua_tonumberx(L, i, nullptr));
  if (v > INT_MAX) v = INT_MAX;
  if (v < -INT_MAX) v = -INT_MAX;
  return static_cast<int>(v);
}

// Room for n more beads and one more component; a growth of the bead arrays parks the link
// and brings it back, so the components in use are kept.
bool make_room_for_component(int n) {
  // Written as a subtraction because bead_count + n could itself overflow an int; past this test
  // the sums below are in range.
  if (n > INT_MAX - 1 - bead_count) {
    complain_with_int("!can't get memory for %d beads", n);
    return false;
  }
  if (bead_count + n > bead_capacity) {
    // Cleared first, so that a set flag after allocate_beads can only come from this growth and
    // tells that the parked link must be recalled.
    alloc_reload_pending = 0;
    if (!allocate_beads(bead_count + n, 1)) return false;
    if (alloc_reload_pending && !recall_parked_knot()) return false;
  }
  // Two entries of the component table are kept spare: with a capacity of 10, the ninth component
  // already makes it grow.
  if (component_count + 1 > component_capacity - 2 && !allocate_components(component_count + 1, 1)) return false;
  return true;
}

// Appends the points as a new last component. They are all collected and checked before a bead is
// written, so a bad point list leaves the existing components alone.
int addComponentSK(lua_State* L) {
  if (!count_ok(L, "addComponentSK", 1, 2)) return 0;
  if (lua_type(L, 1) != LUA_TTABLE) {
    complain("!was expecting a table");
    return 0;
  }
  // A component is closed unless the second argument is given as false or nil.
  bool closed = lua_gettop(L) < 2 || lua_toboolean(L, 2);
  lua_settop(L, 1);
  std::vector<Vec3> points;
  lua_pushnil(L);
  // lua_next replaces the key on the stack with the next key and its value, which leaves the point
  // on top, where point_field expects it. The keys themselves are not used.
  while (lua_next(L, 1) != 0) {
    Vec3 p;
    p.x = point_field(L, "x");
    p.y = point_field(L, "y");
    p.z = point_field(L, "z");
    points.push_back(p);
    // Removes the value but keeps the key, which lua_next needs to find the following entry.
    lua_pop(L, 1);
  }
  lua_settop(L, 0);
  if (points.empty()) {
    complain("!a component needs at least one point");
    return 0;
  }
  if (points.size() > static_cast<std::size_t>(INT_MAX)) {
    complain("!too many points for one component");
    return 0;
  }
  if (!check_storable_points(points.data(), points.size(), "addComponentSK")) return 0;
  const int n = static_cast<int>(points.size());
  if (!make_room_for_component(n)) return 0;
  // Read only after the room is made, since a growth may have parked and recalled the link. The
  // new component takes the index and the beads just past those in use.
  const int c = component_count;
  const int first = bead_count;
  for (int i = 0; i < n; ++i) {
    bead_positions[first + i] = points[static_cast<std::size_t>(i)];
    bead_velocities[first + i] = Vec3{};
    bead_forces[first + i] = Vec3{};
    bead_rmass[first + i] = 1.0;
  }
  // The record keeps the look it had from an earlier component built at this index.
  ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  r.first = first;
  // last is inclusive: four points starting at bead 10 take beads 10 to 13.
  r.last = first + n - 1;
  // Closing needs at least two edges already; fewer points stay an open string.
  r.closed = closed && n >= 3 ? 1 : 0;
  r.flags = 0;
  r.name.fill('\0');
  // The counts go up before link_component, so the new index is already within the component count
  // when it runs; knot_changed comes last, when beads, record and links are all in place.
  component_count = c + 1;
  bead_count = first + n;
  link_component(c);
  par::dirty = 1;
  knot_changed();
  return 0;
}

// Returns the beads as a table of {x, y, z} tables; without further arguments the range is
// component 0, from 1 to -1. A range that begin_bead_range refuses gives no value.
int getComponentSK(lua_State* L) {
  if (!count_ok(L, "getComponentSK", 1, 3)) return 0;
  int component = int_argument(L, 1, 0);
  int from = int_argument(L, 2, 1);
  int to = int_argument(L, 3, -1);
  // Sets up the walk that next_bead_in_range continues, so it must succeed before the loop below.
  if (!begin_bead_range(component, from, to)) return 0;
  lua_settop(L, 0);
  lua_newtable(L);
  lua_Integer key = 1;
  Vec3 p;
  while (next_bead_in_range(&p)) {
    // Keys count the beads returned, not their place in the component: the first one has key 1
    // whatever the from argument was.
    lua_pushinteger(L, key++);
    lua_newtable(L);
    lua_pushnumber(L, p.x);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, p.y);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, p.z);
    lua_setfield(L, -2, "z");
    lua_settable(L, -3);
  }
  return 1;
}

// Picks one item with a chance proportional to its weight. Failures come back as ordinary text
// such as "size mismatch", in place of an item.
std::string choose_weighted_item(const std::string& items_text, std::string weights_text,
                                 const std::string& delimiter) {
  auto items = split_string(delimiter, items_text, true);
  if (items.empty()) return "bad data t";
  // Without weights every item gets "1", joined with the same delimiter, so the code below handles
  // both cases alike.
  if (weights_text.empty()) {
    for (std::size_t i = 0; i < items.size(); ++i) weights_text += (i ? delimiter : std::string()) + "1";
  }
  auto weight_words = split_string(delimiter, weights_text, true);
  if (weight_words.empty()) return "bad data p";
  std::vector<double> weights;
  double total = 0.0;
  for (const auto& w : weight_words) {
    double v = std::atof(w.c_str());
    // Written with "!" so that a NaN is refused too; a word that is no number reads as 0 and is
    // refused as well.
    if (!(v > 0.0)) return "non positive value";
    weights.push_back(v);
    total += v;
  }
  if (weights.size() != items.size()) return "size mismatch";
  // Each item owns a stretch of the range from 0 to total as long as its weight. With weights 1,
  // 2, 1 and x = 2.5, the first item is passed, x drops to 1.5, and that is below 2, so the second
  // is chosen.
  double x = rand_real(0.0, total);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (x < weights[i]) return items[i];
    x -= weights[i];
  }
  // Reached when rounding in the subtractions, or an x equal to total, carries x past the last
  // stretch.
  return items.back();
}

int chooseSK(lua_State* L) {
  int n = lua_gettop(L);
  if (n < 1 || n > 3) {
    complain("!expecting 1, 2 or 3 arguments");
    return 0;
  }
  std::string items = arg_text(L, 1);
  std::string weights = n >= 2 ? arg_text(L, 2) : std::string();
  std::string delimiter = n >= 3 ? arg_text(L, 3) : std::string();
  lua_settop(L, 0);
  // A missing or empty delimiter is guessed from the items alone, and the weights are split with
  // the same one: items with commas need weights with commas.
  if (delimiter.empty()) delimiter = items.find(',') != std::string::npos ? "," : " ";
  push_text(L, choose_weighted_item(items, weights, delimiter));
  return 1;
}

// Lists the working folder as a table counted from 1. The pattern must match the whole name; regex
// characters that are not wildcards keep their regex meaning.
int dirSK(lua_State* L) {
  if (!count_ok(L, "dirSK", 0, 1)) return 0;
  bool filtered = lua_gettop(L) == 1;
  std::regex expression;
  if (filtered) {
    std::string pattern = arg_text(L, 1);
    for (int k = 0; k < 7; ++k) replace_all(pattern, glob_wildcards[k], glob_regex_parts[k]);
    if (par::verbose >= 2) print_message_string(format_text("regex is >>%s<<\n", pattern.c_str()));
    try {
      expression = std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      // The argument is read again because pattern has been rewritten by now, which must happen
      // before lua_settop removes it. The script still gets a table, an empty one.
      complain_with_string("!bad file name pattern `%s'", arg_text(L, 1).c_str());
      lua_settop(L, 0);
      lua_newtable(L);
      return 1;
    }
  }
  lua_settop(L, 0);
  lua_newtable(L);
  lua_Integer key = 1;
  for (const auto& name : list_directory(".")) {
    if (filtered && !std::regex_match(name, expression)) continue;
    lua_pushinteger(L, key++);
    push_text(L, name);
    lua_settable(L, -3);
  }
  return 1;
}

// Each action switches on one kind of event and leaves the others as they are; the call without
// arguments switches all three off.
int mouseSK(lua_State* L) {
  if (!count_ok(L, "mouseSK", 0, 1)) return 0;
  if (lua_gettop(L) == 0) {
    lua_passive_motion_enabled = 0;
    lua_motion_enabled = 0;
    lua_mouse_enabled = 0;
    if (passive_motion_handler_hook) passive_motion_handler_hook(nullptr);
    print_message("all mouse handling turned off\n");
    return 0;
  }
  std::string action = arg_text(L, 1);
  if (action == "mouse") {
    lua_mouse_enabled = 1;
    print_message("handling mouse\n");
  } else if (action == "motion") {
    lua_motion_enabled = 1;
    print_message("handling mouse motion\n");
  } else if (action == "passive") {
    lua_passive_motion_enabled = 1;
    // Passive motion needs its handler installed besides the switch; the call without arguments
    // takes it out again with a null pointer.
    if (passive_motion_handler_hook) passive_motion_handler_hook(lua_passive_motion_callback);
    print_message("handling mouse passive motion\n");
  } else {
    complain_with_string("!unknown action `%s'", action.c_str());
  }
  return 0;
}

int keyboardSK(lua_State* L) {
  if (!count_ok(L, "keyboardSK", 0, 1)) return 0;
  if (lua_gettop(L) == 0) {
    lua_keyboard_enabled = 0;
    if (par::verbose >= 2) print_message("keyboard handling turned off\n");
    return 0;
  }
  std::string action = arg_text(L, 1);
  if (action == "keyboard") {
    lua_keyboard_enabled = 1;
    if (par::verbose >= 2) print_message("handling keyboard\n");
  } else {
    complain_with_string("!unknown action `%s'", action.c_str());
  }
  return 0;
}

// The fingertips of the hand tracker as a table of {x, y, z} tables, first hand; without a
// tracker (this build has none) the table is empty.
int fingerTipsSK(lua_State* L) {
  if (!count_ok(L, "fingerTipsSK", 0, 0)) return 0;
  lua_settop(L, 0);
  double xyz[15] = {0};
  int n = fingertip_source_hook ? fingertip_source_hook(0, xyz) : 0;
  // The count comes from the hook, so it is limited to 0 to 5, the fingertips that xyz can hold.
  if (n < 0) n = 0;
  if (n > 5) n = 5;
  lua_createtable(L, n, 0);
  for (int k = 0; k < n; ++k) {
    lua_createtable(L, 3, 0);
    for (int c = 0; c < 3; ++c) {
      // Fingertip k has its coordinates at 3k to 3k + 2, so the second one (k = 1) uses entries 3
      // to 5; on the Lua side both indices start at 1.
      lua_pushnumber(L, xyz[3 * k + c]);
      lua_rawseti(L, -2, c + 1);
    }
    lua_rawseti(L, -2, k + 1);
  }
  return 1;
}

// Runs an outside program from an argument vector (never through a shell): the program and
// its arguments, one string each. The exit status, -1 when it could not run; refused (with a
// complaint) in secure mode and for lines from a file's data.
int runProgramSK(lua_State* L) {
  if (!count_ok(L, "runProgramSK", 1, 1022)) return 0;
  std::vector<std::string> argv;
  // An argument that is neither string nor number is passed as an empty string, so those after it
  // keep their positions.
  for (int k = 1; k <= lua_gettop(L); ++k) argv.push_back(arg_text(L, k));
  const int status = run_program(argv);
  lua_settop(L, 0);
  lua_pushinteger(L, status);
  return 1;
}

struct HostFunction {
  const char* name;
  lua_CFunction function;
};

// A new host function needs an entry here to be visible to scripts, wrapped in host like the
// others so that its exceptions become complaints.
const HostFunction host_functions[] = {
    {"executeSK_orig", host<executeSK_orig>}, {"executeSK", host<executeSK>},
    {"captureSK", host<captureSK>},           {"tcaptureSK", host<tcaptureSK>},
    {"lcaptureSK", host<lcaptureSK>},         {"mlcaptureSK", host<mlcaptureSK>},
    {"echoSK", host<echoSK>},                 {"paramSK", host<paramSK>},
    {"timeSK", host<timeSK>},                 {"sprintfSK", host<sprintfSK>},
    {"fprintfSK", host<fprintfSK>},           {"scenerySK", host<scenerySK>},
    {"addComponentSK", host<addComponentSK>}, {"getComponentSK", host<getComponentSK>},
    {"chooseSK", host<chooseSK>},             {"mouseSK", host<mouseSK>},
    {"dirSK", host<dirSK>},                   {"keyboardSK", host<keyboardSK>},
    {"fingerTipsSK", host<fingerTipsSK>},     {"runProgramSK", host<runProgramSK>},
};
}  // namespace

// Run for each new VM before its init script, which can therefore already use these globals.
void register_lua_host_functions(lua_State* L) {
  for (const auto& h : host_functions) {
    lua_pushcfunction(L, h.function);
    lua_setglobal(L, h.name);
  }
}
