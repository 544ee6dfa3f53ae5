// match_state.cpp -- the match record and its initial state.
#include "match/match_state.h"

MatchState Match;

void ResetMatch() {
  for (int Y = 0; Y < BoardRows; ++Y)
    for (int X = 0; X < BoardColumns; ++X) Match.Cells[Y][X] = White;
  Match.Players[0] = PlayerState{0, 0, 0};
  Match.Players[1] = PlayerState{BoardColumns - 1, BoardRows - 1, 0};
  for (int Player = 0; Player < PlayerCount; ++Player)
    for (int Slot = 0; Slot < BombSlotsPerPlayer; ++Slot)
      Match.Bombs[Player][Slot] = BombSlot{0, 0, 0.0, 0, 0};
}

int CountCells(CellColor Color) {
  int Count = 0;
  for (int Y = 0; Y < BoardRows; ++Y)
    for (int X = 0; X < BoardColumns; ++X)
      if (Match.Cells[Y][X] == Color) ++Count;
  return Count;
}
