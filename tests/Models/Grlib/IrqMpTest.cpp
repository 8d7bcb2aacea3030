//===- IrqMpTest.cpp - Presented levels, acknowledges and registers -------===//

#include "GrlibTestSupport.h"

#include "vorn/Commands.h"
#include "vorn/Registers.h"
#include "vorn/Support/CommandLine/Command.h"
#include "vorn/Support/CommandLine/Interpreter.h"

namespace vorn {
namespace grlibtest::irq_mp {
namespace {

// Byte offsets of the controller's registers. Mask and Force start one word per processor, so
// processor 1 is reached at Mask + 4 and Force + 4. Boot and Map start arrays of words too: Boot +
// 8 is boot address register 2.
enum : uint64_t {
  Level = 0x000,
  Pending = 0x004,
  Force0 = 0x008,
  Clear = 0x00C,
  MpStatus = 0x010,
  Broadcast = 0x014,
  Mask = 0x040,
  Force = 0x080,
  ExtAck = 0x0C0,
  Boot = 0x200,
  Map = 0x300
};

// Stimuli enter through register writes, raise(), lower(), ack() or the class command. Results
// come back in two ways: the stub processors record what the controller presents to them, as a bit
// set in Raised and as a call list in IrqCalls, and registers, properties and the log show the
// controller's own state. Call build() before using Cpus or the line helpers.
class IrqMpTest : public GrlibTest {
protected:
  /// An IrqMp driving N stub processors, connected both ways.
  void build(unsigned N) {
    Ctrl = create("IrqMp", "irqmp0");
    setProp(Ctrl, "config.nCpu", N);
    for (unsigned n = 0; n < N; ++n) {
      std::string name = "cpu" + std::to_string(n);
      Cpus.push_back(cpu(name.c_str()));
      // The two references have different jobs. Levels reach a processor through irqCtrl[n]; a
      // stub connected there alone still gets its interrupts, as the test with the late processor
      // shows.
      std::string ref = "irqCtrl[" + std::to_string(n) + "]";
      ASSERT_EQ(vorn_connect(Ctrl, ref.c_str(), &Cpus[n]->Head.Super.Super, "IrqIface"),
                0);
      ref = "cpu[" + std::to_string(n) + "]";
      ASSERT_EQ(vorn_connect(Ctrl, ref.c_str(), &Cpus[n]->Head.Super.Super, "CpuIface"),
                0);
    }
  }
  void raise(unsigned Line) {
    auto *irq = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(Ctrl, "IrqIface", 0));
    // The interface takes a byte, so numbers up to 255 arrive unchanged and the test of invalid
    // lines can pass 255.
    irq->raiseInterrupt(Ctrl, uint8_t(Line));
  }
  void lower(unsigned Line) {
    auto *irq = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(Ctrl, "IrqIface", 0));
    irq->lowerInterrupt(Ctrl, uint8_t(Line));
  }
  /// The acknowledge as processor N takes its interrupt trap.
  void ack(unsigned N, unsigned Level) {
    // The parameter Level hides the register offset of the same name; here it is an interrupt
    // number.
    StubCpu *c = Cpus[N];
    ASSERT_NE(c->IrqClient.Obj, nullptr);
    c->IrqClient.Iface->ackInterrupt(c->IrqClient.Obj, uint8_t(Level));
  }
  // Runs the raiseExternalIrq command and returns "" on success, otherwise the interpreter's error
  // text, or "failed" when no error is pending. With Given false the argument count is 0, so the
  // command runs without its irq argument.
  std::string invoke(int64_t Irq, bool Given = true) {
    vorn_CmdArg arg = {};
    arg.Name = "irq";
    arg.Type = voCOK_Int;
    arg.Integer = Irq;
    // An error left by an earlier refused call would otherwise be taken for the result of this
    // one.
    cl::Interp->resetError();
    int rc = vorn_objectInvokeCmd(Ctrl, &*cl::Interp, "raiseExternalIrq",
                                  Given ? 1 : 0, &arg);
    if (rc == 0)
      return "";
    return cl::Interp->isErrorPending() ? cl::Interp->getErrorMessage()
                                        : "failed";
  }

  vorn_Object *Ctrl = nullptr;
  std::vector<StubCpu *> Cpus;
};

// With the mask open, lines are signalled in the order they arrive, 3 then 5. When several become
// due in one evaluation the highest goes first. The acknowledge of 5 then leaves pending 0x28
// without bit 5, which is 0x08, and level 3 stays presented without a new raise.
TEST_F(IrqMpTest, PendingLinesRaiseHighestFirstAndAckLowersOnlyThatLevel) {
  build(1);
  write(Ctrl, Mask, 0x28);
  raise(3);
  raise(5);
  EXPECT_EQ(Cpus[0]->IrqCalls, (std::vector<std::string>{"raise(3)", "raise(5)"}));
  Cpus[0]->IrqCalls.clear();

  // Both pending before the mask opens: 5 is signalled before 3.
  write(Ctrl, Mask, 0);
  // Drops what closing the mask recorded, so the next comparison sees just the calls made by
  // reopening it.
  Cpus[0]->IrqCalls.clear();
  write(Ctrl, Mask, 0x28);
  EXPECT_EQ(Cpus[0]->IrqCalls, (std::vector<std::string>{"raise(5)", "raise(3)"}));
  Cpus[0]->IrqCalls.clear();

  ack(0, 5);
  EXPECT_EQ(Cpus[0]->IrqCalls, (std::vector<std::string>{"lower(5)"}));
  EXPECT_EQ(read(Ctrl, Pending), 0x08u);
  EXPECT_EQ(prop(Ctrl, "irqSignalStatus", 0), 0x08u);
}

TEST_F(IrqMpTest, PresentedSetTable) {
  struct Case {
    const char *Name;
    uint32_t Level, Mask, Force;
    std::vector<unsigned> Lines;
    uint8_t ExtIrq;
    uint16_t Presented;
    uint32_t PendingAfter;
  } cases[] = {
      {"low levels only", 0, 0x28, 0, {3, 5}, 0, 0x28, 0x28},
      {"high 3 hides low 5", 0x08, 0x28, 0, {3, 5}, 0, 0x08, 0x28},
      {"high 5 keeps low 3 below it", 0x20, 0xA8, 0, {3, 5, 7}, 0, 0x28, 0xA8},
      {"masked", 0, 0x00, 0, {3}, 0, 0x00, 0x08},
      {"forced", 0, 0x40, 0x40, {}, 0, 0x40, 0x00},
      {"extended as line 12", 0, 0x00100000, 0, {20}, 12, 0x1000, 0x00100000},
      {"extended but masked", 0, 0x1000, 0, {20}, 12, 0x0000, 0x00100000},
      {"extended without config", 0, 0x00100000, 0, {20}, 0, 0x0000, 0},
      {"extended line beyond 15 is none", 0, 0x00100000, 0, {20}, 16, 0x0000,
       0},
      {"line 0 is no interrupt", 0, 0xFFFE, 0, {0}, 0, 0x0000, 0},
      {"the same line twice is one pending bit", 0, 0x10, 0, {4, 4}, 0, 0x10,
       0x10},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build(1);
    setProp(Ctrl, "config.enExtIrq", c.ExtIrq);
    write(Ctrl, Level, c.Level);
    write(Ctrl, Mask, c.Mask);
    write(Ctrl, Force0, c.Force);
    for (unsigned l : c.Lines)
      raise(l);
    EXPECT_EQ(prop(Ctrl, "irqSignalStatus", 0), c.Presented);
    EXPECT_EQ(Cpus[0]->Raised, c.Presented);
    EXPECT_EQ(read(Ctrl, Pending), c.PendingAfter);
    // The next row builds a new controller and reads Cpus[0], so both the objects and the pointers
    // to them must go; a leftover entry would point to a deleted stub.
    vorn_objsysClearObjects();
    Cpus.clear();
  }
}

TEST_F(IrqMpTest, HighLevelFirstThenTheLowOneAfterItsAck) {
  build(1);
  write(Ctrl, Level, 0x08);
  write(Ctrl, Mask, 0x28);
  raise(5);
  raise(3);
  EXPECT_EQ(Cpus[0]->Raised, 0x08);
  ack(0, 3);
  EXPECT_EQ(Cpus[0]->Raised, 0x20);
}

// Pending works as a latch here: dropping the line does not clear bit 4. An acknowledge or a write
// to Clear does.
TEST_F(IrqMpTest, LoweringALineKeepsItPending) {
  build(1);
  write(Ctrl, Mask, 0x10);
  raise(4);
  lower(4);
  EXPECT_EQ(read(Ctrl, Pending), 0x10u);
  EXPECT_EQ(Cpus[0]->Raised, 0x10);
}

// Level 4 is both forced and pending. The first acknowledge uses up the force bit, so the level
// stays presented on account of the pending bit, and a second acknowledge is needed to clear that.
TEST_F(IrqMpTest, AckOfAForcedLevelClearsTheForceNotThePending) {
  build(1);
  write(Ctrl, Mask, 0x10);
  write(Ctrl, Force0, 0x10);
  raise(4);
  ack(0, 4);
  EXPECT_EQ(read(Ctrl, Force0), 0u);
  EXPECT_EQ(read(Ctrl, Pending), 0x10u);
  EXPECT_EQ(Cpus[0]->Raised, 0x10); // still pending, still presented
  ack(0, 4);
  EXPECT_EQ(read(Ctrl, Pending), 0u);
  EXPECT_EQ(Cpus[0]->Raised, 0);
}

// A line set in Broadcast goes to the Force word of both processors and leaves the shared Pending
// register at 0. Each processor therefore has its own copy, and the acknowledge by processor 0
// cannot take the interrupt away from processor 1.
TEST_F(IrqMpTest, BroadcastForcesEveryProcessorAndEachAckClearsItsOwn) {
  build(2);
  write(Ctrl, Broadcast, 0x11); // bit 0 is not kept
  EXPECT_EQ(read(Ctrl, Broadcast), 0x10u);
  write(Ctrl, Mask + 0, 0x10);
  write(Ctrl, Mask + 4, 0x10);
  raise(4);
  EXPECT_EQ(read(Ctrl, Pending), 0u);
  EXPECT_EQ(read(Ctrl, Force + 0), 0x10u);
  EXPECT_EQ(read(Ctrl, Force + 4), 0x10u);
  EXPECT_EQ(Cpus[0]->Raised, 0x10);
  EXPECT_EQ(Cpus[1]->Raised, 0x10);
  ack(0, 4);
  EXPECT_EQ(read(Ctrl, Force + 0), 0u);
  EXPECT_EQ(read(Ctrl, Force + 4), 0x10u);
  EXPECT_EQ(Cpus[0]->Raised, 0);
  EXPECT_EQ(Cpus[1]->Raised, 0x10);
}

TEST_F(IrqMpTest, ExtendedInterruptAcknowledge) {
  build(1);
  setProp(Ctrl, "config.enExtIrq", 12);
  write(Ctrl, Mask, 0x00300000);
  raise(20);
  raise(21);
  EXPECT_EQ(Cpus[0]->Raised, 0x1000);
  ack(0, 12);
  EXPECT_EQ(read(Ctrl, ExtAck), 21u);
  EXPECT_EQ(read(Ctrl, Pending), 0x00100000u);
  EXPECT_EQ(Cpus[0]->Raised, 0x1000);
  ack(0, 12);
  EXPECT_EQ(read(Ctrl, ExtAck), 20u);
  EXPECT_EQ(read(Ctrl, Pending), 0u);
  EXPECT_EQ(Cpus[0]->Raised, 0);

  // A forced 12 with nothing extended pending.
  write(Ctrl, Mask, 0x1000);
  write(Ctrl, Force0, 0x1000);
  write(Ctrl, Pending, 0x8); // unmasked 3, not presented
  // With no extended line pending, the acknowledge records 0 in ExtAck and uses up the force bit.
  // The unrelated pending bit 3 must survive.
  ack(0, 12);
  EXPECT_EQ(read(Ctrl, ExtAck), 0u);
  EXPECT_EQ(read(Ctrl, Pending), 0x8u);
  EXPECT_EQ(read(Ctrl, Force0), 0u);
}

// These registers are shared, so one write has to reach both processors. Making 3 high hides the
// pending 5 and presented drops from 0x28 to 0x08; clearing 3 then brings 5 back as 0x20.
TEST_F(IrqMpTest, LevelAndPendingWritesReevaluateEveryProcessor) {
  build(2);
  write(Ctrl, Mask + 0, 0x28);
  write(Ctrl, Mask + 4, 0x28);
  write(Ctrl, Pending, 0x28);
  EXPECT_EQ(Cpus[0]->Raised, 0x28);
  EXPECT_EQ(Cpus[1]->Raised, 0x28);
  write(Ctrl, Level, 0x08);
  EXPECT_EQ(Cpus[0]->Raised, 0x08);
  EXPECT_EQ(Cpus[1]->Raised, 0x08);
  write(Ctrl, Clear, 0x08);
  EXPECT_EQ(Cpus[0]->Raised, 0x20);
  EXPECT_EQ(Cpus[1]->Raised, 0x20);
}

// A write to Clear takes effect at once, visible as lower(5), and the value written can be read
// back.
TEST_F(IrqMpTest, ClearRegisterClearsPendingAndReadsBack) {
  build(1);
  write(Ctrl, Mask, 0x28);
  raise(3);
  raise(5);
  Cpus[0]->IrqCalls.clear();
  write(Ctrl, Clear, 0x20);
  EXPECT_EQ(read(Ctrl, Clear), 0x20u);
  EXPECT_EQ(read(Ctrl, Pending), 0x08u);
  EXPECT_EQ(Cpus[0]->IrqCalls, (std::vector<std::string>{"lower(5)"}));
}

// The status word 0x380A000E is made of the processor count less one in bits 31:28 (3), bit 27,
// the extended level 10 in bits 19:16, and one bit for each processor that is off (1 to 3, so
// 0xE). Writing ones to those low bits powers the processors on, after which they read 0.
TEST_F(IrqMpTest, MultiprocessorStatusReportsAndStartsProcessors) {
  build(4);
  for (unsigned n = 1; n < 4; ++n)
    Cpus[n]->Power = voPS_Off;
  setProp(Ctrl, "config.enExtIrq", 10);
  EXPECT_EQ(read(Ctrl, MpStatus), 0x380A000Eu);
  write(Ctrl, MpStatus, 0x0000000E);
  for (unsigned n = 1; n < 4; ++n)
    EXPECT_EQ(Cpus[n]->Power, voPS_On);
  EXPECT_EQ(line("enabling cpu 2").Level, voLL_Info);
  EXPECT_EQ(read(Ctrl, MpStatus), 0x380A0000u);
  // Processors are never switched off through the register.
  write(Ctrl, MpStatus, 0);
  EXPECT_EQ(Cpus[1]->Power, voPS_On);
}

// With one processor the status reads 0, and with three it is 2 << 28 plus bit 27. Unconnected
// slots must be tolerated: they do not count as switched off, and writes to their Mask and Force
// words are stored. That is why processor 1 finds level 4 due once it is connected.
TEST_F(IrqMpTest, SingleProcessorStatusAndUnconnectedProcessors) {
  Ctrl = create("IrqMp", "irqmp0");
  EXPECT_EQ(read(Ctrl, MpStatus), 0u);
  setProp(Ctrl, "config.nCpu", 3); // nothing connected
  EXPECT_EQ(read(Ctrl, MpStatus), 0x28000000u);
  write(Ctrl, MpStatus, 0x7);
  write(Ctrl, Mask + 4, 0x10);
  write(Ctrl, Force + 4, 0x10);
  // Connected later, processor 1 gets what is due at its next evaluation.
  StubCpu *c = cpu("late");
  ASSERT_EQ(vorn_connect(Ctrl, "irqCtrl[1]", &c->Head.Super.Super, "IrqIface"), 0);
  // Connecting filled in the stub's IrqClient, and this call asks the controller to evaluate
  // again.
  c->IrqClient.Iface->updateInterrupts(c->IrqClient.Obj);
  EXPECT_EQ(c->Raised, 0x10);
}

// Values are limited to the range 1 to 16 when stored: 0 becomes 1, and both 17 and 200 become 16.
TEST_F(IrqMpTest, ProcessorCountIsClamped) {
  Ctrl = create("IrqMp", "irqmp0");
  struct Case {
    uint64_t Set, Stored;
  } cases[] = {{0, 1}, {1, 1}, {16, 16}, {17, 16}, {200, 16}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Set);
    setProp(Ctrl, "config.nCpu", c.Set);
    EXPECT_EQ(prop(Ctrl, "config.nCpu"), c.Stored);
  }
}

// An unknown read replaces the caller's 0x55 with 0 and logs an error, while an unknown write is
// silent. Neither counts as a bus error, as Flags stays 0. Boot registers exist as offsets but
// store nothing until config.bootReg is set.
TEST_F(IrqMpTest, UnknownRegistersAndBootRegisters) {
  build(1);
  vorn_MemTransaction mt;
  EXPECT_EQ(read(Ctrl, 0x018, 2, 0x55, &mt), 0u);
  EXPECT_EQ(line("read unknown register @ 0x00000018").Level, voLL_Error);
  EXPECT_EQ(mt.Cycles, 0u);
  EXPECT_EQ(mt.Flags, 0u);
  EXPECT_EQ(read(Ctrl, 0x041), 0u); // not a word offset
  EXPECT_EQ(logged("read unknown register @ 0x00000041"), 1);
  // The log size is taken just before the write to prove that the write adds no line.
  size_t lines = Log.size();
  write(Ctrl, 0x018, 1);
  EXPECT_EQ(Log.size(), lines);

  write(Ctrl, Boot + 8, 0x40000000);
  EXPECT_EQ(line("wrote 0x40000000 to boot address register 2 but "
                 "config.bootReg == 0")
                .Level,
            voLL_Error);
  EXPECT_EQ(read(Ctrl, Boot + 8), 0u);
  EXPECT_EQ(logged("read boot address register but config.bootReg == 0"), 1);
  setProp(Ctrl, "config.bootReg", 1);
  write(Ctrl, Boot + 8, 0x40000000);
  EXPECT_EQ(read(Ctrl, Boot + 8), 0x40000000u);
}

TEST_F(IrqMpTest, InterruptMapRemapsRaisedLinesAndResetRestoresIt) {
  build(1);
  EXPECT_EQ(read(Ctrl, Map), 0x00010203u);
  EXPECT_EQ(read(Ctrl, Map + 28), 0x1C1D1E1Fu);
  write(Ctrl, Map, 0x00010709); // line 2 -> 7, line 3 -> 9
  write(Ctrl, Mask, 0xFFFE);
  raise(3);
  EXPECT_EQ(read(Ctrl, Pending), 0x08u); // the map is not in force
  setProp(Ctrl, "config.irqMapping", 1);
  raise(2);
  EXPECT_EQ(read(Ctrl, Pending), 0x88u);

  resetDevice(Ctrl, 0);
  EXPECT_EQ(read(Ctrl, Map), 0x00010203u);
  EXPECT_EQ(read(Ctrl, Pending), 0x88u);
  EXPECT_EQ(Cpus[0]->Raised, 0x88);
}

// The command checks the range itself and reports a refusal as an interpreter error. Both bounds
// are tried from outside, 0 and 32.
TEST_F(IrqMpTest, RaiseExternalIrqCommand) {
  build(1);
  write(Ctrl, Mask, 0x80);
  EXPECT_EQ(invoke(7), "");
  EXPECT_EQ(Cpus[0]->Raised, 0x80);
  EXPECT_EQ(invoke(32), "invalid interrupt number 32, valid is [1, 31]");
  EXPECT_EQ(invoke(0), "invalid interrupt number 0, valid is [1, 31]");
}

TEST_F(IrqMpTest, LinesOutsideTheBusAreLoggedAndIgnored) {
  build(1);
  // Levels 1 to 15 are open, so a stray interrupt would show up in IrqCalls.
  write(Ctrl, Mask, 0xFFFE);
  for (unsigned lineNumber : {0u, 32u, 99u, 255u}) {
    SCOPED_TRACE(lineNumber);
    raise(lineNumber);
    std::string text = "interrupt line " + std::to_string(lineNumber) +
                       " ignored: lines are 1 to 31";
    EXPECT_EQ(logged(text), 1);
    EXPECT_EQ(line(text).Level, voLL_Error);
  }
  EXPECT_EQ(read(Ctrl, Pending), 0u);
  EXPECT_TRUE(Cpus[0]->IrqCalls.empty());
}

// One raise and one acknowledge pass through four log points: line arrival, presentation,
// acknowledge and withdrawal.
TEST_F(IrqMpTest, LogsInterruptsWhenAsked) {
  build(1);
  setProp(Ctrl, "config.logInterrupts", 1);
  write(Ctrl, Mask, 0x20);
  raise(5);
  ack(0, 5);
  EXPECT_EQ(logged("ext interrupt raised 5 (internal = 5)"), 1);
  EXPECT_EQ(logged("raising irq 5 for cpu0"), 1);
  EXPECT_EQ(logged("ack irq 5, cpu 0"), 1);
  EXPECT_EQ(logged("lowering irq 5 for cpu0"), 1);
}

// Pa is given a value other than the offset because the two traces differ: the write line shows
// offset 0x44 and the read line shows the physical address 0x80000244.
TEST_F(IrqMpTest, TracesReadsAndWrites) {
  build(1);
  setProp(Ctrl, "config.traceReads", 1);
  setProp(Ctrl, "config.traceWrites", 1);
  vorn_MemTransaction mt = transaction(0x44, 2, 0x30);
  mt.Pa = 0x80000244;
  access(Ctrl)->write(Ctrl, &mt);
  // Zeroed so that the 0x30 in the read trace can only come from the register.
  mt.Value = 0;
  access(Ctrl)->read(Ctrl, &mt);
  EXPECT_EQ(line("write 0x00000044 0x00000030").Level, voLL_Info);
  EXPECT_EQ(line("read 0x80000244 0x00000030").Level, voLL_Info);
}

TEST_F(IrqMpTest, ExtendedLineRaisedAsNormalWarnsOnce) {
  build(2);
  setProp(Ctrl, "config.enExtIrq", 12);
  write(Ctrl, Mask + 0, 0x00010000);
  write(Ctrl, Mask + 4, 0x00010000);
  raise(12);
  EXPECT_EQ(logged("eirq (12) raised as normal interrupt, but extint bits are "
                   "unmasked, normal irq may be lost"),
            1);
  EXPECT_EQ(line("eirq (12) raised as normal interrupt, but extint bits are "
                 "unmasked, normal irq may be lost")
                .Category,
            1u);
}

// Field values are shifted down to bit 0. IL starts at bit 1, so 0x800A reads as 0x4005; mask word
// 0x00050006 splits into EIM 5 and IM 3. The second half checks every listed register's fields for
// overlaps and for descending order.
TEST_F(IrqMpTest, RegisterFieldsNameTheBitsOfEveryRegister) {
  build(2);
  write(Ctrl, Level, 0x0000800A);
  write(Ctrl, Mask + 4, 0x00050006);
  write(Ctrl, Map + 4, 0x01020304);
  struct Case {
    const char *Reg;
    unsigned Idx;
    const char *Field;
    uint64_t Value;
  } cases[] = {
      {"irqLevel", 0, "IL", 0x4005},   {"mask", 1, "IM", 0x3},
      {"mask", 1, "EIM", 0x5},         {"mask", 0, "IM", 0},
      {"interruptMap", 1, "MAP0", 1},  {"interruptMap", 1, "MAP3", 4},
      {"interruptMap", 1, "MAP1", 2},
  };
  for (const Case &c : cases)
    EXPECT_EQ(vorn_getFieldValue(Ctrl, c.Reg, c.Idx, c.Field), c.Value)
        << c.Reg << "[" << c.Idx << "]." << c.Field;

  const char *registers[] = {"irqLevel", "irqPending", "irqForce0",
                             "irqClear", "mpStatus",   "broadcast",
                             "mask",     "force",      "extIntAck",
                             "bootAddress", "interruptMap"};
  vorn_Class *cls = vorn_classForName("IrqMp");
  ASSERT_NE(cls, nullptr);
  for (const char *name : registers) {
    const vorn_RegisterInfo *info = vorn_getRegisterInfo(cls, name);
    ASSERT_NE(info, nullptr) << name;
    ASSERT_NE(info->NumFields, 0u) << name << " has no fields";
    // Collects the bits claimed so far; a field that meets one of them overlaps an earlier field.
    uint64_t seen = 0;
    for (uint64_t i = 0; i < info->NumFields; ++i) {
      const vorn_FieldInfo *f = &info->Fields[i];
      EXPECT_EQ(seen & f->Mask, 0u) << name << "." << f->Name << " overlaps";
      // Pictures are drawn from the most significant field down.
      EXPECT_TRUE(i == 0 || f->Mask < info->Fields[i - 1].Mask)
          << name << "." << f->Name << " out of order";
      seen |= f->Mask;
    }
    EXPECT_NE(seen, 0u) << name;
  }
}

} // namespace
} // namespace grlibtest::irq_mp
} // namespace vorn
