//===- FakeSparcCpu.h - A SPARC processor seen through its interfaces -*- C++ -*-===//
//
// The evaluation context reaches a processor only through "CpuIface",
// "SparcIface" and "MemoryIface". This fake publishes the three over a
// plain record: the registers of the current window, %f0-%f31, %y, a window
// file for the spilled-window view and a small big-endian memory. Reads
// outside the memory fail as a real memory space's do.
//
//===----------------------------------------------------------------------===//

#ifndef VORN_TESTS_SUPPORT_DEBUGGING_DWARF_FAKESPARCCPU_H
#define VORN_TESTS_SUPPORT_DEBUGGING_DWARF_FAKESPARCCPU_H

#include "vorn/CpuAccess.h"
#include "vorn/CpuIface.h"
#include "vorn/Interfaces.h"
#include "vorn/MemAccess.h"
#include "vorn/Object.h"
#include "vorn/Objsys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

namespace vorn {
namespace test {

struct FakeSparc {
  vorn_Object Header;
  uint32_t Gpr[32];
  uint32_t Fpr[32];
  uint32_t Y;
  uint32_t Psr;
  uint32_t Wim;
  /// Windowed registers 8-31 of 8 windows.
  uint32_t Windows[8][32];
  uint64_t MemBase;
  uint8_t Mem[256];
};

inline FakeSparc *fakeOf(void *obj) { return static_cast<FakeSparc *>(obj); }

inline uint64_t fakeGetGpr(void *obj, unsigned r) {
  return r < 32 ? fakeOf(obj)->Gpr[r] : 0;
}
inline uint32_t fakeGetFpr32(void *obj, unsigned r) {
  return r < 32 ? fakeOf(obj)->Fpr[r] : 0;
}
inline uint32_t fakeGetAsr(void *obj, unsigned asr) {
  return asr == 0 ? fakeOf(obj)->Y : 0;
}
inline int fakeGetWindowCount(void *) { return 8; }
inline uint32_t fakeGetWindowedReg(void *obj, int window, unsigned r) {
  return fakeOf(obj)->Windows[window & 7][r & 31];
}
inline uint32_t fakeGetPsr(void *obj) { return fakeOf(obj)->Psr; }
inline uint32_t fakeGetWim(void *obj) { return fakeOf(obj)->Wim; }

/// Bytes in memory order into \p dst, or host numbers of 2^swap bytes.
inline int fakeReadBytes(void *obj, void *dst, uint64_t address, uint32_t size,
                         int swap) {
  FakeSparc *cpu = fakeOf(obj);
  if (address < cpu->MemBase || address + size > cpu->MemBase + sizeof cpu->Mem)
    return -1;
  const uint8_t *src = cpu->Mem + (address - cpu->MemBase);
  unsigned unit = 1u << swap;
  uint8_t *out = static_cast<uint8_t *>(dst);
  for (uint32_t i = 0; i < size; i += unit)
    for (unsigned b = 0; b < unit && i + b < size; ++b)
      out[i + b] = swap ? src[i + unit - 1 - b] : src[i + b];
  return int(size);
}

inline vorn_CpuIface &fakeCpuIface() {
  static vorn_CpuIface iface = [] {
    vorn_CpuIface i;
    std::memset(&i, 0, sizeof i);
    i.getGpr = fakeGetGpr;
    i.getFpr32 = fakeGetFpr32;
    return i;
  }();
  return iface;
}

inline vorn_SparcIface &fakeSparcIface() {
  static vorn_SparcIface iface = [] {
    vorn_SparcIface i;
    std::memset(&i, 0, sizeof i);
    i.getAsr = fakeGetAsr;
    i.getWindowCount = fakeGetWindowCount;
    i.getWindowedReg = fakeGetWindowedReg;
    i.getPsr = fakeGetPsr;
    i.getWim = fakeGetWim;
    return i;
  }();
  return iface;
}

inline vorn_MemoryIface &fakeMemoryIface() {
  static vorn_MemoryIface iface = {fakeReadBytes, nullptr};
  return iface;
}

inline vorn_Object *createFakeSparc(const char *, int32_t,
                                    const vorn_CreateArg *) {
  return &static_cast<FakeSparc *>(std::calloc(1, sizeof(FakeSparc)))->Header;
}

inline void disposeFakeSparc(void *obj) { std::free(obj); }

/// Registers the class (once per object system) and makes one processor.
inline FakeSparc *makeFakeSparc(const char *name, bool withMemory = true) {
  const char *cls = withMemory ? "FakeDwarfSparc" : "FakeDwarfSparcNoMem";
  if (!vorn_classForName(cls)) {
    vorn_Class *c = vorn_registerClass(cls, createFakeSparc, disposeFakeSparc);
    vorn_addInterface(c, "CpuIface", "CpuIface", &fakeCpuIface(), 0, "cpu");
    vorn_addInterface(c, "SparcIface", "SparcIface", &fakeSparcIface(), 0,
                      "sparc");
    if (withMemory)
      vorn_addInterface(c, "MemoryIface", "MemoryIface", &fakeMemoryIface(), 0,
                        "memory");
  }
  return reinterpret_cast<FakeSparc *>(vorn_createObject(cls, name, nullptr));
}

} // namespace test
} // namespace vorn

#endif
