//===- CommandsTest.cpp - The class commands on the 750 -------------------===//
//
// The shared class commands with the 750's translation on: instrumentation
// at a physical address (skip, call out), the program counter, and the
// stack listing, which reads the back chain through the data BATs.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "vorn/CmdArg.h"
#include "vorn/Commands.h"
#include "vorn/Support/CommandLine/Interpreter.h"
#include "vorn/Support/OutStream.h"

namespace vorn {
namespace ppc750test {
namespace {

constexpr uint32_t MsrTranslate = 0x00001030; // ME, IR, DR

class Ppc750Commands : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    flatBats();
  }
  static vorn_CmdArg intArg(const char *name, int64_t v) {
    vorn_CmdArg a{};
    a.Name = name;
    a.Type = voCOK_Int;
    a.Integer = v;
    return a;
  }
  int invoke(const char *name, std::vector<vorn_CmdArg> args) {
    Interp.resetError();
    return vorn_objectInvokeCmd(powerpc::objectOf(Cpu), &Interp, name,
                                int(args.size()), args.data());
  }
  std::string error() const {
    return Interp.isErrorPending() ? Interp.getErrorMessage() : "";
  }
  cl::Interpreter Interp;
};

TEST_F(Ppc750Commands, SkipAndCallAtPhysicalAddresses) {
  load(0x1000, {"addi r3,r0,1", "addi r4,r0,2", "addi r5,r0,3",
                "addi r6,r0,4", "addi r7,r0,5"});
  ASSERT_EQ(invoke("add-skip", {intArg("pa", 0x1004), intArg("steps", 2)}), 0);
  ASSERT_EQ(invoke("add-call", {intArg("pa", 0x1010)}), 0);
  setMsr(MsrTranslate);
  setPc(0x1000);
  step(3);
  EXPECT_EQ(reg(3), 1u);
  EXPECT_EQ(reg(4), 0u);
  EXPECT_EQ(reg(5), 0u);
  EXPECT_EQ(reg(6), 4u);
  EXPECT_EQ(reg(7), 5u);
  EXPECT_EQ(logged("Call handler invoked at 00001010"), 1);
}

TEST_F(Ppc750Commands, SetPcMovesTheProgramCounter) {
  ASSERT_EQ(invoke("setPC", {intArg("pc", 0x00003000)}), 0);
  EXPECT_EQ(pc(), 0x3000u);
}

TEST_F(Ppc750Commands, StacktraceThroughTheBats) {
  // DBAT0 maps 0x80000000 onto RAM at 0: the stack lives there.
  Own->dbat[1][0] = 0x80001FFE;
  Own->dbat[1][1] = 0x00000002;
  load(0x1200, {"bl 0x40", "addi r3,r0,1"});
  poke(0x8000, 0x80008100);
  poke(0x8104, 0x1204);
  poke(0x8100, 0xC0000000); // the back chain leaves the mapped space
  load(0x1400, {"addi r4,r0,2"});
  setMsr(MsrTranslate);
  setPc(0x1400);
  Cpu->lr = 0x1204;
  setReg(1, 0x80008000);
  outs().flush();
  ::testing::internal::CaptureStdout();
  int status = invoke("stacktrace", {});
  outs().flush();
  std::string text = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "0x00001400 0x00001204 0x80008000 0x38800002 addi r4, r0, 2\n"
                  "0x00001204 0x80008100 0x48000101 bl 64\n");
}

TEST_F(Ppc750Commands, StacktraceOfAnUntranslatedPcFails) {
  setMsr(MsrTranslate);
  setPc(0x40000000); // outside IBAT0
  EXPECT_NE(invoke("stacktrace", {}), 0);
  EXPECT_EQ(error(), "Could not read from cpu.pc = 40000000");
}

} // namespace
} // namespace ppc750test
} // namespace vorn
