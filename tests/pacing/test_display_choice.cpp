// test_display_choice.cpp -- which display holds the window (the largest shared area, the
// primary one on a tie) and which rate the flips then follow, with the last good rate kept when
// that display tells none: two displays side by side, as a laptop panel and a monitor.
#include "platform/refresh_rate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// X11: a CRTC's box and its mode, the rate being Clock / (1680 * 920).
DisplayReport Crtc(int Left, int Top, uint64_t DotClock, bool Primary = false) {
  DisplayReport Display;
  Display.Box = ScreenBox{Left, Top, 1600, 900};
  Display.Primary = Primary;
  Display.Reports.Randr.Present = true;
  Display.Reports.Randr.DotClock = DotClock;
  Display.Reports.Randr.HTotal = 1680;
  Display.Reports.Randr.VTotal = 920;
  return Display;
}

// Windows: a monitor's box, EnumDisplaySettings' whole number and its display path's fraction
// (0 / 0: no path read).
DisplayReport Monitor(int Left, int Top, int Whole, uint64_t PathNumerator, uint64_t PathDenominator,
                      bool Primary = false) {
  DisplayReport Display;
  Display.Box = ScreenBox{Left, Top, 1920, 1080};
  Display.Primary = Primary;
  Display.Reports.WholeRate = Whole;
  if (PathDenominator != 0) {
    Display.Reports.DisplayPath.Present = true;
    Display.Reports.DisplayPath.Numerator = PathNumerator;
    Display.Reports.DisplayPath.Denominator = PathDenominator;
  }
  return Display;
}

constexpr uint64_t Clock144 = 222566400;  // 1680 x 920 x 144
constexpr uint64_t Clock60 = 92736000;    // 1680 x 920 x 60
constexpr uint64_t Clock5952 = 92000000;  // 59.52 Hz: 92000000 / 1545600 = 1250 / 21

struct ChoiceCase {
  const char* Name;
  std::vector<DisplayReport> Displays;
  ScreenBox Window;
  RefreshRate Last;  // the last good rate
  int Chosen;        // ChooseDisplay's answer
  uint64_t Numerator;  // the rate followed, in lowest terms
  uint64_t Denominator;
};

RefreshRate Hz(uint64_t Numerator, uint64_t Denominator = 1) {
  RefreshRate Rate;
  Rate.Numerator = Numerator;
  Rate.Denominator = Denominator;
  return Rate;
}

// The game's window is 1280 x 720; the first display spans x 0..1599, the second 1600..3199.
const ScreenBox OnFirst{160, 90, 1280, 720};
const ScreenBox OnSecond{1760, 90, 1280, 720};
const ScreenBox MostlySecond{1000, 90, 1280, 720};  // 600 columns on the first, 680 on the second
const ScreenBox Split{960, 90, 1280, 720};  // 640 columns on each
const ScreenBox Outside{4000, 2000, 1280, 720};

const DisplayReport NoRate = [] {
  DisplayReport Display = Crtc(1600, 0, 0);
  Display.Reports.Randr.Present = false;  // a CRTC whose mode was not found
  return Display;
}();

std::vector<ChoiceCase> Cases() {
  const RefreshRate Fallback = RefreshRate{};
  return {
      {"OnTheFirst", {Crtc(0, 0, Clock144, true), Crtc(1600, 0, Clock60)}, OnFirst, Fallback, 0,
       144, 1},
      {"MovedOntoTheSecond", {Crtc(0, 0, Clock144, true), Crtc(1600, 0, Clock60)}, OnSecond,
       Hz(144), 1, 60, 1},
      // Across both: the larger part decides, not the centre or the top left corner.
      {"LargerPartOnTheSecond", {Crtc(0, 0, Clock144, true), Crtc(1600, 0, Clock60)},
       MostlySecond, Hz(144), 1, 60, 1},
      {"LargerPartOnTheFirst", {Crtc(0, 0, Clock144, true), Crtc(1600, 0, Clock60)},
       ScreenBox{900, 90, 1280, 720}, Hz(60), 0, 144, 1},
      // An even split goes to the primary one, whichever comes first in the list.
      {"TieGoesToThePrimaryFirst", {Crtc(0, 0, Clock144, true), Crtc(1600, 0, Clock60)}, Split,
       Hz(60), 0, 144, 1},
      {"TieGoesToThePrimarySecond", {Crtc(0, 0, Clock144), Crtc(1600, 0, Clock60, true)}, Split,
       Hz(144), 1, 60, 1},
      {"TieWithoutPrimaryGoesToTheFirst", {Crtc(0, 0, Clock144), Crtc(1600, 0, Clock60)}, Split,
       Hz(60), 0, 144, 1},
      // A window on no display at all (moved off the desktop) follows the primary one.
      {"OutsideEveryDisplay", {Crtc(0, 0, Clock144), Crtc(1600, 0, Clock60, true)}, Outside,
       Hz(144), 1, 60, 1},
      // The second display's mode changed: the same window now follows 144 Hz there.
      {"SecondDisplaysModeChanged", {Crtc(0, 0, Clock60, true), Crtc(1600, 0, Clock144)},
       OnSecond, Hz(60), 1, 144, 1},
      // The exact rate, not SDL's whole number: 59.52 Hz stays 59.52.
      {"ExactRateOfTheChosen", {Crtc(0, 0, Clock144, true), Crtc(1600, 0, Clock5952)}, OnSecond,
       Hz(144), 1, 1250, 21},
      // A display left of the primary, at negative coordinates.
      {"DisplayLeftOfThePrimary", {Crtc(0, 0, Clock60, true), Crtc(-1600, 0, Clock144)},
       ScreenBox{-1400, 90, 1280, 720}, Hz(60), 1, 144, 1},
      // Bad reports: the last good rate stays (the 60 Hz fallback when there was none yet).
      {"ChosenReportsNoRate", {Crtc(0, 0, Clock144, true), NoRate}, OnSecond, Hz(144), 1, 144, 1},
      {"ChosenReportsNoRateAtStart", {Crtc(0, 0, Clock144, true), NoRate}, OnSecond, Fallback, 1,
       60, 1},
      {"ChosenReportsZero", {Crtc(0, 0, Clock144, true), Crtc(1600, 0, 0)}, OnSecond, Hz(75), 1,
       75, 1},
      {"ChosenReportsOver1000Hz", {Crtc(0, 0, Clock60, true), Crtc(1600, 0, Clock144 * 10)},
       OnSecond, Hz(144), 1, 144, 1},
      {"ChosenReportsUnder20Hz", {Crtc(0, 0, Clock60, true), Crtc(1600, 0, Clock60 / 4)},
       OnSecond, Hz(144), 1, 144, 1},
      {"NoDisplays", {}, OnFirst, Hz(50), -1, 50, 1},
      // Windows: each monitor's own path and whole number; a truncated label with no path is
      // the NTSC rate; 0 or 1 (the hardware default) tells nothing.
      {"MonitorPathFraction", {Monitor(0, 0, 144, 144, 1, true), Monitor(1920, 0, 59, 60000, 1001)},
       ScreenBox{2100, 100, 1296, 759}, Hz(144), 1, 60000, 1001},
      {"MonitorTruncatedLabel", {Monitor(0, 0, 144, 144, 1, true), Monitor(1920, 0, 119, 0, 0)},
       ScreenBox{2100, 100, 1296, 759}, Hz(144), 1, 120000, 1001},
      {"MonitorHardwareDefault", {Monitor(0, 0, 144, 0, 0, true), Monitor(1920, 0, 1, 0, 0)},
       ScreenBox{2100, 100, 1296, 759}, Hz(144), 1, 144, 1},
      {"MonitorBackOnThePrimary", {Monitor(0, 0, 144, 0, 0, true), Monitor(1920, 0, 60, 60, 1)},
       ScreenBox{100, 100, 1296, 759}, Hz(60), 0, 144, 1},
  };
}

class DisplayChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DisplayChoice, FollowsTheDisplayHoldingTheWindow) {
  const ChoiceCase& Case = GetParam();
  const int Count = int(Case.Displays.size());
  EXPECT_EQ(ChooseDisplay(Case.Displays.data(), Count, Case.Window), Case.Chosen);
  const RefreshRate Rate = FollowRefreshRate(Case.Displays.data(), Count, Case.Window, Case.Last);
  EXPECT_EQ(Rate.Numerator, Case.Numerator);
  EXPECT_EQ(Rate.Denominator, Case.Denominator);
}

INSTANTIATE_TEST_SUITE_P(Table, DisplayChoice, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ChoiceCase>& Info) {
                           return std::string(Info.param.Name);
                         });

// Boxes at the far ends of int's range: the shared area is computed without overflow.
TEST(DisplayChoiceEdges, HugeBoxesDoNotOverflow) {
  DisplayReport Displays[2] = {Crtc(0, 0, Clock60, true), Crtc(1600, 0, Clock144)};
  Displays[1].Box = ScreenBox{1600, 0, 2147483647, 2147483647};
  const ScreenBox Window{2000000000, 2000000000, 2000000000, 2000000000};
  EXPECT_EQ(ChooseDisplay(Displays, 2, Window), 1);
}

}  // namespace
