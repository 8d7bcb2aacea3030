//===- Leon3SystemControl.cpp - System-control registers, space 0x02 ------===//

#include "Target/Sparc/Leon3/Leon3Cpu.h"

namespace vorn {
namespace sparc {
namespace leon3 {

namespace {

// The element of ExtraRegs at an address of the space, or -1.
int elementAt(uint64_t pa) {
  switch (pa) {
  case 0x00:
    return leon::CacheControl;
  case 0x08:
    return leon::ICacheConfig;
  case 0x0C:
    return leon::DCacheConfig;
  default:
    return -1;
  }
}

} // namespace

void systemControlRead(void *obj, vorn_MemTransaction *mt) {
  mt->Value = 0;
  int e = elementAt(mt->Pa);
  if (e >= 0)
    mt->Value = sparcCpu(obj)->ExtraRegs[e];
}

void systemControlWrite(void *obj, vorn_MemTransaction *mt) {
  int e = elementAt(mt->Pa);
  if (e == int(leon::CacheControl))
    cacheControlWrite(obj, mt);
  else if (e >= 0)
    sparcCpu(obj)->ExtraRegs[e] = uint32_t(mt->Value);
}

void cacheControlWrite(void *obj, vorn_MemTransaction *mt) {
  cpu_t *cpu = sparcCpu(obj);
  uint32_t v = uint32_t(mt->Value);
  cpu->ExtraRegs[leon::CacheControl] = v;
  leon::driveCaches(cpu, v);
}

void asr17Write(void *, uint32_t) {}

} // namespace leon3
} // namespace sparc
} // namespace vorn

// The system registers and %asr17 survive every reset.
void cpu_doVariantReset(cpu_t *, int) {}
