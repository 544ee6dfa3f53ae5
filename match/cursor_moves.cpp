// cursor_moves.cpp -- MoveCursors: one cell per move, then a wait of MoveRepeatWait frames.
#include "match/key_table.h"
#include "match/match_state.h"
#include "platform/platform.h"

namespace {

struct Direction {
  int Keys[PlayerCount];  // player 1's key, player 2's key
  int PadBit;
  int DeltaX;
  int DeltaY;
};

// Tried in this order; the first requested and allowed one moves the cursor.
constexpr Direction Directions[] = {
    {{KeyRight, KeyD}, PadRight, 1, 0},
    {{KeyLeft, KeyA}, PadLeft, -1, 0},
    {{KeyUp, KeyW}, PadUp, 0, -1},
    {{KeyDown, KeyS}, PadDown, 0, 1},
};

bool OnBoard(int X, int Y) {
  return X >= 0 && X < BoardColumns && Y >= 0 && Y < BoardRows;
}

void MovePlayer(int Player) {
  PlayerState& Cursor = Match.Players[Player];
  if (Cursor.RepeatWait != 0) {
    --Cursor.RepeatWait;  // input is not read while the wait runs
    return;
  }
  const int PadNumber = Player + 1;
  for (const Direction& Way : Directions) {
    // The joypad is asked only when the key is not held.
    const bool Requested =
        IsKeyHeld(Way.Keys[Player]) || (JoypadDirections(PadNumber) & Way.PadBit);
    const int NewX = Cursor.X + Way.DeltaX;
    const int NewY = Cursor.Y + Way.DeltaY;
    if (Requested && OnBoard(NewX, NewY)) {
      Cursor.X = NewX;
      Cursor.Y = NewY;
      Cursor.RepeatWait = MoveRepeatWait;
      return;
    }
  }
}

}  // namespace

void MoveCursors() {
  for (int Player = 0; Player < PlayerCount; ++Player) MovePlayer(Player);
}
