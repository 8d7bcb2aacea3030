//===- SparcTranslatedEntry.h - Entry into and exit from translated code --===//
//
// Translated code is entered only through kvorn__dotramp and left only
// through __emu__exit_bt_mode. The entry saves the host's callee-saved
// registers rbx and r12 to r15 and xmm0 and xmm1, pushes rbp, points rbp
// at the stack top and opens 512 bytes below it for the code's spill
// slots (colour c at rbp - 8 * (c + 1)), with rsp 16-byte aligned there;
// then it jumps to the code with the processor record in rdi, the ATC set
// of the current mode in rsi, the page's virtual address in rdx, the
// record's Steps in r13, which the code keeps current at every way out
// and the exit stores back, and in r15 and r14 the addresses of the
// current window's %o0 and %i0 (from the record's gpr_map_win), which the
// code keeps current wherever it moves the window. The
// code must keep rbp and leave the 512 bytes as it found them (balanced
// pushes), and ends by jumping to __emu__exit_bt_mode with its result in
// eax: 0 after a normal exit, 1 when an event was due. The exit restores
// what the entry saved and returns that result to the entry's caller.
// __emu__exit_bt_mode_normal is the exit with result 0: the target of an
// exit slot that no block is linked into, so that a block's exit sets no
// result before it jumps through its slot.
//
// A trap inside translated code leaves by a long jump into the run loop,
// past both frames; nothing of them needs undoing.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCTRANSLATEDENTRY_H
#define VORN_TARGET_SPARC_SPARCTRANSLATEDENTRY_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/Compiler.h"

#include <cstdint>

extern "C" {

VORN_API uint32_t kvorn__dotramp(cpu_t *cpu, vorn_ATC *atc, uint32_t pageVA,
                                 void *code);
/// Not a function to call: the label translated code jumps to.
VORN_API void __emu__exit_bt_mode();
/// eax := 0, then __emu__exit_bt_mode.
VORN_API void __emu__exit_bt_mode_normal();
/// The host stack pointer, for diagnostics.
VORN_API uint64_t getSP();

} // extern "C"

#endif
