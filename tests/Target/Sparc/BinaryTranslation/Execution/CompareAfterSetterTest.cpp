//===- CompareAfterSetterTest.cpp - A compare with 0 of a value just made -===//
//
// subcc %g3, 0, %g0 right after the word that made %g3 by a shift or a
// logic operation: the host flags that operation made may stand for the
// compare's test, all of them after a logic operation, ZF and SF alone
// after a shift where the branch after reads Z or N alone. Each case runs
// as a loop that loads a word a round, makes %g3 from it and branches back
// on the compare, and as a block without the branch; the rounds run, the
// registers, icc and steps must be those that an independent model of the
// words gives, on the way out by the branch not taken and by an event
// inside the loop. The words give the shift a carry out and a sign unlike
// the overflow the host flags have, which a branch reading C, V or both N
// and V would misread.
//
//===----------------------------------------------------------------------===//

#include "EmittedCodeBoard.h"

#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Memory/CodeFragment.h"
#include "vorn/Memory/CodeFragmentManager.h"

#include <functional>
#include <ostream>
#include <vector>

namespace vorn {
namespace bttest::compare_after_setter {
namespace {

constexpr unsigned G1 = 1, G3 = 3, G4 = 4, G5 = 5, G6 = 6;
constexpr uint32_t Data = RamBase + 0x1000;
constexpr int64_t Start = 1000;
constexpr uint32_t RoundSteps = 5;
constexpr uint32_t IccN = 8, IccZ = 4;

/// The branch conditions, by their cond field, and their truth on N and Z
/// with V and C clear, as after a compare with 0.
struct Condition {
  const char *name;
  uint32_t cond;
  bool (*holds)(bool n, bool z);
};

const Condition Conditions[] = {
    {"be", 1, [](bool, bool z) { return z; }},
    {"bne", 9, [](bool, bool z) { return !z; }},
    {"bneg", 6, [](bool n, bool) { return n; }},
    {"bpos", 14, [](bool n, bool) { return !n; }},
    {"bl", 3, [](bool n, bool) { return n; }},
    {"bge", 11, [](bool n, bool) { return !n; }},
    {"bg", 10, [](bool n, bool z) { return !z && !n; }},
    {"ble", 2, [](bool n, bool z) { return z || n; }},
    {"bleu", 4, [](bool, bool z) { return z; }},
    {"bgu", 12, [](bool, bool z) { return !z; }},
    {"bcs", 5, [](bool, bool) { return false; }},
    {"bvs", 7, [](bool, bool) { return false; }},
};

/// What makes %g3 from the word loaded into it, with %g4 = Mask.
struct Setter {
  const char *name;
  const char *text;
  uint32_t (*make)(uint32_t);
};

constexpr uint32_t Mask = 0x80ff00f0;

const Setter Setters[] = {
    {"sll by 8", "sll %g3, 8, %g3", [](uint32_t w) { return w << 8; }},
    {"srl by 4", "srl %g3, 4, %g3", [](uint32_t w) { return w >> 4; }},
    {"sra by 1", "sra %g3, 1, %g3",
     [](uint32_t w) { return uint32_t(int32_t(w) >> 1); }},
    {"sll by 0", "sll %g3, 0, %g3", [](uint32_t w) { return w; }},
    {"and", "and %g3, %g4, %g3", [](uint32_t w) { return w & Mask; }},
    {"or", "or %g3, %g4, %g3", [](uint32_t w) { return w | Mask; }},
    {"xor", "xor %g3, %g4, %g3", [](uint32_t w) { return w ^ Mask; }},
    {"add", "add %g3, %g4, %g3", [](uint32_t w) { return w + Mask; }},
};

// Words whose made values take each sign and 0, with a carry out of the
// shifts and a host overflow unlike N: 0x01800000 << 8 is negative with
// the carry set, 0x00800000 << 8 negative with it clear.
const uint32_t Words[] = {0x01800000, 0x00000100, 0x00800000, 0xff000001,
                          0x80000000, 0x00000000, 0x7fffff00, 0x40000001,
                          0xffffffff, 0x00000001};


class CompareAfterSetter : public EmittedCodeBoard {
protected:
  /// Where the model stops: the rounds run and the icc (NZVC) of the last
  /// compare, for a loop that starts at word \p first and may run
  /// \p limit rounds.
  struct Model {
    uint32_t rounds = 0;
    uint32_t icc = 0;
    uint32_t g3 = 0;
    /// The branch was not taken within the words.
    bool ended = false;
  };
  static Model model(const Setter &s, const Condition &c, uint32_t first,
                     uint32_t limit) {
    Model m;
    const uint32_t count = sizeof Words / sizeof Words[0];
    for (uint32_t i = first; i < count && m.rounds < limit; ++i) {
      m.g3 = s.make(Words[i]);
      m.icc = (m.g3 >> 31 ? IccN : 0) | (m.g3 == 0 ? IccZ : 0);
      ++m.rounds;
      if (!c.holds(m.icc & IccN, m.icc & IccZ)) {
        m.ended = true;
        break;
      }
    }
    return m;
  }

  void setWords(const std::vector<uint32_t> &words) {
    for (uint32_t i = 0; i < words.size(); ++i)
      setPhys(CodePage + 4 * i, words[i]);
    setPhys(CodePage + 4 * uint32_t(words.size()), 0); // unimp
  }

  /// The loop: ld [%g6 + %g1], %g3; the setter; subcc %g3, 0, %g0;
  /// b<cond> back to the load; add %g1, 4, %g1 in the delay slot. Runs it
  /// from word \p first up to the next event at \p nextEvent.
  Outcome runLoop(const Setter &s, const Condition &c, uint32_t first,
                  int64_t nextEvent) {
    uint32_t branch = c.cond << 25 | 2u << 22 | (0x3fffffu & uint32_t(-3));
    setWords({assemble("ld [%g6 + %g1], %g3"), assemble(s.text),
              assemble("subcc %g3, 0, %g0"), branch,
              assemble("add %g1, 4, %g1")});
    setRegisters(first);
    memory::CodeFragment *f = translatedBlock();
    return runBlock(f, Start, nextEvent);
  }

  void setRegisters(uint32_t first) {
    Rt->fragments->clearPageFragments(int(Cpu->Super.CPUId), CodePage);
    for (uint32_t i = 0; i < sizeof Words / sizeof Words[0]; ++i)
      setPhys(Data + 4 * i, Words[i]);
    // The icc before is the opposite of any compare's.
    emu__sparcSetPsrIcc(Cpu, 0, 0, 1, 1);
    __emu_setgpr(Cpu, G1, 4 * first);
    __emu_setgpr(Cpu, G3, 0);
    __emu_setgpr(Cpu, G4, Mask);
    __emu_setgpr(Cpu, G5, 0);
    __emu_setgpr(Cpu, G6, Data);
  }

  uint32_t icc() { return sparc::getPsr(Cpu) >> 20 & 0xf; }
};

TEST_F(CompareAfterSetter, EveryBranchSeesTheCompareOfTheValueMade) {
  for (const Setter &s : Setters) {
    for (const Condition &c : Conditions) {
      SCOPED_TRACE(std::string(s.name) + ", " + c.name);
      for (uint32_t first : {0u, 1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(first);
        Model m = model(s, c, first, ~0u);
        if (!m.ended)
          continue;
        Outcome out = runLoop(s, c, first, Start + 1000000);
        ASSERT_EQ(out.Trap, 0u);
        EXPECT_EQ(__emu_getgpr(Cpu, G1), 4 * (first + m.rounds));
        EXPECT_EQ(__emu_getgpr(Cpu, G3), m.g3);
        EXPECT_EQ(icc(), m.icc);
        EXPECT_EQ(Cpu->Super.Super.Steps,
                  Start + int64_t(RoundSteps * m.rounds));
        EXPECT_EQ(Cpu->pc, CodePage + 20);
      }
    }
  }
}

// An event due inside the third round: the loop leaves at that round's
// start, with the icc of the second round's compare.
TEST_F(CompareAfterSetter, AnEventLeavesWithTheIccOfTheRoundBefore) {
  for (const Setter &s : Setters) {
    for (const Condition &c : Conditions) {
      Model whole = model(s, c, 0, ~0u);
      if (whole.ended && whole.rounds < 3)
        continue;
      SCOPED_TRACE(std::string(s.name) + ", " + c.name);
      Model m = model(s, c, 0, 2);
      Outcome out = runLoop(s, c, 0, Start + int64_t(RoundSteps * 2) + 1);
      EXPECT_EQ(out.Result, 1u);
      EXPECT_EQ(__emu_getgpr(Cpu, G1), 8u);
      EXPECT_EQ(__emu_getgpr(Cpu, G3), m.g3);
      EXPECT_EQ(icc(), m.icc);
      EXPECT_EQ(Cpu->pc, CodePage);
      EXPECT_EQ(Cpu->Super.Super.Steps, Start + int64_t(RoundSteps * 2));
    }
  }
}

// Outside a loop icc goes to the record from the host flags: the compare
// there leaves the test's C and V, clear, whatever the setter left.
TEST_F(CompareAfterSetter, ABlockLeavesTheIccOfTheCompare) {
  for (const Setter &s : Setters) {
    SCOPED_TRACE(s.name);
    for (uint32_t i = 0; i < sizeof Words / sizeof Words[0]; ++i) {
      SCOPED_TRACE(i);
      setRegisters(i);
      Model m = model(s, Conditions[0], i, 1);
      Outcome out = runTranslated({assemble("ld [%g6 + %g1], %g3"),
                                   assemble(s.text),
                                   assemble("subcc %g3, 0, %g0")});
      ASSERT_EQ(out.Trap, 0u);
      EXPECT_EQ(__emu_getgpr(Cpu, G3), m.g3);
      EXPECT_EQ(icc(), m.icc);
    }
  }
}

// A word between the setter and the compare that makes other host flags
// (the load's test of its page among them): the branch after the compare
// goes out of the block by Z.
TEST_F(CompareAfterSetter, AWordBetweenLeavesTheCompareItsOwnTest) {
  for (const char *between :
       {"ld [%g6 + %g1], %g5", "subcc %g5, 1, %g0", "add %g5, 1, %g5"}) {
    SCOPED_TRACE(between);
    for (uint32_t i = 0; i < sizeof Words / sizeof Words[0]; ++i) {
      SCOPED_TRACE(i);
      setRegisters(i);
      uint32_t g3 = Words[i] & Mask;
      uint32_t want = (g3 >> 31 ? IccN : 0) | (g3 == 0 ? IccZ : 0);
      Outcome out = runTranslated(
          {assemble("ld [%g6 + %g1], %g3"), assemble("and %g3, %g4, %g3"),
           assemble(between), assemble("subcc %g3, 0, %g0"),
           0x02800004, // be .+16
           assemble("add %g1, 4, %g1")});
      ASSERT_EQ(out.Trap, 0u);
      EXPECT_EQ(icc(), want);
      EXPECT_EQ(Cpu->pc, CodePage + (g3 == 0 ? 32 : 24));
    }
  }
}

} // namespace
} // namespace bttest::compare_after_setter
} // namespace vorn
