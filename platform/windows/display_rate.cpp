// windows/display_rate.cpp -- Windows: the monitors, each with its exact refresh rate from its
// display path (and the compositor's, for the primary one), for the rate of the monitor that
// shows the window (SDL passes on EnumDisplaySettings' label, which truncates: 59.94 Hz becomes
// 59); and WM_DISPLAYCHANGE, the word that a display changed.
#include "platform/system.h"

#include <SDL_syswm.h>
#include <windows.h>
#include <dwmapi.h>

#include <cwchar>

// More active paths than this (monitors, clones) and the display path is not read.
static constexpr UINT32 MostPaths = 32;
static constexpr UINT32 MostModes = 64;
static DISPLAYCONFIG_PATH_INFO Paths[MostPaths];
static DISPLAYCONFIG_MODE_INFO Modes[MostModes];

static void ReadCompositor(RefreshReports& Reports) {
  DWM_TIMING_INFO Timing = {};
  Timing.cbSize = sizeof Timing;
  // The null window: since Windows 8.1 the only one allowed; the compositor's own clock.
  if (FAILED(DwmGetCompositionTimingInfo(nullptr, &Timing))) return;
  LARGE_INTEGER Frequency;
  QueryPerformanceFrequency(&Frequency);
  Reports.Compositor.Present = true;
  Reports.Compositor.CounterFrequency = uint64_t(Frequency.QuadPart);
  Reports.Compositor.RefreshPeriod = uint64_t(Timing.qpcRefreshPeriod);
  Reports.Compositor.RateNumerator = Timing.rateRefresh.uiNumerator;
  Reports.Compositor.RateDenominator = Timing.rateRefresh.uiDenominator;
}

// The active display paths, read once a pass over the monitors.
static UINT32 PathCount = 0;

static void ReadPaths() {
  PathCount = 0;
  UINT32 Count = 0, ModeCount = 0;
  if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &Count, &ModeCount) != ERROR_SUCCESS ||
      Count > MostPaths || ModeCount > MostModes)
    return;
  Count = MostPaths;
  ModeCount = MostModes;
  if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &Count, Paths, &ModeCount, Modes, nullptr) ==
      ERROR_SUCCESS)
    PathCount = Count;
}

// The target rate of the active path whose source is the monitor named Device.
static void ReadDisplayPath(const wchar_t* Device, RefreshReports& Reports) {
  for (UINT32 Index = 0; Index < PathCount; ++Index) {
    DISPLAYCONFIG_SOURCE_DEVICE_NAME Source = {};
    Source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
    Source.header.size = sizeof Source;
    Source.header.adapterId = Paths[Index].sourceInfo.adapterId;
    Source.header.id = Paths[Index].sourceInfo.id;
    const bool Named = DisplayConfigGetDeviceInfo(&Source.header) == ERROR_SUCCESS;
    // One path and no name to match (a driver that answers nothing): it is the monitor's.
    if ((Named && std::wcscmp(Source.viewGdiDeviceName, Device) == 0) ||
        (!Named && PathCount == 1)) {
      Reports.DisplayPath.Present = true;
      Reports.DisplayPath.Numerator = Paths[Index].targetInfo.refreshRate.Numerator;
      Reports.DisplayPath.Denominator = Paths[Index].targetInfo.refreshRate.Denominator;
      return;
    }
  }
}

// Where EnumDisplayMonitors' callback writes.
struct MonitorList {
  DisplayReport* Displays;
  int Most;
  int Count;
};

static BOOL CALLBACK AddMonitor(HMONITOR Handle, HDC, LPRECT, LPARAM Data) {
  MonitorList& List = *reinterpret_cast<MonitorList*>(Data);
  if (List.Count >= List.Most) return FALSE;
  MONITORINFOEXW Monitor = {};
  Monitor.cbSize = sizeof Monitor;
  if (!GetMonitorInfoW(Handle, &Monitor)) return TRUE;
  DisplayReport& Shown = List.Displays[List.Count++];
  Shown = DisplayReport{};
  const RECT& Box = Monitor.rcMonitor;
  Shown.Box = ScreenBox{int(Box.left), int(Box.top), int(Box.right - Box.left),
                        int(Box.bottom - Box.top)};
  Shown.Primary = (Monitor.dwFlags & MONITORINFOF_PRIMARY) != 0;
  // The whole number SDL would give (0 or 1: the hardware's default, no rate told).
  DEVMODEW Mode = {};
  Mode.dmSize = sizeof Mode;
  if (EnumDisplaySettingsW(Monitor.szDevice, ENUM_CURRENT_SETTINGS, &Mode))
    Shown.Reports.WholeRate = int(Mode.dmDisplayFrequency);
  ReadDisplayPath(Monitor.szDevice, Shown.Reports);
  if (Shown.Primary) ReadCompositor(Shown.Reports);
  return TRUE;
}

int ReadSystemDisplays(DisplayReport* Displays, int Most, ScreenBox& Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (PlatformWindow == nullptr || !SDL_GetWindowWMInfo(PlatformWindow, &Info) ||
      Info.subsystem != SDL_SYSWM_WINDOWS)
    return 0;
  // The whole window, frame included, as MonitorFromWindow weighs it.
  RECT Box;
  if (!GetWindowRect(Info.info.win.window, &Box)) return 0;
  Window = ScreenBox{int(Box.left), int(Box.top), int(Box.right - Box.left),
                     int(Box.bottom - Box.top)};
  ReadPaths();
  MonitorList List{Displays, Most, 0};
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&List));
  return List.Count;
}

// Every top-level window is sent WM_DISPLAYCHANGE; SDL passes it on as a message of the system.
void WatchDisplayChanges() {
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void StopWatchingDisplayChanges() {
  SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
}

// The word comes as WM_DISPLAYCHANGE.
bool DisplayChangesTold() {
  return false;
}

bool DisplaysChanged(const SDL_SysWMmsg* Message) {
  return Message != nullptr && Message->subsystem == SDL_SYSWM_WINDOWS &&
         Message->msg.win.msg == WM_DISPLAYCHANGE;
}
