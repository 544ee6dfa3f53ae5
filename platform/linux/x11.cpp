// linux/x11.cpp -- X11: protocol errors that pass, and mapping the window with a time limit.
//
// Xlib's default error handler ends the process on any protocol error. SDL 2.26 can take a
// window manager that is still starting for none at all and then set the input focus on a window
// that is not yet viewable: the server answers BadMatch and the game would die at the start. The
// game's own handler, one for the whole process and so for SDL's connection too, lets such errors
// pass; a lost connection still ends the process through Xlib's I/O error handler.
//
// SDL 2.26 maps an X11 window and then waits for its MapNotify without a limit. A window
// manager that is still starting (a session that starts the game with the desktop) may take the
// map request and never act on it: the window never shows and the program hangs. Here the map
// is asked for, and asked again, until the server reports the window mapped or time runs out.
#include "platform/system.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>

#include <cstdio>

// Between two requests to the window manager, doubling from the first to the last.
static constexpr Uint64 FirstRetryMilliseconds = 250;
static constexpr Uint64 LongestRetryMilliseconds = 1000;
static constexpr Uint32 PollMilliseconds = 5;

// The kinds of error already reported: one line for the first error of each kind, nothing after.
struct ErrorKind {
  unsigned char ErrorCode;
  unsigned char RequestCode;
};
static constexpr int MaxErrorKinds = 32;
static ErrorKind ReportedKinds[MaxErrorKinds];
static int ReportedCount = 0;

static bool FirstOfItsKind(const XErrorEvent* Error) {
  for (int I = 0; I < ReportedCount; I++)
    if (ReportedKinds[I].ErrorCode == Error->error_code &&
        ReportedKinds[I].RequestCode == Error->request_code)
      return false;
  if (ReportedCount == MaxErrorKinds) return false;  // a full table reports nothing more
  ReportedKinds[ReportedCount++] = ErrorKind{Error->error_code, Error->request_code};
  return true;
}

// Runs inside the Xlib call that met the error; it must not send requests, so it only writes a
// line (XGetErrorText reads Xlib's own table) and returns, which lets the error pass.
static int LetErrorPass(Display* Connection, XErrorEvent* Error) {
  if (FirstOfItsKind(Error)) {
    char Name[128];
    XGetErrorText(Connection, Error->error_code, Name, sizeof Name);
    std::fprintf(stderr, "blastboard: X error %s (request %d.%d) let pass\n", Name,
                 Error->request_code, Error->minor_code);
  }
  return 0;
}

void PrepareDisplayConnection() {
  // Before SDL_Init: SDL then keeps this handler as the one its own (which only restores a
  // changed display mode, never done here) passes errors on to, and gives it back at SDL_Quit,
  // so it also serves the connection's last requests when the window is destroyed.
  XSetErrorHandler(LetErrorPass);
  PrepareWaylandDriver();
}

static bool Mapped(Display* Connection, Window Id) {
  XWindowAttributes Attributes;
  return XGetWindowAttributes(Connection, Id, &Attributes) != 0 &&
         Attributes.map_state != IsUnmapped;
}

MapResult MapX11Window(SDL_Window* Target, int LimitMilliseconds) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(Target, &Info) || Info.subsystem != SDL_SYSWM_X11)
    return MapNotX11;
  Display* Connection = Info.info.x11.display;
  const Window Id = Info.info.x11.window;
  const int Screen = DefaultScreen(Connection);

  const Uint64 Start = SDL_GetTicks64();
  Uint64 LastAsked = Start;
  Uint64 Retry = FirstRetryMilliseconds;
  XMapRaised(Connection, Id);
  XFlush(Connection);
  for (;;) {
    if (Mapped(Connection, Id)) return MapShown;
    const Uint64 Now = SDL_GetTicks64();
    if (Now - Start >= Uint64(LimitMilliseconds)) return MapTimedOut;
    if (Now - LastAsked >= Retry) {
      // Withdraw and map again: the window manager sees a new request for a new window.
      XWithdrawWindow(Connection, Id, Screen);
      XMapRaised(Connection, Id);
      XFlush(Connection);
      LastAsked = Now;
      if (Retry < LongestRetryMilliseconds) Retry *= 2;
    }
    SDL_Delay(PollMilliseconds);
  }
}

// Reads what the connection holds into SDL's queue and, when that left the queue empty, sleeps on
// the connection itself (see sdl_events.cpp for why not in SDL_WaitEventTimeout).
bool SleepOnDisplayConnection(int Limit) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(PlatformWindow, &Info) || Info.subsystem != SDL_SYSWM_X11)
    return SleepOnWaylandConnection(Limit);
  // The two signals wait from before the last look at the events until ppoll sleeps, so that
  // one coming in between ends the sleep at once instead of going unseen until Limit.
  sigset_t Quits, Before;
  sigemptyset(&Quits);
  sigaddset(&Quits, SIGTERM);
  sigaddset(&Quits, SIGINT);
  pthread_sigmask(SIG_BLOCK, &Quits, &Before);
  SDL_PumpEvents();  // Xlib keeps nothing unread after this: ppoll sees whatever comes next
  if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
    pollfd Connection = {ConnectionNumber(Info.info.x11.display), POLLIN, 0};
    const timespec Longest = {Limit / 1000, (Limit % 1000) * 1000000L};
    ppoll(&Connection, 1, &Longest, &Before);
  }
  pthread_sigmask(SIG_SETMASK, &Before, nullptr);
  return true;
}

// SDL's focus and minimise events tell the window's state as the window manager sees it.
void ReadSystemWindowState(bool&, bool&) {}

// The joypads present at the start are all the game uses.
bool JoypadsAppearWhenUsed() {
  return false;
}

// The joypad libraries stay as SDL loads and unloads them.
void HoldJoypadLibrary() {}
