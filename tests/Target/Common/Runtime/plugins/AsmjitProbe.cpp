//===- AsmjitProbe.cpp - Host code assembled and run in a shared object ---===//
//
// A shared object built as the processor plug-ins are (position-independent,
// hidden symbols, the translator's run time linked in) that assembles a
// function through a translator, copies it to executable memory and runs
// it. The function calls back into this object the way translated code
// calls a helper: saving the caller-saved registers, with the processor
// record's place (rdi) as the first argument and a constant in esi.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "vorn/Compiler.h"

#include <cstring>
#include <sys/mman.h>

using namespace asmjit;

namespace {

uint64_t scaleAndAdd(uint64_t a, uint32_t b) { return a * 10 + b; }

} // namespace

/// Runs f(x) = scaleAndAdd(x, 7) + 1, assembled here; -1 when no
/// executable memory could be had.
extern "C" VORN_API int64_t vornAsmjitProbeRun(uint64_t x) {
  emugen::Runtime rt;
  x86::Assembler &a = rt.assembler;
  // The call leaves rsp 8 bytes off a multiple of 16.
  a.sub(x86::rsp, 8);
  rt.spillBeforeCall(0);
  // emitCall does not look at the block's emission state.
  alignas(16) static unsigned char noState[512];
  rt.emitCall(*reinterpret_cast<emugen::InstructionState *>(noState),
              reinterpret_cast<void *>(&scaleAndAdd), 7);
  rt.restoreAfterCall(0);
  a.add(x86::rax, 1);
  a.add(x86::rsp, 8);
  a.ret();

  const size_t capacity = 4096;
  void *memory = mmap(nullptr, capacity, PROT_READ | PROT_WRITE | PROT_EXEC,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED)
    return -1;
  rt.code.flatten();
  rt.code.resolveUnresolvedLinks();
  rt.code.relocateToBase(reinterpret_cast<uint64_t>(memory));
  if (rt.code.codeSize() > capacity) {
    munmap(memory, capacity);
    return -1;
  }
  rt.code.copyFlattenedData(memory, capacity,
                            CopySectionFlags::kPadTargetBuffer);
  auto function = reinterpret_cast<int64_t (*)(uint64_t)>(memory);
  int64_t result = function(x);
  munmap(memory, capacity);
  return result;
}

/// Writes \p text through the assembler library's own error stream.
extern "C" VORN_API void vornAsmjitProbeDebugOutput(const char *text) {
  DebugUtils::debugOutput(text);
}
