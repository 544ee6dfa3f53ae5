// joypad_order.h -- which attached device becomes joypad 1, 2, ...: a pure decision on a table of
// device descriptions, no SDL in it.
#pragma once

// One attached device, as the system lists it.
struct JoypadDevice {
  bool XInput;          // reached through Windows' XInput interface (never on Linux)
  int Slot;             // XInput's controller slot 0..3; anything else is not a known slot
  bool GameController;  // a gamepad whose layout is known (sticks, pad, buttons)
};

// Writes into Order the indices into Devices in joypad-number order and answers how many (at most
// MaxOrder): first the XInput controllers by their slot (an XInput device without a known slot
// after those with one), then the other game controllers, then every other device, each group
// in the order the system lists them. Every device is given exactly one place.
int OrderJoypads(const JoypadDevice* Devices, int DeviceCount, int* Order, int MaxOrder);
