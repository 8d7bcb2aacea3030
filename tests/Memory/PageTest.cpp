//===- PageTest.cpp - Device map, attributes and pre-decode slots ---------===//

#include "vorn/Memory/MemorySpace.h"
#include "vorn/Memory/Page.h"
#include "vorn/Memory/PageTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace vorn;

namespace {

/// A page with an owner whose pseudo-operation handlers are 100 + kind, so
/// that every slot state can be told apart.
class PageTest : public ::testing::Test {
protected:
  void SetUp() override {
    Owner = std::make_unique<vorn_MemSpace>();
    // Processor 1 numbers its handlers apart from processor 0.
    Owner->PseudoOpHandlers.resize(2);
    for (unsigned k = 0; k < PseudoOpCount; ++k) {
      Owner->PseudoOpHandlers[0][k] = 100 + k;
      Owner->PseudoOpHandlers[1][k] = 200 + k;
    }
    Owner->irToPage.resize(2);
    P = std::make_unique<Page>(2);
    P->Owner = Owner.get();
    P->PhysicalAddress = 0x40000000;
  }

  uint32_t h(PseudoOpKind kind) const { return 100 + kind; }
  ext_ir_t &slot(uint16_t n, unsigned flags = 0, int cpu = 0) {
    return P->irArray(cpu, flags)[n];
  }
  static bool same(const ext_ir_t &a, const ext_ir_t &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }
  /// Puts a decoded instruction into slot \p n.
  void decode(uint16_t n, uint32_t op, unsigned flags = 0) {
    slot(n, flags) = ext_ir_t{{op, 0x1234}, 0};
  }

  vorn_Object DevA = {}, DevB = {}, Absent = {};
  vorn_MemAccessIface IfaceA = {}, IfaceB = {}, AbsentIface = {};
  std::unique_ptr<vorn_MemSpace> Owner;
  std::unique_ptr<Page> P;
};

TEST_F(PageTest, AWordMappedOverAWholePageKeepsTheRestAsCopies) {
  P->mapDevice(0x40000000, 0, 4096, &DevA, &IfaceA, nullptr, 0,
               DeviceType::RAM, &Absent, &AbsentIface);
  ASSERT_NE(P->mapFor(0x123), nullptr);
  EXPECT_EQ(P->mapFor(0x123)->Object, &DevA);

  P->mapDevice(0x40000008, 8, 4, &DevB, &IfaceB, nullptr, 0, DeviceType::MMIO,
               &Absent, &AbsentIface);
  int copies = 0;
  for (uint64_t w = 0; w < 1024; ++w) {
    const ObjectMap *m = P->mapFor(w * 4);
    if (w == 2) {
      EXPECT_EQ(m->Object, &DevB);
      EXPECT_EQ(m->Base, 0x40000008u);
      EXPECT_EQ(m->Type, DeviceType::MMIO);
    } else if (m->Object == &DevA && m->Base == 0x40000000 &&
               m->Type == DeviceType::RAM) {
      ++copies;
    }
  }
  EXPECT_EQ(copies, 1023);
}

TEST_F(PageTest, PartialMappingsAndUnmappingsOfAnEmptyPage) {
  P->unmapDevice(16, 32, &Absent, &AbsentIface);
  EXPECT_TRUE(P->isUnmapped());

  // A 16-byte device leaves the other 1020 words to the absent table.
  P->mapDevice(0x80000100, 0x100, 16, &DevA, &IfaceA, nullptr, 0,
               DeviceType::MMIO, &Absent, &AbsentIface);
  EXPECT_EQ(P->mapFor(0x100)->Object, &DevA);
  EXPECT_EQ(P->mapFor(0x10c)->Object, &DevA);
  EXPECT_EQ(P->mapFor(0x110)->Object, &Absent);
  EXPECT_EQ(P->mapFor(0x110)->Iface, &AbsentIface);
  EXPECT_EQ(P->mapFor(0x0fc)->Object, &Absent);

  P->unmapDevice(0x104, 4, &Absent, &AbsentIface);
  EXPECT_EQ(P->mapFor(0x104)->Object, &Absent);
  EXPECT_EQ(P->mapFor(0x104)->Type, DeviceType::Unmapped);
  EXPECT_EQ(P->mapFor(0x108)->Object, &DevA);

  P->unmapDevice(0, 4096, &Absent, &AbsentIface);
  EXPECT_TRUE(P->isUnmapped());
}

TEST_F(PageTest, ACapabilityRecordIsKeptWithTheMapping) {
  static const vorn_MemAccessCapabilities caps = {0xffff, 1, voMK_RAM,
                                                  voME_BigEndian};
  IfaceA.getCapabilities = [](void *) { return &caps; };
  P->mapDevice(0x40000000, 0, 4096, &DevA, &IfaceA, nullptr, 0,
               DeviceType::RAM, &Absent, &AbsentIface);
  EXPECT_EQ(P->mapFor(0)->Caps.LargeTransactions, 1u);
  P->mapDevice(0x40000000, 0, 8, &DevB, &IfaceB, nullptr, 0, DeviceType::MMIO,
               &Absent, &AbsentIface);
  EXPECT_EQ(P->mapFor(0)->Caps.TransactionBaseSizes,
            memory::defaultCaps.TransactionBaseSizes);
  EXPECT_EQ(P->mapFor(0)->Caps.LargeTransactions, 0u);
}

TEST_F(PageTest, FreshArraysStartUnknownWithEndOfPageEntries) {
  P->allocIR(0, 0);
  P->allocIR(1, Page::Form2 | Page::Set1);
  EXPECT_EQ(P->IRPresentMask, 3u);
  EXPECT_EQ(slot(0).inst.target, h(PseudoUnknown));
  EXPECT_EQ(slot(1023).inst.target, h(PseudoUnknown));
  EXPECT_EQ(slot(1024).inst.target, h(PseudoEop));
  EXPECT_EQ(slot(1025).inst.target, h(PseudoEop));
  // Processor 1's array carries processor 1's handler numbers.
  ext_ir_t *two = P->irArray(1, Page::Form2 | Page::Set1);
  EXPECT_EQ(two[2047].inst.target, 200u + PseudoUnknown);
  for (unsigned i = 2048; i < Page::Entries2; ++i)
    EXPECT_EQ(two[i].inst.target, 200u + PseudoEop);
  EXPECT_EQ(P->irArray(0, Page::Set1), nullptr);

  // Each array is listed once in the owner's index; flushing takes it out.
  ASSERT_EQ(Owner->irToPage[0].size(), 1u);
  EXPECT_EQ(Owner->irToPage[0].begin()->second, P.get());
  P->flushAllIR(0);
  EXPECT_EQ(P->irArray(0, 0), nullptr);
  EXPECT_TRUE(Owner->irToPage[0].empty());
  EXPECT_EQ(P->IRPresentMask, 2u);
}

TEST_F(PageTest, InvalidatingASlotResetsItToUnknown) {
  P->allocIR(0, 0);
  slot(3) = ext_ir_t{{7, 9}, 0x55};
  P->invalidateIR(0, 0, 3);
  EXPECT_EQ(slot(3).inst.target, h(PseudoUnknown));
  EXPECT_EQ(slot(3).inst.params, 0u);
  EXPECT_EQ(slot(3).extpar, 0x55u);
}

// A written word resets its slot in every array of the processor that
// exists (both sets, both forms) and no neighbour, and tells whether one of
// them held decoded code.
TEST_F(PageTest, InvalidatingAWordResetsItsSlotsInEveryArray) {
  const unsigned arrays[] = {0, Page::Form2, Page::Set1,
                             Page::Set1 | Page::Form2};
  for (unsigned flags : arrays)
    P->allocIR(0, flags);
  P->allocIR(1, 0);
  struct Case {
    unsigned Flags;
    uint16_t Slot;
  } cases[] = {{0, 6}, {Page::Form2, 12}, {Page::Form2, 13},
               {Page::Set1, 6}, {Page::Set1 | Page::Form2, 13}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.Flags << " " << c.Slot);
    decode(c.Slot, 42, c.Flags);
    decode(uint16_t(c.Slot + 2), 43, c.Flags);
    P->irArray(1, 0)[6] = ext_ir_t{{242, 1}, 0};
    EXPECT_TRUE(P->invalidateWord(0, 0x1018));
    EXPECT_EQ(slot(c.Slot, c.Flags).inst.target, h(PseudoUnknown));
    EXPECT_EQ(slot(c.Slot, c.Flags).inst.params, 0u);
    EXPECT_EQ(slot(uint16_t(c.Slot + 2), c.Flags).inst.target, 43u);
    EXPECT_EQ(P->irArray(1, 0)[6].inst.target, 242u) << "processor 1";
    EXPECT_FALSE(P->invalidateWord(0, 0x1018)) << "nothing decoded";
  }
  P->flushAllIR(0);
  EXPECT_FALSE(P->invalidateWord(0, 0x1018)) << "no arrays";
}

TEST_F(PageTest, IdleMarksComeAndGoWithoutLoss) {
  P->allocIR(0, 0);
  decode(5, 42);
  ext_ir_t before = slot(5);
  P->addIdle(0, 0, 5, 7);
  P->addIdle(0, 0, 5, 7);
  EXPECT_EQ(slot(5).inst.target, h(PseudoIdle));
  EXPECT_EQ(slot(5).inst.params, 7u);
  P->removeIdle(0, 0, 5);
  EXPECT_TRUE(same(slot(5), before));

  P->addCall(0, 0, 5, 3);
  ext_ir_t marked = slot(5);
  P->addCall(0, 0, 5, 3);
  EXPECT_TRUE(same(slot(5), marked));
}

TEST_F(PageTest, AnAttributeCheckStacksInFrontOfAnIdleMark) {
  P->allocIR(0, 0);
  decode(5, 42);
  ext_ir_t instruction = slot(5);
  P->addIdle(0, 0, 5, 7);
  ext_ir_t idle = slot(5);

  P->addAttribCheck(nullptr, 0, 0, 5);
  EXPECT_EQ(slot(5).inst.target, h(PseudoAttribCheck));
  auto *behind = reinterpret_cast<ext_ir_t *>(slot(5).extpar);
  ASSERT_NE(behind, nullptr);
  EXPECT_TRUE(same(*behind, idle));
  P->removeAttribCheck(0, 0, 5);
  EXPECT_TRUE(same(slot(5), idle));

  // Removing the idle mark while the check is there unchains it.
  P->addAttribCheck(nullptr, 0, 0, 5);
  P->removeIdle(0, 0, 5);
  EXPECT_EQ(slot(5).inst.target, h(PseudoAttribCheck));
  P->removeAttribCheck(0, 0, 5);
  EXPECT_TRUE(same(slot(5), instruction));
}

TEST_F(PageTest, ATrampolineBehindACheckIsReachedFromIt) {
  P->allocIR(0, 0);
  decode(9, 42);
  ext_ir_t instruction = slot(9);
  P->addAttribCheck(nullptr, 0, 0, 9);
  P->addTrampoline(0, 0, 9, 0xdead0000);
  auto *tramp = reinterpret_cast<ext_ir_t *>(slot(9).extpar);
  ASSERT_NE(tramp, nullptr);
  EXPECT_EQ(tramp->inst.target, h(PseudoTrampoline));
  EXPECT_EQ(tramp->extpar, 0xdead0000u);

  P->removeTrampoline(0, 0, 9);
  auto *saved = reinterpret_cast<ext_ir_t *>(slot(9).extpar);
  EXPECT_TRUE(same(*saved, instruction));
  P->removeAttribCheck(0, 0, 9);
  EXPECT_TRUE(same(slot(9), instruction));
}

TEST_F(PageTest, AProfileMarkTurnsIntoATrampolineInPlace) {
  P->allocIR(0, 0);
  decode(1, 42);
  ext_ir_t instruction = slot(1);
  P->addProfile(0, 0, 1);
  P->addTrampoline(0, 0, 1, 0xbeef);
  EXPECT_EQ(slot(1).inst.target, h(PseudoTrampoline));
  P->addProfile(0, 0, 1);
  EXPECT_EQ(slot(1).inst.target, h(PseudoTrampoline));
  P->removeTrampoline(0, 0, 1);
  EXPECT_TRUE(same(slot(1), instruction));
}

TEST_F(PageTest, AttributesPutChecksOnTheCoveringSlots) {
  P->allocIR(0, 0);
  P->allocIR(0, Page::Set1);
  P->allocIR(0, Page::Form2);
  P->setAttr(nullptr, 5, 1, voMA_Break);
  P->setAttr(nullptr, 7, 1, voMA_WatchRead);
  EXPECT_EQ(P->attrAt(5), voMA_Break);
  EXPECT_EQ(P->AttributeCount, 2u);
  EXPECT_EQ(slot(1).inst.target, h(PseudoAttribCheck));
  EXPECT_EQ(slot(1, Page::Set1).inst.target, h(PseudoAttribCheck));
  EXPECT_EQ(slot(2, Page::Form2).inst.target, h(PseudoAttribCheck));
  EXPECT_EQ(slot(3, Page::Form2).inst.target, h(PseudoAttribCheck));
  EXPECT_EQ(slot(0).inst.target, h(PseudoUnknown));

  // Byte 7 still marks the word, no longer the half-word of byte 5.
  P->clearAttr(5, 1, voMA_Break);
  EXPECT_EQ(slot(1).inst.target, h(PseudoAttribCheck));
  EXPECT_EQ(slot(2, Page::Form2).inst.target, h(PseudoUnknown));
  EXPECT_EQ(slot(3, Page::Form2).inst.target, h(PseudoAttribCheck));

  // An array made now gets checks in its own slots, with its processor's
  // handler numbers.
  P->allocIR(1, 0);
  EXPECT_EQ(slot(1, 0, 1).inst.target, 200u + PseudoAttribCheck);
  EXPECT_EQ(slot(0, 0, 1).inst.target, 200u + PseudoUnknown);
  EXPECT_EQ(slot(1024, 0, 1).inst.target, 200u + PseudoEop);

  P->clearAttr(7, 1, voMA_WatchRead);
  EXPECT_EQ(slot(1).inst.target, h(PseudoUnknown));
  EXPECT_EQ(P->Attributes, nullptr);
  EXPECT_EQ(P->AttributeCount, 0u);
  P->setAttr(nullptr, 100, 2, voMA_User1);
  ASSERT_NE(P->Attributes, nullptr);
  EXPECT_EQ(P->attrAt(5), 0u);
  EXPECT_EQ(P->attrAt(101), voMA_User1);
}

TEST_F(PageTest, AWholePageCarriesOneAttributeUntilPartOfItDiffers) {
  P->allocIR(0, 0);
  P->setAttr(nullptr, 0, Page::Size, voMA_Faulty);
  EXPECT_EQ(P->Attributes, nullptr);
  EXPECT_EQ(P->AttributeCount, uint64_t(Page::Size));
  EXPECT_EQ(P->attrAt(0), voMA_Faulty);
  EXPECT_EQ(P->attrAt(Page::Size - 1), voMA_Faulty);
  EXPECT_EQ(slot(1023).inst.target, h(PseudoAttribCheck));
  P->setAttr(nullptr, 0, Page::Size, voMA_Upset);
  EXPECT_EQ(P->Attributes, nullptr);
  EXPECT_EQ(P->attrAt(9), voMA_Faulty | voMA_Upset);

  // Clearing one word makes the bytes differ: that word alone loses it.
  P->clearAttr(4, 4, voMA_Faulty);
  ASSERT_NE(P->Attributes, nullptr);
  EXPECT_EQ(P->attrAt(3), voMA_Faulty | voMA_Upset);
  EXPECT_EQ(P->attrAt(4), voMA_Upset);
  EXPECT_EQ(P->AttributeCount, 2u * Page::Size - 4);

  P->clearAttr(0, Page::Size, voMA_Upset);
  EXPECT_EQ(slot(1).inst.target, h(PseudoUnknown));
  EXPECT_EQ(slot(0).inst.target, h(PseudoAttribCheck));
  P->clearAttr(0, Page::Size, voMA_Faulty);
  EXPECT_EQ(P->Attributes, nullptr);
  EXPECT_EQ(P->AttributeCount, 0u);
  EXPECT_EQ(P->attrAt(0), 0u);
  EXPECT_EQ(slot(0).inst.target, h(PseudoUnknown));

  // A processor's array made on a uniformly marked page is checked whole.
  P->setAttr(nullptr, 0, Page::Size, voMA_Break);
  P->allocIR(1, 0);
  EXPECT_EQ(slot(0, 0, 1).inst.target, 200u + PseudoAttribCheck);
  EXPECT_EQ(slot(1023, 0, 1).inst.target, 200u + PseudoAttribCheck);
}

TEST_F(PageTest, EachProcessorMarksWithItsOwnHandlers) {
  P->allocIR(0, 0);
  P->allocIR(1, 0);
  decode(4, 7);
  slot(4, 0, 1) = ext_ir_t{{9, 0x55}, 0};
  const ext_ir_t before = slot(4, 0, 1);
  P->addIdle(0, 0, 4, 1);
  P->addIdle(1, 0, 4, 1);
  EXPECT_EQ(slot(4).inst.target, h(PseudoIdle));
  EXPECT_EQ(slot(4, 0, 1).inst.target, 200u + PseudoIdle);
  // Processor 1's idle number means nothing to processor 0's removal.
  P->removeIdle(1, 0, 4);
  EXPECT_TRUE(same(slot(4, 0, 1), before));
  EXPECT_EQ(slot(4).inst.target, h(PseudoIdle));
}

TEST_F(PageTest, ProcessorPartsComeWithTheFirstArray) {
  EXPECT_EQ(P->IRSets.size(), 2u);
  EXPECT_EQ(P->IRSets[0], nullptr);
  EXPECT_EQ(P->IRSets[1], nullptr);
  EXPECT_TRUE(P->Fragments.empty());
  EXPECT_EQ(P->irArray(1, 0), nullptr);
  P->invalidateIR(1, 0, 3);
  P->addIdle(1, 0, 3, 1);
  P->flushAllIR(1);
  EXPECT_EQ(P->IRSets[1], nullptr);
  P->allocIR(1, Page::Form2);
  EXPECT_EQ(P->IRSets[0], nullptr);
  ASSERT_NE(P->IRSets[1], nullptr);
  EXPECT_NE(P->irArray(1, Page::Form2), nullptr);
  EXPECT_EQ(P->irArray(1, 0), nullptr);
}

// Threads that make arrays of one page at once: those that ask for the
// same array get the one array, listed once; those of two processors both
// keep their bit in the present mask; attribute checks are in place before
// anyone sees the array.
TEST_F(PageTest, ArraysMadeAtOnceOnSeveralThreadsAreMadeOnce) {
  constexpr int Rounds = 200;
  P->setAttr(nullptr, 8, 1, voMA_Break);
  for (int round = 0; round < Rounds; ++round) {
    ext_ir_t *got[4] = {};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        // Yielding, a thread that waits gives its core to one still to
        // start where the threads outnumber the cores.
        while (ready.load() < 4)
          std::this_thread::yield();
        got[t] = P->allocIR(t % 2, 0);
        EXPECT_EQ(got[t][2].inst.target,
                  (t % 2 ? 200u : 100u) + PseudoAttribCheck);
      });
    for (std::thread &t : threads)
      t.join();
    SCOPED_TRACE(round);
    EXPECT_EQ(got[0], got[2]);
    EXPECT_EQ(got[1], got[3]);
    EXPECT_EQ(P->IRPresentMask.load(), 3u);
    EXPECT_EQ(Owner->irToPage[0].size(), 1u);
    EXPECT_EQ(Owner->irToPage[1].size(), 1u);
    P->flushAllIR(0);
    P->flushAllIR(1);
  }
}

TEST_F(PageTest, MovingAPageTakesItsArraysAndAttributes) {
  P->allocIR(0, 0);
  P->setAttr(nullptr, 0, 4, voMA_Upset);
  Page other(2);
  other = std::move(*P);
  EXPECT_NE(other.irArray(0, 0), nullptr);
  EXPECT_EQ(other.attrAt(2), voMA_Upset);
  EXPECT_EQ(P->irArray(0, 0), nullptr);
  EXPECT_EQ(P->Attributes, nullptr);
}

// Arrays that a drop gives back are taken again by the next page's first
// fetch: whatever the old page's slots held, the new array starts as a
// fresh one, every slot unknown, the end-of-page entries in place, the
// attribute checks of its own page only, and its address listed for the
// new page alone.
TEST_F(PageTest, AnArrayDroppedAndMadeAgainStartsFresh) {
  for (unsigned flags : {0u, unsigned(Page::Form2)}) {
    SCOPED_TRACE(flags);
    unsigned slots = flags ? Page::Slots2 : Page::Slots4;
    unsigned entries = flags ? Page::Entries2 : Page::Entries4;
    P->allocIR(0, flags);
    for (uint16_t n = 0; n < slots; n += 7)
      slot(n, flags) = ext_ir_t{{77, 0x1234}, 0x5678};
    P->addProfile(0, flags, 3);
    P->flushAllIR(0);
    EXPECT_EQ(P->irArray(0, flags), nullptr);

    Page other(2);
    other.Owner = Owner.get();
    other.PhysicalAddress = 0x40001000;
    other.setAttr(nullptr, 8, 1, voMA_Break);
    ext_ir_t *made = other.allocIR(0, flags);
    ASSERT_NE(made, nullptr);
    unsigned checked = flags ? 4 : 2;
    for (unsigned n = 0; n < entries; ++n) {
      uint32_t want = n >= slots        ? h(PseudoEop)
                      : n == checked    ? h(PseudoAttribCheck)
                                        : h(PseudoUnknown);
      ASSERT_EQ(made[n].inst.target, want) << n;
      if (n != checked) {
        ASSERT_EQ(made[n].inst.params | made[n].extpar, 0u) << n;
      }
    }
    auto listed = Owner->irToPage[0].find(reinterpret_cast<uintptr_t>(made));
    ASSERT_NE(listed, Owner->irToPage[0].end());
    EXPECT_EQ(listed->second, &other);
    other.flushAllIR(0);
  }
}

} // namespace
