// test_window.cpp -- start and failed start, the window, boxes, colours, clearing, the close
// and waiting while inactive, under SDL's dummy and offscreen drivers.
#include "tests/layer/layer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <csignal>
#include <string>

namespace {

constexpr uint32_t Black = 0x000000;

TEST(Start, OpensTheFixedWindowUnderARequestedHeadlessDriver) {
  for (const char* Driver : {"dummy", "offscreen"}) {
    SCOPED_TRACE(Driver);
    setenv("SDL_VIDEODRIVER", Driver, 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    ScratchFolder Folder;
    setenv("XDG_RUNTIME_DIR", Folder.Path.c_str(), 1);
    ASSERT_EQ(StartPlatform(), 0);
    ASSERT_NE(PlatformWindow, nullptr);
    ASSERT_NE(PlatformRenderer, nullptr);
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), Driver);

    int Width = 0, Height = 0;
    SDL_GetWindowSize(PlatformWindow, &Width, &Height);
    EXPECT_EQ(Width, 1280);
    EXPECT_EQ(Height, 720);
    SDL_GetRendererOutputSize(PlatformRenderer, &Width, &Height);
    EXPECT_EQ(Width, 1280);
    EXPECT_EQ(Height, 720);
    EXPECT_STREQ(SDL_GetWindowTitle(PlatformWindow), "DxLib");
    const Uint32 Flags = SDL_GetWindowFlags(PlatformWindow);
    EXPECT_EQ(Flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(Flags & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_NE(Flags & SDL_WINDOW_SHOWN, 0u);
    EXPECT_EQ(Flags & SDL_WINDOW_HIDDEN, 0u);

    SDL_Rect Bounds;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(PlatformWindow), &Bounds), 0);
    int X = 0, Y = 0;
    SDL_GetWindowPosition(PlatformWindow, &X, &Y);
    EXPECT_EQ(X, Bounds.x + (Bounds.w - 1280) / 2);
    EXPECT_EQ(Y, Bounds.y + (Bounds.h - 720) / 2);

    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    EXPECT_EQ(ReadPixel(640, 360), Black);

    EndPlatform();
    EXPECT_EQ(PlatformWindow, nullptr);
    EXPECT_EQ(PlatformRenderer, nullptr);
    EXPECT_EQ(SDL_WasInit(0), 0u);
  }
}

TEST(Start, WithoutADisplayFailsWithOneLineAndUndoesEverything) {
  // No driver asked for: SDL would land on offscreen. x11 asked for: SDL_Init fails.
  for (const char* Driver : {static_cast<const char*>(nullptr), "x11"}) {
    SCOPED_TRACE(Driver ? Driver : "no driver named");
    ScratchFolder Folder;
    setenv("XDG_RUNTIME_DIR", Folder.Path.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    if (Driver != nullptr)
      setenv("SDL_VIDEODRIVER", Driver, 1);
    else
      unsetenv("SDL_VIDEODRIVER");

    StderrCapture Capture;
    BeginCapture(Capture);
    const int Result = StartPlatform();
    const std::string Said = EndCapture(Capture);

    EXPECT_EQ(Result, -1);
    EXPECT_EQ(Said.rfind("blastboard: cannot start: no display", 0), 0u) << Said;
    EXPECT_EQ(std::count(Said.begin(), Said.end(), '\n'), 1) << Said;
    EXPECT_EQ(Said.back(), '\n');
    EXPECT_EQ(PlatformWindow, nullptr);
    EXPECT_EQ(SDL_WasInit(0), 0u);
    char Why[256] = "";
    EXPECT_TRUE(TakeInstanceLock(Why, sizeof Why)) << "lock left held: " << Why;
    ReleaseInstanceLock();
  }
  UseDummyDriver();
}

TEST(Start, SecondStartWhileRunningRefusesAndKeepsTheFirst) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  StderrCapture Capture;
  BeginCapture(Capture);
  const int Result = StartPlatform();
  const std::string Said = EndCapture(Capture);
  EXPECT_EQ(Result, -1);
  EXPECT_EQ(Said.rfind("blastboard: ", 0), 0u) << Said;
  EXPECT_NE(PlatformWindow, nullptr);
  EXPECT_EQ(ProcessMessages(), 0);
}

TEST(Colours, MakeColorPacksRedGreenBlue) {
  struct Case {
    int Red, Green, Blue;
    uint32_t Packed;
  };
  const Case Cases[] = {{0, 0, 0, 0x000000},   {255, 255, 255, 0xFFFFFF},
                        {255, 0, 0, 0xFF0000}, {0, 255, 0, 0x00FF00},
                        {0, 0, 255, 0x0000FF}, {0x12, 0x34, 0x56, 0x123456},
                        {1, 2, 3, 0x010203}};
  for (const Case& C : Cases) {
    EXPECT_EQ(MakeColor(C.Red, C.Green, C.Blue), C.Packed)
        << C.Red << "," << C.Green << "," << C.Blue;
    EXPECT_EQ(MakeColor(C.Red, C.Green, C.Blue) >> 24, 0u);
  }
}

TEST(Boxes, FillBoxCoversLeftTopInclusiveRightBottomExclusive) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  struct Case {
    int Left, Top, Right, Bottom;
    int InsideX[2], InsideY[2];    // first and last covered pixel, or -1 when none
    int OutsideX[4], OutsideY[4];  // pixels next to the box that stay black
  };
  const Case Cases[] = {
      {10, 10, 20, 15, {10, 19}, {10, 14}, {9, 20, 10, 19}, {10, 10, 9, 15}},
      {100, 200, 101, 201, {100, 100}, {200, 200}, {99, 101, 100, 100}, {200, 200, 199, 201}},
      {-5, -5, 3, 3, {0, 2}, {0, 2}, {3, 0, 3, 3}, {0, 3, 2, 3}},
      {1275,
       715,
       1300,
       800,
       {1275, 1279},
       {715, 719},
       {1274, 1279, 1274, 1275},
       {719, 714, 715, 714}},
      {INT_MIN,
       700,
       INT_MAX,
       INT_MAX,
       {0, 1279},
       {700, 719},
       {0, 1279, 640, 640},
       {699, 699, 699, 699}},
  };
  const uint32_t Colour = MakeColor(0x20, 0xA0, 0xE0);
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message()
                 << C.Left << "," << C.Top << "," << C.Right << "," << C.Bottom);
    ClearDrawTarget();
    FillBox(C.Left, C.Top, C.Right, C.Bottom, Colour);
    for (int X : C.InsideX)
      for (int Y : C.InsideY) EXPECT_EQ(ReadPixel(X, Y), Colour) << X << "," << Y;
    for (int I = 0; I < 4; I++)
      EXPECT_EQ(ReadPixel(C.OutsideX[I], C.OutsideY[I]), Black)
          << C.OutsideX[I] << "," << C.OutsideY[I];
  }
}

TEST(Boxes, EmptyBoxesDrawNothing) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  struct Case {
    int Left, Top, Right, Bottom;
  };
  const Case Cases[] = {{50, 50, 50, 60}, {50, 50, 60, 50},         {60, 50, 50, 60},
                        {50, 60, 60, 50}, {1280, 0, 1290, 10},      {0, 720, 10, 730},
                        {-10, 0, 0, 10},  {INT_MAX, 0, INT_MIN, 10}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(::testing::Message()
                 << C.Left << "," << C.Top << "," << C.Right << "," << C.Bottom);
    ClearDrawTarget();
    FillBox(C.Left, C.Top, C.Right, C.Bottom, MakeColor(255, 255, 255));
    for (int X : {0, 49, 50, 55, 59, 60, 1279})
      for (int Y : {0, 49, 50, 55, 59, 60, 719}) ASSERT_EQ(ReadPixel(X, Y), Black) << X << "," << Y;
  }
}

TEST(Boxes, FillBoxIsOpaqueOverEarlierDraws) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  FillBox(0, 0, 10, 10, MakeColor(255, 255, 255));
  FillBox(0, 0, 10, 10, MakeColor(10, 20, 30));
  EXPECT_EQ(ReadPixel(5, 5), 0x0A141Eu);
}

TEST(Frame, ClearDrawTargetMakesEveryPixelBlack) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  SetDrawTargetBackBuffer();
  FillBox(0, 0, 1280, 720, MakeColor(200, 150, 100));
  ASSERT_EQ(ReadPixel(640, 360), 0xC89664u);
  ClearDrawTarget();
  for (int X : {0, 640, 1279})
    for (int Y : {0, 360, 719}) EXPECT_EQ(ReadPixel(X, Y), Black) << X << "," << Y;
  FlipScreen();
  FillBox(0, 0, 1, 1, MakeColor(1, 2, 3));
  EXPECT_EQ(ReadPixel(0, 0), 0x010203u);
}

TEST(Frame, SleepHandlesNoEvent) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  SDL_Event Event{};
  Event.type = SDL_USEREVENT;
  ASSERT_EQ(SDL_PushEvent(&Event), 1);
  SleepMilliseconds(5000);
  EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_USEREVENT, SDL_USEREVENT), 1);
}

// Counts the frames the dummy driver saved (SDL_VIDEO_DUMMY_SAVE_FRAMES): one a present.
int SavedFrames(const std::string& Folder) {
  int Count = 0;
  if (DIR* Listing = opendir(Folder.c_str())) {
    while (dirent* Entry = readdir(Listing))
      if (std::strstr(Entry->d_name, ".bmp") != nullptr) Count++;
    closedir(Listing);
  }
  return Count;
}

// Works in Folder until the end of the scope, then goes back (even after a failed ASSERT).
struct WorkingFolderScope {
  char Home[4096] = "";
  explicit WorkingFolderScope(const std::string& Folder) {
    if (getcwd(Home, sizeof Home) == nullptr || chdir(Folder.c_str()) != 0) Home[0] = '\0';
  }
  ~WorkingFolderScope() {
    if (Home[0] != '\0') (void)!chdir(Home);
  }
};

// Sets an environment variable until the end of the scope.
struct EnvironmentScope {
  const char* Name;
  EnvironmentScope(const char* Variable, const char* Value) : Name(Variable) {
    setenv(Name, Value, 1);
  }
  ~EnvironmentScope() { unsetenv(Name); }
};

SDL_Event CloseEvent(bool WindowClose) {
  SDL_Event Event{};
  if (WindowClose) {
    Event.type = SDL_WINDOWEVENT;
    Event.window.event = SDL_WINDOWEVENT_CLOSE;
    Event.window.windowID = SDL_GetWindowID(PlatformWindow);
  } else {
    Event.type = SDL_QUIT;
  }
  return Event;
}

TEST(Close, FromTheCloseOnEveryCallAnswersMinusOneAndNothingIsShown) {
  for (bool WindowClose : {false, true}) {
    SCOPED_TRACE(WindowClose ? "window close" : "quit");
    ScratchFolder Scratch;
    const std::string& Frames = Scratch.Path;
    WorkingFolderScope Working(Frames);
    ASSERT_NE(Working.Home[0], '\0');
    EnvironmentScope SaveFrames("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1");
    {
      LayerSession Session;
      ASSERT_TRUE(Session.Started);
      SetFlipPacing(false);
      const int AtStart = SavedFrames(Frames);
      EXPECT_EQ(ProcessMessages(), 0);
      FlipScreen();
      EXPECT_EQ(SavedFrames(Frames), AtStart + 1) << "a present saves a frame";

      SDL_Event Event = CloseEvent(WindowClose);
      ASSERT_EQ(SDL_PushEvent(&Event), 1);
      for (int Call = 0; Call < 5; Call++) EXPECT_EQ(ProcessMessages(), -1) << "call " << Call;
      EXPECT_TRUE(PlatformClosed());
      EXPECT_NE(SDL_GetWindowFlags(PlatformWindow) & SDL_WINDOW_HIDDEN, 0u);

      SetFlipPacing(true);
      ClearDrawTarget();
      FillBox(0, 0, 1280, 720, MakeColor(255, 255, 255));
      for (int Flip = 0; Flip < 3; Flip++) FlipScreen();
      EXPECT_EQ(SavedFrames(Frames), AtStart + 1);
      EXPECT_EQ(ProcessMessages(), -1);
    }
  }
}

TEST(Close, DrawsAfterTheCloseChangeNothing) {
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  ClearDrawTarget();
  SDL_Event Event = CloseEvent(false);
  ASSERT_EQ(SDL_PushEvent(&Event), 1);
  ASSERT_EQ(ProcessMessages(), -1);
  FillBox(0, 0, 1280, 720, MakeColor(255, 255, 255));
  EXPECT_EQ(ReadPixel(10, 10), Black);
}

// The pictures the window was given, as the dummy driver saves them (one BMP a present, in
// the working folder, numbered in order).
struct PresentLog {
  ScratchFolder Scratch;
  WorkingFolderScope Working{Scratch.Path};
  EnvironmentScope SaveFrames{"SDL_VIDEO_DUMMY_SAVE_FRAMES", "1"};

  int Count() const { return SavedFrames(Scratch.Path); }

  // The colour at (X, Y) of the last picture presented, as 0xRRGGBB; 0xFF000000 when none.
  uint32_t LastPixel(int X, int Y) const {
    std::string Last;
    if (DIR* Listing = opendir(Scratch.Path.c_str())) {
      while (dirent* Entry = readdir(Listing))
        if (std::strstr(Entry->d_name, ".bmp") != nullptr && Last < Entry->d_name)
          Last = Entry->d_name;
      closedir(Listing);
    }
    if (Last.empty()) return 0xFF000000u;
    SDL_Surface* Picture = SDL_LoadBMP((Scratch.Path + "/" + Last).c_str());
    if (Picture == nullptr) return 0xFF000000u;
    SDL_Surface* Rgb = SDL_ConvertSurfaceFormat(Picture, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(Picture);
    if (Rgb == nullptr) return 0xFF000000u;
    const uint32_t Pixel =
        static_cast<const uint32_t*>(Rgb->pixels)[Y * (Rgb->pitch / 4) + X] & 0xFFFFFFu;
    SDL_FreeSurface(Rgb);
    return Pixel;
  }
};

// The system tells the window that it was uncovered or restored.
void Expose() {
  SDL_Event Event{};
  Event.type = SDL_WINDOWEVENT;
  Event.window.event = SDL_WINDOWEVENT_EXPOSED;
  Event.window.windowID = SDL_GetWindowID(PlatformWindow);
  ASSERT_EQ(SDL_PushEvent(&Event), 1);
  PumpWindowEvents();
}

// An exposed window is given the last flipped picture again: black before the first flip,
// never the frame being drawn, and the drawing goes on undisturbed afterwards. Both ways of
// keeping the picture: draws batched into the window's surface until the flip (the default),
// and, without batching, a back buffer texture copied at the flip.
TEST(Expose, ShowsTheLastFlippedPictureAgain) {
  for (const char* Batching : {"1", "0"}) {
    SCOPED_TRACE(std::string("SDL_RENDER_BATCHING=") + Batching);
    EnvironmentScope BatchingScope("SDL_RENDER_BATCHING", Batching);
    PresentLog Presents;
    ASSERT_NE(Presents.Working.Home[0], '\0');
    LayerSession Session;
    ASSERT_TRUE(Session.Started);
    SetDrawTargetBackBuffer();
    const uint32_t Grey = 0x808080, White = 0xFFFFFF, Red = 0xFF0000;
    struct Step {
      const char* What;
      bool FlipFirst;  // flip what was drawn before this step, then draw Drawn
      uint32_t Drawn;  // what is drawn, not flipped, at the exposure (0: only cleared)
      uint32_t Shown;  // what the window must be given at the exposure
    };
    const Step Steps[] = {
        {"before the first flip", false, White, Black},
        {"after a flip, a new frame half drawn", true, Red, White},
        {"the same picture, exposed again", false, Grey, White},
        {"after the next flip, a cleared frame", true, 0, Grey},
    };
    for (const Step& S : Steps) {
      SCOPED_TRACE(S.What);
      if (S.FlipFirst) FlipScreen();
      ClearDrawTarget();
      if (S.Drawn != 0) FillBox(0, 0, 1280, 720, S.Drawn);
      const int Before = Presents.Count();
      Expose();
      EXPECT_EQ(Presents.Count(), Before + 1) << "one present for the exposure";
      EXPECT_EQ(Presents.LastPixel(300, 300), S.Shown);
      EXPECT_EQ(Presents.LastPixel(1279, 719), S.Shown);
    }
    // The frame drawn around the exposures is whole at its flip.
    FillBox(0, 0, 640, 720, Red);
    FlipScreen();
    EXPECT_EQ(Presents.LastPixel(300, 300), Red);
    EXPECT_EQ(Presents.LastPixel(1000, 300), Black);
  }
}

// After the close the window is hidden: an exposure presents nothing.
TEST(Expose, NothingIsShownAfterTheClose) {
  PresentLog Presents;
  ASSERT_NE(Presents.Working.Home[0], '\0');
  LayerSession Session;
  ASSERT_TRUE(Session.Started);
  SetDrawTargetBackBuffer();
  FillBox(0, 0, 1280, 720, MakeColor(255, 255, 255));
  FlipScreen();
  SDL_Event Quit{};
  Quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&Quit), 1);
  ASSERT_EQ(ProcessMessages(), -1);
  const int Before = Presents.Count();
  Expose();
  EXPECT_EQ(Presents.Count(), Before);
}

std::atomic<int> TimerPushes{0};

// Runs on SDL's timer thread: pushes the window event prepared in Param. Counted before the
// push: the main thread may wake on the event and read the count before this thread goes on.
Uint32 PushLater(Uint32, void* Param) {
  TimerPushes++;
  SDL_PushEvent(static_cast<SDL_Event*>(Param));
  return 0;
}

SDL_Event WindowEvent(SDL_WindowEventID What) {
  SDL_Event Event{};
  Event.type = SDL_WINDOWEVENT;
  Event.window.event = What;
  Event.window.windowID = SDL_GetWindowID(PlatformWindow);
  return Event;
}

TEST(Inactive, ProcessMessagesWaitsUntilActiveAgainOrClosed) {
  EndPlatform();  // forgets any AssumeWindowActive an earlier test made without a session
  LayerSession Session(false);
  ASSERT_TRUE(Session.Started);
  alarm(60);  // a wait that never ends fails the run instead of hanging it
  FlipScreen();  // the wait holds from the first picture on

  // Focus given: no wait.
  SDL_Event Gained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  ASSERT_EQ(SDL_PushEvent(&Gained), 1);
  PumpWindowEvents();
  EXPECT_EQ(ProcessMessages(), 0);

  // Minimised, restored later from another thread: the call returns only after that.
  struct Step {
    SDL_WindowEventID Leave, Return;
  };
  for (const Step& S : {Step{SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
                        Step{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}}) {
    SDL_Event Leave = WindowEvent(S.Leave);
    static SDL_Event Return;
    Return = WindowEvent(S.Return);
    ASSERT_EQ(SDL_PushEvent(&Leave), 1);
    PumpWindowEvents();
    const int Before = TimerPushes;
    ASSERT_NE(SDL_AddTimer(100, PushLater, &Return), 0);
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_EQ(TimerPushes, Before + 1);
  }

  // Closed while inactive: the wait ends with the close.
  SDL_Event Lost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  ASSERT_EQ(SDL_PushEvent(&Lost), 1);
  PumpWindowEvents();
  static SDL_Event Quit;
  Quit = CloseEvent(false);
  ASSERT_NE(SDL_AddTimer(100, PushLater, &Quit), 0);
  EXPECT_EQ(ProcessMessages(), -1);
  alarm(0);
}

// Before its first flip the game is held neither by a window that never had the focus nor by a
// minimised one: the first picture comes whatever the focus (a desktop that is still starting
// may leave the window unfocused, or hand the focus to a window of its own). It is presented,
// and from then on the wait holds.
TEST(Inactive, TheFirstPictureComesWithoutTheFocus) {
  for (SDL_WindowEventID Leave : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED}) {
    SCOPED_TRACE(Leave == SDL_WINDOWEVENT_MINIMIZED ? "minimised" : "never focused");
    EndPlatform();  // forgets any AssumeWindowActive an earlier test made without a session
    PresentLog Presents;
    ASSERT_NE(Presents.Working.Home[0], '\0');
    LayerSession Session(false);
    ASSERT_TRUE(Session.Started);
    alarm(60);  // a wait that never ends fails the run instead of hanging it
    // Minimised: it had the focus first, so that its restore alone makes it active again.
    SDL_Event Gained = WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    if (Leave == SDL_WINDOWEVENT_MINIMIZED) {
      ASSERT_EQ(SDL_PushEvent(&Gained), 1);
    }
    SDL_Event Left = WindowEvent(Leave);
    ASSERT_EQ(SDL_PushEvent(&Left), 1);
    PumpWindowEvents();

    // Only the window's coming back, long after, would end a wait: none comes before it.
    static SDL_Event Back;
    Back = WindowEvent(Leave == SDL_WINDOWEVENT_MINIMIZED ? SDL_WINDOWEVENT_RESTORED
                                                          : SDL_WINDOWEVENT_FOCUS_GAINED);
    const int Before = TimerPushes;
    const SDL_TimerID Later = SDL_AddTimer(5000, PushLater, &Back);
    ASSERT_NE(Later, 0);
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_EQ(IsKeyHeld(0x01), 0);  // the key query refreshes its snapshot without a wait too
    SetDrawTargetBackBuffer();
    FillBox(0, 0, 640, 480, MakeColor(128, 128, 128));
    FlipScreen();
    EXPECT_EQ(TimerPushes, Before);
    SDL_RemoveTimer(Later);
    EXPECT_EQ(Presents.LastPixel(300, 300), 0x808080u);

    // The first picture is on the window: now the inactive window holds the game.
    ASSERT_NE(SDL_AddTimer(100, PushLater, &Back), 0);
    EXPECT_EQ(ProcessMessages(), 0);
    EXPECT_EQ(TimerPushes, Before + 1);
    alarm(0);
  }
}

}  // namespace
