//===- StateAccess.cpp - Registers, memory and snapshots from outside -----===//
//
// A change that the interpreter caches is flushed (ATCs) or redirected
// (i_pc to RebindPC). Register numbers outside the classes are errors
// logged for the caller, not assertions: debuggers and commands pass what
// users type.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/Common/PowerPCClass.h"

#include "Target/Common/PseudoOps.h"
#include "Target/PowerPC/Common/Decrementer.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"

#include "vorn/Event.h"
#include "vorn/Logging.h"
#include "vorn/Snapshot.h"

#include <cstring>
#include <string>

namespace vorn {
namespace powerpc {

namespace {

vorn_Propval ifaceRefValue(vorn_Object *obj, void *iface) {
  vorn_Propval v{};
  v.Typ = voTY_IfaceRef;
  v.IfaceRef.Obj = obj;
  v.IfaceRef.Iface = iface;
  return v;
}

void setGpr(void *obj, int id, uint64_t value) {
  if (id < 0 || id > 31) {
    vorn_logError(obj, "no general-purpose register %d", id);
    return;
  }
  // The e500's registers are the 64-bit SPE registers.
  if (cpu_variantForms() == PPC_E500)
    setFullGpr(ppcCpu(obj), unsigned(id), value);
  else
    ppcCpu(obj)->gpr[id] = uint32_t(value);
}
uint64_t getGpr(void *obj, unsigned id) {
  if (id > 31) {
    vorn_logError(obj, "no general-purpose register %u", id);
    return 0;
  }
  if (cpu_variantForms() == PPC_E500)
    return fullGpr(ppcCpu(obj), id);
  return ppcCpu(obj)->gpr[id];
}
void setFpr32(void *, unsigned, uint32_t) {}
uint32_t getFpr32(void *, unsigned) { return 0; }
void setFpr64(void *, unsigned, uint64_t) {}
uint64_t getFpr64(void *, unsigned) { return 0; }
void setSpr(void *obj, unsigned id, uint64_t v) {
  spr_set(ppcCpu(obj), id, uint32_t(v));
}
uint64_t getSpr(void *obj, unsigned id) { return spr_get(ppcCpu(obj), id); }
int getRegId(void *, const char *name) {
  if (!name)
    return -1;
  auto it = gpr_nameIdMap.find(name);
  return it == gpr_nameIdMap.end() ? -1 : int(it->second);
}
const char *getRegName(void *, int id) {
  auto it = gpr_idNameMap.find(uint32_t(id));
  return it == gpr_idNameMap.end() || id < 0 ? nullptr
                                             : it->second.front().c_str();
}
uint32_t assemble(void *, const char *text) {
  try {
    return text ? ppc32::instructionSet(cpu_variantForms()).assemble(text) : 0;
  } catch (...) {
    return 0;
  }
}
char *disassemble(void *, uint32_t word) {
  std::string text = ppc32::instructionSet(cpu_variantForms()).disassemble(word);
  return text.empty() ? nullptr : strdup(text.c_str());
}

uint32_t getXER(void *obj) { return ppcCpu(obj)->xer; }
void setXER(void *obj, uint32_t v) { ppcCpu(obj)->xer = v; }
uint32_t getCR(void *obj) { return ppcCpu(obj)->cr; }
void setCR(void *obj, uint32_t v) { ppcCpu(obj)->cr = v; }
uint64_t getMSR(void *obj) { return ppcCpu(obj)->msr; }
void setMSR(void *obj, uint64_t v) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->msr = uint32_t(v);
  invalidateBothAtcs(cpu);
  if (cpu->IrqClient.Iface && cpu->IrqClient.Iface->updateInterrupts)
    cpu->IrqClient.Iface->updateInterrupts(cpu->IrqClient.Obj);
  if ((cpu->msr & MsrEE) && cpu_decrementerAsserted(cpu))
    wakeEventCheck(cpu);
  if (cpu->msr & MsrWE) {
    cpu->Super.State = voCS_Idling;
    wakeEventCheck(cpu);
  }
}
uint64_t getReserveAddress(void *obj) { return ppcCpu(obj)->reserveAddress; }
void setReserveAddress(void *obj, uint64_t a) {
  ppcCpu(obj)->reserveAddress = a;
  ppcCpu(obj)->reserve = 1;
}
int isReservationBitSet(void *obj) { return ppcCpu(obj)->reserve ? 1 : 0; }
void clearAddressReservation(void *obj) { ppcCpu(obj)->reserve = 0; }
uint32_t getCTR(void *obj) { return ppcCpu(obj)->ctr; }
void setCTR(void *obj, uint32_t v) { ppcCpu(obj)->ctr = v; }
uint64_t getLR(void *obj) { return ppcCpu(obj)->lr; }
void setLR(void *obj, uint64_t v) { ppcCpu(obj)->lr = uint32_t(v); }
uint32_t getFPSCR(void *obj) { return ppcCpu(obj)->fpscr; }
void setFPSCR(void *obj, uint32_t v) { ppcCpu(obj)->fpscr = v; }
void installEAResource(void *obj, unsigned id, vorn_MemAccessIfaceRef ref) {
  if (id > 63) {
    vorn_logConfigError(obj, "Invalid EAResource set with value %u", id);
    return;
  }
  ppcCpu(obj)->extAccess[id] = ref;
}

int readBytes(void *obj, void *dst, uint64_t addr, uint32_t size, int swap) {
  const vorn_MemoryIfaceRef &m = ppcCpu(obj)->memory;
  if (!m.Iface || !m.Iface->readBytes)
    return -1;
  return m.Iface->readBytes(m.Obj, dst, addr, size, swap);
}
int writeBytes(void *obj, uint64_t addr, uint32_t size, const void *src,
               int swap) {
  const vorn_MemoryIfaceRef &m = ppcCpu(obj)->memory;
  if (!m.Iface || !m.Iface->writeBytes)
    return -1;
  return m.Iface->writeBytes(m.Obj, addr, size, src, swap);
}

} // namespace

void setPc(void *obj, uint64_t value) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->pc = uint32_t(value);
  cpu->i_pc = &cpu->RebindPC;
}
uint64_t getPc(void *obj) { return currentPc(ppcCpu(obj)); }

void fillStateSlots(vorn_CpuIface &i) {
  i.setPc = setPc;
  i.getPc = getPc;
  i.setGpr = setGpr;
  i.getGpr = getGpr;
  i.setFpr32 = setFpr32;
  i.getFpr32 = getFpr32;
  i.setFpr64 = setFpr64;
  i.getFpr64 = getFpr64;
  i.setSpr = setSpr;
  i.getSpr = getSpr;
  i.getRegId = getRegId;
  i.getRegName = getRegName;
  i.assemble = assemble;
  i.disassemble = disassemble;
  i.translateIRAddress = translateIRAddress;
}

const vorn_PowerPCFullIface &powerPCIface() {
  static const vorn_PowerPCFullIface iface = {
      {getXER, setXER, getCR, setCR, getMSR, setMSR, getReserveAddress,
       setReserveAddress, isReservationBitSet, clearAddressReservation, getCTR,
       setCTR, getLR, setLR, getFPSCR, setFPSCR},
      installEAResource};
  return iface;
}

const vorn_MemoryIface &memoryIface() {
  static const vorn_MemoryIface iface = {readBytes, writeBytes};
  return iface;
}

namespace {

// State a snapshot keeps beside the properties. The time base is kept as its
// fields, the base value and the cycle it stood at: the step count is a
// property restored before these are read, so time-base reads after a
// restore continue from where the saved run was.
const char *const SavedFpscr = "fpscr";
const char *const SavedSegments = "sr";
const char *const SavedTimeBaseLow = "tbl";
const char *const SavedTimeBaseHigh = "tbu";
const char *const SavedTimeBaseCycle = "tbWrittenAtCycle";
/// DEC counts from the cycle it was written at, as the time base does.
const char *const SavedDecrementerCycle = "decWrittenAtCycle";

/// Reads Count 32-bit words saved under Name into Into; a value that is
/// missing, short or of another kind leaves Into as it is.
void readSavedWords(void *ctx, const char *name, uint32_t *into, int count) {
  if (!vorn_snapshotHasValue(ctx, name) ||
      vorn_snapshotGetLength(ctx, name) != count)
    return;
  uint32_t words[16];
  for (int i = 0; i < count; ++i) {
    vorn_Propval v = vorn_snapshotGetValue(ctx, name, i);
    if (v.Typ != voTY_U32)
      return;
    words[i] = v.u32;
  }
  for (int i = 0; i < count; ++i)
    into[i] = words[i];
}

void readSavedTimeBase(void *ctx, cpu_t *cpu) {
  // The three fields only together: one without the others would move the
  // time base.
  if (!vorn_snapshotHasValue(ctx, SavedTimeBaseLow) ||
      !vorn_snapshotHasValue(ctx, SavedTimeBaseHigh) ||
      !vorn_snapshotHasValue(ctx, SavedTimeBaseCycle))
    return;
  vorn_Propval low = vorn_snapshotGetValue(ctx, SavedTimeBaseLow, 0);
  vorn_Propval high = vorn_snapshotGetValue(ctx, SavedTimeBaseHigh, 0);
  vorn_Propval cycle = vorn_snapshotGetValue(ctx, SavedTimeBaseCycle, 0);
  if (low.Typ != voTY_U32 || high.Typ != voTY_U32 || cycle.Typ != voTY_U64)
    return;
  cpu->tbl = low.u32;
  cpu->tbu = high.u32;
  cpu->tbWrittenAtCycle = cycle.u64;
}

void readSavedDecrementerCycle(void *ctx, cpu_t *cpu) {
  if (!vorn_snapshotHasValue(ctx, SavedDecrementerCycle))
    return;
  vorn_Propval cycle = vorn_snapshotGetValue(ctx, SavedDecrementerCycle, 0);
  if (cycle.Typ == voTY_U64)
    cpu->DecWrittenAtCycle = cycle.u64;
}

} // namespace

void cpuSerialise(void *obj, const char *, void *ctx) {
  cpu_t *cpu = ppcCpu(obj);
  vorn_eventSerialise(&cpu->Super.Super, ctx);
  vorn_serialiseProp(ctx, SavedFpscr, voTY_U32, 1, &cpu->fpscr);
  vorn_serialiseProp(ctx, SavedSegments, voTY_U32, 16, cpu->sr);
  vorn_serialiseProp(ctx, SavedTimeBaseLow, voTY_U32, 1, &cpu->tbl);
  vorn_serialiseProp(ctx, SavedTimeBaseHigh, voTY_U32, 1, &cpu->tbu);
  vorn_serialiseProp(ctx, SavedTimeBaseCycle, voTY_U64, 1,
                     &cpu->tbWrittenAtCycle);
  vorn_serialiseProp(ctx, SavedDecrementerCycle, voTY_U64, 1,
                     &cpu->DecWrittenAtCycle);
}
void cpuDeserialise(void *obj, const char *, void *ctx) {
  cpu_t *cpu = ppcCpu(obj);
  vorn_eventDeserialise(&cpu->Super.Super, ctx);
  readSavedWords(ctx, SavedFpscr, &cpu->fpscr, 1);
  readSavedWords(ctx, SavedSegments, cpu->sr, 16);
  readSavedTimeBase(ctx, cpu);
  readSavedDecrementerCycle(ctx, cpu);
  // Last, as it empties the translation caches the segments feed.
  cpu->i_pc = &cpu->RebindPC;
  cpu->vi_diff = 0;
  invalidateBothAtcs(cpu);
}

void writeMemAccessL2(void *obj, vorn_Propval v, int) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->MemAccessL2.Obj = v.IfaceRef.Obj;
  cpu->MemAccessL2.Iface = static_cast<vorn_MemAccessIface *>(v.IfaceRef.Iface);
  vorn_eventSetMemorySpace(&cpu->Super.Super, v.IfaceRef.Obj);
}
vorn_Propval readMemAccessL2(void *obj, int) {
  const vorn_MemAccessIfaceRef &r = ppcCpu(obj)->MemAccessL2;
  return ifaceRefValue(r.Obj, r.Iface);
}

void writePDCManagerProp(void *obj, vorn_Propval v, int) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->PDCManager = {v.IfaceRef.Obj, static_cast<vorn_PDCIface *>(v.IfaceRef.Iface)};
  const vorn_PDCIfaceRef &m = cpu->PDCManager;
  if (m.Obj && m.Iface && m.Iface->setPseudoOpHandlerForCpu)
    for (uint32_t kind : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u, 10u, 11u})
      m.Iface->setPseudoOpHandlerForCpu(m.Obj, int(cpu->Super.CPUId), kind,
                                        uintptr_t(emu__getPseudoOp(int(kind))));
  cpu->RebindPC = {{uint32_t(emu__getPseudoOp(PseudoRebindPc)), 0}, 0};
  cpu->pc = currentPc(cpu);
  cpu->i_pc = &cpu->RebindPC;
  cpu->vi_diff = 0;
}
vorn_Propval readPDCManagerProp(void *obj, int) {
  const vorn_PDCIfaceRef &r = ppcCpu(obj)->PDCManager;
  return ifaceRefValue(r.Obj, r.Iface);
}

void setPcProp(void *obj, vorn_Propval v, int) { setPc(obj, v.u32); }
vorn_Propval getPcProp(void *obj, int) {
  return vorn_unsignedPropval(voTY_U32, currentPc(ppcCpu(obj)));
}

void *translateIRAddress(void *obj, uint64_t pa) {
  cpu_t *cpu = ppcCpu(obj);
  const vorn_PDCIfaceRef &m = cpu->PDCManager;
  if (!m.Iface || !m.Iface->getPDCForCpu)
    return nullptr;
  return m.Iface->getPDCForCpu(m.Obj, int(cpu->Super.CPUId), pa);
}

} // namespace powerpc
} // namespace vorn
