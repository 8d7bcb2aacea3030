//===- Leon5SystemControl.cpp - System-control registers, space 0x02 ------===//

#include "Target/Sparc/Leon5/Leon5Cpu.h"

#include "Target/Sparc/LeonSystemRegisters.h"
#include "Target/Sparc/SparcVariantContract.h"

namespace vorn {
namespace sparc {
namespace leon5 {

namespace {

// Bits 31, 29 and 20-14 keep their stored value, because the two masks are complements. Software
// therefore cannot change bits 15 and 14, which the caches set and clear while they evict. With
// 0x0000C000 stored, writing 0x0060000F leaves 0x0060C00F, then flushes and enables both caches.
void storeCacheControl(void *obj, unsigned, uint32_t v) {
  cpu_t *cpu = sparcCpu(obj);
  uint32_t &reg = cpu->ExtraRegs[CacheControl];
  reg = (reg & 0xA01FC000) | (v & 0x5FE03FFF);
  // Runs after the store, as evictAll may call back into the processor and change bits 14 and 15
  // of this same element.
  leon::driveCaches(cpu, v);
}

constexpr uint32_t CacheConfigCold = 0x09200008;

/// A register at \p address stored in ExtraRegs element \p element.
constexpr device::RegisterSpec reg(const char *name, uint32_t address,
                                   unsigned element, uint32_t cold,
                                   uint32_t writeMask, uint32_t clearMask,
                                   uint32_t warmKeep, bool persistent = false) {
  // Address and element are independent: "sys10" at 0x10 uses element 3, which is byte 12 of
  // ExtraRegs. With both function slots null, the access goes through the masks below.
  device::RegisterSpec r = {name, nullptr, address, 1, 4,
                            leon::extraRegister(element), nullptr, nullptr,
                            false, cold, nullptr};
  r.WriteMask = writeMask;
  r.ClearMask = clearMask;
  r.WarmKeep = warmKeep;
  r.Persistent = persistent;
  return r;
}

// Needs its own Write because a store must also reach the caches, which masks alone cannot do. The
// write mask given here has to match the one in storeCacheControl. The cache state bits 3-0 are
// not among those a warm reset keeps.
constexpr device::RegisterSpec cacheControl() {
  device::RegisterSpec r = reg("cacheControl", 0x00, CacheControl, 0,
                               0x5FE03FFF, 0, 0x601A0000);
  r.Write = storeCacheControl;
  return r;
}

// Name, address, element, cold value, write mask, clear-on-one mask, bits a
// warm reset keeps. 0x38 clears bits of the element behind 0x34, which
// resets it; 0x44 keeps its value over every reset.
constexpr device::RegisterSpec Registers[] = {
    cacheControl(),
    reg("icacheConfig", 0x08, ICacheConfig, CacheConfigCold, 0, 0, 0x0FFB0000),
    reg("dcacheConfig", 0x0C, DCacheConfig, CacheConfigCold, 0, 0, 0x0FFB0000),
    reg("sys10", 0x10, 3, 0x00801001, 0x00001DFF, 0, 0xF8000000),
    reg("sys14", 0x14, 4, 0x000000FF, 0x007FFFFF, 0, 0),
    reg("sys18", 0x18, 5, 0, 0xFFFFFFF0, 0, 0),
    reg("sys1C", 0x1C, 6, 0x90000000, 0xFFFFFFF3, 0, 0),
    reg("sys20", 0x20, 7, 0, 0xFF000000, 0x001F000F, 0x0000FF3F),
    reg("sys24", 0x24, 8, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF),
    reg("sys2C", 0x2C, 9, 0, 0, 0x03FC1EFC, 0x03C30103),
    reg("sys30", 0x30, 10, 0, 0x00003FFF, 0, 0xC0007FFF),
    reg("sys34", 0x34, 11, 0, 0, 0, 0),
    reg("sys38", 0x38, 11, 0, 0, 0x7FFFFFFF, 0, true),
    reg("bootWord", 0x3C, BootWord, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF),
    reg("sys40", 0x40, 13, 0, 0x80008000, 0, 0x00FF00FF),
    reg("sys44", 0x44, 14, 0, 0, 0, 0, true),
    reg("sys48", 0x48, 15, 0, 0xFFFFFF1F, 0, 0),
    reg("sys4C", 0x4C, 16, 0, 0xFFFFFF7F, 0, 0),
    reg("sys60", 0x60, 17, 0, 0, 0, 0x00003FFF),
    reg("sys64", 0x64, 18, 0, 0, 0x800FFFFF, 0),
    reg("sys68", 0x68, 19, 0, 0x000003FF, 0, 0),
};

using Space = leon::SystemRegisterSpace<Registers>;

} // namespace

void systemControlRead(void *obj, vorn_MemTransaction *mt) {
  Space::read(obj, mt);
}

// The masks of the matching row decide what changes: at 0x30 only the low 14 bits can be written,
// while at 0x2C ones clear bits and set none.
void systemControlWrite(void *obj, vorn_MemTransaction *mt) {
  Space::write(obj, mt);
}

void resetSystemRegisters(cpu_t *cpu, bool warm) { Space::reset(cpu, warm); }

} // namespace leon5
} // namespace sparc
} // namespace vorn

// Defined outside the namespaces, so the call below is fully qualified. Only kind 1 is a warm
// reset; every other kind loads the cold values.
void cpu_doVariantReset(cpu_t *cpu, int kind) {
  vorn::sparc::leon5::resetSystemRegisters(cpu, kind == 1);
}
