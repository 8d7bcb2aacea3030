//===- PDCIfaceTest.cpp - The pre-decode cache interface ------------------===//

#include "GlobalCommandTestSupport.h"
#include "MemoryTestSupport.h"

#include "vorn/Memory/PDCIface.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/MemoryAccess.h"

#include <cstring>
#include <string>

using namespace vorn;
using namespace vorn::memtest;

namespace {

constexpr uint64_t Base = 0x40000000;

class PDCIfaceTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space("ms0", 2);
    ASSERT_EQ(map(Ms, Base, 0x4000, memory("Ram", "ram0", 0x4000)), 0);
    Pdc = static_cast<vorn_PDCIface *>(
        vorn_getInterface(&Ms->Super, "PDCIface", 0));
    ASSERT_NE(Pdc, nullptr);
    const MemVTable *vt =
        static_cast<const MemVTable *>(vorn_getVTable(&Ms->Super));
    ASSERT_EQ(vt->PDC, Pdc);
    for (uint32_t k = 0; k < PseudoOpCount; ++k)
      Pdc->setPseudoOpHandlerForCpu(Ms, 0, k, 100 + k);
  }

  ext_ir_t *entry(uint64_t pa, int cpu = 0) {
    return static_cast<ext_ir_t *>(Pdc->getPDCForCpu(Ms, cpu, pa));
  }
  static bool same(const ext_ir_t &a, const ext_ir_t &b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
  }

  vorn_MemSpace *Ms = nullptr;
  vorn_PDCIface *Pdc = nullptr;
};

TEST_F(PDCIfaceTest, GetAllocatesOnceAndReturnsTheWordsEntry) {
  Page *page = Ms->pageFor(Base + 0x2000);
  EXPECT_FALSE(page->hasIR(0));
  ext_ir_t *e = entry(Base + 0x2014);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e, page->irArray(0, 0) + 5);
  EXPECT_EQ(e->inst.target, 100u + PseudoUnknown);
  EXPECT_EQ(entry(Base + 0x2014), e);
  EXPECT_EQ(entry(0x10000000), nullptr);
}

TEST_F(PDCIfaceTest, WriteAndClearNeedTheProcessorsArrays) {
  ir_t decoded = {42, 7};
  Pdc->writePDCForCpu(Ms, 0, Base + 0x10, &decoded);
  Pdc->clearPDCForCpu(Ms, 0, Base + 0x10);
  EXPECT_FALSE(Ms->pageFor(Base)->hasIR(0));

  ext_ir_t *e = entry(Base + 0x10);
  e->extpar = 99;
  Pdc->writePDCForCpu(Ms, 0, Base + 0x10, &decoded);
  EXPECT_EQ(e->inst.target, 42u);
  EXPECT_EQ(e->inst.params, 7u);
  EXPECT_EQ(e->extpar, 99u);
  Pdc->clearPDCForCpu(Ms, 0, Base + 0x10);
  EXPECT_EQ(e->inst.target, 100u + PseudoUnknown);
  Pdc->disposePDCForCpu(Ms, 0, Base + 0x10);
  EXPECT_FALSE(Ms->pageFor(Base)->hasIR(0));
}

TEST_F(PDCIfaceTest, EntryAddressesMapBackToPhysicalAddresses) {
  ext_ir_t *e = entry(Base + 0x2014);
  EXPECT_EQ(Pdc->irToPAForCpu(Ms, 0, reinterpret_cast<uintptr_t>(e)),
            Base + 0x2014);
  EXPECT_EQ(Pdc->irToPAForCpu(Ms, 0, reinterpret_cast<uintptr_t>(e - 5)),
            Base + 0x2000);
  EXPECT_EQ(Pdc->irToPAForCpu(Ms, 0, reinterpret_cast<uintptr_t>(e - 6)),
            ~uint64_t(0));
  EXPECT_EQ(Pdc->irToPAForCpu(Ms, 0, 0x10), ~uint64_t(0));
  EXPECT_EQ(Pdc->irToPAForCpu(Ms, 1, reinterpret_cast<uintptr_t>(e)),
            ~uint64_t(0));
  EXPECT_EQ(vorn_irToPhysForCpu(Ms, 0, reinterpret_cast<uintptr_t>(e)),
            Base + 0x2014);
}

TEST_F(PDCIfaceTest, HandlersArePerProcessor) {
  for (uint32_t k = 0; k < PseudoOpCount; ++k)
    Pdc->setPseudoOpHandlerForCpu(Ms, 1, k, 200 + k);
  EXPECT_TRUE(logged("set pseudo opcode handler: 6 pseudo.profile 0xce"));
  EXPECT_EQ(Ms->pseudoOpHandler(0, PseudoProfile), 106u);
  EXPECT_EQ(Ms->pseudoOpHandler(1, PseudoProfile), 206u);
  EXPECT_EQ(entry(Base, 0)->inst.target, 100u + PseudoUnknown);
  EXPECT_EQ(entry(Base, 1)->inst.target, 200u + PseudoUnknown);
  Pdc->installIdleForCpu(Ms, 1, Base, 3);
  EXPECT_EQ(entry(Base, 1)->inst.target, 200u + PseudoIdle);
  EXPECT_EQ(entry(Base, 0)->inst.target, 100u + PseudoUnknown);
}

TEST_F(PDCIfaceTest, TheIrDumpReadsTheProcessorsOwnHandlers) {
  for (uint32_t k = 0; k < PseudoOpCount; ++k)
    Pdc->setPseudoOpHandlerForCpu(Ms, 1, k, 200 + k);
  Pdc->installIdleForCpu(Ms, 1, Base + 4, 3);
  CommandResult r = runGlobalCommand(
      &Interp, "memory-ir-dump",
      {objArg("memspace", &Ms->Super), intArg("addr", int64_t(Base)),
       intArg("count", 2), intArg("cpu", 1)});
  ASSERT_EQ(r.Status, 0) << error();
  EXPECT_NE(r.Out.find(": unknown, 0x0\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("/0xd0: idle 0x3\n"), std::string::npos) << r.Out;
}

TEST_F(PDCIfaceTest, HandlerZeroIsOnlyTheUnknownOperation) {
  Pdc->setPseudoOpHandlerForCpu(Ms, 0, PseudoIdle, 0);
  EXPECT_TRUE(logged("pseudo opcode handler 0 refused for pseudo.idle"));
  EXPECT_EQ(Ms->pseudoOpHandler(0, PseudoIdle), 100u + PseudoIdle);
}

TEST_F(PDCIfaceTest, AnEntryWrittenAsZeroIsDecodedAgain) {
  ext_ir_t *e = entry(Base + 0x20);
  ir_t garbage = {0, 0x77};
  Pdc->writePDCForCpu(Ms, 0, Base + 0x20, &garbage);
  EXPECT_EQ(e->inst.target, 100u + PseudoUnknown);
  EXPECT_EQ(e->inst.params, 0u);
}

TEST_F(PDCIfaceTest, ChangingTheUnknownHandlerDropsStaleArrays) {
  // Arrays made before the processor registered its numbers hold 0.
  ext_ir_t *early = entry(Base + 0x1000, 1);
  EXPECT_EQ(early->inst.target, 0u);
  Pdc->setPseudoOpHandlerForCpu(Ms, 1, PseudoUnknown, 250);
  EXPECT_FALSE(Ms->pageFor(Base + 0x1000)->hasIR(1));
  EXPECT_EQ(entry(Base + 0x1000, 1)->inst.target, 250u);
  // Setting the same number again keeps the arrays.
  ext_ir_t *now = entry(Base + 0x1000, 1);
  now->inst.target = 77;
  Pdc->setPseudoOpHandlerForCpu(Ms, 1, PseudoUnknown, 250);
  EXPECT_EQ(entry(Base + 0x1000, 1)->inst.target, 77u);
}

TEST_F(PDCIfaceTest, MarksGoIntoTheFourByteArrayAndComeOutAgain) {
  struct Case {
    void (*Install)(void *, int, uint64_t, uint32_t);
    void (*Remove)(void *, int, uint64_t);
    PseudoOpKind Kind;
  };
  const Case cases[] = {
      {Pdc->installIdleForCpu, Pdc->removeIdleForCpu, PseudoIdle},
      {Pdc->installSkipForCpu, Pdc->removeSkipForCpu, PseudoSkip},
      {Pdc->installCallForCpu, Pdc->removeCallForCpu, PseudoCall},
  };
  uint64_t pa = Base + 0x300;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Kind);
    pa += 4;
    c.Install(Ms, 0, pa, 9);
    Page *page = Ms->pageFor(pa);
    ASSERT_NE(page->irArray(0, Page::Form2), nullptr);
    ext_ir_t *e = entry(pa);
    EXPECT_EQ(e->inst.target, 100u + c.Kind);
    EXPECT_EQ(e->inst.params, 9u);
    const ext_ir_t *saved = reinterpret_cast<const ext_ir_t *>(e->extpar);
    EXPECT_EQ(saved->inst.target, 100u + PseudoUnknown);
    c.Remove(Ms, 0, pa);
    EXPECT_EQ(e->inst.target, 100u + PseudoUnknown);
  }
  Pdc->installProfileForCpu(Ms, 0, pa);
  EXPECT_EQ(entry(pa)->inst.target, 100u + PseudoProfile);
}

// The install slots make both arrays of set 0 where the processor has none
// on the page, and no 2-byte array where its fetches made the 4-byte one.
TEST_F(PDCIfaceTest, MarksMakeTheTwoByteArrayOnlyOnAPageWithoutArrays) {
  Page *bare = Ms->pageFor(Base + 0x1000);
  Pdc->installProfileForCpu(Ms, 0, Base + 0x1010);
  EXPECT_NE(bare->irArray(0, 0), nullptr);
  EXPECT_NE(bare->irArray(0, Page::Form2), nullptr);

  Page *fetched = Ms->pageFor(Base + 0x2000);
  ASSERT_NE(entry(Base + 0x2000), nullptr);
  Pdc->installProfileForCpu(Ms, 0, Base + 0x2010);
  Pdc->installIdleForCpu(Ms, 0, Base + 0x2020, 1);
  Pdc->installTrampolineForCpu(Ms, 0, Base + 0x2030,
                               reinterpret_cast<void (*)(void *)>(0x1234));
  EXPECT_EQ(entry(Base + 0x2010)->inst.target, 100u + PseudoProfile);
  EXPECT_EQ(fetched->irArray(0, Page::Form2), nullptr);
}

TEST_F(PDCIfaceTest, TrampolinesAreInstalledAndRemoved) {
  ext_ir_t *e = entry(Base + 0x40);
  *e = ext_ir_t{{7, 1}, 0};
  const ext_ir_t before = *e;
  auto fn = reinterpret_cast<void (*)(void *)>(0x1234);
  Pdc->installTrampolineForCpu(Ms, 0, Base + 0x40, fn);
  EXPECT_EQ(e->inst.target, 100u + PseudoTrampoline);
  EXPECT_EQ(e->extpar, 0x1234u);
  Pdc->installTrampolineForCpu(Ms, 0, Base + 0x40, nullptr);
  EXPECT_TRUE(same(*e, before));
}

TEST_F(PDCIfaceTest, DeprecatedSlotsStop) {
  EXPECT_DEATH(Pdc->allocPDCForCpu(Ms, 0, Base), "deprecated");
  EXPECT_DEATH(Pdc->removeProfileForCpu(Ms, 0, Base),
               "deprecated remove profile method");
}

TEST_F(PDCIfaceTest, AnUnknownPseudoOpCodeIsAProgrammingError) {
  EXPECT_DEATH(Pdc->setPseudoOpHandlerForCpu(Ms, 0, 13, 1), "unknown opcode");
}

} // namespace
