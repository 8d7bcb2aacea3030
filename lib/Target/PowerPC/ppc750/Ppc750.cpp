//===- Ppc750.cpp - The PowerPC 750 processor class -----------------------===//
//
// What the 750 puts on the shared PowerPC class: its information record,
// its own register properties, trap numbers that are vector offsets, the
// decrementer event, register access of its floating-point registers, a
// controller's raise that only logs, and the variant hooks of the shared
// code (forms, reset).
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/ppc750/Ppc750.h"

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/ppc750/ClassicInterrupts.h"
#include "Target/PowerPC/ppc750/ClassicMmu.h"
#include "Target/PowerPC/ppc750/FloatRegisters.h"
#include "Target/PowerPC/ppc750/Ppc750Registers.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/IrqIface.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Propval.h"

#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <iterator>

vorn::powerpc::Variant cpu_variantForms() { return vorn::powerpc::PPC_750; }

void cpu_variantReset(cpu_t *cpu, int) { cpu->pc = 0; }

// The 750 has no Book-E TLB instructions; the forms are not decoded.
void cpu_tlbwe(cpu_t *) {}
void cpu_tlbre(cpu_t *) {}
void cpu_tlbsx(cpu_t *, uint32_t) {}
void cpu_tlbivax(cpu_t *, uint32_t) {}
// The translations behind the caches may have changed: both are emptied.
void cpu_tlbie(cpu_t *cpu, uint32_t ea) {
  vorn::powerpc::InvalidateTlbEntry(cpu, ea);
  invalidateBothAtcs(cpu);
}
void cpu_tlbia(cpu_t *cpu) {
  vorn::powerpc::InvalidateAllTlbEntries(cpu);
  invalidateBothAtcs(cpu);
}

namespace vorn {
namespace powerpc {

/// The time base counts processor cycles.
void updateClockDivisor(cpu_t *cpu) { cpu->ClockDivisor = 1; }

namespace ppc750 {

namespace {

const char *const ISANames[] = {"powerpc32"};
const vorn_CpuInfo CpuInfo = {"powerpc", "ppc750", 32, 32, 4, 8, 32, 32,
                              voEN_Big, voEN_Big, 1, ISANames};

void onDecrementer(vorn_Event *e) { decrementerEvent(ppcCpu(e->Obj)); }

// The 750's registers beyond those it shares with the e500.
const cpu::PlainProperty Registers[] = {
    {"gprs", offsetof(cpu_t, gpr), voTY_U32, 32},
    {"dbats", offsetof(Ppc750Cpu, dbat), voTY_U32, 16},
    {"fprs", offsetof(Ppc750Cpu, fpr), voTY_U64, 32},
    {"gqrs", offsetof(Ppc750Cpu, gqr), voTY_U32, 8},
    {"hids", offsetof(Ppc750Cpu, hid), voTY_U32, 4},
    {"ibats", offsetof(Ppc750Cpu, ibat), voTY_U32, 16},
    {"mmcrs", offsetof(Ppc750Cpu, mmcr), voTY_U32, 2},
    {"pmcs", offsetof(Ppc750Cpu, pmc), voTY_U32, 4},
    {"sprgs", offsetof(Ppc750Cpu, sprg), voTY_U32, 4},
    {"thrms", offsetof(Ppc750Cpu, thrm), voTY_U32, 3},
    {"ummcrs", offsetof(Ppc750Cpu, ummcr), voTY_U32, 2},
    {"upmcs", offsetof(Ppc750Cpu, upmc), voTY_U32, 4},
    {"dabr", offsetof(Ppc750Cpu, dabr), voTY_U32, 1},
    {"dar", offsetof(Ppc750Cpu, dar), voTY_U32, 1},
    {"dmal", offsetof(Ppc750Cpu, dmal), voTY_U32, 1},
    {"dmau", offsetof(Ppc750Cpu, dmau), voTY_U32, 1},
    {"dsisr", offsetof(Ppc750Cpu, dsisr), voTY_U32, 1},
    {"ear", offsetof(Ppc750Cpu, ear), voTY_U32, 1},
    {"iabr", offsetof(Ppc750Cpu, iabr), voTY_U32, 1},
    {"ictc", offsetof(Ppc750Cpu, ictc), voTY_U32, 1},
    {"l2cr", offsetof(Ppc750Cpu, l2cr), voTY_U32, 1},
    {"sdr1", offsetof(Ppc750Cpu, sdr1), voTY_U32, 1},
    {"sia", offsetof(Ppc750Cpu, sia), voTY_U32, 1},
    {"tdch", offsetof(Ppc750Cpu, tdch), voTY_U32, 1},
    {"tdcl", offsetof(Ppc750Cpu, tdcl), voTY_U32, 1},
    {"uisa", offsetof(Ppc750Cpu, uisa), voTY_U32, 1},
    {"wpar", offsetof(Ppc750Cpu, wpar), voTY_U32, 1},
};

/// The 750's general-purpose registers are 32 bits wide.
void setGpr(void *obj, int id, uint64_t v) {
  if (id >= 0 && id < 32)
    ppcCpu(obj)->gpr[id] = uint32_t(v);
}

/// The single view and the single store of an FPR.
void setFpr32(void *obj, unsigned id, uint32_t v) {
  if (id < 32)
    emu__setFpr32(ppcCpu(obj), id, v);
}
uint32_t getFpr32(void *obj, unsigned id) {
  return id < 32 ? emu__getFpr32(ppcCpu(obj), id) : 0;
}
void setFpr64(void *obj, unsigned id, uint64_t v) {
  if (id < 32)
    emu__setFpr64(ppcCpu(obj), id, v);
}
uint64_t getFpr64(void *obj, unsigned id) {
  return id < 32 ? emu__getFpr64(ppcCpu(obj), id) : 0;
}

/// The trap operations take vector offsets.
void raiseTrapNoJmp(void *obj, int vector) {
  cpu_t *cpu = ppcCpu(obj);
  if (vector < 0 || !enterInterrupt(cpu, uint32_t(vector))) {
    trapByVector(cpu, uint32_t(vector));
    return;
  }
  cpu->i_pc = &cpu->RebindPC;
  cpu->Super.State = voCS_Nominal;
}

/// A controller's raise is not delivered: the 750 takes its external
/// input from "irq". The fatal-level line does not stop the run.
void raiseInterrupt(void *obj, uint8_t irq) {
  vorn_logDebugFunc(obj, "Raising interrupt %u", unsigned(irq));
  vorn_logToCategory(obj, 0, voLL_Fatal,
                     "ppc750 interrupts not yet implemented");
}

void raiseTrap(void *obj, int vector) {
  raiseTrapNoJmp(obj, vector);
  vorn_longjmp(&ppcCpu(obj)->Super.jmpbuf, 2);
}

} // namespace

vorn_Object *create(const char *, int32_t argc, const vorn_CreateArg *args) {
  cpu_t *cpu = ppcCpu(powerpc::create(sizeof(Ppc750Cpu)));
  cpu->Super.CPUType = 750;
  for (int32_t i = 0; i < argc; ++i)
    if (args[i].Key && std::strcmp(args[i].Key, "freq") == 0 &&
        vorn_isNumber(args[i].Val))
      cpu->Super.Super.Frequency = vorn_asUnsigned(args[i].Val);
  cpu->DecrementerEventID =
      vorn_eventPublish("ppc750.decrementerEvent", cpu, onDecrementer);
  powerpc::reset(cpu, 0);
  return objectOf(cpu);
}

void dispose(void *obj) { powerpc::dispose(obj); }

const vorn_CpuInfo *getCPUInfo(void *) { return &CpuInfo; }

vorn_Class *registerClass() {
  vorn_Class *cls = powerpc::createClass(
      "ppc750", create, dispose, {Registers, std::size(Registers), nullptr});
  if (!cls)
    return nullptr;
  vorn_CpuIface &i = cpuIface();
  i.getCPUInfo = getCPUInfo;
  i.setGpr = setGpr;
  i.setFpr32 = setFpr32;
  i.getFpr32 = getFpr32;
  i.setFpr64 = setFpr64;
  i.getFpr64 = getFpr64;
  i.raiseTrap = raiseTrap;
  i.raiseTrapNoJmp = raiseTrapNoJmp;
  irqControllerIface().raiseInterrupt = raiseInterrupt;
  ppc::mmu::init(cls);
  return cls;
}

} // namespace ppc750
} // namespace powerpc
} // namespace vorn
