//===- TlbTranslationTest.cpp - e500 TLB hits, sizes and cached pages -----===//
//
// Which entry translates an address and to what physical address (TLB0
// ways before TLB1 entries, the 1 KiB and 4 GiB sizes, TID against the
// PIDs, the translation space), which TLB1 rewrites drop every cached
// translation, searches and probes of empty sets, the TLB instructions in
// user state, tlbivax against page and search PID, and the TLB
// pseudo-properties' element layout.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/e500/E500Mmu.h"

#include <cstring>

namespace vorn {
namespace e500test {
namespace {

// Checks address translation by filling the TLB arrays and then looking at what an address gives.
// The arrays are written directly with put or by a real tlbwe; the outcome is read by a probe or
// by an executed lwz. The difference matters, because lwz goes through the cached translations in
// Cpu->atc, which put does not drop, so a load can still follow an entry that the arrays have
// since overruled. Tests that loop over cases clear the arrays for each one.
constexpr uint32_t Vectors = 0x00080000;
// The six permission bits of MAS3, for user and supervisor state; 0x01 alone is supervisor read.
constexpr uint32_t AllRights = 0x3F;
// Vector 13, the data TLB error, under the spacing of 0x100 that SetUp gives the IVORs.
constexpr uint32_t DtlbVector = Vectors + 0xD00;

// The four words stand in the order in which put hands them to TLB_Entry.
struct Entry {
  int Tlb;        // 0 or 1
  unsigned Index; // TLB0 way (set from mas2) or TLB1 entry
  uint32_t Mas1, Mas2, Mas3, Mas7;
};

class E500TlbTranslation : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Own->ivpr = Vectors;
    // Each interrupt gets its own address, so the PC after a step tells which one was taken: 0x600
    // above the base is number 6.
    for (unsigned i = 0; i < 16; ++i)
      Own->ivor[i] = 0x100 * i;
    Cpu->msr = MsrME;
  }
  // Writes the array behind the back of the cached translations. A TLB0 set comes from the low
  // eight bits of the page number: Mas2 0x40002000 goes to set 2.
  void put(const Entry &e) {
    TLB_Entry &t = e.Tlb == 0 ? Own->mmu.tlb0[(e.Mas2 >> 12) & 0xff][e.Index]
                              : Own->mmu.tlb1[e.Index];
    t = {e.Mas1, e.Mas2, e.Mas3, e.Mas7};
  }
  /// The physical address of ea on the data side, ~0 when no entry hits:
  /// a probe that the caller's failure flag keeps from the memory space.
  uint64_t translate(uint32_t ea) {
    vorn_MemTransaction mt{};
    mt.Va = mt.Offset = ea;
    // The failure flag is set on entry and so cannot tell a hit from a miss. Pa starts as all ones
    // instead, and only a hit replaces it.
    mt.Pa = ~uint64_t(0);
    mt.Size = 2;
    mt.Flags = 8;
    cpu_memProbe(Cpu, &mt);
    return mt.Pa;
  }
  /// The probe's physical address of ea, or ~0 when it fails.
  uint64_t probe(uint32_t ea) {
    vorn_MemTransaction mt{};
    mt.Va = mt.Pa = mt.Offset = ea;
    mt.Size = 2;
    cpu_memProbe(Cpu, &mt);
    // Here Pa starts as ea, so a failure has to be read from the flag.
    return (mt.Flags & voMT_Failed) ? ~uint64_t(0) : mt.Pa;
  }
  /// The word lwz reads at ea in the state msr, ~0 after a data TLB error.
  uint32_t loadAt(uint32_t ea, uint32_t msr = MsrME) {
    Cpu->msr = msr;
    setReg(4, ea);
    // Cleared so that the word of an earlier load cannot pass for this one's.
    setReg(3, 0);
    load(0x1000, {"lwz r3,0(r4)"});
    setPc(0x1000);
    step(1);
    // All ones stands for the error, so the words that tests place in memory must differ from it.
    return pc() == DtlbVector ? ~0u : reg(3);
  }
  /// Runs tlbwe in supervisor state with the given MAS words.
  void tlbwe(uint32_t mas0, uint32_t mas1, uint32_t mas2, uint32_t mas3) {
    Own->mas[0] = mas0;
    Own->mas[1] = mas1;
    Own->mas[2] = mas2;
    Own->mas[3] = mas3;
    Own->mas[6] = 0;
    Cpu->msr = MsrME;
    load(0x1100, {"tlbwe"});
    setPc(0x1100);
    step(1);
    ASSERT_EQ(pc(), 0x1104u);
  }
  // Level 0 holds supervisor translations and level 1 user ones. Several pages share a slot, so
  // the tag must be compared too; only the read entries are looked at.
  bool cached(unsigned level, uint32_t ea) {
    return Cpu->atc[level].readEntries[atcSlot(ea)].Tag == (ea & 0xfffff000u);
  }
};

constexpr uint64_t Miss = ~uint64_t(0);
constexpr uint32_t V = 0x80000000, Ts = 0x1000;
// A page is 4 to the power t KiB: 1 is 4 KiB, 5 is 1 MiB, 9 is 256 MiB and 11 is 4 GiB.
constexpr uint32_t tsize(unsigned t) { return t << 8; }
constexpr uint32_t tid(unsigned t) { return t << 16; }

// Entries are put in the order listed, which in the priority rows is the reverse of the order
// expected to win, so the last one written or the lower index cannot be confused with the first
// one listed.
struct HitCase {
  const char *What;
  std::vector<Entry> Entries;
  uint32_t Pid0, Pid2, Msr, Ea;
  uint64_t Pa;
};

// The page supplies the upper bits and ea the offset: 0x40001234 through a page at 0x00022000 is
// 0x00022234. With TSIZE 11 the whole of ea is offset, so the 0x00077000 in MAS3 drops out and
// MAS7 adds the bits above 32, giving 0x9deadbeec.
TEST_F(E500TlbTranslation, WhichEntryHitsAndItsPhysicalAddress) {
  const HitCase cases[] = {
      {"TLB0 before TLB1",
       {{1, 3, V | tsize(1), 0x40001000, 0x00011000 | AllRights, 0},
        {0, 2, V | tsize(1), 0x40001000, 0x00022000 | AllRights, 0}},
       0, 0, 0, 0x40001234, 0x00022234},
      {"the lower TLB0 way",
       {{0, 3, V | tsize(1), 0x40001000, 0x00033000 | AllRights, 0},
        {0, 1, V | tsize(1), 0x40001000, 0x00022000 | AllRights, 0}},
       0, 0, 0, 0x40001004, 0x00022004},
      {"the lower TLB1 index",
       {{1, 9, V | tsize(5), 0x40000000, 0x00300000 | AllRights, 0},
        {1, 4, V | tsize(1), 0x40001000, 0x00011000 | AllRights, 0}},
       0, 0, 0, 0x40001008, 0x00011008},
      {"TLB0 maps 4 KiB whatever its TSIZE",
       {{0, 0, V | tsize(9), 0x40000000, 0x00011000 | AllRights, 0}},
       0, 0, 0, 0x40000ffc, 0x00011ffc},
      {"TLB0 with TSIZE 9 not the next page of its set",
       {{0, 0, V | tsize(9), 0x40000000, 0x00011000 | AllRights, 0}},
       0, 0, 0, 0x40100000, Miss},
      {"TSIZE 0 maps its KiB",
       {{1, 4, V | tsize(0), 0x40000400, 0x00012400 | AllRights, 0}},
       0, 0, 0, 0x400007fc, 0x000127fc},
      {"TSIZE 0 not the KiB below",
       {{1, 4, V | tsize(0), 0x40000400, 0x00012400 | AllRights, 0}},
       0, 0, 0, 0x400003fc, Miss},
      {"TSIZE 0 not the KiB above",
       {{1, 4, V | tsize(0), 0x40000400, 0x00012400 | AllRights, 0}},
       0, 0, 0, 0x40000800, Miss},
      {"TSIZE 11 maps every address onto MAS7",
       {{1, 0, V | tsize(11), 0x12345000, 0x00077000 | AllRights, 0x9}},
       0, 0, 0, 0xdeadbeec, 0x9deadbeecull},
      {"TSIZE 12 never hits",
       {{1, 0, V | tsize(12), 0, AllRights, 0}}, 0, 0, 0, 0x40000000, Miss},
      {"TID 5 under PID 0",
       {{1, 4, V | tid(5) | tsize(1), 0x40000000, 0x00011000 | AllRights, 0}},
       0, 0, 0, 0x40000000, Miss},
      {"TID 5 under PID0 5",
       {{1, 4, V | tid(5) | tsize(1), 0x40000000, 0x00011000 | AllRights, 0}},
       5, 0, 0, 0x40000000, 0x00011000},
      {"TID 5 under PID2 5",
       {{1, 4, V | tid(5) | tsize(1), 0x40000000, 0x00011000 | AllRights, 0}},
       0, 5, 0, 0x40000000, 0x00011000},
      {"TID 0 under PID 5",
       {{0, 1, V | tsize(1), 0x40000000, 0x00011000 | AllRights, 0}},
       5, 0, 0, 0x40000000, 0x00011000},
      {"a TID 5 way passed over for a TID 0 way",
       {{0, 0, V | tid(5) | tsize(1), 0x40000000, 0x00022000 | AllRights, 0},
        {0, 1, V | tsize(1), 0x40000000, 0x00011000 | AllRights, 0}},
       0, 0, 0, 0x40000000, 0x00011000},
      {"address space 1 with MSR[DS] 0",
       {{1, 4, V | Ts | tsize(1), 0x40000000, 0x00011000 | AllRights, 0}},
       0, 0, 0, 0x40000000, Miss},
      {"address space 1 with MSR[DS] 1",
       {{1, 4, V | Ts | tsize(1), 0x40000000, 0x00011000 | AllRights, 0}},
       0, 0, MsrDS, 0x40000000, 0x00011000},
      {"an invalid entry",
       {{1, 4, tsize(1), 0x40000000, 0x00011000 | AllRights, 0}},
       0, 0, 0, 0x40000000, Miss},
  };
  for (const HitCase &c : cases) {
    SCOPED_TRACE(c.What);
    // An entry left from the row before could otherwise hit.
    std::memset(&Own->mmu, 0, sizeof Own->mmu);
    for (const Entry &e : c.Entries)
      put(e);
    Own->pid0 = c.Pid0;
    // A nonzero TID may match either PID, while TID 0 matches under any.
    Own->pid2 = c.Pid2;
    Cpu->msr = c.Msr;
    EXPECT_EQ(translate(c.Ea), c.Pa);
  }
}

// The size that counts is that of the entry being replaced; the new one is 4 KiB in every row.
struct DropCase {
  unsigned OldSize; // TSIZE of the valid TLB1 entry that tlbwe replaces
  bool DropsAll;
};

// The page is cached as 0x30000, then a TLB0 entry that takes priority maps it to 0x40000. After
// tlbwe the word loaded tells which was used: 0x33333333 means that the cached translation
// survived, 0x44444444 that the arrays were searched again. Replacing an entry of up to 1 MiB
// keeps the caches, and one of 4 MiB or more empties them.
TEST_F(E500TlbTranslation, RewritingALargeTlb1EntryDropsBothCaches) {
  const DropCase cases[] = {{1, false}, {5, false}, {6, true},
                            {7, true},  {9, true},  {11, true}};
  constexpr uint32_t Page = 0x40000000, Old = 0x80000000;
  for (const DropCase &c : cases) {
    SCOPED_TRACE(c.OldSize);
    std::memset(&Own->mmu, 0, sizeof Own->mmu);
    // The memset has also removed the mapping of the code that loadAt and tlbwe run. This entry of
    // 256 MiB from address 0 brings it back.
    setTlb1(1, 0xC0000900, 0, AllRights); // code and vectors
    put({1, 5, V | tsize(1), Page, 0x00030000 | AllRights, 0});
    // At TSIZE 11 this entry covers Page as well, but entry 5 has the lower index and still
    // decides.
    put({1, 7, V | tsize(c.OldSize), Old, 0x00000000 | AllRights, 0});
    // The memset does not reach the cached translations. After a row that dropped them, Page is
    // cached as 0x40000, and the first load below would read 0x44444444.
    iface().invalidateAtc(Cpu, 0, 0, 0);
    poke(0x30000, 0x33333333);
    poke(0x40000, 0x44444444);
    // Cached in both privilege levels through TLB1 entry 5.
    EXPECT_EQ(loadAt(Page), 0x33333333u);
    EXPECT_EQ(loadAt(Page, MsrPR), 0x33333333u);
    // A TLB0 entry for the page, written behind the caches' back.
    put({0, 0, V | tsize(1), Page, 0x00040000 | AllRights, 0});
    // Still the old word, which proves that the load used the cache and that put left it alone.
    EXPECT_EQ(loadAt(Page), 0x33333333u);
    // MAS0 0x10070000 selects TLB1 entry 7. The new page lies away from Page, so only the size of
    // the old entry can cause the drop.
    tlbwe(0x10070000, V | tsize(1), 0x7fff0000, 0x00050000 | AllRights);
    EXPECT_EQ(cached(0, Page), !c.DropsAll);
    EXPECT_EQ(cached(1, Page), !c.DropsAll);
    EXPECT_EQ(loadAt(Page), c.DropsAll ? 0x44444444u : 0x33333333u);
    EXPECT_EQ(loadAt(Page, MsrPR), c.DropsAll ? 0x44444444u : 0x33333333u);
  }
}

// Pages inside the MiB and at its very end are cached, so dropping only the first page of the
// entry would be noticed.
TEST_F(E500TlbTranslation, InvalidatingAMegabyteEntryDropsOnlyItsPages) {
  constexpr uint32_t Big = 0x40000000, Other = 0x50000000;
  put({1, 5, V | tsize(5), Big, 0x00000000 | AllRights, 0});
  put({1, 6, V | tsize(1), Other, 0x00040000 | AllRights, 0});
  poke(0x3000, 0x33333333);
  poke(0x40000, 0x44444444);
  // Nothing was stored here, so the load is compared with whatever memory holds.
  EXPECT_EQ(loadAt(Big + 0xFF000), peek(0xFF000));
  EXPECT_EQ(loadAt(Big + 0x3000), 0x33333333u);
  EXPECT_EQ(loadAt(Other), 0x44444444u);
  cpu_invalidateTLBEntry(Cpu, &Own->mmu.tlb1[5]);
  EXPECT_FALSE(cached(0, Big + 0xFF000)); // the last page of the MiB
  EXPECT_FALSE(cached(0, Big + 0x3000));
  EXPECT_TRUE(cached(0, Other));
  // With the entry gone as well, the address misses and the load ends in a data TLB error.
  EXPECT_EQ(loadAt(Big + 0x3000), ~0u);
}

TEST_F(E500TlbTranslation, SearchesAndProbesOfEmptySetsFindNothing) {
  // A zeroed entry has page 0 and TID 0, so address 0 would match it if the valid bit were
  // ignored.
  for (uint32_t ea : {0x00000000u, 0x000FF000u, 0xFFFFFFFFu, 0x12345678u}) {
    SCOPED_TRACE(ea);
    std::memset(&Own->mmu, 0, sizeof Own->mmu);
    // All ones makes the clearing of MAS1 on a miss visible, while MAS2 must keep its value.
    Own->mas[1] = 0xFFFFFFFF;
    Own->mas[2] = 0x22222222;
    powerpc::e500::tlbsx(Cpu, ea);
    EXPECT_EQ(Own->mas[1], 0u);
    EXPECT_EQ(Own->mas[2], 0x22222222u);
    vorn_MemTransaction mt{};
    mt.Va = mt.Pa = mt.Offset = ea;
    mt.Size = 2;
    mt.Flags = 0xC100;
    cpu_memProbe(Cpu, &mt);
    EXPECT_EQ(mt.Flags & 8, 8u);
    EXPECT_EQ(mt.Page, nullptr);
  }
}

// The entry hits in both states, but it grants no user read, so the same address fails under
// MSR[PR].
TEST_F(E500TlbTranslation, AProbeChecksReadPermissionByPrivilege) {
  put({1, 4, V | tsize(1), 0x40000000, 0x00003000 | 0x01, 0}); // SR only
  poke(0x3000, 0x33333333);
  EXPECT_EQ(probe(0x40000010), 0x3010u);
  Cpu->msr = MsrPR;
  EXPECT_EQ(probe(0x40000010), Miss);
  // A caller's failure flag keeps the probe from the memory space.
  Cpu->msr = 0;
  vorn_MemTransaction mt{};
  mt.Va = mt.Pa = mt.Offset = 0x40000010;
  mt.Size = 2;
  mt.Flags = 8;
  cpu_memProbe(Cpu, &mt);
  // The address is still translated; only the memory page behind it is not looked up.
  EXPECT_EQ(mt.Pa, 0x3010u);
  EXPECT_EQ(mt.Page, nullptr);
}

TEST_F(E500TlbTranslation, TlbInstructionsAreRefusedInUserState) {
  put({1, 4, V | tsize(1), 0x40000000, 0x00003000 | AllRights, 0});
  put({0, 1, V | tsize(1), 0x40000000, 0x00004000 | AllRights, 0});
  // These operands would make an instruction that did execute leave a trace: MAS0 names TLB1 entry
  // 4, and tlbwe with MAS1 0 would invalidate it.
  Own->mas[0] = 0x10040000;
  Own->mas[1] = 0;
  Own->mas[2] = 0x40000000;
  setReg(4, 0x40000000);
  for (const char *text :
       {"tlbwe", "tlbre", "tlbsx r0,r4", "tlbivax r0,r4", "tlbsync"}) {
    SCOPED_TRACE(text);
    // Copies from just before the step, so that even a partial effect on the arrays or the MAS
    // words shows.
    E500v2_L2MMU before = Own->mmu;
    uint32_t mas[7];
    std::memcpy(mas, Own->mas, sizeof mas);
    Cpu->msr = MsrPR | MsrME;
    Own->esr = 0;
    load(0x1000, {text});
    setPc(0x1000);
    step(1);
    EXPECT_EQ(pc(), Vectors + 0x600);
    // SRR0 holds the refused instruction itself, not the one after it.
    EXPECT_EQ(Cpu->srr[0], 0x1000u);
    EXPECT_EQ(Own->esr, 0x04000000u);
    EXPECT_EQ(std::memcmp(&before, &Own->mmu, sizeof before), 0);
    EXPECT_EQ(std::memcmp(mas, Own->mas, sizeof mas), 0);
  }
}

TEST_F(E500TlbTranslation, TlbivaxMatchesThePageAndTheSearchPid) {
  struct Case {
    uint32_t Spid;
    bool Tid5Stays, Tid3Stays, OtherPageStays;
  };
  // Search PID 0 matches every TID, 5 only the entry with TID 5, and 7 neither of the two.
  const Case cases[] = {{0, false, false, true}, {5, false, true, true},
                        {7, true, true, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Spid);
    std::memset(&Own->mmu, 0, sizeof Own->mmu);
    // IPROT and the translation space do not protect an entry.
    put({1, 4, V | 0x40000000 | tid(5) | tsize(2), 0x40000000, 0, 0});
    put({0, 2, V | Ts | tid(3) | tsize(1), 0x40002000, 0, 0});
    // The 16 KiB entry ends at 0x40003fff, so this page starts just past it and must stay whatever
    // the PID.
    put({1, 5, V | tsize(1), 0x40004000, 0, 0});
    Own->mas[5] = c.Spid << 16;
    powerpc::e500::tlbivax(Cpu, 0x40002ffc);
    EXPECT_EQ(bool(Own->mmu.tlb1[4].mas1 & V), c.Tid5Stays);
    EXPECT_EQ(bool(Own->mmu.tlb0[2][2].mas1 & V), c.Tid3Stays);
    EXPECT_EQ(bool(Own->mmu.tlb1[5].mas1 & V), c.OtherPageStays);
    // Invalidating clears the valid bit but leaves IPROT as it was.
    EXPECT_EQ(Own->mmu.tlb1[4].mas1 & 0x40000000, 0x40000000u);
  }
}

TEST_F(E500TlbTranslation, PseudoPropertiesAddressTheEntryWords) {
  // Element k: set k >> 4, way (k >> 2) & 3, word k & 3.
  const unsigned k = (0x45u << 4) | (2u << 2) | 1u;
  // Caches the page first, so that the property write below has a translation to drop.
  EXPECT_EQ(loadAt(0x3000), peek(0x3000));
  ASSERT_TRUE(cached(0, 0x3000));
  vorn_setValueU32(object(), "tlb0Entries", 0x12345000, int(k));
  EXPECT_EQ(Own->mmu.tlb0[0x45][2].mas2, 0x12345000u);
  EXPECT_EQ(vorn_getValueU32(object(), "tlb0Entries", int(k)), 0x12345000u);
  EXPECT_FALSE(cached(0, 0x3000));
  Own->mmu.tlb0[511][3].mas7 = 7;
  // The last element: 511 * 16 + 3 * 4 + 3 = 8191.
  EXPECT_EQ(vorn_getValueU32(object(), "tlb0Entries", 8191), 7u);
  // TLB1 has no ways, so an element is four times the entry plus the word: entry 9, word 2 is its
  // mas3.
  vorn_setValueU32(object(), "tlb1Entries", 0xabcd0000, 4 * 9 + 2);
  EXPECT_EQ(Own->mmu.tlb1[9].mas3, 0xabcd0000u);
  vorn_setValueU32(object(), "tlb0Nv", 3, 0);
  EXPECT_EQ(Own->mmu.tlb0_nv, 3u);
  EXPECT_EQ(vorn_getValueU32(object(), "tlb0Nv", 0), 3u);
}

} // namespace
} // namespace e500test
} // namespace vorn
