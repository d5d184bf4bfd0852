/*
 * Keeps the one scale factor that turns typed angles into degrees, and reads the words that change
 * it. A word is split into a number and an optional unit letter, checked as a whole, and only then
 * stored, so a refused word leaves the earlier unit in force. Turn fractions are read separately
 * and give degrees directly, whatever the unit is.
 */
#include "core/angle_units.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/complain.h"
#include "core/messages.h"

double angle_unit = 1.0;

namespace {
constexpr double kPi = 3.14159265358979323846;

void print_angle_unit() {
  print_message(format_text("angle units are %f degrees / %f turns / %f hours / %f radians\n", angle_unit,
                            angle_unit / 360, angle_unit / 15, angle_unit * kPi / 180));
}
}  // namespace

bool parse_turn_fraction(const std::string& text, double* degrees) {
  int p = 0, q = 0;
  char extra = 0;
  // The trailing %c detects leftovers: "1/4" fills two fields and passes, while "1/4x" fills three
  // and is refused.
  if (std::sscanf(text.c_str(), "%d/%d%c", &p, &q, &extra) != 2) {
    complain_with_string("!badly formed fraction `%s'", text.c_str());
    return false;
  }
  if (q == 0) {
    complain_with_string("!denominator of 0 in `%s'", text.c_str());
    return false;
  }
  *degrees = p * 360.0 / q;
  return true;
}

bool set_angle_unit(const std::string& word) {
  if (word.empty()) {
    print_angle_unit();
    return true;
  }
  // A lone digit lands here too: "5" prints the examples and changes nothing, while "5d" sets the
  // unit.
  if (word.size() == 1) {
    print_message("example usages:\nrotate inunits 1d\nrotate inunits 1t\nrotate inunits 1h\nrotate inunits 1r\n");
    print_message("where `1' can be any number and can use `about' instead of `rotate'\n");
    return false;
  }
  const char unit = word.back();
  double per = 1.0;
  std::string number = word;
  if (std::isalpha(static_cast<unsigned char>(unit))) {
    switch (unit) {
      case 'd': per = 1.0; break;
      case 'h': per = 15.0; break;
      case 'r': per = 57.29577951308232; break;
      case 't': per = 360.0; break;
      default:
        complain(format_text("!unknown unit `%c', use one of :d r h t", unit));
        return false;
    }
    // With the letter gone, strtod must consume the whole rest. "0.5t" leaves "0.5", and 0.5 * 360
    // makes the unit 180 degrees.
    number.pop_back();
  }
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // A unit of no size, or one that is no number, would make every later turn meaningless.
  if (end == number.c_str() || *end != '\0' || !std::isfinite(value * per) || value == 0) {
    complain_with_string("!bad angle unit `%s' (a number followed by d, t, h or r)", word.c_str());
    return false;
  }
  angle_unit = value * per;
  print_angle_unit();
  return true;
}
