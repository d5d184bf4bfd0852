/*
 * Checks how time words, clock times and dates turn into seconds or calendar fields, and how
 * durations turn back into text. The tests for words and clock times walk tables whose rows give
 * the text, whether it is accepted and the expected value; the value is compared only for accepted
 * rows.
 */
#include "core/time_specs.h"

#include <gtest/gtest.h>

#include <string>

namespace {
TEST(TimeSpecs, TimeWords) {
  // A bare number is seconds and the unit letter may be a capital: 2H is 2 * 3600 = 7200. Text
  // with no number can be accepted as 0, so success does not prove that a number was given.
  struct Row {
    const char* word;
    bool ok;
    double seconds;
  } rows[] = {
      {"90", true, 90},  {"1.5m", true, 90}, {"2H", true, 7200}, {"1d", true, 86400}, {"30s", true, 30},
      {"5", true, 5},    {"5x", false, 0},   {"abc", true, 0},   {"", true, 0},       {"-2", true, -2},
      {"+m", false, 0},  {"1.5.", true, 1.5},
  };
  for (const auto& row : rows) {
    std::string text = row.word;
    double s = -99;
    EXPECT_EQ(parse_time_spec(text, &s), row.ok) << row.word;
    if (row.ok) {
      EXPECT_DOUBLE_EQ(s, row.seconds) << row.word;
    }
  }
  std::string text = "1.5m";
  double s;
  parse_time_spec(text, &s);
  EXPECT_EQ(text, "1.5");  // the unit letter is removed
}

TEST(TimeSpecs, ClockTimes) {
  // A signed tail is in seconds: 7:30am+20 is 25200 + 1800 + 20 = 27020.
  struct Row {
    const char* text;
    bool ok;
    int seconds;
  } rows[] = {
      {"7pm", true, 19 * 3600},  {"7:30am+20", true, 27020}, {"10:00-60", true, 36000 - 60},
      {"12pm", true, 86400},     {"12am", true, 43200},      {"1:2:3:4", true, 0},
      {"1:2:3", true, 3723},     {"x:10", false, 0},         {"10:", false, 0},
      {"99999999999", false, 0}, {"5+x", false, 0},
  };
  for (const auto& row : rows) {
    int s = -99;
    EXPECT_EQ(parse_clock_time(row.text, &s), row.ok) << row.text;
    if (row.ok) {
      EXPECT_EQ(s, row.seconds) << row.text;
    }
  }
  double d = 0;
  EXPECT_TRUE(seconds_until_clock_time("09:59:30", "10:00", &d));
  EXPECT_DOUBLE_EQ(d, 30);
  // A target earlier than the start is taken as the next day: 9 - 10 + 24 = 23 hours.
  EXPECT_TRUE(seconds_until_clock_time("10:00", "09:00", &d));
  EXPECT_DOUBLE_EQ(d, 23 * 3600);
  EXPECT_FALSE(seconds_until_clock_time("10:00", "bad:x", &d));
}

TEST(TimeSpecs, Dates) {
  std::tm t = parse_date("2020-01-02 03:04:05");
  EXPECT_EQ(t.tm_year, 120);
  EXPECT_EQ(t.tm_mon, 0);
  EXPECT_EQ(t.tm_mday, 2);
  EXPECT_EQ(t.tm_hour, 3);
  EXPECT_EQ(t.tm_min, 4);
  EXPECT_EQ(t.tm_sec, 5);
  // Fields left out take fixed defaults, here 22 October at 12:22, not the start of the year.
  t = parse_date("2020");
  EXPECT_EQ(t.tm_year, 120);
  EXPECT_EQ(t.tm_mon, 9);
  EXPECT_EQ(t.tm_mday, 22);
  EXPECT_EQ(t.tm_hour, 12);
  EXPECT_EQ(t.tm_min, 22);
  for (const char* bad : {"1 2 3 4 5 6 7 8", "2020 January"}) {
    t = parse_date(bad);
    EXPECT_EQ(t.tm_year, 59) << bad;
    EXPECT_EQ(t.tm_mday, 22) << bad;
  }
  t = parse_date("2021 2 3 4 5 6 99");  // a seventh piece is ignored
  EXPECT_EQ(t.tm_sec, 6);
  EXPECT_EQ(seconds_between_dates("2020-01-01", "2020-01-02", false), "86400");
  EXPECT_EQ(seconds_between_dates("2020-01-01", "2020-01-02", true), "1.00 days");
}

TEST(TimeSpecs, DurationTexts) {
  // The unit is chosen before rounding, so 59.999 stays in seconds though it prints as 60.00.
  EXPECT_EQ(format_duration(59.999), "60.00 seconds");
  EXPECT_EQ(format_duration(3600), "1.00 hours");
  EXPECT_EQ(format_duration(0.25), "0.250000 seconds");
  EXPECT_EQ(format_duration(90), "1.50 minutes");
  EXPECT_EQ(format_duration(86400 * 2), "2.00 days");
  EXPECT_EQ(format_duration(86400 * 365.24 * 2), "2.0000 years");
}
}  // namespace
