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
