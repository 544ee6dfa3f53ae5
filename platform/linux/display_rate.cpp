// linux/display_rate.cpp -- X11: the displays (RandR's CRTCs) with their modes, for the exact
// refresh rate of the one that shows the window (SDL rounds it to whole hertz: 59.52 Hz becomes
// 60), and RandR's word when a display changes. Wayland's outputs: linux/wayland.cpp.
#include "platform/system.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// RandR's changes are watched on a connection of the game's own. Selected on SDL's connection
// (SDL 2.26 selects output changes there itself), they never reach the game: measured with a
// bare SDL program on Xorg's dummy driver, no RandR event came through SDL's event loop, nor
// through Xlib's queue of that connection, unless SDL's own RandR use was turned off; on a
// connection of its own every CRTC change came at once.
static Display* Watcher = nullptr;
static int RandrEventBase = 0;  // RandR's first event number on Watcher

// The game's own X11 connection and window, false when the window is not an X11 one.
static bool X11Window(Display*& Connection, Window& Id) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (PlatformWindow == nullptr || !SDL_GetWindowWMInfo(PlatformWindow, &Info) ||
      Info.subsystem != SDL_SYSWM_X11)
    return false;
  Connection = Info.info.x11.display;
  Id = Info.info.x11.window;
  return true;
}

static bool RandrUsable(Display* Connection) {
  int EventBase, ErrorBase, Major = 0, Minor = 0;
  // 1.3 brought the current resources and the primary output.
  return XRRQueryExtension(Connection, &EventBase, &ErrorBase) &&
         XRRQueryVersion(Connection, &Major, &Minor) && (Major > 1 || Minor >= 3);
}

// The CRTC that shows the primary output, else None.
static RRCrtc PrimaryCrtc(Display* Connection, Window Root, XRRScreenResources* Resources) {
  const RROutput Primary = XRRGetOutputPrimary(Connection, Root);
  if (Primary == None) return None;
  XRROutputInfo* Output = XRRGetOutputInfo(Connection, Resources, Primary);
  if (Output == nullptr) return None;
  const RRCrtc Crtc = Output->crtc;
  XRRFreeOutputInfo(Output);
  return Crtc;
}

// The mode's timings, as RandR gives them: the rate is the pixel clock over the totals.
static void ReportMode(XRRScreenResources* Resources, RRMode Mode, RandrModeReport& Report) {
  for (int Index = 0; Index < Resources->nmode; ++Index) {
    const XRRModeInfo& Found = Resources->modes[Index];
    if (Found.id != Mode) continue;
    Report.Present = true;
    Report.DotClock = Found.dotClock;
    Report.HTotal = Found.hTotal;
    Report.VTotal = Found.vTotal;
    Report.Interlace = (Found.modeFlags & RR_Interlace) != 0;
    Report.DoubleScan = (Found.modeFlags & RR_DoubleScan) != 0;
    return;
  }
}

int ReadSystemDisplays(DisplayReport* Displays, int Most, ScreenBox& Window) {
  Display* Connection;
  ::Window Id;
  if (!X11Window(Connection, Id)) return ReadWaylandDisplays(Displays, Most, Window);
  if (!RandrUsable(Connection)) return 0;

  // The window's client area on the root window: it may be hidden still, yet it has its place.
  XWindowAttributes Attributes;
  if (XGetWindowAttributes(Connection, Id, &Attributes) == 0) return 0;
  const ::Window Root = Attributes.root;
  ::Window Child;
  XTranslateCoordinates(Connection, Id, Root, 0, 0, &Window.Left, &Window.Top, &Child);
  Window.Width = Attributes.width;
  Window.Height = Attributes.height;

  XRRScreenResources* Resources = XRRGetScreenResourcesCurrent(Connection, Root);
  if (Resources == nullptr) return 0;
  const RRCrtc Primary = PrimaryCrtc(Connection, Root, Resources);
  int Count = 0;
  for (int Index = 0; Index < Resources->ncrtc && Count < Most; ++Index) {
    XRRCrtcInfo* Info = XRRGetCrtcInfo(Connection, Resources, Resources->crtcs[Index]);
    if (Info == nullptr) continue;
    if (Info->mode != None && Info->width > 0 && Info->height > 0) {  // else the CRTC is off
      DisplayReport& Shown = Displays[Count++];
      Shown = DisplayReport{};
      Shown.Box = ScreenBox{Info->x, Info->y, int(Info->width), int(Info->height)};
      Shown.Primary = Resources->crtcs[Index] == Primary;
      ReportMode(Resources, Info->mode, Shown.Reports.Randr);
    }
    XRRFreeCrtcInfo(Info);
  }
  XRRFreeScreenResources(Resources);
  return Count;
}

void WatchDisplayChanges() {
  StopWatchingDisplayChanges();
  Display* Connection;
  ::Window Id;
  if (!X11Window(Connection, Id)) return;
  Watcher = XOpenDisplay(DisplayString(Connection));
  if (Watcher == nullptr) return;
  int ErrorBase;
  if (!RandrUsable(Watcher) || !XRRQueryExtension(Watcher, &RandrEventBase, &ErrorBase)) {
    StopWatchingDisplayChanges();
    return;
  }
  XRRSelectInput(Watcher, DefaultRootWindow(Watcher),
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  XFlush(Watcher);
}

void StopWatchingDisplayChanges() {
  if (Watcher != nullptr) XCloseDisplay(Watcher);
  Watcher = nullptr;
}

// SDL's connection is not told: SDL's messages come as X11 events, read above.
bool DisplaysChanged(const SDL_SysWMmsg*) {
  return false;
}

bool DisplayChangesTold() {
  if (WaylandDisplaysChanged()) return true;
  if (Watcher == nullptr) return false;
  bool Told = false;
  // Only RandR's events are selected; an output property change is no display change.
  while (XPending(Watcher) > 0) {
    XEvent Event;
    XNextEvent(Watcher, &Event);
    if (Event.type == RandrEventBase + RRScreenChangeNotify) {
      Told = true;
    } else if (Event.type == RandrEventBase + RRNotify) {
      const int Kind = reinterpret_cast<const XRRNotifyEvent&>(Event).subtype;
      Told = Told || Kind == RRNotify_CrtcChange || Kind == RRNotify_OutputChange;
    }
  }
  return Told;
}
