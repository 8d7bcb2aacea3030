//===- SemanticsTestSupport.h - Running one form's semantics in a test ----===//
//
// A handler context over a bare state record, instruction words built from
// the form table, and two pages of RAM at TestRamBase behind the slow
// memory paths. The RAM is not in the ATC until mapIntoAtc puts it there,
// so a test chooses between the hit path and the slow path. Addresses off
// the RAM reach one device word. A test alternate space stands for a
// device behind an ASI, and SemanticsTest is a fixture over all of them.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_SEMANTICS_SEMANTICSTESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_SEMANTICS_SEMANTICSTESTSUPPORT_H

#include "Target/Sparc/SparcTestSupport.h"

#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include "vorn/Support/EventQueue.h"
#include "Target/Sparc/InstructionForms.h"

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace vorn {
namespace sparctest {

/// The interpreter's context as the semantics see it; counts the syncs and
/// reloads around slow paths.
struct TestContext {
  explicit TestContext(cpu_t *cpu) : cpu(cpu), atc(emu__currentAtc(cpu)) {}
  void sync() { ++syncs; }
  void reload() {
    ++reloads;
    atc = emu__currentAtc(cpu);
  }
  uint32_t pc() const { return sparc::currentPc(cpu); }

  cpu_t *cpu;
  vorn_ATC *atc;
  unsigned syncs = 0, reloads = 0;
};

/// Runs form F's semantics on word w; the trap type or 0.
template <sparc::FormId F> uint32_t runForm(TestContext &c, uint32_t w) {
  return sparc::sem::Sem<F>::run(c, w);
}
template <sparc::FormId F> uint32_t runForm(cpu_t *cpu, uint32_t w) {
  TestContext c(cpu);
  return runForm<F>(c, w);
}

/// A form with its semantics, for tables of forms.
struct NamedForm {
  const char *name;
  uint32_t (*run)(TestContext &, uint32_t);
  sparc::FormId form;
};
#define VORN_NAMED_FORM(f)                                                     \
  vorn::sparctest::NamedForm {                                                 \
    #f, vorn::sparctest::runForm<vorn::sparc::FormId::f>, vorn::sparc::FormId::f \
  }

inline bool immediateForm(sparc::FormId f) {
  return (sparc::instructionForm(f).match & 0x2000) != 0;
}

/// The word of form f with the register fields given (and simm13 for the
/// immediate forms, the asi field for the others).
inline uint32_t formWord(sparc::FormId f, unsigned rd, unsigned rs1, unsigned rs2,
                         int32_t simm13 = 0, unsigned asi = 0) {
  const sparc::InstructionForm &form = sparc::instructionForm(f);
  uint32_t w = form.match | (rd & 31) << 25 | (rs1 & 31) << 14;
  if (immediateForm(f))
    return w | (uint32_t(simm13) & 0x1fff);
  return w | (asi & 0xff) << 5 | (rs2 & 31);
}

/// formWord with one second operand: rs2 or simm13, as the form has it.
inline uint32_t opWord(sparc::FormId f, unsigned rd, unsigned rs1, uint32_t op2 = 0,
                       unsigned asi = 0) {
  return formWord(f, rd, rs1, op2, int32_t(op2), asi);
}

constexpr uint32_t TestRamBase = 0x40000000;
constexpr unsigned TestRamPages = 2;

/// The RAM behind cpu_memRead and cpu_memWrite while a test runs; other
/// addresses reach the device word (0 until written). Every transaction is
/// recorded, and the lock flags of device accesses counted.
struct TestRam {
  TestRam();
  ~TestRam();
  uint32_t word(uint32_t addr) const;
  void setWord(uint32_t addr, uint32_t value);
  /// Puts both pages into the read and write parts of both ATC sets.
  void mapIntoAtc(cpu_t *cpu);

  alignas(8) uint32_t Pages[TestRamPages][1024] = {};
  uint32_t Device = 0;
  unsigned Locks = 0, Unlocks = 0;
  std::vector<vorn_MemTransaction> Seen;
};

/// An alternate space with no host page behind it: one 64-bit cell that
/// every address reaches, the device lock taken and released as the
/// transaction flags ask, every transaction recorded. Its handlers set the
/// rebind flag while Rebind is set.
struct AsiSpace {
  uint64_t Word = 0;
  bool Rebind = false;
  event::DeviceLock Lock;
  std::vector<vorn_MemTransaction> Seen;
  void install(cpu_t *cpu, unsigned asi);
  bool lockFree();
};

/// Empties every ATC entry of both sets (a zero-filled record would hit
/// page 0).
void emptyAtc(cpu_t *cpu);

/// A supervisor record with traps and the FPU enabled, its FPU tables
/// filled, an empty ATC and pc on no test page.
CpuPtr newFpuCpu();

/// Runs body and returns the long-jump code it left with, or -1 when it
/// returned.
template <class Body> int jumpCode(cpu_t *cpu, Body body) {
  if (int code = vorn_setjmp(&cpu->Super.jmpbuf))
    return code;
  body();
  return -1;
}

/// icc as NZVC in bits 3..0.
inline uint32_t icc(const cpu_t *cpu) {
  return sparc::hostFlagsToIcc(cpu->Super.HostFlags) >> 20;
}
inline void setIcc(cpu_t *cpu, uint32_t nzvc) {
  cpu->Super.HostFlags = sparc::iccToHostFlags(nzvc << 20);
}

/// A supervisor record (newFpuCpu) with the test RAM and a context.
class SemanticsTest : public ::testing::Test {
protected:
  cpu_t *cpu() { return Cpu.get(); }
  void setMode(bool supervisor);
  uint32_t run(const NamedForm &f, uint32_t w) { return f.run(Ctx, w); }
  uint32_t reg(unsigned r) { return __emu_getgpr(cpu(), r); }
  void setReg(unsigned r, uint32_t v) { __emu_setgpr(cpu(), r, v); }

  CpuPtr Cpu = newFpuCpu();
  TestRam Ram;
  TestContext Ctx{Cpu.get()};
};

/// The tt of the last trap entry.
inline uint32_t lastTrapType(const cpu_t *cpu) { return (cpu->tbr >> 4) & 0xff; }

} // namespace sparctest
} // namespace vorn

#endif
