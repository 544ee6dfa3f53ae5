// sdl_input.cpp -- keyboard snapshot by PC scan code, any-key query, joypads.
#include "platform/joypad_order.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <array>

static constexpr int KeyCount = 256;  // PC scan codes 0..255
static constexpr int MaxJoypads = 16;
static constexpr int MaxDevices = 64;  // attached devices looked at when numbering the joypads
static constexpr int StickDeadZone =
    11468;  // 35 % of 32767, rounded down: |axis| <= this is centred

static constexpr int PadDown = 1;
static constexpr int PadLeft = 2;
static constexpr int PadRight = 4;
static constexpr int PadUp = 8;

static constexpr int CapsLockCode = 0x3A;
static constexpr int KanaCode = 0x70;
static constexpr int KanjiCode = 0x94;

struct KeyPair {
  SDL_Scancode Sdl;
  unsigned char Pc;
};

// SDL scan codes (USB HID usages, by position) and the PC keyboard scan code of the same key.
// Where SDL has two codes for one key (NONUSHASH, SYSREQ, AUDIOMUTE, AC_STOP...) only the one
// SDL reports on Linux is mapped, so that no PC code has two sources.
static constexpr KeyPair KeyPairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    // ISO's key left of Enter sends backslash's PC code; SDL on Linux reports it as BACKSLASH.
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},

    // Japanese keys: each goes where a JIS keyboard's own PC scan code puts it.
    // Katakana/hiragana sends 0x70 (Kana), the IME's kana toggle.
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    // Ro (right of slash) sends 0x73, the code it shares with the Brazilian ABNT key C1.
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    // Henkan sends 0x79 (Convert).
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    // Muhenkan sends 0x7B (NoConvert).
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    // Yen (left of Backspace) sends 0x7D.
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    // Zenkaku/hankaku switches the IME's kanji input on and off, the Kanji key's job; on 0x94
    // it stays out of HeldKeyCode like the other toggles. (A JIS keyboard often sends it as
    // Grave instead; then it is 0x29.) LANG1..LANG4 (Korean hangul/hanja, lone katakana and
    // hiragana) have no PC code of their own and stay unmapped.
    {SDL_SCANCODE_LANG5, 0x94},

    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    // One key, labelled Print Screen and SysRq; SDL on Linux reports PRINTSCREEN.
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},

    // Media and browser keys (SDL has no Wake key). Linux reports the browser's Stop key as
    // STOP, not AC_STOP.
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

static constexpr std::array<unsigned char, SDL_NUM_SCANCODES> MakePcCodeTable() {
  std::array<unsigned char, SDL_NUM_SCANCODES> Table{};
  for (const KeyPair& Pair : KeyPairs) Table[Pair.Sdl] = Pair.Pc;
  return Table;
}

static constexpr std::array<unsigned char, SDL_NUM_SCANCODES> PcCodeBySdl = MakePcCodeTable();

struct Joypad {
  SDL_GameController* Controller;  // null for a plain joystick
  SDL_Joystick* Stick;             // the controller's own joystick, or the plain one
  int Directions;                  // snapshot: PadDown | PadLeft | PadRight | PadUp
};

static unsigned char KeySnapshot[KeyCount];
static Joypad Joypads[MaxJoypads];
static int JoypadCount = 0;

static bool SnapshotTaken = false;
static Uint64 SnapshotTick = 0;  // SDL_GetTicks64 millisecond of the last update

static const Uint8* TestKeyState = nullptr;
static int TestKeyStateCount = 0;

static int StickDirections(int X, int Y) {
  int Directions = 0;
  if (X < -StickDeadZone) Directions |= PadLeft;
  if (X > StickDeadZone) Directions |= PadRight;
  if (Y < -StickDeadZone) Directions |= PadUp;
  if (Y > StickDeadZone) Directions |= PadDown;
  return Directions;
}

static void RegisterJoypad(SDL_GameController* Controller, SDL_Joystick* Stick) {
  if (Stick == nullptr || JoypadCount == MaxJoypads) return;
  Joypads[JoypadCount++] = Joypad{Controller, Stick, 0};
}

static void UpdateKeySnapshot() {
  int NumKeys = 0;
  const Uint8* State = SDL_GetKeyboardState(&NumKeys);
  if (TestKeyState != nullptr) {
    State = TestKeyState;
    NumKeys = TestKeyStateCount;
  }
  // The table is one-to-one, so every mapped PC code is written exactly once.
  for (const KeyPair& Pair : KeyPairs)
    KeySnapshot[Pair.Pc] = (Pair.Sdl < NumKeys && State[Pair.Sdl] != 0) ? 1 : 0;
}

static void UpdateJoypadSnapshot() {
  for (int Index = 0; Index < JoypadCount; ++Index) {
    Joypad& Pad = Joypads[Index];
    if (!SDL_JoystickGetAttached(Pad.Stick)) {
      Pad.Directions = 0;
    } else if (Pad.Controller != nullptr) {
      Pad.Directions =
          StickDirections(SDL_GameControllerGetAxis(Pad.Controller, SDL_CONTROLLER_AXIS_LEFTX),
                          SDL_GameControllerGetAxis(Pad.Controller, SDL_CONTROLLER_AXIS_LEFTY));
    } else {
      Pad.Directions =
          StickDirections(SDL_JoystickGetAxis(Pad.Stick, 0), SDL_JoystickGetAxis(Pad.Stick, 1));
    }
  }
}

static void ClearSnapshots() {
  for (unsigned char& Key : KeySnapshot) Key = 0;
  SnapshotTaken = false;
}

// SDL marks the devices of its XInput backend with an 'x' in this byte of their GUID, the mark
// its own controller mappings rely on.
static constexpr int GuidBackendByte = 14;

static JoypadDevice DescribeDevice(int Device) {
  const bool XInput = SDL_JoystickGetDeviceGUID(Device).data[GuidBackendByte] == 'x';
  // SDL gives an XInput controller its slot as its player index.
  return JoypadDevice{XInput, XInput ? SDL_JoystickGetDevicePlayerIndex(Device) : -1,
                      SDL_IsGameController(Device) == SDL_TRUE};
}

void StartInput() {
  // Under the dummy driver, and whenever the window lacks focus, SDL would otherwise drop
  // the joypads' changes. SDL watches this hint, so setting it after SDL_Init still counts.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  EndInput();
  JoypadDevice Devices[MaxDevices];
  int DeviceCount = SDL_NumJoysticks();
  if (DeviceCount > MaxDevices) DeviceCount = MaxDevices;
  for (int Device = 0; Device < DeviceCount; ++Device) Devices[Device] = DescribeDevice(Device);
  int Order[MaxDevices];
  const int Ordered = OrderJoypads(Devices, DeviceCount, Order, MaxDevices);
  // A device that does not open takes no number; none is opened once every number is taken.
  for (int Place = 0; Place < Ordered && JoypadCount < MaxJoypads; ++Place) {
    const int Device = Order[Place];
    if (Devices[Device].GameController) {
      SDL_GameController* Controller = SDL_GameControllerOpen(Device);
      if (Controller != nullptr)
        RegisterJoypad(Controller, SDL_GameControllerGetJoystick(Controller));
    } else {
      RegisterJoypad(nullptr, SDL_JoystickOpen(Device));
    }
  }
}

void NoteJoypadAttached(int Device) {
  if (!JoypadsAppearWhenUsed() || JoypadCount == MaxJoypads) return;
  // SDL also reports the pads present at the start once: those are registered already.
  const SDL_JoystickID Id = SDL_JoystickGetDeviceInstanceID(Device);
  for (int Index = 0; Index < JoypadCount; ++Index)
    if (SDL_JoystickInstanceID(Joypads[Index].Stick) == Id) return;
  if (SDL_IsGameController(Device)) {
    SDL_GameController* Controller = SDL_GameControllerOpen(Device);
    if (Controller != nullptr) RegisterJoypad(Controller, SDL_GameControllerGetJoystick(Controller));
  } else {
    RegisterJoypad(nullptr, SDL_JoystickOpen(Device));
  }
}

void EndInput() {
  for (int Index = 0; Index < JoypadCount; ++Index) {
    if (Joypads[Index].Controller != nullptr)
      SDL_GameControllerClose(Joypads[Index].Controller);
    else
      SDL_JoystickClose(Joypads[Index].Stick);
    Joypads[Index] = Joypad{};
  }
  JoypadCount = 0;
  ClearSnapshots();
}

void RefreshInput() {
  WaitWhileInactive();
  if (PlatformClosed()) return;
  const Uint64 Now = SDL_GetTicks64();
  if (SnapshotTaken && Now == SnapshotTick) return;
  PumpWindowEvents();
  if (PlatformClosed()) return;
  UpdateKeySnapshot();
  UpdateJoypadSnapshot();
  SnapshotTaken = true;
  SnapshotTick = Now;
}

int PcScanCodeOf(SDL_Scancode Code) {
  if (Code < 0 || Code >= SDL_NUM_SCANCODES) return 0;
  return PcCodeBySdl[Code];
}

void OverrideKeyboardStateForTests(const Uint8* State, int NumKeys) {
  TestKeyState = State;
  TestKeyStateCount = State != nullptr ? NumKeys : 0;
}

int IsKeyHeld(int ScanCode) {
  RefreshInput();
  if (ScanCode < 0 || ScanCode >= KeyCount) return 0;
  return KeySnapshot[ScanCode];
}

int HeldKeyCode() {
  RefreshInput();
  for (int Code = 1; Code < KeyCount; ++Code) {
    if (Code == CapsLockCode || Code == KanaCode || Code == KanjiCode) continue;
    if (KeySnapshot[Code] != 0) return Code;
  }
  return 0;
}

int JoypadDirections(int PadNumber) {
  RefreshInput();
  if (PadNumber < 1 || PadNumber > JoypadCount) return 0;
  return Joypads[PadNumber - 1].Directions;
}
