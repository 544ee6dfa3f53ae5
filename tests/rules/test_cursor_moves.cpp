// test_cursor_moves.cpp -- MoveCursors: keys and joypads, direction order, edges, repeat wait.
#include <algorithm>
#include <vector>

#include "frame_driver.h"

namespace {

// Drives MoveCursors through scripted key and joypad input and checks each cursor's cell and
// repeat wait in the global Match. A table case goes through RunCursorCase, which resets the test
// state, places both players, queues the input and then steps frame by frame, moving before
// flipping. Further tests cover each input alone, a long hold and the silence of input during a
// wait. The last test runs random input against a small model of the same rule kept beside it.
// Match and the fake platform's script are shared by the tests, so each run has to reset them
// before it places cursors or queues input.
struct Hold {
  // Both ends of the span count as held. Down held 3 to 11 is gone by frame 12, when the wait
  // allows a move; held 3 to 12 it still moves the cursor.
  int Code, From, To;
};
struct Push {
  // Pad counts from 1, while Player in CursorExpect is an index from 0. Bits may combine several
  // directions, so 15 presses all four.
  int Pad, Bits, From, To;
};
struct CursorExpect {
  // Wait is RepeatWait after the frame, so 10 marks a frame in which the cursor moved.
  int Frame, Player, X, Y, Wait;
};

struct CursorCase {
  const char* Name;
  PlayerState Start[2];
  std::vector<Hold> Holds;
  std::vector<Push> Pushes;
  std::vector<CursorExpect> Expects;  // the cursor's state after the frame
};

// Runs frames 1.. up to the last expected one, checking each expectation after its frame.
void RunCursorCase(const CursorCase& Case) {
  SCOPED_TRACE(Case.Name);
  // Has to come before the starts are set, because it puts the cursors back on their opening
  // cells.
  StartFrameTest();
  Match.Players[0] = Case.Start[0];
  Match.Players[1] = Case.Start[1];
  for (const Hold& H : Case.Holds) FakeHoldKey(H.Code, H.From, H.To);
  for (const Push& P : Case.Pushes) FakePushPad(P.Pad, P.Bits, P.From, P.To);
  int LastFrame = 0;
  // Expectations may stand in any order, since the run length is the largest frame among them. An
  // empty list leaves 0 and no frame is run.
  for (const CursorExpect& E : Case.Expects) LastFrame = std::max(LastFrame, E.Frame);
  for (int Frame = 1; Frame <= LastFrame; ++Frame) {
    // The spans of the script are frame numbers, so the fake's count has to match the loop. A
    // mismatch leaves this function only, and the table goes on with its next case.
    ASSERT_EQ(FakeFrame(), Frame);
    MoveCursors();
    // The flip takes the fake to its next frame, so it comes after the move that reads this
    // frame's input.
    FlipScreen();
    for (const CursorExpect& E : Case.Expects) {
      if (E.Frame != Frame) continue;
      const PlayerState& P = Match.Players[E.Player];
      EXPECT_EQ(P.X, E.X) << "frame " << Frame << " player " << E.Player + 1;
      EXPECT_EQ(P.Y, E.Y) << "frame " << Frame << " player " << E.Player + 1;
      EXPECT_EQ(P.RepeatWait, E.Wait) << "frame " << Frame << " player " << E.Player + 1;
    }
  }
}

const PlayerState Far2{20, 15, 0};  // player 2 out of the way
const PlayerState Far1{3, 2, 0};    // player 1 out of the way

TEST(CursorMoves, Table) {
  // Directions are tried in the order right, left, up, down, and one that would leave the board
  // gives way to the next. At (0,0) with up, left and down held, left and up are blocked, so the
  // cursor goes to (0,1). A move in frame 1 sets the wait to 10, frame 11 brings it to 0 without
  // reading input, and frame 12 can move again.
  const std::vector<CursorCase> Cases = {
      {"right at column 31 moves nothing and starts no wait; down joins and moves",
       {{31, 5, 0}, Far2},
       {{KeyRight, 1, 4}, {KeyDown, 4, 4}},
       {},
       {{1, 0, 31, 5, 0}, {3, 0, 31, 5, 0}, {4, 0, 31, 6, 10}, {5, 0, 31, 6, 9}}},
      {"up and left in the top-left corner: no move",
       {{0, 0, 0}, Far2},
       {{KeyUp, 1, 3}, {KeyLeft, 1, 3}},
       {},
       {{1, 0, 0, 0, 0}, {3, 0, 0, 0, 0}}},
      {"up, left and down in the top-left corner: one row down",
       {{0, 0, 0}, Far2},
       {{KeyUp, 1, 1}, {KeyLeft, 1, 1}, {KeyDown, 1, 1}},
       {},
       {{1, 0, 0, 1, 10}}},
      {"right and left at column 5: right",
       {{5, 5, 0}, Far2},
       {{KeyRight, 1, 1}, {KeyLeft, 1, 1}},
       {},
       {{1, 0, 6, 5, 10}}},
      {"right and left at column 31: left",
       {{31, 5, 0}, Far2},
       {{KeyRight, 1, 1}, {KeyLeft, 1, 1}},
       {},
       {{1, 0, 30, 5, 10}}},
      {"left and up: left",
       {{5, 5, 0}, Far2},
       {{KeyLeft, 1, 1}, {KeyUp, 1, 1}},
       {},
       {{1, 0, 4, 5, 10}}},
      {"up and down: up",
       {{5, 5, 0}, Far2},
       {{KeyUp, 1, 1}, {KeyDown, 1, 1}},
       {},
       {{1, 0, 5, 4, 10}}},
      {"down at row 21 blocked", {{5, 21, 0}, Far2}, {{KeyDown, 1, 2}}, {}, {{2, 0, 5, 21, 0}}},
      {"player 2: W and S at row 0: down",
       {Far1, {7, 0, 0}},
       {{KeyW, 1, 1}, {KeyS, 1, 1}},
       {},
       {{1, 1, 7, 1, 10}}},
      {"player 2: D and A at column 31: left",
       {Far1, {31, 9, 0}},
       {{KeyD, 1, 1}, {KeyA, 1, 1}},
       {},
       {{1, 1, 30, 9, 10}}},
      {"a key pressed and released during the wait does nothing",
       {{0, 0, 0}, Far2},
       {{KeyRight, 1, 1}, {KeyDown, 3, 11}},
       {},
       {{1, 0, 1, 0, 10}, {2, 0, 1, 0, 9}, {11, 0, 1, 0, 0}, {12, 0, 1, 0, 0}, {13, 0, 1, 0, 0}}},
      {"a key pressed during the wait and still held when it ends moves then",
       {{0, 0, 0}, Far2},
       {{KeyRight, 1, 1}, {KeyDown, 3, 12}},
       {},
       {{11, 0, 1, 0, 0}, {12, 0, 1, 1, 10}}},
      {"left key against pad right: right comes first",
       {{5, 5, 0}, Far2},
       {{KeyLeft, 1, 1}},
       {{1, PadRight, 1, 1}},
       {{1, 0, 6, 5, 10}}},
      {"right key against pad left: right",
       {{5, 5, 0}, Far2},
       {{KeyRight, 1, 1}},
       {{1, PadLeft, 1, 1}},
       {{1, 0, 6, 5, 10}}},
      {"up key against pad left: left",
       {{5, 5, 0}, Far2},
       {{KeyUp, 1, 1}},
       {{1, PadLeft, 1, 1}},
       {{1, 0, 4, 5, 10}}},
      {"down key against pad up: up",
       {{5, 5, 0}, Far2},
       {{KeyDown, 1, 1}},
       {{1, PadUp, 1, 1}},
       {{1, 0, 5, 4, 10}}},
      {"right key blocked at column 31, pad left moves",
       {{31, 5, 0}, Far2},
       {{KeyRight, 1, 1}},
       {{1, PadLeft, 1, 1}},
       {{1, 0, 30, 5, 10}}},
      {"player 2: S key against pad 2 up: up",
       {Far1, {9, 9, 0}},
       {{KeyS, 1, 1}},
       {{2, PadUp, 1, 1}},
       {{1, 1, 9, 8, 10}}},
      {"player 2: W key against pad 2 right: right",
       {Far1, {9, 9, 0}},
       {{KeyW, 1, 1}},
       {{2, PadRight, 1, 1}},
       {{1, 1, 10, 9, 10}}},
      {"pad alone: left and up bits together move left",
       {{5, 5, 0}, Far2},
       {},
       {{1, PadLeft | PadUp, 1, 1}},
       {{1, 0, 4, 5, 10}}},
      {"pad alone: every bit at (0,0) moves right",
       {{0, 0, 0}, Far2},
       {},
       {{1, 15, 1, 1}},
       {{1, 0, 1, 0, 10}}},
      {"pad 2 held moves player 2 every 11 frames",
       {Far1, {9, 9, 0}},
       {},
       {{2, PadDown, 1, 30}},
       {{1, 1, 9, 10, 10}, {11, 1, 9, 10, 0}, {12, 1, 9, 11, 10}, {23, 1, 9, 12, 10}}},
      {"one player's wait leaves the other free to move",
       {{0, 0, 0}, {31, 21, 0}},
       {{KeyRight, 1, 30}, {KeyA, 3, 3}},
       {},
       {{3, 0, 1, 0, 8},
        {3, 1, 30, 21, 10},
        {12, 0, 2, 0, 10},
        {12, 1, 30, 21, 1},
        {13, 1, 30, 21, 0}}},
      {"both cursors may share a cell",
       {{10, 10, 0}, {11, 10, 0}},
       {{KeyA, 1, 1}},
       {},
       {{1, 0, 10, 10, 0}, {1, 1, 10, 10, 10}}},
      {"both move in one frame onto one cell",
       {{9, 10, 0}, {11, 10, 0}},
       {{KeyRight, 1, 1}, {KeyA, 1, 1}},
       {},
       {{1, 0, 10, 10, 10}, {1, 1, 10, 10, 10}}},
  };
  for (const CursorCase& Case : Cases) RunCursorCase(Case);
}

// Which player each input moves, and where to: both cursors start on (10,10).
TEST(CursorMoves, EachInputMovesItsOwnPlayerOnly) {
  struct Input {
    const char* Name;
    // A Code or Pad of 0 means that this input is not used in the row.
    int Code;
    int Pad;
    int Bits;
    // The cells where player 1 and player 2 should end. Rows with 10 in all four places are inputs
    // that must move nobody.
    int X1, Y1, X2, Y2;
  };
  const Input Inputs[] = {
      {"Right arrow", KeyRight, 0, 0, 11, 10, 10, 10},
      {"Left arrow", KeyLeft, 0, 0, 9, 10, 10, 10},
      {"Up arrow", KeyUp, 0, 0, 10, 9, 10, 10},
      {"Down arrow", KeyDown, 0, 0, 10, 11, 10, 10},
      {"D", KeyD, 0, 0, 10, 10, 11, 10},
      {"A", KeyA, 0, 0, 10, 10, 9, 10},
      {"W", KeyW, 0, 0, 10, 10, 10, 9},
      {"S", KeyS, 0, 0, 10, 10, 10, 11},
      {"pad 1 right", 0, 1, PadRight, 11, 10, 10, 10},
      {"pad 1 left", 0, 1, PadLeft, 9, 10, 10, 10},
      {"pad 1 up", 0, 1, PadUp, 10, 9, 10, 10},
      {"pad 1 down", 0, 1, PadDown, 10, 11, 10, 10},
      {"pad 2 right", 0, 2, PadRight, 10, 10, 11, 10},
      {"pad 2 left", 0, 2, PadLeft, 10, 10, 9, 10},
      {"pad 2 up", 0, 2, PadUp, 10, 10, 10, 9},
      {"pad 2 down", 0, 2, PadDown, 10, 10, 10, 11},
      {"pad 3 (no player)", 0, 3, 15, 10, 10, 10, 10},
      {"keypad 8 (not the Up arrow)", 0x48, 0, 0, 10, 10, 10, 10},
      {"keypad 6 (not the Right arrow)", 0x4D, 0, 0, 10, 10, 10, 10},
      {"K", KeyK, 0, 0, 10, 10, 10, 10},
      {"X", KeyX, 0, 0, 10, 10, 10, 10},
  };
  for (const Input& In : Inputs) {
    SCOPED_TRACE(In.Name);
    StartFrameTest();
    // Both cursors share a cell away from the edges, so no direction is blocked and a move by the
    // wrong player shows up.
    PlaceCursor(0, 10, 10);
    PlaceCursor(1, 10, 10);
    if (In.Code != 0) FakeHoldKey(In.Code, 1, 1);
    if (In.Pad != 0) FakePushPad(In.Pad, In.Bits, 1, 1);
    MoveCursors();
    EXPECT_EQ(Match.Players[0].X, In.X1);
    EXPECT_EQ(Match.Players[0].Y, In.Y1);
    EXPECT_EQ(Match.Players[1].X, In.X2);
    EXPECT_EQ(Match.Players[1].Y, In.Y2);
    // The whole comparison is the condition: a player whose expected cell differs from (10,10)
    // must have started a wait of 10, the other must still have 0.
    EXPECT_EQ(Match.Players[0].RepeatWait, In.X1 != 10 || In.Y1 != 10 ? 10 : 0);
    EXPECT_EQ(Match.Players[1].RepeatWait, In.X2 != 10 || In.Y2 != 10 ? 10 : 0);
  }
}

TEST(CursorMoves, HoldingRightHundredFramesMovesTenTimes) {
  StartFrameTest();
  FakeHoldKey(KeyRight, 1, 100);
  // Moves come 11 frames apart, one for the move and ten for the wait: 1 + 9 * 11 = 100, so the
  // tenth falls in the last frame.
  const std::vector<int> MoveFrames = {1, 12, 23, 34, 45, 56, 67, 78, 89, 100};
  int Moves = 0, Wait = 0;
  for (int Frame = 1; Frame <= 100; ++Frame) {
    MoveCursors();
    FlipScreen();
    const bool Moved = std::find(MoveFrames.begin(), MoveFrames.end(), Frame) != MoveFrames.end();
    Moves += Moved;
    // Counts 10 in frame 1, 9 in frame 2 and 0 in frame 11, just before the move in frame 12.
    // Frame 1 has to be a move, or the count would start below 0.
    Wait = Moved ? 10 : Wait - 1;
    EXPECT_EQ(Match.Players[0].X, Moves) << "frame " << Frame;
    EXPECT_EQ(Match.Players[0].Y, 0) << "frame " << Frame;
    EXPECT_EQ(Match.Players[0].RepeatWait, Wait) << "frame " << Frame;
  }
  EXPECT_EQ(Match.Players[0].X, 10);
  // Player 2 got no input and must still be in the opening corner, the last column and row.
  EXPECT_EQ(Match.Players[1].X, 31);
  EXPECT_EQ(Match.Players[1].Y, 21);
}

// While a cursor waits its player's keys and joypad are not read at all.
TEST(CursorMoves, WaitingPlayersReadNoInput) {
  StartFrameTest();
  PlaceCursor(0, 5, 5);
  PlaceCursor(1, 9, 9);
  // Frame 1 moves both cursors right, only to start their waits.
  HoldKeys({KeyRight, KeyD}, 1, 1);
  // Frame 2 offers every player both keys and a full pad, so a read during the wait would have
  // something to find.
  HoldKeys({KeyLeft, KeyA, KeyUp, KeyW}, 2, 2);
  FakePushPad(1, 15, 2, 2);
  FakePushPad(2, 15, 2, 2);
  MoveCursors();
  FlipScreen();
  ASSERT_EQ(Match.Players[0].RepeatWait, 10);
  ASSERT_EQ(Match.Players[1].RepeatWait, 10);
  // Taken after the first move's own queries, so the second call alone can change the sum.
  const int QueriesBefore = FakeCount(CallKeyQuery) + FakeCount(CallPadQuery);
  MoveCursors();
  EXPECT_EQ(FakeCount(CallKeyQuery) + FakeCount(CallPadQuery), QueriesBefore);
  EXPECT_EQ(Match.Players[0].X, 6);
  EXPECT_EQ(Match.Players[1].X, 10);
  EXPECT_EQ(Match.Players[0].RepeatWait, 9);
  EXPECT_EQ(Match.Players[1].RepeatWait, 9);
}

// Thousands of frames of random input against a model of the rule: a wait counts down and
// reads nothing; otherwise the first requested direction that stays on the board moves one
// cell and starts a wait of 10. Cursors never leave the board.
TEST(CursorMoves, RandomInputKeepsCursorsOnBoardAndMovesOnlyAfterTheWait) {
  struct Way {
    // Indexed by player: the arrow key first, then the letter key.
    int Keys[2];
    int Bit, DX, DY;
  };
  // The order of the rows is the order of priority, because the model takes the first row that
  // fits.
  const Way Ways[4] = {{{KeyRight, KeyD}, PadRight, 1, 0},
                       {{KeyLeft, KeyA}, PadLeft, -1, 0},
                       {{KeyUp, KeyW}, PadUp, 0, -1},
                       {{KeyDown, KeyS}, PadDown, 0, 1}};
  // A fixed seed gives the same input on every run, so a reported frame number can be reproduced.
  unsigned Seed = 2024;
  auto Next = [&Seed](unsigned Range) {
    Seed = Seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so they are shifted out before
    // the remainder is taken.
    return (Seed >> 8) % Range;
  };
  // Done once, outside the loop: cursors and waits carry over from frame to frame, while the input
  // script is cleared each time.
  ResetMatch();
  int Moves = 0, Blocked = 0;
  int Edges[2] = {};  // bits: column 0, column 31, row 0, row 21 reached
  for (int Frame = 0; Frame < 8000; ++Frame) {
    FakeReset();                              // frame 0 again: this frame's script only
    // Frames 0 to 999 favour right, then left, up and down for 1000 frames each. The 8000 frames
    // go through this twice.
    const int Favoured = (Frame / 1000) % 4;  // drifts the cursors to each edge in turn
    bool KeyHeld[2][4] = {};
    int Bits[2] = {};
    for (int Player = 0; Player < 2; ++Player) {
      for (int D = 0; D < 4; ++D) {
        // The favoured direction is held in about half of the frames, each other one in about one
        // of sixteen.
        KeyHeld[Player][D] = Next(D == Favoured ? 2 : 16) == 0;
        if (KeyHeld[Player][D]) FakeHoldKey(Ways[D].Keys[Player], 0, 0);
      }
      if (Next(8) == 0) Bits[Player] = int(Next(16));
      if (Bits[Player] != 0) FakePushPad(Player + 1, Bits[Player], 0, 0);
    }
    // Worked out before MoveCursors runs, because that call changes Match in place.
    PlayerState Expected[2];
    for (int Player = 0; Player < 2; ++Player) {
      PlayerState P = Match.Players[Player];
      if (P.RepeatWait != 0) {
        // A wait going from 1 to 0 still uses up its frame; the next frame is the first that can
        // move.
        --P.RepeatWait;
      } else {
        for (int D = 0; D < 4; ++D) {
          const bool Requested = KeyHeld[Player][D] || (Bits[Player] & Ways[D].Bit);
          const int X = P.X + Ways[D].DX, Y = P.Y + Ways[D].DY;
          const bool Allowed = X >= 0 && X < 32 && Y >= 0 && Y < 22;
          // The search goes on after a blocked direction, so one player can add more than one in a
          // frame, as with left and up at (0,0).
          if (Requested && !Allowed) ++Blocked;
          if (Requested && Allowed) {
            P = PlayerState{X, Y, 10};
            ++Moves;
            // Without this a second direction would be tried from the new cell and the model would
            // move twice.
            break;
          }
        }
      }
      Expected[Player] = P;
    }
    MoveCursors();
    for (int Player = 0; Player < 2; ++Player) {
      const PlayerState& P = Match.Players[Player];
      // Fatal, because every later frame builds on this state and would only repeat the first
      // difference.
      ASSERT_TRUE(P.X >= 0 && P.X < 32 && P.Y >= 0 && P.Y < 22) << "frame " << Frame;
      // One bit for each edge, so a player who has touched all four holds 1 + 2 + 4 + 8 = 15.
      if (P.X == 0) Edges[Player] |= 1;
      if (P.X == 31) Edges[Player] |= 2;
      if (P.Y == 0) Edges[Player] |= 4;
      if (P.Y == 21) Edges[Player] |= 8;
      ASSERT_EQ(P.X, Expected[Player].X) << "frame " << Frame << " player " << Player + 1;
      ASSERT_EQ(P.Y, Expected[Player].Y) << "frame " << Frame << " player " << Player + 1;
      ASSERT_EQ(P.RepeatWait, Expected[Player].RepeatWait)
          << "frame " << Frame << " player " << Player + 1;
    }
  }
  // The script did drive both cursors against all four edges and did move often.
  EXPECT_EQ(Edges[0], 15);
  EXPECT_EQ(Edges[1], 15);
  EXPECT_GT(Blocked, 100);
  // With a move at most every 11 frames, 8000 frames allow 728 moves a player, 1456 in all, so 500
  // asks for about a third of that.
  EXPECT_GT(Moves, 500);
}

}  // namespace
