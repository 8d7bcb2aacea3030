//===- BTTargetInfo.h - The target half of a translator ---------*- C++ -*-===//
//
// The target helpers of a translator (register access, delay slots and
// block exits, memory access, floating point) are members of this class;
// it lives inside its Runtime and holds a reference back to it. The two
// handler words are the interpreter's trampoline and profile
// pseudo-operations, which the processor model stores at creation and
// translated code compares pre-decoded slots against.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_COMMON_RUNTIME_BTTARGETINFO_H
#define VORN_TARGET_COMMON_RUNTIME_BTTARGETINFO_H

#include <asmjit/x86.h>

#include <cstdint>

namespace emugen {

class Runtime;

class BTTargetInfo {
public:
  explicit BTTargetInfo(Runtime &runtime) : runtime(runtime) {}
  BTTargetInfo(const BTTargetInfo &) = delete;
  BTTargetInfo &operator=(const BTTargetInfo &) = delete;

  Runtime &runtime;
  uint64_t pseudoTrampoline = 0;
  uint64_t pseudoProfile = 0;

  // Target register access. The guest registers are read and written in
  // the processor record through cpuReg at every access: %g0 reads 0 and
  // drops writes, %g1-%g7 are addressed directly, the windowed registers
  // through the current window map, which is read each time. A pair n,
  // n + 1 (n even; an odd n stands for n - 1) is one 64-bit value with
  // register n in the upper half. rax is scratch; no operation changes the
  // host flags.
  void emitGprLoad(asmjit::x86::Gp dst, unsigned n);
  void emitGprLoad(const asmjit::x86::Mem &dst, unsigned n);
  void emitGprStore(unsigned n, asmjit::x86::Gp src);
  void emitGprStore(unsigned n, const asmjit::x86::Mem &src);
  void emitGprStore(unsigned n, const asmjit::Imm &imm);
  void emitGprLoad64(asmjit::x86::Gp dst, unsigned n);
  void emitGprLoad64(const asmjit::x86::Mem &dst, unsigned n);
  /// \p src keeps its value.
  void emitGprStore64(unsigned n, asmjit::x86::Gp src);
  void emitFprLoad(asmjit::x86::Gp dst, unsigned n);
  void emitFprLoad(const asmjit::x86::Mem &dst, unsigned n);
  void emitFprStore(unsigned n, asmjit::x86::Gp src);
  void emitFprStore(unsigned n, const asmjit::x86::Mem &src);
  void emitFprStore(unsigned n, const asmjit::Imm &imm);
  void emitFprLoad64(asmjit::x86::Gp dst, unsigned n);
  void emitFprLoad64(const asmjit::x86::Mem &dst, unsigned n);
  void emitFprStore64(unsigned n, asmjit::x86::Gp src);
  void emitFprStore64(unsigned n, const asmjit::x86::Mem &src);
  void emitFprStore64(unsigned n, const asmjit::Imm &imm);
};

} // namespace emugen

#endif
