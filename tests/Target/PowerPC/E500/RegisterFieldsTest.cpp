//===- RegisterFieldsTest.cpp - Arithmetic forms name their registers ----===//
//
// The integer forms whose rT (rS) the handler takes from the word's top
// bits, at both ends of the register file: the one register the word
// names changes, every other keeps its value, and the sources read are
// those the word names.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

namespace vorn {
namespace e500test {
namespace {

class E500RegisterFields : public Board {};

TEST_F(E500RegisterFields, OnlyTheNamedTargetChanges) {
  struct Case {
    const char *Text;
    unsigned Target;
    uint32_t Value; ///< expected in Target; every rN else holds 0x100 + N
  } cases[] = {
      {"add r0,r31,r1", 0, 0x100 + 31 + 0x101},
      {"add r31,r0,r30", 31, 0x100 + 0x11E},
      {"addi r31,r1,-1", 31, 0x100},
      {"addi r0,r31,1", 0, 0x120},
      {"addis r30,r0,1", 30, 0x10000},
      {"addic r0,r31,1", 0, 0x120},
      {"subf r31,r0,r1", 31, 1},
      {"subfic r0,r31,0", 0, uint32_t(-0x11F)},
      {"mulli r31,r30,2", 31, 0x23C},
      {"mullw r0,r31,r30", 0, 0x11F * 0x11E},
      {"mulhwu r31,r0,r1", 31, 0},
      {"divwu r0,r31,r1", 0, 1},
      {"or r0,r31,r1", 0, 0x11F | 0x101},
      {"xor r31,r0,r30", 31, 0x100 ^ 0x11E},
      {"ori r1,r31,0x8000", 1, 0x811F},
      {"xori r30,r0,0xFFFF", 30, 0xFEFF},
      {"rlwinm r0,r31,4,0,31", 0, 0x11F0},
      {"rlwinm r31,r0,8,8,23", 31, 0x10000},
      {"slw r0,r31,r2", 0, 0x11F << 2},
      {"srawi r31,r30,1", 31, 0x11E >> 1},
      {"extsb r0,r31", 0, 0x1F},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.Text);
    for (unsigned r = 0; r < 32; ++r)
      setReg(r, 0x100 + r);
    setReg(2, 2);
    load(0x1000, {k.Text});
    setPc(0x1000);
    EXPECT_EQ(step(1), voCER_Normal);
    for (unsigned r = 0; r < 32; ++r) {
      SCOPED_TRACE("r" + std::to_string(r));
      uint32_t want = r == k.Target ? k.Value : r == 2 ? 2 : 0x100 + r;
      EXPECT_EQ(reg(r), want);
    }
  }
}

} // namespace
} // namespace e500test
} // namespace vorn
