// test_bombs.cpp -- PlaceBombs and UpdateBombs: dropping, lighting, fuses, blasts, their drawing.
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "frame_driver.h"

namespace {

// Plays scripted key presses through the rules and compares bomb slots, cell colours and draws
// after chosen frames. A test calls StartFrameTest first, since that resets the fake and the
// match, then places cursors, bombs and key holds and runs frames numbered from 1. Most tests run
// once per player, with the other player's cursor parked so that its slots can be checked for side
// effects. The timing they share: a bomb has Fuse 1 after the frame that lights it, reaches 15
// fourteen frames later, and blasts in the next frame, leaving a free slot that keeps its cell.
struct PlayerKeys {
  const char* Name;
  int Player;
  int Drop, Light, Right, Left;
};

// Player is the index into Match.Players and Match.Bombs, so it is one less than the number in
// Name.
const PlayerKeys BothPlayers[] = {
    {"player 1", 0, KeyK, KeyL, KeyRight, KeyLeft},
    {"player 2", 1, KeyZ, KeyX, KeyD, KeyA},
};

int Other(int Player) {
  return 1 - Player;
}

// The other player's cursor somewhere out of the way, its slots free.
void ParkOther(int Player) {
  // Moves the cursor only; the free slots come from the reset in StartFrameTest, which therefore
  // has to run before this. The parking cells are (30, 20) for player 2 and (1, 1) for player 1.
  PlaceCursor(Other(Player), Player == 0 ? 30 : 1, Player == 0 ? 20 : 1);
}

// Taking the array by reference lets callers pass a braced list. Fuse is a double compared
// exactly, which works because the fuses here are small whole numbers.
void ExpectSlots(int Player, const BombSlot (&Expected)[3], int Frame) {
  for (int Slot = 0; Slot < 3; ++Slot)
    EXPECT_TRUE(SlotIs(Match.Bombs[Player][Slot], Expected[Slot]))
        << "slot " << Slot << " after frame " << Frame;
}

// Expects the slots as a reset leaves them and a fully white board of 22 * 32 = 704 cells, so it
// suits only tests in which nothing has blasted.
void ExpectOtherUntouched(int Player) {
  for (int Slot = 0; Slot < 3; ++Slot)
    EXPECT_TRUE(SlotIs(Match.Bombs[Other(Player)][Slot], FreeSlot(0, 0)));
  EXPECT_EQ(CountCells(White), 704);
}

// The slots of one player before and after a single frame, with the cursor standing still.
struct StepCase {
  const char* Name;
  int CursorX, CursorY;
  BombSlot Before[3];
  BombSlot After[3];
};

// One frame with only the drop key held.
TEST(Bombs, DropStepTable) {
  // Together the rows describe a scan from slot 0. A free slot takes the bomb and ends it, a
  // placed bomb on the cursor cell ends it with no drop, and a bomb elsewhere passes it on. With
  // bombs at (3,5) and (6,5) in slots 0 and 2 and the cursor on (6,5), slot 1 takes a second bomb
  // for that cell before slot 2 is looked at.
  const StepCase Cases[] = {
      {"all free: slot 0 takes it",
       9,
       9,
       {FreeSlot(0, 0), FreeSlot(0, 0), FreeSlot(0, 0)},
       {PlacedBomb(9, 9), FreeSlot(0, 0), FreeSlot(0, 0)}},
      {"slot 0's bomb on the cursor cell: nothing",
       3,
       5,
       {PlacedBomb(3, 5), FreeSlot(0, 0), FreeSlot(0, 0)},
       {PlacedBomb(3, 5), FreeSlot(0, 0), FreeSlot(0, 0)}},
      {"slot 0 elsewhere: slot 1 takes it",
       4,
       5,
       {PlacedBomb(3, 5), FreeSlot(0, 0), FreeSlot(0, 0)},
       {PlacedBomb(3, 5), PlacedBomb(4, 5), FreeSlot(0, 0)}},
      {"slot 1's bomb on the cursor cell: nothing",
       4,
       5,
       {PlacedBomb(3, 5), PlacedBomb(4, 5), FreeSlot(1, 1)},
       {PlacedBomb(3, 5), PlacedBomb(4, 5), FreeSlot(1, 1)}},
      {"slot 0's bomb on the cursor cell, slot 2 free: nothing",
       3,
       5,
       {PlacedBomb(3, 5), PlacedBomb(4, 5), FreeSlot(1, 1)},
       {PlacedBomb(3, 5), PlacedBomb(4, 5), FreeSlot(1, 1)}},
      {"slots 0 and 1 elsewhere: slot 2 takes it",
       6,
       5,
       {PlacedBomb(3, 5), PlacedBomb(4, 5), FreeSlot(1, 1)},
       {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(6, 5)}},
      {"slot 1 free before slot 2's bomb on the cell: slot 1 takes it too",
       6,
       5,
       {PlacedBomb(3, 5), FreeSlot(2, 2), PlacedBomb(6, 5)},
       {PlacedBomb(3, 5), PlacedBomb(6, 5), PlacedBomb(6, 5)}},
      {"three bombs, cursor elsewhere: nothing",
       8,
       8,
       {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(6, 5)},
       {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(6, 5)}},
      {"three bombs, cursor on slot 2's: nothing",
       6,
       5,
       {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(6, 5)},
       {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(6, 5)}},
      {"free slot 0 holding another cell, slot 1 on the cursor: slot 0 takes it",
       7,
       7,
       {FreeSlot(2, 2), PlacedBomb(7, 7), FreeSlot(0, 0)},
       {PlacedBomb(7, 7), PlacedBomb(7, 7), FreeSlot(0, 0)}},
      {"free slot 0 holding the cursor cell takes it",
       7,
       7,
       {FreeSlot(7, 7), FreeSlot(0, 0), FreeSlot(0, 0)},
       {PlacedBomb(7, 7), FreeSlot(0, 0), FreeSlot(0, 0)}},
      {"a lit bomb is a placed bomb and burns on",
       4,
       5,
       {LitBomb(3, 5, 4), FreeSlot(0, 0), FreeSlot(0, 0)},
       {LitBomb(3, 5, 5), PlacedBomb(4, 5), FreeSlot(0, 0)}},
      {"a lit bomb on the cursor cell: nothing dropped",
       3,
       5,
       {LitBomb(3, 5, 4), FreeSlot(0, 0), FreeSlot(0, 0)},
       {LitBomb(3, 5, 5), FreeSlot(0, 0), FreeSlot(0, 0)}},
  };
  for (const PlayerKeys& Keys : BothPlayers)
    for (const StepCase& Case : Cases) {
      SCOPED_TRACE(std::string(Keys.Name) + ": " + Case.Name);
      StartFrameTest();
      ParkOther(Keys.Player);
      PlaceCursor(Keys.Player, Case.CursorX, Case.CursorY);
      for (int Slot = 0; Slot < 3; ++Slot) Match.Bombs[Keys.Player][Slot] = Case.Before[Slot];
      // StartFrameTest has already flipped once, so the next frame to run is 1 and the key is down
      // for just that frame.
      FakeHoldKey(Keys.Drop, 1, 1);
      // UpdateBombs runs in this frame as well, which is why a bomb lit at Fuse 4 is expected at
      // 5.
      RunRulesFrame();
      ExpectSlots(Keys.Player, Case.After, 1);
      ExpectOtherUntouched(Keys.Player);
    }
}

// One frame with only the light key held. A bomb lit in a frame has Fuse 1 after it.
TEST(Bombs, LightingStepTable) {
  // The scan for lighting compares stored cells before it asks whether a bomb is there. The first
  // slot whose cell is the cursor's ends it, even when that slot is free or already lit. With slot
  // 0 free but holding (4,5) and a bomb of slot 1 on (4,5), nothing is lit.
  const StepCase Cases[] = {
      {"slot 0's bomb on the cursor: lit",
       3,
       5,
       {PlacedBomb(3, 5), FreeSlot(0, 0), FreeSlot(0, 0)},
       {LitBomb(3, 5, 1), FreeSlot(0, 0), FreeSlot(0, 0)}},
      {"slot 1's bomb on the cursor: lit, slot 0 not",
       4,
       5,
       {PlacedBomb(3, 5), PlacedBomb(4, 5), FreeSlot(0, 0)},
       {PlacedBomb(3, 5), LitBomb(4, 5, 1), FreeSlot(0, 0)}},
      {"slot 2's bomb on the cursor: lit",
       6,
       5,
       {FreeSlot(1, 1), FreeSlot(2, 2), PlacedBomb(6, 5)},
       {FreeSlot(1, 1), FreeSlot(2, 2), LitBomb(6, 5, 1)}},
      {"no slot's cell: nothing",
       8,
       8,
       {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(6, 5)},
       {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(6, 5)}},
      {"all free on (0,0), cursor on (0,0): nothing",
       0,
       0,
       {FreeSlot(0, 0), FreeSlot(0, 0), FreeSlot(0, 0)},
       {FreeSlot(0, 0), FreeSlot(0, 0), FreeSlot(0, 0)}},
      {"free slot 0 holding the cell ends it: slot 1's bomb there stays unlit",
       4,
       5,
       {FreeSlot(4, 5), PlacedBomb(4, 5), FreeSlot(0, 0)},
       {FreeSlot(4, 5), PlacedBomb(4, 5), FreeSlot(0, 0)}},
      {"free slot 1 holding the cell ends it before slot 2",
       4,
       5,
       {PlacedBomb(3, 5), FreeSlot(4, 5), PlacedBomb(4, 5)},
       {PlacedBomb(3, 5), FreeSlot(4, 5), PlacedBomb(4, 5)}},
      {"two bombs on one cell: only the lower slot lit",
       4,
       5,
       {PlacedBomb(4, 5), PlacedBomb(4, 5), FreeSlot(0, 0)},
       {LitBomb(4, 5, 1), PlacedBomb(4, 5), FreeSlot(0, 0)}},
      {"an already lit bomb first on the cell keeps its pace; the next is not lit",
       4,
       5,
       {LitBomb(4, 5, 7), PlacedBomb(4, 5), FreeSlot(0, 0)},
       {LitBomb(4, 5, 8), PlacedBomb(4, 5), FreeSlot(0, 0)}},
  };
  for (const PlayerKeys& Keys : BothPlayers)
    for (const StepCase& Case : Cases) {
      SCOPED_TRACE(std::string(Keys.Name) + ": " + Case.Name);
      StartFrameTest();
      ParkOther(Keys.Player);
      PlaceCursor(Keys.Player, Case.CursorX, Case.CursorY);
      for (int Slot = 0; Slot < 3; ++Slot) Match.Bombs[Keys.Player][Slot] = Case.Before[Slot];
      FakeHoldKey(Keys.Light, 1, 1);
      // Lighting happens in PlaceBombs and UpdateBombs follows in the same frame, so a new fuse
      // has already counted to 1 when the slots are compared.
      RunRulesFrame();
      ExpectSlots(Keys.Player, Case.After, 1);
      ExpectOtherUntouched(Keys.Player);
    }
}

// From frame 2 on, slot 0's own bomb lies on the cursor cell and ends the scan before the free
// slots 1 and 2 are reached.
TEST(Bombs, DropHeldHundredFramesOnOneCellDropsOneBomb) {
  for (const PlayerKeys& Keys : BothPlayers) {
    SCOPED_TRACE(Keys.Name);
    StartFrameTest();
    ParkOther(Keys.Player);
    PlaceCursor(Keys.Player, 7, 4);
    FakeHoldKey(Keys.Drop, 1, 100);
    for (int Frame = 1; Frame <= 100; ++Frame) {
      RunRulesFrame();
      ExpectSlots(Keys.Player, {PlacedBomb(7, 4), FreeSlot(0, 0), FreeSlot(0, 0)}, Frame);
    }
    ExpectOtherUntouched(Keys.Player);
  }
}

// The drop key held while the cursor walks right from (3,5) to (6,5): one bomb per cell until
// the slots run out.
TEST(Bombs, DropHeldWhileMovingFillsTheSlotsInOrder) {
  struct Expect {
    int Frame, CursorX;
    BombSlot Slots[3];
  };
  const BombSlot F = FreeSlot(0, 0);
  // The held right key moves the cursor in frames 2, 13 and 24, eleven frames apart. The cursor
  // moves before bombs are placed, so the bomb of frame 2 already lies on the new cell (4,5).
  // Frame 12 is the last one before the next step, and at X 6 no slot is left.
  const Expect Expects[] = {
      {1, 3, {PlacedBomb(3, 5), F, F}},
      {2, 4, {PlacedBomb(3, 5), PlacedBomb(4, 5), F}},
      {12, 4, {PlacedBomb(3, 5), PlacedBomb(4, 5), F}},
      {13, 5, {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(5, 5)}},
      {24, 6, {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(5, 5)}},
      {34, 6, {PlacedBomb(3, 5), PlacedBomb(4, 5), PlacedBomb(5, 5)}},
  };
  for (const PlayerKeys& Keys : BothPlayers) {
    SCOPED_TRACE(Keys.Name);
    StartFrameTest();
    ParkOther(Keys.Player);
    PlaceCursor(Keys.Player, 3, 5);
    FakeHoldKey(Keys.Drop, 1, 34);
    FakeHoldKey(Keys.Right, 2, 24);
    // FakeFrame gives the frame about to run, so the inner loop stops once E.Frame has been
    // played. The rows must therefore stand in rising frame order.
    for (const Expect& E : Expects) {
      while (FakeFrame() <= E.Frame) RunRulesFrame();
      EXPECT_EQ(Match.Players[Keys.Player].X, E.CursorX) << "frame " << E.Frame;
      ExpectSlots(Keys.Player, E.Slots, E.Frame);
    }
  }
}

// Three unlit bombs: the drop key does nothing on any cell the cursor crosses, theirs included.
TEST(Bombs, ThreeUnlitBombsBlockEveryDrop) {
  for (const PlayerKeys& Keys : BothPlayers) {
    SCOPED_TRACE(Keys.Name);
    StartFrameTest();
    ParkOther(Keys.Player);
    PlaceCursor(Keys.Player, 0, 1);
    // The bombs lie in the cursor's row, so its walk starts beside them, crosses the three cells
    // and goes on to empty ones.
    const BombSlot Three[3] = {PlacedBomb(1, 1), PlacedBomb(2, 1), PlacedBomb(3, 1)};
    for (int Slot = 0; Slot < 3; ++Slot) Match.Bombs[Keys.Player][Slot] = Three[Slot];
    FakeHoldKey(Keys.Drop, 1, 60);
    FakeHoldKey(Keys.Right, 1, 60);
    for (int Frame = 1; Frame <= 60; ++Frame) {
      RunRulesFrame();
      ExpectSlots(Keys.Player, Three, Frame);
    }
    // One step in each of frames 1, 12, 23, 34, 45 and 56.
    EXPECT_EQ(Match.Players[Keys.Player].X, 6);
  }
}

// Drop and light keys held together in frame F: dropped and lit at once, Fuse 1..15 in
// F..F+14 with the bomb drawn, the blast in F+15, painted and no bomb drawn from then on.
TEST(Bombs, DropAndLightTogetherBlastFifteenFramesLater) {
  constexpr int F = 3;
  for (const PlayerKeys& Keys : BothPlayers) {
    SCOPED_TRACE(Keys.Name);
    StartFrameTest();
    ParkOther(Keys.Player);
    PlaceCursor(Keys.Player, 5, 5);
    // One frame is enough for both keys because dropping comes before lighting within it: the
    // light key finds the bomb just placed.
    HoldKeys({Keys.Drop, Keys.Light}, F, F);
    const int BombImage = Keys.Player == 0 ? Images.Player1BombImage : Images.Player2BombImage;
    const int PaintImage = Keys.Player == 0 ? Images.RedCellImage : Images.BlueCellImage;
    for (int Frame = 1; Frame <= F + 20; ++Frame) {
      RunDrawnFrame();
      const BombSlot& Slot = Match.Bombs[Keys.Player][0];
      if (Frame < F) {
        EXPECT_TRUE(SlotIs(Slot, FreeSlot(0, 0))) << "frame " << Frame;
      } else if (Frame <= F + 14) {
        // With F at 3, Fuse is 1 after frame 3 and 15 after frame 17; the blast follows in frame
        // 18.
        EXPECT_TRUE(SlotIs(Slot, LitBomb(5, 5, Frame - F + 1))) << "frame " << Frame;
      } else {
        // The blast clears the bomb but not its cell, so the free slot still holds (5,5) instead
        // of going back to (0,0).
        EXPECT_TRUE(SlotIs(Slot, FreeSlot(5, 5))) << "frame " << Frame;
      }
      // Drawing follows the rules within a frame, so the bomb shows in the frame that drops it and
      // is already gone in the frame of its blast.
      const bool BombShown = Frame >= F && Frame <= F + 14;
      const bool Painted = Frame >= F + 15;
      EXPECT_EQ(DrawsAt(Frame, 5, 5, BombImage), BombShown ? 1 : 0) << "frame " << Frame;
      EXPECT_EQ(CellImageDrawn(Frame, 5, 5), Painted ? PaintImage : Images.WhiteCellImage)
          << "frame " << Frame;
      // The cell below stands for the neighbours here, and the count further down covers the whole
      // cross of five.
      EXPECT_EQ(CellImageDrawn(Frame, 5, 6), Painted ? PaintImage : Images.WhiteCellImage)
          << "frame " << Frame;
      EXPECT_EQ(CountCells(ColorOfPlayer(Keys.Player)), Painted ? 5 : 0) << "frame " << Frame;
    }
  }
}

// At the start every free slot holds (0,0): the light key there lights nothing, the drop key
// drops slot 0's bomb there, and then the light key lights it.
TEST(Bombs, AtTheStartLightOnCornerLightsNothingAndDropWorks) {
  for (const PlayerKeys& Keys : BothPlayers) {
    SCOPED_TRACE(Keys.Name);
    StartFrameTest();
    PlaceCursor(Keys.Player, 0, 0);
    ParkOther(Keys.Player);
    // In frame 1 slot 0's stored cell equals the cursor's, but the slot is free and must stay
    // unlit. Frame 3 has no key down, which shows that a dropped bomb waits unlit until the light
    // key comes.
    FakeHoldKey(Keys.Light, 1, 1);
    FakeHoldKey(Keys.Drop, 2, 2);
    FakeHoldKey(Keys.Light, 4, 4);
    const BombSlot F = FreeSlot(0, 0);
    RunRulesFrame();
    ExpectSlots(Keys.Player, {F, F, F}, 1);
    RunRulesFrame();
    ExpectSlots(Keys.Player, {PlacedBomb(0, 0), F, F}, 2);
    RunRulesFrame();
    ExpectSlots(Keys.Player, {PlacedBomb(0, 0), F, F}, 3);
    RunRulesFrame();
    ExpectSlots(Keys.Player, {LitBomb(0, 0, 1), F, F}, 4);
  }
}

// However the light key is held after lighting, the blast comes 15 frames after the lighting.
TEST(Bombs, HoldingLightOnALitBombNeitherDelaysNorHastensIt) {
  struct Pattern {
    const char* Name;
    // First and last frame of a hold, both included.
    std::vector<std::pair<int, int>> LightHolds;
  };
  // The bomb is lit in frame 2 in each pattern. The presses at 16 and 17 fall on the last frame of
  // the fuse and on the blast itself.
  const Pattern Patterns[] = {
      {"one frame", {{2, 2}}},
      {"held through and past the blast", {{2, 40}}},
      {"pressed again and again", {{2, 2}, {5, 6}, {10, 10}, {16, 16}, {17, 17}}},
  };
  for (const PlayerKeys& Keys : BothPlayers)
    for (const Pattern& P : Patterns) {
      SCOPED_TRACE(std::string(Keys.Name) + ": " + P.Name);
      StartFrameTest();
      ParkOther(Keys.Player);
      PlaceCursor(Keys.Player, 9, 9);
      FakeHoldKey(Keys.Drop, 1, 1);
      for (const auto& Hold : P.LightHolds) FakeHoldKey(Keys.Light, Hold.first, Hold.second);
      for (int Frame = 1; Frame <= 40; ++Frame) {
        RunRulesFrame();
        const bool Blasted = Frame >= 17;
        EXPECT_EQ(Match.Cells[9][9], Blasted ? ColorOfPlayer(Keys.Player) : White)
            << "frame " << Frame;
        // Fuse is one less than the frame number: 1 after frame 2, 15 after frame 16. After frame
        // 1 the bomb is placed but not yet lit, so the comparison starts at frame 2.
        const BombSlot Expected = Blasted ? FreeSlot(9, 9) : LitBomb(9, 9, Frame - 1);
        if (Frame >= 2) {
          EXPECT_TRUE(SlotIs(Match.Bombs[Keys.Player][0], Expected)) << "frame " << Frame;
        }
      }
    }
}

// A blast paints its cell and the neighbours on the board, nothing else.
TEST(Bombs, BlastShapesAtCornersEdgesAndMiddle) {
  struct Shape {
    int X, Y;
    // Pairs of X then Y, the reverse of the index order of Match.Cells.
    std::set<std::pair<int, int>> Cells;
  };
  // A corner paints three cells, an edge four and the middle five. Parts of the cross beyond the
  // board are dropped and do not wrap to the opposite side.
  const Shape Shapes[] = {
      {0, 0, {{0, 0}, {1, 0}, {0, 1}}},
      {31, 21, {{31, 21}, {30, 21}, {31, 20}}},
      {31, 0, {{31, 0}, {30, 0}, {31, 1}}},
      {0, 21, {{0, 21}, {1, 21}, {0, 20}}},
      {5, 0, {{5, 0}, {4, 0}, {6, 0}, {5, 1}}},
      {0, 10, {{0, 10}, {1, 10}, {0, 9}, {0, 11}}},
      {5, 21, {{5, 21}, {4, 21}, {6, 21}, {5, 20}}},
      {5, 5, {{5, 5}, {4, 5}, {6, 5}, {5, 4}, {5, 6}}},
  };
  for (const PlayerKeys& Keys : BothPlayers)
    for (const Shape& S : Shapes) {
      SCOPED_TRACE(std::string(Keys.Name) + " at " + std::to_string(S.X) + "," +
                   std::to_string(S.Y));
      StartFrameTest();
      ParkOther(Keys.Player);
      // Fuse 14 becomes 15 in the first frame, where the board must still be white, and the blast
      // comes in the second. Using slot 1 shows that a blast does not depend on slot 0 being in
      // use.
      Match.Bombs[Keys.Player][1] = LitBomb(S.X, S.Y, 14);
      RunRulesFrame();
      EXPECT_EQ(CountCells(White), 704);
      RunRulesFrame();
      for (int Y = 0; Y < 22; ++Y)
        for (int X = 0; X < 32; ++X)
          EXPECT_EQ(Match.Cells[Y][X], S.Cells.count({X, Y}) ? ColorOfPlayer(Keys.Player) : White)
              << X << "," << Y;
      EXPECT_TRUE(SlotIs(Match.Bombs[Keys.Player][1], FreeSlot(S.X, S.Y)));
    }
}

TEST(Bombs, BlastPaintsOverEitherColour) {
  StartFrameTest();
  // Odd columns are blue and even ones red, so the cells at 9 to 11 and at 19 to 21 both start as
  // blue, red, blue. Either blast thus meets its own colour and the other one.
  for (int X = 0; X < 32; ++X) Match.Cells[5][X] = X % 2 ? Blue : Red;
  // At Fuse 15 the very next frame is the blast.
  Match.Bombs[0][0] = LitBomb(10, 5, 15);
  Match.Bombs[1][0] = LitBomb(20, 5, 15);
  RunRulesFrame();
  for (int X = 9; X <= 11; ++X) EXPECT_EQ(Match.Cells[5][X], Red) << X;
  for (int X = 19; X <= 21; ++X) EXPECT_EQ(Match.Cells[5][X], Blue) << X;
  EXPECT_EQ(Match.Cells[4][10], Red);
  EXPECT_EQ(Match.Cells[4][20], Blue);
}

// Both players' blasts in one frame: every cell both paint ends blue.
TEST(Bombs, BothPaintingOneCellInOneFrameBlueWins) {
  struct Case {
    int X1, Y1, X2, Y2;
  };
  // Neighbouring centres, one shared centre, the first pair swapped, a diagonal pair and a corner.
  // On the diagonal, (5,5) and (6,6) share just (6,5) and (5,6).
  const Case Cases[] = {{5, 5, 6, 5}, {5, 5, 5, 5}, {6, 5, 5, 5}, {5, 5, 6, 6}, {0, 0, 0, 1}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X1) + "," + std::to_string(C.Y1) + " and " +
                 std::to_string(C.X2) + "," + std::to_string(C.Y2));
    StartFrameTest();
    // Player 1 uses slot 2 and player 2 slot 0, so blue winning has to come from the order of the
    // players, not of the slots.
    Match.Bombs[0][2] = LitBomb(C.X1, C.Y1, 15);
    Match.Bombs[1][0] = LitBomb(C.X2, C.Y2, 15);
    RunRulesFrame();
    // A cell belongs to a blast when its column and row distances add up to at most 1. Off-board
    // cells need no test, as the loops below stay on the board.
    auto InCross = [](int X, int Y, int CX, int CY) {
      return std::abs(X - CX) + std::abs(Y - CY) <= 1;
    };
    for (int Y = 0; Y < 22; ++Y)
      for (int X = 0; X < 32; ++X) {
        // Blue is asked first because player 2's blast paints last; red remains where only player
        // 1's cross reaches.
        const CellColor Expected = InCross(X, Y, C.X2, C.Y2)   ? Blue
                                   : InCross(X, Y, C.X1, C.Y1) ? Red
                                                               : White;
        EXPECT_EQ(Match.Cells[Y][X], Expected) << X << "," << Y;
      }
  }
}

// Bombs on or next to a blast are neither lit nor removed, and are still drawn.
TEST(Bombs, BombsOnPaintedCellsStayUnlitAndDrawn) {
  StartFrameTest();
  Match.Bombs[0][0] = LitBomb(5, 5, 14);
  // These bombs cover a painted neighbour, the blast's own cell, a painted cell with the other
  // player's bomb, and (7,5), two columns from the centre and so just outside the paint.
  Match.Bombs[0][1] = PlacedBomb(6, 5);
  Match.Bombs[0][2] = PlacedBomb(5, 5);
  Match.Bombs[1][0] = PlacedBomb(5, 4);
  Match.Bombs[1][1] = PlacedBomb(7, 5);
  RunDrawnFrame();
  RunDrawnFrame();
  // Stops here if no blast came, since the checks below would then say nothing about bombs that
  // lie on painted cells.
  ASSERT_EQ(Match.Cells[5][5], Red);
  const int Frame = 2;
  EXPECT_TRUE(SlotIs(Match.Bombs[0][0], FreeSlot(5, 5)));
  EXPECT_TRUE(SlotIs(Match.Bombs[0][1], PlacedBomb(6, 5)));
  EXPECT_TRUE(SlotIs(Match.Bombs[0][2], PlacedBomb(5, 5)));
  EXPECT_TRUE(SlotIs(Match.Bombs[1][0], PlacedBomb(5, 4)));
  EXPECT_TRUE(SlotIs(Match.Bombs[1][1], PlacedBomb(7, 5)));
  EXPECT_EQ(DrawsAt(Frame, 6, 5, Images.Player1BombImage), 1);
  // Slot 0 is free by now, so the one bomb drawn on this cell is that of slot 2.
  EXPECT_EQ(DrawsAt(Frame, 5, 5, Images.Player1BombImage), 1);
  EXPECT_EQ(DrawsAt(Frame, 5, 4, Images.Player2BombImage), 1);
  EXPECT_EQ(DrawsAt(Frame, 7, 5, Images.Player2BombImage), 1);
  // Had the blast lit a neighbour in frame 2, it would have gone off by frame 17. Running to 40
  // leaves room for that, and the red count must still be five.
  for (int F = 3; F <= 40; ++F) RunRulesFrame();
  EXPECT_EQ(CountCells(Red), 5);
  EXPECT_EQ(
      Match.Bombs[0][1].Lit + Match.Bombs[0][2].Lit + Match.Bombs[1][0].Lit + Match.Bombs[1][1].Lit,
      0);
}

// A free slot keeps its last cell and lighting stops at it: a story of one player's keys.
TEST(Bombs, FreeSlotHoldingTheCursorCellShadowsALaterSlot) {
  // Keys go down for this one frame, and the other fields give the state after it. Rows without
  // keys only check.
  struct Step {
    int Frame;
    std::vector<int> Keys;
    BombSlot Slots[2];
    int CursorX;
    CellColor At77;
  };
  for (const PlayerKeys& Keys : BothPlayers) {
    SCOPED_TRACE(Keys.Name);
    const int K = Keys.Drop, L = Keys.Light, R = Keys.Right, Lf = Keys.Left;
    const CellColor Own = ColorOfPlayer(Keys.Player);
    // Lighting in frames 2, 20 and 48 leads to blasts in 17, 35 and 63, fifteen frames later each
    // time. Slot 1's bomb stays out of reach while slot 0 holds (7,7), free or not. Only when slot
    // 0 moves to (8,7) in frame 37 does the light key get past it.
    const Step Steps[] = {
        {1, {K}, {PlacedBomb(7, 7), PlacedBomb(7, 7)}, 7, White},  // free slot 0 takes (7,7) too
        {2, {L}, {LitBomb(7, 7, 1), PlacedBomb(7, 7)}, 7, White},  // slot 0's bomb only
        {16, {}, {LitBomb(7, 7, 15), PlacedBomb(7, 7)}, 7, White},
        {17, {}, {FreeSlot(7, 7), PlacedBomb(7, 7)}, 7, Own},     // slot 0 blasts
        {18, {L}, {FreeSlot(7, 7), PlacedBomb(7, 7)}, 7, Own},    // free slot 0 ends the lighting
        {19, {K}, {PlacedBomb(7, 7), PlacedBomb(7, 7)}, 7, Own},  // slot 0 takes (7,7) again
        {20, {L}, {LitBomb(7, 7, 1), PlacedBomb(7, 7)}, 7, Own},
        {35, {}, {FreeSlot(7, 7), PlacedBomb(7, 7)}, 7, Own},
        {36, {R}, {FreeSlot(7, 7), PlacedBomb(7, 7)}, 8, Own},
        {37, {K}, {PlacedBomb(8, 7), PlacedBomb(7, 7)}, 8, Own},  // slot 0 on another cell
        {47, {Lf}, {PlacedBomb(8, 7), PlacedBomb(7, 7)}, 7, Own},
        {48, {L}, {PlacedBomb(8, 7), LitBomb(7, 7, 1)}, 7, Own},  // now slot 1 lights
        {62, {}, {PlacedBomb(8, 7), LitBomb(7, 7, 15)}, 7, Own},
        {63, {}, {PlacedBomb(8, 7), FreeSlot(7, 7)}, 7, Own},
    };
    StartFrameTest();
    ParkOther(Keys.Player);
    PlaceCursor(Keys.Player, 7, 7);
    Match.Bombs[Keys.Player][0] = FreeSlot(2, 2);  // after an earlier blast at (2,2)
    Match.Bombs[Keys.Player][1] = PlacedBomb(7, 7);
    for (const Step& S : Steps)
      for (int Code : S.Keys) FakeHoldKey(Code, S.Frame, S.Frame);
    // Frames between two rows run without checks, so the rows have to be in rising order. Slot 2
    // stays free throughout, because slot 0 or slot 1 ends each drop first.
    for (const Step& S : Steps) {
      while (FakeFrame() <= S.Frame) RunRulesFrame();
      EXPECT_TRUE(SlotIs(Match.Bombs[Keys.Player][0], S.Slots[0]))
          << "slot 0 after frame " << S.Frame;
      EXPECT_TRUE(SlotIs(Match.Bombs[Keys.Player][1], S.Slots[1]))
          << "slot 1 after frame " << S.Frame;
      EXPECT_TRUE(SlotIs(Match.Bombs[Keys.Player][2], FreeSlot(0, 0)))
          << "slot 2 after frame " << S.Frame;
      EXPECT_EQ(Match.Players[Keys.Player].X, S.CursorX) << "after frame " << S.Frame;
      EXPECT_EQ(Match.Cells[7][7], S.At77) << "after frame " << S.Frame;
    }
  }
}

}  // namespace
