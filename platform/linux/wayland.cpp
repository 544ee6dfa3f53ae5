// linux/wayland.cpp -- Wayland only: the window's picture handed to the compositor by the game
// itself, the outputs' exact refresh rates, the hints SDL's Wayland driver needs, waiting on the
// Wayland connection, and a lost compositor.
//
// SDL 2.26's Wayland driver has no window surface of its own: its software renderer goes through
// a GL texture, and SDL_CreateRenderer falls back to its GL renderer. Without a GPU that is Mesa's
// llvmpipe: measured on a headless sway at 144 Hz, the match ran at about 87 flips a second and
// the game used 1.6 cores. Here the game draws with SDL's software renderer, as on X11, straight
// into shared-memory buffers (wl_shm) that the window's surface shows: no GL in the frame at all.
// A buffer has the window's size as the compositor configured it, the picture 1:1 in its middle
// and black around it: never scaled.
//
// SDL's own driver goes on doing everything else with the surface (its role, title, size,
// frame callbacks, input); nothing here draws through SDL's EGL surface, which stays unused.
#include "platform/system.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Buffers the compositor may hold while the next picture is drawn: it keeps the one shown until
// a newer one replaces it, and may still be reading the one before.
static constexpr int PictureBuffers = 3;
static constexpr uint32_t ShmFormat = WL_SHM_FORMAT_XRGB8888;  // SDL_PIXELFORMAT_RGB888 in memory

static wl_display* WaylandDisplay = nullptr;  // SDL's connection; null where the window is not Wayland's
static wl_surface* Surface = nullptr;  // the window's surface, SDL's
static wl_event_queue* Queue = nullptr;  // ours: the shared memory and its buffers answer here
static wl_shm* Shm = nullptr;
// The surface the renderer draws into: its pixels are a free buffer's, or Scratch's.
static SDL_Surface* Canvas = nullptr;
static void* Scratch = nullptr;  // a picture of Canvas's size of the game's own
static void* Kept = nullptr;     // the same, for the last picture while the buffers change size
static int LastShown = -1;       // the buffer attached last, -1 before any (of this size)

// The buffers: one shared-memory pool of PictureBuffers pictures of BufferWidth x BufferHeight.
struct PictureBuffer {
  wl_buffer* Buffer = nullptr;
  uint32_t* Pixels = nullptr;
  bool Busy = false;  // attached, and not released by the compositor yet
};
static PictureBuffer Buffers[PictureBuffers];
static void* PoolMemory = nullptr;
static size_t PoolSize = 0;
static int BufferWidth = 0;
static int BufferHeight = 0;
static bool SizeFixed = false;  // min = max size told the compositor, after the window's show

// The outputs, as the compositor describes them on our queue. SDL 2.26 rounds each one's rate
// to whole hertz (59.951 Hz becomes 60); wl_output tells it in mHz.
struct Output {
  wl_output* Proxy = nullptr;
  uint32_t Name = 0;  // the global's name, for its removal
  int X = 0, Y = 0;   // on the desktop
  int Width = 0, Height = 0;  // of the current mode, in pixels
  int Scale = 1;
  int RefreshMilliHertz = 0;  // of the current mode; 0 untold
};
static Output Outputs[MostDisplays];
static wl_registry* Registry = nullptr;
static bool OutputsChanged = false;  // told since the last look

static bool WaylandWindow(SDL_Window* Window, wl_display*& Connection, wl_surface*& Shown) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (Window == nullptr || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_WAYLAND)
    return false;
  Connection = Info.info.wl.display;
  Shown = Info.info.wl.surface;
  return true;
}

void PrepareWaylandDriver() {
  // SDL 2.26 talks to the shell directly where the compositor draws the title bar, and then
  // never sets a fixed-size window's minimum and maximum size (tiling compositors stretch it to
  // a tile) and tells focus only through the keyboard (measured on sway: with no keyboard on the
  // seat the game never saw itself active and stayed black). Through libdecor, which Debian's
  // SDL depends on, it declares min = max size and takes "activated" from the compositor for
  // the focus. The compositor still draws the title bar where it offers to. The environment
  // may still say otherwise.
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_WAYLAND_PREFER_LIBDECOR, "1", SDL_HINT_DEFAULT);
  // X11 first, Wayland where there is no X display. SDL 2.26 takes that order itself;
  // sdl2-compat (SDL 2 over SDL 3) would take Wayland first, a driver not tried here. Measured
  // on sway at 144 Hz, SDL 2.26's Wayland path (with what this file adds) is as right as X11
  // through Xwayland but costs the game about 1.3 times the processor a flip. A player's own
  // SDL_VIDEODRIVER still wins (a hint of default priority yields to the environment); both
  // take the list in this form.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11,wayland", SDL_HINT_DEFAULT);
}

// ---- The buffers ----------------------------------------------------------------------------

static void BufferReleased(void* Data, wl_buffer*) {
  static_cast<PictureBuffer*>(Data)->Busy = false;
}
static const wl_buffer_listener ReleaseListener = {BufferReleased};

static void FreeBuffers() {
  for (PictureBuffer& Each : Buffers) {
    if (Each.Buffer != nullptr) wl_buffer_destroy(Each.Buffer);
    Each = PictureBuffer{};
  }
  if (PoolMemory != nullptr) munmap(PoolMemory, PoolSize);
  PoolMemory = nullptr;
  PoolSize = 0;
  BufferWidth = BufferHeight = 0;
}

// Makes the buffers Width x Height, all black; false when the memory cannot be had.
static bool MakeBuffers(int Width, int Height) {
  FreeBuffers();
  const size_t Stride = size_t(Width) * 4;
  const size_t Each = Stride * size_t(Height);
  const int File = memfd_create("blastboard-picture", MFD_CLOEXEC);
  if (File < 0) return false;
  PoolSize = Each * PictureBuffers;
  if (ftruncate(File, off_t(PoolSize)) != 0) {
    close(File);
    PoolSize = 0;
    return false;
  }
  PoolMemory = mmap(nullptr, PoolSize, PROT_READ | PROT_WRITE, MAP_SHARED, File, 0);
  if (PoolMemory == MAP_FAILED) {
    PoolMemory = nullptr;
    PoolSize = 0;
    close(File);
    return false;
  }
  // A new file reads as zeros: every buffer starts black.
  wl_shm_pool* Pool = wl_shm_create_pool(Shm, File, int32_t(PoolSize));
  close(File);
  for (int Index = 0; Index < PictureBuffers; ++Index) {
    PictureBuffer& Made = Buffers[Index];
    Made.Pixels = reinterpret_cast<uint32_t*>(static_cast<char*>(PoolMemory) + Each * Index);
    Made.Buffer = wl_shm_pool_create_buffer(Pool, int32_t(Each * Index), Width, Height,
                                            int32_t(Stride), ShmFormat);
    wl_buffer_add_listener(Made.Buffer, &ReleaseListener, &Made);
  }
  wl_shm_pool_destroy(Pool);  // the buffers keep the memory
  BufferWidth = Width;
  BufferHeight = Height;
  return true;
}

// A buffer the compositor has given back, waiting for its answers once; null when it holds all.
static PictureBuffer* FreeBuffer() {
  for (int Try = 0; Try < 2; ++Try) {
    for (PictureBuffer& Each : Buffers)
      if (Each.Buffer != nullptr && !Each.Busy) return &Each;
    if (wl_display_roundtrip_queue(WaylandDisplay, Queue) < 0) return nullptr;
  }
  return nullptr;
}

// ---- The renderer and the present -----------------------------------------------------------

static void OutputGeometry(void* Data, wl_output*, int32_t X, int32_t Y, int32_t, int32_t,
                           int32_t, const char*, const char*, int32_t) {
  Output& Told = *static_cast<Output*>(Data);
  Told.X = X;
  Told.Y = Y;
}
static void OutputMode(void* Data, wl_output*, uint32_t Flags, int32_t Width, int32_t Height,
                       int32_t Refresh) {
  if ((Flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  Output& Told = *static_cast<Output*>(Data);
  Told.Width = Width;
  Told.Height = Height;
  Told.RefreshMilliHertz = Refresh;
}
static void OutputDone(void*, wl_output*) {
  OutputsChanged = true;
}
static void OutputScale(void* Data, wl_output*, int32_t Factor) {
  static_cast<Output*>(Data)->Scale = Factor > 0 ? Factor : 1;
}
// Bound at version 2: the later events (name, description) never come, whatever this
// libwayland's listener holds.
static wl_output_listener MakeOutputListener() {
  wl_output_listener Listener{};
  Listener.geometry = OutputGeometry;
  Listener.mode = OutputMode;
  Listener.done = OutputDone;
  Listener.scale = OutputScale;
  return Listener;
}
static const wl_output_listener OutputListener = MakeOutputListener();

static void GlobalAdded(void*, wl_registry* From, uint32_t Name, const char* Interface,
                        uint32_t Version) {
  if (std::strcmp(Interface, wl_shm_interface.name) == 0 && Shm == nullptr) {
    Shm = static_cast<wl_shm*>(wl_registry_bind(From, Name, &wl_shm_interface, 1));
  } else if (std::strcmp(Interface, wl_output_interface.name) == 0 && Version >= 2) {
    for (Output& Free : Outputs) {
      if (Free.Proxy != nullptr) continue;
      Free = Output{};
      Free.Name = Name;
      Free.Proxy = static_cast<wl_output*>(wl_registry_bind(From, Name, &wl_output_interface, 2));
      wl_output_add_listener(Free.Proxy, &OutputListener, &Free);
      return;
    }
  }
}
static void GlobalRemoved(void*, wl_registry*, uint32_t Name) {
  for (Output& Gone : Outputs) {
    if (Gone.Proxy == nullptr || Gone.Name != Name) continue;
    wl_output_destroy(Gone.Proxy);
    Gone = Output{};
    OutputsChanged = true;
  }
}
static const wl_registry_listener RegistryListener = {GlobalAdded, GlobalRemoved};

void EndOwnPicture() {
  FreeBuffers();
  for (Output& Each : Outputs) {
    if (Each.Proxy != nullptr) wl_output_destroy(Each.Proxy);
    Each = Output{};
  }
  if (Registry != nullptr) wl_registry_destroy(Registry);
  Registry = nullptr;
  if (Shm != nullptr) wl_shm_destroy(Shm);
  if (Canvas != nullptr) SDL_FreeSurface(Canvas);  // made over Scratch: it leaves Scratch
  SDL_free(Scratch);
  SDL_free(Kept);
  if (Queue != nullptr) wl_event_queue_destroy(Queue);
  Shm = nullptr;
  Canvas = nullptr;
  Scratch = Kept = nullptr;
  LastShown = -1;
  Queue = nullptr;
  WaylandDisplay = nullptr;
  Surface = nullptr;
  SizeFixed = false;
}

SDL_Renderer* MakeOwnPictureRenderer(SDL_Window* Window, int Width, int Height) {
  EndOwnPicture();
  wl_display* Connection;
  wl_surface* Shown;
  if (!WaylandWindow(Window, Connection, Shown)) return nullptr;
  WaylandDisplay = Connection;
  Surface = Shown;
  // The registry on a queue of our own: SDL's pass over its events never sees our objects'.
  Queue = wl_display_create_queue(WaylandDisplay);
  auto* Wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(WaylandDisplay));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(Wrapper), Queue);
  Registry = wl_display_get_registry(Wrapper);
  wl_proxy_wrapper_destroy(Wrapper);
  wl_registry_add_listener(Registry, &RegistryListener, nullptr);
  wl_display_roundtrip_queue(WaylandDisplay, Queue);  // the globals
  wl_display_roundtrip_queue(WaylandDisplay, Queue);  // the outputs' modes
  Scratch = SDL_calloc(size_t(Width) * size_t(Height), 4);
  Kept = SDL_calloc(size_t(Width) * size_t(Height), 4);
  if (Scratch != nullptr && Kept != nullptr)
    Canvas = SDL_CreateRGBSurfaceWithFormatFrom(Scratch, Width, Height, 32, Width * 4,
                                                SDL_PIXELFORMAT_RGB888);
  SDL_Renderer* Renderer = nullptr;
  if (Shm == nullptr) {
    SDL_SetError("the compositor offers no shared memory (wl_shm)");
  } else if (Canvas != nullptr && MakeBuffers(Width, Height)) {
    Renderer = SDL_CreateSoftwareRenderer(Canvas);
  } else if (Canvas != nullptr) {
    SDL_SetError("no shared memory for the picture (%s)", std::strerror(errno));
  }
  if (Renderer == nullptr) EndOwnPicture();
  return Renderer;
}

// Copies the middle of From (FromWidth x FromHeight pixels) into the middle of To (ToWidth x
// ToHeight), as much of it as fits.
static void CopyCentred(const uint32_t* From, int FromWidth, int FromHeight, uint32_t* To,
                        int ToWidth, int ToHeight) {
  const int Width = SDL_min(FromWidth, ToWidth), Height = SDL_min(FromHeight, ToHeight);
  From += size_t((FromHeight - Height) / 2) * FromWidth + (FromWidth - Width) / 2;
  To += size_t((ToHeight - Height) / 2) * ToWidth + (ToWidth - Width) / 2;
  for (int Row = 0; Row < Height; ++Row) {
    std::memcpy(To, From, size_t(Width) * 4);
    From += FromWidth;
    To += ToWidth;
  }
}

// The compositor has gone (it ended, or the connection broke): the game cannot go on, and must
// not look like a player's close either.
static void EndIfCompositorGone(wl_display* Connection) {
  const int Error = wl_display_get_error(Connection);
  if (Error == 0) return;
  std::fprintf(stderr, "blastboard: the Wayland compositor has gone (%s)\n", std::strerror(Error));
  std::exit(1);
}

static uint32_t* CanvasPixels() {
  return static_cast<uint32_t*>(Canvas->pixels);
}

// The buffer the renderer draws into now, null when it draws into Scratch.
static PictureBuffer* DrawnBuffer() {
  for (PictureBuffer& Each : Buffers)
    if (Each.Buffer != nullptr && Each.Pixels == CanvasPixels()) return &Each;
  return nullptr;
}

// Right after a picture went out: the next frame is drawn straight into a buffer the compositor
// has given back, where the buffers have the picture's size, else into Scratch. SDL's software
// renderer over a program's surface draws at once, unbatched: the buffer is chosen before the
// frame's first draw, not at its flip.
static void ChooseNextCanvas() {
  Canvas->pixels = Scratch;
  if (BufferWidth != Canvas->w || BufferHeight != Canvas->h) return;
  wl_display_dispatch_queue_pending(WaylandDisplay, Queue);
  for (PictureBuffer& Each : Buffers) {
    if (Each.Buffer == nullptr || Each.Busy) continue;
    Canvas->pixels = Each.Pixels;
    return;
  }
}

// Buffers of the window's present size (it may have been given another): the frame being drawn
// moves to Scratch and the last picture into the new buffers. False when there are none.
static bool ReadyBuffers(bool& NewSize) {
  if (!SizeFixed) {
    // Min = max size, before the first picture maps the window: tiling compositors float a
    // fixed-size window. SDL 2.26 declares it itself only through libdecor.
    SDL_SetWindowMaximumSize(PlatformWindow, Canvas->w, Canvas->h);
    SizeFixed = true;
  }
  wl_display_dispatch_queue_pending(WaylandDisplay, Queue);
  int Width = 0, Height = 0;
  SDL_GetWindowSize(PlatformWindow, &Width, &Height);
  if (Width <= 0 || Height <= 0) Width = Canvas->w, Height = Canvas->h;
  NewSize = Width != BufferWidth || Height != BufferHeight;
  if (!NewSize) return true;
  if (DrawnBuffer() != nullptr) {
    std::memcpy(Scratch, Canvas->pixels, size_t(Canvas->h) * size_t(Canvas->pitch));
    Canvas->pixels = Scratch;
  }
  const bool HadLast = LastShown >= 0;
  if (HadLast)
    CopyCentred(Buffers[LastShown].Pixels, BufferWidth, BufferHeight,
                static_cast<uint32_t*>(Kept), Canvas->w, Canvas->h);
  LastShown = -1;
  if (!MakeBuffers(Width, Height)) {
    std::fprintf(stderr, "blastboard: no shared memory for a %d x %d picture (%s)\n", Width,
                 Height, std::strerror(errno));
    return false;
  }
  if (HadLast) {
    CopyCentred(static_cast<uint32_t*>(Kept), Canvas->w, Canvas->h, Buffers[0].Pixels, Width,
                Height);
    LastShown = 0;
  }
  return true;
}

// Shows Shown: the whole buffer after a change of size, else the picture's part of it (the
// black around it never changes within one size of buffers).
static void Attach(PictureBuffer& Shown, bool NewSize) {
  wl_surface_attach(Surface, Shown.Buffer, 0, 0);
  if (NewSize)
    wl_surface_damage(Surface, 0, 0, BufferWidth, BufferHeight);
  else
    wl_surface_damage(Surface, (BufferWidth - Canvas->w) / 2, (BufferHeight - Canvas->h) / 2,
                      Canvas->w, Canvas->h);
  wl_surface_commit(Surface);
  Shown.Busy = true;
  LastShown = int(&Shown - Buffers);
  wl_display_flush(WaylandDisplay);
  EndIfCompositorGone(WaylandDisplay);
}

// The window shown, with buffers of its present size (NewSize: just made).
static bool ReadyToShow(bool& NewSize) {
  return (SDL_GetWindowFlags(PlatformWindow) & SDL_WINDOW_HIDDEN) == 0 && ReadyBuffers(NewSize);
}

// Shows Picture (the canvas's size) in the middle of a free buffer; false, showing nothing, where
// the compositor holds every buffer.
static bool ShowCopy(const void* Picture, bool NewSize) {
  PictureBuffer* Target = FreeBuffer();
  EndIfCompositorGone(WaylandDisplay);
  if (Target == nullptr) return false;
  CopyCentred(static_cast<const uint32_t*>(Picture), Canvas->w, Canvas->h, Target->Pixels,
              BufferWidth, BufferHeight);
  Attach(*Target, NewSize);
  return true;
}

bool PresentOwnPicture() {
  if (Canvas == nullptr) return false;
  bool NewSize = false;
  if (!ReadyToShow(NewSize)) return true;
  if (PictureBuffer* Drawn = DrawnBuffer())
    Attach(*Drawn, NewSize);
  else if (!ShowCopy(Canvas->pixels, NewSize))  // drawn into Scratch
    return true;  // the compositor holds every buffer: dropped
  ChooseNextCanvas();
  return true;
}

bool ShowLastOwnPicture() {
  if (Canvas == nullptr) return false;
  bool NewSize = false;
  if (!ReadyToShow(NewSize)) return true;
  // The buffer shown last still holds the last picture: no frame is drawn into it.
  if (LastShown >= 0)
    Attach(Buffers[LastShown], NewSize);
  else
    ShowCopy(Scratch, NewSize);  // nothing shown yet: the black of the start
  return true;
}

// ---- The outputs' rates ---------------------------------------------------------------------

int ReadWaylandDisplays(DisplayReport* Displays, int Most, ScreenBox& Window) {
  if (Queue == nullptr) return 0;
  wl_display_dispatch_queue_pending(WaylandDisplay, Queue);
  int Count = 0;
  for (const Output& Each : Outputs) {
    if (Each.Proxy == nullptr || Each.RefreshMilliHertz <= 0 || Count == Most) continue;
    DisplayReport& Shown = Displays[Count++];
    Shown = DisplayReport{};
    Shown.Box = ScreenBox{Each.X, Each.Y, Each.Width / Each.Scale, Each.Height / Each.Scale};
    // The mode's rate as the compositor states it: mHz over 1000.
    Shown.Reports.DisplayPath = DisplayPathReport{true, uint64_t(Each.RefreshMilliHertz), 1000};
  }
  // A client never learns where its window lies: the display SDL puts it on (the output its
  // surface entered) stands for its place.
  SDL_Rect Bounds;
  const int Index = SDL_GetWindowDisplayIndex(PlatformWindow);
  if (Index >= 0 && SDL_GetDisplayBounds(Index, &Bounds) == 0)
    Window = ScreenBox{Bounds.x, Bounds.y, Bounds.w, Bounds.h};
  return Count;
}

bool WaylandDisplaysChanged() {
  if (Queue == nullptr) return false;
  wl_display_dispatch_queue_pending(WaylandDisplay, Queue);
  const bool Told = OutputsChanged;
  OutputsChanged = false;
  return Told;
}

// ---- Waiting and the lost connection --------------------------------------------------------

bool SleepOnWaylandConnection(int Limit) {
  wl_display* Connection;
  wl_surface* Shown;
  if (!WaylandWindow(PlatformWindow, Connection, Shown)) return false;
  // As on X11 (linux/x11.cpp): SIGTERM and SIGINT wait from before the last look at the events
  // until ppoll sleeps. SDL's own wait (SDL_WaitEventTimeout) missed a SIGTERM that came
  // outside its poll: measured, the game then ended only at the wait's limit, 10 s later.
  sigset_t Quits, Before;
  sigemptyset(&Quits);
  sigaddset(&Quits, SIGTERM);
  sigaddset(&Quits, SIGINT);
  pthread_sigmask(SIG_BLOCK, &Quits, &Before);
  SDL_PumpEvents();
  // prepare_read fails while events wait to be dispatched: SDL's next pass handles them.
  if (!SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) && wl_display_prepare_read(Connection) == 0) {
    wl_display_flush(Connection);
    pollfd Events = {wl_display_get_fd(Connection), POLLIN, 0};
    const timespec Longest = {Limit / 1000, (Limit % 1000) * 1000000L};
    if (ppoll(&Events, 1, &Longest, &Before) > 0)
      wl_display_read_events(Connection);  // a broken connection is told at the next pass
    else
      wl_display_cancel_read(Connection);
  }
  pthread_sigmask(SIG_SETMASK, &Before, nullptr);
  return true;
}

void EndIfDisplayLost() {
  wl_display* Connection;
  wl_surface* Shown;
  if (WaylandWindow(PlatformWindow, Connection, Shown)) EndIfCompositorGone(Connection);
}
