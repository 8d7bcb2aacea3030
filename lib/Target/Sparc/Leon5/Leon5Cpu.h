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

#include "Target/Sparc/SparcCpu.h"

#include "vorn/AmbaPnp.h"
#include "vorn/CpuIface.h"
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

/// "vorn::DynamicResetAddressIface".
struct DynamicResetAddressIface {
  void (*setResetAddress)(void *Obj, uint64_t Address);
  uint64_t (*getResetAddress)(void *Obj);
};

namespace sparc {
namespace leon5 {

// Elements of ExtraRegs.
constexpr unsigned CacheControl = 0;
constexpr unsigned ICacheConfig = 1;
constexpr unsigned DCacheConfig = 2;
constexpr unsigned BootWord = 12;

/// Registers the class "Leon5" with every member; the plug-in entry.
vorn_Class *registerClass();

vorn_Object *create(const char *name, int32_t argc, const vorn_CreateArg *args);
void dispose(void *obj);
const vorn_CpuInfo *getCPUInfo(void *obj);
/// %asr19 write hook: the processor enters idle mode.
void asr19Write(void *obj, uint32_t instruction);

// Alternate space 0x02.
void systemControlRead(void *obj, vorn_MemTransaction *mt);
void systemControlWrite(void *obj, vorn_MemTransaction *mt);
/// The cache control register written with \p v, driving the caches.
void cacheControlWrite(cpu_t *cpu, uint32_t v);
/// The configuration register of a cache of this geometry.
uint32_t cacheConfigWord(uint32_t policy, uint32_t ways, uint32_t sets,
                         uint32_t lineSize);
void icacheWrite(void *obj, vorn_Propval value, int index);
void dcacheWrite(void *obj, vorn_Propval value, int index);

// Alternate space 0x22.
void cpuToCpuIfaceRead(void *obj, vorn_MemTransaction *mt);
void cpuToCpuIfaceWrite(void *obj, vorn_MemTransaction *mt);

const Leon5Iface &leon5Iface();
const DynamicResetAddressIface &dynamicResetAddressIface();
/// "ICacheCtrlIface" and "DCacheCtrlIface".
const CacheCtrlIface &icacheCtrlIface();
const CacheCtrlIface &dcacheCtrlIface();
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
