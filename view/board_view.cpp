// board_view.cpp -- LoadImageSet and DrawBoard.
#include "view/board_view.h"

#include "platform/platform.h"

ImageSet Images = {-1, -1, -1, -1, -1, -1};

void LoadImageSet() {
  Images.WhiteCellImage = LoadImage("media\\siro.png");
  Images.RedCellImage = LoadImage("media\\aka.png");
  Images.BlueCellImage = LoadImage("media\\ao.png");
  Images.CursorImage = LoadImage("media\\kasoru.png");
  Images.Player1BombImage = LoadImage("media\\sp.png");
  Images.Player2BombImage = LoadImage("media\\sp2.png");
}

namespace {

void DrawOnCell(int X, int Y, int Image) {
  DrawImage(BoardLeft + X * CellPixels, BoardTop + Y * CellPixels, Image);
}

int CellImage(CellColor Color) {
  switch (Color) {
    case Red:
      return Images.RedCellImage;
    case Blue:
      return Images.BlueCellImage;
    default:
      return Images.WhiteCellImage;
  }
}

}  // namespace

void DrawBoard() {
  for (int Y = 0; Y < BoardRows; ++Y)
    for (int X = 0; X < BoardColumns; ++X) DrawOnCell(X, Y, CellImage(Match.Cells[Y][X]));

  const int BombImages[PlayerCount] = {Images.Player1BombImage, Images.Player2BombImage};
  for (int Player = 0; Player < PlayerCount; ++Player)
    for (const BombSlot& Slot : Match.Bombs[Player])
      if (Slot.Placed) DrawOnCell(Slot.X, Slot.Y, BombImages[Player]);  // lit or not, alike

  for (const PlayerState& Cursor : Match.Players)
    DrawOnCell(Cursor.X, Cursor.Y, Images.CursorImage);
}
