// linux_display_rate.cpp -- X11: the displays (RandR's CRTCs) with their modes, for the exact
// refresh rate of the one that shows the window (SDL rounds it to whole hertz: 59.52 Hz becomes
// 60), and RandR's word when a display changes.
#include "platform/sdl_internal.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

static int RandrEventBase = -1;  // RandR's first event number; -1 until the changes are watched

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
  if (!X11Window(Connection, Id) || !RandrUsable(Connection)) return 0;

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
  Display* Connection;
  ::Window Id;
  if (!X11Window(Connection, Id) || !RandrUsable(Connection)) return;
  int ErrorBase;
  XRRQueryExtension(Connection, &RandrEventBase, &ErrorBase);
  // Replaces this connection's selection on the root, SDL's output changes included.
  XRRSelectInput(Connection, DefaultRootWindow(Connection),
                 RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
  XFlush(Connection);
}

bool DisplaysChanged(const SDL_SysWMmsg* Message) {
  if (RandrEventBase < 0 || Message == nullptr || Message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& Event = Message->msg.x11.event;
  if (Event.type == RandrEventBase + RRScreenChangeNotify) return true;
  if (Event.type != RandrEventBase + RRNotify) return false;
  const int Kind = reinterpret_cast<const XRRNotifyEvent&>(Event).subtype;
  return Kind == RRNotify_CrtcChange || Kind == RRNotify_OutputChange;
}
