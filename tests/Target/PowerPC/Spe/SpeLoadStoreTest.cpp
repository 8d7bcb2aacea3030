//===- SpeLoadStoreTest.cpp - SPE vector loads and stores -----------------===//
//
// The word layout of each load and store, the doubleword's halves through
// the ATC hit, the ordinary and the self-modifying write, and alignment.
//
//===----------------------------------------------------------------------===//

#include "SpeBoard.h"

namespace vorn {
namespace e500test {
namespace {

// Moves words, halfwords and doublewords between r3 and RAM with single SPE instructions, then
// checks the register or the memory word by word. Loads are mostly built from the base opcodes
// below, so that the offset field can be set directly, while stores go through the assembler. Most
// tests use this address, which is doubleword aligned and lies on another page than the
// instruction at 0x1000. The alignment test moves 4 bytes up from it to break the doubleword rule.
constexpr uint32_t Data = 0x4000;

class SpeLoadStore : public SpeBoard {};

// Base words of the loads (the unit offset field is bits 11-15).
constexpr uint32_t Evldd = 0x10000301, Evlddx = 0x10000300,
                   Evldw = 0x10000303, Evldh = 0x10000305,
                   Evlhhesplat = 0x10000309, Evlhhousplat = 0x1000030D,
                   Evlhhossplat = 0x1000030F, Evlwhe = 0x10000311,
                   Evlwhou = 0x10000315, Evlwhos = 0x10000317,
                   Evlwhosx = 0x10000316, Evlwwsplat = 0x10000319,
                   Evlwhsplat = 0x1000031D, Evlhhesplatx = 0x10000308;

// From 80017FFE, evlwhos sign-extends each halfword into a word (FFFF8001, 00007FFE), evlwhou
// zero-extends, and evlwhe puts each in the upper half of its word. The splat forms repeat one
// unit. evldd, evldw and evldh agree, because big-endian pieces land in memory order whatever
// their size.
TEST_F(SpeLoadStore, LoadsSpreadUnitsOverBothWords) {
  struct Case {
    const char *Name;
    uint32_t Base;
    // Bytes per step of the offset field, equal to the size of the access.
    unsigned Unit; ///< 0 for an indexed form
    uint32_t Word0, Word1; ///< memory at Data and Data + 4
    uint64_t Rd;
  } cases[] = {
      {"evldd", Evldd, 8, 0x00010203, 0x04050607, 0x0001020304050607ull},
      {"evldw", Evldw, 8, 0x00010203, 0x04050607, 0x0001020304050607ull},
      {"evldh", Evldh, 8, 0x00010203, 0x04050607, 0x0001020304050607ull},
      {"evlddx", Evlddx, 0, 0x00010203, 0x04050607, 0x0001020304050607ull},
      {"evlwhos", Evlwhos, 4, 0x80017FFE, 0, 0xFFFF800100007FFEull},
      {"evlwhou", Evlwhou, 4, 0x80017FFE, 0, 0x0000800100007FFEull},
      {"evlwhe", Evlwhe, 4, 0x80017FFE, 0, 0x800100007FFE0000ull},
      {"evlwhsplat", Evlwhsplat, 4, 0x80017FFE, 0, 0x800180017FFE7FFEull},
      {"evlwwsplat", Evlwwsplat, 4, 0x12345678, 0, 0x1234567812345678ull},
      {"evlwhosx", Evlwhosx, 0, 0x80017FFE, 0, 0xFFFF800100007FFEull},
      {"evlhhossplat", Evlhhossplat, 2, 0x80001234, 0, 0xFFFF8000FFFF8000ull},
      {"evlhhousplat", Evlhhousplat, 2, 0x80001234, 0, 0x0000800000008000ull},
      {"evlhhesplat", Evlhhesplat, 2, 0x80001234, 0, 0x8000000080000000ull},
      {"evlhhesplatx", Evlhhesplatx, 0, 0x80001234, 0, 0x8000000080000000ull},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    // A base form reads one unit above r4 (offset field 1); an indexed
    // form adds r5 = 0.
    poke(Data, c.Word0);
    poke(Data + 4, c.Word1);
    // Base plus offset always comes to Data: evldd starts from 0x3FF8 and adds 1 * 8, evlhhesplat
    // from 0x3FFE and adds 1 * 2. An offset that was not scaled would read elsewhere.
    setReg(4, Data - c.Unit);
    setReg(5, 0);
    set64(3, 0xDEADBEEFDEADBEEFull);
    // The last field has two meanings: the offset count 1 for a base form, the register number r5
    // for an indexed one.
    runWord(encode(c.Base, 3, 4, c.Unit ? 1 : 5));
    EXPECT_EQ(get64(3), c.Rd);
    EXPECT_EQ(pc(), 0x1004u);
  }
}

TEST_F(SpeLoadStore, OffsetIsScaledByTheUnitAndRaZeroIsZero) {
  // The largest offset field, 31, reaches 31 * 8 = 248 for a doubleword, whose lower word is at
  // 252.
  poke(248, 0x11111111);
  poke(252, 0x22222222);
  // For a halfword, 31 * 2 = 62 is the second half of the word at 60, hence 3333 in the low bits.
  poke(60, 0x00003333);
  runWord(encode(Evldd, 3, 0, 31));
  EXPECT_EQ(get64(3), 0x1111111122222222ull);
  runWord(encode(Evlhhesplat, 3, 0, 31));
  EXPECT_EQ(get64(3), 0x3333000033330000ull);
}

// r3 holds four different halfwords, so the stored word shows which were picked: evstwhe takes the
// upper half of each word (1111, 3333), evstwho the lower (2222, 4444).
TEST_F(SpeLoadStore, WordStoresPickHalves) {
  struct Case {
    const char *Text;
    uint32_t Word;
  } cases[] = {
      {"evstwwe r3,0(r4)", 0x11112222},
      {"evstwwo r3,0(r4)", 0x33334444},
      {"evstwhe r3,0(r4)", 0x11113333},
      {"evstwho r3,0(r4)", 0x22224444},
      {"evstwhex r3,r4,r5", 0x11113333},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    // Two rows expect 11113333, so the word is cleared to keep an earlier store from passing for a
    // later one.
    poke(Data, 0);
    set64(3, 0x1111222233334444ull);
    setReg(4, Data);
    setReg(5, 0);
    runOne(c.Text);
    EXPECT_EQ(peek(Data), c.Word);
  }
}

TEST_F(SpeLoadStore, DoublewordStoreKeepsWordOrderOnEveryPath) {
  const uint64_t v = 0x0001020304050607ull;
  // First a miss (the ordinary write), then a hit on the same page, then a
  // store into the page of the instruction itself.
  for (uint32_t addr : {uint32_t(Data), uint32_t(Data + 8), uint32_t(0x1800)}) {
    SCOPED_TRACE(addr);
    set64(3, v);
    setReg(4, addr);
    runOne("evstdd r3,0(r4)");
    // Memory is read by words, since a store and a load that both swapped the halves would cancel
    // out in the evldd below.
    EXPECT_EQ(peek(addr), 0x00010203u);
    EXPECT_EQ(peek(addr + 4), 0x04050607u);
    // Each pass loads the same value, so r6 is cleared to make sure that this evldd wrote it.
    set64(6, 0);
    runOne("evldd r6,0(r4)");
    EXPECT_EQ(get64(6), v);
  }
}

TEST_F(SpeLoadStore, MisalignedUnitTakesAlignmentAndChangesNothing) {
  struct Case {
    const char *Text;
    bool Faults;
  } cases[] = {
      {"evldd r3,0(r4)", true},  {"evstdd r3,0(r4)", true},
      {"evlwhe r3,0(r4)", false}, {"evstwwe r3,0(r4)", false},
      {"evlhhesplat r3,0(r4)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Text);
    poke(0x1000 + 0x3000, 0xAAAAAAAA);
    poke(0x1000 + 0x3004, 0xBBBBBBBB);
    poke(0x1000 + 0x3008, 0xCCCCCCCC);
    set64(3, 0x0123456789ABCDEFull);
    // 0x4004 is a multiple of 4 but not of 8: the doubleword forms must fault, the word and
    // halfword forms must not.
    setReg(4, 0x4004);
    // Starts with all bits set, so the zero expected below proves that the interrupt wrote the
    // register.
    Own->esr = 0xFFFFFFFF;
    runOne(c.Text);
    if (c.Faults) {
      EXPECT_EQ(pc(), vector(5));
      EXPECT_EQ(Own->dear, 0x4004u);
      EXPECT_EQ(Own->esr, 0u);
      // The saved address is that of the faulting instruction, not of the next one, so a handler
      // can return to it.
      EXPECT_EQ(Cpu->srr[0], 0x1000u);
      EXPECT_EQ(get64(3), 0x0123456789ABCDEFull);
      // A store that got through would change this word and the next; both must keep their fill.
      EXPECT_EQ(peek(0x4004), 0xBBBBBBBBu);
      EXPECT_EQ(peek(0x4008), 0xCCCCCCCCu);
    } else {
      EXPECT_EQ(pc(), 0x1004u);
    }
  }
}

TEST_F(SpeLoadStore, RunsWithSpeDisabled) {
  KeepMsr = true;
  // The load must work with MSR at zero, so without the SPE enable bit.
  Cpu->msr = 0;
  poke(Data, 0x01020304);
  poke(Data + 4, 0x05060708);
  setReg(4, Data);
  runOne("evldd r3,0(r4)");
  EXPECT_EQ(pc(), 0x1004u);
  EXPECT_EQ(get64(3), 0x0102030405060708ull);
}

} // namespace
} // namespace e500test
} // namespace vorn
