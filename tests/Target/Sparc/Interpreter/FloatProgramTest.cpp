//===- FloatProgramTest.cpp - Floating-point instructions in a running program
//
// Small programs of FP loads, operations and stores run by the interpreter
// on a LEON5: results and FSR as the program stores them, and the traps
// the semantics return taken through the trap table with FSR.ftt set.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/Sparc/InstructionForms.h"

namespace vorn {
namespace interptest {
namespace {

using sparc::FormId;

constexpr uint32_t Code = RamBase + 0x100, Data = RamBase + 0x10000;
constexpr uint32_t One = 0x3F800000, Sentinel = 0x5A5A5A5A;

/// Form f with rd, rs1 and simm13 (or rs2 for a register form).
uint32_t word(FormId f, unsigned rd, unsigned rs1, uint32_t op2 = 0) {
  const sparc::InstructionForm &form = sparc::instructionForm(f);
  uint32_t w = form.match | rd << 25 | rs1 << 14;
  return w | ((form.match & 0x2000) ? (op2 & 0x1fff) : (op2 & 31));
}

class FloatProgramTest : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    enableTraps();
    uint32_t tn = assemble("tn %g0 + 0");
    for (uint32_t a = RamBase + 0x30000; a < RamBase + 0x31000; a += 4)
      poke(a, tn);
    setReg(1, Data); // %g1: the data
    poke(Data + 0, One);
    poke(Data + 4, 0);
    poke(Data + 12, Sentinel);
    setPc(Code);
  }
  /// f1 := 1.0, f2 := 0.0, f3 := the sentinel, FSR := fsr, then \p body and
  /// stores of f3 (to Data + 16) and FSR (to Data + 20); runs it all or up
  /// to a trap.
  void run(uint32_t fsr, std::vector<uint32_t> body) {
    poke(Data + 8, fsr);
    std::vector<uint32_t> program = {
        word(FormId::ldf_ri, 1, 1, 0),  word(FormId::ldf_ri, 2, 1, 4),
        word(FormId::ldf_ri, 3, 1, 12), word(FormId::ldfsr_ri, 0, 1, 8)};
    program.insert(program.end(), body.begin(), body.end());
    program.push_back(word(FormId::stf_ri, 3, 1, 16));
    program.push_back(word(FormId::stfsr_ri, 0, 1, 20));
    uint32_t a = Code;
    for (uint32_t w : program) {
      poke(a, w);
      a += 4;
    }
    Traps = Cpu->Super.Stats.TrapsRaised;
    EXPECT_EQ(step(program.size()), voCER_Normal);
  }
  bool trapped(uint32_t tt) {
    return Cpu->Super.Stats.TrapsRaised == Traps + 1 && ((Cpu->tbr >> 4) & 0xff) == tt;
  }
  uint64_t Traps = 0;
};

TEST_F(FloatProgramTest, DivisionByZeroWithTheTrapMaskedWritesInfinity) {
  run(0, {word(FormId::fdivs, 3, 1, 2)});
  EXPECT_EQ(Cpu->Super.Stats.TrapsRaised, Traps);
  EXPECT_EQ(peek(Data + 16), 0x7F800000u);
  EXPECT_EQ(peek(Data + 20), 0x00000042u) << "aexc and cexc dz";
}

TEST_F(FloatProgramTest, AnEnabledExceptionTrapsWithTheDestinationKept) {
  run(0x01000000, {word(FormId::fdivs, 3, 1, 2)}); // TEM.dz
  EXPECT_TRUE(trapped(8));
  EXPECT_EQ(__emu_getfpr(Cpu, 3), Sentinel);
  EXPECT_EQ(Cpu->fsr, 0x01004002u) << "ftt IEEE_754_exception, cexc dz";
  EXPECT_EQ(reg(17), Code + 16) << "%l1 is the pc of the trapping FPop";
}

TEST_F(FloatProgramTest, QuadOperationsAndTheQueueTrapWithTheirFtt) {
  run(0, {word(FormId::faddq, 8, 0, 4)});
  EXPECT_TRUE(trapped(8));
  EXPECT_EQ(Cpu->fsr, 3u << 14);
  setPc(Code);
  enableTraps();
  run(0, {word(FormId::stdfq_ri, 0, 1, 24)});
  EXPECT_TRUE(trapped(8));
  EXPECT_EQ(Cpu->fsr, 4u << 14);
  EXPECT_EQ(peek(Data + 24), 0u) << "nothing stored";
}

TEST_F(FloatProgramTest, AnOddDoubleRegisterIsInvalid) {
  run(0, {word(FormId::faddd, 4, 3, 6)});
  EXPECT_TRUE(trapped(8));
  EXPECT_EQ(Cpu->fsr, 6u << 14);
}

TEST_F(FloatProgramTest, TheFpuOffAndTheCoprocessorTrap) {
  Cpu->psr &= ~PsrEf;
  poke(Code, word(FormId::ldf_ri, 1, 1, 0));
  Traps = Cpu->Super.Stats.TrapsRaised;
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_TRUE(trapped(4));
  setPc(Code);
  enableTraps();
  poke(Code, word(FormId::ldc_ri, 1, 1, 0));
  Traps = Cpu->Super.Stats.TrapsRaised;
  EXPECT_EQ(step(1), voCER_Normal);
  EXPECT_TRUE(trapped(0x24));
}

} // namespace
} // namespace interptest
} // namespace vorn
