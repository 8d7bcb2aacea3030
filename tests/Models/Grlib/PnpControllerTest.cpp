//===- PnpControllerTest.cpp - The AHB and APB plug-and-play areas --------===//

#include "GrlibTestSupport.h"

#include "vorn/Support/OutStream.h"

namespace vorn {
namespace grlibtest {
namespace {

using PnpController = GrlibTest;

// Each slave slot takes 8 bytes, the configuration word and then the address word, so slot 2 is
// read at 0x10 and 0x14. The address word carries bits 19:8 of the slave's address in its top 12
// bits: 0x80000200 gives 0x002.
TEST_F(PnpController, ApbAreaListsSlavesWithTheirBars) {
  vorn_Object *apb = create("ApbCtrl", "apbctrl0");
  vorn_Object *irq = create("IrqMp", "irqmp0");
  mapAt(apb, 0x800FF000);
  mapAt(irq, 0x80000200);
  ASSERT_EQ(vorn_connect(apb, "slaves[2]", irq, "ApbIface"), 0);

  EXPECT_EQ(read(apb, 0x10), 0x0100D060u);
  EXPECT_EQ(read(apb, 0x14), 0x0020FFF1u);
  // The bridge's own record is an AHB one, whose top 12 bits are bits 31:20 of the address:
  // 0x800FF000 gives 0x800. The property and the interface show the same record.
  EXPECT_EQ(prop(apb, "pnp.bar", 0), 0x8000FFF2u);
  auto *ahb =
      static_cast<vorn_AhbIface *>(vorn_getInterface(apb, "AhbIface", 0));
  ASSERT_NE(ahb, nullptr);
  EXPECT_EQ(ahb->getAhbPnp(apb)->Bar[0], 0x8000FFF2u);

  // A device remapped later is seen by the next read.
  mapAt(irq, 0x80000300);
  EXPECT_EQ(read(apb, 0x14), 0x0030FFF1u);

  vorn_MemTransaction mt;
  // The value starts as 0x1234, so the 0 shows that an empty slot is answered and not skipped.
  read(apb, 0x18, 2, 0x1234, &mt); // empty slot 3
  EXPECT_EQ(mt.Value, 0u);
  EXPECT_EQ(mt.Cycles, 0u);
  EXPECT_TRUE(Log.empty());
}

TEST_F(PnpController, ApbSubWordReads) {
  vorn_Object *apb = create("ApbCtrl", "apbctrl0");
  vorn_Object *uart = create("ApbUart", "uart0");
  ASSERT_EQ(vorn_connect(apb, "slaves[1]", uart, "ApbIface"), 0);
  mapAt(uart, 0x80000100);
  // Slot 1 starts at 0x8 and holds 0x0100C022 and 0x0010FFF1. Narrow reads pick big-endian parts:
  // byte 0x8 is 0x01, byte 0xB is 0x22. An 8-byte read gives the one word at its offset, not the
  // pair.
  struct Case {
    uint64_t Offset;
    unsigned SizeLog2;
    uint64_t Expected;
  } cases[] = {
      {0x8, 0, 0x01},      {0xB, 0, 0x22},       {0xA, 1, 0xC022},
      {0x8, 1, 0x0100},    {0xC, 2, 0x0010FFF1}, {0x8, 3, 0x0100C022},
      {0xF, 0, 0xF1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Offset);
    EXPECT_EQ(read(apb, c.Offset, c.SizeLog2), c.Expected);
  }
}

TEST_F(PnpController, ApbWritesChangeNothingAndLongMappingsStayInTheList) {
  vorn_Object *apb = create("ApbCtrl", "apbctrl0");
  vorn_Object *irq = create("IrqMp", "irqmp0");
  ASSERT_EQ(vorn_connect(apb, "slaves[0]", irq, "ApbIface"), 0);
  vorn_MemTransaction mt;
  write(apb, 0x0, 0xFFFFFFFF, 2, &mt);
  EXPECT_EQ(mt.Cycles, 0u);
  EXPECT_EQ(prop(irq, "pnp.config"), 0x0100D060u);
  // An offset beyond the 4 KiB area folds onto it instead of indexing past
  // the 512 slaves.
  EXPECT_EQ(read(apb, 0x1000), 0x0100D060u);
  // 0xFFFF8 folds to 0xFF8, which is slot 511, the last one, and empty here.
  EXPECT_EQ(read(apb, 0xFFFF8), 0u);
}

// Entries are 32 bytes long, masters from 0x000 and slaves from 0x800, so slave 1 starts at 0x820.
// Within an entry the identifier is at 0x00, the user words follow at 0x04 and the bank address
// registers at 0x10.
TEST_F(PnpController, AhbAreaMastersSlavesAndSystemIdentifier) {
  vorn_Object *ahb = create("AhbCtrl", "ahbctrl0");
  vorn_Object *apb = create("ApbCtrl", "apbctrl0");
  vorn_Object *bridge = create("AHB2AHB", "bridge0");
  setProp(bridge, "masterPnp.ident", 0x01048000);
  setProp(bridge, "masterPnp.user", 0x11111111, 0);
  mapAt(apb, 0x800FF000);
  ASSERT_EQ(vorn_connect(ahb, "masters[0]", bridge, "MasterAhbIface"), 0);
  ASSERT_EQ(vorn_connect(ahb, "slaves[1]", apb, "AhbIface"), 0);

  EXPECT_EQ(read(ahb, 0x000), 0x01048000u);
  EXPECT_EQ(read(ahb, 0x004), 0x11111111u);
  EXPECT_EQ(read(ahb, 0x820), 0x01006000u);
  EXPECT_EQ(read(ahb, 0x830), 0x8000FFF2u);
  EXPECT_EQ(read(ahb, 0x830, 0), 0x8000FFF2u); // whatever the size

  // Misaligned read of a present entry: logged, Value left alone.
  EXPECT_EQ(read(ahb, 0x822, 2, 0x5A5A), 0x5A5Au);
  EXPECT_EQ(line("invalid pnp read 2082").Level, voLL_Error);

  // An empty entry reads 0 and says which.
  vorn_MemTransaction mt;
  // 0x844 lies 0x44 past the start of the slaves: 0x44 / 0x20 is slave 2, with 4 bytes left over,
  // the "index" of the message.
  read(ahb, 0x844, 2, 0x77, &mt);
  EXPECT_EQ(mt.Value, 0u);
  EXPECT_EQ(mt.Cycles, 0u);
  EXPECT_EQ(line("Unknown device, index: 4 offset: 844, pa=844, slave idx=2")
                .Level,
            voLL_Info);

  // The identifier answers at 0xFF0 while slave 63 is empty.
  EXPECT_EQ(read(ahb, 0xFF0), 0u);
  // Slave 63 starts at 0x800 + 63 * 32 = 0xFE0, so 0xFF0 is its first bank address register. The
  // identifier borrows that word and needs enableSoCID; once a slave is connected there, the
  // slave's own register wins.
  setProp(ahb, "config.enableSoCID", 1);
  setProp(ahb, "config.SoCID", 0x0000ABCD);
  EXPECT_EQ(read(ahb, 0xFF0), 0x0000ABCDu);
  ASSERT_EQ(vorn_connect(ahb, "slaves[63]", bridge, "SlaveAhbIface"), 0);
  EXPECT_EQ(read(ahb, 0xFF0), 0x0000FFF3u);

  write(ahb, 0x000, 0, 2, &mt);
  EXPECT_EQ(mt.Cycles, 0u);
  EXPECT_EQ(read(ahb, 0x000), 0x01048000u);
}

TEST_F(PnpController, AhbPrintListsMastersThenSlaves) {
  vorn_Object *ahb = create("AhbCtrl", "ahbctrl0");
  vorn_Object *bridge = create("AHB2AHB", "bridge0");
  // The same bridge object is connected through two interfaces, as master 3 and as slave 0. The
  // listing keeps those indexes and leaves out the slots without a device.
  ASSERT_EQ(vorn_connect(ahb, "masters[3]", bridge, "MasterAhbIface"), 0);
  ASSERT_EQ(vorn_connect(ahb, "slaves[0]", bridge, "SlaveAhbIface"), 0);
  auto *obj =
      static_cast<vorn_ObjectIface *>(vorn_getInterface(ahb, "ObjectIface", 0));
  ASSERT_NE(obj, nullptr);
  testing::internal::CaptureStdout();
  obj->printObject(ahb);
  // The output goes through the library's own stream, which has to be flushed before the captured
  // text is fetched, or part of it could still sit in the buffer.
  outs().flush();
  // Eight words for an AHB record: the identifier, three user words and four bank address
  // registers.
  const char *words = " 0x01020000 0x00000000 0x00000000 0x00000000 "
                      "0x0000fff3 0x00000000 0x00000000 0x00000000\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::string("Master Interfaces\n\t3: bridge0") + words +
                "Slave Interfaces\n\t0: bridge0" + words);
}

// An APB record prints two words, configuration and address. The uart is not mapped here, so the
// address field in 0x0000fff1 is 0.
TEST_F(PnpController, PrintListsConnectedEntries) {
  vorn_Object *apb = create("ApbCtrl", "apbctrl0");
  vorn_Object *uart = create("ApbUart", "uart0");
  ASSERT_EQ(vorn_connect(apb, "slaves[1]", uart, "ApbIface"), 0);
  auto *obj =
      static_cast<vorn_ObjectIface *>(vorn_getInterface(apb, "ObjectIface", 0));
  ASSERT_NE(obj, nullptr);
  testing::internal::CaptureStdout();
  obj->printObject(apb);
  outs().flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Slave Interfaces\n\t1: uart0 0x0100c022 0x0000fff1\n");
}

} // namespace
} // namespace grlibtest
} // namespace vorn
