// linux/font.cpp -- the text face's file, found through fontconfig: DejaVu Sans Mono Bold where it
// is installed, else the system's bold monospace face.
#include "platform/system.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <cstdio>

namespace {

constexpr int FontPathSize = 4096;

struct FontChoice {
  char Path[FontPathSize];
  int FaceIndex;
  bool Bold;
};

bool HasFamily(FcPattern* Match, const char* Family) {
  FcChar8* Name = nullptr;
  for (int I = 0; FcPatternGetString(Match, FC_FAMILY, I, &Name) == FcResultMatch; ++I)
    if (FcStrCmpIgnoreCase(Name, reinterpret_cast<const FcChar8*>(Family)) == 0) return true;
  return false;
}

// Asks fontconfig for the best match of Pattern; true when it is upright and, if Family is
// given, of that family, with its file in Choice.
bool MatchFont(FcConfig* Config, const char* Pattern, const char* Family, FontChoice* Choice) {
  FcPattern* Wanted = FcNameParse(reinterpret_cast<const FcChar8*>(Pattern));
  if (!Wanted) return false;
  FcConfigSubstitute(Config, Wanted, FcMatchPattern);
  FcDefaultSubstitute(Wanted);
  FcResult Result;
  FcPattern* Match = FcFontMatch(Config, Wanted, &Result);
  FcPatternDestroy(Wanted);
  if (!Match) return false;

  bool Usable = false;
  FcChar8* File = nullptr;
  int Slant = FC_SLANT_ROMAN;
  int Weight = FC_WEIGHT_REGULAR;
  int FaceIndex = 0;
  FcPatternGetInteger(Match, FC_SLANT, 0, &Slant);
  FcPatternGetInteger(Match, FC_WEIGHT, 0, &Weight);
  FcPatternGetInteger(Match, FC_INDEX, 0, &FaceIndex);
  if (FcPatternGetString(Match, FC_FILE, 0, &File) == FcResultMatch && Slant == FC_SLANT_ROMAN &&
      (!Family || HasFamily(Match, Family))) {
    const int Length =
        std::snprintf(Choice->Path, sizeof Choice->Path, "%s", reinterpret_cast<const char*>(File));
    Choice->FaceIndex = FaceIndex;
    Choice->Bold = Weight >= FC_WEIGHT_DEMIBOLD;
    Usable = Length > 0 && Length < FontPathSize;
  }
  FcPatternDestroy(Match);
  return Usable;
}

TTF_Font* OpenChoice(const FontChoice& Choice) {
  return OpenFixedFace(Choice.Path, Choice.FaceIndex, Choice.Bold);
}

}  // namespace

TTF_Font* FindTextFace() {
  FcConfig* Config = FcInitLoadConfigAndFonts();
  if (!Config) return nullptr;
  FontChoice Choice;
  TTF_Font* Font = nullptr;
  if (MatchFont(Config, "DejaVu Sans Mono:bold", "DejaVu Sans Mono", &Choice))
    Font = OpenChoice(Choice);
  if (!Font && MatchFont(Config, "monospace:bold", nullptr, &Choice)) Font = OpenChoice(Choice);
  FcConfigDestroy(Config);
  return Font;
}
