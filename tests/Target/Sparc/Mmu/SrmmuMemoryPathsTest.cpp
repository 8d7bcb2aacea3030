//===- SrmmuMemoryPathsTest.cpp - Accesses, rights and faults with the MMU ===//

#include "MmuTestSupport.h"

#include "Target/Sparc/Mmu/SrmmuTranslation.h"
#include "Target/Sparc/SparcVariantContract.h"

using namespace vorn;
using namespace vorn::mmutest;

namespace {

using srmmu::PteModified;
using srmmu::PteReferenced;

// These are SPARC trap types. They match bits 11 to 4 of tbr, so a data fault with type 9 reads as
// 0x090 there.
constexpr uint32_t TrapInstruction = 1, TrapData = 9;
constexpr uint32_t RM = PteReferenced | PteModified;

// The order matters: a Kind indexes letter[] and at[][] in the rights test, so reordering it would
// mispair kinds with their expected access types.
enum Kind { Load, Store, Fetch };

class SrmmuMemoryPathsTest : public MmuTest {
protected:
  // Empties the cached translations. Tests need it after rewriting a PTE with setPhys, because
  // that write goes straight to memory and the next access could otherwise hit an old entry
  // without walking.
  void flush() { kvorn__sparcAsiWrite(Cpu, 0x400, 0, 2, AsiFlushProbe); }
  // Runs one access and returns its trap type, or TrapNone. A store writes a value derived from
  // its address, such as 0x5EED1040 for 0x10001040, so a caller can work out what must have
  // reached memory.
  uint32_t access(Kind kind, bool supervisor, uint32_t va) {
    switch (kind) {
    case Load:
      return load(supervisor, va);
    case Store:
      return store(supervisor, va, 0x5EED0000u | (va & 0xffff));
    case Fetch:
      return fetch(supervisor, va);
    }
    // No enumerator gets here; 0xff is a trap type that no test expects, so a stray Kind would
    // fail its check.
    return 0xff;
  }
  /// An access of the transaction kinds without an ATC helper.
  uint32_t direct(void (*path)(cpu_t *, vorn_MemTransaction *),
                  bool supervisor, uint32_t va, vorn_MemTransaction *out) {
    // The copy into out sits inside the lambda after the call, so out is filled only when path
    // returns normally. Callers that expect a trap must not read it.
    return trapOf(supervisor, [&] {
      vorn_MemTransaction *mt = prepareTransaction(Cpu, va, 2, 0);
      mt->IR = nullptr;
      path(Cpu, mt);
      *out = *mt;
    });
  }
  // Index of a virtual page in the 512-entry ATC arrays. Pages 2 MiB apart share a slot:
  // 0x10003000 and 0x20003000 both give 3, which is why tests compare the Tag and not just the
  // slot.
  static unsigned slot(uint32_t va) { return (va >> 12) & 0x1ff; }
};

// Builds the expected fault status: overwrite in bit 0, address valid in bit 1, fault type from
// bit 2, access type from bit 5, level from bit 8. A refused user store at level 3 is fsr(3, 4, 2)
// = 0x300 + 0x80 + 0x8 + 2 = 0x38A.
uint32_t fsr(unsigned level, unsigned at, unsigned ft, bool ow = false) {
  return (level << 8) | (at << 5) | (ft << 2) | 2 | (ow ? 1 : 0);
}

// The ACC table of the reference MMU: what each value grants a user and a
// supervisor, and what every refused access records.
TEST_F(SrmmuMemoryPathsTest, RightsAndFaultTypesOfEveryAcc) {
  // Indexed by ACC, then by mode with the user first. ACC 5 gives a user "r" but a supervisor
  // "rw"; an empty string means that mode is refused every kind of access.
  const char *rights[8][2] = {{"r", "r"},     {"rw", "rw"},  {"rx", "rx"},
                              {"rwx", "rwx"}, {"x", "x"},    {"r", "rw"},
                              {"", "rx"},     {"", "rwx"}};
  uint64_t pages[8];
  // Each ACC gets its own virtual and physical page, so a store allowed on one page cannot satisfy
  // the check of another.
  for (unsigned acc = 0; acc < 8; ++acc) {
    pages[acc] = dataPage();
    map(0x10000000 + acc * 0x1000, pages[acc], acc);
  }
  enableMmu();
  const char letter[3] = {'r', 'w', 'x'};
  // Access types by mode and kind: user 0 load, 4 store, 2 fetch;
  // supervisor 1, 5, 3.
  const unsigned at[2][3] = {{0, 4, 2}, {1, 5, 3}};
  // All 48 combinations run on the same eight pages, so everything an access leaves behind has to
  // be undone before the next one.
  for (unsigned acc = 0; acc < 8; ++acc)
    for (int super = 0; super < 2; ++super)
      for (Kind kind : {Load, Store, Fetch}) {
        SCOPED_TRACE(::testing::Message()
                     << "ACC " << acc << (super ? " supervisor " : " user ")
                     << letter[kind]);
        uint32_t va = 0x10000000 + acc * 0x1000 + 0x40;
        uint64_t pteAt = entryAddress(0, va, 3);
        // Rewriting the PTE clears R and M, and the flush makes the access walk again. Without
        // both, the bits checked below could stem from an earlier combination or never be set.
        setPhys(pteAt, pte(pages[acc], acc));
        flush();
        // A status left from the previous refusal would bring the overwrite rules into play, for
        // example setting bit 0 on a second data fault.
        Cpu->MMUFaultStatReg = 0;
        Cpu->MMUFaultAddrReg = 0;
        bool allowed = std::strchr(rights[acc][super], letter[kind]) != nullptr;
        uint32_t tt = access(kind, super, va);
        if (allowed) {
          EXPECT_EQ(tt, TrapNone);
          // An allowed access records no fault. It marks the PTE referenced, and only a store
          // marks it modified as well.
          EXPECT_EQ(Cpu->MMUFaultStatReg, 0u);
          EXPECT_EQ(phys(pteAt) & RM,
                    kind == Store ? RM : PteReferenced);
          if (kind == Store) {
            EXPECT_EQ(phys(pages[acc] + 0x40), 0x5EED0000u | (va & 0xffff));
          }
        } else {
          // Only a user touching ACC 6 or 7 gets the privilege type 3; every other refusal is the
          // protection type 2. A user load from ACC 6 gives 0x30E, while a supervisor store there
          // gives 0x3AA.
          unsigned ft = !super && acc >= 6 ? 3 : 2;
          EXPECT_EQ(tt, kind == Fetch ? TrapInstruction : TrapData);
          EXPECT_EQ(Cpu->MMUFaultStatReg, fsr(3, at[super][kind], ft));
          EXPECT_EQ(Cpu->MMUFaultAddrReg, va);
          // A refused access must leave the PTE unmarked, so the rights have to be checked before
          // R and M are written back.
          EXPECT_EQ(phys(pteAt) & RM, 0u);
        }
      }
}

TEST_F(SrmmuMemoryPathsTest, UserLoadFromASupervisorPage) {
  uint64_t page = dataPage();
  uint64_t at = map(0x10006000, page, 6);
  setPhys(page + 0x10, 0x11223344);
  enableMmu();
  EXPECT_EQ(load(false, 0x10006010), TrapData);
  // The status is read after the address because reading it clears it: the last check of this test
  // finds 0, with only a successful load in between.
  EXPECT_EQ(readMmu(4), 0x10006010u);
  EXPECT_EQ(readMmu(3), fsr(3, 0, srmmu::FtPrivilege));
  EXPECT_EQ(Cpu->tbr & 0xff0, 0x090u);
  uint32_t v = 0;
  EXPECT_EQ(load(true, 0x10006010, &v), TrapNone);
  EXPECT_EQ(v, 0x11223344u);
  // Only the supervisor load can have set R here, as the refused user load leaves the entry alone.
  EXPECT_EQ(phys(at) & RM, PteReferenced);
  EXPECT_EQ(readMmu(3), 0u);
}

TEST_F(SrmmuMemoryPathsTest, LoadsAndStoresHitTheAtcAfterOneWalk) {
  uint64_t page = dataPage();
  uint64_t at = map(0x10003000, page, 1);
  enableMmu();
  // The first store walks once, sets both R and M, and leaves a write entry holding the virtual
  // page as its tag and the physical page as Pa.
  EXPECT_EQ(store(true, 0x10003008, 0xA5A5A5A5), TrapNone);
  EXPECT_EQ(phys(page + 8), 0xA5A5A5A5u);
  EXPECT_EQ(phys(at) & RM, RM);
  const vorn_ATC &atc = Cpu->atc[1];
  EXPECT_EQ(atc.writeEntries[slot(0x10003000)].Tag, 0x10003000u);
  EXPECT_EQ(atc.writeEntries[slot(0x10003000)].Pa, page);
  uint32_t v = 0;
  EXPECT_EQ(load(true, 0x10003008, &v), TrapNone);
  EXPECT_EQ(v, 0xA5A5A5A5u);
  // The store filled only the write entry; the load that follows fills the read entry in the same
  // slot.
  EXPECT_EQ(atc.readEntries[slot(0x10003000)].Tag, 0x10003000u);
  setPhys(at, pte(page, 1)); // R and M cleared behind the ATC's back
  // With the PTE bits cleared in memory, a second walk would show up as R being set again. The
  // read must therefore return the data and leave the bits at 0.
  EXPECT_EQ(emu__memoryRead32(Cpu, emu__currentAtc(Cpu), 0x10003008),
            0xA5A5A5A5u);
  EXPECT_EQ(phys(at) & RM, 0u) << "a hit does not walk";
  // The sets are split by mode, index 0 for user and 1 for supervisor, so supervisor accesses must
  // not fill entries that a user access would hit.
  EXPECT_EQ(Cpu->atc[0].readEntries[slot(0x10003000)].Tag, AtcEmptyTag)
      << "the user set is apart";
}

TEST_F(SrmmuMemoryPathsTest, ContextAndEnableChangesTakeEffectAtOnce) {
  // Both contexts map the same virtual page, but to different physical pages with different
  // contents, so the loaded value tells which translation was used.
  uint64_t a = dataPage(), b = dataPage();
  map(0x10003000, a, 1, 3, 0);
  map(0x10003000, b, 1, 3, 1);
  setPhys(a, 0xAAAA0000);
  setPhys(b, 0xBBBB0000);
  uint32_t v = 0;
  // With the MMU off, the address of the RAM page serves as the virtual address and passes through
  // unchanged. This also caches an entry that must not survive enabling the MMU.
  EXPECT_EQ(load(true, uint32_t(a), &v), TrapNone);
  EXPECT_EQ(v, 0xAAAA0000u) << "disabled: physical";
  enableMmu();
  EXPECT_EQ(load(true, 0x10003000, &v), TrapNone);
  EXPECT_EQ(v, 0xAAAA0000u);
  // No flush is issued here on purpose: the write to the context register must itself stop the
  // entry cached for context 0 from being used.
  writeMmu(2, 1);
  EXPECT_EQ(load(true, 0x10003000, &v), TrapNone);
  EXPECT_EQ(v, 0xBBBB0000u) << "the new context, not the cached page";
  EXPECT_EQ(load(true, uint32_t(a), &v), TrapData) << "unmapped in context 1";
  // The address that just trapped works again once the MMU is off, which shows that the control
  // register write takes effect on the very next access.
  writeMmu(0, 0);
  EXPECT_EQ(load(true, uint32_t(a), &v), TrapNone);
  EXPECT_EQ(v, 0xAAAA0000u);
}

TEST_F(SrmmuMemoryPathsTest, FaultsRecordWhereTheWalkEnded) {
  map(0x10003000, dataPage(), 1);
  setPhys(entryAddress(0, 0x20000000, 1), 3);           // reserved, level 1
  // An entry type of 3 is reserved, and a walk meeting it must stop at that level and report a
  // translation error, type 4, instead of the invalid address type 1.
  setPhys(entryAddress(0, 0x30000000, 2), 3);           // reserved, level 2
  // Level 3 is the last level, so a table pointer there has nothing to descend to and counts as a
  // translation error too.
  setPhys(entryAddress(0, 0x40000000, 3), ptd(RamBase)); // PTD at level 3
  // Fsr carries the level of the entry that stopped the walk. Address 0x10004000 shares its
  // level-3 table with the mapped 0x10003000, so its walk gets down to level 3, whereas 0x50000000
  // already ends at level 1.
  struct Case {
    const char *Name;
    uint32_t Ctx, Va;
    Kind Access;
    uint32_t Fsr;
  } cases[] = {
      {"invalid context entry", 9, 0x10003000, Load, fsr(0, 1, 1)},
      {"invalid level-1 entry", 0, 0x50000000, Load, fsr(1, 1, 1)},
      {"invalid level-3 entry", 0, 0x10004000, Store, fsr(3, 5, 1)},
      {"reserved level-1 entry", 0, 0x20000000, Load, fsr(1, 1, 4)},
      {"reserved level-2 entry", 0, 0x30000000, Fetch, fsr(2, 3, 4)},
      {"PTD at level 3", 0, 0x40000000, Store, fsr(3, 5, 4)},
  };
  enableMmu();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // The first case selects context 9, which has no tables, so the walk ends at level 0 with
    // status 0x26; later cases have to switch back to context 0.
    writeMmu(2, c.Ctx);
    Cpu->MMUFaultStatReg = 0;
    EXPECT_EQ(access(c.Access, true, c.Va),
              c.Access == Fetch ? TrapInstruction : TrapData);
    EXPECT_EQ(Cpu->MMUFaultStatReg, c.Fsr);
    EXPECT_EQ(Cpu->MMUFaultAddrReg, c.Va);
  }
}

TEST_F(SrmmuMemoryPathsTest, FaultStatusOverwriteRules) {
  // Three faults, each at its own address: a translation error (load), a
  // data fault (user load of a supervisor page), an instruction fault
  // (user fetch of a page without execute right).
  setPhys(entryAddress(0, 0x20000000, 1), 3);
  map(0x10006000, dataPage(), 6);
  map(0x10000000, dataPage(), 0);
  struct Fault {
    const char *Name;
    Kind Access;
    uint32_t Va, Fsr, Trap;
  } faults[] = {
      {"translation", Load, 0x20000010, fsr(1, 0, 4), TrapData},
      {"data", Load, 0x10006020, fsr(3, 0, 3), TrapData},
      {"instruction", Fetch, 0x10000030, fsr(3, 2, 2), TrapInstruction},
  };
  // A lower-priority fault leaves the record alone (Keep), a higher one replaces it with bit 0
  // clear (Write), and one of the same class replaces it with bit 0 set (Overwrite). After a data
  // fault, 0x30E, a translation error gives 0x112 and a second data fault 0x30F.
  enum Rule { Keep, Write, Overwrite };
  struct Case {
    int First, Second; ///< -1: nothing recorded before
    Rule Expect;
  } cases[] = {
      {-1, 0, Write},    {0, 0, Overwrite}, {1, 0, Write},  {2, 0, Write},
      {-1, 1, Write},    {0, 1, Keep},      {1, 1, Overwrite}, {2, 1, Write},
      {-1, 2, Write},    {0, 2, Keep},      {1, 2, Keep},   {2, 2, Overwrite},
  };
  enableMmu();
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (c.First < 0 ? "none" : faults[c.First].Name) << " then "
                 << faults[c.Second].Name);
    Cpu->MMUFaultStatReg = 0;
    Cpu->MMUFaultAddrReg = 0;
    // The earlier fault is raised by a real access, not poked into the registers, so the recording
    // path runs for both faults of a pair.
    if (c.First >= 0) {
      const Fault &f = faults[c.First];
      EXPECT_EQ(access(f.Access, false, f.Va), f.Trap);
      EXPECT_EQ(Cpu->MMUFaultStatReg, f.Fsr);
    }
    uint32_t beforeFsr = Cpu->MMUFaultStatReg, beforeFar = Cpu->MMUFaultAddrReg;
    const Fault &s = faults[c.Second];
    // The rules govern only the two fault registers. The access itself must trap even when its
    // fault is not recorded.
    EXPECT_EQ(access(s.Access, false, s.Va), s.Trap) << "traps either way";
    if (c.Expect == Keep) {
      EXPECT_EQ(Cpu->MMUFaultStatReg, beforeFsr);
      EXPECT_EQ(Cpu->MMUFaultAddrReg, beforeFar);
    } else {
      // When both faults are the same entry of the table, the address cannot tell them apart; bit
      // 0 is then the only sign that the second one was recorded.
      EXPECT_EQ(Cpu->MMUFaultStatReg, s.Fsr | (c.Expect == Overwrite ? 1 : 0));
      EXPECT_EQ(Cpu->MMUFaultAddrReg, s.Va);
    }
  }
}

TEST_F(SrmmuMemoryPathsTest, NoFaultMode) {
  uint64_t page = dataPage();
  uint64_t at = map(0x10005000, page, 5);
  setPhys(entryAddress(0, 0x20000000, 1), 3);
  enableMmu(srmmu::CtrlEnable | srmmu::CtrlNoFault);

  // ACC 5 gives a user read access only. In no-fault mode the store still reaches memory and sets
  // R and M, yet the refusal is recorded as 0x38A.
  EXPECT_EQ(store(false, 0x10005004, 0x12345678), TrapNone);
  EXPECT_EQ(phys(page + 4), 0x12345678u) << "a refused store is performed";
  EXPECT_EQ(phys(at) & RM, RM);
  EXPECT_EQ(readMmu(3), fsr(3, 4, 2));

  // Nothing is mapped here, so the fetch has no page to read. It must return without a trap, leave
  // no fetch entry and still record the fault.
  EXPECT_EQ(fetch(false, 0x50000000), TrapNone);
  EXPECT_EQ(Cpu->atc[0].fetchEntries[slot(0x50000000)].Tag, AtcEmptyTag)
      << "nothing fetched";
  EXPECT_EQ(readMmu(3), fsr(1, 2, 1));
  EXPECT_EQ(fetch(true, 0x50000000), TrapInstruction)
      << "no-fault spares user fetches only";
  // Called only for its side effect: it clears the status left by the supervisor fetch, so that
  // the next check sees the load's fault alone.
  readMmu(3);

  uint32_t value = 1;
  // A nonzero leftover in the processor's transaction and in value ensures that the 0 expected
  // below was really produced by the load.
  Cpu->MT.Value = 0xAE102007;
  EXPECT_EQ(load(true, 0x50000000, &value), TrapNone);
  EXPECT_EQ(value, 0u) << "a load that is not performed reads 0";
  EXPECT_EQ(readMmu(3), fsr(1, 1, 1));
  EXPECT_EQ(load(true, 0x20000000), TrapNone);
  EXPECT_EQ(readMmu(3), fsr(1, 1, 4)) << "the translation error is kept";
}

TEST_F(SrmmuMemoryPathsTest, DevicePagesUseTheOneEntryBuffers) {
  uint64_t at = map(0x30000000, DeviceBase, 1);
  enableMmu();
  uint32_t v = 0;
  // A device has no host page to cache, so its translation goes into a one-entry buffer per mode.
  // The value is 0xD0000000 ORed with the offset, here 0x10.
  EXPECT_EQ(load(true, 0x30000010, &v), TrapNone);
  EXPECT_EQ(v, 0xD0000010u);
  EXPECT_EQ(Cpu->MMURdTLB[1].va, 0x30000000u);
  EXPECT_EQ(Cpu->MMURdTLB[1].pa, DeviceBase);
  EXPECT_EQ(Cpu->MMURdTLB[0].va, 0xffffffffu);
  EXPECT_EQ(Cpu->atc[1].readEntries[slot(0x30000000)].Tag, AtcEmptyTag);
  // Clearing R and M exposes any further walk. The next load uses another offset in the same page,
  // so it must reach the device a second time while taking its translation from the buffer.
  setPhys(at, pte(DeviceBase, 1));
  EXPECT_EQ(load(true, 0x30000024, &v), TrapNone);
  EXPECT_EQ(v, 0xD0000024u);
  EXPECT_EQ(Dev->Reads, 2);
  EXPECT_EQ(phys(at) & RM, 0u) << "the buffer spares the walk";

  // Stores have a buffer of their own, so this one walks although the read buffer already holds
  // the page. The second store then has to hit.
  EXPECT_EQ(store(true, 0x30000008, 77), TrapNone);
  EXPECT_EQ(Dev->LastWrite, 77u);
  EXPECT_EQ(Cpu->MMUWrTLB[1].va, 0x30000000u);
  setPhys(at, pte(DeviceBase, 1));
  EXPECT_EQ(store(true, 0x3000000C, 78), TrapNone);
  EXPECT_EQ(Dev->Writes, 2);
  EXPECT_EQ(phys(at) & RM, 0u);

  // The flush must empty these buffers as well as the ATC. The load then walks and sets R, but not
  // M.
  flush();
  EXPECT_EQ(load(true, 0x30000010), TrapNone);
  EXPECT_EQ(phys(at) & RM, PteReferenced) << "walked again after the flush";
}

TEST_F(SrmmuMemoryPathsTest, StoresIntoAPageBeingExecuted) {
  uint64_t page = dataPage();
  map(0x10008000, page, 3);
  const vorn_ATC &atc = Cpu->atc[1];
  struct Case {
    const char *Name;
    bool Enabled, SelfModifying;
    // A write entry lets later stores bypass the check for decoded code, so whether it may stay is
    // the main point of each case.
    bool KeepsWriteEntry; ///< else the write entry stays empty
    uint64_t Evictions;
  } cases[] = {
      {"plain store", true, false, true, 0},
      {"self-modifying store", true, true, false, 0},
      // Untranslated, a page that is executing keeps its stores slow.
      {"plain store, MMU disabled", false, false, false, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // The table pointer is written before the control register, so that translation never starts
    // without valid tables.
    writeMmu(1, uint32_t(ContextTable >> 4));
    writeMmu(0, c.Enabled ? srmmu::CtrlEnable : 0);
    flush();
    // With the MMU off, the page is reached at its physical address, which may fall in a different
    // slot from 0x10008000.
    uint32_t va = c.Enabled ? 0x10008000 : uint32_t(page);
    unsigned s = slot(va);
    // The fetch makes the page count as executing and the load adds a read entry. Both are
    // asserted, since the checks after the store mean nothing if they were empty to begin with.
    EXPECT_EQ(fetch(true, va), TrapNone);
    EXPECT_EQ(load(true, va + 4), TrapNone);
    ASSERT_EQ(atc.fetchEntries[s].Tag, va);
    ASSERT_EQ(atc.readEntries[s].Tag, va);
    // The counter accumulates over the cases, so only the difference is compared.
    uint64_t evictions = Cpu->Super.Stats.AtcSuperPageEvictions;
    EXPECT_EQ(trapOf(true,
                     [&] {
                       if (c.SelfModifying)
                         kvorn__memorySelfModifyingWrite(Cpu, va + 0x10, 1, 2);
                       else
                         kvorn__memoryWrite(Cpu, va + 0x10, 1, 2);
                     }),
              TrapNone);
    EXPECT_EQ(phys(page + 0x10), 1u);
    EXPECT_EQ(atc.writeEntries[s].Tag, c.KeepsWriteEntry ? va : AtcEmptyTag);
    EXPECT_EQ(Cpu->Super.Stats.AtcSuperPageEvictions - evictions, c.Evictions);
    // Plain stores drop the fetch and read entries of the page; for the self-modifying store
    // nothing is claimed about them.
    if (!c.SelfModifying) {
      EXPECT_EQ(atc.fetchEntries[s].Tag, AtcEmptyTag);
      EXPECT_EQ(atc.readEntries[s].Tag, AtcEmptyTag);
    }
    // Puts the word back to 0, so that reading 1 in the next case proves that case's own store.
    setPhys(page + 0x10, 0);
  }
}

TEST_F(SrmmuMemoryPathsTest, ExchangesCheckReadThenWrite) {
  map(0x10000000, dataPage(), 0);
  enableMmu();
  vorn_MemTransaction mt{};
  // ACC 0 lets a user read but not write. The read check passes and the write check fails, so the
  // fault has the user store type 4.
  EXPECT_EQ(direct(cpu_memExchange, false, 0x10000004, &mt), TrapData);
  EXPECT_EQ(Cpu->MMUFaultStatReg, fsr(3, 4, 2)) << "the write was refused";
  Cpu->MMUFaultStatReg = 0;
  // On an unmapped page the read check already fails, giving the load type 0 and the status 0x106.
  EXPECT_EQ(direct(cpu_memExchange, false, 0x50000000, &mt), TrapData);
  EXPECT_EQ(Cpu->MMUFaultStatReg, fsr(1, 0, 1)) << "with the load type";
}

TEST_F(SrmmuMemoryPathsTest, ExchangesThroughAMemorySpaceReadThenWrite) {
  uint64_t page = dataPage();
  uint64_t ramAt = map(0x10003000, page, 1);
  uint64_t devAt = map(0x30000000, DeviceBase, 1);
  setPhys(page + 8, 0x01D01D00);
  enableMmu();
  struct Case {
    const char *Name;
    uint32_t Va;
    uint64_t PteAt;
    uint32_t Old;
  } cases[] = {{"RAM", 0x10003008, ramAt, 0x01D01D00},
               {"device", 0x30000010, devAt, 0xD0000010}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    vorn_MemTransaction mt{};
    EXPECT_EQ(trapOf(true,
                     [&] {
                       vorn_MemTransaction *t =
                           prepareTransaction(Cpu, c.Va, 2, 0);
                       // Value goes in as the new word and comes back as the old one, so it must
                       // be set before the call and copied out after it.
                       t->Value = 0x0000BEEF;
                       cpu_memExchange(Cpu, t);
                       mt = *t;
                     }),
              TrapNone);
    EXPECT_EQ(uint32_t(mt.Value), c.Old);
    // An exchange both reads and writes, so R and M must be set for RAM and for the device alike.
    EXPECT_EQ(phys(c.PteAt) & RM, RM);
    EXPECT_EQ(Ms->DeviceLock.Owner, nullptr) << "the lock is released";
  }
  EXPECT_EQ(phys(page + 8), 0x0000BEEFu);
  EXPECT_EQ(Dev->LastWrite, 0x0000BEEFu);
  EXPECT_EQ(Cpu->atc[1].readEntries[slot(0x10003000)].Tag, 0x10003000u);
  EXPECT_EQ(Cpu->atc[1].writeEntries[slot(0x10003000)].Tag, 0x10003000u);
}

// A memory space takes no exchanges, so an exchanging page stands in for
// memAccessL2 here, with the MMU off.
TEST_F(SrmmuMemoryPathsTest, ExchangesFillTheReadEntryAndWriteEntryUnlessExecuting) {
  // Both objects are static so that the captureless lambda, which has to convert to a plain
  // function pointer, can use the array.
  static uint32_t page[1024];
  static vorn_MemAccessIface exchanging = {};
  exchanging.exchange = [](void *, vorn_MemTransaction *mt) {
    uint32_t &word = page[(mt->Offset & 0xfff) / 4];
    uint32_t old = word;
    word = uint32_t(mt->Value);
    mt->Value = old;
    // Handing back the host page is what allows the ATC entries to be filled; offset 4 within the
    // page selects page[1].
    mt->Page = page;
  };
  Cpu->MemAccessL2 = {&Dev->Super, &exchanging};
  const vorn_ATC &atc = Cpu->atc[1];
  struct Case {
    const char *Name;
    bool Executing;
    uint32_t WriteTag;
  } cases[] = {{"a data page", false, 0x20003000},
               {"a page being executed", true, AtcEmptyTag}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // Setting the tag by hand makes the page look as if it were executing, without fetching from
    // it.
    Cpu->atc[1].fetchEntries[slot(0x20003000)].Tag =
        c.Executing ? 0x20003000 : AtcEmptyTag;
    page[1] = 0x0BADCAFE;
    vorn_MemTransaction mt{};
    EXPECT_EQ(trapOf(true,
                     [&] {
                       vorn_MemTransaction *t =
                           prepareTransaction(Cpu, 0x20003004, 2, 0);
                       t->Value = 0x600D;
                       cpu_memExchange(Cpu, t);
                       mt = *t;
                     }),
              TrapNone);
    EXPECT_EQ(mt.Pa, 0x20003004u);
    EXPECT_EQ(mt.Value, 0x0BADCAFEu);
    EXPECT_EQ(page[1], 0x600Du);
    EXPECT_EQ(atc.readEntries[slot(0x20003000)].Tag, 0x20003000u);
    EXPECT_EQ(atc.writeEntries[slot(0x20003000)].Tag, c.WriteTag);
    // Both cases use the same slot, so it is emptied to keep the next case from passing on these
    // entries.
    Cpu->atc[1].readEntries[slot(0x20003000)].Tag = AtcEmptyTag;
    Cpu->atc[1].writeEntries[slot(0x20003000)].Tag = AtcEmptyTag;
  }
}

TEST_F(SrmmuMemoryPathsTest, ProbesNeitherFaultNorTrap) {
  uint64_t pages[5];
  for (unsigned acc = 0; acc < 5; ++acc) {
    pages[acc] = dataPage();
    map(0x10000000 + acc * 0x1000, pages[acc], acc);
  }
  setPhys(entryAddress(0, 0x20000000, 1), 3);
  enableMmu();
  using Path = void (*)(cpu_t *, vorn_MemTransaction *);
  // Failed and Page are separate results. An invalid entry gives the read-write probe and the peek
  // no page yet no failure, while the fetch probe reports a failure. Only the read-write probe is
  // expected to set R and M.
  struct Case {
    const char *Name;
    Path Fn;
    uint32_t Va;
    bool Failed, Page;
    uint32_t RM;
  } cases[] = {
      {"read-write probe, ACC 1", cpu_memReadWriteProbe, 0x10001000, false,
       true, RM},
      {"read-write probe, ACC 0", cpu_memReadWriteProbe, 0x10000000, true,
       false, 0},
      {"read-write probe, invalid", cpu_memReadWriteProbe, 0x50000000, false,
       false, 0},
      {"read-write probe, bad table", cpu_memReadWriteProbe, 0x20000000, true,
       false, 0},
      {"instruction probe, ACC 2", cpu_memProbe, 0x10002000, false, true, 0},
      {"instruction probe, ACC 1", cpu_memProbe, 0x10001000, true, false, 0},
      {"instruction probe, bad table", cpu_memProbe, 0x20000000, true, false,
       0},
      {"peek, ACC 4", cpu_memPeek, 0x10004000, false, true, 0},
      {"peek, invalid", cpu_memPeek, 0x50000000, false, false, 0},
      {"fetch probe, ACC 3", cpu_memFetchProbe, 0x10003000, false, true, 0},
      {"fetch probe, ACC 0", cpu_memFetchProbe, 0x10000000, true, false, 0},
      {"fetch probe, invalid", cpu_memFetchProbe, 0x50000000, true, false, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    Cpu->MMUFaultStatReg = 0;
    vorn_MemTransaction mt{};
    EXPECT_EQ(direct(c.Fn, true, c.Va, &mt), TrapNone);
    EXPECT_EQ((mt.Flags & voMT_Failed) != 0, c.Failed);
    EXPECT_EQ(mt.Page != nullptr, c.Page);
    // Only the addresses starting with 1 have a level-3 PTE to inspect. Its R and M are cleared
    // afterwards because several cases share a page.
    if ((c.Va >> 28) == 1) {
      uint64_t pteAt = entryAddress(0, c.Va, 3);
      EXPECT_EQ(phys(pteAt) & RM, c.RM);
      setPhys(pteAt, phys(pteAt) & ~RM);
    }
    if (c.Page) {
      EXPECT_EQ(mt.Pa, pages[(c.Va >> 12) & 7]);
    }
    EXPECT_EQ(Cpu->MMUFaultStatReg, 0u);
  }
  // The two failing fetch probes came after the one that succeeded on ACC 3, so failures must
  // leave this entry untouched.
  EXPECT_EQ(Cpu->ProbeEntry.Tag, 0x10003000u);
  EXPECT_EQ(Cpu->ProbeEntry.Pa, pages[3]);
}

// What the atomic instructions ask before they work on a host page.
TEST_F(SrmmuMemoryPathsTest, AlternateSpaceProbesTranslate) {
  uint64_t rw = dataPage(), ro = dataPage();
  uint64_t rwAt = map(0x10001000, rw, 1);
  uint64_t roAt = map(0x10002000, ro, 5);
  enableMmu();
  struct Case {
    const char *Name;
    uint32_t Va, Asi;
    uint64_t PteAt;
    uint32_t RM;
  } cases[] = {
      {"user data, read-write page", 0x10001000, 0x0A, rwAt, RM},
      {"user data, page the user may only read", 0x10002000, 0x0A, roAt, 0},
      {"supervisor data, the same page", 0x10002000, 0x0B, roAt, RM},
      {"unmapped", 0x50000000, 0x0B, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    void *page = emu__memoryProbeAsiPage(Cpu, c.Va, c.Asi);
    // A page is returned exactly when the probe may write, which is also when R and M get set, so
    // one field serves both expectations.
    EXPECT_EQ(page != nullptr, c.RM != 0);
    if (c.PteAt) {
      EXPECT_EQ(phys(c.PteAt) & RM, c.RM);
    }
  }
  EXPECT_EQ(Cpu->MMUFaultStatReg, 0u);
}

TEST_F(SrmmuMemoryPathsTest, TheMmuAccessInterfaceTranslates) {
  uint64_t page = dataPage();
  map(0x10003000, page, 1);
  setPhys(page + 0x20, 0x600DF00D);
  enableMmu();
  auto *iface = static_cast<vorn_MemAccessIface *>(
      vorn_getInterface(&Cpu->Super.Super.Super, "MmuMemAccessIface", 0));
  ASSERT_NE(iface, nullptr);
  vorn_MemTransaction mt{};
  // The transaction is built by hand, as a caller outside the processor's own load path would do
  // it.
  mt.Va = 0x10003020;
  mt.Size = 2;
  mt.Flags = 1u << 5;
  mt.InitiatorType = voIT_Cpu;
  mt.Initiator = &Cpu->Super.Super.Super;
  iface->read(Cpu, &mt);
  EXPECT_EQ(mt.Pa, page + 0x20);
  EXPECT_EQ(uint32_t(mt.Value), 0x600DF00Du);

  // Without a processor as the initiator the interface object's own state
  // serves.
  for (vorn_Object *initiator : {static_cast<vorn_Object *>(nullptr), &Dev->Super}) {
    SCOPED_TRACE(initiator ? "a device" : "none");
    vorn_MemTransaction other{};
    other.Va = 0x10003020;
    other.Size = 2;
    other.Flags = 1u << 5;
    other.InitiatorType = initiator ? voIT_Device : voIT_Unknown;
    other.Initiator = initiator;
    // Without the flush, the entry left by the previous read would satisfy the tag check below.
    flush();
    iface->read(Cpu, &other);
    EXPECT_EQ(other.Pa, page + 0x20);
    EXPECT_EQ(uint32_t(other.Value), 0x600DF00Du);
    EXPECT_EQ(Cpu->atc[1].readEntries[slot(0x10003000)].Tag, 0x10003000u);
  }
}

// One physical code page mapped at two virtual pages: a store through
// either reaches the page's decoded instructions whichever page fetched
// them. A store from elsewhere drops the page's arrays, so that a fetch
// entry of the other page must go with them (it would go on with the freed
// array); a page that gains arrays loses the write entries of every page
// onto it (a store through them would skip the decoded words).
class SrmmuCodeAliasTest : public SrmmuMemoryPathsTest {
protected:
  // The space knows the processor, whose decoded code a write drops.
  sparcboard::Wiring wiring() const override {
    return sparcboard::Wiring::Whole;
  }
};

TEST_F(SrmmuCodeAliasTest, AStoreThroughOneMappingOfCodeReachesTheOther) {
  // The two pages use slots 0 and 1, so neither can evict the other by collision; an entry that
  // vanishes was dropped deliberately.
  constexpr uint32_t First = 0x10000000, Second = 0x20001000;
  uint64_t code = dataPage();
  map(First, code, 3);
  map(Second, code, 3);
  enableMmu();
  sparc::setPc(Cpu, 0x30005000); // on neither page
  vorn_ATC &atc = Cpu->atc[1];

  // Decodes the code page through the second mapping, and the assertion confirms that the fetch
  // entry holds its decoded array.
  ASSERT_EQ(fetch(true, Second + 0x10), TrapNone);
  ASSERT_NE(atc.fetchEntries[slot(Second)].IR, nullptr);
  ASSERT_EQ(store(true, First + 0x20, 0x01000000), TrapNone);
  EXPECT_NE(atc.fetchEntries[slot(Second)].Tag, Second)
      << "the second page keeps the dropped array";

  // With the arrays gone, this store may leave a write entry for the first page. It has to be
  // present here, or its removal by the next fetch would prove nothing.
  ASSERT_EQ(store(true, First + 0x20, 0x01000000), TrapNone);
  ASSERT_EQ(atc.writeEntries[slot(First)].Tag, First);
  ASSERT_EQ(fetch(true, Second + 0x10), TrapNone);
  EXPECT_NE(atc.writeEntries[slot(First)].Tag, First)
      << "a store through the first page would miss the decoded words";
}

} // namespace
