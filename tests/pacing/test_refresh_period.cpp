// test_refresh_period.cpp -- the flip period from the display's reported refresh rate: a display
// that reports none (Xvfb, Wine: 0) is paced at 60 Hz.
#include "platform/flip_pacing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct PeriodCase {
  int ReportedRate;
  uint64_t TicksPerSecond;
  uint64_t Expected;
};

TEST(RefreshPeriod, FollowsTheReportedRateAndTakesNoneAsSixtyHertz) {
  const PeriodCase Cases[] = {
      {60, 1000000000, 16666666},                          // nanoseconds (SDL's counter on Linux)
      {144, 1000000000, 6944444}, {75, 10000000, 133333},  // 100 ns ticks (the performance counter
                                                           // on Windows)
      {0, 1000000000, 16666666},                           // none reported
      {0, 10000000, 166666},      {-1, 1000000000, 16666666}, {1, 1000, 1000},
  };
  for (const PeriodCase& Case : Cases)
    EXPECT_EQ(RefreshPeriodTicks(Case.ReportedRate, Case.TicksPerSecond), Case.Expected)
        << Case.ReportedRate << " Hz, " << Case.TicksPerSecond << " ticks a second";
}

}  // namespace
