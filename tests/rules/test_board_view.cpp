// test_board_view.cpp -- LoadImageSet and DrawBoard: paths, order, positions, images.
#include <vector>

#include "frame_driver.h"

namespace {

// Compares the log of the fake platform with expected lists of loads and draws. The load test
// matches these paths with the log entry by entry. A drawing test fills Match and loads Images
// first, because the expectations read their handles from Images. DrawsOfOneBoard then turns one
// DrawBoard call into a list of draws, ExpectCellPass checks its first 704 entries against
// Match.Cells, and ExpectAfterCells checks what follows: bombs, then cursors.
const char* const ImagePaths[6] = {"media\\siro.png",   "media\\aka.png", "media\\ao.png",
                                   "media\\kasoru.png", "media\\sp.png",  "media\\sp2.png"};

struct Draw {
  int X, Y, Image;
};

// Logging starts just before DrawBoard, and the exact counts in the tests rest on earlier calls,
// such as those of LoadImageSet, staying out of the list.
std::vector<Draw> DrawsOfOneBoard() {
  FakeStartLogging();
  DrawBoard();
  std::vector<Draw> Draws;
  for (int I = 0; I < FakeLogLength(); ++I) {
    const FakeCall& Call = FakeLogAt(I);
    // A call of another kind fails the test but still joins the list. A fatal ASSERT cannot stand
    // here, since it returns nothing and this function returns a vector.
    EXPECT_EQ(Call.Kind, CallDrawImage) << "call " << I;
    Draws.push_back(Draw{Call.X, Call.Y, Call.Value});
  }
  return Draws;
}

// The pixel sums are written out here instead of using CellPixelX and CellPixelY. Cell (31, 21)
// gives 128 + 992 = 1120 and 16 + 672 = 688.
Draw OnCell(int X, int Y, int Image) {
  return Draw{128 + X * 32, 16 + Y * 32, Image};
}

// The 704 cell draws row by row, each with the image of its cell's colour.
void ExpectCellPass(const std::vector<Draw>& Draws) {
  // A shorter list would be read past its end below. The fatal check leaves this function but not
  // the test that called it.
  ASSERT_GE(Draws.size(), 704u);
  // Indexed by the cell's value, so the order here relies on White, Red and Blue being 0, 1 and 2.
  const int ByColor[3] = {Images.WhiteCellImage, Images.RedCellImage, Images.BlueCellImage};
  for (int Y = 0; Y < 22; ++Y)
    for (int X = 0; X < 32; ++X) {
      // Draws run along a row before going down: cell (3, 2) is draw 2 * 32 + 3 = 67.
      const Draw& D = Draws[Y * 32 + X];
      EXPECT_EQ(D.X, 128 + X * 32) << X << "," << Y;
      EXPECT_EQ(D.Y, 16 + Y * 32) << X << "," << Y;
      EXPECT_EQ(D.Image, ByColor[Match.Cells[Y][X]]) << X << "," << Y;
    }
}

void ExpectAfterCells(const std::vector<Draw>& Draws, const std::vector<Draw>& Expected) {
  // The size must match exactly, so a surplus draw after the last cursor fails as surely as a
  // lacking one.
  ASSERT_EQ(Draws.size(), 704 + Expected.size());
  for (std::size_t I = 0; I < Expected.size(); ++I) {
    EXPECT_EQ(Draws[704 + I].X, Expected[I].X) << "draw " << 704 + I;
    EXPECT_EQ(Draws[704 + I].Y, Expected[I].Y) << "draw " << 704 + I;
    EXPECT_EQ(Draws[704 + I].Image, Expected[I].Image) << "draw " << 704 + I;
  }
}

TEST(BoardView, LoadImageSetLoadsSixPathsInOrderIntoTheirFields) {
  FakeReset();
  FakeFailImage("media\\ao.png");  // a failure takes no later picture's place
  LoadImageSet();
  ASSERT_EQ(FakeLogLength(), 6);
  int Handles[6];
  for (int I = 0; I < 6; ++I) {
    EXPECT_EQ(FakeLogAt(I).Kind, CallLoadImage);
    EXPECT_STREQ(FakeLogAt(I).Text, ImagePaths[I]);
    Handles[I] = FakeLogAt(I).Value;
  }
  EXPECT_EQ(Images.WhiteCellImage, Handles[0]);
  EXPECT_EQ(Images.RedCellImage, Handles[1]);
  // The failed load leaves -1 in its own field, and the three pictures after it still get the
  // handles logged for them.
  EXPECT_EQ(Images.BlueCellImage, -1);
  EXPECT_EQ(Images.CursorImage, Handles[3]);
  EXPECT_EQ(Images.Player1BombImage, Handles[4]);
  EXPECT_EQ(Images.Player2BombImage, Handles[5]);
  // Six different handles, or the checks below could not tell the pictures apart.
  FakeReset();
  LoadImageSet();
  const int All[6] = {Images.WhiteCellImage, Images.RedCellImage,     Images.BlueCellImage,
                      Images.CursorImage,    Images.Player1BombImage, Images.Player2BombImage};
  for (int I = 0; I < 6; ++I)
    for (int J = I + 1; J < 6; ++J) EXPECT_NE(All[I], All[J]);
}

TEST(BoardView, FirstFrameAllWhiteThenBothCursorsInTheirCorners) {
  StartFrameTest();
  const std::vector<Draw> Draws = DrawsOfOneBoard();
  ExpectCellPass(Draws);
  // The size is tested again because a fatal failure inside ExpectCellPass does not end this test.
  for (int I = 0; I < 704 && I < int(Draws.size()); ++I)
    EXPECT_EQ(Draws[I].Image, Images.WhiteCellImage);
  ExpectAfterCells(Draws, {{128, 16, Images.CursorImage}, {1120, 688, Images.CursorImage}});
}

TEST(BoardView, EachCellDrawnWithItsColoursImage) {
  StartFrameTest();
  // Seven leaves 1 and Y * 3 leaves 0 modulo 3, so columns 0, 1, 2, 3 get values 0, 1, 2, 0 in
  // each row, and side neighbours differ.
  for (int Y = 0; Y < 22; ++Y)
    for (int X = 0; X < 32; ++X) Match.Cells[Y][X] = CellColor((X * 7 + Y * 3) % 3);
  ExpectCellPass(DrawsOfOneBoard());
}

// Placed bombs, player 1's in slot order then player 2's, then cursor 1 and cursor 2; free
// slots draw nothing wherever their stored cell is.
TEST(BoardView, BombsThenCursorsInOrderSkippingFreeSlots) {
  StartFrameTest();
  // Read once after StartFrameTest has loaded the pictures, then shared by the whole table; the
  // loop below resets the match but not the images.
  const int B1 = Images.Player1BombImage, B2 = Images.Player2BombImage, C = Images.CursorImage;
  struct Case {
    const char* Name;
    BombSlot Slots[2][3];
    PlayerState Cursors[2];
    // The draws expected from index 704 on, after the cells.
    std::vector<Draw> After;
  };
  const Case Cases[] = {
      {"free slots at (0,0) under cursor 1 draw nothing",
       {{FreeSlot(0, 0), FreeSlot(0, 0), FreeSlot(0, 0)},
        {FreeSlot(0, 0), FreeSlot(0, 0), FreeSlot(0, 0)}},
       {{0, 0, 0}, {31, 21, 0}},
       {OnCell(0, 0, C), OnCell(31, 21, C)}},
      {"every slot placed: slot order, player 1 first",
       {{PlacedBomb(3, 4), PlacedBomb(1, 2), PlacedBomb(5, 6)},
        {PlacedBomb(30, 1), PlacedBomb(0, 21), PlacedBomb(2, 2)}},
       {{10, 11, 0}, {12, 13, 0}},
       {OnCell(3, 4, B1), OnCell(1, 2, B1), OnCell(5, 6, B1), OnCell(30, 1, B2), OnCell(0, 21, B2),
        OnCell(2, 2, B2), OnCell(10, 11, C), OnCell(12, 13, C)}},
      {"free slots between placed ones are skipped, free ones holding cells too",
       {{PlacedBomb(3, 4), FreeSlot(0, 0), PlacedBomb(5, 6)},
        {FreeSlot(9, 9), PlacedBomb(8, 8), FreeSlot(7, 7)}},
       {{0, 0, 0}, {31, 21, 0}},
       {OnCell(3, 4, B1), OnCell(5, 6, B1), OnCell(8, 8, B2), OnCell(0, 0, C), OnCell(31, 21, C)}},
      {"lit and unlit bombs drawn alike",
       {{LitBomb(3, 4, 1), PlacedBomb(4, 4), LitBomb(5, 4, 15)},
        {LitBomb(6, 4, 9), FreeSlot(0, 0), FreeSlot(0, 0)}},
       {{0, 0, 0}, {31, 21, 0}},
       {OnCell(3, 4, B1), OnCell(4, 4, B1), OnCell(5, 4, B1), OnCell(6, 4, B2), OnCell(0, 0, C),
        OnCell(31, 21, C)}},
      {"two bombs of one player on one cell drawn twice at one place, under a shared cursor cell",
       {{PlacedBomb(7, 7), PlacedBomb(7, 7), FreeSlot(0, 0)},
        {PlacedBomb(7, 7), FreeSlot(0, 0), FreeSlot(0, 0)}},
       {{7, 7, 0}, {7, 7, 0}},
       {OnCell(7, 7, B1), OnCell(7, 7, B1), OnCell(7, 7, B2), OnCell(7, 7, C), OnCell(7, 7, C)}},
      {"only player 2 has bombs",
       {{FreeSlot(1, 1), FreeSlot(2, 2), FreeSlot(3, 3)},
        {FreeSlot(0, 0), FreeSlot(0, 0), PlacedBomb(31, 0)}},
       {{4, 5, 0}, {6, 7, 3}},
       {OnCell(31, 0, B2), OnCell(4, 5, C), OnCell(6, 7, C)}},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    ResetMatch();
    for (int P = 0; P < 2; ++P) {
      Match.Players[P] = K.Cursors[P];
      for (int S = 0; S < 3; ++S) Match.Bombs[P][S] = K.Slots[P][S];
    }
    const std::vector<Draw> Draws = DrawsOfOneBoard();
    ExpectCellPass(Draws);
    ExpectAfterCells(Draws, K.After);
  }
}

// A picture that failed to load is drawn with handle -1 and the drawing goes on.
TEST(BoardView, FailedImagesArePassedAsMinusOne) {
  FakeReset();
  FakeFailImage("media\\aka.png");
  FakeFailImage("media\\kasoru.png");
  ResetMatch();
  LoadImageSet();
  // Cells takes the row first, so this is cell (1, 0), draw 1, and the blue one is cell (2, 0),
  // draw 2.
  Match.Cells[0][1] = Red;
  Match.Cells[0][2] = Blue;
  Match.Bombs[0][0] = PlacedBomb(4, 4);
  const std::vector<Draw> Draws = DrawsOfOneBoard();
  // One bomb and two cursors follow the cells. The check is fatal because the lines below index up
  // to 706.
  ASSERT_EQ(Draws.size(), 704u + 3u);
  EXPECT_EQ(Draws[0].Image, Images.WhiteCellImage);
  // Without this, a white image that also failed would pass the comparison above as -1 against -1.
  EXPECT_GE(Draws[0].Image, 0);
  EXPECT_EQ(Draws[1].Image, -1);
  EXPECT_EQ(Draws[2].Image, Images.BlueCellImage);
  EXPECT_GE(Draws[2].Image, 0);
  EXPECT_EQ(Draws[704].Image, Images.Player1BombImage);
  EXPECT_EQ(Draws[705].Image, -1);
  EXPECT_EQ(Draws[706].Image, -1);
  // The second cursor keeps its place at column 31 although its picture is lacking.
  EXPECT_EQ(Draws[706].X, 1120);
}

}  // namespace
