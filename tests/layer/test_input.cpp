// test_input.cpp -- keyboard snapshot, scan-code table and joypads of the SDL layer, under
// SDL's dummy video driver with virtual joysticks.
#include "platform/platform.h"
#include "platform/system.h"
#include "layer_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int Down = 1;
constexpr int Left = 2;
constexpr int Right = 4;
constexpr int Up = 8;

constexpr int PadAxes = 6;
constexpr int PadButtons = 15;
constexpr int PadHats = 1;

// RefreshInput updates at most once per SDL millisecond: a change made now shows from the next.
void WaitForNextMillisecond() {
  const Uint64 Start = SDL_GetTicks64();
  while (SDL_GetTicks64() == Start) SDL_Delay(1);
}

// A virtual pad the test attached, and the handle the test drives it through.
struct VirtualPad {
  SDL_JoystickID Instance;
  SDL_Joystick* Stick;
};

// Virtual pads attached first, then the platform started under the dummy driver; a fake
// keyboard state feeds the real snapshot path.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseDummyDriver();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Joysticks up before the platform, so that pads can be attached ahead of its start.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    OverrideKeyboardStateForTests(FakeKeys, SDL_NUM_SCANCODES);
  }

  void TearDown() override {
    // Handles first: EndPlatform's SDL_Quit frees every joystick.
    for (VirtualPad& Pad : Pads)
      if (Pad.Stick != nullptr) SDL_JoystickClose(Pad.Stick);
    for (int Device = SDL_NumJoysticks() - 1; Device >= 0; --Device)
      if (SDL_JoystickIsVirtual(Device)) SDL_JoystickDetachVirtual(Device);
    Session.reset();
    OverrideKeyboardStateForTests(nullptr, 0);
    SDL_Quit();
  }

  void Start() {
    Session = std::make_unique<LayerSession>();
    ASSERT_TRUE(Session->Started);
  }

  // Attaches a virtual pad; its handle is opened by the test itself, so driving it does not
  // depend on the layer having registered it.
  int Attach(SDL_JoystickType Type) {
    const int Device = SDL_JoystickAttachVirtual(Type, PadAxes, PadButtons, PadHats);
    EXPECT_GE(Device, 0) << SDL_GetError();
    SDL_Joystick* Stick = SDL_JoystickOpen(Device);
    EXPECT_NE(Stick, nullptr) << SDL_GetError();
    Pads.push_back(VirtualPad{SDL_JoystickInstanceID(Stick), Stick});
    return int(Pads.size()) - 1;
  }

  void Detach(int Pad) {
    for (int Device = 0; Device < SDL_NumJoysticks(); ++Device) {
      if (SDL_JoystickGetDeviceInstanceID(Device) == Pads[Pad].Instance) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(Device), 0) << SDL_GetError();
        return;
      }
    }
    FAIL() << "pad " << Pad << " not found";
  }

  void SetStick(int Pad, int X, int Y) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(Pads[Pad].Stick, 0, Sint16(X)), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(Pads[Pad].Stick, 1, Sint16(Y)), 0);
  }

  // The directions the layer reports for pad numbers 1..Count, once the changes made so
  // far are due to show (from the next millisecond).
  std::vector<int> DirectionsOfPads(int Count) {
    WaitForNextMillisecond();
    std::vector<int> Answers;
    for (int Number = 1; Number <= Count; ++Number) Answers.push_back(JoypadDirections(Number));
    return Answers;
  }

  void PressOnly(std::initializer_list<SDL_Scancode> Keys) {
    for (Uint8& Key : FakeKeys) Key = 0;
    for (SDL_Scancode Key : Keys) FakeKeys[Key] = 1;
    WaitForNextMillisecond();
  }

  Uint8 FakeKeys[SDL_NUM_SCANCODES] = {};
  std::vector<VirtualPad> Pads;
  std::unique_ptr<LayerSession> Session;
};

// ---- Scan-code table -------------------------------------------------------------------------

struct KeyCase {
  SDL_Scancode Sdl;
  int Pc;
};

TEST(ScanCodeTable, SpotChecksAcrossKeyGroups) {
  const KeyCase Cases[] = {
      // letters, in their three rows
      {SDL_SCANCODE_Q, 0x10},
      {SDL_SCANCODE_W, 0x11},
      {SDL_SCANCODE_P, 0x19},
      {SDL_SCANCODE_A, 0x1E},
      {SDL_SCANCODE_S, 0x1F},
      {SDL_SCANCODE_D, 0x20},
      {SDL_SCANCODE_K, 0x25},
      {SDL_SCANCODE_L, 0x26},
      {SDL_SCANCODE_Z, 0x2C},
      {SDL_SCANCODE_X, 0x2D},
      {SDL_SCANCODE_M, 0x32},
      // digits and punctuation
      {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_9, 0x0A},
      {SDL_SCANCODE_0, 0x0B},
      {SDL_SCANCODE_MINUS, 0x0C},
      {SDL_SCANCODE_GRAVE, 0x29},
      {SDL_SCANCODE_BACKSLASH, 0x2B},
      {SDL_SCANCODE_SLASH, 0x35},
      {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      // editing keys
      {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_BACKSPACE, 0x0E},
      {SDL_SCANCODE_TAB, 0x0F},
      {SDL_SCANCODE_RETURN, 0x1C},
      {SDL_SCANCODE_SPACE, 0x39},
      // function keys
      {SDL_SCANCODE_F1, 0x3B},
      {SDL_SCANCODE_F10, 0x44},
      {SDL_SCANCODE_F11, 0x57},
      {SDL_SCANCODE_F12, 0x58},
      {SDL_SCANCODE_F13, 0x64},
      {SDL_SCANCODE_F15, 0x66},
      // keypad
      {SDL_SCANCODE_KP_7, 0x47},
      {SDL_SCANCODE_KP_MINUS, 0x4A},
      {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_PLUS, 0x4E},
      {SDL_SCANCODE_KP_0, 0x52},
      {SDL_SCANCODE_KP_PERIOD, 0x53},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37},
      {SDL_SCANCODE_KP_DIVIDE, 0xB5},
      {SDL_SCANCODE_KP_ENTER, 0x9C},
      {SDL_SCANCODE_KP_EQUALS, 0x8D},
      {SDL_SCANCODE_KP_COMMA, 0xB3},
      {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
      // modifiers and locks
      {SDL_SCANCODE_LCTRL, 0x1D},
      {SDL_SCANCODE_RCTRL, 0x9D},
      {SDL_SCANCODE_LSHIFT, 0x2A},
      {SDL_SCANCODE_RSHIFT, 0x36},
      {SDL_SCANCODE_LALT, 0x38},
      {SDL_SCANCODE_RALT, 0xB8},
      {SDL_SCANCODE_LGUI, 0xDB},
      {SDL_SCANCODE_RGUI, 0xDC},
      {SDL_SCANCODE_APPLICATION, 0xDD},
      {SDL_SCANCODE_CAPSLOCK, 0x3A},
      {SDL_SCANCODE_SCROLLLOCK, 0x46},
      // arrows
      {SDL_SCANCODE_UP, 0xC8},
      {SDL_SCANCODE_LEFT, 0xCB},
      {SDL_SCANCODE_RIGHT, 0xCD},
      {SDL_SCANCODE_DOWN, 0xD0},
      // navigation block
      {SDL_SCANCODE_PRINTSCREEN, 0xB7},
      {SDL_SCANCODE_PAUSE, 0xC5},
      {SDL_SCANCODE_INSERT, 0xD2},
      {SDL_SCANCODE_DELETE, 0xD3},
      {SDL_SCANCODE_HOME, 0xC7},
      {SDL_SCANCODE_END, 0xCF},
      {SDL_SCANCODE_PAGEUP, 0xC9},
      {SDL_SCANCODE_PAGEDOWN, 0xD1},
      // Japanese keys
      {SDL_SCANCODE_INTERNATIONAL1, 0x73},
      {SDL_SCANCODE_INTERNATIONAL2, 0x70},
      {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
      {SDL_SCANCODE_INTERNATIONAL4, 0x79},
      {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
      {SDL_SCANCODE_LANG5, 0x94},
      // system and media keys
      {SDL_SCANCODE_POWER, 0xDE},
      {SDL_SCANCODE_SLEEP, 0xDF},
      {SDL_SCANCODE_MUTE, 0xA0},
      {SDL_SCANCODE_VOLUMEUP, 0xB0},
      {SDL_SCANCODE_AUDIONEXT, 0x99},
      {SDL_SCANCODE_AUDIOPREV, 0x90},
      {SDL_SCANCODE_AC_BACK, 0xEA},
      {SDL_SCANCODE_MAIL, 0xEC},
      {SDL_SCANCODE_STOP, 0xE8},
      // keys with no PC code
      {SDL_SCANCODE_UNKNOWN, 0},
      {SDL_SCANCODE_F24, 0},
      {SDL_SCANCODE_LANG1, 0},
      {SDL_SCANCODE_MODE, 0},
  };
  for (const KeyCase& Case : Cases)
    EXPECT_EQ(PcScanCodeOf(Case.Sdl), Case.Pc)
        << SDL_GetScancodeName(Case.Sdl) << " (" << Case.Sdl << ")";
}

TEST(ScanCodeTable, OutOfRangeCodesHaveNone) {
  EXPECT_EQ(PcScanCodeOf(SDL_Scancode(-1)), 0);
  EXPECT_EQ(PcScanCodeOf(SDL_NUM_SCANCODES), 0);
  EXPECT_EQ(PcScanCodeOf(SDL_Scancode(100000)), 0);
}

TEST(ScanCodeTable, NoTwoSdlCodesShareAPcCode) {
  int SourceOf[256] = {};
  for (int Sdl = 0; Sdl < SDL_NUM_SCANCODES; ++Sdl) {
    const int Pc = PcScanCodeOf(SDL_Scancode(Sdl));
    if (Pc == 0) continue;
    ASSERT_GT(Pc, 0);
    ASSERT_LT(Pc, 256);
    EXPECT_EQ(SourceOf[Pc], 0) << "PC code " << Pc << " from SDL codes " << SourceOf[Pc] << " and "
                               << Sdl;
    SourceOf[Pc] = Sdl;
  }
}

TEST(ScanCodeTable, EveryCodeTheGameReadsIsReachable) {
  std::set<int> Reachable;
  for (int Sdl = 0; Sdl < SDL_NUM_SCANCODES; ++Sdl)
    Reachable.insert(PcScanCodeOf(SDL_Scancode(Sdl)));
  for (int Code : {0xC8, 0xCB, 0xCD, 0xD0, 0x11, 0x1E, 0x1F, 0x20, 0x25, 0x26, 0x2C, 0x2D, 0x01})
    EXPECT_EQ(Reachable.count(Code), 1u) << "PC code " << Code;
}

// ---- Keyboard snapshot -------------------------------------------------------------------------

TEST_F(InputTest, IsKeyHeldFollowsTheKeyboardThroughTheTable) {
  Start();
  for (SDL_Scancode Key :
       {SDL_SCANCODE_W, SDL_SCANCODE_LEFT, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_KP_ENTER,
        SDL_SCANCODE_RCTRL, SDL_SCANCODE_NONUSBACKSLASH}) {
    PressOnly({Key});
    const int Pc = PcScanCodeOf(Key);
    for (int Code = 0; Code < 256; ++Code)
      EXPECT_EQ(IsKeyHeld(Code), Code == Pc ? 1 : 0)
          << SDL_GetScancodeName(Key) << " held, asking " << Code;
    PressOnly({});
    EXPECT_EQ(IsKeyHeld(Pc), 0) << SDL_GetScancodeName(Key) << " released";
  }
}

TEST_F(InputTest, SeveralKeysAreHeldAtOnce) {
  Start();
  PressOnly({SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_UP, SDL_SCANCODE_K});
  EXPECT_EQ(IsKeyHeld(0x11), 1);
  EXPECT_EQ(IsKeyHeld(0x1E), 1);
  EXPECT_EQ(IsKeyHeld(0xC8), 1);
  EXPECT_EQ(IsKeyHeld(0x25), 1);
  EXPECT_EQ(IsKeyHeld(0x1F), 0);
  EXPECT_EQ(IsKeyHeld(0xD0), 0);
}

struct HeldCase {
  std::initializer_list<SDL_Scancode> Keys;
  int Expected;
};

TEST_F(InputTest, HeldKeyCodeIsTheLowestSkippingTheToggles) {
  Start();
  const HeldCase Cases[] = {
      {{}, 0},
      {{SDL_SCANCODE_D}, 0x20},
      {{SDL_SCANCODE_RIGHT, SDL_SCANCODE_W}, 0x11},
      {{SDL_SCANCODE_A, SDL_SCANCODE_ESCAPE}, 0x01},
      {{SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN, SDL_SCANCODE_PAUSE}, 0x1C},
      {{SDL_SCANCODE_CAPSLOCK}, 0},
      {{SDL_SCANCODE_INTERNATIONAL2}, 0},
      {{SDL_SCANCODE_LANG5}, 0},
      {{SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_INTERNATIONAL2, SDL_SCANCODE_LANG5}, 0},
      {{SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_Z}, 0x2C},
      {{SDL_SCANCODE_INTERNATIONAL2, SDL_SCANCODE_INTERNATIONAL1}, 0x73},
      {{SDL_SCANCODE_LANG5, SDL_SCANCODE_DOWN}, 0xD0},
      {{SDL_SCANCODE_INTERNATIONAL4, SDL_SCANCODE_INTERNATIONAL5}, 0x79},
  };
  for (const HeldCase& Case : Cases) {
    PressOnly(Case.Keys);
    std::string Names;
    for (SDL_Scancode Key : Case.Keys) Names += std::string(SDL_GetScancodeName(Key)) + " ";
    EXPECT_EQ(HeldKeyCode(), Case.Expected) << "held: " << Names;
  }
}

TEST_F(InputTest, CodesOutsideTheTableAnswerZeroWithEveryKeyHeld) {
  Start();
  for (Uint8& Key : FakeKeys) Key = 1;
  WaitForNextMillisecond();
  EXPECT_EQ(IsKeyHeld(0x1E), 1);  // the fake keyboard really is read
  EXPECT_EQ(HeldKeyCode(), 0x01);
  for (int Code : {0, -1, 256, 257, 1000, INT_MIN, INT_MAX}) EXPECT_EQ(IsKeyHeld(Code), 0) << Code;
}

TEST_F(InputTest, SnapshotChangesAtMostOncePerMillisecond) {
  Start();
  // Retried until a whole attempt falls inside one millisecond, which nearly every does.
  bool Checked = false;
  for (int Attempt = 0; Attempt < 100 && !Checked; ++Attempt) {
    PressOnly({});
    const Uint64 Tick = SDL_GetTicks64();
    const int Before = IsKeyHeld(0x1E);
    FakeKeys[SDL_SCANCODE_A] = 1;
    const int After = IsKeyHeld(0x1E);
    if (SDL_GetTicks64() != Tick) continue;
    EXPECT_EQ(Before, 0);
    EXPECT_EQ(After, 0);
    Checked = true;
  }
  EXPECT_TRUE(Checked);
  WaitForNextMillisecond();
  EXPECT_EQ(IsKeyHeld(0x1E), 1);
}

TEST_F(InputTest, SnapshotsStayFrozenFromTheClose) {
  const int Pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  Start();
  PressOnly({SDL_SCANCODE_A});
  SetStick(Pad, 32767, 0);
  ASSERT_EQ(DirectionsOfPads(1), std::vector<int>({Right}));
  ASSERT_EQ(IsKeyHeld(0x1E), 1);

  SDL_Event Quit{};
  Quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&Quit), 1);
  // Changed before the very query that finds the close: not taken either.
  PressOnly({SDL_SCANCODE_B});
  SetStick(Pad, -32768, 0);
  for (int Pass = 0; Pass < 3; ++Pass) {
    WaitForNextMillisecond();
    EXPECT_EQ(IsKeyHeld(0x1E), 1) << "pass " << Pass;
    EXPECT_EQ(IsKeyHeld(0x30), 0) << "pass " << Pass;
    EXPECT_EQ(HeldKeyCode(), 0x1E) << "pass " << Pass;
    EXPECT_EQ(JoypadDirections(1), Right) << "pass " << Pass;
    ASSERT_TRUE(PlatformClosed()) << "the close was seen";
  }
}

// SDL's heap calls, counted while the counting functions are installed.
int SdlAllocations = 0;
SDL_malloc_func OriginalMalloc;
SDL_calloc_func OriginalCalloc;
SDL_realloc_func OriginalRealloc;
SDL_free_func OriginalFree;

void* CountingMalloc(size_t Size) {
  ++SdlAllocations;
  return OriginalMalloc(Size);
}
void* CountingCalloc(size_t Count, size_t Size) {
  ++SdlAllocations;
  return OriginalCalloc(Count, Size);
}
void* CountingRealloc(void* Block, size_t Size) {
  ++SdlAllocations;
  return OriginalRealloc(Block, Size);
}

TEST_F(InputTest, QueriesMakeNoSdlHeapAllocationOnceWarm) {
  const int Pad = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  Start();
  // Every pass changes a key and the stick, so each refresh has events to handle. The
  // warm-up fills SDL's recycled event entries.
  auto Pass = [&](int Index) {
    PressOnly({Index % 2 ? SDL_SCANCODE_W : SDL_SCANCODE_UP});
    SetStick(Pad, Index % 2 ? 32767 : -32768, 0);
    WaitForNextMillisecond();
    EXPECT_EQ(IsKeyHeld(Index % 2 ? 0x11 : 0xC8), 1);
    EXPECT_EQ(HeldKeyCode(), Index % 2 ? 0x11 : 0xC8);
    EXPECT_EQ(JoypadDirections(1), Index % 2 ? Right : Left);
  };
  for (int Index = 0; Index < 20; ++Index) Pass(Index);
  SDL_GetMemoryFunctions(&OriginalMalloc, &OriginalCalloc, &OriginalRealloc, &OriginalFree);
  SdlAllocations = 0;
  ASSERT_EQ(SDL_SetMemoryFunctions(CountingMalloc, CountingCalloc, CountingRealloc, OriginalFree),
            0);
  for (int Index = 0; Index < 50; ++Index) Pass(Index);
  SDL_SetMemoryFunctions(OriginalMalloc, OriginalCalloc, OriginalRealloc, OriginalFree);
  EXPECT_EQ(SdlAllocations, 0);
}

// ---- Joypads ---------------------------------------------------------------------------------

struct StickCase {
  const char* Name;
  int X;
  int Y;
  int Expected;
};

TEST_F(InputTest, MainStickGivesDirectionsBeyondThirtyFivePercent) {
  const StickCase Cases[] = {
      {"centred", 0, 0, 0},
      {"30 % right", 9830, 0, 0},
      {"40 % right", 13107, 0, Right},
      {"30 % left", -9830, 0, 0},
      {"40 % left", -13107, 0, Left},
      {"edge of the dead zone right", 11468, 0, 0},
      {"just past it right", 11469, 0, Right},
      {"edge of the dead zone left", -11468, 0, 0},
      {"just past it left", -11469, 0, Left},
      {"edge of the dead zone down", 0, 11468, 0},
      {"just past it up", 0, -11469, Up},
      {"full left", -32768, 0, Left},
      {"full right", 32767, 0, Right},
      {"full up", 0, -32768, Up},
      {"full down", 0, 32767, Down},
      {"up and right", 20000, -20000, Up | Right},
      {"down and left", -20000, 20000, Down | Left},
      {"down and right", 32767, 32767, Down | Right},
      {"up and left, only up past the zone", -9830, -20000, Up},
  };
  const int Controller = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  const int Plain = Attach(SDL_JOYSTICK_TYPE_UNKNOWN);
  Start();
  for (const StickCase& Case : Cases) {
    SetStick(Controller, Case.X, Case.Y);
    SetStick(Plain, Case.X, Case.Y);
    const std::vector<int> Answers = DirectionsOfPads(2);
    EXPECT_EQ(Answers[0], Case.Expected) << "game controller, " << Case.Name;
    EXPECT_EQ(Answers[1], Case.Expected) << "plain joystick, " << Case.Name;
  }
}

TEST_F(InputTest, HatButtonsAndOtherAxesGiveNoDirection) {
  const int Controller = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  const int Plain = Attach(SDL_JOYSTICK_TYPE_UNKNOWN);
  Start();
  for (int Pad : {Controller, Plain}) {
    SDL_Joystick* Stick = Pads[Pad].Stick;
    for (Uint8 Hat : {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT, SDL_HAT_LEFTUP,
                      SDL_HAT_RIGHTDOWN}) {
      ASSERT_EQ(SDL_JoystickSetVirtualHat(Stick, 0, Hat), 0);
      EXPECT_EQ(DirectionsOfPads(2), std::vector<int>({0, 0})) << "hat " << int(Hat);
    }
    ASSERT_EQ(SDL_JoystickSetVirtualHat(Stick, 0, SDL_HAT_CENTERED), 0);
    // On the controller, buttons 11..14 are its directional pad.
    for (int Button = 0; Button < PadButtons; ++Button) {
      ASSERT_EQ(SDL_JoystickSetVirtualButton(Stick, Button, SDL_PRESSED), 0);
      EXPECT_EQ(DirectionsOfPads(2), std::vector<int>({0, 0})) << "button " << Button;
      ASSERT_EQ(SDL_JoystickSetVirtualButton(Stick, Button, SDL_RELEASED), 0);
    }
    // Right stick and triggers.
    for (int Axis = 2; Axis < PadAxes; ++Axis) {
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(Stick, Axis, 32767), 0);
      EXPECT_EQ(DirectionsOfPads(2), std::vector<int>({0, 0})) << "axis " << Axis;
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(Stick, Axis, -32768), 0);
      EXPECT_EQ(DirectionsOfPads(2), std::vector<int>({0, 0})) << "axis " << Axis;
      ASSERT_EQ(SDL_JoystickSetVirtualAxis(Stick, Axis, 0), 0);
    }
  }
  // The same pads still answer for their main sticks.
  SetStick(Controller, 32767, 0);
  SetStick(Plain, 0, 32767);
  EXPECT_EQ(DirectionsOfPads(2), std::vector<int>({Right, Down}));
}

struct NumberingCase {
  const char* Name;
  std::vector<SDL_JoystickType> Attached;  // in device order
  std::vector<int> PadOfNumber;            // index into Attached of pads 1, 2, ...
};

void PrintTo(const NumberingCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

class NumberingTest : public InputTest, public ::testing::WithParamInterface<NumberingCase> {};

constexpr SDL_JoystickType ControllerType = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
constexpr SDL_JoystickType PlainType = SDL_JOYSTICK_TYPE_UNKNOWN;
constexpr SDL_JoystickType WheelType = SDL_JOYSTICK_TYPE_WHEEL;

TEST_P(NumberingTest, GameControllersComeFirstThenOtherJoysticks) {
  const NumberingCase& Case = GetParam();
  // A different direction per attached pad, so each number shows whose stick it reads.
  const int Marks[][3] = {{-32768, 0, Left}, {32767, 0, Right}, {0, -32768, Up}, {0, 32767, Down}};
  for (SDL_JoystickType Type : Case.Attached) Attach(Type);
  Start();
  // The premise: SDL counts exactly the controller-type pads as game controllers.
  for (int Device = 0; Device < int(Case.Attached.size()); ++Device)
    ASSERT_EQ(SDL_IsGameController(Device) == SDL_TRUE, Case.Attached[Device] == ControllerType)
        << "device " << Device;
  for (int Pad = 0; Pad < int(Pads.size()); ++Pad) SetStick(Pad, Marks[Pad][0], Marks[Pad][1]);
  const std::vector<int> Answers = DirectionsOfPads(int(Case.Attached.size()) + 1);
  for (int Number = 1; Number <= int(Case.PadOfNumber.size()); ++Number)
    EXPECT_EQ(Answers[Number - 1], Marks[Case.PadOfNumber[Number - 1]][2]) << "pad " << Number;
  EXPECT_EQ(Answers.back(), 0) << "one past the registered pads";
}

INSTANTIATE_TEST_SUITE_P(
    Pads, NumberingTest,
    ::testing::Values(NumberingCase{"OneController", {ControllerType}, {0}},
                      NumberingCase{"OneJoystick", {PlainType}, {0}},
                      NumberingCase{"ControllerThenJoystick", {ControllerType, PlainType}, {0, 1}},
                      NumberingCase{"JoystickThenController", {PlainType, ControllerType}, {1, 0}},
                      NumberingCase{"MixedFour",
                                    {PlainType, ControllerType, WheelType, ControllerType},
                                    {1, 3, 0, 2}}),
    [](const ::testing::TestParamInfo<NumberingCase>& Info) {
      return std::string(Info.param.Name);
    });

TEST_F(InputTest, NumbersOutsideTheRegisteredPadsGiveZero) {
  const int First = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  const int Second = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  Start();
  SetStick(First, 32767, 32767);
  SetStick(Second, -32768, -32768);
  WaitForNextMillisecond();
  ASSERT_EQ(JoypadDirections(1), Down | Right);
  ASSERT_EQ(JoypadDirections(2), Up | Left);
  for (int Number : {0, -1, 3, 16, 17, INT_MIN, INT_MAX})
    EXPECT_EQ(JoypadDirections(Number), 0) << Number;
}

TEST_F(InputTest, NoPadsMeansEveryNumberGivesZero) {
  Start();
  for (int Number : {0, 1, 2}) EXPECT_EQ(JoypadDirections(Number), 0) << Number;
}

TEST_F(InputTest, APadAttachedAfterTheStartIsNotSeen) {
  const int Early = Attach(SDL_JOYSTICK_TYPE_UNKNOWN);
  Start();
  // A game controller attached now would be number 1 had it been there at the start.
  const int Late = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  SetStick(Early, 0, -32768);
  SetStick(Late, 32767, 0);
  EXPECT_EQ(DirectionsOfPads(2), std::vector<int>({Up, 0}));
}

TEST_F(InputTest, ADetachedPadGivesZeroAndKeepsTheOthersNumbers) {
  const int First = Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER);
  const int Second = Attach(SDL_JOYSTICK_TYPE_UNKNOWN);
  Start();
  SetStick(First, 32767, 0);
  SetStick(Second, -32768, 0);
  ASSERT_EQ(DirectionsOfPads(2), std::vector<int>({Right, Left}));
  Detach(First);
  EXPECT_EQ(DirectionsOfPads(2), std::vector<int>({0, Left}));
  Detach(Second);
  EXPECT_EQ(DirectionsOfPads(2), std::vector<int>({0, 0}));
}

}  // namespace
