//===- CommandsTest.cpp - The class commands of the e500v2 ----------------===//
//
// Instrumentation at a physical address (skip, idle, call out), the stack
// listing, the program counter, and the TLB commands with their bounds.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Memory/MemorySpace.h"
#include "vorn/Support/CommandLine/Interpreter.h"

#include "vorn/Support/OutStream.h"

#include <fstream>

namespace vorn {
namespace e500test {
namespace {

class E500Commands : public Board {
protected:
  static vorn_CmdArg intArg(const char *name, int64_t v) {
    vorn_CmdArg a{};
    a.Name = name;
    a.Type = voCOK_Int;
    a.Integer = v;
    return a;
  }
  static vorn_CmdArg pathArg(const char *name, const char *v) {
    vorn_CmdArg a{};
    a.Name = name;
    a.Type = voCOK_Path;
    a.String = v;
    return a;
  }
  int invoke(const char *name, std::vector<vorn_CmdArg> args) {
    Interp.resetError();
    return vorn_objectInvokeCmd(object(), &Interp, name, int(args.size()),
                                args.data());
  }
  /// The message the last failing command left.
  std::string error() const {
    return Interp.isErrorPending() ? Interp.getErrorMessage() : "";
  }
  cl::Interpreter Interp;
};

TEST_F(E500Commands, SkipJumpsOverInstructions) {
  load(0x1000, {"addi r3,r0,1", "addi r4,r0,2", "addi r5,r0,3",
                "addi r6,r0,4"});
  ASSERT_EQ(invoke("add-skip", {intArg("pa", 0x1004), intArg("steps", 2)}), 0);
  setPc(0x1000);
  // The skipped instructions cost no steps.
  step(2);
  EXPECT_EQ(reg(3), 1u);
  EXPECT_EQ(reg(4), 0u);
  EXPECT_EQ(reg(5), 0u);
  EXPECT_EQ(reg(6), 4u);
  EXPECT_EQ(pc(), 0x1010u);
}

TEST_F(E500Commands, OperationsOnTheFirstInstructionOfABlockActAtOnce) {
  // The block is decoded when the pc first reaches it, at the operation.
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    uint32_t R3, Pc;
    int Logged;
  };
  const Case cases[] = {
      {"add-call", {intArg("pa", 0x1000)}, 1, 0x1004, 1},
      {"add-skip", {intArg("pa", 0x1000), intArg("steps", 1)}, 0, 0x1008, 0},
      {"add-idle", {intArg("pa", 0x1000), intArg("tag", 3)}, 0, 0x1000, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    TearDown();
    SetUp();
    Log.clear();
    load(0x1000, {"addi r3,r0,1", "addi r4,r0,2", "bc 20,0,-1"});
    ASSERT_EQ(invoke(c.Command, c.Args), 0);
    setPc(0x1000);
    step(1);
    EXPECT_EQ(reg(3), c.R3);
    EXPECT_EQ(pc(), c.Pc);
    EXPECT_EQ(logged("Call handler invoked at 00001000"), c.Logged);
  }
}

TEST_F(E500Commands, CallWithoutAScriptLogsItsAddress) {
  load(0x1000, {"addi r3,r0,1", "addi r4,r0,2", "bc 20,0,-1"});
  ASSERT_EQ(invoke("add-call", {intArg("pa", 0x1004)}), 0);
  setPc(0x1000);
  step(6);
  EXPECT_EQ(logged("Call handler invoked at 00001004"), 3);
  EXPECT_EQ(reg(4), 2u);
}

TEST_F(E500Commands, CallsRunTheirScriptsInOrder) {
  std::string dir = ::testing::TempDir();
  std::string first = dir + "e500_call_first.vs";
  std::string second = dir + "e500_call_second.vs";
  std::ofstream(first) << "cpu0.setPC pc=0x1100\n";
  std::ofstream(second) << "no-such-command-here\n";
  load(0x1000, {"addi r3,r0,1", "addi r4,r0,2"});
  load(0x1100, {"addi r5,r0,3", "addi r6,r0,4"});
  ASSERT_EQ(invoke("add-call", {intArg("pa", 0x1004),
                                pathArg("script", first.c_str())}),
            0);
  ASSERT_EQ(invoke("add-call", {intArg("pa", 0x1104),
                                pathArg("script", second.c_str())}),
            0);
  EXPECT_EQ(Cpu->Super.CallOpsSize, 2u);
  EXPECT_EQ(uintptr_t(Cpu->Super.CallOps[0].Data), 1u);
  EXPECT_EQ(uintptr_t(Cpu->Super.CallOps[1].Data), 2u);
  setPc(0x1000);
  step(4);
  EXPECT_EQ(reg(3), 1u);
  EXPECT_EQ(reg(5), 3u);
  EXPECT_EQ(logged("Execution of " + second + " failed"), 1);
  EXPECT_EQ(logged("Execution of " + first), 0);
}

// A word under a write watch gets an attribute check in its slot, and an
// operation added there runs behind it, from the check's own entry: the
// call, the call that moves the pc on the page, and the idle whose tag is
// to be skipped act as they do on a slot of their own.
TEST_F(E500Commands, OperationsBehindAnAttributeCheckActAsTheirOwn) {
  std::string dir = ::testing::TempDir();
  std::string jump = dir + "e500_call_jump.vs";
  std::ofstream(jump) << "cpu0.setPC pc=0x100c\n";
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    uint64_t Steps;
    uint32_t R4, R5, R6, Pc;
    int Logged;
  };
  const Case cases[] = {
      {"add-call", {intArg("pa", 0x1004)}, 3, 2, 3, 0, 0x100c, 1},
      {"add-call",
       {intArg("pa", 0x1004), pathArg("script", jump.c_str())},
       2, 0, 0, 4, 0x1010, 0},
      {"add-idle", {intArg("pa", 0x1004), intArg("tag", 3)}, 3, 2, 3, 0,
       0x100c, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Command);
    TearDown();
    SetUp();
    Log.clear();
    load(0x1000, {"addi r3,r0,1", "addi r4,r0,2", "addi r5,r0,3",
                  "addi r6,r0,4", "bc 20,0,-1"});
    auto *space = static_cast<const MemorySpaceIface *>(
        vorn_getInterface(Ms, "MemorySpaceIface", 0));
    ASSERT_NE(space, nullptr);
    space->setMemAttr(Ms, 0x1004, 4, voMA_WatchWrite);
    ASSERT_EQ(invoke(c.Command, c.Args), 0);
    Cpu->Super.SkipNextIdleTag = ~uint64_t(0);
    setPc(0x1000);
    step(c.Steps);
    EXPECT_EQ(reg(3), 1u);
    EXPECT_EQ(reg(4), c.R4);
    EXPECT_EQ(reg(5), c.R5);
    EXPECT_EQ(reg(6), c.R6);
    EXPECT_EQ(pc(), c.Pc);
    EXPECT_EQ(logged("Call handler invoked at 00001004"), c.Logged);
    EXPECT_EQ(emu__memoryFetchIr(Cpu, &Cpu->atc[0], 0x1004)->inst.target,
              uint32_t(Cpu->PseudoAttribCheck))
        << "the operation ran behind the check";
  }
}

TEST_F(E500Commands, SetPcMovesTheProgramCounter) {
  ASSERT_EQ(invoke("setPC", {intArg("pc", 0x12345678)}), 0);
  EXPECT_EQ(pc(), 0x12345678u);
}

TEST_F(E500Commands, StacktraceOfAnUnmappedPcFails) {
  setPc(0x40000000);
  EXPECT_NE(invoke("stacktrace", {}), 0);
  EXPECT_EQ(error(), "Could not read from cpu.pc = 40000000");
}

TEST_F(E500Commands, StacktraceFollowsTheBackChain) {
  // Two frames above the current one; the third back chain is unmapped.
  load(0x1200, {"bl 0x40", "addi r3,r0,1"});
  load(0x1300, {"bl 0x40"});
  poke(0x8000, 0x8100);
  poke(0x8104, 0x1204); // the caller's saved LR
  poke(0x8100, 0x8200);
  poke(0x8104 + 0x100, 0); // no saved LR: the previous one stays
  poke(0x8200, 0x40000000);
  load(0x1400, {"addi r4,r0,2"});
  setPc(0x1400);
  Cpu->lr = 0x1304;
  setReg(1, 0x8000);
  outs().flush();
  ::testing::internal::CaptureStdout();
  int status = invoke("stacktrace", {});
  outs().flush();
  std::string text = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "0x00001400 0x00001304 0x00008000 0x38800002 addi r4, r0, 2\n"
                  "0x00001204 0x00008100 0x48000101 bl 64\n"
                  "0x00001204 0x00008200 0x48000101 bl 64\n");
}

TEST_F(E500Commands, TlbEntriesOutOfBoundsAreRefused) {
  struct Case {
    const char *Command;
    std::vector<vorn_CmdArg> Args;
    const char *Error;
  } cases[] = {
      {"setTLB1Entry",
       {intArg("entry", 16), intArg("mas1", 1), intArg("mas2", 2),
        intArg("mas3", 3), intArg("mas7", 4)},
       "entry out of bounds"},
      {"setTLB0Entry",
       {intArg("set", 128), intArg("way", 4), intArg("mas1", 1),
        intArg("mas2", 2), intArg("mas3", 3), intArg("mas7", 4)},
       "set out of bounds"},
      {"setTLB0Entry",
       {intArg("set", 127), intArg("way", 4), intArg("mas1", 1),
        intArg("mas2", 2), intArg("mas3", 3), intArg("mas7", 4)},
       "way out of bounds"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.Error);
    EXPECT_NE(invoke(c.Command, c.Args), 0);
    EXPECT_EQ(error(), c.Error);
  }
  ASSERT_EQ(invoke("setTLB0Entry", {intArg("set", 127), intArg("way", 3),
                                    intArg("mas1", 1), intArg("mas2", 2),
                                    intArg("mas3", 3), intArg("mas7", 4)}),
            0);
  EXPECT_EQ(Own->mmu.tlb0[127][3].mas1, 1u);
  EXPECT_EQ(Own->mmu.tlb0[127][3].mas7, 4u);
}

} // namespace
} // namespace e500test
} // namespace vorn
