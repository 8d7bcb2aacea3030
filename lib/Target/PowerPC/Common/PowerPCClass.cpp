//===- PowerPCClass.cpp - Registering the PowerPC processor class ---------===//

#include "Target/PowerPC/Common/PowerPCClass.h"

#include "Target/Common/CpuOperations.h"
#include "Target/PowerPC/Assembler/Ppc32Isa.h"
#include "Target/PowerPC/Common/Registers.h"
#include "Target/PowerPC/Common/VariantHooks.h"

#include "vorn/Commands.h"
#include "vorn/Event.h"
#include "vorn/Interfaces.h"
#include "vorn/Objsys.h"
#include "vorn/PowerIface.h"
#include "vorn/Properties.h"

#include <cstddef>

namespace vorn {
namespace powerpc {

namespace {

// Builds the class a PowerPC variant registers and the interface tables behind it. A variant calls
// createClass with its own create and dispose functions and extra registers; the class then gets
// its vtable, properties, interfaces and commands in that order. The tables are single objects at
// file or function scope, so processors of the class share them and per-processor state stays in
// cpu_t. In makeCpuIface the common slots go in first, so a slot assigned later replaces the
// common entry.
vorn_CpuIface makeCpuIface() {
  vorn_CpuIface i{};
  cpu::fillCommonSlots(i);
  i.reset = reset;
  fillRunControlSlots(i);
  fillStateSlots(i);
  i.enterHaltedMode = cpu::enterHaltedModeUsingEvent;
  return i;
}

vorn_IrqCtrlIface IrqControllerIface = {raiseInterrupt, lowerInterrupt};
vorn_ObjectIface ObjectIface = {cpuSerialise, cpuDeserialise, nullptr, nullptr,
                                nullptr};
// Holds its own copy of the common clock table, which the vtable and the published "ClockIface"
// both point to.
vorn_ClockIface ClockIface = cpu::clockIface();
vorn_ResetIface ResetIface = {reset};
vorn_PowerIface PowerIface = {powerOn, powerOff, getPowerState};
vorn_CodePatternIface CodePatternIface = {installPattern};

using Plain = cpu::PlainProperty;

// The registers both variants have; each adds its own (createClass).
const Plain SharedRegisters[] = {
    {"srrs", offsetof(cpu_t, srr), voTY_U32, 2},
#define PPC_SHARED_SCALAR(Name) {#Name, offsetof(cpu_t, Name), voTY_U32, 1},
#include "Target/PowerPC/Common/ScalarRegisters.def"
};

} // namespace

vorn_IrqCtrlIface &irqControllerIface() { return IrqControllerIface; }

// The table is built on the first call, not at load time, so its contents do not depend on the
// order in which source files are initialised. Later calls return the same object.
vorn_CpuIface &cpuIface() {
  static vorn_CpuIface iface = makeCpuIface();
  return iface;
}

vorn_Class *createClass(const char *name, vorn_ObjectCreateFunc create,
                        vorn_ObjectDisposeFunc dispose,
                        const VariantRegisters &registers) {
  vorn_Class *cls = vorn_registerClass(name, create, dispose);
  // A failed registration returns null before anything is attached, so callers must test the
  // result.
  if (!cls)
    return nullptr;
  vorn_qualifyAsCpu(cls);
  // Initialised on the first call and kept for the life of the program, because the class stores
  // its address. The casts only drop const to fit the field types.
  static vorn_CpuVTable vtable = {
      &cpuIface(), &IrqControllerIface,
      const_cast<vorn_MemAccessIface *>(&invalidMemAccessIface()), &ClockIface,
      nullptr};
  vorn_setVTable(cls, &vtable);
  vorn_publishTimeSource(cls);
  cpu::registerCommonProperties(cls);

  for (const Plain &p : SharedRegisters)
    cpu::addPlainProperty(cls, p);
  // A variant without plain registers passes a count of 0, and one without accessor-based
  // registers leaves AddOthers null.
  for (size_t i = 0; i < registers.PlainCount; ++i)
    cpu::addPlainProperty(cls, registers.Plain[i]);
  if (registers.AddOthers)
    registers.AddOthers(cls);
  // Goes through accessors, unlike "cr" below, because the pc field is current only while i_pc
  // points at RebindPC. While the interpreter walks decoded slots, the address has to be derived
  // from i_pc, and a plain field write would not redirect it.
  vorn_addPseudoProperty(cls, "pc", voTY_U32, 1, setPcProp, getPcProp,
                         setPcProp, getPcProp, "Program counter");
  vorn_addProperty(cls, "cr", VORN_OFFSETOF(cpu_t, cr), voTY_U32, 1, nullptr,
                   nullptr, "");
  vorn_addPseudoInterfaceReference(cls, "memAccessL2", "MemAccessIface", 1, 0,
                                   writeMemAccessL2, readMemAccessL2,
                                   writeMemAccessL2, readMemAccessL2,
                                   "Level 2 memory access interface (physical)");
  vorn_addInterfaceReference(cls, "memory", VORN_OFFSETOF(cpu_t, memory),
                             "MemoryIface", 1, 0, nullptr, nullptr, "");
  // Makes the connection mandatory, as for "irqClient" below. "memAccessL2", "devices" and
  // "pdcManager" are not marked this way.
  vorn_requireInterface(cls, "memory", "MemoryIface");
  vorn_addInterfaceReference(cls, "irqClient", VORN_OFFSETOF(cpu_t, IrqClient),
                             "IrqClientIface", 1, 0, nullptr, nullptr, "");
  vorn_requireInterface(cls, "irqClient", "IrqClientIface");
  vorn_addProperty(cls, "devices", VORN_OFFSETOF(cpu_t, Devices),
                   voTY_IfaceRefArray, 1, nullptr, nullptr, "");
  vorn_addProperty(cls, "irq", VORN_OFFSETOF(cpu_t, Irq), voTY_I8, 1, nullptr,
                   nullptr, "");
  vorn_addProperty(cls, "msr", VORN_OFFSETOF(cpu_t, msr), voTY_U32, 1, nullptr,
                   nullptr, "");
  vorn_addPseudoInterfaceReference(
      cls, "pdcManager", "PDCIface", 1, 0, writePDCManagerProp,
      readPDCManagerProp, writePDCManagerProp, readPDCManagerProp,
      "Pre-decode cache manager (normally memory space)");

  // From here on the tables are published by name, so other objects can connect to them.
  // "CpuIface" and "IrqIface" are the same objects the vtable refers to.
  vorn_addInterface(cls, "CpuIface", "vorn::CpuIface", &cpuIface(), 0, "");
  vorn_addInterface(cls, "IrqIface", "IrqCtrlIface", &IrqControllerIface, 0, "");
  vorn_addInterface(cls, "PowerPCIface", "vorn::PowerPCIface",
                    const_cast<vorn_PowerPCFullIface *>(&powerPCIface()), 0, "");
  vorn_addInterface(cls, "MemoryIface", "MemoryIface",
                    const_cast<vorn_MemoryIface *>(&memoryIface()), 0, "");
  vorn_addInterface(cls, "InvalidMemAccessIface", "MemAccessIface",
                    const_cast<vorn_MemAccessIface *>(&invalidMemAccessIface()),
                    0, "");
  vorn_addInterface(cls, "ObjectIface", "ObjectIface", &ObjectIface, 0, "");
  vorn_addInterface(cls, "ClockIface", "ClockIface", &ClockIface, 0, "");
  vorn_addInterface(cls, "ResetIface", "ResetIface", &ResetIface, 0, "");
  vorn_addInterface(cls, "PowerIface", "PowerIface", &PowerIface, 0, "");
  vorn_addInterface(cls, "CodePatternIface", "vorn::CodePatternIface",
                    &CodePatternIface, 0, "");
  vorn_addPort(cls, "irqClient", "IrqIface", "interrupt controller interface");

  void *setPcCmd = vorn_createClassCmd(
      cls, "setPC", "Set PC",
      [](vorn_Object *obj, void *, int argc, const vorn_CmdArg *argv) {
        // The option is cut to 32 bits: 0x100000010 sets the pc to 0x10.
        setPc(obj, uint32_t(vorn_classCmdGetOptionAsUnsigned(argc, argv, "pc")));
        return 0;
      });
  vorn_classCmdAddParam(setPcCmd, "pc", voCOK_Int, 1, "New pc");
  vorn_createClassCmd(cls, "wake-up", "Wakes up the processor.",
                      [](vorn_Object *obj, void *, int, const vorn_CmdArg *) {
                        cpu::wakeUp(obj);
                        return 0;
                      });
  addInstrumentationCommands(cls);
  ppc32::registerAssemblerIface(cls, cpu_variantForms());
  return cls;
}

} // namespace powerpc
} // namespace vorn
