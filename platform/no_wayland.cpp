// no_wayland.cpp -- the Wayland window's functions where there is no Wayland (Windows, the
// browser): SDL's own renderer, present and waits serve.
#include "platform/sdl_internal.h"

void PrepareWaylandDriver() {}

SDL_Renderer* MakeWaylandRenderer(SDL_Window*, int, int) {
  return nullptr;
}

void EndWaylandPicture() {}

bool PresentWaylandPicture() {
  return false;
}

bool ShowLastWaylandPicture() {
  return false;
}

bool SleepOnWaylandConnection(int) {
  return false;
}

void EndIfDisplayLost() {}
