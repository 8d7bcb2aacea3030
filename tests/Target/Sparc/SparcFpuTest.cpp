//===- SparcFpuTest.cpp - The floating-point operations and the FSR -------===//

#include "SparcTestSupport.h"

#include "Target/Sparc/SparcFpu.h"
#include "Target/Sparc/SparcTraps.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstring>

using namespace vorn;
using namespace vorn::sparctest;

namespace {

// Calls the floating-point helpers with raw IEEE 754 bit patterns and compares result bits and
// flags exactly. An arithmetic helper takes its rounding direction from the FSR and leaves its
// exceptions in CExc; a separate update call then moves them into the FSR or raises the trap.
// Compares write their result into the fcc field themselves but leave the exception fields to that
// update. Some helpers also store the flags in host form in HostFSRSpill, and the last tests check
// the tables that translate between the two forms.
constexpr uint32_t One32 = 0x3F800000, Zero32 = 0, QNaN32 = 0x7FC00000,
                   SNaN32 = 0x7FA00000, Inf32 = 0x7F800000,
                   Max32 = 0x7F7FFFFF, Minus1_32 = 0xBF800000;
constexpr uint64_t Two128 = 0x47F0000000000000ull; // above the largest single

// Bit order of the cexc field. The same masks fit aexc after a shift by 5 and the trap enable
// field after a shift by 23.
constexpr uint8_t NX = 1, DZ = 2, UF = 4, OF = 8, NV = 16;

// Copies the bytes, since converting the float to an integer would change the value instead of
// showing its bits.
uint32_t single(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

// RD is 0 for nearest, 1 toward zero, 2 toward +infinity and 3 toward -infinity. As an example,
// fpuCpu(0, DZ) gives an FSR of 2 << 23, or 0x01000000.
CpuPtr fpuCpu(uint32_t rd = 0, uint32_t tem = 0) {
  CpuPtr cpu = newCpu();
  sparc::initFpuState(cpu.get());
  // Assigned after initFpuState, so the FSR holds just these two fields, whatever the set-up left
  // in it.
  cpu->fsr = (rd << 30) | (tem << 23);
  return cpu;
}

TEST(SparcFpu, DivisionByZeroWithTheTrapMasked) {
  CpuPtr cpu = fpuCpu();
  cpu->fsr |= 3u << 14; // an ftt the update must leave alone
  // The helper only returns the result and sets CExc; cexc and aexc change with the update call
  // below.
  EXPECT_EQ(__emu_fdivs(cpu.get(), One32, Zero32), Inf32);
  EXPECT_EQ(cpu->CExc, DZ);
  __emu_fupdateExcept(cpu.get());
  EXPECT_EQ(emu__sparcGetFsrCexc(cpu.get()), uint32_t(DZ));
  EXPECT_EQ(emu__sparcGetFsrAexc(cpu.get()), uint32_t(DZ));
  EXPECT_EQ(emu__sparcGetFsrFtt(cpu.get()), 3u);
}

TEST(SparcFpu, DivisionByZeroWithTheTrapEnabledEntersFpException) {
  CpuPtr cpu = fpuCpu(0, DZ);
  // ET must be set for the trap to be entered rather than end in error mode, and EF because the
  // floating-point unit is in use.
  emu__sparcSetPsr(cpu.get(), PsrS | PsrEt | PsrEf);
  // An older nx in aexc makes it visible that a trapping dz is not added to the accrued flags.
  setFsrField(cpu.get(), FsrAexc, NX);
  // Division itself does not trap even with dz enabled, so it can run before the jump buffer is
  // set.
  __emu_fdivs(cpu.get(), One32, Zero32);
  // The first return is 0 and runs the block. The trap leaves the update by a jump back here with
  // another value, so FAIL is reached only if no trap came.
  if (vorn_setjmp(&cpu->Super.jmpbuf) == 0) {
    __emu_fupdateExcept(cpu.get());
    FAIL() << "no trap";
  }
  // Bits 11 to 4 of the TBR hold the type of the trap just taken.
  EXPECT_EQ((cpu->tbr >> 4) & 0xff, TrapFpException);
  EXPECT_EQ(emu__sparcGetPsrEt(cpu.get()), 0u);
  // An ftt of 1 is the IEEE 754 exception.
  EXPECT_EQ(emu__sparcGetFsrFtt(cpu.get()), 1u);
  EXPECT_EQ(emu__sparcGetFsrCexc(cpu.get()), uint32_t(DZ));
  EXPECT_EQ(emu__sparcGetFsrAexc(cpu.get()), uint32_t(NX)) << "aexc kept";
}

TEST(SparcFpu, InvalidOperationsGiveTheDefaultNaN) {
  CpuPtr cpu = fpuCpu();
  // The SPARC default NaN is positive with every fraction bit set, unlike the negative 0xFFC00000
  // that x86 makes, so a host result cannot be passed on as it is.
  EXPECT_EQ(__emu_fdivs(cpu.get(), Zero32, Zero32), 0x7FFFFFFFu);
  EXPECT_EQ(cpu->CExc, NV);
  EXPECT_EQ(__emu_fsqrts(cpu.get(), Minus1_32), 0x7FFFFFFFu);
  EXPECT_EQ(cpu->CExc, NV);
  EXPECT_EQ(__emu_fsqrtd(cpu.get(), 0xBFF0000000000000ull),
            0x7FFFFFFFFFFFFFFFull);
  // Infinity plus minus infinity, the invalid case of an addition.
  EXPECT_EQ(__emu_faddd(cpu.get(), 0x7FF0000000000000ull,
                        0xFFF0000000000000ull),
            0x7FFFFFFFFFFFFFFFull);
}

TEST(SparcFpu, SingleToIntegerTruncatesInEveryRoundingDirection) {
  for (uint32_t rd = 0; rd < 4; ++rd) {
    CpuPtr cpu = fpuCpu(rd);
    EXPECT_EQ(__emu_fstoi32(cpu.get(), single(2.7f)), 2) << "RD " << rd;
    EXPECT_EQ(cpu->CExc, NX);
    EXPECT_EQ(__emu_fstoi32(cpu.get(), single(-2.7f)), -2) << "RD " << rd;
    EXPECT_EQ(__emu_fdtoi32(cpu.get(), 0x400599999999999Aull), 2) << "RD " << rd;
  }
  CpuPtr cpu = fpuCpu();
  EXPECT_EQ(__emu_fstoi32(cpu.get(), QNaN32), 0x7FFFFFFF);
  EXPECT_EQ(cpu->CExc, NV);
}

TEST(SparcFpu, DoubleToSingleOverflowRoundsByDirection) {
  // Nearest gives infinity and toward zero gives the largest single. The directed modes depend on
  // the sign: with RD 2 a positive overflow becomes infinity, but a negative one stops at the
  // largest negative single; RD 3 is the mirror image.
  struct Case {
    uint32_t Rd;
    uint64_t In;
    uint32_t Out;
  } cases[] = {
      {0, Two128, Inf32},          {1, Two128, Max32},
      {2, Two128, Inf32},          {3, Two128, Max32},
      {0, Two128 | (1ull << 63), Inf32 | 0x80000000},
      {1, Two128 | (1ull << 63), Max32 | 0x80000000},
      {2, Two128 | (1ull << 63), Max32 | 0x80000000},
      {3, Two128 | (1ull << 63), Inf32 | 0x80000000},
  };
  for (const Case &c : cases) {
    CpuPtr cpu = fpuCpu(c.Rd);
    EXPECT_EQ(__emu_fdtofs(cpu.get(), c.In), c.Out) << "RD " << c.Rd;
    EXPECT_EQ(cpu->CExc, OF | NX) << "RD " << c.Rd;
  }
}

TEST(SparcFpu, QuietAndSignalingComparesOfAQuietNaN) {
  CpuPtr cpu = fpuCpu();
  __emu_fcmps(cpu.get(), QNaN32, One32);
  // An fcc of 3 means unordered. Both compares report it, but for a quiet NaN only the signaling
  // one, fcmpes, also flags nv.
  EXPECT_EQ(emu__sparcGetFsrFcc(cpu.get()), 3u);
  EXPECT_EQ(cpu->CExc, 0);
  __emu_fcmpes(cpu.get(), QNaN32, One32);
  EXPECT_EQ(emu__sparcGetFsrFcc(cpu.get()), 3u);
  EXPECT_EQ(cpu->CExc, NV);
  // A signaling NaN is invalid for both.
  __emu_fcmps(cpu.get(), One32, SNaN32);
  EXPECT_EQ(cpu->CExc, NV);
  __emu_fcmpd(cpu.get(), 0x7FF8000000000000ull, 0x3FF0000000000000ull);
  EXPECT_EQ(cpu->CExc, 0);
  __emu_fcmped(cpu.get(), 0x7FF8000000000000ull, 0x3FF0000000000000ull);
  EXPECT_EQ(cpu->CExc, NV);
}

TEST(SparcFpu, CompareResultsGoToFccOnly) {
  struct Case {
    uint32_t A, B, Fcc;
  } cases[] = {
      {One32, One32, 0},          {Zero32, 0x80000000, 0}, // +0 == -0
      {Minus1_32, One32, 1},      {One32, Minus1_32, 2},
      {Inf32, Max32, 2},
  };
  for (const Case &c : cases) {
    CpuPtr cpu = fpuCpu();
    // All cexc bits are set beforehand, so a compare that cleared or rewrote the field would show.
    cpu->fsr |= 0x1F; // cexc
    __emu_fcmps(cpu.get(), c.A, c.B);
    EXPECT_EQ(emu__sparcGetFsrFcc(cpu.get()), c.Fcc) << std::hex << c.A;
    EXPECT_EQ(emu__sparcGetFsrCexc(cpu.get()), 0x1Fu);
  }
  CpuPtr cpu = fpuCpu();
  __emu_fcmpd(cpu.get(), 0x3FF0000000000000ull, 0x4000000000000000ull);
  EXPECT_EQ(emu__sparcGetFsrFcc(cpu.get()), 1u);
}

TEST(SparcFpu, OnlySomeOperationsSpillTheHostFlags) {
  CpuPtr cpu = fpuCpu();
  uint64_t big = 0x7FE0000000000000ull; // overflows when squared
  // A marker no helper would write. Both additions overflow and still leave it; the multiplication
  // and the division replace it.
  cpu->HostFSRSpill = 0xABCD;
  __emu_fadds(cpu.get(), Max32, Max32);
  EXPECT_EQ(cpu->HostFSRSpill, 0xABCDu);
  __emu_faddd(cpu.get(), big, big);
  EXPECT_EQ(cpu->HostFSRSpill, 0xABCDu);
  __emu_fmuld(cpu.get(), big, big);
  EXPECT_EQ(cpu->CExc, OF | NX);
  EXPECT_EQ(cpu->HostFSRSpill, 0x08u | 0x20u); // overflow, precision
  __emu_fdivd(cpu.get(), 0x3FF0000000000000ull, 0);
  // Only dz is left. The overflow and precision bits of the multiplication are gone, so the spill
  // holds the last operation and does not accumulate.
  EXPECT_EQ(cpu->HostFSRSpill, 0x04u);
}

TEST(SparcFpu, ConversionsAndFsmuld) {
  CpuPtr cpu = fpuCpu();
  EXPECT_EQ(__emu_i32tofd(cpu.get(), -1), 0xBFF0000000000000ull);
  EXPECT_EQ(cpu->CExc, 0);
  // 16777217 is 2^24 + 1 and needs 25 bits, one more than a single holds. The tie goes to the even
  // neighbour, 2^24.
  EXPECT_EQ(__emu_i32tofs(cpu.get(), 16777217), 0x4B800000u); // rounded
  EXPECT_EQ(cpu->CExc, NX);
  EXPECT_EQ(__emu_fstofd(cpu.get(), One32), 0x3FF0000000000000ull);
  // Tests the top fraction bit alone: the signaling NaN must come out quiet, whatever the rest of
  // its payload.
  EXPECT_EQ(__emu_fstofd(cpu.get(), SNaN32) & 0x0008000000000000ull,
            0x0008000000000000ull);
  EXPECT_EQ(cpu->CExc, NV);
  // FsMULd is exact for any two singles.
  EXPECT_EQ(__emu_fsmuld(cpu.get(), single(3.0f), single(0.1f)),
            0x3FD3333338000000ull);
  EXPECT_EQ(cpu->CExc, 0);
  // Half of the smallest normal single, 2^-126, is the subnormal 2^-127 and loses no bit.
  EXPECT_EQ(__emu_fmuls(cpu.get(), 0x00800000, 0x3F000000), 0x00400000u);
  EXPECT_EQ(cpu->CExc, 0) << "exact tiny results flag no underflow";
  // The lowest bit set here is shifted out by the halving, so the result is both tiny and inexact.
  __emu_fmuls(cpu.get(), 0x00800001, 0x3F000000);
  EXPECT_EQ(cpu->CExc, UF | NX);
}

TEST(SparcFpu, RoundingFollowsFsrRd) {
  uint32_t third[4];
  for (uint32_t rd = 0; rd < 4; ++rd) {
    CpuPtr cpu = fpuCpu(rd);
    third[rd] = __emu_fdivs(cpu.get(), One32, single(3.0f));
    EXPECT_EQ(cpu->CExc, NX);
  }
  // One third lies between 0x3EAAAAAA and 0x3EAAAAAB, nearer to the upper one. Nearest and upward
  // give AB; toward zero and downward give AA.
  EXPECT_EQ(third[0], 0x3EAAAAABu);
  EXPECT_EQ(third[1], 0x3EAAAAAAu);
  EXPECT_EQ(third[2], 0x3EAAAAABu);
  EXPECT_EQ(third[3], 0x3EAAAAAAu);
  CpuPtr cpu = fpuCpu(1);
  EXPECT_EQ(__emu_fsubs(cpu.get(), One32, One32), Zero32);
  cpu = fpuCpu(3);
  // An exact zero difference is +0 in the other directions and -0 when rounding toward -infinity.
  EXPECT_EQ(__emu_fsubs(cpu.get(), One32, One32), 0x80000000u);
}

TEST(SparcFpu, UpdateWithoutExceptionClearsCexcOnly) {
  CpuPtr cpu = fpuCpu();
  // Fills aexc and cexc, so that clearing too much or too little would show.
  cpu->fsr |= (0x1Fu << 5) | 0x1F;
  __emu_fupdateNoExcept(cpu.get());
  EXPECT_EQ(emu__sparcGetFsrCexc(cpu.get()), 0u);
  EXPECT_EQ(emu__sparcGetFsrAexc(cpu.get()), 0x1Fu);
}

TEST(SparcFpu, HostTablesAndConstants) {
  CpuPtr cpu = fpuCpu();
  EXPECT_EQ(cpu->HostFSRInit, 0x1F80u);
  EXPECT_EQ(cpu->FSRHostMap[NV], 0x01u);
  // A host flag sets its cexc bit and the same bit of aexc.
  EXPECT_EQ(cpu->HostFSRMap[0x01], uint32_t(NV) * 0x21);
  // Going to host flags and back must return each of the 32 combinations. The factor 0x21 puts the
  // value in both fields, since cexc * 0x21 equals (cexc << 5) | cexc.
  for (uint32_t cexc = 0; cexc < 32; ++cexc)
    EXPECT_EQ(cpu->HostFSRMap[cpu->FSRHostMap[cexc]], cexc * 0x21);
  // The smallest normal values, positive as a single and negative as a double.
  EXPECT_EQ(cpu->HostPNmin32, 0x00800000u);
  EXPECT_EQ(cpu->HostNNmin64, 0x8010000000000000ull);
}

} // namespace

namespace {

TEST(SparcFpu, TheHostFlagTablesPairEachFlagWithItsSparcBits) {
  using sparc::FSRHostMap;
  using sparc::HostFSRMap;
  EXPECT_EQ(HostFSRMap[0], 0u);
  EXPECT_EQ(HostFSRMap[0x01], 0x210u); // IE: nv in cexc and aexc
  EXPECT_EQ(HostFSRMap[0x02], 0u);     // DE has no SPARC counterpart
  EXPECT_EQ(HostFSRMap[0x04], 0x042u); // ZE: dz
  EXPECT_EQ(HostFSRMap[0x08], 0x108u); // OE: of
  EXPECT_EQ(HostFSRMap[0x10], 0x084u); // UE: uf
  EXPECT_EQ(HostFSRMap[0x20], 0x021u); // PE: nx
  EXPECT_EQ(HostFSRMap[63], 0x3FFu);
  // Flipping bit 1, the host's denormal flag, must never change the SPARC result.
  for (uint32_t i = 0; i < 64; ++i)
    EXPECT_EQ(HostFSRMap[i], HostFSRMap[i ^ 2]) << i;
  EXPECT_EQ(FSRHostMap[0], 0u);
  EXPECT_EQ(FSRHostMap[NX], 0x20u);
  EXPECT_EQ(FSRHostMap[NV], 0x01u);
  // Everything but the denormal bit: 0x3F without 0x02.
  EXPECT_EQ(FSRHostMap[31], 0x3Du);
  CpuPtr cpu = fpuCpu();
  // Each processor carries its own copy of the shared tables, which must match byte for byte.
  EXPECT_EQ(std::memcmp(cpu->HostFSRMap, HostFSRMap.data(), sizeof cpu->HostFSRMap), 0);
  EXPECT_EQ(std::memcmp(cpu->FSRHostMap, FSRHostMap.data(), sizeof cpu->FSRHostMap), 0);
}

TEST(SparcFpu, ComparesLeaveTheirOwnFlagsForTheFsrUpdate) {
  struct Case {
    void (*Compare)(cpu_t *, uint32_t, uint32_t);
    uint32_t A, B, Fcc;
    uint8_t CExc;
  } cases[] = {
      {__emu_fcmps, QNaN32, One32, 3, 0},   {__emu_fcmpes, QNaN32, One32, 3, NV},
      {__emu_fcmps, SNaN32, One32, 3, NV},  {__emu_fcmps, One32, One32, 0, 0},
      {__emu_fcmpes, Minus1_32, One32, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.A << " " << c.B);
    // All traps are enabled and no jump buffer is set: even an invalid compare must return
    // normally and leave the trap to the later update.
    CpuPtr cpu = fpuCpu(2, 0x1F);
    cpu->fsr |= 0x3FF | (5u << 14); // aexc, cexc and an ftt to keep
    uint32_t before = cpu->fsr;
    cpu->HostFSRSpill = 0xFFFF;
    c.Compare(cpu.get(), c.A, c.B);
    EXPECT_EQ(cpu->CExc, c.CExc);
    EXPECT_EQ(cpu->HostFSRSpill, cpu->FSRHostMap[c.CExc]);
    // Only bits 11 and 10 may differ from before; aexc, cexc, ftt, RD and the trap enables must
    // stay.
    EXPECT_EQ(cpu->fsr, (before & ~(3u << 10)) | (c.Fcc << 10));
  }
  CpuPtr cpu = fpuCpu();
  __emu_fcmped(cpu.get(), 0x7FF8000000000000ull, 0);
  EXPECT_EQ(cpu->HostFSRSpill, 0x01u);
  // The quiet compare writes a zero over the 0x01 left by fcmped, so a clean operation must store
  // its spill too.
  __emu_fcmpd(cpu.get(), 0x7FF8000000000000ull, 0);
  EXPECT_EQ(cpu->HostFSRSpill, 0u);
}

TEST(SparcFpu, ConversionsToIntegerSaturateBySignAndSpill) {
  // Values too large and the NaN give 0x7FFFFFFF, values too small give 0x80000000, both with nv.
  // Exactly -2^31 still fits, so it gives the same bits without a flag.
  struct Case {
    uint32_t In, Out;
    uint8_t CExc;
  } singles[] = {
      {Inf32, 0x7FFFFFFF, NV},          {0x7FC00000, 0x7FFFFFFF, NV},
      {0xCF32D05E, 0x80000000, NV}, // -3e9
      {0x40200000, 2, NX},              {0xCF000000, 0x80000000, 0}, // -2^31
      {Inf32 | 0x80000000, 0x80000000, NV},
  };
  for (const Case &c : singles) {
    CpuPtr cpu = fpuCpu(2); // toward +infinity: not used by the conversion
    EXPECT_EQ(uint32_t(__emu_fstoi32(cpu.get(), c.In)), c.Out) << std::hex << c.In;
    EXPECT_EQ(cpu->CExc, c.CExc) << std::hex << c.In;
    EXPECT_EQ(cpu->HostFSRSpill, cpu->FSRHostMap[c.CExc]);
  }
  struct DCase {
    uint64_t In;
    uint32_t Out;
    uint8_t CExc;
  } doubles[] = {
      {0x7FF0000000000000ull, 0x7FFFFFFF, NV},
      {0xFFF0000000000000ull, 0x80000000, NV},
      {0xC1E0000000000000ull, 0x80000000, 0},   // -2^31
      {0x41E0000000000000ull, 0x7FFFFFFF, NV},  // 2^31
      {0xC004000000000000ull, 0xFFFFFFFE, NX},  // -2.5
  };
  for (const DCase &c : doubles) {
    // Rounding down would turn -2.5 into -3; the table expects -2, or 0xFFFFFFFE, because the
    // conversion truncates.
    CpuPtr cpu = fpuCpu(3);
    EXPECT_EQ(uint32_t(__emu_fdtoi32(cpu.get(), c.In)), c.Out) << std::hex << c.In;
    EXPECT_EQ(cpu->CExc, c.CExc) << std::hex << c.In;
    EXPECT_EQ(cpu->HostFSRSpill, cpu->FSRHostMap[c.CExc]);
  }
}

TEST(SparcFpu, IntegerToDoubleSpillsNoFlag) {
  CpuPtr cpu = fpuCpu();
  // Starts with all six host flags set. Any 32-bit integer fits a double exactly, so the spill
  // must become zero.
  cpu->HostFSRSpill = 0x3F;
  EXPECT_EQ(__emu_i32tofd(cpu.get(), int32_t(0x80000000)), 0xC1E0000000000000ull);
  EXPECT_EQ(cpu->CExc, 0);
  EXPECT_EQ(cpu->HostFSRSpill, 0u);
}

} // namespace
