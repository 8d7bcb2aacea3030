//===- BlockDecoder.h - Pre-decoding a basic block on its first run -------===//
//
// A slot that was never decoded holds the unknown pseudo-operation. Running
// it decodes that instruction and the undecoded ones after it to the end of
// the block (its delay slot included) and stores them in the page's array;
// on the way every word goes to the code-pattern matcher (SlotDecoding.h).
// With binary translation on, the block's transfer gets its profiles.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_INTERPRETER_BLOCKDECODER_H
#define VORN_TARGET_SPARC_INTERPRETER_BLOCKDECODER_H

#include "Target/Sparc/Interpreter/PreDecoder.h"
#include "Target/Sparc/SparcCpu.h"

#include <cstdint>

/// Decodes the block at pc into its page's array; the IR word now in the
/// slot of pc with a null row, or all zero when pc has no slot.
decinst_t kvorn__decode_sparc32Isa(cpu_t *cpu, vorn_ATC *atc, uint32_t pc);
/// Decodes the word at pc for one execution into \p entry, storing nothing
/// in the page's array.
void kvorn__decode_instr_sparc32Isa(cpu_t *cpu, vorn_ATC *atc, uint32_t pc,
                                    ext_ir_t *entry);

#endif
