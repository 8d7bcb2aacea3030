//===- RegisterBlocksTest.cpp - GUTS, ECM and L2/SRAM register files -------===//

#include "P2020TestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

class RegisterBlocksTest : public P2020Test {};

TEST_F(RegisterBlocksTest, GlobalUtilitiesTable) {
  vorn_Object *g = create("GUTS", "guts");
  struct Case {
    uint32_t Offset, Reset;
    const char *ReadOnly; ///< the write message, or null when stored
  } cases[] = {
      {0x000, 0x02010E02, "Wrote to PORPLLSR which is read only"},
      {0x004, 0x8F370000, "Wrote to PORBMSR which is read only"},
      {0x00C, 0x9B013C80, "Wrote to PORDEVSR which is read only"},
      {0x020, 0, "Wrote to GPPORCR which is read only"},
      {0x08C, 0x000000E0, nullptr},
      {0x0A0, 0x80211051, "Wrote to PVR which is read only"},
      {0x0A4, 0x80E20021, "Wrote to SVR which is read only"},
      {0x0B0, 0, nullptr},
      {0x0C0, 0, "Wrote to IOVSELSR which is read only"},
      {0xF64, 0, nullptr},
      {0x3008, 0x00802040, nullptr},
      {0x3018, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.Offset));
    EXPECT_EQ(read(g, c.Offset), c.Reset);
    Log.clear();
    // 0x2 differs from the reset values in the table, so a stored write and a refused one can be
    // told apart.
    write(g, c.Offset, 0x2);
    if (c.ReadOnly) {
      EXPECT_EQ(read(g, c.Offset), c.Reset);
      // Category 2 is the log category of target errors, also used by the L2 table below.
      EXPECT_EQ(line(c.ReadOnly).Category, 2u);
    } else {
      EXPECT_EQ(read(g, c.Offset), 0x2u) << "RSTCR stores and resets nothing";
      EXPECT_TRUE(Log.empty());
    }
  }
  // SRDSCR element 3 has no address; unknown offsets are silent.
  Log.clear();
  for (uint32_t off : {0x300Cu, 0x008u, 0x4000u}) {
    // The start value comes back unchanged, and nothing is logged for the read or the write.
    EXPECT_EQ(read(g, off, 0x5A5A), 0x5A5Au);
    write(g, off, 7);
  }
  EXPECT_TRUE(Log.empty());
  // The property reaches element 3 even though no register offset does.
  setProp(g, "SRDSCR", 9, 3);
  EXPECT_EQ(prop(g, "SRDSCR", 3), 9u);
  resetDevice(g);
  // The table loop left 0x2 in this register, so 0 here shows that the reset works on stored
  // values.
  EXPECT_EQ(read(g, 0x0B0), 0u);
  EXPECT_EQ(prop(g, "SRDSCR", 2), 0x00802040u);
}

TEST_F(RegisterBlocksTest, CoherencyModule) {
  vorn_Object *e = create("ECM", "ecm");
  EXPECT_EQ(read(e, 0x000), 3u);
  EXPECT_EQ(read(e, 0xBF8), 0x00010000u);
  prop(e, "EEDR");
  setProp(e, "EEDR", 0x12345678);
  write(e, 0xE00, 0x80000000);
  EXPECT_EQ(read(e, 0xE00), 0x12345678u) << "0x80000000 leaves EEDR";
  // With bit 0 added the write empties the whole register, not just the bits written as ones.
  write(e, 0xE00, 0x80000001);
  EXPECT_EQ(read(e, 0xE00), 0u);
  write(e, 0xBF8, 1);
  EXPECT_EQ(read(e, 0xBF8), 0x00010000u);
  EXPECT_EQ(logged("Trying to write into read-only reagister"), 1);
  EXPECT_EQ(read(e, 0x004, 0x77), 0x77u);
  EXPECT_EQ(logged("Unknown register at offset 0x4"), 1);
}

TEST_F(RegisterBlocksTest, L2SramTable) {
  vorn_Object *l = create("L2_SRAM", "l2");
  EXPECT_EQ(prop(l, "L2CTL"), 0x20000000u);
  struct Case {
    uint32_t Offset;
    uint32_t ReadBack; ///< after writing 0x1234
    const char *Error; ///< a target error of the write, or ""
  } cases[] = {
      {0x000, 0, ""},
      {0x004, 0, ""},
      {0x034, 0, ""}, // L2CEWAREA[2]
      {0x108, 0, ""}, // L2SRBAR[1]
      {0xE20, 0, "Wrote to read-only L2CAPTDATAHI register"},
      {0xE28, 0, "Wrote to read-only L2CAPTECC register"},
      {0xE4C, 0x1234, ""},
      {0xE50, 0, "Wrote to read-only L2ERRADDRL register"},
      {0xE58, 0x1234, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.Offset));
    Log.clear();
    // Most of these registers read as 0 whatever they hold. L2CTL resets to 0x20000000, as the
    // property shows, so state has to be checked through properties.
    EXPECT_EQ(read(l, c.Offset), 0u);
    write(l, c.Offset, 0x1234);
    EXPECT_EQ(read(l, c.Offset), c.ReadBack);
    // Two reads were made since the log was cleared, one before and one after the write. The
    // substr call drops the 0x, which the log line does not have.
    EXPECT_EQ(logged("Reading register " + hex(c.Offset).substr(2)), 2);
    EXPECT_EQ(logged("Writing register " + hex(c.Offset).substr(2)), 1);
    if (*c.Error) {
      EXPECT_EQ(line(c.Error).Category, 2u);
    }
  }
  EXPECT_EQ(prop(l, "L2CWAP"), 0x1234u) << "the property shows the store";
  EXPECT_EQ(prop(l, "L2CEWAREA", 2), 0x1234u);
  // Write one to clear.
  setProp(l, "L2ERRDET", 0xF0);
  // The ones clear bits 4 and 5: 0xF0 without 0x30 leaves 0xC0.
  write(l, 0xE40, 0x30);
  EXPECT_EQ(prop(l, "L2ERRDET"), 0xC0u);
  Log.clear();
  // An offset without a register gives 0 in place of the start value 0x99, and both accesses are
  // logged.
  EXPECT_EQ(read(l, 0x008, 0x99), 0u);
  write(l, 0x008, 1);
  EXPECT_EQ(logged("Read non existing register att offset 0x00000008"), 1);
  EXPECT_EQ(logged("Write non existing register att offset 0x00000008"), 1);
  resetDevice(l);
  EXPECT_EQ(prop(l, "L2CTL"), 0x20000000u);
  EXPECT_EQ(prop(l, "L2ERRCTL"), 0u);
}

class DDRTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ddr = create("DDR", "ddrc");
    Irq = stub<StubIrq>("P2020StubIrq", "pic");
    connect(Ddr, "irqCtrl", &Irq->Super, "IrqCtrlIface");
    // The links run both ways: the controller reaches the memory space here, and the space reports
    // reads of marked bytes to the controller through the two handler connections below.
    connect(Ddr, "memorySpace", Ms, "MemorySpaceIface");
    connect(Ms, "upsetHandlers", Ddr, "CorrectableErrorIface");
    connect(Ms, "faultyHandlers", Ddr, "UncorrectableErrorIface");
    Initiator = core("cpu0")->obj();
  }
  void mark(uint64_t A, vorn_MemoryAttr Attr) {
    // Marks four bytes, the width that get32 and put32 access.
    space()->setMemAttr(Ms, A, 4, Attr);
  }
  vorn_Object *Ddr = nullptr;
  StubIrq *Irq = nullptr;
};

TEST_F(DDRTest, WindowDecode) {
  EXPECT_EQ(read(Ddr, 0x104), 0x00110105u);
  EXPECT_EQ(read(Ddr, 0x110), 0x03000000u);
  EXPECT_EQ(read(Ddr, 0x130), 0x20000000u);
  EXPECT_EQ(read(Ddr, 0xBFC), 0x00000300u);
  // Offset 0x084 is element 1 of CS_CONFIG. Reading 0x008 afterwards shows that element 1 of the
  // neighbouring array was not hit by mistake.
  write(Ddr, 0x084, 0xABCD);
  EXPECT_EQ(read(Ddr, 0x084), 0xABCDu);
  EXPECT_EQ(prop(Ddr, "CS_CONFIG", 1), 0xABCDu);
  EXPECT_EQ(read(Ddr, 0x008), 0u) << "CS_BNDS[1] untouched";
  // Element 4 of TIMING_CFG lies apart from the others, so its decoding needs a check of its own.
  write(Ddr, 0x160, 0x44);
  EXPECT_EQ(prop(Ddr, "TIMING_CFG", 4), 0x44u);
  write(Ddr, 0xB20, 1);
  EXPECT_EQ(read(Ddr, 0xB20), 0u);
  EXPECT_EQ(logged("Trying to write into read-only reagister"), 1);
  EXPECT_EQ(read(Ddr, 0x004, 0x42), 0x42u);
  EXPECT_EQ(logged("Unknown register at offset 0x4"), 1);
}

TEST_F(DDRTest, CorrectableReadsCountToTheThreshold) {
  put32(0x100, 0xCAFEF00D);
  // The mark has to follow the put32, because a write to the word removes it.
  mark(0x100, voMA_Upset);
  // The threshold 3 sits from bit 16 up and the error count in the low bits, so the register goes
  // 0x00030001, 0x00030002 and back to 0x00030000 on the third read.
  write(Ddr, 0xE58, 0x00030000);
  // Enables the interrupt for status bit 2, the correctable error.
  write(Ddr, 0xE48, 0x4);
  EXPECT_EQ(get32(0x100), 0xCAFEF00Du) << "data is not corrupted";
  EXPECT_EQ(read(Ddr, 0xE58), 0x00030001u);
  get32(0x100);
  EXPECT_EQ(read(Ddr, 0xE58), 0x00030002u);
  EXPECT_EQ(read(Ddr, 0xE40), 0u);
  EXPECT_TRUE(Irq->Calls.empty());
  // The third read reaches the threshold: the count restarts, status bit 2 is set, the interrupt
  // is raised and the failing address 0x100 is captured.
  get32(0x100);
  EXPECT_EQ(read(Ddr, 0xE58), 0x00030000u);
  EXPECT_EQ(read(Ddr, 0xE40), 0x4u);
  EXPECT_EQ(Irq->Calls, std::vector<std::string>{"raise(2)"});
  EXPECT_EQ(read(Ddr, 0xE50), 0x100u);
  EXPECT_EQ(read(Ddr, 0xE4C) & 0x3001, 0x2001u);
  // Three more reads reach the threshold again. Bit 2 is still set from the first time, so bit 31
  // is added to report multiple errors.
  for (int i = 0; i < 3; ++i)
    get32(0x100);
  EXPECT_EQ(read(Ddr, 0xE40), 0x80000004u) << "a second crossing";

  // Threshold 0: every read detects; a write clears the mark.
  write(Ddr, 0xE40, 0xFFFFFFFF);
  write(Ddr, 0xE58, 0);
  get32(0x100);
  EXPECT_EQ(read(Ddr, 0xE40), 0x4u);
  put32(0x100, 1);
  // Clears the status by writing ones, so the last check sees only what the read after it does.
  write(Ddr, 0xE40, 0xFFFFFFFF);
  get32(0x100);
  EXPECT_EQ(read(Ddr, 0xE40), 0u) << "the mark went with the write";
}

TEST_F(DDRTest, UncorrectableAndDisabled) {
  mark(0x200, voMA_Faulty);
  // Bit 3 is the uncorrectable error. It has no threshold: both reads below raise the interrupt,
  // and the second one adds bit 31.
  write(Ddr, 0xE48, 0x8);
  get32(0x200);
  get32(0x200);
  EXPECT_EQ(read(Ddr, 0xE40), 0x80000008u);
  EXPECT_EQ(Irq->Calls, (std::vector<std::string>{"raise(2)", "raise(2)"}));
  EXPECT_EQ((read(Ddr, 0xE4C) >> 24) & 7, 2u) << "the transaction size";
  write(Ddr, 0xE40, 0xFFFFFFFF);
  // Bit 3 of 0xE44 turns detection off, so the read that follows leaves no status.
  write(Ddr, 0xE44, 0x8);
  get32(0x200);
  // Unlike the upset mark in the test above, this mark survives the write, so the read after
  // detection is turned on again reports it.
  put32(0x200, 5);
  write(Ddr, 0xE44, 0);
  get32(0x200);
  EXPECT_EQ(read(Ddr, 0xE40), 0x8u) << "disabled: no report, mark kept";
}

} // namespace
} // namespace p2020test
} // namespace vorn
