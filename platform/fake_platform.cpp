// fake_platform.cpp -- the platform's test double: scripted input, recorded calls.
#include "platform/fake_platform.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr int MaxScriptEntries = 1024;
constexpr int MaxFailingImages = 16;
constexpr int NoFrame = -1;
constexpr int NoWaits = -1;

struct KeyHold {
  int ScanCode, From, To;
};
struct PadPush {
  int PadNumber, Bits, From, To;
};
struct WaitHold {
  int ScanCode, Waits;
};
struct Release {
  int ScanCode, Frame;
  bool Active;
};

KeyHold KeyScript[MaxScriptEntries];
int KeyScriptLength;
PadPush PadScript[MaxScriptEntries];
int PadScriptLength;
WaitHold WaitHoldScript[MaxScriptEntries];
int WaitHoldScriptLength;
Release ReleaseScript[MaxScriptEntries];
int ReleaseScriptLength;
char FailingImages[MaxFailingImages][64];
int FailingImageCount;

int StartResult;
int CloseFrame;
int CloseWaits;
bool Closed;
int FrozenFrame;  // the frame whose keys the snapshot holds once closed
int FrozenWaits;  // the waits made when the snapshot froze
int Flips;
int Waits;
int LogStartFrame;
int ImagesGiven;
int Counts[CallPadQuery + 1];
FakeCall Log[FakeLogCapacity];
int LogLength;

FakeCall& Record(FakeCallKind Kind) {
  ++Counts[Kind];
  static FakeCall Discard;
  FakeCall& Call = LogLength < FakeLogCapacity ? Log[LogLength++] : Discard;
  Call = FakeCall{};
  Call.Kind = Kind;
  Call.Frame = Flips;
  return Call;
}

void CopyText(FakeCall& Call, const char* Text) {
  const std::size_t Length = strnlen(Text, sizeof Call.Text - 1);
  std::memcpy(Call.Text, Text, Length);
  Call.Text[Length] = '\0';
}

// Every message and input query handles the window's messages first: the close lands here.
void HandleMessages() {
  if (Closed) return;
  const bool FrameCame = CloseFrame != NoFrame && Flips >= CloseFrame;
  const bool WaitsCame = CloseWaits != NoWaits && Waits >= CloseWaits;
  if (FrameCame || WaitsCame) {
    Closed = true;
    FrozenFrame = Flips - 1;  // the last snapshot was taken before this frame's queries
    FrozenWaits = Waits;
  }
}

int KeyFrame() {
  return Closed ? FrozenFrame : Flips;
}
int KeyWaits() {
  return Closed ? FrozenWaits : Waits;
}

bool KeyHeldNow(int ScanCode) {
  const int Frame = KeyFrame();
  for (int I = 0; I < ReleaseScriptLength; ++I) {
    const Release& Let = ReleaseScript[I];
    if (Let.Active && Let.ScanCode == ScanCode && Let.Frame == Frame) return false;
  }
  for (int I = 0; I < KeyScriptLength; ++I) {
    const KeyHold& Hold = KeyScript[I];
    if (Hold.ScanCode == ScanCode && Frame >= Hold.From && Frame <= Hold.To) return true;
  }
  for (int I = 0; I < WaitHoldScriptLength; ++I) {
    const WaitHold& Hold = WaitHoldScript[I];
    if (Hold.ScanCode == ScanCode && KeyWaits() >= Hold.Waits) return true;
  }
  return false;
}

}  // namespace

// ---- scripting -----------------------------------------------------------------------------

void FakeReset() {
  KeyScriptLength = PadScriptLength = FailingImageCount = 0;
  WaitHoldScriptLength = ReleaseScriptLength = 0;
  StartResult = 0;
  CloseFrame = NoFrame;
  CloseWaits = NoWaits;
  Closed = false;
  FrozenFrame = 0;
  FrozenWaits = 0;
  Flips = 0;
  Waits = 0;
  LogStartFrame = NoFrame;
  ImagesGiven = 0;
  std::memset(Counts, 0, sizeof Counts);
  LogLength = 0;
}

void FakeSetStartResult(int Result) {
  StartResult = Result;
}

void FakeHoldKey(int ScanCode, int From, int To) {
  if (KeyScriptLength < MaxScriptEntries)
    KeyScript[KeyScriptLength++] = KeyHold{ScanCode, From, To};
}

void FakePushPad(int PadNumber, int Bits, int From, int To) {
  if (PadScriptLength < MaxScriptEntries)
    PadScript[PadScriptLength++] = PadPush{PadNumber, Bits, From, To};
}

void FakeHoldKeyAfterWaits(int ScanCode, int After) {
  if (WaitHoldScriptLength < MaxScriptEntries)
    WaitHoldScript[WaitHoldScriptLength++] = WaitHold{ScanCode, After};
}

void FakeReleaseKeyAtMessages(int ScanCode, int Frame) {
  if (ReleaseScriptLength < MaxScriptEntries)
    ReleaseScript[ReleaseScriptLength++] = Release{ScanCode, Frame, false};
}

void FakeCloseAtFrame(int Frame) {
  CloseFrame = Frame;
}
void FakeCloseAfterWaits(int After) {
  CloseWaits = After;
}

void FakeFailImage(const char* Path) {
  if (FailingImageCount < MaxFailingImages)
    std::snprintf(FailingImages[FailingImageCount++], sizeof FailingImages[0], "%s", Path);
}

int FakeFrame() {
  return Flips;
}
int FakeCount(FakeCallKind Kind) {
  return Counts[Kind];
}
int FakeLogLength() {
  return LogLength;
}
const FakeCall& FakeLogAt(int Index) {
  return Log[Index];
}
void FakeStartLogging() {
  LogLength = 0;
}
void FakeStartLoggingAtFrame(int Frame) {
  LogStartFrame = Frame;
}

// ---- the platform header -----------------------------------------------------------------

void SetWindowMode(int) {}
int SetGraphicsMode(int, int, int, int) {
  return 0;
}

int StartPlatform() {
  Record(CallStart).Value = StartResult;
  return StartResult;
}

void EndPlatform() {
  Record(CallEnd);
}

int ProcessMessages() {
  HandleMessages();
  const int Result = Closed ? -1 : 0;
  for (int I = 0; I < ReleaseScriptLength && !Closed; ++I)
    if (ReleaseScript[I].Frame == Flips) ReleaseScript[I].Active = true;
  Record(CallMessages).Value = Result;
  return Result;
}

void WaitForMessages() {
  Record(CallWait);
  ++Waits;
}

// A sleep lets time pass like a wait: a loop that sleeps instead still sees its keys and close.
void SleepMilliseconds(int Milliseconds) {
  Record(CallSleep).Value = Milliseconds;
  ++Waits;
}
void SetDrawTargetBackBuffer() {
  Record(CallDrawTarget);
}
void ClearDrawTarget() {
  Record(CallClear);
}

void FlipScreen() {
  Record(CallFlip).Value = Closed ? 0 : 1;  // 1 when the frame was shown
  ++Flips;
  if (Flips == LogStartFrame) LogLength = 0;
}

int LoadImage(const char* Path) {
  FakeCall& Call = Record(CallLoadImage);
  CopyText(Call, Path);
  Call.Value = ImagesGiven++;
  for (int I = 0; I < FailingImageCount; ++I)
    if (std::strcmp(FailingImages[I], Path) == 0) Call.Value = -1;
  return Call.Value;
}

void DrawImage(int X, int Y, int Handle) {
  FakeCall& Call = Record(CallDrawImage);
  Call.X = X;
  Call.Y = Y;
  Call.Value = Handle;
}

uint32_t MakeColor(int Red, int Green, int Blue) {
  return (uint32_t(Red & 0xFF) << 16) | (uint32_t(Green & 0xFF) << 8) | uint32_t(Blue & 0xFF);
}

void FillBox(int Left, int Top, int Right, int Bottom, uint32_t Color) {
  FakeCall& Call = Record(CallFillBox);
  Call.X = Left;
  Call.Y = Top;
  Call.Right = Right;
  Call.Bottom = Bottom;
  Call.Color = Color;
}

void DrawText(int X, int Y, const char* Text, uint32_t Color) {
  FakeCall& Call = Record(CallDrawText);
  Call.X = X;
  Call.Y = Y;
  Call.Color = Color;
  CopyText(Call, Text);
}

void DrawFormattedText(int X, int Y, uint32_t Color, const char* Format, ...) {
  char Text[2048];
  va_list Args;
  va_start(Args, Format);
  std::vsnprintf(Text, sizeof Text, Format, Args);
  va_end(Args);
  DrawText(X, Y, Text, Color);
}

int IsKeyHeld(int ScanCode) {
  HandleMessages();
  FakeCall& Call = Record(CallKeyQuery);
  Call.X = ScanCode;
  Call.Value = ScanCode >= 0 && ScanCode < 256 && KeyHeldNow(ScanCode) ? 1 : 0;
  return Call.Value;
}

// Caps Lock, Kana and Kanji never count.
int HeldKeyCode() {
  HandleMessages();
  FakeCall& Call = Record(CallAnyKeyQuery);
  for (int Code = 1; Code < 256; ++Code) {
    if (Code == 0x3A || Code == 0x70 || Code == 0x94) continue;
    if (KeyHeldNow(Code)) {
      Call.Value = Code;
      return Code;
    }
  }
  return 0;
}

// Joypads share the keyboard's snapshot: the query handles messages and freezes with it.
int JoypadDirections(int PadNumber) {
  HandleMessages();
  FakeCall& Call = Record(CallPadQuery);
  Call.X = PadNumber;
  const int Frame = KeyFrame();
  for (int I = 0; I < PadScriptLength; ++I) {
    const PadPush& Push = PadScript[I];
    if (Push.PadNumber == PadNumber && Frame >= Push.From && Frame <= Push.To)
      Call.Value |= Push.Bits;
  }
  return Call.Value;
}
