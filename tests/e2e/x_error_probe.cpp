// x_error_probe.cpp -- starts the platform in a real X11 window, then makes the game's own X
// connection meet protocol errors on purpose (a focus request on a window that is not viewable,
// a request on a window that does not exist) and checks that the game goes on: frames flip,
// messages are handled, the platform ends cleanly. Exit 0 when it went on; test_x_errors.sh
// reads standard error for the lines the errors gave.
#include "platform/platform.h"
#include "platform/system.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
  if (StartPlatform() != 0) return 2;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(PlatformWindow, &Info) || Info.subsystem != SDL_SYSWM_X11) {
    std::fprintf(stderr, "probe: not an X11 window\n");
    return 3;
  }
  Display* Connection = Info.info.x11.display;
  // A child that is never mapped is not viewable: focusing it is a BadMatch, as for a window
  // that the window manager is still reparenting.
  const Window Hidden = XCreateSimpleWindow(Connection, Info.info.x11.window, 0, 0, 8, 8, 0, 0, 0);
  for (int Try = 0; Try < 3; Try++) {
    XSetInputFocus(Connection, Hidden, RevertToParent, CurrentTime);
    XSync(Connection, False);
  }
  XMapWindow(Connection, Window(0x1FFFFF));  // BadWindow: no such window
  XSync(Connection, False);

  SetDrawTargetBackBuffer();
  for (int Frame = 0; Frame < 30; Frame++) {
    if (ProcessMessages() != 0) return 4;
    ClearDrawTarget();
    FillBox(0, 0, 64, 64, MakeColor(255, 0, 0));
    FlipScreen();
  }
  XDestroyWindow(Connection, Hidden);
  EndPlatform();
  std::printf("probe: went on\n");
  return 0;
}
