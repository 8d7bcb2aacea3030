//===- E500.cpp - The e500v2 processor class: clocks, timers, TLB access --===//
//
// What the e500v2 adds to the shared PowerPC class: the CCB and time-base
// clocks behind ClockDivider, the three timer events, the TLB-entry
// interface and commands, and the MMU hooks of the shared code.
//
//===----------------------------------------------------------------------===//

#include "Target/PowerPC/e500/E500.h"

#include "Target/PowerPC/Common/BookE.h"
#include "Target/PowerPC/Common/MemoryPath.h"
#include "Target/PowerPC/Common/PowerPCClass.h"
#include "Target/PowerPC/Common/RuntimeSupport.h"
#include "Target/PowerPC/Common/VariantHooks.h"
#include "Target/PowerPC/e500/BookEDecrementer.h"
#include "Target/PowerPC/e500/E500Mmu.h"
#include "Target/PowerPC/e500/E500Registers.h"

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

// Supplies the processor-specific hooks, the trap entry points, and the object and class set-up of
// the e500v2. Timer events only record status in TSR; the input hooks later test that status
// together with MSR and deliver at most one interrupt per call. Explicit traps run from raiseTrap
// through raiseTrapNoJmp to ppcTrap, which picks the delivery routine. Clock writes recompute the
// shared divisor, and TLB writes through the interface or the commands drop the cached
// translations. All of this works on one E500Cpu record, whose Super member is the shared cpu_t.
void cpu_tlbwe(cpu_t *cpu) { vorn::powerpc::e500::tlbwe(cpu); }
void cpu_tlbre(cpu_t *cpu) { vorn::powerpc::e500::tlbre(cpu); }
void cpu_tlbsx(cpu_t *cpu, uint32_t ea) { vorn::powerpc::e500::tlbsx(cpu, ea); }
void cpu_tlbivax(cpu_t *cpu, uint32_t ea) {
  vorn::powerpc::e500::tlbivax(cpu, ea);
}
// The e500 has no classic TLB instructions; the forms are not decoded.
void cpu_tlbie(cpu_t *, uint32_t) {}
void cpu_tlbia(cpu_t *) {}
// Restores the MMU and timer state and then sets pc to the last word of the address space, where
// Book-E execution starts after reset. The second argument makes no difference here.
void cpu_variantReset(cpu_t *cpu, int) {
  vorn::powerpc::e500::resetMmu(cpu);
  vorn::powerpc::e500::resetTimers(cpu);
  cpu->pc = 0xFFFFFFFCu;
}
vorn::powerpc::Variant cpu_variantForms() { return vorn::powerpc::PPC_E500; }

namespace {

/// Takes the asserted decrementer interrupt if MSR[EE] allows; true if it
/// was taken.
bool takeBookEDecrementer(cpu_t *cpu) {
  // Asserted means that TSR[DIS] and TCR[DIE] are both set. MSR[EE] gates only the taking, so a
  // refused interrupt stays asserted and can be taken on a later call.
  if (!vorn::powerpc::decrementerAsserted(cpu) || !(cpu->msr & MsrEE) ||
      cpu->Super.PowerState == voPS_Off)
    return false;
  // This form saves pc itself, not pc + 4, because the instruction at pc has not run yet. It
  // leaves TSR alone, where DIS is already set.
  emu__takeDecrementer(cpu);
  // The delivery has read the interrupted pc by now, so the instruction pointer and the pc offset
  // that belonged to it can be dropped in favour of the vector.
  cpu->i_pc = &cpu->RebindPC;
  cpu->vi_diff = 0;
  // An interrupt ends the idle state; otherwise the processor would stay idle with pc at its
  // handler.
  if (cpu->Super.State == voCS_Idling)
    cpu->Super.State = voCS_Nominal;
  ++cpu->Super.Stats.InterruptsTaken;
  return true;
}

/// The decrementer, when no external or critical input comes before it.
bool decrementerFirst(cpu_t *cpu) {
  // Irq 0 is the external input and 1 the critical one. Only an input that its own MSR bit lets
  // through holds the decrementer back: with Irq 1, CE clear and EE set, the decrementer is still
  // taken.
  if ((cpu->Irq == 0 && (cpu->msr & MsrEE)) ||
      (cpu->Irq == 1 && (cpu->msr & MsrCE)))
    return false;
  return takeBookEDecrementer(cpu);
}

} // namespace

// Critical before external.
void cpu_acceptInput(cpu_t *cpu) {
  // A decrementer taken here ends the call. The input is not acknowledged and stays pending for a
  // later one.
  if (decrementerFirst(cpu) || cpu->Super.PowerState == voPS_Off)
    return;
  if (cpu->Irq == 1 && (cpu->msr & MsrCE))
    emu__raiseCriticalInput(cpu);
  else if (cpu->Irq == 0 && (cpu->msr & MsrEE))
    emu__raiseExternalInput(cpu);
  else
    return;
  // Reached only after a delivery. A masked input returns above, so it is not marked as taken.
  vorn::powerpc::inputTaken(cpu);
}

// External before critical, both returning to the next instruction.
void cpu_acceptInputAtBoundary(cpu_t *cpu) {
  if (decrementerFirst(cpu))
    return;
  E500Cpu *e = vorn::powerpc::e500Cpu(cpu);
  // At a boundary this is the instruction still to be run, so it is saved unchanged. It must be
  // read before pc and vi_diff are overwritten below. The critical case is written out here
  // because emu__raiseCriticalInput would save pc + 4 and skip that instruction.
  uint32_t next = vorn::powerpc::currentPc(cpu);
  uint32_t vector;
  if (cpu->Irq == 0 && (cpu->msr & MsrEE)) {
    cpu->srr[0] = next;
    // The old MSR has to be saved before the mask is applied, or the return from the interrupt
    // could not restore the cleared bits.
    cpu->srr[1] = cpu->msr;
    cpu->msr &= MsrKeptOnInterrupt;
    vector = e->ivor[4];
  } else if (cpu->Irq == 1 && (cpu->msr & MsrCE)) {
    e->csrr[0] = next;
    e->csrr[1] = cpu->msr;
    // A critical interrupt keeps ME alone, a different mask from the external case, and uses the
    // CSRR pair so that an outer handler's SRR0 and SRR1 survive.
    cpu->msr &= MsrME;
    vector = e->ivor[0];
  } else {
    return;
  }
  // The prefix gives the upper half and the vector register is ORed in: IVPR 0x00010000 with IVOR4
  // 0x500 gives 0x00010500.
  cpu->pc = (e->ivpr & 0xffff0000u) | vector;
  cpu->vi_diff = 0;
  vorn::powerpc::inputTaken(cpu);
}

bool cpu_decrementerAsserted(const cpu_t *cpu) {
  return vorn::powerpc::decrementerAsserted(cpu);
}

namespace vorn {
namespace powerpc {

/// From the frequency, HID0[SEL_TBCLK] and the clocks. A selected clock
/// that would divide by zero keeps the previous divisor.
void updateClockDivisor(cpu_t *cpu) {
  uint64_t freq = cpu->Super.Super.Frequency;
  const E500Cpu *e = e500Cpu(cpu);
  // The time base runs from its own clock when the HID0 bit is set, otherwise from an eighth of
  // the CCB clock. With a frequency of 1000 and a CCB clock of 333, the clock is 41 and the
  // divisor 24.
  uint64_t clock = (e->hid0 & 0x00002000u) ? e->TBClock : (e->CCBClock >> 3);
  if (clock == 0)
    return;
  // Integer division rounds down, so a clock faster than the processor frequency gives 0.
  uint64_t divisor = freq / clock;
  // A divisor of 0 would fault at the next time-base read.
  if (divisor == 0)
    divisor = 1;
  cpu->ClockDivisor = divisor;
}

namespace {

bool raisable(int id) {
  // These ranges have to agree with the cases of ppcTrap. Both entry points below use them to tell
  // ids that are delivered from ids that are only reported; an id added to one place alone would
  // take the wrong path.
  return (id >= 0 && id <= 14) || (id >= 32 && id <= 34);
}

} // namespace

// Delivers by id alone, so there is no fault address or syndrome to pass on: storage, alignment
// and data TLB traps get 0 for both, and a program trap gets reason 0. Each deliverable id returns
// from within the switch. Whatever gets past it is logged as an error and leaves the processor
// state as it was.
void ppcTrap(cpu_t *cpu, int id) {
  switch (id) {
  case IntCriticalInput: return emu__raiseCriticalInput(cpu);
  case IntMachineCheck: return emu__raiseMachineCheck(cpu);
  case IntDataStorage: return emu__raiseDataStorage(cpu, 0, 0);
  case IntInstructionStorage: return emu__raiseInstructionStorage(cpu, 0);
  case IntExternalInput: return emu__raiseExternalInput(cpu);
  case IntAlignment: return emu__raiseAlignmentInterrupt(cpu, 0, 0);
  case IntProgram: return emu__raiseProgramInterrupt(cpu, 0);
  case IntFPUnavailable: return emu__raiseFPUnavailable(cpu);
  case IntSyscall: return emu__raiseSyscall(cpu);
  case IntAuxProcUnavailable: return emu__raiseAuxProcUnavailable(cpu);
  case IntDecrementer: return emu__raiseDecrementer(cpu);
  case IntFixedIntervalTimer: return emu__raiseFixedIntervalTimer(cpu);
  case IntWatchdogTimer: return emu__raiseWatchdogTimer(cpu);
  case IntDataTLBError: return emu__raiseDataTLBError(cpu, 0, 0);
  case IntInstructionTLBError: return emu__raiseInstructionTLBError(cpu);
  case IntSpeApuUnavailable: return emu__raiseSpeApuUnavailable(cpu);
  case IntEmbeddedFPData: return emu__raiseEmbeddedFPDataInterrupt(cpu);
  case IntEmbeddedFPRound: return emu__raiseEmbeddedFPRoundInterrupt(cpu);
  }
  // Names for ids 35 to 42 in order, indexed by id - 35; id 37, for example, selects
  // processor_doorbell_critical.
  static const char *const Unraisable[] = {
      "performance_monitor", "processor_doorbell", "processor_doorbell_critical",
      "guest_doorbell", "guest_doorbell_critical", "embedded_hypervisor_call",
      "embedded_hypervisor_privilege", "lrat_error"};
  vorn_Object *obj = objectOf(cpu);
  if (id == IntDebug)
    vorn_logError(obj, "debug trap cannot be raised");
  else if (id >= 35 && id <= 42)
    vorn_logError(obj, "%s trap cannot be raised", Unraisable[id - 35]);
  else
    vorn_logError(obj, "unknown trap %u cannot be raised", unsigned(id));
}

void raiseTrapNoJmp(void *obj, int id) {
  cpu_t *cpu = ppcCpu(obj);
  // An id that cannot be delivered only gets its error logged. No notifier runs, and the
  // instruction pointer and run state stay untouched.
  if (!raisable(id)) {
    ppcTrap(cpu, id);
    return;
  }
  // The notifier runs before the delivery, so it still sees the pc and MSR of the interrupted
  // code.
  emu__callTrapNotifyer(cpu, uint32_t(id));
  ppcTrap(cpu, id);
  // Execution has to continue at the vector now in pc, so the old instruction pointer is replaced
  // and an idle processor is made to run again.
  cpu->i_pc = &cpu->RebindPC;
  cpu->Super.State = voCS_Nominal;
}

// For a deliverable id this does not return: after the delivery it jumps to the point saved in
// jmpbuf, which must still be live. For other ids it returns normally once the error is logged.
void raiseTrap(void *obj, int id) {
  cpu_t *cpu = ppcCpu(obj);
  if (!raisable(id)) {
    ppcTrap(cpu, id);
    return;
  }
  raiseTrapNoJmp(obj, id);
  vorn_longjmp(&cpu->Super.jmpbuf, 2);
}

namespace e500 {

namespace {

const char *const ISANames[] = {"powerpc32/spe"};
const vorn_CpuInfo CpuInfo = {"powerpc", "e500v2", 32, 32, 4, 8, 32, 32,
                              voEN_Big, voEN_Big, 1, ISANames};

// Only the status bit is set. Unlike emu__raiseWatchdogTimer, the event does not change pc or MSR.
void wdEvent(vorn_Event *e) { e500Cpu(e->Obj)->tsr |= 0x40000000u; }
void fixedTimerEvent(vorn_Event *e) { e500Cpu(e->Obj)->tsr |= 0x04000000u; }
// Sets TSR[DIS] and restarts DEC from DECAR if auto-reload is on. The interrupt itself is left to
// takeBookEDecrementer.
void decrementerEvent(vorn_Event *e) {
  bookEDecrementerExpired(ppcCpu(e->Obj));
}

/// A clock value the divisor rule can divide by; else the error.
bool acceptClock(cpu_t *cpu, const char *name, uint64_t value,
                 uint64_t minimum) {
  // A refused value leaves both the stored clock and the divisor as they were, since the writers
  // return before storing.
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
  // The divisor uses an eighth of this clock, so 8 is the smallest value that does not become 0; 7
  // >> 3 is already 0.
  if (!acceptClock(cpu, "config.CCBFrequency", value, 8))
    return;
  // The clock must be stored first, because updateClockDivisor reads it back from the record.
  e500Cpu(cpu)->CCBClock = value;
  updateClockDivisor(cpu);
}

void writeTBClock(void *obj, vorn_Propval v, int) {
  cpu_t *cpu = ppcCpu(obj);
  uint64_t value = v.u32;
  if (!acceptClock(cpu, "config.TBFrequency", value, 1))
    return;
  e500Cpu(cpu)->TBClock = value;
  updateClockDivisor(cpu);
}

// Returns a converted copy, so changing it has no effect until it is passed to setTLB0Entry. The
// set must be below Tlb0Sets and the way below Tlb0Ways.
vorn_E500TLBEntry getTLB0Entry(void *obj, unsigned set, unsigned way) {
  return toRecord(e500Cpu(obj)->mmu.tlb0[set][way]);
}
void setTLB0Entry(void *obj, unsigned set, unsigned way,
                  const vorn_E500TLBEntry *e) {
  E500Cpu *cpu = e500Cpu(obj);
  cpu->mmu.tlb0[set][way] = fromRecord(*e);
  // Cached translations may come from the entry just replaced, so both caches are emptied after
  // the store. Without this, accesses could go on using the old mapping.
  invalidateBothAtcs(&cpu->Super);
}
vorn_E500TLBEntry getTLB1Entry(void *obj, unsigned index) {
  return toRecord(e500Cpu(obj)->mmu.tlb1[index]);
}
void setTLB1Entry(void *obj, unsigned index, const vorn_E500TLBEntry *e) {
  E500Cpu *cpu = e500Cpu(obj);
  cpu->mmu.tlb1[index] = fromRecord(*e);
  invalidateBothAtcs(&cpu->Super);
}

vorn_E500MMUIface MMUIface = {getTLB0Entry, setTLB0Entry, getTLB1Entry,
                              setTLB1Entry};

void printEntry(const TLB_Entry &e) {
  // Each value takes 11 characters, so four of them with the newline and the terminator need 46
  // bytes.
  char line[80];
  std::snprintf(line, sizeof line, " 0x%.8x 0x%.8x 0x%.8x 0x%.8x\n", e.mas1,
                e.mas2, e.mas3, e.mas7);
  outs() << line;
}

// A name that is not given yields 0, and a larger integer is cut to its low 32 bits.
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
  // Goes through the class's interrupt interface instead of delivering directly, so MSR[EE] still
  // decides when the interrupt is taken. The 0 is the input number that the acceptance code
  // compares with Irq.
  vt->Irq->raiseInterrupt(obj, 0);
  return 0;
}
int raiseCriticalCmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  auto *vt = static_cast<vorn_CpuVTable *>(vorn_getVTable(obj));
  vt->Irq->raiseInterrupt(obj, 1);
  return 0;
}
int printTLB0Cmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  const E500Cpu *cpu = e500Cpu(obj);
  for (unsigned set = 0; set < Tlb0Sets; ++set)
    for (unsigned way = 0; way < Tlb0Ways; ++way) {
      outs() << set << ":" << way << ": ";
      printEntry(cpu->mmu.tlb0[set][way]);
    }
  return 0;
}
int printTLB1Cmd(vorn_Object *obj, void *, int, const vorn_CmdArg *) {
  const E500Cpu *cpu = e500Cpu(obj);
  for (unsigned i = 0; i < Tlb1Entries; ++i) {
    outs() << i << ": ";
    printEntry(cpu->mmu.tlb1[i]);
  }
  return 0;
}
TLB_Entry masArgs(int argc, const vorn_CmdArg *argv) {
  // The values are assigned by position, so their order must follow the members of TLB_Entry.
  return {arg32(argc, argv, "mas1"), arg32(argc, argv, "mas2"),
          arg32(argc, argv, "mas3"), arg32(argc, argv, "mas7")};
}
int setTLB0EntryCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  uint32_t set = arg32(argc, argv, "set"), way = arg32(argc, argv, "way");
  // The index is unsigned, so a negative argument such as -1 becomes 0xFFFFFFFF and is refused
  // too. Both checks come before any write, so an error leaves the TLB unchanged.
  if (set > 127)
    return vorn_raiseCmdError(interp, "set out of bounds");
  if (way > 3)
    return vorn_raiseCmdError(interp, "way out of bounds");
  E500Cpu *cpu = e500Cpu(obj);
  cpu->mmu.tlb0[set][way] = masArgs(argc, argv);
  invalidateBothAtcs(&cpu->Super);
  return 0;
}
int setTLB1EntryCmd(vorn_Object *obj, void *interp, int argc,
                    const vorn_CmdArg *argv) {
  uint32_t entry = arg32(argc, argv, "entry");
  // The last TLB1 index is 15; negative arguments wrap to large values and fail here as well.
  if (entry > 15)
    return vorn_raiseCmdError(interp, "entry out of bounds");
  E500Cpu *cpu = e500Cpu(obj);
  cpu->mmu.tlb1[entry] = masArgs(argc, argv);
  invalidateBothAtcs(&cpu->Super);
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
    {"csrrs", offsetof(E500Cpu, csrr), voTY_U32, 2},
    {"dbcrs", offsetof(E500Cpu, dbcr), voTY_U32, 3},
    {"ivors", offsetof(E500Cpu, ivor), voTY_U32, 64},
    {"mass", offsetof(E500Cpu, mas), voTY_U32, 7},
    {"mcsrrs", offsetof(E500Cpu, mcsrr), voTY_U32, 2},
    {"sprgs", offsetof(E500Cpu, sprg), voTY_U32, 8},
#define PPC_SCALAR(Name) {#Name, offsetof(E500Cpu, Name), voTY_U32, 1},
#define PPC_SHARED_SCALAR(Name)
#include "Target/PowerPC/Common/ScalarRegisters.def"
};

// "gprs" shows the 64-bit SPE registers, whose halves the record keeps
// apart.
void writeGprProp(void *obj, vorn_Propval v, int i) {
  // Writes outside the 32 registers are ignored, matching the read below, which gives 0 for them.
  if (i >= 0 && i < 32)
    setFullGpr(ppcCpu(obj), unsigned(i), vorn_asUnsigned(v));
}
vorn_Propval readGprProp(void *obj, int i) {
  return vorn_unsignedPropval(
      voTY_U64, i >= 0 && i < 32 ? fullGpr(ppcCpu(obj), unsigned(i)) : 0);
}
void addGprProperty(vorn_Class *cls) {
  // The same accessor pair is passed for both slots, so either route sees the joined 64-bit value.
  vorn_addPseudoProperty(cls, "gprs", voTY_U64, 32, writeGprProp, readGprProp,
                         writeGprProp, readGprProp, "");
}

} // namespace

vorn_Object *create(const char *, int32_t argc, const vorn_CreateArg *args) {
  // The shared creator is given the size of the full e500 record, which leaves room for the fields
  // that follow the shared part.
  E500Cpu *e = static_cast<E500Cpu *>(powerpc::create(sizeof(E500Cpu)));
  cpu_t *cpu = &e->Super;
  cpu->Super.CPUType = 0x65353030; // "e500"
  // Unknown keys and values of the wrong kind are skipped silently, and the last of several equal
  // keys counts.
  for (int32_t i = 0; i < argc; ++i)
    if (args[i].Key && std::strcmp(args[i].Key, "freq") == 0 &&
        vorn_isNumber(args[i].Val))
      cpu->Super.Super.Frequency = vorn_asUnsigned(args[i].Val);
    else if (args[i].Key && std::strcmp(args[i].Key, "cpuid") == 0 &&
             vorn_isDiscrete(args[i].Val))
      cpu->Super.CPUId = uint32_t(vorn_asUnsigned(args[i].Val));
  e->CCBClock = 333;
  e->TBClock = 64;
  e->WDEventID = vorn_eventPublish("e500.watchdogEvent", cpu, wdEvent);
  e->FixedTimerEventID =
      vorn_eventPublish("e500.fixedTimerEvent", cpu, fixedTimerEvent);
  cpu->DecrementerEventID =
      vorn_eventPublish("e500.decrementerEvent", cpu, decrementerEvent);
  // Frequency, clocks and event ids are set by now, so code run by the reset can use them. The
  // fields assigned below come after it and cannot be overwritten by it.
  powerpc::reset(cpu, 0);
  e->IgnoreSPEUnavailable = 0;
  cpu->pvr = 0x80210010u;
  return objectOf(cpu);
}

void dispose(void *obj) { powerpc::dispose(obj); }

void resetTimers(cpu_t *cpu) {
  // With TCR clear, DIE is off and the decrementer cannot be asserted, whatever TSR holds. DEC
  // then starts at 0 with no reload, where it stays without setting status.
  e500Cpu(cpu)->tcr = 0;
  startDecrementer(cpu, 0, 0);
}

vorn_Class *registerClass() {
  vorn_Class *cls =
      powerpc::createClass("e500v2", create, dispose,
                           {Registers, std::size(Registers), addGprProperty});
  if (!cls)
    return nullptr;
  vorn_addProperty(cls, "acc", VORN_OFFSETOF(cpu_t, acc), voTY_U64, 1, nullptr,
                   nullptr, "Accumulator register");
  // The option is declared only if the class has a "new" command; create picks the value up under
  // the same key.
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
  // These entries are replaced after the shared class has been created, so that trap requests made
  // through the interface reach the e500 versions above.
  cpuIface().getCPUInfo = getCPUInfo;
  cpuIface().raiseTrap = raiseTrap;
  cpuIface().raiseTrapNoJmp = raiseTrapNoJmp;
  // Both clock properties need a writer, because storing the field alone would leave ClockDivisor
  // computed from the old clock.
  vorn_addProperty(cls, "config.CCBFrequency", VORN_OFFSETOF(E500Cpu, CCBClock),
                   voTY_U64, 1, writeCCBClock, nullptr, "CCB Clock Frequency");
  vorn_addProperty(cls, "config.TBFrequency", VORN_OFFSETOF(E500Cpu, TBClock),
                   voTY_U64, 1, writeTBClock, nullptr,
                   "Time Base Clock Frequency (same as RTC on e500)");
  vorn_addProperty(cls, "ClockDivider", VORN_OFFSETOF(cpu_t, ClockDivisor),
                   voTY_U64, 1, nullptr, nullptr,
                   "Current clock divider (relation CPU freq and CCB or TB "
                   "freq).");
  vorn_addProperty(cls, "config.experimentalIgnoreSpeUnavailable",
                   VORN_OFFSETOF(E500Cpu, IgnoreSPEUnavailable), voTY_U8, 1,
                   nullptr, nullptr, "Experimental flag to disable SPE traps");
  initE500v2MMU(cls);
  return cls;
}

} // namespace e500
} // namespace powerpc
} // namespace vorn
