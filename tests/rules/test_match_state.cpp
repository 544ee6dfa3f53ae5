// test_match_state.cpp -- the match's initial state and its scores.
#include "frame_driver.h"

namespace {

// Every field of the record set to something ResetMatch must undo.
void Scramble() {
  for (int Y = 0; Y < BoardRows; ++Y)
    for (int X = 0; X < BoardColumns; ++X) Match.Cells[Y][X] = (X + Y) % 2 ? Red : Blue;
  for (PlayerState& Player : Match.Players) Player = PlayerState{13, 7, 4};
  for (auto& Slots : Match.Bombs)
    for (BombSlot& Slot : Slots) Slot = LitBomb(9, 3, 11);
}

TEST(MatchState, ResetMatchGivesWhiteBoardCornersAndFreeSlots) {
  Scramble();
  ResetMatch();
  for (int Y = 0; Y < BoardRows; ++Y)
    for (int X = 0; X < BoardColumns; ++X) EXPECT_EQ(Match.Cells[Y][X], White) << X << "," << Y;
  EXPECT_EQ(Match.Players[0].X, 0);
  EXPECT_EQ(Match.Players[0].Y, 0);
  EXPECT_EQ(Match.Players[0].RepeatWait, 0);
  EXPECT_EQ(Match.Players[1].X, 31);
  EXPECT_EQ(Match.Players[1].Y, 21);
  EXPECT_EQ(Match.Players[1].RepeatWait, 0);
  for (int Player = 0; Player < 2; ++Player)
    for (int Slot = 0; Slot < 3; ++Slot)
      EXPECT_TRUE(SlotIs(Match.Bombs[Player][Slot], FreeSlot(0, 0))) << Player << "/" << Slot;
}

TEST(MatchState, ScoresCountRedAndBlueCells) {
  ResetMatch();
  int Reds = 0, Blues = 0;
  unsigned Seed = 12345;
  for (int Y = 0; Y < BoardRows; ++Y)
    for (int X = 0; X < BoardColumns; ++X) {
      Seed = Seed * 1103515245u + 12345u;
      const CellColor Color = CellColor((Seed >> 16) % 3);
      Match.Cells[Y][X] = Color;
      Reds += Color == Red;
      Blues += Color == Blue;
    }
  ASSERT_GT(Reds, 0);
  ASSERT_GT(Blues, 0);
  EXPECT_EQ(CountCells(Red), Reds);
  EXPECT_EQ(CountCells(Blue), Blues);
  EXPECT_EQ(CountCells(White), 704 - Reds - Blues);
}

}  // namespace
