// linux_display_rate.cpp -- X11: the RandR mode of the CRTC that shows the window, for its exact
// refresh rate (SDL rounds it to whole hertz: 59.52 Hz becomes 60).
#include "platform/sdl_internal.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// The CRTC's mode when the point (X, Y) of the root window lies on it, else None.
static RRMode ModeAt(Display* Connection, XRRScreenResources* Resources, RRCrtc Crtc, int X, int Y) {
  XRRCrtcInfo* Info = XRRGetCrtcInfo(Connection, Resources, Crtc);
  if (Info == nullptr) return None;
  RRMode Mode = Info->mode;
  const bool Inside = X >= Info->x && Y >= Info->y && X < Info->x + int(Info->width) &&
                      Y < Info->y + int(Info->height);
  XRRFreeCrtcInfo(Info);
  return Inside ? Mode : None;
}

// The mode of the primary output's CRTC, else None.
static RRMode PrimaryMode(Display* Connection, Window Root, XRRScreenResources* Resources) {
  const RROutput Primary = XRRGetOutputPrimary(Connection, Root);
  if (Primary == None) return None;
  XRROutputInfo* Output = XRRGetOutputInfo(Connection, Resources, Primary);
  if (Output == nullptr) return None;
  const RRCrtc Crtc = Output->crtc;
  XRRFreeOutputInfo(Output);
  if (Crtc == None) return None;
  XRRCrtcInfo* Info = XRRGetCrtcInfo(Connection, Resources, Crtc);
  if (Info == nullptr) return None;
  const RRMode Mode = Info->mode;
  XRRFreeCrtcInfo(Info);
  return Mode;
}

void ReadExactRefreshRate(RefreshReports& Reports) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!SDL_GetWindowWMInfo(PlatformWindow, &Info) || Info.subsystem != SDL_SYSWM_X11) return;
  Display* Connection = Info.info.x11.display;
  int EventBase, ErrorBase, Major = 0, Minor = 0;
  if (!XRRQueryExtension(Connection, &EventBase, &ErrorBase) ||
      !XRRQueryVersion(Connection, &Major, &Minor) || (Major == 1 && Minor < 3))
    return;  // 1.3 brought the current resources and the primary output

  // The window's centre on the root window: it may be hidden still, yet it has its place.
  XWindowAttributes Attributes;
  if (XGetWindowAttributes(Connection, Info.info.x11.window, &Attributes) == 0) return;
  const Window Root = Attributes.root;
  int X = 0, Y = 0;
  Window Child;
  XTranslateCoordinates(Connection, Info.info.x11.window, Root, Attributes.width / 2,
                        Attributes.height / 2, &X, &Y, &Child);

  XRRScreenResources* Resources = XRRGetScreenResourcesCurrent(Connection, Root);
  if (Resources == nullptr) return;
  RRMode Mode = None;
  for (int Index = 0; Index < Resources->ncrtc && Mode == None; ++Index)
    Mode = ModeAt(Connection, Resources, Resources->crtcs[Index], X, Y);
  if (Mode == None) Mode = PrimaryMode(Connection, Root, Resources);
  for (int Index = 0; Index < Resources->nmode && Mode != None; ++Index) {
    const XRRModeInfo& Found = Resources->modes[Index];
    if (Found.id != Mode) continue;
    Reports.Randr.Present = true;
    Reports.Randr.DotClock = Found.dotClock;
    Reports.Randr.HTotal = Found.hTotal;
    Reports.Randr.VTotal = Found.vTotal;
    Reports.Randr.Interlace = (Found.modeFlags & RR_Interlace) != 0;
    Reports.Randr.DoubleScan = (Found.modeFlags & RR_DoubleScan) != 0;
    break;
  }
  XRRFreeScreenResources(Resources);
}
