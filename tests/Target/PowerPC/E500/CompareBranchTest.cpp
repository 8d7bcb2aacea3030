//===- CompareBranchTest.cpp - A compare and the bc after it -------------===//
//
// A compare into CR0, or andi. or andis., runs the bc on CR0 that follows
// it in its own handler: each still counts its step, the field is written
// with XER[SO], a run or an interrupt may come between the two, and a bc
// rewritten under the pair is run as it now reads. The expected fields and
// outcomes come from the architecture's rules written out here, not from
// the interpreter's.
//
//===----------------------------------------------------------------------===//

#include "BranchBoard.h"

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"

#include <string>

namespace vorn {
namespace e500test {
namespace {

using powerpc::FormId;
using namespace powerpc::interp;

constexpr uint32_t CrBefore = 0x12345678;

struct CompareForm {
  const char *Mnemonic; // with crfD, L and rA to follow
  FormId Form;
  bool Signed, Immediate;
};
const CompareForm compareForms[] = {{"cmp", FormId::cmp, true, false},
                                    {"cmpl", FormId::cmpl, false, false},
                                    {"cmpi", FormId::cmpi, true, true},
                                    {"cmpli", FormId::cmpli, false, true}};

/// The word after the compare: a bc to Code + 0x10 or back to Code, or an
/// addi.
struct Follower {
  const char *Text;
  int Bo, Bi;               // -1 for the addi
  HandlerKind AfterIntoCr0; // the compare's kind when it writes CR0
};
const Follower followers[] = {
    {"bc 12,0,3", 12, 0, ThenBlt},  {"bc 4,0,3", 4, 0, ThenBge},
    {"bc 12,1,3", 12, 1, ThenBgt},  {"bc 4,1,3", 4, 1, ThenBle},
    {"bc 12,2,3", 12, 2, ThenBeq},  {"bc 4,2,3", 4, 2, ThenBne},
    {"bc 13,2,3", 13, 2, ThenBeq},  {"bc 7,0,3", 7, 0, ThenBge},
    {"bc 12,3,3", 12, 3, IntoCr0},  {"bc 12,14,3", 12, 14, IntoCr0},
    {"bc 16,0,3", 16, 0, IntoCr0},  {"bc 8,2,3", 8, 2, IntoCr0},
    {"bc 20,0,3", 20, 0, IntoCr0},  {"addi r6,r6,1", -1, 0, IntoCr0},
    {"bc 12,2,-1", 12, 2, ThenBeq}, {"bc 4,0,-1", 4, 0, ThenBge},
};


/// The field a compare of a with b writes, SO included.
uint32_t fieldOf(uint32_t a, uint32_t b, bool isSigned, bool so) {
  bool lt = isSigned ? int32_t(a) < int32_t(b) : a < b;
  bool gt = isSigned ? int32_t(a) > int32_t(b) : a > b;
  return (lt ? 8u : gt ? 4u : 2u) | (so ? 1u : 0u);
}

class E500CompareBranch : public BranchBoard {
protected:
  static uint32_t handler(FormId f, HandlerKind k) {
    return uint32_t(handlerTable().Form[size_t(f)][k]);
  }
  /// Where the bc of \p next goes when taken: its last operand is its
  /// displacement in words.
  static uint32_t takenPc(const Follower &next) {
    std::string text = next.Text;
    return Code + 4 + 4 * std::stoi(text.substr(text.rfind(',') + 1));
  }
  /// Runs the pair from Code, in one go or with the run ending between the
  /// two: each counts a step, CR becomes \p cr after the first, and the
  /// second runs as its word says.
  void runPair(const Follower &next, uint32_t cr, bool split) {
    setReg(6, 0);
    Cpu->ctr = 2;
    setPc(Code);
    int64_t before = steps();
    if (split) {
      step(1);
      EXPECT_EQ(pc(), Code + 4);
      EXPECT_EQ(Cpu->cr, cr);
      EXPECT_EQ(steps() - before, 1);
      step(1);
    } else {
      step(2);
    }
    EXPECT_EQ(steps() - before, 2);
    EXPECT_EQ(Cpu->cr, cr);
    uint32_t ctr = 2;
    if (next.Bo < 0) {
      EXPECT_EQ(reg(6), 1u);
      EXPECT_EQ(pc(), Code + 8);
    } else {
      bool taken = bcTaken(next.Bo, next.Bi, cr, ctr);
      EXPECT_EQ(pc(), taken ? takenPc(next) : Code + 8);
    }
    EXPECT_EQ(Cpu->ctr, ctr);
  }
  /// The pair and the word it leads to run in one go, where the run
  /// goes on past the pair, land where the pair run alone and then that
  /// word land.
  void runPast() {
    struct State {
      uint32_t Pc, Cr, R6, R7, R8, Ctr;
      int64_t Steps;
      bool operator==(const State &o) const {
        return Pc == o.Pc && Cr == o.Cr && R6 == o.R6 && R7 == o.R7 &&
               R8 == o.R8 && Ctr == o.Ctr && Steps == o.Steps;
      }
    };
    uint32_t cr = Cpu->cr;
    auto begin = [&] {
      setReg(6, 0);
      setReg(7, 0);
      Cpu->ctr = 2;
      Cpu->cr = cr;
      setPc(Code);
      return steps();
    };
    auto state = [&](int64_t start) {
      return State{pc(), Cpu->cr, reg(6), reg(7), reg(8), Cpu->ctr,
                   steps() - start};
    };
    int64_t start = begin();
    step(2);
    step(1);
    State alone = state(start);
    start = begin();
    step(3);
    EXPECT_TRUE(state(start) == alone) << "pc " << std::hex << pc()
                                       << " cr " << Cpu->cr;
  }
  static std::string compareText(const CompareForm &f, unsigned field,
                                 uint32_t b) {
    return std::string(f.Mnemonic) + " " + std::to_string(field) + ",0,r3," +
           (f.Immediate ? std::to_string(b) : std::string("r4"));
  }
};

// Every compare form into CR0 and CR3, before each kind of word, on
// operands below, equal to and above the other (signed and unsigned apart),
// with SO clear and set, run in one go, with the run ending between and
// with the run going on past the two.
TEST_F(E500CompareBranch, EachPairComputesAsTwoInstructions) {
  const uint32_t values[] = {0xFFFFFFFFu, 5, 7};
  for (const CompareForm &form : compareForms)
    for (unsigned field : {0u, 3u})
      for (const Follower &next : followers)
        for (uint32_t a : values)
          for (bool so : {false, true})
            for (bool split : {false, true}) {
              SCOPED_TRACE(compareText(form, field, 5) + " / " + next.Text +
                           " a=" + std::to_string(a) + " so=" +
                           std::to_string(so) + " split=" +
                           std::to_string(split));
              loadPair(compareText(form, field, 5), next.Text);
              setReg(3, a);
              setReg(4, 5);
              Cpu->xer = so ? 0x80000000u : 0;
              Cpu->cr = CrBefore;
              unsigned shift = 28 - 4 * field;
              uint32_t cr = (CrBefore & ~(0xFu << shift)) |
                            (fieldOf(a, 5, form.Signed, so) << shift);
              runPair(next, cr, split);
              Cpu->cr = CrBefore;
              runPast();
              HandlerKind kind = field == 0 ? next.AfterIntoCr0 : Normal;
              EXPECT_EQ(slot(Code)->inst.target, handler(form.Form, kind));
            }
}

// andi. and andis. before each kind of word, on results below, equal to
// and above 0: the result written, CR0 from its sign and SO, the bc by
// that field.
TEST_F(E500CompareBranch, RecordFormsBeforeEachWordComputeAsTwoInstructions) {
  struct Record {
    const char *Text;
    FormId Form;
    uint32_t Mask;
  } records[] = {{"andi. r8,r3,0xffff", FormId::andiDot, 0x0000FFFF},
                 {"andis. r8,r3,0xffff", FormId::andisDot, 0xFFFF0000}};
  const uint32_t values[] = {0x80008000u, 0, 0x12345678u};
  for (const Record &record : records)
    for (const Follower &next : followers)
      for (uint32_t a : values)
        for (bool so : {false, true})
          for (bool split : {false, true}) {
            SCOPED_TRACE(std::string(record.Text) + " / " + next.Text +
                         " a=" + std::to_string(a) + " so=" +
                         std::to_string(so) + " split=" +
                         std::to_string(split));
            loadPair(record.Text, next.Text);
            setReg(3, a);
            setReg(8, 0x5A5A5A5A);
            Cpu->xer = so ? 0x80000000u : 0;
            Cpu->cr = CrBefore;
            uint32_t result = a & record.Mask;
            runPair(next,
                    (CrBefore & 0x0FFFFFFFu) |
                        (fieldOf(result, 0, true, so) << 28),
                    split);
            EXPECT_EQ(reg(8), result);
            Cpu->cr = CrBefore;
            runPast();
            HandlerKind kind =
                next.AfterIntoCr0 == IntoCr0 ? Normal : next.AfterIntoCr0;
            EXPECT_EQ(slot(Code)->inst.target, handler(record.Form, kind));
          }
}

TEST_F(E500CompareBranch, EveryKindOfACompareHasAHandlerOfItsOwn) {
  for (const CompareForm &form : compareForms)
    for (unsigned k = IntoCr0; k <= ThenBne; ++k) {
      SCOPED_TRACE(std::string(form.Mnemonic) + " kind " + std::to_string(k));
      EXPECT_NE(handler(form.Form, HandlerKind(k)),
                handler(form.Form, Normal));
      for (unsigned j = IntoCr0; j < k; ++j)
        EXPECT_NE(handler(form.Form, HandlerKind(j)),
                  handler(form.Form, HandlerKind(k)));
    }
}

// An external input raised after the compare is taken before the bc, one
// raised after the bc where the bc went: the field is written either way,
// and the interrupt returns to the bc or to its outcome.
TEST_F(E500CompareBranch, AnInterruptAfterEitherWordIsTakenThere) {
  int64_t id = inputEvent();
  for (const Follower &next : followers) {
    if (next.AfterIntoCr0 == IntoCr0)
      continue;
    for (int64_t at : {1, 2}) {
      SCOPED_TRACE(std::string(next.Text) + " input after step " +
                   std::to_string(at));
      loadPair("cmpi 0,0,r3,5", next.Text);
      setReg(3, 7);
      setReg(5, 0);
      Cpu->xer = 0;
      Cpu->cr = CrBefore;
      Cpu->msr = MsrME | MsrEE;
      setPc(Code);
      vorn_eventPostSteps(&Cpu->Super.Super, id, at, voSE_Cpu);
      step(at + 1);
      EXPECT_EQ(slot(Code)->inst.target,
                handler(FormId::cmpi, next.AfterIntoCr0));
      uint32_t cr = (CrBefore & 0x0FFFFFFFu) | 0x40000000u;
      uint32_t ctr = 0;
      uint32_t after = bcTaken(next.Bo, next.Bi, cr, ctr) ? takenPc(next)
                                                          : Code + 8;
      EXPECT_EQ(Cpu->srr[0], at == 1 ? Code + 4 : after);
      EXPECT_EQ(Cpu->cr, cr);
      EXPECT_EQ(reg(5), 1u);
      EXPECT_EQ(pc(), InputHandler + 4);
      powerpc::lowerInterrupt(object(), 0);
    }
  }
}

// The bc's word rewritten after the pair was decoded: the slot of the bc
// decoded again, alone after the compare or as the start of a block of its
// own (which gives it the handler of its BO's shape, that of the old word
// for a new BI), the compare keeps its pair handler and runs the new bc by
// what it now reads.
TEST_F(E500CompareBranch, ARewrittenBranchRunsAsItNowReads) {
  struct Case {
    const char *First, *Then;
    uint32_t R3, PcAfter;
  } cases[] = {{"bc 12,2,3", "bc 4,2,3", 5, Code + 8},
               {"bc 12,2,3", "bc 12,0,3", 5, Code + 8},
               {"bc 4,2,3", "bc 4,1,3", 7, Code + 8},
               {"bc 4,2,3", "bc 12,2,3", 5, Code + 0x10},
               {"bc 12,0,3", "bc 12,2,5", 5, Code + 0x18},
               {"bc 12,0,3", "addi r3,r3,9", 1, Code + 8}};
  for (const Case &c : cases)
    for (bool blockOfItsOwn : {false, true}) {
      SCOPED_TRACE(std::string(c.First) + " -> " + c.Then +
                   (blockOfItsOwn ? " from itself" : " after the compare"));
      loadPair("cmpi 0,0,r3,5", c.First);
      setReg(3, c.R3);
      setPc(Code);
      step(2);
      uint32_t pair = slot(Code)->inst.target;
      EXPECT_NE(pair, handler(FormId::cmpi, IntoCr0));
      poke(Code + 4, assemble(c.Then));
      slot(Code + 4)->inst.target = uint32_t(Cpu->PseudoUnknown);
      setReg(3, c.R3);
      setPc(blockOfItsOwn ? Code + 4 : Code);
      step(blockOfItsOwn ? 1 : 2); // decodes the new word in the bc's slot
      EXPECT_EQ(slot(Code)->inst.target, pair);
      setReg(3, c.R3);
      setPc(Code);
      int64_t before = steps();
      step(3); // and the addi r7 where the pair leads
      EXPECT_EQ(steps() - before, 3);
      EXPECT_EQ(pc(), c.PcAfter + 4);
    }
}

} // namespace
} // namespace e500test
} // namespace vorn
