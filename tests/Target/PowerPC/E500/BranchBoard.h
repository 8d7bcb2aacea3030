//===- BranchBoard.h - Code for branch tests, and the BO rule -*- C++ -*-===//
//
// The e500 board with 16 words of "addi r7,r7,1" at Code, their slots at
// hand, an external input's handler and an event that raises it, and the
// conditional branch's BO/BI rule written out from the
// architecture, so that tests of the branch handlers do not take their
// expectations from the interpreter.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_POWERPC_E500_BRANCHBOARD_H
#define VORN_TESTS_TARGET_POWERPC_E500_BRANCHBOARD_H

#include "Board.h"

#include "Target/PowerPC/Common/MemoryPath.h"

#include "vorn/Event.h"

#include <string>
#include <vector>

namespace vorn {
namespace e500test {

/// The BO/BI rule of a conditional branch; CTR decremented in place.
inline bool bcTaken(int bo, int bi, uint32_t cr, uint32_t &ctr) {
  bool ctrOk = true;
  if (!(bo & 4)) {
    --ctr;
    ctrOk = (ctr != 0) != bool(bo & 2);
  }
  bool condOk =
      (bo & 16) || (((cr >> (31 - bi)) & 1) == uint32_t((bo >> 3) & 1));
  return ctrOk && condOk;
}

class BranchBoard : public Board {
protected:
  static constexpr uint32_t Code = 0x1000;
  /// The external input's handler: "addi r5,r5,1" and a branch to itself.
  static constexpr uint32_t InputHandler = 0x00080400;

  void SetUp() override {
    Board::SetUp();
    Cpu->msr = MsrME;
    for (uint32_t a = Code; a < Code + 0x40; a += 4)
      poke(a, assemble("addi r7,r7,1"));
  }
  vorn_ATC *atc() { return &Cpu->atc[0]; }
  ext_ir_t *slot(uint32_t a) { return emu__memoryFetchIr(Cpu, atc(), a); }
  /// Gives the external input its handler and returns an event that
  /// raises the input.
  int64_t inputEvent() {
    Own->ivpr = InputHandler & 0xFFFF0000u;
    Own->ivor[4] = InputHandler & 0xFFF0u;
    load(InputHandler, {"addi r5,r5,1", "b 0"});
    return vorn_eventPublish("test.between", object(), raiseInput);
  }
  static void raiseInput(vorn_Event *e) { powerpc::raiseInterrupt(e->Obj, 0); }
  /// Drops the decoded slots of the code, as a write to it does.
  void forgetDecode() {
    for (uint32_t a = Code; a < Code + 0x40; a += 4)
      slot(a)->inst.target = uint32_t(Cpu->PseudoUnknown);
  }
  /// Runs started by \p begin, twice (the first may decode the code),
  /// each for \p want's steps and compared with it by \p same; with \p cold
  /// the ATCs emptied before each.
  template <class State, class Begin, class Snap, class Same>
  void expectRunsTwiceAs(const State &want, bool cold, Begin begin,
                         Snap state, Same same) {
    for (int run = 0; run < 2; ++run) {
      SCOPED_TRACE("run " + std::to_string(run));
      begin();
      if (cold)
        iface().invalidateAtc(Cpu, 0, 0, 0);
      int64_t start = steps();
      step(uint64_t(want.Steps));
      same(state(start), want);
    }
  }
  /// A run started by \p begin and ending after any step n of \p total
  /// lands where n single steps land, and run on lands where all of them
  /// do; \p state snaps the board from a step count, \p same compares.
  template <class Begin, class Snap, class Same>
  void expectEndsAnywhereAsSingleSteps(int64_t total, Begin begin, Snap state,
                                       Same same) {
    using State = decltype(state(int64_t()));
    std::vector<State> single;
    for (int64_t n = 1; n <= total; ++n) {
      begin();
      int64_t start = steps();
      for (int64_t i = 0; i < n; ++i)
        step(1);
      single.push_back(state(start));
    }
    for (int64_t n = 1; n <= total; ++n) {
      SCOPED_TRACE("after " + std::to_string(n));
      begin();
      int64_t start = steps();
      step(uint64_t(n));
      same(state(start), single[size_t(n - 1)]);
      step(uint64_t(total - n));
      same(state(start), single.back());
    }
  }
  /// The external input raised by \p event at any step k of \p total of
  /// a run started by \p begin is taken at that word: SRR0 is where k
  /// single steps end and \p same compares the state after the handler's
  /// addi with theirs.
  template <class Begin, class Snap, class Same>
  void expectInputTakenAtAnyStep(int64_t event, int64_t total, Begin begin,
                                 Snap state, Same same) {
    for (int64_t k = 1; k < total; ++k) {
      SCOPED_TRACE("input at " + std::to_string(k));
      begin();
      int64_t start = steps();
      for (int64_t i = 0; i < k; ++i)
        step(1);
      auto there = state(start);
      begin();
      Cpu->msr = MsrME | MsrEE;
      start = steps();
      vorn_eventPostSteps(&Cpu->Super.Super, event, uint64_t(k), voSE_Cpu);
      step(uint64_t(total)); // the handler's addi and then its b 0
      powerpc::lowerInterrupt(object(), 0);
      EXPECT_EQ(Cpu->srr[0], there.Pc);
      EXPECT_EQ(pc(), InputHandler + 4); // its b 0
      same(state(start), there);
    }
  }
  /// Writes the two words at Code and runs them once: the first run
  /// decodes them and runs the word at Code by its plain handler, later
  /// runs by the handler the decode gave its slot.
  void loadPair(const std::string &first, const std::string &second) {
    forgetDecode();
    poke(Code, assemble(first));
    poke(Code + 4, assemble(second));
    setPc(Code);
    step(2);
  }
};

} // namespace e500test
} // namespace vorn

#endif
