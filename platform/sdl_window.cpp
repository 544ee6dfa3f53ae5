// sdl_window.cpp -- starting and ending the platform; showing the window and placing it.
#include "platform/platform.h"
#include "platform/system.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>

SDL_Window* PlatformWindow = nullptr;
SDL_Renderer* PlatformRenderer = nullptr;

static constexpr char WindowTitle[] = "DxLib";
// How long the window manager gets to show the window before the start gives up. It is asked
// again meanwhile; a window manager that is still starting may drop the first request.
static constexpr int MapLimitMilliseconds = 8000;

// Settings made before StartPlatform. Only windowed play exists: the mode is recorded only.
static int WindowedMode = 1;
static int SurfaceWidth = 1280;
static int SurfaceHeight = 720;

// What StartPlatform has done so far, so that a failed start and EndPlatform undo just that.
static bool LockTaken = false;
static bool SdlStarted = false;
static bool ImageLibraryStarted = false;
static bool FontLibraryStarted = false;
static bool ScreenSaverDisabled = false;
static bool FramesStarted = false;
static bool ImagesStarted = false;
static bool InputStarted = false;
static bool TextStarted = false;
static SDL_Cursor* ArrowCursor = nullptr;

// The window still waits for the frame's size to be centred by it.
static bool PlacePending = false;

void SetWindowMode(int Windowed) {
  WindowedMode = Windowed;
}

int SetGraphicsMode(int Width, int Height, int, int) {
  if (Width > 0 && Height > 0) {
    SurfaceWidth = Width;
    SurfaceHeight = Height;
  }
  return 0;
}

// True when SDL_VIDEODRIVER (a comma-separated list) names Driver.
static bool DriverRequested(const char* Driver) {
  const char* List = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (List == nullptr) return false;
  const std::size_t Length = std::strlen(Driver);
  for (const char* Item = List; *Item != '\0';) {
    const char* End = std::strchr(Item, ',');
    const std::size_t ItemLength = End ? std::size_t(End - Item) : std::strlen(Item);
    if (ItemLength == Length && SDL_strncasecmp(Item, Driver, Length) == 0) return true;
    if (End == nullptr) break;
    Item = End + 1;
  }
  return false;
}

static void UndoStart() {
  if (TextStarted) EndText();
  if (InputStarted) EndInput();
  if (ImagesStarted) EndImages();
  if (FramesStarted) EndFrames();
  TextStarted = InputStarted = ImagesStarted = FramesStarted = false;
  PlacePending = false;
  if (ArrowCursor != nullptr) {
    SDL_FreeCursor(ArrowCursor);
    ArrowCursor = nullptr;
  }
  if (PlatformRenderer != nullptr) {
    SDL_DestroyRenderer(PlatformRenderer);
    PlatformRenderer = nullptr;
  }
  EndOwnPicture();
  if (PlatformWindow != nullptr) {
    SDL_DestroyWindow(PlatformWindow);
    PlatformWindow = nullptr;
  }
  if (ScreenSaverDisabled) {
    SDL_EnableScreenSaver();
    ScreenSaverDisabled = false;
  }
  if (FontLibraryStarted) {
    TTF_Quit();
    FontLibraryStarted = false;
  }
  if (ImageLibraryStarted) {
    IMG_Quit();
    ImageLibraryStarted = false;
  }
  if (SdlStarted) {
    SDL_Quit();
    SdlStarted = false;
  }
  if (LockTaken) {
    ReleaseInstanceLock();
    LockTaken = false;
  }
  ResetWindowState();
}

static int FailStart(const char* Why) {
  std::fprintf(stderr, "blastboard: cannot start: %s\n", Why);
  UndoStart();
  return -1;
}

static SDL_Renderer* MakeRenderer() {
  // On Wayland the game hands the compositor its picture itself (linux/wayland.cpp).
  if (SDL_Renderer* Own = MakeOwnPictureRenderer(PlatformWindow, SurfaceWidth, SurfaceHeight))
    return Own;
  // Naming a render driver turns batching off in SDL 2.26 unless it is asked for.
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // The software renderer's present otherwise goes through a hidden GL context (3-4 times slower).
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  // The software renderer draws the batched atlas in a few ms, starts in a fraction of the
  // GL renderer's time and needs a sixth of its memory; SDL_RENDER_DRIVER still overrides.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
  SDL_Renderer* Renderer =
      SDL_CreateRenderer(PlatformWindow, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (Renderer == nullptr) Renderer = SDL_CreateRenderer(PlatformWindow, -1, SDL_RENDERER_SOFTWARE);
  return Renderer;
}

// Shows the window. Under X11 the map is waited for here, with a limit: SDL's own wait for it
// has none, and hangs for good when a starting window manager drops the request.
static bool ShowWindow() {
  switch (MapX11Window(PlatformWindow, MapLimitMilliseconds)) {
    case MapTimedOut:
      return false;
    case MapShown:  // SDL finds the window mapped and only records it as shown
    case MapNotX11:
      SDL_ShowWindow(PlatformWindow);
      return true;
  }
  return false;
}

void PlaceWindowOnceFramed() {
  if (!PlacePending || PlatformWindow == nullptr) return;
  int Top = 0, Left = 0, Bottom = 0, Right = 0;
  if (SDL_GetWindowBordersSize(PlatformWindow, &Top, &Left, &Bottom, &Right) != 0) {
    PlacePending = false;  // no frame sizes under this driver: SDL's centring stands
    return;
  }
  // Nothing known yet; with no window manager (no frame) SDL's centring is already right.
  if (Top == 0 && Left == 0 && Bottom == 0 && Right == 0) return;
  PlacePending = false;
  SDL_Rect Screen;
  if (SDL_GetDisplayBounds(0, &Screen) != 0) return;
  const int OuterWidth = SurfaceWidth + Left + Right;
  const int OuterHeight = SurfaceHeight + Top + Bottom;
  // The position names the client area; SDL moves the frame around it.
  SDL_SetWindowPosition(PlatformWindow, Screen.x + (Screen.w - OuterWidth) / 2,
                        Screen.y + (Screen.h - OuterHeight) / 2);
}

int StartPlatform() {
  char Why[512];
  if (SdlStarted || LockTaken) {
    std::fprintf(stderr, "blastboard: cannot start: the platform is already started\n");
    return -1;
  }

  // First: on Windows it also gives the lines below their way to a console.
  PrepareDisplayConnection();
  if (!TakeInstanceLock(Why, sizeof Why)) return FailStart(Why);
  LockTaken = true;

  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::snprintf(Why, sizeof Why, "no display (%s)", SDL_GetError());
    return FailStart(Why);
  }
  SdlStarted = true;

  // Without a display SDL lands on its offscreen driver and succeeds: that is no display.
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver == nullptr ||
      ((SDL_strcasecmp(Driver, "offscreen") == 0 || SDL_strcasecmp(Driver, "dummy") == 0) &&
       !DriverRequested(Driver)))
    return FailStart("no display (DISPLAY is not set or cannot be opened)");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    std::snprintf(Why, sizeof Why, "no joypad support (%s)", SDL_GetError());
    return FailStart(Why);
  }
  HoldJoypadLibrary();

  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    std::snprintf(Why, sizeof Why, "no PNG support (%s)", IMG_GetError());
    return FailStart(Why);
  }
  ImageLibraryStarted = true;
  if (TTF_Init() != 0) {
    std::snprintf(Why, sizeof Why, "no font support (%s)", TTF_GetError());
    return FailStart(Why);
  }
  FontLibraryStarted = true;

  // Hidden until the renderer exists: a shown window may be recreated for the renderer's
  // visual, which can hang under some window managers.
  PlatformWindow = SDL_CreateWindow(WindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    SurfaceWidth, SurfaceHeight, SDL_WINDOW_HIDDEN);
  if (PlatformWindow == nullptr) {
    std::snprintf(Why, sizeof Why, "cannot open the window (%s)", SDL_GetError());
    return FailStart(Why);
  }
  PlatformRenderer = MakeRenderer();
  if (PlatformRenderer == nullptr) {
    std::snprintf(Why, sizeof Why, "no renderer (%s)", SDL_GetError());
    return FailStart(Why);
  }
  // Black from the first moment the window is seen.
  if (!StartFrames(Why, sizeof Why)) return FailStart(Why);
  FramesStarted = true;
  SDL_StopTextInput();
  SDL_DisableScreenSaver();
  ScreenSaverDisabled = true;
  ArrowCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  if (ArrowCursor != nullptr) SDL_SetCursor(ArrowCursor);

  EnterGameFolder();  // before the images and the face are read
  if (!StartImages(Why, sizeof Why)) return FailStart(Why);
  ImagesStarted = true;
  StartInput();
  InputStarted = true;
  StartText();
  TextStarted = true;

  // Shown last, once all the rest is ready, so that the first picture follows the map at once
  // (on a busy machine the images and the face take a good part of a second). Where the frame's
  // size is known before the window is shown (Windows), it is shown in its place; under X11 the
  // window manager tells it only after the map.
  PlacePending = true;
  PlaceWindowOnceFramed();
  if (!ShowWindow()) return FailStart("the window manager did not show the window");
  ShowLastPicture();

  ResetWindowState();
  return 0;
}

void EndPlatform() {
  UndoStart();
}
