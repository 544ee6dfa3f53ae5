// refresh_rate.h -- the display's exact refresh rate, chosen from what each source reported, and
// one refresh as a period in clock ticks. Pure arithmetic: the system files gather the reports.
#pragma once

#include <cstdint>

// A rate in hertz as a fraction: Numerator refreshes every Denominator seconds.
struct RefreshRate {
  uint64_t Numerator = 60;
  uint64_t Denominator = 1;
};

// X11: the RandR mode of the CRTC the window is on (pixel clock in Hz, totals in pixels/lines).
struct RandrModeReport {
  bool Present = false;
  uint64_t DotClock = 0;
  uint64_t HTotal = 0;
  uint64_t VTotal = 0;
  bool Interlace = false;   // two fields a frame: a field per refresh
  bool DoubleScan = false;  // each line sent twice
};

// Windows: the compositor's refresh period in performance-counter ticks, and its own label of the
// rate (a fraction, used only as a check of the period).
struct CompositorReport {
  bool Present = false;
  uint64_t CounterFrequency = 0;  // performance-counter ticks a second
  uint64_t RefreshPeriod = 0;     // performance-counter ticks a refresh
  uint64_t RateNumerator = 0;
  uint64_t RateDenominator = 0;
};

// Windows: the display path's target rate as the driver states it (vSyncFreq). Wayland: the
// output's current mode as the compositor states it (mHz over 1000).
struct DisplayPathReport {
  bool Present = false;
  uint64_t Numerator = 0;
  uint64_t Denominator = 0;
};

// Everything one system could learn; the whole-number rate is what SDL reports (0: none).
struct RefreshReports {
  RandrModeReport Randr;
  CompositorReport Compositor;
  DisplayPathReport DisplayPath;
  int WholeRate = 0;
};

// Rates outside this range are taken for a broken report.
constexpr uint64_t LowestRefreshRate = 20;     // Hz
constexpr uint64_t HighestRefreshRate = 1000;  // Hz

// The exact rate, from the first usable source in this order: the RandR mode, the compositor's
// period (if its own label agrees within 3 %, and the display path's rate too where there is one:
// the compositor follows the main display, the window may be on another), the display path's
// fraction, then the whole number. A whole number that is one less than a multiple of 24 or 30
// Hz is a truncated NTSC rate (59 -> 60000/1001); 0, 1 or a number out of range gives 60 Hz.
// The answer is in lowest terms.
RefreshRate ChooseRefreshRate(const RefreshReports& Reports);

// The same choice without the fallback: false when no source gives a usable rate (nothing
// reported, 0, or a rate out of range), and Rate is then left alone.
bool UsableRefreshRate(const RefreshReports& Reports, RefreshRate& Rate);

// A rectangle on the desktop, in pixels (left and top included, Width x Height).
struct ScreenBox {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

// One display (an X11 CRTC, a Windows monitor) and what its system reports of its rate.
struct DisplayReport {
  ScreenBox Box;
  bool Primary = false;
  RefreshReports Reports;
};

constexpr int MostDisplays = 16;  // the system files read at most this many displays

// The display that holds the largest part of Window, as Windows picks a window's monitor: on a
// tie (a window split evenly, or one outside every display) the primary one, else the first of
// the tied. -1 when Count is 0.
int ChooseDisplay(const DisplayReport* Displays, int Count, ScreenBox Window);

// The rate to pace at for a window at Window: that of the display ChooseDisplay picks. When that
// display reports no usable rate (or there is none), the rate stays Last: the last good one,
// the 60 Hz fallback before any.
RefreshRate FollowRefreshRate(const DisplayReport* Displays, int Count, ScreenBox Window,
                              RefreshRate Last);

// One refresh in ticks of a clock of TicksPerSecond, as a whole part and a remainder:
// Whole + Rest / Divisor ticks, with Rest < Divisor.
struct TickPeriod {
  uint64_t Whole = 1;
  uint64_t Rest = 0;
  uint64_t Divisor = 1;
};
TickPeriod RefreshPeriodOf(RefreshRate Rate, uint64_t TicksPerSecond);
