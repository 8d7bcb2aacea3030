//===- Leon2MemoryPathTest.cpp - The LEON2's slow memory paths ------------===//
//
// Without an MMU the LEON2 sends its accesses to "memAccess" at the
// virtual address and keeps "memAccessL2" for the page probes. A fake
// memory on each reference records the calls and hands back a page (or
// none); the tests check what each path leaves in the address-translation
// caches.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Leon2/Leon2Cpu.h"
#include "Target/Sparc/Leon2/Leon2TestSupport.h"
#include "Target/Sparc/PassThrough/SparcPassThrough.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcVariantContract.h"

#include "vorn/MemAccess.h"
#include "vorn/Objsys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparc;

namespace {

/// A memory that answers every operation with its page, or with none; an
/// object of no class to whoever looks at its header.
struct FakeMemory {
  explicit FakeMemory(const char *name) : Name(name) {}
  // Must stay the first member: the fixture passes the address of the whole FakeMemory as a
  // vorn_Object pointer, so whoever reads the header lands on these zeroed bytes.
  vorn_Object Header{};
  std::string Name;
  // Operations in the order they arrived, each as the memory's name, a dot and the operation, such
  // as "l1.fetch". The name tells the two references apart.
  std::vector<std::string> Calls;
  unsigned char Page[4096] = {};
  // One entry for each 4-byte instruction word of the 4096-byte page.
  ext_ir_t IR[1024] = {};
  // Only its address matters; tests compare it with the PageInfo of an entry.
  int Meta = 0;
  // When false, the memory answers as device registers do, with no page behind the address.
  bool HasPage = true;
};

FakeMemory *mem(void *o) { return static_cast<FakeMemory *>(o); }

// Body shared by the five operations: it logs the call and fills in the reply. Each call writes
// Page, so a stale pointer cannot pass for an answer. IR and Meta are written only if the caller
// set voMT_NeedIR, so an entry holding them proves that its path asked for them.
void answer(void *o, vorn_MemTransaction *mt, const char *what) {
  FakeMemory *m = mem(o);
  m->Calls.push_back(m->Name + "." + what);
  mt->Page = m->HasPage ? m->Page : nullptr;
  if (mt->Flags & voMT_NeedIR) {
    mt->IR = m->HasPage ? m->IR : nullptr;
    mt->Meta = m->HasPage ? &m->Meta : nullptr;
  }
}

vorn_MemAccessIface fakeIface() {
  // Slots not assigned below stay null. The lambdas capture nothing, which is what lets them
  // convert to plain function pointers; they find their memory through the object argument.
  vorn_MemAccessIface i{};
  i.fetch = [](void *o, vorn_MemTransaction *mt) { answer(o, mt, "fetch"); };
  i.read = [](void *o, vorn_MemTransaction *mt) { answer(o, mt, "read"); };
  i.write = [](void *o, vorn_MemTransaction *mt) { answer(o, mt, "write"); };
  i.exchange = [](void *o, vorn_MemTransaction *mt) {
    answer(o, mt, "exchange");
  };
  i.probe = [](void *o, vorn_MemTransaction *mt) { answer(o, mt, "probe"); };
  return i;
}
// Lives for the whole program because the processor's references keep a pointer to it rather than
// a copy.
vorn_MemAccessIface FakeIface = fakeIface();

using Calls = std::vector<std::string>;

// Runs the memory paths of a real Leon2 object whose two memory references are replaced by the
// fakes L1 and L2. A test builds a transaction with at(), hands it to a path, then looks at the
// calls logged, at MT and at the translation entries. There is a single MT, so the next at() wipes
// the results of the previous access.
class Leon2MemoryPathTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(leon2test::leon2Class(), nullptr);
    Obj = vorn_createObject("Leon2", "l2mem", nullptr);
    ASSERT_NE(Obj, nullptr);
    Cpu = sparcCpu(Obj);
    Cpu->Super.memAccess = {reinterpret_cast<vorn_Object *>(&L1), &FakeIface};
    Cpu->MemAccessL2 = {reinterpret_cast<vorn_Object *>(&L2), &FakeIface};
  }
  void TearDown() override { vorn_disposeObject(Obj); }

  /// A transaction as the callers fill it, supervisor unless \p user.
  vorn_MemTransaction *at(uint64_t va, bool user = false) {
    // The privilege is set in psr and in the flags together, so that both name the same one of the
    // two entry sets.
    Cpu->psr = user ? (Cpu->psr & ~PsrS) : (Cpu->psr | PsrS);
    MT = vorn_MemTransaction{};
    // All three addresses start equal, as they would be with no translation. Tests that need to
    // see a path rewrite Pa or Offset spoil them afterwards.
    MT.Va = MT.Pa = MT.Offset = va;
    MT.Size = 2;
    MT.Initiator = Obj;
    MT.Flags = user ? 0 : 0x20;
    return &MT;
  }
  // Index 1 of the cache is the supervisor set and index 0 the user set.
  vorn_ATC &super() { return Cpu->atc[1]; }
  vorn_ATC &user() { return Cpu->atc[0]; }
  static bool valid(const uint64_t *bits, unsigned slot) {
    // The shift binds tighter than the mask, so one bit is tested: slot 70 is bit 6 of word 1.
    return bits[slot / 64] >> (slot % 64) & 1;
  }
  /// Fills \p e as a page-only entry of \p page.
  static void hold(vorn_AtcEntry *entries, uint64_t *bits, uint32_t page) {
    // Sets the tag and the valid bit together, as a filled entry has them, but leaves PageData
    // null. A test can therefore tell such an entry from one that a path filled itself.
    unsigned slot = atcSlot(page);
    entries[slot] = vorn_AtcEntry{};
    entries[slot].Tag = page;
    entries[slot].Pa = page;
    bits[slot / 64] |= uint64_t(1) << (slot % 64);
  }

  vorn_Object *Obj = nullptr;
  cpu_t *Cpu = nullptr;
  FakeMemory L1{"l1"}, L2{"l2"};
  vorn_MemTransaction MT{};
};

TEST_F(Leon2MemoryPathTest, FetchFillsItsEntryAndDropsTheWriteEntry) {
  // The write entry starts with page 0x40201000, not the page fetched. The two are 2 MiB, or 512
  // pages of 4 KiB, apart and share slot 1, so the drop checked below goes by slot and not by tag.
  hold(super().writeEntries, super().writeValid, 0x40201000);
  cpu_memFetch(Cpu, at(0x40001234));
  EXPECT_EQ(L1.Calls, (Calls{"l1.fetch"}));
  EXPECT_TRUE(L2.Calls.empty());
  // The path itself added this flag to the caller's transaction; at() does not set it.
  EXPECT_TRUE(MT.Flags & voMT_NeedIR);
  const vorn_AtcEntry &e = super().fetchEntries[1];
  EXPECT_EQ(e.Tag, 0x40001000u);
  EXPECT_EQ(e.Pa, 0x40001000u);
  EXPECT_EQ(e.PageData, L1.Page);
  EXPECT_EQ(e.IR, L1.IR);
  EXPECT_EQ(e.PageInfo, &L1.Meta);
  EXPECT_EQ(e.Cycles, 0u);
  EXPECT_EQ(super().fetchValid[0], uint64_t(1) << 1);
  EXPECT_EQ(super().writeEntries[1].Tag, AtcEmptyTag)
      << "dropped whatever page it held";
  EXPECT_FALSE(valid(super().writeValid, 1));
  EXPECT_EQ(user().fetchEntries[1].Tag, AtcEmptyTag) << "the user set stays";
  EXPECT_EQ(user().fetchValid[0], 0u);

  // Pages 2 MiB apart share the entry.
  cpu_memFetch(Cpu, at(0x40201000));
  EXPECT_EQ(super().fetchEntries[1].Tag, 0x40201000u);
  // The bit is still the only one set: the second page replaced the first in slot 1.
  EXPECT_EQ(super().fetchValid[0], uint64_t(1) << 1);
}

TEST_F(Leon2MemoryPathTest, ReadsFillTheReadEntryWhenAPageComesBack) {
  int info = 0;
  // Planted before the read to show that filling a read entry leaves PageInfo as it was.
  super().readEntries[5].PageInfo = &info;
  cpu_memRead(Cpu, at(0x40005008));
  EXPECT_EQ(L1.Calls, (Calls{"l1.read"}));
  const vorn_AtcEntry &e = super().readEntries[5];
  EXPECT_EQ(e.Tag, 0x40005000u);
  EXPECT_EQ(e.PageData, L1.Page);
  EXPECT_EQ(e.IR, nullptr);
  EXPECT_EQ(e.PageInfo, &info) << "kept";
  EXPECT_TRUE(valid(super().readValid, 5));

  L1.HasPage = false; // device registers
  // A user access, so slot 0 of the user set is the one that would have been filled had a page
  // come back.
  cpu_memRead(Cpu, at(0x80000070, true));
  EXPECT_EQ(user().readEntries[0].Tag, AtcEmptyTag);
  EXPECT_EQ(user().readValid[0], 0u);
}

TEST_F(Leon2MemoryPathTest, WritesToAnExecutingPage) {
  cpu_memFetch(Cpu, at(0x40003000));
  cpu_memRead(Cpu, at(0x40003010));
  // Page 3 now sits in all three kinds of entry. This one has no page data, so finding L1.Page in
  // it later proves that the write filled it anew instead of leaving it.
  hold(super().writeEntries, super().writeValid, 0x40003000);
  cpu_memWrite(Cpu, at(0x40003020));
  EXPECT_EQ(L1.Calls, (Calls{"l1.fetch", "l1.read", "l1.write"}));
  // The fetch and read entries go because the page held code: the next fetch or read has to take
  // the slow path again and cannot rely on what was cached before the write.
  EXPECT_EQ(super().fetchEntries[3].Tag, AtcEmptyTag);
  EXPECT_FALSE(valid(super().fetchValid, 3));
  EXPECT_EQ(super().readEntries[3].Tag, AtcEmptyTag);
  EXPECT_FALSE(valid(super().readValid, 3));
  EXPECT_EQ(super().writeEntries[3].Tag, 0x40003000u) << "filled again";
  EXPECT_EQ(super().writeEntries[3].PageData, L1.Page);
  EXPECT_TRUE(valid(super().writeValid, 3));
  // The next fetch takes the page back from the write entry.
  cpu_memFetch(Cpu, at(0x40003000));
  EXPECT_EQ(super().fetchEntries[3].Tag, 0x40003000u);
  EXPECT_EQ(super().writeEntries[3].Tag, AtcEmptyTag);
}

TEST_F(Leon2MemoryPathTest, WritesThatLeaveTheCacheAlone) {
  cpu_memFetch(Cpu, at(0x40003000));
  vorn_MemTransaction *mt = at(0x40003020);
  // Set after at(), which resets the flags.
  mt->Flags |= voMT_SelfModifying;
  cpu_memWrite(Cpu, mt);
  EXPECT_EQ(super().fetchEntries[3].Tag, 0x40003000u) << "self-modifying";
  EXPECT_EQ(super().writeEntries[3].Tag, AtcEmptyTag);
  // Now the ordinary write path runs, but with no page in the answer it must neither drop the
  // fetch entry nor fill the write entry.
  L1.HasPage = false;
  cpu_memWrite(Cpu, at(0x40003020));
  EXPECT_EQ(super().fetchEntries[3].Tag, 0x40003000u) << "no page";
  EXPECT_EQ(super().writeEntries[3].Tag, AtcEmptyTag);
}

TEST_F(Leon2MemoryPathTest, ExchangesFillTheWriteEntryOfPagesNotExecuting) {
  cpu_memFetch(Cpu, at(0x40003000));
  // Page 3 has a fetch entry, so the exchange may fill only the read entry. Without a write entry,
  // later writes to the page still take the slow path, where the fetch entry is dropped.
  cpu_memExchange(Cpu, at(0x40003040));
  EXPECT_EQ(super().readEntries[3].Tag, 0x40003000u);
  EXPECT_EQ(super().writeEntries[3].Tag, AtcEmptyTag);
  EXPECT_EQ(super().fetchEntries[3].Tag, 0x40003000u) << "nothing dropped";
  // Page 4 has no fetch entry, so the same operation fills both the read and the write entry.
  cpu_memExchange(Cpu, at(0x40004040));
  EXPECT_EQ(super().readEntries[4].Tag, 0x40004000u);
  EXPECT_EQ(super().writeEntries[4].Tag, 0x40004000u);
  EXPECT_EQ(L1.Calls.back(), "l1.exchange");
}

TEST_F(Leon2MemoryPathTest, FetchProbeFillsTheProbeEntryOnlyWithCode) {
  cpu_memFetchProbe(Cpu, at(0x40006004));
  EXPECT_EQ(L1.Calls, (Calls{"l1.probe"}));
  EXPECT_EQ(Cpu->ProbeEntry.Tag, 0x40006000u);
  EXPECT_EQ(Cpu->ProbeEntry.IR, L1.IR);
  EXPECT_EQ(Cpu->ProbeEntry.PageInfo, &L1.Meta);
  // at() clears the flags for each access, so the failure seen below belongs to the second probe
  // alone.
  EXPECT_FALSE(MT.Flags & voMT_Failed);
  L1.HasPage = false;
  cpu_memFetchProbe(Cpu, at(0x40007004));
  EXPECT_TRUE(MT.Flags & voMT_Failed);
  EXPECT_EQ(Cpu->ProbeEntry.Tag, 0x40006000u) << "the old one kept";
}

TEST_F(Leon2MemoryPathTest, ProbesAndPeeksFetchWithoutTouchingTheCache) {
  cpu_memProbe(Cpu, at(0x40008000));
  cpu_memPeek(Cpu, at(0x40008004));
  // Both reach the memory as a plain fetch, yet leave no fetch entry behind.
  EXPECT_EQ(L1.Calls, (Calls{"l1.fetch", "l1.fetch"}));
  EXPECT_EQ(super().fetchValid[0], 0u);
  EXPECT_EQ(super().fetchEntries[8].Tag, AtcEmptyTag);
}

TEST_F(Leon2MemoryPathTest, PageProbesGoToLevelTwo) {
  vorn_MemTransaction *mt = at(0x40009010);
  // Wrong on purpose: the path must set Pa and Offset again from Va, as the checks below show.
  mt->Pa = 0x12345;
  mt->Offset = 0x777;
  cpu_memReadWriteProbe(Cpu, mt);
  EXPECT_EQ(L2.Calls, (Calls{"l2.probe"}));
  EXPECT_TRUE(L1.Calls.empty());
  EXPECT_EQ(MT.Pa, 0x40009010u);
  EXPECT_EQ(MT.Offset, 0x40009010u);
  EXPECT_EQ(MT.Page, L2.Page);
  // Slot 9 lies in the first word of each bit map, so a zero here means that neither entry was
  // filled.
  EXPECT_EQ(super().readValid[0] | super().writeValid[0], 0u);
}

// A board that connects only memAccess: a page probe finds no page and
// calls nothing.
TEST_F(Leon2MemoryPathTest, PageProbeWithoutLevelTwoFindsNoPage) {
  Cpu->MemAccessL2 = {nullptr, nullptr};
  vorn_MemTransaction *mt = at(0x40009010);
  // A stale page, planted so that the null found afterwards shows the path cleared it instead of
  // leaving it alone.
  mt->Page = L1.Page;
  cpu_memReadWriteProbe(Cpu, mt);
  EXPECT_TRUE(MT.Flags & voMT_Failed);
  EXPECT_EQ(MT.Page, nullptr);
  EXPECT_TRUE(L1.Calls.empty());
}

// The operations no path calls: an instruction write leaves the ATC as a
// write does, the read and write page probes go to level two, and the
// translations give the address back.
TEST_F(Leon2MemoryPathTest, OperationsWithoutACallerDoWhatTheirTwinsDo) {
  cpu_memFetch(Cpu, at(0x40003000));
  cpu_memInstrWrite(Cpu, at(0x40003020));
  EXPECT_EQ(super().fetchEntries[3].Tag, AtcEmptyTag);
  EXPECT_EQ(super().writeEntries[3].Tag, 0x40003000u);
  EXPECT_EQ(L1.Calls.back(), "l1.write");
  for (auto probe : {cpu_memReadProbe, cpu_memWriteProbe}) {
    // Both probes log the same name, so the list is emptied to check each one by itself.
    L2.Calls.clear();
    vorn_MemTransaction *mt = at(0x40009010);
    mt->Pa = 0x12345;
    probe(Cpu, mt);
    EXPECT_EQ(L2.Calls, (Calls{"l2.probe"}));
    EXPECT_EQ(MT.Pa, 0x40009010u);
    EXPECT_EQ(MT.Page, L2.Page);
  }
  // An address in the last page of the 32-bit space, with its offset bits in use, would show a
  // lost offset or a sign extension.
  for (auto translate : {vorn_sparcMmuTranslateFetch,
                         vorn_sparcMmuTranslateRead,
                         vorn_sparcMmuTranslateWrite})
    EXPECT_EQ(translate(Cpu, 0xFFFFF004u), 0xFFFFF004u);
}

} // namespace
