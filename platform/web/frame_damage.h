// web/frame_damage.h -- which rectangles of the picture a frame changed, found from its list of draws
// and the last shown frame's. Pure decisions on lists and rectangles: no SDL, no clock.
//
// The caller keeps each frame's draws in order, marks what changed on a DamageMap (whole tiles of
// the picture), and takes back a few disjoint rectangles that cover every changed pixel: it redraws
// only those (each pixel once) and hands only those on to the screen. A frame that changed nothing
// gives no rectangle at all.
#pragma once

#include <cstdint>

// One draw of a frame, everything that decides its pixels: the same draw over the same pixels
// gives the same pixels. The caller's atlases never change where a draw has taken from them.
struct DrawCall {
  uintptr_t Source;        // the atlas drawn from (any non-zero tag), or 0: a box of Color
  int SourceX, SourceY;    // the corner taken from the atlas (unscaled: Width x Height of it)
  int X, Y, Width, Height; // where on the picture, before clipping
  uint32_t Color;          // the box's colour, or the colour the atlas is modulated by

  bool operator==(const DrawCall& Other) const {
    return Source == Other.Source && SourceX == Other.SourceX && SourceY == Other.SourceY &&
           X == Other.X && Y == Other.Y && Width == Other.Width && Height == Other.Height &&
           Color == Other.Color;
  }
};

struct PictureRect {
  int X, Y, Width, Height;
};

// Damage is kept to whole tiles: 16 x 16 pixels (larger only for a picture over 4096 x 4096), so a
// 32 x 32 cell on any even row or column is four tiles.
constexpr int DamageTileSize = 16;
constexpr int MaxDamageTiles = 256 * 256;
// At most this many rectangles go out a frame: every rectangle is one call into the page.
constexpr int MaxDamageRects = 16;
// Two rectangles become one when the box around both wastes no more than this many tiles (one
// cell): a pixel drawn for nothing costs less than another call.
constexpr int MergeSlackTiles = 4;
// Runs of tiles a map may break into before it is taken whole as the box around them all (merging
// them costs the square of their number).
constexpr int MaxDamageRuns = 32;

struct DamageMap {
  int Width = 0, Height = 0;  // the picture's, in pixels
  int TileSize = DamageTileSize;
  int Columns = 0, Rows = 0;
  bool Any = false;                        // some tile is marked
  unsigned char Tiles[MaxDamageTiles];     // Columns x Rows, 1 where changed
};

// Starts an empty map for a Width x Height picture.
void ClearDamage(DamageMap& Map, int Width, int Height);

// Marks every tile that the rectangle (clipped to the picture) touches.
void MarkDamage(DamageMap& Map, int X, int Y, int Width, int Height);

// Marks where the picture drawn by New (in order, from the same start) can differ from the one
// drawn by Old: the places of the draws that are not in both lists in the same order. The lists
// are walked side by side; where they part, the nearest draw where they meet again (within a few
// dozen) takes the ones between as added or removed, else the two draws count as changed.
void MarkChangedDraws(DamageMap& Map, const DrawCall* Old, int OldCount, const DrawCall* New,
                      int NewCount);

// The marked tiles as at most MaxDamageRects disjoint rectangles in pixels (clipped to the
// picture), together covering every marked tile; 0 when none is marked. Nearby rectangles are
// merged (MergeSlackTiles), and the cheapest pairs merged further while there are too many.
int DamageRects(const DamageMap& Map, PictureRect* Out);
