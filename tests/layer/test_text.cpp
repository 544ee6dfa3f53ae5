// test_text.cpp -- the text face and glyph atlas, drawn by the software renderer under SDL's dummy
// driver.
#include "layer_fixture.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// ---- Heap allocation counter ----------------------------------------------------------------
// Counts the allocations made on the counting thread by forwarding malloc, calloc and realloc
// to glibc. Weak, so a counter defined elsewhere in the executable wins (the test then skips);
// left out under AddressSanitizer, which owns malloc.
#if defined(__SANITIZE_ADDRESS__)
#define TEXT_TEST_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEXT_TEST_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef TEXT_TEST_COUNTS_ALLOCATIONS
#define TEXT_TEST_COUNTS_ALLOCATIONS 1
#endif

#if TEXT_TEST_COUNTS_ALLOCATIONS
namespace {
thread_local bool CountingAllocations = false;
thread_local long AllocationCount = 0;
}  // namespace

extern "C" {
void* __libc_malloc(size_t Size);
void* __libc_calloc(size_t Count, size_t Size);
void* __libc_realloc(void* Block, size_t Size);

__attribute__((weak)) void* malloc(size_t Size) noexcept {
  if (CountingAllocations) ++AllocationCount;
  return __libc_malloc(Size);
}
__attribute__((weak)) void* calloc(size_t Count, size_t Size) noexcept {
  if (CountingAllocations) ++AllocationCount;
  return __libc_calloc(Count, Size);
}
__attribute__((weak)) void* realloc(void* Block, size_t Size) noexcept {
  if (CountingAllocations) ++AllocationCount;
  return __libc_realloc(Block, Size);
}
}
#endif

namespace {

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 720;
constexpr int LineHeightBound = 20;  // 1.25 em: every glyph's ink lies within this below y
const char* const DejaVuFolder = "/usr/share/fonts/truetype/dejavu/";
const char* const ShownLine = "Press AnyKey 0123456789 -5";

// The screen's pixels in a rectangle, red in bits 23..16 as in MakeColor.
struct Pixels {
  SDL_Rect Area;
  std::vector<uint32_t> Data;
  uint32_t At(int X, int Y) const { return Data[(Y - Area.y) * Area.w + (X - Area.x)]; }
  bool operator==(const Pixels& Other) const {
    return Area.x == Other.Area.x && Area.y == Other.Area.y && Area.w == Other.Area.w &&
           Area.h == Other.Area.h && Data == Other.Data;
  }
};

// The bounding box (inclusive) and count of pixels that differ from the background.
struct Ink {
  int Left = ScreenWidth, Top = ScreenHeight, Right = -1, Bottom = -1;
  int Count = 0;
  int Height() const { return Bottom - Top + 1; }
};

void Clear(uint32_t Color) {
  SDL_SetRenderDrawColor(PlatformRenderer, (Color >> 16) & 0xFF, (Color >> 8) & 0xFF, Color & 0xFF,
                         255);
  SDL_RenderClear(PlatformRenderer);
}

Pixels Read(SDL_Rect Area = SDL_Rect{0, 0, ScreenWidth, ScreenHeight}) {
  Pixels Result{Area, std::vector<uint32_t>(size_t(Area.w) * Area.h)};
  EXPECT_EQ(SDL_RenderReadPixels(PlatformRenderer, &Area, SDL_PIXELFORMAT_ARGB8888,
                                 Result.Data.data(), Area.w * 4),
            0)
      << SDL_GetError();
  for (uint32_t& Pixel : Result.Data) Pixel &= 0xFFFFFF;
  return Result;
}

Ink InkOf(const Pixels& Screen, uint32_t Background, int FromX = 0) {
  Ink Result;
  for (int Y = Screen.Area.y; Y < Screen.Area.y + Screen.Area.h; ++Y)
    for (int X = std::max(FromX, Screen.Area.x); X < Screen.Area.x + Screen.Area.w; ++X)
      if (Screen.At(X, Y) != Background) {
        Result.Left = std::min(Result.Left, X);
        Result.Right = std::max(Result.Right, X);
        Result.Top = std::min(Result.Top, Y);
        Result.Bottom = std::max(Result.Bottom, Y);
        ++Result.Count;
      }
  return Result;
}

const uint32_t Background = MakeColor(10, 40, 90);
const uint32_t TextColour = MakeColor(250, 200, 30);

// The whole screen after drawing Text alone at (X, Y) over the background.
Pixels Drawn(int X, int Y, const char* Text) {
  Clear(Background);
  DrawText(X, Y, Text, TextColour);
  return Read();
}

// Pen distance between neighbouring characters: where a P's ink lands after a space.
int MeasuredAdvance() {
  return InkOf(Drawn(100, 50, " P"), Background).Left - InkOf(Drawn(100, 50, "P"), Background).Left;
}

// The platform started (and with it the text) on the dummy driver and software renderer,
// with FONTCONFIG_FILE naming ConfigFile, or left as it was when ConfigFile is empty; drawing
// goes to the back buffer as in the game. Printed holds what the start wrote to stderr.
struct TextTest : testing::Test {
  std::optional<LayerSession> Session;
  std::string Printed;
  std::optional<std::string> SavedConfigFile;

  bool Start(const std::string& ConfigFile = "") {
    Session.reset();
    if (!ConfigFile.empty()) setenv("FONTCONFIG_FILE", ConfigFile.c_str(), 1);
    StderrCapture Capture;
    BeginCapture(Capture);
    Session.emplace();
    Printed = EndCapture(Capture);
    if (Session->Started) SetDrawTargetBackBuffer();
    return Session->Started;
  }
  void SetUp() override {
    if (const char* Saved = std::getenv("FONTCONFIG_FILE")) SavedConfigFile = Saved;
    ASSERT_TRUE(Start()) << Printed;
  }
  void TearDown() override {
    Session.reset();
    if (SavedConfigFile)
      setenv("FONTCONFIG_FILE", SavedConfigFile->c_str(), 1);
    else
      unsetenv("FONTCONFIG_FILE");
  }
};

// ---- Drawing with the system's face ---------------------------------------------------------

TEST_F(TextTest, StartsQuietlyWithTheSystemFace) {
  EXPECT_EQ(Printed, "");
  EXPECT_GT(InkOf(Drawn(100, 50, "P"), Background).Count, 0);
}

struct ColourCase {
  uint32_t Back, First, Second;
};

// Two lines in two colours in one frame: inside each line's box every pixel is exactly its
// colour or the background, every non-blank cell has ink, and nothing outside the boxes changes.
TEST_F(TextTest, GlyphsAreDrawnInTheirColourAndNothingElse) {
  const int Advance = MeasuredAdvance();
  ASSERT_GT(Advance, 0);
  const ColourCase Cases[] = {
      {MakeColor(10, 40, 90), MakeColor(250, 200, 30), MakeColor(0, 255, 128)},
      {MakeColor(0, 0, 0), MakeColor(255, 255, 255), MakeColor(1, 2, 3)},
      {MakeColor(255, 255, 255), MakeColor(0, 0, 0), MakeColor(128, 64, 200)},
  };
  const int Length = int(std::strlen(ShownLine));
  for (const ColourCase& Case : Cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "background " << Case.Back << " text "
                                    << Case.First << " and " << Case.Second);
    struct Line {
      int X, Y;
      uint32_t Colour;
    } const Lines[] = {{101, 50, Case.First}, {3, 300, Case.Second}};
    Clear(Case.Back);
    for (const Line& L : Lines) DrawText(L.X, L.Y, ShownLine, L.Colour);
    const Pixels Screen = Read();
    int Outside = 0;
    for (int Y = 0; Y < ScreenHeight; ++Y)
      for (int X = 0; X < ScreenWidth; ++X) {
        const uint32_t Pixel = Screen.At(X, Y);
        const Line* Owner = nullptr;
        for (const Line& L : Lines)
          if (X >= L.X && X < L.X + Length * Advance && Y >= L.Y && Y < L.Y + LineHeightBound)
            Owner = &L;
        if (!Owner) {
          Outside += Pixel != Case.Back;
        } else if (Pixel != Case.Back) {
          ASSERT_EQ(Pixel, Owner->Colour) << "at " << X << "," << Y;
        }
      }
    EXPECT_EQ(Outside, 0);
    for (const Line& L : Lines)
      for (int Cell = 0; Cell < Length; ++Cell) {
        int Count = 0;
        for (int Y = L.Y; Y < L.Y + LineHeightBound; ++Y)
          for (int X = L.X + Cell * Advance; X < L.X + (Cell + 1) * Advance; ++X)
            Count += Screen.At(X, Y) == L.Colour;
        EXPECT_EQ(Count > 0, ShownLine[Cell] != ' ')
            << "cell " << Cell << " '" << ShownLine[Cell] << "'";
      }
  }
}

// 16 px on the em: a capital P is 11..13 px of ink, digits share one height, and every
// character takes the same advance of about 0.6 em (7 at 12 px, 12 at 20 px).
TEST_F(TextTest, CharactersAreSixteenPixelsOnTheEmAndFixedPitch) {
  const int Advance = MeasuredAdvance();
  EXPECT_GE(Advance, 9);
  EXPECT_LE(Advance, 10);

  const Ink P = InkOf(Drawn(100, 50, "P"), Background);
  EXPECT_GE(P.Height(), 11);
  EXPECT_LE(P.Height(), 13);
  const Ink Zero = InkOf(Drawn(100, 50, "0"), Background);
  const Ink Eight = InkOf(Drawn(100, 50, "8"), Background);
  EXPECT_EQ(Zero.Top, Eight.Top);
  EXPECT_EQ(Zero.Height(), Eight.Height());
  EXPECT_GE(Zero.Height(), 11);
  EXPECT_LE(Zero.Height(), 13);

  // Whatever comes first, the second character lands at the same place.
  const Pixels AfterSpace = Drawn(100, 50, " P");
  for (const char* Pair : {"iP", "WP", "mP", ".P", "@P", "\x01P"}) {
    const Pixels After = Drawn(100, 50, Pair);
    EXPECT_EQ(InkOf(After, Background, 100 + Advance).Left, InkOf(AfterSpace, Background).Left)
        << Pair;
    EXPECT_EQ(InkOf(After, Background, 100 + Advance).Count, P.Count) << Pair;
  }
}

// The line's top-left is at (x, y): the P's ink starts a few px below y and never above it,
// no glyph reaches above y or below the line, and moving (x, y) moves the ink exactly.
TEST_F(TextTest, LineTopLeftIsAtTheGivenPoint) {
  const Ink Reference = InkOf(Drawn(100, 50, "P"), Background);
  EXPECT_GE(Reference.Top - 50, 1);
  EXPECT_LE(Reference.Top - 50, 5);
  EXPECT_GE(Reference.Left - 100, 0);
  EXPECT_LE(Reference.Left - 100, 3);

  struct Point {
    int X, Y;
  } const Points[] = {{0, 0}, {7, 3}, {333, 601}, {1000, 690}};
  for (const Point& At : Points) {
    const Ink Moved = InkOf(Drawn(At.X, At.Y, "P"), Background);
    EXPECT_EQ(Moved.Left - At.X, Reference.Left - 100) << At.X << "," << At.Y;
    EXPECT_EQ(Moved.Top - At.Y, Reference.Top - 50) << At.X << "," << At.Y;
    EXPECT_EQ(Moved.Count, Reference.Count) << At.X << "," << At.Y;
  }

  char Printable[96] = {};
  for (int C = 32; C <= 126; ++C) Printable[C - 32] = char(C);
  const int Advance = MeasuredAdvance();
  for (const char* Half : {Printable, Printable + 48}) {
    const std::string Text(Half, std::min<size_t>(48, std::strlen(Half)));
    const Ink All = InkOf(Drawn(20, 200, Text.c_str()), Background);
    EXPECT_GE(All.Top, 200);
    EXPECT_LT(All.Bottom, 200 + LineHeightBound);
    EXPECT_GE(All.Left, 20);
    EXPECT_LT(All.Right, 20 + int(Text.size()) * Advance);
  }
}

// Against SDL_ttf's own rendering of the same line in DejaVu Sans Mono Bold at 16: the same
// pixels, placed with the surface's corner at (x, y).
TEST_F(TextTest, MatchesSdlTtfSolidRenderingOfDejaVuSansMonoBold) {
  const std::string Path = std::string(DejaVuFolder) + "DejaVuSansMono-Bold.ttf";
  if (access(Path.c_str(), R_OK) != 0) GTEST_SKIP() << Path << " is not installed";
  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* Font = TTF_OpenFont(Path.c_str(), 16);
  ASSERT_NE(Font, nullptr);
  SDL_Surface* Reference = TTF_RenderText_Solid(Font, ShownLine, SDL_Color{255, 255, 255, 255});
  ASSERT_NE(Reference, nullptr);
  const Pixels Screen = Drawn(37, 81, ShownLine);
  int Mismatches = 0, InkPixels = 0;
  for (int Y = 0; Y < Reference->h; ++Y)
    for (int X = 0; X < Reference->w; ++X) {
      const bool Expected = static_cast<Uint8*>(Reference->pixels)[Y * Reference->pitch + X] != 0;
      InkPixels += Expected;
      Mismatches += Expected != (Screen.At(37 + X, 81 + Y) == TextColour);
    }
  EXPECT_GT(InkPixels, 0);
  EXPECT_EQ(Mismatches, 0);
  EXPECT_EQ(InkOf(Screen, Background).Count, InkPixels);
  SDL_FreeSurface(Reference);
  TTF_CloseFont(Font);
  TTF_Quit();
}

// Characters outside printable ASCII each take one blank cell.
TEST_F(TextTest, CharactersOutsidePrintableAsciiTakeOneBlankCell) {
  struct Case {
    const char *Text, *Same;
  } const Cases[] = {{"A\tB", "A B"},
                     {"A\xc3\xa9"
                      "B",
                      "A  B"},
                     {"\x7f"
                      "P\n7",
                      " P 7"},
                     {"\x80\xff", ""}};
  for (const Case& C : Cases)
    EXPECT_TRUE(Drawn(100, 50, C.Text) == Drawn(100, 50, C.Same)) << C.Same;
  EXPECT_FALSE(Drawn(100, 50, "A\tB") == Drawn(100, 50, "AB"));
}

// DrawFormattedText draws exactly what DrawText draws for the formatted string.
TEST_F(TextTest, FormattedNumbersMatchTheirPlainText) {
  const int Advance = MeasuredAdvance();
  struct Case {
    const char* Format;
    int Value;
    const char* Expected;
  } const Cases[] = {{"%d", 0, "0"}, {"%d", 704, "704"}, {"%d", -5, "-5"}, {"P%03d", 7, "P007"}};
  for (const Case& C : Cases) {
    Clear(Background);
    DrawFormattedText(100, 50, TextColour, C.Format, C.Value);
    const Pixels Formatted = Read();
    EXPECT_TRUE(Formatted == Drawn(100, 50, C.Expected)) << C.Expected;
    int InkedCells = 0;
    for (int Cell = 0; Cell < 8; ++Cell)
      InkedCells +=
          InkOf(Read(SDL_Rect{100 + Cell * Advance, 50, Advance, LineHeightBound}), Background)
              .Count > 0;
    EXPECT_EQ(InkedCells, int(std::strlen(C.Expected))) << C.Expected;
  }
}

// A result longer than the 2048-byte buffer is cut after its 2047th character.
TEST_F(TextTest, OverlongFormattedTextIsCutAfter2047Characters) {
  const int Advance = MeasuredAdvance();
  ASSERT_GT(Advance, 0);
  const std::string Eights(5000, '8');
  // The 2047th character's cell starts at x = 500.
  const int X = 500 - 2046 * Advance;
  Clear(Background);
  DrawFormattedText(X, 50, TextColour, "%s", Eights.c_str());
  const Pixels Screen = Read();
  const Ink Cut = InkOf(Screen, Background);
  EXPECT_GE(Cut.Right, 500);
  EXPECT_LT(Cut.Right, 500 + Advance);
  EXPECT_TRUE(Screen == Drawn(X, 50, Eights.substr(0, 2047).c_str()));

  // 4999 spaces and a 7, cut to spaces only.
  Clear(Background);
  DrawFormattedText(0, 50, TextColour, "%5000d", 7);
  EXPECT_EQ(InkOf(Read(), Background).Count, 0);
}

#if TEXT_TEST_COUNTS_ALLOCATIONS
// True when this file's counter sees a malloc (not shadowed by another counter).
bool CounterSeesAllocations() {
  void* (*volatile Allocate)(size_t) = std::malloc;
  CountingAllocations = true;
  AllocationCount = 0;
  std::free(Allocate(16));
  CountingAllocations = false;
  return AllocationCount == 1;
}
#endif

TEST_F(TextTest, DrawingAllocatesNothing) {
#if !TEXT_TEST_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#else
  if (!CounterSeesAllocations()) GTEST_SKIP() << "another allocation counter is linked in";

  auto DrawFrame = [] {
    Clear(Background);
    for (int I = 0; I < 100; ++I) {
      DrawText(10, (I % 30) * 20, "Press AnyKey", TextColour);
      DrawFormattedText(600, (I % 30) * 20, I % 2 ? TextColour : MakeColor(255, 0, 0), "%d",
                        I * 7 - 5);
    }
  };
  DrawFrame();  // the renderer's command queue grows to a frame's size once
  SDL_RenderFlush(PlatformRenderer);
  CountingAllocations = true;
  AllocationCount = 0;
  DrawFrame();
  CountingAllocations = false;
  SDL_RenderFlush(PlatformRenderer);
  EXPECT_EQ(AllocationCount, 0);
  EXPECT_GT(InkOf(Read(), Background).Count, 0);
#endif
}

// After the close nothing is shown and frames run one after another until the match runs out:
// nothing drawn in them may pile up in the renderer's queue.
TEST_F(TextTest, FramesAfterTheCloseAllocateNothing) {
#if !TEXT_TEST_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "allocations are not counted under AddressSanitizer";
#else
  if (!CounterSeesAllocations()) GTEST_SKIP() << "another allocation counter is linked in";

  SDL_Event Quit{};
  Quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&Quit), 1);
  ASSERT_EQ(ProcessMessages(), -1);
  auto DrawFrame = [] {
    ClearDrawTarget();
    FillBox(0, 0, 639, 479, MakeColor(128, 128, 128));
    for (int I = 0; I < 100; ++I) {
      DrawText(250, 194, "Press AnyKey", TextColour);
      DrawFormattedText(1152, 360, TextColour, "%d", I);
    }
    FlipScreen();
  };
  DrawFrame();
  CountingAllocations = true;
  AllocationCount = 0;
  for (int Frame = 0; Frame < 50; ++Frame) DrawFrame();
  CountingAllocations = false;
  EXPECT_EQ(AllocationCount, 0);
#endif
}

// ---- Faces found and refused ----------------------------------------------------------------

// A private fontconfig setup: a config file naming one font folder holding chosen fonts.
struct FontFolder {
  std::string Root;
  bool Ready = false;
  FontFolder() {
    Root = MakePrivateFolder();
    if (Root.empty() || mkdir((Root + "/fonts").c_str(), 0700) != 0) return;
    if (std::FILE* Config = std::fopen(ConfigFile().c_str(), "w")) {
      std::fprintf(
          Config,
          "<?xml version=\"1.0\"?>\n<fontconfig><dir>%s/fonts</dir><cachedir>%s/cache</cachedir>"
          "</fontconfig>\n",
          Root.c_str(), Root.c_str());
      Ready = std::fclose(Config) == 0;
    }
  }
  ~FontFolder() {
    std::error_code Ignored;
    if (!Root.empty()) std::filesystem::remove_all(Root, Ignored);
  }
  std::string ConfigFile() const { return Root + "/fonts.conf"; }
  std::string FontPath(const char* Name) const { return Root + "/fonts/" + Name; }
  bool Add(const char* Name) const {
    std::error_code Failed;
    std::filesystem::copy_file(std::string(DejaVuFolder) + Name, FontPath(Name), Failed);
    return !Failed;
  }
};

// Each test starts the platform itself, with its own fontconfig setup.
struct FontFaultTest : TextTest {
  void SetUp() override {
    if (const char* Saved = std::getenv("FONTCONFIG_FILE")) SavedConfigFile = Saved;
  }
  // Starts with Folder's config; true when the start printed exactly the no-font line.
  bool StartsWithoutFont(const FontFolder& Folder) {
    EXPECT_TRUE(Start(Folder.ConfigFile())) << Printed;
    EXPECT_EQ(Printed, "blastboard: no fixed-pitch font found; text will not be drawn\n");
    return Printed.find("no fixed-pitch font") != std::string::npos;
  }
};

void ExpectNothingDrawn() {
  Clear(Background);
  DrawText(100, 50, ShownLine, TextColour);
  DrawFormattedText(100, 90, TextColour, "%d %s", 704, ShownLine);
  EXPECT_EQ(InkOf(Read(), Background).Count, 0);
}

// No font at all, a proportional face only, an oblique fixed face only: no text, no crash.
struct NoUsableFaceTest : FontFaultTest, testing::WithParamInterface<const char*> {};

TEST_P(NoUsableFaceTest, NothingIsDrawn) {
  FontFolder Folder;
  ASSERT_TRUE(Folder.Ready);
  if (*GetParam() && !Folder.Add(GetParam())) GTEST_SKIP() << GetParam() << " is not installed";
  EXPECT_TRUE(StartsWithoutFont(Folder));
  ExpectNothingDrawn();
}

INSTANTIATE_TEST_SUITE_P(Faces, NoUsableFaceTest,
                         testing::Values("", "DejaVuSans-Bold.ttf",
                                         "DejaVuSansMono-BoldOblique.ttf"));

// A face fontconfig still lists from its cache but whose file no longer opens.
TEST_F(FontFaultTest, AFaceThatDoesNotOpenDrawsNothing) {
  FontFolder Folder;
  ASSERT_TRUE(Folder.Ready);
  ASSERT_TRUE(Folder.Add("DejaVuSansMono-Bold.ttf"));
  ASSERT_TRUE(Start(Folder.ConfigFile())) << Printed;  // scans the folder and writes its cache
  ASSERT_GT(InkOf(Drawn(100, 50, "P"), Background).Count, 0);
  ASSERT_FALSE(std::filesystem::is_empty(Folder.Root + "/cache"));
  // Emptying the file in place leaves the folder's time, so fontconfig trusts its cache.
  ASSERT_EQ(truncate(Folder.FontPath("DejaVuSansMono-Bold.ttf").c_str(), 0), 0);
  EXPECT_TRUE(StartsWithoutFont(Folder));
  ExpectNothingDrawn();
}

TEST_F(FontFaultTest, AfterEndTextNothingIsDrawn) {
  ASSERT_TRUE(Start()) << Printed;
  EndText();
  ExpectNothingDrawn();
  EndText();
  ExpectNothingDrawn();
}

int InkPixelsOf(SDL_Surface* Surface) {
  int Count = 0;
  for (int Y = 0; Y < Surface->h; ++Y)
    for (int X = 0; X < Surface->w; ++X)
      Count += static_cast<Uint8*>(Surface->pixels)[Y * Surface->pitch + X] != 0;
  return Count;
}

// With only the regular DejaVu Sans Mono, the face is emboldened: more ink than its plain P.
TEST_F(FontFaultTest, ARegularFixedFaceIsEmboldened) {
  FontFolder Folder;
  ASSERT_TRUE(Folder.Ready);
  ASSERT_TRUE(Folder.Add("DejaVuSansMono.ttf"));
  ASSERT_TRUE(Start(Folder.ConfigFile())) << Printed;
  EXPECT_EQ(Printed, "");
  const Ink Bold = InkOf(Drawn(100, 50, "P"), Background);

  ASSERT_EQ(TTF_Init(), 0);
  TTF_Font* Font = TTF_OpenFont(Folder.FontPath("DejaVuSansMono.ttf").c_str(), 16);
  ASSERT_NE(Font, nullptr);
  SDL_Surface* Plain = TTF_RenderText_Solid(Font, "P", SDL_Color{255, 255, 255, 255});
  ASSERT_NE(Plain, nullptr);
  EXPECT_GT(Bold.Count, InkPixelsOf(Plain));
  EXPECT_GT(InkPixelsOf(Plain), 0);
  SDL_FreeSurface(Plain);
  TTF_CloseFont(Font);
  TTF_Quit();
}

// With another family's fixed face only, "monospace:bold" finds it.
TEST_F(FontFaultTest, AnotherFixedFaceIsFoundAsMonospace) {
  const char* const Noto = "/usr/share/fonts/truetype/noto/NotoSansMono-Bold.ttf";
  if (access(Noto, R_OK) != 0) GTEST_SKIP() << Noto << " is not installed";
  FontFolder Folder;
  ASSERT_TRUE(Folder.Ready);
  std::error_code Failed;
  std::filesystem::copy_file(Noto, Folder.FontPath("NotoSansMono-Bold.ttf"), Failed);
  ASSERT_FALSE(Failed);
  ASSERT_TRUE(Start(Folder.ConfigFile())) << Printed;
  EXPECT_EQ(Printed, "");
  const Ink P = InkOf(Drawn(100, 50, "P"), Background);
  EXPECT_GE(P.Height(), 11);
  EXPECT_LE(P.Height(), 13);
}

}  // namespace
