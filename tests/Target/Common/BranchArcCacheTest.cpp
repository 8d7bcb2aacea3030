//===- BranchArcCacheTest.cpp - Flushing branch-arc counts ----------------===//

#include "FakeProcessor.h"

#include "Target/Common/BranchArcCache.h"

#include "vorn/Memory/PDCIface.h"
#include "vorn/Objsys.h"
#include "vorn/Support/Debugging/BranchCounters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace vorn;
using vorn::cputest::FakeProcessor;

namespace {

// A memory space whose pre-decode interface answers irToPa with the entry
// address plus an offset, counting the questions.
int IrToPaCalls = 0;
// Translated addresses lie 4 GiB above the entry addresses, so a counter looked up without
// translation would be a different one and the pointer comparisons below would fail.
constexpr uint64_t PaOffset = 0x100000000ull;

uint64_t irToPa(void *, int, uint64_t ir) {
  ++IrToPaCalls;
  return ir + PaOffset;
}

// The class is given the address of SpaceVTable, which points to Pdc, so both live as long as the
// process rather than a single test.
vorn_PDCIface Pdc = {};
MemVTable SpaceVTable = {nullptr, nullptr, nullptr};

vorn_Object *createSpace(const char *, int32_t, const vorn_CreateArg *) {
  return static_cast<vorn_Object *>(std::calloc(1, sizeof(vorn_Object)));
}
void disposeSpace(void *obj) { std::free(obj); }

class BranchArcCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    // SetUp runs for each test, but the class is registered only once in the process. The flag is
    // local to this function, so later fixtures reuse the class and create just a new object.
    static bool registered = false;
    if (!registered) {
      Pdc.irToPAForCpu = irToPa;
      SpaceVTable.PDC = &Pdc;
      vorn_Class *cls = vorn_registerClass("BacSpace", createSpace, disposeSpace);
      vorn_qualifyAsMemory(cls);
      vorn_setVTable(cls, &SpaceVTable);
      registered = true;
    }
    Space = vorn_createObject("BacSpace", "bacspace0", nullptr);
    ASSERT_NE(Space, nullptr);
    // A flush reaches irToPa through this memory space; without it the addresses in an arc could
    // not be translated.
    Fake.Cpu.memSpace = Space;
    Fake.Cpu.branchArcCache = cpu_allocBranchArcCache(4096, 4);
    // The count is shared by the whole process, so what earlier tests added is dropped here.
    IrToPaCalls = 0;
  }
  void TearDown() override {
    cpu_freeBranchArcCache(Fake.Cpu.branchArcCache);
    vorn_disposeObject(Space);
  }

  bac_entry_t &arc(unsigned i) {
    return cpu::arcEntries(Fake.Cpu.branchArcCache)[i];
  }
  bac_extra_t &extra(unsigned i) {
    return cpu::arcExtras(Fake.Cpu.branchArcCache)[i];
  }
  // One bit per slot, 64 to a word: slot 70 is bit 6 of word 1 and slot 1023 is bit 63 of word 15.
  void validate(unsigned i) { Fake.Cpu.bacValidity[i / 64] |= 1ull << (i % 64); }

  FakeProcessor Fake;
  vorn_Object *Space = nullptr;
  // Two pre-decoded entries of 16 bytes.
  uint64_t Src[2] = {}, Tgt[2] = {};
  uintptr_t src() const { return reinterpret_cast<uintptr_t>(Src); }
  uintptr_t tgt() const { return reinterpret_cast<uintptr_t>(Tgt); }
};

TEST_F(BranchArcCacheTest, TheAllocationHoldsTwoZeroedArraysOf16KiB) {
  for (unsigned i = 0; i < cpu::BranchArcEntries; ++i) {
    EXPECT_EQ(arc(i).i_src, 0u);
    EXPECT_EQ(extra(i).counter, nullptr);
  }
  // The casts make the difference count bytes. The second array begins exactly 16 KiB after the
  // first.
  EXPECT_EQ(reinterpret_cast<char *>(&extra(0)) -
                reinterpret_cast<char *>(&arc(0)),
            16 * 1024);
}

TEST_F(BranchArcCacheTest, WithoutValidityBitsAFlushChangesNothing) {
  // The slot is filled but not validated, which shows that a flush goes by the validity bits and
  // not by the slots' contents.
  arc(3) = {cpu::arcSourceWord(src(), 5), tgt()};
  cpu::flushProfileCaches(&Fake);
  EXPECT_EQ(arc(3).i_src, cpu::arcSourceWord(src(), 5));
  EXPECT_EQ(IrToPaCalls, 0);
}

TEST_F(BranchArcCacheTest, AnEmptyValidSlotOnlyLosesItsBit) {
  validate(70);
  cpu::flushProfileCaches(&Fake);
  EXPECT_EQ(Fake.Cpu.bacValidity[1], 0u);
  EXPECT_EQ(IrToPaCalls, 0);
  EXPECT_EQ(extra(70).counter, nullptr);
}

TEST_F(BranchArcCacheTest, CountsOfOneArcGoToOneCounterLookedUpOnce) {
  uint64_t *counter =
      kvorn_getBranchCounter(src() + PaOffset, tgt() + PaOffset);
  // Counters outlive a single test and another one may count the same arc, so only the increase is
  // checked.
  uint64_t before = *counter;

  arc(1023) = {cpu::arcSourceWord(src(), 0x7fff), tgt()};
  validate(1023);
  cpu::flushProfileCaches(&Fake);
  EXPECT_EQ(arc(1023).i_src, 0u);
  EXPECT_EQ(arc(1023).i_tgt, 0u);
  EXPECT_EQ(extra(1023).counter, counter);
  EXPECT_EQ(Fake.Cpu.bacValidity[15], 0u);

  // The first flush emptied the arc but left the counter pointer in the extra entry. This second
  // one adds through that pointer without translating again: 32767 + 3 = 32770 in total, still
  // with two irToPa calls.
  arc(1023) = {cpu::arcSourceWord(src(), 3), tgt()};
  validate(1023);
  cpu::flushProfileCaches(&Fake);
  EXPECT_EQ(*counter - before, 0x7fffu + 3);
  EXPECT_EQ(IrToPaCalls, 2) << "source and target, once";
}

TEST_F(BranchArcCacheTest, CountsAreAddedToTheirOwnSourceWhereverTheSlotIs) {
  Fake.Cpu.bac_i_diff = 0x123450; // whatever page is current
  arc(0) = {cpu::arcSourceWord(src(), 2), tgt()};
  validate(0);
  cpu::flushProfileCaches(&Fake);
  // The expected counter depends only on the two addresses in the arc; neither the slot number nor
  // bac_i_diff enters into it.
  EXPECT_EQ(extra(0).counter,
            kvorn_getBranchCounter(src() + PaOffset, tgt() + PaOffset));
}

TEST(BranchCounters, OneCounterPerArcStartingAtZero) {
  uint64_t *a = kvorn_getBranchCounter(0x1000, 0x2000);
  // Same source, but a target four bytes further on: that is another arc with its own counter.
  uint64_t *b = kvorn_getBranchCounter(0x1000, 0x2004);
  EXPECT_NE(a, b);
  EXPECT_EQ(*a, 0u);
  *a += 5;
  // Asking again gives the same pointer, which is what lets a cache slot keep it between flushes.
  EXPECT_EQ(kvorn_getBranchCounter(0x1000, 0x2000), a);
  EXPECT_EQ(*kvorn_getBranchCounter(0x1000, 0x2000), 5u);
}

} // namespace
