//===- BlockDecodeTest.cpp - Decoding runs of slots, and the idle loop ----===//
//
// A decode fills the slots from its address to the first branch, decoded
// slot or the end of the page. The branch-to-self loop idles until the
// next event, and an input raised there ends the idling.
//
//===----------------------------------------------------------------------===//

#include "Board.h"

#include "Target/PowerPC/Common/Interpreter/Dispatch.h"
#include "Target/PowerPC/Common/MemoryPath.h"

#include "vorn/Event.h"

#include <iterator>
#include <string>

namespace vorn {
namespace e500test {
namespace {

constexpr uint32_t Vectors = 0x00080000;

class E500BlockDecode : public Board {
protected:
  void SetUp() override {
    Board::SetUp();
    Cpu->msr = MsrME;
    for (uint32_t a = 0x1000; a < 0x3000; a += 4)
      poke(a, assemble("addi r3,r3,1"));
  }
  vorn_ATC *atc() { return &Cpu->atc[0]; }
  ext_ir_t *slot(uint32_t a) { return emu__memoryFetchIr(Cpu, atc(), a); }
  bool decoded(uint32_t a) {
    return slot(a)->inst.target != uint32_t(Cpu->PseudoUnknown);
  }
};

TEST_F(E500BlockDecode, FromTheLastWordOfAPageOneInstruction) {
  decinst_t d = kvorn__decode_ppc32(Cpu, atc(), 0x1FFC);
  EXPECT_EQ(uint32_t(d.ir >> 32), assemble("addi r3,r3,1"));
  EXPECT_TRUE(decoded(0x1FFC));
  EXPECT_FALSE(decoded(0x1FF8));
  EXPECT_FALSE(decoded(0x2000));
}

TEST_F(E500BlockDecode, ABranchEndsTheRun) {
  poke(0x1010, assemble("b 4"));
  kvorn__decode_ppc32(Cpu, atc(), 0x1000);
  for (uint32_t a = 0x1000; a <= 0x1010; a += 4)
    EXPECT_TRUE(decoded(a)) << a;
  EXPECT_FALSE(decoded(0x1014));
}

TEST_F(E500BlockDecode, ARunStopsBeforeADecodedSlot) {
  kvorn__decode_ppc32(Cpu, atc(), 0x1010);
  ext_ir_t kept = *slot(0x1010);
  slot(0x1010)->extpar = 0x5A5A;
  decinst_t d = kvorn__decode_ppc32(Cpu, atc(), 0x1000);
  EXPECT_EQ(uint32_t(d.ir >> 32), assemble("addi r3,r3,1"));
  for (uint32_t a = 0x1000; a < 0x1010; a += 4)
    EXPECT_TRUE(decoded(a)) << a;
  EXPECT_EQ(slot(0x1010)->inst.target, kept.inst.target);
  EXPECT_EQ(slot(0x1010)->extpar, 0x5A5Au);
}

TEST_F(E500BlockDecode, AnIllegalWordEndsTheRun) {
  poke(0x1008, 0);
  kvorn__decode_ppc32(Cpu, atc(), 0x1000);
  EXPECT_TRUE(decoded(0x1008));
  EXPECT_FALSE(decoded(0x100C));
}

// A loop body's last instruction before an on-page bc runs both in one
// handler; the steps, a run ending between the two and a rewritten branch
// are as with one handler each.
class E500BranchPair : public E500BlockDecode {
protected:
  void SetUp() override {
    E500BlockDecode::SetUp();
    poke(0x1004, assemble("bc 16,0,-1"));
    setReg(3, 0);
    Cpu->ctr = 10;
    setPc(0x1000);
  }
  static uint32_t addiHandler(powerpc::interp::HandlerKind kind) {
    return uint32_t(powerpc::interp::handlerTable()
                        .Form[size_t(powerpc::FormId::addi)][kind]);
  }
};

// A bdnz (the hint bits aside) takes the pair handler of its own.
TEST_F(E500BranchPair, TheSlotBeforeTheBranchTakesThePairHandler) {
  using namespace powerpc::interp;
  struct Case {
    const char *Branch;
    HandlerKind Kind;
  } cases[] = {{"bc 16,0,-1", BeforeBdnz}, {"bc 17,5,-1", BeforeBdnz},
               {"bc 25,0,-1", BeforeBdnz}, {"bc 18,0,-1", BeforeBranch},
               {"bc 0,2,-1", BeforeBranch}, {"bc 12,2,-1", BeforeBranch},
               {"bc 20,0,-1", BeforeBranch}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Branch);
    slot(0x1000)->inst.target = uint32_t(Cpu->PseudoUnknown);
    slot(0x1004)->inst.target = uint32_t(Cpu->PseudoUnknown);
    poke(0x1004, assemble(c.Branch));
    kvorn__decode_ppc32(Cpu, atc(), 0x1000);
    EXPECT_NE(addiHandler(c.Kind), addiHandler(Normal));
    EXPECT_EQ(slot(0x1000)->inst.target, addiHandler(c.Kind));
  }
}

// The bdnz rewritten under its pair into other branches: each runs as it
// now reads, CTR counted as that word says.
TEST_F(E500BranchPair, ARewrittenBdnzRunsAsItNowReads) {
  struct Case {
    const char *Branch;
    uint32_t Ctr, CtrAfter, Pc;
  } cases[] = {{"bc 16,0,-1", 2, 1, 0x1000}, {"bc 16,0,-1", 1, 0, 0x1008},
               {"bc 18,0,-1", 2, 1, 0x1008}, {"bc 18,0,-1", 1, 0, 0x1000},
               {"bc 12,2,-1", 2, 2, 0x1000}, {"bc 4,2,-1", 2, 2, 0x1008},
               {"addi r4,r4,1", 2, 2, 0x1008}};
  step(2);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.Branch) + " ctr " + std::to_string(c.Ctr));
    ASSERT_EQ(slot(0x1000)->inst.target,
              addiHandler(powerpc::interp::BeforeBdnz));
    poke(0x1004, assemble(c.Branch));
    slot(0x1004)->inst.target = uint32_t(Cpu->PseudoUnknown);
    Cpu->cr = 0x20000000; // EQ
    for (int round = 0; round < 2; ++round) { // decoded alone, then paired
      setReg(3, 0);
      Cpu->ctr = c.Ctr;
      setPc(0x1000);
      int64_t before = steps();
      step(2);
      EXPECT_EQ(steps() - before, 2);
      EXPECT_EQ(reg(3), 1u);
      EXPECT_EQ(Cpu->ctr, c.CtrAfter);
      EXPECT_EQ(pc(), c.Pc);
    }
    poke(0x1004, assemble("bc 16,0,-1"));
    slot(0x1004)->inst.target = uint32_t(Cpu->PseudoUnknown);
    setPc(0x1000);
    step(2);
  }
}

TEST_F(E500BranchPair, EachHalfCountsAStep) {
  struct Case {
    uint64_t Steps;
    uint32_t R3, Ctr, Pc;
  } cases[] = {{20, 10, 0, 0x1008}, {5, 3, 8, 0x1004}, {1, 1, 10, 0x1004}};
  for (const Case &c : cases) {
    setReg(3, 0);
    Cpu->ctr = 10;
    setPc(0x1000);
    int64_t before = steps();
    step(c.Steps);
    EXPECT_EQ(steps() - before, int64_t(c.Steps)) << c.Steps;
    EXPECT_EQ(reg(3), c.R3) << c.Steps;
    EXPECT_EQ(Cpu->ctr, c.Ctr) << c.Steps;
    EXPECT_EQ(pc(), c.Pc) << c.Steps;
  }
}

// The branch's slot replaced on its own (as an operation installed over
// it replaces it): the pair runs what the slot now holds.
TEST_F(E500BranchPair, ABranchSlotReplacedIsNotRunByThePair) {
  step(4);
  ASSERT_EQ(reg(3), 2u);
  ASSERT_EQ(slot(0x1000)->inst.target,
            addiHandler(powerpc::interp::BeforeBdnz));
  slot(0x1004)->inst.target = addiHandler(powerpc::interp::Normal);
  slot(0x1004)->inst.params = assemble("addi r3,r3,100");
  setReg(3, 0);
  setPc(0x1000);
  step(2);
  EXPECT_EQ(reg(3), 101u);
  EXPECT_EQ(pc(), 0x1008u);
}

// A sum or address whose rA is a register other than r0 takes the handler
// that adds rA without testing it; rA of 0 keeps the normal handler and
// reads as 0. Both compute the same values.
TEST_F(E500BlockDecode, ANonZeroRaTakesTheRegisterBaseHandler) {
  using powerpc::FormId;
  using namespace powerpc::interp;
  struct Case {
    const char *Word;
    FormId Form;
    HandlerKind Kind;
  } cases[] = {
      // Apart, as two addi in a row are a fused pair.
      {"addi r3,r3,1", FormId::addi, RegisterBase},
      {"lwz r5,0x2ff0(r0)", FormId::lwz, Normal},
      {"addi r4,r0,7", FormId::addi, HandlerKinds}, // li: LoadImmediate
      {"lwz r6,0x2ff0(r7)", FormId::lwz, RegisterBase},
      {"stw r3,0x2ff4(r7)", FormId::stw, RegisterBase},
      {"lbzx r8,r0,r9", FormId::lbzx, Normal},
      {"lbzx r10,r7,r9", FormId::lbzx, RegisterBase},
      {"stb r4,0x2ff8(r0)", FormId::stb, Normal},
  };
  uint32_t a = 0x1000;
  for (const Case &c : cases) {
    poke(a, assemble(c.Word));
    a += 4;
  }
  poke(0x2ff0, 0x11223344);
  setReg(3, 10);
  setReg(7, 0);
  setReg(9, 0x2ff1);
  setPc(0x1000);
  step(std::size(cases));
  a = 0x1000;
  for (const Case &c : cases) {
    EXPECT_EQ(slot(a)->inst.target,
              uint32_t(c.Kind == HandlerKinds
                           ? handlerTable().LoadImmediate
                           : handlerTable().Form[size_t(c.Form)][c.Kind]))
        << c.Word;
    a += 4;
  }
  EXPECT_NE(handlerTable().Form[size_t(FormId::lwz)][RegisterBase],
            handlerTable().Form[size_t(FormId::lwz)][Normal]);
  EXPECT_EQ(reg(3), 11u);
  EXPECT_EQ(reg(4), 7u);
  EXPECT_EQ(reg(5), 0x11223344u);
  EXPECT_EQ(reg(6), 0x11223344u);
  EXPECT_EQ(peek(0x2ff4), 11u);
  EXPECT_EQ(reg(8), 0x22u);
  EXPECT_EQ(reg(10), 0x22u);
  EXPECT_EQ(peek(0x2ff8) >> 24, 7u);
  EXPECT_EQ(pc(), a);
}

// A load or store of rA + D whose D is 0 and rA is not r0 takes rA alone;
// a D either side of 0 and rA of r0 keep their handlers. Each loads or
// stores at the address it names, rA the target of a load too.
TEST_F(E500BlockDecode, AZeroDisplacementTakesRaAlone) {
  using powerpc::FormId;
  using namespace powerpc::interp;
  constexpr uint32_t Data = 0xC000;
  struct Case {
    const char *Mnemonic;
    FormId Form;
    bool Store;
    unsigned Bytes;
    bool Signed;
  } forms[] = {{"lwz", FormId::lwz, false, 4, false},
               {"lbz", FormId::lbz, false, 1, false},
               {"lhz", FormId::lhz, false, 2, false},
               {"lha", FormId::lha, false, 2, true},
               {"stw", FormId::stw, true, 4, false},
               {"stb", FormId::stb, true, 1, false},
               {"sth", FormId::sth, true, 2, false}};
  struct Address {
    int D;
    unsigned Ra, Rt;
    HandlerKind Kind;
  } addresses[] = {{0, 7, 5, RegisterAddress}, {0, 31, 0, RegisterAddress},
                   {0, 7, 7, RegisterAddress}, {4, 7, 5, RegisterBase},
                   {-4, 7, 5, RegisterBase},   {0x100, 7, 5, RegisterBase},
                   {-0x8000, 7, 5, RegisterBase},   {0, 0, 5, Normal}};
  const uint32_t stored = 0x8899AABBu;
  for (const Case &f : forms)
    for (const Address &at : addresses) {
      if (f.Store && at.Rt == at.Ra)
        continue;
      std::string text = std::string(f.Mnemonic) + " r" + std::to_string(at.Rt) +
                         "," + std::to_string(at.D) + "(r" +
                         std::to_string(at.Ra) + ")";
      SCOPED_TRACE(text);
      for (uint32_t a = 0x1000; a < 0x1010; a += 4)
        slot(a)->inst.target = uint32_t(Cpu->PseudoUnknown);
      poke(0x1000, assemble(text));
      uint32_t base = at.Ra ? Data + 4 : 0; // r0 reads as 0
      uint32_t ea = base + uint32_t(at.D);
      for (int round = 0; round < 2; ++round) { // decoded, then by its handler
        const uint32_t word = 0x8190A0B0u + uint32_t(round);
        poke(ea & ~3u, word);
        setReg(at.Rt, stored);
        if (at.Ra)
          setReg(at.Ra, base);
        setPc(0x1000);
        step(1);
        EXPECT_EQ(pc(), 0x1004u);
        unsigned shift = 8 * (4 - f.Bytes - (ea & 3));
        uint32_t mask = f.Bytes == 4 ? ~0u : ((1u << (8 * f.Bytes)) - 1) << shift;
        if (f.Store) {
          EXPECT_EQ(peek(ea & ~3u), (word & ~mask) | ((stored << shift) & mask));
        } else {
          uint32_t v = (word & mask) >> shift;
          if (f.Signed && (v & 0x8000))
            v |= 0xFFFF0000u;
          EXPECT_EQ(reg(at.Rt), v);
        }
        if (at.Ra && at.Rt != at.Ra) {
          EXPECT_EQ(reg(at.Ra), base);
        }
      }
      EXPECT_EQ(slot(0x1000)->inst.target,
                uint32_t(handlerTable().Form[size_t(f.Form)][at.Kind]));
    }
}

// A loop of an addi, a compare and the bc that tests it: each counts its
// step, the compare writes CR0 with XER[SO] and leaves the other fields,
// and a run may end after any of them.
class E500CompareLoop : public E500BranchPair {
protected:
  void SetUp() override {
    E500BranchPair::SetUp();
    poke(0x1004, assemble("cmpi 0,0,r3,5"));
    poke(0x1008, assemble("bc 4,2,-2"));
  }
};

TEST_F(E500CompareLoop, EachOfTheThreeCountsAStep) {
  struct Case {
    uint64_t Steps;
    uint32_t Xer, R3, Cr, Pc;
  } cases[] = {{15, 0, 5, 0x20000000, 0x100C},
               {15, 0x80000000, 5, 0x30000000, 0x100C},
               {4, 0, 2, 0x80000000, 0x1004},
               {5, 0x80000000, 2, 0x90000000, 0x1008},
               {1, 0, 1, 0, 0x1004}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Steps);
    setReg(3, 0);
    Cpu->xer = c.Xer;
    Cpu->cr = 0x0000000F;
    setPc(0x1000);
    int64_t before = steps();
    step(c.Steps);
    EXPECT_EQ(steps() - before, int64_t(c.Steps));
    EXPECT_EQ(reg(3), c.R3);
    EXPECT_EQ(Cpu->cr, c.Cr | 0x0000000Fu); // field 7 kept
    EXPECT_EQ(pc(), c.Pc);
  }
}

void raiseExternalEvent(vorn_Event *e) { powerpc::raiseInterrupt(e->Obj, 0); }

TEST_F(E500BlockDecode, ABranchToItselfIdlesUntilAnInputEndsIt) {
  Own->ivpr = Vectors;
  Own->ivor[4] = 0x400;
  load(0x2000, {"b 0"});
  load(Vectors + 0x400, {"addi r5,r0,5", "b 0"});
  Cpu->msr = MsrME | MsrEE;
  setPc(0x2000);
  int64_t id = vorn_eventPublish("test.external", object(), raiseExternalEvent);
  vorn_eventPostSteps(&Cpu->Super.Super, id, 1000000, voSE_Cpu);
  int64_t idle = Cpu->Super.IdleSteps;
  step(2000000);
  EXPECT_EQ(reg(5), 5u);
  EXPECT_EQ(Cpu->srr[0], 0x2000u);
  EXPECT_EQ(pc(), Vectors + 0x404);
  EXPECT_GT(Cpu->Super.IdleSteps - idle, 1900000);
  EXPECT_EQ(steps(), 2000000);
}

// An addi or addis of rA r0 (li, lis) gets the handler that writes the
// immediate alone, but not as the second of a fused pair, whose handler
// expects the form's own; each writes the immediate, sign-extended or
// shifted, run by single steps and in one go.
TEST_F(E500BlockDecode, AnLiOrLisWritesTheImmediateAlone) {
  using powerpc::FormId;
  using namespace powerpc::interp;
  struct Case {
    const char *Word;
    uint32_t Value;
    bool Shifted;
  } cases[] = {{"addi r4,r0,-1", 0xffffffffu, false},
               {"addi r4,r0,32767", 0x7fffu, false},
               {"addi r4,r0,-32768", 0xffff8000u, false},
               {"addis r4,r0,-32768", 0x80000000u, true},
               {"addis r4,r0,-1", 0xffff0000u, true},
               {"addis r4,r0,1", 0x10000u, true}};
  for (const Case &c : cases)
    for (bool single : {false, true}) {
      SCOPED_TRACE(std::string(c.Word) + (single ? " single" : " run"));
      for (uint32_t a = 0x1000; a < 0x1040; a += 4)
        slot(a)->inst.target = uint32_t(Cpu->PseudoUnknown);
      // li, then as the second of a pair after an add (lis: of none);
      // mulli pairs with neither.
      load(0x1000, {c.Word, "mulli r9,r9,3", "add r5,r5,r5", c.Word,
                    "mulli r9,r9,3"});
      setReg(4, 0x5a5a5a5a);
      setPc(0x1000);
      int64_t before = steps();
      if (single)
        for (int i = 0; i < 5; ++i)
          step(1);
      else
        step(5);
      EXPECT_EQ(steps() - before, 5);
      EXPECT_EQ(pc(), 0x1014u);
      EXPECT_EQ(reg(4), c.Value);
      EXPECT_EQ(slot(0x1000)->inst.target,
                uint32_t(c.Shifted ? handlerTable().LoadShifted
                                   : handlerTable().LoadImmediate));
      // add and addi fuse, add and addis do not.
      if (c.Shifted) {
        EXPECT_EQ(slot(0x100c)->inst.target,
                  uint32_t(handlerTable().LoadShifted));
      } else {
        EXPECT_EQ(slot(0x1008)->inst.target,
                  uint32_t(handlerTable()
                               .Fused[AddAddi]
                                     [FusedAlone]));
        EXPECT_EQ(slot(0x100c)->inst.target,
                  uint32_t(handlerTable().Form[size_t(FormId::addi)]
                                              [Normal]));
      }
    }
}

} // namespace
} // namespace e500test
} // namespace vorn
