//===- TranslatorCommandsTest.cpp - The translator's switches by command --===//
//
// The processor's own run time answers here; its switches are read back
// from it. The processor has no memory space, so nothing is translated.
//
//===----------------------------------------------------------------------===//

#include "CommandFixture.h"

#include "Target/Common/Runtime/Translator.h"

#include "vorn/Commands.h"

#include <asmjit/x86.h>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

// Adds to the command fixture a typed view of the processor's run time, so that a test can run a
// command and then look at the very switch it should have changed.
class TranslatorCommandsTest : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use Rt without a
    // check of their own. The cast below is unchecked and relies on RT pointing at an
    // emugen::Runtime.
    ASSERT_NE(Cpu->RT, nullptr);
    Rt = static_cast<emugen::Runtime *>(Cpu->RT);
  }

  /// The run time's switches that are on, in a fixed order.
  std::string switches() const {
    // Pointers to members let one loop read all the flags. A flag missing from the table goes
    // unnoticed by the tests that compare this text, so a new switch needs a row here.
    struct Switch {
      const char *Name;
      bool emugen::Runtime::*Member;
    };
    // The order of the rows is the order of the names in the result: with both timings on the text
    // is "jit perBlock", and the expected strings below depend on that.
    static const Switch all[] = {
        {"chain", &emugen::Runtime::chainBlocks},
        {"noFp", &emugen::Runtime::noFloatingPoint},
        {"crc", &emugen::Runtime::fragmentCrc},
        {"entries", &emugen::Runtime::logBlockEntries},
        {"jit", &emugen::Runtime::jitTiming},
        {"perBlock", &emugen::Runtime::perBlockJitTiming},
        {"logging", &emugen::Runtime::logTranslation},
        {"hardReset", &emugen::Runtime::hardCodeReset},
        {"instructions", &emugen::Runtime::countExecutedInstructions},
        {"blocks", &emugen::Runtime::countExecutedBlocks},
        {"atc", &emugen::Runtime::countAtcHitsAndMisses},
        {"traceBlock", &emugen::Runtime::traceBlock},
        {"traceInstructions", &emugen::Runtime::traceInstructions},
    };
    std::string on;
    for (const Switch &s : all)
      if (Rt->*s.Member)
        on += std::string(on.empty() ? "" : " ") + s.Name;
    // Validation is an option of the asmjit assembler and not a flag of the run time, so it is
    // asked for separately and its name comes last.
    if (Rt->assembler.hasDiagnosticOption(
            asmjit::DiagnosticOptions::kValidateAssembler))
      on += std::string(on.empty() ? "" : " ") + "validate";
    return on;
  }

  emugen::Runtime *Rt = nullptr;
};

TEST_F(TranslatorCommandsTest, EveryTranslatorCommandIsOnTheClass) {
  // Every SPARC class registers the same table.
  vorn_Class *c = vorn_classForName("Leon5");
  ASSERT_NE(c, nullptr);
  {
    // The lookup only asks whether a name is registered and runs nothing. EXPECT rather than
    // ASSERT lets one run report all the names that are absent.
    for (const char *name :
         {"print-blocks", "enableTranslation", "disableTranslation",
          "enable-cfm-crc", "enableAutoChain", "disableAutoChain",
          "enable-floating-point-translation",
          "disable-floating-point-translation", "translateBlock",
          "translateFunc", "disassembleBlock", "disassembleBlockOption",
          "disassembleBlockIR", "enableStats", "disableStats", "chainBlocks",
          "enable-block-entry-logging", "disable-block-entry-logging",
          "enable-jit-timing", "disable-jit-timing",
          "set-binary-translation-threshold", "enable-translation-logging",
          "disable-translation-logging", "enable-hard-code-reset",
          "disable-hard-code-reset", "enable-dbt-validation",
          "disable-dbt-validation", "enable-dbt-logging",
          "disable-dbt-logging", "auto-log-block", "auto-log-instructions",
          "enable-call-target-profiling", "enable-off-page-branch-profiling",
          "enable-on-page-branch-profiling", "enable-indirect-jump-profiling",
          "enable-fallthrough-profiling", "disable-call-target-profiling",
          "disable-off-page-branch-profiling",
          "disable-on-page-branch-profiling",
          "disable-indirect-jump-profiling", "disable-fallthrough-profiling"})
      EXPECT_NE(vorn_classGetCmd(c, name), nullptr) << name;
  }
}

// Runs each command pair from a state with all switches off and compares the complete set after
// each step. This shows not just that the wanted switch moved but also that no other listed one
// did.
TEST_F(TranslatorCommandsTest, EachSwitchCommandSetsItsSetting) {
  struct Case {
    const char *On;
    std::vector<vorn_CmdArg> OnArgs;
    // Null for a setting that has no command to turn it off; Left then repeats Switched.
    const char *Off;
    std::vector<vorn_CmdArg> OffArgs;
    const char *Switched; ///< on after On, from all off
    const char *Left;     ///< on after Off
  };
  // The argument list of enableStats and disableStats, which take the statistic by name.
  auto stat = [](const char *name) {
    return std::vector<vorn_CmdArg>{textArg("stat", name)};
  };
  // enable-floating-point-translation stands in the Off column because the run time's flag is the
  // negative one: disabling the translation is what sets noFp. The dbt-logging and
  // translation-logging commands drive the same flag.
  const Case cases[] = {
      {"enable-cfm-crc", {}, nullptr, {}, "crc", "crc"},
      {"enableAutoChain", {}, "disableAutoChain", {}, "chain", ""},
      {"disable-floating-point-translation", {},
       "enable-floating-point-translation", {}, "noFp", ""},
      {"enable-block-entry-logging", {}, "disable-block-entry-logging", {},
       "entries", ""},
      {"enable-translation-logging", {}, "disable-translation-logging", {},
       "logging", ""},
      {"enable-dbt-logging", {}, "disable-dbt-logging", {}, "logging", ""},
      {"enable-hard-code-reset", {}, "disable-hard-code-reset", {},
       "hardReset", ""},
      {"enable-dbt-validation", {}, "disable-dbt-validation", {}, "validate",
       ""},
      {"enable-jit-timing", {}, "disable-jit-timing", {}, "jit", ""},
      {"enable-jit-timing", {intArg("print", 0)}, "disable-jit-timing", {},
       "jit", ""},
      {"enable-jit-timing", {intArg("print", 1)}, "disable-jit-timing", {},
       "jit perBlock", ""},
      {"enableStats", stat("executed-translated-instructions"), "disableStats",
       stat("executed-translated-instructions"), "instructions", ""},
      {"enableStats", stat("executed-translated-blocks"), "disableStats",
       stat("executed-translated-blocks"), "blocks", ""},
      {"enableStats", stat("total-jit-timing"), "disableStats",
       stat("total-jit-timing"), "jit", ""},
      // Per-block timing off leaves the total on.
      {"enableStats", stat("per-block-jit-timing"), "disableStats",
       stat("per-block-jit-timing"), "jit perBlock", "jit"},
      {"enableStats", stat("atc-hits-and-misses"), "disableStats",
       stat("atc-hits-and-misses"), "atc", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.On);
    // Every switch off first, the processor's defaults included.
    Rt->chainBlocks = Rt->noFloatingPoint = Rt->fragmentCrc = false;
    Rt->jitTiming = Rt->perBlockJitTiming = false;
    // The cases share one run time, so each has to start from what the last one left. The crc flag
    // has no off command and per-block timing leaves "jit" on; without the resets above, the next
    // case would stop here. The switches not reset above must already be off.
    ASSERT_EQ(switches(), "");
    auto outcome = run(c.On, c.OnArgs);
    EXPECT_EQ(outcome.Status, 0) << Error;
    // The switch commands succeed without a word on either stream.
    EXPECT_EQ(outcome.Out + outcome.Err, "");
    EXPECT_EQ(switches(), c.Switched);
    if (c.Off) {
      EXPECT_EQ(run(c.Off, c.OffArgs).Status, 0) << Error;
    }
    EXPECT_EQ(switches(), c.Left);
  }
}

// Both arguments are present and "print" is 1, yet per-block timing stays off because a second
// argument stands beside it. The command still succeeds and turns the total timing on.
TEST_F(TranslatorCommandsTest, TheJitTimingPrintNeedsItAlone) {
  // "print" counts only as the command's one argument.
  Rt->jitTiming = Rt->perBlockJitTiming = false;
  vorn_CmdArg positional = intArg("", 7);
  // An argument without a name is a positional one.
  positional.Name = nullptr;
  EXPECT_EQ(run("enable-jit-timing", {intArg("print", 1), positional}).Status,
            0);
  EXPECT_TRUE(Rt->jitTiming);
  EXPECT_FALSE(Rt->perBlockJitTiming);
}

// Names are matched whole and in their exact case: a mere beginning of a name, capitals or a
// trailing blank are refused by both commands.
TEST_F(TranslatorCommandsTest, UnknownStatisticsAreRefusedAndChangeNothing) {
  // Compared with the state before and not with an empty set, as the processor may start with some
  // switches on.
  std::string before = switches();
  for (const char *name : {"executed-translated", "", "TOTAL-JIT-TIMING",
                           "atc-hits-and-misses ", "code-size"}) {
    SCOPED_TRACE(name);
    for (const char *command : {"enableStats", "disableStats"}) {
      EXPECT_NE(run(command, {textArg("stat", name)}).Status, 0);
      EXPECT_EQ(Error, "Invalid statistics name");
    }
  }
  EXPECT_EQ(switches(), before);
}

// The command has two effects, the threshold and the total timing. The timing is turned off first
// so that the switch is seen to come from the command, and per-block timing must stay as it was.
TEST_F(TranslatorCommandsTest, TheThresholdAlsoSwitchesTotalJitTimingOn) {
  Rt->jitTiming = false;
  EXPECT_EQ(run("set-binary-translation-threshold",
                {intArg("threshold", 100)})
                .Status,
            0)
      << Error;
  EXPECT_EQ(Cpu->BinaryTranslationThreshold, 100u);
  EXPECT_TRUE(Rt->jitTiming);
  EXPECT_FALSE(Rt->perBlockJitTiming);
  // A count that does not fit is refused rather than wrapped.
  for (int64_t bad : {int64_t(-1), int64_t(1) << 32}) {
    EXPECT_NE(run("set-binary-translation-threshold",
                  {intArg("threshold", bad)})
                  .Status,
              0);
    EXPECT_EQ(Cpu->BinaryTranslationThreshold, 100u);
  }
}

TEST_F(TranslatorCommandsTest, PstatShowsTheTranslationTimeAndResetClearsIt) {
  // The time is kept in nanoseconds and printed as whole seconds and the rest: 1234567890123 is
  // 1234 * 1000000000 + 567890123. The value has nine digits after the seconds, so the test does
  // not fix any padding.
  Rt->totalJitTime = 1234567890123ull;
  auto outcome = run("pstat");
  EXPECT_NE(outcome.Out.find("  translation-time: 1234 s 567890123 ns\n"),
            std::string::npos)
      << outcome.Out;
  // The time lives in the run time and not in the processor's statistics, so resetStats has to
  // clear both places.
  EXPECT_EQ(run("resetStats").Status, 0);
  EXPECT_EQ(Rt->totalJitTime, 0u);
  outcome = run("pstat");
  EXPECT_NE(outcome.Out.find("  translation-time: 0 s 0 ns\n"),
            std::string::npos);
}

// The switches here are fields of the processor, unlike those that switches() reads from the run
// time. Each is turned off and then on, so both directions are seen whatever the default was.
TEST_F(TranslatorCommandsTest, TranslationAndProfilingSwitchTheProcessor) {
  EXPECT_EQ(run("disableTranslation").Status, 0);
  EXPECT_EQ(Cpu->BinaryTranslationEnabled, 0u);
  EXPECT_EQ(run("enableTranslation").Status, 0);
  EXPECT_EQ(Cpu->BinaryTranslationEnabled, 1u);

  struct Case {
    const char *Name; ///< without "enable-" and "disable-"
    // Reads the field as a number, so that the loop can treat all the flags alike.
    unsigned (*Read)(const cpu_t *);
  };
  const Case cases[] = {
      {"call-target-profiling",
       [](const cpu_t *c) { return unsigned(c->ProfileCallTargets); }},
      {"off-page-branch-profiling",
       [](const cpu_t *c) { return unsigned(c->ProfileOffPageBranchTargets); }},
      {"on-page-branch-profiling",
       [](const cpu_t *c) { return unsigned(c->ProfileOnPageBranchTargets); }},
      {"indirect-jump-profiling",
       [](const cpu_t *c) { return unsigned(c->ProfileJmplTargets); }},
      {"fallthrough-profiling",
       [](const cpu_t *c) { return unsigned(c->ProfileFallthroughs); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    std::string off = std::string("disable-") + c.Name;
    std::string on = std::string("enable-") + c.Name;
    EXPECT_EQ(run(off.c_str()).Status, 0);
    EXPECT_EQ(c.Read(Cpu), 0u);
    // The others keep what they had.
    unsigned others = 0;
    // Packs the flags into one binary number with a fixed 0 in the place of the one under test.
    // With the first and the fourth of the five on, and another under test, it is 10010, or 18.
    // The same sum after the enable command shows at once whether a neighbour changed.
    for (const Case &o : cases)
      others = others * 2 + (&o == &c ? 0 : o.Read(Cpu));
    EXPECT_EQ(run(on.c_str()).Status, 0);
    EXPECT_EQ(c.Read(Cpu), 1u);
    unsigned after = 0;
    for (const Case &o : cases)
      after = after * 2 + (&o == &c ? 0 : o.Read(Cpu));
    EXPECT_EQ(after, others);
  }
}

// The two traces have separate flags and addresses. The second command must leave the block
// address as it was, and a command without an address is refused.
TEST_F(TranslatorCommandsTest, AutoLoggingTakesItsAddress) {
  EXPECT_EQ(run("auto-log-block", {intArg("pa", 0x40001230)}).Status, 0);
  EXPECT_TRUE(Rt->traceBlock);
  EXPECT_EQ(Rt->traceBlockPa, 0x40001230u);
  EXPECT_FALSE(Rt->traceInstructions);
  EXPECT_EQ(run("auto-log-instructions", {intArg("pa", 0x40004560)}).Status,
            0);
  EXPECT_TRUE(Rt->traceInstructions);
  EXPECT_EQ(Rt->traceInstructionsPa, 0x40004560u);
  EXPECT_EQ(Rt->traceBlockPa, 0x40001230u);
  EXPECT_NE(run("auto-log-block").Status, 0);
}

// Both kinds of failure return -1; the message is what tells an arm that the command does not know
// from a pair of addresses that merely has no translated code.
TEST_F(TranslatorCommandsTest, ChainingAnUnknownArmSaysSoAndFails) {
  auto outcome =
      run("chainBlocks", {intArg("source", RamBase), intArg("target", RamBase),
                          textArg("arm", "fallthrough")});
  EXPECT_EQ(outcome.Status, -1);
  EXPECT_EQ(outcome.Err, "unknown arm 'fallthrough' for chaining\n");
  // Known arms without fragments fail silently.
  for (const char *arm : {"t", "taken", "nt", "not-taken"}) {
    SCOPED_TRACE(arm);
    outcome = run("chainBlocks", {intArg("source", RamBase + 0x100),
                                  intArg("target", RamBase + 0x200),
                                  textArg("arm", arm)});
    EXPECT_EQ(outcome.Status, -1);
    EXPECT_EQ(outcome.Out + outcome.Err, "");
  }
}

// A block is named by its virtual or its physical address, so giving neither or both is an error.
// Three commands write the message to the error stream and return 1, while disassembleBlock sets
// the error text instead; scripts can see the difference, so both forms are pinned.
TEST_F(TranslatorCommandsTest, AddressesAreOneOfVaAndPa) {
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    const char *Err; ///< on the error stream, the result 1
  };
  const Case cases[] = {
      {"translateBlock", {}, "nether physical or virtual addresse set\n"},
      {"translateBlock",
       {intArg("va", RamBase), intArg("pa", RamBase)},
       "cannot disassemble both physical and virtual address\n"},
      {"translateFunc", {}, "nether physical or virtual addresse set\n"},
      {"translateFunc",
       {intArg("va", RamBase), intArg("pa", RamBase)},
       "cannot disassemble both physical and virtual address\n"},
      {"disassembleBlockIR", {}, "nether physical or virtual addresse set\n"},
      {"disassembleBlockIR",
       {intArg("va", RamBase), intArg("pa", RamBase)},
       "cannot disassemble both physical and virtual address\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    auto outcome = run(c.Command, c.Args);
    EXPECT_EQ(outcome.Status, 1);
    EXPECT_EQ(outcome.Err, c.Err);
  }
  // One address is enough, even when no block has been translated there.
  EXPECT_EQ(run("disassembleBlockIR", {intArg("pa", RamBase)}).Status, 0);

  EXPECT_NE(run("disassembleBlock").Status, 0);
  EXPECT_EQ(Error, "Nether physical or virtual address set.");
  EXPECT_NE(
      run("disassembleBlock", {intArg("va", RamBase), intArg("pa", RamBase)})
          .Status,
      0);
  EXPECT_EQ(Error, "Cannot disassemble both physical and virtual address.");
  // No fragment: nothing listed.
  auto outcome = run("disassembleBlock", {intArg("pa", RamBase)});
  EXPECT_EQ(outcome.Status, 0) << Error;
  EXPECT_EQ(outcome.Out + outcome.Err, "");
}

// The two failures differ in their cause. The first name is not known at all; the second gets past
// the name check and fails at the missing memory space, which its message shows by naming
// memAccessL2.
TEST_F(TranslatorCommandsTest, ListingOptionsAreKnownByName) {
  auto outcome = run("disassembleBlockOption", {textArg("option", "intel")});
  EXPECT_NE(outcome.Status, 0);
  EXPECT_EQ(Error, "Unknown option name.");
  // Known, but without a memory space there is nothing to set them on.
  EXPECT_NE(
      run("disassembleBlockOption", {textArg("option", "alternate-syntax")})
          .Status,
      0);
  EXPECT_NE(Error.find("memAccessL2"), std::string::npos) << Error;
}

} // namespace
