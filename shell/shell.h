// shell.h -- start-up, the outer loop and the match loop, shut-down.
#pragma once

constexpr int ScreenWidth = 1280;
constexpr int ScreenHeight = 720;
constexpr int ScreenColorBits = 16;
constexpr int ScreenRefreshRate = 60;

// The match countdown: MatchFrames at start, 1 less after every match frame, never reset.
// Frames are played while it is 0 or more.
extern int MatchFramesLeft;

// Runs the whole program; the process's exit code: 0 after a normal end, -1 when the
// platform cannot start.
int RunGame();
