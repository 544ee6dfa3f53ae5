// web/frame_damage.cpp -- the changed draws of a frame, marked as tiles, given back as a few rectangles.
#include "platform/web/frame_damage.h"

#include <cstdint>
#include <cstring>

namespace {

// How far ahead the walk looks for the place where two lists meet again after they part. A frame
// that adds or drops a few draws (a bomb, a digit of a score) is found well within it.
constexpr int ResyncWindow = 32;

// In tiles; Right and Bottom excluded.
struct TileRect {
  int Left, Top, Right, Bottom;
};

int Area(const TileRect& R) {
  return (R.Right - R.Left) * (R.Bottom - R.Top);
}

TileRect BoxAround(const TileRect& A, const TileRect& B) {
  return TileRect{A.Left < B.Left ? A.Left : B.Left, A.Top < B.Top ? A.Top : B.Top,
                  A.Right > B.Right ? A.Right : B.Right, A.Bottom > B.Bottom ? A.Bottom : B.Bottom};
}

bool Overlap(const TileRect& A, const TileRect& B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

void MarkDraw(DamageMap& Map, const DrawCall& Call) {
  MarkDamage(Map, Call.X, Call.Y, Call.Width, Call.Height);
}

// The box around every marked tile (the map has one at least).
TileRect BoxAroundMarked(const DamageMap& Map) {
  TileRect Box{Map.Columns, Map.Rows, 0, 0};
  for (int Row = 0; Row < Map.Rows; ++Row)
    for (int Column = 0; Column < Map.Columns; ++Column)
      if (Map.Tiles[Row * Map.Columns + Column])
        Box = BoxAround(Box, TileRect{Column, Row, Column + 1, Row + 1});
  return Box;
}

// The marked tiles as disjoint rectangles: each row's runs, a run joined to the one above it when
// both span the same columns. False when they would take more than MaxDamageRuns.
bool SplitIntoRuns(const DamageMap& Map, TileRect* Runs, int& Count) {
  Count = 0;
  for (int Row = 0; Row < Map.Rows; ++Row) {
    const unsigned char* Tiles = Map.Tiles + Row * Map.Columns;
    for (int Column = 0; Column < Map.Columns;) {
      if (!Tiles[Column]) {
        ++Column;
        continue;
      }
      const int Start = Column;
      while (Column < Map.Columns && Tiles[Column]) ++Column;
      bool Joined = false;
      for (int K = 0; K < Count && !Joined; ++K) {
        TileRect& Above = Runs[K];
        if (Above.Bottom == Row && Above.Left == Start && Above.Right == Column) {
          Above.Bottom = Row + 1;
          Joined = true;
        }
      }
      if (Joined) continue;
      if (Count == MaxDamageRuns) return false;
      Runs[Count++] = TileRect{Start, Row, Column, Row + 1};
    }
  }
  return true;
}

void Remove(TileRect* Rects, int& Count, int At) {
  Rects[At] = Rects[--Count];
}

// Makes Rects[At] the box around it and Rects[Other], then takes in every rectangle the grown box
// overlaps, until it overlaps none: the rectangles stay disjoint.
void MergeInto(TileRect* Rects, int& Count, int At, int Other) {
  Rects[At] = BoxAround(Rects[At], Rects[Other]);
  Remove(Rects, Count, Other);
  if (At == Count) At = Other;  // it was the last one, moved into the gap
  for (bool Grown = true; Grown;) {
    Grown = false;
    for (int K = 0; K < Count; ++K) {
      if (K == At || !Overlap(Rects[At], Rects[K])) continue;
      Rects[At] = BoxAround(Rects[At], Rects[K]);
      Remove(Rects, Count, K);
      if (At == Count) At = K;
      Grown = true;
      break;
    }
  }
}

// The tiles that merging Rects[A] and Rects[B] would draw for nothing: the box around both, grown
// over every rectangle it comes to overlap (MergeInto takes those in too), less their own tiles.
int MergeWaste(const TileRect* Rects, int Count, int A, int B) {
  TileRect Box = BoxAround(Rects[A], Rects[B]);
  int Covered = Area(Rects[A]) + Area(Rects[B]);
  bool Taken[MaxDamageRuns] = {};
  Taken[A] = Taken[B] = true;
  for (bool Grown = true; Grown;) {
    Grown = false;
    for (int K = 0; K < Count; ++K)
      if (!Taken[K] && Overlap(Box, Rects[K])) {
        Box = BoxAround(Box, Rects[K]);
        Covered += Area(Rects[K]);
        Taken[K] = Grown = true;
      }
  }
  return Area(Box) - Covered;
}

// Merges the pair that wastes the fewest tiles while that is within MergeSlackTiles, or while
// there are more than MaxDamageRects.
void MergeNearby(TileRect* Rects, int& Count) {
  while (Count > 1) {
    int BestA = 0, BestB = 1;
    int BestWaste = -1;
    for (int A = 0; A < Count; ++A)
      for (int B = A + 1; B < Count; ++B) {
        const int Waste = MergeWaste(Rects, Count, A, B);
        if (BestWaste < 0 || Waste < BestWaste) {
          BestWaste = Waste;
          BestA = A;
          BestB = B;
        }
      }
    if (BestWaste > MergeSlackTiles && Count <= MaxDamageRects) return;
    MergeInto(Rects, Count, BestA, BestB);
  }
}

}  // namespace

void ClearDamage(DamageMap& Map, int Width, int Height) {
  if (Width < 0) Width = 0;
  if (Height < 0) Height = 0;
  if (!Map.Any && Map.Width == Width && Map.Height == Height) return;  // already empty
  int Tile = DamageTileSize;
  while (int64_t((Width + Tile - 1) / Tile) * ((Height + Tile - 1) / Tile) > MaxDamageTiles)
    Tile *= 2;
  Map.Width = Width;
  Map.Height = Height;
  Map.TileSize = Tile;
  Map.Columns = (Width + Tile - 1) / Tile;
  Map.Rows = (Height + Tile - 1) / Tile;
  Map.Any = false;
  std::memset(Map.Tiles, 0, std::size_t(Map.Columns) * std::size_t(Map.Rows));
}

void MarkDamage(DamageMap& Map, int X, int Y, int Width, int Height) {
  // Clipped in 64 bits: no extent overflows.
  int64_t Left = X, Top = Y, Right = int64_t(X) + Width, Bottom = int64_t(Y) + Height;
  if (Left < 0) Left = 0;
  if (Top < 0) Top = 0;
  if (Right > Map.Width) Right = Map.Width;
  if (Bottom > Map.Height) Bottom = Map.Height;
  if (Right <= Left || Bottom <= Top) return;
  const int FirstColumn = int(Left / Map.TileSize), LastColumn = int((Right - 1) / Map.TileSize);
  const int FirstRow = int(Top / Map.TileSize), LastRow = int((Bottom - 1) / Map.TileSize);
  for (int Row = FirstRow; Row <= LastRow; ++Row)
    std::memset(Map.Tiles + Row * Map.Columns + FirstColumn, 1,
                std::size_t(LastColumn - FirstColumn + 1));
  Map.Any = true;
}

void MarkChangedDraws(DamageMap& Map, const DrawCall* Old, int OldCount, const DrawCall* New,
                      int NewCount) {
  int I = 0, J = 0;
  while (I < OldCount && J < NewCount) {
    if (Old[I] == New[J]) {
      ++I;
      ++J;
      continue;
    }
    int Dropped = 0, Added = 0;
    for (int Ahead = 1; Ahead <= ResyncWindow; ++Ahead) {
      if (I + Ahead < OldCount && Old[I + Ahead] == New[J]) {
        Dropped = Ahead;
        break;
      }
      if (J + Ahead < NewCount && Old[I] == New[J + Ahead]) {
        Added = Ahead;
        break;
      }
    }
    if (Dropped == 0 && Added == 0) {  // no meeting place near: both changed
      MarkDraw(Map, Old[I++]);
      MarkDraw(Map, New[J++]);
      continue;
    }
    while (Dropped-- > 0) MarkDraw(Map, Old[I++]);
    while (Added-- > 0) MarkDraw(Map, New[J++]);
  }
  while (I < OldCount) MarkDraw(Map, Old[I++]);
  while (J < NewCount) MarkDraw(Map, New[J++]);
}

int DamageRects(const DamageMap& Map, PictureRect* Out) {
  if (!Map.Any) return 0;
  TileRect Rects[MaxDamageRuns];
  int Count = 0;
  if (!SplitIntoRuns(Map, Rects, Count)) {
    Rects[0] = BoxAroundMarked(Map);
    Count = 1;
  }
  MergeNearby(Rects, Count);
  for (int K = 0; K < Count; ++K) {
    const TileRect& R = Rects[K];
    const int Left = R.Left * Map.TileSize, Top = R.Top * Map.TileSize;
    const int Right = R.Right * Map.TileSize < Map.Width ? R.Right * Map.TileSize : Map.Width;
    const int Bottom = R.Bottom * Map.TileSize < Map.Height ? R.Bottom * Map.TileSize : Map.Height;
    Out[K] = PictureRect{Left, Top, Right - Left, Bottom - Top};
  }
  return Count;
}
