// fake_platform.h -- scripting and inspection of the platform's test double.
//
// The double answers input queries from a script indexed by frame, where the frame is the
// number of flips made so far (0 before the first flip), and records every call in a fixed
// log. Tests link platform_fake instead of platform_sdl.
#pragma once

#include <cstdint>

enum FakeCallKind {
  CallStart,
  CallEnd,
  CallMessages,
  CallWait,   // WaitForMessages
  CallSleep,  // SleepMilliseconds
  CallDrawTarget,
  CallClear,
  CallFlip,
  CallLoadImage,
  CallDrawImage,
  CallFillBox,
  CallDrawText,
  CallKeyQuery,
  CallAnyKeyQuery,
  CallPadQuery,
};

struct FakeCall {
  FakeCallKind Kind;
  int Frame;  // flips made before this call
  int X, Y;   // draw position; box left and top
  int Right, Bottom;
  int Value;  // image handle, scan code, pad number, or the query's answer
  uint32_t Color;
  char Text[48];  // drawn text or loaded path, cut to fit
};

constexpr int FakeLogCapacity = 1 << 16;

// Forgets the script, the log, the window state and every counter.
void FakeReset();

// What StartPlatform answers (0 by default).
void FakeSetStartResult(int Result);

// Scan code held in frames From..To (both included).
void FakeHoldKey(int ScanCode, int From, int To);

// Joypad PadNumber reports Bits in frames From..To.
void FakePushPad(int PadNumber, int Bits, int From, int To);

// Scan code held in every frame once WaitForMessages (or SleepMilliseconds) has been called Waits
// times: a key pressed while a loop waits without flipping.
void FakeHoldKeyAfterWaits(int ScanCode, int Waits);

// From the first ProcessMessages call made in Frame, ScanCode reads as released for the rest of
// that frame: a key let go between two queries of one frame.
void FakeReleaseKeyAtMessages(int ScanCode, int Frame);

// The window closes at the first message or input query made in Frame; from then on
// messages answer -1, the keyboard and joypad snapshot is frozen and flips show nothing.
void FakeCloseAtFrame(int Frame);

// Like FakeCloseAtFrame, at the first such query once WaitForMessages (or SleepMilliseconds) has
// been called Waits times.
void FakeCloseAfterWaits(int Waits);

// The image load of Path (as the game passes it) fails with -1.
void FakeFailImage(const char* Path);

// Flips made so far (the current frame number).
int FakeFrame();

// Calls of one kind made so far, logged or not.
int FakeCount(FakeCallKind Kind);

// The log: the first FakeLogCapacity calls since FakeReset (or since the last start of logging).
int FakeLogLength();
const FakeCall& FakeLogAt(int Index);

// Empties the log (counters stay) so that a long run can record just its last frames.
void FakeStartLogging();

// Empties the log at the flip that starts Frame, during a run the test cannot interrupt.
void FakeStartLoggingAtFrame(int Frame);
