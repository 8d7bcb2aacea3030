//===- E500.cpp - The e500v2 processor class: clocks, timers, TLB access --===//
//
// What the e500v2 adds to the shared PowerPC class: the CCB and time-base
// clocks behind ClockDivider, the three timer events, the TLB-entry
// interface and commands, and the MMU hooks of the shared code.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/e500/E500.h"

#include "Target/PowerPC/Common/Decrementer.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/e500/E500Mmu.h"

#include "vorn/CmdError.h"
#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Logging.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"
#include "vorn/Support/OutStream.h"

#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

void cpu_tlbwe(cpu_t *cpu) { vorn::powerpc::e500::tlbwe(cpu); }
void cpu_tlbre(cpu_t *cpu) { vorn::powerpc::e500::tlbre(cpu); }
void cpu_tlbsx(cpu_t *cpu, uint32_t ea) { vorn::powerpc::e500::tlbsx(cpu, ea); }
void cpu_tlbivax(cpu_t *cpu, uint32_t ea) {
  vorn::powerpc::e500::tlbivax(cpu, ea);
}
void cpu_variantReset(cpu_t *cpu, int) {
  vorn::powerpc::e500::resetMmu(cpu);
  vorn::powerpc::e500::resetTimers(cpu);
  cpu->pc = 0xFFFFFFFCu;
}
vorn::powerpc::Variant cpu_variantForms() { return vorn::powerpc::PPC_E500; }
const vorn_PpcSprAccess *cpu_variantSprAccess() { return nullptr; }
bool cpu_variantInterrupt(cpu_t *, int, uint32_t) { return false; }
// The external and critical inputs come before the decrementer.
bool cpu_variantAcceptInput(cpu_t *cpu) {
  if ((cpu->Irq == 0 && (cpu->msr & MsrEE)) ||
      (cpu->Irq == 1 && (cpu->msr & MsrCE)))
    return false;
  return vorn::powerpc::takeBookEDecrementer(cpu);
}

namespace vorn {
namespace powerpc {
namespace e500 {

namespace {

const char *const ISANames[] = {"powerpc32/spe"};
const vorn_CpuInfo CpuInfo = {"powerpc", "e500v2", 32, 32, 4, 8, 32, 32,
                              voEN_Big, voEN_Big, 1, ISANames};

void wdEvent(vorn_Event *e) { ppcCpu(e->Obj)->tsr |= 0x40000000u; }
void fixedTimerEvent(vorn_Event *e) { ppcCpu(e->Obj)->tsr |= 0x04000000u; }
void decrementerEvent(vorn_Event *e) {
  bookEDecrementerExpired(ppcCpu(e->Obj));
}

/// A clock value the divisor rule can divide by; else the error.
bool acceptClock(cpu_t *cpu, const char *name, uint64_t value,
                 uint64_t minimum) {
  if (value >= minimum)
    return true;
  vorn_logError(objectOf(cpu),
                "%s %" PRIu64 " refused: it must be at least %" PRIu64, name,
                value, minimum);
  return false;
}

void writeCCBClock(void *obj, vorn_Propval v, int) {
  cpu_t *cpu = ppcCpu(obj);
  uint64_t value = v.u32;
  if (!acceptClock(cpu, "config.CCBFrequency", value, 8))
    return;
  cpu->CCBClock = value;
  updateClockDivisor(cpu);
}

void writeTBClock(void *obj, vorn_Propval v, int) {
  cpu_t *cpu = ppcCpu(obj);
  uint64_t value = v.u32;
  if (!acceptClock(cpu, "config.TBFrequency", value, 1))
    return;
  cpu->TBClock = value;
  updateClockDivisor(cpu);
}

vorn_E500TLBEntry getTLB0Entry(void *obj, unsigned set, unsigned way) {
  return toRecord(ppcCpu(obj)->mmu.tlb0[set][way]);
}
void setTLB0Entry(void *obj, unsigned set, unsigned way,
                  const vorn_E500TLBEntry *e) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->mmu.tlb0[set][way] = fromRecord(*e);
  invalidateBothAtcs(cpu);
}
vorn_E500TLBEntry getTLB1Entry(void *obj, unsigned index) {
  return toRecord(ppcCpu(obj)->mmu.tlb1[index]);
}
void setTLB1Entry(void *obj, unsigned index, const vorn_E500TLBEntry *e) {
  cpu_t *cpu = ppcCpu(obj);
  cpu->mmu.tlb1[index] = fromRecord(*e);
  invalidateBothAtcs(cpu);
}

vorn_E500MMUIface MMUIface = {getTLB0Entry, setTLB0Entry, getTLB1Entry,
                              setTLB1Entry};

void printEntry(const TLB_Entry &e) {
  char line[80];
  std::snprintf(line, sizeof line, " 0x%.8x 0x%.8x 0x%.8x 0x%.8x\n", e.mas1,
                e.mas2, e.mas3, e.mas7);
  outs() << line;
}

uint32_t arg32(int argc, const vorn_CmdArg *argv, const char *name) {
  uint64_t v = 0;
  // The last value of a named argument counts.
  for (int i = 0; i < argc; ++i)
    if (argv[i].Name && std::strcmp(argv[i].Name, name) == 0)
      v = uint64_t(argv[i].Integer);
  return uint32_t(v);
}

int raiseExternalCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  auto *vt = static_cast<vorn_CpuVTable *>(vorn_getVTable(obj));
  vt->Irq->raiseInterrupt(obj, 0);
  return 0;
}
int raiseCriticalCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  auto *vt = static_cast<vorn_CpuVTable *>(vorn_getVTable(obj));
  vt->Irq->raiseInterrupt(obj, 1);
  return 0;
}
int printTLB0Cmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu_t *cpu = ppcCpu(obj);
  for (unsigned set = 0; set < Tlb0Sets; ++set)
    for (unsigned way = 0; way < Tlb0Ways; ++way) {
      outs() << set << ":" << way << ": ";
      printEntry(cpu->mmu.tlb0[set][way]);
    }
  return 0;
}
int printTLB1Cmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  cpu_t *cpu = ppcCpu(obj);
  for (unsigned i = 0; i < Tlb1Entries; ++i) {
    outs() << i << ": ";
    printEntry(cpu->mmu.tlb1[i]);
  }
  return 0;
}
TLB_Entry masArgs(int argc, const vorn_CmdArg *argv) {
  return {arg32(argc, argv, "mas1"), arg32(argc, argv, "mas2"),
          arg32(argc, argv, "mas3"), arg32(argc, argv, "mas7")};
}
int setTLB0EntryCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  uint32_t set = arg32(argc, argv, "set"), way = arg32(argc, argv, "way");
  if (set > 127)
    return vorn_raiseCmdError(interp, "set out of bounds");
  if (way > 3)
    return vorn_raiseCmdError(interp, "way out of bounds");
  cpu_t *cpu = ppcCpu(obj);
  cpu->mmu.tlb0[set][way] = masArgs(argc, argv);
  invalidateBothAtcs(cpu);
  return 0;
}
int setTLB1EntryCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  uint32_t entry = arg32(argc, argv, "entry");
  if (entry > 15)
    return vorn_raiseCmdError(interp, "entry out of bounds");
  cpu_t *cpu = ppcCpu(obj);
  cpu->mmu.tlb1[entry] = masArgs(argc, argv);
  invalidateBothAtcs(cpu);
  return 0;
}

struct Param {
  const char *Name, *Doc;
};

void addCommand(vorn_Class *cls, const char *name, const char *doc,
                vorn_ClassCommandFunc fn, std::initializer_list<Param> params) {
  void *cmd = vorn_createClassCmd(cls, name, doc, fn);
  for (const Param &p : params)
    vorn_classCmdAddParam(cmd, p.Name, voCOK_Int, 1, p.Doc);
}

const vorn_CpuInfo *getCPUInfo(void *) { return &CpuInfo; }

// The e500's registers beyond those it shares with the 750.
const cpu::PlainProperty Registers[] = {
    {"csrrs", offsetof(cpu_t, csrr), voTY_U32, 2},
    {"dbcrs", offsetof(cpu_t, dbcr), voTY_U32, 3},
    {"gprs", offsetof(cpu_t, gpr), voTY_U64, 32},
    {"ivors", offsetof(cpu_t, ivor), voTY_U32, 64},
    {"mass", offsetof(cpu_t, mas), voTY_U32, 7},
    {"mcsrrs", offsetof(cpu_t, mcsrr), voTY_U32, 2},
    {"sprgs", offsetof(cpu_t, sprg), voTY_U32, 8},
#define PPC_SCALAR(Name) {#Name, offsetof(cpu_t, Name), voTY_U32, 1},
#define PPC_SHARED_SCALAR(Name)
#include "Target/PowerPC/Common/ScalarRegisters.def"
};

} // namespace

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args) {
  cpu_t *cpu = ppcCpu(powerpc::create(name, argc, args));
  cpu->Super.CPUType = 0x65353030; // "e500"
  for (int32_t i = 0; i < argc; ++i)
    if (args[i].Key && std::strcmp(args[i].Key, "freq") == 0 &&
        vorn_isNumber(args[i].Val))
      cpu->Super.Super.Frequency = vorn_asUnsigned(args[i].Val);
    else if (args[i].Key && std::strcmp(args[i].Key, "cpuid") == 0 &&
             vorn_isDiscrete(args[i].Val))
      cpu->Super.CPUId = uint32_t(vorn_asUnsigned(args[i].Val));
  cpu->CCBClock = 333;
  cpu->TBClock = 64;
  cpu->WDEventID = vorn_eventPublish("e500.watchdogEvent", cpu, wdEvent);
  cpu->FixedTimerEventID =
      vorn_eventPublish("e500.fixedTimerEvent", cpu, fixedTimerEvent);
  cpu->DecrementerEventID =
      vorn_eventPublish("e500.decrementerEvent", cpu, decrementerEvent);
  powerpc::reset(cpu, 0);
  cpu->IgnoreSPEUnavailable = 0;
  cpu->pvr = 0x80210010u;
  return objectOf(cpu);
}

void dispose(void *obj) { powerpc::dispose(obj); }

void resetTimers(cpu_t *cpu) {
  cpu->tcr = 0;
  startDecrementer(cpu, 0, 0);
}

vorn_Class *registerClass() {
  vorn_Class *cls = powerpc::createClass(
      "e500v2", create, dispose, {Registers, std::size(Registers), nullptr});
  if (!cls)
    return nullptr;
  vorn_addProperty(cls, "acc", VORN_OFFSETOF(cpu_t, acc), voTY_U64, 1, nullptr,
                   nullptr, "Accumulator register");
  if (void *newCmd = vorn_classGetCmd(cls->Super.Class, "new"))
    vorn_classCmdAddParam(newCmd, "cpuid", voCOK_Int, 0, "Processor number");
  vorn_addInterface(cls, "E500MMUIface", "vorn::E500MMUIface", &MMUIface, 0,
                    "MMU interface for the E500");
  addCommand(cls, "raiseExternal", "Raise external interrupt", raiseExternalCmd,
             {});
  addCommand(cls, "raiseCritical", "Raise critical interrupt", raiseCriticalCmd,
             {});
  addCommand(cls, "printTLB0", "Print TLB0", printTLB0Cmd, {});
  addCommand(cls, "printTLB1", "Print TLB1", printTLB1Cmd, {});
  addCommand(cls, "setTLB0Entry", "Add entry to TLB0", setTLB0EntryCmd,
             {{"way", "Way [0-3]"},
              {"set", "Set [0-127]"},
              {"mas1", "MAS1"},
              {"mas2", "MAS2"},
              {"mas3", "MAS3"},
              {"mas7", "MAS7"}});
  addCommand(cls, "setTLB1Entry", "Add entry to TLB1", setTLB1EntryCmd,
             {{"entry", "Entry [0-15]"},
              {"mas1", "MAS1"},
              {"mas2", "MAS2"},
              {"mas3", "MAS3"},
              {"mas7", "MAS7"}});
  cpuIface().getCPUInfo = getCPUInfo;
  vorn_addProperty(cls, "config.CCBFrequency", VORN_OFFSETOF(cpu_t, CCBClock),
                   voTY_U64, 1, writeCCBClock, nullptr, "CCB Clock Frequency");
  vorn_addProperty(cls, "config.TBFrequency", VORN_OFFSETOF(cpu_t, TBClock),
                   voTY_U64, 1, writeTBClock, nullptr,
                   "Time Base Clock Frequency (same as RTC on e500)");
  vorn_addProperty(cls, "ClockDivider", VORN_OFFSETOF(cpu_t, ClockDivisor),
                   voTY_U64, 1, nullptr, nullptr,
                   "Current clock divider (relation CPU freq and CCB or TB "
                   "freq).");
  vorn_addProperty(cls, "config.experimentalIgnoreSpeUnavailable",
                   VORN_OFFSETOF(cpu_t, IgnoreSPEUnavailable), voTY_U8, 1,
                   nullptr, nullptr, "Experimental flag to disable SPE traps");
  initE500v2MMU(cls);
  return cls;
}

} // namespace e500
} // namespace powerpc
} // namespace vorn
