//===- Translator.h - The binary translator of one processor ----*- C++ -*-===//
//
// One Runtime per SPARC processor, made with the processor and kept for its
// lifetime; every translation of that processor runs through it, on the
// processor's thread, taking no lock of its own. It owns the host-code
// machinery (a code holder reused for every block, an x86-64 assembler, an
// error handler that makes every assembler error fatal), the register
// allocator, the target helpers and the switches that the processor's
// commands set. Translated code lives in the code fragments of the memory
// space, not in asmjit's own executable memory: the JIT runtime only
// supplies the host environment.
//
// A call out of translated code is always spillBeforeCall(m), the argument
// set-up, the call and restoreAfterCall(m) with the same m. rdi holds the
// processor record throughout, so it is every helper's first argument; a
// second 32-bit argument goes in esi.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_TRANSLATOR_H
#define VORN_TARGET_COMMON_RUNTIME_TRANSLATOR_H

#include "Target/Common/Runtime/BTTargetInfo.h"
#include "Target/Common/Runtime/Regalloc.h"

#include "vorn/Memory/MemAccess.h"
#include "vorn/MemTransaction.h"

#include <asmjit/x86.h>

#include <cstdint>

struct cpu_t;
struct RootPattern;

namespace vorn {
namespace memory {
class CodeFragmentManager;
} // namespace memory
} // namespace vorn

namespace emugen {

struct InstructionState;

/// Every error of the code holder and the assembler ends the process.
class VornAsmJitErrorHandler : public asmjit::ErrorHandler {
public:
  void handleError(asmjit::Error error, const char *message,
                   asmjit::BaseEmitter *origin) override;
};

class Runtime {
public:
  Runtime();
  Runtime(const Runtime &) = delete;
  Runtime &operator=(const Runtime &) = delete;

  /// Prepares the code holder, the assembler and the allocator for a new
  /// block.
  void reset();

  /// Emits the saving of the caller-saved registers of \p mask (bit n is
  /// asmjit register n) and of the three pinned registers, keeping the
  /// stack 16-byte aligned at the call.
  void spillBeforeCall(uint64_t mask);
  /// Emits the matching restore; \p mask must be the one given to
  /// spillBeforeCall.
  void restoreAfterCall(uint64_t mask);
  /// Emits a call to the absolute address \p fn.
  void emitCall(InstructionState &state, void *fn);
  /// Emits mov esi, \p arg and the call.
  void emitCall(InstructionState &state, void *fn, uint32_t arg);

  /// The root of the processor's code patterns.
  RootPattern *getPatternMatcher() const;

  VornAsmJitErrorHandler errorHandler;
  asmjit::JitRuntime jit;
  asmjit::CodeHolder code;
  asmjit::x86::Assembler assembler;
  Regalloc regalloc;
  BTTargetInfo target;
  uint32_t blockVa = 0;
  bool hardCodeReset = false;
  bool logBlockEntries = false;
  bool logTranslation = false;
  bool countAtcHitsAndMisses = false;
  bool jitTiming = false;
  bool perBlockJitTiming = false;
  uint64_t totalJitTime = 0; ///< nanoseconds, steady clock
  bool countExecutedInstructions = false;
  bool countExecutedBlocks = false;
  bool chainBlocks = true;
  bool noFloatingPoint = true;
  vorn_MemAccessIfaceRef memAccess = {nullptr, nullptr};
  vorn_MemTransaction probeTransaction;
  cpu_t *cpu = nullptr;
  vorn::memory::CodeFragmentManager *fragments = nullptr;
  asmjit::Label exitNotTakenSlot;
  asmjit::Label exitTakenSlot;
  bool traceBlock = false;
  uint64_t traceBlockPa = 0;
  bool traceInstructions = false;
  uint64_t traceInstructionsPa = 0;
  bool fragmentCrc = false;

private:
  /// The caller-saved registers that a call with \p mask saves.
  uint16_t callSaveSet(uint64_t mask) const;
};

} // namespace emugen

#endif
