//===- IselTest.cpp - isel by the register it picks -----------------------===//
//
// isel copies the whole 64-bit register it picks by a CR bit, rA when the
// bit is set (0 for an rA of 0), rB when it is clear. Each register triple
// runs with the bit set and clear, decoded and then by the slot's handler
// (the one that knows rA is not 0 where it is not), alone and before a
// bdnz; the expectation is the rule above, on registers whose halves all
// differ.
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

struct IselCase {
  unsigned Rt, Ra, Rb, Bc;
};
const IselCase iselCases[] = {
    {3, 4, 5, 2},  {3, 0, 5, 0},   {3, 0, 0, 1},  {31, 30, 29, 31},
    {4, 4, 5, 6},  {5, 4, 5, 13},  {6, 7, 7, 2},  {0, 31, 1, 28},
    {9, 0, 9, 3},  {10, 10, 0, 4}, {0, 0, 31, 2}, {8, 9, 10, 30}};

uint64_t filler(unsigned r) {
  return uint64_t(0xA0000000u | r << 8) << 32 | (0x5A000000u | r);
}

std::string iselText(const IselCase &k) {
  return "isel r" + std::to_string(k.Rt) + ",r" + std::to_string(k.Ra) +
         ",r" + std::to_string(k.Rb) + "," + std::to_string(k.Bc);
}

class E500Isel : public BranchBoard {
protected:
  /// Every register filled, CR with only bit \p bc of \p set (all other
  /// bits the opposite, so that a wrong bit read shows).
  void prepare(const IselCase &k, bool set) {
    for (unsigned i = 0; i < 32; ++i)
      set64(i, filler(i));
    uint32_t bit = 0x80000000u >> k.Bc;
    Cpu->cr = set ? bit : ~bit;
  }
  void expectPicked(const IselCase &k, bool set) {
    uint64_t want = set ? (k.Ra ? filler(k.Ra) : 0) : filler(k.Rb);
    EXPECT_EQ(get64(k.Rt), want);
    for (unsigned i = 0; i < 32; ++i) {
      if (i != k.Rt) {
        EXPECT_EQ(get64(i), filler(i)) << "r" << i;
      }
    }
  }
};

TEST_F(E500Isel, PicksTheWholeRegisterByTheBit) {
  for (const IselCase &k : iselCases) {
    std::string text = iselText(k);
    SCOPED_TRACE(text);
    forgetDecode();
    poke(Code, assemble(text));
    for (int round = 0; round < 2; ++round) // decoded, then by its handler
      for (bool set : {true, false}) {
        SCOPED_TRACE(std::string(set ? "bit set" : "bit clear") + " round " +
                     std::to_string(round));
        prepare(k, set);
        setPc(Code);
        step(1);
        EXPECT_EQ(pc(), Code + 4);
        expectPicked(k, set);
      }
    HandlerKind kind = k.Ra ? RegisterBase : Normal;
    EXPECT_EQ(slot(Code)->inst.target,
              uint32_t(handlerTable().Form[size_t(FormId::isel)][kind]));
  }
}

TEST_F(E500Isel, BeforeABdnzThePairRunsIt) {
  for (const IselCase &k : iselCases) {
    std::string text = iselText(k);
    SCOPED_TRACE(text);
    forgetDecode();
    poke(Code, assemble(text));
    poke(Code + 4, assemble("bc 16,0,-1"));
    for (int round = 0; round < 2; ++round)
      for (bool set : {true, false}) {
        prepare(k, set);
        Cpu->ctr = 2;
        setPc(Code);
        step(2);
        EXPECT_EQ(pc(), Code);
        EXPECT_EQ(Cpu->ctr, 1u);
        expectPicked(k, set);
      }
    EXPECT_EQ(slot(Code)->inst.target,
              uint32_t(handlerTable().Form[size_t(FormId::isel)][BeforeBdnz]));
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
