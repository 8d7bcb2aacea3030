//===- AtomicTest.cpp - LDSTUB, SWAP, CASA and FLUSH ----------------------===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/AllForms.h"

#include "Target/Sparc/SparcMemoryHandlers.h"

#include "vorn/Event.h"

#include <atomic>
#include <thread>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

// Runs the atomic memory instructions and FLUSH on a test processor and compares the returned
// trap, rd, the memory word and the accesses seen on the way. The targets are RAM pages, a device
// behind the ordinary address space and a device behind an alternate space. RAM is expected to be
// exchanged in place, while a device has to see a locking read that is later released. The fixture
// wires the processor's queue to the alternate device's lock, and the tests build their
// instruction words through memWord or casaWord.
constexpr unsigned O0 = 8, O1 = 9, L2 = 18;
// Put in rd before an instruction that should trap, so that any write to rd shows.
constexpr uint32_t Untouched = 0xDEADBEEF;
// Accesses here reach the single word Ram.Device and are logged in Ram.Seen.
constexpr uint32_t Dev = 0x80000000;
constexpr unsigned DeviceAsi = 0x20;

class AtomicTest : public SemanticsTest {
protected:
  // The base set-up comes first because everything after it uses cpu(). The queue's two pointers
  // are filled in once the time source is initialised.
  void SetUp() override {
    SemanticsTest::SetUp();
    sparc::installDefaultAsiHandlers(cpu());
    Device.install(cpu(), DeviceAsi);
    vorn_initTimeSource(&cpu()->Super.Super, 1000000, voSE_Cpu);
    cpu()->Super.Super.Queue->MemorySpace = object();
    cpu()->Super.Super.Queue->Device = &Device.Lock;
  }
  void TearDown() override {
    // The queue points at a lock inside this fixture, so both pointers are cleared while the queue
    // and the lock still exist, before the time source goes.
    cpu()->Super.Super.Queue->Device = nullptr;
    cpu()->Super.Super.Queue->MemorySpace = nullptr;
    vorn_deinitTimeSource(&cpu()->Super.Super);
    SemanticsTest::TearDown();
  }
  vorn_Object *object() { return sparctest::object(cpu()); }
  // Splits the address into a base in %o0 and an offset of 8, given as immediate or in %o1, so
  // both forms of an instruction reach the same place: 0x80000000 becomes 0x7ffffff8 + 8. It
  // overwrites %o0 and %o1 as a side effect, so a test can't keep its own values there across the
  // call.
  uint32_t memWord(sparc::FormId id, unsigned rd, uint32_t addr, unsigned asi = 0) {
    setReg(O0, addr - 8);
    setReg(O1, 8);
    return opWord(id, rd, O0, immediateForm(id) ? 8 : O1, asi);
  }

  AsiSpace Device;
};

TEST_F(AtomicTest, LdstubAndSwapOnRamExchangeWithoutATransaction) {
  // Bytes count from the big end: offset 1 of 0x11223344 holds 0x22, and setting that byte to 0xff
  // leaves 0x11ff3344. The ldstub rows ignore RdIn; for swap it is the word stored.
  struct Case {
    NamedForm F;
    uint32_t Offset, RdIn, Old, After;
  } cases[] = {
      {VORN_NAMED_FORM(ldstub_rr), 0x01, 0, 0x22, 0x11ff3344},
      {VORN_NAMED_FORM(ldstub_ri), 0x03, 0, 0x44, 0x112233ff},
      {VORN_NAMED_FORM(swap_rr), 0x00, 0xcafef00d, 0x11223344, 0xcafef00d},
      {VORN_NAMED_FORM(swap_ri), 0x00, 0, 0x11223344, 0},
  };
  for (bool inAtc : {true, false}) {
    for (const Case &k : cases) {
      const char *name = sparc::instructionForm(k.F.form).name;
      Ram.setWord(TestRamBase + 0x20, 0x11223344);
      Ram.Seen.clear();
      if (inAtc)
        Ram.mapIntoAtc(cpu());
      Ctx.syncs = 0;
      setReg(L2, k.RdIn);
      EXPECT_EQ(run(k.F, memWord(k.F.form, L2, TestRamBase + 0x20 + k.Offset)), 0u) << name;
      EXPECT_EQ(reg(L2), k.Old) << name;
      EXPECT_EQ(Ram.word(TestRamBase + 0x20), k.After) << name;
      // Empty on both passes: even when the page has to be probed, the exchange itself is done
      // directly in RAM and not as a bus access.
      EXPECT_TRUE(Ram.Seen.empty()) << name;
      // Held in both parts of the ATC, the page needs not even the probe.
      EXPECT_EQ(Ctx.syncs, inAtc ? 0u : 1u) << name;
      // Mappings must not leak into the next case, or the pass with inAtc false would hit and
      // count no sync.
      emptyAtc(cpu());
    }
  }
}

TEST_F(AtomicTest, LdstubAndSwapOnADeviceAreALockedReadAndAnUnlockingWrite) {
  // The byte access returns the low byte of this word, 0x78, and its write leaves 0xff as the
  // whole word, which the swap then reads back.
  Ram.Device = 0x12345678;
  setReg(L2, 0);
  EXPECT_EQ(run(VORN_NAMED_FORM(ldstub_rr), memWord(sparc::FormId::ldstub_rr, L2, Dev)), 0u);
  EXPECT_EQ(reg(L2), 0x78u);
  EXPECT_EQ(Ram.Device, 0xffu);
  setReg(L2, 0xabcd);
  EXPECT_EQ(run(VORN_NAMED_FORM(swap_ri), memWord(sparc::FormId::swap_ri, L2, Dev)), 0u);
  EXPECT_EQ(reg(L2), 0xffu);
  EXPECT_EQ(Ram.Device, 0xabcdu);
  // Two instructions give two pairs, so even entries are the locking reads and odd ones the
  // unlocking writes.
  ASSERT_EQ(Ram.Seen.size(), 4u);
  for (unsigned i = 0; i < 4; ++i)
    EXPECT_EQ(Ram.Seen[i].Flags & (voMT_Lock | voMT_Unlock),
              i % 2 ? voMT_Unlock : voMT_Lock)
        << i;
  // Size is the base-two logarithm of the byte count: 0 for the byte of ldstub, 2 for the word of
  // swap.
  EXPECT_EQ(Ram.Seen[0].Size, 0u);
  EXPECT_EQ(Ram.Seen[2].Size, 2u);
}

TEST_F(AtomicTest, ADeviceAtomicOnTheExecutingPageAlsoReleasesTheLock) {
  // Puts pc in the same page as the target at Dev + 0x23, which makes the write carry
  // voMT_SelfModifying. That extra flag must not displace voMT_Unlock, or the lock would stay
  // held.
  sparc::setPc(cpu(), Dev + 0x10);
  Ram.Device = 0x01;
  setReg(L2, 0);
  EXPECT_EQ(run(VORN_NAMED_FORM(ldstub_ri), memWord(sparc::FormId::ldstub_ri, L2, Dev + 0x23)),
            0u);
  EXPECT_EQ(reg(L2), 0x01u);
  ASSERT_EQ(Ram.Seen.size(), 2u);
  EXPECT_EQ(Ram.Seen[1].Flags & (voMT_SelfModifying | voMT_Unlock | voMT_Lock),
            uint32_t(voMT_SelfModifying | voMT_Unlock));
  EXPECT_EQ(Ram.Locks, Ram.Unlocks);
}

TEST_F(AtomicTest, SwapOnAMisalignedAddressTrapsFirst) {
  // With the page mapped nothing but the alignment test stands between the instruction and RAM, so
  // a late test would show as a changed word.
  Ram.mapIntoAtc(cpu());
  Ram.setWord(TestRamBase + 0x20, 0x11223344);
  for (uint32_t off : {1u, 2u, 3u}) {
    setReg(L2, Untouched);
    EXPECT_EQ(run(VORN_NAMED_FORM(swap_rr), memWord(sparc::FormId::swap_rr, L2, TestRamBase + 0x20 + off)),
              TrapMisaligned);
    EXPECT_EQ(reg(L2), Untouched);
    EXPECT_EQ(Ram.word(TestRamBase + 0x20), 0x11223344u);
  }
}

TEST_F(AtomicTest, AlternateSpaceAtomicsUseTheProbedPageOrTheLockedPair) {
  // No mode is set here: ASI 0x0b traps in user mode, so the test relies on the fixture starting
  // in supervisor mode. The page isn't mapped beforehand either, so it has to be probed.
  Ram.setWord(TestRamBase + 0x40, 0xa1b2c3d4);
  setReg(L2, 0x55);
  EXPECT_EQ(run(VORN_NAMED_FORM(swapa), memWord(sparc::FormId::swapa, L2, TestRamBase + 0x40, 0x0b)), 0u);
  EXPECT_EQ(reg(L2), 0xa1b2c3d4u);
  EXPECT_EQ(Ram.word(TestRamBase + 0x40), 0x55u);
  // Offset 3 is the low byte of the 0x55 just swapped in, so rd gets 0x55 and the word becomes
  // 0xff.
  EXPECT_EQ(run(VORN_NAMED_FORM(ldstuba), memWord(sparc::FormId::ldstuba, L2, TestRamBase + 0x43, 0x0b)), 0u);
  EXPECT_EQ(reg(L2), 0x55u);
  EXPECT_EQ(Ram.word(TestRamBase + 0x40), 0xffu);

  // The same two instructions again, now through the alternate space whose handler is a device;
  // these go to Device.Seen and not to Ram.Seen.
  Device.Word = 0x600d;
  setReg(L2, 0x77);
  EXPECT_EQ(run(VORN_NAMED_FORM(swapa), memWord(sparc::FormId::swapa, L2, 0x1000, DeviceAsi)), 0u);
  EXPECT_EQ(reg(L2), 0x600du);
  EXPECT_EQ(Device.Word, 0x77u);
  EXPECT_EQ(run(VORN_NAMED_FORM(ldstuba), memWord(sparc::FormId::ldstuba, L2, 0x1003, DeviceAsi)), 0u);
  EXPECT_EQ(reg(L2), 0x77u);
  EXPECT_EQ(Device.Word, 0xffu);
  ASSERT_EQ(Device.Seen.size(), 4u);
  EXPECT_EQ(Device.Seen[0].Flags & (voMT_Lock | voMT_Unlock), uint32_t(voMT_Lock));
  EXPECT_EQ(Device.Seen[1].Flags & (voMT_Lock | voMT_Unlock), uint32_t(voMT_Unlock));
  EXPECT_TRUE(Device.lockFree());
}

TEST_F(AtomicTest, AlternateSpaceAtomicsArePrivilegedAndAligned) {
  // The last row is wrong in both ways, user mode and misaligned, and fixes the order: the
  // privilege trap wins. The ldstuba row uses an odd address, which a byte access allows, so
  // privilege is its sole cause.
  struct Case {
    NamedForm F;
    bool Super;
    uint32_t Addr, Trap;
  } cases[] = {
      {VORN_NAMED_FORM(swapa), false, TestRamBase + 0x40, TrapPrivilegedInstruction},
      {VORN_NAMED_FORM(ldstuba), false, TestRamBase + 0x41, TrapPrivilegedInstruction},
      {VORN_NAMED_FORM(swapa), true, TestRamBase + 0x42, TrapMisaligned},
      {VORN_NAMED_FORM(swapa), false, TestRamBase + 0x42, TrapPrivilegedInstruction},
  };
  for (const Case &k : cases) {
    setMode(k.Super);
    Ram.setWord(TestRamBase + 0x40, 0x11223344);
    setReg(L2, Untouched);
    EXPECT_EQ(run(k.F, memWord(k.F.form, L2, k.Addr, 0x0b)), k.Trap);
    EXPECT_EQ(reg(L2), Untouched);
    EXPECT_EQ(Ram.word(TestRamBase + 0x40), 0x11223344u);
  }
}

/// casa [%o0] asi, %o1, %l2
uint32_t casaWord(unsigned asi) {
  // %l2 plays two parts: it holds the value to store on entry and the old memory word afterwards.
  return opWord(sparc::FormId::casa, L2, O0, O1, asi);
}

TEST_F(AtomicTest, CasaSwapsOnlyOnAMatch) {
  // In the second row 5 is compared with 6, so memory keeps 5 and rd still receives the old 5,
  // losing the 9. User mode may use ASI 0x0a, but 0x0b and 0x20 trap.
  struct Case {
    bool Super;
    unsigned Asi;
    uint32_t Addr, Memory, Compare, Swap;
    uint32_t Trap, Rd, After;
  } cases[] = {
      {true, 0x0b, TestRamBase + 0x60, 5, 5, 9, 0, 5, 9},
      {true, 0x0b, TestRamBase + 0x60, 5, 6, 9, 0, 5, 5},
      {false, 0x0a, TestRamBase + 0x60, 5, 5, 9, 0, 5, 9},
      {false, 0x0b, TestRamBase + 0x60, 5, 5, 9, TrapPrivilegedInstruction, Untouched, 5},
      {false, 0x20, TestRamBase + 0x60, 5, 5, 9, TrapPrivilegedInstruction, Untouched, 5},
      {true, 0x0b, TestRamBase + 0x62, 5, 5, 9, TrapMisaligned, Untouched, 5},
      {false, 0x0a, TestRamBase + 0x61, 5, 5, 9, TrapMisaligned, Untouched, 5},
  };
  for (const Case &k : cases) {
    setMode(k.Super);
    Ram.setWord(TestRamBase + 0x60, k.Memory);
    setReg(O0, k.Addr);
    setReg(O1, k.Compare);
    // A trapping row starts with the marker in place of the swap value, since its Rd column
    // expects the marker back.
    setReg(L2, k.Trap ? Untouched : k.Swap);
    uint64_t count = cpu()->Super.Stats.CasaCount;
    EXPECT_EQ(run(VORN_NAMED_FORM(casa), casaWord(k.Asi)), k.Trap) << k.Asi;
    EXPECT_EQ(reg(L2), k.Rd) << k.Asi;
    EXPECT_EQ(Ram.word(TestRamBase + 0x60), k.After) << k.Asi;
    // Counted also when it traps.
    EXPECT_EQ(cpu()->Super.Stats.CasaCount, count + 1);
  }
}

TEST_F(AtomicTest, CasaOnADeviceReleasesTheLockWhetherOrNotItWrites) {
  setReg(O0, 0x2000);
  // Comparing 1 matches and gives a read and a write, the write ending the lock. Comparing 2 stops
  // after the read, so the lock has to be released without a second access.
  for (uint32_t compare : {1u, 2u}) {
    Device.Word = 1;
    Device.Seen.clear();
    setReg(O1, compare);
    setReg(L2, 7);
    EXPECT_EQ(run(VORN_NAMED_FORM(casa), casaWord(DeviceAsi)), 0u);
    EXPECT_EQ(reg(L2), 1u);
    EXPECT_EQ(Device.Word, compare == 1 ? 7u : 1u);
    EXPECT_EQ(Device.Seen.size(), compare == 1 ? 2u : 1u);
    EXPECT_EQ(Device.Seen[0].Flags & (voMT_Lock | voMT_Unlock), uint32_t(voMT_Lock));
    EXPECT_TRUE(Device.lockFree()) << compare;
  }
}

TEST_F(AtomicTest, CasaWithRdG0DiscardsTheOldWord) {
  // ASI 0x0b needs supervisor mode.
  setMode(true);
  Ram.setWord(TestRamBase + 0x60, 0);
  setReg(O0, TestRamBase + 0x60);
  setReg(O1, 0);
  EXPECT_EQ(run(VORN_NAMED_FORM(casa), opWord(sparc::FormId::casa, 0, O0, O1, 0x0b)), 0u);
  EXPECT_EQ(Ram.word(TestRamBase + 0x60), 0u); // %g0 swapped in
  EXPECT_EQ(reg(0), 0u);
}

TEST_F(AtomicTest, CasaOnRamIsIndivisibleAgainstAnotherThread) {
  constexpr uint32_t Counter = TestRamBase + 0x80;
  constexpr unsigned Rounds = 200000;
  Ram.setWord(Counter, 0);
  std::atomic<int> ready{0};
  // Each thread adds Rounds by compare-and-swap on its own processor, both
  // starting together.
  auto add = [&](cpu_t *cpu) {
    TestContext c(cpu);
    ready.fetch_add(1);
    // Spins until both threads have arrived, so that their loops overlap and really contend for
    // the word.
    while (ready.load() < 2) {
    }
    // Points straight at the host copy of the counter, at word index 0x80 >> 2 = 32 of the page,
    // so the expected value can be read without running an instruction.
    uint32_t *word = &Ram.Pages[0][(Counter & 0xfff) >> 2];
    uint32_t w = formWord(sparc::FormId::casa, L2, O0, O1, 0, 0x0b);
    __emu_setgpr(cpu, O0, Counter);
    for (unsigned done = 0; done < Rounds;) {
      uint32_t old = __atomic_load_n(word, __ATOMIC_RELAXED);
      __emu_setgpr(cpu, O1, old);
      __emu_setgpr(cpu, L2, old + 1);
      ASSERT_EQ((sparc::sem::Sem<sparc::FormId::casa>::run(c, w)), 0u);
      // rd equals the expected word exactly when the swap took place, so a lost race isn't counted
      // and the loop tries again. Each thread therefore makes 200000 successful additions, and an
      // exchange that could be split would leave the sum below 400000.
      done += __emu_getgpr(cpu, L2) == old;
    }
  };
  CpuPtr other = newFpuCpu();
  // SetUp installs the handlers on cpu() alone; the second processor needs its own for ASI 0x0b.
  sparc::installDefaultAsiHandlers(other.get());
  std::thread t1(add, other.get()), t2(add, cpu());
  // Both joins come before the sum is read and before the second processor is destroyed.
  t1.join();
  t2.join();
  EXPECT_EQ(Ram.word(Counter), 2 * Rounds);
}

TEST_F(AtomicTest, FlushCountsASynchronisation) {
  uint64_t syncs = cpu()->Super.Stats.SyncOps;
  EXPECT_EQ(run(VORN_NAMED_FORM(flush_rr), opWord(sparc::FormId::flush_rr, 0, O0, O1)), 0u);
  EXPECT_EQ(run(VORN_NAMED_FORM(flush_ri), opWord(sparc::FormId::flush_ri, 0, O0, 4)), 0u);
  EXPECT_EQ(cpu()->Super.Stats.SyncOps, syncs + 2);
}

TEST_F(AtomicTest, FlushWithExitOnSyncEndsTheRunAfterIt) {
  cpu()->Super.ExitOnSync = 1;
  // Executing at npc 0x3000, with the instruction after it next.
  cpu()->i_pc = &cpu()->RebindNPC;
  // i_pc and i_npc point at the rebind slots one place further on than at rest, so the flush
  // counts as the instruction at npc.
  cpu()->i_npc = &cpu()->RebindNPC + 1;
  cpu()->npc = 0x3000;
  int64_t steps = cpu()->Super.Super.Steps;
  uint64_t syncs = cpu()->Super.Stats.SyncOps;
  uint32_t w = opWord(sparc::FormId::flush_ri, 0, O0, 0);
  // With ExitOnSync set the flush doesn't return: it leaves by a jump whose code jumpCode hands
  // back.
  int code = jumpCode(cpu(), [&] { run(VORN_NAMED_FORM(flush_ri), w); });
  EXPECT_EQ(code, int(voCER_Sync));
  // The flush has completed, so it is counted as a step and execution resumes behind it: it ran at
  // 0x3000, leaving pc 0x3004 and npc 0x3008.
  EXPECT_EQ(cpu()->Super.Super.Steps, steps + 1);
  EXPECT_EQ(cpu()->Super.Stats.SyncOps, syncs + 1);
  EXPECT_EQ(cpu()->i_pc, &cpu()->RebindPC);
  EXPECT_EQ(cpu()->i_npc, &cpu()->RebindNPC);
  EXPECT_EQ(cpu()->pc, 0x3004u);
  EXPECT_EQ(cpu()->npc, 0x3008u);
}

} // namespace
