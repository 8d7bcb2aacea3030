//===- CpuAccess.cpp - Model-independent access to processors -------------===//
//
// Each function is one lookup, one guard and one call. The guards stop the
// program rather than return an error because a wrong object here is a
// programming fault of the caller, and no result of these signatures could
// carry the failure. A missing table or interface aborts without a message:
// the class was registered incompletely and nothing can be said about it.
//
//===----------------------------------------------------------------------===//

#include "vorn/CpuAccess.h"

#include "vorn/Assert.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <cstdlib>
#include <cstring>

using namespace vorn;

namespace {

vorn_Object *asObject(void *obj) { return static_cast<vorn_Object *>(obj); }

/// The CpuIface of processor \p cpu; \p fn names the caller in the report.
const vorn_CpuIface &cpuOf(void *cpu, const char *fn) {
  VORN_ASSERT(vorn_isCpu(asObject(cpu)), fn);
  auto *vt = static_cast<const vorn_CpuVTable *>(vorn_getVTable(asObject(cpu)));
  if (!vt || !vt->Cpu)
    std::abort();
  return *vt->Cpu;
}

const vorn_MachineIface &machineOf(void *machine, const char *fn) {
  VORN_ASSERT(vorn_isMachine(asObject(machine)), fn);
  auto *vt = static_cast<const vorn_MachineVTable *>(
      vorn_getVTable(asObject(machine)));
  if (!vt || !vt->Machine)
    std::abort();
  return *vt->Machine;
}

template <class Iface> const Iface &archOf(void *cpu, const char *name) {
  void *iface = vorn_getInterface(asObject(cpu), name, 0);
  if (!iface)
    std::abort();
  return *static_cast<const Iface *>(iface);
}

const vorn_SparcIface &sparcOf(void *cpu) {
  return archOf<vorn_SparcIface>(cpu, "SparcIface");
}
const vorn_PowerPCIface &ppcOf(void *cpu) {
  return archOf<vorn_PowerPCIface>(cpu, "PowerPCIface");
}
const vorn_ArmIface &armOf(void *cpu) {
  return archOf<vorn_ArmIface>(cpu, "ArmIface");
}

template <class To, class From> To bitsAs(From from) {
  static_assert(sizeof(To) == sizeof(From), "same width");
  To to;
  std::memcpy(&to, &from, sizeof(to));
  return to;
}

uint64_t &statOf(void *cpu, int stat) {
  VORN_ASSERT(stat >= 0 && stat <= 5, "invalid stat id");
  vorn_ExecutionStatistics &s = static_cast<vorn_Cpu *>(cpu)->Stats;
  if (stat < 4)
    return s.InstrClassCounter[stat];
  return stat == 4 ? s.ExecutedTranslatedBlocks
                   : s.ExecutedTranslatedInstructions;
}

} // namespace

//===----------------------------------------------------------------------===//
// Generic processor functions
//===----------------------------------------------------------------------===//

uint64_t vorn_cpuGetFreq(void *cpu) {
  return cpuOf(cpu, __func__).getFreq(cpu);
}

uint64_t vorn_cpuGetReg(void *cpu, unsigned reg) {
  return cpuOf(cpu, __func__).getGpr(cpu, reg);
}

void vorn_cpuSetReg(void *cpu, unsigned reg, uint64_t value) {
  cpuOf(cpu, __func__).setGpr(cpu, static_cast<int>(reg), value);
}

float vorn_cpuGetFpr32(void *cpu, unsigned reg) {
  return bitsAs<float>(cpuOf(cpu, __func__).getFpr32(cpu, reg));
}

uint32_t vorn_cpuGetFpr32Bits(void *cpu, unsigned reg) {
  return cpuOf(cpu, __func__).getFpr32(cpu, reg);
}

void vorn_cpuSetFpr32(void *cpu, unsigned reg, float value) {
  cpuOf(cpu, __func__).setFpr32(cpu, reg, bitsAs<uint32_t>(value));
}

void vorn_cpuSetFpr32Bits(void *cpu, unsigned reg, uint32_t bits) {
  cpuOf(cpu, __func__).setFpr32(cpu, reg, bits);
}

double vorn_cpuGetFpr64(void *cpu, unsigned reg) {
  return bitsAs<double>(cpuOf(cpu, __func__).getFpr64(cpu, reg));
}

uint64_t vorn_cpuGetFpr64Bits(void *cpu, unsigned reg) {
  return cpuOf(cpu, __func__).getFpr64(cpu, reg);
}

void vorn_cpuSetFpr64(void *cpu, unsigned reg, double value) {
  cpuOf(cpu, __func__).setFpr64(cpu, reg, bitsAs<uint64_t>(value));
}

void vorn_cpuSetFpr64Bits(void *cpu, unsigned reg, uint64_t bits) {
  cpuOf(cpu, __func__).setFpr64(cpu, reg, bits);
}

// Unsigned arithmetic, so that a counter that moved back (a reset during
// the run) still gives a defined result.
uint64_t vorn_cpuRun(void *cpu, uint64_t cycles) {
  const vorn_CpuIface &c = cpuOf(cpu, __func__);
  uint64_t before = static_cast<uint64_t>(c.getCycles(cpu));
  c.run(cpu, cycles);
  uint64_t after = static_cast<uint64_t>(c.getCycles(cpu));
  return cycles + before - after;
}

uint64_t vorn_cpuStep(void *cpu, uint64_t steps) {
  const vorn_CpuIface &c = cpuOf(cpu, __func__);
  uint64_t before = static_cast<uint64_t>(c.getSteps(cpu));
  c.step(cpu, steps);
  uint64_t after = static_cast<uint64_t>(c.getSteps(cpu));
  return steps + before - after;
}

int vorn_cpuTranslateAddress(void *cpu, uint64_t va, uint32_t flags,
                             uint64_t *pa) {
  const vorn_CpuIface &c = cpuOf(cpu, __func__);
  VORN_ASSERT(pa != nullptr, __func__);
  *pa = c.translateAddress(cpu, va, &flags);
  return static_cast<int>(flags);
}

int vorn_cpuTranslateAddressWithRootPointer(void *cpu, uint64_t va,
                                            uint32_t flags, uint64_t *pa,
                                            uint64_t root) {
  const vorn_CpuIface &c = cpuOf(cpu, __func__);
  VORN_ASSERT(pa != nullptr, __func__);
  if (!c.translateAddressWithRoot)
    return 1;
  return c.translateAddressWithRoot(cpu, va, &flags, root, pa);
}

void vorn_cpuReset(void *cpu, int kind) {
  cpuOf(cpu, __func__).reset(cpu, kind);
}

void vorn_cpuSetPc(void *cpu, uint64_t pc) {
  cpuOf(cpu, __func__).setPc(cpu, pc);
}

uint64_t vorn_cpuGetPc(void *cpu) { return cpuOf(cpu, __func__).getPc(cpu); }

uint64_t vorn_cpuGetSpr(void *cpu, unsigned reg) {
  return cpuOf(cpu, __func__).getSpr(cpu, reg);
}

void vorn_cpuSetSpr(void *cpu, unsigned reg, uint64_t value) {
  cpuOf(cpu, __func__).setSpr(cpu, reg, value);
}

void vorn_cpuEnableTraps(void *cpu) { cpuOf(cpu, __func__).enableTraps(cpu); }

void vorn_cpuDisableTraps(void *cpu) {
  cpuOf(cpu, __func__).disableTraps(cpu);
}

void *vorn_cpuGetMachine(void *cpu) {
  return cpuOf(cpu, __func__).getMachine(cpu);
}

void vorn_cpuRaiseTrap(void *cpu, int trap, unsigned flags) {
  const vorn_CpuIface &c = cpuOf(cpu, __func__);
  if (flags & 1u)
    c.raiseTrap(cpu, trap);
  else
    c.raiseTrapNoJmp(cpu, trap);
}

//===----------------------------------------------------------------------===//
// Machines
//===----------------------------------------------------------------------===//

void vorn_machineReset(void *machine, int kind) {
  machineOf(machine, __func__).reset(machine, kind);
}

uint64_t vorn_machineRun(void *machine, uint64_t steps) {
  const vorn_MachineIface &m = machineOf(machine, __func__);
  uint64_t before = vorn_getValueU64(asObject(machine), "quantaStart", 0);
  m.run(machine, steps);
  return vorn_getValueU64(asObject(machine), "quantaStart", 0) - before;
}

//===----------------------------------------------------------------------===//
// Statistics and callbacks
//===----------------------------------------------------------------------===//

uint64_t vorn_cpuGetStat(void *cpu, int stat) { return statOf(cpu, stat); }

void vorn_cpuResetStat(void *cpu, int stat) { statOf(cpu, stat) = 0; }

int vorn_postCallback(vorn_TimeSource *ts, vorn_AsyncCallback callback,
                      void *arg) {
  vorn_eventPostAsync(ts, callback, arg, ts->Level);
  return 0;
}

//===----------------------------------------------------------------------===//
// SPARC
//===----------------------------------------------------------------------===//

int vorn_sparcGetWindowCount(void *cpu) {
  return sparcOf(cpu).getWindowCount(cpu);
}

uint32_t vorn_sparcGetWindowedReg(void *cpu, int window, unsigned reg) {
  return sparcOf(cpu).getWindowedReg(cpu, window, reg);
}

void vorn_sparcSetWindowedReg(void *cpu, int window, unsigned reg,
                              uint32_t value) {
  sparcOf(cpu).setWindowedReg(cpu, window, reg, value);
}

uint32_t vorn_sparcGetAsr(void *cpu, unsigned asr) {
  return sparcOf(cpu).getAsr(cpu, asr);
}

void vorn_sparcSetAsr(void *cpu, unsigned asr, uint32_t value) {
  sparcOf(cpu).setAsr(cpu, asr, value);
}

uint32_t vorn_sparcGetY(void *cpu) { return sparcOf(cpu).getAsr(cpu, 0); }

void vorn_sparcSetY(void *cpu, uint32_t value) {
  sparcOf(cpu).setAsr(cpu, 0, value);
}

void vorn_sparcSetAsrReader(void *cpu, unsigned asr,
                            vorn_SparcAsrHandler handler) {
  sparcOf(cpu).setAsrReadHandler(cpu, asr, handler);
}

void vorn_sparcSetAsrWriter(void *cpu, unsigned asr,
                            vorn_SparcAsrHandler handler) {
  sparcOf(cpu).setAsrWriteHandler(cpu, asr, handler);
}

uint32_t vorn_sparcGetPsr(void *cpu) { return sparcOf(cpu).getPsr(cpu); }
void vorn_sparcSetPsr(void *cpu, uint32_t v) { sparcOf(cpu).setPsr(cpu, v); }
uint32_t vorn_sparcGetTbr(void *cpu) { return sparcOf(cpu).getTbr(cpu); }
void vorn_sparcSetTbr(void *cpu, uint32_t v) { sparcOf(cpu).setTbr(cpu, v); }
uint32_t vorn_sparcGetWim(void *cpu) { return sparcOf(cpu).getWim(cpu); }
void vorn_sparcSetWim(void *cpu, uint32_t v) { sparcOf(cpu).setWim(cpu, v); }
uint32_t vorn_sparcGetNPc(void *cpu) { return sparcOf(cpu).getNPc(cpu); }
void vorn_sparcSetNPc(void *cpu, uint32_t v) { sparcOf(cpu).setNPc(cpu, v); }

//===----------------------------------------------------------------------===//
// PowerPC
//===----------------------------------------------------------------------===//

uint32_t vorn_ppcGetXerReg(void *cpu) { return ppcOf(cpu).getXER(cpu); }
void vorn_ppcSetXerReg(void *cpu, uint32_t v) { ppcOf(cpu).setXER(cpu, v); }
uint32_t vorn_ppcGetCrReg(void *cpu) { return ppcOf(cpu).getCR(cpu); }
void vorn_ppcSetCrReg(void *cpu, uint32_t v) { ppcOf(cpu).setCR(cpu, v); }
uint64_t vorn_ppcGetMsrReg(void *cpu) { return ppcOf(cpu).getMSR(cpu); }
void vorn_ppcSetMsrReg(void *cpu, uint64_t v) { ppcOf(cpu).setMSR(cpu, v); }

uint64_t vorn_ppcGetReserveAddress(void *cpu) {
  return ppcOf(cpu).getReserveAddress(cpu);
}

void vorn_ppcSetReserveAddress(void *cpu, uint64_t address) {
  ppcOf(cpu).setReserveAddress(cpu, address);
}

int vorn_ppcIsReservationBitSet(void *cpu) {
  return ppcOf(cpu).isReservationBitSet(cpu);
}

void vorn_ppcClearAddressReservation(void *cpu) {
  ppcOf(cpu).clearAddressReservation(cpu);
}

uint32_t vorn_ppcGetCtrReg(void *cpu) { return ppcOf(cpu).getCTR(cpu); }
void vorn_ppcSetCtrReg(void *cpu, uint32_t v) { ppcOf(cpu).setCTR(cpu, v); }
uint64_t vorn_ppcGetLrReg(void *cpu) { return ppcOf(cpu).getLR(cpu); }
void vorn_ppcSetLrReg(void *cpu, uint64_t v) { ppcOf(cpu).setLR(cpu, v); }
uint32_t vorn_ppcGetFpscrReg(void *cpu) { return ppcOf(cpu).getFPSCR(cpu); }
void vorn_ppcSetFpscrReg(void *cpu, uint32_t v) { ppcOf(cpu).setFPSCR(cpu, v); }

//===----------------------------------------------------------------------===//
// ARM
//===----------------------------------------------------------------------===//

uint32_t vorn_armGetExecMode(void *cpu) { return armOf(cpu).getExecMode(cpu); }

void vorn_armSetExecMode(void *cpu, uint32_t mode) {
  armOf(cpu).setExecMode(cpu, mode);
}

uint32_t vorn_armGetAPSR(void *cpu) { return armOf(cpu).getAPSR(cpu); }
void vorn_armSetAPSR(void *cpu, uint32_t v) { armOf(cpu).setAPSR(cpu, v); }
uint32_t vorn_armGetFPSCR(void *cpu) { return armOf(cpu).getFPSCR(cpu); }
void vorn_armSetFPSCR(void *cpu, uint32_t v) { armOf(cpu).setFPSCR(cpu, v); }
uint32_t vorn_armGetFPEXC(void *cpu) { return armOf(cpu).getFPEXC(cpu); }
void vorn_armSetFPEXC(void *cpu, uint32_t v) { armOf(cpu).setFPEXC(cpu, v); }

uint32_t vorn_armGetFPINST(void *cpu, uint32_t index) {
  return armOf(cpu).getFPINST(cpu, index);
}

void vorn_armSetFPINST(void *cpu, uint32_t index, uint32_t value) {
  armOf(cpu).setFPINST(cpu, index, value);
}
