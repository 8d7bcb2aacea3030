//===- SparcRegisterAccess.h - Registers as debuggers and scripts see them ===//
//
// The register slots of "CpuIface", the whole of "SparcIface" and the bank
// accessors of "RegisterIface". All keep the state record's invariants: the
// window row follows PSR.CWP, the condition codes live in HostFlags and a
// program-counter write enters the rebind state. Out-of-range numbers
// either stop the program with an assertion (where the interface says so)
// or are ignored; none reaches memory outside the register file.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_SPARCREGISTERACCESS_H
#define VORN_TARGET_SPARC_SPARCREGISTERACCESS_H

#include "Target/Sparc/SparcCpu.h"

#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/MemoryMappedRegisters.h"

#include <cstdint>

namespace vorn {
namespace sparc {

/// pc and npc as the state record holds them (rebind state or IR entries).
/// Inline: every trap derives both, most often in the rebind state that
/// translated code runs in.
inline uint32_t irEntryAddress(const cpu_t *cpu, const ext_ir_t *entry) {
  return uint32_t(cpu->vi_diff + intptr_t(uintptr_t(entry) / 4));
}
inline uint32_t currentPc(const cpu_t *cpu) {
  if (cpu->i_pc == &cpu->RebindPC)
    return cpu->pc;
  if (cpu->i_pc == &cpu->RebindNPC)
    return cpu->npc;
  return irEntryAddress(cpu, cpu->i_pc);
}
inline uint32_t nextPc(const cpu_t *cpu) {
  if (cpu->i_npc == &cpu->RebindNPC)
    return cpu->npc;
  // One entry past RebindNPC, where BranchTarget lies.
  if (cpu->i_npc == &cpu->RebindNPC + 1)
    return cpu->npc + 4;
  return irEntryAddress(cpu, cpu->i_npc);
}
/// Enters the rebind state with vi_diff 0.
void enterRebindState(cpu_t *cpu);

void setPc(void *obj, uint64_t pc);
uint64_t getPc(void *obj);
/// Register id of the current window; %g0 stays 0.
void setGpr(void *obj, int id, uint64_t value);
uint64_t getGpr(void *obj, unsigned id);
void setFpr32(void *obj, unsigned i, uint32_t bits);
uint32_t getFpr32(void *obj, unsigned i);
/// The pair i (high word) and i + 1 (low word).
void setFpr64(void *obj, unsigned i, uint64_t bits);
uint64_t getFpr64(void *obj, unsigned i);
/// Ids: 0 %y, 1 %psr, 2 %wim, 3 %tbr, 4 pc, 5 npc, 6 %fsr; pc and npc are
/// stored into their fields only.
void setSpr(void *obj, unsigned id, uint64_t value);
uint64_t getSpr(void *obj, unsigned id);
void enableTraps(void *obj);
void disableTraps(void *obj);

/// Fills the register, name and trap-name slots of a "CpuIface".
void fillRegisterSlots(vorn_CpuIface &iface);

// "SparcIface".
int getWindowCount(void *obj);
/// A window outside 0..7 means the current window.
uint32_t getWindowedReg(void *obj, int win, unsigned reg);
void setWindowedReg(void *obj, int win, unsigned reg, uint32_t value);
void setAsiHandler(void *obj, unsigned asi, int write, void *handler);
void setAsiProbeHandler(void *obj, unsigned asi, void *handler);
uint32_t getAsr(void *obj, unsigned asr);
void setAsr(void *obj, unsigned asr, uint32_t value);
/// ASR 1..31 only.
void setAsrReadHandler(void *obj, unsigned asr, vorn_SparcAsrHandler fn);
void setAsrWriteHandler(void *obj, unsigned asr, vorn_SparcAsrHandler fn);
uint32_t getPsrIface(void *obj);
void setPsrIface(void *obj, uint32_t value);
uint32_t getTbr(void *obj);
void setTbr(void *obj, uint32_t value);
uint32_t getWim(void *obj);
void setWim(void *obj, uint32_t value);
uint32_t getNPc(void *obj);
void setNPc(void *obj, uint32_t value);
uint32_t getFsr(void *obj);
void setFsr(void *obj, uint32_t value);
/// 0; the first call in the process warns that there is no CSR.
uint32_t getCsr(void *obj);
void setCsr(void *obj, uint32_t value);
const vorn_SparcIface &sparcIface();

// "RegisterIface": five banks, gpr, fpr, dpr, spr and asr.
uint64_t gprBankGet(vorn_Object *obj, uint32_t id);
void gprBankSet(vorn_Object *obj, uint32_t id, uint64_t value);
uint64_t fpr32BankGet(vorn_Object *obj, uint32_t id);
void fpr32BankSet(vorn_Object *obj, uint32_t id, uint64_t value);
uint64_t fpr64BankGet(vorn_Object *obj, uint32_t id);
void fpr64BankSet(vorn_Object *obj, uint32_t id, uint64_t value);
/// Ids: 0 %psr, 1 %wim, 2 %tbr, 3 %fsr, 4 pc, 5 npc.
uint64_t sprBankGet(vorn_Object *obj, uint32_t id);
void sprBankSet(vorn_Object *obj, uint32_t id, uint64_t value);
uint64_t asrBankGet(vorn_Object *obj, uint32_t id);
void asrBankSet(vorn_Object *obj, uint32_t id, uint64_t value);

constexpr unsigned BankCount = 5;
extern const vorn_RegisterBankMetaData Banks[BankCount];
int32_t getNumberOfBanks(vorn_Object *obj);
/// Null for an index from BankCount on.
const vorn_RegisterBankMetaData *getBankInfo(vorn_Object *obj, uint64_t i);
const vorn_RegisterIface &registerIface();

} // namespace sparc
} // namespace vorn

#endif
