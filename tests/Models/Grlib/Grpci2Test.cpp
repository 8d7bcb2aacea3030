//===- Grpci2Test.cpp - Registers, configuration cycles and windows of GRPCI2 -===//
//
// The bridge from its plug-in with placeholder PCI functions of the bus
// plug-in and one test function that masks its 4 KiB BAR 0 to its size.
// The PCI spaces are fakes that record every mapping and unmapping; the
// processor's memory is a fake that records the addresses it is read and
// written at; the AMBA interrupt controller is the stub processor.
//
//===----------------------------------------------------------------------===//

#include "GrlibTestSupport.h"

#include "vorn/Memory/MemorySpace.h"
#include "vorn/Pci.h"
#include "vorn/PciIface.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace vorn;
using namespace vorn::grlibtest;
using Trace = std::vector<std::string>;

namespace grpci2_test {
namespace {

// Digits come out in lower case with no 0x prefix and no padding, so expected traces must spell
// addresses that way: 0xFFFFF000 appears as fffff000 and zero as 0. The buffer has room for the 16
// digits of a full 64-bit value.
std::string hex(uint64_t Value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llx",
                static_cast<unsigned long long>(Value));
  return text;
}

/// A PCI space recording "map addr+len:object" and "unmap addr+len".
struct FakeSpace {
  vorn_Object Super;
  Trace Calls;
};

// The table is built once and lives until the process ends, since the registered class keeps using
// it. Entries not assigned here stay null, so the fake answers just these three calls.
MemorySpaceIface &fakeSpaceTable() {
  static MemorySpaceIface table = [] {
    MemorySpaceIface t = {};
    // A plain mapping is recorded by object name alone. The access interface passed along is
    // ignored, so a trace tells which object was mapped but not through which table.
    t.mapExplicitMemoryIface = [](void *Ms, uint64_t Addr, uint64_t Len,
                                  vorn_Object *Obj, vorn_MemAccessIface *,
                                  uint32_t) {
      static_cast<FakeSpace *>(Ms)->Calls.push_back(
          "map " + hex(Addr) + "+" + hex(Len) + ":" + vorn_nameForObject(Obj));
      return 0;
    };
    // A mapping by interface name gets "/Name" appended, which lets a test tell the expansion ROM
    // from a BAR of the same device.
    t.mapNamedMemoryIface = [](void *Ms, uint64_t Addr, uint64_t Len,
                               vorn_Object *Obj, const char *Name, uint32_t) {
      static_cast<FakeSpace *>(Ms)->Calls.push_back(
          "map " + hex(Addr) + "+" + hex(Len) + ":" + vorn_nameForObject(Obj) +
          "/" + Name);
      return 0;
    };
    t.unmapRange = [](void *Ms, uint64_t Addr, uint64_t Len) {
      static_cast<FakeSpace *>(Ms)->Calls.push_back("unmap " + hex(Addr) +
                                                    "+" + hex(Len));
      return 0;
    };
    return t;
  }();
  return table;
}

/// The processor's memory: reads answer 0xA5A5A5A5 and both directions
/// are recorded with their physical address.
struct FakeMemory {
  vorn_Object Super;
  Trace Calls;
};

vorn_MemAccessIface &fakeMemoryTable() {
  static vorn_MemAccessIface table = [] {
    vorn_MemAccessIface t = {};
    // The recorded address is the physical one found in the transaction on arrival, so it shows
    // the bridge's translation. The value is a fixed pattern, and nothing written is ever stored.
    t.read = [](void *Obj, vorn_MemTransaction *Mt) {
      static_cast<FakeMemory *>(Obj)->Calls.push_back("read " + hex(Mt->Pa));
      Mt->Value = 0xA5A5A5A5;
    };
    t.write = [](void *Obj, vorn_MemTransaction *Mt) {
      static_cast<FakeMemory *>(Obj)->Calls.push_back(
          "write " + hex(Mt->Pa) + "=" + hex(Mt->Value));
    };
    return t;
  }();
  return table;
}

/// A function whose BAR 0 decodes 4 KiB and keeps only the address bits.
struct MaskingFunction {
  vorn_Object Super;
  // 64 words are the 256 bytes announced to the bridge in vorn_PCIConfig; the accessors index them
  // with (Offset & 0xFC) / 4, so offset 0x10 is word 4.
  uint32_t Words[64] = {};
};

// The entries are positional and must follow the member order of PCIDeviceIface. The static bar
// table has no functions: it is merely a non-null answer for BAR 0, which is enough because the
// fake space never calls through it.
PCIDeviceIface &maskingTable() {
  static vorn_MemAccessIface bar = {};
  static PCIDeviceIface table = {
      [](void *) {},
      [](void *Obj) {
        return vorn_PCIConfig{256, static_cast<MaskingFunction *>(Obj)->Words};
      },
      [](void *Obj, uint32_t Offset, uint32_t Value) {
        auto *f = static_cast<MaskingFunction *>(Obj);
        // Dropping the low 12 bits of BAR 0 is how a PCI function reports a 4 KiB size: all ones
        // written read back as 0xFFFFF000. It also clears the type bits, leaving a 32-bit memory
        // BAR.
        f->Words[(Offset & 0xFC) / 4] =
            Offset == 0x10 ? Value & 0xFFFFF000u : Value;
      },
      [](void *Obj, uint32_t Offset) {
        return static_cast<MaskingFunction *>(Obj)->Words[(Offset & 0xFC) / 4];
      },
      [](void *, uint32_t Bar) -> uint64_t { return Bar == 0 ? 0x1000 : 0; },
      [](void *) -> uint64_t { return 0; },
      [](void *, uint32_t Bar, int Kind) -> vorn_MemAccessIface * {
        return Bar == 0 && Kind == PciBarMemory ? &bar : nullptr;
      },
  };
  return table;
}

// Plug-ins and classes are registered per process while the fixture is set up per test, hence the
// guard. The function returns void because ASSERT_TRUE needs that, and such an assertion leaves
// just this function, so SetUp wraps the call in ASSERT_NO_FATAL_FAILURE.
void setUpClassesOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  for (const char *name : {"GRPCI2", "BusModels"}) {
    int result = vorn_loadPlugin(name);
    ASSERT_TRUE(result == 0 || result == 1) << name;
  }
  vorn_Class *space = test::registerPlainClass<FakeSpace>("Grpci2FakeSpace");
  vorn_addInterface(space, "MemorySpaceIface", "vorn::MemorySpaceIface",
                    &fakeSpaceTable(), 0, "");
  vorn_Class *mem = test::registerPlainClass<FakeMemory>("Grpci2FakeMemory");
  vorn_addInterface(mem, "MemAccessIface", "MemAccessIface",
                    &fakeMemoryTable(), 0, "");
  vorn_Class *fn =
      test::registerPlainClass<MaskingFunction>("Grpci2MaskingFunction");
  vorn_addInterface(fn, "PCIDevIface", "vorn::PCIDeviceIface", &maskingTable(),
                    0, "");
}

// Holds a fully wired bridge for each test. A function's device number is its position in
// pciDevices, so dev0 answers as device 0, dev1 as device 1, and a function connected later by a
// test becomes device 2.
class Grpci2Test : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(setUpClassesOnce());
    Bridge = create("GRPCI2", "pci");
    vorn_Object *cpuObj = create("GrlibStubCpu", "cpu0");
    Cpu = stubCpu(cpuObj);
    ASSERT_EQ(0, vorn_connect(Bridge, "irqCtrl", cpuObj, "IrqIface"));
    PciMem = create("Grpci2FakeSpace", "pcimem");
    IoMem = create("Grpci2FakeSpace", "pciio");
    Ahb = create("Grpci2FakeMemory", "ahb");
    ASSERT_EQ(0, vorn_connect(Bridge, "pciMem", PciMem, "MemorySpaceIface"));
    ASSERT_EQ(0, vorn_connect(Bridge, "ioMem", IoMem, "MemorySpaceIface"));
    ASSERT_EQ(0, vorn_connect(Bridge, "processorMem", Ahb, "MemAccessIface"));
    Dev0 = create("PlaceholderPCIDevice", "dev0");
    Dev1 = create("PlaceholderPCIDevice", "dev1");
    ASSERT_EQ(0, vorn_connect(Bridge, "pciDevices", Dev0, "PCIDevIface"));
    ASSERT_EQ(0, vorn_connect(Bridge, "pciDevices", Dev1, "PCIDevIface"));
  }
  // Valid for PciMem and IoMem only. Ahb is a FakeMemory, and tests that look at its trace cast it
  // themselves.
  static Trace &calls(vorn_Object *Obj) {
    return reinterpret_cast<FakeSpace *>(Obj)->Calls;
  }
  vorn_MemAccessIface *table(const char *Name, int Idx = 0) {
    return static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Bridge, Name, Idx));
  }
  // The device number goes in from bit 11 and the register offset below it, so device 1, register
  // 0x0C is address 0x80C. Initial is what the caller gets back when the bridge leaves the value
  // alone, which makes a refused read visible.
  uint64_t config(uint32_t Device, uint32_t Reg, uint64_t Initial = 0) {
    vorn_MemTransaction mt = transaction(Device << 11 | Reg, 2, Initial);
    table("ConfigAccessIface")->read(Bridge, &mt);
    return mt.Value;
  }
  // Returns the transaction's value after the write, because the bridge stores all ones there when
  // the device number is absent.
  uint64_t setConfig(uint32_t Device, uint32_t Reg, uint32_t Value) {
    vorn_MemTransaction mt = transaction(Device << 11 | Reg, 2, Value);
    table("ConfigAccessIface")->write(Bridge, &mt);
    return mt.Value;
  }
  uint32_t reg(uint32_t Offset) { return uint32_t(read(Bridge, Offset)); }
  uint32_t statcap() { return reg(0x04); }

  vorn_Object *Bridge = nullptr, *PciMem = nullptr, *IoMem = nullptr,
              *Ahb = nullptr, *Dev0 = nullptr, *Dev1 = nullptr;
  StubCpu *Cpu = nullptr;
};

TEST_F(Grpci2Test, RegistersAtCreationAndTheirWriteMasks) {
  struct Case {
    uint32_t Offset, Reset, Written, ReadBack;
  };
  const Case cases[] = {
      {0x00, 0x00000000, 0x0FFF00FF, 0x0FFF00FF},
      {0x08, 0x000000FF, 0x0000FFFF, 0x000000FF},
      {0x0C, 0x00000000, 0xFFFFFFFF, 0xFFFF0000},
      {0x14, 0x00000000, 0x12345678, 0x12345678},
      {0x18, 0x00000000, 0x0000000F, 0x0000000F},
      {0x28, 0x00000000, 0x60000000, 0x60000000}, // PCI2AHB[2]
      {0x7C, 0x00000000, 0x89ABCDEF, 0x89ABCDEF}, // AHBM2PCI[15]
  };
  // Each row checks the creation value, writes, and reads back what stuck. At 0x08, bits 15:8 do
  // not take the write, so 0xFFFF gives 0xFF; at 0x0C the low half stays zero. Windows are spaced
  // by four bytes: 0x28 is 0x20 + 4 * 2 and 0x7C is 0x40 + 4 * 15.
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.Offset));
    EXPECT_EQ(c.Reset, reg(c.Offset));
    write(Bridge, c.Offset, c.Written);
    EXPECT_EQ(c.ReadBack, reg(c.Offset));
  }
  EXPECT_EQ(1, logged("Setting PCI2AHB 2 = 60000000"));
  // DMA control is only read here, as its writes follow a rule of their own rather than a mask;
  // DmaControlArmsOnlyOnce covers them.
  EXPECT_EQ(0x80000000u, reg(0x10));
  EXPECT_EQ(0x60000000u, prop(Bridge, "PCI2AHB", 2));
  EXPECT_EQ(12u, prop(Bridge, "config.Irq"));
}

// Three kinds of offset are told apart: reserved ones and those past the end read as 0xDEADBEEF,
// while the trace buffer range reads as zero. Each has its own message.
TEST_F(Grpci2Test, ReservedAndTraceRegisters) {
  EXPECT_EQ(0xDEADBEEFu, reg(0x1C));
  EXPECT_EQ(1, logged("Read from reserved register."));
  write(Bridge, 0x3C, 1);
  EXPECT_EQ(1, logged("Write to reserved register."));
  EXPECT_EQ(0u, reg(0x84));
  EXPECT_EQ(1, logged("PCI trace buffers not supported (reg 84)"));
  write(Bridge, 0x98, 1);
  EXPECT_EQ(1, logged("PCI trace buffers not supported (reg 98)"));
  write(Bridge, 0xA0, 1);
  EXPECT_EQ(1, logged("Write to non-existing register."));
  EXPECT_EQ(0xDEADBEEFu, reg(0xA0));
}

TEST_F(Grpci2Test, ResetBitResetsOnceAndForceRaisesEachTime) {
  // Gives register 0x08 a value other than its reset value, so that the return to 0xFF proves the
  // reset happened.
  write(Bridge, 0x08, 0x00010000);
  write(Bridge, 0x00, 0x80000000);
  EXPECT_EQ(0xFFu, reg(0x08));
  write(Bridge, 0x08, 0x00020000);
  write(Bridge, 0x00, 0x80000000); // RE stays 1: no second reset
  EXPECT_EQ(0x00020000u, reg(0x08));
  EXPECT_EQ(0x80000000u, reg(0x00));
  // Unlike the reset bit, bit 8 acts on every write that has it set, even when the register
  // already holds it: two equal writes give two raises. The same write clears bit 31.
  write(Bridge, 0x00, 0x00000100);
  write(Bridge, 0x00, 0x00000100);
  EXPECT_EQ((Trace{"raise(12)", "raise(12)"}), Cpu->IrqCalls);
  EXPECT_EQ(0x00000100u, reg(0x00));
}

// The result of a write depends on what the register holds. 0x72 over the creation value
// 0x80000000 is kept, the same 0x72 over itself leaves zero, and 5 over that zero is kept again.
TEST_F(Grpci2Test, DmaControlArmsOnlyOnce) {
  write(Bridge, 0x10, 0x00000072);
  EXPECT_EQ(0x00000072u, reg(0x10));
  write(Bridge, 0x10, 0x00000072);
  EXPECT_EQ(0x00000000u, reg(0x10));
  write(Bridge, 0x10, 0x00000005);
  EXPECT_EQ(0x00000005u, reg(0x10));
}

TEST_F(Grpci2Test, ConfigurationReadsByDeviceNumber) {
  EXPECT_EQ(0x00000001u, config(0, 0x08)); // placeholder revision 1
  EXPECT_EQ(0x80000000u, config(1, 0x0C));
  EXPECT_EQ(0x00100000u, statcap() & 0x00100000u); // CFGDO
  // Absent device numbers: all ones, CFGDO untouched.
  write(Bridge, 0x00, 0x80000000); // reset leaves STATCAP bits 22:12
  // The two reads above have set CFGDO and a reset does not clear it, so the attribute is zeroed
  // directly; otherwise the last check could not tell whether absent devices set it.
  vorn_writeValueUnsigned(Bridge, "STATCAP", 0, 0);
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, config(3, 0x00));
  EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, setConfig(21, 0x04, 0));
  EXPECT_EQ(0u, statcap() & 0x00100000u);
}

TEST_F(Grpci2Test, TypeOneCyclesAreRefused) {
  // A bus number other than zero turns the access into a type 1 cycle. The read then leaves the
  // caller's 0x55 in place and sets the error bit 19 without the done bit 20.
  write(Bridge, 0x00, 0x00010000); // BusNumber 1
  EXPECT_EQ(0x55u, config(0, 0x00, 0x55));
  EXPECT_EQ(1, logged("PCI config type 1 not yet supported"));
  EXPECT_EQ(0x00080000u, statcap() & 0x00180000u); // CFGER, no CFGDO
  EXPECT_TRUE(Cpu->IrqCalls.empty());
  // The bus number is still 1, so this cycle fails too, but with bit 27 set the failure also
  // raises the interrupt. The empty PCI trace shows that the BAR write never took effect.
  write(Bridge, 0x00, 0x08010000); // with SI
  setConfig(0, 0x10, 0x40000000);
  EXPECT_EQ((Trace{"raise(12)"}), Cpu->IrqCalls);
  EXPECT_TRUE(calls(PciMem).empty());
}

TEST_F(Grpci2Test, IdentificationWritesAreIllegal) {
  setConfig(0, 0x00, 0x12345678);
  setConfig(0, 0x08, 0x12345678);
  EXPECT_EQ(1, logged("Write to vendor and device id is illegal."));
  EXPECT_EQ(1, logged("Write to class code and revision id is illegal."));
  // Both identification words keep their creation values; had the second write gone through, the
  // revision would read 0x78 instead of 1.
  EXPECT_EQ(0u, config(0, 0x00));
  EXPECT_EQ(1u, config(0, 0x08));
}

TEST_F(Grpci2Test, BarWritesRemapTheDevice) {
  vorn_Object *fn = create("Grpci2MaskingFunction", "fn");
  ASSERT_EQ(0, vorn_connect(Bridge, "pciDevices", fn, "PCIDevIface"));
  // Even the sizing write remaps. The bridge unmaps the old range at 0, then maps at the value the
  // function kept, 0xFFFFF000, not at the 0xFFFFFFFF written. The next write therefore has to
  // unmap fffff000 first.
  setConfig(2, 0x10, 0xFFFFFFFF);
  EXPECT_EQ(0xFFFFF000u, config(2, 0x10));
  setConfig(2, 0x10, 0x40000000);
  EXPECT_EQ((Trace{"unmap 0+1000", "map fffff000+1000:fn",
                   "unmap fffff000+1000", "map 40000000+1000:fn"}),
            calls(PciMem));
  EXPECT_EQ(1, logged("Written BAR 40000000"));
}

TEST_F(Grpci2Test, BarTypesThatMapNothing) {
  struct Case {
    uint32_t Value;
    const char *Error;
  };
  // The placeholder keeps all written bits but bit 0 of BAR 0.
  const Case cases[] = {
      {0xFFFFFFFF, "reserved device encoding in BAR (type = 0b11)"},
      {0x40000002, "legacy device encoding in BAR not supported (type = 0b01)"},
      {0x40000004, "64 bit BAR not supported"},
  };
  // The type is bits 2:1 of the stored BAR: 0xFFFFFFFF gives 0b11, 0x40000002 gives 0b01 and
  // 0x40000004 gives 0b10. Bit 0 is dropped by the placeholder, so the first value is not taken
  // for an I/O BAR. None of them may map or unmap anything.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Error);
    Log.clear();
    setConfig(0, 0x10, c.Value);
    EXPECT_EQ(1, logged(c.Error));
  }
  EXPECT_TRUE(calls(PciMem).empty());
}

TEST_F(Grpci2Test, MissingSpacesEndTheBarWrite) {
  vorn_Object *lone = create("GRPCI2", "lone");
  ASSERT_EQ(0, vorn_connect(lone, "pciDevices", Dev0, "PCIDevIface"));
  auto *cfg = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(lone, "ConfigAccessIface", 0));
  vorn_MemTransaction mt = transaction(0x10, 2, 0x40000000);
  cfg->write(lone, &mt);
  EXPECT_EQ(1, logged("no pci memory space attached"));
  // The done bit stays clear because the write ends at the missing space, before the cycle is
  // marked complete.
  EXPECT_EQ(0u, read(lone, 0x04) & 0x00100000u); // no CFGDO
  // Offset 0x24 is BAR 5, which the placeholder keeps as an I/O BAR, so this write needs the other
  // space.
  mt = transaction(0x24, 2, 0x2000);
  cfg->write(lone, &mt);
  EXPECT_EQ(1, logged("no pci io space attached"));
}

TEST_F(Grpci2Test, CommandEnableMapsBarsAndRom) {
  setConfig(0, 0x10, 0x40000000);
  setConfig(0, 0x24, 0x00001000); // stored as 0x1001, an I/O BAR
  setConfig(0, 0x30, 0x50000001); // memory space not yet enabled
  // The BAR writes above have already mapped their ranges; clearing leaves just what the command
  // write does.
  calls(PciMem).clear();
  calls(IoMem).clear();
  // Bit 0 enables I/O space and bit 1 memory space. Memory BARs 0 to 4 are mapped in order, BARs 1
  // to 4 at address 0 as they were never programmed, then the ROM by name. BAR 5 goes to the I/O
  // space at 0x1000, its stored 0x1001 without the type bit.
  setConfig(0, 0x04, 0x00000003);
  EXPECT_EQ((Trace{"map 40000000+1000:dev0", "map 0+1000:dev0",
                   "map 0+1000:dev0", "map 0+1000:dev0", "map 0+1000:dev0",
                   "map 50000000+0:dev0/ExpROMAccessIface"}),
            calls(PciMem));
  EXPECT_EQ((Trace{"map 1000+1000:dev0"}), calls(IoMem));
  EXPECT_EQ(3u, config(0, 0x04) & 0xFFFF);
  // Clearing the enables unmaps nothing.
  calls(PciMem).clear();
  setConfig(0, 0x04, 0);
  EXPECT_TRUE(calls(PciMem).empty());
}

TEST_F(Grpci2Test, SelfTestStartsOnlyWhenCapable) {
  // The top byte 0xC0 carries the capable bit 31 and the start bit 30. Only bit 30 and the low
  // half survive the write, so 0x40000010 reads back, and the self test runs in the addressed
  // device alone.
  setConfig(0, 0x0C, 0xC0FF0010);
  EXPECT_EQ(0x4000FFFFu & 0xC0FF0010u, config(0, 0x0C));
  EXPECT_EQ(1u, prop(Dev0, "runningSelfTest"));
  EXPECT_EQ(0u, prop(Dev1, "runningSelfTest"));
}

TEST_F(Grpci2Test, HostInterruptsUnderTheMask) {
  auto *irq =
      static_cast<vorn_IrqCtrlIface *>(vorn_getInterface(Bridge, "IrqIface", 0));
  // STATCAP bits 11:8 follow the four interrupt lines whatever the mask says; the mask decides
  // only whether a change is passed to the processor.
  irq->raiseInterrupt(Bridge, 0);
  EXPECT_EQ(0x100u, statcap() & 0xF00u);
  EXPECT_TRUE(Cpu->IrqCalls.empty());
  write(Bridge, 0x00, 0x00000001); // HostINTMask for INTA
  irq->raiseInterrupt(Bridge, 0);
  irq->lowerInterrupt(Bridge, 0);
  irq->raiseInterrupt(Bridge, 1); // INTB masked
  // Forwarded interrupts carry the PCI line number, 0 for INTA, and not the bridge's own interrupt
  // 12. INTB is still raised at the end, hence 0x200.
  EXPECT_EQ((Trace{"raise(0)", "lower(0)"}), Cpu->IrqCalls);
  EXPECT_EQ(0x200u, statcap() & 0xF00u);
}

TEST_F(Grpci2Test, UpstreamWindowTranslatesThroughPci2Ahb) {
  setConfig(0, 0x18, 0x40000000); // BAR 2 of dev0
  write(Bridge, 0x28, 0x60000000); // PCI2AHB[2]
  // The port index selects both the BAR and the translation register, so port 2 pairs BAR 2 at
  // offset 0x18 with PCI2AHB[2].
  vorn_MemAccessIface *w2 = table("PCIMemAccessIface", 2);
  ASSERT_NE(nullptr, w2);
  vorn_MemTransaction mt = transaction(0x40000234, 2, 0);
  mt.Pa = 0x40000234;
  mt.InitiatorType = voIT_Device;
  // The bridge finds the device whose BAR bounds the window through the initiator, so each
  // transaction below must name one.
  mt.Initiator = Dev0;
  w2->read(Bridge, &mt);
  EXPECT_EQ(0xA5A5A5A5u, mt.Value);
  // The offset in the window is added to the PCI2AHB base: 0x40000234 - 0x40000000 + 0x60000000 =
  // 0x60000234. The caller's transaction keeps the translated address.
  EXPECT_EQ(0x60000234u, mt.Pa);
  // The last word of the 4 KiB window is still accepted; 0x40001000 below is the first address
  // past it.
  mt = transaction(0x40000FFC, 2, 0x77);
  mt.Initiator = Dev0;
  w2->write(Bridge, &mt);
  // Outside the 4 KiB window: refused.
  mt = transaction(0x40001000, 2, 0x88);
  mt.Initiator = Dev0;
  w2->write(Bridge, &mt);
  EXPECT_EQ(1, logged("Upstream write to address 0x40001000 is not in BAR "
                      "window (from 0x40000000)"));
  // One word below the base is refused as well, and the refused read leaves the caller's 0x99 as
  // it was.
  mt = transaction(0x3FFFFFFC, 2, 0x99);
  mt.Initiator = Dev0;
  w2->read(Bridge, &mt);
  EXPECT_EQ(0x99u, mt.Value);
  EXPECT_EQ(1, logged("Upstream read address 0x3ffffffc is not in BAR window "
                      "(from 0x40000000 to 0x40001000)"));
  EXPECT_EQ((Trace{"read 60000234", "write 60000ffc=77"}),
            reinterpret_cast<FakeMemory *>(Ahb)->Calls);
}

TEST_F(Grpci2Test, UpstreamFromAnUnknownInitiatorFails) {
  vorn_MemAccessIface *w0 = table("PCIMemAccessIface", 0);
  vorn_Object *stranger = create("PlaceholderPCIDevice", "stranger");
  // A PCI function that was never connected and a null initiator must fail alike. Address 0 would
  // lie in the window of an unprogrammed BAR 0, so the initiator is the reason for the refusal.
  for (vorn_Object *initiator : {stranger, static_cast<vorn_Object *>(nullptr)}) {
    vorn_MemTransaction mt = transaction(0x0, 2, 0x11);
    mt.Initiator = initiator;
    w0->read(Bridge, &mt);
    EXPECT_EQ(0x11u, mt.Value);
    EXPECT_NE(0u, mt.Flags & voMT_Failed);
    mt = transaction(0x0, 2, 0x11);
    mt.Initiator = initiator;
    w0->write(Bridge, &mt);
    EXPECT_NE(0u, mt.Flags & voMT_Failed);
  }
  // Two initiators, each with one read and one write, give four messages.
  EXPECT_EQ(4, logged("not in pciDevices refused"));
  EXPECT_TRUE(reinterpret_cast<FakeMemory *>(Ahb)->Calls.empty());
}

TEST_F(Grpci2Test, BridgeConnectAddsPciFunctionsOnly) {
  auto *bridge = static_cast<PCIBridgeIface *>(
      vorn_getInterface(Bridge, "PCIBridgeIface", 0));
  ASSERT_NE(nullptr, bridge);
  // dev0 is already in the list from SetUp. Connecting it again appends a second entry, taking the
  // length from 2 to 3.
  bridge->connect(Bridge, Dev0);
  EXPECT_EQ(1, logged("Connected device dev0"));
  EXPECT_EQ(0, logged("does not implement"));
  EXPECT_EQ(3, vorn_getPropDynLength(Bridge, "pciDevices"));
  // Ahb has a memory interface but no PCI one, so it is reported and the list keeps its length.
  bridge->connect(Bridge, Ahb);
  EXPECT_EQ(1, logged("does not implement PCIDeviceIface."));
  EXPECT_EQ(3, vorn_getPropDynLength(Bridge, "pciDevices"));
  bridge->disconnect(Bridge, Dev0);
  EXPECT_EQ(1, logged("Disconnected device dev0"));
}

} // namespace
} // namespace grpci2_test
