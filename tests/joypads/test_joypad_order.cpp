// test_joypad_order.cpp -- which attached device becomes joypad 1, 2, ...: XInput controllers by
// their slot, then the other game controllers, then the other joysticks, each in the system's
// order; on a table of devices as SDL would describe them.
#include "platform/joypad_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The kinds of device the systems list.
JoypadDevice XInputPad(int Slot) {
  return JoypadDevice{true, Slot, true};
}
JoypadDevice XInputWheel(int Slot) {  // an XInput device SDL has no gamepad layout for
  return JoypadDevice{true, Slot, false};
}
const JoypadDevice Controller{false, -1, true};  // a gamepad SDL knows, not through XInput
const JoypadDevice Joystick{false, -1, false};   // any other joystick

struct OrderCase {
  std::string Name;
  std::vector<JoypadDevice> Devices;  // in the order the system lists them
  std::vector<int> Expected;          // the device of joypad 1, 2, ...
};

void PrintTo(const OrderCase& Case, std::ostream* Out) {
  *Out << Case.Name;
}

std::vector<int> Ordered(const std::vector<JoypadDevice>& Devices, int MaxOrder) {
  std::vector<int> Order(std::max(MaxOrder, 1), -1);
  const int Count = OrderJoypads(Devices.data(), int(Devices.size()), Order.data(), MaxOrder);
  EXPECT_GE(Count, 0);
  EXPECT_LE(Count, MaxOrder);
  Order.resize(std::max(Count, 0));
  return Order;
}

class JoypadOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(JoypadOrder, NumbersTheDevices) {
  const OrderCase& Case = GetParam();
  const std::vector<int> Order = Ordered(Case.Devices, int(Case.Devices.size()));
  EXPECT_EQ(Order, Case.Expected);
  // Every device has exactly one number.
  std::vector<int> Sorted = Order;
  std::sort(Sorted.begin(), Sorted.end());
  std::vector<int> Every(Case.Devices.size());
  for (int Device = 0; Device < int(Every.size()); ++Device) Every[Device] = Device;
  EXPECT_EQ(Sorted, Every);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JoypadOrder,
    testing::Values(
        OrderCase{"NoDevices", {}, {}},
        // Linux lists no XInput device: game controllers first, then the others, in its order.
        OrderCase{"OneJoystick", {Joystick}, {0}},
        OrderCase{"JoystickThenController", {Joystick, Controller}, {1, 0}},
        OrderCase{"MixedWithoutXInput", {Joystick, Controller, Joystick, Controller}, {1, 3, 0, 2}},
        // Windows: XInput controllers by slot, whatever order the system lists them in.
        OrderCase{"XInputBySlot", {XInputPad(2), XInputPad(0), XInputPad(1)}, {1, 2, 0}},
        OrderCase{"XInputSlotsWithGaps", {XInputPad(3), XInputPad(1)}, {1, 0}},
        OrderCase{"XInputBeforeOtherControllers",
                  {Controller, XInputPad(1), Joystick, XInputPad(0)},
                  {3, 1, 0, 2}},
        OrderCase{"XInputWheelKeepsItsSlot", {Joystick, XInputWheel(1), XInputPad(0)}, {2, 1, 0}},
        OrderCase{"XInputWithoutKnownSlotAfterTheSlotted",
                  {Controller, XInputPad(-1), XInputPad(7), XInputPad(0)},
                  {3, 1, 2, 0}},
        OrderCase{"AllKinds",
                  {Joystick, XInputPad(3), Controller, XInputPad(0), Joystick, Controller},
                  {3, 1, 2, 5, 0, 4}}),
    [](const testing::TestParamInfo<OrderCase>& Info) { return Info.param.Name; });

TEST(JoypadOrderLimit, GivesAtMostMaxOrderNumbersFromTheFront) {
  const std::vector<JoypadDevice> Devices = {Joystick, Controller, XInputPad(1), XInputPad(0)};
  const std::vector<int> Whole = {3, 2, 1, 0};
  for (int MaxOrder = 0; MaxOrder <= 4; ++MaxOrder)
    EXPECT_EQ(Ordered(Devices, MaxOrder), std::vector<int>(Whole.begin(), Whole.begin() + MaxOrder))
        << "MaxOrder " << MaxOrder;
}

}  // namespace
