// test_rate_change.cpp -- the flip pacer when the display's rate changes while the flips run
// (the window moved to another display, or the display took another mode): the new period from
// the next flip on, no burst of catch-up flips, no stall, with or without a vsync that waits.
#include "platform/flip_pacing.h"
#include "platform/refresh_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Ticks are nanoseconds here.
constexpr uint64_t TicksPerSecond = 1000000000;

uint64_t Ticks(double Milliseconds) {
  return uint64_t(Milliseconds * 1e6 + 0.5);
}

TickPeriod PeriodOf(uint64_t Numerator, uint64_t Denominator = 1) {
  RefreshRate Rate;
  Rate.Numerator = Numerator;
  Rate.Denominator = Denominator;
  return RefreshPeriodOf(Rate, TicksPerSecond);
}

double Exact(TickPeriod Period) {
  return double(Period.Whole) + double(Period.Rest) / double(Period.Divisor);
}

enum VsyncKind {
  NoVsync,       // vsync not asked for: deadlines only (the software renderer)
  VsyncNotReal,  // asked for, but the present does not wait: the trial fails at the start
  VsyncReal,     // the present waits for the refresh of the display the window is on
};

struct ChangeCase {
  const char* Name;
  double FromHz;
  double ToHz;
  VsyncKind Vsync;
  double WorkMs;    // the caller's work a frame, plus up to JitterMs
  double JitterMs;
  double PresentMs;
};

constexpr int FlipsBefore = 400;  // the change comes during the frame after this many flips
constexpr int FlipsAfter = 400;

// Plays the frames as FlipScreen does (hold, present, plan, sleep); during the work of frame
// FlipsBefore the window moves (the caller pumps its events mid-frame and calls
// ChangeFlipPeriod), and a real vsync's refresh grid becomes the new display's, in another
// phase. Answers each present's end.
std::vector<uint64_t> Simulate(const ChangeCase& Case) {
  const TickPeriod From = PeriodOf(uint64_t(Case.FromHz * 100), 100);
  const TickPeriod To = PeriodOf(uint64_t(Case.ToHz * 100), 100);
  FlipPacer Pacer;
  StartFlipPacer(Pacer, From, Case.Vsync != NoVsync);
  std::mt19937 Random(20261217);
  auto Spread = [&Random](double Milliseconds) {
    return Milliseconds * (double(Random()) / double(std::mt19937::max()));
  };
  std::vector<uint64_t> Ends;
  uint64_t Now = Ticks(3.21);
  uint64_t Refresh = From.Whole, Phase = 0;
  for (int Flip = 0; Flip < FlipsBefore + FlipsAfter; ++Flip) {
    const double Work = Case.WorkMs + Spread(Case.JitterMs);
    Now += Ticks(Work / 2);
    if (Flip == FlipsBefore) {
      ChangeFlipPeriod(Pacer, To);
      Refresh = To.Whole;
      Phase = Ticks(1.7);
    }
    Now += Ticks(Work / 2);
    Now = std::max(Now, HoldPresent(Pacer));
    Now += Ticks(Case.PresentMs);
    if (Case.Vsync == VsyncReal) Now = (Now - Phase + Refresh - 1) / Refresh * Refresh + Phase;
    Ends.push_back(Now);
    Now = std::max(Now, PlanFlip(Pacer, Now));
  }
  return Ends;
}

const ChangeCase Cases[] = {
    {"From144To60NoVsync", 144, 60, NoVsync, 1.0, 0.5, 0.3},
    {"From60To144NoVsync", 60, 144, NoVsync, 1.0, 0.5, 0.3},
    {"From144To60VsyncNotReal", 144, 60, VsyncNotReal, 1.0, 0.5, 0.3},
    {"From60To144VsyncNotReal", 60, 144, VsyncNotReal, 1.0, 0.5, 0.3},
    {"From144To60RealVsync", 144, 60, VsyncReal, 1.0, 0.5, 0.3},
    {"From60To144RealVsync", 60, 144, VsyncReal, 1.0, 0.5, 0.3},
    // Heavy frames: work and present take most of the new, shorter period.
    {"From60To144HeavyFrames", 60, 144, NoVsync, 4.5, 1.0, 1.0},
    {"From5952To144NoVsync", 59.52, 144, NoVsync, 1.0, 0.5, 0.3},
};

class RateChange : public testing::TestWithParam<ChangeCase> {};

TEST_P(RateChange, TakesTheNewPeriodAtOnce) {
  const ChangeCase& Case = GetParam();
  const std::vector<uint64_t> Ends = Simulate(Case);
  const double NewPeriod = Exact(PeriodOf(uint64_t(Case.ToHz * 100), 100));
  const double OldPeriod = Exact(PeriodOf(uint64_t(Case.FromHz * 100), 100));
  // The interval that ends with the first present after the change: not the old, shorter period
  // (a burst), nor longer than the old period or one and a half new ones (a stall). The frame
  // was under way when the change came: where the new period is shorter, that one interval
  // may still be the old period.
  const double First = double(Ends[FlipsBefore] - Ends[FlipsBefore - 1]);
  EXPECT_GE(First, NewPeriod / 2) << "a burst at the change";
  EXPECT_LE(First, std::max(OldPeriod * 1.02, NewPeriod * 1.5)) << "a stall at the change";
  // From the next one on, the new period.
  const double Second = double(Ends[FlipsBefore + 1] - Ends[FlipsBefore]);
  EXPECT_NEAR(Second, NewPeriod, NewPeriod * (Case.Vsync == VsyncReal ? 0.5 : 0.1));
  for (int Flip = FlipsBefore; Flip < FlipsBefore + FlipsAfter; ++Flip)
    ASSERT_GE(double(Ends[Flip] - Ends[Flip - 1]), NewPeriod / 2) << "short interval at " << Flip;
  // The new rate from the change on, within 1 % over the next second's flips, and over the
  // rest of the run.
  const int OneSecond = int(Case.ToHz);
  EXPECT_NEAR(double(Ends[FlipsBefore + OneSecond] - Ends[FlipsBefore]) / OneSecond, NewPeriod,
              NewPeriod / 100);
  const int Last = FlipsBefore + FlipsAfter - 1;
  EXPECT_NEAR(double(Ends[Last] - Ends[FlipsBefore + 100]) / (Last - FlipsBefore - 100), NewPeriod,
              NewPeriod / 1000);
}

INSTANTIATE_TEST_SUITE_P(Table, RateChange, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<ChangeCase>& Info) {
                           return std::string(Info.param.Name);
                         });

// A move within one display reads the same rate again: nothing changes, a trusted vsync stays
// trusted (a new trial at every move would run flips without sleeps).
TEST(RateChangeSame, KeepsATrustedVsync) {
  FlipPacer Pacer;
  const TickPeriod Period = PeriodOf(60);
  StartFlipPacer(Pacer, Period, true);
  uint64_t Now = 0;
  for (int Flip = 0; Flip < 40; ++Flip) {
    Now += Ticks(1.0);
    Now = (Now + Period.Whole - 1) / Period.Whole * Period.Whole;
    Now = std::max(Now, PlanFlip(Pacer, Now));
  }
  ASSERT_EQ(Pacer.Mode, TrustVsync);
  const uint64_t Deadline = Pacer.Deadline;
  ChangeFlipPeriod(Pacer, Period);
  EXPECT_EQ(Pacer.Mode, TrustVsync);
  EXPECT_EQ(Pacer.Deadline, Deadline);
  ChangeFlipPeriod(Pacer, PeriodOf(144));
  EXPECT_EQ(Pacer.Mode, ProbeVsync) << "a vsync trusted at 60 Hz is tried again at 144 Hz";
}

}  // namespace
