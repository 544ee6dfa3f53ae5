// test_frame_damage.cpp -- which rectangles of the picture go out after a frame: tables of two
// frames' draw lists (a cursor that moves, a bomb that appears, a score that gains a digit...) and
// random edits of random lists, each checked pixel by pixel against both lists drawn for real.
#include "platform/web/frame_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

namespace {

constexpr uintptr_t Cells = 1;   // the atlas tags of the lists below
constexpr uintptr_t Glyphs = 2;
constexpr int PictureWidth = 1280, PictureHeight = 720;
constexpr int BoardLeft = 128, BoardTop = 16, Cell = 32;

using List = std::vector<DrawCall>;
using Rects = std::vector<std::tuple<int, int, int, int>>;  // x, y, width, height; sorted

DrawCall Box(int X, int Y, int Width, int Height, uint32_t Color) {
  return DrawCall{0, 0, 0, X, Y, Width, Height, Color};
}

DrawCall Clear() {
  return Box(0, 0, PictureWidth, PictureHeight, 0);
}

// Image Image of the cell atlas (32 x 32 each) on board cell (Column, Row).
DrawCall OnCell(int Column, int Row, int Image) {
  return DrawCall{Cells, Image * Cell, 0, BoardLeft + Column * Cell, BoardTop + Row * Cell, Cell,
                  Cell, 0xFFFFFF};
}

// A line of digits at (X, Y), 10 pixels a character, in white.
void AddText(List& Draws, int X, int Y, const char* Text) {
  for (int K = 0; Text[K] != '\0'; ++K)
    Draws.push_back(DrawCall{Glyphs, (Text[K] - '0') * 10, 0, X + K * 10, Y + 3, 9, 12, 0xFFFFFF});
}

// A frame of the match: the clear, 8 x 4 cells of image 0 but for the Changed ones, the cursor
// (image 3), the two scores.
struct Frame {
  std::vector<std::tuple<int, int, int>> Changed;  // column, row, image
  std::vector<std::tuple<int, int, int>> Extra;    // drawn over the cells (bombs): column, row, image
  int CursorColumn = 0, CursorRow = 0;
  const char* Red = "0";
  const char* Blue = "0";
};

List Draw(const Frame& F) {
  List Draws{Clear()};
  for (int Row = 0; Row < 4; ++Row)
    for (int Column = 0; Column < 8; ++Column) {
      int Image = 0;
      for (const auto& C : F.Changed)
        if (std::get<0>(C) == Column && std::get<1>(C) == Row) Image = std::get<2>(C);
      Draws.push_back(OnCell(Column, Row, Image));
    }
  for (const auto& E : F.Extra) Draws.push_back(OnCell(std::get<0>(E), std::get<1>(E), std::get<2>(E)));
  Draws.push_back(OnCell(F.CursorColumn, F.CursorRow, 3));
  AddText(Draws, 0, 360, F.Red);
  AddText(Draws, 1152, 360, F.Blue);
  return Draws;
}

DamageMap Map;  // 64 KB: not on the stack

Rects Damage(const List& Old, const List& New, int Width = PictureWidth,
             int Height = PictureHeight) {
  ClearDamage(Map, Width, Height);
  MarkChangedDraws(Map, Old.data(), int(Old.size()), New.data(), int(New.size()));
  PictureRect Out[MaxDamageRects];
  const int Count = DamageRects(Map, Out);
  Rects Result;
  for (int K = 0; K < Count; ++K) Result.emplace_back(Out[K].X, Out[K].Y, Out[K].Width, Out[K].Height);
  std::sort(Result.begin(), Result.end());
  return Result;
}

struct DamageCase {
  const char* Name;
  List Old;
  List New;
  Rects Expected;
};

Frame Moved(int Column, int Row) {
  Frame F;
  F.CursorColumn = Column;
  F.CursorRow = Row;
  return F;
}

Frame WithBomb(int Column, int Row) {
  Frame F;
  F.Extra = {{Column, Row, 4}};
  return F;
}

Frame Scores(const char* Red, const char* Blue) {
  Frame F;
  F.Red = Red;
  F.Blue = Blue;
  return F;
}

Frame Blasted(int Column, int Row, int Image) {
  Frame F;
  F.Changed = {{Column, Row, Image}, {Column - 1, Row, Image}, {Column + 1, Row, Image},
               {Column, Row - 1, Image}, {Column, Row + 1, Image}};
  return F;
}

std::vector<DamageCase> Cases() {
  return {
      {"nothing changed: nothing goes out", Draw(Frame{}), Draw(Frame{}), {}},
      {"one cell's image changed: that cell", Draw(Frame{}), Draw(Frame{{{2, 1, 1}}, {}, 0, 0}),
       {{192, 48, 32, 32}}},
      {"the cursor moved right: the two cells, as one", Draw(Moved(0, 0)), Draw(Moved(1, 0)),
       {{128, 16, 64, 32}}},
      {"the cursor moved down: the two cells, as one", Draw(Moved(5, 1)), Draw(Moved(5, 2)),
       {{288, 48, 32, 64}}},
      {"the cursor jumped far: two cells apart", Draw(Moved(0, 0)), Draw(Moved(7, 3)),
       {{128, 16, 32, 32}, {352, 112, 32, 32}}},
      {"a bomb added between the cells and the cursor: its cell alone", Draw(Frame{}),
       Draw(WithBomb(4, 2)), {{256, 80, 32, 32}}},
      {"a bomb gone: its cell alone", Draw(WithBomb(4, 2)), Draw(Frame{}), {{256, 80, 32, 32}}},
      {"a blast's cross of five cells: three rows, its corners left out",
       Draw(Frame{}), Draw(Blasted(3, 2, 1)),
       {{192, 80, 96, 32}, {224, 48, 32, 32}, {224, 112, 32, 32}}},
      {"a score from 9 to 10: its glyphs", Draw(Scores("9", "0")), Draw(Scores("10", "0")),
       {{0, 352, 32, 32}}},
      {"both scores changed: two places", Draw(Scores("7", "3")), Draw(Scores("8", "4")),
       {{0, 352, 16, 32}, {1152, 352, 16, 32}}},
      {"from no list to a frame: the whole picture", {}, Draw(Frame{}), {{0, 0, 1280, 720}}},
      {"two overlapping draws swapped: where the moved one lies",
       {Clear(), Box(0, 0, 32, 32, 1), Box(16, 16, 32, 32, 2)},
       {Clear(), Box(16, 16, 32, 32, 2), Box(0, 0, 32, 32, 1)}, {{0, 0, 32, 32}}},
      {"the same draw in another colour", {Clear(), Box(40, 40, 8, 8, 1)},
       {Clear(), Box(40, 40, 8, 8, 2)}, {{32, 32, 16, 16}}},
      {"a draw partly off the picture: clipped to it", {Clear()},
       {Clear(), Box(-10, 700, 20, 40, 1)}, {{0, 688, 16, 32}}},
      {"a draw wholly off the picture: nothing", {Clear()}, {Clear(), Box(1280, 0, 20, 20, 1)}, {}},
      {"a one-pixel draw: its whole tile", {Clear()}, {Clear(), Box(17, 17, 1, 1, 1)},
       {{16, 16, 16, 16}}},
  };
}

TEST(FrameDamage, TwoFramesGiveTheRectanglesThatChanged) {
  for (const DamageCase& Case : Cases()) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Damage(Case.Old, Case.New), Case.Expected);
  }
}

TEST(FrameDamage, APictureNotOfWholeTilesIsClippedAtItsEdges) {
  const List Old{Box(0, 0, 1000, 700, 0)};
  const List New{Box(0, 0, 1000, 700, 0), Box(990, 690, 50, 50, 1)};
  EXPECT_EQ(Damage(Old, New, 1000, 700), (Rects{{976, 688, 24, 12}}));
}

TEST(FrameDamage, AHugePictureTakesLargerTiles) {
  const List Old{Box(0, 0, 8192, 8192, 0)};
  const List New{Box(0, 0, 8192, 8192, 0), Box(40, 40, 1, 1, 1)};
  EXPECT_EQ(Damage(Old, New, 8192, 8192), (Rects{{32, 32, 32, 32}}));
}

TEST(FrameDamage, ManyScatteredChangesAreCappedAndStillCoverEveryOne) {
  List Old{Clear()}, New{Clear()};
  // 30 single cells changed, each far from the others.
  for (int K = 0; K < 30; ++K) {
    const int X = (K % 8) * 160, Y = (K / 8) * 144;
    Old.push_back(Box(X, Y, 32, 32, 1));
    New.push_back(Box(X, Y, 32, 32, 2));
  }
  const Rects Got = Damage(Old, New);
  EXPECT_LE(Got.size(), std::size_t(MaxDamageRects));
  EXPECT_GT(Got.size(), 1u);  // merged, but not into one box
  for (int K = 0; K < 30; ++K) {
    const int X = (K % 8) * 160, Y = (K / 8) * 144;
    bool Covered = false;
    for (const auto& R : Got)
      Covered = Covered || (std::get<0>(R) <= X && std::get<1>(R) <= Y &&
                            X + 32 <= std::get<0>(R) + std::get<2>(R) &&
                            Y + 32 <= std::get<1>(R) + std::get<3>(R));
    EXPECT_TRUE(Covered) << "the change at " << X << "," << Y;
  }
}

TEST(FrameDamage, AChequerOfChangesIsTakenAsTheBoxAroundThem) {
  List Old{Clear()}, New{Clear()};
  for (int Row = 0; Row < 12; ++Row)
    for (int Column = 0; Column < 12; ++Column)
      if ((Row + Column) % 2 == 0) {
        Old.push_back(Box(64 + Column * 32, 64 + Row * 32, 16, 16, 1));
        New.push_back(Box(64 + Column * 32, 64 + Row * 32, 16, 16, 2));
      }
  EXPECT_EQ(Damage(Old, New), (Rects{{64, 64, 368, 368}}));
}

// ---- Random frames drawn for real -------------------------------------------------------------

constexpr int SmallWidth = 96, SmallHeight = 64;

struct Random {
  uint32_t State;
  int Below(int N) {
    State = State * 1664525u + 1013904223u;
    return int((State >> 8) % uint32_t(N));
  }
};

// A box covers its pixels; an atlas draw mixes its texels into what lies below, so that the order
// of draws and what is under them both show, as blending does.
std::vector<uint32_t> Render(const List& Draws) {
  std::vector<uint32_t> Pixels(SmallWidth * SmallHeight, 0);
  for (const DrawCall& D : Draws)
    for (int Y = std::max(D.Y, 0); Y < std::min(D.Y + D.Height, SmallHeight); ++Y)
      for (int X = std::max(D.X, 0); X < std::min(D.X + D.Width, SmallWidth); ++X) {
        uint32_t& P = Pixels[Y * SmallWidth + X];
        if (D.Source == 0) {
          P = D.Color;
        } else {
          const uint32_t Texel = uint32_t(D.Source) * 2654435761u ^
                                 uint32_t((D.SourceX + X - D.X) * 40503 + (D.SourceY + Y - D.Y));
          P = P * 31u + (Texel ^ D.Color);
        }
      }
  return Pixels;
}

DrawCall RandomDraw(Random& R) {
  DrawCall D{uintptr_t(R.Below(3)), R.Below(4), R.Below(4), R.Below(SmallWidth + 20) - 10,
             R.Below(SmallHeight + 20) - 10, 1 + R.Below(24), 1 + R.Below(24),
             uint32_t(R.Below(3))};
  return D;
}

TEST(FrameDamage, EveryPixelThatDiffersLiesInOneRectangleOnly) {
  Random R{12345};
  for (int Trial = 0; Trial < 2000; ++Trial) {
    List Old{Box(0, 0, SmallWidth, SmallHeight, 7)};
    const int Count = R.Below(40);
    for (int K = 0; K < Count; ++K) Old.push_back(RandomDraw(R));
    List New = Old;
    const int Edits = R.Below(6);
    for (int E = 0; E < Edits; ++E) {
      const int At = 1 + R.Below(int(New.size()));
      switch (R.Below(4)) {
        case 0:  // a draw added
          New.insert(New.begin() + At, RandomDraw(R));
          break;
        case 1:  // one removed
          if (At < int(New.size())) New.erase(New.begin() + At);
          break;
        case 2:  // one changed
          if (At < int(New.size())) New[At].Color ^= 1;
          break;
        default:  // two swapped
          if (At + 1 < int(New.size())) std::swap(New[At], New[At + 1]);
          break;
      }
    }
    const std::vector<uint32_t> Before = Render(Old), After = Render(New);
    ClearDamage(Map, SmallWidth, SmallHeight);
    MarkChangedDraws(Map, Old.data(), int(Old.size()), New.data(), int(New.size()));
    PictureRect Out[MaxDamageRects];
    const int Got = DamageRects(Map, Out);
    ASSERT_LE(Got, MaxDamageRects);
    for (int Y = 0; Y < SmallHeight; ++Y)
      for (int X = 0; X < SmallWidth; ++X) {
        int In = 0;
        for (int K = 0; K < Got; ++K)
          In += Out[K].X <= X && X < Out[K].X + Out[K].Width && Out[K].Y <= Y &&
                Y < Out[K].Y + Out[K].Height;
        ASSERT_LE(In, 1) << "rectangles overlap at " << X << "," << Y << " (trial " << Trial << ")";
        if (Before[Y * SmallWidth + X] != After[Y * SmallWidth + X]) {
          ASSERT_EQ(In, 1) << "a changed pixel left out at " << X << "," << Y << " (trial "
                           << Trial << ")";
        }
      }
    if (Old == New) {
      ASSERT_EQ(Got, 0) << "trial " << Trial;
    }
  }
}

}  // namespace
