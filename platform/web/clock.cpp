// web/clock.cpp -- the browser paces the flips: each one waits for the next animation frame,
// which the browser runs once per refresh of the display it paints on (60, 120, 144 Hz...), and
// not at all while the page is hidden.
#include "platform/system.h"

#include <emscripten.h>

static constexpr double MicrosecondsPerMillisecond = 1000.0;

EM_ASYNC_JS(void, AwaitAnimationFrame, (), {
  await new Promise(function(resolve) { requestAnimationFrame(function() { resolve(); }); });
});

uint64_t PacingClockFrequency() {
  return 1000000;
}

uint64_t PacingClockNow() {
  return uint64_t(emscripten_get_now() * MicrosecondsPerMillisecond);
}

void StartPacingSleep() {}
void EndPacingSleep() {}

// Not used for the flips here (see WaitForDisplayRefresh); a plain sleep that lets the page run.
void SleepUntilTick(uint64_t Target) {
  const uint64_t Now = PacingClockNow();
  if (Now < Target) emscripten_sleep(unsigned((Target - Now) / 1000));
}

bool WaitForDisplayRefresh() {
  AwaitAnimationFrame();
  return true;
}
