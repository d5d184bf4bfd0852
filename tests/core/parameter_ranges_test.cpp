// The range of every parameter: what an assignment may store, and the one complaint that
// refuses anything else and leaves the parameter as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/parameters.h"
#include "../fresh_state.h"

namespace {
class ParameterRanges : public FreshState {
 protected:
  static double value_of(const ParameterEntry& e) {
    switch (e.kind) {
      case ParamKind::Real: return *static_cast<double*>(e.variable);
      case ParamKind::Colour: return static_cast<double>(*static_cast<PackedColour*>(e.variable));
      default: return static_cast<double>(*static_cast<int*>(e.variable));
    }
  }
  // Sets the parameter by its own name, as an assignment does; what was printed.
  static std::string assign(const ParameterEntry& e, double value) {
    testing::internal::CaptureStdout();
    set_parameter(e.name, static_cast<int>(std::lround(value)), value);
    return testing::internal::GetCapturedStdout();
  }
};

// Walks the table: each default lies in its range; at each finite end a value just outside is
// refused with the range named and the value kept, and the end itself is taken.
TEST_F(ParameterRanges, EveryEntryTakesItsRangeAndRefusesWhatLiesOutside) {
  int count = 0;
  const ParameterEntry* table = parameter_table(&count);
  for (int q = 0; q < count; ++q) {
    const ParameterEntry& e = table[q];
    EXPECT_TRUE(parameter_value_allowed(e, e.default_value)) << e.name << " starts outside its range";
    if (e.kind == ParamKind::FlagTrueFalse || e.kind == ParamKind::FlagOnOff) {
      // A flag holds any integer (Debug holds 64387).
      EXPECT_EQ(parameter_range_text(e.range), "") << e.name;
    }
    const bool whole = e.kind != ParamKind::Real;
    const double step = whole ? 1.0 : 1e-3;
    for (const bool lower : {true, false}) {
      const double end = lower ? e.range.least : e.range.most;
      if (!std::isfinite(end)) continue;
      const double outside = lower ? (e.range.above_least ? end : end - step) : end + step;
      const double before = value_of(e);
      const std::string said = assign(e, outside);
      EXPECT_NE(said.find("is not a value" + parameter_range_text(e.range) + " for " + e.name), std::string::npos)
          << e.name << " took " << outside << ": " << said;
      EXPECT_EQ(value_of(e), before) << e.name;
      if (lower && e.range.above_least) continue;
      EXPECT_EQ(assign(e, end), "") << e.name;
      EXPECT_EQ(value_of(e), end) << e.name;
      initialize_parameters();
    }
  }
}

struct RefusedSetting {
  const char* name;
  double value;
  const char* complaint;
};

// The settings that once took nonsense; each refusal names the value and the range.
TEST_F(ParameterRanges, NonsenseSettingsAreRefusedWithTheirRange) {
  const RefusedSetting cases[] = {
      {"nsegments", -4, " *** `-4' is not a value of 2 or more for nsegments\n"},
      {"ncurve", 0, " *** `0' is not a value of 1 or more for ncurve\n"},
      {"vscale", 0, " *** `0' is not a value above 0 for vscale\n"},
      {"scale", -1, " *** `-1' is not a value above 0 for scale\n"},
      {"psmode", 999, " *** `999' is not a value from 0 to 199 for psmode\n"},
      {"label-mode", 4, " *** `4' is not a value from 0 to 3 for label-mode\n"},
      {"fov", 180, " *** `180' is not a value above 0 and at most 179 for fov\n"},
      {"saturation", 1.5, " *** `1.5' is not a value from 0 to 1 for saturation\n"},
  };
  int count = 0;
  const ParameterEntry* table = parameter_table(&count);
  for (const RefusedSetting& c : cases) {
    const ParameterEntry* e = nullptr;
    for (int q = 0; q < count; ++q)
      if (std::string(table[q].name) == c.name) e = &table[q];
    ASSERT_NE(e, nullptr) << c.name;
    const double before = value_of(*e);
    EXPECT_EQ(assign(*e, c.value), c.complaint);
    EXPECT_EQ(value_of(*e), before) << c.name;
  }
  // scale and vscale set each other: a refused one changes neither.
  EXPECT_DOUBLE_EQ(par::scale, 0.35);
  EXPECT_DOUBLE_EQ(par::vscale, 0.35);
}
}  // namespace
