//===- SparcClass.cpp - The object-system class of a SPARC processor ------===//

#include "Target/Sparc/Class/SparcClass.h"

#include "Target/Common/CpuOperations.h"
#include "Target/Sparc/BinaryTranslation/TranslatorInstallation.h"
#include "Target/Sparc/Commands/SparcCommands.h"
#include "Target/Sparc/SparcCpuIface.h"
#include "Target/Sparc/SparcExecution.h"
#include "Target/Sparc/SparcLifecycle.h"
#include "Target/Sparc/SparcMemoryHandlers.h"
#include "Target/Sparc/SparcRegisterAccess.h"
#include "Target/Sparc/SparcRegisters.h"
#include "Target/Sparc/SparcTranslationControl.h"
#include "Target/Sparc/SparcTraps.h"

#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/Properties.h"

#include <cstddef>

namespace vorn {
namespace sparc {

namespace {

// --- Pseudo properties

void writePsr(void *obj, vorn_Propval v, int) {
  // The PSR is not exposed as a cpu_t field: writes go through emu__sparcSetPsr and reads through
  // getPsr, so a property write never stores the raw word from here.
  emu__sparcSetPsr(sparcCpu(obj), v.u32);
}
vorn_Propval readPsr(void *obj, int) {
  return vorn_unsignedPropval(voTY_U32, getPsr(sparcCpu(obj)));
}
void setPcProp(void *obj, vorn_Propval v, int) { setPc(obj, v.u32); }
vorn_Propval getPcProp(void *obj, int) {
  return vorn_unsignedPropval(voTY_U32, currentPc(sparcCpu(obj)));
}
void setNPcProp(void *obj, vorn_Propval v, int) { setNPc(obj, v.u32); }
vorn_Propval getNPcProp(void *obj, int) {
  return vorn_unsignedPropval(voTY_U32, nextPc(sparcCpu(obj)));
}
// Backs "i_pc" and "i_npc", whose values are host pointers. A pointer saved by one run of the
// program means nothing in another, so a written value is dropped instead of reaching the
// processor.
void ignoreWrite(void *, vorn_Propval, int) {}
vorn_Propval getIPcProp(void *obj, int) {
  return vorn_unsignedPropval(voTY_Uintptr, uintptr_t(sparcCpu(obj)->i_pc));
}
vorn_Propval getINPcProp(void *obj, int) {
  return vorn_unsignedPropval(voTY_Uintptr, uintptr_t(sparcCpu(obj)->i_npc));
}
/// The trap type that put the processor in error mode, -1 outside it.
vorn_Propval getErrorModeTrapProp(void *obj, int) {
  const cpu_t *cpu = sparcCpu(obj);
  // ErrorModeTrap holds the trap type plus one, which leaves zero free to mean none: trap type 0
  // is stored as 1, and a stored 3 reads back as 2. Both conditions are needed, because a
  // processor can be halted without such a trap, and a value left over in the field must not show
  // while the processor is in another state.
  bool inErrorMode = cpu->Super.State == voCS_Halted && cpu->ErrorModeTrap;
  return vorn_signedPropval(voTY_I32,
                            inErrorMode ? int64_t(cpu->ErrorModeTrap) - 1 : -1);
}
/// Restores the trap type read above, so that a processor restored in error
/// mode tells why it stopped; -1 forgets it, a value that is no trap type is
/// ignored.
void setErrorModeTrapProp(void *obj, vorn_Propval v, int) {
  // The range is checked on the signed 64-bit value, before it is narrowed to the field. With the
  // offset of one, -1 stores 0, which means none, 0 stores 1 and 0xFF stores 0x100; 0x100 or -2
  // leaves the field as it was.
  int64_t tt = vorn_asInteger(v);
  if (tt >= -1 && tt <= 0xFF)
    sparcCpu(obj)->ErrorModeTrap = uint32_t(tt + 1);
}

void writeMemAccessL2(void *obj, vorn_Propval v, int) {
  cpu_t *cpu = sparcCpu(obj);
  // The reference is stored before connectTranslationMemory runs, since that call is given only
  // the processor. It runs for a null reference too, so that the translator side also hears of a
  // disconnection.
  cpu->MemAccessL2.Obj = v.IfaceRef.Obj;
  cpu->MemAccessL2.Iface = static_cast<vorn_MemAccessIface *>(v.IfaceRef.Iface);
  connectTranslationMemory(cpu);
  if (!v.IfaceRef.Obj) {
    // Nothing left whose device lock the event handlers would take.
    vorn_eventSetMemorySpace(&cpu->Super.Super, nullptr);
    return;
  }
  // The space's "target" follows the last processor connected, replacing
  // the one before (a connection would refuse a filled reference).
  vorn_setValue(v.IfaceRef.Obj, "target",
                ifaceRefValue(&cpu->Super.Super.Super,
                              const_cast<vorn_TargetExecutionIface *>(
                                  &targetExecutionIface())),
                0);
  // Reached only with a memory space present, after the space has been told its target. The null
  // case above clears the event side and returns, since there is no object whose "target" could be
  // set.
  vorn_eventSetMemorySpace(&cpu->Super.Super, v.IfaceRef.Obj);
}
vorn_Propval readMemAccessL2(void *obj, int) {
  const vorn_MemAccessIfaceRef &ref = sparcCpu(obj)->MemAccessL2;
  return ifaceRefValue(ref.Obj, ref.Iface);
}

void writePDCManagerProp(void *obj, vorn_Propval v, int) {
  // The write is handed to connectPDCManager instead of being stored here, whereas the read below
  // takes the reference straight from the processor.
  connectPDCManager(sparcCpu(obj), v.IfaceRef.Obj,
                    static_cast<vorn_PDCIface *>(v.IfaceRef.Iface));
}
vorn_Propval readPDCManagerProp(void *obj, int) {
  const vorn_PDCIfaceRef &ref = sparcCpu(obj)->PDCManager;
  return ifaceRefValue(ref.Obj, ref.Iface);
}

using Plain = cpu::PlainProperty;

// Each row gives a name, an offset, a type and an element count. Access goes by offset, so the
// compiler cannot check a row against its field: changing a field's type or length in cpu_t means
// changing its row too. "g", for example, covers eight 32-bit words, 32 bytes from its offset.
const Plain PlainProperties[] = {
    {"g", offsetof(cpu_t, g), voTY_U32, 8},
    {"gprs", offsetof(cpu_t, gprs), voTY_U32, 128},
    {"asr", offsetof(cpu_t, asr), voTY_U32, 32},
    {"fprs", offsetof(cpu_t, fprs), voTY_U32, 32},
    {"tbr", offsetof(cpu_t, tbr), voTY_U32, 1},
    {"wim", offsetof(cpu_t, wim), voTY_U32, 1},
};

// Kept apart from the first table so that these are registered after the program counters. "cwp"
// is typed as an internal pointer, not as a window number.
const Plain LaterProperties[] = {
    {"pendingInterrupts", offsetof(cpu_t, PendingInterrupts), voTY_U16, 1},
    {"cwp", offsetof(cpu_t, cwp), voTY_InternalPtr, 1},
};

// The two trap and interrupt counters lie inside nested structures, so their offsets are sums: the
// base processor within cpu_t, the statistics within that, then the counter itself.
const Plain MmuProperties[] = {
    {"devices", offsetof(cpu_t, Devices), voTY_IfaceRefArray, 1},
    {"mmuCtrl", offsetof(cpu_t, MMUCtrlReg), voTY_U32, 1},
    {"mmuCtxtPtr", offsetof(cpu_t, MMUCtxtPtrReg), voTY_U32, 1},
    {"mmuCtxt", offsetof(cpu_t, MMUCtxtReg), voTY_U32, 1},
    {"mmuFaultStat", offsetof(cpu_t, MMUFaultStatReg), voTY_U32, 1},
    {"mmuFaultAddr", offsetof(cpu_t, MMUFaultAddrReg), voTY_U32, 1},
    {"mmuCtxtCount", offsetof(cpu_t, MMUCtxtCount), voTY_U32, 1},
    {"stats.mmuCtrlWrites", offsetof(cpu_t, MMUCtrlWrites), voTY_U64, 1},
    {"stats.mmuCtxtPtrWrites", offsetof(cpu_t, MMUCtxtPtrWrites), voTY_U64, 1},
    {"stats.mmuCtxtWrites", offsetof(cpu_t, MMUCtxtWrites), voTY_U64, 1},
    {"extraRegs", offsetof(cpu_t, ExtraRegs), voTY_U32, 32},
    {"fsrInit", offsetof(cpu_t, HostFSRInit), voTY_U32, 1},
    {"fsrSpill", offsetof(cpu_t, HostFSRSpill), voTY_U32, 1},
    {"stats.raisedTraps",
     offsetof(cpu_t, Super) + offsetof(vorn_Cpu, Stats) +
         offsetof(vorn_ExecutionStatistics, TrapsRaised),
     voTY_U64, 1},
    {"stats.takenInterrupts",
     offsetof(cpu_t, Super) + offsetof(vorn_Cpu, Stats) +
         offsetof(vorn_ExecutionStatistics, InterruptsTaken),
     voTY_U64, 1},
    {"logTrampolines", offsetof(cpu_t, LogTrampolines), voTY_U8, 1},
    {"config.logCallAndJump", offsetof(cpu_t, LogCallAndJump), voTY_U32, 1},
};

// Only saving and restoring are supplied; the other three operations of the interface stay null.
vorn_ObjectIface ObjectIfaceTable = {cpuSerialise, cpuDeserialise, nullptr,
                                     nullptr, nullptr};
vorn_ResetIface ResetIfaceTable = {reset};
PowerIface PowerIfaceTable = {powerOn, powerOff, getPowerState};
// These tables are filled from function results, possibly not before static initialisation, so
// createClass should not be called from a static initialiser in another source file. They are
// namespace variables because the class is given their addresses, not their contents.
vorn_ClockIface ClockIfaceTable = cpu::clockIface();
vorn_IrqCtrlIface IrqIfaceTable = irqCtrlIface();
vorn_SparcIface SparcIfaceTable = sparcIface();
vorn_MemoryIface MemoryIfaceTable = memoryIface();
vorn_MemAccessIface InvalidAccessTable = invalidMemAccessIface();
vorn_CodePatternIface CodePatternTable = codePatternIface();
vorn_RegisterIface RegisterIfaceTable = registerIface();

} // namespace

// Builds the class in one pass: translator, registration, fast-call record, properties and
// references, then interfaces and commands. Null means that the class could not be registered, and
// a variant must check for it before adding its own members.
vorn_Class *createClass(const char *name, vorn_ObjectCreateFunc create,
                        vorn_ObjectDisposeFunc dispose) {
  // Installed before the class exists, so no processor of this class can be made without a run
  // time to ask for. It stays installed even if the registration below fails.
  emugen::installTranslator();
  vorn_Class *cls = vorn_registerClass(name, create, dispose);
  if (!cls)
    return nullptr;
  vorn_qualifyAsCpu(cls);
  // One record serves the classes of all variants. It is static because the class receives its
  // address, and it is filled by position: processor, interrupt, memory access, clock and
  // translation control.
  static vorn_CpuVTable vtable = {&cpuIface(), &IrqIfaceTable,
                                  &InvalidAccessTable, &ClockIfaceTable,
                                  &translationControlIface()};
  vorn_setVTable(cls, &vtable);
  vorn_publishTimeSource(cls);
  cpu::registerCommonProperties(cls);

  // The order of the calls from here on is the order in which members are registered, which is why
  // the plain properties are split over three tables.
  for (const Plain &p : PlainProperties)
    cpu::addPlainProperty(cls, p);
  vorn_addPseudoProperty(cls, "psr", voTY_U32, 1, nullptr, nullptr, writePsr,
                         readPsr, "Processor state register");
  // Unlike "psr", this is a plain field reached by offset, so writing it runs no code of the
  // model.
  vorn_addScalarProperty(cls, "fsr", VORN_OFFSETOF(cpu_t, fsr), voTY_U32, "");
  vorn_addPseudoProperty(cls, "pc", voTY_U32, 1, nullptr, nullptr, setPcProp,
                         getPcProp, "Program counter register (%pc)");
  vorn_addPseudoProperty(cls, "npc", voTY_U32, 1, nullptr, nullptr, setNPcProp,
                         getNPcProp, "Next program counter register (%npc)");
  vorn_addPseudoProperty(cls, "i_pc", voTY_Uintptr, 1, nullptr, nullptr,
                         ignoreWrite, getIPcProp, "Intermediate code PC");
  vorn_addPseudoProperty(cls, "i_npc", voTY_Uintptr, 1, nullptr, nullptr,
                         ignoreWrite, getINPcProp, "Intermediate code nPC");
  for (const Plain &p : LaterProperties)
    cpu::addPlainProperty(cls, p);
  // A pseudo reference, because connecting it must do more than store two pointers:
  // writeMemAccessL2 also reaches the translator, the space's "target" and the event system.
  // "memory" and "irqClient" below are written directly into cpu_t.
  vorn_addPseudoInterfaceReference(cls, "memAccessL2", "MemAccessIface", 1, 0,
                                   nullptr, nullptr, writeMemAccessL2,
                                   readMemAccessL2,
                                   "Level 2 memory access interface (physical)");
  vorn_addPseudoInterfaceReference(
      cls, "pdcManager", "PDCIface", 1, 0, nullptr, nullptr, writePDCManagerProp,
      readPDCManagerProp, "Pre-decode cache manager (normally memory space)");
  vorn_addInterfaceReference(cls, "memory", VORN_OFFSETOF(cpu_t, memory),
                             "MemoryIface", 1, 0, nullptr, nullptr,
                             "Memory interface");
  vorn_addInterfaceReference(cls, "irqClient", VORN_OFFSETOF(cpu_t, IrqClient),
                             "IrqClientIface", 1, 0, nullptr, nullptr,
                             "Interrupt controller (for ACKs)");
  for (const Plain &p : MmuProperties)
    cpu::addPlainProperty(cls, p);
  vorn_addPseudoProperty(cls, "errorModeTrap", voTY_I32, 1, nullptr, nullptr,
                         setErrorModeTrapProp, getErrorModeTrapProp,
                         "Trap type that put the processor in error mode, -1 "
                         "when it is not in error mode");

  // Several of these tables are also in the fast-call record above. The record serves calls
  // through the class, these entries serve lookups by name, and both must keep pointing to the
  // same tables or the two routes would behave differently.
  vorn_addInterface(cls, "CpuIface", "vorn::CpuIface", &cpuIface(), 0, "");
  vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &IrqIfaceTable, 0, "");
  vorn_addInterface(cls, "SparcIface", "SparcIface", &SparcIfaceTable, 0, "");
  vorn_addInterface(cls, "MemoryIface", "MemoryIface", &MemoryIfaceTable, 0, "");
  vorn_addInterface(cls, "InvalidMemAccessIface", "MemAccessIface",
                    &InvalidAccessTable, 0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectIfaceTable, 0, "");
  vorn_addInterface(cls, "ClockIface", "ClockIface", &ClockIfaceTable, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIfaceTable, 0, "");
  vorn_addInterface(cls, "PowerIface", "PowerIface", &PowerIfaceTable, 0, "");
  vorn_addInterface(cls, "BinaryTranslationIface",
                    "vorn::BinaryTranslationControlIface",
                    &translationControlIface(), 0, "");
  vorn_addInterface(cls, "CodePatternIface", "vorn::CodePatternIface",
                    &CodePatternTable, 0, "");
  // Pairs the reference "irqClient" with the interface "IrqIface" by name; renaming either one
  // above means changing it here as well.
  vorn_addPort(cls, "irqClient", "IrqIface", "interrupt controller interface");
  registerClassCommands(cls);
  vorn_addInterface(cls, "RegisterIface", "vorn::RegisterIface",
                    &RegisterIfaceTable, 0, "");
  // The cast only satisfies the parameter type, as the table itself is constant and must not be
  // written through this pointer. writeMemAccessL2 gives the same table to the memory space.
  vorn_addInterface(
      cls, "ExecIface", "vorn::TargetExecutionIface",
      const_cast<vorn_TargetExecutionIface *>(&targetExecutionIface()), 0, "");
  return cls;
}

} // namespace sparc
} // namespace vorn
