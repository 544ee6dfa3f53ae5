// shell.cpp -- the program's control flow: start-up, prompt and match loops, shut-down.
#include "shell/shell.h"

#include "match/key_table.h"
#include "match/match_state.h"
#include "platform/platform.h"
#include "view/board_view.h"
#include "view/title_view.h"

int MatchFramesLeft;

namespace {

bool StartUp() {
  SetWindowMode(1);
  SetGraphicsMode(ScreenWidth, ScreenHeight, ScreenColorBits, ScreenRefreshRate);
  if (StartPlatform() == -1) return false;
  ResetMatch();
  LoadImageSet();
  SetDrawTargetBackBuffer();
  MakeTextColor();
  MatchFramesLeft = MatchFrames;
  return true;
}

// One pass per frame. A close during the match is not tested here: the platform hides the
// window and the flip stops waiting, so the frames left run out unshown.
void RunMatch() {
  while (MatchFramesLeft >= 0) {
    if (IsKeyHeld(KeyEscape)) return;
    ClearDrawTarget();
    MoveCursors();  // every rule runs before anything is drawn
    PlaceBombs();
    UpdateBombs();
    DrawBoard();
    DrawScores();
    --MatchFramesLeft;  // counted before the flip
    FlipScreen();
  }
}

}  // namespace

int RunGame() {
  if (!StartUp()) return -1;
  for (;;) {
    if (ProcessMessages() != 0) break;
    if (IsKeyHeld(KeyEscape)) break;
    ClearDrawTarget();
    if (ShowTitle() == 0) break;
    RunMatch();  // after the match has run out this ends at once
  }
  EndPlatform();
  return 0;
}
