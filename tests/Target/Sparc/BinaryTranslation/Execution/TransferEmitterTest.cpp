//===- TransferEmitterTest.cpp - Blocks ended by the real transfer emitters ===//
//
// Hand-made blocks of real instruction words, each translated by the
// emitter its meta record names, run through the entry stub: the branch
// conditions against every icc, the delay slot on both paths with and
// without annul, and the link and target of call and jmpl.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/BinaryTranslation/Decoder.h"

#include <vector>

namespace vorn {
namespace bttest {
namespace {

using translatedtest::NoTrap;

constexpr uint32_t Nop = 0x01000000;
constexpr uint32_t IncG2 = 0x8400a001;      // add %g2, 1, %g2
constexpr uint32_t DecG1cc = 0x82a06001;    // subcc %g1, 1, %g1
constexpr uint32_t JmplG3To07 = 0x9fc0e008; // jmpl %g3 + 8, %o7

uint32_t branch(unsigned cond, bool annul, int32_t words) {
  return (annul ? 1u << 29 : 0) | cond << 25 | 2u << 22 |
         (uint32_t(words) & 0x3fffff);
}

uint32_t call(int32_t words) { return 1u << 30 | (uint32_t(words) & 0x3fffffff); }

/// The Bicc condition \p cond on icc as NZVC, as the architecture defines it.
bool taken(unsigned cond, unsigned nzvc) {
  bool n = nzvc & 8, z = nzvc & 4, v = nzvc & 2, c = nzvc & 1;
  bool t = false;
  switch (cond & 7) {
  case 0: t = false; break;
  case 1: t = z; break;
  case 2: t = z || (n != v); break;
  case 3: t = n != v; break;
  case 4: t = c || z; break;
  case 5: t = c; break;
  case 6: t = n; break;
  case 7: t = v; break;
  }
  return (cond & 8) ? !t : t;
}

class TransferEmitter : public EmittedCodeBoard {
protected:
  /// Translates \p words at CodePage with their own records and runs them.
  Outcome runBlock(const std::vector<uint32_t> &words) {
    std::vector<Instr> instrs;
    for (uint32_t w : words) {
      const emugen::InstructionInfo *record = emugen::decode(0, w);
      EXPECT_NE(record, nullptr) << std::hex << w;
      EXPECT_NE(record ? record->emit : nullptr, nullptr) << std::hex << w;
      if (!record || !record->emit)
        return Outcome{};
      instrs.push_back({w, record});
    }
    Cpu->pc = CodePage;
    Cpu->npc = CodePage + 4;
    emugen::InstructionState state = begin(CodePage);
    emitBlock(state, instrs);
    return run(finish());
  }
  void setIcc(unsigned nzvc) {
    Cpu->Super.HostFlags = sparc::iccToHostFlags(nzvc << 20);
  }
  uint32_t reg(unsigned n) { return __emu_getgpr(Cpu, n); }
};

TEST_F(TransferEmitter, EveryConditionAgainstEveryIcc) {
  for (unsigned cond = 0; cond < 16; ++cond)
    for (unsigned nzvc = 0; nzvc < 16; ++nzvc) {
      SCOPED_TRACE(testing::Message() << "cond " << cond << " icc " << nzvc);
      __emu_setgpr(Cpu, 2, 0);
      setIcc(nzvc);
      Outcome out = runBlock({branch(cond, false, 3), IncG2});
      EXPECT_EQ(out.Trap, NoTrap);
      bool t = taken(cond, nzvc);
      EXPECT_EQ(Cpu->pc, t ? CodePage + 12 : CodePage + 8);
      EXPECT_EQ(Cpu->npc, Cpu->pc + 4);
      EXPECT_EQ(reg(2), 1u); // the delay slot runs on both paths
      EXPECT_EQ(sparc::hostFlagsToIcc(Cpu->Super.HostFlags) >> 20, nzvc);
    }
}

TEST_F(TransferEmitter, ABranchRightAfterItsCcInstructionTakesTheIccItSet) {
  // addcc, subcc and andcc %g1, %g4, %g0 and subcc %g1, %g4, %g3, then
  // the branch and its delay slot; the icc the architecture gives each
  // pair of operands.
  struct Op {
    uint32_t word;
    unsigned (*icc)(uint32_t, uint32_t);
  };
  auto subIcc = [](uint32_t a, uint32_t b) {
    uint32_t r = a - b;
    bool v = ((a ^ b) & (a ^ r)) >> 31;
    return (r >> 31) << 3 | unsigned(r == 0) << 2 | unsigned(v) << 1 |
           unsigned(a < b);
  };
  constexpr uint32_t SubccToG3 = 0x86a04004;
  const Op ops[] = {
      {0x80804004,
       [](uint32_t a, uint32_t b) {
         uint32_t r = a + b;
         bool v = (~(a ^ b) & (a ^ r)) >> 31;
         return (r >> 31) << 3 | unsigned(r == 0) << 2 | unsigned(v) << 1 |
                unsigned(r < a);
       }},
      {0x80a04004, subIcc},
      {SubccToG3, subIcc},
      {0x80884004,
       [](uint32_t a, uint32_t b) {
         uint32_t r = a & b;
         return (r >> 31) << 3 | unsigned(r == 0) << 2;
       }},
  };
  const uint32_t pairs[][2] = {{0, 0},          {1, 1},
                               {0x7fffffff, 1}, {0xffffffff, 1},
                               {0x80000000, 0x80000000},
                               {0xffffffff, 0xffffffff},
                               {1, 2},          {0x80000000, 1}};
  for (const Op &op : ops)
    for (const auto &pair : pairs)
      for (unsigned cond = 0; cond < 16; ++cond) {
        SCOPED_TRACE(testing::Message() << std::hex << op.word << " " << pair[0]
                                        << " " << pair[1] << " cond " << cond);
        __emu_setgpr(Cpu, 1, pair[0]);
        __emu_setgpr(Cpu, 4, pair[1]);
        __emu_setgpr(Cpu, 2, 0);
        __emu_setgpr(Cpu, 3, 0x5a5a5a5a);
        setIcc(0);
        unsigned nzvc = op.icc(pair[0], pair[1]);
        Outcome out = runBlock({op.word, branch(cond, false, 3), IncG2});
        EXPECT_EQ(reg(3), op.word == SubccToG3 ? pair[0] - pair[1] : 0x5a5a5a5au);
        EXPECT_EQ(out.Trap, NoTrap);
        bool t = taken(cond, nzvc);
        EXPECT_EQ(Cpu->pc, t ? CodePage + 16 : CodePage + 12);
        EXPECT_EQ(reg(2), 1u);
        EXPECT_EQ(sparc::hostFlagsToIcc(Cpu->Super.HostFlags) >> 20, nzvc);
      }
}

TEST_F(TransferEmitter, ABranchAfterAnotherInstructionReadsTheIccStored) {
  // subcc or addcc %g1, %g4, %g0, an add that changes the host flags, the
  // branch, and addx %g0, 0, %g2 in its delay slot: the branch and the
  // addx read the stored icc, which replaces the set bits of HostFlags
  // that hold no flag.
  constexpr uint32_t Subcc = 0x80a04004, Addcc = 0x80804004;
  constexpr uint32_t IncG5 = 0x8a016001, AddxG2 = 0x84402000;
  auto icc = [](uint32_t word, uint32_t a, uint32_t b) {
    bool sub = word == Subcc;
    uint32_t r = sub ? a - b : a + b;
    bool v = ((sub ? a ^ b : ~(a ^ b)) & (a ^ r)) >> 31;
    bool c = sub ? a < b : r < a;
    return (r >> 31) << 3 | unsigned(r == 0) << 2 | unsigned(v) << 1 |
           unsigned(c);
  };
  const uint32_t pairs[][2] = {{0, 0},          {1, 2},
                               {0x7fffffff, 1}, {0x80000000, 1},
                               {0x80000000, 0x80000000},
                               {0xffffffff, 1}};
  for (uint32_t op : {Subcc, Addcc})
    for (const auto &pair : pairs)
      for (unsigned cond = 0; cond < 16; ++cond) {
        SCOPED_TRACE(testing::Message() << std::hex << op << " " << pair[0]
                                        << " " << pair[1] << " cond " << cond);
        __emu_setgpr(Cpu, 1, pair[0]);
        __emu_setgpr(Cpu, 4, pair[1]);
        __emu_setgpr(Cpu, 2, 7);
        Cpu->Super.HostFlags = ~uint64_t(0);
        unsigned nzvc = icc(op, pair[0], pair[1]);
        Outcome out = runBlock({op, IncG5, branch(cond, false, 3), AddxG2});
        EXPECT_EQ(out.Trap, NoTrap);
        EXPECT_EQ(Cpu->pc, taken(cond, nzvc) ? CodePage + 20 : CodePage + 16);
        EXPECT_EQ(reg(2), nzvc & 1);
        EXPECT_EQ(sparc::hostFlagsToIcc(Cpu->Super.HostFlags) >> 20, nzvc);
      }
}

TEST_F(TransferEmitter, HostFlagBitsBesideIccDecideNothing) {
  // Parity, auxiliary carry, the direction flag and the bits above the low
  // word, as a captured host flags image may hold them.
  const uint64_t noise = 0xffffffff00000000ull | 0x0634;
  for (unsigned cond = 0; cond < 16; ++cond)
    for (unsigned nzvc : {0u, 5u, 10u, 15u}) {
      SCOPED_TRACE(testing::Message() << "cond " << cond << " icc " << nzvc);
      __emu_setgpr(Cpu, 2, 0);
      setIcc(nzvc);
      Cpu->Super.HostFlags |= noise;
      runBlock({branch(cond, false, 3), IncG2});
      EXPECT_EQ(Cpu->pc, taken(cond, nzvc) ? CodePage + 12 : CodePage + 8);
      EXPECT_EQ(reg(2), 1u);
    }
}

TEST_F(TransferEmitter, CarryConsumersReadOnlyTheCarryOfHostFlags) {
  const uint32_t addxG2 = 0x84402000; // addx %g0, 0, %g2: %g2 = C
  const uint32_t subxG3 = 0x86603fff; // subx %g0, -1, %g3: %g3 = 1 - C
  const uint64_t noise = 0xffffffff00000000ull | 0x0634;
  for (unsigned nzvc = 0; nzvc < 16; ++nzvc) {
    SCOPED_TRACE(testing::Message() << "icc " << nzvc);
    setIcc(nzvc);
    Cpu->Super.HostFlags |= noise;
    runBlock({addxG2, subxG3});
    EXPECT_EQ(reg(2), nzvc & 1);
    EXPECT_EQ(reg(3), 1 - (nzvc & 1));
  }
}

TEST_F(TransferEmitter, ACarryConsumerTakesTheCarryOfTheCcInstructionBefore) {
  // addcc, subcc and andcc %g1, %g4, %g0, then a consumer of the carry
  // right after it or past an instruction that changes the host flags
  // (xor %g5, 1, %g5), with HostFlags holding the opposite carry before.
  constexpr uint32_t AddxToG2 = 0x84404004;   // addx %g1, %g4, %g2
  constexpr uint32_t SubxOneToG3 = 0x86603fff; // subx %g0, -1, %g3
  constexpr uint32_t SubxccToG3 = 0x86e04004; // subxcc %g1, %g4, %g3
  constexpr uint32_t XorG5 = 0x8a196001;      // xor %g5, 1, %g5
  struct Op {
    uint32_t word;
    unsigned (*carry)(uint32_t, uint32_t);
  };
  const Op ops[] = {
      {0x80804004, [](uint32_t a, uint32_t b) { return unsigned(a + b < a); }},
      {0x80a04004, [](uint32_t a, uint32_t b) { return unsigned(a < b); }},
      {0x80884004, [](uint32_t, uint32_t) { return 0u; }},
  };
  const uint32_t pairs[][2] = {{0, 0}, {1, 2}, {0xffffffff, 1},
                               {0x80000000, 0x80000000}, {5, 3}};
  for (const Op &op : ops)
    for (const auto &pair : pairs)
      for (bool between : {false, true}) {
        uint32_t a = pair[0], b = pair[1];
        unsigned c = op.carry(a, b);
        SCOPED_TRACE(testing::Message() << std::hex << op.word << " " << a
                                        << " " << b << " between " << between);
        std::vector<uint32_t> head = {op.word};
        if (between)
          head.push_back(XorG5);
        auto runWith = [&](uint32_t consumer) {
          __emu_setgpr(Cpu, 1, a);
          __emu_setgpr(Cpu, 4, b);
          __emu_setgpr(Cpu, 5, 0);
          setIcc(c ? 0 : 1);
          std::vector<uint32_t> words = head;
          words.push_back(consumer);
          Outcome out = runBlock(words);
          EXPECT_EQ(out.Trap, NoTrap);
          EXPECT_EQ(reg(5), between ? 1u : 0u);
        };
        runWith(AddxToG2);
        EXPECT_EQ(reg(2), a + b + c);
        runWith(SubxOneToG3);
        EXPECT_EQ(reg(3), 1 - c);
        runWith(SubxccToG3);
        uint32_t r = a - b - c;
        bool v = ((a ^ b) & (a ^ r)) >> 31;
        unsigned borrow = uint64_t(a) < uint64_t(b) + c;
        EXPECT_EQ(reg(3), r);
        EXPECT_EQ(sparc::hostFlagsToIcc(Cpu->Super.HostFlags) >> 20,
                  (r >> 31) << 3 | unsigned(r == 0) << 2 | unsigned(v) << 1 |
                      borrow);
      }
}

TEST_F(TransferEmitter, ACarryConsumerInADelaySlotTakesTheIccOfItsBranch) {
  // subcc %g1, %g4, %g0 sets C; the delay slot's addx %g0, 0, %g2 after a
  // branch that tests it runs with that carry on both ways.
  constexpr uint32_t AddxCToG2 = 0x84402000;
  const uint32_t pairs[][2] = {{1, 2}, {2, 1}};
  for (const auto &pair : pairs)
    for (unsigned cond : {3u, 5u, 9u, 13u}) {
      SCOPED_TRACE(testing::Message() << pair[0] << " " << pair[1] << " cond "
                                      << cond);
      unsigned c = pair[0] < pair[1];
      __emu_setgpr(Cpu, 1, pair[0]);
      __emu_setgpr(Cpu, 4, pair[1]);
      __emu_setgpr(Cpu, 2, 0x5a5a5a5a);
      setIcc(c ? 0 : 1);
      runBlock({0x80a04004, branch(cond, false, 3), AddxCToG2});
      EXPECT_EQ(reg(2), c);
    }
}

TEST_F(TransferEmitter, AnnulledDelaySlotsRunOnlyWhenTaken) {
  struct Case {
    unsigned cond;
    unsigned nzvc;
    uint32_t pc;
    uint32_t g2;
  };
  const Case cases[] = {
      {9, 0, CodePage + 12, 1},  // bne,a taken: the slot runs
      {9, 4, CodePage + 8, 0},   // bne,a not taken: the slot is annulled
      {8, 0, CodePage + 12, 0},  // ba,a: never the slot
      {0, 0, CodePage + 8, 0},   // bn,a: never the slot
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "cond " << c.cond << " icc " << c.nzvc);
    __emu_setgpr(Cpu, 2, 0);
    setIcc(c.nzvc);
    runBlock({branch(c.cond, true, 3), IncG2});
    EXPECT_EQ(Cpu->pc, c.pc);
    EXPECT_EQ(Cpu->npc, c.pc + 4);
    EXPECT_EQ(reg(2), c.g2);
  }
}

// The countdown loop of the interpreter benchmark: subcc sets icc for the
// bne after it, whose delay slot runs on both paths.
TEST_F(TransferEmitter, ACountdownLoopBranchesBackUntilZero) {
  __emu_setgpr(Cpu, 1, 2);
  __emu_setgpr(Cpu, 2, 0);
  runBlock({DecG1cc, branch(9, false, -1), IncG2});
  EXPECT_EQ(reg(1), 1u);
  EXPECT_EQ(Cpu->pc, CodePage);
  runBlock({DecG1cc, branch(9, false, -1), IncG2});
  EXPECT_EQ(reg(1), 0u);
  EXPECT_EQ(Cpu->pc, CodePage + 12);
  EXPECT_EQ(reg(2), 2u);
}

TEST_F(TransferEmitter, CallLinksItsOwnAddressInO7) {
  __emu_setgpr(Cpu, 2, 0);
  Outcome out = runBlock({Nop, call(0x40), IncG2});
  EXPECT_EQ(out.Trap, NoTrap);
  EXPECT_EQ(reg(15), CodePage + 4);
  EXPECT_EQ(Cpu->pc, CodePage + 4 + 0x100);
  EXPECT_EQ(reg(2), 1u);
}

TEST_F(TransferEmitter, JmplLinksAndJumpsToAnAlignedTarget) {
  struct Case {
    const char *form;
    uint32_t word;
    unsigned rd;
    uint32_t target; // from %g3 = RamBase + 0x100, %g4 = 0x20
  };
  const Case cases[] = {
      {"jmpl %g3 + 8, %o7", JmplG3To07, 15, RamBase + 0x108},
      {"jmpl %g3 + %g0, %o7", 0x9fc0c000, 15, RamBase + 0x100},
      {"jmpl %g3 + %g4, %o7", 0x9fc0c004, 15, RamBase + 0x120},
      {"jmpl %g3 + %g0, %g3", 0x87c0c000, 3, RamBase + 0x100},
      {"jmpl %g3 + 8, %g0", 0x81c0e008, 0, RamBase + 0x108},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.form);
    __emu_setgpr(Cpu, 3, RamBase + 0x100);
    __emu_setgpr(Cpu, 4, 0x20);
    __emu_setgpr(Cpu, 15, 0x1234);
    // A jmpl past the page's first word links its own address; a return
    // links nothing.
    Outcome out = runBlock({Nop, c.word, Nop});
    EXPECT_EQ(out.Trap, NoTrap);
    EXPECT_EQ(reg(c.rd), c.rd ? CodePage + 4 : 0u);
    EXPECT_EQ(reg(15), c.rd == 15 ? CodePage + 4 : 0x1234u);
    EXPECT_EQ(reg(4), 0x20u);
    EXPECT_EQ(Cpu->pc, c.target);
    EXPECT_EQ(Cpu->npc, c.target + 4);
  }
}

// The target is formed before the delay slot: a slot that writes the
// source register, or loads into it through a call out, leaves it; a nop
// slot, after which the target is taken from its host register, too.
TEST_F(TransferEmitter, JmplJumpsToTheTargetItFormedBeforeItsDelaySlot) {
  struct Case {
    const char *slot;
    uint32_t word;
    uint32_t g3; // after the slot
  };
  const Case cases[] = {
      {"nop", Nop, RamBase + 0x100},
      {"add %g3, 4, %g3", 0x8600e004, RamBase + 0x104},
      {"ld [%g5], %g3", 0xc6014000, 0x5678},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.slot);
    __emu_setgpr(Cpu, 3, RamBase + 0x100);
    __emu_setgpr(Cpu, 5, RamBase + 0x200);
    setPhys(RamBase + 0x200, 0x5678);
    Outcome out = runBlock({JmplG3To07, c.word});
    EXPECT_EQ(out.Trap, NoTrap);
    EXPECT_EQ(reg(3), c.g3);
    EXPECT_EQ(reg(15), CodePage);
    EXPECT_EQ(Cpu->pc, RamBase + 0x108);
    EXPECT_EQ(Cpu->npc, RamBase + 0x10c);
  }
}

TEST_F(TransferEmitter, JmplToAMisalignedTargetTrapsBeforeLinking) {
  __emu_setgpr(Cpu, 3, RamBase + 0x102);
  __emu_setgpr(Cpu, 15, 0x1234);
  uint32_t window = Cpu->psr & PsrCwpMask;
  Outcome out = runBlock({JmplG3To07, Nop});
  EXPECT_EQ(out.Trap, 7u);
  EXPECT_EQ(out.TrapPc, CodePage);
  EXPECT_EQ(out.TrapNpc, CodePage + 4);
  // %o7 of the trapping window is %i7 of the trap window.
  emu__sparcSetPsr(Cpu, (Cpu->psr & ~PsrCwpMask) | window);
  EXPECT_EQ(reg(15), 0x1234u);
}

} // namespace
} // namespace bttest
} // namespace vorn
