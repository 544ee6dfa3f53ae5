// test_images.cpp -- PNG loading (good, broken and refused files), alpha blending, black left
// out of images without alpha, clipping and the limits of the image table and atlas.
#include "tests/layer/layer_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <fcntl.h>
#include <string>
#include <vector>

namespace {

uint32_t Rgb(int Red, int Green, int Blue) {
  return MakeColor(Red, Green, Blue);
}

// Source over destination by the source's alpha, per channel, 0..255.
int Blend(int Source, int Destination, int Alpha) {
  return (Source * Alpha + Destination * (255 - Alpha) + 127) / 255;
}

void ExpectNear(uint32_t Got, uint32_t Want, int Margin) {
  for (int Shift : {16, 8, 0}) {
    const int G = int(Got >> Shift) & 0xFF;
    const int W = int(Want >> Shift) & 0xFF;
    EXPECT_NEAR(G, W, Margin) << std::hex << "got " << Got << " want " << Want;
  }
}

std::vector<char> ReadFixture(const char* Path) {
  std::vector<char> Bytes;
  if (std::FILE* File = std::fopen(Path, "rb")) {
    char Buffer[4096];
    std::size_t Got;
    while ((Got = std::fread(Buffer, 1, sizeof Buffer, File)) > 0)
      Bytes.insert(Bytes.end(), Buffer, Buffer + Got);
    std::fclose(File);
  }
  return Bytes;
}

void WriteFile(const std::string& Path, const char* Bytes, std::size_t Size) {
  std::FILE* File = std::fopen(Path.c_str(), "wb");
  ASSERT_NE(File, nullptr);
  if (Size > 0) {
    EXPECT_EQ(std::fwrite(Bytes, 1, Size, File), Size);
  }
  std::fclose(File);
}

const uint32_t Backdrop = 0x5A5A5A;  // (90,90,90)

TEST(Images, AlphaImagesBlendByAlphaAndKeepBlack) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  struct Pixel {
    int Red, Green, Blue, Alpha;  // as stored in the fixture
  };
  struct Case {
    const char* Path;
    Pixel Pixels[3];  // the fixture's one row
  };
  const Case Cases[] = {
      {"fixtures/alpha_rgba.png", {{255, 0, 0, 128}, {0, 0, 0, 255}, {255, 255, 255, 0}}},
      {"fixtures/alpha_grey.png", {{0, 0, 0, 255}, {255, 255, 255, 0}, {200, 200, 200, 64}}},
      {"fixtures/alpha_palette.png", {{0, 0, 0, 255}, {255, 255, 255, 0}, {0, 255, 0, 128}}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Path);
    const int Handle = LoadImage(C.Path);
    ASSERT_GE(Handle, 0);
    ClearDrawTarget();
    FillBox(0, 0, 20, 20, Backdrop);
    DrawImage(5, 7, Handle);
    for (int X = 0; X < 3; X++) {
      const Pixel& P = C.Pixels[X];
      const uint32_t Want =
          Rgb(Blend(P.Red, 90, P.Alpha), Blend(P.Green, 90, P.Alpha), Blend(P.Blue, 90, P.Alpha));
      ExpectNear(ReadPixel(5 + X, 7), Want, 2);
    }
    EXPECT_EQ(ReadPixel(4, 7), Backdrop);
    EXPECT_EQ(ReadPixel(8, 7), Backdrop);
    EXPECT_EQ(ReadPixel(5, 8), Backdrop);
  }
}

TEST(Images, ImagesWithoutAlphaLeaveBlackOut) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  constexpr uint32_t Out = 0xFFFFFFFF;  // the backdrop shows through
  struct Case {
    const char* Path;
    int Width, Height;
    uint32_t Pixels[8];  // row by row
  };
  const Case Cases[] = {
      {"fixtures/keyed_rgb.png",
       4,
       2,
       {Out, 0xFF0000, Out, 0x00FF00, 0x0000FF, Out, 0xFFFFFF, Out}},
      {"fixtures/keyed_palette.png", 2, 2, {Out, 0xC86432, 0xC86432, Out}},
      {"fixtures/keyed_grey.png", 2, 2, {Out, 0x808080, 0x808080, Out}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Path);
    const int Handle = LoadImage(C.Path);
    ASSERT_GE(Handle, 0);
    ClearDrawTarget();
    FillBox(0, 0, 20, 20, Backdrop);
    DrawImage(3, 4, Handle);
    for (int Y = 0; Y < C.Height; Y++)
      for (int X = 0; X < C.Width; X++) {
        const uint32_t Want = C.Pixels[Y * C.Width + X];
        EXPECT_EQ(ReadPixel(3 + X, 4 + Y), Want == Out ? Backdrop : Want) << X << "," << Y;
      }
    EXPECT_EQ(ReadPixel(3 + C.Width, 4), Backdrop);
    EXPECT_EQ(ReadPixel(3, 4 + C.Height), Backdrop);
  }
}

TEST(Images, EveryKindOfBadFileGivesMinusOne) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  alarm(60);  // a decoder looping on a cut file fails the run instead of hanging it
  const std::string LongPath = "fixtures/" + std::string(5000, 'a') + ".png";
  const char* Cases[] = {"fixtures/missing.png",
                         "fixtures/empty.png",
                         "fixtures/truncated.png",
                         "fixtures/not_a_png.png",
                         "fixtures",
                         ".",
                         "fixtures/",
                         "/dev/null",
                         "/dev/zero",
                         "fixtures/too_wide.png",
                         "fixtures/too_tall.png",
                         "",
                         LongPath.c_str(),
                         "fixtures/white.png/x"};
  for (const char* Path : Cases) EXPECT_EQ(LoadImage(Path), -1) << Path;
  EXPECT_EQ(LoadImage(nullptr), -1);

  // Every cut of a whole PNG short of its end.
  const std::vector<char> Whole = ReadFixture("fixtures/grid.png");
  ASSERT_GT(Whole.size(), 60u);
  ScratchFolder Folder;
  const std::string Cut = Folder.Path + "/cut.png";
  for (std::size_t Length = 1; Length < Whole.size(); Length++) {
    WriteFile(Cut, Whole.data(), Length);
    EXPECT_EQ(LoadImage(Cut.c_str()), -1) << "cut at " << Length;
  }
  WriteFile(Cut, Whole.data(), Whole.size());
  EXPECT_EQ(LoadImage(Cut.c_str()), 0) << "the whole file loads, as the first handle";
  alarm(0);
}

TEST(Images, BackslashSeparatesFolders) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  const int Handle = LoadImage("fixtures\\white.png");
  ASSERT_GE(Handle, 0);
  DrawImage(100, 100, Handle);
  EXPECT_EQ(ReadPixel(100, 100), 0xFFFFFFu);
  EXPECT_EQ(ReadPixel(103, 103), 0xFFFFFFu);
  EXPECT_EQ(ReadPixel(104, 103), 0u);

  // A long path, but within the limit, loads too.
  std::string Long = "fixtures";
  for (int I = 0; I < 1000; I++) Long += "\\.";
  Long += "\\white.png";
  EXPECT_GE(LoadImage(Long.c_str()), 0) << Long.size();
}

TEST(Images, HandlesNotGivenOutDrawNothing) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  ASSERT_EQ(LoadImage("fixtures/white.png"), 0);
  ClearDrawTarget();
  for (int Handle : {-1, 1, 2, 63, 64, 1000, INT_MAX, INT_MIN}) DrawImage(0, 0, Handle);
  for (int X : {0, 3, 10})
    for (int Y : {0, 3, 10}) EXPECT_EQ(ReadPixel(X, Y), 0u) << X << "," << Y;
}

// grid.png: pixel (x, y) is (10 + 30x, 10 + 30y, 200).
uint32_t GridPixel(int X, int Y) {
  return Rgb(10 + 30 * X, 10 + 30 * Y, 200);
}

TEST(Images, DrawsAreClippedToTheScreen) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  ASSERT_EQ(LoadImage("fixtures/white.png"), 0);  // so the grid does not sit at the atlas origin
  const int Grid = LoadImage("fixtures/grid.png");
  ASSERT_EQ(Grid, 1);
  struct Case {
    int X, Y;
    int ScreenX, ScreenY;  // a pixel that shows
    int ImageX, ImageY;    // the image pixel it shows
  };
  const Case Cases[] = {
      {-3, -2, 0, 0, 3, 2},         {-3, -2, 4, 5, 7, 7},       {1276, 716, 1279, 719, 3, 3},
      {1270, 100, 1277, 100, 7, 0}, {1278, -7, 1279, 0, 1, 7},  {-7, 712, 0, 719, 7, 7},
      {0, 0, 0, 0, 0, 0},           {640, 360, 647, 367, 7, 7},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "at " << C.X << "," << C.Y);
    ClearDrawTarget();
    DrawImage(C.X, C.Y, Grid);
    EXPECT_EQ(ReadPixel(C.ScreenX, C.ScreenY), GridPixel(C.ImageX, C.ImageY));
  }
  ClearDrawTarget();
  DrawImage(-3, -2, Grid);
  EXPECT_EQ(ReadPixel(5, 0), 0u);
  EXPECT_EQ(ReadPixel(0, 6), 0u);
  ClearDrawTarget();
  DrawImage(1275, 100, Grid);
  EXPECT_EQ(ReadPixel(1279, 100), GridPixel(4, 0));
  EXPECT_EQ(ReadPixel(1274, 100), 0u);
  ClearDrawTarget();
  for (int X : {INT_MIN, -8, 1280, INT_MAX})
    for (int Y : {INT_MIN, -8, 720, INT_MAX}) DrawImage(X, Y, Grid);
  for (int X : {0, 1279})
    for (int Y : {0, 719}) EXPECT_EQ(ReadPixel(X, Y), 0u) << X << "," << Y;
}

TEST(Images, TableHoldsSixtyFourImages) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  for (int Expected = 0; Expected < 64; Expected++)
    ASSERT_EQ(LoadImage("fixtures/white.png"), Expected);
  EXPECT_EQ(LoadImage("fixtures/white.png"), -1);
  DrawImage(0, 0, 63);
  EXPECT_EQ(ReadPixel(3, 3), 0xFFFFFFu);
}

TEST(Images, FullAtlasRefusesMore) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  const int White = LoadImage("fixtures/white.png");
  const int Sprite = LoadImage("fixtures/alpha_rgba.png");
  ASSERT_EQ(White, 0);
  ASSERT_EQ(Sprite, 1);
  int Blocks = 0;
  while (LoadImage("fixtures/block_256.png") >= 0) ASSERT_LT(++Blocks, 64);
  EXPECT_GE(Blocks, 1);
  EXPECT_EQ(LoadImage("fixtures/block_256.png"), -1);
  // What was loaded still draws, and images with alpha have room of their own.
  DrawImage(0, 0, White);
  DrawImage(10, 10, 1 + Blocks);
  EXPECT_EQ(ReadPixel(0, 0), 0xFFFFFFu);
  EXPECT_EQ(ReadPixel(260, 260), 0x090909u);
  EXPECT_EQ(LoadImage("fixtures/alpha_grey.png"), 2 + Blocks);
}

TEST(Images, HandlesStartAgainAfterARestart) {
  for (int Round = 0; Round < 2; Round++) {
    LayerSession Session;
    ASSERT_TRUE(Session.Started);
    EXPECT_EQ(LoadImage("fixtures/grid.png"), 0);
    EXPECT_EQ(LoadImage("fixtures/white.png"), 1);
    DrawImage(0, 0, 1);
    EXPECT_EQ(ReadPixel(0, 0), 0xFFFFFFu);
  }
}

}  // namespace
