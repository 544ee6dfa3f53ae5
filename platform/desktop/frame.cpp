// desktop/frame.cpp -- the back buffer and the last flipped picture, the flip and its pacing,
// clearing, colours and boxes.
#include "platform/flip_pacing.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <cstdint>
#include <cstdio>

// The window's picture may change only at a flip, so that an exposed window can be given it
// again whatever has been drawn since. The software renderer with batching (the default) draws
// straight into the window's surface, yet only at the flip: until then the draws wait in its
// queue, and the surface keeps the last flipped picture. Otherwise the frame is drawn into
// Back and the flip copies it to the window: the software renderer's surface then keeps the
// picture as well; other renderers may lose theirs at the present, so Shown keeps a copy. With
// no target textures either, drawing goes to the window and an exposed window stays as it is.
static SDL_Texture* Back = nullptr;
static SDL_Texture* Shown = nullptr;
static bool SoftwareRenderer = false;  // its window surface keeps the last picture
static int FrameWidth = 0;
static int FrameHeight = 0;

// Pacing, in ticks of the pacing clock.
static bool PacingOn = true;
static TickPeriod FlipPeriod;
static FlipPacer Pacer;

// Vsync on while pacing, except on the software renderer: its vsync is only SDL's
// millisecond timer, and the pacer's deadlines are closer. True when vsync was asked for (the
// driver may still ignore it: the pacer finds out).
static bool ApplyVSync() {
  if (PlatformRenderer == nullptr) return false;
  const bool Wanted = PacingOn && !SoftwareRenderer;
  return SDL_RenderSetVSync(PlatformRenderer, Wanted ? 1 : 0) == 0 && Wanted;
}

void SetFlipPacing(bool On) {
  PacingOn = On;
  const bool VsyncRequested = ApplyVSync();
  if (On) StartFlipPacer(Pacer, FlipPeriod, VsyncRequested);
}

// The rate the flips follow: the last good one the window's display reported, 60 Hz before any.
static RefreshRate DisplayRate;
static DisplayReport Displays[MostDisplays];

// The rate of the display that holds the largest part of the window, exact where the system
// tells it, else SDL's whole number for the window's display; the last good rate where neither
// gives one.
static RefreshRate ReadDisplayRate() {
  ScreenBox Window;
  int Count = ReadSystemDisplays(Displays, MostDisplays, Window);
  if (Count == 0) {
    Count = 1;
    Displays[0] = DisplayReport{};
    SDL_DisplayMode Mode;
    const int Display = SDL_GetWindowDisplayIndex(PlatformWindow);
    if (Display >= 0 && SDL_GetCurrentDisplayMode(Display, &Mode) == 0)
      Displays[0].Reports.WholeRate = Mode.refresh_rate;
  }
  return FollowRefreshRate(Displays, Count, Window, DisplayRate);
}

void FollowDisplayRate() {
  if (PlatformRenderer == nullptr) return;
  const RefreshRate Rate = ReadDisplayRate();
  if (Rate.Numerator == DisplayRate.Numerator && Rate.Denominator == DisplayRate.Denominator)
    return;
  DisplayRate = Rate;
  FlipPeriod = RefreshPeriodOf(Rate, PacingClockFrequency());
  ChangeFlipPeriod(Pacer, FlipPeriod);
}

void NoteWaitBeforeNextFlip() {
  NoteWaitBeforeFlip(Pacer);
}

static SDL_Texture* MakeFrameTexture(Uint32 Format) {
  SDL_Texture* Texture = SDL_CreateTexture(PlatformRenderer, Format, SDL_TEXTUREACCESS_TARGET,
                                           FrameWidth, FrameHeight);
  if (Texture == nullptr) return nullptr;
  SDL_SetTextureBlendMode(Texture, SDL_BLENDMODE_NONE);
  SDL_SetRenderTarget(PlatformRenderer, Texture);
  SDL_SetRenderDrawColor(PlatformRenderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(PlatformRenderer);
  return Texture;
}

bool StartFrames(char* Why, std::size_t WhySize) {
  EndFrames();
  // The picture's size, which on Wayland need not be the window's.
  SDL_GetRendererOutputSize(PlatformRenderer, &FrameWidth, &FrameHeight);
  SDL_SetRenderDrawBlendMode(PlatformRenderer, SDL_BLENDMODE_NONE);
  SDL_RendererInfo Info;
  SoftwareRenderer = SDL_GetRendererInfo(PlatformRenderer, &Info) == 0 &&
                     (Info.flags & SDL_RENDERER_SOFTWARE) != 0;
  // The layer always sets the hint; SDL_RENDER_BATCHING in the environment overrides it.
  const bool Batching = SDL_GetHintBoolean(SDL_HINT_RENDER_BATCHING, SDL_TRUE);
  if (!(SoftwareRenderer && Batching) && SDL_RenderTargetSupported(PlatformRenderer)) {
    // In the window's own format the copy to the window is a plain copy of rows.
    const Uint32 WindowFormat = SDL_GetWindowPixelFormat(PlatformWindow);
    const Uint32 Format = WindowFormat == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888
                                                                 : SDL_PIXELFORMAT_ARGB8888;
    Back = MakeFrameTexture(Format);
    if (!SoftwareRenderer) Shown = MakeFrameTexture(Format);
    if (Back == nullptr || (!SoftwareRenderer && Shown == nullptr)) {
      std::snprintf(Why, WhySize, "cannot make the back buffer (%s)", SDL_GetError());
      EndFrames();
      return false;
    }
  }
  SDL_SetRenderTarget(PlatformRenderer, nullptr);
  SDL_SetRenderDrawColor(PlatformRenderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(PlatformRenderer);
  SDL_RenderPresent(PlatformRenderer);
  SDL_SetRenderTarget(PlatformRenderer, Back);
  DisplayRate = RefreshRate{};  // the fallback, until a display tells its rate
  DisplayRate = ReadDisplayRate();
  FlipPeriod = RefreshPeriodOf(DisplayRate, PacingClockFrequency());
  WatchDisplayChanges();
  StartPacingSleep();
  SetFlipPacing(true);
  return true;
}

void EndFrames() {
  if (PlatformRenderer != nullptr) SDL_SetRenderTarget(PlatformRenderer, nullptr);
  if (Back != nullptr) SDL_DestroyTexture(Back);
  if (Shown != nullptr) SDL_DestroyTexture(Shown);
  Back = Shown = nullptr;
  StopWatchingDisplayChanges();
  EndPacingSleep();
}

void ShowLastPicture() {
  if (PlatformRenderer == nullptr || ShowLastOwnPicture()) return;
  if (SoftwareRenderer) {
    // Straight from the window's surface: the present would run the queued draws first.
    SDL_UpdateWindowSurface(PlatformWindow);
    return;
  }
  if (Shown == nullptr) return;
  SDL_SetRenderTarget(PlatformRenderer, nullptr);
  SDL_RenderCopy(PlatformRenderer, Shown, nullptr, nullptr);
  SDL_RenderPresent(PlatformRenderer);
  SDL_SetRenderTarget(PlatformRenderer, Back);
}

void SetDrawTargetBackBuffer() {
  // Draws before this call went to the back buffer as well: the screen shows them at the flip.
  if (PlatformRenderer != nullptr) SDL_SetRenderTarget(PlatformRenderer, Back);
}

void ClearDrawTarget() {
  if (PlatformRenderer == nullptr || PlatformClosed()) return;
  SDL_SetRenderDrawColor(PlatformRenderer, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(PlatformRenderer);
}

void FlipScreen() {
  if (PlatformRenderer == nullptr || PlatformClosed()) return;
  if (Back != nullptr) {
    if (Shown != nullptr) {
      SDL_SetRenderTarget(PlatformRenderer, Shown);
      SDL_RenderCopy(PlatformRenderer, Back, nullptr, nullptr);
    }
    SDL_SetRenderTarget(PlatformRenderer, nullptr);
    SDL_RenderCopy(PlatformRenderer, Back, nullptr, nullptr);
  }
  if (PacingOn) {
    // Only right after a change of the display's rate: see HoldPresent.
    const uint64_t Hold = HoldPresent(Pacer);
    if (Hold > PacingClockNow()) SleepUntilTick(Hold);
  }
  if (!PresentOwnPicture()) SDL_RenderPresent(PlatformRenderer);
  NotePictureFlipped();
  const uint64_t After = PacingClockNow();
  SDL_SetRenderTarget(PlatformRenderer, Back);
  if (!PacingOn) return;
  if (WaitForDisplayRefresh()) return;
  const uint64_t Until = PlanFlip(Pacer, After);
  if (Until > After) SleepUntilTick(Until);
}

void CopyFromAtlas(SDL_Texture* Texture, const SDL_Rect& Source, const SDL_Rect& Target) {
  SDL_RenderCopy(PlatformRenderer, Texture, &Source, &Target);
}

uint32_t MakeColor(int Red, int Green, int Blue) {
  return ((uint32_t(Red) & 0xFF) << 16) | ((uint32_t(Green) & 0xFF) << 8) | (uint32_t(Blue) & 0xFF);
}

void FillBox(int Left, int Top, int Right, int Bottom, uint32_t Color) {
  if (PlatformRenderer == nullptr || PlatformClosed()) return;
  // Clip first, so that no extent overflows.
  if (Left < 0) Left = 0;
  if (Top < 0) Top = 0;
  if (Right > FrameWidth) Right = FrameWidth;
  if (Bottom > FrameHeight) Bottom = FrameHeight;
  if (Right <= Left || Bottom <= Top) return;
  const SDL_Rect Box{Left, Top, Right - Left, Bottom - Top};
  SDL_SetRenderDrawBlendMode(PlatformRenderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(PlatformRenderer, Uint8(Color >> 16), Uint8(Color >> 8), Uint8(Color),
                         SDL_ALPHA_OPAQUE);
  SDL_RenderFillRect(PlatformRenderer, &Box);
}
