// test_flip_pacing.cpp -- the flip pacer against simulated frames (work, present, a real vsync or
// none, stalls): the mean flip interval, stalls without catch-up, and when it trusts the vsync.
#include "platform/flip_pacing.h"
#include "platform/refresh_rate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Ticks are nanoseconds here.
uint64_t Ticks(double Milliseconds) {
  return uint64_t(Milliseconds * 1e6 + 0.5);
}

double Milliseconds(uint64_t Ticks) {
  return double(Ticks) / 1e6;
}

// One frame as the game plays it: the flip returns, the caller works, then presents. With a
// real vsync the present ends at the first vblank at or after its start plus its cost, a little
// late by up to LateMs (the scheduler); without one it ends after its cost.
struct FrameModel {
  double ReportedHz;    // the rate the display reports: the pacer's period
  bool VsyncRequested;  // the renderer was asked for vsync
  double RealHz;        // the panel's refresh when the present really waits; 0: never
  double WorkMs;        // the caller's work between the flip's return and the present
  double PresentMs;     // the present's own cost
  double JitterMs = 0;  // the work varies by up to this, from a fixed seed
  double LateMs = 0;    // a waiting present returns up to this after the vblank
  int StallFlip = -1;   // this frame waits StallMs for an event (a pause, a key wait)
  double StallMs = 0;
  int ChangeAtFlip = INT_MAX;  // from this frame on the work takes WorkAfterMs,
  double WorkAfterMs = 0;      // and the present waits for the refresh only if VsyncAfter
  bool VsyncAfter = true;
};

struct Timeline {
  uint64_t Period = 0;
  std::vector<uint64_t> Ends;         // when each present ended
  std::vector<bool> Slept;            // the flip's answer lay after its present's end
  std::vector<FlipPacingMode> Modes;  // the pacer's mode after each flip
};

// Plays Flips frames; the caller sleeps exactly until each answer of PlanFlip.
Timeline Simulate(const FrameModel& Model, int Flips) {
  Timeline Result;
  Result.Period = Ticks(1000.0 / Model.ReportedHz);
  FlipPacer Pacer;
  StartFlipPacer(Pacer, Result.Period, Model.VsyncRequested);
  std::mt19937 Random(20240611);
  auto Spread = [&Random](double Milliseconds) {
    return Milliseconds * (double(Random()) / double(std::mt19937::max()));
  };
  const uint64_t Refresh = Model.RealHz > 0 ? Ticks(1000.0 / Model.RealHz) : 0;
  uint64_t Now = Ticks(3.21);  // out of phase with the vblanks
  for (int Flip = 0; Flip < Flips; ++Flip) {
    const bool Changed = Flip >= Model.ChangeAtFlip;
    double Work = (Changed ? Model.WorkAfterMs : Model.WorkMs) + Spread(Model.JitterMs);
    if (Flip == Model.StallFlip) {
      Work += Model.StallMs;
      NoteWaitBeforeFlip(Pacer);
    }
    Now += Ticks(Work) + Ticks(Model.PresentMs);
    if (Refresh > 0 && (!Changed || Model.VsyncAfter))
      Now = (Now + Refresh - 1) / Refresh * Refresh + Ticks(Spread(Model.LateMs));
    const uint64_t Until = PlanFlip(Pacer, Now);
    Result.Ends.push_back(Now);
    Result.Slept.push_back(Until > Now);
    Result.Modes.push_back(Pacer.Mode);
    Now = std::max(Now, Until);
  }
  return Result;
}

// Mean interval between the present ends First and Last, in ticks.
double MeanInterval(const Timeline& Result, int First, int Last) {
  return double(Result.Ends[Last] - Result.Ends[First]) / double(Last - First);
}

// How many trials ran: times the pacer went into a trial.
int TrialsRun(const Timeline& Result, int Last) {
  int Trials = 0;
  for (int Flip = 0; Flip <= Last; ++Flip)
    if (Result.Modes[Flip] == ProbeVsync && (Flip == 0 || Result.Modes[Flip - 1] != ProbeVsync))
      ++Trials;
  return Trials;
}

constexpr int WarmUpFlips = 120;
constexpr int MeasuredFlips = 400;
constexpr int TotalFlips = WarmUpFlips + MeasuredFlips;

struct PacingCase {
  const char* Name;
  FrameModel Model;
  double ExpectedMs;  // the mean flip interval after the warm-up
  bool Trusts;        // the pacer trusts the vsync after the warm-up (else: never)
  int Trials;         // vsync trials over the whole run
  double BoundPercent = 1;
};

constexpr double Hz60 = 1000.0 / 60;
constexpr double Hz144 = 1000.0 / 144;
constexpr double Hz5994 = 1000.0 / 59.94;

// Stalls fall at flip 250 unless the row is about a stall inside the first trial.
const PacingCase Cases[] = {
    {"FastPresentNoVsync", {60, false, 0, 1.0, 0.2, 0.5}, Hz60, false, 0},
    {"FastPresentVsyncNotReal", {60, true, 0, 1.0, 0.2, 0.5}, Hz60, false, 1},
    {"FastPresentRealVsync", {60, true, 60, 1.0, 0.2, 0.5, 0.1}, Hz60, true, 1},
    // A busy machine: frames scatter by a quarter period, yet all come back far within one.
    {"FastPresentScatteredVsyncNotReal", {60, true, 0, 1.0, 0.2, 4.0}, Hz60, false, 1},
    {"SlowPresent60NoVsync", {60, false, 0, 1.0, 5.0, 0.5}, Hz60, false, 0},
    {"SlowPresent60VsyncNotReal", {60, true, 0, 1.0, 5.0, 0.5}, Hz60, false, 1},
    {"SlowPresent60RealVsync", {60, true, 60, 1.0, 5.0, 0.5, 0.1}, Hz60, true, 1},
    {"SlowPresent144NoVsync", {144, false, 0, 0.5, 2.0, 0.2}, Hz144, false, 0},
    {"SlowPresent144VsyncNotReal", {144, true, 0, 0.5, 2.0, 0.2}, Hz144, false, 1},
    {"SlowPresent144RealVsync", {144, true, 144, 0.5, 2.0, 0.2, 0.04}, Hz144, true, 1},
    // Work and present fill 96 % of a period: the intervals alone look like a vsync.
    {"FrameNearPeriodVsyncNotReal", {60, true, 0, 11.0, 5.0, 0.3}, Hz60, false, 1},
    // The present takes a whole refresh of its own: the probe pushes it past one more vblank.
    {"PresentBlocksWholePeriod", {60, true, 60, 0.0, Hz60}, Hz60, true, 1},
    {"Panel5994ReportedAs60", {60, true, 59.94, 2.0, 1.0, 0.5, 0.1}, Hz5994, true, 1},
    {"Panel5994ReportedAs59", {59, true, 59.94, 2.0, 1.0, 0.5, 0.1}, Hz5994, true, 1},
    // A real vsync far faster than reported would run the game fast: the timer rules.
    {"Panel75ReportedAs60", {60, true, 75, 1.0, 0.2, 0.5}, Hz60, false, 1},
    {"StallNoVsync", {60, false, 0, 1.0, 5.0, 0, 0, 250, 5 * Hz60}, Hz60, false, 0},
    {"StallVsyncNotReal", {60, true, 0, 1.0, 5.0, 0, 0, 250, 5 * Hz60}, Hz60, false, 1},
    {"StallRealVsync", {60, true, 60, 1.0, 0.2, 0, 0, 250, 5 * Hz60}, Hz60, true, 1},
    // A key wait right before the probe voids the trial: it runs again and fails.
    {"KeyWaitInTrialVsyncNotReal", {60, true, 0, 1.0, 5.0, 0, 0, 3, 2000}, Hz60, false, 2},
    // The returns scatter by 0.1 ms; over a wait of 180 refreshes that puts the wait off the
    // measured grid: the trial is void, runs again and trusts.
    {"KeyWaitInTrialRealVsync", {60, true, 60, 1.0, 0.2, 0, 0.1, 2, 3000}, Hz60, true, 2},
    {"WorkOverPeriodNoVsync", {60, false, 0, 25.0, 0.2}, 25.2, false, 0},
    {"WorkOverPeriodVsyncNotReal", {60, true, 0, 25.0, 0.2}, 25.2, false, 1},
    {"WorkOverPeriodRealVsync", {60, true, 60, 25.0, 0.2}, 2 * Hz60, true, 1},
};

class Pacing : public testing::TestWithParam<PacingCase> {};

TEST_P(Pacing, HoldsTheFlipRate) {
  const PacingCase& Case = GetParam();
  const FrameModel& Model = Case.Model;
  const Timeline Result = Simulate(Model, TotalFlips);
  const int Last = TotalFlips - 1;
  const bool StallMeasured = Model.StallFlip >= WarmUpFlips;

  // The mean over the measured flips, the stall's own interval left out.
  double Mean;
  if (StallMeasured) {
    const int Stall = Model.StallFlip;
    const double Sum = double(Result.Ends[Stall - 1] - Result.Ends[WarmUpFlips]) +
                       double(Result.Ends[Last] - Result.Ends[Stall]);
    Mean = Sum / double(Last - WarmUpFlips - 1);
  } else {
    Mean = MeanInterval(Result, WarmUpFlips, Last);
  }
  EXPECT_NEAR(Milliseconds(uint64_t(Mean)), Case.ExpectedMs,
              Case.ExpectedMs * Case.BoundPercent / 100)
      << "mean flip interval";

  // On deadlines the schedule never runs ahead over the whole run: the trial's fast flips are
  // paid back.
  if (!Case.Trusts) {
    EXPECT_GE(Result.Ends[Last] - Result.Ends[0], uint64_t(Last - 1) * Result.Period)
        << "flips ran ahead of the period over the whole run";
  }

  // After a stall no interval is short: no catch-up.
  if (StallMeasured) {
    for (int Flip = Model.StallFlip + 1; Flip <= Last; ++Flip)
      ASSERT_GE(Result.Ends[Flip] - Result.Ends[Flip - 1], Result.Period * 99 / 100)
          << "short interval at flip " << Flip << " after the stall";
  }

  // Trusting a real vsync: one flip per real refresh (or two when the work needs two), not one
  // refresh skipped, and not one sleep. Otherwise never trusting, from the first flip on.
  if (Case.Trusts) {
    for (int Flip = WarmUpFlips + 1; Flip <= Last; ++Flip) {
      if (Flip == Model.StallFlip) continue;
      ASSERT_NEAR(Milliseconds(Result.Ends[Flip] - Result.Ends[Flip - 1]), Case.ExpectedMs,
                  Case.ExpectedMs * Case.BoundPercent / 100)
          << "interval at flip " << Flip;
    }
    for (int Flip = WarmUpFlips; Flip <= Last; ++Flip) {
      ASSERT_EQ(Result.Modes[Flip], TrustVsync) << "flip " << Flip;
      ASSERT_FALSE(Result.Slept[Flip]) << "flip " << Flip;
    }
  } else {
    for (int Flip = 0; Flip <= Last; ++Flip)
      ASSERT_NE(Result.Modes[Flip], TrustVsync)
          << "trusted a vsync that is not there, flip " << Flip;
  }

  // A frame longer than a period never waits on top of it.
  if (Case.ExpectedMs > Milliseconds(Result.Period) * 1.2) {
    for (int Flip = WarmUpFlips; Flip <= Last; ++Flip)
      ASSERT_FALSE(Result.Slept[Flip]) << "needless sleep at flip " << Flip;
  }

  // The trials are over by the end of the warm-up, and a failed one is not repeated.
  EXPECT_EQ(TrialsRun(Result, Last), Case.Trials);
  for (int Flip = WarmUpFlips; Flip <= Last; ++Flip)
    ASSERT_NE(Result.Modes[Flip], ProbeVsync) << "still probing at flip " << Flip;
}

INSTANTIATE_TEST_SUITE_P(Table, Pacing, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<PacingCase>& Info) {
                           return std::string(Info.param.Name);
                         });

// Displays whose rate SDL rounds (X11: 59.52 -> 60) or truncates (Windows: 59.94 -> 59): the
// period comes from the exact rate the system reports, and over a whole match of 6001 flips
// each flip lands in a refresh of its own, none skipped and none shown twice. The flips are
// paced by deadlines (the software renderer, or a vsync that does not wait).
struct ExactRateCase {
  const char* Name;
  RefreshReports Reports;
  uint64_t PanelNumerator;  // the display's true rate, a fraction in hertz
  uint64_t PanelDenominator;
  bool VsyncRequested;
  bool OnePerRefresh;  // false: the reports leave a rounded rate, and flips pile up
};

RefreshReports WholeRate(int Rate) {
  RefreshReports Reports;
  Reports.WholeRate = Rate;
  return Reports;
}

RefreshReports WithMode(int Rate, uint64_t DotClock, uint64_t HTotal, uint64_t VTotal) {
  RefreshReports Reports = WholeRate(Rate);
  Reports.Randr.Present = true;
  Reports.Randr.DotClock = DotClock;
  Reports.Randr.HTotal = HTotal;
  Reports.Randr.VTotal = VTotal;
  return Reports;
}

RefreshReports WithCompositor(int Rate, uint64_t Period, uint64_t Numerator, uint64_t Denominator) {
  RefreshReports Reports = WholeRate(Rate);
  Reports.Compositor.Present = true;
  Reports.Compositor.CounterFrequency = 10000000;
  Reports.Compositor.RefreshPeriod = Period;
  Reports.Compositor.RateNumerator = Numerator;
  Reports.Compositor.RateDenominator = Denominator;
  return Reports;
}

const ExactRateCase ExactRateCases[] = {
    {"Panel5994ReportedAs59", WholeRate(59), 60000, 1001, false, true},
    {"Panel5994ReportedAs59WithCompositor", WithCompositor(59, 166833, 60000, 1001), 10000000,
     166833, false, true},
    {"Panel5952ReportedAs60", WithMode(60, 91996000, 1680, 920), 91996000, 1680 * 920, false, true},
    {"Panel5952ReportedAs60VsyncNotReal", WithMode(60, 91996000, 1680, 920), 91996000, 1680 * 920,
     true, true},
    {"Panel14386ReportedAs144", WithCompositor(144, 69512, 144, 1), 10000000, 69512, false, true},
    // Only SDL's whole number (Wayland): the game still flips one refresh too many every 2 s.
    {"Panel5952OnlyWholeRate", WholeRate(60), 91996000, 1680 * 920, false, false},
};

class ExactRate : public testing::TestWithParam<ExactRateCase> {};

TEST_P(ExactRate, OneFlipPerRefreshOverAWholeMatch) {
  const ExactRateCase& Case = GetParam();
  constexpr uint64_t TicksPerSecond = 1000000000;  // nanoseconds
  constexpr int MatchFlips = 6001;
  FlipPacer Pacer;
  StartFlipPacer(Pacer, RefreshPeriodOf(ChooseRefreshRate(Case.Reports), TicksPerSecond),
                 Case.VsyncRequested);
  std::mt19937 Random(5952);
  auto Spread = [&Random](double Milliseconds) {
    return Ticks(Milliseconds * (double(Random()) / double(std::mt19937::max())));
  };
  // The refresh a present ends in, counted from a vblank at tick 0.
  auto RefreshOf = [&Case](uint64_t Tick) {
    return uint64_t((unsigned __int128)Tick * Case.PanelNumerator /
                    ((unsigned __int128)TicksPerSecond * Case.PanelDenominator));
  };
  uint64_t Now = Ticks(3.21);
  uint64_t LastRefresh = 0;
  int Skipped = 0, Doubled = 0;
  // The first flips anchor the schedule and run the vsync trial: the match comes after them.
  for (int Flip = 0; Flip < WarmUpFlips + MatchFlips; ++Flip) {
    Now += Ticks(1.0) + Spread(0.3) + Ticks(0.5);  // work, then the present
    const uint64_t Refresh = RefreshOf(Now);
    if (Flip > WarmUpFlips && Refresh == LastRefresh) ++Doubled;
    if (Flip > WarmUpFlips && Refresh > LastRefresh + 1) Skipped += int(Refresh - LastRefresh - 1);
    LastRefresh = Refresh;
    Now = std::max(Now, PlanFlip(Pacer, Now));
  }
  if (Case.OnePerRefresh) {
    EXPECT_EQ(Doubled, 0) << "refreshes that got two flips";
    EXPECT_EQ(Skipped, 0) << "refreshes that got no flip";
  } else {
    EXPECT_GT(Doubled, 40) << "a rounded rate should show its surplus flips";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ExactRate, testing::ValuesIn(ExactRateCases),
                         [](const testing::TestParamInfo<ExactRateCase>& Info) {
                           return std::string(Info.param.Name);
                         });

// A busy machine: now and then a frame gets the processor some periods late, without any wait
// on purpose. The schedule holds, the flips after it catch up, and 6001 flips last 6000
// periods. (A wait on purpose restarts it: the stall rows above.)
TEST(PacingOnABusyMachine, CatchesUpShortDelays) {
  for (double LatePeriods : {0.5, 1.5, 3.5, 40.0}) {
    SCOPED_TRACE(LatePeriods);
    FlipPacer Pacer;
    const uint64_t Period = Ticks(Hz144);
    StartFlipPacer(Pacer, Period, false);
    uint64_t Now = Ticks(3.21);
    uint64_t First = 0, Last = 0;
    constexpr int Flips = 6001;
    for (int Flip = 0; Flip < Flips; ++Flip) {
      Now += Ticks(1.0) + (Flip % 400 == 200 ? uint64_t(LatePeriods * double(Period)) : 0);
      if (Flip == 0) First = Now;
      Last = Now;
      Now = std::max(Now, PlanFlip(Pacer, Now));
    }
    EXPECT_NEAR(double(Last - First), double(Flips - 1) * double(Period), double(Period))
        << "the flips lost or gained time";
  }
}

// A stall longer than the catch-up limit (a window dragged on Windows holds the game's thread)
// restarts the schedule: no burst of flips after it.
TEST(PacingOnABusyMachine, RestartsAfterALongStall) {
  FlipPacer Pacer;
  const uint64_t Period = Ticks(Hz60);
  StartFlipPacer(Pacer, Period, false);
  uint64_t Now = Ticks(3.21), Previous = 0;
  for (int Flip = 0; Flip < 300; ++Flip) {
    Now += Ticks(1.0) + (Flip == 100 ? (LatePeriodsCaughtUp + 2) * Period : 0);
    if (Flip > 101) {
      ASSERT_GE(Now - Previous, Period * 99 / 100) << "short interval at flip " << Flip;
    }
    Previous = Now;
    Now = std::max(Now, PlanFlip(Pacer, Now));
  }
}

// The driver stops waiting for the refresh while the vsync is trusted (a window moved to a
// display without vsync, a compositor change): the pacer goes back to deadlines within a few
// flips, tries the vsync once more, and keeps the rate whatever the frames now cost.
TEST(PacingFallback, LeavesAVsyncThatStopsWaiting) {
  for (double WorkMs : {1.0, 14.0}) {
    SCOPED_TRACE(WorkMs);
    FrameModel Model{60, true, 60, WorkMs, 0.2};
    Model.ChangeAtFlip = 200;
    Model.WorkAfterMs = WorkMs;
    Model.VsyncAfter = false;
    const Timeline Result = Simulate(Model, 700);
    ASSERT_EQ(Result.Modes[199], TrustVsync);

    // Only a few flips run unpaced before the pacer notices.
    int Trusted = 200;
    while (Trusted < 700 && Result.Modes[Trusted] == TrustVsync) ++Trusted;
    EXPECT_LE(Trusted - 200, TrustedWindowFlips + 2) << "flips trusted after the vsync stopped";

    for (int Flip = Trusted; Flip < 700; ++Flip)
      ASSERT_NE(Result.Modes[Flip], TrustVsync) << "trusted again at flip " << Flip;
    EXPECT_EQ(TrialsRun(Result, 699), 2);
    EXPECT_NEAR(Milliseconds(uint64_t(MeanInterval(Result, 300, 699))), Hz60, Hz60 / 100);
    for (int Flip = 300; Flip < 700; ++Flip)
      ASSERT_NE(Result.Modes[Flip], ProbeVsync) << "still probing at flip " << Flip;
  }
}

// Frames that needed two refreshes get light: the vsync now paces one flip per refresh, which
// is no reason to stop trusting it.
TEST(PacingFallback, KeepsTrustWhenHeavyFramesGetLighter) {
  FrameModel Model{60, true, 60, 25.0, 0.2};
  Model.ChangeAtFlip = 200;
  Model.WorkAfterMs = 1.0;
  const Timeline Result = Simulate(Model, 400);
  EXPECT_NEAR(Milliseconds(Result.Ends[199] - Result.Ends[198]), 2 * Hz60, 0.01);
  for (int Flip = 100; Flip < 400; ++Flip) {
    ASSERT_EQ(Result.Modes[Flip], TrustVsync) << "flip " << Flip;
    ASSERT_FALSE(Result.Slept[Flip]) << "flip " << Flip;
  }
  for (int Flip = 201; Flip < 400; ++Flip)
    ASSERT_NEAR(Milliseconds(Result.Ends[Flip] - Result.Ends[Flip - 1]), Hz60, 0.01)
        << "flip " << Flip;
}

// A present returning late once (a busy scheduler) leaves the trusted vsync trusted.
TEST(PacingFallback, KeepsTrustThroughALateReturn) {
  FlipPacer Pacer;
  const uint64_t Period = Ticks(Hz60);
  StartFlipPacer(Pacer, Period, true);
  uint64_t Vblank = Period * 10;
  for (int Flip = 0; Flip < 200; ++Flip) {
    Vblank += Period;
    // Flip 100 returns 12 ms after its vblank; the next present still ends on the grid.
    const uint64_t End = Vblank + (Flip == 100 ? Ticks(12) : 0);
    const uint64_t Until = PlanFlip(Pacer, End);
    if (Flip >= 20) {
      ASSERT_EQ(Pacer.Mode, TrustVsync) << "flip " << Flip;
      ASSERT_LE(Until, End) << "flip " << Flip;
    }
  }
}

}  // namespace
