//===- PCIeTest.cpp - PCI Express controller --------------------------------===//

#include "P2020TestSupport.h"

#include "vorn/Pci.h"
#include "vorn/PciIface.h"

namespace vorn {
namespace p2020test {
namespace {

/// A bus with the bus record's start; devices are pushed by the test.
struct StubPcieBus {
  vorn_Object Super;
  uint8_t BusId = 0;
  vorn_Object *Parent = nullptr;
  vorn_IfaceRefArray Devices = {};
  // SetUp fills this array through vorn_ifaceRefArrayPush, so the stub has to give the storage
  // back when it is destroyed.
  ~StubPcieBus() { vorn_ifaceRefArrayDispose(&Devices); }
};

/// A function with a configuration space and one memory BAR; records the
/// configuration writes it receives ("0x10=0x80000000").
struct StubFunction {
  // Super has to stay the first member: the tests hand out &Fn->Super as the object pointer, and
  // fn() casts that pointer straight back to the stub.
  vorn_Object Super;
  // 1024 words are the 4096 bytes that fnConfig reports; the two must change together.
  uint32_t Words[1024] = {};
  // 1 MiB, which is the 0x100000 seen in the expected map and unmap calls.
  uint64_t Bar0 = 1 << 20;
  std::vector<std::string> Writes;
};
StubFunction *fn(void *Obj) { return static_cast<StubFunction *>(Obj); }
void fnSelfTest(void *) {}
vorn_PCIConfig fnConfig(void *Obj) { return {4096, fn(Obj)->Words}; }
// Only logs the write and leaves Words alone. A change a test sees in Words after a configuration
// write was therefore made by the controller, through the pointer fnConfig returns.
void fnWrite(void *Obj, uint32_t Offset, uint32_t Value) {
  fn(Obj)->Writes.push_back(hex(Offset) + "=" + hex(Value));
}
uint32_t fnRead(void *Obj, uint32_t Offset) {
  // Moves the addressed byte down to bit 0: with Words[0] = 0x00011957, offset 2 shifts word 0 by
  // 16 and gives 0x0001.
  return fn(Obj)->Words[Offset / 4] >> (8 * (Offset % 4));
}
uint64_t fnBarSize(void *Obj, uint32_t Bar) {
  return Bar == 0 ? fn(Obj)->Bar0 : 0;
}
uint64_t fnRomSize(void *) { return 0; }
// Its slots are null. It gives fnBar a non-null answer, and no access may be made through it.
vorn_MemAccessIface FnBar = {};
vorn_MemAccessIface *fnBar(void *, uint32_t, int) { return &FnBar; }

/// Records accesses: "read 0xa0000010", "write 0xa0000010 0x5".
struct StubTarget {
  vorn_Object Super;
  std::vector<std::string> Calls;
};
void targetRead(void *Obj, vorn_MemTransaction *Mt) {
  static_cast<StubTarget *>(Obj)->Calls.push_back("read " + hex(Mt->Offset));
  // A fixed answer lets a test see that the value came back from this target.
  Mt->Value = 0x1234;
}
void targetWrite(void *Obj, vorn_MemTransaction *Mt) {
  static_cast<StubTarget *>(Obj)->Calls.push_back("write " + hex(Mt->Offset) +
                                                  " " + hex(Mt->Value));
}

void registerPcieStubs() {
  // SetUp runs once per test, while the registered classes are shared by the whole process, so
  // later calls must return early.
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_Class *bus = test::registerPlainClass<StubPcieBus>("P2020StubPcieBus");
  static int busIface;
  vorn_addInterface(bus, "PCIeBusIface", "vorn::PCIExpressBusIface", &busIface,
                    0, "");
  vorn_Class *f = test::registerPlainClass<StubFunction>("P2020StubFunction");
  static vorn::PCIDeviceIface devIface = {fnSelfTest, fnConfig, fnWrite,
                                          fnRead,     fnBarSize, fnRomSize,
                                          fnBar};
  vorn_addInterface(f, "PCIDevIface", "vorn::PCIDeviceIface", &devIface, 0, "");
  vorn_Class *t = test::registerPlainClass<StubTarget>("P2020StubTarget");
  // The slots are positional: the second is read, the third is write. The rest are null, so a test
  // may drive this target with these two calls only.
  static vorn_MemAccessIface targetIface = {nullptr, targetRead, targetWrite,
                                            nullptr, nullptr,    nullptr,
                                            nullptr};
  vorn_addInterface(t, "MemAccessIface", "MemAccessIface", &targetIface, 0,
                    "");
}

class PCIeTest : public P2020Test {
protected:
  void SetUp() override {
    P2020Test::SetUp();
    ASSERT_NO_FATAL_FAILURE(registerPcieStubs());
    P = create("PCIe", "pcie1");
    Irq = stub<StubIrq>("P2020StubIrq", "pic");
    ExtIrq = stub<StubIrq>("P2020StubIrq", "ext");
    Mem = stub<StubSpace>("P2020StubSpace", "pcimem");
    Io = stub<StubSpace>("P2020StubSpace", "pciio");
    Device = stub<StubTarget>("P2020StubTarget", "pcidev");
    Cpu = stub<StubTarget>("P2020StubTarget", "cpumem");
    Bus = stub<StubPcieBus>("P2020StubPcieBus", "bus0");
    connect(P, "irqCtrl", &Irq->Super, "IrqCtrlIface");
    connect(P, "extIrqCtrl", &ExtIrq->Super, "IrqCtrlIface");
    connect(P, "pciMem", &Mem->Super, "MemorySpaceIface");
    connect(P, "ioMem", &Io->Super, "MemorySpaceIface");
    connect(P, "deviceMemAccess", &Device->Super, "MemAccessIface");
    connect(P, "processorMem", &Cpu->Super, "MemAccessIface");
    // The first connection becomes bus number 0. BusElementThatIsNoBusHasNoDevices relies on the
    // next one becoming bus 1.
    connect(P, "pcieBuses", &Bus->Super, "PCIeBusIface");
    Fn = stub<StubFunction>("P2020StubFunction", "ep");
    Fn->Words[0] = 0x00011957; // vendor 0x1957, device 0x0001
    // Status half all ones, command half zero, so CommandAndBarWrites can watch status bits being
    // cleared.
    Fn->Words[1] = 0xFFFF0000;
    vorn_ifaceRefArrayPush(&Bus->Devices, &Fn->Super,
                           vorn_getInterface(&Fn->Super, "PCIDevIface", 0));
  }
  /// An access through the outbound window interface.
  uint64_t outboundRead(uint64_t Address) {
    auto *i = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(P, "OutboundMemAccessIface", 0));
    vorn_MemTransaction mt = transaction(Address, 2, 0);
    // The target puts its answer into the same transaction, so the result is taken from mt after
    // the call.
    i->read(P, &mt);
    return mt.Value;
  }
  void outboundWrite(uint64_t Address, uint64_t V) {
    auto *i = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(P, "OutboundMemAccessIface", 0));
    vorn_MemTransaction mt = transaction(Address, 2, V);
    i->write(P, &mt);
  }
  void inboundWrite(uint64_t Address, uint64_t V) {
    auto *i = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(P, "InboundAccessIface", 0));
    vorn_MemTransaction mt = transaction(Address, 2, V);
    i->write(P, &mt);
  }
  /// Outbound window N: base, translation and attributes.
  void window(unsigned N, uint32_t Base, uint32_t Target, uint32_t Attr) {
    // The register groups are 0x20 apart, so window 1 uses 0xC28, 0xC20 and 0xC30. The attribute
    // word goes last because it holds the enable bit: base and translation are then in place when
    // the window is switched on.
    write(P, 0xC08 + 0x20 * N, Base);
    write(P, 0xC00 + 0x20 * N, Target);
    write(P, 0xC10 + 0x20 * N, Attr);
  }

  vorn_Object *P = nullptr;
  StubIrq *Irq = nullptr, *ExtIrq = nullptr;
  StubSpace *Mem = nullptr, *Io = nullptr;
  StubTarget *Device = nullptr, *Cpu = nullptr;
  StubPcieBus *Bus = nullptr;
  StubFunction *Fn = nullptr;
};

// The low bits are left free for a size code n, which gives a window of 2^(n+1) bytes: 11 is 4
// KiB, 19 is 1 MiB and 25 is 64 MiB.
constexpr uint32_t MemoryWindow = 0x80044000; // enabled, read/write type 4

TEST_F(PCIeTest, ResetValues) {
  const struct {
    uint32_t Offset, Value;
  } cases[] = {{0x00C, 0x0010FFFF}, {0x010, 0x0400FFFF}, {0xBF8, 0x02080101},
               {0xC10, 0x80044023}, {0xC30, 0x00044023}, {0xC70, 0},
               {0xC90, 0x00044023}, {0xDF0, 0x20F44023}, {0xDB0, 0x20F44023}};
  for (const auto &c : cases)
    EXPECT_EQ(read(P, c.Offset), c.Value) << hex(c.Offset);
  write(P, 0xC10, 0x00044023);
  EXPECT_EQ(read(P, 0xC10), 0x80044023u) << "window 0 stays enabled";
  write(P, 0xBF8, 0);
  EXPECT_EQ(logged("Trying to write read-only register"), 1);
  // The third argument is the value the read starts from; getting 0xAB back shows that an unknown
  // register leaves it as it was.
  EXPECT_EQ(read(P, 0x100, 0xAB), 0xABu);
  EXPECT_EQ(logged("Read from unknown register at offset 0x100"), 1);
}

TEST_F(PCIeTest, OutboundWindowsFirstMatchWins) {
  // Base and target count 4 KiB pages: 0x80000 is address 0x80000000 and 0xA0000 is 0xA0000000, so
  // 0x80000010 comes out as 0xA0000010.
  window(1, 0x80000, 0xA0000, MemoryWindow | 25); // 64 MiB
  EXPECT_EQ(outboundRead(0x80000010), 0x1234u);
  EXPECT_EQ(Device->Calls.back(), "read 0xa0000010");
  // Window 2 covers the same processor addresses, translating elsewhere.
  window(2, 0x80000, 0xC0000, MemoryWindow | 25);
  // Window 2 would have sent this write to 0xC0001000, so the address shows that the lower window
  // number decides.
  outboundWrite(0x80001000, 5);
  EXPECT_EQ(Device->Calls.back(), "write 0xa0001000 0x5");
  const struct {
    uint32_t Code;
    uint64_t Inside, Outside;
  } sizes[] = {{11, 0x80000FFC, 0x80001000}, {19, 0x800FFFFC, 0x80100000}};
  for (const auto &s : sizes) {
    // Window 2 must be off before window 1 shrinks, or it would catch the outside address and hide
    // the result of window 0.
    write(P, 0xC50, 0);
    write(P, 0xC30, MemoryWindow | s.Code);
    // With code 11 the last word of the 4 KiB window, 0x80000FFC, goes to 0xA0000FFC, and the next
    // address, 0x80001000, passes unchanged.
    outboundRead(s.Inside);
    EXPECT_EQ(Device->Calls.back(),
              "read " + hex(s.Inside - 0x80000000 + 0xA0000000));
    outboundRead(s.Outside);
    EXPECT_EQ(Device->Calls.back(), "read " + hex(s.Outside))
        << "window 0 translates 1:1";
  }
}

TEST_F(PCIeTest, CrossingWindowsAreRefused) {
  // The two ranges meet after translation: window 1 targets 0xA0000000 to 0xA3FFFFFF, and window
  // 2's target 0xA1000000 falls inside it, although its base 0x90000000 lies outside window 1's
  // source range.
  window(1, 0x80000, 0xA0000, MemoryWindow | 25);
  window(2, 0x90000, 0xA1000, MemoryWindow | 20); // inside window 1's range
  EXPECT_EQ(read(P, 0xE00), 1u << 9);
  EXPECT_EQ(read(P, 0xC50) & 0x80000000u, 0u) << "window 2 left disabled";
  EXPECT_TRUE(Irq->Calls.empty());
  EXPECT_EQ(logged("Outbound ATMU crossing, window #2 is disabled"), 1);
  // Until this bit is set in 0xE08 a crossing is only recorded, which is why no interrupt was
  // expected above.
  write(P, 0xE08, 1u << 9);
  setProp(P, "config.internalInterrupt", 8);
  // Base and target of window 2 are still in place, so the attribute write alone repeats the
  // crossing. Bit 9 was never cleared, so bit 0 now reports the repeated error.
  write(P, 0xC50, MemoryWindow | 21);
  EXPECT_EQ(read(P, 0xE00), (1u << 9) | 1u) << "second crossing";
  EXPECT_EQ(Irq->Calls, std::vector<std::string>{"raise(8)"});
  // Status bits are cleared by writing ones to them.
  write(P, 0xE00, (1u << 9) | 1u);
  EXPECT_EQ(read(P, 0xE00), 0u);
}

TEST_F(PCIeTest, InboundWindows) {
  write(P, 0xDE8, 0x10000); // window 1 at 0x1000_0000
  write(P, 0xDE0, 0x200);   // translation 0x20000
  // Size code 19 makes the window 1 MiB, up to 0x100FFFFF. Address 0x10000040 lies 0x40 into it
  // and lands on 0x20000 + 0x40.
  write(P, 0xDF0, 0xA0F44000 | 19);
  inboundWrite(0x10000040, 7);
  EXPECT_EQ(Cpu->Calls, std::vector<std::string>{"write 0x20040 0x7"});
  inboundWrite(0x20000000, 8);
  EXPECT_EQ(Cpu->Calls.size(), 1u) << "outside every window";
  vorn_CmdArg args[2] = {intArg("addr", 0x10000080), intArg("value", 9)};
  EXPECT_EQ(command(P, "inject-inbound", {args[0], args[1]}), "");
  EXPECT_EQ(Cpu->Calls.back(), "write 0x20080 0x9");
}

TEST_F(PCIeTest, ConfigurationThroughTheAddressRegister) {
  // Bit 31 enables the access, the bus number starts at bit 16 and the device number at bit 11.
  // The later 0x80002800 is therefore device 5, as 0x2800 >> 11 = 5.
  write(P, 0x000, 0x80000000); // bus 0, device 0, offset 0
  EXPECT_EQ(read(P, 0x004), 0x57190100u) << "byte-swapped vendor and device";
  // The property shows the value without the byte swap of the register read.
  EXPECT_EQ(prop(P, "PEX_CONFIG_DATA"), 0x00011957u);
  write(P, 0x000, 0x00000000);
  EXPECT_EQ(read(P, 0x004), 0xFFFFFFFFu);
  EXPECT_EQ(logged("Access to PCI Express configuration is disabled"), 1);
  write(P, 0x000, 0x80002800); // device 5
  EXPECT_EQ(read(P, 0x004), 0xFFFFFFFFu);
  EXPECT_EQ(read(P, 0xE00), 1u << 17);
  write(P, 0x000, 0x80010000); // bus 1: absent
  EXPECT_EQ(read(P, 0x004), 0xFFFFFFFFu);
  EXPECT_EQ(logged("Wrong bus number 1"), 1);
}

TEST_F(PCIeTest, BusElementThatIsNoBusHasNoDevices) {
  // The element exists but offers no bus interface, so the result is the missing-device status,
  // bit 17, and not the wrong-bus message.
  connect(P, "pcieBuses", &Device->Super, "MemAccessIface"); // bus 1
  write(P, 0x000, 0x80010000);
  EXPECT_EQ(read(P, 0x004), 0xFFFFFFFFu);
  EXPECT_EQ(read(P, 0xE00), 1u << 17);
  write(P, 0x004, 0);
  EXPECT_TRUE(Device->Calls.empty());
}

TEST_F(PCIeTest, CommandAndBarWrites) {
  write(P, 0x000, 0x80000004);
  // Swapped, this is 0xFFFF0006. The ones in the upper half clear the status bits and the lower
  // half stores command 6.
  write(P, 0x004, 0x0600FFFF); // status all ones, command 6, swapped
  EXPECT_EQ(Fn->Words[1], 0x00000006u) << "status bits cleared by ones";
  Fn->Words[1] = 0xFFFF0000;
  // A property write is not swapped. The zeros in the status half clear nothing, and command
  // 0xFFFF is kept as 0xFFFE.
  setProp(P, "PEX_CONFIG_DATA", 0x0000FFFF);
  EXPECT_EQ(Fn->Words[1], 0xFFFFFFFEu) << "command bit 0 forced to 0";
  write(P, 0x000, 0x80000010);
  setProp(P, "PEX_CONFIG_DATA", 0x80000000);
  EXPECT_EQ(Mem->Calls, std::vector<std::string>{"map 0x80000000 0x100000 ep"});
  // Bit 0 of the value selects I/O space, and the base is cut to a multiple of the BAR size:
  // 0xFFFFFFFF becomes 0xFFF00000 for 0x100000 bytes.
  setProp(P, "PEX_CONFIG_DATA", 0xFFFFFFFF);
  // An I/O BAR write: the old base leaves the I/O space, the new one is
  // mapped there.
  EXPECT_EQ(Io->Calls, (std::vector<std::string>{"unmap 0x80000000 0x100000",
                                                 "map 0xfff00000 0x100000 ep"}));
  // The function is given the raw values, before status clearing, command masking or base
  // alignment are applied.
  EXPECT_EQ(Fn->Writes,
            (std::vector<std::string>{"0x4=0xffff0006", "0x4=0xffff", "0x10=0x80000000",
                                      "0x10=0xffffffff"}));
}

TEST_F(PCIeTest, OutboundConfigurationWindow) {
  window(1, 0x90000, 0x00000, 0x80022000 | 27); // config read/write
  Fn->Words[2] = 0xCAFE0001;
  // The offset into the window serves as the configuration address: 0x90000008 reads offset 8,
  // which is Words[2].
  EXPECT_EQ(outboundRead(0x90000008), 0xCAFE0001u);
  EXPECT_EQ(outboundRead(0x90000000 + 0x500), 0xFFFFFFFFu);
  EXPECT_EQ(read(P, 0xE00), 1u << 16) << "internal registers refused";
  outboundWrite(0x90000000 + 0x3C, 0x1FF);
  EXPECT_EQ(Fn->Writes.back(), "0x3c=0x1ff");
}

TEST_F(PCIeTest, LegacyInterruptMessages) {
  Fn->Words[3] = 0x00010000;  // header type 1: a root port
  Fn->Words[15] = 0x00000100; // interrupt pin INTA
  setProp(P, "config.externalInterrupt", 4);
  auto *bridge = static_cast<vorn::PCIExpressBridgeIface *>(
      vorn_getInterface(P, "PCIExpressBridgeIface", 0));
  bridge->receiveMessage(P, vorn::voPCIeMsg_AssertIntA, nullptr);
  // The function's pin is INTA, so this message is logged and reaches no interrupt line. Only the
  // INTA pair shows up in ExtIrq.
  bridge->receiveMessage(P, vorn::voPCIeMsg_AssertIntB, nullptr);
  bridge->receiveMessage(P, vorn::voPCIeMsg_DeassertIntA, nullptr);
  EXPECT_EQ(ExtIrq->Calls, (std::vector<std::string>{"raise(4)", "lower(4)"}));
  EXPECT_EQ(logged("Legacy INTx message is received but it is disabled"), 1);
  Fn->Words[3] = 0; // an end point on bus 0: dropped
  bridge->receiveMessage(P, vorn::voPCIeMsg_AssertIntA, nullptr);
  EXPECT_EQ(ExtIrq->Calls.size(), 2u);
}

TEST_F(PCIeTest, ControllerAsADevice) {
  auto *dev = static_cast<vorn::PCIDeviceIface *>(
      vorn_getInterface(P, "PCIDevIface", 0));
  EXPECT_EQ(dev->readConfig(P, 0), 0x00711957u);
  EXPECT_EQ(dev->readConfig(P, 0x08), 0x0B200000u);
  EXPECT_EQ(prop(P, "configSpace", 0x4B8 / 4), 0x80010428u);
  EXPECT_EQ(dev->getBARSize(P, 0), 1u << 20);
  // This is 2^36 bytes, or 64 GiB; the cast is needed because the shift does not fit in an int.
  EXPECT_EQ(dev->getBARSize(P, 1), uint64_t(2) << 0x23);
  EXPECT_EQ(dev->getBARSize(P, 3), 0u);
  EXPECT_NE(dev->getBARInterface(P, 0, vorn::PciBarMemory), nullptr);
  EXPECT_EQ(dev->getBARInterface(P, 0, vorn::PciBarIo), nullptr);
}

} // namespace
} // namespace p2020test
} // namespace vorn
