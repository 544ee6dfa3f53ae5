// windows_display_rate.cpp -- Windows: the exact refresh rate from the compositor and from the
// display path of the window's monitor (SDL passes on EnumDisplaySettings' label, which
// truncates: 59.94 Hz becomes 59).
#include "platform/sdl_internal.h"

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

// The target rate of the active path whose source is the monitor the window is on.
static void ReadDisplayPath(HWND Window, RefreshReports& Reports) {
  MONITORINFOEXW Monitor = {};
  Monitor.cbSize = sizeof Monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(Window, MONITOR_DEFAULTTOPRIMARY), &Monitor)) return;
  UINT32 PathCount = 0, ModeCount = 0;
  if (GetDisplayConfigBufferSizes(QDC_ONLY_ACTIVE_PATHS, &PathCount, &ModeCount) != ERROR_SUCCESS ||
      PathCount > MostPaths || ModeCount > MostModes)
    return;
  PathCount = MostPaths;
  ModeCount = MostModes;
  if (QueryDisplayConfig(QDC_ONLY_ACTIVE_PATHS, &PathCount, Paths, &ModeCount, Modes, nullptr) !=
      ERROR_SUCCESS)
    return;
  for (UINT32 Index = 0; Index < PathCount; ++Index) {
    DISPLAYCONFIG_SOURCE_DEVICE_NAME Source = {};
    Source.header.type = DISPLAYCONFIG_DEVICE_INFO_GET_SOURCE_NAME;
    Source.header.size = sizeof Source;
    Source.header.adapterId = Paths[Index].sourceInfo.adapterId;
    Source.header.id = Paths[Index].sourceInfo.id;
    const bool Named = DisplayConfigGetDeviceInfo(&Source.header) == ERROR_SUCCESS;
    // One path and no name to match (a driver that answers nothing): it is the window's.
    if ((Named && std::wcscmp(Source.viewGdiDeviceName, Monitor.szDevice) == 0) ||
        (!Named && PathCount == 1)) {
      Reports.DisplayPath.Present = true;
      Reports.DisplayPath.Numerator = Paths[Index].targetInfo.refreshRate.Numerator;
      Reports.DisplayPath.Denominator = Paths[Index].targetInfo.refreshRate.Denominator;
      return;
    }
  }
}

void ReadExactRefreshRate(RefreshReports& Reports) {
  ReadCompositor(Reports);
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (SDL_GetWindowWMInfo(PlatformWindow, &Info) && Info.subsystem == SDL_SYSWM_WINDOWS)
    ReadDisplayPath(Info.info.win.window, Reports);
}
