//===- IrqAmpTest.cpp - Asymmetric access, stamps, processor control -----===//
//
// The IRQAMP drives stand-in processors that keep a run state, a power
// state and a reset address (set through "DynamicResetAddressIface"), and
// record their resets, power changes and halts.
//
//===----------------------------------------------------------------------===//

#include "ClocksOnTwoThreads.h"
#include "GrlibTestSupport.h"

#include "vorn/DynamicResetAddressIface.h"
#include "vorn/SignalIface.h"

#include <atomic>

namespace vorn {
namespace grlibtest::irq_amp {
namespace {

// Offsets within one controller window. Windows lie 0x1000 apart, and Mask, Force and Boot hold
// one 32-bit word per processor, so 0x1044 is the mask of processor 1 through controller 1 and
// 0xF07C that of processor 15 through controller 15. The stamp registers repeat every 0x10 bytes,
// one group per set.
enum : uint64_t {
  Level = 0x000,
  Pending = 0x004,
  Force0 = 0x008,
  Clear = 0x00C,
  MpStatus = 0x010,
  Broadcast = 0x014,
  ErrorMode = 0x018,
  Reserved = 0x01C,
  AsmpCtrl = 0x020,
  Select0 = 0x024,
  Select1 = 0x028,
  Mask = 0x040,
  Force = 0x080,
  Counter = 0x100,
  StampControl = 0x104,
  AssertStamp = 0x108,
  AckStamp = 0x10C,
  Boot = 0x200,
  ProcessorBoot = 0x240,
  Map = 0x300
};
enum : uint32_t { S1 = 1u << 26, S2 = 1u << 25, KS = 1u << 5 };

/// A processor with a run state and a settable reset address.
struct AmpCpu : StubCpu {
  vorn_CpuState State = voCS_Nominal;
  uint64_t ResetAddress = 0;
  // Entries are kept in call order, so comparing the whole vector checks the sequence of calls as
  // well as which calls were made.
  std::vector<std::string> Control; ///< resets, power changes, halts
};

// The static_cast is unchecked, so Obj must be an object made by createAmpCpu and not a plain
// StubCpu.
AmpCpu *ampCpu(void *Obj) { return static_cast<AmpCpu *>(stubCpu(Obj)); }

// Starts from a copy of the recording interface and replaces four entries. The one static table
// serves every processor of the class, so the callbacks hold no state of their own and reach it
// through the object argument.
vorn_CpuIface &ampCpuIface() {
  static vorn_CpuIface iface = [] {
    vorn_CpuIface i = test::recordingCpuIface();
    i.reset = [](void *O, int Kind) {
      AmpCpu *c = ampCpu(O);
      c->Control.push_back("reset " + std::to_string(Kind));
      // A reset ends a halt but leaves Power as it was. That is why starting a powered-off
      // processor shows up as two entries, "reset -1" followed by "power on".
      c->State = voCS_Nominal;
      // Pc takes the reset address held at this moment, so an address set after the reset would
      // not show in Pc. The boot address test relies on this to check the order.
      c->Pc = c->ResetAddress;
    };
    i.getState = [](void *O) { return ampCpu(O)->State; };
    i.setPowerState = [](void *O, vorn_PowerState S) {
      ampCpu(O)->Power = S;
      ampCpu(O)->Control.push_back(S == voPS_On ? "power on" : "power off");
    };
    i.enterHaltedMode = [](void *O) {
      ampCpu(O)->State = voCS_Halted;
      ampCpu(O)->Control.push_back("halt");
    };
    return i;
  }();
  return iface;
}

DynamicResetAddressIface &ampResetIface() {
  // Initialised by position: the setter comes first, then the getter. The setter logs the address
  // in decimal, so 0x40000000 appears as "reset address 1073741824".
  static DynamicResetAddressIface iface = {
      [](void *O, uint64_t A) {
        ampCpu(O)->ResetAddress = A;
        ampCpu(O)->Control.push_back("reset address " + std::to_string(A));
      },
      [](void *O) { return ampCpu(O)->ResetAddress; }};
  return iface;
}

// Hands out the object embedded in the processor's head, not the AmpCpu itself; ampCpu() turns it
// back. The time source set up here is torn down in disposeAmpCpu before the memory is freed.
vorn_Object *createAmpCpu(const char *, int32_t, const vorn_CreateArg *) {
  AmpCpu *cpu = new AmpCpu();
  cpu->KeepsState = true;
  vorn_initTimeSource(&cpu->Head.Super, 50000000, voSE_Cpu);
  return &cpu->Head.Super.Super;
}
void disposeAmpCpu(void *Obj) {
  AmpCpu *cpu = ampCpu(Obj);
  vorn_deinitTimeSource(&cpu->Head.Super);
  delete cpu;
}

// SetUp runs before each test, but the class is registered once per process, hence the static
// flag. The function returns void because ASSERT_NE needs that.
void registerOnce() {
  static bool done = false;
  if (done)
    return;
  done = true;
  vorn_Class *cls =
      vorn_registerClass("IrqAmpStubCpu", createAmpCpu, disposeAmpCpu);
  ASSERT_NE(cls, nullptr);
  vorn_qualifyAsCpu(cls);
  vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &stubIrqIface(), 0, "");
  vorn_addInterface(cls, "CpuIface", "CpuIface", &ampCpuIface(), 0, "");
  vorn_addInterface(cls, "DynamicResetAddressIface",
                    "vorn::DynamicResetAddressIface", &ampResetIface(), 0, "");
  vorn_addInterfaceReference(cls, "irqClient", irqClientOffset(),
                             "IrqClientIface", 1, 0, nullptr, nullptr, "");
  // Pairs the client reference with IrqIface. build() connects only the controller's side, while
  // ack() needs irqClient to be filled in, so the acknowledge path depends on this port.
  vorn_addPort(cls, "irqClient", "IrqIface", "");
}

class IrqAmpTest : public GrlibTest {
protected:
  void SetUp() override {
    GrlibTest::SetUp();
    registerOnce();
  }

  /// An IRQAMP driving N processors, with or without their reset address
  /// interfaces connected; its time source is processor 0.
  void build(unsigned N, bool DynamicReset = true) {
    Ctrl = create("IRQAMP", "irqamp0");
    setProp(Ctrl, "config.nCpu", N);
    for (unsigned n = 0; n < N; ++n) {
      std::string name = "cpu" + std::to_string(n);
      vorn_Object *obj = create("IrqAmpStubCpu", name.c_str());
      // The vector only borrows the processors. The object system disposes of them, so these
      // pointers are valid until clear().
      Cpus.push_back(ampCpu(obj));
      std::string idx = "[" + std::to_string(n) + "]";
      ASSERT_EQ(vorn_connect(Ctrl, ("irqCtrl" + idx).c_str(), obj, "IrqIface"),
                0);
      ASSERT_EQ(vorn_connect(Ctrl, ("cpu" + idx).c_str(), obj, "CpuIface"), 0);
      if (DynamicReset) {
        ASSERT_EQ(vorn_connect(Ctrl, ("dynamicReset" + idx).c_str(), obj,
                               "DynamicResetAddressIface"),
                  0);
      }
    }
    // Counter and stamps follow this clock, which is why tests move time with advance(Cpus[0], n)
    // and can expect exact values such as 100 or 175.
    vorn_setTimeSource(Ctrl, &Cpus[0]->Head.Super);
  }
  void raise(unsigned Line) {
    auto *irq = static_cast<vorn_IrqCtrlIface *>(
        vorn_getInterface(Ctrl, "IrqIface", 0));
    irq->raiseInterrupt(Ctrl, uint8_t(Line));
  }
  // Acknowledges as processor N would, through the client reference it got when it was connected,
  // so the controller learns which processor answered.
  void ack(unsigned N, unsigned Level) {
    StubCpu *c = Cpus[N];
    ASSERT_NE(c->IrqClient.Obj, nullptr);
    c->IrqClient.Iface->ackInterrupt(c->IrqClient.Obj, uint8_t(Level));
  }
  void legacySignal(bool High) {
    auto *signal = static_cast<vorn_SignalIface *>(
        vorn_getInterface(Ctrl, "LegacyDisableIface", 0));
    ASSERT_NE(signal, nullptr);
    (High ? signal->raise : signal->lower)(Ctrl);
  }
  // Lets a table test start each case afresh. Ctrl still holds the old pointer afterwards, so
  // build() has to run before it is used again. Emptying Log keeps messages of one case from
  // satisfying or failing the checks of the next.
  void clear() {
    vorn_objsysClearObjects();
    Cpus.clear();
    Log.clear();
  }

  vorn_Object *Ctrl = nullptr;
  std::vector<AmpCpu *> Cpus;
};

TEST_F(IrqAmpTest, MaskAndForceWritesGoThroughTheAssignedController) {
  struct Case {
    const char *Name;
    unsigned NCpu;
    // Four bits per processor, processor 0 in the topmost: 0x01000000 leaves processor 0 on
    // controller 0 and puts processor 1 on controller 1.
    uint32_t Select0;
    uint64_t Offset;
    uint32_t Value;
    const char *Reg;
    unsigned Idx;
    uint64_t Stored;     ///< what the register holds afterwards
    const char *Refusal; ///< null when accepted
  } cases[] = {
      {"processor 1 on controller 1, through 1", 2, 0x01000000, 0x1044, 0x10,
       "mask", 1, 0x10, nullptr},
      {"processor 1 on controller 1, through 0", 2, 0x01000000, 0x0044, 0x10,
       "mask", 1, 0,
       "Wrote to MASK of processor 1 using irq ctrl 0 assigned to processor "
       "1."},
      {"processor 0 stays on controller 0", 2, 0x01000000, 0x1040, 0x10, "mask",
       0, 0,
       "Wrote to MASK of processor 0 using irq ctrl 1 assigned to processor "
       "0."},
      {"force through the wrong controller", 2, 0x01000000, 0x0084, 0x10,
       "force", 1, 0,
       "Wrote to FORCE of processor 1 using irq ctrl 0 assigned to processor "
       "1."},
      {"force through the assigned controller", 2, 0x01000000, 0x1084, 0x10,
       "force", 1, 0x10, nullptr},
      {"mask of a processor not driven", 2, 0, 0x0048, 0x10, "mask", 2, 0,
       "Wrote 00000010 to MASK of processor 2 (offset 0x048) but IRQ "
       "controller is configured for 2 processors."},
      {"force of a processor not driven", 2, 0, 0x008C, 0x10, "force", 3, 0,
       "Wrote to FORCE of processor 3 but IRQ controller is configured for 2 "
       "processors."},
      {"processor 15 through controller 15 while on 0", 16, 0, 0xF07C, 0x10,
       "mask", 15, 0,
       "Wrote to MASK of processor 15 using irq ctrl 15 assigned to processor "
       "0."},
      {"processor 0 force register through controller 0", 2, 0x01000000, 0x0008,
       0x12, "force", 0, 0x12, nullptr},
      {"processor 0 force register through controller 1", 2, 0, 0x1008, 0x10,
       "force", 0, 0,
       "Attempt to write to IFORCE0 using interrupt controller 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build(c.NCpu);
    write(Ctrl, Select0, c.Select0);
    write(Ctrl, c.Offset, c.Value);
    // Read by property name, so the result does not depend on a controller window. A refused write
    // must leave the 0 of the fresh build.
    EXPECT_EQ(prop(Ctrl, c.Reg, int(c.Idx)), c.Stored);
    if (c.Refusal) {
      EXPECT_EQ(line(c.Refusal).Category, 2u);
      EXPECT_EQ(line(c.Refusal).Level, voLL_Error);
    } else {
      EXPECT_TRUE(Log.empty()) << Log.front().Text;
    }
    clear();
  }
}

TEST_F(IrqAmpTest, EveryControllerWindowReadsTheSameState) {
  build(2);
  write(Ctrl, Select0, 0x01000000);
  write(Ctrl, 0x1044, 0x0000FFFE);
  // Processor 1 belongs to controller 1, yet its mask reads back through windows 0, 7 and 15 too:
  // the assignment restricts writes, not reads. Windows beyond the two processors answer as well.
  for (uint64_t window : {0x0000u, 0x1000u, 0x7000u, 0xF000u})
    EXPECT_EQ(read(Ctrl, window + Mask + 4), 0xFFFEu) << window;
  // Writes to registers other than masks and forces work through any copy.
  write(Ctrl, 0x3000 + Level, 0x08);
  EXPECT_EQ(read(Ctrl, Level), 0x08u);
  // By name the controller check does not apply.
  setProp(Ctrl, "mask", 0x21, 0);
  EXPECT_EQ(read(Ctrl, Mask), 0x20u);
}

TEST_F(IrqAmpTest, SelectRegistersKeepOnlyTheFieldsOfProcessorsDriven) {
  struct Case {
    unsigned NCpu;
    uint32_t Select0, Select1;
  } cases[] = {{1, 0xF0000000, 0},          {2, 0xFF000000, 0},
               {7, 0xFFFFFFF0, 0},          {8, 0xFFFFFFFF, 0},
               {9, 0xFFFFFFFF, 0xF0000000}, {16, 0xFFFFFFFF, 0xFFFFFFFF}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.NCpu);
    build(c.NCpu);
    write(Ctrl, Select0, 0xFFFFFFFF);
    write(Ctrl, Select1, 0xFFFFFFFF);
    EXPECT_EQ(read(Ctrl, Select0), c.Select0);
    EXPECT_EQ(read(Ctrl, Select1), c.Select1);
    // The top four bits report the processor count less one, so 16 processors read 0xF0000000 and
    // a single one reads 0.
    EXPECT_EQ(read(Ctrl, AsmpCtrl), uint64_t(c.NCpu - 1) << 28);
    clear();
  }
}

TEST_F(IrqAmpTest, LockedSelectRegistersRefuseWrites) {
  build(2);
  write(Ctrl, Select0, 0x01000000);
  write(Ctrl, AsmpCtrl, 0xFFFFFFFF);
  // Of the ones written only the two low bits stick. The 0x10000000 is the processor count less
  // one, which a write does not change.
  EXPECT_EQ(read(Ctrl, AsmpCtrl), 0x10000003u);
  write(Ctrl, Select0, 0);
  write(Ctrl, Select1, 0);
  EXPECT_EQ(read(Ctrl, Select0), 0x01000000u);
  EXPECT_EQ(line("Wrote to ICSELR0 but ASMPCTRL.L is set").Category, 2u);
  EXPECT_EQ(logged("Wrote to ICSELR1 but ASMPCTRL.L is set"), 1);
  // The lock can be undone: writing 0 to the control register clears it, and the select register
  // then accepts writes again.
  write(Ctrl, AsmpCtrl, 0);
  write(Ctrl, Select0, 0);
  EXPECT_EQ(read(Ctrl, Select0), 0u);
}

// The upper half of a written word clears force bits, the lower half sets them, and clearing
// happens first. From 0x0006, writing 0x00020000 removes bit 1 and leaves 0x0004.
TEST_F(IrqAmpTest, ForceWritesSetAndClearBits) {
  struct Case {
    uint32_t Before, Written, After;
  } cases[] = {
      {0x0006, 0x00020000, 0x0004}, // bit 17 clears force 1, sets nothing
      {0x0000, 0x00000011, 0x0010}, // bit 0 is not kept
      {0x0010, 0x00100010, 0x0010}, // clear and set: the set wins
      {0xFFFE, 0xFFFE0000, 0x0000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Written);
    build(1);
    setProp(Ctrl, "force", c.Before, 0);
    write(Ctrl, Force, c.Written);
    EXPECT_EQ(read(Ctrl, Force), c.After);
    // Force0 is a second address for processor 0's force register, so both reads must agree.
    EXPECT_EQ(read(Ctrl, Force0), c.After);
    clear();
  }
}

TEST_F(IrqAmpTest, AcknowledgeReevaluatesEveryProcessor) {
  build(2);
  write(Ctrl, Select0, 0x01000000);
  write(Ctrl, Mask, 0x28);
  write(Ctrl, 0x1000 + Mask + 4, 0x08);
  raise(3);
  raise(5);
  EXPECT_EQ(Cpus[0]->Raised, 0x28);
  EXPECT_EQ(Cpus[1]->Raised, 0x08);
  ack(0, 5);
  ack(0, 3);
  // Processor 1 drops level 3 at processor 0's acknowledge.
  EXPECT_EQ(Cpus[0]->Raised, 0);
  EXPECT_EQ(Cpus[1]->Raised, 0);
  EXPECT_EQ(Cpus[1]->IrqCalls,
            (std::vector<std::string>{"raise(3)", "lower(3)"}));
  // The counters are kept per processor: processor 0 got two raises and answered both, while
  // processor 1 got one raise and answered none, although its level was lowered.
  EXPECT_EQ(prop(Ctrl, "raisedInterrupts", 0), 2u);
  EXPECT_EQ(prop(Ctrl, "raisedInterrupts", 1), 1u);
  EXPECT_EQ(prop(Ctrl, "acknowledgedInterrupts", 0), 2u);
  EXPECT_EQ(prop(Ctrl, "acknowledgedInterrupts", 1), 0u);
}

TEST_F(IrqAmpTest, AssertionAndAcknowledgeStampsOfLine5) {
  build(1);
  setProp(Ctrl, "config.numberOfTimeStamps", 1);
  // The number of stamp sets sits from bit 27 up, so one set reads 0x08000000, two read 0x10000000
  // and three 0x18000000.
  EXPECT_EQ(read(Ctrl, StampControl), 0x08000000u);
  write(Ctrl, StampControl, 5);
  write(Ctrl, Mask, 0x20);
  advance(Cpus[0], 100);
  raise(5);
  uint64_t asserted = read(Ctrl, AssertStamp);
  EXPECT_EQ(asserted, 100u);
  EXPECT_EQ(read(Ctrl, StampControl), 0x08000000u | S1 | 5);

  advance(Cpus[0], 50);
  raise(5); // still pending: no new stamp
  EXPECT_EQ(read(Ctrl, AssertStamp), asserted);

  advance(Cpus[0], 25);
  ack(0, 5);
  uint64_t acknowledged = read(Ctrl, AckStamp);
  // 100 + 50 + 25 = 175: the acknowledge takes the time at which it happens, while the assertion
  // stamp still holds 100.
  EXPECT_EQ(acknowledged, 175u);
  EXPECT_LT(asserted, acknowledged);
  EXPECT_EQ(read(Ctrl, StampControl), 0x08000000u | S1 | S2 | 5);

  // Writing S1 and S2 as 1 clears them.
  write(Ctrl, StampControl, S1 | S2 | 5);
  EXPECT_EQ(read(Ctrl, StampControl), 0x08000000u | 5);
  // Other lines leave the set alone.
  raise(6);
  EXPECT_EQ(read(Ctrl, StampControl), 0x08000000u | 5);
}

// The raise comes at time 10, a retake at 20, and the acknowledge 10 later. Without KS the retake
// overwrites 10 with 20; with KS the stamp stays 10. With no sets configured the control word
// still stores the line, but its count field is 0 and nothing is stamped.
TEST_F(IrqAmpTest, StampRulesTable) {
  struct Case {
    const char *Name;
    unsigned Sets;
    uint32_t Control; ///< written to set 0 before the raise
    bool Retake;      ///< clear the pending bit and raise again at time 20
    uint32_t AssertAt, AckAt, ControlAfter;
  } cases[] = {
      {"no sets: no stamps", 0, 5, false, 0, 0, 5},
      {"a second assertion restamps without KS", 1, 5, true, 20, 30,
       0x08000000 | S1 | S2 | 5},
      {"KS keeps the first assertion", 1, KS | 5, true, 10, 30,
       0x08000000 | S1 | S2 | KS | 5},
      {"another line is not stamped", 1, 6, true, 0, 0, 0x08000000 | 6},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build(1);
    setProp(Ctrl, "config.numberOfTimeStamps", c.Sets);
    write(Ctrl, StampControl, c.Control);
    write(Ctrl, Mask, 0x20);
    advance(Cpus[0], 10);
    raise(5);
    if (c.Retake) {
      // Needed for a second assertion: raising a line that is still pending takes no new stamp, so
      // without this the restamping case would keep 10.
      write(Ctrl, Clear, 0x20);
      advance(Cpus[0], 10);
      raise(5);
    }
    advance(Cpus[0], 10);
    ack(0, 5);
    EXPECT_EQ(read(Ctrl, AssertStamp), c.AssertAt);
    EXPECT_EQ(read(Ctrl, AckStamp), c.AckAt);
    EXPECT_EQ(read(Ctrl, StampControl), c.ControlAfter);
    clear();
  }
}

TEST_F(IrqAmpTest, StampSetsExtendedAndForcedAcknowledges) {
  build(1);
  setProp(Ctrl, "config.numberOfTimeStamps", 2);
  setProp(Ctrl, "config.enExtIrq", 12);
  write(Ctrl, StampControl, 20);       // set 0 watches extended line 20
  write(Ctrl, StampControl + 0x10, 4); // set 1 watches line 4
  // The map holds, per line, a bit mask of the sets watching it: 1 is set 0 and 2 is set 1.
  EXPECT_EQ(prop(Ctrl, "irqTimestampMap", 20), 1u);
  EXPECT_EQ(prop(Ctrl, "irqTimestampMap", 4), 2u);
  write(Ctrl, Mask, 0x00100010);
  advance(Cpus[0], 7);
  raise(20);
  advance(Cpus[0], 7);
  ack(0, 12); // the acknowledge of line 20 is stamped
  EXPECT_EQ(read(Ctrl, AssertStamp), 7u);
  EXPECT_EQ(read(Ctrl, AckStamp), 14u);
  write(Ctrl, Force, 0x10);
  ack(0, 4); // forced: no stamp
  EXPECT_EQ(read(Ctrl, AckStamp + 0x10), 0u);
  EXPECT_EQ(read(Ctrl, StampControl + 0x10), 0x10000000u | 4);

  // A set that moves to another line leaves the old one.
  write(Ctrl, StampControl, S1 | S2 | 9);
  EXPECT_EQ(prop(Ctrl, "irqTimestampMap", 20), 0u);
  EXPECT_EQ(prop(Ctrl, "irqTimestampMap", 9), 1u);
  // The set count is written into every control word.
  setProp(Ctrl, "config.numberOfTimeStamps", 3);
  // Offset 0xF0 is set 15, beyond the three configured, and it reports the count all the same.
  EXPECT_EQ(read(Ctrl, StampControl + 0xF0), 0x18000000u);
  EXPECT_EQ(read(Ctrl, StampControl), 0x18000000u | 9);
  setProp(Ctrl, "config.numberOfTimeStamps", 40);
  EXPECT_EQ(prop(Ctrl, "config.numberOfTimeStamps"), 16u);
  EXPECT_EQ(logged("config.numberOfTimeStamps 40 above 16, using 16"), 1);
}

// Atomic because the event callback stores it on the reader's thread and the test reads it on its
// own.
std::atomic<uint64_t> CounterSeenElsewhere{0};

// A processor other than the one whose clock the controller counts reads
// the counter on its own thread, while that clock's thread advances it:
// the count is the clock's at a quantum boundary, read from what its
// thread published, not from the Steps it is writing (a data race, which
// ThreadSanitizer reports).
TEST_F(IrqAmpTest, CounterReadOnAnotherThreadGivesAQuantumBoundary) {
  build(1);
  ClocksOnTwoThreads clocks("ampSched");
  vorn_Clock *reader = clocks.First, *counted = clocks.Second;
  ASSERT_TRUE(reader && counted);
  vorn_setTimeSource(Ctrl, &counted->Super);
  // The callback is a plain function pointer and cannot capture, so it reaches the controller
  // through a static. Assigning it in a separate statement refreshes it on every run of the test,
  // where an initialiser would act only once.
  static vorn_Object *Counting;
  Counting = Ctrl;
  int64_t readId = vorn_eventPublish(
      "ampTest.read", &reader->Super.Super, [](vorn_Event *) {
        CounterSeenElsewhere = read(Counting, Counter);
      });
  // Inside the second quantum, 20000 to 40000 ns.
  vorn_eventPostCycles(&reader->Super, readId, 30000, voSE_Cpu);
  ASSERT_EQ(0, clocks.run(60000));
  uint64_t seen = CounterSeenElsewhere.load();
  // Both boundaries are accepted because it is not fixed whether the counted clock's thread has
  // finished the second quantum when the reader gets there. Anything in between, such as 30000,
  // would be a value taken in mid-quantum.
  EXPECT_TRUE(seen == 20000u || seen == 40000u) << seen;
  vorn_disposeObject(clocks.Sched);
}

TEST_F(IrqAmpTest, TimestampCounterRisesAndStampsAreReadOnly) {
  build(1);
  advance(Cpus[0], 1000);
  uint64_t first = read(Ctrl, Counter);
  advance(Cpus[0], 500);
  // Offset 0x30 is the counter in the group of set 3. It shows the same running time as set 0,
  // though no sets are configured.
  uint64_t second = read(Ctrl, Counter + 0x30);
  EXPECT_EQ(first, 1000u);
  EXPECT_EQ(second, 1500u);
  struct Case {
    uint64_t Offset;
    const char *Warning;
  } cases[] = {
      {Counter, "Wrote to timestamp counter, which is read-only"},
      {AssertStamp, "Wrote to timestamp assert, which is read-only"},
      {AckStamp, "Wrote to timestamp acknowledge, which is read-only"},
  };
  for (const Case &c : cases) {
    write(Ctrl, c.Offset, 0x1234);
    EXPECT_EQ(line(c.Warning).Level, voLL_Warning);
    EXPECT_EQ(line(c.Warning).Category, 2u);
  }
  EXPECT_EQ(read(Ctrl, AssertStamp), 0u);
}

TEST_F(IrqAmpTest, ResetGivesTheCreationStateOfTheStamps) {
  build(1);
  setProp(Ctrl, "config.numberOfTimeStamps", 1);
  write(Ctrl, StampControl, 5);
  write(Ctrl, Mask, 0x20);
  advance(Cpus[0], 10);
  raise(5);
  resetDevice(Ctrl, 0);
  // The line number and S1 are gone, but the count of one set remains: it is configuration and
  // outlives the reset.
  EXPECT_EQ(read(Ctrl, StampControl), 0x08000000u);
  EXPECT_EQ(read(Ctrl, AssertStamp), 0u);
  // The set watches line 0 now, not line 5 any more.
  write(Ctrl, Mask, 0x20);
  advance(Cpus[0], 10);
  raise(5);
  EXPECT_EQ(read(Ctrl, AssertStamp), 0u);
  EXPECT_EQ(prop(Ctrl, "irqTimestampMap", 5), 0u);
}

TEST_F(IrqAmpTest, ResetValues) {
  build(2);
  setProp(Ctrl, "config.bootReg", 1);
  EXPECT_EQ(read(Ctrl, Boot), 0xC0000000u);
  write(Ctrl, Boot + 4, 0x40000007);
  write(Ctrl, Pending, 0x10);
  write(Ctrl, Level, 0x10);
  write(Ctrl, Select0, 0x01000000);
  write(Ctrl, Broadcast, 0x10);
  write(Ctrl, Map, 0x03020100);
  resetDevice(Ctrl, 1);
  EXPECT_EQ(read(Ctrl, Boot + 4), 0xC0000000u);
  EXPECT_EQ(read(Ctrl, Pending), 0u);
  // Level keeps its value through this reset, unlike the other registers read here.
  EXPECT_EQ(read(Ctrl, Level), 0x10u);
  EXPECT_EQ(read(Ctrl, Select0), 0u);
  EXPECT_EQ(read(Ctrl, Broadcast), 0u);
  EXPECT_EQ(read(Ctrl, Map), 0x00010203u);
  setProp(Ctrl, "bootAddress", 0x00012348, 1);
  resetDevice(Ctrl, 0);
  // The configured boot address shows up in the register after a reset, combined with the upper
  // bits 0xC0000000.
  EXPECT_EQ(read(Ctrl, Boot + 4), 0xC0012348u);
}

TEST_F(IrqAmpTest, BootAddressStartsAProcessorThroughItsResetAddress) {
  build(2);
  Cpus[1]->Power = voPS_Off;
  setProp(Ctrl, "config.bootReg", 1);
  // Bit 0 asks for a start. The register keeps 0x40000005 as written, but the processor receives
  // 0x40000000, without the low bits. The address must be set before the reset, since the reset
  // loads Pc from it.
  write(Ctrl, Boot + 4, 0x40000005);
  EXPECT_EQ(read(Ctrl, Boot + 4), 0x40000005u);
  EXPECT_EQ(Cpus[1]->Control,
            (std::vector<std::string>{"reset address 1073741824", "reset -1",
                                      "power on"}));
  EXPECT_EQ(Cpus[1]->Pc, 0x40000000u);
  EXPECT_EQ(Cpus[1]->Power, voPS_On);
  // Without bit 0 the address is only stored.
  write(Ctrl, Boot + 4, 0x40001000);
  EXPECT_EQ(Cpus[1]->ResetAddress, 0x40001000u);
  // Three entries from the start plus one more "reset address": the second write caused neither a
  // reset nor a power change.
  EXPECT_EQ(Cpus[1]->Control.size(), 4u);
  EXPECT_TRUE(Cpus[0]->Control.empty());
  EXPECT_EQ(read(Ctrl, MpStatus), 0x1C000000u);
}

TEST_F(IrqAmpTest, BootAddressWithoutResetInterfaceOrBootRegisters) {
  build(2, false);
  write(Ctrl, Boot + 4, 0x40000001);
  EXPECT_EQ(logged("wrote 0x40000001 to boot address register 1 but "
                   "config.bootReg == 0"),
            1);
  EXPECT_TRUE(Cpus[1]->Control.empty());
  setProp(Ctrl, "config.bootReg", 1);
  write(Ctrl, Boot + 4, 0x40000001);
  LogLine l = line("Wrote to boot address register 1, but dynamic reset "
                   "interface is not attached");
  EXPECT_EQ(l.Category, 0u);
  EXPECT_EQ(l.Level, voLL_Error);
  // The processor is still restarted.
  EXPECT_EQ(Cpus[1]->Control,
            (std::vector<std::string>{"reset -1", "power on"}));
}

// The low half of the register boots and the high half resets, one bit per processor: 0x2 boots
// processor 1 and 0x00020000 resets it. The reset half is handled first, and it leaves the power
// off, so a powered-off processor named in both halves is reset twice and then powered on.
TEST_F(IrqAmpTest, ProcessorBootRegister) {
  struct Case {
    const char *Name;
    vorn_PowerState Power;
    vorn_CpuState State;
    uint32_t Written;
    std::vector<std::string> Control;
  } cases[] = {
      {"boot a powered-off processor",
       voPS_Off,
       voCS_Nominal,
       0x2,
       {"reset -1", "power on"}},
      {"boot a halted processor", voPS_On, voCS_Halted, 0x2, {"reset -1"}},
      {"a running processor is left alone",
       voPS_On,
       voCS_Nominal,
       0x00020002,
       {}},
      {"reset a halted processor",
       voPS_On,
       voCS_Halted,
       0x00020000,
       {"reset -1"}},
      {"reset then boot a powered-off processor",
       voPS_Off,
       voCS_Nominal,
       0x00020002,
       {"reset -1", "reset -1", "power on"}},
      {"processors beyond the count are not named",
       voPS_Off,
       voCS_Nominal,
       0x00040004,
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    build(2);
    setProp(Ctrl, "config.hasProcessorBootRegister", 1);
    Cpus[1]->Power = c.Power;
    Cpus[1]->State = c.State;
    write(Ctrl, ProcessorBoot, c.Written);
    EXPECT_EQ(Cpus[1]->Control, c.Control);
    EXPECT_TRUE(Cpus[0]->Control.empty());
    // The register holds no state: it reads 0 after a write.
    EXPECT_EQ(read(Ctrl, ProcessorBoot), 0u);
    EXPECT_TRUE(Log.empty()) << Log.front().Text;
    clear();
  }
}

TEST_F(IrqAmpTest, DisabledRegistersSayWhy) {
  build(2);
  // Powered off so that a boot request of 0x2 that got through would leave entries in Control,
  // which must be empty at the end.
  Cpus[1]->Power = voPS_Off;
  struct Case {
    bool Write;
    uint64_t Offset;
    const char *Message;
    vorn_LogLevel Level;
  } cases[] = {
      {false, ProcessorBoot,
       "Reading PBOOT register which is not enabled in the IRQAMP "
       "configuration.",
       voLL_Error},
      {true, ProcessorBoot,
       "Write PBOOT register which is not enabled in the IRQAMP "
       "configuration.",
       voLL_Error},
      {false, ErrorMode,
       "Read error mode status register, but it is disabled in the IRQAMP "
       "configuration.",
       voLL_Warning},
      {true, ErrorMode,
       "Write error mode status register, but it is disabled in the IRQAMP "
       "configuration.",
       voLL_Warning},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Message);
    if (c.Write)
      write(Ctrl, c.Offset, 0x2);
    else
      EXPECT_EQ(read(Ctrl, c.Offset), 0u);
    EXPECT_EQ(line(c.Message).Level, c.Level);
    EXPECT_EQ(line(c.Message).Category, 2u);
  }
  EXPECT_TRUE(Cpus[1]->Control.empty());
}

TEST_F(IrqAmpTest, ErrorModeStatusReportsAndHaltsProcessors) {
  build(3);
  setProp(Ctrl, "config.hasErrorModeStatusRegister", 1);
  Cpus[1]->State = voCS_Halted;
  EXPECT_EQ(read(Ctrl, ErrorMode), 0x2u);
  EXPECT_EQ(line("Read error mode register 00000002").Level, voLL_Info);
  // 0xD is bits 0, 2 and 3. Processors 0 and 2 are halted, bit 3 is ignored with three processors,
  // and processor 1 gets no call because its bit is clear. The status afterwards is 0x7, since
  // processor 1 was halted already.
  write(Ctrl, ErrorMode, 0x0000000D); // bit 3: no such processor
  EXPECT_EQ(line("Wrote error mode register 0000000d").Level, voLL_Info);
  EXPECT_EQ(Cpus[0]->Control, (std::vector<std::string>{"halt"}));
  EXPECT_TRUE(Cpus[1]->Control.empty());
  EXPECT_EQ(Cpus[2]->Control, (std::vector<std::string>{"halt"}));
  EXPECT_EQ(prop(Ctrl, "ERRSTAT"), 0x7u);
}

TEST_F(IrqAmpTest, LegacyDisableSilencesProcessorControl) {
  build(2);
  setProp(Ctrl, "config.bootReg", 1);
  setProp(Ctrl, "config.hasProcessorBootRegister", 1);
  Cpus[1]->Power = voPS_Off;
  uint64_t status = read(Ctrl, MpStatus);
  // The top digit is the processor count less one, and bit 1 is set because processor 1 is powered
  // off.
  EXPECT_EQ(status, 0x1C000002u);
  // The property and the signal drive the same switch, so both passes must behave alike. The first
  // pass has to switch it off again and leave processor 1 powered off for the second to begin from
  // the same state.
  for (int via = 0; via < 2; ++via) {
    SCOPED_TRACE(via ? "signal" : "property");
    if (via)
      legacySignal(true);
    else
      setProp(Ctrl, "config.legacyCpuControlDisabled", 1);
    EXPECT_EQ(prop(Ctrl, "config.legacyCpuControlDisabled"), 1u);
    EXPECT_EQ(read(Ctrl, MpStatus), 0u);
    EXPECT_EQ(read(Ctrl, Boot + 4), 0u);
    EXPECT_EQ(read(Ctrl, ProcessorBoot), 0u);
    write(Ctrl, MpStatus, 0x2);
    write(Ctrl, Boot + 4, 0x40000001);
    write(Ctrl, ProcessorBoot, 0x2);
    EXPECT_TRUE(Cpus[1]->Control.empty());
    EXPECT_TRUE(Log.empty()) << Log.front().Text;
    if (via)
      legacySignal(false);
    else
      setProp(Ctrl, "config.legacyCpuControlDisabled", 0);
    // Equal to the value before, so the writes made while disabled were dropped, not held back
    // until control returned.
    EXPECT_EQ(read(Ctrl, MpStatus), status);
    EXPECT_EQ(read(Ctrl, Boot + 4), 0xC0000000u);
  }
}

TEST_F(IrqAmpTest, UnassignedOffsetsAndTraces) {
  build(1);
  vorn_MemTransaction mt;
  EXPECT_EQ(read(Ctrl, 0x1034, 2, 0x55, &mt), 0u);
  EXPECT_EQ(line("read unknown register @ 0x00001034").Category, 0u);
  EXPECT_EQ(mt.Cycles, 0u);
  EXPECT_EQ(mt.Flags, 0u);
  // Lies between two mask words. Offsets are not rounded down to a register, so this counts as
  // unknown.
  EXPECT_EQ(read(Ctrl, 0x042), 0u);
  EXPECT_EQ(logged("read unknown register @ 0x00000042"), 1);
  size_t lines = Log.size();
  write(Ctrl, 0x034, 1);
  write(Ctrl, Reserved, 1);
  EXPECT_EQ(read(Ctrl, Reserved), 0u);
  // Unlike an unknown read, a write to an unassigned offset or to the reserved register leaves no
  // message.
  EXPECT_EQ(Log.size(), lines);

  setProp(Ctrl, "config.traceReads", 1);
  setProp(Ctrl, "config.traceWrites", 1);
  write(Ctrl, 0x0040, 0x30, 2, nullptr, &Cpus[0]->Head.Super.Super);
  mt = transaction(0x2040, 2, 0);
  mt.Initiator = &Cpus[0]->Head.Super.Super;
  // The transaction is passed directly so that the initiator can be filled in; the trace takes the
  // name cpu0 from it. The traced offset keeps the window, 0x2040, although the value comes from
  // the same mask as 0x0040.
  access(Ctrl)->read(Ctrl, &mt);
  EXPECT_EQ(line("cpu0 wrote [0x00000040] <- 0x00000030").Level, voLL_Info);
  EXPECT_EQ(line("cpu0 read [0x00002040] -> 0x00000030").Level, voLL_Info);
}

TEST_F(IrqAmpTest, InterruptLogMaskFiltersByNumber) {
  build(1);
  setProp(Ctrl, "config.logInterrupts", 1);
  setProp(Ctrl, "config.interruptLogMask", ~uint64_t(1u << 5));
  setProp(Ctrl, "config.irqMapping", 1);
  write(Ctrl, Mask, 0x60);
  raise(5);
  raise(6);
  EXPECT_EQ(logged("ext interrupt raised 5"), 0);
  EXPECT_EQ(logged("raising irq 5"), 0);
  EXPECT_EQ(logged("ext interrupt raised 6 (internal = 6)"), 1);
  EXPECT_EQ(line("Remapped 6 to 6").Level, voLL_Trace);
  EXPECT_EQ(logged("raising irq 6 for cpu0"), 1);
}

TEST_F(IrqAmpTest, DeprecatedPropertyOnlyWarns) {
  build(1);
  setProp(Ctrl, "config.experimentalDisableExtIrqBit", 1);
  EXPECT_EQ(prop(Ctrl, "config.experimentalDisableExtIrqBit"), 0u);
  EXPECT_EQ(line("config.experimentalDisableExtIrqBit is deprecated, the "
                 "issue it works around is fixed. The property has no effect "
                 "and will be removed later.")
                .Level,
            voLL_Warning);
}

TEST_F(IrqAmpTest, RoutesLikeTheIrqmp) {
  build(2);
  setProp(Ctrl, "config.enExtIrq", 12);
  write(Ctrl, Mask, 0x00100028);
  raise(3);
  raise(5);
  EXPECT_EQ(Cpus[0]->IrqCalls,
            (std::vector<std::string>{"raise(3)", "raise(5)"}));
  raise(20);
  EXPECT_EQ(Cpus[0]->Raised, 0x1028);
  ack(0, 12);
  EXPECT_EQ(read(Ctrl, 0x0C0), 20u);
  write(Ctrl, Broadcast, 0x80);
  write(Ctrl, 0x0044, 0x80);
  raise(7);
  EXPECT_EQ(read(Ctrl, Force + 4), 0x80u);
  EXPECT_EQ(Cpus[1]->Raised, 0x80);
  // The clear register clears pending bits and reads back.
  write(Ctrl, Clear, 0x20);
  EXPECT_EQ(read(Ctrl, Clear), 0x20u);
  EXPECT_EQ(read(Ctrl, Pending), 0x08u);
  EXPECT_EQ(Cpus[0]->Raised, 0x08);
}

} // namespace
} // namespace grlibtest::irq_amp
} // namespace vorn
