// match_state.h -- the one record of the match: board, cursors, bomb slots, and its constants.
#pragma once

#include <cstdint>

constexpr int BoardColumns = 32;
constexpr int BoardRows = 22;
constexpr int BombSlotsPerPlayer = 3;
constexpr int FuseFrames = 15;      // a lit bomb blasts when its Fuse reaches this
constexpr int MoveRepeatWait = 10;  // frames a cursor waits after a move
constexpr int MatchFrames = 6000;  // start of the countdown; the match plays MatchFrames + 1 frames
constexpr int PlayerCount = 2;

enum CellColor : int32_t { White = 0, Red = 1, Blue = 2 };

typedef CellColor Board[BoardRows][BoardColumns];  // addressed [Y][X]

struct PlayerState {
  int32_t X;           // cursor column, 0..31
  int32_t Y;           // cursor row, 0..21
  int32_t RepeatWait;  // frames before the cursor may move again, 0..10
};

// A free slot (Placed 0) keeps the cell of its last bomb in X and Y: lighting looks at it.
struct BombSlot {
  int32_t X;
  int32_t Y;
  double Fuse;  // fuse steps made since lit; only ever whole numbers 0..15
  int32_t Placed;
  int32_t Lit;
};

// Player 1 is index 0 (red), player 2 index 1 (blue).
struct MatchState {
  Board Cells;
  PlayerState Players[PlayerCount];
  BombSlot Bombs[PlayerCount][BombSlotsPerPlayer];
};

extern MatchState Match;

// Brings Match into its initial state: all white, cursors in opposite corners, slots free.
void ResetMatch();

// Number of cells of the board holding Color.
int CountCells(CellColor Color);

// The colour a player's blasts paint.
inline CellColor ColorOfPlayer(int Player) {
  return Player == 0 ? Red : Blue;
}

// Per-frame rules, called in this order by the match loop.
void MoveCursors();
void PlaceBombs();
void UpdateBombs();
