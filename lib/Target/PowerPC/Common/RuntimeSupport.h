//===- RuntimeSupport.h - Plain routines of the PowerPC interpreter -*- C++ -*-===//
//
// The small routines the instruction semantics lean on, as plain
// functions over cpu_t: condition-register, XER and MSR fields, the masks
// of the rotate instructions, the slot-pointer bookkeeping of the program
// counter, the event check and the pseudo-operations that the memory
// system installs into pre-decoded pages. The interpreter inlines its own
// copies; these serve handlers written against the same names.
//
// Routines that leave the current instruction (event check, idle, an MSR
// write with WE) expect the caller to have stored its step count into the
// time source first, as every interrupt does.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_RUNTIMESUPPORT_H
#define VORN_TARGET_POWERPC_COMMON_RUNTIMESUPPORT_H

#include "Target/PowerPC/Common/PowerPCCpu.h"
#include "Target/PowerPC/Common/Registers.h"

#include <cstdint>

// Condition register; bit n and field f in architecture numbering.
inline uint32_t emu__ppc_getCrReg(cpu_t *cpu) { return cpu->cr; }
inline void emu__ppc_setCrReg(cpu_t *cpu, uint32_t v) { cpu->cr = v; }
inline uint32_t emu__ppc_getCrRegBit(cpu_t *cpu, unsigned n) {
  return (cpu->cr >> (31 - (n & 31))) & 1;
}
inline void emu__ppc_setCrRegBit(cpu_t *cpu, unsigned n, uint32_t v) {
  uint32_t m = 1u << (31 - (n & 31));
  cpu->cr = (v & 1) ? (cpu->cr | m) : (cpu->cr & ~m);
}
inline void ppc_setCrFieldNibbleHW(cpu_t *cpu, unsigned f, uint32_t v) {
  unsigned s = 28 - 4 * (f & 7);
  cpu->cr = (cpu->cr & ~(0xFu << s)) | ((v & 0xF) << s);
}
inline void ppc_setCrFieldNibble(cpu_t *cpu, unsigned f, uint32_t lt,
                                 uint32_t gt, uint32_t eq, uint32_t so) {
  ppc_setCrFieldNibbleHW(cpu, f, ((lt & 1) << 3) | ((gt & 1) << 2) |
                                     ((eq & 1) << 1) | (so & 1));
}
inline void ppc_setCr0Reg_pnzo(cpu_t *cpu, uint32_t isNeg, uint32_t isPos,
                               uint32_t isZero, uint32_t so) {
  ppc_setCrFieldNibble(cpu, 0, isNeg, isPos, isZero, so);
}
inline uint32_t ppc_getCrFieldNibble(cpu_t *cpu, unsigned f) {
  return (cpu->cr >> (28 - 4 * (f & 7))) & 0xF;
}

// XER.
inline uint32_t emu__ppc_getXerReg(cpu_t *cpu) { return cpu->xer; }
inline void emu__ppc_setXerReg(cpu_t *cpu, uint32_t v) { cpu->xer = v; }
/// OV = v; SO stays set once set.
inline void emu__ppc_setXer_ov(cpu_t *cpu, uint32_t v) {
  cpu->xer = (v & 1) ? (cpu->xer | XerOV | XerSO) : (cpu->xer & ~XerOV);
}
inline void emu__ppc_setXer_ca(cpu_t *cpu, uint32_t v) {
  cpu->xer = (v & 1) ? (cpu->xer | XerCA) : (cpu->xer & ~XerCA);
}
inline uint32_t emu__ppc_getXer_ca(cpu_t *cpu) { return (cpu->xer >> 29) & 1; }
inline uint32_t emu__ppc_getXer_so(cpu_t *cpu) { return cpu->xer >> 31; }

// MSR and the other plain registers.
inline uint32_t emu__ppc_getMsrReg(cpu_t *cpu) { return cpu->msr; }
/// MSR = v; with WE set the processor idles and the instruction is left.
void emu__ppc_setMsrReg(cpu_t *cpu, uint32_t v);
inline uint32_t emu__ppc_getMsrIpBit(cpu_t *cpu) { return (cpu->msr >> 6) & 1; }
inline uint32_t emu__ppc_getMsrIrBit(cpu_t *cpu) { return (cpu->msr >> 5) & 1; }
inline uint32_t emu__ppc_getMsrDrBit(cpu_t *cpu) { return (cpu->msr >> 4) & 1; }
inline uint32_t emu__ppc_getMsrPrBit(cpu_t *cpu) { return (cpu->msr >> 14) & 1; }
inline uint32_t emu__ppc_getMsrFpBit(cpu_t *cpu) { return (cpu->msr >> 13) & 1; }
inline uint32_t emu__ppc_getLrReg(cpu_t *cpu) { return cpu->lr; }
inline void emu__ppc_setLrReg(cpu_t *cpu, uint32_t v) { cpu->lr = v; }
inline uint32_t emu__ppc_getCtrReg(cpu_t *cpu) { return cpu->ctr; }
inline void emu__ppc_setCtrReg(cpu_t *cpu, uint32_t v) { cpu->ctr = v; }
inline uint32_t emu__ppc_getSrr0Reg(cpu_t *cpu) { return cpu->srr[0]; }
inline uint32_t emu__ppc_getSrr1Reg(cpu_t *cpu) { return cpu->srr[1]; }
inline uint64_t emu__ppc_getACC(cpu_t *cpu) { return cpu->acc; }
inline void emu__ppc_setACC(cpu_t *cpu, uint64_t v) { cpu->acc = v; }
inline uint32_t emu__ppc_getSrReg(cpu_t *cpu, unsigned i) { return cpu->sr[i & 15]; }
inline void emu__ppc_setSrReg(cpu_t *cpu, unsigned i, uint32_t v) {
  cpu->sr[i & 15] = v;
}
inline uint64_t emu__ppc_getReserveAddress(cpu_t *cpu) {
  return cpu->reserveAddress;
}
inline void emu__ppc_setReserveAddress(cpu_t *cpu, uint64_t a) {
  cpu->reserveAddress = a;
}
inline uint32_t emu__ppc_getReserve(cpu_t *cpu) { return cpu->reserve; }
inline void emu__ppc_setReserve(cpu_t *cpu, uint32_t v) { cpu->reserve = v; }
inline uint32_t emu__ppc_getRealAddress(cpu_t *, uint32_t ea) { return ea; }

// The masks of the rotate instructions.
constexpr uint32_t emu__ppc_beginMask32(unsigned mb) {
  return uint32_t((uint64_t(1) << (32 - (mb & 31))) - 1);
}
constexpr uint32_t emu__ppc_endMask32(unsigned me) {
  return ~uint32_t((uint64_t(1) << (31 - (me & 31))) - 1);
}
constexpr uint32_t emu__ppc_genMask32(unsigned mb, unsigned me) {
  uint32_t b = emu__ppc_beginMask32(mb), e = emu__ppc_endMask32(me);
  return (mb & 31) <= (me & 31) ? (b & e) : (b ^ e);
}

// The program counter and the slot pointer.
inline uint32_t emu__getPc(cpu_t *cpu) { return vorn::powerpc::currentPc(cpu); }
inline void emu__syncPC(cpu_t *cpu) { cpu->pc = emu__getPc(cpu); }
inline void emu__incrementPc(cpu_t *cpu, int32_t n) {
  cpu->pc = emu__getPc(cpu) + uint32_t(n);
}
inline void emu__normalUpdatePc(cpu_t *cpu) { emu__incrementPc(cpu, 4); }
inline void emu__incrementIPC(cpu_t *cpu, intptr_t n) { cpu->i_pc += n; }
inline void emu__branchOnPage(cpu_t *cpu, int32_t d) { cpu->i_pc += d / 4; }
inline void emu__branchOffPage(cpu_t *cpu, int32_t d) {
  cpu->pc = emu__getPc(cpu) + uint32_t(d);
  cpu->i_pc = &cpu->RebindPC;
}
inline void emu__jumpOnPage(cpu_t *cpu, uint32_t a) {
  cpu->JmpTarget = a;
  cpu->i_pc += int32_t(a - emu__getPc(cpu)) / 4;
}
inline void emu__jumpOffPage(cpu_t *cpu, uint32_t a) {
  cpu->JmpTarget = a;
  cpu->pc = a;
  cpu->i_pc = &cpu->RebindPC;
}
inline void emu__rebindAll(cpu_t *cpu) {
  cpu->pc = emu__getPc(cpu);
  cpu->i_pc = &cpu->RebindPC;
  cpu->vi_diff = 0;
  cpu->Super.bac_i_diff = 0;
}
inline void emu__init(cpu_t *cpu) {
  cpu->i_pc = &cpu->RebindPC;
  cpu->vi_diff = 0;
  cpu->Super.bac_i_diff = 0;
}
/// Binds i_pc, vi_diff and bac_i_diff to the page of pc; may raise the
/// instruction TLB error or storage interrupt.
void emu__rebindPC(cpu_t *cpu);
/// The same for the current pc after falling off a page; counts it.
void emu__endOfPage(cpu_t *cpu);
/// The slot of the instruction at \p ip after its access made the
/// position rebind, as one that drops the decoded arrays of the page it
/// runs from does: the page's slot found again, or \p ip when there is
/// none.
ext_ir_t *emu__slotAfterRebind(cpu_t *cpu, ext_ir_t *ip);
/// The slot of address a.
ext_ir_t *emu__getIR(cpu_t *cpu, uint32_t a);
/// Leaves for the event dispatcher when events are due.
void emu__checkEvents(cpu_t *cpu);

// Pseudo-operations.
void emu__skipOp(cpu_t *cpu, uint32_t n);
/// Runs the call of the current slot; 1 when it moved the pc.
int emu__callOp(cpu_t *cpu);
void emu__idleOp(cpu_t *cpu, uint32_t tag);
inline void emu__profileOp(cpu_t *, uint32_t) {}
void emu__attribOp(cpu_t *cpu, uint32_t a);
inline int emu__trampoline(cpu_t *, uint32_t) { return 0; }
void kvorn__installIndirectProfile(cpu_t *cpu);

/// Runs an idling processor from event to event until an interrupt wakes
/// it, endSteps is reached or the run is asked to stop: 0 to resume
/// interpreting, 3 halted, 8 early exit, 9 another state, -1 target reached
/// or exit requested; with events due on waking it leaves for the event
/// point instead of returning.
int32_t emu__idleLoop(cpu_t *cpu, uint64_t endSteps);

// Notifications and tracing.
void emu__callTrapNotifyer(cpu_t *cpu, uint32_t trap);
void emu__irqControlChanged(cpu_t *cpu);
inline void emu__tracePoint(cpu_t *, const char *) {}
inline void emu__tracePoint_id(cpu_t *, uint32_t, uint64_t) {}
inline void emu__traceInstrEntry(cpu_t *, const char *, uint32_t, uint32_t) {}

#endif
