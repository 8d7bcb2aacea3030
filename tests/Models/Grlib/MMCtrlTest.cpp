//===- MMCtrlTest.cpp - MMCTRL registers, masks, resets and forced bits ---===//

#include "GrlibTestSupport.h"

#include "vorn/MemoryMappedRegisters.h"
#include "vorn/Notifications.h"

namespace vorn {
namespace grlibtest {
namespace {

enum : uint64_t {
  SDCFG0 = 0x00,
  SDCFG1 = 0x04,
  MUXCFG = 0x20,
  FTDA = 0x24,
  FTDC = 0x28,
  FTDD = 0x2C,
  FTBND = 0x30
};

class MMCtrlTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    Ctrl = create("MMCTRL", "mmctrl0");
  }
  vorn_Object *Ctrl = nullptr;
};

TEST_F(MMCtrlTest, CreationValues) {
  struct Case {
    uint64_t Offset;
    const char *Name;
    uint32_t Value;
  } cases[] = {{SDCFG0, "SDCFG0", 0x7C400000}, {SDCFG1, "SDCFG1", 0x40000000},
               {MUXCFG, "MUXCFG", 0x00001000}, {FTDA, "FTDA", 0},
               {FTDC, "FTDC", 0},              {FTDD, "FTDD", 0},
               {FTBND, "FTBND", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Ctrl, c.Offset, 2, 0xDEADBEEF, &mt), c.Value);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(prop(Ctrl, c.Name), c.Value);
    EXPECT_EQ(prop(Ctrl, (std::string(c.Name) + "ColdResetValue").c_str()),
              c.Value);
  }
  EXPECT_EQ(prop(Ctrl, "SDCFG0ResetMask"), 0xFFFF8000u);
  EXPECT_EQ(prop(Ctrl, "ahb.pnp.identReg"), 0x0105D000u);
  EXPECT_EQ(prop(Ctrl, "ahb.pnp.bar", 0), 0u);
  EXPECT_TRUE(Log.empty());
}

TEST_F(MMCtrlTest, WriteMasks) {
  struct Case {
    const char *Name;
    uint64_t Offset;
    uint32_t Written;
    uint32_t Stored;
  } cases[] = {
      {"SDCFG0 keeps bits 13:11", SDCFG0, 0xFFFFFFFF, 0xFFFFC7FF},
      {"SDCFG0 ignores written bits 13:11", SDCFG0, 0x00003800 | 0x1, 0x1},
      {"SDCFG1 takes bits 30 and 15:13", SDCFG1, 0xFFFFFFFF, 0x4000E000},
      {"SDCFG1 written with 0", SDCFG1, 0, 0},
      {"MUXCFG takes bits 7:0", MUXCFG, 0x12345678, 0x00001078},
      {"FTDA drops bits 1:0", FTDA, 0xFFFFFFFF, 0xFFFFFFFC},
      {"FTDC takes everything", FTDC, 0x89ABCDEF, 0x89ABCDEF},
      {"FTBND drops bits 2:0", FTBND, 0xFFFFFFFF, 0xFFFFFFF8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    resetDevice(Ctrl, 0);
    vorn_MemTransaction mt;
    write(Ctrl, c.Offset, c.Written, 2, &mt);
    EXPECT_EQ(mt.Cycles, 0u);
    EXPECT_EQ(read(Ctrl, c.Offset), c.Stored);
  }
  // SDCFG1's kept bits are those of the value before the write.
  write(Ctrl, SDCFG1, 0xFFFFFFFF);
  setProp(Ctrl, "SDCFG1", 0x12345678);
  write(Ctrl, SDCFG1, 0);
  EXPECT_EQ(read(Ctrl, SDCFG1), 0x12345678u & 0xBFFF1FFFu);
  EXPECT_TRUE(Log.empty());
}

TEST_F(MMCtrlTest, FtddIsReadOnly) {
  setProp(Ctrl, "FTDD", 0x5555);
  write(Ctrl, FTDD, 0xFFFFFFFF);
  EXPECT_EQ(read(Ctrl, FTDD), 0x5555u);
  LogLine error = line("Wrote to FTDD register, which is read only");
  EXPECT_EQ(error.Category, 2u);
  EXPECT_EQ(error.Level, voLL_Error);
}

TEST_F(MMCtrlTest, Resets) {
  struct Case {
    const char *Name;
    int Kind;
    uint64_t Offset;
    uint32_t Written;
    uint32_t After;
  } cases[] = {
      {"warm SDCFG0 keeps bits 14:0", 1, SDCFG0, 0x00000001, 0x7C400001},
      {"cold SDCFG0", 0, SDCFG0, 0x00000001, 0x7C400000},
      {"warm SDCFG1", 1, SDCFG1, 0x0000E000, 0x40000000},
      {"warm MUXCFG", 1, MUXCFG, 0xFF, 0x1000},
      {"warm FTDA", 1, FTDA, 0x100, 0},
      {"warm FTBND keeps everything", 1, FTBND, 0x108, 0x108},
      {"cold FTBND", 0, FTBND, 0x108, 0},
      {"cold FTDC keeps its value", 0, FTDC, 0x77, 0x77},
      {"warm FTDC keeps its value", 1, FTDC, 0x77, 0x77},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    resetDevice(Ctrl, 0);
    write(Ctrl, c.Offset, c.Written);
    resetDevice(Ctrl, c.Kind);
    EXPECT_EQ(read(Ctrl, c.Offset), c.After);
  }
  setProp(Ctrl, "FTDD", 0x99);
  resetDevice(Ctrl, 0);
  EXPECT_EQ(read(Ctrl, FTDD), 0x99u);

  // The reset values and mask come from the register's record.
  setProp(Ctrl, "SDCFG0ResetValue", 0x7C40FFFF);
  write(Ctrl, SDCFG0, 0x00000001);
  resetDevice(Ctrl, 1);
  EXPECT_EQ(read(Ctrl, SDCFG0), 0x7C408001u);
  setProp(Ctrl, "SDCFG0ColdResetValue", 0x12340000);
  resetDevice(Ctrl, 0);
  EXPECT_EQ(read(Ctrl, SDCFG0), 0x12340000u);
}

TEST_F(MMCtrlTest, UnknownOffsets) {
  for (uint64_t offset : {0x08u, 0x10u, 0x1Cu, 0x02u, 0x34u, 0x100u}) {
    SCOPED_TRACE(offset);
    Log.clear();
    vorn_MemTransaction mt;
    EXPECT_EQ(read(Ctrl, offset, 2, 0xDEADBEEF, &mt), 0u);
    EXPECT_EQ(mt.Cycles, 0u);
    char text[64];
    std::snprintf(text, sizeof text, "Reading unknown register at offset 0x%x",
                  unsigned(offset));
    LogLine warning = line(text);
    EXPECT_EQ(warning.Category, 2u);
    EXPECT_EQ(warning.Level, voLL_Warning);
    write(Ctrl, offset, 0xFFFFFFFF);
    std::snprintf(text, sizeof text, "Writing unknown register at offset 0x%x",
                  unsigned(offset));
    EXPECT_EQ(logged(text), 1);
  }
  EXPECT_EQ(read(Ctrl, SDCFG0), 0x7C400000u);
}

TEST_F(MMCtrlTest, ForcedAndFlippedBitsApplyToReadsOnly) {
  write(Ctrl, FTDA, 0x100);
  setProp(Ctrl, "FTDAForcedBits", 0x1);
  EXPECT_EQ(read(Ctrl, FTDA), 0x101u);
  setProp(Ctrl, "FTDAForcedFlippedBits", 0x300);
  EXPECT_EQ(read(Ctrl, FTDA), 0x201u);
  EXPECT_EQ(prop(Ctrl, "FTDA"), 0x100u); // stored value untouched
  setProp(Ctrl, "FTDAForcedBits", 0);
  setProp(Ctrl, "FTDAForcedFlippedBits", 0);
  EXPECT_EQ(read(Ctrl, FTDA), 0x100u);
}

struct Seen {
  std::vector<std::string> Events;
};

void onNotification(void *Arg, vorn_Object *, void *Info) {
  auto *mt = static_cast<vorn_MemTransaction *>(Info);
  static_cast<Seen *>(Arg)->Events.push_back(std::to_string(mt->Value));
  mt->Value = 0x40; // a post-read observer may change the value
}
void onReset(void *Arg, vorn_Object *, void *Info) {
  static_cast<Seen *>(Arg)->Events.push_back(
      "reset " + std::to_string(*static_cast<int *>(Info)));
}

TEST_F(MMCtrlTest, NotificationsAroundAccessesAndResets) {
  Seen seen;
  vorn_memoryMappedRegisterEnablePostRead(Ctrl, nullptr, "FTDA");
  vorn_memoryMappedRegisterEnablePreReset(Ctrl, nullptr, "FTDA");
  vorn_memoryMappedRegisterEnablePostWrite(Ctrl, nullptr, "FTDD");
  ASSERT_EQ(vorn_subscribeNotification("vorn.register.FTDA.postRead", Ctrl,
                                       &seen, onNotification),
            0);
  ASSERT_EQ(vorn_subscribeNotification("vorn.register.FTDA.preReset", Ctrl,
                                       &seen, onReset),
            0);
  ASSERT_EQ(vorn_subscribeNotification("vorn.register.FTDD.postWrite", Ctrl,
                                       &seen, onNotification),
            0);
  write(Ctrl, FTDA, 0x100);
  setProp(Ctrl, "FTDAForcedBits", 0x1);
  EXPECT_EQ(read(Ctrl, FTDA), 0x41u); // observer's value, then forced bits
  write(Ctrl, FTDD, 1);               // refused: no notification
  resetDevice(Ctrl, 1);
  EXPECT_EQ(seen.Events, (std::vector<std::string>{"256", "reset 1"}));
}

TEST_F(MMCtrlTest, RegistersByDescriptionAndMapping) {
  uint64_t value = 0;
  uint32_t size = 0;
  ASSERT_EQ(vorn_registerRead(Ctrl, "default", "SDCFG1", &value, &size), 1);
  EXPECT_EQ(value, 0x40000000u);
  EXPECT_EQ(size, 4u);
  ASSERT_EQ(vorn_registerWrite(Ctrl, "default", "MUXCFG", 0x12345678), 1);
  EXPECT_EQ(read(Ctrl, MUXCFG), 0x00001078u);
  const vorn_RegisterMetaData *meta =
      vorn_registerGetMetaData(Ctrl, "default", "FTBND");
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->Offset, 0x30u);
  EXPECT_EQ(meta->Flags, 0x800u);

  auto *access = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(Ctrl, "MemAccessIface", 0));
  ASSERT_NE(access->getCapabilities, nullptr);
  const vorn_MemAccessCapabilities *caps = access->getCapabilities(Ctrl);
  EXPECT_EQ(caps->TransactionBaseSizes, 0x0440u);
  EXPECT_EQ(caps->Kind, voMK_MMIO);
  EXPECT_EQ(caps->Endianness, voME_BigEndian);
  setProp(Ctrl, "ahb.pnp.bar", 0x0000FFF2, 0);
  mapAt(Ctrl, 0xFFE00000);
  EXPECT_EQ(prop(Ctrl, "ahb.pnp.bar", 0), 0xFFE0FFF2u);
  access->mapped(Ctrl, 0x40000000, 0x1000);
  EXPECT_EQ(prop(Ctrl, "ahb.pnp.bar", 0), 0x4000FFF2u);
  EXPECT_EQ(vorn_getInterface(Ctrl, "ApbIface", 0), nullptr);
}

} // namespace
} // namespace grlibtest
} // namespace vorn
