//===- SparcPassThrough.cpp - Memory paths of a processor without translation //

#include "Target/Sparc/PassThrough/SparcPassThrough.h"

#include "Target/Sparc/SparcPhysicalAccess.h"

using namespace vorn::sparc;
using physical::Level;

namespace {

#if VORN_SPARC_PATHS_L1
constexpr Level Path = Level::L1;
#else
constexpr Level Path = Level::L2;
#endif

/// Through memAccess, a store to a page that is executing drops the page's
/// entries and fills the write entry: the next fetch from the page drops it
/// again.
constexpr bool FillsExecutingPage = Path == Level::L1;

} // namespace

void cpu_memFetch(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::fetch(cpu, mt, Path);
}

void cpu_memRead(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::read(cpu, mt, Path);
}

void cpu_memWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::write(cpu, mt, FillsExecutingPage, Path);
}

void cpu_memExchange(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::exchange(cpu, mt, Path);
}

void cpu_memProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::access(cpu, mt, &vorn_MemAccessIface::fetch, Path);
}

void cpu_memFetchProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::fetchProbe(cpu, mt, Path);
}

void cpu_memPeek(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  physical::access(cpu, mt,
                   Path == Level::L1 ? &vorn_MemAccessIface::fetch
                                     : &vorn_MemAccessIface::probe,
                   Path);
}

void cpu_memReadWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  physical::untranslated(mt);
  // A board may wire only memAccess: a page probe then finds no page.
  if (Path == Level::L1 &&
      !(cpu->MemAccessL2.Iface && cpu->MemAccessL2.Iface->probe)) {
    mt->Page = nullptr;
    mt->IR = nullptr;
    mt->Flags |= voMT_Failed;
    return;
  }
  physical::access(cpu, mt, &vorn_MemAccessIface::probe);
}

void cpu_memInstrWrite(cpu_t *cpu, vorn_MemTransaction *mt) {
  cpu_memWrite(cpu, mt);
}

void cpu_memReadProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  cpu_memReadWriteProbe(cpu, mt);
}

void cpu_memWriteProbe(cpu_t *cpu, vorn_MemTransaction *mt) {
  cpu_memReadWriteProbe(cpu, mt);
}

uint32_t vorn_sparcMmuTranslateFetch(void *, uint32_t va) { return va; }
uint32_t vorn_sparcMmuTranslateRead(void *, uint32_t va) { return va; }
uint32_t vorn_sparcMmuTranslateWrite(void *, uint32_t va) { return va; }
