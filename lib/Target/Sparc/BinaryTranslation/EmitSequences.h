//===- EmitSequences.h - Host sequences the emitters share ------*- C++ -*-===//
//
// Translated code holds icc in HostFlags in the layout of the host flags
// register (C bit 0, Z bit 6, N bit 7, V bit 11), and the host operations
// that define the SPARC codes (add, sub, adc, sbb, test) define CF, ZF, SF
// and OF alike. So a cc form captures the whole flags image right after its
// operation, and a form that consumes the carry sets the host carry from
// bit 0 of HostFlags right before adc or sbb (bt: loading the word into the
// flags register with popf would cost more than the rest of the form).
// A loop block keeps icc in a slot of the frame instead, where a capture
// costs less (BTTargetInfo::IccPlace); the readers here read it from
// there.
//
// A trap from translated code writes the instruction's pc, npc and step
// count back first and never returns; nothing after the call runs.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_BINARYTRANSLATION_EMITSEQUENCES_H
#define VORN_TARGET_SPARC_BINARYTRANSLATION_EMITSEQUENCES_H

#include "Target/Common/Runtime/Translator.h"
#include "Target/Sparc/BinaryTranslation/InstructionState.h"

#include <cstddef>
#include <cstdint>

namespace emugen {

/// The field of the processor record at \p offset, \p bytes wide.
asmjit::x86::Mem cpuField(Runtime &runtime, size_t offset, uint32_t bytes);
/// HostFlags as a quadword operand, where HostFlags has icc.
asmjit::x86::Mem hostFlags(Runtime &runtime);

/// icc := the host flags, which stay as they are
/// (BTTargetInfo::emitIccCapture); rax is scratch.
void emitFlagCapture(Runtime &runtime, bool afterTest = false);
/// The host carry := icc.C, by bt from HostFlags or the icc slot; nothing
/// when \p flagsLive, where the host flags are icc already.
void emitCarryLoad(Runtime &runtime, bool flagsLive = false);
/// The processor record made exact, then the call of the trap function
/// with \p trap, the registers of \p liveRegs saved around it.
void emitTrapCall(Runtime &runtime, InstructionState &state, unsigned trap,
                  uint64_t liveRegs);

/// FSR.ftt := \p ftt, the field-decided part of an fp_exception trap.
void emitFttWrite(Runtime &runtime, uint32_t ftt);
/// The low 32 bits of the 64-bit value in \p wide into \p narrow, the
/// upper half cleared by the 32-bit move. The host flags are kept.
void emitLowWord(Runtime &runtime, asmjit::x86::Gp narrow,
                 asmjit::x86::Gp wide);

} // namespace emugen

#endif
