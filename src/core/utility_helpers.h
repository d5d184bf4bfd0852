// Small free functions of general use: rounding, dates and the like.
#pragma once
#include <ctime>
#include <string>

// The nearest integer, halves away from zero.
int round_to_int(double x);
// strftime of the time t with the given format, local time (utc false) or UTC.
std::string format_date(std::time_t t, const char* format, bool utc = false);
// The current time as "%a %e %b %Y %T %Z", local or UTC.
std::string format_date(bool utc = false);
void read_clock(double* out);
