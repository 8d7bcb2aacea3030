//===- PCIeTest.cpp - PCIeBus, the placeholder endpoint and the bridge -----===//
//
// A small test root complex enumerates the functions on a PCIeBus the way
// a system-on-chip's controller does: it reads "pcieDevices" and talks to
// each function through its PCIDevIface.
//
//===----------------------------------------------------------------------===//

#include "../Pci/PciTestSupport.h"

#include <gtest/gtest.h>

using namespace vorn;
using namespace vorn::pcitest;
using Maps = std::vector<std::string>;

namespace {

/// What the root complex found at one device number.
struct Found {
  uint32_t Id;    ///< device << 16 | vendor
  uint32_t Class; ///< class code << 8 | revision
  uint32_t HeaderType;
};

/// Walks "pcieDevices" of \p Bus in device-number order.
std::vector<Found> enumerate(vorn_Object *Bus) {
  std::vector<Found> found;
  int n = vorn_getPropDynLength(Bus, "pcieDevices");
  for (int i = 0; i < n; ++i) {
    vorn_IfaceRef ref = vorn_getValue(Bus, "pcieDevices", i).IfaceRef;
    auto *dev = static_cast<PCIDeviceIface *>(ref.Iface);
    found.push_back({dev->readConfig(ref.Obj, 0x00),
                     dev->readConfig(ref.Obj, 0x08),
                     dev->readConfig(ref.Obj, 0x0E) & 0xFF});
  }
  return found;
}

class PCIeTest : public PciTest {
protected:
  void SetUp() override {
    PciTest::SetUp();
    Dev = make("PlaceholderPCIeDevice", "ep");
    Iface = device(Dev);
    ASSERT_NE(nullptr, Iface);
  }
  uint32_t word(vorn_Object *Obj, uint32_t Offset) {
    return vorn_pciGetConfig(device(Obj)->getPciConfig(Obj), Offset, 4);
  }
  size_t errors() {
    size_t n = 0;
    for (const auto &e : Log.entries())
      n += e.Level == voLL_Error;
    return n;
  }

  vorn_Object *Dev = nullptr;
  PCIDeviceIface *Iface = nullptr;
};

TEST_F(PCIeTest, RootComplexFindsBothFunctionsInConnectionOrder) {
  vorn_Object *bus = make("PCIeBus", "pcie0");
  vorn_Object *bridge = make("DummyPCIeBridge", "br");
  vorn_Object *cfg = make("TestSpace", "cfg");
  ASSERT_EQ(0, vorn_connect(bus, "configSpace", cfg, "MemorySpaceIface"));
  EXPECT_EQ(0, command(bus, "connect", {iface("device", Dev, "PCIDevIface")}));
  EXPECT_EQ(0, command(bus, "connect",
                       {iface("device", bridge, "PCIDevIface"),
                        integer("function", 1)}));
  // Neither publishes a configuration window; both stay on the bus.
  EXPECT_EQ(2u, count(voLL_Error, "does not implement 'ConfigAccessIface'"));
  EXPECT_TRUE(mapsOf(cfg).empty());
  std::vector<Found> found = enumerate(bus);
  ASSERT_EQ(2u, found.size());
  EXPECT_EQ(0x010316D1u, found[0].Id);
  EXPECT_EQ(0x0B200100u, found[0].Class);
  EXPECT_EQ(0u, found[0].HeaderType);
  EXPECT_EQ(0x00711957u, found[1].Id);
  EXPECT_EQ(0x0B200000u, found[1].Class);
  EXPECT_EQ(1u, found[1].HeaderType);

  vorn_Object *fn = make("TestFunction", "fn");
  EXPECT_EQ(0, command(bus, "connect",
                       {iface("device", fn, "ConfigAccessIface"),
                        integer("function", 3)}));
  EXPECT_EQ((Maps{"1300+100:fn/ConfigAccessIface"}), mapsOf(cfg));

  EXPECT_EQ(0, command(bus, "connect-parent", {object("device", bridge)}));
  EXPECT_EQ(bridge, vorn_getValue(bus, "parentBridge", 0).Obj);
}

TEST_F(PCIeTest, BusMapsBarsOfConnectedFunctionsOnly) {
  vorn_Object *bus = make("PCIeBus", "pcie0");
  vorn_Object *mem = make("TestSpace", "mem");
  vorn_Object *io = make("TestSpace", "io");
  ASSERT_EQ(0, vorn_connect(bus, "memSpace", mem, "MemorySpaceIface"));
  ASSERT_EQ(0, vorn_connect(bus, "ioSpace", io, "MemorySpaceIface"));
  ASSERT_EQ(0, command(bus, "connect", {iface("device", Dev, "PCIDevIface")}));
  auto *map = static_cast<PCIExpressBusIface *>(
      vorn_getInterface(bus, "PCIeBusIface", 0));
  ASSERT_NE(nullptr, map);
  map->mapPciMem(bus, 0, 0, 0x80000000, 0x1000);
  map->mapPciIo(bus, 0, 0, 0x1000, 0x100);
  map->mapPciMem(bus, 1, 0, 0x90000000, 0x1000);
  EXPECT_EQ((Maps{"80000000+1000:ep/MemAccessIface"}), mapsOf(mem));
  EXPECT_EQ((Maps{"1000+100:ep/MemAccessIface"}), mapsOf(io));
}

TEST_F(PCIeTest, PlaceholderConfigurationAtCreation) {
  struct Case {
    uint32_t Offset, Word;
  };
  const Case cases[] = {
      {0x00, 0x010316D1}, {0x08, 0x0B200100}, {0x0C, 0x00000000},
      {0x44, 0x014CFE02}, {0x48, 0x00000000}, {0x4C, 0x10700001},
      {0x50, 0x03FC0001}, {0x54, 0x28100000}, {0x58, 0x0003D481},
      {0x5C, 0x00000011}, {0x64, 0x00000000}, {0x70, 0x05000088},
      {0x100, 0x00000000}, {0x118, 0x000000B0}, {0x128, 0x000000B0},
      {0x12C, 0x00000000}, {0x134, 0x00100000}, {0x404, 0x00000017},
      {0x440, 0x00000010}, {0x450, 0x0014D7CE}, {0x454, 0x01FC1E20},
      {0x4B0, 0x00000001}, {0x4B8, 0x80010428}, {0x5A0, 0x0000003F},
      {0xFFC, 0x00000000},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.Word, word(Dev, c.Offset)) << std::hex << c.Offset;
  EXPECT_EQ(4096u, Iface->getPciConfig(Dev).Size);
  EXPECT_EQ(0x70u, (Iface->readConfig(Dev, 0x4C) >> 16) & 0xFF);
  EXPECT_EQ(0x16u, Iface->readConfig(Dev, 0x01) & 0xFF);
}

TEST_F(PCIeTest, PlaceholderReportsConfigurationWritesByField) {
  struct Case {
    uint32_t Offset, Value;
    vorn_LogLevel Level;
    const char *Message;
  };
  const Case cases[] = {
      {0x00, 0xFFFFFFFF, voLL_Error, "Wrote to device ID / vendor ID"},
      {0x08, 0x0, voLL_Error, "Wrote to class code / revision id"},
      {0x0C, 0x0, voLL_Info, "Wrote to BIST/HT/MLT/CLS"},
      {0x10, 0x80000000, voLL_Info,
       "Map in 32 bit memory BAR 0 (prefetch = 0) at 80000000"},
      {0x14, 0x0010000A, voLL_Info,
       "Map in sub 1 MB memory BAR 1 (prefetch = 1) at 00100000"},
      {0x18, 0xFFFFFFFE, voLL_Info,
       "Reserved BAR 2 type (exploring size) 1 at fffffff0"},
      {0x18, 0xFFFFFFFF, voLL_Info, "Map in I/O BAR at fffffffc"},
      {0x1C, 0x40000004, voLL_Info,
       "Map in 64 bit memory BAR 3 (prefetch = 0) at 40000000"},
      {0x28, 0x0, voLL_Info, "Wrote to cardbus CIS pointer"},
      {0x2C, 0x0, voLL_Info, "Wrote to Subsystem ID / Vendor ID"},
      {0x30, 0x0, voLL_Info, "Wrote to expansion ROM base address"},
      {0x34, 0x0, voLL_Info, "Wrote to capabilities pointer"},
      {0x38, 0x0, voLL_Error, "Wrote to reserved config word at offset 0x38"},
      {0x3C, 0x0000FFFF, voLL_Info, "Wrote to interrupt pin / line"},
      {0x3C, 0x00010000, voLL_Error, "Wrote to Min_Gnt / Max_Lat registers"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    Log.clear();
    Iface->writeConfig(Dev, c.Offset, c.Value);
    EXPECT_EQ(1u, count(c.Level, c.Message));
  }
  // The identification stayed; the BARs hold what was written.
  EXPECT_EQ(0x010316D1u, word(Dev, 0x00));
  EXPECT_EQ(0x0B200100u, word(Dev, 0x08));
  EXPECT_EQ(0xFFFFFFFFu, word(Dev, 0x18));
  EXPECT_EQ(0x1000u, Iface->getBARSize(Dev, 2));
}

TEST_F(PCIeTest, PlaceholderCommandWrite) {
  Iface->writeConfig(Dev, 0x04, 0x0000014E);
  EXPECT_EQ(1u, count(voLL_Error,
                      "Wrote command with invalid bits:\n\tSpecial Cycle "
                      "Enable = 1\n\tMemory Write and Invalidate = 0\n\tVGA "
                      "palette snoop = 0\n\tIDSEL stepping/wait cycle control "
                      "= 0\n\tFast back-to-back transaction enable = 0"));
  EXPECT_EQ(1u, count(voLL_Info,
                      "Wrote to status / command:\n\tbus master enable: "
                      "1\n\tparity error response: 1\n\tSERR# enable: "
                      "1\n\tinterrupt disable: 0"));
  EXPECT_EQ(0x014Eu, word(Dev, 0x04) & 0xFFFF);
  Log.clear();
  Iface->writeConfig(Dev, 0x04, 0x00000006);
  EXPECT_EQ(0u, errors());
}

TEST_F(PCIeTest, BarSizesFollowTheProperty) {
  vorn_Propval size = {};
  size.Typ = voTY_U64;
  size.u64 = 0x100000;
  vorn_setValue(Dev, "barSize", size, 2);
  const uint64_t expected[] = {0x1000, 0x1000, 0x100000, 0x1000, 0x1000,
                               0x1000, 0,      0};
  for (uint32_t bar = 0; bar < 8; ++bar)
    EXPECT_EQ(expected[bar], Iface->getBARSize(Dev, bar)) << bar;
  EXPECT_EQ(0u, Iface->getExpansionROMSize(Dev));
  EXPECT_EQ(nullptr, Iface->getBARInterface(Dev, 6, PciBarMemory));
  EXPECT_EQ(nullptr, Iface->getBARInterface(Dev, 0, 2));
  EXPECT_EQ(vorn_getInterface(Dev, "MemAccessIface", 4),
            Iface->getBARInterface(Dev, 4, PciBarMemory));
  EXPECT_EQ(vorn_getInterface(Dev, "IoAccessIface", 0),
            Iface->getBARInterface(Dev, 4, PciBarIo));
}

TEST_F(PCIeTest, PlaceholderBarsShareOneStorage) {
  vorn_MemAccessIface *bar3 = Iface->getBARInterface(Dev, 3, PciBarMemory);
  vorn_MemAccessIface *bar0 = Iface->getBARInterface(Dev, 0, PciBarMemory);
  access(Dev, bar3, true, 8, 0xCAFE);
  EXPECT_EQ(1u, count(voLL_Info, "Mem write: bar 3, address: 0x40000008, "
                                 "offset: 0x8, value: cafe"));
  EXPECT_EQ(0xCAFEu, access(Dev, bar0, false, 8).Value);
  EXPECT_EQ(1u, count(voLL_Info,
                      "Mem read: bar 0, address: 0x40000008, offset: 0x8"));
  // Out of range: reported at error level with the same text, untouched.
  access(Dev, bar3, true, 0x100, 0xDEAD);
  EXPECT_EQ(1u, count(voLL_Error, "Mem write: bar 3, address: 0x40000100, "
                                  "offset: 0x100, value: dead"));
  EXPECT_EQ(0x77u, access(Dev, bar0, false, 0x100, 0x77).Value);
  EXPECT_EQ(1u, count(voLL_Error,
                      "Mem read: bar 0, address: 0x40000100, offset: 0x100"));

  vorn_MemAccessIface *io = Iface->getBARInterface(Dev, 1, PciBarIo);
  access(Dev, io, true, 0xFFF, 5);
  EXPECT_EQ(5u, access(Dev, io, false, 0xFFF).Value);
  EXPECT_EQ(0u, access(Dev, io, false, 0xFFE).Value);
  access(Dev, io, true, 0x1000, 6);
  EXPECT_EQ(9u, access(Dev, io, false, 0x1000, 9).Value);
  EXPECT_EQ(1u, count(voLL_Error, "IO write: wrong offset"));
  EXPECT_EQ(1u, count(voLL_Error, "IO read: wrong offset"));
}

TEST_F(PCIeTest, SetConfigWritesRawFields) {
  struct Case {
    int64_t Offset, Value, Size;
    uint32_t Word0;
  };
  const Case cases[] = {
      {0, 0x1234, 2, 0x01031234},
      {1, 0xAB, 1, 0x0103AB34},
      {0, 0x00C0FFEE, 3, 0x01C0FFEE},
      {0, 0x89ABCDEF, 4, 0x89ABCDEF},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(0, command(Dev, "set-config",
                         {integer("offset", c.Offset), integer("value", c.Value),
                          integer("size", c.Size)}));
    EXPECT_EQ(c.Word0, word(Dev, 0)) << c.Size;
  }
  // The size defaults to 4.
  EXPECT_EQ(0, command(Dev, "set-config",
                       {integer("offset", 0x38), integer("value", 0x5A5A5A5A)}));
  EXPECT_EQ(0x5A5A5A5Au, word(Dev, 0x38));
  EXPECT_EQ(0x5A5A5A5Au, vorn_getValue(Dev, "configSpace", 0x38 / 4).u32);
}

TEST_F(PCIeTest, SetConfigRefusesBadSizesAndOffsets) {
  struct Case {
    int64_t Offset, Size;
  };
  const Case cases[] = {{0, 0}, {0, 5}, {0, -1}, {0, 8},
                        {4094, 4}, {4096, 1}, {-4, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.Offset) + "/" + std::to_string(c.Size));
    EXPECT_NE(0, command(Dev, "set-config",
                         {integer("offset", c.Offset), integer("value", -1),
                          integer("size", c.Size)}));
    EXPECT_FALSE(std::string(Interp.getErrorMessage()).empty());
  }
  EXPECT_EQ(0x010316D1u, word(Dev, 0));
  EXPECT_EQ(0u, word(Dev, 0xFFC));
  EXPECT_EQ(0, command(Dev, "set-config",
                       {integer("offset", 4092), integer("value", 7)}));
  EXPECT_EQ(7u, word(Dev, 0xFFC));
}

TEST_F(PCIeTest, BridgeAnswersImplementedOffsetsOnly) {
  vorn_Object *br = make("DummyPCIeBridge", "br");
  PCIDeviceIface *bridge = device(br);
  ASSERT_NE(nullptr, bridge);
  EXPECT_EQ(0x00711957u, bridge->readConfig(br, 0x00));
  EXPECT_EQ(0x0B200000u, bridge->readConfig(br, 0x08));
  EXPECT_EQ(0x00010000u, word(br, 0x0C));
  EXPECT_EQ(1u, bridge->readConfig(br, 0x4B0));
  EXPECT_EQ(0u, word(br, 0x44)); // no capability list
  EXPECT_EQ(0u, vorn_getValue(br, "primBusId", 0).u8);
  EXPECT_EQ(1u, vorn_getValue(br, "secBusId", 0).u8);
  EXPECT_EQ(1u, vorn_getValue(br, "subBusId", 0).u8);

  bridge->writeConfig(br, 0x600, 0x12345678);
  EXPECT_EQ(0xFFFFFFFFu, bridge->readConfig(br, 0x600));
  EXPECT_EQ(0xFFFFFFFFu, bridge->readConfig(br, 0xFFC));
  EXPECT_EQ(0u, word(br, 0x600));
  bridge->writeConfig(br, 0x5FC, 0x12345678);
  EXPECT_EQ(0x12345678u, bridge->readConfig(br, 0x5FC));

  // Bus numbers are stored as written.
  bridge->writeConfig(br, 0x18, 0x00030201);
  EXPECT_EQ(0x030201u, word(br, 0x18) & 0xFFFFFF);
  for (uint32_t bar = 0; bar < 7; ++bar)
    EXPECT_EQ(bar < 6 ? 0x1000u : 0u, bridge->getBARSize(br, bar));
}

TEST_F(PCIeTest, BridgeStorageChecksBounds) {
  vorn_Object *br = make("DummyPCIeBridge", "br");
  PCIDeviceIface *bridge = device(br);
  vorn_MemAccessIface *mem = bridge->getBARInterface(br, 0, PciBarMemory);
  vorn_MemAccessIface *io = bridge->getBARInterface(br, 5, PciBarIo);
  ASSERT_NE(nullptr, mem);
  ASSERT_NE(nullptr, io);
  EXPECT_EQ(nullptr, bridge->getBARInterface(br, 6, PciBarIo));
  access(br, mem, true, 255, 0x42);
  EXPECT_EQ(0x42u, access(br, mem, false, 255).Value);
  access(br, mem, true, 256, 0x43);
  EXPECT_EQ(3u, access(br, mem, false, 256, 3).Value);
  EXPECT_EQ(1u, count(voLL_Error, "Mem write: wrong offset, size = 256"));
  EXPECT_EQ(1u, count(voLL_Error, "Mem read: wrong offset"));
  access(br, io, true, 4095, 0x44);
  EXPECT_EQ(0x44u, access(br, io, false, 4095).Value);
  access(br, io, true, 4096, 0x45);
  EXPECT_EQ(4u, access(br, io, false, 4096, 4).Value);
  EXPECT_EQ(1u, count(voLL_Error, "IO write: wrong offset"));
  EXPECT_EQ(1u, count(voLL_Error, "IO read: wrong offset"));
}

} // namespace
