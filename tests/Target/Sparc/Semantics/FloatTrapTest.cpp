//===- FloatTrapTest.cpp - The FPop checks, moves and fcc conditions ------===//

#include "SemanticsTestSupport.h"

#include "Target/Sparc/Semantics/Float.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <string>

using namespace vorn;
using namespace vorn::sparctest;
using vorn::sparc::FormId;
using vorn::sparc::sem::fccCondition;

namespace float_trap_test {
namespace {

enum Role : unsigned { Rd = 1, Rs1 = 2, Rs2 = 4 };

struct FormCase {
  const char *name;
  uint32_t (*run)(TestContext &, uint32_t);
  FormId form;
  unsigned doubles; // the fields read or written as doubles
  bool quad;
  bool spills;      // writes HostFSRSpill
};

void PrintTo(const FormCase &k, std::ostream *os) { *os << k.name; }

#define FORM(f) #f, runForm<FormId::f>, FormId::f
const FormCase Forms[] = {
    {FORM(fmovs), 0, false, false},          {FORM(fnegs), 0, false, false},
    {FORM(fabss), 0, false, false},          {FORM(fsqrts), 0, false, true},
    {FORM(fsqrtd), Rd | Rs2, false, true},   {FORM(fadds), 0, false, false},
    {FORM(faddd), Rd | Rs1 | Rs2, false, false}, {FORM(fsubs), 0, false, false},
    {FORM(fsubd), Rd | Rs1 | Rs2, false, false}, {FORM(fmuls), 0, false, false},
    {FORM(fmuld), Rd | Rs1 | Rs2, false, true},  {FORM(fdivs), 0, false, false},
    {FORM(fdivd), Rd | Rs1 | Rs2, false, true},  {FORM(fsmuld), Rd, false, true},
    {FORM(FiTOs), 0, false, true},           {FORM(FiTOd), Rd, false, true},
    {FORM(fstoi), 0, false, true},           {FORM(fdtoi), Rs2, false, true},
    {FORM(fstod), Rd, false, true},          {FORM(fdtos), Rs2, false, true},
    {FORM(fcmps), 0, false, false},          {FORM(fcmpes), 0, false, false},
    {FORM(fcmpd), Rs1 | Rs2, false, false},  {FORM(fcmped), Rs1 | Rs2, false, false},
    {FORM(faddq), 0, true, false},           {FORM(fsubq), 0, true, false},
    {FORM(fmulq), 0, true, false},           {FORM(fdivq), 0, true, false},
    {FORM(fsqrtq), 0, true, false},          {FORM(fdmulq), 0, true, false},
    {FORM(FiTOq), 0, true, false},           {FORM(fstoq), 0, true, false},
    {FORM(fdtoq), 0, true, false},           {FORM(fqtos), 0, true, false},
    {FORM(fqtod), 0, true, false},           {FORM(fqtoi), 0, true, false},
    {FORM(fcmpq), 0, true, false},           {FORM(fcmpeq), 0, true, false},
};
#undef FORM

/// A state whose every change shows: all f registers distinct, an FSR with
/// each field non-zero.
constexpr uint32_t FsrBefore = 1u << 30 | 0x00u << 23 | 2u << 14 | 1u << 10 | 0x3u << 5 | 0x5;

CpuPtr busyCpu(uint32_t psr) {
  CpuPtr cpu = newFpuCpu();
  emu__sparcSetPsr(cpu.get(), psr);
  for (unsigned f = 0; f < 32; ++f)
    cpu->fprs[f] = 0x01010101u * f;
  cpu->fsr = FsrBefore;
  return cpu;
}

struct Snapshot {
  explicit Snapshot(const cpu_t *cpu) : fsr(cpu->fsr) { std::memcpy(fprs, cpu->fprs, sizeof fprs); }
  bool fprsSame(const cpu_t *cpu) const { return std::memcmp(fprs, cpu->fprs, sizeof fprs) == 0; }
  uint32_t fprs[32];
  uint32_t fsr;
};

uint32_t runCase(const FormCase &k, cpu_t *cpu, uint32_t w) {
  TestContext c(cpu);
  return k.run(c, w);
}

class FloatForm : public testing::TestWithParam<FormCase> {};

TEST_P(FloatForm, FpDisabledTrapsFirstAndChangesNothing) {
  const FormCase &k = GetParam();
  CpuPtr cpu = busyCpu(PsrS | PsrEt);
  Snapshot before(cpu.get());
  // Odd fields too: fp_disabled comes before the register check.
  TestContext c(cpu.get());
  EXPECT_EQ(k.run(c, formWord(k.form, 3, 5, 7)), TrapFpDisabled);
  EXPECT_EQ(cpu->fsr, before.fsr);
  EXPECT_TRUE(before.fprsSame(cpu.get()));
}

TEST_P(FloatForm, QuadFormsAreUnimplemented) {
  const FormCase &k = GetParam();
  CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
  Snapshot before(cpu.get());
  if (!k.quad) {
    EXPECT_NE(runCase(k, cpu.get(), formWord(k.form, 4, 8, 12)), TrapFpException)
        << "even registers and plain operands";
    return;
  }
  // Odd fields: unimplemented_FPop comes before the register check.
  EXPECT_EQ(runCase(k, cpu.get(), formWord(k.form, 3, 5, 7)), TrapFpException);
  EXPECT_EQ(cpu->fsr, (FsrBefore & ~FsrFtt.mask()) | 3u << 14);
  EXPECT_TRUE(before.fprsSame(cpu.get()));
}

TEST_P(FloatForm, AnOddRegisterUsedAsADoubleIsInvalid) {
  const FormCase &k = GetParam();
  if (k.quad)
    return;
  for (unsigned role : {Rd, Rs1, Rs2}) {
    SCOPED_TRACE(role);
    CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
    std::memset(cpu->fprs, 0, sizeof cpu->fprs); // zeros raise nothing
    Snapshot before(cpu.get());
    TestContext c(cpu.get());
    uint32_t tt = k.run(c, formWord(k.form, role == Rd ? 3 : 2, role == Rs1 ? 31 : 6,
                                    role == Rs2 ? 9 : 10));
    if (k.doubles & role) {
      EXPECT_EQ(tt, TrapFpException);
      EXPECT_EQ(cpu->fsr, (FsrBefore & ~FsrFtt.mask()) | 6u << 14) << "cexc kept";
      EXPECT_TRUE(before.fprsSame(cpu.get()));
    } else {
      EXPECT_EQ(tt, 0u) << "a single or unused field may be odd";
    }
  }
}

TEST_P(FloatForm, OnlySomeFormsSpillTheHostFlags) {
  const FormCase &k = GetParam();
  CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
  std::memset(cpu->fprs, 0, sizeof cpu->fprs);
  cpu->HostFSRSpill = 0xABCD;
  TestContext c(cpu.get());
  k.run(c, formWord(k.form, 0, 2, 4));
  EXPECT_EQ(cpu->HostFSRSpill, k.spills ? cpu->FSRHostMap[uint8_t(cpu->CExc) & 31] : 0xABCDu);
}

INSTANTIATE_TEST_SUITE_P(AllFpops, FloatForm, testing::ValuesIn(Forms),
                         [](const testing::TestParamInfo<FormCase> &info) {
                           return std::string(info.param.name);
                         });

TEST(FloatMoves, CopyTheBitsWithTheSignKeptInvertedOrClearedAndLeaveTheFsr) {
  struct Row {
    uint32_t in, mov, neg, abs;
  } rows[] = {
      {0x3F800000, 0x3F800000, 0xBF800000, 0x3F800000},
      {0x80000000, 0x80000000, 0x00000000, 0x00000000},
      {0xFFA00000, 0xFFA00000, 0x7FA00000, 0x7FA00000}, // signaling NaN stays as it is
      {0x7FC00001, 0x7FC00001, 0xFFC00001, 0x7FC00001},
      {0x00000001, 0x00000001, 0x80000001, 0x00000001},
  };
  for (const Row &r : rows) {
    CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
    cpu->fsr |= 0x1Fu << 23; // nothing may trap
    uint32_t fsr = cpu->fsr;
    cpu->fprs[7] = r.in;
    EXPECT_EQ(runForm<FormId::fmovs>(cpu.get(), formWord(FormId::fmovs, 1, 0, 7)), 0u);
    EXPECT_EQ(runForm<FormId::fnegs>(cpu.get(), formWord(FormId::fnegs, 2, 0, 7)), 0u);
    EXPECT_EQ(runForm<FormId::fabss>(cpu.get(), formWord(FormId::fabss, 3, 0, 7)), 0u);
    EXPECT_EQ(cpu->fprs[1], r.mov);
    EXPECT_EQ(cpu->fprs[2], r.neg);
    EXPECT_EQ(cpu->fprs[3], r.abs);
    EXPECT_EQ(cpu->fsr, fsr) << "cexc from the last operation stays";
  }
}

TEST(FloatConversions, IntegerToDoubleIsExactAndOnlyClearsCexc) {
  for (int32_t v : {0, 1, -1, 0x7FFFFFFF, int32_t(0x80000000), 16777217}) {
    CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
    cpu->fsr |= 0x1Fu << 23;
    cpu->fprs[5] = uint32_t(v);
    EXPECT_EQ(runForm<FormId::FiTOd>(cpu.get(), formWord(FormId::FiTOd, 10, 0, 5)), 0u);
    double d = v;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    EXPECT_EQ(__emu_getfpr64(cpu.get(), 10), bits) << v;
    EXPECT_EQ(cpu->fsr, ((FsrBefore | 0x1Fu << 23) & ~FsrCexc.mask()));
  }
}

TEST(FloatConversions, SingleToIntegerTruncatesWhateverTheRoundingMode) {
  for (uint32_t rd = 0; rd < 4; ++rd)
    for (auto [in, out] : {std::pair<uint32_t, int32_t>{0x402CCCCD, 2},   // 2.7
                           {0xC02CCCCD, -2}, {0x3F000000, 0}, {0x4F000000, 0x7FFFFFFF}}) {
      CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
      cpu->fsr = rd << 30;
      cpu->fprs[1] = in;
      EXPECT_EQ(runForm<FormId::fstoi>(cpu.get(), formWord(FormId::fstoi, 2, 0, 1)), 0u);
      EXPECT_EQ(int32_t(cpu->fprs[2]), out) << "rd " << rd << " in " << std::hex << in;
    }
}

TEST(FloatExceptions, DivisionByZeroMaskedAndEnabled) {
  uint32_t w = formWord(FormId::fdivs, 3, 1, 2);
  CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
  cpu->fprs[1] = 0x3F800000;
  cpu->fprs[2] = 0;
  cpu->fsr = 2u << 14 | 0x1u << 5;
  EXPECT_EQ(runForm<FormId::fdivs>(cpu.get(), w), 0u);
  EXPECT_EQ(cpu->fprs[3], 0x7F800000u);
  EXPECT_EQ(cpu->fsr, 2u << 14 | 0x3u << 5 | 0x2u) << "cexc dz, aexc gains dz, ftt kept";

  cpu->fprs[3] = 0x12345678;
  cpu->fsr = 0x2u << 23 | 0x1u << 5 | 0x1u;
  EXPECT_EQ(runForm<FormId::fdivs>(cpu.get(), w), TrapFpException);
  EXPECT_EQ(cpu->fprs[3], 0x12345678u);
  EXPECT_EQ(cpu->fsr, 0x2u << 23 | 1u << 14 | 0x1u << 5 | 0x2u) << "aexc kept";
}

TEST(FloatExceptions, OneEnabledFlagTrapsAndCexcShowsEveryFlagRaised) {
  struct Row {
    const char *what;
    uint32_t a, b, tem;
    uint32_t tt, fsrAfter; // TEM included
  } rows[] = {
      // overflow raises of and nx: either one enabled traps with both
      {"overflow, TEM.of", 0x7F000000, 0x40000000, 0x08, 8, 0x08u << 23 | 1u << 14 | 0x09},
      {"overflow, TEM.nx", 0x7F000000, 0x40000000, 0x01, 8, 0x01u << 23 | 1u << 14 | 0x09},
      {"overflow, TEM.uf", 0x7F000000, 0x40000000, 0x04, 0, 0x04u << 23 | 0x09u << 5 | 0x09},
      // a tiny exact result raises nothing, a tiny inexact one uf and nx
      {"tiny exact, TEM.uf", 0x00800000, 0x3F000000, 0x04, 0, 0x04u << 23},
      {"tiny inexact, TEM.uf", 0x00800000, 0x3F000001, 0x04, 8, 0x04u << 23 | 1u << 14 | 0x05},
  };
  for (const Row &r : rows) {
    CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
    cpu->fprs[1] = r.a;
    cpu->fprs[2] = r.b;
    cpu->fprs[3] = 0x12345678;
    cpu->fsr = r.tem << 23;
    EXPECT_EQ(runForm<FormId::fmuls>(cpu.get(), formWord(FormId::fmuls, 3, 1, 2)), r.tt)
        << r.what;
    EXPECT_EQ(cpu->fsr, r.fsrAfter) << r.what;
    if (r.tt) {
      EXPECT_EQ(cpu->fprs[3], 0x12345678u) << r.what;
    }
  }
}

TEST(FloatExceptions, ASignalingCompareOfAQuietNaNTrapsWithFccUnchanged) {
  CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
  cpu->fprs[1] = 0x7FC00000;
  cpu->fprs[2] = 0x3F800000;
  cpu->fsr = 0x10u << 23 | 1u << 10;
  EXPECT_EQ(runForm<FormId::fcmpes>(cpu.get(), formWord(FormId::fcmpes, 0, 1, 2)),
            TrapFpException);
  EXPECT_EQ(cpu->fsr, 0x10u << 23 | 1u << 14 | 1u << 10 | 0x10u);
  // The quiet compare of the same operands raises nothing.
  EXPECT_EQ(runForm<FormId::fcmps>(cpu.get(), formWord(FormId::fcmps, 0, 1, 2)), 0u);
  EXPECT_EQ(fsrField(cpu.get(), FsrFcc), 3u);
  EXPECT_EQ(fsrField(cpu.get(), FsrCexc), 0u);
}

TEST(FloatExceptions, TheRoundingModeComesFromTheFsrOfEachOperation) {
  // 1 + 2^-24 lies halfway between 1 and the next single.
  uint32_t w = formWord(FormId::fadds, 3, 1, 2);
  const uint32_t want[4] = {0x3F800000, 0x3F800000, 0x3F800001, 0x3F800000};
  for (uint32_t rd = 0; rd < 4; ++rd) {
    CpuPtr cpu = busyCpu(PsrS | PsrEt | PsrEf);
    cpu->fprs[1] = 0x3F800000;
    cpu->fprs[2] = 0x33800000;
    cpu->fsr = rd << 30;
    EXPECT_EQ(runForm<FormId::fadds>(cpu.get(), w), 0u);
    EXPECT_EQ(cpu->fprs[3], want[rd]) << "rd " << rd;
    EXPECT_EQ(fsrField(cpu.get(), FsrCexc), 1u);
  }
}

TEST(FloatBranchConditions, FccConditionAcceptsTheRelationsOfEachBranch) {
  // fcc 0 E(qual), 1 L(ess), 2 G(reater), 3 U(nordered).
  struct Row {
    FormId form;
    const char *accepts;
  } rows[] = {
      {FormId::fbn_, ""},     {FormId::fbne_, "LGU"}, {FormId::fblg_, "LG"},
      {FormId::fbul_, "UL"},  {FormId::fbl_, "L"},    {FormId::fbug_, "UG"},
      {FormId::fbg_, "G"},    {FormId::fbu_, "U"},    {FormId::fba_, "ELGU"},
      {FormId::fbe_, "E"},    {FormId::fbue_, "UE"},  {FormId::fbge_, "GE"},
      {FormId::fbuge_, "UGE"}, {FormId::fble_, "LE"}, {FormId::fbule_, "ULE"},
      {FormId::fbo_, "ELG"},
  };
  for (const Row &r : rows) {
    const sparc::InstructionForm &form = sparc::instructionForm(r.form);
    unsigned cond = (form.match >> 25) & 15;
    for (unsigned fcc = 0; fcc < 4; ++fcc) {
      bool accepts = std::strchr(r.accepts, "ELGU"[fcc]) != nullptr;
      EXPECT_EQ(fccCondition(cond, fcc), accepts) << form.name << " fcc " << fcc;
    }
  }
}

TEST(FloatDecoding, OnlyTheArchitectedOpfValuesAreForms) {
  // FPop1 (op3 0x34) and FPop2 (op3 0x35) opf values of the standard; every
  // other value reaches the illegal-instruction handler.
  const std::set<unsigned> fpop1 = {0x01, 0x05, 0x09, 0x29, 0x2a, 0x2b, 0x41, 0x42, 0x43,
                                    0x45, 0x46, 0x47, 0x49, 0x4a, 0x4b, 0x4d, 0x4e, 0x4f,
                                    0x69, 0x6e, 0xc4, 0xc6, 0xc7, 0xc8, 0xc9, 0xcb, 0xcc,
                                    0xcd, 0xce, 0xd1, 0xd2, 0xd3};
  const std::set<unsigned> fpop2 = {0x51, 0x52, 0x53, 0x55, 0x56, 0x57};
  for (unsigned op3 : {0x34u, 0x35u})
    for (unsigned opf = 0; opf < 512; ++opf) {
      uint32_t w = 2u << 30 | 3u << 25 | op3 << 19 | 5u << 14 | opf << 5 | 7u;
      unsigned matches = 0;
      for (size_t i = 0; i < sparc::instructionFormCount; ++i)
        matches += sparc::instructionForms()[i].matches(w);
      bool architected = (op3 == 0x34 ? fpop1 : fpop2).count(opf) != 0;
      EXPECT_EQ(matches, architected ? 1u : 0u) << std::hex << "op3 " << op3 << " opf " << opf;
    }
}

} // namespace
} // namespace float_trap_test
