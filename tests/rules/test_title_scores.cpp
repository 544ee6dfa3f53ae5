// test_title_scores.cpp -- the "Press AnyKey" prompt and its wait, and the two scores.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frame_driver.h"

namespace {

constexpr int KeyEnter = 0x1C;
constexpr int KeyCapsLock = 0x3A, KeyKana = 0x70, KeyKanji = 0x94;
constexpr int NoLimit = 100000;  // closes a prompt that never returns, so a fault fails, not hangs

TEST(TitleView, PromptDrawsGreyPanelAndWhiteTextThenFlips) {
  FakeReset();
  MakeTextColor();
  FakeHoldKey(KeyEnter, 1, 1);
  EXPECT_EQ(ShowTitle(), 1);
  ASSERT_EQ(FakeLogLength(), 5);
  const FakeCall& Box = FakeLogAt(0);
  EXPECT_EQ(Box.Kind, CallFillBox);
  EXPECT_EQ(Box.X, 0);
  EXPECT_EQ(Box.Y, 0);
  EXPECT_EQ(Box.Right, 639);
  EXPECT_EQ(Box.Bottom, 479);
  EXPECT_EQ(Box.Color, MakeColor(128, 128, 128));
  const FakeCall& Text = FakeLogAt(1);
  EXPECT_EQ(Text.Kind, CallDrawText);
  EXPECT_EQ(Text.X, 250);
  EXPECT_EQ(Text.Y, 194);
  EXPECT_STREQ(Text.Text, "Press AnyKey");
  EXPECT_EQ(Text.Color, MakeColor(255, 255, 255));
  EXPECT_EQ(FakeLogAt(2).Kind, CallFlip);
  EXPECT_EQ(FakeLogAt(3).Kind, CallMessages);
  EXPECT_EQ(FakeLogAt(4).Kind, CallAnyKeyQuery);
  EXPECT_EQ(FakeCount(CallWait), 0);  // a key already held ends the wait at once
}

// The wait: each pass handles messages (a close returns 0), asks for any key (one returns 1),
// then sleeps until the window's next message, never on a timer. Joypads and the three lock
// keys are no key.
TEST(TitleView, PromptWaitTable) {
  struct Case {
    const char* Name;
    std::function<void()> Script;
    int Result;
    int Waits;
  };
  const Case Cases[] = {
      {"key held as the prompt shows", [] { FakeHoldKey(KeyEnter, 0, 1); }, 1, 0},
      {"Escape is a key too", [] { FakeHoldKey(KeyEscape, 1, 1); }, 1, 0},
      {"a game key is a key too", [] { FakeHoldKey(KeyZ, 1, 1); }, 1, 0},
      {"key pressed during the wait", [] { FakeHoldKeyAfterWaits(KeyEnter, 4); }, 1, 4},
      {"a key released before the prompt flipped does not count",
       [] {
         FakeHoldKey(KeyEnter, 0, 0);
         FakeHoldKeyAfterWaits(KeyK, 3);
       },
       1, 3},
      {"joypads are ignored",
       [] {
         FakePushPad(1, 15, 0, 1);
         FakePushPad(2, 15, 0, 1);
         FakeHoldKeyAfterWaits(KeyEnter, 5);
       },
       1, 5},
      {"Caps Lock, Kana and Kanji are ignored",
       [] {
         FakeHoldKey(KeyCapsLock, 0, 1);
         FakeHoldKey(KeyKana, 0, 1);
         FakeHoldKey(KeyKanji, 0, 1);
         FakeHoldKeyAfterWaits(KeyEnter, 5);
       },
       1, 5},
      {"window closed as the wait starts", [] { FakeCloseAtFrame(1); }, 0, 0},
      {"the close is seen before a key held with it",
       [] {
         FakeHoldKey(KeyEnter, 1, 1);
         FakeCloseAtFrame(1);
       },
       0, 0},
      {"window closed during the wait", [] { FakeCloseAfterWaits(3); }, 0, 3},
      {"window closed during the wait before a key",
       [] {
         FakeCloseAfterWaits(3);
         FakeHoldKeyAfterWaits(KeyEnter, 6);
       },
       0, 3},
      {"key during the wait before a close",
       [] {
         FakeHoldKeyAfterWaits(KeyEnter, 3);
         FakeCloseAfterWaits(6);
       },
       1, 3},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    FakeReset();
    MakeTextColor();
    FakeCloseAfterWaits(NoLimit);
    C.Script();
    EXPECT_EQ(ShowTitle(), C.Result);
    EXPECT_EQ(FakeCount(CallWait), C.Waits);
    EXPECT_EQ(FakeCount(CallSleep), 0);
    EXPECT_EQ(FakeCount(CallFlip), 1);
    EXPECT_EQ(FakeCount(CallPadQuery), 0);
    // After the panel, text and flip: passes of message, any-key query, wait.
    ASSERT_GE(FakeLogLength(), 4);
    for (int I = 3; I < FakeLogLength(); ++I) {
      const FakeCallKind Expected[3] = {CallMessages, CallAnyKeyQuery, CallWait};
      EXPECT_EQ(FakeLogAt(I).Kind, Expected[(I - 3) % 3]) << "call " << I;
    }
    const FakeCallKind Last = FakeLogAt(FakeLogLength() - 1).Kind;
    EXPECT_EQ(Last, C.Result == 1 ? CallAnyKeyQuery : CallMessages);
  }
}

void ExpectScores(const char* Red, const char* Blue) {
  FakeStartLogging();
  DrawScores();
  ASSERT_EQ(FakeLogLength(), 2);
  const FakeCall& One = FakeLogAt(0);
  const FakeCall& Two = FakeLogAt(1);
  EXPECT_EQ(One.Kind, CallDrawText);
  EXPECT_EQ(One.X, 0);
  EXPECT_EQ(One.Y, 360);
  EXPECT_STREQ(One.Text, Red);
  EXPECT_EQ(One.Color, MakeColor(255, 255, 255));
  EXPECT_EQ(Two.Kind, CallDrawText);
  EXPECT_EQ(Two.X, 1152);
  EXPECT_EQ(Two.Y, 360);
  EXPECT_STREQ(Two.Text, Blue);
  EXPECT_EQ(Two.Color, MakeColor(255, 255, 255));
}

TEST(Scores, CountsOfRedAndBlueCells) {
  FakeReset();
  MakeTextColor();
  ResetMatch();
  {
    SCOPED_TRACE("start");
    ExpectScores("0", "0");
  }
  for (auto& Row : Match.Cells)
    for (CellColor& Cell : Row) Cell = Red;
  {
    SCOPED_TRACE("all red");
    ExpectScores("704", "0");
  }
  for (auto& Row : Match.Cells)
    for (CellColor& Cell : Row) Cell = Blue;
  {
    SCOPED_TRACE("all blue");
    ExpectScores("0", "704");
  }
  int Reds = 0, Blues = 0;
  for (int Y = 0; Y < 22; ++Y)
    for (int X = 0; X < 32; ++X) {
      Match.Cells[Y][X] = CellColor((X * X + 3 * Y) % 3);
      Reds += Match.Cells[Y][X] == Red;
      Blues += Match.Cells[Y][X] == Blue;
    }
  {
    SCOPED_TRACE("pattern");
    ExpectScores(std::to_string(Reds).c_str(), std::to_string(Blues).c_str());
  }
}

// A blast over the other player's cells moves points between the scores in its own frame.
TEST(Scores, RepaintMovesPointsInTheBlastFrame) {
  struct Case {
    int Player;
    CellColor Under;
    int Red0, Blue0, Red1, Blue1;
  };
  const Case Cases[] = {
      {0, Blue, 0, 5, 5, 0},
      {1, Red, 5, 0, 0, 5},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Player);
    StartFrameTest();
    for (int Y = 4; Y <= 6; ++Y)
      for (int X = 4; X <= 6; ++X)
        if (std::abs(X - 5) + std::abs(Y - 5) <= 1) Match.Cells[Y][X] = C.Under;
    Match.Bombs[C.Player][0] = LitBomb(5, 5, 14);
    RunDrawnFrame();
    RunDrawnFrame();
    EXPECT_EQ(ScoreTextsIn(1),
              (std::vector<std::string>{std::to_string(C.Red0), std::to_string(C.Blue0)}));
    EXPECT_EQ(ScoreTextsIn(2),
              (std::vector<std::string>{std::to_string(C.Red1), std::to_string(C.Blue1)}));
  }
}

}  // namespace
