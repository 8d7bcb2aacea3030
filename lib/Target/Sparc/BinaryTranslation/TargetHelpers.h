//===- TargetHelpers.h - What the SPARC target helpers share ----*- C++ -*-===//
//
// Translated code addresses the processor record from cpuReg; these give
// the operands of its fields. The run-time routines it calls by address
// are the processor model's.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_TARGETHELPERS_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_TARGETHELPERS_H

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"
#include "Target/Sparc/SparcCpu.h"

#include <asmjit/x86.h>

#include <cstddef>
#include <cstdint>

namespace emugen {

/// The 32-bit field of cpu_t at \p offset.
inline asmjit::x86::Mem cpuDword(size_t offset) {
  return asmjit::x86::dword_ptr(asmjit::x86::rdi, int32_t(offset));
}
/// The 64-bit field of cpu_t at \p offset.
inline asmjit::x86::Mem cpuQword(size_t offset) {
  return asmjit::x86::qword_ptr(asmjit::x86::rdi, int32_t(offset));
}

/// The page offset of the block byte offset \p x.
inline uint32_t pageOffset(const InstructionState &state, uint64_t x) {
  return uint32_t((state.blockPa & 0xfff) + x);
}

/// Whether base + offset lies on another 4 KiB page than base.
inline bool crossesPage(uint64_t base, int64_t offset) {
  return ((base + uint64_t(offset)) ^ base) & ~uint64_t(0xfff);
}

constexpr size_t kStepsOffset = offsetof(cpu_t, Super.Super.Steps);
constexpr size_t kNextEventOffset = offsetof(cpu_t, Super.Super.NextEvent);
constexpr size_t kBlockStepsOffset = offsetof(cpu_t, Super.BlockSteps);
constexpr size_t kPcOffset = offsetof(cpu_t, pc);
constexpr size_t kNpcOffset = offsetof(cpu_t, npc);

} // namespace emugen

#endif
