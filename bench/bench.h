// bench.h -- what the benchmark's parent (runs and report) and its measured children share.
#pragma once

#include <cstdint>

// The frame loop of one measured child: start-up like the game, a busy board, WarmupFrames
// unmeasured frames, then Frames measured ones; prints its figures as "key values" lines.
// StackWalk: each allocation in a frame is traced to the library that made it (costly, so
// left out when instructions are counted). 0 when it ran, 1 when the platform did not start
// or the window closed.
int RunFrameLoop(int WarmupFrames, int Frames, bool StackWalk);

// Start-up like the game, one cleared board drawn and flipped; prints the time from
// ParentClockNs (CLOCK_MONOTONIC taken by the parent just before it forked) to the flip.
int RunStartup(int64_t ParentClockNs);

// The game itself (RunGame: its prompt, match and pauses) with one virtual game controller
// attached first, as for a player with a joypad plugged in; bench/idle.sh measures its idling.
// The game's exit code, or 1 when no virtual joypad can be made.
int RunGameWithJoypad();

int64_t MonotonicNs();

// Largest number of measured frames of one child (fixed tables).
constexpr int MaxMeasuredFrames = 100000;
