// bombs.cpp -- PlaceBombs and UpdateBombs: dropping, lighting, fuses and blasts.
#include "match/key_table.h"
#include "match/match_state.h"
#include "platform/platform.h"

namespace {

constexpr int DropKeys[PlayerCount] = {KeyK, KeyZ};
constexpr int LightKeys[PlayerCount] = {KeyL, KeyX};

bool LiesUnderCursor(const BombSlot& Slot, const PlayerState& Cursor) {
  return Slot.X == Cursor.X && Slot.Y == Cursor.Y;
}

// The lowest free slot takes the bomb, unless a lower slot's bomb already lies on the cursor
// cell. Slots above the chosen one are not looked at, so a cell can hold several bombs.
void DropStep(int Player) {
  if (!IsKeyHeld(DropKeys[Player])) return;
  const PlayerState& Cursor = Match.Players[Player];
  for (BombSlot& Slot : Match.Bombs[Player]) {
    if (!Slot.Placed) {
      Slot.X = Cursor.X;
      Slot.Y = Cursor.Y;
      Slot.Placed = 1;
      return;
    }
    if (LiesUnderCursor(Slot, Cursor)) return;
  }
}

// The first slot whose stored cell is the cursor cell decides, free or not: a free slot
// there ends the step with nothing lit.
void LightingStep(int Player) {
  if (!IsKeyHeld(LightKeys[Player])) return;
  const PlayerState& Cursor = Match.Players[Player];
  for (BombSlot& Slot : Match.Bombs[Player]) {
    if (LiesUnderCursor(Slot, Cursor)) {
      if (Slot.Placed) Slot.Lit = 1;
      return;
    }
  }
}

void Paint(int X, int Y, CellColor Color) {
  if (X >= 0 && X < BoardColumns && Y >= 0 && Y < BoardRows) Match.Cells[Y][X] = Color;
}

// Paints the bomb's cell and its on-board neighbours; other bombs are left as they lie.
void Blast(const BombSlot& Slot, CellColor Color) {
  Paint(Slot.X, Slot.Y, Color);
  Paint(Slot.X - 1, Slot.Y, Color);
  Paint(Slot.X + 1, Slot.Y, Color);
  Paint(Slot.X, Slot.Y - 1, Color);
  Paint(Slot.X, Slot.Y + 1, Color);
}

void FuseStep(int Player) {
  for (BombSlot& Slot : Match.Bombs[Player]) {
    if (!Slot.Lit) continue;
    if (Slot.Fuse == FuseFrames) {
      Blast(Slot, ColorOfPlayer(Player));
      Slot.Lit = 0;
      Slot.Placed = 0;
      Slot.Fuse = 0.0;  // X and Y keep the cell of the blast
    } else {
      Slot.Fuse += 1.0;
    }
  }
}

}  // namespace

void PlaceBombs() {
  for (int Player = 0; Player < PlayerCount; ++Player) DropStep(Player);
}

// Player 1's lighting and fuse run to the end before player 2's: a cell painted by both in
// one frame ends blue, and a bomb lit in a frame already burns in that frame.
void UpdateBombs() {
  for (int Player = 0; Player < PlayerCount; ++Player) {
    LightingStep(Player);
    FuseStep(Player);
  }
}
