//===- PseudoOps.h - The work of the pseudo-operations --------------------===//
//
// Slots that hold no instruction of their own: the end of a page's array,
// the entry into translated code, profile counters, user hooks. The
// interpreter stores its registers before each of these and reads them
// back afterwards.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_PSEUDOOPS_H
#define VORN_TARGET_SPARC_INTERPRETER_PSEUDOOPS_H

#include "Target/Sparc/SparcCpu.h"
#include "Target/Sparc/SparcTranslatedEntry.h"

#include <cstdint>

/// Hooks of generated code that do nothing here: the unknown operation's
/// work is the block pre-decode.
inline void emu__unknownOp(cpu_t *) {}
inline void emu__fini(cpu_t *) {}

/// Moves i_pc from an end slot of an array to the next page's slot.
void emu__endOfPage(cpu_t *cpu);

/// Enters the translated block of the trampoline slot \p slot: 0 when the
/// block ran and returned normally, 1 when it was not entered (not
/// sequential flow) or returned early.
uint32_t emu__trampoline(cpu_t *cpu, const ext_ir_t *slot);
inline uint32_t emu__preTrampoline(cpu_t *, uint32_t) { return 0; }

/// Counts one execution of the profile entry \p own and signals the
/// threshold once.
void emu__profileOp(cpu_t *cpu, ext_ir_t *own);

/// The idle operation for generated code: parks the processor (leaving the
/// instruction with code 0) unless a wake-up passes tag over once.
void emu__idleOp(cpu_t *cpu, uint32_t tag);
/// Moves the position n instructions on, without steps.
void emu__skipOp(cpu_t *cpu, uint32_t n);

/// Runs the user hook of the call entry \p own; true when the hook moved
/// the program counter, whose new position is then in the record.
bool emu__callOp(cpu_t *cpu, const ext_ir_t *own);

#endif
