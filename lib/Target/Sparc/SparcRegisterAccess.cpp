//===- SparcRegisterAccess.cpp - Registers as debuggers and scripts see them //

#include "Target/Sparc/SparcRegisterAccess.h"

#include "Target/Sparc/SparcRegisterNames.h"
#include "Target/Sparc/SparcRegisters.h"

#include "vorn/Assert.h"
#include "vorn/Logging.h"

#include <atomic>

namespace vorn {
namespace sparc {

// Gives tools and scripts access to the registers through two interfaces: fillRegisterSlots fills
// the generic CpuIface slots, and sparcIface supplies the SPARC-specific table. Accessors take an
// opaque object and turn it into the processor with sparcCpu. The program counters need care,
// since the position also depends on i_pc and i_npc: reads go through currentPc and nextPc, and
// setPc and setNPc point both at the rebind slots after storing new values.
void enterRebindState(cpu_t *cpu) {
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
  cpu->vi_diff = 0;
}

void setPc(void *obj, uint64_t value) {
  cpu_t *cpu = sparcCpu(obj);
  cpu->pc = uint32_t(value);
  // Execution continues sequentially: pc 0x40000000 gives npc 0x40000004. The sum is cut to 32
  // bits, so 0xfffffffc gives npc 0.
  cpu->npc = uint32_t(value) + 4;
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
}

uint64_t getPc(void *obj) { return currentPc(sparcCpu(obj)); }

uint32_t getNPc(void *obj) { return nextPc(sparcCpu(obj)); }

void setNPc(void *obj, uint32_t value) {
  cpu_t *cpu = sparcCpu(obj);
  // Stored first, while i_pc still describes the old position; once it points at RebindPC, the
  // stored pc is what counts.
  cpu->pc = currentPc(cpu);
  cpu->npc = value;
  cpu->i_pc = &cpu->RebindPC;
  cpu->i_npc = &cpu->RebindNPC;
}

void setGpr(void *obj, int id, uint64_t value) {
  VORN_ASSERT(id >= 0 && id <= 31, "invalid reg id");
  __emu_setgpr(sparcCpu(obj), unsigned(id), uint32_t(value));
}

uint64_t getGpr(void *obj, unsigned id) {
  VORN_ASSERT(id < 32, "invalid reg id");
  return __emu_getgpr(sparcCpu(obj), id);
}

void setFpr32(void *obj, unsigned i, uint32_t bits) {
  // An index past 31 is ignored here and reads as 0 in getFpr32, without an assertion.
  if (i < 32)
    sparcCpu(obj)->fprs[i] = bits;
}
uint32_t getFpr32(void *obj, unsigned i) {
  return i < 32 ? sparcCpu(obj)->fprs[i] : 0;
}
void setFpr64(void *obj, unsigned i, uint64_t bits) {
  // A 64-bit value covers two 32-bit registers, so 30 is the highest index accepted; 31 would need
  // a register 32.
  if (i < 31)
    __emu_setfpr64(sparcCpu(obj), i, bits);
}
uint64_t getFpr64(void *obj, unsigned i) {
  return i < 31 ? __emu_getfpr64(sparcCpu(obj), i) : 0;
}

void setSpr(void *obj, unsigned id, uint64_t value) {
  cpu_t *cpu = sparcCpu(obj);
  uint32_t v = uint32_t(value);
  switch (id) {
  case 0: cpu->asr[0] = v; break;
  // PSR goes through its helper instead of a plain store, as in setPsrIface.
  case 1: emu__sparcSetPsr(cpu, v); break;
  case 2: cpu->wim = v; break;
  case 3: cpu->tbr = v; break;
  case 4: cpu->pc = v; break;
  case 5: cpu->npc = v; break;
  case 6: cpu->fsr = v; break;
  default: break;
  }
}

uint64_t getSpr(void *obj, unsigned id) {
  cpu_t *cpu = sparcCpu(obj);
  switch (id) {
  case 0: return cpu->asr[0];
  case 1: return getPsr(cpu);
  case 2: return cpu->wim;
  case 3: return cpu->tbr;
  // Asks currentPc rather than reading the pc field, which need not be up to date while i_pc
  // points into decoded code.
  case 4: return currentPc(cpu);
  case 5: return nextPc(cpu);
  case 6: return cpu->fsr;
  default: return 0;
  }
}

// Changes just the ET bit in place and leaves the other PSR bits alone.
void enableTraps(void *obj) { sparcCpu(obj)->psr |= PsrEt; }
void disableTraps(void *obj) { sparcCpu(obj)->psr &= ~PsrEt; }

// Touches the register slots alone; whatever else the caller has put in iface stays as it was.
void fillRegisterSlots(vorn_CpuIface &iface) {
  iface.setPc = setPc;
  iface.getPc = getPc;
  iface.setGpr = setGpr;
  iface.getGpr = getGpr;
  iface.setFpr32 = setFpr32;
  iface.getFpr32 = getFpr32;
  iface.setFpr64 = setFpr64;
  iface.getFpr64 = getFpr64;
  iface.setSpr = setSpr;
  iface.getSpr = getSpr;
  iface.getRegId = getRegId;
  iface.getRegName = getRegName;
  iface.enableTraps = enableTraps;
  iface.disableTraps = disableTraps;
  iface.getTrapName = getTrapName;
}

// --- SparcIface

int getWindowCount(void *) { return int(SparcWindows); }

uint32_t getWindowedReg(void *obj, int win, unsigned reg) {
  VORN_ASSERT(obj, "requested windowed register from null cpu");
  VORN_ASSERT(reg < 32, "invalid register");
  cpu_t *cpu = sparcCpu(obj);
  // A window out of range, such as -1, selects gpr_map_win instead of failing, whereas
  // setWindowedReg ignores such a window. Both maps hold pointers to the registers, hence the
  // dereference.
  if (win < 0 || win >= int(SparcWindows))
    return *cpu->gpr_map_win[reg];
  return *cpu->gpr_map[win][reg];
}

void setWindowedReg(void *obj, int win, unsigned reg, uint32_t value) {
  if (!obj || win < 0 || win >= int(SparcWindows) || reg >= 32)
    return;
  *sparcCpu(obj)->gpr_map[win][reg] = value;
}

void setAsiHandler(void *obj, unsigned asi, int write, void *handler) {
  if (asi > 255 || (write != 0 && write != 1))
    return;
  // The first index picks the table: 0 for reads, 1 for writes. Probe handlers live in a table of
  // their own, set by setAsiProbeHandler.
  sparcCpu(obj)->asi_handler[write][asi] =
      reinterpret_cast<vorn_SparcAsiHandler>(handler);
}

void setAsiProbeHandler(void *obj, unsigned asi, void *handler) {
  if (asi > 255)
    return;
  sparcCpu(obj)->asi_probe_handler[asi] =
      reinterpret_cast<vorn_SparcAsiHandler>(handler);
}

uint32_t getAsr(void *obj, unsigned asr) {
  VORN_ASSERT(asr < 32, "invalid asr");
  return sparcCpu(obj)->asr[asr];
}

void setAsr(void *obj, unsigned asr, uint32_t value) {
  VORN_ASSERT(asr < 32, "invalid asr");
  sparcCpu(obj)->asr[asr] = value;
}

void setAsrReadHandler(void *obj, unsigned asr, vorn_SparcAsrHandler fn) {
  // ASR 0 is the Y register on SPARC V8 and takes no handler; its value is still reachable through
  // getAsr and setAsr.
  if (asr >= 1 && asr <= 31)
    sparcCpu(obj)->asr_read_handler[asr] = fn;
}

void setAsrWriteHandler(void *obj, unsigned asr, vorn_SparcAsrHandler fn) {
  if (asr >= 1 && asr <= 31)
    sparcCpu(obj)->asr_write_handler[asr] = fn;
}

uint32_t getPsrIface(void *obj) { return getPsr(sparcCpu(obj)); }
void setPsrIface(void *obj, uint32_t value) {
  emu__sparcSetPsr(sparcCpu(obj), value);
}
uint32_t getTbr(void *obj) { return sparcCpu(obj)->tbr; }
// The low four bits of TBR are kept zero: 0x40000ff7 is stored as 0x40000ff0.
void setTbr(void *obj, uint32_t value) { sparcCpu(obj)->tbr = value & ~0xfu; }
uint32_t getWim(void *obj) { return sparcCpu(obj)->wim; }
void setWim(void *obj, uint32_t value) { emu__sparcSetWim(sparcCpu(obj), value); }
uint32_t getFsr(void *obj) { return sparcCpu(obj)->fsr; }
void setFsr(void *obj, uint32_t value) { sparcCpu(obj)->fsr = value; }

uint32_t getCsr(void *obj) {
  static std::atomic<bool> warned{false};
  // The flag is shared by all processors, and exchange returns the old value, so one call in the
  // whole process logs the warning, even with several threads.
  if (!warned.exchange(true))
    vorn_logWarning(obj, "no CSR available");
  return 0;
}

void setCsr(void *obj, uint32_t) { vorn_logError(obj, "no CSR available"); }

const vorn_SparcIface &sparcIface() {
  // The initialiser is positional: entries must follow the field order of vorn_SparcIface, and a
  // swap of two with the same signature, such as getTbr and getWim, would compile unnoticed.
  static const vorn_SparcIface iface = {
      getWindowCount, getWindowedReg,     setWindowedReg,     setAsiHandler,
      getAsr,         setAsr,             setAsrReadHandler,  setAsrWriteHandler,
      getPsrIface,    setPsrIface,        getTbr,             setTbr,
      getWim,         setWim,             getNPc,             setNPc,
      getFsr,         setFsr,             getCsr,             setCsr,
      setAsiProbeHandler};
  return iface;
}

} // namespace sparc
} // namespace vorn
