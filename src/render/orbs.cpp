/*
 * Keeps per-bead orb records and a two-body orbit, both driven by typed commands. An orb command
 * is checked in full first, then its words are turned into a bead range, a distance band and a
 * value, which one routine applies to the records. The orbit command stores radii, periods and
 * scales, and its update form computes the two bead positions afresh from the time elapsed.
 * Records are built lazily, so code that indexes them calls allocate_orbs first.
 */
#include "render/orbs.h"

#include <cmath>
#include <cstdio>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"

std::vector<Orb> orbs;
// Set whenever allocate_orbs builds new records, not when a single orb is changed.
double orb_start_time = 0;
double orb_size[3] = {0.07, 0.035, 50.0};
OrbitSettings orbit_settings;

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr const char* kUsage = "!inappropriate usage of this command";

// The order must match kWords in parse_orb_keyword, whose index is cast straight to this type.
enum OrbKeyword { kNoKeyword = -1, kAge, kHi, kLo, kIn, kOut, kInfo, kHighColour, kLowColour };

OrbKeyword parse_orb_keyword(const std::string& word) {
  static constexpr const char* kWords[] = {"age", "hi", "lo", "in", "out", "info", "hcolour", "lcolour"};
  // The first match wins, so the order of the words also decides between them if match_option
  // accepts more than one.
  for (int k = 0; k < 8; ++k)
    if (match_option(word, kWords[k])) return static_cast<OrbKeyword>(k);
  complain_with_string("!unknown keyword `%s'", word.c_str());
  return kNoKeyword;
}

struct OrbValue {
  double low = 0, high = 0;
  double colour[3] = {0, 0, 0};
};

// "(A/B)" a range, a number both ends, anything else a colour specification.
OrbValue parse_orb_value(const std::string& word, WordKind kind, double real) {
  OrbValue v;
  if (!word.empty() && word[0] == '(') {
    std::sscanf(word.c_str(), "(%lf/%lf)", &v.low, &v.high);
  } else if (is_number_kind(kind)) {
    v.low = v.high = real;
  } else {
    parse_colour_fractions(word, &v.colour[0], &v.colour[1], &v.colour[2]);
  }
  return v;
}

// Applies one keyword to the beads first to last, both included, whose distance from the origin
// lies strictly between r1 and r2. The random draw is made inside the loop, so with a range each
// bead gets its own duration or age.
void set_orb_values(int first, int last, double r1, double r2, const std::string& keyword_word, const OrbValue& value_in) {
  OrbValue value = value_in;
  // Durations and ages are kept above zero: an entered 0 or a negative number becomes 1e-6.
  value.low = std::max(value.low, 1e-6);
  value.high = std::max(value.high, 1e-6);
  const OrbKeyword keyword = parse_orb_keyword(keyword_word);
  if (keyword == kNoKeyword) return;
  // With no beads, a caller passing 0 and bead_count - 1 gives 0 and -1, which is refused here
  // because first exceeds last.
  if (first < 0 || last >= bead_count || first > last) {
    complain_with_two("!ridiculous value for one or more parameters (%d and/or %d)", first, last);
    return;
  }
  allocate_orbs();
  for (int k = first; k <= last && k < static_cast<int>(orbs.size()); ++k) {
    Orb& o = orbs[static_cast<std::size_t>(k)];
    const Vec3& p = bead_positions[k];
    const double d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (d > r1 && d < r2) {
      switch (keyword) {
        case kIn: o.in = rand_real(value.low, value.high); break;
        case kOut: o.out = rand_real(value.low, value.high); break;
        case kHi: o.high = rand_real(value.low, value.high); break;
        case kLo: o.low = rand_real(value.low, value.high); break;
        case kAge: o.age = rand_real(value.low, value.high); break;
        case kHighColour:
          for (int c = 0; c < 3; ++c) o.high_colour[c] = value.colour[c];
          break;
        case kLowColour:
          for (int c = 0; c < 3; ++c) o.low_colour[c] = value.colour[c];
          break;
        // The info keyword lands here and changes no setting; the record is only printed below.
        default: break;
      }
    }
    // The cycle is derived from the four phases and must follow any change to them. The defaults
    // give 3.0 + 5.0 + 1.02 + 0.3 = 9.32. This and the printing also run for beads outside the
    // distance band.
    o.cycle = o.high + o.low + o.out + o.in;
    if (keyword == kInfo || par::verbose >= 2)
      print_message(format_text("%d: i %.1f h %.1f o %.1f l %.1f c %.1f a %.1f, hc %.1f %.1f %.1f lc %.1f %.1f %.1f\n", k,
                                o.in, o.high, o.out, o.low, o.cycle, o.age, o.high_colour[0], o.high_colour[1],
                                o.high_colour[2], o.low_colour[0], o.low_colour[1], o.low_colour[2]));
  }
}

// The forms of orb and the words of each, read before any orb changes: the beads lie in the
// link, the keyword is one of orb's, and a value is a number, a range (LOW/HIGH) or a colour.
bool orb_words_valid(const CommandArgs& a) {
  const std::string& w1 = a.words[1];
  // Words count from 1 and kinds from 0, so word i has its kind at i - 1.
  auto number = [&](int i) { return is_number_kind(a.kinds[static_cast<std::size_t>(i - 1)]); };
  auto keyword_and_value = [&](int k) {
    if (parse_orb_keyword(a.words[static_cast<std::size_t>(k)]) == kNoKeyword) return false;
    if (!argument_given(a, k, "a value")) return false;
    const std::string& w = a.words[static_cast<std::size_t>(k) + 1];
    double lo = 0, hi = 0, c[3];
    char end = 0;
    if (!w.empty() && w[0] == '(') {
      // The third conversion catches the closing bracket: "(2/5)" yields three items, while "(2/5"
      // yields two and is refused.
      if (std::sscanf(w.c_str(), "(%lf/%lf%c", &lo, &hi, &end) != 3 || end != ')') {
        complain_with_string("!`%s' is not a range: (LOW/HIGH)", w.c_str());
        return false;
      }
      return true;
    }
    return number(k + 1) || parse_colour_fractions(w, &c[0], &c[1], &c[2]) != 0;
  };
  int b = 0;
  double v = 0;
  // These tests must stay in step with the branches of orb_command, which reads the words without
  // checking them again.
  if (a.argc == 1 && (match_option(w1, "init") || match_option(w1, "info"))) return true;
  if (a.argc == 3 && number(1) && !number(2)) return bead_argument(a, 0, &b) && keyword_and_value(2);
  if (a.argc == 3 && match_option(w1, "all")) return keyword_and_value(2);
  if (a.argc == 4 && number(1) && number(2) && !number(3))
    return bead_argument(a, 0, &b) && bead_argument(a, 1, &b) && keyword_and_value(3);
  if (a.argc == 4 && match_option(w1, "size")) return number_arguments(a, 1, "orb size X Y Z");
  if (a.argc == 5 && match_option(w1, "radius") && !number(4))
    return real_argument(a, 1, "a radius", &v) && real_argument(a, 2, "a radius", &v) && keyword_and_value(4);
  complain(kUsage);
  return false;
}

void orb_command(CommandArgs& a) {
  if (!orb_words_valid(a) || !windows_needed("orb")) return;
  const std::string& w1 = a.words[1];
  auto number = [&](int i) { return is_number_kind(a.kinds[static_cast<std::size_t>(i - 1)]); };
  auto value_at = [&](int i) {
    return parse_orb_value(a.words[static_cast<std::size_t>(i)], a.kinds[static_cast<std::size_t>(i - 1)],
                           a.doubles[static_cast<std::size_t>(i - 1)]);
  };
  // With a lower limit of -1, this upper limit lets the distance test pass even a bead at the
  // origin, whose distance is 0.
  constexpr double kEverywhere = 1e19;
  allocate_orbs();
  if (a.argc == 1 && match_option(w1, "init")) {
    // Emptying the list first makes allocate_orbs see too few records; otherwise it would return
    // early and keep the old settings.
    orbs.clear();
    allocate_orbs();
  } else if (a.argc == 3 && number(1) && !number(2)) {
    set_orb_values(a.ints[0], a.ints[0], -1, kEverywhere, a.words[2], value_at(3));
  } else if (a.argc == 3 && match_option(w1, "all")) {
    set_orb_values(0, bead_count - 1, -1, kEverywhere, a.words[2], value_at(3));
  } else if (a.argc == 4 && number(1) && number(2) && !number(3)) {
    set_orb_values(a.ints[0], a.ints[1], -1, kEverywhere, a.words[3], value_at(4));
  } else if (a.argc == 4 && match_option(w1, "size")) {
    // The word "size" takes slot 0, so X, Y and Z are in slots 1 to 3.
    for (int k = 0; k < 3; ++k) orb_size[k] = a.doubles[static_cast<std::size_t>(k + 1)];
  } else if (a.argc >= 4 && match_option(w1, "radius") && !number(4)) {
    set_orb_values(0, bead_count - 1, a.doubles[1], a.doubles[2], a.words[4], value_at(5));
  } else if (a.argc == 1 && match_option(w1, "info")) {
    set_orb_values(0, bead_count - 1, -1, kEverywhere, "info", OrbValue{});
  } else {
    complain(kUsage);
  }
}

void orbit_command(CommandArgs& a) {
  static const char* const forms = "orbit set RV TV RE TE | scale SR ST | update";
  int which = 0;
  if (!option_argument(a, 0, {"set", "scale", "update"}, &which)) return;
  // Only a complete set or scale has its numbers checked here; with another count of arguments,
  // the branches below print the form and change nothing.
  if ((which == 0 && a.argc == 5) || (which == 1 && a.argc == 3)) {
    if (!number_arguments(a, 1, forms)) return;
  } else if (which == 2 && !no_more_arguments(a, 1, forms)) {
    return;
  }
  if (!windows_needed("orbit")) return;
  OrbitSettings& o = orbit_settings;
  const std::string& w1 = a.words[1];
  if (match_option(w1, "set")) {
    if (a.argc != 5) {
      print_message("orbit set RV TV RE TE\n");
      return;
    }
    o.rv = a.doubles[1];
    o.tv = a.doubles[2];
    o.re = a.doubles[3];
    o.te = a.doubles[4];
    print_message(format_text("%f %f %f %f\n", o.rv, o.tv, o.re, o.te));
    execute_command_line("line numb 2");
    execute_command_line("line");
    // Taken after the two commands have run, so the time they need does not count as orbit time.
    o.start_time = seconds_since_start();
  } else if (match_option(w1, "scale")) {
    if (a.argc != 3) {
      print_message("orbit scale SR ST\n");
      return;
    }
    // The start time is kept, so a new ST changes the angle at the next update: after 5 seconds,
    // ST 10 means half a turn and ST 20 a quarter.
    o.sr = a.doubles[1];
    o.st = a.doubles[2];
    print_message(format_text("%f %f\n", o.sr, o.st));
  } else if (match_option(w1, "update")) {
    double p0[3], p1[3];
    // The positions depend on total elapsed time, not on the previous ones, so irregular updates
    // add no drift. The settings start at 0, so both set and scale must come before the first
    // update.
    if (!orbit_positions(o, seconds_since_start() - o.start_time, p0, p1)) {
      complain("!orbit update needs non-zero periods and time scale (orbit set RV TV RE TE, orbit scale SR ST)");
      return;
    }
    if (bead_count < 2) {
      complain("!orbit update needs the two beads of orbit set");
      return;
    }
    bead_positions[0] = Vec3{p0[0], p0[1], p0[2]};
    bead_positions[1] = Vec3{p1[0], p1[1], p1[2]};
    par::locdirty = 1;
    par::dirty = 1;
  }
}
}  // namespace

// Records are sized by capacity, so beads added within it keep their settings. Growth replaces
// every record with defaults, which discards earlier settings and restarts the orb clock. A
// smaller capacity changes nothing.
void allocate_orbs() {
  if (bead_capacity <= static_cast<int>(orbs.size())) return;
  orbs.assign(static_cast<std::size_t>(bead_capacity), Orb{});
  orb_start_time = seconds_since_start();
  if (par::verbose) print_message(format_text("allocated %d orbs at time %f\n", bead_capacity, orb_start_time));
}

// Bead 1 makes one turn in ST seconds, and bead 0 turns TE / TV times as fast. With TV 1, TE 4 and
// ST 10, at 2.5 seconds bead 1 has made a quarter turn and bead 0 a full one. Both move in the
// plane z = 0 and start at angle 0. On failure the output arrays are left unwritten.
bool orbit_positions(const OrbitSettings& o, double t, double bead0[3], double bead1[3]) {
  if (o.tv == 0 || o.te == 0 || o.st == 0) return false;
  const double phi = kTwoPi * t / o.st;
  const double phi0 = phi * o.te / o.tv;
  bead0[0] = o.sr * o.rv * std::cos(phi0);
  bead0[1] = o.sr * o.rv * std::sin(phi0);
  bead0[2] = 0;
  bead1[0] = o.sr * o.re * std::cos(phi);
  bead1[1] = o.sr * o.re * std::sin(phi);
  bead1[2] = 0;
  return true;
}

void register_orb_commands() {
  register_command("orb", orb_command);
  register_command("orbit", orbit_command);
}
