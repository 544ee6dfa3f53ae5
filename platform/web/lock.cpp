// web/lock.cpp -- one game per browser and site: a Web Lock held while the game runs. The browser
// frees it when the game ends or its tab closes.
#include "platform/system.h"

#include <emscripten.h>

#include <cstdio>

// 1 when the lock is ours, 0 when another tab holds it, -1 when this browser has no Web Locks
// (an old browser, or a page served over plain http to another computer).
EM_ASYNC_JS(int, RequestPageLock, (), {
  if (!navigator.locks || !navigator.locks.request) return -1;
  return await new Promise(function(resolve) {
    // Settles once the lock is let go: the page says the game has ended only after that, so a
    // tab opened then may start it.
    Module.blastboardLockHeld = navigator.locks
        .request('blastboard', {ifAvailable : true},
                 function(lock) {
                   if (!lock) {
                     resolve(0);
                     return null;
                   }
                   resolve(1);
                   // Held until the promise settles: ReleaseInstanceLock, or the page's end.
                   return new Promise(function(release) { Module.blastboardReleaseLock = release; });
                 })
        .catch(function() { resolve(-1); });
  });
});

EM_JS(void, ReleasePageLock, (), {
  if (Module.blastboardReleaseLock) Module.blastboardReleaseLock();
  Module.blastboardReleaseLock = null;
});

EM_JS(void, NoteRefused, (), { Module.blastboardRefused = true; });
EM_JS(void, NoteStarted, (), {
  if (Module.blastboardStarted) Module.blastboardStarted();
});

bool TakeInstanceLock(char* Why, std::size_t WhySize) {
  switch (RequestPageLock()) {
    case 1:
      NoteStarted();
      return true;
    case 0:
      NoteRefused();
      std::snprintf(Why, WhySize, "the game is already running in another tab");
      return false;
    default:
      // Refusing to play would punish the player for how the page is served: play unguarded.
      std::fprintf(stderr, "blastboard: this browser cannot keep a second tab from starting the "
                           "game (no Web Locks here)\n");
      NoteStarted();
      return true;
  }
}

void ReleaseInstanceLock() {
  ReleasePageLock();
}
