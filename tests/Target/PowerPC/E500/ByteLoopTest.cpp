//===- ByteLoopTest.cpp - A string's scan and copy loops as one handler ---===//
//
// The scan (lbzu, cmpwi, bc) and the copy (lbzu, clrlwi, stbu, cmpwi, bc)
// loops of a string run by their first word's round handler: on strings
// of several lengths, bytes and alignments, one crossing into a page the
// ATC has not seen, each bc on CR0 and XER[SO] clear and set, every
// register, CR, the bytes copied, the steps and where it ends come out as
// the loop written out here computes them. A run ending after any step,
// and an interrupt raised at any step, land where one word at a time
// lands; a word rewritten under the round runs as it now reads; a loop
// whose registers overlap keeps its words' own handlers.
//
//===----------------------------------------------------------------------===//

#include "BranchBoard.h"

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vorn {
namespace e500test {
namespace byteloops {

using namespace powerpc::interp;

constexpr uint32_t Source = 0x3000, Target = 0x5000;

/// A loop at Code and what it does, written out: from rA (r3) + 1 on, a
/// byte a round, until the bc on CR0 falls through.
struct Loop {
  const char *Name;
  std::vector<std::string> Words; // two addi r7 and a b 0 follow
  bool Copies;                    // r6 = the byte, stored at rB + 1 too
  unsigned StoreBase;             // rB: r5, or r3 itself
  unsigned ComparedReg;           // r4 or r6
  int Compared;                   // with this
  unsigned Bit;                   // CR0 bit of the bc: 0 LT, 1 GT, 2 EQ
  bool Sense;                     // the bc goes back while the bit is this
  bool Round;                     // the decoder gives the round's handler
};

const Loop loops[] = {
    {"scan bne", {"lbzu r4,1(r3)", "cmpi 0,0,r4,0", "bc 4,2,-2"}, false, 5, 4,
     0, 2, false, true},
    {"scan beq 'a'", {"lbzu r4,1(r3)", "cmpi 0,0,r4,97", "bc 12,2,-2"}, false,
     5, 4, 97, 2, true, true},
    {"scan bgt", {"lbzu r4,1(r3)", "cmpi 0,0,r4,0x20", "bc 12,1,-2"}, false, 5,
     4, 0x20, 1, true, true},
    {"scan bge 'A'", {"lbzu r4,1(r3)", "cmpi 0,0,r4,65", "bc 4,0,-2"}, false,
     5, 4, 65, 0, false, true},
    {"copy bne",
     {"lbzu r4,1(r3)", "rlwinm r6,r4,0,24,31", "stbu r4,1(r5)", "cmpi 0,0,r6,0",
      "bc 4,2,-4"},
     true, 5, 6, 0, 2, false, true},
    {"copy bge ' '",
     {"lbzu r4,1(r3)", "rlwinm r6,r4,0,24,31", "stbu r4,1(r5)",
      "cmpi 0,0,r6,32", "bc 4,0,-4"},
     true, 5, 6, 32, 0, false, true},
    {"copy onto rA", // rB is rA: not a round
     {"lbzu r4,1(r3)", "rlwinm r6,r4,0,24,31", "stbu r4,1(r3)", "cmpi 0,0,r6,0",
      "bc 4,2,-4"},
     true, 3, 6, 0, 2, false, false},
    {"scan of another register", // the compare is not of rT
     {"lbzu r4,1(r3)", "cmpi 0,0,r6,0", "bc 12,2,-2"}, false, 5, 6, 0, 2, true,
     false},
};

/// The strings, each at Source + Offset; the loop starts at the byte
/// before (D = 1).
struct Text {
  const char *Bytes;
  uint32_t Offset;
};
const Text texts[] = {{"", 1},
                      {"a", 1},
                      {"aaab", 2},
                      {"HELLO_world zz", 3},
                      {"\x80\xff\x7f !~", 1},
                      {"ACROSS_THE_PAGE_END", 0x1000 - 7}};

struct State {
  uint32_t Pc, R3, R4, R5, R6, R7, Cr;
  int64_t Steps;
  std::vector<uint8_t> Copied;
};

void expectSame(const State &a, const State &b);

class E500ByteLoop : public BranchBoard {
protected:
  /// The text, 0 around it, and the target filled with 0x5A.
  void writeText(const Text &t) {
    uint32_t from = (Source + t.Offset - 4) & ~3u;
    for (uint32_t a = from; a < from + 2 * std::strlen(t.Bytes) + 16; a += 4)
      poke(a, 0);
    for (size_t i = 0; t.Bytes[i]; ++i)
      pokeByte(Source + t.Offset + uint32_t(i), uint8_t(t.Bytes[i]));
    for (uint32_t a = Target; a < Target + 0x40; a += 4)
      poke(a, 0x5A5A5A5A);
  }
  void pokeByte(uint32_t a, uint8_t v) {
    uint32_t word = peek(a & ~3u);
    unsigned shift = 24 - 8 * (a & 3);
    poke(a & ~3u, (word & ~(0xFFu << shift)) | (uint32_t(v) << shift));
  }
  uint8_t peekByte(uint32_t a) {
    return uint8_t(peek(a & ~3u) >> (24 - 8 * (a & 3)));
  }
  void writeLoop(const Loop &l) {
    forgetDecode();
    // Words that a run counting too few steps would go on to.
    std::vector<std::string> words = l.Words;
    words.insert(words.end(), {"addi r7,r7,1", "addi r7,r7,1", "b 0"});
    load(Code, words);
  }
  /// Registers, CR and XER as each run starts.
  void reset(const Text &t, bool so) {
    setReg(3, Source + t.Offset - 1);
    setReg(4, 0x11111111);
    setReg(5, Target - 1);
    setReg(6, 0x66666666);
    setReg(7, 0);
    Cpu->cr = 0x12345678;
    Cpu->xer = so ? 0x80000000u : 0;
    Cpu->msr = MsrME;
    Cpu->Super.State = voCS_Nominal; // out of an interrupt handler's b 0
    setPc(Code);
  }
  State state(int64_t start) {
    State s{pc(),    reg(3),  reg(4),         reg(5), reg(6),
            reg(7),  Cpu->cr, steps() - start, {}};
    for (uint32_t a = Target; a < Target + 0x20; ++a)
      s.Copied.push_back(peekByte(a));
    return s;
  }
  /// The loop written out: the state once it has fallen through.
  State expected(const Loop &l, const Text &t, bool so) {
    std::map<uint32_t, uint8_t> memory;
    for (uint32_t a = Target; a < Target + 0x20; ++a)
      memory[a] = 0x5A;
    std::string bytes = t.Bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
      memory[Source + t.Offset + uint32_t(i)] = uint8_t(bytes[i]);
    uint32_t r[7] = {0, 0, 0, Source + t.Offset - 1, 0x11111111, Target - 1,
                     0x66666666};
    State s{Code + 4 * uint32_t(l.Words.size()), 0, 0, 0, 0, 0, 0, 0, {}};
    uint32_t field = 0;
    for (int round = 0; round < 0x1000; ++round) {
      r[4] = memory[++r[3]];
      if (l.Copies) {
        r[6] = r[4];
        memory[++r[l.StoreBase]] = uint8_t(r[4]);
      }
      s.Steps += int64_t(l.Words.size());
      int32_t a = int32_t(r[l.ComparedReg]), b = l.Compared;
      field = (a < b ? 8u : a > b ? 4u : 2u) | (so ? 1u : 0u);
      if (bool((field >> (3 - l.Bit)) & 1) != l.Sense)
        break;
    }
    s.R3 = r[3];
    s.R4 = r[4];
    s.R5 = r[5];
    s.R6 = r[6];
    s.Cr = (0x12345678u & 0x0FFFFFFFu) | (field << 28);
    for (uint32_t a = Target; a < Target + 0x20; ++a)
      s.Copied.push_back(memory[a]);
    return s;
  }
  /// Runs the loop to its end by single steps: each word by its own
  /// handler, as the run ends after every step.
  int64_t stepsToEnd(const Loop &l) {
    int64_t n = 0;
    while (pc() != Code + 4 * uint32_t(l.Words.size())) {
      step(1);
      ++n;
    }
    return n;
  }
  static std::string name(const Loop &l, const Text &t, bool so) {
    return std::string(l.Name) + " on \"" + t.Bytes + "\" so=" +
           std::to_string(so);
  }
  /// Runs the loop on \p t in one run twice (the first may decode it) and
  /// checks each against the loop written out.
  void expectRunsTwice(const Loop &l, const Text &t, bool so) {
    State want = expected(l, t, so);
    for (int run = 0; run < 2; ++run) {
      writeText(t);
      reset(t, so);
      int64_t start = steps();
      step(uint64_t(want.Steps));
      expectSame(state(start), want);
    }
  }
  uint32_t roundHandler(const Loop &l) {
    int k = -1;
    for (unsigned i = 0; i < std::size(cr0Branches); ++i)
      if (cr0Branches[i].Bit == l.Bit && cr0Branches[i].Sense == l.Sense)
        k = int(i);
    return uint32_t(
        handlerTable().Round[l.Copies ? Copy : Scan][k]);
  }
};

void expectSame(const State &a, const State &b) {
  EXPECT_EQ(a.Pc, b.Pc);
  EXPECT_EQ(a.R3, b.R3);
  EXPECT_EQ(a.R4, b.R4);
  EXPECT_EQ(a.R5, b.R5);
  EXPECT_EQ(a.R6, b.R6);
  EXPECT_EQ(a.R7, b.R7);
  EXPECT_EQ(a.Cr, b.Cr);
  EXPECT_EQ(a.Steps, b.Steps);
  EXPECT_EQ(a.Copied, b.Copied);
}

// Each loop on each text, SO clear and set, in one run: the first run
// decodes it, the second runs it by the handler the decode gave.
TEST_F(E500ByteLoop, EachLoopComputesAsItsWords) {
  for (const Loop &l : loops)
    for (const Text &t : texts)
      for (bool so : {false, true}) {
        SCOPED_TRACE(name(l, t, so));
        writeLoop(l);
        writeText(t);
        expectRunsTwice(l, t, so);
        uint32_t round = roundHandler(l);
        if (l.Round)
          EXPECT_EQ(slot(Code)->inst.target, round);
        else
          EXPECT_NE(slot(Code)->inst.target, round);
      }
}

// A run that ends after any step, and one that goes on from there to the
// loop's end, land where single steps land.
TEST_F(E500ByteLoop, ARunEndingAfterAnyStepLandsAsWordByWord) {
  for (const Loop &l : loops)
    for (const Text &t : {texts[3], texts[5]}) {
      SCOPED_TRACE(name(l, t, false));
      writeLoop(l);
      writeText(t);
      reset(t, false);
      expectEndsAnywhereAsSingleSteps(
          stepsToEnd(l),
          [&] {
            writeText(t);
            reset(t, false);
          },
          [&](int64_t start) { return state(start); }, expectSame);
    }
}

// An external input raised at any step of the loop is taken at that
// boundary: SRR0 and every register are those of single steps there.
TEST_F(E500ByteLoop, AnInterruptAtAnyStepIsTakenAtThatWord) {
  int64_t id = inputEvent();
  for (const Loop &l : {loops[0], loops[4]}) {
    const Text &t = texts[3];
    SCOPED_TRACE(name(l, t, false));
    writeLoop(l);
    writeText(t);
    reset(t, false);
    expectInputTakenAtAnyStep(
        id, stepsToEnd(l),
        [&] {
          writeText(t);
          reset(t, false);
        },
        [&](int64_t start) { return state(start); },
        [](const State &now, const State &there) {
          EXPECT_EQ(now.R3, there.R3);
          EXPECT_EQ(now.R4, there.R4);
          EXPECT_EQ(now.R5, there.R5 + 1); // the handler's addi
          EXPECT_EQ(now.R6, there.R6);
          EXPECT_EQ(now.Cr, there.Cr);
          EXPECT_EQ(now.Copied, there.Copied);
        });
  }
}

// A word of the round rewritten after the decode, its slot decoded again
// alone: the round's handler stays on the lbzu but the loop runs as its
// words now read.
TEST_F(E500ByteLoop, ARewrittenWordRunsAsItNowReads) {
  /// The loop \p l with word \p i now \p text, and what it does.
  auto rewritten = [](Loop l, unsigned i, const char *text, int compared,
                      unsigned comparedReg, unsigned bit, bool sense,
                      unsigned storeBase) {
    l.Words[i] = text;
    l.Compared = compared;
    l.ComparedReg = comparedReg;
    l.Bit = bit;
    l.Sense = sense;
    l.StoreBase = storeBase;
    return l;
  };
  struct Case {
    const Loop &Was;
    unsigned Word;
    Loop As; // the loop it has become
  } cases[] = {
      {loops[0], 1, rewritten(loops[0], 1, "cmpi 0,0,r4,97", 97, 4, 2, false, 5)},
      {loops[0], 2, rewritten(loops[0], 2, "bc 12,2,-2", 0, 4, 2, true, 5)},
      {loops[1], 1, rewritten(loops[1], 1, "cmpi 0,0,r6,72", 72, 6, 2, true, 5)},
      {loops[4], 2, rewritten(loops[4], 2, "stbu r4,1(r3)", 0, 6, 2, false, 3)},
      {loops[4], 4, rewritten(loops[4], 4, "bc 12,2,-4", 0, 6, 2, true, 5)},
      {loops[5], 3, rewritten(loops[5], 3, "cmpi 0,0,r6,72", 72, 6, 0, false, 5)},
  };
  const Text t{"HEaaLLO a z", 1};
  for (const Case &c : cases) {
    const std::string &now = c.As.Words[c.Word];
    SCOPED_TRACE(std::string(c.Was.Name) + " word " + std::to_string(c.Word) +
                 " -> " + now);
    writeLoop(c.Was);
    writeText(t);
    reset(t, false);
    stepsToEnd(c.Was);
    writeText(t);
    reset(t, false);
    step(uint64_t(expected(c.Was, t, false).Steps)); // by the round's handler
    EXPECT_EQ(slot(Code)->inst.target, roundHandler(c.Was));
    poke(Code + 4 * c.Word, assemble(now));
    slot(Code + 4 * c.Word)->inst.target = uint32_t(Cpu->PseudoUnknown);
    expectRunsTwice(c.As, t, false);
  }
}

} // namespace byteloops
} // namespace e500test
} // namespace vorn
