//===- HeldRegistersTest.cpp - Guest registers read from host registers ---===//
//
// A block of the translator reads a guest register from the host register
// that an earlier instruction left it in. Each case is a block whose later
// instructions would read a stale host register if that knowledge outlived
// a write of the host register or of the guest register: by an earlier
// operand of the same instruction, by an instruction with an emitter of
// its own, by a device during a load, by a window change. Each
// instruction's colours move to host registers that hold nothing read
// later, so a long random run checks that no choice of hosts loses a value.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace bttest::held_registers {
namespace {

constexpr unsigned G1 = 1, G2 = 2, G3 = 3, G4 = 4, G5 = 5, O0 = 8, Sp = 14;

class HeldRegisters : public EmittedCodeBoard {
protected:
  /// Runs \p lines as one translated block, which must run to its end.
  void runBlock(const std::vector<const char *> &lines) {
    std::vector<uint32_t> words;
    for (const char *line : lines)
      words.push_back(assemble(line));
    runWords(words);
  }
  void runWords(const std::vector<uint32_t> &words) {
    Outcome out = runTranslated(words);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(out.Left, 0);
    EXPECT_EQ(Cpu->pc, CodePage + 4 * uint32_t(words.size()));
    EXPECT_EQ(uint64_t(Cpu->Super.Super.Steps), words.size());
  }
  uint32_t reg(unsigned n) { return __emu_getgpr(Cpu, n); }
  void setReg(unsigned n, uint32_t v) { __emu_setgpr(Cpu, n, v); }
};

// add rr's plan takes rs1 into r9, rs2 into r8 and makes rd in rbx; add
// with an immediate takes rs1 into r8. So, unless its colours move to
// other hosts, the second instruction loads %g3 into r8, over the %g2 that
// the first left there; either way the third must read %g2's value.
TEST_F(HeldRegisters, AnOperandLoadedOverAHeldRegisterIsReadAgain) {
  setReg(G1, 10);
  setReg(G2, 20);
  runBlock({"add %g1, %g2, %g3", "add %g3, 1, %g4", "add %g2, %g4, %g5"});
  EXPECT_EQ(reg(G3), 30u);
  EXPECT_EQ(reg(G4), 31u);
  EXPECT_EQ(reg(G5), 51u);
}

// umul has an emitter of its own, which writes rbx and r8; %g3, which the
// add before it left in rbx, must come from the record afterwards, and
// so must the %g2 that umul wrote.
TEST_F(HeldRegisters, AnInstructionWithItsOwnEmitterEndsTheRun) {
  setReg(G1, 7);
  setReg(G2, 5);
  runBlock({"add %g1, %g2, %g3", "umul %g1, %g1, %g2", "add %g3, %g0, %g4",
            "add %g2, %g0, %g5"});
  EXPECT_EQ(reg(G2), 49u);
  EXPECT_EQ(reg(G4), 12u);
  EXPECT_EQ(reg(G5), 49u);
}

// A product whose rd is an operand held alone in a host register replaces
// it there: the other operand, rd's old value and what shares no host with
// rd must come through, and Y takes the high word.
TEST_F(HeldRegisters, AProductOverAnOperandHeldAloneKeepsTheOthers) {
  setReg(G1, 0x10000);
  setReg(G2, 3);
  setReg(G3, 0xfffffffeu);
  runBlock({"add %g2, 4, %g2", "umul %g2, %g1, %g2", "add %g2, %g1, %g4",
            "smul %g3, %g2, %g2", "add %g2, %g3, %g5"});
  uint32_t product = 7 * 0x10000;
  EXPECT_EQ(reg(G4), product + 0x10000);
  int64_t signedProduct = int64_t(-2) * int64_t(product);
  EXPECT_EQ(reg(G2), uint32_t(signedProduct));
  EXPECT_EQ(Cpu->asr[0], uint32_t(uint64_t(signedProduct) >> 32)); // Y
  EXPECT_EQ(reg(G5), uint32_t(signedProduct) + 0xfffffffeu);
  EXPECT_EQ(reg(G1), 0x10000u);
  EXPECT_EQ(reg(G3), 0xfffffffeu);
}

// A product whose 64 bits reach past the low word leaves rd zero-extended
// in its host register: a load then takes that register as its address,
// on the page that the first load put into the ATC.
TEST_F(HeldRegisters, AProductTakenAsAnAddressIsItsLowWord) {
  constexpr uint32_t Data = RamBase + 0x1000;
  struct Case {
    const char *multiply;
    uint32_t a, b, y;
  } cases[] = {
      // (2^32 - 16) * 0xfbffff00 and -16 * 0x0bffff00, both Data modulo
      // 2^32.
      {"umul %g1, %g2, %g3", 0xfffffff0u, 0xfbffff00u, 0xfbfffef0u},
      {"smul %g1, %g2, %g3", 0xfffffff0u, 0x0bffff00u, 0xffffffffu},
  };
  setPhys(Data, 0x12345678);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.multiply);
    setReg(G1, c.a);
    setReg(G2, c.b);
    setReg(G5, Data);
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    runBlock({"ld [%g5 + %g0], %g0", c.multiply, "ld [%g3 + %g0], %g4"});
    EXPECT_EQ(reg(G3), Data);
    EXPECT_EQ(Cpu->asr[0], c.y); // Y
    EXPECT_EQ(reg(G4), 0x12345678u);
  }
}

// A device read is a call out, which may clobber host registers, and the
// device may write guest registers: after it, the address register that
// the load left in a host register comes from the record again.
TEST_F(HeldRegisters, ADeviceReadWritingRegistersIsSeenAfterIt) {
  setReg(G4, translatedtest::DeviceBase);
  Dev->Cells[1] = 5;
  Dev->OnRead = [this] { setReg(G4, 77); };
  runBlock({"ld [%g4 + 4], %g5", "add %g4, %g0, %g3"});
  EXPECT_EQ(reg(G5), 5u);
  EXPECT_EQ(reg(G3), 77u);
}

// After a save, %o0 names another register than the one an instruction
// before it wrote.
TEST_F(HeldRegisters, AWindowChangeEndsTheRun) {
  emu__sparcSetPsr(Cpu, PsrS | 2);
  emu__sparcSetWim(Cpu, 0);
  *Cpu->gpr_map[1][O0] = 0x77;
  setReg(Sp, 0x40010000);
  constexpr uint32_t SaveSpMinus96 = 0x9de3bfa0; // save %sp, -96, %sp
  runWords({assemble("or %g0, 5, %o0"), SaveSpMinus96,
            assemble("add %o0, %g0, %g4")});
  EXPECT_EQ(Cpu->psr & 7, 1u);
  EXPECT_EQ(reg(G4), 0x77u);
  EXPECT_EQ(*Cpu->gpr_map[2][O0], 5u);
}

// A register read from a host register gives the value of the record, in
// a run of dependent instructions long enough to hold several at once.
TEST_F(HeldRegisters, ARunOfDependentInstructionsMatchesTheRecord) {
  setReg(G1, 1);
  setReg(G2, 2);
  setReg(O0, 3);
  std::vector<const char *> lines;
  for (int i = 0; i < 6; ++i)
    lines.insert(lines.end(), {"add %g1, %g2, %g3", "add %g2, %o0, %g1",
                               "or %g0, %g3, %o0", "add %g1, 3, %g2"});
  runBlock(lines);
  uint32_t g1 = 1, g2 = 2, o0 = 3, g3 = 0;
  for (int i = 0; i < 6; ++i) {
    g3 = g1 + g2;
    g1 = g2 + o0;
    o0 = g3;
    g2 = g1 + 3;
  }
  EXPECT_EQ(reg(G1), g1);
  EXPECT_EQ(reg(G2), g2);
  EXPECT_EQ(reg(G3), g3);
  EXPECT_EQ(reg(O0), o0);
}

// A delay slot reads what host registers held before its branch, on both
// ways out, but not what the branch's test wrote: ble reads the stored
// flags into host registers, rbx among them, where the add before it left
// %g3.
TEST_F(HeldRegisters, ADelaySlotReadsRegistersHeldBeforeItsBranch) {
  std::vector<uint32_t> words = {
      assemble("subcc %g4, %g5, %g0"), assemble("add %g1, %g2, %g3"),
      assemble("or %g0, %g3, %g7"),    0x04800010, // ble .+0x40
      assemble("add %g3, 1, %g6")};
  for (bool taken : {true, false}) {
    SCOPED_TRACE(taken);
    setReg(G1, 10);
    setReg(G2, 20);
    setReg(G4, taken ? 1 : 3);
    setReg(G5, 2);
    setReg(6, 0);
    Outcome out = runTranslated(words);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(reg(G3), 30u);
    EXPECT_EQ(reg(6), 31u);
    EXPECT_EQ(reg(7), 30u);
    EXPECT_EQ(Cpu->pc, taken ? CodePage + 12 + 0x40 : CodePage + 20);
  }
}

// The tagged subtract that traps on overflow plans more values than the
// holdable registers less the two its operands are held in (the add and
// the branch before it leave them there): it finds a host for each only
// in a block emitted again with nothing held.
TEST_F(HeldRegisters, APlanWiderThanTheFreeHostsIsEmittedHoldingNothing) {
  std::vector<uint32_t> words = {
      assemble("addxcc %i6, -1660, %l0"), 0x38800002, // bgu,a .+8
      assemble("sethi 0, %g0"), assemble("tsubcctv %i6, %l0, %i4")};
  for (uint32_t fp : {0x40007000u, 0x400u}) {
    SCOPED_TRACE(fp);
    Cpu->Super.HostFlags = 0;
    setReg(30, fp);
    Outcome out = runTranslated(words);
    EXPECT_EQ(out.Trap, 0u);
    EXPECT_EQ(reg(16), fp - 1660);
    EXPECT_EQ(reg(28), 1660u);
    EXPECT_EQ(Cpu->pc, CodePage + 16);
  }
}

// Random arithmetic, multiplies, word, halfword and byte loads and stores
// over globals and windowed registers, and short forward branches on a
// compare, with a model of the registers and of the data words at %g7. A
// branch is two lines, the compare and the branch word ("0x..."), and the
// instruction made after it is its delay slot.
class RandomProgram {
public:
  static constexpr uint32_t Data = RamBase + 0x1000;
  static constexpr unsigned DataWords = 16;

  RandomProgram(unsigned seed, std::vector<unsigned> regs)
      : Regs(std::move(regs)), Rng(seed) {
    for (unsigned r : Regs)
      Model[r] = Rng();
    Model[7] = Data;
    for (unsigned i = 0; i < 4 * DataWords; ++i)
      Memory[i] = uint8_t(Rng());
  }

  /// \p count instructions, memory accesses among them when \p memory,
  /// and up to \p branches forward branches, each within them.
  std::vector<std::string> make(unsigned count, bool memory = true,
                                unsigned branches = 0) {
    std::vector<std::string> lines;
    // No branch lies among what another skips (one item, two words).
    unsigned free = 0;
    for (unsigned k = 0; k < count; ++k) {
      if (branches > 0 && k >= free && k + 2 < count && pick(4) == 0) {
        --branches;
        Op b;
        b.kind = Branch;
        b.rs1 = Regs[pick(unsigned(Regs.size()))];
        b.rs2 = Regs[pick(unsigned(Regs.size()))];
        b.at = pick(4);                        // the condition
        b.immediate = pick(2) == 0;            // annulling
        b.bytes = pick(std::min(4u, count - k - 1)); // skipped after the slot
        free = k + 1 + b.bytes;
        Ops.push_back(b);
        static const uint32_t conds[] = {1, 9, 3, 12}; // be bne bl bgu
        char word[16];
        std::snprintf(word, sizeof word, "0x%08x",
                      uint32_t(b.immediate) << 29 | conds[b.at] << 25 |
                          0x00800000 | (b.bytes + 2));
        lines.push_back(std::string("subcc ") + Names[b.rs1] + ", " +
                        Names[b.rs2] + ", %g0");
        lines.push_back(word);
      }
      Op op;
      op.rd = Regs[pick(unsigned(Regs.size()))];
      op.rs1 = Regs[pick(unsigned(Regs.size()))];
      op.rs2 = Regs[pick(unsigned(Regs.size()))];
      op.imm = pick(4) == 0 ? 0 : pick(4096);
      op.immediate = pick(2) == 0;
      op.kind = pick(memory ? 10 : 6);
      static const unsigned widths[] = {4, 2, 1};
      op.bytes = widths[pick(3)];
      op.at = pick(4 * DataWords / op.bytes) * op.bytes;
      Ops.push_back(op);
      lines.push_back(text(op));
    }
    return lines;
  }
  /// Runs the instructions made from the \p first on the model; the
  /// steps they took.
  uint32_t run(size_t first = 0) {
    uint32_t steps = 0;
    for (size_t i = first; i < Ops.size(); ++i) {
      const Op &op = Ops[i];
      if (op.kind != Branch) {
        apply(op);
        ++steps;
        continue;
      }
      uint32_t a = Model[op.rs1], b = Model[op.rs2];
      bool taken[] = {a == b, a != b, int32_t(a) < int32_t(b), a > b};
      steps += 2;
      if (taken[op.at] || !op.immediate) {
        apply(Ops[i + 1]);
        ++steps;
      }
      i += 1 + (taken[op.at] ? op.bytes : 0);
    }
    return steps;
  }
  /// The steps of the longest way through the instructions from \p first.
  uint32_t longest(size_t first = 0) const {
    uint32_t steps = 0;
    for (size_t i = first; i < Ops.size(); ++i) {
      if (Ops[i].kind != Branch) {
        ++steps;
        continue;
      }
      uint32_t taken = 3 + longest(i + 2 + Ops[i].bytes);
      uint32_t notTaken = (Ops[i].immediate ? 2 : 3) + longest(i + 2);
      return steps + std::max(taken, notTaken);
    }
    return steps;
  }
  uint32_t load(unsigned at, unsigned bytes) const {
    uint32_t v = 0;
    for (unsigned b = 0; b < bytes; ++b)
      v = v << 8 | Memory[at + b];
    return v;
  }
  size_t size() const { return Ops.size(); }

  std::vector<unsigned> Regs;
  uint32_t Model[32] = {};
  uint8_t Memory[4 * DataWords];
  static constexpr const char *Names[32] = {
      "%g0", "%g1", "%g2", "%g3", "%g4", "%g5", "%g6", "%g7",
      "%o0", "%o1", "%o2", "%o3", "%o4", "%o5", "%sp", "%o7",
      "%l0", "%l1", "%l2", "%l3", "%l4", "%l5", "%l6", "%l7",
      "%i0", "%i1", "%i2", "%i3", "%i4", "%i5", "%fp", "%i7"};

private:
  /// A branch keeps its condition in at, its annul bit in immediate and
  /// how many instructions it skips after its delay slot in bytes.
  static constexpr unsigned Branch = 10;
  struct Op {
    unsigned kind, rd, rs1, rs2, imm, bytes, at;
    bool immediate;
  };
  unsigned pick(unsigned count) { return unsigned(Rng() % count); }
  static std::string text(const Op &op) {
    std::string operand =
        op.immediate ? std::to_string(op.imm) : std::string(Names[op.rs2]);
    std::string src = std::string(Names[op.rs1]) + ", " + operand + ", " +
                      Names[op.rd];
    static const char *ops[] = {"add", "sub", "xor", "or", "and", "umul"};
    if (op.kind < 6)
      return std::string(ops[op.kind]) + " " + src;
    std::string place = "[%g7 + " + std::to_string(op.at) + "]";
    static const char *loads[] = {"", "ldub", "lduh", "", "ld"};
    static const char *stores[] = {"", "stb", "sth", "", "st"};
    if (op.kind >= 8)
      return std::string(stores[op.bytes]) + " " + Names[op.rs1] + ", " +
             place;
    return std::string(loads[op.bytes]) + " " + place + ", " + Names[op.rd];
  }
  void apply(const Op &op) {
    uint32_t a = Model[op.rs1];
    uint32_t second = op.immediate ? op.imm : Model[op.rs2];
    uint32_t results[] = {a + second, a - second, a ^ second, a | second,
                          a & second, uint32_t(uint64_t(a) * second)};
    if (op.kind < 6)
      Model[op.rd] = results[op.kind];
    else if (op.kind >= 8)
      for (unsigned i = 0; i < op.bytes; ++i)
        Memory[op.at + i] = uint8_t(a >> (8 * (op.bytes - 1 - i)));
    else
      Model[op.rd] = load(op.at, op.bytes);
    Model[0] = 0;
  }

  std::mt19937 Rng;
  std::vector<Op> Ops;
};

// Random runs against the model. Each seed has a board of its own, so that
// its block is translated afresh.
class RandomHeldRegisters : public HeldRegisters,
                            public ::testing::WithParamInterface<unsigned> {
protected:
  void setUp(const RandomProgram &p) {
    for (unsigned r : p.Regs)
      setReg(r, p.Model[r]);
    setReg(7, RandomProgram::Data);
    for (unsigned i = 0; i < RandomProgram::DataWords; ++i)
      setPhys(RandomProgram::Data + 4 * i, p.load(4 * i, 4));
  }
  void expectModel(const RandomProgram &p) {
    for (unsigned r : p.Regs)
      EXPECT_EQ(reg(r), p.Model[r]) << RandomProgram::Names[r];
    for (unsigned i = 0; i < RandomProgram::DataWords; ++i)
      EXPECT_EQ(phys(RandomProgram::Data + 4 * i), p.load(4 * i, 4))
          << "word " << i;
  }
};

TEST_P(RandomHeldRegisters, RunsMatchAModelOfRegistersAndMemory) {
  RandomProgram p(GetParam(),
                  {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 16, 17, 18, 24, 25});
  setUp(p);
  std::vector<std::string> lines = p.make(40);
  std::vector<const char *> text;
  for (const std::string &line : lines)
    text.push_back(line.c_str());
  runBlock(text);
  p.run();
  expectModel(p);
}

// The same as the body of a loop that runs itself (%g6 rounds, the last
// instruction in its delay slot), with forward branches in it that the
// block goes on past, which may be left for an event at the start of a
// round; more registers than host registers, so that some go to the record
// and come back on the way round.
TEST_P(RandomHeldRegisters, LoopsMatchAModelOfRegistersAndMemory) {
  constexpr unsigned G6 = 6;
  constexpr int64_t Start = 100;
  RandomProgram p(GetParam(),
                  {1, 2, 3, 4, 5, 8, 9, 10, 11, 16, 17, 18, 24, 25});
  setUp(p);
  std::mt19937 rng(GetParam() * 7919u);
  std::vector<std::string> body = p.make(4 + rng() % 16, true, 2);
  size_t slotOp = p.size();
  std::vector<std::string> slot = p.make(1, rng() % 2 == 0);
  std::vector<uint32_t> words;
  for (const std::string &line : body)
    words.push_back(line.rfind("0x", 0) == 0
                        ? uint32_t(std::stoul(line, nullptr, 16))
                        : assemble(line.c_str()));
  words.push_back(assemble("subcc %g6, 1, %g6"));
  // bne back to the first word.
  words.push_back(0x12800000 | (uint32_t(-int32_t(words.size())) & 0x3fffff));
  words.push_back(assemble(slot[0].c_str()));
  for (uint32_t i = 0; i < words.size(); ++i)
    setPhys(CodePage + 4 * i, words[i]);
  setPhys(CodePage + 4 * uint32_t(words.size()), 0); // unimp
  // The block's start checks for its longest way.
  uint32_t longest = p.longest() + 2;
  uint32_t rounds = 1 + rng() % 5;
  int64_t nextEvent =
      Start + int64_t(rng() % (uint32_t(words.size()) * (rounds + 1)));
  setReg(G6, rounds);
  Rt->translate(CodePage, CodePage, 1024);
  memory::CodeFragment *f =
      Rt->fragments->findFragment(int(Cpu->Super.CPUId), CodePage);
  ASSERT_TRUE(f && f->Code.Data);
  EXPECT_EQ(f->TakenTarget, f) << "the loop is not linked to itself";
  sparc::setPc(Cpu, CodePage);
  Cpu->Super.BlockSteps = Start;
  Cpu->Super.Super.Steps = Start;
  Cpu->Super.Super.NextEvent = nextEvent;
  Outcome out = run(f->Code.Data);
  int64_t steps = Start;
  uint32_t done = 0;
  for (; done < rounds && steps + longest <= nextEvent; ++done)
    steps += p.run(0) + 2;
  (void)slotOp;
  EXPECT_EQ(out.Trap, 0u);
  // Left for the event at the start of a round, or after a store or load
  // of the round before that missed the cache and found it due next.
  if (done < rounds)
    EXPECT_TRUE(out.Result == 1 || out.Left == voCER_Event);
  else
    EXPECT_TRUE(out.Result == 0 && out.Left == 0);
  EXPECT_EQ(reg(G6), rounds - done);
  EXPECT_EQ(Cpu->pc,
            CodePage + (done < rounds ? 0 : 4 * uint32_t(words.size())));
  EXPECT_EQ(Cpu->Super.Super.Steps, steps);
  expectModel(p);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomHeldRegisters,
                         ::testing::Range(1u, 25u));

// rd := rd + x, whichever operand rd is and whether it was held or
// loaded: the sum must take the other operand, and a later read of rd the
// new value. From %g3 = 30, %g4 = 4, %o0 = 5; each case on a board of its
// own.
struct AddIntoCellCase {
  std::vector<const char *> lines;
  uint32_t g3, g4, o0;
};

const AddIntoCellCase AddIntoCellCases[] = {
    {{"add %g3, %g4, %g3"}, 34, 4, 5},
    {{"add %g4, %g3, %g3"}, 34, 4, 5},
    {{"add %g3, %g3, %g3"}, 60, 4, 5},
    {{"add %g3, 7, %g3"}, 37, 4, 5},
    {{"add %o0, %g4, %o0"}, 30, 4, 9},
    {{"add %g4, %o0, %o0"}, 30, 4, 9},
    // Held from the instruction before, then added into and read.
    {{"add %g4, 1, %g4", "add %g4, %g3, %g4", "or %g0, %g4, %o0"}, 30, 35, 35},
    {{"or %g0, %g3, %g1", "add %g3, %g1, %g3", "add %g4, %g3, %o0"}, 60, 4,
     64},
};

class AddIntoCell : public HeldRegisters,
                    public ::testing::WithParamInterface<AddIntoCellCase> {};

TEST_P(AddIntoCell, TheSumTakesTheOtherOperand) {
  const AddIntoCellCase &c = GetParam();
  setReg(G3, 30);
  setReg(G4, 4);
  setReg(O0, 5);
  runBlock(c.lines);
  EXPECT_EQ(reg(G3), c.g3);
  EXPECT_EQ(reg(G4), c.g4);
  EXPECT_EQ(reg(O0), c.o0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddIntoCell,
                         ::testing::ValuesIn(AddIntoCellCases));

// jmpl reads its sources where the instructions before it left them,
// whichever of its operands a host register holds, the target's own
// among them; a link over a held source, and a trap on a misaligned sum,
// see the values of the record. From %g1 = CodePage + 0x40, %g2 = 0x1000,
// %g5 = (CodePage + 0x80) / 4 and the word at JumpData the target
// CodePage + 0x20; each case on a board of its own.
struct JumpCase {
  std::vector<const char *> lines;
  uint32_t target; ///< 0 for a misaligned one
  unsigned rd;
};

constexpr uint32_t JumpData = RamBase + 0x1000;
constexpr uint32_t JumpFrom = CodePage + 0x40;

const JumpCase JumpCases[] = {
    {{"add %g1, 0, %g4", "jmpl %g4 + %g0, %g0"}, JumpFrom, 0},
    {{"add %g1, %g2, %g3", "add %g2, 4, %g4", "jmpl %g3 + %g4, %o7"},
     JumpFrom + 0x2004, 15},
    {{"or %g0, %g1, %g3", "jmpl %g0 + %g3, %o7"}, JumpFrom, 15},
    {{"add %g2, %g2, %g4", "jmpl %g1 + %g4, %g4"}, JumpFrom + 0x2000, 4},
    {{"add %g5, %g5, %g3", "jmpl %g3 + %g3, %g0"}, CodePage + 0x80, 0},
    {{"add %g1, %g2, %g3", "add %g3, %g2, %g4", "add %g4, %g5, %g6",
      "sub %g6, %g5, %o0", "jmpl %o0 + %g2, %o7"},
     JumpFrom + 0x3000, 15},
    // The chain leaves %o0 in the target's host register.
    {{"add %g1, %g2, %g3", "add %g3, %g2, %g4", "add %g4, %g5, %g6",
      "sub %g6, %g5, %o0", "jmpl %g2 + %o0, %o7"},
     JumpFrom + 0x3000, 15},
    {{"ld [%g7 + %g0], %g4", "jmpl %g4 + 8, %g0"}, CodePage + 0x28, 0},
    {{"add %g1, 2, %g4", "jmpl %g4 + %g0, %o7"}, 0, 15},
};

class HeldJump : public HeldRegisters,
                 public ::testing::WithParamInterface<JumpCase> {};

TEST_P(HeldJump, TheTargetAndLinkAreThoseOfTheRecord) {
  const JumpCase &c = GetParam();
  setReg(G1, JumpFrom);
  setReg(G2, 0x1000);
  setReg(G5, (CodePage + 0x80) / 4);
  setReg(7, JumpData);
  setReg(15, 0x1234);
  setPhys(JumpData, CodePage + 0x20);
  std::vector<uint32_t> words;
  for (const char *line : c.lines)
    words.push_back(assemble(line));
  words.push_back(0x01000000); // nop
  uint32_t jump = CodePage + 4 * uint32_t(words.size() - 2);
  Outcome out = runTranslated(words);
  if (!c.target) {
    EXPECT_EQ(out.Trap, 7u);
    EXPECT_EQ(out.TrapPc, jump);
    EXPECT_EQ(out.TrapNpc, jump + 4);
    return;
  }
  EXPECT_EQ(out.Trap, 0u);
  EXPECT_EQ(Cpu->pc, c.target);
  EXPECT_EQ(Cpu->npc, c.target + 4);
  EXPECT_EQ(reg(15), c.rd == 15 ? jump : 0x1234u);
  if (c.rd && c.rd != 15) {
    EXPECT_EQ(reg(c.rd), jump);
  }
  EXPECT_EQ(uint64_t(Cpu->Super.Super.Steps), words.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, HeldJump, ::testing::ValuesIn(JumpCases));

} // namespace
} // namespace bttest::held_registers
} // namespace vorn
