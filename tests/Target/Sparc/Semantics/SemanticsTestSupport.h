//===- SemanticsTestSupport.h - Running one form's semantics in a test ----===//
//
// A handler context over a bare state record, instruction words built from
// the form table, and two pages of RAM at TestRamBase behind the slow
// memory paths. The RAM is not in the ATC until mapIntoAtc puts it there,
// so a test chooses between the hit path and the slow path.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_SEMANTICS_SEMANTICSTESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_SEMANTICS_SEMANTICSTESTSUPPORT_H

#include "Target/Sparc/SparcTestSupport.h"

#include "Target/Sparc/Semantics/Sem.h"
#include "Target/Sparc/SparcAtc.h"
#include "Target/Sparc/SparcRegisterAccess.h"

#include "vorn/Target/Sparc/InstructionForms.h"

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

/// The word of form f with the register fields given (and simm13 for the
/// immediate forms).
inline uint32_t formWord(sparc::FormId f, unsigned rd, unsigned rs1, unsigned rs2,
                         int32_t simm13 = 0) {
  const sparc::InstructionForm &form = sparc::instructionForm(f);
  uint32_t w = form.match | (rd & 31) << 25 | (rs1 & 31) << 14;
  if (form.match & 0x2000)
    return w | (uint32_t(simm13) & 0x1fff);
  return w | (rs2 & 31);
}

constexpr uint32_t TestRamBase = 0x40000000;
constexpr unsigned TestRamPages = 2;

/// The RAM behind cpu_memRead and cpu_memWrite while a test runs; other
/// addresses read 0 and ignore writes. Every transaction is recorded.
struct TestRam {
  TestRam();
  ~TestRam();
  uint32_t word(uint32_t addr) const;
  void setWord(uint32_t addr, uint32_t value);
  /// Puts both pages into the read and write parts of both ATC sets.
  void mapIntoAtc(cpu_t *cpu);

  alignas(8) uint32_t Pages[TestRamPages][1024] = {};
  std::vector<vorn_MemTransaction> Seen;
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
  if (int code = setjmp(cpu->Super.jmpbuf.Buf))
    return code;
  body();
  return -1;
}

/// The tt of the last trap entry.
inline uint32_t lastTrapType(const cpu_t *cpu) { return (cpu->tbr >> 4) & 0xff; }

} // namespace sparctest
} // namespace vorn

#endif
