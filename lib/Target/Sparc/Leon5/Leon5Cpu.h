//===- Leon5Cpu.h - The LEON5 processor variant ---------------------------===//
//
// The common SPARC processor with the LEON5 additions: system-control
// registers in alternate space 0x02, optional level-1 cache models, a
// processor-to-processor window in space 0x22, a settable reset address,
// an AMBA plug-and-play record, power-down through %asr19 and "Leon5Iface",
// through which other objects power, start, stop or wake the processor.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TARGET_SPARC_LEON5_LEON5CPU_H
#define VORN_TARGET_SPARC_LEON5_LEON5CPU_H

#include "Target/Sparc/LeonCaches.h"
#include "Target/Sparc/LeonVariant.h"
#include "Target/Sparc/SparcCpu.h"

#include "vorn/AmbaPnp.h"
#include "vorn/CpuIface.h"
#include "vorn/DynamicResetAddressIface.h"
#include "vorn/Memory/CacheIface.h"
#include "vorn/Object.h"

#include <cstdint>

namespace vorn {

/// "vorn::Leon5Iface"; the slot order is fixed.
struct Leon5Iface {
  void (*setBootWord)(void *Obj, uint32_t Value);
  uint32_t (*getBootWord)(void *Obj);
  void (*powerOn)(void *Obj);
  void (*powerOff)(void *Obj);
  void (*start)(void *Obj);
  void (*cancelStart)(void *Obj);
  void (*stop)(void *Obj);
  void (*cancelStop)(void *Obj);
  void (*wakeUp)(void *Obj);
  void (*cancelWakeUp)(void *Obj);
};

namespace sparc {
namespace leon5 {

// Elements of ExtraRegs, besides the cache registers of every LEON.
using leon::CacheControl;
using leon::DCacheConfig;
using leon::ICacheConfig;
constexpr unsigned BootWord = 12;

using leon::asr19Write;
using leon::cacheConfigWord;
using leon::dcacheCtrlIface;
using leon::dcacheWrite;
using leon::icacheCtrlIface;
using leon::icacheWrite;

/// Registers the class "Leon5" with every member; the plug-in entry.
vorn_Class *registerClass();

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
const vorn_CpuInfo *getCPUInfo(void *obj);

// Alternate space 0x02.
void systemControlRead(void *obj, vorn_MemTransaction *mt);
void systemControlWrite(void *obj, vorn_MemTransaction *mt);
/// The cold values, or on a warm reset what the warm one keeps.
void resetSystemRegisters(cpu_t *cpu, bool warm);

// Alternate space 0x22.
void cpuToCpuIfaceRead(void *obj, vorn_MemTransaction *mt);
void cpuToCpuIfaceWrite(void *obj, vorn_MemTransaction *mt);

const Leon5Iface &leon5Iface();
using leon::dynamicResetAddressIface;
/// The plug-and-play record shared by every LEON5.
vorn_AhbPnp *getAhbPnp(void *obj);
/// Word 0 of the record from its vendor and device fields.
void initPnp();

/// Publishes the power, start, wake-up and stop events of a processor.
void publishEvents(cpu_t *cpu);

} // namespace leon5
} // namespace sparc
} // namespace vorn

#endif
