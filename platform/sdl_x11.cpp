// sdl_x11.cpp -- mapping the window under X11 with a time limit.
//
// SDL 2.26 maps an X11 window and then waits for its MapNotify without a limit. A window
// manager that is still starting (a session that starts the game with the desktop) may take the
// map request and never act on it: the window never shows and the program hangs. Here the map
// is asked for, and asked again, until the server reports the window mapped or time runs out.
#include "platform/sdl_internal.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

// Between two requests to the window manager, doubling from the first to the last.
static constexpr Uint64 FirstRetryMilliseconds = 250;
static constexpr Uint64 LongestRetryMilliseconds = 1000;
static constexpr Uint32 PollMilliseconds = 5;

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
