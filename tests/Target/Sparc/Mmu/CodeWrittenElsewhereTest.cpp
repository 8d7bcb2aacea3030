//===- CodeWrittenElsewhereTest.cpp - Decoded code that others rewrite ----===//
//
// Two LEON5 processors on one memory space: cpu1 runs code of a physical
// page that it reaches through a virtual page of its own, while the page is
// written by cpu0 (with its MMU off, or through another virtual page), by a
// device's block transfer or by an access without an initiator. A write
// that drops cpu1's decoded arrays must leave none of its translation-cache
// entries pointing at them, and a store that cpu0 keeps in the write part
// of its cache must not go past arrays made after it.
//
//===----------------------------------------------------------------------===//

#include "MmuTestSupport.h"

#include "Target/Sparc/BinaryTranslation/TranslatorInstallation.h"
#include "Target/Sparc/Sparc32Isa.h"
#include "Target/Sparc/SparcCpuIface.h"
#include "Support/CommandTestSupport.h"

#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/Scheduler/Scheduler.h"

#include "vorn/Commands.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/DeviceDma.h"
#include "vorn/Memory/Page.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/Properties.h"

#include <functional>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::mmutest;

namespace {

constexpr uint32_t Code1 = 0x10000000; ///< cpu1's page onto the code
constexpr uint32_t Code0 = 0x20001000; ///< cpu0's page onto the code
class CodeWrittenElsewhereTest : public MmuTest {
protected:
  sparcboard::Wiring wiring() const override {
    return sparcboard::Wiring::Whole;
  }
  void SetUp() override {
    MmuTest::SetUp();
    Cpu0 = Cpu;
    vorn_CreateArg args[] = {{"cpuid", vorn_unsignedPropval(voTY_U32, 1)},
                             {nullptr, {}}};
    vorn_Object *o = vorn_createObject("Leon5", "cpu1", args);
    ASSERT_NE(o, nullptr);
    Cpu1 = sparc::sparcCpu(o);
    ASSERT_EQ(Cpu1->Super.CPUId, 1u);
    ASSERT_EQ(vorn_connect(o, "memAccessL2", &Ms->Super, "MemAccessIface"), 0);
    ASSERT_EQ(vorn_connect(o, "pdcManager", &Ms->Super, "PDCIface"), 0);
    ASSERT_EQ(vorn_connect(&Ms->Super, "cpus[1]", o, "CpuIface"), 0);
    CodePa = dataPage();
    map(Code1, CodePa, 3);
    map(Code0, CodePa, 3);
    as(Cpu1);
    enableMmu();
    sparc::setPc(Cpu1, 0x30005000); // on no page of the test
    ASSERT_EQ(fetch(true, Code1 + 0x10), TrapNone);
    ASSERT_NE(fetchEntry().IR, nullptr);
    as(Cpu0);
    sparc::setPc(Cpu0, 0x30005000);
  }
  /// The accesses of the fixture go to \p cpu from here on.
  void as(cpu_t *cpu) {
    Cpu = cpu;
    setMode(true);
  }
  vorn_AtcEntry &fetchEntry() { return Cpu1->atc[1].fetchEntries[atcSlot(Code1)]; }
  const Page *codePage() const { return Ms->pageFor(CodePa); }
  bool cpu1Decoded() const { return codePage()->IRPresentMask & 2; }
  /// cpu1's fetch of the word at \p offset of the code, through its page.
  uint32_t cpu1Fetch(uint32_t offset) {
    as(Cpu1);
    uint32_t word = 0;
    EXPECT_EQ(fetch(true, Code1 + offset, &word), TrapNone);
    as(Cpu0);
    return word;
  }

  cpu_t *Cpu0 = nullptr, *Cpu1 = nullptr;
  uint64_t CodePa = 0;
};

TEST_F(CodeWrittenElsewhereTest, AWriteThatDropsTheArraysLeavesNoEntryOnThem) {
  struct Case {
    const char *Writer;
    std::function<void(uint64_t pa, uint32_t word)> Write;
  };
  auto store = [&](uint32_t va, uint32_t word) {
    ASSERT_EQ(this->store(true, va, word), TrapNone);
  };
  Device dmaDevice{};
  vorn_MemAccessIfaceRef bus = {
      &Ms->Super, static_cast<vorn_MemAccessIface *>(
                      vorn_getInterface(&Ms->Super, "MemAccessIface", 0))};
  ASSERT_NE(bus.Iface, nullptr);
  const Case cases[] = {
      {"cpu0 with its MMU off",
       [&](uint64_t pa, uint32_t word) { store(uint32_t(pa), word); }},
      {"cpu0 through its own page",
       [&](uint64_t pa, uint32_t word) {
         enableMmu();
         store(Code0 + uint32_t(pa - CodePa), word);
         writeMmu(0, 0);
       }},
      {"a device's block transfer",
       [&](uint64_t pa, uint32_t word) {
         vorn_MemTransaction mt{};
         mt.Initiator = &dmaDevice.Super;
         mt.InitiatorType = voIT_Device;
         ASSERT_EQ(vorn_dmaBlock(&bus, &mt, 1, pa, &word, 1, 2), 1);
       }},
      {"a write without an initiator, as inject-write makes",
       [&](uint64_t pa, uint32_t word) {
         vorn_MemTransaction mt{};
         mt.Va = mt.Pa = mt.Offset = pa;
         mt.Size = 2;
         mt.Value = word;
         mt.InitiatorType = voIT_Unknown;
         bus.Iface->write(bus.Obj, &mt);
         ASSERT_FALSE(mt.Flags & voMT_Failed);
       }},
  };
  uint32_t offset = 0x20;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Writer);
    ASSERT_EQ(cpu1Fetch(offset), 0u) << "fresh RAM";
    ASSERT_TRUE(cpu1Decoded());
    ASSERT_EQ(fetchEntry().Tag, Code1);
    c.Write(CodePa + offset, MovOne);
    EXPECT_FALSE(cpu1Decoded());
    EXPECT_NE(fetchEntry().Tag, Code1)
        << "cpu1's entry keeps the arrays that the write freed";
    EXPECT_EQ(Cpu1->i_pc, &Cpu1->RebindPC);
    EXPECT_EQ(cpu1Fetch(offset), MovOne);
    EXPECT_EQ(fetchEntry().IR, codePage()->irArray(1, 0));
    offset += 4;
  }
}

// cpu0's store that comes back with the host page fills its write entry;
// when cpu1 then decodes the page, that entry goes, so that cpu0's next
// store reaches the space and drops cpu1's decoded words.
TEST_F(CodeWrittenElsewhereTest, AStoreCachedBeforeTheArraysReachesThemAfter) {
  struct Case {
    const char *Name;
    bool Mmu;
    uint32_t Va;
  } cases[] = {{"MMU off", false, 0}, {"through cpu0's page", true, Code0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    uint32_t va = c.Mmu ? c.Va : uint32_t(CodePa);
    if (c.Mmu)
      enableMmu();
    ASSERT_EQ(store(true, va + 0x40, Nop), TrapNone);
    ASSERT_FALSE(cpu1Decoded());
    vorn_AtcEntry &written = Cpu0->atc[1].writeEntries[atcSlot(va)];
    ASSERT_EQ(written.Tag, va) << "the store's page is cached for writing";
    ASSERT_EQ(cpu1Fetch(0x40), Nop);
    ASSERT_TRUE(cpu1Decoded());
    EXPECT_NE(written.Tag, va)
        << "cpu0's stores would pass cpu1's decoded words by";
    ASSERT_EQ(store(true, va + 0x40, MovOne), TrapNone);
    EXPECT_FALSE(cpu1Decoded());
    EXPECT_EQ(cpu1Fetch(0x40), MovOne);
    if (c.Mmu)
      writeMmu(0, 0);
  }
}

// Where processors synchronise, a store into another's code marks the page
// and leaves the arrays to the purge: the writer may not cache the page, or
// its later stores would not mark it again.
TEST_F(CodeWrittenElsewhereTest, AStoreIntoCodeKeptToThePurgeIsNotCached) {
  vorn_writeValueUnsigned(&Ms->Super, "config.processorHasSync", 1, 0);
  uint32_t va = uint32_t(CodePa);
  ASSERT_EQ(store(true, va + 0x50, Nop), TrapNone);
  EXPECT_TRUE(cpu1Decoded()) << "kept to the purge";
  EXPECT_NE(Cpu0->atc[1].writeEntries[atcSlot(va)].Tag, va);
  sparc::cpuIface().purgeDirtyPages(Cpu0);
  EXPECT_FALSE(cpu1Decoded());
  EXPECT_EQ(cpu1Fetch(0x50), Nop);
  ASSERT_EQ(store(true, va + 0x50, MovOne), TrapNone);
  EXPECT_EQ(Ms->DirtyPages.size(), 1u) << "the second store marks it again";
}

// cpu1 counts rounds of a loop in %g1 while cpu0, on the other host thread,
// rewrites the loop's add to count in %g2 by the last step of the second
// quantum. cpu1 may be inside its decoded or translated loop meanwhile, so
// its arrays go at that quantum's end: it runs the old word to there and
// the new one from there.
class CodeWrittenOnAnotherThreadTest : public CodeWrittenElsewhereTest {
protected:
  static constexpr int64_t QuantumSteps = 300, NanosPerStep = 20; // 50 MHz

  void SetUp() override {
    CodeWrittenElsewhereTest::SetUp();
    const sparc::sparc32Isa::InstructionSet &isa =
        sparc::sparc32Isa::instructionSet(sparc::SPARC_L5);
    auto put = [&](uint64_t pa, const std::vector<std::string> &lines) {
      for (const std::string &line : lines) {
        setPhys(pa, isa.assemble(line));
        pa += 4;
      }
    };
    // cpu1: 3 steps a round, through its own page onto the code.
    put(CodePa + 0x100, {"add %g1, 1, %g1", "ba -1", "sethi 0, %g0"});
    // cpu0, with its MMU off: 5 steps, 198 rounds of 3, the store as its
    // 600th step, then a loop on its own page.
    uint64_t writer = dataPage();
    Loop = uint32_t(CodePa) + 0x100;
    NewAdd = isa.assemble("add %g2, 1, %g2");
    put(writer, {"sethi " + std::to_string(Loop >> 10) + ", %l1",
                 "or %l1, " + std::to_string(Loop & 0x3ff) + ", %l1",
                 "sethi " + std::to_string(NewAdd >> 10) + ", %l0",
                 "or %l0, " + std::to_string(NewAdd & 0x3ff) + ", %l0",
                 "or %g0, 198, %l2", "subcc %l2, 1, %l2", "bne -1",
                 "sethi 0, %g0", "st %l0, [ %l1 + 0 ]", "ba 0",
                 "sethi 0, %g0"});
    sparc::setPc(Cpu0, uint32_t(writer));
    sparc::setPc(Cpu1, Code1 + 0x100);
    Cpu1->g[1] = Cpu1->g[2] = 0;
    Cpu1->Super.State = voCS_Nominal;
    Cpu1->Super.PowerState = voPS_On;

    if (!vorn_classForName("Scheduler"))
      scheduler::init();
    Sched = vorn_createObject("Scheduler", "sched", nullptr);
    ASSERT_NE(Sched, nullptr);
    ASSERT_EQ(invoke("set-threads", {cmdtest::intArg("threads", 2)}), 0);
    ASSERT_EQ(invoke("set-quanta", {cmdtest::intArg(
                                       "quanta", QuantumSteps * NanosPerStep)}),
              0);
    cpu_t *cpus[] = {Cpu0, Cpu1};
    for (int group = 0; group < 2; ++group)
      ASSERT_EQ(invoke("bind-to-group",
                       {cmdtest::intArg("group", group),
                        cmdtest::objectArg("cpu", &cpus[group]->Super.Super.Super)}),
                0);
  }
  int invoke(const char *command, std::vector<vorn_CmdArg> args) {
    return vorn_objectInvokeCmd(Sched, &Interp, command, int(args.size()),
                                args.data());
  }
  int runQuantum() {
    return invoke("run",
                  {cmdtest::intArg("ticks", QuantumSteps * NanosPerStep)});
  }
  /// The three quanta; the translated code cpu1 had, or null.
  const void *runsTheNewWordFromTheQuantumEnd() {
    EXPECT_EQ(runQuantum(), 0);
    EXPECT_EQ(Cpu1->Super.Super.Steps, QuantumSteps);
    EXPECT_EQ(Cpu1->g[1], uint32_t(QuantumSteps / 3));
    EXPECT_TRUE(cpu1Decoded());
    const void *translated = Ms->CodeFragments
                                 ? Ms->CodeFragments->findFragment(1, Loop)
                                 : nullptr;
    EXPECT_EQ(runQuantum(), 0);
    EXPECT_EQ(Cpu0->Super.Super.Steps, 2 * QuantumSteps);
    EXPECT_EQ(phys(Loop), NewAdd) << "the store came by the quantum's end";
    EXPECT_EQ(Cpu1->g[1], uint32_t(2 * QuantumSteps / 3));
    EXPECT_EQ(Cpu1->g[2], 0u) << "the new word ran before the quantum's end";
    EXPECT_FALSE(cpu1Decoded()) << "cpu1 keeps the old words past the quantum";
    EXPECT_EQ(runQuantum(), 0);
    EXPECT_EQ(Cpu1->g[1], uint32_t(2 * QuantumSteps / 3));
    EXPECT_EQ(Cpu1->g[2], uint32_t(QuantumSteps / 3));
    return translated;
  }

  vorn_Object *Sched = nullptr;
  cl::Interpreter Interp;
  uint32_t Loop = 0, NewAdd = 0;
};

TEST_F(CodeWrittenOnAnotherThreadTest, Interpreted) {
  EXPECT_EQ(runsTheNewWordFromTheQuantumEnd(), nullptr);
}

/// The processors own a translator, which makes cpu1's loop a block.
class CodeWrittenOnAnotherThreadTranslatedTest
    : public CodeWrittenOnAnotherThreadTest {
protected:
  void SetUp() override {
    emugen::installTranslator();
    CodeWrittenOnAnotherThreadTest::SetUp();
    ASSERT_TRUE(Cpu1->BinaryTranslationEnabled);
    Cpu1->ProfileOnPageBranchTargets = 1;
    Cpu1->BinaryTranslationThreshold = 1;
  }
};

TEST_F(CodeWrittenOnAnotherThreadTranslatedTest, Translated) {
  EXPECT_NE(runsTheNewWordFromTheQuantumEnd(), nullptr)
      << "cpu1's loop was not translated";
}

} // namespace
