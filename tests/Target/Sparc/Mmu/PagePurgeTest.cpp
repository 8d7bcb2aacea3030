//===- PagePurgeTest.cpp - Pre-decoded code dropped by resets and purges --===//

#include "MmuTestSupport.h"

#include "Target/Sparc/Class/SparcClass.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcPhysicalAccess.h"

#include "vorn/Memory/PageTable.h"
#include "vorn/Properties.h"

using namespace vorn;
using namespace vorn::mmutest;

namespace {

// Checks when the pre-decoded arrays of a page are dropped, by a cold reset or by a purge of dirty
// pages, and who may release the memory space's device lock. A fetch fills the arrays and decoded
// looks for them in the page. SetUp connects the processor to the space's "cpus" only after the
// base fixture has made both.
class PagePurgeTest : public MmuTest {
protected:
  void SetUp() override {
    MmuTest::SetUp();
    ASSERT_EQ(vorn_connect(&Ms->Super, "cpus", &Cpu->Super.Super.Super,
                           "CpuIface"),
              0);
  }
  bool decoded(uint64_t pa) const {
    const Page *page = Ms->pageFor(pa);
    // A missing page counts as not decoded, so a false result alone does not prove that arrays
    // were dropped.
    return page && (page->IRPresentMask & 1);
  }
};

TEST_F(PagePurgeTest, ColdResetDropsTheArraysOfEveryPage) {
  uint64_t a = dataPage(), b = dataPage();
  EXPECT_EQ(fetch(true, uint32_t(a)), TrapNone);
  EXPECT_EQ(fetch(true, uint32_t(b)), TrapNone);
  ASSERT_TRUE(decoded(a));
  ASSERT_TRUE(decoded(b));
  // The kind that drops the arrays comes last, because the rows before it need them still present.
  struct Case {
    int Kind;
    bool Drops;
  } cases[] = {{1, false}, {2, false}, {-1, false}, {0, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Kind);
    sparc::reset(Cpu, c.Kind);
    EXPECT_EQ(decoded(a), !c.Drops);
    EXPECT_EQ(decoded(b), !c.Drops);
  }
  EXPECT_EQ(fetch(true, uint32_t(a)), TrapNone) << "decodes again";
  EXPECT_TRUE(decoded(a));
}

TEST_F(PagePurgeTest, ColdResetWithoutAMemorySpace) {
  uint64_t a = dataPage();
  EXPECT_EQ(fetch(true, uint32_t(a)), TrapNone);
  vorn_Object classless{};
  static vorn_MemAccessIface nothing = {};
  // The first reference is empty; the second has an object and an interface but no class, so a
  // null check alone would not tell it from a memory space.
  for (vorn_MemAccessIfaceRef l2 :
       {vorn_MemAccessIfaceRef{}, vorn_MemAccessIfaceRef{&classless, &nothing}}) {
    Cpu->MemAccessL2 = l2;
    sparc::reset(Cpu, 0);
    EXPECT_EQ(Cpu->Super.State, voCS_Nominal);
    EXPECT_TRUE(decoded(a)) << "the space's pages are out of reach";
  }
}

TEST_F(PagePurgeTest, DirtyPagesLoseTheirArraysAtTheSynchronisationPoint) {
  // With this set, a store only puts the page on DirtyPages, and the arrays stay until
  // purgeDirtyPages runs.
  vorn_writeValueUnsigned(&Ms->Super, "config.processorHasSync", 1, 0);
  uint64_t code = dataPage(), other = dataPage();
  EXPECT_EQ(fetch(true, uint32_t(code)), TrapNone);
  EXPECT_EQ(fetch(true, uint32_t(other)), TrapNone);
  EXPECT_EQ(store(true, uint32_t(code) + 8, 0x01000000), TrapNone);
  ASSERT_EQ(Ms->DirtyPages.size(), 1u);
  EXPECT_TRUE(decoded(code)) << "kept until the purge";
  // Starts away from RebindPC, so that the check below can only pass if the purge moved it.
  Cpu->i_pc = &Cpu->RebindNPC;
  uint64_t flushes = Cpu->Super.Stats.AtcFullFlushes;
  sparc::cpuIface().purgeDirtyPages(Cpu);
  EXPECT_TRUE(Ms->DirtyPages.empty());
  EXPECT_FALSE(decoded(code));
  EXPECT_TRUE(decoded(other));
  // The clean page keeps its arrays but loses its fetch entry, as the whole ATC is flushed. Its
  // address 0x40011000 gives slot 0x11.
  EXPECT_EQ(Cpu->atc[1].fetchEntries[(other >> 12) & 0x1ff].Tag, AtcEmptyTag);
  EXPECT_EQ(Cpu->i_pc, &Cpu->RebindPC);
  EXPECT_GT(Cpu->Super.Stats.AtcFullFlushes, flushes);
}

TEST_F(PagePurgeTest, PurgeNeedsAMemorySpace) {
  Cpu->MemAccessL2 = {};
  sparc::cpuIface().purgeDirtyPages(Cpu);
  EXPECT_TRUE(logged("purgeDirtyPages: memAccessL2 is not a memory space"));
}

TEST_F(PagePurgeTest, TheDeviceLockBelongsToItsTaker) {
  vorn_Object *self = &Cpu->Super.Super.Super;
  cpu_memLock(Cpu);
  EXPECT_EQ(Ms->DeviceLock.Owner, self);
  cpu_t other{};
  // Sharing the reference makes this processor's unlock reach the same lock, so what holds it back
  // is that it is not the owner.
  other.MemAccessL2 = Cpu->MemAccessL2;
  cpu_memUnlock(&other);
  EXPECT_EQ(Ms->DeviceLock.Owner, self) << "another processor cannot release";
  cpu_memUnlock(Cpu);
  EXPECT_EQ(Ms->DeviceLock.Owner, nullptr);
  // Shows that the mutex itself was released, not just that Owner was cleared.
  EXPECT_TRUE(Ms->DeviceLock.Mutex.try_lock());
  Ms->DeviceLock.Mutex.unlock();

  // The lock is free here and again when the flag is put back; switching while it is held would
  // make lock and unlock use different mechanisms.
  Ms->DeviceLock.UseSpinLocks = 1;
  cpu_memLock(Cpu);
  EXPECT_EQ(Ms->DeviceLock.SpinWord.load(), static_cast<void *>(self));
  cpu_memUnlock(&other);
  EXPECT_EQ(Ms->DeviceLock.SpinWord.load(), static_cast<void *>(self));
  cpu_memUnlock(Cpu);
  EXPECT_EQ(Ms->DeviceLock.SpinWord.load(), nullptr);
  Ms->DeviceLock.UseSpinLocks = 0;
}

} // namespace
