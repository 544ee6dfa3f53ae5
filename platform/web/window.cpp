// web/window.cpp -- the browser's side of the window: the canvas is the window, the page's focus
// and visibility are the window's, and a wait sleeps until the page has something for the game.
//
// The game's waits are real waits: the C loop is suspended (asyncify) and the browser runs on
// until a key, the focus, a change of visibility or a joypad wakes it, or the time runs out.
#include "platform/system.h"

#include <emscripten.h>

// Once: the page's events that can end a wait. SDL's own listeners have queued their events by
// the time the woken loop runs (it resumes after the event's listeners have all been called).
EM_JS(void, ListenForWakeUps, (), {
  if (Module.blastboardWake) return;
  var wake = {resolve : null};
  Module.blastboardWake = wake;
  var fire = function() {
    var resolve = wake.resolve;
    wake.resolve = null;
    if (resolve) resolve();
  };
  ['keydown', 'keyup', 'focus', 'blur', 'mousedown', 'gamepadconnected', 'gamepaddisconnected',
   'pagehide', 'pageshow']
      .forEach(function(type) { window.addEventListener(type, fire); });
  document.addEventListener('visibilitychange', fire);
});

EM_ASYNC_JS(void, SleepUntilPageEvent, (int Limit), {
  await new Promise(function(resolve) {
    var timer = setTimeout(function() {
      Module.blastboardWake.resolve = null;
      resolve();
    }, Limit);
    Module.blastboardWake.resolve = function() {
      clearTimeout(timer);
      resolve();
    };
  });
});

// Bit 1: the page has the focus; bit 2: the page is hidden (another tab, a minimised browser).
EM_JS(int, PageFocusAndVisibility, (), {
  return (document.hasFocus() ? 1 : 0) | (document.hidden ? 2 : 0);
});

void PrepareDisplayConnection() {
  // The canvas is cleared and put on the screen by the page; SDL need not yield to the browser
  // inside its present or its delay: the flip waits for the next animation frame itself.
  // (SDL reads the keys on the whole page and keeps each from the browser: no key scrolls it.)
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_ASYNCIFY, "0");
}

// The canvas is on the page already: nothing to map.
MapResult MapX11Window(SDL_Window*, int) {
  return MapNotX11;
}

// The page's picture is web/frame.cpp's; SDL's renderer is all the canvas needs, and the page
// has no display connection to lose.
SDL_Renderer* MakeOwnPictureRenderer(SDL_Window*, int, int) {
  return nullptr;
}
void EndOwnPicture() {}
void EndIfDisplayLost() {}

bool SleepOnDisplayConnection(int Limit) {
  ListenForWakeUps();
  // An event that came while the game ran is already in SDL's queue: no sleep then.
  SDL_PumpEvents();
  if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) SleepUntilPageEvent(Limit);
  return true;
}

void ReadSystemWindowState(bool& Focused, bool& Minimised) {
  const int Page = PageFocusAndVisibility();
  Focused = (Page & 1) != 0;
  Minimised = (Page & 2) != 0;
}

// The browser tells no refresh rate, nor of its displays: each animation frame is one refresh
// (WaitForDisplayRefresh), and the animation frames follow the display by themselves.
int ReadSystemDisplays(DisplayReport*, int, ScreenBox&) {
  return 0;
}
void WatchDisplayChanges() {}
void StopWatchingDisplayChanges() {}
bool DisplaysChanged(const SDL_SysWMmsg*) {
  return false;
}
bool DisplayChangesTold() {
  return false;
}

// A browser shows a page a joypad only after a button press on it while the page is open.
bool JoypadsAppearWhenUsed() {
  return true;
}

// The browser's pads come through the page: no library to hold.
void HoldJoypadLibrary() {}
