#include "core/utility_helpers.h"

#include <cmath>

#include "core/clock.h"

int round_to_int(double x) {
  double r = std::floor(std::fabs(x) + 0.5);
  return static_cast<int>(x < 0 ? -r : r);
}

std::string format_date(std::time_t t, const char* format, bool utc) {
  std::tm tm{};
  if (utc)
    gmtime_r(&t, &tm);
  else
    localtime_r(&t, &tm);
  char buf[102];
  std::size_t n = std::strftime(buf, sizeof buf, format, &tm);
  return std::string(buf, n);
}

std::string format_date(bool utc) { return format_date(std::time(nullptr), "%a %e %b %Y %T %Z", utc); }

void read_clock(double* out) { *out = seconds_since_start(); }
