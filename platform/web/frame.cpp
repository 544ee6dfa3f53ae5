// web/frame.cpp -- the browser's picture and flip: the frame's draws are kept in a list; the flip
// draws only what changed since the last frame (web/frame_damage.h), hands only those rectangles to
// the canvas, or nothing at all, and then waits for the next animation frame.
//
// The picture is RGBA bytes in the program's memory (SDL's ABGR8888 on this little-endian
// machine), which the page's ImageData views as it is: no copy, no conversion; a software
// renderer of its own draws into it. (SDL's window renderer draws into SDL's window framebuffer,
// whose every present copies and converts the whole picture in JavaScript and puts all of it.)
// Between flips the picture is always the last flipped frame: the draws wait in the list.
//
// Every flip calls window.blastboardOnFlip(rectangles), where the page defines it, once, before
// the rectangles go to the canvas: the tests count flips by it, since a frame that changed
// nothing makes no call on the canvas.
#include "platform/web/frame_damage.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>

// Once a start: the canvas's 2D context, and an ImageData viewing the picture, made again
// whenever the program's memory has grown (which moves it to a new buffer). The canvas keeps what
// it was given; the whole picture goes to it again when its context comes back after a loss and
// when the page is shown again, in case the browser let the canvas's pixels go meanwhile.
EM_JS(void, ShowOnPage, (const unsigned char* Pixels, int Width, int Height), {
  var canvas = Module.canvas;
  var context = canvas ? canvas.getContext('2d') : null;
  var shown = {context : context, pixels : Pixels, width : Width, height : Height, image : null};
  shown.view = function() {
    if (shown.image === null || shown.image.data.buffer !== HEAPU8.buffer)
      shown.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, shown.pixels,
                                                        shown.width * shown.height * 4),
                                  shown.width, shown.height);
    return shown.image;
  };
  Module.blastboardShown = shown;
  if (Module.blastboardRepaint || !canvas) return;
  Module.blastboardRepaint = function() {
    var now = Module.blastboardShown;
    if (now && now.context) now.context.putImageData(now.view(), 0, 0);
  };
  canvas.addEventListener('contextrestored', Module.blastboardRepaint);
  document.addEventListener('visibilitychange', function() {
    if (!document.hidden) Module.blastboardRepaint();
  });
});

EM_JS(void, StopShowing, (), { Module.blastboardShown = null; });

EM_JS(void, RepaintPage, (), {
  if (Module.blastboardRepaint) Module.blastboardRepaint();
});

// Rects: Count rectangles of four ints each (x, y, width, height).
EM_JS(void, HandToCanvas, (const int* Rects, int Count), {
  if (typeof window.blastboardOnFlip === 'function') window.blastboardOnFlip(Count);
  var shown = Module.blastboardShown;
  if (Count === 0 || !shown || !shown.context) return;
  var image = shown.view();
  for (var i = 0; i < Count; i++) {
    var at = (Rects >> 2) + i * 4;
    shown.context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2],
                               HEAP32[at + 3]);
  }
});

namespace {

constexpr Uint32 PictureFormat = SDL_PIXELFORMAT_ABGR8888;  // bytes R, G, B, A
constexpr int MaxDrawCalls = 4096;                          // a match frame makes about 720

SDL_Surface* Picture = nullptr;
int FrameWidth = 0;
int FrameHeight = 0;
bool PacingOn = true;

// This frame's draws, and those of the frame the picture shows.
DrawCall Lists[2][MaxDrawCalls];
DrawCall* Drawing = Lists[0];
DrawCall* Shown = Lists[1];
int DrawingCount = 0;
int ShownCount = 0;
// The list began with a clear: nothing of the picture before it shows through.
bool DrawingFresh = false;
// Shown is the whole of what made the picture (a fresh list, not outgrown).
bool ShownKnown = false;
// This frame outgrew the list: its draws go straight into the picture, handed on whole.
bool Overflowed = false;

DamageMap Damage;
PictureRect Rects[MaxDamageRects];

DrawCall BoxCall(int Left, int Top, int Right, int Bottom, uint32_t Color) {
  return DrawCall{0, 0, 0, Left, Top, Right - Left, Bottom - Top, Color};
}

void DrawNow(const DrawCall& Call) {
  const SDL_Rect Target{Call.X, Call.Y, Call.Width, Call.Height};
  if (Call.Source == 0) {
    SDL_SetRenderDrawColor(PlatformRenderer, Uint8(Call.Color >> 16), Uint8(Call.Color >> 8),
                           Uint8(Call.Color), SDL_ALPHA_OPAQUE);
    SDL_RenderFillRect(PlatformRenderer, &Target);
    return;
  }
  SDL_Texture* Texture = reinterpret_cast<SDL_Texture*>(Call.Source);
  const SDL_Rect Source{Call.SourceX, Call.SourceY, Call.Width, Call.Height};
  SDL_SetTextureColorMod(Texture, Uint8(Call.Color >> 16), Uint8(Call.Color >> 8),
                         Uint8(Call.Color));
  SDL_RenderCopy(PlatformRenderer, Texture, &Source, &Target);
}

void Record(const DrawCall& Call) {
  if (!Overflowed && DrawingCount == MaxDrawCalls) {
    // Never seen in the game: what the list holds is drawn now, and the rest as it comes.
    for (int K = 0; K < DrawingCount; ++K) DrawNow(Drawing[K]);
    Overflowed = true;
  }
  if (Overflowed)
    DrawNow(Call);
  else
    Drawing[DrawingCount++] = Call;
}

bool Touches(const DrawCall& Call, const PictureRect& R) {
  return int64_t(Call.X) + Call.Width > R.X && Call.X < R.X + R.Width &&
         int64_t(Call.Y) + Call.Height > R.Y && Call.Y < R.Y + R.Height;
}

// Draws this frame's list into each rectangle (disjoint: each pixel once), clipped to it.
void DrawChanged(int Count) {
  for (int K = 0; K < Count; ++K) {
    const PictureRect& R = Rects[K];
    const SDL_Rect Clip{R.X, R.Y, R.Width, R.Height};
    SDL_RenderSetClipRect(PlatformRenderer, &Clip);
    for (int D = 0; D < DrawingCount; ++D)
      if (Touches(Drawing[D], R)) DrawNow(Drawing[D]);
  }
  SDL_RenderSetClipRect(PlatformRenderer, nullptr);
}

// Where the picture changes at this flip, into Rects; their number.
int FindChanges() {
  if (Overflowed) {
    Rects[0] = PictureRect{0, 0, FrameWidth, FrameHeight};
    return 1;
  }
  ClearDamage(Damage, FrameWidth, FrameHeight);
  if (!DrawingFresh) {
    // Drawn over the picture as it is: wherever it draws may change.
    for (int K = 0; K < DrawingCount; ++K)
      MarkDamage(Damage, Drawing[K].X, Drawing[K].Y, Drawing[K].Width, Drawing[K].Height);
  } else if (!ShownKnown) {
    MarkDamage(Damage, 0, 0, FrameWidth, FrameHeight);
  } else {
    MarkChangedDraws(Damage, Shown, ShownCount, Drawing, DrawingCount);
  }
  return DamageRects(Damage, Rects);
}

}  // namespace

bool StartFrames(char* Why, std::size_t WhySize) {
  EndFrames();
  SDL_GetWindowSize(PlatformWindow, &FrameWidth, &FrameHeight);
  Picture = SDL_CreateRGBSurfaceWithFormat(0, FrameWidth, FrameHeight, 32, PictureFormat);
  // The ImageData takes rows packed one after the other.
  SDL_Renderer* Renderer = Picture != nullptr && Picture->pitch == FrameWidth * 4
                               ? SDL_CreateSoftwareRenderer(Picture)
                               : nullptr;
  if (Renderer == nullptr) {
    std::snprintf(Why, WhySize, "cannot make the back buffer (%s)", SDL_GetError());
    EndFrames();
    return false;
  }
  // The window's renderer, made by the start, gives way to the picture's.
  SDL_DestroyRenderer(PlatformRenderer);
  PlatformRenderer = Renderer;
  SDL_SetRenderDrawBlendMode(PlatformRenderer, SDL_BLENDMODE_NONE);
  SDL_FillRect(Picture, nullptr, SDL_MapRGBA(Picture->format, 0, 0, 0, SDL_ALPHA_OPAQUE));
  DrawingCount = ShownCount = 0;
  DrawingFresh = ShownKnown = Overflowed = false;
  PacingOn = true;
  ShowOnPage(static_cast<const unsigned char*>(Picture->pixels), FrameWidth, FrameHeight);
  return true;
}

void EndFrames() {
  if (Picture == nullptr) return;
  StopShowing();
  // The renderer drawing into it goes right after (EndPlatform) and draws nothing meanwhile.
  SDL_FreeSurface(Picture);
  Picture = nullptr;
}

void ShowLastPicture() {
  if (Picture != nullptr) RepaintPage();
}

void SetFlipPacing(bool On) {
  PacingOn = On;
}

// The browser's animation frames pace the flips: no schedule to start anew.
void NoteWaitBeforeNextFlip() {}

// The animation frames follow the display the page is on by themselves: no rate to read again.
void FollowDisplayRate() {}

// Every draw goes to the frame's list, whatever the target: the canvas shows it at the flip.
void SetDrawTargetBackBuffer() {}

void ClearDrawTarget() {
  if (Picture == nullptr || PlatformClosed()) return;
  // Nothing drawn before it shows: the list starts again.
  DrawingCount = 0;
  DrawingFresh = true;
  Record(BoxCall(0, 0, FrameWidth, FrameHeight, 0));
}

void CopyFromAtlas(SDL_Texture* Texture, const SDL_Rect& Source, const SDL_Rect& Target) {
  if (Picture == nullptr) return;
  Uint8 Red = 255, Green = 255, Blue = 255;
  SDL_GetTextureColorMod(Texture, &Red, &Green, &Blue);
  Record(DrawCall{reinterpret_cast<uintptr_t>(Texture), Source.x, Source.y, Target.x, Target.y,
                  Target.w, Target.h, MakeColor(Red, Green, Blue)});
}

void FlipScreen() {
  if (Picture == nullptr || PlatformClosed()) return;
  const int Count = FindChanges();
  if (!Overflowed) DrawChanged(Count);
  // This frame's list becomes the one the picture shows.
  ShownKnown = DrawingFresh && !Overflowed;
  DrawCall* Drawn = Drawing;
  Drawing = Shown;
  Shown = Drawn;
  ShownCount = DrawingCount;
  DrawingCount = 0;
  DrawingFresh = Overflowed = false;
  HandToCanvas(&Rects[0].X, Count);
  NotePictureFlipped();
  if (PacingOn) WaitForDisplayRefresh();
}

uint32_t MakeColor(int Red, int Green, int Blue) {
  return ((uint32_t(Red) & 0xFF) << 16) | ((uint32_t(Green) & 0xFF) << 8) | (uint32_t(Blue) & 0xFF);
}

void FillBox(int Left, int Top, int Right, int Bottom, uint32_t Color) {
  if (Picture == nullptr || PlatformClosed()) return;
  // Clip first, so that no extent overflows.
  if (Left < 0) Left = 0;
  if (Top < 0) Top = 0;
  if (Right > FrameWidth) Right = FrameWidth;
  if (Bottom > FrameHeight) Bottom = FrameHeight;
  if (Right <= Left || Bottom <= Top) return;
  Record(BoxCall(Left, Top, Right, Bottom, Color));
}
