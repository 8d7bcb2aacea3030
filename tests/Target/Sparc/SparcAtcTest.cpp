//===- SparcAtcTest.cpp - The ATC fast paths, slow paths and flushes ------===//

#include "SparcTestSupport.h"

#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcTraps.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

/// Two host-backed pages at 0x40000000 and 0x40001000, a device page at
/// 0x80000000 that answers 0xD0D0D0D0 and keeps nothing.
struct FakeMemory {
  // Each page is 1024 words, 4 KiB, stored as host words: guest address 0x40000010 is
  // Pages[0][0x10 / 4], that is Pages[0][4].
  alignas(8) uint32_t Pages[2][1024] = {};
  std::vector<vorn_MemTransaction> Seen;
  uint32_t *page(uint64_t pa) {
    // An address below the base wraps to a huge value here; the comparison in the return rejects
    // it.
    uint64_t i = (pa - 0x40000000) >> 12;
    return pa >= 0x40000000 && i < 2 ? Pages[i] : nullptr;
  }
};
// The cpu_mem functions below are free functions, so they reach the running test's memory through
// this pointer. SetUp sets it and TearDown clears it; fetch, read and write use it unchecked and
// therefore need a live fixture.
FakeMemory *Memory = nullptr;

// Takes the size as a log2, so 0 to 3 copy 1, 2, 4 or 8 bytes; pageUnit turns the guest address
// into the place of that unit within the host page.
uint64_t readUnit(void *page, uint32_t addr, unsigned size) {
  unsigned char *p = pageUnit(page, addr, size);
  uint64_t v = 0;
  std::memcpy(&v, p, size_t(1) << size);
  return v;
}

} // namespace

// Stands in for the slow path behind a fetch miss. It records the transaction before it does
// anything else, so the length of Seen counts the misses, and it fills the ATC set that the
// supervisor flag selects.
void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  Memory->Seen.push_back(*mt);
  uint32_t *page = Memory->page(mt->Pa);
  mt->Value = page ? readUnit(page, uint32_t(mt->Va), 2) : 0;
  if (!page)
    return;
  mt->Page = page;
  vorn_ATC &atc = cpu->atc[(mt->Flags & MTSupervisor) ? 1 : 0];
  atcFill(atc.fetchEntries, atc.fetchValid, uint32_t(mt->Va), mt, true);
  // Dropping the write entry of the same slot makes the next store to this page miss, so it comes
  // through the slow path again instead of changing fetched code unnoticed.
  atcEmpty(atc.writeEntries, atc.writeValid, atcSlot(uint32_t(mt->Va)));
}

void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  Memory->Seen.push_back(*mt);
  uint32_t *page = Memory->page(mt->Pa);
  // A device page returns before the fill, so the next access misses and reaches the device again.
  if (!page) {
    mt->Value = 0xD0D0D0D0;
    return;
  }
  mt->Value = readUnit(page, uint32_t(mt->Va), unsigned(mt->Size));
  mt->Page = page;
  vorn_ATC &atc = cpu->atc[(mt->Flags & MTSupervisor) ? 1 : 0];
  atcFill(atc.readEntries, atc.readValid, uint32_t(mt->Va), mt, false);
}

void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  Memory->Seen.push_back(*mt);
  uint32_t *page = Memory->page(mt->Pa);
  if (!page)
    return;
  std::memcpy(pageUnit(page, uint32_t(mt->Va), unsigned(mt->Size)), &mt->Value,
              size_t(1) << mt->Size);
  mt->Page = page;
  // The store has been done, but it is not cached: a cached entry would let the next store to the
  // executing page skip this path.
  if (mt->Flags & voMT_SelfModifying)
    return;
  vorn_ATC &atc = cpu->atc[(mt->Flags & MTSupervisor) ? 1 : 0];
  atcFill(atc.writeEntries, atc.writeValid, uint32_t(mt->Va), mt, false);
}

void cpu_memReadWriteProbe(cpu_t *, vorn_MemTransaction *mt) {
  if (Memory)
    Memory->Seen.push_back(*mt);
  mt->Page = Memory ? Memory->page(mt->Pa) : nullptr;
}

// The plug-in's inspection path; no test here peeks.
void cpu_memPeek(cpu_t *, vorn_MemTransaction *mt) {
  mt->Page = nullptr;
  mt->Flags |= voMT_Failed;
}

namespace {

class SparcAtcTest : public ::testing::Test {
protected:
  void SetUp() override {
    Memory = &Mem;
    // Empties all three parts of both sets, so that the first access to a page in each test is a
    // miss.
    for (vorn_ATC &set : Cpu->atc)
      for (unsigned i = 0; i < AtcEntries; ++i)
        set.fetchEntries[i].Tag = set.readEntries[i].Tag =
            set.writeEntries[i].Tag = AtcEmptyTag;
    emu__sparcSetPsr(Cpu.get(), PsrS | PsrEt);
    sparc::setPc(Cpu.get(), 0x00002000); // executing elsewhere
  }
  void TearDown() override { Memory = nullptr; }
  vorn_ATC *atc() { return emu__currentAtc(Cpu.get()); }
  // Returns -1 if the body runs to its end, otherwise the nonzero code of the jump that a trap
  // makes to the processor's jmpbuf. The jump skips the rest of the body, so a body must not hold
  // objects that need destruction.
  template <class Body> int jumpCode(Body body) {
    if (int code = vorn_setjmp(&Cpu->Super.jmpbuf))
      return code;
    body();
    return -1;
  }

  CpuPtr Cpu = newCpu();
  FakeMemory Mem;
};

TEST_F(SparcAtcTest, AMissFillsTheEntryAndTheNextAccessHits) {
  // The later, narrower reads take parts of this word in big-endian order: the halfword at offset
  // 2 is 0x3344 and the byte at offset 0 is 0x11.
  Mem.Pages[0][4] = 0x11223344;
  EXPECT_EQ(emu__memoryRead32(Cpu.get(), atc(), 0x40000010), 0x11223344u);
  ASSERT_EQ(Mem.Seen.size(), 1u);
  EXPECT_EQ(Mem.Seen[0].Size, 2u);
  EXPECT_EQ(Mem.Seen[0].Flags, voMT_Lock | voMT_Unlock | MTSupervisor);
  EXPECT_EQ(emu__memoryRead32(Cpu.get(), atc(), 0x40000014), 0u);
  EXPECT_EQ(emu__memoryRead16(Cpu.get(), atc(), 0x40000012), 0x3344u);
  EXPECT_EQ(emu__memoryRead8(Cpu.get(), atc(), 0x40000010), 0x11u);
  EXPECT_EQ(Mem.Seen.size(), 1u) << "hits make no transaction";
  // The other mode's set is separate.
  emu__sparcSetPsr(Cpu.get(), PsrEt);
  emu__memoryRead32(Cpu.get(), atc(), 0x40000010);
  EXPECT_EQ(Mem.Seen.size(), 2u);
  EXPECT_EQ(Mem.Seen[1].Flags & MTSupervisor, 0u);
}

TEST_F(SparcAtcTest, AMisalignedAccessMissesAndTrapsBeforeAnyTransaction) {
  // Caches the page for reads first, so the misaligned reads below show that even a cached page
  // does not hit.
  emu__memoryRead32(Cpu.get(), atc(), 0x40000010);
  Mem.Seen.clear();
  struct Case {
    uint32_t Addr;
    // A log2 again: 0x40000014 is aligned for a word but not for the 8 bytes of size 3.
    int Size;
  } cases[] = {{0x40000012, 2}, {0x40000011, 1}, {0x40000014, 3}, {0x40000013, 2}};
  for (const Case &c : cases) {
    int64_t steps = Cpu->Super.Super.Steps;
    // Taking a trap clears ET and moves the pc, so both are set up anew for each case.
    emu__sparcSetPsr(Cpu.get(), PsrS | PsrEt);
    sparc::setPc(Cpu.get(), 0x2000);
    int code = jumpCode([&] {
      if (c.Size == 1)
        emu__memoryRead16(Cpu.get(), atc(), c.Addr);
      else if (c.Size == 2)
        emu__memoryWrite32(Cpu.get(), atc(), c.Addr, 1);
      else
        emu__memoryRead64(Cpu.get(), atc(), c.Addr);
    });
    EXPECT_EQ(code, 1) << std::hex << c.Addr;
    EXPECT_EQ((Cpu->tbr >> 4) & 0xff, TrapMisaligned);
    // The trapping instruction still counts as one step.
    EXPECT_EQ(Cpu->Super.Super.Steps, steps + 1);
  }
  EXPECT_TRUE(Mem.Seen.empty());
}

TEST_F(SparcAtcTest, BytesAndWordsShareTheBigEndianLayout) {
  // Slow path for the byte, then fast path for the word.
  emu__memoryWrite8(Cpu.get(), atc(), 0x40000020, 0xAB);
  EXPECT_EQ(emu__memoryRead32(Cpu.get(), atc(), 0x40000020), 0xAB000000u);
  emu__memoryWrite8(Cpu.get(), atc(), 0x40000023, 0xCD);
  emu__memoryWrite16(Cpu.get(), atc(), 0x40000020, 0x1234);
  // The halfword replaces the bytes at offsets 0 and 1, including the earlier 0xAB; 0xCD at offset
  // 3 stays, which gives 0x123400CD.
  EXPECT_EQ(emu__memoryRead32(Cpu.get(), atc(), 0x40000020), 0x123400CDu);
}

TEST_F(SparcAtcTest, DoubleWordsRoundTripOnBothPaths) {
  const uint64_t v = 0x0102030405060708ull;
  emu__memoryWrite64(Cpu.get(), atc(), 0x40000100, v); // miss
  EXPECT_EQ(Mem.Pages[0][0x40], 0x01020304u) << "lower address: high word";
  EXPECT_EQ(Mem.Pages[0][0x41], 0x05060708u);
  EXPECT_EQ(emu__memoryRead64(Cpu.get(), atc(), 0x40000100), v); // miss
  emu__memoryWrite64(Cpu.get(), atc(), 0x40000108, ~v); // hit
  EXPECT_EQ(emu__memoryRead64(Cpu.get(), atc(), 0x40000108), ~v); // hit
  // Only the first write and the first read miss; the second double word lies in the same page and
  // hits both entries.
  EXPECT_EQ(Mem.Seen.size(), 2u);
}

TEST_F(SparcAtcTest, StoresToTheExecutingPageAlwaysTakeTheSelfModifyingPath) {
  // The pc lies in page 0x40001000, the same page as the store, and that makes the store
  // self-modifying.
  sparc::setPc(Cpu.get(), 0x40001004);
  for (int i = 0; i < 2; ++i)
    emu__memoryWrite32(Cpu.get(), atc(), 0x40001008, 7);
  ASSERT_EQ(Mem.Seen.size(), 2u);
  EXPECT_EQ(Mem.Seen[1].Flags, voMT_SelfModifying | MTSupervisor);
  EXPECT_EQ(emu__atcWriteLookup(atc(), 0x40001008)->Tag, AtcEmptyTag);
  EXPECT_EQ(Mem.Pages[1][2], 7u);

  // Another page is cached after its first miss.
  emu__memoryWrite32(Cpu.get(), atc(), 0x40000008, 8);
  emu__memoryWrite32(Cpu.get(), atc(), 0x4000000C, 9);
  // Two self-modifying stores and one miss; the store to 0x4000000C hits.
  EXPECT_EQ(Mem.Seen.size(), 3u);
  EXPECT_EQ(Mem.Seen[2].Flags, voMT_Lock | voMT_Unlock | MTSupervisor);
}

TEST_F(SparcAtcTest, DevicePagesAreNeverCached) {
  EXPECT_EQ(emu__memoryRead32(Cpu.get(), atc(), 0x80000000), 0xD0D0D0D0u);
  EXPECT_EQ(emu__memoryRead32(Cpu.get(), atc(), 0x80000000), 0xD0D0D0D0u);
  EXPECT_EQ(Mem.Seen.size(), 2u);
}

TEST_F(SparcAtcTest, FetchesFillTheFetchPartAndEmptyTheWritePart) {
  Mem.Pages[0][1] = 0x01000000;
  // The lookup alone neither fills nor makes a transaction; it reports a miss as 0xFFFFFFFF.
  EXPECT_EQ(emu__memory_atcfetch(atc(), 0x40000004), 0xFFFFFFFFu);
  emu__memoryWrite32(Cpu.get(), atc(), 0x40000000, 5); // caches the write part
  EXPECT_EQ(emu__memoryFetch(Cpu.get(), atc(), 0x40000004), 0x01000000u);
  EXPECT_EQ(emu__atcWriteLookup(atc(), 0x40000000)->Tag, AtcEmptyTag);
  EXPECT_EQ(emu__memory_atcfetch(atc(), 0x40000004), 0x01000000u);
  EXPECT_EQ(atc()->fetchEntries[0].PageData, Mem.Pages[0]);
}

TEST_F(SparcAtcTest, InvalidationBySetKindAndPage) {
  // Cache page 0x40000000 in every part of both sets.
  for (uint32_t psr : {PsrEt, PsrS | PsrEt}) {
    emu__sparcSetPsr(Cpu.get(), psr);
    emu__memoryWrite32(Cpu.get(), atc(), 0x40000000, 1);
    emu__memoryFetch(Cpu.get(), atc(), 0x40000000); // empties the write part
    // Uses slot 1, because the fetch has emptied the write entry of slot 0; each set ends with
    // fetch and read entries in slot 0 and a write entry in slot 1.
    emu__memoryWrite32(Cpu.get(), atc(), 0x40001000, 1);
    emu__memoryRead32(Cpu.get(), atc(), 0x40000000);
  }
  sparc::invalidateAtc(Cpu.get(), 0x40000000, 1, 0x0B); // fetch, read, user
  vorn_ATC &user = Cpu->atc[0], &super = Cpu->atc[1];
  EXPECT_EQ(user.fetchEntries[0].Tag, AtcEmptyTag);
  EXPECT_EQ(user.readEntries[0].Tag, AtcEmptyTag);
  // The valid words hold one bit per slot, so slot 0 is bit 0 of word 0.
  EXPECT_EQ(user.fetchValid[0] & 1, 0u);
  EXPECT_EQ(user.writeEntries[1].Tag, 0x40001000u) << "write part untouched";
  EXPECT_EQ(super.fetchEntries[0].Tag, 0x40000000u) << "other set untouched";
  EXPECT_EQ(super.readEntries[0].Tag, 0x40000000u);
  EXPECT_EQ(Cpu->Super.Stats.AtcUserPageEvictions, 1u);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);

  // With all arguments zero everything goes: each part of both sets, and the MMU's read TLB as
  // well.
  sparc::invalidateAtc(Cpu.get(), 0, 0, 0);
  EXPECT_EQ(super.fetchEntries[0].Tag, AtcEmptyTag);
  EXPECT_EQ(user.writeEntries[1].Tag, AtcEmptyTag);
  EXPECT_EQ(super.readValid[0], 0u);
  EXPECT_EQ(Cpu->Super.Stats.AtcFullFlushes, 1u);
  EXPECT_EQ(Cpu->MMURdTLB[0].va, 0xffffffffu);
}

TEST_F(SparcAtcTest, FlushingTheFetchPartKeepsThePosition) {
  alignas(16) ext_ir_t page[4] = {};
  // The pc is the host address of the decoded entry divided by 4, plus vi_diff. An entry spans 16
  // bytes for a 4-byte instruction, so &page[1] lies 4 further on and means 0x40000004.
  Cpu->vi_diff = intptr_t(0x40000000) - intptr_t(uintptr_t(&page[0]) / 4);
  Cpu->i_pc = &page[1];
  Cpu->i_npc = &page[2];
  emu__memoryFetch(Cpu.get(), atc(), 0x40000004);
  sparc::invalidateFetchAtc(Cpu.get());
  // The flush moves i_pc to RebindPC, away from the decoded page, so the guest position must
  // survive without that pointer.
  EXPECT_EQ(sparc::currentPc(Cpu.get()), 0x40000004u);
  EXPECT_EQ(sparc::nextPc(Cpu.get()), 0x40000008u);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_EQ(emu__memory_atcfetch(atc(), 0x40000004), 0xFFFFFFFFu);
  EXPECT_EQ(Cpu->Super.Stats.AtcFullFlushes, 1u);
}

std::vector<uint32_t> HookWords;
void asrHook(void *, uint32_t word) { HookWords.push_back(word); }

TEST_F(SparcAtcTest, AsrHooksGetTheWordOfTheExecutingInstruction) {
  Mem.Pages[0][3] = 0xA1802005; // wr %g0, 5, %asr16 (any word will do)
  sparc::setPc(Cpu.get(), 0x4000000C);
  HookWords.clear();
  // Without a hook the instruction word is not even fetched, hence no transaction.
  emu__sparcCallAsrWriter(Cpu.get(), 16); // no hook: nothing
  EXPECT_TRUE(Mem.Seen.empty());
  Cpu->asr_write_handler[16] = asrHook;
  Cpu->asr_read_handler[17] = asrHook;
  emu__sparcCallAsrWriter(Cpu.get(), 16); // fetch miss
  emu__sparcCallAsrReader(Cpu.get(), 17); // fetch hit
  EXPECT_EQ(HookWords, (std::vector<uint32_t>{0xA1802005, 0xA1802005}));
  // The first hook call fetches the word and fills the entry; the second finds it there.
  EXPECT_EQ(Mem.Seen.size(), 1u);
}

} // namespace
