//===- SemanticsTestSupport.h - Running one instruction on a bare record --===//
//
// A context of the shape the interpreter hands the semantics, over a record
// with its window map; words are built from a form's match bits and the
// operand fields; a fake memory backs two RAM pages at 0x40000000 and a
// device page at 0x80000000 that records every access.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_SEMANTICS_SEMANTICSTESTSUPPORT_H
#define VORN_TESTS_TARGET_SPARC_SEMANTICS_SEMANTICSTESTSUPPORT_H

#include "SparcTestSupport.h"

#include "Target/Sparc/Semantics/AllForms.h"
#include "Target/Sparc/SparcAtc.h"

#include "vorn/Support/EventQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn {
namespace semtest {

struct TestContext {
  cpu_t *cpu;
  vorn_ATC *atc;
  uint32_t Pc = 0x00002000;
  unsigned Syncs = 0, Reloads = 0;
  void sync() { ++Syncs; }
  void reload() {
    ++Reloads;
    atc = emu__currentAtc(cpu);
  }
  uint32_t pc() const { return Pc; }
};

using Runner = uint32_t (*)(TestContext &, uint32_t);

/// A form and its semantics for a table row.
struct Form {
  sparc::FormId Id;
  Runner Run;
};
#define SEM_FORM(Name)                                                         \
  ::vorn::semtest::Form {                                                      \
    ::vorn::sparc::FormId::Name,                                               \
        &::vorn::sparc::sem::Sem<::vorn::sparc::FormId::Name>::run<           \
            ::vorn::semtest::TestContext>                                      \
  }

inline bool immediateForm(sparc::FormId id) {
  return (sparc::instructionForm(id).match & 0x2000) != 0;
}

/// The word of form \p id with rd, rs1 and the second operand (rs2 or
/// simm13, as the form has it).
inline uint32_t word(sparc::FormId id, unsigned rd, unsigned rs1,
                     uint32_t op2 = 0, unsigned asi = 0) {
  const sparc::InstructionForm &f = sparc::instructionForm(id);
  uint32_t w = f.match | (rd & 31) << 25 | (rs1 & 31) << 14;
  if (immediateForm(id))
    return w | (op2 & 0x1fff);
  return w | (asi & 0xff) << 5 | (op2 & 31);
}

/// icc as NZVC in bits 3..0.
inline uint32_t icc(const cpu_t *cpu) {
  return sparc::hostFlagsToIcc(cpu->Super.HostFlags) >> 20;
}
inline void setIcc(cpu_t *cpu, uint32_t nzvc) {
  cpu->Super.HostFlags = sparc::iccToHostFlags(nzvc << 20);
}

struct FakeMemory {
  alignas(8) uint32_t Pages[2][1024] = {};
  uint32_t Device = 0xD0D0D0D0;
  /// Device-page accesses taking and releasing the device lock.
  unsigned Locks = 0, Unlocks = 0;
  std::vector<vorn_MemTransaction> Seen;
  uint32_t *page(uint64_t pa) {
    uint64_t i = (pa - 0x40000000) >> 12;
    return pa >= 0x40000000 && i < 2 ? Pages[i] : nullptr;
  }
  /// The target word at \p addr of a RAM page.
  uint32_t &wordAt(uint32_t addr) { return page(addr)[(addr & 0xfff) >> 2]; }
};
/// The memory the processor's paths reach while a test runs.
extern FakeMemory *Memory;

/// An alternate space with no host page behind it: one 64-bit cell that
/// every address reaches, the device lock taken and released as the
/// transaction flags ask, every transaction recorded. A handler sets the
/// rebind flag while Rebind is set.
struct AsiSpace {
  uint64_t Word = 0;
  bool Rebind = false;
  event::DeviceLock Lock;
  std::vector<vorn_MemTransaction> Seen;
  std::vector<uint32_t> Flags; ///< of every read and write
  void install(cpu_t *cpu, unsigned asi);
};

/// A record in supervisor mode with the fake memory, empty ATC sets and a
/// context over them; the program counter lies off the RAM pages.
class SemanticsTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override { Memory = nullptr; }
  cpu_t *cpu() { return Cpu.get(); }
  void setMode(bool supervisor);
  /// Puts the page of \p addr into the read and write parts of the current
  /// set.
  void mapPage(uint32_t addr);
  uint32_t run(const Form &f, uint32_t w) { return f.Run(Ctx, w); }
  uint32_t reg(unsigned r) { return __emu_getgpr(cpu(), r); }
  void setReg(unsigned r, uint32_t v) { __emu_setgpr(cpu(), r, v); }

  sparctest::CpuPtr Cpu = sparctest::newCpu();
  FakeMemory Mem;
  TestContext Ctx{nullptr, nullptr};
};

} // namespace semtest
} // namespace vorn

#endif
