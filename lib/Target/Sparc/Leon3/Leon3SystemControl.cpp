//===- Leon3SystemControl.cpp - System-control registers, space 0x02 ------===//
//
// Cache control and the two cache configuration words. A write to cache
// control stores the whole word and drives the connected caches; every
// reset leaves the three as they are.
//
//===----------------------------------------------------------------------===//

#include "Target/Sparc/Leon3/Leon3Cpu.h"

#include "Target/Sparc/LeonSystemRegisters.h"
#include "Target/Sparc/SparcVariantContract.h"

namespace vorn {
namespace sparc {
namespace leon3 {

namespace {

void storeCacheControl(void *obj, unsigned, uint32_t v) {
  cpu_t *cpu = sparcCpu(obj);
  cpu->ExtraRegs[leon::CacheControl] = v;
  leon::driveCaches(cpu, v);
}

using leon::extraRegister;

constexpr grlib::RegisterSpec Registers[] = {
    {"cacheControl", "Cache control", 0x00, 1, 4,
     extraRegister(leon::CacheControl), nullptr, storeCacheControl, false, 0,
     nullptr},
    {"icacheConfig", "Instruction cache configuration", 0x08, 1, 4,
     extraRegister(leon::ICacheConfig), nullptr, nullptr, false,
     CacheConfigAtCreation, nullptr},
    {"dcacheConfig", "Data cache configuration", 0x0C, 1, 4,
     extraRegister(leon::DCacheConfig), nullptr, nullptr, false,
     CacheConfigAtCreation, nullptr},
};

using Space = leon::SystemRegisterSpace<Registers>;

} // namespace

void systemControlRead(void *obj, vorn_MemTransaction *mt) {
  Space::read(obj, mt);
}

void systemControlWrite(void *obj, vorn_MemTransaction *mt) {
  Space::write(obj, mt);
}

void resetSystemRegisters(cpu_t *cpu) { Space::reset(cpu, false); }

void asr17Write(void *, uint32_t) {}

} // namespace leon3
} // namespace sparc
} // namespace vorn

// The system registers and %asr17 survive every reset.
void cpu_doVariantReset(cpu_t *, int) {}
