// windows/font.cpp -- the text face's file on Windows: MS Gothic, the face the game was drawn
// with, where the system has it; else another fixed-pitch system face (Consolas, Courier New);
// else DejaVu Sans Mono Bold, which ships beside the program.
#include "platform/windows/font.h"

#include <SDL_ttf.h>
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int FolderPathSize = MAX_PATH * 4;  // a UTF-8 path of the longest usual folder
constexpr int FontPathSize = FolderPathSize + 64;
constexpr int FontFolderCount = 2;
constexpr int ProbePointSize = 16;  // any size serves to read a collection's face names

struct SystemFace {
  const char* File;    // in a fonts folder
  const char* Family;  // the face to take from a collection; null: the file's first face
  bool Bold;           // the file's face is bold already: not emboldened again
};

// In this order: the first one the system has is the one in use.
constexpr SystemFace SystemFaces[] = {
    {"msgothic.ttc", "MS Gothic", false},  // ＭＳ ゴシック, one face of a collection
    {"consolab.ttf", nullptr, true},       // Consolas Bold
    {"consola.ttf", nullptr, false},       // Consolas
    {"courbd.ttf", nullptr, true},         // Courier New Bold
    {"cour.ttf", nullptr, false},          // Courier New
};
constexpr char ShippedFace[] = "DejaVuSansMono-Bold.ttf";

// The UTF-8 form of Wide followed by Tail, in Out; false when it does not fit.
bool Utf8Path(const wchar_t* Wide, const char* Tail, char* Out, int OutSize) {
  const int Length = WideCharToMultiByte(CP_UTF8, 0, Wide, -1, Out, OutSize, nullptr, nullptr);
  if (Length <= 0) return false;
  const std::size_t Used = std::strlen(Out);
  return std::snprintf(Out + Used, OutSize - Used, "%s", Tail) < int(OutSize - Used);
}

// A known folder's path with Tail added; false when the system does not give it.
bool KnownFolder(REFKNOWNFOLDERID Id, const char* Tail, char* Out, int OutSize) {
  wchar_t* Path = nullptr;
  const bool Found =
      SHGetKnownFolderPath(Id, 0, nullptr, &Path) == S_OK && Utf8Path(Path, Tail, Out, OutSize);
  CoTaskMemFree(Path);
  return Found;
}

// The system's fonts folder, then the user's own (fonts installed for one user only). Answers
// how many were found.
int FindFontFolders(char Folders[FontFolderCount][FolderPathSize]) {
  int Count = 0;
  if (KnownFolder(FOLDERID_Fonts, "\\", Folders[Count], FolderPathSize)) {
    ++Count;
  } else {
    wchar_t Windows[MAX_PATH];
    const UINT Length = GetWindowsDirectoryW(Windows, MAX_PATH);
    if (Length > 0 && Length < MAX_PATH &&
        Utf8Path(Windows, "\\Fonts\\", Folders[Count], FolderPathSize))
      ++Count;
  }
  if (KnownFolder(FOLDERID_LocalAppData, "\\Microsoft\\Windows\\Fonts\\", Folders[Count],
                  FolderPathSize))
    ++Count;
  return Count;
}

bool FileExists(const char* Utf8Path) {
  wchar_t Wide[FontPathSize];
  if (MultiByteToWideChar(CP_UTF8, 0, Utf8Path, -1, Wide, FontPathSize) <= 0) return false;
  const DWORD Attributes = GetFileAttributesW(Wide);
  return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The face of Path named Family (any face of a single-face file when Family is null), opened as
// the text face; null when the file lacks it or it is not fit for the text.
TTF_Font* OpenFace(const char* Path, const char* Family, bool Bold) {
  if (!FileExists(Path)) return nullptr;
  if (!Family) return OpenFixedFace(Path, 0, Bold);
  TTF_Font* First = TTF_OpenFontIndex(Path, ProbePointSize, 0);
  if (!First) return nullptr;
  const long Faces = TTF_FontFaces(First);
  TTF_CloseFont(First);
  for (long Index = 0; Index < Faces; ++Index) {
    TTF_Font* Face = TTF_OpenFontIndex(Path, ProbePointSize, Index);
    if (!Face) continue;
    const char* Name = TTF_FontFaceFamilyName(Face);
    const bool Named = Name && SDL_strcasecmp(Name, Family) == 0;
    TTF_CloseFont(Face);
    if (Named) return OpenFixedFace(Path, Index, Bold);
  }
  return nullptr;
}

}  // namespace

TTF_Font* FindTextFaceIn(const char* const* FontFolders, int FolderCount,
                         const char* ProgramFolder) {
  char Path[FontPathSize];
  for (const SystemFace& Face : SystemFaces)
    for (int Folder = 0; Folder < FolderCount; ++Folder)
      if (std::snprintf(Path, sizeof Path, "%s%s", FontFolders[Folder], Face.File) < FontPathSize)
        if (TTF_Font* Font = OpenFace(Path, Face.Family, Face.Bold)) return Font;
  if (ProgramFolder &&
      std::snprintf(Path, sizeof Path, "%s%s", ProgramFolder, ShippedFace) < FontPathSize)
    return OpenFace(Path, nullptr, true);
  return nullptr;
}

TTF_Font* FindTextFace() {
  char Folders[FontFolderCount][FolderPathSize];
  const char* Found[FontFolderCount];
  const int FolderCount = FindFontFolders(Folders);
  for (int Folder = 0; Folder < FolderCount; ++Folder) Found[Folder] = Folders[Folder];
  // Beside the program: SDL gives its folder with the separator at the end.
  char* Program = SDL_GetBasePath();
  TTF_Font* Font = FindTextFaceIn(Found, FolderCount, Program);
  SDL_free(Program);
  return Font;
}
