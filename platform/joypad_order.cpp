// joypad_order.cpp -- the joypad numbering: XInput controllers by slot, then game controllers,
// then the other joysticks.
#include "platform/joypad_order.h"

static constexpr int XInputSlots = 4;

// The rank of a device's group: lower ranks are numbered first.
static int Rank(const JoypadDevice& Device) {
  if (Device.XInput)
    return Device.Slot >= 0 && Device.Slot < XInputSlots ? Device.Slot : XInputSlots;
  return Device.GameController ? XInputSlots + 1 : XInputSlots + 2;
}

int OrderJoypads(const JoypadDevice* Devices, int DeviceCount, int* Order, int MaxOrder) {
  int Count = 0;
  // Group by group, each in the system's order: a handful of devices, no sort needed.
  for (int Wanted = 0; Wanted <= XInputSlots + 2; ++Wanted)
    for (int Device = 0; Device < DeviceCount && Count < MaxOrder; ++Device)
      if (Rank(Devices[Device]) == Wanted) Order[Count++] = Device;
  return Count;
}
