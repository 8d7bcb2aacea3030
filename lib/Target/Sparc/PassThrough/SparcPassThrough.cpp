//===- SparcPassThrough.cpp - Memory paths of a processor without translation //

#include "Target/Sparc/PassThrough/SparcPassThrough.h"

#include "Target/Sparc/SparcPhysicalAccess.h"

using namespace vorn::sparc;

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::fetch(cpu, mt);
}

void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::read(cpu, mt);
}

void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::write(cpu, mt, false);
}

void cpu_memExchange(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::exchange(cpu, mt);
}

void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::access(cpu, mt, &vorn_MemAccessIface::fetch);
}

void cpu_memFetchProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::fetchProbe(cpu, mt);
}

void cpu_memPeek(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::access(cpu, mt, &vorn_MemAccessIface::probe);
}

void cpu_memReadWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::access(cpu, mt, &vorn_MemAccessIface::probe);
}
