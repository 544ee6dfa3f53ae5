// test_loops.cpp -- RunGame against the scripted platform: start-up, prompt, match, Escape, close.
#include <functional>
#include <string>
#include <vector>

#include "frame_driver.h"
#include "shell/shell.h"

namespace {

constexpr int KeyEnter = 0x1C;
constexpr int CountdownStart = 6000;  // MatchFramesLeft in the first match frame
constexpr int MatchFrameCount = 6001;
constexpr int DrawsPerPlainFrame = 704 + 2;  // cells and cursors, no bombs
constexpr int NoLimit = 100000;  // closes a prompt that never returns, so a fault fails, not hangs

const char* const ImagePaths[6] = {"media\\siro.png",   "media\\aka.png", "media\\ao.png",
                                   "media\\kasoru.png", "media\\sp.png",  "media\\sp2.png"};

// A fresh fake whose window closes in the end whatever the game does, so a fault fails a test
// instead of hanging it; tests set an earlier close of their own.
void FreshFake() {
  FakeReset();
  FakeCloseAfterWaits(NoLimit);
  FakeCloseAtFrame(NoLimit);
}

// A fresh fake whose prompt gets a key as the first prompt shows (frame 1).
void StartScript() {
  FreshFake();
  FakeHoldKey(KeyEnter, 1, 1);
}

struct Cursor {
  int Index = 0;
  ::testing::AssertionResult Take(FakeCallKind Kind, int Frame) {
    if (Index >= FakeLogLength())
      return ::testing::AssertionFailure() << "log ends at " << Index << ", expected kind " << Kind;
    const FakeCall& Call = FakeLogAt(Index);
    if (Call.Kind != Kind || Call.Frame != Frame)
      return ::testing::AssertionFailure()
             << "call " << Index << " is kind " << Call.Kind << " in frame " << Call.Frame
             << ", expected kind " << Kind << " in frame " << Frame;
    ++Index;
    return ::testing::AssertionSuccess();
  }
  const FakeCall& Last() const { return FakeLogAt(Index - 1); }
};

// The outer loop's pass up to the prompt's flip: messages, Escape test, clear, panel, text, flip.
void ExpectPromptShown(Cursor& C, int Frame) {
  ASSERT_TRUE(C.Take(CallMessages, Frame));
  EXPECT_EQ(C.Last().Value, 0);
  ASSERT_TRUE(C.Take(CallKeyQuery, Frame));
  EXPECT_EQ(C.Last().X, KeyEscape);
  EXPECT_EQ(C.Last().Value, 0);
  ASSERT_TRUE(C.Take(CallClear, Frame));
  ASSERT_TRUE(C.Take(CallFillBox, Frame));
  ASSERT_TRUE(C.Take(CallDrawText, Frame));
  EXPECT_STREQ(C.Last().Text, "Press AnyKey");
  ASSERT_TRUE(C.Take(CallFlip, Frame));
}

// The prompt's wait ended by a key at its first pass.
void ExpectPromptTakesKey(Cursor& C, int Frame) {
  ASSERT_TRUE(C.Take(CallMessages, Frame));
  ASSERT_TRUE(C.Take(CallAnyKeyQuery, Frame));
  EXPECT_NE(C.Last().Value, 0);
}

// One match frame: Escape test, clear, the rules' input queries, the board, two scores, flip.
void ExpectMatchFrame(Cursor& C, int Frame, int Draws = DrawsPerPlainFrame) {
  SCOPED_TRACE("match frame " + std::to_string(Frame));
  ASSERT_TRUE(C.Take(CallKeyQuery, Frame));
  EXPECT_EQ(C.Last().X, KeyEscape);
  EXPECT_EQ(C.Last().Value, 0);
  ASSERT_TRUE(C.Take(CallClear, Frame));
  int Queries = 0;
  while (C.Index < FakeLogLength() &&
         (FakeLogAt(C.Index).Kind == CallKeyQuery || FakeLogAt(C.Index).Kind == CallPadQuery)) {
    EXPECT_NE(FakeLogAt(C.Index).Kind == CallKeyQuery ? FakeLogAt(C.Index).X : -1, KeyEscape);
    ASSERT_TRUE(C.Take(FakeLogAt(C.Index).Kind, Frame));
    ++Queries;
  }
  EXPECT_GE(Queries, 4);  // at least the four drop and light keys
  for (int I = 0; I < Draws; ++I) ASSERT_TRUE(C.Take(CallDrawImage, Frame)) << "draw " << I;
  ASSERT_TRUE(C.Take(CallDrawText, Frame));
  EXPECT_EQ(C.Last().X, 0);
  ASSERT_TRUE(C.Take(CallDrawText, Frame));
  EXPECT_EQ(C.Last().X, 1152);
  ASSERT_TRUE(C.Take(CallFlip, Frame));
}

TEST(Loops, StartUpThenOuterLoopEscapeAtOnce) {
  FreshFake();
  FakeHoldKey(KeyEscape, 0, 0);
  EXPECT_EQ(RunGame(), 0);
  Cursor C;
  ASSERT_TRUE(C.Take(CallStart, 0));
  for (const char* Path : ImagePaths) {
    ASSERT_TRUE(C.Take(CallLoadImage, 0));
    EXPECT_STREQ(C.Last().Text, Path);
  }
  ASSERT_TRUE(C.Take(CallDrawTarget, 0));
  ASSERT_TRUE(C.Take(CallMessages, 0));
  ASSERT_TRUE(C.Take(CallKeyQuery, 0));
  EXPECT_EQ(C.Last().X, KeyEscape);
  ASSERT_TRUE(C.Take(CallEnd, 0));
  EXPECT_EQ(C.Index, FakeLogLength());
}

TEST(Loops, FailedStartReturnsMinusOneAndDoesNothingElse) {
  FreshFake();
  FakeSetStartResult(-1);
  FakeHoldKey(KeyEnter, 0, 10);
  EXPECT_EQ(RunGame(), -1);
  ASSERT_EQ(FakeLogLength(), 1);
  EXPECT_EQ(FakeLogAt(0).Kind, CallStart);
  for (FakeCallKind Kind : {CallLoadImage, CallEnd, CallDrawTarget, CallClear, CallFlip,
                            CallDrawImage, CallFillBox, CallDrawText, CallMessages})
    EXPECT_EQ(FakeCount(Kind), 0) << "kind " << Kind;
}

// A key at the prompt plays 6001 frames; then the prompt shows again and here the window closes.
TEST(Loops, FullMatchPlays6001FramesBetweenTwoPrompts) {
  StartScript();
  FakeCloseAtFrame(MatchFrameCount + 2);
  MatchFramesLeft = 12345;
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(FakeCount(CallFlip), 1 + MatchFrameCount + 1);
  EXPECT_EQ(FakeCount(CallDrawImage), MatchFrameCount * DrawsPerPlainFrame);
  EXPECT_EQ(FakeCount(CallDrawText), 2 + 2 * MatchFrameCount);
  EXPECT_EQ(FakeCount(CallFillBox), 2);
  EXPECT_EQ(FakeCount(CallClear), 2 + MatchFrameCount);
  EXPECT_EQ(FakeCount(CallEnd), 1);
  EXPECT_EQ(MatchFramesLeft, -1);
  // The first frames, from the log's start.
  Cursor C;
  while (C.Index < FakeLogLength() && FakeLogAt(C.Index).Kind != CallMessages) ++C.Index;
  ExpectPromptShown(C, 0);
  ExpectPromptTakesKey(C, 1);
  for (int Frame = 1; Frame <= 60; ++Frame) ExpectMatchFrame(C, Frame);
}

TEST(Loops, FullMatchEndsWithThePromptAndTheClose) {
  StartScript();
  FakeCloseAtFrame(MatchFrameCount + 2);
  FakeStartLoggingAtFrame(MatchFrameCount - 2);
  EXPECT_EQ(RunGame(), 0);
  Cursor C;
  for (int Frame = MatchFrameCount - 2; Frame <= MatchFrameCount; ++Frame)
    ExpectMatchFrame(C, Frame);
  ExpectPromptShown(C, MatchFrameCount + 1);
  ASSERT_TRUE(C.Take(CallMessages, MatchFrameCount + 2));
  EXPECT_EQ(C.Last().Value, -1);
  ASSERT_TRUE(C.Take(CallEnd, MatchFrameCount + 2));
  EXPECT_EQ(C.Index, FakeLogLength());
  for (int I = 0; I < FakeLogLength(); ++I) {
    if (FakeLogAt(I).Kind != CallFlip) continue;
    EXPECT_EQ(FakeLogAt(I).Value, 1) << "call " << I;
  }
}

// After the match, a key at the prompt plays no frame: the prompt flips again each pass.
TEST(Loops, KeyAtThePromptAfterTheMatchPlaysNoFrame) {
  StartScript();
  const int PromptFrame = MatchFrameCount + 2;
  FakeHoldKey(KeyK, PromptFrame, PromptFrame + 20);
  FakeCloseAtFrame(PromptFrame + 7);
  FakeStartLoggingAtFrame(MatchFrameCount + 1);
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(FakeCount(CallFlip), PromptFrame + 7);
  EXPECT_EQ(FakeCount(CallDrawImage), MatchFrameCount * DrawsPerPlainFrame);
  EXPECT_EQ(MatchFramesLeft, -1);
  Cursor C;
  ExpectPromptShown(C, MatchFrameCount + 1);
  for (int Frame = PromptFrame; Frame < PromptFrame + 7; ++Frame) {
    SCOPED_TRACE("prompt frame " + std::to_string(Frame));
    ExpectPromptTakesKey(C, Frame);
    ExpectPromptShown(C, Frame);
  }
  ASSERT_TRUE(C.Take(CallMessages, PromptFrame + 7));
  ASSERT_TRUE(C.Take(CallEnd, PromptFrame + 7));
  EXPECT_EQ(C.Index, FakeLogLength());
}

// Escape held at a match frame's start ends the match there, and the program at the outer test.
TEST(Loops, EscapeDuringTheMatchEndsTheProgram) {
  for (int EscapeFrame : {2, 3, 500, MatchFrameCount}) {
    SCOPED_TRACE("Escape in frame " + std::to_string(EscapeFrame));
    StartScript();
    FakeHoldKey(KeyEscape, EscapeFrame, EscapeFrame + 3);
    FakeStartLoggingAtFrame(EscapeFrame - 1);
    EXPECT_EQ(RunGame(), 0);
    const int Played = EscapeFrame - 1;
    EXPECT_EQ(FakeCount(CallFlip), 1 + Played);
    EXPECT_EQ(FakeCount(CallDrawImage), Played * DrawsPerPlainFrame);
    EXPECT_EQ(FakeCount(CallEnd), 1);
    EXPECT_EQ(MatchFramesLeft, CountdownStart - Played);
    Cursor C;
    if (EscapeFrame == 2) ExpectPromptTakesKey(C, 1);
    ExpectMatchFrame(C, EscapeFrame - 1);
    ASSERT_TRUE(C.Take(CallKeyQuery, EscapeFrame));
    EXPECT_EQ(C.Last().X, KeyEscape);
    EXPECT_EQ(C.Last().Value, 1);
    ASSERT_TRUE(C.Take(CallMessages, EscapeFrame));
    ASSERT_TRUE(C.Take(CallKeyQuery, EscapeFrame));
    EXPECT_EQ(C.Last().X, KeyEscape);
    EXPECT_EQ(C.Last().Value, 1);
    ASSERT_TRUE(C.Take(CallEnd, EscapeFrame));
    EXPECT_EQ(C.Index, FakeLogLength());
  }
}

// Escape let go between the match's test and the outer loop's: the prompt shows again, and
// the next key goes on with the frames the match had left, in the state it had.
TEST(Loops, EscapeReleasedBeforeTheOuterTestPausesTheMatch) {
  constexpr int EscapeFrame = 100;
  StartScript();
  FakeHoldKey(KeyRight, 1, 1);  // player 1 to (1,0)
  FakeHoldKey(KeyEscape, EscapeFrame, EscapeFrame);
  FakeReleaseKeyAtMessages(KeyEscape, EscapeFrame);
  FakeHoldKey(KeyEnter, EscapeFrame + 1, EscapeFrame + 1);
  const int LastMatchFrame = MatchFrameCount + 1;  // one frame went to the second prompt
  FakeCloseAtFrame(LastMatchFrame + 2);
  FakeStartLoggingAtFrame(EscapeFrame - 1);
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(FakeCount(CallFlip), LastMatchFrame + 2);
  EXPECT_EQ(FakeCount(CallFillBox), 3);
  EXPECT_EQ(FakeCount(CallDrawImage), MatchFrameCount * DrawsPerPlainFrame);
  EXPECT_EQ(MatchFramesLeft, -1);
  EXPECT_EQ(Match.Players[0].X, 1);
  Cursor C;
  ExpectMatchFrame(C, EscapeFrame - 1);
  ASSERT_TRUE(C.Take(CallKeyQuery, EscapeFrame));
  EXPECT_EQ(C.Last().Value, 1);
  ExpectPromptShown(C, EscapeFrame);
  ExpectPromptTakesKey(C, EscapeFrame + 1);
  ExpectMatchFrame(C, EscapeFrame + 1);
  // The resumed frame draws cursor 1 where the match left it.
  const std::vector<FakeCall> Draws = CallsIn(EscapeFrame + 1, CallDrawImage);
  ASSERT_EQ(Draws.size(), 706u);
  EXPECT_EQ(Draws[704].X, 160);
}

TEST(Loops, EscapeAtTheFirstPromptPlaysNoFrame) {
  struct Case {
    const char* Name;
    int From, To;
    int Flips;
    int Prompts;
  };
  const Case Cases[] = {
      {"held before the prompt", 0, 0, 0, 0},
      {"held as the prompt waits: it is the key, then the match and the program end", 1, 1, 1, 1},
      {"held throughout", 0, 5, 0, 0},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    FreshFake();
    FakeHoldKey(KeyEscape, K.From, K.To);
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(FakeCount(CallFlip), K.Flips);
    EXPECT_EQ(FakeCount(CallFillBox), K.Prompts);
    EXPECT_EQ(FakeCount(CallDrawImage), 0);
    EXPECT_EQ(FakeCount(CallEnd), 1);
    EXPECT_EQ(MatchFramesLeft, CountdownStart);
  }
}

TEST(Loops, WindowClosedBeforeOrDuringTheFirstPrompt) {
  struct Case {
    const char* Name;
    bool Key;
    int CloseFrame;
    int CloseWaits;
    int Flips;
    int Prompts;
    int Waits;
  };
  const Case Cases[] = {
      {"closed before the first prompt", true, 0, -1, 0, 0, 0},
      {"closed as the prompt's wait starts, a key held too", true, 1, -1, 1, 1, 0},
      {"closed during the prompt's wait", false, -1, 3, 1, 1, 3},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    FreshFake();
    if (K.CloseWaits >= 0) FakeCloseAfterWaits(K.CloseWaits);
    if (K.CloseFrame >= 0) FakeCloseAtFrame(K.CloseFrame);
    if (K.Key) FakeHoldKey(KeyEnter, 0, 5);
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(FakeCount(CallFlip), K.Flips);
    EXPECT_EQ(FakeCount(CallFillBox), K.Prompts);
    EXPECT_EQ(FakeCount(CallWait), K.Waits);
    EXPECT_EQ(FakeCount(CallDrawImage), 0);
    EXPECT_EQ(FakeCount(CallEnd), 1);
    const FakeCall& Last = FakeLogAt(FakeLogLength() - 1);
    const FakeCall& BeforeLast = FakeLogAt(FakeLogLength() - 2);
    EXPECT_EQ(Last.Kind, CallEnd);
    EXPECT_EQ(BeforeLast.Kind, CallMessages);
    EXPECT_EQ(BeforeLast.Value, -1);
  }
}

// The prompts before and after the match sleep only until the window's next message, never on a
// timer, and after each sleep handle the messages before they ask for a key again.
TEST(Loops, PromptsSleepOnMessagesBeforeAndAfterTheMatch) {
  struct Case {
    const char* Name;
    std::function<void()> Script;
    int WaitFrame;  // the frame of the prompt that waits
    int Waits;
    int Played;  // match frames played
  };
  const Case Cases[] = {
      {"before the match: a key after three sleeps, Escape in the first frame",
       [] {
         FreshFake();
         FakeHoldKeyAfterWaits(KeyEnter, 3);
         FakeHoldKey(KeyEscape, 2, 2);
       },
       1, 3, 1},
      {"after the match: the close after two sleeps",
       [] {
         StartScript();
         FakeCloseAfterWaits(2);
         FakeStartLoggingAtFrame(MatchFrameCount + 1);
       },
       MatchFrameCount + 2, 2, MatchFrameCount},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    K.Script();
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(FakeCount(CallWait), K.Waits);
    EXPECT_EQ(FakeCount(CallSleep), 0);
    EXPECT_EQ(FakeCount(CallDrawImage), K.Played * DrawsPerPlainFrame);
    int Seen = 0;
    for (int I = 0; I < FakeLogLength(); ++I) {
      if (FakeLogAt(I).Kind != CallWait) continue;
      ++Seen;
      EXPECT_EQ(FakeLogAt(I).Frame, K.WaitFrame) << "call " << I;
      ASSERT_GE(I, 2);
      EXPECT_EQ(FakeLogAt(I - 2).Kind, CallMessages) << "call " << I;
      EXPECT_EQ(FakeLogAt(I - 1).Kind, CallAnyKeyQuery) << "call " << I;
      EXPECT_EQ(FakeLogAt(I - 1).Value, 0) << "call " << I;
      ASSERT_LT(I + 1, FakeLogLength());
      EXPECT_EQ(FakeLogAt(I + 1).Kind, CallMessages) << "call " << I;
    }
    EXPECT_EQ(Seen, K.Waits);
  }
}

// A close during the match: the match runs on to its end with flips that show nothing, then
// the outer loop's message handling ends the program.
TEST(Loops, WindowClosedDuringTheMatchRunsItOutUnshown) {
  constexpr int CloseFrame = 500;
  StartScript();
  FakeCloseAtFrame(CloseFrame);
  FakeStartLoggingAtFrame(MatchFrameCount);
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(FakeCount(CallFlip), 1 + MatchFrameCount);
  EXPECT_EQ(FakeCount(CallDrawImage), MatchFrameCount * DrawsPerPlainFrame);
  EXPECT_EQ(FakeCount(CallFillBox), 1);
  EXPECT_EQ(FakeCount(CallEnd), 1);
  EXPECT_EQ(MatchFramesLeft, -1);
  Cursor C;
  ExpectMatchFrame(C, MatchFrameCount);
  EXPECT_EQ(C.Last().Value, 0);  // the flip showed nothing
  ASSERT_TRUE(C.Take(CallMessages, MatchFrameCount + 1));
  EXPECT_EQ(C.Last().Value, -1);
  ASSERT_TRUE(C.Take(CallEnd, MatchFrameCount + 1));
  EXPECT_EQ(C.Index, FakeLogLength());
}

// The frame before the close is still shown, the close frame's flip is not.
TEST(Loops, FlipsBeforeTheCloseShowAndAfterItDoNot) {
  constexpr int CloseFrame = 30;
  StartScript();
  FakeCloseAtFrame(CloseFrame);
  EXPECT_EQ(RunGame(), 0);
  int Flips = 0;
  for (int I = 0; I < FakeLogLength(); ++I) {
    const FakeCall& Call = FakeLogAt(I);
    if (Call.Kind != CallFlip) continue;
    ++Flips;
    EXPECT_EQ(Call.Value, Call.Frame < CloseFrame ? 1 : 0) << "flip in frame " << Call.Frame;
  }
  EXPECT_GT(Flips, CloseFrame + 10);
}

// A bomb lit in one of the match's last 15 frames never blasts.
TEST(Loops, BombLitInTheLastFifteenFramesNeverBlasts) {
  struct Case {
    int LightFrame;
    bool Blasts;
  };
  const Case Cases[] = {{5985, true}, {5986, true}, {5987, false}, {6001, false}};
  for (const Case& K : Cases) {
    SCOPED_TRACE("lit in frame " + std::to_string(K.LightFrame));
    StartScript();
    HoldKeys({KeyK, KeyL}, K.LightFrame, K.LightFrame);  // player 1 on (0,0)
    FakeCloseAtFrame(MatchFrameCount + 2);
    FakeStartLoggingAtFrame(MatchFrameCount);
    EXPECT_EQ(RunGame(), 0);
    EXPECT_EQ(Match.Cells[0][0], K.Blasts ? Red : White);
    EXPECT_EQ(CountCells(Red), K.Blasts ? 3 : 0);
    EXPECT_TRUE(SlotIs(Match.Bombs[0][0], K.Blasts
                                              ? FreeSlot(0, 0)
                                              : LitBomb(0, 0, MatchFrameCount - K.LightFrame + 1)));
    EXPECT_EQ(ScoreTextsIn(MatchFrameCount), (std::vector<std::string>{K.Blasts ? "3" : "0", "0"}));
    EXPECT_EQ(DrawsAt(MatchFrameCount, 0, 0, Images.Player1BombImage), K.Blasts ? 0 : 1);
  }
}

// Rules run before drawing: a move and a drop made in a frame are drawn in that frame.
TEST(Loops, RulesRunBeforeTheFrameIsDrawn) {
  StartScript();
  HoldKeys({KeyRight, KeyK, KeyA}, 1, 1);
  FakeHoldKey(KeyEscape, 2, 2);
  EXPECT_EQ(RunGame(), 0);
  const std::vector<FakeCall> Draws = CallsIn(1, CallDrawImage);
  ASSERT_EQ(Draws.size(), 704u + 3u);
  EXPECT_EQ(Draws[704].X, 160);
  EXPECT_EQ(Draws[704].Value, Images.Player1BombImage);
  EXPECT_EQ(Draws[705].X, 160);
  EXPECT_EQ(Draws[705].Y, 16);
  EXPECT_EQ(Draws[706].X, 1088);
  EXPECT_EQ(Draws[706].Y, 688);
  const std::vector<FakeCall> All = AllCallsIn(1);
  bool Drawing = false;
  for (const FakeCall& Call : All) {
    if (Call.Kind == CallDrawImage) Drawing = true;
    if (!Drawing) continue;
    EXPECT_TRUE(Call.Kind != CallKeyQuery && Call.Kind != CallPadQuery)
        << "an input query after drawing began";
  }
}

// Each run starts from a fresh match, countdown and pictures, whatever an earlier run left.
TEST(Loops, RunGameStartsAFreshMatchEachTime) {
  for (auto& Row : Match.Cells)
    for (CellColor& Cell : Row) Cell = Blue;
  Match.Players[0] = PlayerState{9, 9, 5};
  Match.Bombs[1][2] = LitBomb(3, 3, 7);
  MatchFramesLeft = -1;
  Images = ImageSet{-7, -7, -7, -7, -7, -7};
  TextColor = 0;
  StartScript();
  FakeHoldKey(KeyEscape, 2, 2);
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(MatchFramesLeft, CountdownStart - 1);
  EXPECT_EQ(Images.WhiteCellImage, FakeLogAt(1).Value);
  EXPECT_EQ(Images.Player2BombImage, FakeLogAt(6).Value);
  const std::vector<FakeCall> Draws = CallsIn(1, CallDrawImage);
  ASSERT_EQ(Draws.size(), 704u + 2u);
  for (int I = 0; I < 704; ++I) EXPECT_EQ(Draws[I].Value, Images.WhiteCellImage) << I;
  EXPECT_EQ(Draws[704].X, 128);
  EXPECT_EQ(Draws[704].Y, 16);
  EXPECT_EQ(Draws[705].X, 1120);
  EXPECT_EQ(Draws[705].Y, 688);
  // The text colour is made at start-up: the first prompt is already white.
  const std::vector<FakeCall> PromptTexts = CallsIn(0, CallDrawText);
  ASSERT_EQ(PromptTexts.size(), 1u);
  EXPECT_EQ(PromptTexts[0].Color, MakeColor(255, 255, 255));
  for (const FakeCall& Text : CallsIn(1, CallDrawText))
    EXPECT_EQ(Text.Color, MakeColor(255, 255, 255));
  EXPECT_EQ(ScoreTextsIn(1), (std::vector<std::string>{"0", "0"}));
}

// A picture that failed to load is drawn as -1 and the match plays on.
TEST(Loops, FailedPictureIsPassedAsMinusOneAndTheMatchPlaysOn) {
  StartScript();
  FakeFailImage("media\\siro.png");
  FakeHoldKey(KeyEscape, 4, 4);
  EXPECT_EQ(RunGame(), 0);
  EXPECT_EQ(Images.WhiteCellImage, -1);
  EXPECT_EQ(FakeCount(CallFlip), 4);
  for (int Frame = 1; Frame <= 3; ++Frame) {
    const std::vector<FakeCall> Draws = CallsIn(Frame, CallDrawImage);
    ASSERT_EQ(Draws.size(), 706u);
    for (int I = 0; I < 704; ++I) EXPECT_EQ(Draws[I].Value, -1) << I;
    EXPECT_EQ(Draws[704].Value, Images.CursorImage);
    EXPECT_GE(Draws[704].Value, 0);
  }
}

}  // namespace
