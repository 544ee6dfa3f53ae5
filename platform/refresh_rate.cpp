// refresh_rate.cpp -- which reported refresh rate to believe, and the period it gives.
#include "platform/refresh_rate.h"

#include <algorithm>

// Products of two reported numbers may pass 64 bits: all comparisons are made on 128.
typedef unsigned __int128 Wide;

static constexpr uint64_t FallbackHz = 60;
static constexpr uint64_t AgreementPercent = 3;  // how far the compositor may stray from a label

static uint64_t CommonDivisor(uint64_t A, uint64_t B) {
  while (B != 0) {
    const uint64_t Rest = A % B;
    A = B;
    B = Rest;
  }
  return A;
}

// A fraction in lowest terms; false when it is no rate or one out of range.
static bool MakeRate(Wide Numerator, Wide Denominator, RefreshRate& Rate) {
  if (Numerator == 0 || Denominator == 0) return false;
  if (Numerator < Denominator * LowestRefreshRate || Numerator > Denominator * HighestRefreshRate)
    return false;
  // In range, both fit 64 bits once reduced unless the report was absurdly fine-grained.
  Wide A = Numerator, B = Denominator;
  while (B != 0) {
    const Wide Rest = A % B;
    A = B;
    B = Rest;
  }
  Numerator /= A;
  Denominator /= A;
  if (Numerator > UINT64_MAX || Denominator > UINT64_MAX) return false;
  Rate.Numerator = uint64_t(Numerator);
  Rate.Denominator = uint64_t(Denominator);
  return true;
}

// True when the rates A and B differ by at most AgreementPercent of B.
static bool Agree(RefreshRate A, RefreshRate B) {
  const Wide Left = Wide(A.Numerator) * B.Denominator;
  const Wide Right = Wide(B.Numerator) * A.Denominator;
  const Wide Difference = Left > Right ? Left - Right : Right - Left;
  return Difference * 100 <= Right * AgreementPercent;
}

static bool FromRandr(const RandrModeReport& Mode, RefreshRate& Rate) {
  if (!Mode.Present) return false;
  // As xrandr counts it: an interlaced mode refreshes once a field, half a frame's lines.
  const Wide Lines = Wide(Mode.VTotal) * (Mode.DoubleScan ? 2 : 1);
  return MakeRate(Wide(Mode.DotClock) * (Mode.Interlace ? 2 : 1), Wide(Mode.HTotal) * Lines, Rate);
}

static bool FromDisplayPath(const DisplayPathReport& Path, RefreshRate& Rate) {
  return Path.Present && MakeRate(Path.Numerator, Path.Denominator, Rate);
}

static bool FromCompositor(const RefreshReports& Reports, RefreshRate& Rate) {
  const CompositorReport& Compositor = Reports.Compositor;
  RefreshRate Label, Path;
  if (!Compositor.Present || !MakeRate(Compositor.CounterFrequency, Compositor.RefreshPeriod, Rate) ||
      !MakeRate(Compositor.RateNumerator, Compositor.RateDenominator, Label) || !Agree(Rate, Label))
    return false;
  return !FromDisplayPath(Reports.DisplayPath, Path) || Agree(Rate, Path);
}

static bool FromWholeNumber(int Whole, RefreshRate& Rate) {
  if (Whole < int(LowestRefreshRate) || Whole > int(HighestRefreshRate)) return false;
  const uint64_t Next = uint64_t(Whole) + 1;
  if (Next % 24 == 0 || Next % 30 == 0) {
    // Windows labels 59.94 Hz (60000/1001) as 59: the label was truncated.
    const uint64_t Divisor = CommonDivisor(Next * 1000, 1001);
    Rate.Numerator = Next * 1000 / Divisor;
    Rate.Denominator = 1001 / Divisor;
    return true;
  }
  Rate.Numerator = uint64_t(Whole);
  Rate.Denominator = 1;
  return true;
}

bool UsableRefreshRate(const RefreshReports& Reports, RefreshRate& Rate) {
  RefreshRate Found;
  if (!FromRandr(Reports.Randr, Found) && !FromCompositor(Reports, Found) &&
      !FromDisplayPath(Reports.DisplayPath, Found) && !FromWholeNumber(Reports.WholeRate, Found))
    return false;
  Rate = Found;
  return true;
}

RefreshRate ChooseRefreshRate(const RefreshReports& Reports) {
  RefreshRate Rate;
  Rate.Numerator = FallbackHz;
  Rate.Denominator = 1;
  UsableRefreshRate(Reports, Rate);
  return Rate;
}

// The area Window shares with Box, in pixels (0 when apart or either is empty).
static uint64_t SharedArea(ScreenBox Box, ScreenBox Window) {
  // In 64 bits: a box at the far end of int's range must not overflow its right edge.
  const int64_t Left = std::max<int64_t>(Box.Left, Window.Left);
  const int64_t Top = std::max<int64_t>(Box.Top, Window.Top);
  const int64_t Right = std::min<int64_t>(int64_t(Box.Left) + Box.Width,
                                          int64_t(Window.Left) + Window.Width);
  const int64_t Bottom = std::min<int64_t>(int64_t(Box.Top) + Box.Height,
                                           int64_t(Window.Top) + Window.Height);
  if (Right <= Left || Bottom <= Top) return 0;
  return uint64_t(Right - Left) * uint64_t(Bottom - Top);
}

int ChooseDisplay(const DisplayReport* Displays, int Count, ScreenBox Window) {
  int Best = -1;
  uint64_t BestArea = 0;
  for (int Index = 0; Index < Count; ++Index) {
    const uint64_t Area = SharedArea(Displays[Index].Box, Window);
    const bool Wins = Best < 0 || Area > BestArea ||
                      (Area == BestArea && Displays[Index].Primary && !Displays[Best].Primary);
    if (!Wins) continue;
    Best = Index;
    BestArea = Area;
  }
  return Best;
}

RefreshRate FollowRefreshRate(const DisplayReport* Displays, int Count, ScreenBox Window,
                              RefreshRate Last) {
  const int Chosen = ChooseDisplay(Displays, Count, Window);
  RefreshRate Rate = Last;
  if (Chosen >= 0) UsableRefreshRate(Displays[Chosen].Reports, Rate);
  return Rate;
}

TickPeriod RefreshPeriodOf(RefreshRate Rate, uint64_t TicksPerSecond) {
  TickPeriod Period;
  if (Rate.Numerator == 0 || Rate.Denominator == 0) Rate = RefreshRate{};
  // Ticks a refresh: TicksPerSecond * Denominator / Numerator, the rest kept as a fraction.
  const Wide Ticks = Wide(TicksPerSecond) * Rate.Denominator;
  Period.Whole = uint64_t(Ticks / Rate.Numerator);
  Period.Rest = uint64_t(Ticks % Rate.Numerator);
  Period.Divisor = Rate.Numerator;
  if (Period.Whole == 0) Period = TickPeriod{};  // a clock coarser than the display: one tick
  return Period;
}
