//===- RegallocTest.cpp - Colours, copies, spills, kills and misuse -------===//

#include "RuntimeTestSupport.h"

#include <gtest/gtest.h>

using namespace asmjit;
using emugen::Regalloc;
using emugen::RegSize;
using emugen::Value;
using vorn::test::assertionReport;
using vorn::test::ListedRuntime;

namespace {

class RegallocTest : public ::testing::Test {
protected:
  ListedRuntime L;
  Regalloc &Ra = L.Ra;

  Value vreg(RegSize size, unsigned color) {
    return Ra.allocVirtualRegister(size, color);
  }
  bool isLocked(x86::Gp r) const { return (Ra.locked >> r.id()) & 1; }
  bool isAllocated(x86::Gp r) const { return (Ra.allocated >> r.id()) & 1; }
};

TEST_F(RegallocTest, ColoursMapToHostRegistersOfEachWidth) {
  struct Case {
    RegSize size;
    unsigned color;
    x86::Gp reg;
  };
  const Case cases[] = {
      {emugen::RS_8, 0, x86::al},     {emugen::RS_16, 0, x86::ax},
      {emugen::RS_32, 0, x86::eax},   {emugen::RS_64, 0, x86::rax},
      {emugen::RS_8, 4, x86::spl},    {emugen::RS_8, 5, x86::bpl},
      {emugen::RS_8, 6, x86::sil},    {emugen::RS_8, 7, x86::dil},
      {emugen::RS_32, 9, x86::r9d},   {emugen::RS_16, 3, x86::bx},
      {emugen::RS_8, 15, x86::r15b},  {emugen::RS_64, 12, x86::r12},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.color);
    EXPECT_EQ(Ra.mapColor(c.size, c.color), c.reg);
  }
  for (unsigned n = 0; n < 16; ++n)
    EXPECT_EQ(Ra.pregs[n].id, n);
  EXPECT_EQ(Ra.cpuReg, x86::rdi);
  EXPECT_EQ(Ra.atcReg, x86::rsi);
  EXPECT_EQ(Ra.pcBaseReg, x86::rdx);
}

TEST_F(RegallocTest, ConstructionCachesNoTargetRegister) {
  EXPECT_EQ(Ra.locked, 0);
  EXPECT_EQ(Ra.allocated, 0);
  EXPECT_EQ(Ra.stackTop, 0u);
  EXPECT_TRUE(Ra.vregs.empty());
  for (unsigned n = 0; n < 32; ++n) {
    EXPECT_FALSE(Ra.targetGprIsValid(n));
    EXPECT_FALSE(Ra.targetFprIsValid(n));
    EXPECT_FALSE(Ra.targetGprIsDirty(n));
    EXPECT_FALSE(Ra.targetFprIsDirty(n));
  }
  Ra.allocTargetGpr(5, x86::r12);
  Ra.allocTargetFpr(31, x86::rbx);
  EXPECT_TRUE(Ra.targetGprIsValid(5));
  EXPECT_EQ(Ra.targetGprs[5], int(x86::r12.id()));
  EXPECT_TRUE(Ra.targetFprIsValid(31));
  EXPECT_FALSE(Ra.targetGprIsDirty(5));
  Ra.targetGprDirty = 1u << 5;
  Ra.killTargetGpr(5);
  Ra.killTargetFpr(31);
  EXPECT_FALSE(Ra.targetGprIsValid(5));
  EXPECT_FALSE(Ra.targetGprIsDirty(5));
  EXPECT_FALSE(Ra.targetFprIsValid(31));
}

TEST_F(RegallocTest, VirtualRegistersAreNumberedFromZeroPerInstruction) {
  EXPECT_EQ(vreg(emugen::RS_32, 9).data, 0u);
  Value second = vreg(emugen::RS_8, 16);
  EXPECT_EQ(second.data, 1u);
  EXPECT_EQ(second.kind, emugen::VK_Vreg);
  EXPECT_EQ(second.size, emugen::RS_8);
  EXPECT_EQ(vreg(emugen::RS_64, 3).data, 2u);

  const emugen::VirtualRegister &inRegister = Ra.vregs[0];
  EXPECT_EQ(inRegister.id, 0u);
  EXPECT_EQ(inRegister.bytes, 4u);
  EXPECT_EQ(inRegister.reg, x86::r9d);
  EXPECT_EQ(inRegister.kind, emugen::VR_None);
  const emugen::VirtualRegister &onStack = Ra.vregs[1];
  EXPECT_EQ(onStack.reg.id(), 255u);
  EXPECT_EQ(onStack.mem, x86::byte_ptr(x86::rbp, -136));

  Ra.resetVirtualRegisters();
  EXPECT_EQ(vreg(emugen::RS_32, 8).data, 0u);
  EXPECT_EQ(vreg(emugen::RS_32, 8).data, 1u);
  L.reset();
  EXPECT_EQ(vreg(emugen::RS_32, 8).data, 0u);
  EXPECT_EQ(L.take(), "");
}

TEST_F(RegallocTest, CopyIntoTheDestinationColour) {
  struct Case {
    RegSize size;
    unsigned dst, src;
    const char *emitted;
    x86::Gp result;
  };
  const Case cases[] = {
      {emugen::RS_32, 3, 8, "mov rbx, r8\n", x86::ebx},
      {emugen::RS_32, 3, 3, "", x86::ebx},
      {emugen::RS_16, 10, 11, "mov r10, r11\n", x86::r10w},
      {emugen::RS_8, 12, 9, "mov r12, r9\n", x86::r12b},
      {emugen::RS_32, 9, 16, "mov r9d, dword ptr [rbp-136]\n", x86::r9d},
      {emugen::RS_8, 3, 16, "mov bl, byte ptr [rbp-136]\n", x86::bl},
      {emugen::RS_64, 15, 62, "mov r15, qword ptr [rbp-504]\n", x86::r15},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.dst << " <- " << c.src);
    Ra.locked = Ra.allocated = 0;
    Value v = vreg(c.size, c.src);
    EXPECT_EQ(Ra.ensureCopyReg(v, c.dst, c.src), c.result);
    EXPECT_EQ(L.take(), c.emitted);
    EXPECT_EQ(Ra.locked, 1u << c.result.id());
    EXPECT_EQ(Ra.allocated, 0);
    Ra.resetVirtualRegisters();
  }
}

TEST_F(RegallocTest, ShiftCountGoesToCl) {
  struct Case {
    unsigned color;
    const char *emitted;
  };
  const Case cases[] = {{8, "rex mov cl, r8b\n"},
                        {1, ""},
                        {3, "mov cl, bl\n"},
                        {6, "rex mov cl, sil\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.color);
    Ra.locked = Ra.allocated = 0;
    Value count = vreg(emugen::RS_32, c.color);
    EXPECT_EQ(Ra.ensureRegInCL(count, c.color), x86::cl);
    EXPECT_EQ(L.take(), c.emitted);
    EXPECT_EQ(Ra.allocated, 1u << c.color);
    EXPECT_EQ(Ra.locked, 0);
  }
}

TEST_F(RegallocTest, StackSlotsLieBelowTheFrameBase) {
  struct Case {
    RegSize size;
    unsigned color;
    x86::Mem slot;
  };
  const Case cases[] = {
      {emugen::RS_32, 16, x86::dword_ptr(x86::rbp, -136)},
      {emugen::RS_32, 62, x86::dword_ptr(x86::rbp, -504)},
      {emugen::RS_8, 3, x86::byte_ptr(x86::rbp, -32)},
      {emugen::RS_64, 0, x86::qword_ptr(x86::rbp, -8)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.color);
    Value v = vreg(c.size, c.color);
    EXPECT_EQ(Ra.ensureStack(v, c.color), c.slot);
  }
  EXPECT_EQ(L.take(), "");
}

TEST_F(RegallocTest, RegistersAreHandedOutWithoutCode) {
  Value v = vreg(emugen::RS_32, 9);
  EXPECT_EQ(Ra.ensureReg(v, 9), x86::r9d);
  Value constant{emugen::VK_Constant, emugen::RS_32, 0x1234};
  EXPECT_EQ(Ra.ensureReg(constant, 13), x86::r13d);
  EXPECT_EQ(Ra.alloc(emugen::RS_64, 14), x86::r14);
  EXPECT_EQ(Ra.allocated, (1u << 9) | (1u << 13) | (1u << 14));
  EXPECT_EQ(Ra.locked, 0);
  Ra.bind(v, x86::r9d);
  EXPECT_EQ(L.take(), "");
  EXPECT_EQ(Ra.getCallSaveSet(), 1u << 9);
}

// The register form of add as the generator lays it out.
TEST_F(RegallocTest, AddRegisterFormSequence) {
  Value rs1 = vreg(emugen::RS_32, 9);
  Value rs2 = vreg(emugen::RS_32, 8);
  Value result = vreg(emugen::RS_32, 3);
  EXPECT_EQ(Ra.ensureReg(rs1, 9), x86::r9d);
  EXPECT_EQ(Ra.ensureReg(rs2, 8), x86::r8d);
  x86::Gp sum = Ra.ensureCopyReg(result, 3, 8);
  EXPECT_EQ(sum, x86::ebx);
  EXPECT_EQ(Ra.locked, 1u << 3);
  x86::Gp addend = Ra.ensureReg(rs1, 9);
  Ra.unlock(sum);
  Ra.unlock(addend);
  L.Rt.assembler.add(sum, addend);
  Ra.bind(result, sum);
  EXPECT_EQ(Ra.ensureReg(result, 3), x86::ebx);
  Ra.resetVirtualRegisters();
  EXPECT_EQ(L.take(), "mov rbx, r8\nadd ebx, r9d\n");
  EXPECT_EQ(Ra.locked, 0);
  EXPECT_EQ(Ra.allocated, (1u << 3) | (1u << 8) | (1u << 9));
  EXPECT_TRUE(Ra.vregs.empty());
}

TEST_F(RegallocTest, BlockArgumentsMoveBetweenColours) {
  struct Case {
    unsigned dst, src;
    bool constant;
    const char *emitted;
  };
  const Case cases[] = {
      {3, 3, false, ""},
      {3, 8, false, "mov ebx, r8d\n"},
      {12, 11, false, "mov r12d, r11d\n"},
      {3, 3, true, ""},
      {3, 8, true, "mov ebx, 5\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.emitted);
    Value dst = vreg(emugen::RS_32, c.dst);
    Value src = vreg(emugen::RS_32, c.src);
    if (c.constant)
      Ra.bindBlockArgConst(dst, src, c.dst, c.src, Imm(5));
    else
      Ra.bindBlockArg(dst, src, c.dst, c.src);
    EXPECT_EQ(L.take(), c.emitted);
  }
}

TEST_F(RegallocTest, CopyToStackThroughRaxFromAnotherSlot) {
  struct Case {
    RegSize size;
    unsigned dst, src;
    const char *emitted;
    x86::Mem slot;
  };
  const Case cases[] = {
      {emugen::RS_32, 17, 16,
       "mov eax, dword ptr [rbp-136]\nmov dword ptr [rbp-144], eax\n",
       x86::dword_ptr(x86::rbp, -144)},
      {emugen::RS_16, 16, 16,
       "mov ax, word ptr [rbp-136]\nmov word ptr [rbp-136], ax\n",
       x86::word_ptr(x86::rbp, -136)},
      {emugen::RS_32, 17, 3, "mov dword ptr [rbp-144], ebx\n",
       x86::dword_ptr(x86::rbp, -144)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.emitted);
    Value v = vreg(c.size, c.src);
    EXPECT_EQ(Ra.ensureCopyStack(v, c.dst, c.src), c.slot);
    EXPECT_EQ(L.take(), c.emitted);
  }
}

TEST_F(RegallocTest, MemoryPlacesMadeForAValue) {
  Value v = vreg(emugen::RS_32, 16);
  Ra.makeMem(v, x86::rdi, 16);
  EXPECT_EQ(Ra.vregs[0].kind, emugen::VR_Memory);
  EXPECT_TRUE(Ra.vregs[0].isMemValid);
  EXPECT_EQ(Ra.ensureMem(v), x86::dword_ptr(x86::rdi, 16));

  Value indexed = vreg(emugen::RS_8, 16);
  Ra.makeMem(indexed, x86::rdi, x86::rcx, emugen::RS_16, 8);
  EXPECT_EQ(Ra.vregs[1].size, emugen::RS_16);
  EXPECT_EQ(Ra.vregs[1].bytes, 2u);
  EXPECT_EQ(Ra.ensureMem(indexed), x86::word_ptr(x86::rdi, x86::rcx, 1, 8));

  Ra.bind(v, x86::qword_ptr(x86::rsi, 24));
  EXPECT_EQ(Ra.vregs[0].mem, x86::qword_ptr(x86::rsi, 24));
  EXPECT_EQ(L.take(), "");
}

TEST_F(RegallocTest, ReloadLoadsTheRegisterFromItsPlace) {
  Value v = Ra.allocBlockRegister(emugen::RS_32, 0, 3);
  Ra.vregs[v.data].mem = x86::dword_ptr(x86::rdi, 8);
  Ra.vregs[v.data].isMemValid = true;
  Ra.vregs[v.data].reload(L.Rt);
  EXPECT_EQ(L.take(), "mov ebx, dword ptr [rdi+8]\n");
  EXPECT_EQ(Ra.vregs[v.data].getReg(L.Rt), x86::ebx);
  EXPECT_EQ(Ra.vregs[v.data].getMem(L.Rt), x86::dword_ptr(x86::rdi, 8));
}

TEST_F(RegallocTest, BlockRegistersAreLockedUntilKilled) {
  Value v = Ra.allocBlockRegister(emugen::RS_64, 7, 12);
  EXPECT_EQ(Ra.vregs[v.data].kind, emugen::VR_Register);
  EXPECT_EQ(Ra.vregs[v.data].reg, x86::r12);
  EXPECT_EQ(Ra.locked, 1u << 12);
  Ra.killBlockRegister(v);
  EXPECT_EQ(Ra.locked, 0);
  EXPECT_EQ(Ra.vregs[v.data].kind, emugen::VR_None);
  EXPECT_EQ(Ra.vregs[v.data].reg.id(), 255u);
  Ra.killBlockRegister(Value{emugen::VK_Constant, emugen::RS_32, 1});
  Ra.killBlockRegister(Value());
}

TEST_F(RegallocTest, SpillStoresToTheSpillAreaOnce) {
  Value v = Ra.allocBlockRegister(emugen::RS_32, 0, 3);
  Ra.alloc(v, 3);
  Ra.spill(v);
  EXPECT_EQ(L.take(), "mov dword ptr [rbp-4], ebx\n");
  const emugen::VirtualRegister &vr = Ra.vregs[v.data];
  EXPECT_EQ(vr.kind, emugen::VR_Stack);
  EXPECT_EQ(vr.reg.id(), 255u);
  EXPECT_EQ(vr.getStack(L.Rt), x86::dword_ptr(x86::rbp, -4));
  EXPECT_FALSE(isAllocated(x86::rbx));
  Ra.spill(v);
  EXPECT_EQ(L.take(), "");
}

TEST_F(RegallocTest, SpillSlotsAreAlignedToTheirWidth) {
  struct Case {
    RegSize size;
    x86::Mem slot;
  };
  const Case cases[] = {
      {emugen::RS_8, x86::byte_ptr(x86::rbp, -1)},
      {emugen::RS_32, x86::dword_ptr(x86::rbp, -8)},
      {emugen::RS_16, x86::word_ptr(x86::rbp, -10)},
      {emugen::RS_64, x86::qword_ptr(x86::rbp, -24)},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Ra.getNewStackLocation(c.size), c.slot);
  EXPECT_EQ(Ra.stackTop, 24u);
}

TEST_F(RegallocTest, KillLeavesMemoryAndStackEntriesAlone) {
  Value constant{emugen::VK_Constant, emugen::RS_32, 9};
  Ra.kill(constant);
  EXPECT_FALSE(constant.isValid());

  Value plain = vreg(emugen::RS_32, 9);
  Value inRegister = Ra.allocBlockRegister(emugen::RS_32, 0, 10);
  Value inMemory = vreg(emugen::RS_32, 16);
  Ra.makeMem(inMemory, x86::rdi, 4);
  Value onStack = Ra.allocBlockRegister(emugen::RS_32, 0, 11);
  Ra.spill(onStack);
  L.take();

  struct Case {
    Value value;
    emugen::VirtualRegisterKind kindAfter;
    bool regKept;
  };
  Case cases[] = {
      {plain, emugen::VR_None, true},
      {inRegister, emugen::VR_None, false},
      {inMemory, emugen::VR_Memory, true},
      {onStack, emugen::VR_Stack, true},
  };
  for (Case &c : cases) {
    uint64_t index = c.value.data;
    SCOPED_TRACE(index);
    x86::Gp before = Ra.vregs[index].reg;
    Ra.kill(c.value);
    EXPECT_EQ(c.value.kind, emugen::VK_None);
    EXPECT_EQ(Ra.vregs[index].kind, c.kindAfter);
    EXPECT_EQ(Ra.vregs[index].reg == before, c.regKept);
  }
  EXPECT_EQ(L.take(), "");
}

TEST_F(RegallocTest, ReleaseFreeAndDeallocClearTheirMasks) {
  Ra.lock(x86::rdi);
  Ra.alloc(emugen::RS_64, 7);
  Ra.release(x86::rdi);
  EXPECT_FALSE(isLocked(x86::rdi));
  EXPECT_FALSE(isAllocated(x86::rdi));

  Ra.alloc(emugen::RS_64, 3);
  Ra.lock(x86::rbx);
  Ra.dealloc(x86::rbx);
  EXPECT_TRUE(isLocked(x86::rbx));
  EXPECT_FALSE(isAllocated(x86::rbx));
  Ra.alloc(emugen::RS_64, 3);
  Ra.free(x86::ebx);
  EXPECT_FALSE(isLocked(x86::rbx));
  EXPECT_FALSE(isAllocated(x86::rbx));
}

TEST_F(RegallocTest, CallSaveSetIsTheAllocatedCallerSavedRegisters) {
  for (unsigned color : {0u, 1u, 3u, 8u, 11u, 12u, 15u})
    Ra.alloc(emugen::RS_64, color);
  EXPECT_EQ(Ra.getCallSaveSet(),
            (1u << 0) | (1u << 1) | (1u << 8) | (1u << 11));
}

TEST_F(RegallocTest, SaveRegistersAreTakenLowestFirst) {
  EXPECT_EQ(Ra.allocCalleeSave(), x86::rbx);
  EXPECT_EQ(Ra.allocCalleeSave(), x86::r12);
  EXPECT_EQ(Ra.allocCallerSave(), 1u);
  EXPECT_EQ(Ra.allocCallerSave(), 8u);
  Ra.dealloc(x86::rbx);
  EXPECT_EQ(Ra.allocCalleeSave(), x86::rbx);
}

//===-- Misuse ends the process -------------------------------------------===//

class RegallocDeathTest : public RegallocTest {};

TEST_F(RegallocDeathTest, ColourChecks) {
  Value v = vreg(emugen::RS_32, 3);
  EXPECT_DEATH(Ra.ensureReg(v, 63), assertionReport("maxColor < 63"));
  EXPECT_DEATH(Ra.ensureCopyReg(v, 3, 70), assertionReport("maxColor < 63"));
  EXPECT_DEATH(Ra.ensureReg(v, 16), assertionReport("color < 16"));
  EXPECT_DEATH(Ra.ensureCopyReg(v, 16, 3), assertionReport("color < 16"));
  EXPECT_DEATH(Ra.bindBlockArg(v, v, 3, 16), assertionReport("color < 16"));
  EXPECT_DEATH(Ra.allocBlockRegister(emugen::RS_32, 0, 20),
               assertionReport("color < 16"));
  // Colour 62 is the last: checking it is fine, and the mark stays up.
  Ra.ensureStack(v, 62);
  Regalloc::checkColor(62);
  EXPECT_GE(Regalloc::maxColor.load(), 62);
}

TEST_F(RegallocDeathTest, SizeAboveSixtyFourBits) {
  RegSize bad = RegSize(4);
  const char *badSize = "fatal[^:]*: bad register size";
  Value v = vreg(emugen::RS_32, 16);
  Value wide{emugen::VK_Vreg, bad, v.data};
  EXPECT_DEATH(Ra.allocVirtualRegister(bad, 3), badSize);
  EXPECT_DEATH(Ra.allocVirtualRegister(bad, 16), badSize);
  EXPECT_DEATH(Ra.mapColor(bad, 3), badSize);
  EXPECT_DEATH(Ra.ensureReg(wide, 3), badSize);
  EXPECT_DEATH(Ra.makeMem(v, x86::rdi, x86::rcx, bad, 0),
               badSize);
  EXPECT_DEATH(Ra.getNewStackLocation(bad), badSize);
}

TEST_F(RegallocDeathTest, ValueKindChecks) {
  Value none;
  Value constant{emugen::VK_Constant, emugen::RS_32, 1};
  x86::Mem slot = x86::dword_ptr(x86::rbp, -136);
  EXPECT_DEATH(Ra.ensureReg(none, 3), assertionReport("vreg.isValid()"));
  EXPECT_DEATH(Ra.alloc(none, 3), assertionReport("vreg.isValid()"));
  EXPECT_DEATH(Ra.ensureRegInCL(none, 8), assertionReport("vreg.isValid()"));
  EXPECT_DEATH(Ra.bind(none, x86::ebx), assertionReport("vreg.isValid()"));
  EXPECT_DEATH(Ra.ensureCopyReg(constant, 3, 8),
               assertionReport("vreg.isVreg()"));
  EXPECT_DEATH(Ra.ensureCopyStack(constant, 16, 3),
               assertionReport("vreg.isVreg()"));
  EXPECT_DEATH(Ra.ensureStack(constant, 16), assertionReport("vreg.isVreg()"));
  EXPECT_DEATH(Ra.ensureMem(constant), assertionReport("vreg.isVreg()"));
  EXPECT_DEATH(Ra.makeMem(none, slot), assertionReport("vreg.isVreg()"));
  EXPECT_DEATH(Ra.makeMem(constant, x86::rdi, 0),
               assertionReport("vreg.isVreg()"));
  EXPECT_DEATH(Ra.spill(constant), assertionReport("value.isVreg()"));
  EXPECT_DEATH(Ra.kill(none), assertionReport("value.isVreg()"));
}

TEST_F(RegallocDeathTest, RegisterNumberAndPermanenceChecks) {
  x86::Gp noRegister;
  EXPECT_DEATH(Ra.lock(noRegister), assertionReport("preg.id() < 16"));
  EXPECT_DEATH(Ra.unlock(noRegister), assertionReport("preg.id() < 16"));
  EXPECT_DEATH(Ra.release(noRegister), assertionReport("preg.id() < 16"));
  EXPECT_DEATH(Ra.free(noRegister), assertionReport("preg.id() < 16"));
  EXPECT_DEATH(Ra.dealloc(noRegister), assertionReport("preg.id() < 16"));
  const char *permanent = "(permanent & (1u << preg.id())) == 0";
  for (x86::Gp r : {x86::rax, x86::rdx, x86::rsp, x86::rbp, x86::rsi,
                    x86::rdi}) {
    SCOPED_TRACE(r.id());
    EXPECT_DEATH(Ra.free(r), assertionReport(permanent));
    EXPECT_DEATH(Ra.dealloc(r), assertionReport(permanent));
  }
  // A block register killed twice has no register left to unlock.
  Value v = Ra.allocBlockRegister(emugen::RS_32, 0, 3);
  Ra.killBlockRegister(v);
  EXPECT_DEATH(Ra.killBlockRegister(v), assertionReport("preg.id() < 16"));
}

TEST_F(RegallocDeathTest, EntryKindChecks) {
  Value plain = vreg(emugen::RS_32, 3);
  emugen::VirtualRegister &vr = Ra.vregs[plain.data];
  const char *memKinds =
      "((kind == VR_Register) && isMemValid) || (kind == VR_Memory)";
  EXPECT_DEATH(Ra.ensureMem(plain), assertionReport("vr.isMemValid"));
  EXPECT_DEATH(vr.getReg(L.Rt), assertionReport("kind == VR_Register"));
  EXPECT_DEATH(vr.reload(L.Rt), assertionReport("kind == VR_Register"));
  EXPECT_DEATH(vr.spill(L.Rt), assertionReport("kind == VR_Register"));
  EXPECT_DEATH(vr.getMem(L.Rt), assertionReport(memKinds));
  EXPECT_DEATH(vr.getStack(L.Rt),
               assertionReport("((kind == VR_Register) && isMemValid) || "
                               "(kind == VR_Memory) || (kind == VR_Stack)"));

  Value held = Ra.allocBlockRegister(emugen::RS_32, 0, 8);
  EXPECT_DEATH(Ra.vregs[held.data].reload(L.Rt), assertionReport("isMemValid"));
  EXPECT_DEATH(Ra.vregs[held.data].getMem(L.Rt), assertionReport(memKinds));

  Ra.spill(held);
  Ra.vregs[held.data].isMemValid = true;
  EXPECT_DEATH(Ra.ensureMem(held), assertionReport(memKinds));
}

TEST_F(RegallocDeathTest, NoSaveRegisterLeft) {
  for (int n = 0; n < 5; ++n)
    Ra.allocCallerSave();
  EXPECT_DEATH(Ra.allocCallerSave(), assertionReport("regId < kHostGprCount"));
  for (int n = 0; n < 5; ++n)
    Ra.allocCalleeSave();
  EXPECT_DEATH(Ra.allocCalleeSave(), assertionReport("regId < kHostGprCount"));
}

} // namespace
