//===- CallSaves.cpp - Calls out of translated code -----------------------===//
//
// Colour registers may be clobbered freely (the entry stub saved the
// callee-saved ones), so only caller-saved registers are saved around a
// call: those of the mask and always the three pinned registers. rax is the
// helpers' scratch and the call's result and is never saved. An odd number
// of pushes is padded so that rsp stays 16-byte aligned at the call. The
// window map register is callee-saved; code that holds it loads it again
// after the call.
//
//===----------------------------------------------------------------------===//

#include "Target/Common/Runtime/Translator.h"

#include "vorn/Assert.h"

using namespace asmjit;

namespace emugen {

namespace {
/// rcx, rdx, rsi, rdi, r8-r11.
constexpr uint16_t savedAroundCalls = 0xfc6;
} // namespace

uint16_t Runtime::callSaveSet(uint64_t mask) const {
  uint64_t pinned = (1u << regalloc.cpuReg.id()) |
                    (1u << regalloc.atcReg.id()) |
                    (1u << regalloc.pcBaseReg.id());
  return uint16_t((mask | pinned) & savedAroundCalls);
}

void Runtime::spillBeforeCall(uint64_t mask) {
  uint16_t set = callSaveSet(mask);
  unsigned pushed = 0;
  for (unsigned color = 0; color < 16; ++color) {
    if (!((set >> color) & 1))
      continue;
    VORN_ASSERT(color < 16, "");
    unsigned regColorToSpill = color;
    x86::Gp regToSpill = regalloc.pregs[regColorToSpill].registers[RS_64];
    VORN_ASSERT(regColorToSpill == regToSpill.id(), "");
    assembler.push(regToSpill);
    ++pushed;
  }
  if (pushed & 1)
    assembler.sub(x86::rsp, 8);
}

void Runtime::restoreAfterCall(uint64_t mask) {
  uint16_t set = callSaveSet(mask);
  unsigned count = 0;
  for (unsigned color = 0; color < 16; ++color)
    count += (set >> color) & 1;
  if (count & 1)
    assembler.add(x86::rsp, 8);
  for (unsigned color = 16; color-- > 0;) {
    if (!((set >> color) & 1))
      continue;
    VORN_ASSERT(color < 16, "");
    unsigned regColorToRestore = color;
    x86::Gp regToRestore = regalloc.pregs[regColorToRestore].registers[RS_64];
    VORN_ASSERT(regColorToRestore == regToRestore.id(), "");
    assembler.pop(regToRestore);
  }
  // The call may have moved the window, and changed the ATC that the
  // loops' hints copy.
  if (reloadAfterCall)
    reloadAfterCall(target);
  target.emitAtcHintsEmpty();
}

void BTTargetInfo::emitAtcHintsEmpty() {
  for (unsigned k = 0; k < AtcHintCount; ++k)
    runtime.assembler.mov(
        x86::qword_ptr(x86::rbp, AtcHintSlots + int32_t(16 * k)), -1);
  if (pageRun.count)
    runtime.assembler.mov(x86::qword_ptr(x86::rbp, RunLimitSlot), 0);
}

void Runtime::emitCall(InstructionState &, void *fn) {
  assembler.call(Imm(fn));
}

void Runtime::emitCall(InstructionState &state, void *fn, uint32_t arg) {
  assembler.mov(x86::esi, arg);
  emitCall(state, fn);
}

} // namespace emugen
