//===- PICTest.cpp - Selection, acknowledge and routing of the PIC ---------===//

#include "P2020TestSupport.h"

namespace vorn {
namespace p2020test {
namespace {

class PICTest : public PICFixture {
protected:
  void SetUp() override {
    PICFixture::SetUp();
    // Both steps are needed for a second core: the connection supplies the object, and config.nCpu
    // makes the PIC serve it.
    connect(Pic, "cpu[1]", Core1->obj(), "CpuIface");
    setProp(Pic, "config.nCpu", 2);
    Internal = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(Pic, "InternalIrqIface", 0));
    External = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(Pic, "ExternalIrqIface", 0));
  }
  /// Internal interrupt n: vector, priority, level sense, destination.
  void internal(unsigned N, uint32_t Vector, unsigned Priority,
                uint32_t Dr = 1, bool Level = false) {
    // Vector in the low bits, priority from bit 16, level sense in bit 22. internal(1, 0x99, 9)
    // writes 0x00090099 to 0x10220.
    write(Pic, 0x10200 + 0x20 * N,
          Vector | (Priority << 16) | (Level ? 0x00400000 : 0));
    // One bit per core: 1 sends the interrupt to core 0, 2 to core 1. Bits 31 to 29 choose other
    // routes, as CriticalRoutingSkipsThePendingSets shows.
    write(Pic, 0x10210 + 0x20 * N, Dr);
  }
  // The read has side effects: it moves the selected source into service. The core passed as
  // initiator decides which core acknowledges, so the same offset serves both.
  uint32_t ack(StubCore *C) {
    return uint32_t(read(Pic, 0x00A0, 0, 2, C->obj()));
  }
  void eoi(StubCore *C) { write(Pic, 0x00B0, 0, 2, C->obj()); }
  // Sets the core's task priority. A source must be above it to be signalled, so most tests start
  // by writing 0.
  void ctpr(StubCore *C, uint32_t V) { write(Pic, 0x0080, V, 2, C->obj()); }
  std::vector<std::string> take(StubCore *C) {
    std::vector<std::string> out;
    // The swap empties the core's log, so the next check sees only calls made after this one.
    out.swap(C->Irq);
    return out;
  }

  vorn_IrqCtrlIface *Internal = nullptr, *External = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(PICTest, HigherPriorityFirstThenTheOtherAfterItsEnd) {
  ctpr(Core0, 0);
  internal(0, 0x55, 5);
  internal(1, 0x99, 9);
  Internal->raiseInterrupt(Pic, 0);
  Internal->raiseInterrupt(Pic, 1);
  EXPECT_EQ(take(Core0), (Calls{"raise(0)", "raise(0)"}));
  EXPECT_EQ(ack(Core0), 0x99u);
  // Acknowledging takes the request away, and the source with priority 5 has to wait until the end
  // of interrupt for 9 raises the line again.
  EXPECT_EQ(take(Core0), Calls{"lower(0)"}) << "5 is below 9 in service";
  eoi(Core0);
  EXPECT_EQ(take(Core0), Calls{"raise(0)"});
  EXPECT_EQ(ack(Core0), 0x55u);
  eoi(Core0);
  EXPECT_EQ(ack(Core0), 0xFFFFu) << "nothing pending: the spurious vector";
}

TEST_F(PICTest, SelectionTable) {
  struct Case {
    const char *What;
    // Internal line n is source 40 + n and external line n is source 28 + n, so at equal priority
    // external lines come first.
    unsigned PrioA, PrioB; ///< internal 0 (source 40) and external 0 (28)
    uint32_t DrA;
    uint32_t Ctpr;
    bool MaskA;
    uint32_t Irr;   ///< the source selected for core 0
    bool Signalled; ///< core 0 got a request
  } cases[] = {
      {"equal priorities: lower source number", 7, 7, 1, 0, false, 28, true},
      {"higher priority wins", 8, 7, 1, 0, false, 40, true},
      {"task priority equal: selected, not signalled", 6, 0, 1, 6, false, 40,
       false},
      {"task priority above", 6, 0, 1, 9, false, 40, false},
      {"masked source is not selected", 8, 7, 1, 0, true, 28, true},
      {"winner routed to core 1 only", 8, 7, 2, 0, false, 40, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.What);
    // Each row needs a fresh PIC, since pending and in-service sources of the row before would
    // change the selection.
    vorn_objsysClearObjects();
    SetUp();
    ctpr(Core0, c.Ctpr);
    internal(0, 0xA, c.PrioA, c.DrA);
    write(Pic, 0x10000, 0xB | (c.PrioB << 16));
    write(Pic, 0x10010, 1);
    if (c.MaskA)
      write(Pic, 0x10200, 0x8000000A | (c.PrioA << 16));
    Internal->raiseInterrupt(Pic, 0);
    External->raiseInterrupt(Pic, 0);
    // IRR shows the selection even where no request is sent. With task priority 6 and source
    // priority 6, source 40 is selected but core 0 is not signalled.
    EXPECT_EQ(prop(Pic, "IRR", 0), c.Irr);
    // The log can hold several calls, as both raises may change the line, so one raise(0) anywhere
    // counts.
    bool signalled = false;
    for (const std::string &r : Core0->Irq)
      signalled |= r == "raise(0)";
    EXPECT_EQ(signalled, c.Signalled);
  }
  // Message sources come before internal ones at equal priority.
  vorn_objsysClearObjects();
  SetUp();
  ctpr(Core0, 0);
  internal(0, 0xA, 4);
  // Priority 4 and vector 0xC2, the same priority as internal 0. The internal line is raised first
  // below, so the message wins by its source number and not by arrival.
  write(Pic, 0x11600 + 0x20 * 2, 0x000400C2); // MIVPR2
  write(Pic, 0x1500, 0xF);                    // MER A
  Internal->raiseInterrupt(Pic, 0);
  write(Pic, 0x1420, 0x1234); // message 2
  EXPECT_EQ(ack(Core0), 0xC2u);
}

TEST_F(PICTest, LevelSourcesStayPendingUntilLowered) {
  ctpr(Core0, 0);
  // Sense is writable for external sources only.
  write(Pic, 0x10000 + 0x20 * 3, 0x00440033);
  write(Pic, 0x10010 + 0x20 * 3, 1);
  internal(4, 0x44, 2);
  External->raiseInterrupt(Pic, 3);
  EXPECT_EQ(ack(Core0), 0x33u);
  eoi(Core0);
  // Drops the calls logged so far; they are not checked in this test.
  take(Core0);
  // Still pending: signalled again after its end of interrupt.
  EXPECT_EQ(ack(Core0), 0x33u);
  // Lowered while in service: the source leaves the pending set, so after the end of interrupt the
  // spurious vector is read.
  External->lowerInterrupt(Pic, 3);
  eoi(Core0);
  EXPECT_EQ(ack(Core0), 0xFFFFu);
  EXPECT_EQ(logged("Lowering level sensitive interrupt 31"), 1);
  // Lowering an edge source changes nothing.
  Internal->raiseInterrupt(Pic, 4);
  // An edge source was latched when it was raised, so its vector 0x44 can still be acknowledged.
  Internal->lowerInterrupt(Pic, 4);
  EXPECT_EQ(ack(Core0), 0x44u);
}

TEST_F(PICTest, ASourceForCoreZeroBlocksLowerOnesOnCoreOne) {
  ctpr(Core1, 0);
  // One winner is chosen over both cores before its destination is looked at. Priority 9 wins but
  // goes to core 0, so core 1 is not signalled for its own source of priority 3.
  internal(0, 0x10, 9, 1); // core 0 only
  internal(1, 0x11, 3, 2); // core 1
  Internal->raiseInterrupt(Pic, 0);
  Internal->raiseInterrupt(Pic, 1);
  EXPECT_TRUE(Core1->Irq.empty());
  EXPECT_EQ(read(Pic, 0x210A0), 0x10u) << "IACK[1] latched the winner";
  EXPECT_EQ(read(Pic, 0x200A0), 0u);
  // The answer depends on the initiator: core 1 reads 1, and an access without a core reads 0x1F.
  EXPECT_EQ(read(Pic, 0x90, 0, 2, Core1->obj()), 1u) << "who am I";
  EXPECT_EQ(read(Pic, 0x90), 0x1Fu);
}

TEST_F(PICTest, MaskedPendingSourceIsStillAcknowledged) {
  ctpr(Core0, 0);
  internal(2, 0x22, 6);
  // Same vector and priority as before, with mask bit 31 added.
  write(Pic, 0x10200 + 0x40, 0x80060022);
  Internal->raiseInterrupt(Pic, 2);
  EXPECT_TRUE(Core0->Irq.empty());
  EXPECT_EQ(ack(Core0), 0u) << "IACK[0] holds no selection yet";
  // Bit 42 is source 40 + 2: the acknowledge put the masked source into service although it was
  // never signalled and vector 0 was returned.
  EXPECT_EQ(prop(Pic, "ISR", 0), uint64_t(1) << 42);
}

TEST_F(PICTest, CriticalRoutingSkipsThePendingSets) {
  // Bit 30 routes to the critical input of core 0, seen as raise(1) where normal interrupts give
  // raise(0). Bit 29, used below, does the same for core 1.
  internal(5, 0x5, 5, 0x40000000);
  Internal->raiseInterrupt(Pic, 5);
  EXPECT_EQ(take(Core0), Calls{"raise(1)"});
  EXPECT_EQ(read(Pic, 0x1340), 1u << 26) << "CISR1 bit 31 - 5";
  EXPECT_EQ(prop(Pic, "IPR", 0), 0u);
  External->raiseInterrupt(Pic, 2);
  write(Pic, 0x10010 + 0x40, 0x20000000);
  External->raiseInterrupt(Pic, 2);
  EXPECT_EQ(take(Core1), Calls{"raise(1)"});
  EXPECT_EQ(read(Pic, 0x1330), 1u << 9);
  // Bit 31 asks for pass-through, which the PIC only logs.
  write(Pic, 0x10010 + 0x40, 0x80000000);
  External->raiseInterrupt(Pic, 2);
  EXPECT_EQ(logged("Pass-through interrupts not supported"), 1);
}

TEST_F(PICTest, SummaryRegistersAreReadOnly) {
  struct Case {
    uint64_t Offset;
    const char *Message;
  };
  const char *irq = "Trying to write read-only IRQ_OUT_B summary register! ";
  const char *crit = "Trying to write read-only Critical summary register! ";
  const Case cases[] = {{0x1310, irq},  {0x1320, irq},  {0x1324, irq},
                        {0x1330, crit}, {0x1340, crit}, {0x1344, crit}};
  for (const Case &c : cases) {
    Log.clear();
    write(Pic, c.Offset, 0xFFFFFFFF);
    EXPECT_EQ(logged(c.Message), 1) << std::hex << c.Offset;
    EXPECT_EQ(read(Pic, c.Offset), 0u) << std::hex << c.Offset;
  }
  Log.clear();
  // This offset lies between two summary registers, so the check fails if the read-only test is
  // made on a whole address range.
  write(Pic, 0x1314, 0xFFFFFFFF);
  EXPECT_EQ(logged("summary register"), 0) << "0x1314 is no summary register";
}

TEST_F(PICTest, RegisterWindowAndCommands) {
  write(Pic, 0x10210 + 0x20 * 5, 0xE0000003);
  EXPECT_EQ(read(Pic, 0x10210 + 0x20 * 5), 0xE0000003u) << "IIDR5";
  EXPECT_EQ(prop(Pic, "IIDR", 5), 0xE0000003u);
  write(Pic, 0x1384, 0x1234);
  EXPECT_EQ(read(Pic, 0x1384), 0x1234u) << "PMMR2[1]";
  // The kept bits are 31, 23, the priority in 19 to 16 and the vector in 15 to 0. Sense bit 22 is
  // dropped because this is an internal source.
  write(Pic, 0x10200, 0xFFFFFFFF);
  EXPECT_EQ(read(Pic, 0x10200), 0x808FFFFFu) << "A is never writable";
  write(Pic, 0x0000, 1);
  EXPECT_EQ(read(Pic, 0x0000), 0x00400301u);
  EXPECT_EQ(logged("Trying to write read-only Block revision register! "), 1);
  // The start value 0x77 is replaced by 0: the PIC answers unknown reads itself.
  EXPECT_EQ(read(Pic, 0x0004, 0x77), 0u);
  EXPECT_EQ(logged("Read unknown register @ 0x00000004"), 1);

  // 64, 12 and 2 are the first numbers out of range for internal lines, external lines and
  // processors.
  EXPECT_EQ(command(Pic, "raiseInternalIrq", {intArg("irq", 64)}),
            "Bad interrupt number");
  EXPECT_EQ(command(Pic, "raiseExternalIrq", {intArg("irq", 12)}),
            "Bad interrupt number");
  EXPECT_EQ(command(Pic, "ackIrq", {intArg("cpu", 2)}), "Bad processor number");
  internal(7, 0x77, 3);
  ctpr(Core0, 0);
  EXPECT_EQ(command(Pic, "raiseInternalIrq", {intArg("irq", 7)}), "");
  EXPECT_EQ(command(Pic, "ackIrq", {intArg("cpu", 0)}), "");
  EXPECT_EQ(logged("IACK: 00000077"), 1);
  EXPECT_EQ(command(Pic, "pstat"), "");
  // Bit 47 is source 40 + 7, the line raised by the command. The upper word is printed first.
  EXPECT_EQ(logged("ISR = 0000000000000000_0000800000000000"), 1);

  // An out-of-range line from a misconfigured device is dropped.
  Internal->raiseInterrupt(Pic, 64);
  External->raiseInterrupt(Pic, 12);
  EXPECT_EQ(prop(Pic, "IPR", 1), 0u);
}

TEST_F(PICTest, ProcessorInitialisationResetsTheCores) {
  // One bit per core: 3 resets both, and the register reads back as 0. The later write of 2 with a
  // single core configured is kept and resets nothing.
  write(Pic, 0x1090, 3);
  EXPECT_EQ(read(Pic, 0x1090), 0u);
  EXPECT_EQ(Core0->trace(), std::vector<std::string>{"reset 0"});
  EXPECT_EQ(Core1->trace(), std::vector<std::string>{"reset 0"});
  setProp(Pic, "config.nCpu", 1);
  write(Pic, 0x1090, 2);
  EXPECT_EQ(Core1->trace().size(), 1u) << "one core: core 1 is left";
  EXPECT_EQ(read(Pic, 0x1090), 2u);
}

} // namespace
} // namespace p2020test
} // namespace vorn
