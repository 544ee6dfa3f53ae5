// windows/clock.cpp -- the pacing clock (the performance counter) and the sleep to a deadline.
//
// MinGW's nanosleep truncates to whole milliseconds and does not sleep at all under one, which
// left up to a millisecond of busy spinning a flip. A waitable timer of high resolution (Windows
// 10 1803 on) wakes within a fraction of a millisecond; before that, a plain timer with the
// system's timer period lowered to 1 ms.
#include "platform/system.h"

#include <windows.h>
#include <timeapi.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

static constexpr uint64_t SpinHundredNanoseconds = 2500;  // 0.25 ms spun after the timer
static constexpr uint64_t HundredNanosecondsPerSecond = 10000000;

static uint64_t Frequency = 0;
static HANDLE Timer = nullptr;
static bool TimerPeriodLowered = false;  // timeBeginPeriod(1) is ours to undo

uint64_t PacingClockFrequency() {
  if (Frequency == 0) {
    LARGE_INTEGER Value;
    QueryPerformanceFrequency(&Value);
    Frequency = uint64_t(Value.QuadPart);
  }
  return Frequency;
}

uint64_t PacingClockNow() {
  LARGE_INTEGER Value;
  QueryPerformanceCounter(&Value);
  return uint64_t(Value.QuadPart);
}

void StartPacingSleep() {
  if (Timer != nullptr) return;
  Timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                 TIMER_ALL_ACCESS);
  if (Timer != nullptr) return;
  // Older systems refuse the flag: a plain timer wakes at the system's timer period.
  TimerPeriodLowered = timeBeginPeriod(1) == TIMERR_NOERROR;
  Timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
}

void EndPacingSleep() {
  if (Timer != nullptr) CloseHandle(Timer);
  Timer = nullptr;
  if (TimerPeriodLowered) timeEndPeriod(1);
  TimerPeriodLowered = false;
}

void SleepUntilTick(uint64_t Target) {
  const uint64_t Now = PacingClockNow();
  if (Now >= Target) return;
  const uint64_t Left = (Target - Now) * HundredNanosecondsPerSecond / PacingClockFrequency();
  if (Left > SpinHundredNanoseconds) {
    LARGE_INTEGER Due;
    Due.QuadPart = -LONGLONG(Left - SpinHundredNanoseconds);  // negative: relative to now
    if (Timer != nullptr && SetWaitableTimer(Timer, &Due, 0, nullptr, nullptr, FALSE))
      WaitForSingleObject(Timer, INFINITE);
    else
      Sleep(DWORD((Left - SpinHundredNanoseconds) / 10000));  // whole milliseconds, rounded down
  }
  while (PacingClockNow() < Target) {
  }
}

// The pacer's deadlines hold the flips to the display's rate.
bool WaitForDisplayRefresh() {
  return false;
}
