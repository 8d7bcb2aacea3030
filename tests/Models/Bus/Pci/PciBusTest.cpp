//===- PciBusTest.cpp - PCIBus windows and the placeholder PCI function ----===//
//
// The bus maps configuration windows and BAR tables into fake spaces; a
// test host bridge drives the placeholder function through PCIDevIface
// and the BAR tables it hands out.
//
//===----------------------------------------------------------------------===//

#include "PciTestSupport.h"

#include "../../../Support/TempDir.h"

#include "vorn/Snapshot.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace vorn;
using namespace vorn::pcitest;
using Maps = std::vector<std::string>;

namespace {

// Fixture for a bus wired to three fake spaces. The spaces record what gets mapped into them, and
// mapsOf returns that record as lines of base, length, object and interface, with the numbers in
// hexadecimal.
class PciBusTest : public PciTest {
protected:
  void SetUp() override {
    PciTest::SetUp();
    Bus = make("PCIBus", "pci0");
    Config = make("TestSpace", "cfg");
    Io = make("TestSpace", "io");
    Mem = make("TestSpace", "mem");
    // The bus maps windows into these spaces as devices connect and BARs are set, so they have to
    // be in place before a test connects its first device.
    ASSERT_EQ(0, vorn_connect(Bus, "configSpace", Config, "MemorySpaceIface"));
    ASSERT_EQ(0, vorn_connect(Bus, "ioSpace", Io, "MemorySpaceIface"));
    ASSERT_EQ(0, vorn_connect(Bus, "memSpace", Mem, "MemorySpaceIface"));
  }
  // Runs the bus's own connect command and returns its status. Only the function number is passed
  // in: the device number comes from the order of the connect calls.
  int connect(vorn_Object *Dev, const char *Iface, int64_t Function) {
    return command(Bus, "connect",
                   {iface("device", Dev, Iface), integer("function", Function)});
  }
  // Looked up on each call instead of being stored, because a test may point Bus at a restored
  // object.
  PCIBusIface *busIface() {
    return static_cast<PCIBusIface *>(vorn_getInterface(Bus, "PCIBusIface", 0));
  }

  vorn_Object *Bus = nullptr, *Config = nullptr, *Io = nullptr, *Mem = nullptr;
};

// A window starts at device * 0x800 + function * 0x100 and is 0x100 bytes long. The third device
// with function 2 lands at 2 * 0x800 + 2 * 0x100 = 0x1200.
TEST_F(PciBusTest, ConfigurationWindowsFollowDeviceAndFunctionNumbers) {
  vorn_Object *a = make("TestFunction", "a");
  vorn_Object *b = make("TestFunction", "b");
  vorn_Object *c = make("TestFunction", "c");
  EXPECT_EQ(0, connect(a, "ConfigAccessIface", 0));
  EXPECT_EQ(0, connect(b, "ConfigAccessIface", 0));
  EXPECT_EQ(0, connect(c, "ConfigAccessIface", 2));
  EXPECT_EQ((Maps{"0+100:a/ConfigAccessIface", "800+100:b/ConfigAccessIface",
                  "1200+100:c/ConfigAccessIface"}),
            mapsOf(Config));
}

TEST_F(PciBusTest, DeviceWithoutConfigurationWindowIsStillCounted) {
  vorn_Object *dummy = make("PlaceholderPCIDevice", "dummy");
  vorn_Object *fn = make("TestFunction", "fn");
  EXPECT_EQ(0, connect(dummy, "PCIDevIface", 0));
  // The missing interface is logged as an error, yet the command succeeds and the device keeps
  // number 0. That is why the next one is mapped at 0x800 rather than at 0.
  EXPECT_EQ(1u, count(voLL_Error, "does not implement 'ConfigAccessIface'"));
  EXPECT_EQ(0, connect(fn, "ConfigAccessIface", 0));
  EXPECT_EQ((Maps{"800+100:fn/ConfigAccessIface"}), mapsOf(Config));
}

// The function number is not limited to 0-7: 8 * 0x100 = 0x800 is the address where the window of
// device 1, function 0 would start.
TEST_F(PciBusTest, FunctionEightLandsInTheNextDeviceSlot) {
  vorn_Object *fn = make("TestFunction", "fn");
  EXPECT_EQ(0, connect(fn, "ConfigAccessIface", 8));
  EXPECT_EQ((Maps{"800+100:fn/ConfigAccessIface"}), mapsOf(Config));
}

// A BAR request names a device by number. The one for device 1 finds no such device and must leave
// the memory space without a second window.
TEST_F(PciBusTest, BarsMapOnlyForConnectedDevices) {
  vorn_Object *dummy = make("PlaceholderPCIDevice", "dummy");
  ASSERT_EQ(0, connect(dummy, "PCIDevIface", 0));
  busIface()->mapPciMem(Bus, 0, 0, 0x10000000, 0x1000);
  busIface()->mapPciIo(Bus, 0, 0, 0x2000, 0x1000);
  busIface()->mapPciMem(Bus, 1, 0, 0x20000000, 0x1000); // no device 1
  busIface()->unmapPciMem(Bus, 0);
  busIface()->unmapPciIo(Bus, 0);
  EXPECT_EQ((Maps{"10000000+1000:dummy/MemAccessIface"}), mapsOf(Mem));
  EXPECT_EQ((Maps{"2000+1000:dummy/MemAccessIface"}), mapsOf(Io));
}

/// The bus's saved entry, as the snapshot of \p Path holds it.
nlohmann::json busEntry(const std::string &Path) {
  // Only the bus's own part is returned, so two snapshots can be compared even when they differ in
  // other objects.
  return nlohmann::json::parse(vorn::test::readWhole(Path))["objects"]["pci0"];
}

// The device list is the bus's own state: a restore gives it back in full
// and in place, numbered as it was (a later device gets the next slot, a
// BAR maps the device of its saved number), and a device connected after
// the save is gone again.
TEST_F(PciBusTest, ARestoredBusNumbersItsDevicesAsTheSavedOne) {
  vorn::test::TempDir dir;
  const std::string saved = dir / "bus.json", again = dir / "again.json";
  ASSERT_EQ(0, connect(make("PlaceholderPCIDevice", "d0"), "PCIDevIface", 0));
  ASSERT_EQ(0, connect(make("TestFunction", "f1"), "ConfigAccessIface", 2));
  ASSERT_EQ(0, connect(make("PlaceholderPCIDevice", "d2"), "PCIDevIface", 0));
  ASSERT_EQ(0, vorn_serialiseJSON(saved.c_str()));
  // One entry for each connected device, including those without a configuration window; the
  // position in the list is the device number.
  ASSERT_EQ(3u, busEntry(saved)["extra"]["devices"]["data"].size());

  for (bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "full");
    // This device takes a number past the saved three, so the restore has to drop it again. Each
    // round uses names of its own and does not depend on what became of the earlier objects.
    make("TestFunction", inPlace ? "extra" : "extra2");
    ASSERT_EQ(0, connect(vorn_objectForName(inPlace ? "extra" : "extra2"),
                         "ConfigAccessIface", 0));
    ASSERT_EQ(0, inPlace ? vorn_inlineDeserialiseJSON(saved.c_str())
                         : vorn_deserialiseJSON(saved.c_str()));
    // The restore may have replaced the objects, so the pointers are fetched again by name. Io is
    // not refreshed and must not be used from here on.
    Bus = vorn_objectForName("pci0");
    Config = vorn_objectForName("cfg");
    Mem = vorn_objectForName("mem");
    ASSERT_NE(nullptr, Bus);
    // Clears the windows recorded up to the restore, so that the checks below see only the
    // mappings made after it.
    mapsOf(Config).clear();
    mapsOf(Mem).clear();
    busIface()->mapPciMem(Bus, 2, 0, 0x10000000, 0x1000);
    // Number 3 belonged to a device connected after the save. It must map nothing now, which
    // leaves d2 as the only entry.
    busIface()->mapPciMem(Bus, 3, 0, 0x20000000, 0x1000);
    EXPECT_EQ((Maps{"10000000+1000:d2/MemAccessIface"}), mapsOf(Mem));
    ASSERT_EQ(0, vorn_serialiseJSON(again.c_str()));
    EXPECT_EQ(busEntry(saved), busEntry(again));
    vorn_Object *late = make("TestFunction", inPlace ? "late" : "late2");
    ASSERT_EQ(0, connect(late, "ConfigAccessIface", 1));
    // The late device gets number 3 again: 3 * 0x800 + 1 * 0x100 = 0x1900. Had the extra device
    // survived, the window would start at 0x2100.
    EXPECT_EQ((Maps{std::string("1900+100:") + vorn_nameForObject(late) +
                    "/ConfigAccessIface"}),
              mapsOf(Config));
  }
}

// A device list that is not a list of references is refused before the
// restore changes anything; a snapshot without one leaves the list.
TEST_F(PciBusTest, ADamagedDeviceListIsRefusedAndAMissingOneKept) {
  vorn::test::TempDir dir;
  const std::string saved = dir / "bus.json";
  ASSERT_EQ(0, connect(make("PlaceholderPCIDevice", "d0"), "PCIDevIface", 0));
  ASSERT_EQ(0, vorn_serialiseJSON(saved.c_str()));
  nlohmann::json doc = nlohmann::json::parse(vorn::test::readWhole(saved));
  nlohmann::json &devices = doc["objects"]["pci0"]["extra"]["devices"];
  // Connected after the save, so the live list has two devices and the saved one has one. Finding
  // d1 under number 1 later proves that the live list was left alone.
  ASSERT_EQ(0, connect(make("PlaceholderPCIDevice", "d1"), "PCIDevIface", 0));

  // The entry keeps its outer form of type and data, so the refusal comes from the element type
  // and not from a missing key.
  devices = {{"type", "uint32_t"}, {"data", {7}}};
  const std::string damaged = dir.write("damaged.json", doc.dump(2));
  testing::internal::CaptureStderr();
  EXPECT_EQ(1, vorn_inlineDeserialiseJSON(damaged.c_str()));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("not a device reference")) << err;

  // Replaces the whole subtree that the reference devices points into, so that reference must not
  // be used after this line.
  doc["objects"]["pci0"]["extra"] = nullptr;
  const std::string older = dir.write("older.json", doc.dump(2));
  EXPECT_EQ(0, vorn_inlineDeserialiseJSON(older.c_str()));
  for (const char *file : {damaged.c_str(), older.c_str()}) {
    SCOPED_TRACE(file);
    mapsOf(Mem).clear();
    busIface()->mapPciMem(Bus, 1, 0, 0x10000000, 0x1000);
    EXPECT_EQ((Maps{"10000000+1000:d1/MemAccessIface"}), mapsOf(Mem));
  }
}

// Fixture for the placeholder function alone, without a bus: the tests take the part of the host
// bridge and call its device interface directly.
class PlaceholderPciTest : public PciTest {
protected:
  void SetUp() override {
    PciTest::SetUp();
    Dev = make("PlaceholderPCIDevice", "dev");
    Iface = device(Dev);
    ASSERT_NE(nullptr, Iface);
  }
  // Reads four bytes straight from the configuration block, past readConfig, which returns a
  // single byte.
  uint32_t configWord(uint32_t Offset) {
    return vorn_pciGetConfig(Iface->getPciConfig(Dev), Offset, 4);
  }
  uint32_t memData(int Idx) {
    return vorn_getValue(Dev, "mem_data", Idx).u32;
  }
  uint32_t ioData(int Idx) { return vorn_getValue(Dev, "io_data", Idx).u32; }

  vorn_Object *Dev = nullptr;
  PCIDeviceIface *Iface = nullptr;
};

// Checks the block a new device starts with. Words are little-endian, so the revision is the
// lowest byte at 0x08 and the BIST byte at 0x0F is the highest one of the word at 0x0C.
TEST_F(PlaceholderPciTest, HeaderAtCreation) {
  vorn_PCIConfig cfg = Iface->getPciConfig(Dev);
  EXPECT_EQ(256u, cfg.Size);
  EXPECT_EQ(0u, configWord(0x00));          // vendor and device 0
  EXPECT_EQ(0x00000001u, configWord(0x08)); // class 0, revision 1
  EXPECT_EQ(0x80000000u, configWord(0x0C)); // BIST capable, header type 0
  for (uint32_t offset = 0x10; offset < 0x100; offset += 4)
    EXPECT_EQ(0u, configWord(offset)) << offset;
}

// BAR n sits at 0x10 + 4 * n. BAR 0 is a memory BAR and has bit 0 cleared, so 0xFFFFFFFF is stored
// as 0xFFFFFFFE; BAR 5 is an I/O BAR and has bit 0 set, so 0x1000 becomes 0x1001. The other two
// offsets keep the value exactly as written.
TEST_F(PlaceholderPciTest, ConfigurationWritesByOffset) {
  struct Case {
    uint32_t Offset, Value, Stored;
    const char *Info;
  };
  const Case cases[] = {
      {0x10, 0xFFFFFFFF, 0xFFFFFFFE,
       "Bar 0 written with value: 0xffffffff. Bar value: 0xfffffffe"},
      {0x24, 0x1000, 0x1001,
       "Bar 5 written with value: 0x1000. Bar value: 0x1001"},
      {0x14, 0x40000000, 0x40000000, "Bar at offset 0x20 not implemented"},
      {0x04, 0x00000146, 0x00000146, "Bar at offset 0x4 not implemented"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    Log.clear();
    Iface->writeConfig(Dev, c.Offset, c.Value);
    EXPECT_EQ(c.Stored, configWord(c.Offset));
    EXPECT_EQ(1u, count(voLL_Info, c.Info));
  }
}

TEST_F(PlaceholderPciTest, ConfigurationOutsideTheHeaderIsRefused) {
  Iface->writeConfig(Dev, 0x100, 0x12345678);
  // Four bytes from 0xFFFFFFFC end at 2^32, where a 32-bit sum wraps to 0. A bounds check that
  // adds the size first would let this write through.
  Iface->writeConfig(Dev, 0xFFFFFFFC, 0x12345678);
  size_t errors = 0;
  // Counted before the reads below, so that only the two writes contribute.
  for (const auto &e : Log.entries())
    errors += e.Level == voLL_Error;
  EXPECT_EQ(2u, errors);
  EXPECT_EQ(0xFFFFFFFFu, Iface->readConfig(Dev, 0x100));
  EXPECT_EQ(0xFFFFFFFFu, Iface->readConfig(Dev, 0xFFFFFFFF));
  // Reads inside the header give one byte: 0x80 is the top byte of the word at 0x0C. Outside the
  // header the result is all ones.
  EXPECT_EQ(0x80u, Iface->readConfig(Dev, 0x0F));
  EXPECT_EQ(0x01u, Iface->readConfig(Dev, 0x08));
}

TEST_F(PlaceholderPciTest, BarSizesAndTables) {
  // Runs two numbers past the last BAR: 6 and 7 must report size 0 and no table. Type 2 is neither
  // memory nor I/O and yields null even for a BAR that exists.
  for (uint32_t bar = 0; bar < 8; ++bar) {
    SCOPED_TRACE(bar);
    bool present = bar < 6;
    EXPECT_EQ(present ? 0x1000u : 0u, Iface->getBARSize(Dev, bar));
    EXPECT_EQ(present, Iface->getBARInterface(Dev, bar, PciBarMemory) !=
                           nullptr);
    EXPECT_EQ(present, Iface->getBARInterface(Dev, bar, PciBarIo) != nullptr);
    EXPECT_EQ(nullptr, Iface->getBARInterface(Dev, bar, 2));
  }
  EXPECT_EQ(0u, Iface->getExpansionROMSize(Dev));
  EXPECT_EQ(vorn_getInterface(Dev, "MemAccessIface", 0),
            Iface->getBARInterface(Dev, 3, PciBarMemory));
  // Published, so that a snapshot can name the I/O space's mapping of it.
  EXPECT_EQ(vorn_getInterface(Dev, "IOAccessIface", 0),
            Iface->getBARInterface(Dev, 5, PciBarIo));
}

// The offset is the cell index itself and is not divided by four: a write at offset 4 lands in
// cell 4 and leaves cell 1 at zero. With 256 cells, 255 is the last valid offset although the BAR
// spans 0x1000 bytes.
TEST_F(PlaceholderPciTest, MemoryCellsAreIndexedByByteOffset) {
  vorn_MemAccessIface *mem = Iface->getBARInterface(Dev, 0, PciBarMemory);
  access(Dev, mem, true, 4, 0x11223344);
  EXPECT_EQ(0x11223344u, memData(4));
  EXPECT_EQ(0u, memData(1));
  EXPECT_EQ(0x11223344u, access(Dev, mem, false, 4).Value);
  access(Dev, mem, true, 255, 0xABCD);
  EXPECT_EQ(0xABCDu, memData(255));

  // Offset 256 and above: refused both ways, nothing touched.
  access(Dev, mem, true, 0x100, 0xDEAD);
  EXPECT_EQ(1u, count(voLL_Error, "Mem write: wrong offset, size = 256"));
  // The last argument preloads the transaction's value. Getting 0x5A5A back shows that a refused
  // read leaves that value alone.
  EXPECT_EQ(0x5A5Au, access(Dev, mem, false, 0x100, 0x5A5A).Value);
  EXPECT_EQ(0x5A5Au, access(Dev, mem, false, 0xFFC, 0x5A5A).Value);
  EXPECT_EQ(2u, count(voLL_Error, "Mem read: wrong offset"));
  for (int i = 0; i < 256; ++i)
    EXPECT_NE(0xDEADu, memData(i)) << i;
}

// Offset 0xFFC has cell 1 to itself, while the other offsets used here share cell 0: the write at
// 0x8 replaces the one at 0x0, and a read at 0x4 returns 0x20.
TEST_F(PlaceholderPciTest, IoCellsAreLastWordAndTheRest) {
  vorn_MemAccessIface *io = Iface->getBARInterface(Dev, 5, PciBarIo);
  access(Dev, io, true, 0xFFC, 0x77);
  EXPECT_EQ(0x77u, access(Dev, io, false, 0xFFC).Value);
  EXPECT_EQ(0x77u, ioData(1));
  access(Dev, io, true, 0x0, 0x10);
  access(Dev, io, true, 0x8, 0x20);
  EXPECT_EQ(0x20u, ioData(0));
  EXPECT_EQ(0x20u, access(Dev, io, false, 0x4).Value);
  EXPECT_EQ(0x77u, ioData(1));
}

TEST_F(PlaceholderPciTest, ExpansionRomIgnoresAccesses) {
  auto *rom = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Dev, "ExpROMAccessIface", 0));
  ASSERT_NE(nullptr, rom);
  access(Dev, rom, true, 0, 0x1234);
  // The preloaded 0x99 comes back because the read does not set a value.
  EXPECT_EQ(0x99u, access(Dev, rom, false, 0, 0x99).Value);
  EXPECT_EQ(0u, memData(0));
}

// Starting the test a second time leaves the flag at 1, so it is set and not counted up.
TEST_F(PlaceholderPciTest, SelfTestFlagStaysSet) {
  EXPECT_EQ(0u, vorn_getValue(Dev, "runningSelfTest", 0).u8);
  Iface->startSelfTest(Dev);
  Iface->startSelfTest(Dev);
  EXPECT_EQ(1u, vorn_getValue(Dev, "runningSelfTest", 0).u8);
}

/// A PCI memory space that answers every read with its address plus one
/// and records the transactions it saw.
struct ReadTarget {
  // Super has to stay the first member: the callbacks and the test convert between the object
  // pointer and ReadTarget by a plain cast.
  vorn_Object Super;
  std::vector<vorn_MemTransaction> Seen;
};

TEST_F(PlaceholderPciTest, ReadViaPciLeavesTheValueInCellZero) {
  // Static, so that the address registered with the class stays valid after the test body has
  // ended.
  static vorn_MemAccessIface table = {};
  table.read = [](void *Obj, vorn_MemTransaction *Mt) {
    Mt->Value = Mt->Pa + 1;
    // Stores a copy, since the transaction belongs to the caller and need not outlive the call.
    static_cast<ReadTarget *>(Obj)->Seen.push_back(*Mt);
  };
  vorn_Class *cls = vorn_registerClass(
      "ReadTarget",
      [](const char *, int32_t, const vorn_CreateArg *) {
        return &(new ReadTarget())->Super;
      },
      [](void *Obj) { delete static_cast<ReadTarget *>(Obj); });
  vorn_addInterface(cls, "MemAccessIface", "MemAccessIface", &table, 0, "");

  // Without PciAccess nothing is read and the command succeeds.
  EXPECT_EQ(0, command(Dev, "read-via-pci", {integer("address", 0x10000000)}));
  EXPECT_EQ(0u, memData(0));

  vorn_Object *target = make("ReadTarget", "pcimem");
  ASSERT_EQ(0, vorn_connect(Dev, "PciAccess", target, "MemAccessIface"));
  EXPECT_EQ(0, command(Dev, "read-via-pci", {integer("address", 0x10000000)}));
  // Exactly one transaction is expected, with the same address in its physical, virtual and offset
  // fields and the device itself as initiator.
  const auto &seen = reinterpret_cast<ReadTarget *>(target)->Seen;
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(0x10000000u, seen[0].Pa);
  EXPECT_EQ(0x10000000u, seen[0].Va);
  EXPECT_EQ(0x10000000u, seen[0].Offset);
  EXPECT_EQ(2u, seen[0].Size);
  EXPECT_EQ(voIT_Device, seen[0].InitiatorType);
  EXPECT_EQ(Dev, seen[0].Initiator);
  EXPECT_EQ(0x400u, seen[0].Flags);
  // The target answers with address plus one. The size is two bytes, yet the whole 32-bit value
  // arrives in cell 0 without being cut to 16 bits.
  EXPECT_EQ(0x10000001u, memData(0));
}

} // namespace
