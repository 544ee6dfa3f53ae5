// sdl_events.cpp -- the window's events: focus, minimising, exposure, the close; waiting for the
// next event (while inactive, and between the prompt's passes); the message processing the game
// calls.
//
// The waits sleep until something happens to the window, not on a timer. Under X11 they sleep
// on the display connection itself, not in SDL_WaitEventTimeout: when an event comes during
// SDL's sleep, SDL also sends the window a wake-up event over a second connection, and at a quit
// the window can be destroyed before the server has delivered it. The server then answers
// BadWindow, which Xlib's default handler turned into the end of the process (the reason these
// waits used to be timed sleeps); our own handler (linux/x11.cpp) lets it pass with a line on
// standard error, and a quit should print nothing. The X11 sleep itself lives in linux/x11.cpp. Elsewhere (Windows) SDL_WaitEventTimeout
// sleeps on the thread's message queue, and its wake-up is a message posted to the window.
#include "platform/platform.h"
#include "platform/system.h"

// The longest a wait sleeps with nothing happening: a wake-up now and then lets SDL's event
// handling keep the screen saver off under X11 (it tickles it every 30 s).
static constexpr int LongestWaitMilliseconds = 10000;

static bool Closed = false;
static bool Focused = false;
static bool Minimised = false;
static bool AssumeActive = false;
static bool PictureFlipped = false;

bool PlatformClosed() {
  return Closed;
}

void AssumeWindowActive() {
  AssumeActive = true;
}

void NotePictureFlipped() {
  PictureFlipped = true;
}

void ResetWindowState() {
  Closed = false;
  PictureFlipped = false;
  Minimised = false;
  AssumeActive = false;
  Focused = PlatformWindow != nullptr &&
            (SDL_GetWindowFlags(PlatformWindow) & SDL_WINDOW_INPUT_FOCUS) != 0;
  if (PlatformWindow != nullptr) ReadSystemWindowState(Focused, Minimised);
  // SDL_WaitEventTimeout (the wait where the window is not X11's) would otherwise poll once a
  // millisecond while a joypad is open, and wake every 3 s without one, to update the joypads;
  // PumpWindowEvents updates them instead.
  if (PlatformWindow != nullptr) SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
}

// The pause holds the last flipped picture on the window. Before the first flip there is none
// to hold, and the window may well be inactive through no choice of the player: a window manager
// that starts beside the game may leave it unfocused, or give the focus to another window that
// opens with the desktop (fluxbox's notice that it could not set the wallpaper). Held there, the
// window would stay black until clicked; so the game runs on to its first picture, and the
// pause begins with it.
static bool WindowActive() {
  return AssumeActive || !PictureFlipped || (Focused && !Minimised);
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
  // The flips follow the display the window is on: its rate is read again (once for however
  // many moves came together) when the window moved or a display changed.
  bool DisplayMayDiffer = false;
  SDL_JoystickUpdate();  // before the loop, which then takes the joypads' events out too
  SDL_Event Event;
  while (SDL_PollEvent(&Event)) {
    if (Event.type == SDL_QUIT) {
      EndIfDisplayLost();  // SDL reports a lost Wayland compositor as a quit
      CloseWindow();
    } else if (Event.type == SDL_SYSWMEVENT) {
      DisplayMayDiffer = DisplayMayDiffer || DisplaysChanged(Event.syswm.msg);
    } else if (Event.type == SDL_DISPLAYEVENT) {
      DisplayMayDiffer = true;
    } else if (Event.type == SDL_JOYDEVICEADDED) {
      NoteJoypadAttached(Event.jdevice.which);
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
        case SDL_WINDOWEVENT_SIZE_CHANGED:  // a Wayland window given another size: nothing shown
          Exposed = true;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          CloseWindow();
          break;
        case SDL_WINDOWEVENT_MOVED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
          DisplayMayDiffer = true;
          break;
        default:
          break;
      }
    }
  }
  if (Closed) return;
  ReadSystemWindowState(Focused, Minimised);
  if (Exposed) ShowLastPicture();
  PlaceWindowOnceFramed();
  if (DisplayChangesTold() || DisplayMayDiffer) FollowDisplayRate();
}

// Sleeps until the window has an event, at most LongestWaitMilliseconds, and leaves the event
// waiting. Returns in a later millisecond than it was called in: a key query in the millisecond
// of the last snapshot answers from that snapshot, and would miss the key that ended the sleep.
static void SleepUntilEvent() {
  NoteWaitBeforeNextFlip();
  const Uint64 Called = SDL_GetTicks64();
  if (!SleepOnDisplayConnection(LongestWaitMilliseconds))
    SDL_WaitEventTimeout(nullptr, LongestWaitMilliseconds);
  if (SDL_GetTicks64() == Called) SDL_Delay(1);
}

void WaitWhileInactive() {
  while (PlatformWindow != nullptr && !Closed && !WindowActive()) {
    PumpWindowEvents();
    if (Closed || WindowActive()) break;
    SleepUntilEvent();
  }
}

int ProcessMessages() {
  WaitWhileInactive();
  PumpWindowEvents();
  RefreshInput();
  return Closed ? -1 : 0;
}

void WaitForMessages() {
  if (PlatformWindow == nullptr || Closed) return;
  SleepUntilEvent();
}

void SleepMilliseconds(int Milliseconds) {
  NoteWaitBeforeNextFlip();
  if (Milliseconds > 0) SDL_Delay(Uint32(Milliseconds));
}
