// test_refresh_period.cpp -- which reported refresh rate the game believes (the RandR mode, the
// compositor's period, the display path's fraction, SDL's whole number), and the flip period in
// clock ticks that it gives.
#include "platform/refresh_rate.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

RandrModeReport Mode(uint64_t DotClock, uint64_t HTotal, uint64_t VTotal, bool Interlace = false,
                     bool DoubleScan = false) {
  RandrModeReport Report;
  Report.Present = true;
  Report.DotClock = DotClock;
  Report.HTotal = HTotal;
  Report.VTotal = VTotal;
  Report.Interlace = Interlace;
  Report.DoubleScan = DoubleScan;
  return Report;
}

CompositorReport Compositor(uint64_t Frequency, uint64_t Period, uint64_t Numerator,
                            uint64_t Denominator) {
  CompositorReport Report;
  Report.Present = true;
  Report.CounterFrequency = Frequency;
  Report.RefreshPeriod = Period;
  Report.RateNumerator = Numerator;
  Report.RateDenominator = Denominator;
  return Report;
}

DisplayPathReport Path(uint64_t Numerator, uint64_t Denominator) {
  DisplayPathReport Report;
  Report.Present = true;
  Report.Numerator = Numerator;
  Report.Denominator = Denominator;
  return Report;
}

struct RateCase {
  const char* Name;
  RefreshReports Reports;
  uint64_t Numerator;  // the rate chosen, in lowest terms
  uint64_t Denominator;
};

RefreshReports Reports(RandrModeReport Randr, CompositorReport Dwm, DisplayPathReport Display,
                       int Whole) {
  RefreshReports Result;
  Result.Randr = Randr;
  Result.Compositor = Dwm;
  Result.DisplayPath = Display;
  Result.WholeRate = Whole;
  return Result;
}

const RandrModeReport NoMode;
const CompositorReport NoCompositor;
const DisplayPathReport NoPath;

// Xorg's dummy driver at 59.52 Hz: 1600x900, htotal 1680, vtotal 920, a 91.996 MHz clock.
const RandrModeReport Mode5952 = Mode(91996000, 1680, 920);
// The 10 MHz performance counter of most Windows machines; 166833 ticks is 59.94 Hz.
constexpr uint64_t Qpc = 10000000;

const RateCase RateCases[] = {
    // X11: the mode decides, whatever SDL rounded it to.
    {"RandrMode5952", Reports(Mode5952, NoCompositor, NoPath, 60), 114995, 1932},
    {"RandrMode144", Reports(Mode(222566400, 1680, 920), NoCompositor, NoPath, 144), 144, 1},
    // An interlaced mode refreshes once a field; a double-scanned one draws each line twice.
    {"RandrInterlaced", Reports(Mode(74250000, 2200, 1125, true), NoCompositor, NoPath, 60), 60, 1},
    {"RandrDoubleScan", Reports(Mode(25175000, 800, 525, false, true), NoCompositor, NoPath, 30),
     5035, 168},
    // Xvfb's one mode has no clock: SDL's number, there 0, then 60 Hz.
    {"RandrNoClockNothingElse", Reports(Mode(0, 1920, 1080), NoCompositor, NoPath, 0), 60, 1},
    {"RandrZeroTotals", Reports(Mode(91996000, 0, 0), NoCompositor, NoPath, 75), 75, 1},
    {"RandrAbsurdRate", Reports(Mode(91996000, 10, 10), NoCompositor, NoPath, 144), 144, 1},
    // Windows: the compositor's period, checked against its own label and the display path.
    {"CompositorPeriod5994", Reports(NoMode, Compositor(Qpc, 166833, 60000, 1001), NoPath, 59),
     10000000, 166833},
    {"CompositorPeriod14386", Reports(NoMode, Compositor(Qpc, 69512, 144, 1), Path(143860, 1000), 144),
     1250000, 8689},
    {"CompositorWithoutLabel", Reports(NoMode, Compositor(Qpc, 166833, 0, 0), Path(60000, 1001), 59),
     60000, 1001},
    // Half the label: a compositor that counts every other refresh is not believed.
    {"CompositorDisagreesWithLabel", Reports(NoMode, Compositor(Qpc, 333667, 60, 1), NoPath, 60), 60, 1},
    // The compositor follows the main display at 144 Hz; the window is on a 59.94 Hz one.
    {"CompositorOtherDisplay", Reports(NoMode, Compositor(Qpc, 69444, 144, 1), Path(60000, 1001), 59),
     60000, 1001},
    {"CompositorZeroPeriod", Reports(NoMode, Compositor(Qpc, 0, 60, 1), Path(59940, 1000), 59), 2997, 50},
    {"CompositorZeroFrequency", Reports(NoMode, Compositor(0, 166833, 60, 1), NoPath, 59), 60000, 1001},
    // The display path alone.
    {"DisplayPath5994", Reports(NoMode, NoCompositor, Path(60000, 1001), 59), 60000, 1001},
    {"DisplayPathZeroDenominator", Reports(NoMode, NoCompositor, Path(60, 0), 119), 120000, 1001},
    {"DisplayPathZero", Reports(NoMode, NoCompositor, Path(0, 1), 144), 144, 1},
    // SDL's whole number: truncated NTSC labels put right, nonsense taken as 60 Hz.
    {"Whole59", Reports(NoMode, NoCompositor, NoPath, 59), 60000, 1001},
    {"Whole119", Reports(NoMode, NoCompositor, NoPath, 119), 120000, 1001},
    {"Whole29", Reports(NoMode, NoCompositor, NoPath, 29), 30000, 1001},
    {"Whole23", Reports(NoMode, NoCompositor, NoPath, 23), 24000, 1001},
    {"Whole60", Reports(NoMode, NoCompositor, NoPath, 60), 60, 1},
    {"Whole144", Reports(NoMode, NoCompositor, NoPath, 144), 144, 1},
    {"Whole75", Reports(NoMode, NoCompositor, NoPath, 75), 75, 1},
    {"Whole50", Reports(NoMode, NoCompositor, NoPath, 50), 50, 1},
    {"Whole0", Reports(NoMode, NoCompositor, NoPath, 0), 60, 1},
    {"Whole1", Reports(NoMode, NoCompositor, NoPath, 1), 60, 1},
    {"WholeNegative", Reports(NoMode, NoCompositor, NoPath, -1), 60, 1},
    {"WholeAbsurd", Reports(NoMode, NoCompositor, NoPath, 100000), 60, 1},
    // Every source present: X11 and Windows never both report, but the order is the mode first.
    {"AllPresent", Reports(Mode5952, Compositor(Qpc, 166833, 60000, 1001), Path(60000, 1001), 60),
     114995, 1932},
};

class Rate : public testing::TestWithParam<RateCase> {};

TEST_P(Rate, ChoosesTheExactRate) {
  const RateCase& Case = GetParam();
  const RefreshRate Chosen = ChooseRefreshRate(Case.Reports);
  EXPECT_EQ(Chosen.Numerator, Case.Numerator);
  EXPECT_EQ(Chosen.Denominator, Case.Denominator);
}

INSTANTIATE_TEST_SUITE_P(Table, Rate, testing::ValuesIn(RateCases),
                         [](const testing::TestParamInfo<RateCase>& Info) {
                           return std::string(Info.param.Name);
                         });

struct PeriodCase {
  uint64_t Numerator;
  uint64_t Denominator;
  uint64_t TicksPerSecond;
  TickPeriod Expected;
};

TEST(RefreshPeriod, KeepsTheFractionOfATick) {
  const PeriodCase Cases[] = {
      {60, 1, 1000000000, {16666666, 40, 60}},  // nanoseconds (the Linux pacing clock)
      {144, 1, 1000000000, {6944444, 64, 144}},
      {75, 1, 10000000, {133333, 25, 75}},  // 100 ns ticks (the performance counter on Windows)
      {60000, 1001, 1000000000, {16683333, 20000, 60000}},
      {60000, 1001, 10000000, {166833, 20000, 60000}},
      {114995, 1932, 1000000000, {16800730, 53650, 114995}},  // 59.52 Hz, the dummy mode
      {50, 1, 1000, {20, 0, 50}},
      {0, 1, 1000000000, {16666666, 40, 60}},   // no rate: 60 Hz
      {60, 0, 1000000000, {16666666, 40, 60}},  // likewise
      {144, 1, 100, {1, 0, 1}},                 // a clock coarser than the display: one tick
  };
  for (const PeriodCase& Case : Cases) {
    RefreshRate Rate;
    Rate.Numerator = Case.Numerator;
    Rate.Denominator = Case.Denominator;
    const TickPeriod Period = RefreshPeriodOf(Rate, Case.TicksPerSecond);
    EXPECT_EQ(Period.Whole, Case.Expected.Whole) << Case.Numerator << "/" << Case.Denominator;
    EXPECT_EQ(Period.Rest, Case.Expected.Rest) << Case.Numerator << "/" << Case.Denominator;
    EXPECT_EQ(Period.Divisor, Case.Expected.Divisor) << Case.Numerator << "/" << Case.Denominator;
  }
}

}  // namespace
