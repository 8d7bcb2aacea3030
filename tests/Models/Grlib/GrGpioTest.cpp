//===- GrGpioTest.cpp - Pins, interrupts and registers of the GRGPIO ------===//

#include "GrlibTestSupport.h"

#include "vorn/SignalIface.h"

#include <array>

namespace vorn {
namespace grlibtest {
namespace {

// Drives a GrGPIO device through its registers, properties and signal inputs, and checks what
// comes out on two recorders. Output pins end in a PinRecorder, interrupt lines in the stub
// processor's IrqCalls, and both keep calls as text such as "raise(5)", so a test compares whole
// sequences and not just final levels. The fixture wires device, processor and recorder afresh for
// each test, while the plug-in and recorder class are set up once. Several tests clear a recorder
// after configuring the device, so that the comparison covers just the step under test.
enum : uint64_t {
  Data = 0x00,
  Output = 0x04,
  Direction = 0x08,
  Mask = 0x0C,
  Polarity = 0x10,
  Edge = 0x14,
  Bypass = 0x18,
  Capability = 0x1C,
  IrqMap = 0x20,
  IrqAvailable = 0x40,
  IrqFlag = 0x44,
  InputEnable = 0x48,
  Pulse = 0x4C
};

/// A peer with 32 signal inputs that records every call as "raise(n)".
struct PinRecorder {
  vorn_Object Super;
  std::vector<std::string> Calls;
};

// The callback gets the object but no pin index, so the index is a template argument and every pin
// has its own function.
template <unsigned N> void pinRaise(void *Obj) {
  static_cast<PinRecorder *>(Obj)->Calls.push_back("raise(" +
                                                   std::to_string(N) + ")");
}
template <unsigned N> void pinLower(void *Obj) {
  static_cast<PinRecorder *>(Obj)->Calls.push_back("lower(" +
                                                   std::to_string(N) + ")");
}
// Expands to 32 raise/lower pairs, entry n holding pinRaise<n> and pinLower<n>.
template <size_t... N>
std::array<vorn_SignalIface, 32> pinTables(std::index_sequence<N...>) {
  return {{{pinRaise<N>, pinLower<N>}...}};
}
// Registered with the class by address, so it has static lifetime and outlasts every test's
// objects.
std::array<vorn_SignalIface, 32> PinTables =
    pinTables(std::make_index_sequence<32>());

vorn_Object *createRecorder(const char *, int32_t, const vorn_CreateArg *) {
  return &(new PinRecorder())->Super;
}
// The cast from the object pointer relies on Super being the first member, as does the one in
// SetUp.
void disposeRecorder(void *Obj) { delete static_cast<PinRecorder *>(Obj); }

class GrGpioTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    // The static initializer runs once per process, since plug-in and class registration outlast a
    // single test. It uses EXPECT because the ASSERT macros need a function returning void.
    static bool loaded = [] {
      EXPECT_EQ(vorn_loadPlugin("GrGPIO"), 0);
      vorn_Class *cls = vorn_registerClass("GpioPinRecorder", createRecorder,
                                           disposeRecorder);
      vorn_addInterfaceArray(cls, "SignalIface", "SignalIface",
                             PinTables.data(), 32, sizeof(vorn_SignalIface),
                             "");
      return true;
    }();
    (void)loaded;
    Gpio = create("GrGPIO", "gpio0");
    Cpu = cpu("cpu0");
    Pins = reinterpret_cast<PinRecorder *>(create("GpioPinRecorder", "pins"));
    ASSERT_EQ(vorn_connect(Gpio, "irqCtrl", &Cpu->Head.Super.Super, "IrqIface"),
              0);
    // Output n goes to the recorder's interface n, so the number in a recorded call is the
    // device's pin number.
    for (unsigned n = 0; n < 32; ++n) {
      std::string ref = "outSignals[" + std::to_string(n) + "]";
      std::string iface = "SignalIface[" + std::to_string(n) + "]";
      ASSERT_EQ(vorn_connect(Gpio, ref.c_str(), &Pins->Super, iface.c_str()),
                0);
    }
  }
  // Iface picks the input array: "SignalIface" sets the pin's level, "PulseIface" drives the pulse
  // input. A failed ASSERT here leaves just this helper, and the calling test goes on.
  void signal(unsigned Pin, bool High, const char *Iface = "SignalIface") {
    auto *s = static_cast<vorn_SignalIface *>(
        vorn_getInterface(Gpio, Iface, int(Pin)));
    ASSERT_NE(s, nullptr);
    if (High)
      s->raise(Gpio);
    else
      s->lower(Gpio);
  }
  vorn_Object *Gpio = nullptr;
  StubCpu *Cpu = nullptr;
  PinRecorder *Pins = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(GrGpioTest, NewObjectAndItsPlugAndPlayWords) {
  EXPECT_EQ(read(Gpio, Capability), 0x0000000Fu);
  EXPECT_EQ(read(Gpio, IrqMap), 0u);
  EXPECT_EQ(logged("Attempt to read from Interrupt Map register."), 1);
  EXPECT_EQ(prop(Gpio, "pnp.config"), 0x0101A021u);
  EXPECT_EQ(prop(Gpio, "pnp.bar"), 0x0000FFF1u);
  EXPECT_EQ(prop(Gpio, "capability"), 0x0000000Fu);

  setProp(Gpio, "config.pinMask", 0);
  EXPECT_EQ(read(Gpio, Capability), 0u);
  EXPECT_EQ(line("No pins enabled").Category, 3u);
  setProp(Gpio, "config.pinMask", 0xFF);
  setProp(Gpio, "config.irqGen", 0x23);
  setProp(Gpio, "config.irqFlag", 5);
  setProp(Gpio, "config.inputEnable", 1);
  setProp(Gpio, "config.pulse", 1);
  // The flag options are booleans: 5 is stored as 1.
  EXPECT_EQ(prop(Gpio, "config.irqFlag"), 1u);
  // The low bits hold the highest pin number (0xFF is 8 pins, so 7), bits 8 and up the low five
  // bits of irqGen (0x23 gives 3), and bits 16, 17 and 18 the flag, input enable and pulse
  // options.
  EXPECT_EQ(read(Gpio, Capability), 0x00070307u);
}

TEST_F(GrGpioTest, OutputsDriveOnlyOutputPins) {
  write(Gpio, Direction, 0x1);
  EXPECT_EQ(Pins->Calls, Calls({"lower(0)"}));
  Pins->Calls.clear();
  // Pin 1 is still an input, so its bit is latched without a call. Making it an output below then
  // sends the latched level, and pin 0, unchanged, is not signalled again.
  write(Gpio, Output, 0x3);
  EXPECT_EQ(Pins->Calls, Calls({"raise(0)"}));
  Pins->Calls.clear();
  write(Gpio, Direction, 0x3);
  EXPECT_EQ(Pins->Calls, Calls({"raise(1)"}));
  Pins->Calls.clear();
  // A pin becoming an input is not signalled; pins outside the mask never.
  write(Gpio, Direction, 0x1);
  // Bit 16 lies outside the 16 default pins and is dropped, while bit 0 already has this value, so
  // nothing is signalled.
  write(Gpio, Output, 0x10001);
  EXPECT_EQ(Pins->Calls, Calls({}));
  EXPECT_EQ(read(Gpio, Output), 0x1u);
  EXPECT_EQ(read(Gpio, Data), 0x1u);
}

// Interrupt cases: configuration, the transitions applied to one pin, and
// the calls on the interrupt controller.
TEST_F(GrGpioTest, PinInterruptTable) {
  struct Case {
    const char *Name;
    uint8_t Pirq, IrqGen;
    uint32_t Map0;
    unsigned Pin;
    bool EdgeSensitive, ActiveHigh;
    std::vector<bool> Levels;
    Calls Expected;
  } cases[] = {
      {"rising edge", 0, 0, 0, 2, true, true, {true, true, false},
       {"raise(2)", "lower(2)"}},
      {"falling edge", 0, 0, 0, 2, true, false, {true, false},
       {"raise(2)", "lower(2)"}},
      {"active-high level", 0, 0, 0, 3, false, true, {true, false},
       {"raise(3)", "lower(3)"}},
      {"active-low level", 0, 0, 0, 3, false, false, {true, false},
       {"lower(3)", "raise(3)"}},
      {"one line for all pins", 7, 1, 0, 5, true, true, {true},
       {"raise(7)", "lower(7)"}},
      {"mapped line", 8, 4, 0x03, 0, true, true, {true},
       {"raise(11)", "lower(11)"}},
      {"mapped line beyond 255", 254, 4, 0x03, 0, true, true, {true}, {}},
      {"line beyond 31", 20, 0, 0, 15, true, true, {true}, {}},
      {"pin 0 cannot interrupt by default", 0, 0, 0, 0, true, true, {true},
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears pin levels left high by the case before; otherwise a pin already high would show no
    // rising edge, and Data would hold stale bits.
    resetDevice(Gpio, 0);
    setProp(Gpio, "config.pirq", c.Pirq);
    setProp(Gpio, "config.irqGen", c.IrqGen);
    // Only the last case has pin 0 with no map value, and it gets the mask without bit 0. The
    // mapped cases also use pin 0 and need it enabled.
    setProp(Gpio, "config.irqMask", c.Pin == 0 && c.Map0 == 0 ? 0xFFFE
                                                              : 0xFFFF);
    if (c.IrqGen >= 2)
      write(Gpio, IrqMap, c.Map0);
    write(Gpio, Mask, 1u << c.Pin);
    write(Gpio, Edge, c.EdgeSensitive ? 1u << c.Pin : 0);
    write(Gpio, Polarity, c.ActiveHigh ? 1u << c.Pin : 0);
    // Calls caused by the configuration writes don't count, for example an active-low level pin
    // that is low already.
    Cpu->IrqCalls.clear();
    for (bool level : c.Levels)
      signal(c.Pin, level);
    EXPECT_EQ(Cpu->IrqCalls, c.Expected);
    EXPECT_EQ(read(Gpio, Data), c.Levels.back() ? 1u << c.Pin : 0u);
  }
}

TEST_F(GrGpioTest, InterruptMapAndFlags) {
  setProp(Gpio, "config.irqGen", 4);
  setProp(Gpio, "config.pirq", 8);
  // With irqGen 4 a map entry can select only 0 to 3, so 0x1F is kept as 3.
  write(Gpio, IrqMap, 0x1F);
  EXPECT_EQ(read(Gpio, IrqMap), 0x03u);

  // Without the flag register the flags are not kept and read as 0.
  EXPECT_EQ(read(Gpio, IrqFlag), 0u);
  EXPECT_EQ(logged("Attempt to read from interrupt flag register."), 1);
  setProp(Gpio, "config.irqFlag", 1);
  EXPECT_EQ(line("Interrupt flag register enabled.").Level, voLL_Info);
  EXPECT_EQ(read(Gpio, IrqAvailable), 0xFFFEu);
  // Pin 7 is edge-sensitive and pin 6 level-sensitive, so both kinds must set their flag.
  write(Gpio, Mask, 0x80 | 0x40);
  write(Gpio, Edge, 0x80);
  write(Gpio, Polarity, 0xC0);
  signal(7, true);
  signal(6, true);
  EXPECT_EQ(read(Gpio, IrqFlag), 0xC0u);
  // Writing a 1 clears that flag: 0xC0 becomes 0x40.
  write(Gpio, IrqFlag, 0x80);
  EXPECT_EQ(read(Gpio, IrqFlag), 0x40u);
}

TEST_F(GrGpioTest, InputEnableAndPulse) {
  setProp(Gpio, "config.inputEnable", 1);
  write(Gpio, Mask, 0x8);
  write(Gpio, Edge, 0x8);
  write(Gpio, Polarity, 0x8);
  signal(3, true);
  // A disabled input hides the level from Data and from the interrupt logic alike.
  EXPECT_EQ(read(Gpio, Data), 0u);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
  write(Gpio, InputEnable, 0x8);
  signal(3, true);
  EXPECT_EQ(read(Gpio, Data), 0x8u);

  // The pulse register is absent until config.pulse asks for it.
  write(Gpio, Pulse, 0x20);
  EXPECT_EQ(logged("Attempt to write to unavailable Pulse register."), 1);
  setProp(Gpio, "config.pulse", 1);
  write(Gpio, Pulse, 0x20);
  write(Gpio, Direction, 0x20);
  Pins->Calls.clear();
  // Each raise of the pulse input toggles the output bit and a lower does nothing, so raise,
  // lower, raise takes it from 0 to 0x20 and back to 0.
  signal(5, true, "PulseIface");
  EXPECT_EQ(read(Gpio, Output), 0x20u);
  signal(5, false, "PulseIface");
  EXPECT_EQ(read(Gpio, Output), 0x20u);
  signal(5, true, "PulseIface");
  EXPECT_EQ(read(Gpio, Output), 0u);
  EXPECT_EQ(Pins->Calls, Calls({"raise(5)", "lower(5)"}));
}

TEST_F(GrGpioTest, LogicalWindows) {
  // The windows at 0x50, 0x60 and 0x70 apply OR, AND and XOR to a register: 0x11 XOR 0x03 gives
  // 0x12. Mask at 0x5C ends as 0x02, not 0x03, because pin 0 cannot interrupt by default.
  struct Case {
    uint64_t Offset;
    uint32_t Before, Value, After;
    uint64_t Register;
  } cases[] = {
      {0x54, 0x01, 0x10, 0x11, Output},    {0x64, 0x11, 0x10, 0x10, Output},
      {0x74, 0x11, 0x03, 0x12, Output},    {0x58, 0x00, 0x06, 0x06, Direction},
      {0x5C, 0x00, 0x03, 0x02, Mask},      {0x6C, 0x0E, 0x06, 0x06, Mask},
      {0x7C, 0x02, 0x06, 0x04, Mask},      {0x78, 0x06, 0x0F, 0x09, Direction},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    write(Gpio, c.Register, c.Before);
    write(Gpio, c.Offset, c.Value);
    EXPECT_EQ(read(Gpio, c.Register), c.After);
  }
  setProp(Gpio, "config.inputEnable", 1);
  // Input enable goes 0 OR 3 = 3, AND 2 = 2, XOR 6 = 4.
  write(Gpio, 0x50, 0x3);
  write(Gpio, 0x60, 0x2);
  write(Gpio, 0x70, 0x6);
  EXPECT_EQ(read(Gpio, InputEnable), 0x4u);

  Log.clear();
  read(Gpio, 0x54, 2, 0xDEADBEEF);
  EXPECT_EQ(line("Unknown register at offset 0x54").Level, voLL_Error);
  // A read of an OR window counts as an unknown register and leaves the transaction's value as it
  // was, whereas the XOR window at 0x74 reads as 0 with its own message.
  EXPECT_EQ(read(Gpio, 0x54, 2, 0x1234), 0x1234u);
  EXPECT_EQ(read(Gpio, 0x74), 0u);
  EXPECT_EQ(logged("Attempt to read from AND/OR/XOR register."), 1);
}

TEST_F(GrGpioTest, BadAccessesChangeNothing) {
  vorn_MemTransaction mt;
  // Size is a power of two, so 1 means a two-byte access; the device rejects it even at an aligned
  // offset.
  write(Gpio, Output, 0xFFFF, 1, &mt);
  EXPECT_EQ(mt.Cycles, 0u);
  EXPECT_EQ(prop(Gpio, "output"), 0u);
  EXPECT_EQ(logged("register (offset = 4) write of invalid alignment / size "
                   "(1)"),
            1);
  // The size is right but the offset is not a multiple of 4, so the passed-in value comes back.
  EXPECT_EQ(read(Gpio, 0x06, 2, 0x77), 0x77u);
  EXPECT_EQ(logged("read of invalid alignment / size"), 1);
  write(Gpio, 0x80, 1);
  EXPECT_EQ(logged("Unknown register at offset 0x80"), 1);
  write(Gpio, Data, 0xFF);
  EXPECT_EQ(line("data register is read only").Category, 0u);
  write(Gpio, Bypass, 0x1);
  EXPECT_EQ(line("Alternate mode in bypass register is not supported.")
                .Category,
            2u);
}

TEST_F(GrGpioTest, WarmResetKeepsPolarityAndEdge) {
  // Kind 1 is the warm reset, which keeps polarity and edge; kind 0 clears them too. All registers
  // are rewritten on each pass, so the order doesn't matter.
  for (int kind : {1, 0}) {
    SCOPED_TRACE(kind);
    write(Gpio, Polarity, 0x5);
    write(Gpio, Edge, 0x6);
    write(Gpio, Direction, 0x3);
    write(Gpio, Output, 0x3);
    write(Gpio, Mask, 0x6);
    Pins->Calls.clear();
    resetDevice(Gpio, kind);
    // Both pins were driven high, yet going back to inputs at 0 is not signalled.
    EXPECT_TRUE(Pins->Calls.empty());
    EXPECT_EQ(read(Gpio, Direction), 0u);
    EXPECT_EQ(read(Gpio, Output), 0u);
    EXPECT_EQ(read(Gpio, Mask), 0u);
    EXPECT_EQ(read(Gpio, Polarity), kind == 1 ? 0x5u : 0u);
    EXPECT_EQ(read(Gpio, Edge), kind == 1 ? 0x6u : 0u);
  }
}

TEST_F(GrGpioTest, UnconnectedControllerIsReportedOnce) {
  vorn_Object *lone = create("GrGPIO", "gpio1");
  setProp(lone, "mask", 0x6);
  setProp(lone, "polarity", 0x6);
  // Four transitions on two interrupt-enabled pins must give one message in total, not one for
  // each pin or call.
  for (unsigned pin : {1u, 2u}) {
    auto *s = static_cast<vorn_SignalIface *>(
        vorn_getInterface(lone, "SignalIface", int(pin)));
    s->raise(lone);
    s->lower(lone);
  }
  EXPECT_EQ(logged("irqCtrl is not connected"), 1);
  EXPECT_EQ(prop(lone, "data"), 0u);
}

} // namespace
} // namespace grlibtest
} // namespace vorn
