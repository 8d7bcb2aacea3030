//===- CodeFragmentTest.cpp - Executable blocks and translated fragments --===//

#include "MemoryTestSupport.h"
#include "../Support/Scheduler/SchedulerTestSupport.h"

#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/PDCIface.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/MemoryAccess.h"
#include "vorn/Support/Checksums.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::memory;
using namespace vorn::memtest;

namespace {

constexpr uint64_t Base = 0x40000000;
constexpr uint64_t DefaultExit = 0xdeadbeef;

class CodeFragmentTest : public MemoryTest {
protected:
  void SetUp() override {
    MemoryTest::SetUp();
    Ms = space("ms0");
    ASSERT_EQ(map(Ms, Base, 0x4000, memory("Ram", "ram0", 0x4000)), 0);
    Cfm = Ms->CodeFragments;
    ASSERT_NE(Cfm, nullptr);
    Cfm->DefaultExit = DefaultExit;
    Pdc = static_cast<vorn_PDCIface *>(
        vorn_getInterface(&Ms->Super, "PDCIface", 0));
    ASSERT_NE(Pdc, nullptr);
    for (uint32_t k = 0; k < PseudoOpCount; ++k)
      Pdc->setPseudoOpHandlerForCpu(Ms, 0, k, 100 + k);
  }

  /// A fragment at \p pa with \p size bytes of code and both exits' patch
  /// sites in its first 16 bytes.
  CodeFragment *fragment(uint64_t pa, uint64_t size = 64) {
    CodeFragment *f = Cfm->reserveFragment(0, pa);
    EXPECT_NE(f->reserveCode(0, *Cfm, size), nullptr);
    f->TakenPatchSite = reinterpret_cast<uint64_t *>(f->Code.Data);
    f->NotTakenPatchSite = reinterpret_cast<uint64_t *>(f->Code.Data + 8);
    return f;
  }

  static uint64_t target(const uint64_t *site) { return *site; }
  static uint64_t code(const CodeFragment *f) {
    return reinterpret_cast<uint64_t>(f->Code.Data);
  }

  ext_ir_t &slot(uint64_t pa) {
    return *static_cast<ext_ir_t *>(Pdc->getPDCForCpu(Ms, 0, pa));
  }

  vorn_MemSpace *Ms = nullptr;
  CodeFragmentManager *Cfm = nullptr;
  vorn_PDCIface *Pdc = nullptr;
};

TEST(CodeFragmentSizes, RequestsMapToPowerOfTwoClasses) {
  struct Case {
    uint64_t Size;
    unsigned Class;
  } cases[] = {{1, 3}, {8, 3}, {9, 4}, {16, 4}, {17, 5},
               {4096, 12}, {65536, 16}, {65537, 17}};
  for (const Case &c : cases)
    EXPECT_EQ(sizeToIndex(c.Size), c.Class) << c.Size;
}

TEST(CodeFragmentSizes, TheChecksumIsZlibsCrc32) {
  const char *check = "123456789";
  EXPECT_EQ(crc32(reinterpret_cast<const uint8_t *>(check), 9), 0xcbf43926u);
  EXPECT_EQ(crc32(nullptr, 0), 0u);
}

TEST_F(CodeFragmentTest, BlocksComeFromTheirSizeClassAndAreReused) {
  EXPECT_TRUE(Cfm->Regions.empty()) << "no executable memory before use";
  struct Case {
    uint64_t Size;
    uint64_t Block;
  } cases[] = {{1, 8}, {9, 16}, {65536, 65536}};
  for (const Case &c : cases) {
    uint64_t before = Cfm->BlockBytes;
    uint8_t *a = Cfm->allocTextFragment(0, c.Size);
    uint8_t *b = Cfm->allocTextFragment(0, c.Size);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(uint64_t(b - a), c.Block) << c.Size;
    EXPECT_EQ(Cfm->BlockBytes - before, 2 * c.Block);
    // A freed block is the next one handed out, zeroed as far as asked.
    std::memset(a, 0xff, c.Size);
    Cfm->freeTextFragment(0, a, c.Size);
    EXPECT_EQ(Cfm->allocTextFragment(0, c.Size), a);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[c.Size - 1], 0);
  }
  EXPECT_EQ(Cfm->Regions.size(), 3u) << "one region per class used";
  uint64_t before = Cfm->BlockBytes;
  EXPECT_EQ(Cfm->allocTextFragment(0, 65537), nullptr);
  EXPECT_EQ(Cfm->BlockBytes, before);
}

TEST_F(CodeFragmentTest, BlocksOfDifferentClassesDoNotShareTheirOffsetInARegion) {
  // Regions are mapped side by side; the host predicts branches by the low
  // address bits, so the first (hottest) blocks of two classes must not
  // lie at the same offset in their regions.
  std::set<uintptr_t> offsets;
  for (uint64_t size : {200, 300, 600, 1500, 3000, 6000})
    offsets.insert(uintptr_t(Cfm->allocTextFragment(0, size)) %
                   kFragmentRegionSize);
  EXPECT_EQ(offsets.size(), 6u);
  for (uintptr_t offset : offsets)
    EXPECT_EQ(offset % 64, 0u) << "code starts on a cache line";
}

TEST_F(CodeFragmentTest, AMappingTheKernelRefusesIsReported) {
  EXPECT_EQ(CodeFragmentManager::allocRaw(uint64_t(1) << 62, true), nullptr);
  EXPECT_TRUE(logged("could not map 4611686018427387904 bytes of writable "
                     "and executable memory for translated code: "));
}

TEST_F(CodeFragmentTest, AFullRegionMapsASecondOneForThatClassOnly) {
  uint64_t perRegion = kFragmentRegionSize / 65536;
  std::set<uint8_t *> blocks;
  for (uint64_t i = 0; i <= perRegion; ++i)
    blocks.insert(Cfm->allocTextFragment(0, 65536));
  EXPECT_EQ(blocks.size(), perRegion + 1);
  EXPECT_EQ(Cfm->Regions.size(), 2u);
  Cfm->allocTextFragment(0, 8);
  EXPECT_EQ(Cfm->Regions.size(), 3u);
}

TEST_F(CodeFragmentTest, TheCrcCoversTheCodeAndCatchesCorruption) {
  CodeFragment *f = fragment(Base + 0x100, 32);
  for (unsigned i = 0; i < 32; ++i)
    f->Code.Data[i] = uint8_t(i * 7);
  f->CRCLength = 32;
  f->calculateCRC();
  EXPECT_EQ(f->CRC, crc32(f->Code.Data, 32));
  EXPECT_TRUE(f->validateCRC());
  EXPECT_TRUE(Ms->pageFor(Base)->validateCRC());

  std::string out;
  ASSERT_EQ(command(&Ms->Super, "validate-cfm-crc", {}, &out), 0);
  EXPECT_EQ(out, "CRC validation succeeded for all 4096 pages\n");
  f->Code.Data[5] ^= 1;
  EXPECT_FALSE(f->validateCRC());
  ASSERT_EQ(command(&Ms->Super, "validate-cfm-crc", {}, &out), 0);
  EXPECT_EQ(out, "CRC validation failed for 1 of 4096 pages\n");
}

TEST_F(CodeFragmentTest, AFragmentWithoutCodeHasCrcZero) {
  CodeFragment *f = Cfm->reserveFragment(0, Base + 0x40);
  f->CRCLength = 16;
  EXPECT_EQ(f->doCRC(), 0u);
  EXPECT_TRUE(f->validateCRC());
  EXPECT_EQ(Cfm->reserveFragment(0, Base + 0x40), f);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x44), nullptr);
  EXPECT_EQ(Cfm->findFragment(1, Base + 0x40), nullptr);
}

TEST_F(CodeFragmentTest, PatchingAndUnpatchingExits) {
  CodeFragment *a = fragment(Base + 0x100);
  CodeFragment *b = fragment(Base + 0x200);
  a->patchTaken(*Cfm, b);
  a->patchNotTaken(Cfm, b);
  EXPECT_EQ(target(a->TakenPatchSite), code(b));
  EXPECT_EQ(target(a->NotTakenPatchSite), code(b));
  EXPECT_EQ(a->TakenPatched, 1);

  // Another target leaves the exit alone; the not-taken side goes alone.
  a->unpatchTaken(*Cfm, a);
  EXPECT_EQ(target(a->TakenPatchSite), code(b));
  a->unpatchNotTaken(*Cfm, nullptr);
  EXPECT_EQ(target(a->NotTakenPatchSite), DefaultExit);
  EXPECT_EQ(a->NotTakenTarget, nullptr);
  EXPECT_EQ(a->NotTakenPatched, 0);
  EXPECT_EQ(target(a->TakenPatchSite), code(b));
  a->patchTaken(*Cfm, nullptr);
  EXPECT_EQ(target(a->TakenPatchSite), DefaultExit);
  EXPECT_EQ(a->TakenTarget, nullptr);
}

TEST_F(CodeFragmentTest, AnExitEntersItsOwnFragmentAtTheLoopEntryAnotherAtItsLinkedEntry) {
  CodeFragment *a = fragment(Base + 0x100);
  CodeFragment *b = fragment(Base + 0x200);
  a->LoopEntry = 14;
  a->LinkedEntry = 9;
  b->LoopEntry = 7;
  b->LinkedEntry = 5;
  a->patchTaken(*Cfm, a);
  a->patchNotTaken(*Cfm, b);
  EXPECT_EQ(target(a->TakenPatchSite), code(a) + 14);
  EXPECT_EQ(target(a->NotTakenPatchSite), code(b) + 5);
  a->unpatchTaken(*Cfm, a);
  EXPECT_EQ(target(a->TakenPatchSite), DefaultExit);
}

TEST_F(CodeFragmentTest, UnlinkingATargetResetsBothExitsOfItsSources) {
  CodeFragment *a = fragment(Base + 0x100);
  CodeFragment *b = fragment(Base + 0x200);
  a->setTakenTargetFrag(b);
  a->setNotTakenTargetFrag(b);
  a->patchTaken(*Cfm, b);
  a->patchNotTaken(*Cfm, b);
  EXPECT_EQ(b->Incoming.size(), 2u);
  b->unlinkFragments(*Cfm);
  EXPECT_EQ(target(a->TakenPatchSite), DefaultExit);
  EXPECT_EQ(target(a->NotTakenPatchSite), DefaultExit);
  EXPECT_EQ(a->TakenTarget, nullptr);
  EXPECT_EQ(a->NotTakenTarget, nullptr);
  EXPECT_TRUE(b->Incoming.empty());
}

TEST_F(CodeFragmentTest, RemovingAFragmentUnlinksItEverywhere) {
  CodeFragment *a = fragment(Base + 0x100);
  CodeFragment *b = fragment(Base + 0x200);
  CodeFragment *c = fragment(Base + 0x300);
  a->setTakenTargetFrag(b);
  a->patchTaken(*Cfm, b);
  b->setTakenTargetFrag(c);
  b->patchTaken(*Cfm, c);
  b->linkTrampoline(0, *Cfm);
  EXPECT_EQ(slot(Base + 0x200).inst.target, 100u + PseudoTrampoline);
  EXPECT_EQ(slot(Base + 0x200).extpar, code(b));

  uint8_t *freed = b->Code.Data;
  Cfm->removeFragment(0, Base + 0x200);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x200), nullptr);
  EXPECT_EQ(target(a->TakenPatchSite), DefaultExit);
  EXPECT_EQ(a->TakenTarget, nullptr);
  EXPECT_TRUE(c->Incoming.empty());
  EXPECT_NE(slot(Base + 0x200).inst.target, 100u + PseudoTrampoline);
  // Its block went back to the free list of its class.
  EXPECT_EQ(Cfm->allocTextFragment(0, 64), freed);
}

TEST_F(CodeFragmentTest, ClearingAPageDropsItsFragmentsAndTheirTrampolines) {
  ext_ir_t &s = slot(Base + 0x100);
  s = ext_ir_t{{7, 0x1234}, 0};
  const ext_ir_t decoded = s;
  CodeFragment *a = fragment(Base + 0x100, 100);
  CodeFragment *b = fragment(Base + 0x180, 20);
  a->setTakenTargetFrag(b);
  a->patchTaken(*Cfm, b);
  a->linkTrampoline(0, *Cfm);
  std::memset(a->Code.Data + 16, 0x90, 84);
  uint8_t *code = a->Code.Data;
  // Another processor's fragments stay.
  CodeFragment *other = Ms->pageFor(Base)->reserveFragment(1, *Cfm, Base + 0x100);

  EXPECT_EQ(Cfm->clearPageFragments(0, Base + 0x10), 120u);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x100), nullptr);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x180), nullptr);
  EXPECT_EQ(std::memcmp(&s, &decoded, sizeof s), 0);
  for (unsigned i = 0; i < 128; ++i)
    ASSERT_EQ(code[i], 0) << i;
  EXPECT_EQ(Cfm->findFragment(1, Base + 0x100), other);
  EXPECT_EQ(Cfm->clearPageFragments(5, Base), 0u);
  EXPECT_EQ(Cfm->clearPageFragments(0, 0x10000000), 0u);
}

TEST_F(CodeFragmentTest, AnAttributeDropsTranslatedCodeOfThePage) {
  CodeFragment *a = fragment(Base + 0x100);
  a->linkTrampoline(0, *Cfm);
  spaceIface(Ms)->setMemAttr(Ms, Base + 0x104, 1, voMA_Break);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x100), nullptr);
  EXPECT_EQ(slot(Base + 0x104).inst.target, 100u + PseudoAttribCheck);
  EXPECT_NE(slot(Base + 0x100).inst.target, 100u + PseudoTrampoline);
}

TEST_F(CodeFragmentTest, AnAttributeDropsFragmentsOfAProcessorWithoutArrays) {
  fragment(Base + 0x100);
  Pdc->disposePDCForCpu(Ms, 0, Base);
  spaceIface(Ms)->setMemAttr(Ms, Base + 0x800, 1, voMA_WatchRead);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x100), nullptr);
}

// Losing its arrays, a page loses its translated code, whose host code
// stays as it was for a processor that may be running it.
TEST_F(CodeFragmentTest, DisposingTheArraysDropsTheFragments) {
  CodeFragment *a = fragment(Base + 0x100);
  a->GuestBytes = 8;
  std::memset(a->Code.Data + 16, 0x90, 48);
  uint8_t *code = a->Code.Data;
  CodeFragment *next = fragment(Base + 0x1100);
  Pdc->disposePDCForCpu(Ms, 0, Base);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x100), nullptr);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x1100), next) << "another page";
  for (unsigned i = 16; i < 64; ++i)
    ASSERT_EQ(code[i], 0x90) << i;
}

// A debugger's or a loader's block write drops the translated code of
// every processor over the written bytes.
TEST_F(CodeFragmentTest, ABlockWriteDropsEveryProcessorsFragmentsOverIt) {
  for (uint32_t k = 0; k < PseudoOpCount; ++k)
    Pdc->setPseudoOpHandlerForCpu(Ms, 1, k, 200 + k);
  Pdc->getPDCForCpu(Ms, 1, Base);
  Page *page = Ms->pageFor(Base);
  CodeFragment *kept = fragment(Base + 0x100);
  kept->GuestBytes = 8;
  CodeFragment *other = page->reserveFragment(1, *Cfm, Base + 0x200);
  ASSERT_NE(other->reserveCode(1, *Cfm, 64), nullptr);
  other->GuestBytes = 16;
  const uint8_t words[8] = {1, 0, 0, 0, 1, 0, 0, 0};
  ASSERT_EQ(vorn_memoryWriteData(Ms, Base + 0x208, words, 0, 8, 0), 8);
  EXPECT_EQ(Cfm->findFragment(1, Base + 0x200), nullptr);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x100), kept);
}

// A fragment that translates code below its address too (a loop's outer
// round) is dropped by a write there, not by one below that.
TEST_F(CodeFragmentTest, AWriteBelowAFragmentDropsItWhereItTranslatesThere) {
  ASSERT_NE(Pdc->getPDCForCpu(Ms, 0, Base), nullptr);
  CodeFragment *f = fragment(Base + 0x200);
  f->GuestBytes = 16;
  f->GuestBytesBefore = 8;
  const uint8_t word[4] = {1, 0, 0, 0};
  ASSERT_EQ(vorn_memoryWriteData(Ms, Base + 0x1f4, word, 0, 4, 0), 4);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x200), f);
  ASSERT_EQ(vorn_memoryWriteData(Ms, Base + 0x1f8, word, 0, 4, 0), 4);
  EXPECT_EQ(Cfm->findFragment(0, Base + 0x200), nullptr);
}

TEST_F(CodeFragmentTest, ADroppedBlockGoesToNoOtherProcessorUntilItsOwnTranslates) {
  // The store that drops a fragment may come from inside it: a translation
  // on another processor's thread must not take and overwrite its code.
  ASSERT_NE(Pdc->getPDCForCpu(Ms, 0, Base + 0x100), nullptr);
  CodeFragment *f = fragment(Base + 0x100);
  f->GuestBytes = 8;
  uint8_t *block = f->Code.Data;
  std::memset(block + 16, 0xcc, 48);
  const uint8_t word[4] = {1, 0, 0, 0};
  ASSERT_EQ(vorn_memoryWriteData(Ms, Base + 0x104, word, 0, 4, 0), 4);
  ASSERT_EQ(Cfm->findFragment(0, Base + 0x100), nullptr);
  uint8_t *other = Cfm->allocTextFragment(1, 64);
  EXPECT_NE(other, block);
  for (unsigned i = 16; i < 64; ++i)
    ASSERT_EQ(block[i], 0xcc) << i;
  // Its own processor asks for code only outside its translated code.
  EXPECT_EQ(Cfm->allocTextFragment(0, 64), block);
  Cfm->freeTextFragment(1, other, 64);
}

TEST_F(CodeFragmentTest, FewerProcessorsDropTheStateOfTheOthers) {
  for (uint32_t k = 0; k < PseudoOpCount; ++k)
    Pdc->setPseudoOpHandlerForCpu(Ms, 3, k, 300 + k);
  // Processor 3 has arrays on two pages and a fragment.
  ASSERT_NE(Pdc->getPDCForCpu(Ms, 3, Base), nullptr);
  ASSERT_NE(Pdc->getPDCForCpu(Ms, 3, Base + 0x1000), nullptr);
  CodeFragment *f = Ms->pageFor(Base)->reserveFragment(3, *Cfm, Base + 0x10);
  ASSERT_NE(f->reserveCode(3, *Cfm, 32), nullptr);
  vorn_writeValueUnsigned(&Ms->Super, "config.processorCount", 2, 0);
  EXPECT_EQ(Ms->ProcessorCount, 2u);
  EXPECT_EQ(Ms->irToPage.size(), 2u);
  EXPECT_FALSE(Ms->pageFor(Base)->hasIR(3));
  EXPECT_FALSE(Ms->pageFor(Base + 0x1000)->hasIR(3));
  EXPECT_EQ(Cfm->findFragment(3, Base + 0x10), nullptr);
  EXPECT_EQ(Pdc->getPDCForCpu(Ms, 3, Base), nullptr);
}

TEST_F(CodeFragmentTest, ProcessorsReserveFragmentsOnOnePageAtOnce) {
  // Each processor's thread translates on the same pages as the others;
  // none may disturb another's fragments.
  constexpr uint64_t Size = 0x400000, Big = 0x80000000;
  ASSERT_EQ(map(Ms, Big, Size, memory("Ram", "ram1", Size)), 0);
  constexpr int Cpus = 4;
  for (int cpu = 1; cpu < Cpus; ++cpu)
    for (uint32_t k = 0; k < PseudoOpCount; ++k)
      Pdc->setPseudoOpHandlerForCpu(Ms, cpu, k, 100 * uint64_t(cpu) + k);
  std::vector<std::thread> threads;
  for (int cpu = 0; cpu < Cpus; ++cpu)
    threads.emplace_back([this, cpu] {
      // As a translation does: the page's pre-decoded array, then the
      // fragment.
      for (uint64_t pa = Big; pa < Big + Size; pa += 0x1000) {
        Pdc->getPDCForCpu(Ms, cpu, pa);
        Cfm->reserveFragment(cpu, pa + 4 * uint64_t(cpu));
      }
    });
  for (std::thread &t : threads)
    t.join();
  for (int cpu = 0; cpu < Cpus; ++cpu)
    for (uint64_t pa = Big; pa < Big + Size; pa += 0x1000) {
      const CodeFragment *f = Cfm->findFragment(cpu, pa + 4 * uint64_t(cpu));
      ASSERT_NE(f, nullptr) << cpu << " " << std::hex << pa;
      EXPECT_EQ(f->PA, pa + 4 * uint64_t(cpu));
    }
}

TEST_F(CodeFragmentTest, TheBlockGraphListsFragmentsAndLinks) {
  CodeFragment *a = fragment(Base + 0x100);
  CodeFragment *b = Cfm->reserveFragment(0, Base + 0x200);
  a->setTakenTargetFrag(b);
  ::testing::internal::CaptureStderr();
  Ms->pageFor(Base)->printBlockGraph(0);
  errs().flush();
  std::string text = ::testing::internal::GetCapturedStderr();
  char pointer[32];
  std::snprintf(pointer, sizeof pointer, "%p", static_cast<void *>(a->Code.Data));
  EXPECT_NE(text.find("\tfragment: 40000100 (with code " + std::string(pointer) +
                      ")\n\t\ttaken: 40000200 (0)\n\t\tincoming: [\n\t\t]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\tfragment: 40000200 (without code)\n\t\tincoming: "
                      "[\n\t\t\t40000100\n\t\t]\n"),
            std::string::npos)
      << text;
}

TEST_F(CodeFragmentTest, NoListingWithoutTheHostDisassembler) {
  ::testing::internal::CaptureStderr();
  initDisassembler();
  errs().flush();
  std::string warning = ::testing::internal::GetCapturedStderr();
  // The word "warning" may come in colour.
  EXPECT_NE(warning.find("warning"), std::string::npos) << warning;
  EXPECT_NE(warning.find(":Could not load HostDisassembler plugin. The "
                         "plugin is known to require a higher version of "
                         "GLIBC (minimum 2.27) than VORN in general.\n"),
            std::string::npos)
      << warning;
  fragment(Base + 0x100);
  std::ostringstream os;
  EXPECT_TRUE(Cfm->disassemble(0, Base + 0x100, os));
  EXPECT_EQ(os.str(), "\n");
  EXPECT_FALSE(Cfm->disassemble(0, Base + 0x104, os));
}

TEST_F(CodeFragmentTest, LinksJoinFragmentsOfOnePageOnly) {
  CodeFragment *a = Cfm->reserveFragment(0, Base + 0x100);
  CodeFragment *far = Cfm->reserveFragment(0, Base + 0x1100);
  EXPECT_DEATH(a->addLink(far), "");
}

// The space's target and its translated code, run by another scheduler
// thread, while this thread writes over that code: the code stays in
// place while the other thread may run it, and goes at the quantum end.
class CodeOfAnotherThreadTest : public CodeFragmentTest {
protected:
  void SetUp() override {
    CodeFragmentTest::SetUp();
    static bool registered = false;
    if (!registered) {
      registered = true;
      scheduler::init();
      vorn_Class *cls = vorn_registerClass("FakeCpu", schedtest::createFakeCpu,
                                           schedtest::disposeFakeCpu);
      ASSERT_NE(cls, nullptr);
      vorn_qualifyAsCpu(cls);
      vorn_publishTimeSource(cls);
      vorn_addInterface(cls, "ClockIface", "ClockIface",
                        &schedtest::fakeClockIface(), 0, "");
      vorn_setVTable(cls, &schedtest::fakeVTable());
    }
    Sched = vorn_createObject("Scheduler", "sched0", nullptr);
    ASSERT_NE(Sched, nullptr);
    Writer = schedtest::fake(vorn_createObject("FakeCpu", "writer", nullptr));
    Runner = schedtest::fake(vorn_createObject("FakeCpu", "runner", nullptr));
    ASSERT_EQ(invoke("set-threads", {cmdtest::intArg("threads", 2)}), 0);
    ASSERT_EQ(invoke("bind-to-group", {cmdtest::intArg("group", 0),
                                       cmdtest::objectArg("cpu", Writer->obj())}),
              0);
    ASSERT_EQ(invoke("bind-to-group", {cmdtest::intArg("group", 1),
                                       cmdtest::objectArg("cpu", Runner->obj())}),
              0);
    // The runner is processor 0 and the space's target; as a processor
    // model does, it drops its translated code of a page it is told about.
    Runner->Head.CPUId = 0;
    Writer->Head.CPUId = 1;
    Ms->Cpus.Ifaces[0] = {Runner->obj(), schedtest::fakeVTable().Cpu};
    Ms->Cpus.Ifaces[1] = {Writer->obj(), schedtest::fakeVTable().Cpu};
    Ms->Cpus.Size = 2;
    static vorn_TargetExecutionIface exec = {
        nullptr,
        [](void *obj, uint64_t, uint64_t pa) {
          auto *cpu = reinterpret_cast<vorn_Cpu *>(obj);
          Current->Cfm->clearPageFragments(int(cpu->CPUId), pa);
        },
        nullptr};
    Current = this;
    Ms->Target = {Runner->obj(), &exec};
  }
  void TearDown() override {
    Ms->Cpus.Size = 0;
    Ms->Target = {nullptr, nullptr};
    CodeFragmentTest::TearDown();
  }

  int invoke(const char *command, std::vector<vorn_CmdArg> args = {}) {
    return vorn_objectInvokeCmd(Sched, &Interp, command, int(args.size()),
                                args.data());
  }

  static CodeOfAnotherThreadTest *Current;
  vorn_Object *Sched = nullptr;
  schedtest::FakeCpu *Writer = nullptr, *Runner = nullptr;
  cl::Interpreter Interp;
};

CodeOfAnotherThreadTest *CodeOfAnotherThreadTest::Current = nullptr;

TEST_F(CodeOfAnotherThreadTest, WritesLeaveItsCodeToTheQuantumEnd) {
  constexpr uint64_t At = Base + 0x100;
  constexpr uint32_t Decoded = 42;
  static const uint8_t Words[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto *fast =
      static_cast<const MemVTable *>(vorn_getVTable(&Ms->Super))->MemAccess;
  vorn_MemAccessIface *access = accessOf(&Ms->Super);
  ASSERT_NE(fast, nullptr);
  ASSERT_NE(access, nullptr);
  struct Write {
    const char *Name;
    std::function<void()> Make;
  } writes[] = {
      {"bytes", [&] { vorn_memoryWriteData(Ms, At + 4, Words, 0, 4, 0); }},
      {"a block through the fast interface",
       [&] {
         vorn_MemTransaction mt = {};
         mt.Va = mt.Pa = mt.Offset = At + 4;
         mt.Size = 2 | (2 << 2);
         mt.Value = reinterpret_cast<uint64_t>(Words);
         fast->write(Ms, &mt);
       }},
      {"a word through the fast interface",
       [&] { vorn_memoryWritePhys32(Ms, At + 4, 0x01020304); }},
      {"writePhys32", [&] { Ms->writePhys32(At + 4, 0x01020304); }},
      {"a device's transaction",
       [&] {
         vorn_MemTransaction mt = {};
         mt.Va = mt.Pa = mt.Offset = At + 4;
         mt.Size = 2;
         mt.Value = 0x01020304;
         mt.InitiatorType = voIT_Device;
         access->write(Ms, &mt);
       }},
  };
  for (const Write &w : writes) {
    SCOPED_TRACE(w.Name);
    ASSERT_NE(Pdc->getPDCForCpu(Ms, 0, At), nullptr);
    const ir_t entry = {Decoded, 0};
    Pdc->writePDCForCpu(Ms, 0, At + 4, &entry);
    CodeFragment *f = fragment(At);
    f->GuestBytes = 16;
    uint8_t *code = f->Code.Data;
    std::memset(code + 16, 0xcc, 48);
    const ext_ir_t *slots = Ms->pageFor(At)->irArray(0, 0);
    std::atomic<int> kept{-1}, intact{-1}, decoded{-1}, ranBroken{0};
    // The runner runs its block, on its own thread, while it has it.
    Runner->OnAdvance = [&](schedtest::FakeCpu *) {
      if (Ms->pageFor(At)->findFragment(0, At) != f)
        return;
      for (unsigned i = 16; i < 64; ++i)
        if (code[i] != 0xcc) {
          ++ranBroken;
          return;
        }
    };
    Writer->OnAdvance = [&](schedtest::FakeCpu *self) {
      if (self->Advances != 1)
        return;
      w.Make();
      kept = Cfm->findFragment(0, At) == f;
      intact = code[16] == 0xcc && code[63] == 0xcc;
      decoded = slots[((At + 4) >> 2) & 0x3ff].inst.target == Decoded;
    };
    Writer->Advances = 0;
    ASSERT_EQ(invoke("run", {cmdtest::intArg("ticks", 40000)}), 0);
    EXPECT_EQ(kept.load(), 1);
    EXPECT_EQ(intact.load(), 1);
    EXPECT_EQ(decoded.load(), 1);
    EXPECT_EQ(ranBroken.load(), 0);
    // Nothing runs at the quantum end: the runner's code over the written
    // bytes is gone, so no old code runs.
    EXPECT_EQ(Cfm->findFragment(0, At), nullptr);
    EXPECT_FALSE(Ms->pageFor(At)->hasIR(0));
  }
  Writer->OnAdvance = nullptr;
  Runner->OnAdvance = nullptr;
}

} // namespace
