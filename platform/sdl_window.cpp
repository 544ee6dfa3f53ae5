// sdl_window.cpp -- window, renderer, events, frame flip, clear, colours, boxes.
#include "platform/platform.h"
#include "platform/sdl_internal.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

SDL_Window* PlatformWindow = nullptr;
SDL_Renderer* PlatformRenderer = nullptr;

static constexpr char WindowTitle[] = "DxLib";
static constexpr int InactiveWakeMilliseconds = 25;
static constexpr int FallbackRefreshRate = 60;  // Hz, when the display reports none
static constexpr int BlockVoteFlips = 16;       // recent presents that vote on a real vsync
static constexpr uint64_t TrustedFloorEighths =
    7;  // least flip interval while trusted, in 1/8 periods
static constexpr uint64_t SpinNanoseconds = 250000;  // busy-wait at the end of a pacing sleep

// Settings made before StartPlatform. Only windowed play exists: the mode is recorded only.
static int WindowedMode = 1;
static int SurfaceWidth = 1280;
static int SurfaceHeight = 720;

// What StartPlatform has done so far, so that a failed start and EndPlatform undo just that.
static bool LockTaken = false;
static bool SdlStarted = false;
static bool ImageLibraryStarted = false;
static bool FontLibraryStarted = false;
static bool ScreenSaverDisabled = false;
static bool ImagesStarted = false;
static bool InputStarted = false;
static bool TextStarted = false;
static SDL_Cursor* ArrowCursor = nullptr;

static bool Closed = false;
static bool Focused = false;
static bool Minimised = false;
static bool AssumeActive = false;

// Pacing, in performance-counter ticks.
static bool PacingOn = true;
static uint64_t FlipPeriod = 0;
static uint64_t NextDeadline = 0;
static uint64_t LastFlip = 0;
static uint32_t BlockedPresents =
    0;  // one bit a recent present: it blocked for a good part of a period

bool PlatformClosed() {
  return Closed;
}

void AssumeWindowActive() {
  AssumeActive = true;
}

static bool WindowActive() {
  return AssumeActive || (Focused && !Minimised);
}

// Marks the close and takes the window off the screen at once.
static void CloseWindow() {
  Closed = true;
  if (PlatformWindow != nullptr) SDL_HideWindow(PlatformWindow);
}

void PumpWindowEvents() {
  if (PlatformWindow == nullptr) return;
  const Uint32 Id = SDL_GetWindowID(PlatformWindow);
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) {
    if (Event.type == SDL_QUIT) {
      CloseWindow();
    } else if (Event.type == SDL_WINDOWEVENT && Event.window.windowID == Id) {
      switch (Event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Focused = true;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          Focused = false;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          Minimised = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          Minimised = false;
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          Minimised = true;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          CloseWindow();
          break;
        default:
          break;
      }
    }
  }
}

void WaitWhileInactive() {
  while (PlatformWindow != nullptr && !Closed && !WindowActive()) {
    PumpWindowEvents();
    if (Closed || WindowActive()) break;
    SDL_Delay(InactiveWakeMilliseconds);
  }
}

// Vsync on while pacing, except on the software renderer: its vsync is only SDL's
// millisecond timer, and FlipScreen paces it more closely.
static void ApplyVSync() {
  if (PlatformRenderer == nullptr) return;
  SDL_RendererInfo Info;
  const bool Software = SDL_GetRendererInfo(PlatformRenderer, &Info) == 0 &&
                        (Info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_RenderSetVSync(PlatformRenderer, (PacingOn && !Software) ? 1 : 0);
}

void SetFlipPacing(bool On) {
  PacingOn = On;
  ApplyVSync();
}

void SetWindowMode(int Windowed) {
  WindowedMode = Windowed;
}

int SetGraphicsMode(int Width, int Height, int, int) {
  if (Width > 0 && Height > 0) {
    SurfaceWidth = Width;
    SurfaceHeight = Height;
  }
  return 0;
}

// True when SDL_VIDEODRIVER (a comma-separated list) names Driver.
static bool DriverRequested(const char* Driver) {
  const char* List = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (List == nullptr) return false;
  const std::size_t Length = std::strlen(Driver);
  for (const char* Item = List; *Item != '\0';) {
    const char* End = std::strchr(Item, ',');
    const std::size_t ItemLength = End ? std::size_t(End - Item) : std::strlen(Item);
    if (ItemLength == Length && SDL_strncasecmp(Item, Driver, Length) == 0) return true;
    if (End == nullptr) break;
    Item = End + 1;
  }
  return false;
}

static void UndoStart() {
  if (TextStarted) EndText();
  if (InputStarted) EndInput();
  if (ImagesStarted) EndImages();
  TextStarted = InputStarted = ImagesStarted = false;
  if (ArrowCursor != nullptr) {
    SDL_FreeCursor(ArrowCursor);
    ArrowCursor = nullptr;
  }
  if (PlatformRenderer != nullptr) {
    SDL_DestroyRenderer(PlatformRenderer);
    PlatformRenderer = nullptr;
  }
  if (PlatformWindow != nullptr) {
    SDL_DestroyWindow(PlatformWindow);
    PlatformWindow = nullptr;
  }
  if (ScreenSaverDisabled) {
    SDL_EnableScreenSaver();
    ScreenSaverDisabled = false;
  }
  if (FontLibraryStarted) {
    TTF_Quit();
    FontLibraryStarted = false;
  }
  if (ImageLibraryStarted) {
    IMG_Quit();
    ImageLibraryStarted = false;
  }
  if (SdlStarted) {
    SDL_Quit();
    SdlStarted = false;
  }
  if (LockTaken) {
    ReleaseInstanceLock();
    LockTaken = false;
  }
  Closed = false;
  Focused = false;
  Minimised = false;
  AssumeActive = false;
}

static int FailStart(const char* Why) {
  std::fprintf(stderr, "blastboard: cannot start: %s\n", Why);
  UndoStart();
  return -1;
}

// One display refresh in performance-counter ticks.
static uint64_t RefreshPeriod() {
  int Rate = 0;
  SDL_DisplayMode Mode;
  const int Display = SDL_GetWindowDisplayIndex(PlatformWindow);
  if (Display >= 0 && SDL_GetCurrentDisplayMode(Display, &Mode) == 0) Rate = Mode.refresh_rate;
  if (Rate <= 0) Rate = FallbackRefreshRate;
  return SDL_GetPerformanceFrequency() / uint64_t(Rate);
}

static SDL_Renderer* MakeRenderer() {
  // Naming a render driver turns batching off in SDL 2.26 unless it is asked for.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // The software renderer's present otherwise goes through a hidden GL context (3-4 times slower).
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // The software renderer draws the batched atlas in a few ms, starts in a fraction of the
  // GL renderer's time and needs a sixth of its memory; SDL_RENDER_DRIVER still overrides.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_Renderer* Renderer =
      SDL_CreateRenderer(PlatformWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (Renderer == nullptr) Renderer = SDL_CreateRenderer(PlatformWindow, -1, SDL_RENDERER_SOFTWARE);
  return Renderer;
}

int StartPlatform() {
  char Why[512];
  if (SdlStarted || LockTaken) {
    std::fprintf(stderr, "blastboard: cannot start: the platform is already started\n");
    return -1;
  }

  if (!TakeInstanceLock(Why, sizeof Why)) return FailStart(Why);
  LockTaken = true;

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::snprintf(Why, sizeof Why, "no display (%s)", SDL_GetError());
    return FailStart(Why);
  }
  SdlStarted = true;

  // Without a display SDL lands on its offscreen driver and succeeds: that is no display.
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver == nullptr ||
      ((SDL_strcasecmp(Driver, "offscreen") == 0 || SDL_strcasecmp(Driver, "dummy") == 0) &&
       !DriverRequested(Driver)))
    return FailStart("no display (DISPLAY is not set or cannot be opened)");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    std::snprintf(Why, sizeof Why, "no joypad support (%s)", SDL_GetError());
    return FailStart(Why);
  }

  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    std::snprintf(Why, sizeof Why, "no PNG support (%s)", IMG_GetError());
    return FailStart(Why);
  }
  ImageLibraryStarted = true;
  if (TTF_Init() != 0) {
    std::snprintf(Why, sizeof Why, "no font support (%s)", TTF_GetError());
    return FailStart(Why);
  }
  FontLibraryStarted = true;

  // Hidden until the renderer exists: a shown window may be recreated for the renderer's
  // visual, which can hang under some window managers.
  PlatformWindow = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    SurfaceWidth, SurfaceHeight, SDL_WINDOW_HIDDEN);
  if (PlatformWindow == nullptr) {
    std::snprintf(Why, sizeof Why, "cannot open the window (%s)", SDL_GetError());
    return FailStart(Why);
  }
  PlatformRenderer = MakeRenderer();
  if (PlatformRenderer == nullptr) {
    std::snprintf(Why, sizeof Why, "no renderer (%s)", SDL_GetError());
    return FailStart(Why);
  }
  ApplyVSync();
  SDL_SetRenderDrawBlendMode(PlatformRenderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(PlatformRenderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(PlatformRenderer);
  SDL_RenderPresent(PlatformRenderer);
  SDL_ShowWindow(PlatformWindow);

  SDL_StopTextInput();
  SDL_DisableScreenSaver();
  ScreenSaverDisabled = true;
  ArrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (ArrowCursor != nullptr) SDL_SetCursor(ArrowCursor);

  if (!StartImages(Why, sizeof Why)) return FailStart(Why);
  ImagesStarted = true;
  StartInput();
  InputStarted = true;
  StartText();
  TextStarted = true;

  Closed = false;
  Focused = (SDL_GetWindowFlags(PlatformWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
  Minimised = false;
  FlipPeriod = RefreshPeriod();
  NextDeadline = 0;
  LastFlip = SDL_GetPerformanceCounter();
  BlockedPresents = 0;
  return 0;
}

void EndPlatform() {
  UndoStart();
}

int ProcessMessages() {
  WaitWhileInactive();
  PumpWindowEvents();
  RefreshInput();
  return Closed ? -1 : 0;
}

// A plain sleep, not SDL_WaitEventTimeout: under X11 a waiting SDL sends its window a wake-up
// event over a second connection, and a quit right after could meet the window destroyed and
// end the process through Xlib's BadWindow handler.
void SleepMilliseconds(int Milliseconds) {
  if (Milliseconds > 0) SDL_Delay(Uint32(Milliseconds));
}

void SetDrawTargetBackBuffer() {
  // Draws before this call went to the back buffer as well: the screen shows them at the flip.
  if (PlatformRenderer != nullptr) SDL_SetRenderTarget(PlatformRenderer, nullptr);
}

void ClearDrawTarget() {
  if (PlatformRenderer == nullptr || Closed) return;
  SDL_SetRenderDrawColor(PlatformRenderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(PlatformRenderer);
}

// Sleeps until the performance counter reaches Target: a timed sleep, then a short spin.
static void SleepUntil(uint64_t Target) {
  const uint64_t Frequency = SDL_GetPerformanceFrequency();
  for (;;) {
    const uint64_t Now = SDL_GetPerformanceCounter();
    if (Now >= Target) return;
    const uint64_t Nanoseconds = (Target - Now) * 1000000000ull / Frequency;
    if (Nanoseconds > SpinNanoseconds) {
      const uint64_t Sleep = Nanoseconds - SpinNanoseconds;
      timespec Span{time_t(Sleep / 1000000000ull), long(Sleep % 1000000000ull)};
      nanosleep(&Span, nullptr);
    }
  }
}

// Holds the caller to one flip per display refresh. When most recent presents blocked for a
// good part of a period, the driver waits for a real vsync: trust it, with only a loose floor
// against early returns (a timer on top would fight the vsync and could halve the rate).
// Otherwise sleep to a deadline that advances one period per flip.
static void PaceFlip(uint64_t BeforePresent, uint64_t AfterPresent) {
  const uint64_t Period = FlipPeriod;
  const bool Blocked = AfterPresent - BeforePresent >= Period / 4;
  BlockedPresents = ((BlockedPresents << 1) | (Blocked ? 1u : 0u)) & ((1u << BlockVoteFlips) - 1);
  const bool DriverPaces = __builtin_popcount(BlockedPresents) >= BlockVoteFlips / 2;

  uint64_t Target;
  if (DriverPaces) {
    Target = LastFlip + Period * TrustedFloorEighths / 8;
  } else {
    // Far behind (a stall, the first flip): start again from now rather than race to catch up.
    if (NextDeadline == 0 || AfterPresent > NextDeadline + Period) NextDeadline = AfterPresent;
    Target = NextDeadline;
  }
  if (AfterPresent < Target) SleepUntil(Target);
  LastFlip = SDL_GetPerformanceCounter();
  NextDeadline = (DriverPaces ? LastFlip : Target) + Period;
}

void FlipScreen() {
  if (PlatformRenderer == nullptr || Closed) return;
  // Draw the queued frame first, so that only the present itself is timed.
  SDL_RenderFlush(PlatformRenderer);
  const uint64_t Before = SDL_GetPerformanceCounter();
  SDL_RenderPresent(PlatformRenderer);
  if (!PacingOn) return;
  PaceFlip(Before, SDL_GetPerformanceCounter());
}

uint32_t MakeColor(int Red, int Green, int Blue) {
  return ((uint32_t(Red) & 0xFF) << 16) | ((uint32_t(Green) & 0xFF) << 8) | (uint32_t(Blue) & 0xFF);
}

void FillBox(int Left, int Top, int Right, int Bottom, uint32_t Color) {
  if (PlatformRenderer == nullptr || Closed) return;
  // Clip first, so that no extent overflows.
  if (Left < 0) Left = 0;
  if (Top < 0) Top = 0;
  if (Right > SurfaceWidth) Right = SurfaceWidth;
  if (Bottom > SurfaceHeight) Bottom = SurfaceHeight;
  if (Right <= Left || Bottom <= Top) return;
  const SDL_Rect Box{Left, Top, Right - Left, Bottom - Top};
  SDL_SetRenderDrawBlendMode(PlatformRenderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(PlatformRenderer, Uint8(Color >> 16), Uint8(Color >> 8), Uint8(Color),
                         SDL_ALPHA_OPAQUE);
  SDL_RenderFillRect(PlatformRenderer, &Box);
}
