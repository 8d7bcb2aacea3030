//===- EmitterDifferentialTest.cpp - Translated forms against the semantics ===//
//
// Every case runs one instruction twice from the same state: once through
// the form's semantics as the interpreter runs them (a returned trap type
// entered as the interpreter enters it), once as the host code of the
// form's emitter, reached through its meta record. Both must leave the same
// integer and floating-point registers of every window, icc, Y, PSR, WIM,
// TBR (with the trap type), pc, npc, step count and memory.
//
//===----------------------------------------------------------------------===//

#include "HostCodeHarness.h"

#include "Semantics/SemanticsTestSupport.h"

#include "Target/Sparc/BinaryTranslation/Decoder.h"
#include "Target/Sparc/Semantics/AllForms.h"
#include "Target/Sparc/SparcMemoryHandlers.h"

#include "vorn/Event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::sparctest;
using vorn::bttest::HostCodeHarness;
using vorn::sparc::FormId;

namespace {

constexpr uint32_t TestPc = 0x00003040;
constexpr uint32_t DeviceAddress = 0x80000010;

/// Everything an instruction may change.
struct Snapshot {
  uint32_t g[8], gprs[SparcWindows * 16], fprs[32];
  uint32_t y, icc, psr, wim, tbr, fsr, pc, npc;
  int64_t steps;
  uint32_t ram[TestRamPages][1024];
  uint32_t device;
};

std::string differences(const Snapshot &a, const Snapshot &b) {
  std::ostringstream out;
  out << std::hex;
  // Most cases differ nowhere: a name is only formatted for a difference.
  auto indexed = [&](const char *name, unsigned index, uint64_t x,
                     uint64_t y) {
    if (x != y)
      out << name << std::dec << index << std::hex << " " << x << " / " << y
          << "; ";
  };
  // Word by word only where the words differ somewhere.
  auto words = [&](const char *name, unsigned first, const uint32_t *x,
                   const uint32_t *y, unsigned count) {
    if (std::memcmp(x, y, count * sizeof *x) != 0)
      for (unsigned i = 0; i < count; ++i)
        indexed(name, first + i, x[i], y[i]);
  };
  auto field = [&](const char *name, uint64_t x, uint64_t y) {
    if (x != y)
      out << name << " " << x << " / " << y << "; ";
  };
  words("g", 0, a.g, b.g, 8);
  words("window word ", 0, a.gprs, b.gprs, SparcWindows * 16);
  words("f", 0, a.fprs, b.fprs, 32);
  field("y", a.y, b.y);
  field("icc", a.icc >> 20, b.icc >> 20);
  field("psr", a.psr, b.psr);
  field("wim", a.wim, b.wim);
  field("tbr", a.tbr, b.tbr);
  field("fsr", a.fsr, b.fsr);
  field("pc", a.pc, b.pc);
  field("npc", a.npc, b.npc);
  field("steps", uint64_t(a.steps), uint64_t(b.steps));
  for (unsigned p = 0; p < TestRamPages; ++p)
    words("ram word ", p * 1024, a.ram[p], b.ram[p], 1024);
  field("device", a.device, b.device);
  return out.str();
}

/// A form, its semantics and the emitter its meta record names.
struct Form {
  NamedForm named;
  emugen::EmitFunction emit() const {
    const emugen::InstructionInfo *info = emugen::recordOfForm(named.form);
    return info ? info->emit : nullptr;
  }
  bool immediate() const { return immediateForm(named.form); }
};

/// Registers of one case; the values of rs1, rs2 (or simm13) and rd.
struct Operands {
  unsigned rd, rs1, rs2;
  uint32_t a, b, d;
};

class EmitterDifferentialTest : public ::testing::Test {
protected:
  // The data spaces' probes and a time source whose queue holds the
  // memory space's device lock, as the atomic forms' slow paths need.
  EmitterDifferentialTest() {
    sparc::installDefaultAsiHandlers(cpu());
    vorn_initTimeSource(&cpu()->Super.Super, 1000000, voSE_Cpu);
    cpu()->Super.Super.Queue->MemorySpace = object(cpu());
    cpu()->Super.Super.Queue->Device = &Device.Lock;
  }
  ~EmitterDifferentialTest() override {
    cpu()->Super.Super.Queue->Device = nullptr;
    cpu()->Super.Super.Queue->MemorySpace = nullptr;
    vorn_deinitTimeSource(&cpu()->Super.Super);
  }

  cpu_t *cpu() { return Cpu.get(); }

  /// A state of random registers with the case's operands in place.
  Snapshot initial(const Operands &o, uint32_t iccIn, uint32_t y,
                   bool supervisor) {
    Snapshot s;
    for (uint32_t &word : s.g)
      word = uint32_t(Random());
    s.g[0] = 0;
    for (uint32_t &word : s.gprs)
      word = uint32_t(Random());
    for (uint32_t &word : s.fprs)
      word = uint32_t(Random());
    s.y = y;
    s.icc = iccIn << 20;
    // Window 3 has valid neighbours; save from 1 and restore from 5 reach
    // the invalid windows 0 and 6; save from 0 and restore from 7 wrap
    // around to valid windows, 7 and (with its own WIM) 0. PIL stands for
    // the bits beside CWP that a window change keeps.
    const uint32_t cwps[] = {3, 1, 5, 0, 7};
    uint32_t cwp = cwps[Cases / 2 % 5];
    s.psr = PsrEt | (FpuDisabled ? 0 : PsrEf) |
            (supervisor ? PsrS | PsrPs : 0) | (uint32_t(Cases) << 8 & 0xf00) |
            cwp;
    s.wim = cwp == 7 ? 0x22 : 0x41;
    s.tbr = 0x40000270;
    s.fsr = (uint32_t(Random()) & ~FsrQne.mask() & FsrAllowed) | FsrSet;
    s.pc = TestPc;
    s.npc = TestPc + 4;
    s.steps = 1000;
    // The pages from a congruential generator seeded by one draw: the
    // Mersenne Twister, unoptimised as test code is, took most of the
    // test's time on them.
    uint64_t fill = Random();
    for (auto &page : s.ram)
      for (uint32_t &word : page) {
        fill = fill * 6364136223846793005u + 1442695040888963407u;
        word = uint32_t(fill >> 32);
      }
    s.device = 0x12345678;
    apply(s);
    // rs2 first: a case may name one register twice, and rs1 wins.
    __emu_setgpr(cpu(), o.rd, o.d);
    __emu_setgpr(cpu(), o.rs2, o.b);
    __emu_setgpr(cpu(), o.rs1, o.a);
    if (FloatOperands) {
      // The operands' words lead rs1 and rs2; the low word of a double is
      // 0 in every other case.
      __emu_setfpr(cpu(), o.rs2 | 1, Cases & 2 ? 0 : uint32_t(Random()));
      __emu_setfpr(cpu(), o.rs1 | 1, Cases & 2 ? 0 : uint32_t(Random()));
      __emu_setfpr(cpu(), o.rs2, o.b);
      __emu_setfpr(cpu(), o.rs1, o.a);
    }
    if (Prepare)
      Prepare();
    return capture();
  }

  void apply(const Snapshot &s) {
    std::memcpy(cpu()->g, s.g, sizeof s.g);
    std::memcpy(cpu()->gprs, s.gprs, sizeof s.gprs);
    std::memcpy(cpu()->fprs, s.fprs, sizeof s.fprs);
    cpu()->asr[0] = s.y;
    emu__sparcSetPsr(cpu(), s.psr | s.icc);
    cpu()->wim = s.wim;
    cpu()->tbr = s.tbr;
    cpu()->fsr = s.fsr;
    sparc::enterRebindState(cpu());
    cpu()->pc = s.pc;
    cpu()->npc = s.npc;
    cpu()->Super.Super.Steps = s.steps;
    std::memcpy(Ram.Pages, s.ram, sizeof s.ram);
    Ram.Device = s.device;
  }

  Snapshot capture() {
    Snapshot s;
    std::memcpy(s.g, cpu()->g, sizeof s.g);
    std::memcpy(s.gprs, cpu()->gprs, sizeof s.gprs);
    std::memcpy(s.fprs, cpu()->fprs, sizeof s.fprs);
    s.y = cpu()->asr[0];
    s.icc = sparc::hostFlagsToIcc(cpu()->Super.HostFlags);
    s.psr = cpu()->psr;
    s.wim = cpu()->wim;
    s.tbr = cpu()->tbr;
    s.fsr = cpu()->fsr;
    s.pc = sparc::currentPc(cpu());
    s.npc = sparc::nextPc(cpu());
    s.steps = cpu()->Super.Super.Steps;
    std::memcpy(s.ram, Ram.Pages, sizeof s.ram);
    s.device = Ram.Device;
    return s;
  }

  /// The interpreter: the semantics, then the trap entry of a trap type.
  Snapshot interpret(const Form &f, uint32_t word, const Snapshot &start) {
    apply(start);
    TestContext context(cpu());
    uint32_t trap = f.named.run(context, word);
    if (trap)
      jumpCode(cpu(), [&] { emu__raiseTrap(cpu(), trap); });
    else
      ++cpu()->Super.Super.Steps;
    return capture();
  }

  Snapshot translate(const Form &f, uint32_t word, const Snapshot &start) {
    apply(start);
    H.begin();
    H.state.instr = word;
    f.emit()(H.runtime, H.state);
    H.run();
    if (!H.trapped()) {
      // The code that follows in the block finds the pinned registers.
      EXPECT_TRUE(H.pinnedKept()) << f.named.name;
      ++cpu()->Super.Super.Steps;
    }
    return capture();
  }

  void check(const Form &f, const Operands &o, uint32_t iccIn, uint32_t y,
             bool supervisor) {
    uint32_t word = formWord(f.named.form, o.rd, o.rs1, o.rs2, int32_t(o.b));
    Snapshot start = initial(o, iccIn, y, supervisor);
    Snapshot interpreted = interpret(f, word, start);
    Snapshot translated = translate(f, word, start);
    std::string diff = differences(interpreted, translated);
    ++Cases;
    if (!diff.empty()) {
      ADD_FAILURE() << f.named.name << " rd " << o.rd << " rs1 " << o.rs1
                    << " rs2 " << o.rs2 << std::hex << " word " << word
                    << " rs1 value " << o.a << " op2 " << o.b << " rd value "
                    << o.d << " icc " << iccIn << " y " << y
                    << (supervisor ? " super" : " user")
                    << "\n  interpreted / translated: " << diff;
      ++Failures;
    }
  }

  /// Each form over the register layouts and operand values given.
  void checkForms(const std::vector<Form> &forms,
                  const std::vector<Operands> &layouts,
                  const std::vector<uint32_t> &firsts,
                  const std::vector<uint32_t> &seconds,
                  const std::vector<uint32_t> &immediates,
                  const std::vector<uint32_t> &rdValues) {
    for (const Form &f : forms) {
      ASSERT_NE(f.emit(), nullptr) << f.named.name;
      for (Operands o : layouts)
        for (uint32_t a : firsts)
          for (uint32_t b : f.immediate() ? immediates : seconds)
            for (uint32_t d : rdValues) {
              o.a = a;
              o.b = b;
              o.d = d;
              uint32_t iccIn = uint32_t(Random()) & 15;
              // Y 0 and 1 give quotients below 2^32 and just above it.
              std::vector<uint32_t> ys = EveryY;
              if (ys.empty()) {
                uint32_t some[] = {0, 1, uint32_t(Random())};
                ys = {some[Cases / 2 % 3]};
              }
              for (uint32_t y : ys)
                for (bool supervisor : Modes)
                  check(f, o, iccIn, y, supervisor);
              if (Failures > 20)
                FAIL() << "too many differences";
            }
    }
  }

  /// The FSR bits a case may start with, and those it starts with set.
  uint32_t FsrAllowed = ~0u, FsrSet = 0;
  /// Whether the cases start with PSR.EF clear.
  bool FpuDisabled = false;
  /// The modes every case runs in: supervisor, user.
  std::vector<bool> Modes = {true, false};
  /// Run on each start state after the operands are in place.
  std::function<void()> Prepare;
  /// Whether the operand values go to the floating-point registers.
  bool FloatOperands = false;
  /// When set, every case runs with each of these Y values.
  std::vector<uint32_t> EveryY;
  CpuPtr Cpu = newFpuCpu();
  TestRam Ram;
  AsiSpace Device;
  HostCodeHarness H{Cpu.get()};
  std::mt19937_64 Random{20261217};
  unsigned Cases = 0, Failures = 0;
};

#define FORM(f) Form{VORN_NAMED_FORM(f)}

/// The special values and some random ones.
std::vector<uint32_t> values(std::mt19937_64 &random, unsigned randoms) {
  std::vector<uint32_t> v = {0, 1, 0x7fffffff, 0x80000000, 0xffffffff};
  for (unsigned i = 0; i < randoms; ++i)
    v.push_back(uint32_t(random()));
  return v;
}

/// simm13 values as the word holds them: 0, 1, -1, the extremes, a tag.
const std::vector<uint32_t> Immediates = {0, 1, 0x1fff, 0x0fff, 0x1000, 3, 4,
                                          0x155};

/// rs1 %l0, rs2 %l1, rd %l2; rd %g0; every field one register; globals and
/// ins; %g0 as rs1, as rs2 and as both.
const std::vector<Operands> AluLayouts = {
    {18, 16, 17, 0, 0, 0}, {0, 16, 17, 0, 0, 0}, {20, 20, 20, 0, 0, 0},
    {3, 5, 30, 0, 0, 0},   {25, 0, 9, 0, 0, 0},  {18, 16, 0, 0, 0, 0},
    {18, 0, 0, 0, 0, 0},
};

/// Addresses on the first RAM page, at its end, misaligned, wrapping
/// round 2^32, and on the device.
const std::vector<uint32_t> Bases = {TestRamBase, TestRamBase + 0xff8,
                                     TestRamBase + 0x1002, DeviceAddress,
                                     0xfffffffc};
const std::vector<uint32_t> Offsets = {0, 1, 2, 4, 8, 0x44, 0x40000004,
                                       0xfffffffc};
const std::vector<uint32_t> OffsetImmediates = {0, 1, 2, 4, 8, 0x44, 0x1ffc,
                                                0x1000};
/// rd %l2 with rs1 %l0 and rs2 %l1; rd %g0; rd odd; rd one of the address
/// registers; rs1 %g0; rs2 %g0, as in [%l0].
const std::vector<Operands> MemoryLayouts = {
    {18, 16, 17, 0, 0, 0}, {0, 16, 17, 0, 0, 0}, {3, 16, 17, 0, 0, 0},
    {16, 16, 17, 0, 0, 0}, {24, 0, 8, 0, 0, 0},  {18, 16, 0, 0, 0, 0},
};

TEST_F(EmitterDifferentialTest, StoresMatchTheSemanticsOnAndOffTheAtc) {
  std::vector<Form> forms = {
      FORM(st_ri),  FORM(st_rr),  FORM(stb_ri), FORM(stb_rr),
      FORM(sth_ri), FORM(sth_rr), FORM(std_ri), FORM(std_rr),
  };
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "pages in the ATC" : "empty ATC");
    emptyAtc(cpu());
    if (mapped)
      Ram.mapIntoAtc(cpu());
    checkForms(forms, MemoryLayouts, Bases, Offsets, OffsetImmediates,
               {0x89abcdef, 0xffffffff});
  }
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

// An odd double register is the floating-point exception of the
// semantics, FSR.ftt included.
TEST_F(EmitterDifferentialTest, FloatingPointLoadsAndStoresMatchTheSemantics) {
  std::vector<Form> forms = {FORM(stf_ri),  FORM(stf_rr),  FORM(stdf_ri),
                             FORM(stdf_rr), FORM(ldf_ri),  FORM(ldf_rr),
                             FORM(lddf_ri), FORM(lddf_rr)};
  Ram.mapIntoAtc(cpu());
  checkForms(forms,
             {{18, 16, 17, 0, 0, 0}, {30, 0, 9, 0, 0, 0}, {7, 16, 17, 0, 0, 0}},
             Bases, Offsets, OffsetImmediates, {0});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, FloatingPointMovesMatchTheSemantics) {
  std::vector<Form> forms = {FORM(fmovs), FORM(fnegs), FORM(fabss)};
  // The registers hold random patterns, new for each repetition.
  std::vector<uint32_t> repeat(8, 0);
  checkForms(forms,
             {{4, 0, 9, 0, 0, 0}, {9, 0, 9, 0, 0, 0}, {31, 0, 0, 0, 0, 0}},
             repeat, {0}, {0}, {0});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

/// Zeros, ones, infinities, NaNs of both kinds, the smallest normal and a
/// denormal, values at the edges of the integer range and halves, as
/// singles and as the upper words of doubles.
const std::vector<uint32_t> FloatValues = {
    0,          0x80000000, 0x3f800000, 0xbf800000, 0x7f800000, 0xff800000,
    0x7fc00000, 0x7fa00000, 0x00800000, 0x80800000, 0x00000001, 0x4f000000,
    0xcf000000, 0x40200000, 0x3ff00000, 0x7ff00000, 0x7ff80000, 0x7ff40000,
    0x00100000, 0x80100000, 0x41e00000, 0xc1e00000, 0x40040000, 0x4e800000,
    0x2f800000, 0x1ff00000};

// Rounding to nearest and no exception enabled: translated code rounds
// natively to nearest whatever RD says, and never takes the exception trap.
TEST_F(EmitterDifferentialTest, FloatingPointOperationsMatchTheSemantics) {
  std::vector<Form> forms = {
      FORM(fadds),  FORM(faddd),  FORM(fsubs),  FORM(fsubd),  FORM(fmuls),
      FORM(fmuld),  FORM(fsmuld), FORM(fdivs),  FORM(fdivd),  FORM(fsqrts),
      FORM(fsqrtd), FORM(FiTOs),  FORM(FiTOd),  FORM(fstoi),  FORM(fdtoi),
      FORM(fstod),  FORM(fdtos),  FORM(fcmps),  FORM(fcmpd),  FORM(fcmpes),
      FORM(fcmped),
  };
  FsrAllowed = ~(FsrRD.mask() | FsrTEM.mask());
  FloatOperands = true;
  std::vector<uint32_t> v = FloatValues;
  v.push_back(uint32_t(Random()));
  checkForms(forms, {{4, 8, 12, 0, 0, 0}, {3, 5, 7, 0, 0, 0}}, v, v, {0}, {0});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

// (1 + 2^-52) times the largest denormal is 2^-1022 (1 - 2^-104): tiny
// before rounding, so underflow and inexact, though the host, which tests
// tininess after rounding, reports no underflow.
TEST_F(EmitterDifferentialTest, AProductRoundedToTheSmallestNormalUnderflows) {
  FsrAllowed = ~(FsrRD.mask() | FsrTEM.mask());
  Prepare = [&] {
    __emu_setfpr64(cpu(), 8, 0x3ff0000000000001ull);
    __emu_setfpr64(cpu(), 12, 0x000fffffffffffffull);
  };
  checkForms({FORM(fmuld)}, {{4, 8, 12, 0, 0, 0}}, {0}, {0}, {0}, {0});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
  EXPECT_EQ(cpu()->fsr & FsrCexc.mask(), 0x05u) << "uf and nx";
}

// A rounding mode other than to nearest or an enabled exception sends the
// operation to the model's routines, which round by RD and take the IEEE
// trap; the native add would round to nearest.
TEST_F(EmitterDifferentialTest, RoundTowardZeroReachesTheAddAndTheConversion) {
  auto run = [&](const Form &f, uint32_t rs1Value, uint32_t rs2Value) {
    initial({4, 8, 12, 0, 0, 0}, 0, 0, true);
    cpu()->fsr = 1u << FsrRD.Shift;
    __emu_setfpr(cpu(), 8, rs1Value);
    __emu_setfpr(cpu(), 12, rs2Value);
    uint32_t word = formWord(f.named.form, 4, 8, 12, 0);
    H.begin();
    H.state.instr = word;
    f.emit()(H.runtime, H.state);
    H.run();
    EXPECT_FALSE(H.trapped());
    return __emu_getfpr(cpu(), 4);
  };
  // 1 + 1.5 * 2^-24 and the integer 2^24 + 3.
  EXPECT_EQ(run(FORM(fadds), 0x3f800000, 0x33c00000), 0x3f800000u);
  EXPECT_EQ(run(FORM(FiTOs), 0, 0x01000003), 0x4b800001u);
}

/// Signed zeros, infinities, quiet and signalling NaNs of both precisions
/// (one negative with a payload), denormals, the smallest normal, the
/// largest finite numbers, inexact quotients and the edges of the integer
/// range, as singles and as the upper words of doubles.
const std::vector<uint32_t> SpecialFloatValues = {
    0,          0x80000000, 0x7f800000, 0xff800000, 0x7fc00000, 0xffc00001,
    0x7fa00000, 0x7ff40000, 0x00000001, 0x000fffff, 0x00800000, 0x3f800001,
    0x40400000, 0x7f7fffff, 0x7fefffff, 0xcf000000, 0x4f000000};

/// FSR.TEM settings: none, every exception, inexact alone, invalid alone,
/// overflow, underflow and division by zero.
const uint32_t TrapEnables[] = {0, 0x1f, 0x01, 0x10, 0x0e};

// Every rounding mode with every trap setting: the result, cexc, aexc,
// ftt and fcc, or the IEEE trap with rd, fcc and aexc kept, as the
// interpreter gives them.
TEST_F(EmitterDifferentialTest,
       FloatingPointOperationsMatchTheSemanticsInEveryRoundingAndTrapSetting) {
  std::vector<Form> forms = {
      FORM(fadds),  FORM(faddd),  FORM(fsubs),  FORM(fsubd),  FORM(fmuls),
      FORM(fmuld),  FORM(fsmuld), FORM(fdivs),  FORM(fdivd),  FORM(fsqrts),
      FORM(fsqrtd), FORM(FiTOs),  FORM(FiTOd),  FORM(fstoi),  FORM(fdtoi),
      FORM(fstod),  FORM(fdtos),  FORM(fcmps),  FORM(fcmpd),  FORM(fcmpes),
      FORM(fcmped), FORM(fmovs),  FORM(fnegs),  FORM(fabss),
  };
  FloatOperands = true;
  Modes = {true};
  FsrAllowed = ~(FsrRD.mask() | FsrTEM.mask());
  for (uint32_t rd = 0; rd < 4; ++rd)
    for (uint32_t tem : TrapEnables) {
      SCOPED_TRACE("RD " + std::to_string(rd) + " TEM " + std::to_string(tem));
      FsrSet = rd << FsrRD.Shift | tem << FsrTEM.Shift;
      checkForms(forms, {{4, 8, 12, 0, 0, 0}}, SpecialFloatValues,
                 SpecialFloatValues, {0}, {0});
    }
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

// With PSR.EF clear every floating-point form takes fp_disabled, before
// the odd register of a double and whatever the FSR holds.
TEST_F(EmitterDifferentialTest, FloatingPointFormsTakeFpDisabledWithTheFpuOff) {
  std::vector<Form> forms = {
      FORM(fadds),  FORM(faddd),  FORM(fsmuld), FORM(fsqrtd), FORM(FiTOd),
      FORM(fdtoi),  FORM(fcmpes), FORM(fmovs),  FORM(fnegs),  FORM(fabss),
      FORM(ldf_ri), FORM(ldf_rr), FORM(lddf_ri), FORM(lddf_rr),
      FORM(stf_ri), FORM(stf_rr), FORM(stdf_ri), FORM(stdf_rr),
  };
  FpuDisabled = true;
  Ram.mapIntoAtc(cpu());
  checkForms(forms, {{4, 8, 12, 0, 0, 0}, {3, 5, 7, 0, 0, 0}},
             {TestRamBase, 0x3f800000}, {8, 0x3f800000}, {8}, {0});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
  EXPECT_EQ(cpu()->tbr & 0xff0, TrapFpDisabled << 4);
}

TEST_F(EmitterDifferentialTest, SubtractionsMatchTheSemantics) {
  std::vector<Form> forms = {
      FORM(sub_ri),   FORM(sub_rr),   FORM(subcc_ri),  FORM(subcc_rr),
      FORM(subx_ri),  FORM(subx_rr),  FORM(subxcc_ri), FORM(subxcc_rr),
  };
  std::vector<uint32_t> v = values(Random, 3);
  checkForms(forms, AluLayouts, v, v, Immediates, {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, LogicAndAddImmediateMatchTheSemantics) {
  std::vector<Form> forms = {
      FORM(add_ri),   FORM(xor_ri),   FORM(xor_rr),    FORM(xorcc_ri),
      FORM(xorcc_rr), FORM(xnor_ri),  FORM(xnor_rr),   FORM(xnoxcc_ri),
      FORM(xnoxcc_rr),
  };
  std::vector<uint32_t> v = values(Random, 3);
  checkForms(forms, AluLayouts, v, v, Immediates, {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, MultiplyAndDivideMatchTheSemantics) {
  std::vector<Form> forms = {
      FORM(umul_ri),   FORM(umul_rr), FORM(umulcc_ri), FORM(umulcc_rr),
      FORM(udiv_ri),   FORM(udiv_rr), FORM(udivcc_ri), FORM(udivcc_rr),
  };
  std::vector<uint32_t> v = values(Random, 3);
  v.push_back(2);
  v.push_back(0x10000);
  checkForms(forms, AluLayouts, v, v, Immediates, {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

// The signed forms with dividends of both signs, -2^63 among them (Y
// 0x80000000, rs1 0) for the quotient of -2^63 by -1, and quotients just
// outside the 32-bit signed range.
TEST_F(EmitterDifferentialTest, SignedMultiplyAndDivideMatchTheSemantics) {
  std::vector<Form> forms = {
      FORM(smul_ri), FORM(smul_rr), FORM(smulcc_ri), FORM(smulcc_rr),
      FORM(sdiv_ri), FORM(sdiv_rr), FORM(sdivcc_ri), FORM(sdivcc_rr),
  };
  std::vector<uint32_t> v = values(Random, 1);
  for (uint32_t k : {2u, 0xfffffffeu, 0x10000u})
    v.push_back(k);
  EveryY = {0, 1, 0xffffffff, 0x80000000, 0x7fffffff, uint32_t(Random())};
  checkForms(forms, AluLayouts, v, v, Immediates, {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, StateRegisterWritesMatchTheSemantics) {
  std::vector<Form> forms = {
      FORM(wry_ri),   FORM(wry_rr),   FORM(wrwim_ri),
      FORM(wrwim_rr), FORM(wrtbr_ri), FORM(wrtbr_rr),
  };
  std::vector<uint32_t> v = values(Random, 3);
  checkForms(forms, {{0, 16, 17, 0, 0, 0}, {0, 0, 5, 0, 0, 0}}, v, v,
             Immediates, {0});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, SwapAndLdstubMatchTheSemanticsOnRamAndOnADevice) {
  std::vector<Form> forms = {FORM(swap_ri), FORM(swap_rr), FORM(ldstub_ri),
                             FORM(ldstub_rr)};
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "pages in the ATC" : "empty ATC");
    emptyAtc(cpu());
    if (mapped)
      Ram.mapIntoAtc(cpu());
    checkForms(forms, MemoryLayouts, Bases, Offsets, OffsetImmediates,
               {0x89abcdef, 0});
  }
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, TaggedArithmeticMatchesTheSemantics) {
  std::vector<Form> forms = {
      FORM(taddcc_ri),   FORM(taddcc_rr),   FORM(tsubcc_ri),
      FORM(tsubcc_rr),   FORM(taddcctv_ri), FORM(taddcctv_rr),
      FORM(tsubcctv_ri), FORM(tsubcctv_rr),
  };
  std::vector<uint32_t> v = values(Random, 3);
  v.push_back(4);
  v.push_back(0x7ffffffc);
  checkForms(forms, AluLayouts, v, v, Immediates, {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, AdditionsAndBitwiseLogicMatchTheSemantics) {
  std::vector<Form> forms = {
      FORM(add_rr),   FORM(addcc_ri),  FORM(addcc_rr), FORM(addx_ri),
      FORM(addx_rr),  FORM(addxcc_ri), FORM(addxcc_rr), FORM(and_ri),
      FORM(and_rr),   FORM(andcc_ri),  FORM(andcc_rr), FORM(andn_ri),
      FORM(andn_rr),  FORM(andncc_ri), FORM(andncc_rr), FORM(or_ri),
      FORM(or_rr),    FORM(orcc_ri),   FORM(orcc_rr),  FORM(orn_ri),
      FORM(orn_rr),   FORM(orncc_ri),  FORM(orncc_rr),
  };
  std::vector<uint32_t> v = values(Random, 3);
  checkForms(forms, AluLayouts, v, v, Immediates, {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, ShiftsAndSethiMatchTheSemantics) {
  std::vector<Form> forms = {
      FORM(sll_ri), FORM(sll_rr), FORM(srl_ri), FORM(srl_rr),
      FORM(sra_ri), FORM(sra_rr), FORM(sethi),
  };
  std::vector<uint32_t> v = values(Random, 3);
  for (uint32_t count : {31u, 32u, 33u, 0x3fu})
    v.push_back(count);
  checkForms(forms, AluLayouts, v, v, {0, 1, 0x1f, 0x20, 0x1fff, 0x13},
             {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, LoadsMatchTheSemanticsOnAndOffTheAtc) {
  std::vector<Form> forms = {
      FORM(ld_ri),   FORM(ld_rr),   FORM(ldub_ri), FORM(ldub_rr),
      FORM(ldsb_ri), FORM(ldsb_rr), FORM(lduh_ri), FORM(lduh_rr),
      FORM(ldsh_ri), FORM(ldsh_rr), FORM(ldd_ri),  FORM(ldd_rr),
  };
  for (bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "pages in the ATC" : "empty ATC");
    emptyAtc(cpu());
    if (mapped)
      Ram.mapIntoAtc(cpu());
    checkForms(forms, MemoryLayouts, Bases, Offsets, OffsetImmediates,
               {0x89abcdef});
  }
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, SaveAndRestoreMatchTheSemantics) {
  std::vector<Form> forms = {FORM(save_ri), FORM(save_rr), FORM(restore_ri),
                             FORM(restore_rr)};
  std::vector<uint32_t> v = values(Random, 2);
  checkForms(forms, AluLayouts, v, v, Immediates, {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

TEST_F(EmitterDifferentialTest, StateRegisterReadsMatchTheSemantics) {
  std::vector<Form> forms = {FORM(rdy), FORM(rdpsr), FORM(rdwim), FORM(rdtbr)};
  std::vector<uint32_t> v = values(Random, 1);
  checkForms(forms, {{18, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0}},
             v, v, Immediates, {0x5a5a5a5a});
  EXPECT_EQ(Failures, 0u) << Cases << " cases";
}

} // namespace
