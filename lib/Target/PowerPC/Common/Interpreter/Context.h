//===- Context.h - What an instruction handler works on -------*- C++ -*-===//
//
// The interpreter keeps the current slot, the step count and the ATC of
// the current privilege level in locals; a handler gets them as a Ctx.
// Before a call that may leave through the jump buffer (a slow memory
// access, an interrupt) the handler writes slot and steps back (sync); an
// instruction that changes MSR[PR] reloads the ATC.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_INTERPRETER_CONTEXT_H
#define VORN_TARGET_POWERPC_COMMON_INTERPRETER_CONTEXT_H

#include "Target/Common/PublishedSteps.h"
#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/Decrementer.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/RuntimeSupport.h"
#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/InstructionForms.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vorn {
namespace powerpc {
namespace interp {

struct Ctx {
  cpu_t *cpu;
  ext_ir_t *ip;
  int64_t steps;
  vorn_ATC *atc;

  VORN_PPC_INLINE uint32_t pc() const {
    return uint32_t(cpu->vi_diff + intptr_t(uintptr_t(ip) / 4));
  }
  VORN_PPC_INLINE void sync() const {
    cpu->i_pc = ip;
    vorn::cpu::publishSteps(cpu->Super.Super, steps);
  }
  VORN_PPC_INLINE uint32_t r(intptr_t i) const { return cpu->gpr[i]; }
  /// rA, or 0 for register 0 in an address.
  VORN_PPC_INLINE uint32_t ra0(unsigned i) const { return i ? r(i) : 0; }
  /// 32-bit instructions leave the upper half of an SPE register.
  VORN_PPC_INLINE void set(intptr_t i, uint32_t v) const { cpu->gpr[i] = v; }
  /// Continues at \p target: within the page by slot arithmetic, else
  /// through the rebind slot.
  VORN_PPC_INLINE void jump(uint32_t target) {
    uint32_t here = pc();
    if (((target ^ here) & 0xfffff000u) == 0) {
      ip += (int32_t(target - here) >> 2);
    } else {
      cpu->pc = target;
      ip = &cpu->RebindPC;
    }
    cpu->JmpTarget = target;
  }
  VORN_PPC_INLINE void next() { ++ip; }
  /// The slot an on-page branch by \p disp bytes leads to: one slot a
  /// word, so the bytes scaled, without a shift to words and back.
  VORN_PPC_INLINE ext_ir_t *slotAt(intptr_t disp) const {
    return reinterpret_cast<ext_ir_t *>(reinterpret_cast<char *>(ip) +
                                        disp * intptr_t(sizeof(ext_ir_t) / 4));
  }
};

/// The primary opcode of form \p f, the word's bits 26-31.
constexpr uint32_t primaryOpcode(FormId f) {
  switch (f) {
#define PPC_FORM(Name, Mnemonic, Opcode, ...)                                  \
  case FormId::Name:                                                           \
    return uint32_t(Opcode) >> 26;
#include "Target/PowerPC/InstructionForms.def"
  default:
    return 0;
  }
}
/// rT (or rS) of a word of form \p F, whose bits above the field are F's
/// primary opcode: the shift alone, less that opcode as a constant, which
/// folds into the register's address where the mask would cost one or two
/// host instructions.
template <FormId F> VORN_PPC_INLINE intptr_t rtOf(uint32_t w) {
  return intptr_t(w >> 21) - intptr_t(primaryOpcode(F) << 5);
}

VORN_PPC_INLINE uint32_t field(OperandField f, uint32_t w) {
  return fieldValue(f, w);
}
VORN_PPC_INLINE unsigned rt(uint32_t w) { return (w >> 21) & 31; }
VORN_PPC_INLINE unsigned ra(uint32_t w) { return (w >> 16) & 31; }
VORN_PPC_INLINE unsigned rb(uint32_t w) { return (w >> 11) & 31; }
VORN_PPC_INLINE uint32_t simm(uint32_t w) {
  return uint32_t(int32_t(int16_t(w)));
}
VORN_PPC_INLINE uint32_t uimm(uint32_t w) { return w & 0xffff; }
VORN_PPC_INLINE bool rcBit(uint32_t w) { return w & 1; }

/// CR field f set to \p bits (LT GT EQ SO from the top).
VORN_PPC_INLINE void setCrFieldBits(cpu_t *cpu, unsigned f, uint32_t bits) {
  unsigned shift = 28 - 4 * f;
  cpu->cr = (cpu->cr & ~(0xfu << shift)) | (bits << shift);
}
/// What a compare found: below, above or equal to its second operand.
struct Ordering {
  bool lt, gt;
  VORN_PPC_INLINE bool eq() const { return !lt && !gt; }
};
/// A result against 0, as a record form compares it.
VORN_PPC_INLINE Ordering signOf(uint32_t result) {
  return {int32_t(result) < 0, int32_t(result) > 0};
}
/// The CR field of an ordering, with XER[SO].
VORN_PPC_INLINE uint32_t crFieldOf(const cpu_t *cpu, Ordering o) {
  return (o.lt ? 8u : o.gt ? 4u : 2u) | ((cpu->xer >> 31) & 1);
}
/// CR0 set to an ordering with XER[SO]: each bit at its place in CR,
/// without the field built at the bottom and shifted up.
VORN_PPC_INLINE void setCr0Field(cpu_t *cpu, Ordering o) {
  uint32_t so = (cpu->xer >> 3) & 0x10000000u;
  uint32_t bit = o.lt ? 0x80000000u : o.gt ? 0x40000000u : 0x20000000u;
  cpu->cr = (cpu->cr & 0x0fffffffu) | bit | so;
}
/// CR0 from a result compared with 0.
VORN_PPC_INLINE void setCr0(cpu_t *cpu, uint32_t result) {
  setCr0Field(cpu, signOf(result));
}
VORN_PPC_INLINE void setOv(cpu_t *cpu, bool ov) {
  cpu->xer = ov ? (cpu->xer | XerOV | XerSO) : (cpu->xer & ~XerOV);
}
VORN_PPC_INLINE void setCa(cpu_t *cpu, bool ca) {
  cpu->xer = ca ? (cpu->xer | XerCA) : (cpu->xer & ~XerCA);
}
VORN_PPC_INLINE uint32_t ca(const cpu_t *cpu) { return (cpu->xer >> 29) & 1; }

/// The program interrupt of a privileged instruction in problem state.
VORN_PPC_INLINE bool privileged(Ctx &c) {
  if (!(c.cpu->msr & MsrPR))
    return false;
  c.sync();
  emu__raiseProgramInterruptNow(c.cpu, EsrPPR >> 24);
}

/// The MSR as an instruction writes it: a newly enabled pending input is
/// taken at the next event point. WE enters the wait state at once, the
/// instruction's step not counted; the wait ends at \p resume (the next
/// slot, or the rebind slot of a return with its pc set).
inline void writeMsr(Ctx &c, uint32_t v, ext_ir_t *resume) {
  cpu_t *cpu = c.cpu;
  uint32_t old = cpu->msr;
  if (v & MsrWE) {
    cpu->i_pc = resume;
    vorn::cpu::publishSteps(cpu->Super.Super, c.steps);
    emu__ppc_setMsrReg(cpu, v);
  }
  cpu->msr = v;
  // These bits choose the translation (IS/DS, the classic IR/DR).
  if ((old ^ v) & (MsrIS | MsrDS))
    invalidateBothAtcs(cpu);
  c.atc = emu__getCurrentAtc(cpu);
  bool pending = (cpu->Irq == 0 && (v & MsrEE)) ||
                 (cpu->Irq == 1 && (v & MsrCE)) ||
                 ((v & MsrEE) && cpu_decrementerAsserted(cpu));
  if (pending)
    cpu->Super.Super.NextEvent = c.steps;
  // The controller may raise a request under the new MSR; an accepted one
  // brings the event point forward to this step.
  if (cpu->IrqClient.Iface && cpu->IrqClient.Iface->updateInterrupts) {
    c.sync();
    cpu->IrqClient.Iface->updateInterrupts(cpu->IrqClient.Obj);
    c.steps = cpu->Super.Super.Steps;
    c.atc = emu__getCurrentAtc(cpu);
  }
}

// Loads and stores: the fast path inline; a miss calls the slow access of
// MemoryPath.h out of line, after a sync. The miss takes the context's
// values as arguments and is cold, so that the hit path holds no more
// across it than the dispatch already does.

/// The base register of an access with update, which the handler writes
/// with the address before the access, so that no host register keeps its
/// index across the access; a slow access, which may fault, runs with the
/// old value back in it and writes the address after it. The old value is
/// the address less the displacement added to it, which the handler can
/// give from its word, so that it keeps no register for it either.
struct Rebase {
  intptr_t reg;
  uint32_t disp;
};
/// An access without update.
struct NoRebase {};

/// \p Access(cpu, atc, a, args...) after writing slot and steps back, as
/// an \p R; with a Rebase, the base register as the instruction found it
/// during the access.
template <class R, auto Access, class Base, class... Args>
[[gnu::noinline, gnu::cold]] R accessMiss(cpu_t *cpu, ext_ir_t *ip,
                                          int64_t steps, vorn_ATC *atc,
                                          Base base, uint32_t a,
                                          Args... args) {
  constexpr bool Rebased = std::is_same_v<Base, Rebase>;
  if constexpr (Rebased)
    cpu->gpr[base.reg] = a - base.disp;
  Ctx{cpu, ip, steps, atc}.sync();
  if constexpr (std::is_void_v<R>) {
    Access(cpu, atc, a, args...);
    if constexpr (Rebased)
      cpu->gpr[base.reg] = a;
  } else {
    R v = R(Access(cpu, atc, a, args...));
    if constexpr (Rebased)
      cpu->gpr[base.reg] = a;
    return v;
  }
}
template <class R, auto Access, class Base, class... Args>
VORN_PPC_INLINE R miss(Ctx &c, Base base, uint32_t a, Args... args) {
  if constexpr (std::is_void_v<R>) {
    accessMiss<R, Access>(c.cpu, c.ip, c.steps, c.atc, base, a, args...);
    // A store that dropped the decoded arrays of the page it runs from
    // (through another effective page, or by a device it started) leaves
    // the position to rebind: the instruction ends on the page's new slot.
    if (__builtin_expect(c.cpu->i_pc != c.ip, 0))
      c.ip = emu__slotAfterRebind(c.cpu, c.ip);
  } else {
    return accessMiss<R, Access>(c.cpu, c.ip, c.steps, c.atc, base, a,
                                 args...);
  }
}

template <class Base = NoRebase>
VORN_PPC_INLINE uint32_t load32(Ctx &c, uint32_t a,
                                Instruction k = Instruction_other,
                                Base base = {}) {
  uint32_t v;
  if (__builtin_expect(atcReadHit<2>(c.atc, a, v), 1))
    return v;
  return miss<uint32_t, emu__memoryRead32>(c, base, a, k);
}
// A byte or halfword comes zero-extended from both paths, so that the
// handler extends it once.
template <class Base = NoRebase>
VORN_PPC_INLINE uint32_t load16(Ctx &c, uint32_t a, Base base = {}) {
  uint16_t v;
  if (__builtin_expect(atcReadHit<1>(c.atc, a, v), 1))
    return v;
  return miss<uint32_t, emu__memoryRead16>(c, base, a, Instruction_other);
}
/// A halfword sign-extended on both paths, the hit's load extending it.
template <class Base = NoRebase>
VORN_PPC_INLINE uint32_t load16Signed(Ctx &c, uint32_t a, Base base = {}) {
  int16_t v;
  if (__builtin_expect(atcReadHit<1>(c.atc, a, v), 1))
    return uint32_t(int32_t(v));
  return uint32_t(int32_t(int16_t(
      miss<uint16_t, emu__memoryRead16>(c, base, a, Instruction_other))));
}
template <class Base = NoRebase>
VORN_PPC_INLINE uint32_t load8(Ctx &c, uint32_t a, Base base = {}) {
  uint8_t v;
  if (__builtin_expect(atcReadHit<0>(c.atc, a, v), 1))
    return v;
  return miss<uint32_t, emu__memoryRead8>(c, base, a, Instruction_other);
}
template <class Base = NoRebase>
VORN_PPC_INLINE void store32(Ctx &c, uint32_t a, uint32_t v,
                             Instruction k = Instruction_other,
                             Base base = {}) {
  if (__builtin_expect(atcWriteHit<2>(c.atc, a, v), 1))
    return;
  miss<void, emu__memoryWrite32>(c, base, a, v, k);
}
template <class Base = NoRebase>
VORN_PPC_INLINE void store16(Ctx &c, uint32_t a, uint16_t v, Base base = {}) {
  if (__builtin_expect(atcWriteHit<1>(c.atc, a, v), 1))
    return;
  miss<void, emu__memoryWrite16>(c, base, a, v, Instruction_other);
}
template <class Base = NoRebase>
VORN_PPC_INLINE void store8(Ctx &c, uint32_t a, uint8_t v, Base base = {}) {
  if (__builtin_expect(atcWriteHit<0>(c.atc, a, v), 1))
    return;
  miss<void, emu__memoryWrite8>(c, base, a, v, Instruction_other);
}
/// A doubleword, the word at the lower address in the upper half.
VORN_PPC_INLINE uint64_t load64(Ctx &c, uint32_t a) {
  uint64_t v;
  if (__builtin_expect(atcReadHit<3>(c.atc, a, v), 1))
    return vorn_swap64Word(v);
  return miss<uint64_t, emu__memoryRead64>(c, NoRebase{}, a,
                                           Instruction_other);
}
VORN_PPC_INLINE void store64(Ctx &c, uint32_t a, uint64_t v) {
  if (__builtin_expect(atcWriteHit<3>(c.atc, a, vorn_swap64Word(v)), 1))
    return;
  miss<void, emu__memoryWrite64>(c, NoRebase{}, a, v, Instruction_other);
}

} // namespace interp
} // namespace powerpc
} // namespace vorn

#endif
