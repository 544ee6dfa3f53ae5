// title_view.cpp -- ShowTitle and DrawScores.
#include "view/title_view.h"

#include "match/match_state.h"
#include "platform/platform.h"

uint32_t TextColor;

namespace {

constexpr int PanelLeft = 0, PanelTop = 0, PanelRight = 639,
              PanelBottom = 479;  // right, bottom excluded
constexpr int PromptX = 250, PromptY = 194;
constexpr int ScoreY = 360;
constexpr int Player1ScoreX = 0;
constexpr int Player2ScoreX = 1152;  // first column right of the board

}  // namespace

void MakeTextColor() {
  TextColor = MakeColor(255, 255, 255);
}

int ShowTitle() {
  const uint32_t Grey = MakeColor(128, 128, 128);
  FillBox(PanelLeft, PanelTop, PanelRight, PanelBottom, Grey);
  DrawText(PromptX, PromptY, "Press AnyKey", TextColor);
  FlipScreen();
  for (;;) {
    if (ProcessMessages() != 0) return 0;
    if (HeldKeyCode() != 0) return 1;
    // Asleep until the window's next message: nothing can change before one comes, and a key
    // or the close ends the sleep at once.
    WaitForMessages();
  }
}

void DrawScores() {
  DrawFormattedText(Player1ScoreX, ScoreY, TextColor, "%d", CountCells(Red));
  DrawFormattedText(Player2ScoreX, ScoreY, TextColor, "%d", CountCells(Blue));
}
