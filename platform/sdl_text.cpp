// sdl_text.cpp -- the fixed-pitch text face (found by the system's own file: linux/font.cpp,
// windows/font.cpp), opened at the text size and drawn from a glyph atlas.
#include "platform/platform.h"
#include "platform/system.h"

#include <SDL_ttf.h>

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int FirstGlyph = 32;  // the printable ASCII range, all the game ever writes
constexpr int LastGlyph = 126;
constexpr int GlyphCount = LastGlyph - FirstGlyph + 1;
constexpr int AtlasColumns = 16;
constexpr int FontPointSize = 16;  // 16 px on the em at SDL_ttf's 72 dpi
constexpr int FormatBufferSize = 2048;
constexpr Uint32 InkPixel = 0xFFFFFFFF;  // opaque white in ARGB8888; everything else stays 0

struct Glyph {
  SDL_Rect Source;  // the glyph's ink in the atlas; w == 0 for a glyph without ink
  int OffsetX;      // from the pen position to the ink's left column
  int OffsetY;      // from the line's top to the ink's top row
};

SDL_Texture* Atlas = nullptr;  // null while there is no usable font
Glyph Glyphs[GlyphCount];
int Advance = 0;
char FormatBuffer[FormatBufferSize];

bool IsInk(const SDL_Surface* Surface, int X, int Y) {
  return static_cast<const Uint8*>(Surface->pixels)[Y * Surface->pitch + X] != 0;
}

// Copies the ink of each rendered glyph, as opaque white on transparent, into one sheet and
// records where it lies and where it goes relative to the pen; the sheet becomes the atlas.
bool FillAtlas(TTF_Font* Font, SDL_Surface* const* Rendered, int CellWidth, int CellHeight) {
  const int Rows = (GlyphCount + AtlasColumns - 1) / AtlasColumns;
  SDL_Surface* Sheet = SDL_CreateRGBSurfaceWithFormat(
      0, AtlasColumns * CellWidth, Rows * CellHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!Sheet) return false;
  const int Ascent = TTF_FontAscent(Font);
  int MinX, MaxX, MinY, MaxY;
  // Fixed pitch: the space's advance is every glyph's.
  if (TTF_GlyphMetrics(Font, FirstGlyph, &MinX, &MaxX, &MinY, &MaxY, &Advance) != 0 ||
      Advance <= 0) {
    SDL_FreeSurface(Sheet);
    return false;
  }
  for (int I = 0; I < GlyphCount; ++I) {
    Glyphs[I] = Glyph{};
    const SDL_Surface* Cell = Rendered[I];
    if (!Cell || TTF_GlyphMetrics(Font, static_cast<Uint16>(FirstGlyph + I), &MinX, &MaxX, &MinY,
                                  &MaxY, nullptr) != 0)
      continue;
    // SDL_ttf puts the pen's origin at (StartX, StartY) in the glyph's surface: away from the
    // corner only when the glyph reaches left of the pen or above the line's top.
    const int StartX = MinX < 0 ? -MinX : 0;
    const int StartY = Ascent < MaxY ? MaxY - Ascent : 0;
    int Left = Cell->w, Top = Cell->h, Right = -1, Bottom = -1;
    for (int Y = 0; Y < Cell->h; ++Y)
      for (int X = 0; X < Cell->w; ++X)
        if (IsInk(Cell, X, Y)) {
          if (X < Left) Left = X;
          if (X > Right) Right = X;
          if (Y < Top) Top = Y;
          if (Y > Bottom) Bottom = Y;
        }
    if (Right < 0) continue;
    const int CellX = (I % AtlasColumns) * CellWidth;
    const int CellY = (I / AtlasColumns) * CellHeight;
    for (int Y = Top; Y <= Bottom; ++Y) {
      Uint32* Row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(Sheet->pixels) +
                                              (CellY + Y - Top) * Sheet->pitch) +
                    CellX;
      for (int X = Left; X <= Right; ++X)
        if (IsInk(Cell, X, Y)) Row[X - Left] = InkPixel;
    }
    Glyphs[I].Source = SDL_Rect{CellX, CellY, Right - Left + 1, Bottom - Top + 1};
    Glyphs[I].OffsetX = Left - StartX;
    Glyphs[I].OffsetY = Top - StartY;
  }
  Atlas = SDL_CreateTextureFromSurface(PlatformRenderer, Sheet);
  SDL_FreeSurface(Sheet);
  if (Atlas && SDL_SetTextureBlendMode(Atlas, SDL_BLENDMODE_BLEND) == 0) return true;
  if (Atlas) SDL_DestroyTexture(Atlas);
  Atlas = nullptr;
  return false;
}

// Renders every glyph without antialiasing (8-bit, index 0 the background) into the atlas.
bool BuildAtlas(TTF_Font* Font) {
  SDL_Surface* Rendered[GlyphCount] = {};
  int CellWidth = 1;
  int CellHeight = 1;
  bool Usable = true;
  const SDL_Color White = {255, 255, 255, 255};
  for (int I = 0; I < GlyphCount && Usable; ++I) {
    // A glyph without width renders nothing and is drawn as a blank.
    Rendered[I] = TTF_RenderGlyph_Solid(Font, static_cast<Uint16>(FirstGlyph + I), White);
    if (!Rendered[I]) continue;
    Usable = Rendered[I]->format->BytesPerPixel == 1;
    if (Rendered[I]->w > CellWidth) CellWidth = Rendered[I]->w;
    if (Rendered[I]->h > CellHeight) CellHeight = Rendered[I]->h;
  }
  if (Usable) Usable = FillAtlas(Font, Rendered, CellWidth, CellHeight);
  for (SDL_Surface* Surface : Rendered) SDL_FreeSurface(Surface);
  return Usable;
}

// Every printable character has the space's advance: fixed pitch for all the game writes, also in a
// face that does not declare itself fixed-pitch because its full-width characters are wider.
bool AsciiIsFixedPitch(TTF_Font* Font) {
  int Space = 0;
  if (TTF_GlyphMetrics(Font, FirstGlyph, nullptr, nullptr, nullptr, nullptr, &Space) != 0 ||
      Space <= 0)
    return false;
  for (int Char = FirstGlyph + 1; Char <= LastGlyph; ++Char) {
    int CharAdvance = 0;
    if (TTF_GlyphMetrics(Font, static_cast<Uint16>(Char), nullptr, nullptr, nullptr, nullptr,
                         &CharAdvance) != 0 ||
        CharAdvance != Space)
      return false;
  }
  return true;
}

}  // namespace

TTF_Font* OpenFixedFace(const char* Path, long FaceIndex, bool FaceIsBold) {
  TTF_Font* Font = TTF_OpenFontIndex(Path, FontPointSize, FaceIndex);
  if (!Font) return nullptr;
  if (!TTF_FontFaceIsFixedWidth(Font) && !AsciiIsFixedPitch(Font)) {
    TTF_CloseFont(Font);
    return nullptr;
  }
  if (!FaceIsBold) TTF_SetFontStyle(Font, TTF_STYLE_BOLD);
  return Font;
}

void StartText() {
  EndText();
  if (!PlatformRenderer) {
    std::fprintf(stderr, "blastboard: no renderer; text will not be drawn\n");
    return;
  }
  const bool OwnTtf = !TTF_WasInit();
  if (OwnTtf && TTF_Init() != 0) {
    std::fprintf(stderr, "blastboard: cannot start SDL_ttf (%s); text will not be drawn\n",
                 TTF_GetError());
    return;
  }
  // The font is needed only to fill the atlas: it is closed again at once.
  if (TTF_Font* Font = FindTextFace()) {
    if (!BuildAtlas(Font))
      std::fprintf(stderr, "blastboard: cannot make the glyph atlas (%s); text will not be drawn\n",
                   SDL_GetError());
    TTF_CloseFont(Font);
  } else {
    std::fprintf(stderr, "blastboard: no fixed-pitch font found; text will not be drawn\n");
  }
  if (OwnTtf) TTF_Quit();
}

void EndText() {
  if (Atlas) SDL_DestroyTexture(Atlas);
  Atlas = nullptr;
  Advance = 0;
}

void DrawText(int X, int Y, const char* Text, uint32_t Color) {
  if (!Atlas || !Text || PlatformClosed()) return;  // a closed window queues nothing
  SDL_SetTextureColorMod(Atlas, (Color >> 16) & 0xFF, (Color >> 8) & 0xFF, Color & 0xFF);
  int PenX = X;
  for (const unsigned char* Char = reinterpret_cast<const unsigned char*>(Text); *Char;
       ++Char, PenX += Advance) {
    // Characters outside printable ASCII take one blank cell.
    if (*Char < FirstGlyph || *Char > LastGlyph) continue;
    const Glyph& Shape = Glyphs[*Char - FirstGlyph];
    if (Shape.Source.w == 0) continue;
    const SDL_Rect Target = {PenX + Shape.OffsetX, Y + Shape.OffsetY, Shape.Source.w,
                             Shape.Source.h};
    CopyFromAtlas(Atlas, Shape.Source, Target);
  }
}

void DrawFormattedText(int X, int Y, uint32_t Color, const char* Format, ...) {
  if (!Atlas || !Format || PlatformClosed()) return;
  va_list Arguments;
  va_start(Arguments, Format);
  // vsnprintf writes at most 2047 characters and the terminating zero: a longer result is cut.
  if (std::vsnprintf(FormatBuffer, sizeof FormatBuffer, Format, Arguments) < 0) FormatBuffer[0] = 0;
  va_end(Arguments);
  DrawText(X, Y, FormatBuffer, Color);
}
