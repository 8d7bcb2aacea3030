//===- GPIOTest.cpp - The GPIO block ---------------------------------------===//

#include "P2020TestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

class GPIOTest : public P2020Test {
protected:
  void SetUp() override {
    P2020Test::SetUp();
    Gpio = create("GPIO", "gpio");
    Irq = stub<StubIrq>("P2020StubIrq", "pic");
    Out = stub<StubSignal>("P2020StubSignal", "pins");
    connect(Gpio, "irqCtrl", &Irq->Super, "IrqCtrlIface");
  }
  vorn_SignalIface *pin(unsigned N) {
    return static_cast<vorn_SignalIface *>(
        vorn_getInterface(Gpio, "SignalIface", int(N)));
  }
  vorn_Object *Gpio = nullptr;
  StubIrq *Irq = nullptr;
  StubSignal *Out = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(GPIOTest, EdgeTable) {
  struct Case {
    const char *What;
    uint32_t Dir, Mask, Control;
    unsigned Pin;
    bool Rise; ///< else fall, from a risen pin
    Calls Irq;
    uint32_t Event, Data;
  } cases[] = {
      {"unmasked rise", 0, 0x80000000, 0, 0, true, {"raise(0)"}, 0x80000000,
       0x80000000},
      {"masked rise", 0, 0, 0, 0, true, {}, 0x80000000, 0x80000000},
      {"unmasked fall", 0, 0x80000000, 0, 0, false, {"raise(0)", "lower(0)"},
       0x80000000, 0},
      {"falling edges only: rise", 0, 0x40000000, 0x40000000, 1, true, {}, 0,
       0x40000000},
      {"falling edges only: fall", 0, 0, 0x40000000, 1, false, {}, 0x40000000,
       0},
      {"output pin ignores signals", 0x00010000, 0x00010000, 0, 15, true, {},
       0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    resetDevice(Gpio);
    write(Gpio, 0x00, c.Dir);
    write(Gpio, 0x10, c.Mask);
    write(Gpio, 0x14, c.Control);
    if (!c.Rise) {
      write(Gpio, 0x10, 0);
      pin(c.Pin)->raise(Gpio);
      write(Gpio, 0x0C, 0xFFFF0000);
      write(Gpio, 0x10, c.Mask);
    }
    Irq->Calls.clear();
    if (c.Rise)
      pin(c.Pin)->raise(Gpio);
    else
      pin(c.Pin)->lower(Gpio);
    EXPECT_EQ(Irq->Calls, c.Irq);
    EXPECT_EQ(read(Gpio, 0x0C), c.Event);
    EXPECT_EQ(read(Gpio, 0x08), c.Data);
  }
  EXPECT_EQ(logged("sigRaise for signal 0 was called"), 3);
}

TEST_F(GPIOTest, DirectionRaisesOutputsAndEventWrites) {
  for (unsigned n : {0u, 15u})
    connect(Gpio, ("outSignals[" + std::to_string(n) + "]").c_str(),
            &Out->Super, ("SignalIface[" + std::to_string(n) + "]").c_str());
  write(Gpio, 0x00, 0x80010000);
  EXPECT_EQ(Out->Calls, (Calls{"raise 0", "raise 15"}));
  write(Gpio, 0x00, 0);
  write(Gpio, 0x00, 0x80000000);
  EXPECT_EQ(Out->Calls, (Calls{"raise 0", "raise 15", "raise 0"}));
  write(Gpio, 0x0C, 0x80000000);
  EXPECT_EQ(read(Gpio, 0x0C), 0x80000000u);
  write(Gpio, 0x0C, 0xFFFF0000);
  EXPECT_EQ(read(Gpio, 0x0C), 0u);
  write(Gpio, 0x04, 0x1234);
  EXPECT_EQ(prop(Gpio, "GPODR"), 0x1234u);
  write(Gpio, 0x08, 0xC0000000);
  EXPECT_EQ(prop(Gpio, "inputData"), 0x4000u);
  EXPECT_EQ(prop(Gpio, "outputData"), 0x8000u);
  for (uint64_t off : {0x18u, 0x02u}) {
    EXPECT_EQ(read(Gpio, off, 0x55), 0x55u);
    EXPECT_EQ(logged("Unknown register at offset " + hex(off)), 1);
  }
}

} // namespace
} // namespace p2020test
} // namespace vorn
