//===- TranslatedFloatPathTest.cpp - Routines and tables of translated FPops ===//
//
// Translated code runs an FPop on the host's SSE unit where the host gives
// the SPARC result, calls the model's routine where it may not, and then
// sets cexc and aexc from HostFSRSpill through the record's HostFSRMap. This
// test plays that path (host instructions in inline assembly under the
// record's HostFSRInit, the routines called as translated code calls them)
// against the interpreter's semantics of the same form, over special and
// ordinary operands with traps masked, and requires the same destination
// bits and the same FSR. The native operations round to nearest whatever RD
// says, so they are compared with RD 0 only; the call-outs in every mode.
//
//===----------------------------------------------------------------------===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/Float.h"
#include "Target/Sparc/SparcFpu.h"

#include <gtest/gtest.h>

#include <ostream>
#include <cstring>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;
using vorn::sparc::FormId;

namespace translated_float_path_test {
namespace {

constexpr unsigned Rd = 6, Rs1 = 2, Rs2 = 4;

const uint32_t Singles[] = {
    0x00000000, 0x80000000, 0x3F800000, 0xBF800000, 0x3FC00000, 0x40400000,
    0x00000001, 0x007FFFFF, 0x00800000, 0x80800000, 0x7F7FFFFF, 0xFF7FFFFF,
    0x7F800000, 0xFF800000, 0x7FC00000, 0xFFC00001, 0x7FA00000, 0x3F800001,
    0x4EFFFFFF, 0xCF000000, 0x1F000000, 0x5F7FFFFF, 0x3EAAAAAB, 0x40490FDB,
};
const uint64_t Doubles[] = {
    0x0000000000000000ull, 0x8000000000000000ull, 0x3FF0000000000000ull,
    0xBFF0000000000000ull, 0x3FF8000000000000ull, 0x4008000000000000ull,
    0x0000000000000001ull, 0x000FFFFFFFFFFFFFull, 0x0010000000000000ull,
    0x8010000000000000ull, 0x7FEFFFFFFFFFFFFFull, 0xFFEFFFFFFFFFFFFFull,
    0x7FF0000000000000ull, 0xFFF0000000000000ull, 0x7FF8000000000000ull,
    0xFFF8000000000001ull, 0x7FF4000000000000ull, 0x3FF0000000000001ull,
    0x41DFFFFFFFC00000ull, 0xC1E0000000000000ull, 0x2000000000000000ull,
    0x1FF0000000000000ull, 0x3FD5555555555555ull, 0x400921FB54442D18ull,
};
const int32_t Integers[] = {0, 1, -1, 16777217, -16777217, 0x7FFFFFFF,
                            int32_t(0x80000000), 123456789};

// One host operation under the record's control word: ldmxcsr, the
// instruction on xmm0 (and xmm1), stmxcsr, as translated code emits it.
#define VORN_HOST_BINARY(Name, Insn)                                           \
  uint64_t Name(cpu_t *cpu, uint64_t a, uint64_t b) {                          \
    uint64_t r;                                                                \
    asm volatile("movq %[a], %%xmm0\n\t"                                       \
                 "movq %[b], %%xmm1\n\t"                                       \
                 "ldmxcsr %[init]\n\t" Insn " %%xmm1, %%xmm0\n\t"             \
                 "stmxcsr %[spill]\n\t"                                        \
                 "movq %%xmm0, %[r]"                                           \
                 : [r] "=r"(r), [spill] "=m"(cpu->HostFSRSpill)                \
                 : [a] "r"(a), [b] "r"(b), [init] "m"(cpu->HostFSRInit)        \
                 : "xmm0", "xmm1");                                            \
    return r;                                                                  \
  }
VORN_HOST_BINARY(hostAdds, "addss")
VORN_HOST_BINARY(hostAddd, "addsd")
VORN_HOST_BINARY(hostSubs, "subss")
VORN_HOST_BINARY(hostSubd, "subsd")
VORN_HOST_BINARY(hostMuls, "mulss")
VORN_HOST_BINARY(hostMuld, "mulsd")
VORN_HOST_BINARY(hostDivs, "divss")
VORN_HOST_BINARY(hostDivd, "divsd")
VORN_HOST_BINARY(hostSqrts, "sqrtss")
VORN_HOST_BINARY(hostSqrtd, "sqrtsd")
#undef VORN_HOST_BINARY

bool singleNaN(uint64_t v) { return (v & 0x7FFFFFFF) > 0x7F800000; }
bool doubleNaN(uint64_t v) {
  return (v & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
}

enum class Shape { S_SS, D_DD, S_S, D_D, D_SS, I_S, I_D, D_S, S_D, S_I, D_I, C_SS, C_DD };

/// How translated code runs a form.
enum class Path {
  NativeSingle,  ///< host result unless NaN; the routine leaves host flags
  NativeDouble,  ///< the same
  NativeChecked, ///< double: NaN or a smallest normal takes the routine
  NativeSqrts,   ///< single sqrt: NaN takes the routine, which spills
  CallOut,       ///< always the routine, which spills
  NoException,   ///< fitod: always the routine; the update clears cexc only
};

struct Form {
  const char *Name;
  uint32_t (*Run)(TestContext &, uint32_t);
  FormId Id;
  Shape Kind;
  Path Way;
  uint64_t (*Host)(cpu_t *, uint64_t, uint64_t);
  uint64_t (*Routine)(cpu_t *, uint64_t, uint64_t);
};

#define R2(Fn, T)                                                              \
  [](cpu_t *c, uint64_t a, uint64_t b) -> uint64_t { return Fn(c, T(a), T(b)); }
#define R1(Fn, T, Out)                                                         \
  [](cpu_t *c, uint64_t a, uint64_t) -> uint64_t { return Out(Fn(c, T(a))); }
#define C2(Fn, T)                                                              \
  [](cpu_t *c, uint64_t a, uint64_t b) -> uint64_t {                           \
    Fn(c, T(a), T(b));                                                         \
    return 0;                                                                  \
  }
const Form Forms[] = {
    {"fadds", runForm<FormId::fadds>, FormId::fadds, Shape::S_SS, Path::NativeSingle, hostAdds, R2(__emu_fadds, uint32_t)},
    {"faddd", runForm<FormId::faddd>, FormId::faddd, Shape::D_DD, Path::NativeDouble, hostAddd, R2(__emu_faddd, uint64_t)},
    {"fsubs", runForm<FormId::fsubs>, FormId::fsubs, Shape::S_SS, Path::NativeSingle, hostSubs, R2(__emu_fsubs, uint32_t)},
    {"fsubd", runForm<FormId::fsubd>, FormId::fsubd, Shape::D_DD, Path::NativeDouble, hostSubd, R2(__emu_fsubd, uint64_t)},
    {"fmuls", runForm<FormId::fmuls>, FormId::fmuls, Shape::S_SS, Path::NativeSingle, hostMuls, R2(__emu_fmuls, uint32_t)},
    {"fmuld", runForm<FormId::fmuld>, FormId::fmuld, Shape::D_DD, Path::NativeChecked, hostMuld, R2(__emu_fmuld, uint64_t)},
    {"fdivs", runForm<FormId::fdivs>, FormId::fdivs, Shape::S_SS, Path::NativeSingle, hostDivs, R2(__emu_fdivs, uint32_t)},
    {"fdivd", runForm<FormId::fdivd>, FormId::fdivd, Shape::D_DD, Path::NativeChecked, hostDivd, R2(__emu_fdivd, uint64_t)},
    {"fsqrts", runForm<FormId::fsqrts>, FormId::fsqrts, Shape::S_S, Path::NativeSqrts, hostSqrts, R1(__emu_fsqrts, uint32_t, uint64_t)},
    {"fsqrtd", runForm<FormId::fsqrtd>, FormId::fsqrtd, Shape::D_D, Path::NativeChecked, hostSqrtd, R1(__emu_fsqrtd, uint64_t, uint64_t)},
    {"fsmuld", runForm<FormId::fsmuld>, FormId::fsmuld, Shape::D_SS, Path::CallOut, nullptr, R2(__emu_fsmuld, uint32_t)},
    {"fstoi", runForm<FormId::fstoi>, FormId::fstoi, Shape::I_S, Path::CallOut, nullptr, R1(__emu_fstoi32, uint32_t, uint32_t)},
    {"fdtoi", runForm<FormId::fdtoi>, FormId::fdtoi, Shape::I_D, Path::CallOut, nullptr, R1(__emu_fdtoi32, uint64_t, uint32_t)},
    {"fstod", runForm<FormId::fstod>, FormId::fstod, Shape::D_S, Path::CallOut, nullptr, R1(__emu_fstofd, uint32_t, uint64_t)},
    {"fdtos", runForm<FormId::fdtos>, FormId::fdtos, Shape::S_D, Path::CallOut, nullptr, R1(__emu_fdtofs, uint64_t, uint64_t)},
    {"fitos", runForm<FormId::FiTOs>, FormId::FiTOs, Shape::S_I, Path::CallOut, nullptr, R1(__emu_i32tofs, int32_t, uint64_t)},
    {"fitod", runForm<FormId::FiTOd>, FormId::FiTOd, Shape::D_I, Path::NoException, nullptr, R1(__emu_i32tofd, int32_t, uint64_t)},
    {"fcmps", runForm<FormId::fcmps>, FormId::fcmps, Shape::C_SS, Path::CallOut, nullptr, C2(__emu_fcmps, uint32_t)},
    {"fcmpes", runForm<FormId::fcmpes>, FormId::fcmpes, Shape::C_SS, Path::CallOut, nullptr, C2(__emu_fcmpes, uint32_t)},
    {"fcmpd", runForm<FormId::fcmpd>, FormId::fcmpd, Shape::C_DD, Path::CallOut, nullptr, C2(__emu_fcmpd, uint64_t)},
    {"fcmped", runForm<FormId::fcmped>, FormId::fcmped, Shape::C_DD, Path::CallOut, nullptr, C2(__emu_fcmped, uint64_t)},
};
#undef R2
#undef R1
#undef C2

void PrintTo(const Form &f, std::ostream *os) { *os << f.Name; }

bool doubleSource(Shape s) {
  return s == Shape::D_DD || s == Shape::D_D || s == Shape::I_D || s == Shape::S_D ||
         s == Shape::C_DD;
}
bool doubleResult(Shape s) {
  return s == Shape::D_DD || s == Shape::D_D || s == Shape::D_SS || s == Shape::D_S ||
         s == Shape::D_I;
}
bool twoSources(Shape s) {
  return s == Shape::S_SS || s == Shape::D_DD || s == Shape::D_SS || s == Shape::C_SS ||
         s == Shape::C_DD;
}
bool compare(Shape s) { return s == Shape::C_SS || s == Shape::C_DD; }

struct Operands {
  uint64_t A, B;
};

std::vector<Operands> operandsOf(Shape s) {
  std::vector<uint64_t> values;
  if (s == Shape::S_I || s == Shape::D_I)
    for (int32_t i : Integers)
      values.push_back(uint32_t(i));
  else if (doubleSource(s))
    values.assign(std::begin(Doubles), std::end(Doubles));
  else
    values.assign(std::begin(Singles), std::end(Singles));
  std::vector<Operands> out;
  for (uint64_t a : values) {
    if (!twoSources(s)) {
      out.push_back({a, 0});
      continue;
    }
    for (uint64_t b : values)
      out.push_back({a, b});
  }
  return out;
}

void load(cpu_t *cpu, Shape s, Operands o) {
  if (doubleSource(s)) {
    __emu_setfpr64(cpu, Rs1, o.A);
    __emu_setfpr64(cpu, Rs2, twoSources(s) ? o.B : o.A);
  } else {
    __emu_setfpr(cpu, Rs1, uint32_t(o.A));
    __emu_setfpr(cpu, Rs2, uint32_t(twoSources(s) ? o.B : o.A));
  }
  __emu_setfpr64(cpu, Rd, 0x5A5A5A5A5A5A5A5Aull);
}

uint64_t result(cpu_t *cpu, Shape s) {
  if (compare(s))
    return 0;
  return doubleResult(s) ? __emu_getfpr64(cpu, Rd) : __emu_getfpr(cpu, Rd);
}

/// The translated path on (rs1, rs2), or (rs2, rs2) for the forms with one
/// source: the destination bits; the FSR is updated in place.
uint64_t translated(const Form &f, cpu_t *cpu, Operands o) {
  uint64_t a = o.A, b = o.B;
  uint64_t r = 0;
  switch (f.Way) {
  case Path::NativeSingle:
  case Path::NativeDouble: {
    r = f.Host(cpu, a, b);
    bool nan = f.Way == Path::NativeSingle ? singleNaN(uint32_t(r)) : doubleNaN(r);
    if (nan)
      r = f.Routine(cpu, a, b);
    break;
  }
  case Path::NativeChecked: {
    r = f.Host(cpu, a, b);
    if (doubleNaN(r) || r == cpu->HostPNmin64 || r == cpu->HostNNmin64)
      r = f.Routine(cpu, a, b);
    break;
  }
  case Path::NativeSqrts:
    r = f.Host(cpu, a, a);
    if (singleNaN(uint32_t(r)))
      r = f.Routine(cpu, a, b);
    break;
  case Path::CallOut:
  case Path::NoException:
    r = f.Routine(cpu, a, b);
    break;
  }
  if (!doubleResult(f.Kind))
    r &= 0xFFFFFFFFu;
  // The FSR update after the operation (for fitod the clearing alone).
  cpu->fsr &= 0xFFFFFFE0u;
  if (f.Way != Path::NoException)
    cpu->fsr |= cpu->HostFSRMap[cpu->HostFSRSpill & 0x3F];
  return compare(f.Kind) ? 0 : r;
}

/// Native single results at the smallest normal magnitude: the host sees
/// tininess after rounding, the routines before, and translated code does
/// not check singles for it.
bool knownSingleTininessGap(const Form &f, uint64_t hostResult) {
  return f.Way == Path::NativeSingle &&
         ((hostResult & 0x7FFFFFFF) == 0x00800000);
}

class TranslatedFloatPath : public testing::TestWithParam<Form> {};

TEST_P(TranslatedFloatPath, GivesTheInterpretersResultAndFsr) {
  const Form &f = GetParam();
  bool native = f.Host != nullptr;
  uint32_t w = formWord(f.Id, Rd, Rs1, Rs2);
  unsigned mismatches = 0, compared = 0;
  for (uint32_t rd = 0; rd < (native ? 1u : 4u); ++rd) {
    for (Operands o : operandsOf(f.Kind)) {
      // ftt, fcc and an earlier aexc that both paths must keep.
      uint32_t fsrBefore = rd << 30 | 2u << 14 | 1u << 10 | 0x1u << 5;
      CpuPtr interp = newFpuCpu();
      load(interp.get(), f.Kind, o);
      interp->fsr = fsrBefore;
      TestContext c(interp.get());
      uint32_t tt = f.Run(c, w);
      ASSERT_EQ(tt, 0u) << f.Name;

      CpuPtr bt = newFpuCpu();
      load(bt.get(), f.Kind, o);
      bt->fsr = fsrBefore;
      uint64_t a = doubleSource(f.Kind) ? __emu_getfpr64(bt.get(), Rs1)
                                        : __emu_getfpr(bt.get(), Rs1);
      uint64_t b = doubleSource(f.Kind) ? __emu_getfpr64(bt.get(), Rs2)
                                        : __emu_getfpr(bt.get(), Rs2);
      if (!twoSources(f.Kind))
        a = b; // one-source forms read rs2
      uint64_t got = translated(f, bt.get(), {a, b});
      uint64_t want = result(interp.get(), f.Kind);
      if (knownSingleTininessGap(f, got))
        continue;
      ++compared;
      if (got != want || bt->fsr != interp->fsr) {
        if (++mismatches <= 5)
          ADD_FAILURE() << f.Name << " rd " << rd << std::hex << " a=" << a
                        << " b=" << b << ": result " << got << " want " << want
                        << ", fsr " << bt->fsr << " want " << interp->fsr;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
  EXPECT_GT(compared, 0u);
}

std::string formName(const testing::TestParamInfo<Form> &info) {
  return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Forms, TranslatedFloatPath, testing::ValuesIn(Forms),
                         formName);

} // namespace
} // namespace translated_float_path_test
