// test_font.cpp -- which face becomes the text face on Windows: MS Gothic from its
// collection, else Consolas, else Courier New (bold before regular), each looked for in the
// system's fonts folder and then the user's, else the face beside the program. The system faces
// are stand-ins made from DejaVu under their names (make_font_fixtures.py).
#include "platform/windows/font.h"
#include "tests/windows/layer/fixture.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

enum Folder { System, User, Program };

struct Placed {
  Folder Where;
  const char* Name;     // the file's name there
  const char* Fixture;  // the stand-in copied under that name
};

struct Expected {
  const char* Family;  // null: no face found
  const char* Style;   // the face's own style
  bool Emboldened;     // made bold by the text layer
};

struct FaceCase {
  const char* Name;
  std::vector<Placed> Files;
  Expected Face;
};

void PrintTo(const FaceCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

std::string FixtureFolder() {
  return ProgramFolder() + "font-fixtures\\";
}

class WindowsFace : public testing::TestWithParam<FaceCase> {
 protected:
  void SetUp() override { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
  void TearDown() override { TTF_Quit(); }
};

TEST_P(WindowsFace, FirstOfTheListThatTheSystemHas) {
  const FaceCase& Case = GetParam();
  ScratchFolder Scratch;
  ASSERT_FALSE(Scratch.Path.empty());
  const std::string Folders[] = {Scratch.Subfolder("Fonts"), Scratch.Subfolder("UserFonts"),
                                 Scratch.Subfolder("Program")};
  for (const std::string& Made : Folders) ASSERT_FALSE(Made.empty());
  for (const Placed& File : Case.Files)
    ASSERT_TRUE(CopyFileW(Wide(FixtureFolder() + File.Fixture).c_str(),
                          Wide(Folders[File.Where] + File.Name).c_str(), TRUE))
        << File.Fixture << " to " << Folders[File.Where] << File.Name;

  const char* FontFolders[] = {Folders[System].c_str(), Folders[User].c_str()};
  TTF_Font* Font = FindTextFaceIn(FontFolders, 2, Folders[Program].c_str());
  if (Case.Face.Family == nullptr) {
    EXPECT_EQ(Font, nullptr);
  } else {
    ASSERT_NE(Font, nullptr);
    EXPECT_STREQ(TTF_FontFaceFamilyName(Font), Case.Face.Family);
    EXPECT_STREQ(TTF_FontFaceStyleName(Font), Case.Face.Style);
    // Bold either way; SDL_ttf's emboldening widens every glyph by a pixel.
    EXPECT_NE(TTF_GetFontStyle(Font) & TTF_STYLE_BOLD, 0);
    int Advance = 0;
    ASSERT_EQ(TTF_GlyphMetrics(Font, 'P', nullptr, nullptr, nullptr, nullptr, &Advance), 0);
    EXPECT_EQ(Advance, Case.Face.Emboldened ? 11 : 10) << "emboldened: " << Case.Face.Emboldened;
    // The text size, as on Linux: DejaVu Sans Mono's ascent at 16 px on the em.
    EXPECT_EQ(TTF_FontAscent(Font), 15);
  }
  if (Font != nullptr) TTF_CloseFont(Font);
}

INSTANTIATE_TEST_SUITE_P(
    Faces, WindowsFace,
    testing::Values(
        FaceCase{"MsGothicFirstFromItsCollection",
                 {{System, "msgothic.ttc", "msgothic.ttc"},
                  {System, "consolab.ttf", "consolab.ttf"},
                  {Program, "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"}},
                 {"MS Gothic", "Regular", true}},
        FaceCase{"MsGothicInstalledForTheUserOnly",
                 {{System, "courbd.ttf", "courbd.ttf"}, {User, "msgothic.ttc", "msgothic.ttc"}},
                 {"MS Gothic", "Regular", true}},
        FaceCase{"CollectionWithoutMsGothicIsPassedOver",
                 {{System, "msgothic.ttc", "msgothic-without-gothic.ttc"},
                  {System, "consola.ttf", "consola.ttf"}},
                 {"Consolas", "Regular", true}},
        FaceCase{"ConsolasBoldBeforeRegular",
                 {{System, "consola.ttf", "consola.ttf"}, {System, "consolab.ttf", "consolab.ttf"}},
                 {"Consolas", "Bold", false}},
        FaceCase{"ConsolasForTheUserBeforeCourierNewOfTheSystem",
                 {{System, "courbd.ttf", "courbd.ttf"}, {User, "consolab.ttf", "consolab.ttf"}},
                 {"Consolas", "Bold", false}},
        FaceCase{"CourierNewBoldBeforeRegular",
                 {{System, "cour.ttf", "cour.ttf"}, {System, "courbd.ttf", "courbd.ttf"}},
                 {"Courier New", "Bold", false}},
        FaceCase{"ProportionalFileIsPassedOver",
                 {{System, "courbd.ttf", "proportional.ttf"}, {System, "cour.ttf", "cour.ttf"}},
                 {"Courier New", "Regular", true}},
        FaceCase{"SystemFaceBeforeTheShippedOne",
                 {{System, "cour.ttf", "cour.ttf"},
                  {Program, "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"}},
                 {"Courier New", "Regular", true}},
        FaceCase{"ShippedFaceWhenTheSystemHasNone",
                 {{Program, "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Bold.ttf"}},
                 {"DejaVu Sans Mono", "Bold", false}},
        FaceCase{
            "NoFaceAtAll", {{System, "courbd.ttf", "proportional.ttf"}}, {nullptr, "", false}}),
    [](const testing::TestParamInfo<FaceCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
