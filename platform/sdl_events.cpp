// sdl_events.cpp -- the window's events: focus, minimising, exposure, the close; waiting while
// inactive; the message processing the game calls.
#include "platform/platform.h"
#include "platform/sdl_internal.h"

static constexpr int InactiveWakeMilliseconds = 25;

static bool Closed = false;
static bool Focused = false;
static bool Minimised = false;
static bool AssumeActive = false;

bool PlatformClosed() {
  return Closed;
}

void AssumeWindowActive() {
  AssumeActive = true;
}

void ResetWindowState() {
  Closed = false;
  Minimised = false;
  AssumeActive = false;
  Focused = PlatformWindow != nullptr &&
            (SDL_GetWindowFlags(PlatformWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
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
  // Nothing redraws a window by itself: an uncovered or restored window is exposed, and shows
  // the last flipped picture again (once for however many exposures came together).
  bool Exposed = false;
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
        case SDL_WINDOWEVENT_EXPOSED:
          Exposed = true;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          CloseWindow();
          break;
        default:
          break;
      }
    }
  }
  if (Closed) return;
  if (Exposed) ShowLastPicture();
  PlaceWindowOnceFramed();
}

void WaitWhileInactive() {
  while (PlatformWindow != nullptr && !Closed && !WindowActive()) {
    PumpWindowEvents();
    if (Closed || WindowActive()) break;
    SDL_Delay(InactiveWakeMilliseconds);
  }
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
