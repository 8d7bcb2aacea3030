//===- PowerPCClass.h - The processor class and its operations ------------===//
//
// The class code shared by the PowerPC variants: creation, reset and
// disposal (PowerPCLifecycle.cpp), the operations that start, stop and
// redirect the processor from outside the interpreter (RunControl.cpp),
// the state access of debuggers, commands and snapshots (StateAccess.cpp)
// and the registration that puts them into the interface tables
// (PowerPCClass.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_POWERPC_COMMON_POWERPCCLASS_H
#define VORN_TARGET_POWERPC_COMMON_POWERPCCLASS_H

#include "Target/Common/CpuOperations.h"
#include "Target/PowerPC/Common/PowerPCCpu.h"

#include "vorn/CodePatterns.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/Object.h"
#include "vorn/Propval.h"

#include <cstddef>
#include <cstdint>

/// "PowerPCIface": the interface of CpuAccess.h, then the resources.
struct vorn_PowerPCFullIface {
  vorn_PowerPCIface Core;
  void (*installEAResource)(void *Obj, unsigned Id, vorn_MemAccessIfaceRef Ref);
};

/// Pending interrupt acceptance, called by the common run code.
void cpu_irq(void *cpu);

namespace vorn {
namespace powerpc {

// Lifecycle.
/// A zero-filled variant record of \p recordSize bytes, beginning with
/// its cpu_t, set up as every PowerPC processor starts.
void *create(size_t recordSize);
void dispose(void *obj);
void reset(void *obj, int kind);
using cpu::installPattern;
void installPatterns(void *obj, const vorn_CodePatternIface *iface);
void defaultErrorModeListner(void *arg, vorn_Object *source, void *info);

// Run control.
const char *getTrapName(void *obj, int id);
void raiseInterrupt(void *obj, uint8_t irq);
void lowerInterrupt(void *obj, uint8_t irq);
void ppcIrq(cpu_t *cpu);
/// After an interrupt input is entered: resume at its vector, wake from
/// idle, count it and acknowledge it to the controller.
void inputTaken(cpu_t *cpu);
using cpu::enterIdleMode;
using cpu::exitEmuCore;
using cpu::getPowerState;
using cpu::powerOff;
using cpu::powerOn;
using cpu::setPowerState;
void invalidateAtc(void *obj, uint64_t va, uint64_t pages, uint32_t flags);
void invalidateFetchAtc(void *obj);
uint64_t translateAddress(void *obj, uint64_t va, uint32_t *flags);
void fillRunControlSlots(vorn_CpuIface &i);
const vorn_MemAccessIface &invalidMemAccessIface();

// State access.
void setPc(void *obj, uint64_t value);
uint64_t getPc(void *obj);
/// The register slots, the assembler and the disassembler of CpuIface.
void fillStateSlots(vorn_CpuIface &i);
const vorn_PowerPCFullIface &powerPCIface();
const vorn_MemoryIface &memoryIface();
void cpuSerialise(void *obj, const char *path, void *ctx);
void cpuDeserialise(void *obj, const char *path, void *ctx);
void writeMemAccessL2(void *obj, vorn_Propval v, int);
vorn_Propval readMemAccessL2(void *obj, int);
void writePDCManagerProp(void *obj, vorn_Propval v, int);
vorn_Propval readPDCManagerProp(void *obj, int);
void setPcProp(void *obj, vorn_Propval v, int);
vorn_Propval getPcProp(void *obj, int);
void *translateIRAddress(void *obj, uint64_t pa);

// Instrumentation commands.
/// The operation of "add-call": logs its address without a script, else
/// runs the script at position data - 1 of the processor's list.
void genericCallHandler(void *obj, void *data);
void disposeCallbackScripts(cpu_t *cpu);
/// "add-skip", "add-idle", "add-call" and "stacktrace".
void addInstrumentationCommands(vorn_Class *cls);

/// The class CpuIface, shared by every processor of the plug-in.
vorn_CpuIface &cpuIface();
/// The class "IrqIface", shared likewise.
vorn_IrqCtrlIface &irqControllerIface();
/// A variant's own register properties: fields of cpu_t, then any that
/// need accessors.
struct VariantRegisters {
  const cpu::PlainProperty *Plain;
  size_t PlainCount;
  void (*AddOthers)(vorn_Class *cls);
};
/// Registers a PowerPC class with the properties both variants have, the
/// variant's \p registers, and the shared interfaces and commands.
vorn_Class *createClass(const char *name, vorn_ObjectCreateFunc create,
                        vorn_ObjectDisposeFunc dispose,
                        const VariantRegisters &registers);

} // namespace powerpc
} // namespace vorn

#endif
