// sdl_images.cpp -- PNG loading into a fixed image table and two shelf-packed atlas textures.
#include "platform/platform.h"
#include "platform/system.h"

#include <SDL_image.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr int MaxImages = 64;
static constexpr int AtlasWidth = 512;
static constexpr int AtlasHeight = 256;
static constexpr std::size_t MaxPathBytes = 4096;
static constexpr std::size_t MaxFileBytes = 4 * 1024 * 1024;

// Two atlases, each with a fixed blend mode: switching a texture's blend mode between draws
// costs the software renderer a blit remap (and heap allocations) every frame.
enum AtlasKind { OpaqueAtlas, BlendedAtlas, AtlasCount };

struct Atlas {
  SDL_Texture* Texture;
  int Width;
  int Height;
  // Shelf packing: images sit left to right on the open shelf; a new shelf opens below it.
  int ShelfTop;
  int ShelfHeight;
  int ShelfNextX;
};

struct ImageEntry {
  SDL_Rect Source;  // where the image lies in its atlas
  int Kind;         // OpaqueAtlas (every pixel fully opaque, drawn unblended) or BlendedAtlas
};

static Atlas Atlases[AtlasCount];
static ImageEntry Images[MaxImages];
static int ImageCount = 0;

static unsigned char FileBytes[MaxFileBytes];

// The bytes as they are, and not handed on to programs the game starts. MinGW's open() reads in
// text mode unless told otherwise, which would turn every PNG's CR LF into LF.
#ifdef _WIN32
static constexpr int ReadFlags = O_RDONLY | O_BINARY | O_NOINHERIT;
#else
static constexpr int ReadFlags = O_RDONLY | O_CLOEXEC;
#endif

bool StartImages(char* Why, std::size_t WhySize) {
  EndImages();
  int Width = AtlasWidth;
  int Height = AtlasHeight;
  SDL_RendererInfo Info;
  if (SDL_GetRendererInfo(PlatformRenderer, &Info) == 0) {
    if (Info.max_texture_width > 0 && Info.max_texture_width < Width)
      Width = Info.max_texture_width;
    if (Info.max_texture_height > 0 && Info.max_texture_height < Height)
      Height = Info.max_texture_height;
  }
  // Opaque cells are most of a frame: in the window's own format (when it is the usual 32-bit
  // one without alpha, which shares ARGB8888's layout) they are copied without converting
  // each pixel, which cuts the frame's instructions by more than half.
  const Uint32 WindowFormat =
      PlatformWindow != nullptr ? SDL_GetWindowPixelFormat(PlatformWindow) : 0;
  const Uint32 OpaqueFormat =
      WindowFormat == SDL_PIXELFORMAT_RGB888 ? SDL_PIXELFORMAT_RGB888 : SDL_PIXELFORMAT_ARGB8888;
  for (int Kind = 0; Kind < AtlasCount; Kind++) {
    Atlas& A = Atlases[Kind];
    A = Atlas{};
    A.Texture = SDL_CreateTexture(
        PlatformRenderer, Kind == OpaqueAtlas ? OpaqueFormat : Uint32(SDL_PIXELFORMAT_ARGB8888),
        SDL_TEXTUREACCESS_STATIC, Width, Height);
    if (A.Texture == nullptr) {
      std::snprintf(Why, WhySize, "cannot make the image atlas (%s)", SDL_GetError());
      EndImages();
      return false;
    }
    A.Width = Width;
    A.Height = Height;
    SDL_SetTextureBlendMode(A.Texture,
                            Kind == OpaqueAtlas ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  }
  return true;
}

void EndImages() {
  for (Atlas& A : Atlases) {
    if (A.Texture != nullptr) SDL_DestroyTexture(A.Texture);
    A = Atlas{};
  }
  ImageCount = 0;
}

static uint32_t ReadBigEndian32(const unsigned char* Bytes) {
  return (uint32_t(Bytes[0]) << 24) | (uint32_t(Bytes[1]) << 16) | (uint32_t(Bytes[2]) << 8) |
         uint32_t(Bytes[3]);
}

struct PngFacts {
  int Width;
  int Height;
  bool HasAlpha;  // an alpha channel or a tRNS chunk
};

// True when Bytes hold a whole PNG: the signature, an IHDR first, then chunks through IEND,
// each entirely within the bytes. A cut PNG would make the decoder loop for good.
static bool PngIsWhole(const unsigned char* Bytes, std::size_t Size, PngFacts* Facts) {
  static const unsigned char Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (Size < sizeof Signature || std::memcmp(Bytes, Signature, sizeof Signature) != 0) return false;
  std::size_t At = sizeof Signature;
  bool First = true;
  Facts->HasAlpha = false;
  while (Size - At >= 12) {
    const uint32_t Length = ReadBigEndian32(Bytes + At);
    const unsigned char* Type = Bytes + At + 4;
    if (Length > 0x7FFFFFFFu || Length > Size - At - 12) return false;
    const unsigned char* Data = Bytes + At + 8;
    if (First) {
      if (std::memcmp(Type, "IHDR", 4) != 0 || Length != 13) return false;
      Facts->Width = int(ReadBigEndian32(Data) & 0x7FFFFFFF);
      Facts->Height = int(ReadBigEndian32(Data + 4) & 0x7FFFFFFF);
      const int ColourType = Data[9];
      Facts->HasAlpha = ColourType == 4 || ColourType == 6;
      First = false;
    } else if (std::memcmp(Type, "tRNS", 4) == 0) {
      Facts->HasAlpha = true;
    } else if (std::memcmp(Type, "IEND", 4) == 0) {
      return true;
    }
    At += 12 + std::size_t(Length);
  }
  return false;
}

// Reads a regular file whole into FileBytes; the size read, or -1.
static long ReadWholeFile(const char* Path) {
  FetchFile(Path);
  const int Fd = open(Path, ReadFlags);
  if (Fd < 0) return -1;
  struct stat Info;
  if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_size <= 0 ||
      std::size_t(Info.st_size) > MaxFileBytes) {
    close(Fd);
    return -1;
  }
  std::size_t Size = 0;
  for (;;) {
    const ssize_t Got = read(Fd, FileBytes + Size, MaxFileBytes - Size);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) {
      close(Fd);
      return -1;
    }
    if (Got == 0) break;
    Size += std::size_t(Got);
    if (Size == MaxFileBytes) {
      // Grown past the buffer since the fstat: too big.
      unsigned char Extra;
      ssize_t More;
      do {
        More = read(Fd, &Extra, 1);
      } while (More < 0 && errno == EINTR);
      if (More != 0) {
        close(Fd);
        return -1;
      }
      break;
    }
  }
  close(Fd);
  return Size > 0 ? long(Size) : -1;
}

// Finds room for a Width x Height image in atlas A; false when it is full.
static bool PlaceInAtlas(Atlas& A, int Width, int Height, SDL_Rect* Place) {
  if (Width > A.Width || Height > A.Height) return false;
  int Top = A.ShelfTop;
  int NextX = A.ShelfNextX;
  int Tallest = A.ShelfHeight;
  if (NextX + Width > A.Width) {
    Top += A.ShelfHeight;
    NextX = 0;
    Tallest = 0;
  }
  if (Top + Height > A.Height) return false;
  *Place = SDL_Rect{NextX, Top, Width, Height};
  A.ShelfTop = Top;
  A.ShelfNextX = NextX + Width;
  A.ShelfHeight = Height > Tallest ? Height : Tallest;
  return true;
}

int LoadImage(const char* Path) {
  if (Path == nullptr || Atlases[OpaqueAtlas].Texture == nullptr || ImageCount >= MaxImages)
    return -1;
  char Local[MaxPathBytes];
  const std::size_t Length = std::strlen(Path);
  if (Length == 0 || Length >= sizeof Local) return -1;
  for (std::size_t I = 0; I <= Length; I++) Local[I] = Path[I] == '\\' ? '/' : Path[I];

  const long Size = ReadWholeFile(Local);
  PngFacts Facts{};
  if (Size < 0 || !PngIsWhole(FileBytes, std::size_t(Size), &Facts)) return -1;
  if (Facts.Width <= 0 || Facts.Height <= 0 || Facts.Width > Atlases[OpaqueAtlas].Width ||
      Facts.Height > Atlases[OpaqueAtlas].Height)
    return -1;

  SDL_RWops* Stream = SDL_RWFromConstMem(FileBytes, int(Size));
  if (Stream == nullptr) return -1;
  SDL_Surface* Decoded = IMG_LoadPNG_RW(Stream);
  SDL_RWclose(Stream);
  if (Decoded == nullptr) return -1;
  SDL_Surface* Pixels = SDL_ConvertSurfaceFormat(Decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(Decoded);
  if (Pixels == nullptr) return -1;

  SDL_Rect Place;
  bool Opaque = true;
  int Handle = -1;
  if (SDL_LockSurface(Pixels) == 0) {
    for (int Y = 0; Y < Pixels->h; Y++) {
      uint32_t* Row = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(Pixels->pixels) +
                                                  Y * Pixels->pitch);
      for (int X = 0; X < Pixels->w; X++) {
        // Without alpha, pure black is left out.
        if (!Facts.HasAlpha && (Row[X] & 0x00FFFFFFu) == 0) Row[X] = 0;
        if ((Row[X] >> 24) != 0xFF) Opaque = false;
      }
    }
    Atlas& Into = Atlases[Opaque ? OpaqueAtlas : BlendedAtlas];
    if (PlaceInAtlas(Into, Pixels->w, Pixels->h, &Place) &&
        SDL_UpdateTexture(Into.Texture, &Place, Pixels->pixels, Pixels->pitch) == 0) {
      Handle = ImageCount++;
      Images[Handle] = ImageEntry{Place, Opaque ? OpaqueAtlas : BlendedAtlas};
    }
    SDL_UnlockSurface(Pixels);
  }
  SDL_FreeSurface(Pixels);
  return Handle;
}

void DrawImage(int X, int Y, int Handle) {
  if (Handle < 0 || Handle >= ImageCount || PlatformRenderer == nullptr || PlatformClosed()) return;
  const ImageEntry& Image = Images[Handle];
  // Wholly left of or above the target: nothing to queue (SDL clips the rest).
  if (int64_t(X) + Image.Source.w <= 0 || int64_t(Y) + Image.Source.h <= 0) return;
  const SDL_Rect Target{X, Y, Image.Source.w, Image.Source.h};
  CopyFromAtlas(Atlases[Image.Kind].Texture, Image.Source, Target);
}
