//===- SparcTranslationControlTest.cpp - The translator's controls --------===//
//
// A recording translator stands in for the run time and the fragment code:
// it notes every call and keeps "fragments" as a set of physical addresses
// per processor.
//
//===----------------------------------------------------------------------===//

#include "TranslatedCodeBoard.h"

#include "Support/CommandTestSupport.h"
#include "Support/ModelCommandSupport.h"

#include "Target/Sparc/SparcExecution.h"
#include "Target/Sparc/SparcTranslatedEntry.h"
#include "Target/Sparc/SparcTranslationControl.h"

#include "vorn/Cpu.h"
#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"
#include "vorn/Memory/Page.h"
#include "vorn/Memory/PageTable.h"
#include "vorn/Objsys.h"

#include <map>
#include <memory>

using namespace vorn;
using namespace vorn::translatedtest;

namespace {

// Tests the translation control interface, the execution hooks and the processor commands by the
// calls they make to a translator, without generating any code. A table of callbacks is installed
// before the processor is created; each callback works on the current recorder, which turns
// requests into text lines and answers fragment lookups from its map. A test adds the fragments it
// needs, calls the interface or runs a command, and compares the lines taken from the recorder
// with the expected ones. The command tests reuse the same fixture and also check status and
// printed text.
struct Recorder {
  std::vector<std::string> Calls;
  std::map<std::pair<int, uint64_t>, std::unique_ptr<memory::CodeFragment>>
      Fragments;
  memory::CodeFragmentManager *Connected = nullptr;

  // Prints all three numbers in hexadecimal, including those the caller left at zero, so expected
  // lines have a fixed shape: a count of 1024 reads "400" and a missing argument reads "0".
  void note(const char *what, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    char line[128];
    std::snprintf(line, sizeof line, "%s %llx %llx %llx", what,
                  (unsigned long long)a, (unsigned long long)b,
                  (unsigned long long)c);
    Calls.push_back(line);
  }
  /// A fragment with code and both exits, or a reserved one without.
  void add(int cpu, uint64_t pa, bool withCode = true) {
    auto f = std::make_unique<memory::CodeFragment>(pa);
    // Without this step the fragment is found by a lookup but has neither code nor patch sites,
    // which is the state chaining has to refuse.
    if (withCode) {
      f->Code = {Code, sizeof Code};
      f->TakenPatchSite = &Exits[0];
      f->NotTakenPatchSite = &Exits[1];
    }
    // Adding the same processor and address again replaces the earlier fragment and frees it, so
    // pointers to it must not be kept.
    Fragments[{cpu, pa}] = std::move(f);
  }
  uint8_t Code[16] = {};
  uint64_t Exits[2] = {};
};
// The callbacks are captureless lambdas converted to function pointers, so they reach the
// fixture's recorder through this global. It must be set whenever a callback can run, since they
// use it without a check.
Recorder *Rec = nullptr;

// The entries are positional and must follow the field order of the runtime structure. The first
// one supplies the value that ends up in the processor's RT field.
const sparc::TranslationRuntime Recording = {
    [](cpu_t *) -> void * { return Rec; },
    [](void *) { Rec->note("dispose"); },
    [](void *, vorn_MemAccessIfaceRef, memory::CodeFragmentManager *cfm) {
      Rec->Connected = cfm;
    },
    [](void *, uint64_t va, uint64_t pa, unsigned n) {
      Rec->note("translate", va, pa, n);
    },
    [](void *, uint64_t va, uint64_t pa) { Rec->note("translateFunc", va, pa); },
    [](void *, vorn_BTStatID stat, bool on) {
      Rec->note("count", uint64_t(stat), on);
    },
    [](memory::CodeFragmentManager *, int cpu,
       uint64_t pa) -> memory::CodeFragment * {
      // Needs an exact match of processor id and start address. An address inside a fragment, or
      // another processor's fragment, gives null.
      auto it = Rec->Fragments.find({cpu, pa});
      return it == Rec->Fragments.end() ? nullptr : it->second.get();
    },
    [](memory::CodeFragmentManager *, memory::CodeFragment *from,
       memory::CodeFragment *to, bool taken) {
      Rec->note(taken ? "patchTaken" : "patchNotTaken", from->PA, to->PA);
    },
    [](memory::CodeFragmentManager *, int cpu, uint64_t pa) {
      Rec->note("remove", uint64_t(cpu), pa);
    },
    [](memory::CodeFragmentManager *, int cpu, uint64_t pa) {
      Rec->note("clearPage", uint64_t(cpu), pa);
    },
    [](memory::CodeFragmentManager *, int cpu, uint64_t pa,
       std::string &listing) {
      if (!Rec->Fragments.count({cpu, pa}))
        return false;
      // The address is printed in decimal here, unlike in the recorded calls: 0x40000100 becomes
      // 1073742080.
      listing = "listing of " + std::to_string(pa);
      return true;
    },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

class TranslationControl : public TranslatedCodeBoard {
protected:
  void SetUp() override {
    // The recorder and the table have to be in place before the base set-up creates the processor,
    // because its run time is obtained from them at that point.
    Rec = &Record;
    sparc::setTranslationRuntime(&Recording);
    TranslatedCodeBoard::SetUp();
    Bt = static_cast<const vorn_CpuVTable *>(vorn_getVTable(cpuObject()))
             ->Translation;
    ASSERT_NE(Bt, nullptr);
  }
  void TearDown() override {
    // Objects go first, while the recorder is still installed, because disposing of a processor
    // calls back into it. Clearing the pointer earlier would make that callback dereference null.
    TranslatedCodeBoard::TearDown();
    sparc::setTranslationRuntime(nullptr);
    Rec = nullptr;
  }
  std::vector<std::string> calls() {
    std::vector<std::string> c;
    // Swapping empties the record, so each check sees just the calls made since the previous one.
    c.swap(Record.Calls);
    return c;
  }
  using Calls = std::vector<std::string>;

  Recorder Record;
  const vorn_BinaryTranslationControlIface *Bt = nullptr;
};

TEST_F(TranslationControl, EveryProcessorGetsItsRunTimeAndItsSpaceTheExit) {
  EXPECT_EQ(Cpu->RT, &Record);
  ASSERT_NE(Ms->CodeFragments, nullptr);
  EXPECT_EQ(Record.Connected, Ms->CodeFragments);
  EXPECT_EQ(Ms->CodeFragments->DefaultExit,
            uint64_t(uintptr_t(&__emu__exit_bt_mode_normal)));
  const vorn_TargetExecutionIface &exec = sparc::targetExecutionIface();
  EXPECT_EQ(exec.getRawRuntime(cpuObject()), &Record);
  // Disposing of the processor hands its run time back exactly once.
  vorn_disposeObject(cpuObject());
  EXPECT_EQ(calls(), Calls({"dispose 0 0 0"}));
}

TEST_F(TranslationControl, TranslationRequestsReachTheRunTimeWithFixedResults) {
  // The result is the requested count of 7 although the recorder translates nothing, so it does
  // not tell whether code was made. A block request passes a limit of 1024 instructions, seen
  // below as 400.
  EXPECT_EQ(Bt->translateInstructions(cpuObject(), 0x1000, 0x40001000, 7), 7);
  EXPECT_EQ(Bt->translateBlock(cpuObject(), 0x2000, 0x40002000), 0);
  EXPECT_EQ(Bt->translateFunc(cpuObject(), 0x3000, 0x40003000), 0);
  EXPECT_EQ(calls(), Calls({"translate 1000 40001000 7",
                            "translate 2000 40002000 400",
                            "translateFunc 3000 40003000 0"}));
  // A processor without a run time asks nothing and answers alike.
  Cpu->RT = nullptr;
  EXPECT_EQ(Bt->translateInstructions(cpuObject(), 0x1000, 0x40001000, 7), 7);
  EXPECT_EQ(Bt->translateFunc(cpuObject(), 0x3000, 0x40003000), 0);
  EXPECT_TRUE(calls().empty());
}

TEST_F(TranslationControl, ChainingNeedsBothFragmentsAndAnArmOfZeroOrOne) {
  // Fragments are keyed by processor id, so id + 1 below stands for a different processor without
  // one having to be created.
  int id = int(Cpu->Super.CPUId);
  Record.add(id, 0x40000100);
  Record.add(id, 0x40000200);
  Record.add(id + 1, 0x40000300); // another processor's
  Record.add(id, 0x40001000);     // on the next page
  Record.add(id, 0x40000500, false);
  // A null Patch means that no call may be recorded. In the failing rows, 0x40000400 has no
  // fragment at all, 0x40000300 belongs to the other id, 0x40001000 lies outside the 4 KiB page of
  // 0x40000100, and 0x40000500 has a fragment without code. The last three kinds of address are
  // known to the recorder, so the refusal has to come from the control's own checks or from the
  // processor id it passes.
  struct Case {
    uint64_t From, To;
    int Arm, Result;
    const char *Patch;
  } cases[] = {
      {0x40000100, 0x40000200, 1, 0, "patchTaken 40000100 40000200 0"},
      {0x40000100, 0x40000200, 0, 0, "patchNotTaken 40000100 40000200 0"},
      {0x40000100, 0x40000200, 2, -1, nullptr},
      {0x40000100, 0x40000200, -1, -1, nullptr},
      {0x40000100, 0x40000400, 1, -1, nullptr},
      {0x40000400, 0x40000200, 0, -1, nullptr},
      {0x40000100, 0x40000300, 1, -1, nullptr},
      {0x40000100, 0x40001000, 1, -1, nullptr},
      {0x40001000, 0x40000100, 0, -1, nullptr},
      {0x40000100, 0x40000500, 1, -1, nullptr},
      {0x40000500, 0x40000100, 0, -1, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.From << " " << c.To
                                    << " arm " << c.Arm);
    EXPECT_EQ(Bt->chainBlocks(cpuObject(), c.From, c.To, c.Arm), c.Result);
    // Taking the calls in each round also shows that a refused pair patched nothing before it
    // failed.
    EXPECT_EQ(calls(), c.Patch ? Calls({c.Patch}) : Calls());
  }
}

TEST_F(TranslationControl, AListingIsPerThreadTextOrNull) {
  Record.add(int(Cpu->Super.CPUId), 0x40000100);
  // Four bytes past the start of the fragment: a listing is found by start address, not by
  // containment.
  EXPECT_EQ(Bt->disassembleBlock(cpuObject(), 0x40000104), nullptr);
  const char *first = Bt->disassembleBlock(cpuObject(), 0x40000100);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "listing of 1073742080");
  // The second call returns the same pointer, so a caller that needs the text beyond the next call
  // has to copy it.
  EXPECT_EQ(Bt->disassembleBlock(cpuObject(), 0x40000100), first);
}

TEST_F(TranslationControl, ClearingAndOverwrittenCodeDropThisProcessorsFragments) {
  unsigned id = Cpu->Super.CPUId;
  EXPECT_EQ(Bt->clearBlock(cpuObject(), 0x40000100), 0);
  // The address is passed on as given, not rounded down to its page; the expected line still ends
  // in 100.
  EXPECT_EQ(Bt->clearBlocksOnPage(cpuObject(), 0x40000100), 0);
  // Of the two addresses, the physical one, 0x40002000, selects the page to clear; 0x1234 does not
  // appear in the recorded call.
  sparc::targetExecutionIface().wrotePage(cpuObject(), 0x1234, 0x40002000);
  char remove[64], page[64], wrote[64];
  // The id is formatted with %x to match the recorder's hexadecimal output.
  std::snprintf(remove, sizeof remove, "remove %x 40000100 0", id);
  std::snprintf(page, sizeof page, "clearPage %x 40000100 0", id);
  std::snprintf(wrote, sizeof wrote, "clearPage %x 40002000 0", id);
  EXPECT_EQ(calls(), Calls({remove, page, wrote}));
}

TEST_F(TranslationControl, AProfileOverflowTranslatesTheFunctionAtItsAddress) {
  // One address arrives and is used as both the virtual and the physical one, as the MMU is off.
  sparc::targetExecutionIface().profileCounterOverflow(cpuObject(), 0x40000040);
  EXPECT_EQ(calls(), Calls({"translateFunc 40000040 40000040 0"}));
}

// A page whose code keeps being rewritten declines the requests of its
// back-off; the next one translates.
TEST_F(TranslationControl, AProfileOverflowOnAPageThatBacksOffTranslatesNothing) {
  Page *page = Ms->pageFor(0x40000040);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->allocIR(int(Cpu->Super.CPUId), 0), nullptr);
  // With two declines pending, the three overflows below give two refusals and one translation,
  // hence a single recorded call.
  page->BackOffs[Cpu->Super.CPUId].Declines = 2;
  for (int i = 0; i < 3; ++i)
    sparc::targetExecutionIface().profileCounterOverflow(cpuObject(),
                                                         0x40000040);
  EXPECT_EQ(calls(), Calls({"translateFunc 40000040 40000040 0"}));
}

TEST_F(TranslationControl, ABlockCounterOverflowTranslatesTheBlock) {
  sparc::blockCounterOverflow(cpuObject(), 0x40000080);
  EXPECT_EQ(calls(), Calls({"translate 40000080 40000080 400"}));
}

TEST_F(TranslationControl, StatisticsSwitchCountingAndReadTheCodeSize) {
  Bt->enableStatistics(cpuObject(), voBTS_ExecutedInstructions);
  Bt->disableStatistics(cpuObject(), voBTS_ExecutedBlocks);
  // The first number is the statistic's enumerator, the second is 1 for enabling and 0 for
  // disabling.
  EXPECT_EQ(calls(), Calls({"count 1 1 0", "count 3 0 0"}));

  // The code size is read from the space's fragment manager and not counted by the run time.
  // Switching or clearing it is therefore just logged: the value stays 4321 and the recorder hears
  // nothing.
  Ms->CodeFragments->CodeBytes = 4321;
  EXPECT_EQ(Bt->getStatistics(cpuObject(), voBTS_CodeSize), 4321u);
  Bt->enableStatistics(cpuObject(), voBTS_CodeSize);
  Bt->disableStatistics(cpuObject(), voBTS_CodeSize);
  Bt->clearStatistics(cpuObject(), voBTS_CodeSize);
  EXPECT_TRUE(logged("code size statistics cannot be enabled"));
  EXPECT_TRUE(logged("code size statistics cannot be disabled"));
  EXPECT_TRUE(logged("code size statistics cannot be cleared"));
  EXPECT_EQ(Ms->CodeFragments->CodeBytes, 4321u);
  EXPECT_TRUE(calls().empty());
}

TEST_F(TranslationControl, WithoutATranslatorNoFragmentIsFound) {
  Record.add(int(Cpu->Super.CPUId), 0x40000100);
  // The recorder still holds the fragment and the processor still has its RT pointer, but lookups
  // go through the installed table. With none, chaining fails and the listing is null, while
  // clearing and translating still answer 0.
  sparc::setTranslationRuntime(nullptr);
  EXPECT_EQ(Bt->chainBlocks(cpuObject(), 0x40000100, 0x40000100, 1), -1);
  EXPECT_EQ(Bt->disassembleBlock(cpuObject(), 0x40000100), nullptr);
  EXPECT_EQ(Bt->clearBlock(cpuObject(), 0x40000100), 0);
  EXPECT_EQ(Bt->translateBlock(cpuObject(), 0x40000100, 0x40000100), 0);
  EXPECT_TRUE(calls().empty());
}



// The processor's commands over the same controls.
class TranslationCommands : public TranslationControl {
protected:
  cmdtest::CommandOutcome run(const char *name,
                              std::vector<vorn_CmdArg> args = {}) {
    // Runs the command by name on the processor and collects its status and both output streams,
    // so tests can tell a silent failure from a reported one.
    return cmdtest::captureOutcome(
        [&] { return modeltest::invoke(cpuObject(), name, args, &Error); });
  }
  std::string Error;
};

TEST_F(TranslationCommands, TranslateBlockTakesItsCountOr1024) {
  struct Case {
    std::vector<vorn_CmdArg> Args;
    const char *Call;
  };
  // A count that is missing, zero or negative falls back to 1024, recorded as 400; a positive one
  // is passed through.
  const Case cases[] = {
      {{cmdtest::intArg("pa", 0x40000100)}, "translate 40000100 40000100 400"},
      {{cmdtest::intArg("pa", 0x40000100), cmdtest::intArg("count", 0)},
       "translate 40000100 40000100 400"},
      {{cmdtest::intArg("pa", 0x40000100), cmdtest::intArg("count", -3)},
       "translate 40000100 40000100 400"},
      {{cmdtest::intArg("pa", 0x40000100), cmdtest::intArg("count", 5)},
       "translate 40000100 40000100 5"},
      // Without the MMU a virtual address is its physical one.
      {{cmdtest::intArg("va", 0x40000200), cmdtest::intArg("count", 1)},
       "translate 40000200 40000200 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Call);
    auto outcome = run("translateBlock", c.Args);
    EXPECT_EQ(calls(), Calls({c.Call}));
    // The recorder makes no fragment: the block is reported untranslated.
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_NE(outcome.Err.find("cannot translate block at physical address"),
              std::string::npos)
        << outcome.Err;
  }
  // A block that has code already is left as it is.
  Record.add(int(Cpu->Super.CPUId), 0x40000300);
  // The status is 0 because a fragment with code is found, and no translate call is recorded.
  EXPECT_EQ(run("translateBlock", {cmdtest::intArg("pa", 0x40000300)}).Status,
            0);
  EXPECT_TRUE(calls().empty());
}

TEST_F(TranslationCommands, TranslateFuncAndTheListingOfAVirtualAddress) {
  Record.add(int(Cpu->Super.CPUId), 0x40000100);
  auto outcome = run("translateFunc", {cmdtest::intArg("va", 0x40000100)});
  EXPECT_EQ(outcome.Status, 0) << outcome.Err;
  EXPECT_EQ(calls(), Calls({"translateFunc 40000100 40000100 0"}));
  outcome = run("disassembleBlock", {cmdtest::intArg("va", 0x40000100)});
  EXPECT_EQ(outcome.Status, 0) << Error;
  // The listing is delivered on the error stream, and the ordinary output stays empty.
  EXPECT_EQ(outcome.Err, "listing of 1073742080");
  EXPECT_EQ(outcome.Out, "");
}

TEST_F(TranslationCommands, ChainBlocksPicksTheArm) {
  int id = int(Cpu->Super.CPUId);
  Record.add(id, 0x40000100);
  Record.add(id, 0x40000200);
  struct Case {
    const char *Arm; ///< null: not given
    const char *Patch;
  };
  const Case cases[] = {
      {nullptr, "patchNotTaken 40000100 40000200 0"},
      {"nt", "patchNotTaken 40000100 40000200 0"},
      {"not-taken", "patchNotTaken 40000100 40000200 0"},
      {"t", "patchTaken 40000100 40000200 0"},
      {"taken", "patchTaken 40000100 40000200 0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Arm ? c.Arm : "(none)");
    std::vector<vorn_CmdArg> args = {cmdtest::intArg("source", 0x40000100),
                                     cmdtest::intArg("target", 0x40000200)};
    // Leaving the argument out altogether exercises the default, which is the not-taken arm.
    if (c.Arm)
      args.push_back(cmdtest::textArg("arm", c.Arm));
    auto outcome = run("chainBlocks", args);
    EXPECT_EQ(outcome.Status, 0);
    EXPECT_EQ(outcome.Out + outcome.Err, "");
    EXPECT_EQ(calls(), Calls({c.Patch}));
  }
  // A source without a fragment: -1, nothing said, nothing patched.
  auto outcome = run("chainBlocks", {cmdtest::intArg("source", 0x40000400),
                                     cmdtest::intArg("target", 0x40000200),
                                     cmdtest::textArg("arm", "taken")});
  EXPECT_EQ(outcome.Status, -1);
  EXPECT_EQ(outcome.Out + outcome.Err, "");
  EXPECT_TRUE(calls().empty());
}

} // namespace
