//===- FloatOperateTest.cpp - FPops against MPFR in every rounding mode ---===//
//
// Every single, double and mixed FPop over a table of special operands
// (zeros, infinities, quiet and signaling NaNs, subnormals, the edges of
// the normal range, values that round) in the four FSR.RD modes: the
// destination and cexc/aexc must be what MPFR gives, and with every
// exception enabled in TEM an operation that raises one must trap with the
// destination, fcc and aexc untouched.
//
//===----------------------------------------------------------------------===//

#include "SemanticsTestSupport.h"

#include "MpfrReference.h"
#include "Target/Sparc/Semantics/Float.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;
using vorn::sparc::FormId;
namespace ref = vorn::softfloat::reference;
namespace sf = vorn::softfloat;

namespace float_operate_test {
namespace {

// Drives each operation from a table row that pairs a handler with a reference operation and an
// operand shape. The shape decides which value tables are crossed, how operands are placed in
// registers and how the result is read back. Every operand set runs on a fresh processor whose FSR
// is preset, and the whole FSR is compared afterwards, not just the exception bits. Compares write
// fcc instead of a register, so they have a table and a test of their own.
const uint32_t Singles[] = {
    0x00000000, 0x80000000, // zeros
    0x3F800000, 0xBFC00000, 0x40400000, 0x3DCCCCCD, 0x4B7FFFFF, // ordinary
    0x7F7FFFFF, 0xFF7FFFFF, 0x00800000, // largest finite, smallest normal
    0x00000001, 0x007FFFFF, 0x80000003, // subnormals
    0x7F800000, 0xFF800000,             // infinities
    0x7FC00001, 0xFFC00000,             // quiet NaNs
    0x7F800001, 0xFFA00000,             // signaling NaNs
};

// 0x3FF0000010000000 is 1 + 2^-24, the tie between two singles. The last two are 2147483647, the
// largest value fdtoi can deliver, and -2147483649, one below its range.
const uint64_t Doubles[] = {
    0x0000000000000000, 0x8000000000000000,
    0x3FF0000000000000, 0xBFF8000000000000, 0x4008000000000000, 0x3FB999999999999A,
    0x433FFFFFFFFFFFFF,
    0x7FEFFFFFFFFFFFFF, 0xFFEFFFFFFFFFFFFF, 0x0010000000000000,
    0x0000000000000001, 0x000FFFFFFFFFFFFF, 0x8000000000000003,
    0x7FF0000000000000, 0xFFF0000000000000,
    0x7FF8000000000001, 0xFFF8000000000000,
    0x7FF0000000000001, 0xFFF4000000000000,
    // Around the single range: overflow, underflow and a tie when narrowed.
    0x47EFFFFFF0000000, 0x47F0000000000000, 0x3800000000000000, 0x36A0000000000000,
    0x3FF0000010000000, 0x41DFFFFFFFC00000, 0xC1E0000000200000,
};

// 16777217 is 2^24 + 1, the first positive integer a single can't hold. 0x7FFFFFC0 lies halfway
// between 2^31 - 128 and 2^31, so the rounding mode decides which is returned.
const int32_t Integers[] = {0, 1, -1, 16777217, -16777217, 0x7FFFFFFF,
                            int32_t(0x80000000), 0x7FFFFFC0, 123456789};

/// Where the operands and the result live: the doubles are in even pairs.
constexpr unsigned Rs1 = 4, Rs2 = 8, Rd = 12;
// Fills every register before the operands go in, so a destination left alone by a trap can be
// recognised.
constexpr uint32_t Untouched = 0xDEADBEEF;

// The letter before the underscore is the result and those after it are the operands: single,
// double or integer.
enum class Shape { S_SS, D_DD, D_SS, S_S, D_D, D_S, S_D, I_S, I_D, S_I };

struct FpopCase {
  const char *name;
  uint32_t (*run)(TestContext &, uint32_t);
  FormId form;
  Shape shape;
  ref::Op op;
  // Set for the conversions to integer, which truncate whatever FSR.RD says.
  bool toIntegerTowardZero;
};

void PrintTo(const FpopCase &k, std::ostream *os) { *os << k.name; }

// Supplies the first three members of a row, so it depends on their order in the struct.
#define FORM(f) #f, runForm<FormId::f>, FormId::f
const FpopCase Cases[] = {
    {FORM(fadds), Shape::S_SS, ref::Op::Add32, false},
    {FORM(fsubs), Shape::S_SS, ref::Op::Sub32, false},
    {FORM(fmuls), Shape::S_SS, ref::Op::Mul32, false},
    {FORM(fdivs), Shape::S_SS, ref::Op::Div32, false},
    {FORM(fsqrts), Shape::S_S, ref::Op::Sqrt32, false},
    {FORM(faddd), Shape::D_DD, ref::Op::Add64, false},
    {FORM(fsubd), Shape::D_DD, ref::Op::Sub64, false},
    {FORM(fmuld), Shape::D_DD, ref::Op::Mul64, false},
    {FORM(fdivd), Shape::D_DD, ref::Op::Div64, false},
    {FORM(fsqrtd), Shape::D_D, ref::Op::Sqrt64, false},
    {FORM(fsmuld), Shape::D_SS, ref::Op::Mul64, false},
    {FORM(fstod), Shape::D_S, ref::Op::F32ToF64, false},
    {FORM(fdtos), Shape::S_D, ref::Op::F64ToF32, false},
    {FORM(fstoi), Shape::I_S, ref::Op::F32ToI32, true},
    {FORM(fdtoi), Shape::I_D, ref::Op::F64ToI32, true},
    {FORM(FiTOs), Shape::S_I, ref::Op::I32ToF32, false},
};
#undef FORM

/// A single widened to a double, a NaN keeping its kind (FsMULd's operands).
uint64_t widenKeepingKind(uint32_t a) {
  // A number converts exactly, so the rounding mode given here makes no difference. A NaN can't go
  // through the conversion, which would turn a signaling one quiet and lose the invalid flag the
  // multiplication has to raise.
  if (!sf::f32IsNaN(a))
    return ref::expected(ref::Op::F32ToF64, sf::RoundNearestEven, a, 0).bits;
  // Moves the 23 fraction bits to the top of the 52, a shift of 29, so the quiet bit stays the
  // quiet bit: 0x7F800001 becomes 0x7FF0000020000000, still signaling.
  return uint64_t(a >> 31) << 63 | 0x7FFull << 52 | uint64_t(a & 0x7FFFFF) << 29;
}

struct Operands {
  uint64_t a, b;
};

std::vector<Operands> operandsOf(Shape shape) {
  std::vector<Operands> out;
  switch (shape) {
  case Shape::S_SS:
  case Shape::D_SS:
    for (uint32_t a : Singles)
      for (uint32_t b : Singles)
        out.push_back({a, b});
    break;
  case Shape::D_DD:
    for (uint64_t a : Doubles)
      for (uint64_t b : Doubles)
        out.push_back({a, b});
    break;
  case Shape::S_S:
  case Shape::D_S:
  case Shape::I_S:
    for (uint32_t a : Singles)
      out.push_back({a, 0});
    break;
  case Shape::D_D:
  case Shape::S_D:
  case Shape::I_D:
    for (uint64_t a : Doubles)
      out.push_back({a, 0});
    break;
  case Shape::S_I:
    // The cast stops sign extension into the 64-bit operand: -1 is passed as 0xFFFFFFFF.
    for (int32_t a : Integers)
      out.push_back({uint32_t(a), 0});
    break;
  }
  return out;
}

bool doubleSources(Shape s) { return s == Shape::D_DD || s == Shape::D_D || s == Shape::S_D || s == Shape::I_D; }
bool doubleResult(Shape s) {
  return s == Shape::D_DD || s == Shape::D_SS || s == Shape::D_D || s == Shape::D_S;
}

void loadOperands(cpu_t *cpu, Shape s, Operands o) {
  for (unsigned f = 0; f < 32; ++f)
    __emu_setfpr(cpu, f, Untouched);
  if (doubleSources(s)) {
    __emu_setfpr64(cpu, Rs1, o.a);
    // Both source registers get the first operand, so a one-operand form finds it in rs2; the
    // two-operand shapes then replace rs2 with the second.
    __emu_setfpr64(cpu, Rs2, o.a);
    if (s == Shape::D_DD)
      __emu_setfpr64(cpu, Rs2, o.b);
  } else {
    __emu_setfpr(cpu, Rs1, uint32_t(o.a));
    __emu_setfpr(cpu, Rs2, uint32_t(o.a));
    if (s == Shape::S_SS || s == Shape::D_SS)
      __emu_setfpr(cpu, Rs2, uint32_t(o.b));
  }
}

ref::Outcome expectedOf(const FpopCase &k, sf::RoundingMode rm, Operands o) {
  // The reference multiplies doubles, so the single operands of fsmuld are widened first.
  if (k.shape == Shape::D_SS)
    return ref::expected(k.op, rm, widenKeepingKind(uint32_t(o.a)),
                         widenKeepingKind(uint32_t(o.b)));
  return ref::expected(k.op, k.toIntegerTowardZero ? sf::RoundTowardZero : rm, o.a, o.b);
}

uint64_t resultOf(cpu_t *cpu, Shape s) {
  // A single or integer result is zero-extended, which is how it is compared with the reference
  // bits.
  return doubleResult(s) ? __emu_getfpr64(cpu, Rd) : __emu_getfpr(cpu, Rd);
}

std::string describe(const FpopCase &k, sf::RoundingMode rm, Operands o) {
  char text[120];
  std::snprintf(text, sizeof text, "%s rd %s a=%#llx b=%#llx", k.name, ref::modeName(rm),
                (unsigned long long)o.a, (unsigned long long)o.b);
  return text;
}

class FloatOperate : public testing::TestWithParam<FpopCase> {};

TEST_P(FloatOperate, ResultAndFlagsAgreeWithMpfrWithTrapsMasked) {
  const FpopCase &k = GetParam();
  uint32_t w = formWord(k.form, Rd, Rs1, Rs2);
  unsigned mismatches = 0;
  for (unsigned rd = 0; rd < 4; ++rd)
    for (Operands o : operandsOf(k.shape)) {
      // The loop counter serves as FSR.RD and as the reference's mode alike, so the RoundingMode
      // enumerators must keep the FSR encoding.
      sf::RoundingMode rm = sf::RoundingMode(rd);
      // A new processor for each operand set keeps flags from building up between operations.
      CpuPtr cpu = newFpuCpu();
      loadOperands(cpu.get(), k.shape, o);
      // ftt 2 and aexc nx from before must survive; fcc too.
      cpu->fsr = rd << 30 | 2u << 14 | 1u << 10 | uint32_t(sf::FlagInexact) << 5;
      TestContext c(cpu.get());
      ref::Outcome want = expectedOf(k, rm, o);
      uint32_t tt = k.run(c, w);
      // aexc is the old inexact flag joined with the new flags, while cexc holds the new flags
      // alone. An overflow that is also inexact thus adds overflow to aexc and sets both bits in
      // cexc.
      uint32_t wantFsr = rd << 30 | 2u << 14 | 1u << 10 |
                         uint32_t(want.flags | sf::FlagInexact) << 5 | want.flags;
      uint64_t got = resultOf(cpu.get(), k.shape);
      if (tt != 0 || got != want.bits || cpu->fsr != wantFsr) {
        // All mismatches are counted but five at most are printed, as a broken operation could
        // fail for hundreds of operand pairs.
        if (++mismatches <= 5)
          ADD_FAILURE() << describe(k, rm, o) << ": tt " << tt << std::hex << " result "
                        << got << " want " << want.bits << ", fsr " << cpu->fsr
                        << " want " << wantFsr;
      }
      EXPECT_EQ(c.syncs, 0u) << "an FPop never leaves by the slow paths";
    }
  EXPECT_EQ(mismatches, 0u);
}

TEST_P(FloatOperate, AnEnabledExceptionTrapsAndLeavesTheDestination) {
  const FpopCase &k = GetParam();
  uint32_t w = formWord(k.form, Rd, Rs1, Rs2);
  unsigned mismatches = 0, traps = 0;
  for (unsigned rd = 0; rd < 4; ++rd)
    for (Operands o : operandsOf(k.shape)) {
      sf::RoundingMode rm = sf::RoundingMode(rd);
      CpuPtr cpu = newFpuCpu();
      loadOperands(cpu.get(), k.shape, o);
      // All five enable bits are set. fcc 2 and an accrued overflow are there to show whether a
      // trap disturbs them.
      uint32_t before = rd << 30 | 0x1Fu << 23 | 2u << 10 | uint32_t(sf::FlagOverflow) << 5;
      cpu->fsr = before;
      ref::Outcome want = expectedOf(k, rm, o);
      TestContext c(cpu.get());
      uint32_t tt = k.run(c, w);
      bool ok;
      if (want.flags) {
        ++traps;
        // A trap records type 1 and the raised flags in cexc; aexc doesn't accumulate them.
        uint32_t wantFsr = (before & ~FsrFtt.mask()) | 1u << 14 | want.flags;
        // Both halves of the destination pair are tested, so a double that was half written is
        // caught too.
        ok = tt == TrapFpException && cpu->fsr == wantFsr &&
             __emu_getfpr(cpu.get(), Rd) == Untouched &&
             __emu_getfpr(cpu.get(), Rd + 1) == Untouched;
      } else {
        // Without a flag the operation completes, and cexc is the one field that may be cleared.
        ok = tt == 0 && resultOf(cpu.get(), k.shape) == want.bits &&
             cpu->fsr == (before & ~FsrCexc.mask());
      }
      if (!ok && ++mismatches <= 5)
        ADD_FAILURE() << describe(k, rm, o) << ": tt " << tt << std::hex << " fsr "
                      << cpu->fsr << " rd " << resultOf(cpu.get(), k.shape) << " flags "
                      << unsigned(want.flags);
    }
  EXPECT_EQ(mismatches, 0u);
  // Without this the test could pass for an operation that never reached the trap branch.
  EXPECT_GT(traps, 0u) << "the operand table raises something";
}

INSTANTIATE_TEST_SUITE_P(Fpops, FloatOperate, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<FpopCase> &info) {
                           return std::string(info.param.name);
                         });

// The compares: fcc from MPFR's ordering, unordered for a NaN; the plain
// forms flag invalid only for a signaling NaN, the E forms for any NaN.
struct CompareCase {
  const char *name;
  uint32_t (*run)(TestContext &, uint32_t);
  FormId form;
  // wide selects double operands; signaling marks the forms that raise invalid for a quiet NaN as
  // well.
  bool wide, signaling;
};

void PrintTo(const CompareCase &k, std::ostream *os) { *os << k.name; }

#define FORM(f) #f, runForm<FormId::f>, FormId::f
const CompareCase Compares[] = {
    {FORM(fcmps), false, false},
    {FORM(fcmpes), false, true},
    {FORM(fcmpd), true, false},
    {FORM(fcmped), true, true},
};
#undef FORM

class FloatCompare : public testing::TestWithParam<CompareCase> {};

TEST_P(FloatCompare, FccAndInvalidFollowTheOrdering) {
  const CompareCase &k = GetParam();
  uint32_t w = formWord(k.form, 0, Rs1, Rs2);
  std::vector<Operands> pairs = operandsOf(k.wide ? Shape::D_DD : Shape::S_SS);
  unsigned mismatches = 0;
  // The second pass enables invalid alone, so just the pairs that raise it trap.
  for (bool trapping : {false, true})
    for (Operands o : pairs) {
      bool nan, signalingNaN;
      if (k.wide) {
        nan = sf::f64IsNaN(o.a) || sf::f64IsNaN(o.b);
        signalingNaN = sf::f64IsSignalingNaN(o.a) || sf::f64IsSignalingNaN(o.b);
      } else {
        nan = sf::f32IsNaN(uint32_t(o.a)) || sf::f32IsNaN(uint32_t(o.b));
        signalingNaN = sf::f32IsSignalingNaN(uint32_t(o.a)) ||
                       sf::f32IsSignalingNaN(uint32_t(o.b));
      }
      ref::Outcome order =
          ref::expected(k.wide ? ref::Op::Compare64 : ref::Op::Compare32,
                        sf::RoundNearestEven, o.a, o.b);
      // The reference sets bit 0 for equal and bit 2 for less, giving fcc 0 and 1; neither means
      // greater, so 1.0 against -1.5 gives 2. NaN is tested first, because unordered is 3 whatever
      // those bits say.
      uint32_t wantFcc = nan ? 3 : (order.bits & 1) ? 0 : (order.bits & 4) ? 1 : 2;
      uint8_t wantFlags = (signalingNaN || (nan && k.signaling)) ? sf::FlagInvalid : 0;

      CpuPtr cpu = newFpuCpu();
      loadOperands(cpu.get(), k.wide ? Shape::D_DD : Shape::S_SS, o);
      uint32_t fprsBefore[32];
      std::memcpy(fprsBefore, cpu->fprs, sizeof fprsBefore);
      // fcc starts at 2, so a trapping compare that still wrote unordered would show 3.
      uint32_t before = (trapping ? sf::FlagInvalid << 23 : 0) | 2u << 10;
      cpu->fsr = before;
      TestContext c(cpu.get());
      uint32_t tt = k.run(c, w);
      bool ok;
      if (trapping && wantFlags) {
        // On a trap fcc and aexc keep their old values; trap type 1 and the invalid bit in cexc
        // are added.
        ok = tt == TrapFpException && cpu->fsr == (before | 1u << 14 | wantFlags);
      } else {
        uint32_t wantFsr = (before & ~FsrFcc.mask()) | wantFcc << 10 |
                           uint32_t(wantFlags) << 5 | wantFlags;
        ok = tt == 0 && cpu->fsr == wantFsr;
      }
      // A compare has no destination register, so all 32 must be as loaded on either outcome.
      ok = ok && std::memcmp(fprsBefore, cpu->fprs, sizeof fprsBefore) == 0;
      if (!ok && ++mismatches <= 5)
        ADD_FAILURE() << k.name << (trapping ? " TEM.nv" : "") << std::hex << " a=" << o.a
                      << " b=" << o.b << ": tt " << tt << " fsr " << cpu->fsr
                      << " want fcc " << wantFcc;
    }
  EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Compares, FloatCompare, testing::ValuesIn(Compares),
                         [](const testing::TestParamInfo<CompareCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace float_operate_test
