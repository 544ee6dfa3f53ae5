// windows/window.cpp -- Windows' side of the window: what SDL is told before it starts, and the
// window shown through SDL itself.
#include "platform/system.h"

#include <windows.h>

#include <cstdio>
#include <initializer_list>

// A program of the window subsystem has no standard error unless its starter gave it one: when
// it was started from a console, its lines go to that console.
static void ConnectStandardError() {
  const HANDLE Given = GetStdHandle(STD_ERROR_HANDLE);
  if (Given != nullptr && Given != INVALID_HANDLE_VALUE) return;
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from Explorer: nowhere to write
  if (std::freopen("CONOUT$", "w", stderr) != nullptr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void PrepareDisplayConnection() {
  ConnectStandardError();
  // One pixel of the drawing surface per pixel of the screen, also where Windows scales the
  // desktop: the window is then 1280 x 720 real pixels, not stretched by the system.
  SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
  // XInput controllers reached through XInput itself, so that each one's player index is its
  // XInput slot; the raw-input and HID backends would take them over and number them by arrival.
  SDL_SetHint(SDL_HINT_JOYSTICK_RAWINPUT, "0");
  SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI_XBOX, "0");
  SDL_SetHint(SDL_HINT_XINPUT_ENABLED, "1");
}

// SDL shows a Windows window without waiting on anybody: nothing to add.
MapResult MapX11Window(SDL_Window*, int) {
  return MapNotX11;
}

// The waits sleep in SDL_WaitEventTimeout, on the thread's message queue.
bool SleepOnDisplayConnection(int) {
  return false;
}

// SDL's focus and minimise events tell the window's state as Windows sees it.
void ReadSystemWindowState(bool&, bool&) {}

// The joypads present at the start are all the game uses.
bool JoypadsAppearWhenUsed() {
  return false;
}

// Pinned: FreeLibrary (SDL_Quit's) then leaves it mapped until the process ends. SDL takes the
// first of these it finds.
void HoldJoypadLibrary() {
  for (const wchar_t* Name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
    HMODULE Library = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, Name, &Library)) return;
  }
}

// SDL's own renderer draws and presents Windows' windows, and a lost display is no quit here.
SDL_Renderer* MakeOwnPictureRenderer(SDL_Window*, int, int) {
  return nullptr;
}
void EndOwnPicture() {}
bool PresentOwnPicture() {
  return false;
}
bool ShowLastOwnPicture() {
  return false;
}
void EndIfDisplayLost() {}
