//===- GrIommuTest.cpp - Checks, translation and registers of GRIOMMU -----===//
//
// The unit from its plug-in, with a fake memory bus that holds the bit
// vectors and page tables as a word map and records every transaction
// forwarded to it; the interrupt controller is the stub processor.
//
//===----------------------------------------------------------------------===//

#include "GrlibTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

using namespace vorn;
using namespace vorn::grlibtest;
using Trace = std::vector<std::string>;

namespace {

// Gives lower-case digits with no prefix or padding, so 0x3000 becomes "3000". The expected call
// strings, such as "write 3000=77", rely on that form.
std::string hex(uint64_t Value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llx",
                static_cast<unsigned long long>(Value));
  return text;
}

/// The memory bus: words by address (absent ones fail), and a record of
/// the transactions of initiators other than the unit itself.
struct FakeBus {
  // Must stay the first member: SetUp and the callbacks turn the object pointer into a FakeBus by
  // a plain cast.
  vorn_Object Super;
  std::map<uint64_t, uint32_t> Words;
  Trace Calls;
  // The unit under test, set in SetUp. Reads it starts itself are answered from Words; reads by
  // others count as forwarded.
  vorn_Object *Unit = nullptr;
};

vorn_MemAccessIface &fakeBusTable() {
  static vorn_MemAccessIface table = [] {
    vorn_MemAccessIface t = {};
    t.read = [](void *Obj, vorn_MemTransaction *Mt) {
      FakeBus *bus = static_cast<FakeBus *>(Obj);
      // The initiator tells a forwarded read from the unit's own fetch of a vector word or page
      // table entry. master() names the stub processor as initiator, so its reads are recorded
      // here and never looked up in Words.
      if (Mt->Initiator != bus->Unit) {
        bus->Calls.push_back("read " + hex(Mt->Pa));
        Mt->Value = 0x5A5A5A5A;
        return;
      }
      // An address missing from the map fails the fetch instead of returning zero. The case "no
      // page table" depends on this.
      auto it = bus->Words.find(Mt->Pa);
      if (it == bus->Words.end())
        Mt->Flags |= voMT_Failed;
      else
        Mt->Value = it->second;
    };
    t.write = [](void *Obj, vorn_MemTransaction *Mt) {
      // A write is recorded whoever starts it, and it leaves Words unchanged.
      static_cast<FakeBus *>(Obj)->Calls.push_back("write " + hex(Mt->Pa) +
                                                   "=" + hex(Mt->Value));
    };
    return t;
  }();
  return table;
}

// Runs before each test but does its work once per process, since the plug-in and the fake bus
// class outlive a single test. It returns void because ASSERT_EQ needs that.
void setUpClassesOnce() {
  static bool done = false;
  if (done)
    return;
  // Set before the assertions, so a failed load is reported by the first test and not tried again.
  done = true;
  ASSERT_EQ(0, vorn_loadPlugin("GRIOMMU"));
  vorn_Class *bus = test::registerPlainClass<FakeBus>("GrIommuFakeBus");
  vorn_addInterface(bus, "MemAccessIface", "MemAccessIface", &fakeBusTable(),
                    0, "");
}

// Each test gets a new unit, stub processor and bus, left unconnected. Tests that need interrupts
// or memory call connectAll themselves; the others show how the unit behaves alone.
class GrIommuTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    // A fatal assertion inside the helper only leaves the helper. This wrapper also ends SetUp.
    ASSERT_NO_FATAL_FAILURE(setUpClassesOnce());
    Unit = create("GRIOMMU", "iommu");
    vorn_Object *cpuObj = create("GrlibStubCpu", "cpu0");
    Cpu = stubCpu(cpuObj);
    BusObj = create("GrIommuFakeBus", "ahb");
    Bus = reinterpret_cast<FakeBus *>(BusObj);
    Bus->Unit = Unit;
  }
  void connectAll() {
    ASSERT_EQ(0, vorn_connect(Unit, "irq", &Cpu->Head.Super.Super, "IrqIface"));
    ASSERT_EQ(0, vorn_connect(Unit, "mem", BusObj, "MemAccessIface"));
  }
  uint32_t reg(uint32_t Offset) { return uint32_t(read(Unit, Offset)); }
  /// A transaction of master M at address A; its flags come back.
  uint32_t master(unsigned M, bool Write, uint64_t A, uint64_t Value = 0x77) {
    // The interface index is the master number. The unit uses it to pick the master's register at
    // 0x40 + 4 * M, which holds the group: 0x4C for master 3.
    auto *t = static_cast<vorn_MemAccessIface *>(
        vorn_getInterface(Unit, "IOMMUAccessIface", int(M)));
    EXPECT_NE(t, nullptr);
    vorn_MemTransaction mt = transaction(A, 2, Value);
    mt.InitiatorType = voIT_Device;
    // Any object but the unit will do here. With the unit as initiator the fake bus would take the
    // forwarded read for a table fetch.
    mt.Initiator = &Cpu->Head.Super.Super;
    (Write ? t->write : t->read)(Unit, &mt);
    LastPa = mt.Pa;
    return mt.Flags;
  }

  vorn_Object *Unit = nullptr, *BusObj = nullptr;
  FakeBus *Bus = nullptr;
  StubCpu *Cpu = nullptr;
  uint64_t LastPa = 0;
};

// Runs one transaction of master 3 per row and checks the bus, status, failing address, interrupt
// and log together. In vector mode pages count from the top bit: address 0x3000 is page 3, so its
// bit is 31 - 3 = 28, and word 0x10000000 denies just that page. Page 2 uses bit 29, which is
// clear.
TEST_F(GrIommuTest, DecisionTable) {
  // Master 3 is in group 2; the bit vector or page table is at 0x40000000.
  struct Case {
    const char *Name;
    uint32_t Control, Group;
    // As a page table entry, the bits from 8 up are the physical page, 0x2 marks the entry valid
    // and 0x4 writable. Entry 0x00123402 gives page 0x1234, so 0xFF000ABC becomes 0x1234ABC and
    // may only be read.
    uint32_t Word; ///< vector word 0, or the page table entry of 0xFF000
    bool Write;
    uint32_t Address;
    const char *Forwarded; ///< the call on the bus, or "" when blocked
    const char *Message;   ///< a line the case logs, or null
    // Holds the address without its low five bits, plus 0x10 for a write, plus the master number.
    // A write to 0xFF000ABC by master 3 gives 0xFF000AA0 + 0x10 + 3 = 0xFF000AB3; a read gives
    // 0xFF000AA3.
    uint32_t Failing;      ///< abhFailingAccess after the case
  };
  // Control 0x1 checks against the bit vector, 0x3 translates through the page table, 0x5 selects
  // neither, and 0x40 exempts reads. In the group word, bit 0 makes the group active, bit 1 makes
  // it pass through, and the upper bits are the table base. Base 0x40001000 puts the entry at
  // 0x40001000 + 4 * 0xFF000 = 0x403FD000, which the map lacks.
  const Case cases[] = {
      {"disabled", 0x0, 0x0, 0x10000000, true, 0x3000, "write 3000=77",
       nullptr, 0},
      {"vector denies page 3", 0x1, 0x40000001, 0x10000000, true, 0x3000, "",
       "Write is inhibited", 0x00003013},
      {"vector denies reads too", 0x1, 0x40000001, 0x10000000, false, 0x3004,
       "", "Read is inhibited", 0x00003003},
      {"vector allows page 2", 0x1, 0x40000001, 0x10000000, true, 0x2000,
       "write 2000=77", "checking bit for group: 2, pa: 2000 -> 10000000, 29, 0",
       0},
      {"reads unchecked", 0x41, 0x40000001, 0x10000000, false, 0x3000,
       "read 3000", nullptr, 0},
      {"writes still checked", 0x41, 0x40000001, 0x10000000, true, 0x3000, "",
       "Write is inhibited", 0x00003013},
      {"pass-through group", 0x1, 0x40000003, 0xFFFFFFFF, true, 0x3000,
       "write 3000=77", "Group 2 is pass through", 0},
      {"inactive group", 0x1, 0x40000002, 0x0, false, 0x3000, "",
       "Inactive group, blocking", 0x00003003},
      {"unknown mode", 0x5, 0x40000001, 0xFFFFFFFF, true, 0x3000,
       "write 3000=77", "Unknown mode select", 0},
      {"outside TMASK", 0x3, 0x40000001, 0x00123406, false, 0x80000000, "",
       "TMASK not matched", 0x80000003},
      {"translated read", 0x3, 0x40000001, 0x00123402, false, 0xFF000ABC,
       "read 1234abc", nullptr, 0},
      {"read-only page", 0x3, 0x40000001, 0x00123402, true, 0xFF000ABC, "",
       "Transaction is write, but region not writable", 0xFF000AB3},
      {"writable page", 0x3, 0x40000001, 0x00123406, true, 0xFF000ABC,
       "write 1234abc=77", nullptr, 0},
      {"invalid entry", 0x3, 0x40000001, 0x00123404, false, 0xFF000ABC, "",
       "Protection word not valid, transaction inhibited", 0xFF000AA3},
      {"no page table", 0x3, 0x40001001, 0x00123406, false, 0xFF000ABC, "",
       "Failed reading page table entry from 0x403fd000", 0xFF000AA3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Starts each row with no objects and an empty log, so registers, recorded calls and message
    // counts belong to this row alone.
    vorn_objsysClearObjects();
    Log.clear();
    SetUp();
    connectAll();
    Bus->Words[0x40000000] = c.Word;
    // Entries are four bytes each and indexed by page number, 0xFF000 for address 0xFF000ABC.
    // Storing the word at both places lets one field serve both modes.
    Bus->Words[0x40000000 + 4 * 0xFF000] = c.Word;
    write(Unit, 0x4C, 2);         // master 3 -> group 2
    write(Unit, 0x88, c.Group);   // groupConfig[2]
    write(Unit, 0x1C, 0x2);       // interrupt on a denied access
    write(Unit, 0x10, c.Control);
    uint32_t flags = master(3, c.Write, c.Address);
    // An empty Forwarded string means the row expects a denial; the checks on flags, bus, status
    // and interrupt follow from it.
    bool blocked = !*c.Forwarded;
    EXPECT_EQ(blocked, (flags & voMT_Failed) != 0);
    EXPECT_EQ(blocked ? Trace{} : Trace{c.Forwarded}, Bus->Calls);
    EXPECT_EQ(blocked ? 0x2u : 0u, reg(0x18));
    EXPECT_EQ(c.Failing, reg(0x20));
    // 31 is the interrupt line of a unit whose config.interrupt was not changed.
    EXPECT_EQ(blocked ? Trace{"raise(31)"} : Trace{}, Cpu->IrqCalls);
    if (c.Message) {
      EXPECT_EQ(1, logged(c.Message));
    }
    EXPECT_EQ(blocked ? 1 : 0, logged("block transaction isWrite = "));
  }
}

// The failing-access register keeps the first denial until status bit 1 is cleared, unless control
// bit 7 asks for every denial to be recorded. The interrupt follows the status bit going from
// clear to set, not the number of denials.
TEST_F(GrIommuTest, SecondDenialRecordsOnlyWhenAsked) {
  connectAll();
  Bus->Words[0x40000000] = 0x30000000; // pages 2 and 3 denied
  write(Unit, 0x40, 1);                // master 0 -> group 1
  write(Unit, 0x84, 0x40000001);
  write(Unit, 0x1C, 0x2);
  write(Unit, 0x10, 0x1);
  EXPECT_TRUE(master(0, false, 0x3000) & voMT_Failed);
  EXPECT_TRUE(master(0, true, 0x2040) & voMT_Failed);
  // The write to 0x2040 was blocked as well, but the register still shows the earlier read of
  // 0x3000 by master 0.
  EXPECT_EQ(0x00003000u, reg(0x20));
  EXPECT_EQ(Trace{"raise(31)"}, Cpu->IrqCalls);
  write(Unit, 0x10, 0x81); // record every denial
  EXPECT_TRUE(master(0, true, 0x2040) & voMT_Failed);
  // Address 0x2040 plus 0x10 for a write plus master 0.
  EXPECT_EQ(0x00002050u, reg(0x20));
  // Recording the newer address raises nothing, because status bit 1 was still set from the first
  // denial.
  EXPECT_EQ(Trace{"raise(31)"}, Cpu->IrqCalls);
  write(Unit, 0x18, 0x2); // writing 1 clears the denial: the next one is first
  EXPECT_EQ(0u, reg(0x18));
  write(Unit, 0x10, 0x1);
  EXPECT_TRUE(master(0, false, 0x3100) & voMT_Failed);
  EXPECT_EQ(0x00003100u, reg(0x20));
  EXPECT_EQ((Trace{"raise(31)", "raise(31)"}), Cpu->IrqCalls);
}

TEST_F(GrIommuTest, PageSizeFromControl) {
  connectAll();
  // 16 KiB pages (exponent 2): 0x3000 lies in page 0, 0xC000 in page 3.
  Bus->Words[0x40000000] = 0x10000000;
  // Master 0 was never assigned, so it is in group 0, whose configuration register is 0x80.
  write(Unit, 0x80, 0x40000001);
  // The exponent starts at bit 18: 2 << 18 is 0x80000, and bit 0 enables the check. The page shift
  // becomes 12 + 2 = 14, so 0xC000 >> 14 = 3 meets the denied bit 28.
  write(Unit, 0x10, 0x00080001);
  EXPECT_EQ(0x00080001u, reg(0x10));
  EXPECT_FALSE(master(0, true, 0x3000) & voMT_Failed);
  EXPECT_TRUE(master(0, true, 0xC000) & voMT_Failed);
}

// Each row checks the value after creation, writes, and checks which bits were taken. The rows
// share one unit, so values written earlier remain; no master transaction is sent that they could
// affect.
TEST_F(GrIommuTest, MainWindowWrites) {
  struct Case {
    uint32_t Offset, Before, Written, After;
  };
  const Case cases[] = {
      {0x00, 0xE04BE17A, 0x0, 0xE04BE17A},
      {0x08, 0xFF001145, 0x0, 0xFF001145},
      {0x10, 0x0, 0xFFFFFFFF, 0x001FFFFF}, // CAP0 bits 8 and 19 are set
      {0x1C, 0x0, 0xFFFFFFFF, 0x3F},
      {0x20, 0x0, 0x12345678, 0x0},
      {0x4C, 0x0, 0xFFFFFFFF, 0x1F},
      {0xBC, 0x0, 0x12345679, 0x12345679},
      {0xC0, 0x0, 0xFFFFFFFF, 0xC037FFFF},
      {0x10C, 0x0, 0xFFFFFFFF, 0x7FFFF},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.Offset));
    EXPECT_EQ(c.Before, reg(c.Offset));
    write(Unit, c.Offset, c.Written);
    EXPECT_EQ(c.After, reg(c.Offset));
  }
  // A refused write to a read-only register shows up in the log as well as in the unchanged value.
  EXPECT_EQ(1, logged("Wrote CAP0 which is read-only"));
  EXPECT_EQ(1, logged("Wrote CAP2 which is read-only"));
  EXPECT_EQ(1, logged("Wrote AHBFAS which is read-only"));
}

// Status bits 0 and 4 take the value written, while a 1 written to bits 1, 2, 3 or 5 flips them.
// The same write can therefore set a clear bit or clear a set one.
TEST_F(GrIommuTest, StatusAndFlush) {
  connectAll();
  write(Unit, 0x18, 0x3F);
  EXPECT_EQ(0x3Fu & 0x11u, reg(0x18) & 0x11u); // bits 0 and 4 taken
  EXPECT_EQ(0x2Eu, reg(0x18) & 0x2Eu);          // 0 ^ 1: set
  // 0x2E flips the four set bits back to 0 and writes 0 to bits 0 and 4, so the whole register
  // ends at zero.
  write(Unit, 0x18, 0x2E);
  EXPECT_EQ(0x0u, reg(0x18));
  // Only bit 2 is enabled, so the flush below sets two status bits but raises the line once.
  write(Unit, 0x1C, 0x4);
  write(Unit, 0x14, 0x0000F1); // flush all, status bits 2 and 3 were clear
  EXPECT_EQ(0xCu, reg(0x18));
  // Bit 0 starts the flush and reads back as 0; the upper bits written with it stay.
  EXPECT_EQ(0xF0u, reg(0x14));
  EXPECT_EQ(Trace{"raise(31)"}, Cpu->IrqCalls);
  write(Unit, 0x14, 0x2); // group flush without CTRL.GS
  EXPECT_EQ(1, logged("Wrote 1 to FLUSH.GF, but CTRL.GS is 0."));
  EXPECT_EQ(Trace{"raise(31)"}, Cpu->IrqCalls); // bits already set
}

// Windows repeat the registers at steps of 0x1000, and register 0x100 + 4 * N holds the
// permissions of window N. Bit G lets the window reach the configuration of group G: value 0x4 in
// 0x108 opens 0x2088, group 2, and not 0x208C, group 3.
TEST_F(GrIommuTest, AsmpWindows) {
  write(Unit, 0x108, 0x00000004);
  write(Unit, 0x2088, 0x1234);
  EXPECT_EQ(0x1234u, reg(0x2088));
  EXPECT_EQ(0x1234u, reg(0x88));
  EXPECT_EQ(0, logged("Violation of ASMP access control"));
  // A denied read returns this pattern; read is called directly here to compare the whole returned
  // value.
  EXPECT_EQ(0xDEADBEEFu, read(Unit, 0x208C));
  write(Unit, 0x208C, 1);
  // The denied write through window 2 left the group 3 register untouched.
  EXPECT_EQ(0u, reg(0x8C));
  write(Unit, 0x1088, 1); // window 1 has no permissions
  // Counts the refused read and write at 0x208C and the refused write at 0x1088.
  EXPECT_EQ(3, logged("Violation of ASMP access control"));
  // Bits 16 to 18 open the flush, status and interrupt mask registers to window 1.
  write(Unit, 0x104, 0x70000);
  write(Unit, 0x1014, 0x1FF);
  // Through a window the low eight bits are kept, bit 0 included; the mask register below likewise
  // reads 0xFF, where a write in the main window stops at 0x3F.
  EXPECT_EQ(0xFFu, reg(0x14));
  write(Unit, 0x101C, 0xFF);
  EXPECT_EQ(0xFFu, reg(0x1C));
  write(Unit, 0x18, 0x1); // bit 0
  write(Unit, 0x1018, 0x2);
  // Bit 0 takes the 0 written and bit 1 flips from 0 to 1.
  EXPECT_EQ(0x2u, reg(0x18));
  // The master registers do not appear in the windows, so this offset is unknown even though 0x40
  // exists in the main one.
  write(Unit, 0x1040, 1);
  EXPECT_EQ(1, logged("Unknown register at offset 0x1040 accessed by model"));
}

// The last argument is the access size, and 0 is refused. Refused reads give 0, refused writes
// change nothing, and these messages print the offset in decimal, so 0x80 appears as 128.
TEST_F(GrIommuTest, AccessSizeAndUnknownOffsets) {
  EXPECT_EQ(0u, read(Unit, 0x10, 0));
  EXPECT_EQ(1, logged("register (offset = 16) read of invalid algnment / size (0)"));
  write(Unit, 0x80, 0xFF, 0);
  EXPECT_EQ(1, logged("register (offset = 128) written with invalid alignment / size (0)"));
  EXPECT_EQ(0u, reg(0x80));
  EXPECT_EQ(0u, read(Unit, 0x12));
  EXPECT_EQ(0u, read(Unit, 0x24));
  EXPECT_EQ(1, logged("Unknown register at offset 0x24 accessed by model"));
  // With an initiating object given, the message ends after the offset; without one, as above, it
  // says "accessed by model".
  write(Unit, 0x30, 1, 2, nullptr, &Cpu->Head.Super.Super);
  LogLine l = line("Unknown register at offset 0x30");
  EXPECT_EQ(l.Text, "Unknown register at offset 0x30");
}

// connectAll is left out on purpose. Both transactions fail, yet the missing connection is logged
// once, so a busy master cannot flood the log.
TEST_F(GrIommuTest, UnconnectedReferencesAreRefused) {
  // No mem: the transaction fails, with one error for any number.
  EXPECT_TRUE(master(0, false, 0x1000) & voMT_Failed);
  EXPECT_TRUE(master(0, true, 0x1000) & voMT_Failed);
  EXPECT_EQ(1, logged("mem is not connected"));
  // No irq: a denial is recorded and reported once, nothing is called.
  write(Unit, 0x1C, 0x2);
  // Group 0 has configuration 0 and is inactive, so the access is denied without a fetch over the
  // missing mem connection.
  write(Unit, 0x10, 0x1);
  EXPECT_TRUE(master(0, true, 0x1000) & voMT_Failed);
  EXPECT_EQ(0x2u, reg(0x18));
  // Clearing the bit makes the next denial a first one again. It would raise the interrupt a
  // second time, yet the missing irq is still logged only once.
  write(Unit, 0x18, 0x2);
  EXPECT_TRUE(master(0, true, 0x1000) & voMT_Failed);
  EXPECT_EQ(1, logged("irq is not connected"));
  EXPECT_TRUE(Cpu->IrqCalls.empty());
}

// The low five bits of masterPnp.ident follow config.interrupt: 31 shows as 0x1F and 5 as 0x05. A
// refused value leaves both the property and the word as they were.
TEST_F(GrIommuTest, InterruptLineAndPlugAndPlay) {
  connectAll();
  EXPECT_EQ(0x0104F01Fu, prop(Unit, "masterPnp.ident"));
  EXPECT_EQ(0x0101001Fu, prop(Unit, "secondaryMasterPnp.ident"));
  setProp(Unit, "config.interrupt", 5);
  EXPECT_EQ(0x0104F005u, prop(Unit, "masterPnp.ident"));
  setProp(Unit, "config.interrupt", 40);
  EXPECT_EQ(5u, prop(Unit, "config.interrupt"));
  EXPECT_EQ(0x0104F005u, prop(Unit, "masterPnp.ident"));
  EXPECT_EQ(1, logged("Interrupt 40 refused"));
  // Enables status bit 2, which the flush sets, to show that the new line number reaches the raise
  // call.
  write(Unit, 0x1C, 0x4);
  write(Unit, 0x14, 0x1);
  EXPECT_EQ(Trace{"raise(5)"}, Cpu->IrqCalls);

  vorn_Object *uart = create("ApbUart", "uart0");
  write(Unit, 0x48, 0x1F);
  ASSERT_EQ(0, vorn_connect(Unit, "devicePnp[2]", uart, "ApbIface"));
  auto *apb = static_cast<vorn_ApbIface *>(vorn_getInterface(uart, "ApbIface", 0));
  uint32_t ident = apb->getApbPnp(uart)->Config;
  // Connecting a device puts the upper 20 bits of its identification word into the register of
  // master 2 and keeps the group 0x1F written before.
  EXPECT_EQ((ident & 0xFFFFF000u) | 0x1Fu, reg(0x48));

  mapAt(Unit, 0xFFF12345);
  // Only the top 12 address bits, 0xFFF, enter the word; the rest of 0xFFF12345 is dropped.
  EXPECT_EQ(0xFFF0FFF3u, prop(Unit, "masterPnp.bar"));
}

// Reset clears control, group assignment, group configuration and window permissions, but keeps
// the interrupt mask and the register at 0xC4.
TEST_F(GrIommuTest, ResetKeepsWhatItShould) {
  connectAll();
  write(Unit, 0x10, 0x81);
  write(Unit, 0x1C, 0x3);
  write(Unit, 0x44, 0x1F);
  // The property sets the upper bits of master 1's register, which a bus write cannot reach. After
  // reset 0xABCDE01F reads 0xABCDE000: identification kept, group cleared.
  setProp(Unit, "masterConfig", 0xABCDE01F, 1);
  write(Unit, 0x84, 0x40000001);
  write(Unit, 0xC0, 0xFFFFFFFF);
  write(Unit, 0xC4, 0x11);
  write(Unit, 0x104, 0x7);
  resetDevice(Unit, 1);
  struct Case {
    uint32_t Offset, After;
  };
  // The value expected at 0xC0 works out to 0x0007FFFF: the low 19 bits written survive, the upper
  // ones are cleared.
  const Case cases[] = {{0x10, 0}, {0x1C, 0x3}, {0x44, 0xABCDE000},
                        {0x84, 0}, {0xC0, 0x0007FFFF & 0xC037FFFF},
                        {0xC4, 0x11}, {0x104, 0}, {0x00, 0xE04BE17A}};
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.Offset));
    EXPECT_EQ(c.After, reg(c.Offset));
  }
}

} // namespace
