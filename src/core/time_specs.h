// Time words, clock times of day, calendar dates, duration texts and the named timers.
#pragma once
#include <ctime>
#include <string>

// Program-clock times of the last unnamed "timer start" and of "timer stop".
extern double timer_start_time;
extern double timer_stop_time;

// A number of seconds as a duration in the largest fitting unit ("1.50 minutes").
std::string format_duration(double seconds);

// A delay word: "90", "1.5m", "2h", "1d", or a clock time "10:00" (seconds until then).
// Words that begin with a letter pass as 0 seconds. May remove the unit letter from text.
bool parse_time_spec(std::string& text, double* seconds);
// A clock time of day ("7:30am+20") as seconds after midnight.
bool parse_clock_time(const std::string& text, int* seconds);
// Whole seconds from one clock time to the next occurrence of another.
bool seconds_until_clock_time(const std::string& from, const std::string& to, double* seconds);

// "2020-01-02 03:04:05" and shorter forms; missing fields keep the default date.
std::tm parse_date(const std::string& text);
std::string seconds_between_dates(const std::string& date1, const std::string& date2, bool as_duration);
void print_date_fields(const std::string& text);

void start_named_timer(const std::string& name);
void print_named_timer(const std::string& name);
void clear_named_timers();
// The options of "timer"; "write" stores the elapsed-time text in *word instead of printing.
void run_timer_option(const std::string& option, std::string* word, int argc);

void register_timer_commands();
