//===- HostCodeHarness.h - Host code of one instruction run on a record ---===//
//
// A function of host code made through a translator and entered as
// translated code is: rdi holds the processor record, rsi the ATC set of
// the current mode, rdx the page of pc, and 512 bytes of colour slots lie
// below rbp with rsp 16-byte aligned, the copies of ATC entries among them
// empty. The emission state describes the
// instruction at pc as the first of its block, so a call out writes back
// pc, pc + 4 and the step count of the record. A trap leaves the function
// by the long jump of the processor's trap entry, which the run catches.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_TARGET_SPARC_BINARYTRANSLATION_HOSTCODEHARNESS_H
#define VORN_TESTS_TARGET_SPARC_BINARYTRANSLATION_HOSTCODEHARNESS_H

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

namespace vorn {
namespace bttest {

class HostCodeHarness {
public:
  explicit HostCodeHarness(cpu_t *cpu);

  /// Resets the translator, points the state at pc and emits the entry.
  void begin();
  /// Emits the exit with \p result moved to rax, runs the function once
  /// and returns what it left in rax (0 after a trap).
  uint64_t run(asmjit::x86::Gp result = asmjit::x86::rax);
  /// Whether the last run left by the trap entry's long jump.
  bool trapped() const { return Trapped; }
  /// Whether the last run that returned came to its exit with rdi, rsi,
  /// rdx and rsp as the entry set them.
  bool pinnedKept() const;

  asmjit::x86::Assembler &as() { return runtime.assembler; }

  emugen::Runtime runtime;
  emugen::InstructionState state{0};

private:
  cpu_t *Cpu;
  bool Trapped = false;
  /// rdi, rsi, rdx and rsp at the exit, and rsp at the entry.
  uint64_t Pinned[5] = {};
};

} // namespace bttest
} // namespace vorn

#endif
