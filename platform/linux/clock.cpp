// linux/clock.cpp -- the pacing clock (CLOCK_MONOTONIC, nanoseconds) and the sleep to a deadline.
//
// SDL's performance counter reads CLOCK_MONOTONIC_RAW, which clock_nanosleep cannot sleep on:
// the pacer's ticks come from the clock the kernel wakes us by, so a deadline is one number.
#include "platform/system.h"

#include <cerrno>
#include <ctime>

// The kernel wakes a sleeper up to its timer slack (50 us by default) late; a short spin after
// waking early keeps the flip on its tick without costing a core.
static constexpr uint64_t SpinNanoseconds = 100000;
static constexpr uint64_t NanosecondsPerSecond = 1000000000;

uint64_t PacingClockFrequency() {
  return NanosecondsPerSecond;
}

uint64_t PacingClockNow() {
  timespec Now;
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return uint64_t(Now.tv_sec) * NanosecondsPerSecond + uint64_t(Now.tv_nsec);
}

void StartPacingSleep() {}
void EndPacingSleep() {}

void SleepUntilTick(uint64_t Target) {
  if (PacingClockNow() >= Target) return;
  if (Target > SpinNanoseconds) {
    // An absolute deadline: a signal that wakes the sleep early does not push it later.
    const uint64_t Wake = Target - SpinNanoseconds;
    const timespec At{time_t(Wake / NanosecondsPerSecond), long(Wake % NanosecondsPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &At, nullptr) == EINTR) {
    }
  }
  while (PacingClockNow() < Target) {
  }
}

// The pacer's deadlines hold the flips to the display's rate.
bool WaitForDisplayRefresh() {
  return false;
}
