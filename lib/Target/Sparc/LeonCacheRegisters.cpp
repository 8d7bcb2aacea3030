//===- LeonCacheRegisters.cpp - The three-register system-control space --===//

#include "Target/Sparc/LeonCacheRegisters.h"

#include "Target/Sparc/LeonCaches.h"
#include "Target/Sparc/LeonSystemRegisters.h"

namespace vorn {
namespace sparc {
namespace leon {

namespace {

// Unlike the LEON5's, this register has no protected bits, so a write also replaces the eviction
// bits 15 and 14. The store comes first: done after driveCaches, it would overwrite what a cache
// reported during its flush.
void storeCacheControl(void *obj, unsigned, uint32_t v) {
  cpu_t *cpu = sparcCpu(obj);
  cpu->ExtraRegs[CacheControl] = v;
  driveCaches(cpu, v);
}

constexpr device::RegisterSpec Registers[] = {
    {"cacheControl", "Cache control", 0x00, 1, 4, extraRegister(CacheControl),
     nullptr, storeCacheControl, false, 0, nullptr},
    {"icacheConfig", "Instruction cache configuration", 0x08, 1, 4,
     extraRegister(ICacheConfig), nullptr, nullptr, false,
     CacheConfigAtCreation, nullptr},
    {"dcacheConfig", "Data cache configuration", 0x0C, 1, 4,
     extraRegister(DCacheConfig), nullptr, nullptr, false,
     CacheConfigAtCreation, nullptr},
};

using Space = SystemRegisterSpace<Registers>;

} // namespace

void cacheRegistersRead(void *obj, vorn_MemTransaction *mt) {
  Space::read(obj, mt);
}

void cacheRegistersWrite(void *obj, vorn_MemTransaction *mt) {
  Space::write(obj, mt);
}

// Passing false for warm selects the cold column of the table. Call it before a cache is
// connected, or it replaces the configuration word computed from that cache's geometry.
void setCacheRegistersAtCreation(cpu_t *cpu) { Space::reset(cpu, false); }

} // namespace leon
} // namespace sparc
} // namespace vorn
