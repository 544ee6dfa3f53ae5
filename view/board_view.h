// board_view.h -- the six pictures and the drawing of the board, bombs and cursors.
#pragma once

#include "match/match_state.h"

constexpr int CellPixels = 32;
constexpr int BoardLeft = 128;  // x of column 0's left edge (4 cells of room for a score)
constexpr int BoardTop = 16;    // y of row 0's top edge

// Image handles from the platform's image load; -1 where a load failed (never drawn).
struct ImageSet {
  int WhiteCellImage;
  int RedCellImage;
  int BlueCellImage;
  int CursorImage;
  int Player1BombImage;
  int Player2BombImage;
};

extern ImageSet Images;

// Loads the six pictures from media/ under the working directory; checks nothing.
void LoadImageSet();

// Draws every cell, then player 1's bombs, player 2's bombs, cursor 1, cursor 2.
void DrawBoard();
