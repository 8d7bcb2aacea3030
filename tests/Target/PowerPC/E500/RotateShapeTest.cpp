//===- RotateShapeTest.cpp - rlwinm by the shape of its mask --------------===//
//
// An rlwinm whose mask a left shift, a right shift or the clearing of its
// left bits implies runs by a handler of that shape; every other mask by
// the one that reads it. Each runs on values with the ends set, between
// the two ends of the register file and onto its own source, alone and
// before a bdnz; the result comes from the architecture's rotate and mask
// written out bit by bit here.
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

constexpr int General = -1;
struct RotateCase {
  unsigned Sh, Mb, Me;
  int Shape;
};
const RotateCase rotateCases[] = {
    {2, 0, 29, ShiftLeft},    {31, 0, 0, ShiftLeft},   {0, 0, 31, ShiftLeft},
    {1, 0, 30, ShiftLeft},    {3, 29, 31, ShiftRight}, {1, 31, 31, ShiftRight},
    {31, 1, 31, ShiftRight},  {16, 16, 31, ShiftRight}, {0, 24, 31, ClearLeft},
    {0, 31, 31, ClearLeft},   {0, 1, 31, ClearLeft},   {0, 16, 31, ClearLeft},
    {1, 0, 27, General},      {2, 22, 29, General},    {29, 22, 31, General},
    {5, 0, 31, General},      {0, 0, 30, General},     {0, 16, 15, General},
    {30, 2, 29, General},     {0, 31, 0, General},     {4, 0, 28, General},
    {3, 28, 31, General}};

/// rotl(v, sh) & MASK(mb, me), the mask's bits mb to me in PowerPC order,
/// wrapping past 31.
uint32_t rotateAndMask(uint32_t v, unsigned sh, unsigned mb, unsigned me) {
  uint32_t rotated = sh ? (v << sh) | (v >> (32 - sh)) : v;
  uint32_t mask = 0;
  for (unsigned i = mb;; i = (i + 1) % 32) {
    mask |= 0x80000000u >> i;
    if (i == me)
      break;
  }
  return rotated & mask;
}

std::string rlwinmText(unsigned ra, unsigned rs, const RotateCase &r) {
  return "rlwinm r" + std::to_string(ra) + ",r" + std::to_string(rs) + "," +
         std::to_string(r.Sh) + "," + std::to_string(r.Mb) + "," +
         std::to_string(r.Me);
}

class E500RotateShape : public BranchBoard {
protected:
  static uint32_t expectedHandler(int shape) {
    const HandlerTable &t = handlerTable();
    return uint32_t(shape == General ? t.Form[size_t(FormId::rlwinm_)][Normal]
                                     : t.ShapedRlwinm[shape]);
  }
};

// Every mask on each register pair, decoded and then run by the slot's
// handler: the slot holds the handler of the mask's shape, and the result
// is the rotate and mask, the source left unless it is the target.
TEST_F(E500RotateShape, EachMaskComputesTheRotateAndMask) {
  const uint32_t values[] = {0xFFFFFFFFu, 0x80000001u, 0x12345678u,
                             0xA5A5A5A5u, 0};
  struct Registers {
    unsigned Ra, Rs;
  } registers[] = {{3, 4}, {0, 31}, {31, 0}, {5, 5}};
  for (const RotateCase &r : rotateCases)
    for (const Registers &regs : registers) {
      std::string text = rlwinmText(regs.Ra, regs.Rs, r);
      SCOPED_TRACE(text);
      forgetDecode();
      poke(Code, assemble(text));
      for (int round = 0; round < 2; ++round) // decoded, then by its handler
        for (uint32_t v : values) {
          SCOPED_TRACE("value " + std::to_string(v) + " round " +
                       std::to_string(round));
          for (unsigned i = 0; i < 32; ++i)
            setReg(i, 0x5A000000u | i);
          setReg(regs.Rs, v);
          setPc(Code);
          step(1);
          EXPECT_EQ(pc(), Code + 4);
          EXPECT_EQ(reg(regs.Ra), rotateAndMask(v, r.Sh, r.Mb, r.Me));
          if (regs.Rs != regs.Ra) {
            EXPECT_EQ(reg(regs.Rs), v);
          }
          for (unsigned i = 0; i < 32; ++i) {
            if (i != regs.Ra && i != regs.Rs) {
              EXPECT_EQ(reg(i), 0x5A000000u | i) << "r" << i;
            }
          }
        }
      EXPECT_EQ(slot(Code)->inst.target, expectedHandler(r.Shape));
    }
}

// Before a bdnz the rlwinm runs in the pair's handler and keeps it; the
// shapes are the slot's own handlers, so the word there is the same.
TEST_F(E500RotateShape, BeforeABdnzThePairRunsIt) {
  for (const RotateCase &r : rotateCases) {
    std::string text = rlwinmText(3, 4, r);
    SCOPED_TRACE(text);
    forgetDecode();
    poke(Code, assemble(text));
    poke(Code + 4, assemble("bc 16,0,-1"));
    for (int round = 0; round < 2; ++round) {
      setReg(4, 0x80000001u);
      Cpu->ctr = 2;
      setPc(Code);
      step(2);
      EXPECT_EQ(reg(3), rotateAndMask(0x80000001u, r.Sh, r.Mb, r.Me));
      EXPECT_EQ(Cpu->ctr, 1u);
      EXPECT_EQ(pc(), Code);
    }
    EXPECT_EQ(slot(Code)->inst.target,
              uint32_t(handlerTable().Form[size_t(FormId::rlwinm_)][BeforeBdnz]));
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
