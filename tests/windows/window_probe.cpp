// window_probe.cpp -- prints where Windows (here Wine) puts the game's window: the top-level
// window titled "DxLib", as its outer rectangle and its client area in screen coordinates, and
// the size of the primary screen. One line: "screen W H outer X Y W H client X Y W H".
// Exits 1 when there is no such window.
#include <windows.h>

#include <cstdio>

int main() {
  HWND Window = FindWindowW(nullptr, L"DxLib");
  if (Window == nullptr) {
    std::fprintf(stderr, "window_probe: no window titled DxLib\n");
    return 1;
  }
  RECT Outer, Client;
  POINT Origin = {0, 0};
  if (!GetWindowRect(Window, &Outer) || !GetClientRect(Window, &Client) ||
      !ClientToScreen(Window, &Origin)) {
    std::fprintf(stderr, "window_probe: cannot read the window's rectangles (error %lu)\n",
                 GetLastError());
    return 1;
  }
  std::printf("screen %d %d outer %ld %ld %ld %ld client %ld %ld %ld %ld\n",
              GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), Outer.left, Outer.top,
              Outer.right - Outer.left, Outer.bottom - Outer.top, Origin.x, Origin.y,
              Client.right - Client.left, Client.bottom - Client.top);
  return 0;
}
